#pragma once

#include "ui/document/DSStatDocumentOutlineDelegate.h"
#include "ui/panes/ds_summary_table_columns.h"

#include <span>

class DSModelOutlineHost;
class DSRegressionModel;
class DSDocumentContext;

// The common part of the model pane's two outlines: cell columns from a
// list whose bits in a mask of the active model say which show, the pane as
// their owner, and the guard that tells a user's selection, expansion or
// collapse from the ones a reload makes.
//
// Main thread only. The owner (the model pane) outlives the data source.
class DSModelOutlineDelegate : public DSStatDocumentOutlineDelegate
{
public:
    // The columns (a column of mask 0 always shows), the model's attribute
    // holding the mask of shown columns, and the mask a model without one
    // shows.
    DSModelOutlineDelegate(DSStatDocumentViewDelegate *owner, std::span<const ds_table_column_info_s> columns,
                           QString maskKey, qint64 defaultMask);

    // The owner as the model pane; null when it is none.
    DSModelOutlineHost *model_delegate() const;
    // The document's active table's active model, or null.
    DSRegressionModel *active_model() const;

    // Shows the data source in the outline and follows its user's
    // selection, expansion and collapse.
    void attachOutline(QTreeView *outline);

    QString columnIdentifier(int section) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    bool hasChildren(const QModelIndex &parent = {}) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::DropActions supportedDragActions() const override;
    Qt::DropActions supportedDropActions() const override;

protected:
    DSDocumentContext *document() const;
    // Hides the columns the active model's mask leaves out.
    void showColumnsOfMask();
    // Selects the items' rows (replacing the selection) without acting on
    // the change.
    void selectRowsQuietly(const QModelIndexList &items);
    // Whether the outline's changes come from a reload (or the pane's own
    // refresh) rather than from its user.
    bool isReloading() const;

    // A user's changes; the outline's selection, the expanded item, the
    // collapsing item.
    virtual void selectionDidChange() = 0;
    virtual void itemDidExpand(const QModelIndex &item) = 0;
    virtual void itemWillCollapse(const QModelIndex &item) = 0;

    bool m_isReloading = false;

private:
    std::span<const ds_table_column_info_s> m_columns;
    QString m_maskKey;
    qint64 m_defaultMask;
};
