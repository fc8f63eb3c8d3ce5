#pragma once

#include "ui/document/DSStatDocumentTableDelegate.h"

class DSTableFilterSetViewDelegate;

// The data source of the filter-set popover's table: the active table's
// filter sets in order, by name (the suggested name when none is stored).
// Editing a name renames the set ("" brings the suggested name back);
// dragging a row reorders the sets.
//
// Main thread only; the popover controller (the owner) outlives it.
class DSFilterSetTableDelegate : public DSStatDocumentTableDelegate
{
public:
    explicit DSFilterSetTableDelegate(DSTableFilterSetViewDelegate *popover);

    QString columnIdentifier(int) const override { return QStringLiteral("name"); }
    // Re-reads the sets, announcing those added, deleted and moved.
    void reload() { reloadObjects(); }
    DSObjectList listedObjects() const override;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    bool shouldRearrange() const override { return true; }
    QString pasteboardItemType() const override { return QStringLiteral("org.quillmoth.ostrel.filter-set-index"); }
    QVariant removeItemAtIndex(int row) override;
    void insertItem(const QVariant &item, int row) override;
    void didMoveItems() override;

private:
    DSTableFilterSetViewDelegate *m_popover;
};
