/*
 * Supplies the tables and the flag with which the inherited split-view code runs the pivot pane;
 * everything else, including the refresh after a change, comes from the base class.
 */
#include "ui/document/DSPivotSplitViewDelegate.h"

#include "model/DSTable.h"
#include "ui/document/ds_pane_views.h"

namespace {

using AbsorbRule = DSSplitViewDelegate::AbsorbRule;
using DividerRule = DSSplitViewDelegate::DividerRule;

// The rows form pairs of neighbouring views with equal numbers, the last field true for one and
// false for the other; change both rows of a pair together.
const AbsorbRule k_pivot_absorb[] = {
    {&typeid(DSPivotPaneView), 1, true, 530, true},
    {&typeid(DSPivotAggregationPaneView), 1, true, 530, false},
    {&typeid(DSPivotAggregationListPaneView), 1, false, 130, true},
    {&typeid(DSPivotAggregationSearchPaneView), 1, false, 130, false},
    {&typeid(DSPivotTablePaneView), 0, false, 330, true},
    {&typeid(DSPivotListPaneView), 0, false, 330, false},
};

const DividerRule k_pivot_dividers[] = {
    {&typeid(DSPivotTablePaneView), &typeid(DSPivotListPaneView), 100, 300},
    {&typeid(DSPivotAggregationPaneView), &typeid(DSPivotPaneView), 500, 190},
    {&typeid(DSPivotAggregationSearchPaneView), &typeid(DSPivotAggregationListPaneView), 100, 140},
};

// Both conditions are needed: showPivot() alone could hold while the data side is hidden, and
// show_pivots must not follow the list then.
const DSPaneSplitViewDelegate::Flag k_pivot_flag{
    ds_is_pane_side<DSPivotListPaneView>, [](const DSTable &table) { return table.showTable() && table.showPivot(); },
    [](const DSTable &table) { return table.show_pivots; }, [](DSTable &table, bool open) { table.show_pivots = open; }};

} // namespace

DSPivotSplitViewDelegate::DSPivotSplitViewDelegate(QObject *parent)
    : DSPaneSplitViewDelegate({k_pivot_absorb, k_pivot_dividers, &typeid(DSPivotListPaneView)}, k_pivot_flag, parent)
{
}
