#include "ui/sheets/DSImportDatabaseStep2ViewDelegate.h"

#include "ui/sheets/DSImportDatabaseSheetDelegate.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>

QWidget *DSImportDatabaseStep2ViewDelegate::step2_view() const
{
    return outlet<QWidget>(QStringLiteral("step2_view"));
}

QComboBox *DSImportDatabaseStep2ViewDelegate::database_name_button() const
{
    return outlet<QComboBox>(QStringLiteral("database_name_button"));
}

QLineEdit *DSImportDatabaseStep2ViewDelegate::database_name_text_field() const
{
    return outlet<QLineEdit>(QStringLiteral("database_name_text_field"));
}

void DSImportDatabaseStep2ViewDelegate::didLoadNib()
{
    if (auto *back = outlet<QAbstractButton>(QStringLiteral("back_button")))
        QObject::connect(back, &QAbstractButton::clicked, this, [this, back] { previousStep(back); });
    if (auto *cancel = outlet<QAbstractButton>(QStringLiteral("cancel_button")))
        QObject::connect(cancel, &QAbstractButton::clicked, this, [this, cancel] { closeSheet(cancel); });
    DSStatDocumentViewDelegate::didLoadNib();
}

QString DSImportDatabaseStep2ViewDelegate::databaseName() const
{
    if (m_owner && m_owner->server_databases().isEmpty())
        return database_name_text_field()->text().trimmed();
    return database_name_button()->currentText();
}

void DSImportDatabaseStep2ViewDelegate::refreshView(QObject *)
{
    if (!m_owner || !step2_view())
        return;
    step2_view()->setVisible(m_owner->state() == DSImportDatabaseSheetDelegate::Step2);
    const QStringList &databases = m_owner->server_databases();
    QComboBox *names = database_name_button();
    QStringList shown;
    for (int i = 0; i < names->count(); ++i)
        shown.append(names->itemText(i));
    if (shown != databases) {
        const QString chosen = names->currentText();
        names->clear();
        names->addItems(databases);
        if (databases.contains(chosen))
            names->setCurrentText(chosen);
    }
    // A server that listed nothing is asked for the name.
    names->setVisible(!databases.isEmpty());
    database_name_text_field()->setVisible(databases.isEmpty());
}

void DSImportDatabaseStep2ViewDelegate::previousStep(QObject *sender)
{
    if (m_owner)
        m_owner->previousStep(sender);
}

void DSImportDatabaseStep2ViewDelegate::closeSheet(QObject *sender)
{
    if (m_owner)
        m_owner->closeSheet(sender);
}
