/*
 * Presents the active table's filter sets as one editable, reorderable column. listedObjects()
 * supplies the sets, while the row count and the cells go through the base class's object rows. A
 * rename writes to the set and then refreshes the popover. A move hands the set from
 * removeItemAtIndex() to insertItem() as an untyped pointer, and didMoveItems() refreshes the
 * document afterwards.
 */
#include "ui/filter/DSFilterSetTableDelegate.h"

#include "filter/DSTableFilterSet.h"
#include "model/DSTable.h"
#include "ui/document/DSDocumentContext.h"
#include "ui/filter/DSTableFilterSetViewDelegate.h"

DSFilterSetTableDelegate::DSFilterSetTableDelegate(DSTableFilterSetViewDelegate *popover)
    : DSStatDocumentTableDelegate(popover), m_popover(popover)
{
}

DSObjectList DSFilterSetTableDelegate::listedObjects() const
{
    DSObjectList sets;
    // The sets keep the order of the table's own indexes, which are also the indexes a move
    // removes from and inserts at. Without an active table the list is empty.
    if (DSTable *table = active_table())
        for (qsizetype i = 0, n = table->objectsForKey(QStringLiteral("filter_sets")).size(); i < n; ++i)
            sets.append(table->filterSetAtIndex(i));
    return sets;
}

int DSFilterSetTableDelegate::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : numberOfObjectRows();
}

int DSFilterSetTableDelegate::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 1;
}

QVariant DSFilterSetTableDelegate::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    // Editing starts from the same name the cell shows.
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        if (auto *set = ds_object_cast<DSTableFilterSet>(objectAtRow(index.row())))
            return set->name();
    return DSStatDocumentTableDelegate::data(index, role);
}

bool DSFilterSetTableDelegate::setData(const QModelIndex &index, const QVariant &value, int role)
{
    auto *set = index.isValid() && role == Qt::EditRole ? ds_object_cast<DSTableFilterSet>(objectAtRow(index.row()))
                                                        : nullptr;
    // An invalid index, another role or a row that holds no filter set changes nothing and reports
    // failure.
    if (!set)
        return false;
    set->setName(value.toString());
    Q_EMIT dataChanged(index, index);
    m_popover->refreshView(DSStatDocumentTableDelegate::table());
    return true;
}

Qt::ItemFlags DSFilterSetTableDelegate::flags(const QModelIndex &index) const
{
    // The root answers only whether it takes drops, as views expect of it.
    const Qt::ItemFlags flags = DSStatDocumentTableDelegate::flags(index);
    return index.isValid() ? flags | Qt::ItemIsEditable : flags;
}

QVariant DSFilterSetTableDelegate::removeItemAtIndex(int row)
{
    DSTable *table = active_table();
    // The variant carries a bare address, with neither a type nor a hold on the object;
    // insertItem() reads it as a DSManagedObject.
    return table ? QVariant::fromValue(static_cast<void *>(table->removeFilterSetFromIndex(row))) : QVariant();
}

void DSFilterSetTableDelegate::insertItem(const QVariant &item, int row)
{
    // An invalid variant, as a removal without a table returns, gives a null pointer here and
    // inserts nothing.
    if (DSTable *table = active_table())
        if (auto *set = static_cast<DSManagedObject *>(item.value<void *>()))
            table->insertFilterSet(set, row);
}

void DSFilterSetTableDelegate::didMoveItems()
{
    if (DSDocumentContext *document = m_popover->document())
        document->refreshView(table());
}
