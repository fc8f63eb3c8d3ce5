/*
 * Keeps a pop-up of saved servers in step with the stored server list and the owner's selected
 * index. Rebuilding replaces the server rows and leaves the fixed rows below them in place.
 * Activation tells the two kinds apart by row position and by an action stored on the fixed items.
 */
#include "ui/sheets/DSDatabaseServerListMenuDelegate.h"

#include "ui/database/DSDatabaseServerListDelegate.h"
#include "ui/sheets/DSImportDatabaseStep1ViewDelegate.h"

#include <QComboBox>
#include <QSysInfo>

namespace {

// The item data role that marks the fixed items' actions.
constexpr int k_actionRole = Qt::UserRole + 1;
enum FixedAction
{
    // The value read from an item without an action, since toInt() on an empty variant gives 0.
    k_none = 0,
    k_addServer = 1,
    k_editServers = 2,
};

} // namespace

QString DSDatabaseServerListMenuDelegate::machineName()
{
    return QSysInfo::machineHostName();
}

void DSDatabaseServerListMenuDelegate::menuNeedsUpdate(QComboBox *popup)
{
    const QSignalBlocker blocker(popup);
    // The fixed items are made once, at rows 0 to 2; servers inserted above later push them down
    // together with their data.
    if (popup->count() < fixedItemCount) {
        popup->clear();
        popup->insertSeparator(0);
        popup->addItem(QStringLiteral("Add Server..."));
        popup->setItemData(1, k_addServer, k_actionRole);
        popup->addItem(QStringLiteral("Edit Server List..."));
        popup->setItemData(2, k_editServers, k_actionRole);
    }
    // Servers sit above the fixed items, so removing row 0 repeatedly takes just them: with two
    // servers, five rows shrink to three.
    while (popup->count() > fixedItemCount)
        popup->removeItem(0);
    const QVariantList servers = DSDatabaseServerListDelegate::serverArray();
    const QString computer = machineName();
    int position = 0;
    for (qsizetype i = 0; i < servers.size(); ++i) {
        const QVariantMap entry = servers[i].toMap();
        if (!entry.contains(QStringLiteral("hostname")))
            continue;
        const QString host = entry.value(QStringLiteral("hostname")).toString();
        QString display = entry.value(QStringLiteral("nicename")).toString();
        if (display.isEmpty() && host == QLatin1String("localhost"))
            display = computer;
        const QString title = display.isEmpty() ? host : QStringLiteral("%1 (%2)").arg(display, host);
        popup->insertItem(position, title, host);
        // Stores the entry's index in the saved list, which itemActivated() passes to the owner.
        popup->setItemData(position, qlonglong(i), Qt::UserRole + 2);
        ++position;
    }
    if (servers.isEmpty()) {
        popup->insertItem(0, computer, QStringLiteral("localhost"));
        popup->setItemData(0, qlonglong(0), Qt::UserRole + 2);
    }
    // An index of 2 with two servers goes back to 0. An empty list also gives 0, the row of the
    // "localhost" item.
    if (m_owner->server_index() >= servers.size())
        m_owner->setServer_index(0);
    popup->setCurrentIndex(int(m_owner->server_index()));
}

void DSDatabaseServerListMenuDelegate::itemActivated(QComboBox *popup, int index)
{
    const int action = popup->itemData(index, k_actionRole).toInt();
    const int servers = popup->count() - fixedItemCount;
    if (index >= 0 && index < servers && !DSDatabaseServerListDelegate::serverArray().isEmpty())
        m_owner->setDatabaseServerIndex(popup->itemData(index, Qt::UserRole + 2).toLongLong());
    {
        // Choosing a fixed item makes it current, so the server is selected again before the
        // action runs, with signals blocked.
        const QSignalBlocker blocker(popup);
        popup->setCurrentIndex(int(m_owner->server_index()));
    }
    if (action == k_addServer)
        m_owner->addNewServer(popup);
    else if (action == k_editServers)
        m_owner->manageServers(popup);
}
