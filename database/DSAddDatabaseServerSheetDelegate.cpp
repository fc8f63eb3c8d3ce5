#include "database/DSAddDatabaseServerSheetDelegate.h"

#include "database/DSDatabaseServerListDelegate.h"
#include "database/DSHostnameTextField.h"

#include <QAbstractButton>
#include <QDialog>
#include <QLabel>

namespace {

constexpr int k_notReachable = 5;

} // namespace

DSAddDatabaseServerSheetDelegate::DSAddDatabaseServerSheetDelegate(DSDatabaseServerListDelegate *db_delegate)
    : m_db_delegate(db_delegate)
{
}

void DSAddDatabaseServerSheetDelegate::awakeFromNib(DSDatabaseServerListDelegate *owner)
{
    m_sheet = owner->outlet<QDialog>(QStringLiteral("add_server_sheet"));
    m_hostname = owner->outlet<DSHostnameTextField>(QStringLiteral("hostname_text_field"));
    m_checkingView = owner->outlet<QWidget>(QStringLiteral("checking_view"));
    m_didCheckView = owner->outlet<QWidget>(QStringLiteral("did_check_view"));
    m_didCheckText = owner->outlet<QLabel>(QStringLiteral("did_check_text_field"));
    if (m_hostname)
        m_hostname->setReachability_delegate(this);
    if (auto *save = owner->outlet<QAbstractButton>(QStringLiteral("save_button")))
        QObject::connect(save, &QAbstractButton::clicked, this, [this, save] { saveSheet(save); });
    if (auto *cancel = owner->outlet<QAbstractButton>(QStringLiteral("cancel_button")))
        QObject::connect(cancel, &QAbstractButton::clicked, this, [this, cancel] { closeSheet(cancel); });
    if (m_sheet)
        QObject::connect(m_sheet, &QDialog::rejected, this, [this] { closeSheet(m_sheet); });
    refreshView(nullptr);
}

void DSAddDatabaseServerSheetDelegate::teardown()
{
    if (m_hostname) {
        m_hostname->stopCheckingReachability();
        m_hostname->setReachability_delegate(nullptr);
    }
}

void DSAddDatabaseServerSheetDelegate::showSheet(QWidget *window)
{
    if (!m_sheet || !m_hostname || m_shown)
        return;
    m_hostname->clear();
    m_hostname->startCheckingReachability();
    if (window && m_sheet->parentWidget() != window)
        m_sheet->setParent(window, m_sheet->windowFlags() | Qt::Sheet);
    m_sheet->setWindowModality(Qt::WindowModal);
    m_shown = true;
    m_sheet->open();
    m_hostname->setFocus();
}

void DSAddDatabaseServerSheetDelegate::setHostnameState(int state)
{
    m_state = state;
    refreshView(nullptr);
}

void DSAddDatabaseServerSheetDelegate::refreshView(QObject *)
{
    if (m_checkingView)
        m_checkingView->hide();
    if (m_didCheckView)
        m_didCheckView->setVisible(m_state == k_notReachable);
    if (m_didCheckText && m_state == k_notReachable)
        m_didCheckText->setText(QStringLiteral("Unreachable host"));
}

void DSAddDatabaseServerSheetDelegate::saveSheet(QObject *)
{
    if (!m_shown)
        return;
    const QString name = m_hostname ? m_hostname->text() : QString();
    didEndSheet();
    m_db_delegate->addServerWithName(name);
}

void DSAddDatabaseServerSheetDelegate::closeSheet(QObject *)
{
    if (m_shown)
        didEndSheet();
}

void DSAddDatabaseServerSheetDelegate::didEndSheet()
{
    m_shown = false;
    if (m_hostname)
        m_hostname->stopCheckingReachability();
    if (m_sheet && m_sheet->isVisible())
        m_sheet->done(QDialog::Accepted);
}
