#pragma once

#include "ui/document/DSStatDocumentTableDelegate.h"

class DSPivotViewDelegate;

// The list of the active table's pivots: one row per pivot in order, one
// column per input slot ("input%ld", counted from 1) naming the slot's
// column, "-" for none. Selecting a row makes its pivot the active one;
// rows are reordered by dragging.
//
// Main thread only.
class DSPivotListTableDelegate : public DSStatDocumentTableDelegate
{
public:
    explicit DSPivotListTableDelegate(DSPivotViewDelegate *owner);

    DSPivotViewDelegate *pivot_delegate() const;
    // The columns: count slots (the pane's input count); a new count is
    // announced as columns inserted or removed at the end. Then brings the
    // rows to the table's pivots, announcing those that came, went and
    // moved.
    void setNumberOfColumns(int count);
    DSObjectList listedObjects() const override;
    QString objectValue(int section, int row) const;
    // The selected row's pivot becomes active and the pane refreshes;
    // ignored while the pane refreshes.
    void selectionDidChange();

    QString columnIdentifier(int section) const override;
    bool shouldRearrange() const override { return true; }
    QString pasteboardItemType() const override;
    QVariant removeItemAtIndex(int row) override;
    void insertItem(const QVariant &item, int row) override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    int m_columns = 0;
};
