/*
 * Shared base for the model pane's outlines, serving as both the item model and the handler of
 * view events. A column table given at construction drives the column count, headers, identifiers
 * and visibility, while rows are left to subclasses. Attaching a view routes its selection and
 * expansion signals to handlers, which are skipped while a reload or refresh is under way. The
 * active model is looked up through the owner's document on each use, so no pointer to it is kept
 * here.
 */
#include "ui/panes/DSModelOutlineDelegate.h"

#include "model/DSTable.h"
#include "regression/DSRegressionModel.h"
#include "ui/document/DSDocumentContext.h"
#include "ui/document/DSStatDocumentViewDelegate.h"
#include "ui/panes/DSModelOutlineHost.h"

#include <QItemSelectionModel>
#include <QScopedValueRollback>

DSModelOutlineDelegate::DSModelOutlineDelegate(DSStatDocumentViewDelegate *owner,
                                               std::span<const ds_table_column_info_s> columns, QString maskKey,
                                               qint64 defaultMask)
    : DSStatDocumentOutlineDelegate(owner), m_columns(columns), m_maskKey(std::move(maskKey)),
      m_defaultMask(defaultMask)
{
}

DSModelOutlineHost *DSModelOutlineDelegate::model_delegate() const
{
    // Gives null when there is no owner or when the owner doesn't implement the host interface.
    return dynamic_cast<DSModelOutlineHost *>(owner());
}

DSDocumentContext *DSModelOutlineDelegate::document() const
{
    return owner() ? owner()->document() : nullptr;
}

DSRegressionModel *DSModelOutlineDelegate::active_model() const
{
    DSDocumentContext *document = this->document();
    DSTable *table = document ? document->active_table() : nullptr;
    return table ? table->active_model() : nullptr;
}

void DSModelOutlineDelegate::attachOutline(QTreeView *outline)
{
    setTable(outline);
    // The model must be set before connecting, because setModel gives the view a new selection
    // model and a connection to the earlier one would miss later changes.
    outline->setModel(this);
    QObject::connect(outline->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (!isReloading())
            selectionDidChange();
    });
    QObject::connect(outline, &QTreeView::expanded, this, [this](const QModelIndex &item) {
        if (!isReloading())
            itemDidExpand(item);
    });
    QObject::connect(outline, &QTreeView::collapsed, this, [this](const QModelIndex &item) {
        if (!isReloading())
            itemWillCollapse(item);
    });
}

bool DSModelOutlineDelegate::isReloading() const
{
    // Either this delegate's own guard or a refresh by the owner counts, so changes made by code
    // aren't taken for user actions.
    return m_isReloading || (owner() && owner()->is_refreshing());
}

void DSModelOutlineDelegate::showColumnsOfMask()
{
    QTreeView *outline = table();
    DSRegressionModel *model = active_model();
    if (!outline || !model)
        return;
    qint64 mask = model->integerForKey(m_maskKey);
    // Zero stands for no stored choice and selects the default mask.
    if (mask == 0)
        mask = m_defaultMask;
    int section = 0;
    // A column with mask 0 is always shown; others need a shared bit. With mask 5, a column of
    // mask 4 is visible and one of mask 2 is hidden. Sections follow the order of the column
    // table.
    for (const ds_table_column_info_s &column : m_columns)
        outline->setColumnHidden(section++, column.mask != 0 && (mask & column.mask) == 0);
}

void DSModelOutlineDelegate::selectRowsQuietly(const QModelIndexList &items)
{
    QTreeView *outline = table();
    if (!outline)
        return;
    QItemSelection selection;
    for (const QModelIndex &item : items)
        if (item.isValid())
            selection.select(item, item.siblingAtColumn(columnCount() - 1));
    // The selection signal fires inside select, while the guard is set, so the handler is skipped.
    // The guard then returns to its earlier value, which keeps nested use correct. An empty list
    // simply clears the selection.
    QScopedValueRollback<bool> guard(m_isReloading, true);
    outline->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

QString DSModelOutlineDelegate::columnIdentifier(int section) const
{
    return section >= 0 && size_t(section) < m_columns.size() ? QString::fromLatin1(m_columns[size_t(section)].identifier)
                                                              : QString();
}

int DSModelOutlineDelegate::columnCount(const QModelIndex &) const
{
    return int(m_columns.size());
}

bool DSModelOutlineDelegate::hasChildren(const QModelIndex &parent) const
{
    // Derived from the subclass's row count, so the expansion arrows agree with the rows supplied.
    return rowCount(parent) > 0;
}

QVariant DSModelOutlineDelegate::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0 || size_t(section) >= m_columns.size())
        return {};
    return QString::fromUtf8(m_columns[size_t(section)].title);
}

Qt::DropActions DSModelOutlineDelegate::supportedDragActions() const
{
    return Qt::MoveAction | Qt::CopyAction;
}

Qt::DropActions DSModelOutlineDelegate::supportedDropActions() const
{
    return Qt::MoveAction | Qt::CopyAction;
}
