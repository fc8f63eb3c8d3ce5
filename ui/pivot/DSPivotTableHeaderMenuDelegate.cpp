/*
 * Fills the context menu of a pivot grid section and carries out its category command. The clicked
 * section's identifier decides between one checkable item for an input column and the function
 * list's menu for an aggregation. The item stores the column's index, and
 * treatPivotColumnAsCategories looks the column up again when it is triggered, so no column
 * pointer has to last as long as the open menu.
 */
#include "ui/pivot/DSPivotTableHeaderMenuDelegate.h"

#include "model/DSNumericColumn.h"
#include "model/DSTable.h"
#include "model/DSTextColumn.h"
#include "pivot/DSAggregation.h"
#include "pivot/DSPivot.h"
#include "pivot/DSPivotInput.h"
#include "ui/document/DSStatDocumentMenuDelegate.h"
#include "ui/pivot/DSPivotFunctionListTableMenuDelegate.h"
#include "ui/pivot/DSPivotTableDelegate.h"
#include "ui/pivot/DSPivotViewDelegate.h"
#include "ui/pivot/ds_pivot_grid_identifier.h"

#include <QAction>
#include <QMenu>

DSPivotTableHeaderMenuDelegate::DSPivotTableHeaderMenuDelegate(DSPivotViewDelegate *pane) : m_pane(pane) {}

void DSPivotTableHeaderMenuDelegate::menuNeedsUpdate(QMenu *menu, int clickedColumn)
{
    DSStatDocumentMenuDelegate::clearMenu(menu);
    // Recorded before the early return, so clickedColumn() also tells of a click that left the
    // menu empty.
    m_clickedColumn = clickedColumn;
    DSTable *table = m_pane ? m_pane->active_table() : nullptr;
    DSPivot *pivot = m_pane ? m_pane->active_pivot() : nullptr;
    if (clickedColumn < 0 || !table || !pivot)
        return;
    const ds_pivot_grid_identifier_s id =
        ds_parse_pivot_grid_identifier(m_pane->pivot_table_delegate()->columnIdentifier(clickedColumn));
    switch (id.kind) {
    case ds_pivot_grid_identifier_s::input: {
        DSPivotInput *input = pivot->inputAtIndex(id.n);
        DSColumn *column = input ? input->column() : nullptr;
        QAction *item = menu->addAction(QStringLiteral("Treat as Categories"));
        item->setCheckable(true);
        // For another kind of column, such as a time column, the item still appears but cannot be
        // chosen.
        item->setEnabled(ds_kind_cast<DSNumericColumn>(column) || ds_kind_cast<DSTextColumn>(column));
        item->setChecked(column && column->treat_as_categories());
        item->setData(column ? qlonglong(column->index()) : qlonglong(-1));
        connect(item, &QAction::triggered, this, [this, item] { treatPivotColumnAsCategories(item); });
        break;
    }
    case ds_pivot_grid_identifier_s::aggregation:
    case ds_pivot_grid_identifier_s::category:
        // id.m passes on which category was clicked, so the menu can concern that one column of
        // the aggregation.
        m_pane->function_list_menu_delegate()->updateMenu(
            menu, ds_object_cast<DSAggregation>(table->aggregationAtIndex(id.n)), id.m);
        break;
    case ds_pivot_grid_identifier_s::none:
        break;
    }
}

void DSPivotTableHeaderMenuDelegate::treatPivotColumnAsCategories(QAction *item)
{
    DSTable *table = m_pane ? m_pane->active_table() : nullptr;
    DSColumn *column = table ? table->columnAtIndex(item->data().toLongLong()) : nullptr;
    if (!column)
        return;
    // The column's own flag, which the item's check showed when the menu
    // opened: a checkable item has toggled already.
    column->setTreat_as_categories(!column->treat_as_categories());
    // The statistics were worked out under the old treatment, so they go before the refresh
    // recomputes the pivot.
    column->purgeStats();
    m_pane->refreshView(item);
}
