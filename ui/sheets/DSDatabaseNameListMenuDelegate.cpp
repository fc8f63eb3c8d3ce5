/*
 * Fills the database pop-up from the owner's server list and hands the user's choice back to the
 * owner.
 */
#include "ui/sheets/DSDatabaseNameListMenuDelegate.h"

#include "ui/sheets/DSImportDatabaseStep2ViewDelegate.h"

#include <QComboBox>

void DSDatabaseNameListMenuDelegate::menuNeedsUpdate(QComboBox *popup)
{
    const QSignalBlocker blocker(popup);
    popup->clear();
    popup->addItem(QString());
    popup->addItems(m_owner->serverDatabases());
    const QString &chosen = m_owner->server_database_name();
    // A name the server did not list makes findText() return -1, which max() turns into row 0, the
    // empty item.
    popup->setCurrentIndex(chosen.isEmpty() ? 0 : std::max(0, popup->findText(chosen)));
}

void DSDatabaseNameListMenuDelegate::itemActivated(QComboBox *popup, int index)
{
    m_owner->setDatabaseName(popup->itemText(index));
}
