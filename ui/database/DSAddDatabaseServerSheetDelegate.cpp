/*
 * Runs the sheet that asks for a new server's host name. awakeFromNib() registers it as the
 * field's reachability delegate, showSheet() starts the field's check, and setHostnameState()
 * turns a reported state into the warning. Save, Cancel and a rejected dialog all end in
 * didEndSheet(), with m_shown making sure that one showing ends once; only Save then passes the
 * name on to the list's controller.
 */
#include "ui/database/DSAddDatabaseServerSheetDelegate.h"

#include "ui/database/DSDatabaseServerListDelegate.h"
#include "ui/database/DSHostnameTextField.h"

#include <QPushButton>
#include <QDialog>
#include <QLabel>

namespace {

constexpr int k_notReachable = 5;

} // namespace

DSAddDatabaseServerSheetDelegate::DSAddDatabaseServerSheetDelegate(DSDatabaseServerListDelegate *db_delegate)
    : m_db_delegate(db_delegate)
{
}

void DSAddDatabaseServerSheetDelegate::awakeFromNib(const DSDatabaseListNib::AddServerSheetOutlets &ui)
{
    m_ui = ui;
    m_sheet = ui.sheet;
    m_ui.hostnameTextField->setReachability_delegate(this);
    QPushButton *save = m_ui.saveButton;
    QObject::connect(save, &QAbstractButton::clicked, this, [this, save] { saveSheet(save); });
    QPushButton *cancel = m_ui.cancelButton;
    QObject::connect(cancel, &QAbstractButton::clicked, this, [this, cancel] { closeSheet(cancel); });
    QObject::connect(m_sheet, &QDialog::rejected, this, [this] { closeSheet(m_sheet); });
    refreshView(nullptr);
}

void DSAddDatabaseServerSheetDelegate::teardown()
{
    if (m_sheet) {
        m_ui.hostnameTextField->stopCheckingReachability();
        m_ui.hostnameTextField->setReachability_delegate(nullptr);
    }
}

void DSAddDatabaseServerSheetDelegate::showSheet(QWidget *window)
{
    if (!m_sheet || m_shown)
        return;
    m_ui.hostnameTextField->clear();
    m_ui.hostnameTextField->startCheckingReachability();
    // The window flags are passed along because setParent() without them would turn the dialog
    // into an embedded child.
    if (window && m_sheet->parentWidget() != window)
        m_sheet->setParent(window, m_sheet->windowFlags() | Qt::Sheet);
    m_sheet->setWindowModality(Qt::WindowModal);
    m_shown = true;
    m_sheet->open();
    m_ui.hostnameTextField->setFocus();
}

void DSAddDatabaseServerSheetDelegate::setHostnameState(int state)
{
    m_state = state;
    refreshView(nullptr);
}

void DSAddDatabaseServerSheetDelegate::refreshView(QObject *)
{
    if (!m_sheet)
        return;
    m_ui.checkingView->hide();
    m_ui.didCheckView->setVisible(m_state == k_notReachable);
    if (m_state == k_notReachable)
        m_ui.didCheckTextField->setText(QStringLiteral("Unreachable host"));
}

void DSAddDatabaseServerSheetDelegate::saveSheet(QObject *)
{
    if (!m_shown)
        return;
    // Read before the sheet ends; the list's controller is called last, when the sheet no longer
    // counts as shown.
    const QString name = m_sheet ? m_ui.hostnameTextField->text() : QString();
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
    // Cleared before done(), so that a handler running during the close finds the sheet ended and
    // does nothing. A dialog closed by Escape is already hidden here and skips done().
    m_shown = false;
    if (!m_sheet)
        return;
    m_ui.hostnameTextField->stopCheckingReachability();
    if (m_sheet->isVisible())
        m_sheet->done(QDialog::Accepted);
}
