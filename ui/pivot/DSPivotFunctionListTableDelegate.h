#pragma once

#include "ui/document/DSStatDocumentTableDelegate.h"

class DSAggregation;
class DSPivotViewDelegate;

// The pivot pane's list of the table's aggregations, in index order: a
// check box that shows the aggregation in the grid ("enabled", the only
// editable column), its function ("function") and its column ("name").
// Rows are reordered by dragging; the selected computed aggregation's
// operands are highlighted in the name column.
//
// Main thread only.
class DSPivotFunctionListTableDelegate : public DSStatDocumentTableDelegate
{
public:
    explicit DSPivotFunctionListTableDelegate(DSPivotViewDelegate *owner);

    DSPivotViewDelegate *pivot_delegate() const;
    DSAggregation *aggregationAtRow(int row) const;
    // The table's aggregations by index.
    DSObjectList listedObjects() const override;
    // The function's title in the pop-up of the aggregation's column kind,
    // else in the numeric pop-up, else the aggregation's own name for it.
    QString functionTitle(DSAggregation *aggregation) const;

    QString columnIdentifier(int section) const override;
    bool shouldRearrange() const override { return true; }
    QString pasteboardItemType() const override;
    QVariant removeItemAtIndex(int row) override;
    void insertItem(const QVariant &item, int row) override;
    QColor backgroundColorForRow(int row, const QString &identifier, DSStyle *style) const override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
};
