/*
 * Presents the active table's filter sets as a flat, single-column list whose names can be edited
 * in place. Rows are read from the table on request, so nothing here has to be kept in step with
 * it. A move is a removal followed by an insertion, with didMoveItems() refreshing the document
 * afterwards.
 */
#include "filter/DSFilterSetTableDelegate.h"

#include "filter/DSTableFilterSet.h"
#include "filter/DSTableFilterSetViewDelegate.h"
#include "model/DSTable.h"
#include "ui/window/DSDocumentContext.h"

DSFilterSetTableDelegate::DSFilterSetTableDelegate(DSTableFilterSetViewDelegate *popover)
    : DSStatDocumentTableDelegate(popover), m_popover(popover)
{
}

void DSFilterSetTableDelegate::reload()
{
    // An empty reset is enough: attached views drop what they know and ask for counts and data
    // again.
    beginResetModel();
    endResetModel();
}

int DSFilterSetTableDelegate::rowCount(const QModelIndex &parent) const
{
    DSTable *table = active_table();
    // A valid parent is a row of the list, and rows have no children.
    return parent.isValid() || !table ? 0 : int(table->objectsForKey(QStringLiteral("filter_sets")).size());
}

int DSFilterSetTableDelegate::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 1;
}

QVariant DSFilterSetTableDelegate::data(const QModelIndex &index, int role) const
{
    DSTable *table = active_table();
    if (!index.isValid() || !table)
        return {};
    // The edit role gives the name too, so an editor opens with the current text.
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        if (auto *set = ds_object_cast<DSTableFilterSet>(table->filterSetAtIndex(index.row())))
            return set->name();
    return DSStatDocumentTableDelegate::data(index, role);
}

bool DSFilterSetTableDelegate::setData(const QModelIndex &index, const QVariant &value, int role)
{
    DSTable *table = active_table();
    auto *set = table && index.isValid() && role == Qt::EditRole
                    ? ds_object_cast<DSTableFilterSet>(table->filterSetAtIndex(index.row()))
                    : nullptr;
    if (!set)
        return false;
    set->setName(value.toString());
    Q_EMIT dataChanged(index, index);
    // Qualified because the local variable table hides the inherited method of that name.
    m_popover->refreshView(DSStatDocumentTableDelegate::table());
    return true;
}

Qt::ItemFlags DSFilterSetTableDelegate::flags(const QModelIndex &index) const
{
    return DSStatDocumentTableDelegate::flags(index) | Qt::ItemIsEditable;
}

QVariant DSFilterSetTableDelegate::removeItemAtIndex(int row)
{
    DSTable *table = active_table();
    // The removed set travels as an untyped pointer. Without an active table the result is an
    // invalid variant, which insertItem() reads as null and ignores.
    return table ? QVariant::fromValue(static_cast<void *>(table->removeFilterSetFromIndex(row))) : QVariant();
}

void DSFilterSetTableDelegate::insertItem(const QVariant &item, int row)
{
    if (DSTable *table = active_table())
        if (auto *set = static_cast<DSManagedObject *>(item.value<void *>()))
            table->insertFilterSet(set, row);
}

void DSFilterSetTableDelegate::didMoveItems()
{
    if (DSDocumentContext *document = m_popover->document())
        document->refreshView(table());
}
