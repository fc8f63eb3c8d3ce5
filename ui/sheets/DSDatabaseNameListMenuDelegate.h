#pragma once

#include <QObject>

class DSImportDatabaseStep2ViewDelegate;
class QComboBox;

// The database pop-up of the database import sheet's step 2: an empty item
// (no database), then one item per database the server listed, in order;
// the owner's database is selected, or the empty item while none is chosen.
//
// Main thread only. The owner (not owned) outlives it.
class DSDatabaseNameListMenuDelegate : public QObject
{
public:
    explicit DSDatabaseNameListMenuDelegate(DSImportDatabaseStep2ViewDelegate *owner) : m_owner(owner) {}

    // Rebuilds the items and selects the owner's database.
    void menuNeedsUpdate(QComboBox *popup);
    // The user chose the item: its title becomes the owner's database.
    void itemActivated(QComboBox *popup, int index);

private:
    DSImportDatabaseStep2ViewDelegate *m_owner;
};
