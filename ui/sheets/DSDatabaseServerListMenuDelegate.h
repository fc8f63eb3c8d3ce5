#pragma once

#include <QObject>

class DSImportDatabaseStep1ViewDelegate;
class QComboBox;

// The server pop-up of the database import sheet's step 1: one item per
// saved server ("database_servers"), titled "display name (host)" or the
// host, with the host as its data and its index as its tag, above the
// pop-up's three fixed items (a separator, "Add Server...", "Edit Server
// List..."). The entry "localhost" without a "nicename" is shown with the
// computer's name; with no saved server one item with the computer's name
// stands for "localhost".
//
// Main thread only. The owner (not owned) outlives it.
class DSDatabaseServerListMenuDelegate : public QObject
{
public:
    static constexpr int fixedItemCount = 3;

    explicit DSDatabaseServerListMenuDelegate(DSImportDatabaseStep1ViewDelegate *owner) : m_owner(owner) {}

    // The computer's name.
    static QString machineName();
    // Rebuilds the servers above the fixed items (adding those when the
    // pop-up has none yet), puts the owner's server_index back to 0 when it
    // is past the list, and selects it.
    void menuNeedsUpdate(QComboBox *popup);
    // The user chose the item: a server goes to the owner's
    // setDatabaseServerIndex(), a fixed item runs its action, and the
    // pop-up shows the chosen server again.
    void itemActivated(QComboBox *popup, int index);

private:
    DSImportDatabaseStep1ViewDelegate *m_owner;
};
