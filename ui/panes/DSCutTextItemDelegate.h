#pragma once

#include <QStyledItemDelegate>

// The cells of an item view as the style draws them, with the whole text
// of a cell that shows it cut (elided to its column's width) as a tooltip
// where the pointer rests; a cell shown whole, or one with a tooltip of
// its own, is left to the base.
//
// Main thread only.
class DSCutTextItemDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Whether the view shows the cell's text cut at the cell's width.
    bool isTextCut(const QAbstractItemView *view, const QStyleOptionViewItem &option, const QModelIndex &index) const;

    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;
};
