/*
 * Lists the active table's pivots, a row for each pivot and a column for each input slot, and
 * turns a selected or dragged row into a change of the table. Setting the column count also
 * reloads the rows, and the cells' text is read from the pivots on request. Selecting a row makes
 * its pivot active and refreshes the pane; selection changes that arrive during a refresh are
 * ignored.
 */
#include "ui/pivot/DSPivotListTableDelegate.h"

#include "model/DSTable.h"
#include "pivot/DSPivot.h"
#include "pivot/DSPivotInput.h"
#include "ui/pivot/DSPivotViewDelegate.h"

#include <QItemSelectionModel>

DSPivotListTableDelegate::DSPivotListTableDelegate(DSPivotViewDelegate *owner) : DSStatDocumentTableDelegate(owner) {}

DSPivotViewDelegate *DSPivotListTableDelegate::pivot_delegate() const
{
    return static_cast<DSPivotViewDelegate *>(owner());
}

void DSPivotListTableDelegate::setNumberOfColumns(int count)
{
    // Input columns come and go at the end, each keeping its place.
    if (count > m_columns) {
        // Going from 2 to 4 columns announces 2 to 3 as inserted, and going back announces the
        // same two as removed. Qt needs the count to change between the begin and the end call.
        beginInsertColumns({}, m_columns, count - 1);
        m_columns = count;
        endInsertColumns();
    } else if (count < m_columns) {
        beginRemoveColumns({}, count, m_columns - 1);
        m_columns = count;
        endRemoveColumns();
    }
    // Runs for an unchanged count too, because the pivots may have changed without it.
    reloadObjects();
}

DSObjectList DSPivotListTableDelegate::listedObjects() const
{
    DSObjectList pivots;
    if (DSTable *table = active_table())
        for (qsizetype i = 0, n = table->sortedPivots().size(); i < n; ++i)
            pivots.append(table->pivotAtIndex(i));
    return pivots;
}

QString DSPivotListTableDelegate::columnIdentifier(int section) const
{
    // Identifiers count from 1 while the slots count from 0: section 0 is "input1" and reads
    // inputAtIndex(0).
    return QStringLiteral("input%1").arg(section + 1);
}

QString DSPivotListTableDelegate::objectValue(int section, int row) const
{
    auto *pivot = ds_object_cast<DSPivot>(objectAtRow(row));
    // A missing pivot, input or column all end in the same "-".
    DSPivotInput *input = pivot ? pivot->inputAtIndex(section) : nullptr;
    DSColumn *column = input ? input->column() : nullptr;
    return column ? column->name() : QStringLiteral("-");
}

void DSPivotListTableDelegate::selectionDidChange()
{
    DSPivotViewDelegate *pane = pivot_delegate();
    DSTable *table = active_table();
    // A refresh can itself change the selection; without this test that would start another
    // refresh from within the first.
    if (!pane || pane->is_refreshing() || !table || !this->table())
        return;
    const QModelIndexList rows = this->table()->selectionModel()->selectedRows();
    // An empty selection leaves the active pivot as it was, but the pane still refreshes.
    if (!rows.isEmpty())
        if (auto *pivot = ds_object_cast<DSPivot>(objectAtRow(rows.first().row())))
            table->setActive_pivot(pivot);
    pane->refreshView(this->table());
}

QString DSPivotListTableDelegate::pasteboardItemType() const
{
    return QStringLiteral("org.quillmoth.ostrel.pivot-index");
}

QVariant DSPivotListTableDelegate::removeItemAtIndex(int row)
{
    DSTable *table = active_table();
    return table ? QVariant::fromValue(static_cast<void *>(table->removePivotFromIndex(row))) : QVariant();
}

void DSPivotListTableDelegate::insertItem(const QVariant &item, int row)
{
    // The item is the bare pointer that removeItemAtIndex() put in. The empty variant it gives
    // without a table reads back as null, and nothing is inserted.
    if (DSTable *table = active_table())
        if (auto *pivot = static_cast<DSManagedObject *>(item.value<void *>()))
            table->insertPivot(pivot, row);
}

int DSPivotListTableDelegate::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : numberOfObjectRows();
}

int DSPivotListTableDelegate::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_columns;
}

QVariant DSPivotListTableDelegate::data(const QModelIndex &index, int role) const
{
    if (index.isValid() && role == Qt::DisplayRole)
        return objectValue(index.column(), index.row());
    return DSStatDocumentTableDelegate::data(index, role);
}

QVariant DSPivotListTableDelegate::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return QStringLiteral("Pivot column %1").arg(section + 1);
    return {};
}
