/*
 * Supplies the tables and the flag with which the inherited split-view code runs the model pane.
 * The rules name views by their class, and the flag ties the results side to the table's
 * show_results. When that flag changes, the model pane refreshes first and the predict pane after
 * it.
 */
#include "ui/document/DSModelSplitViewDelegate.h"

#include "model/DSTable.h"
#include "ui/document/DSDocumentContext.h"
#include "ui/document/DSSplitter.h"
#include "ui/document/DSStatDocumentViewDelegate.h"
#include "ui/document/ds_pane_ids.h"
#include "ui/document/ds_pane_views.h"

namespace {

using AbsorbRule = DSSplitViewDelegate::AbsorbRule;
using DividerRule = DSSplitViewDelegate::DividerRule;

const AbsorbRule k_model_absorb[] = {
    {&typeid(DSModelAndPredictPaneView), 0, false, 330, true},
    {&typeid(DSResultPaneView), 0, false, 330, false},
    {&typeid(DSExplanatoryTablePaneView), 0, false, 180, true},
    {&typeid(DSExplanatoryHypothesisPaneView), 0, false, 180, false},
};

// The outcome views have divider rules only; they appear in no absorb rule above.
const DividerRule k_model_dividers[] = {
    {&typeid(DSOutcomePaneView), &typeid(DSExplanatoryPaneView), 440, 280},
    {&typeid(DSExplanatoryTablePaneView), &typeid(DSExplanatoryHypothesisPaneView), 150, 150},
    {&typeid(DSOutcomeTablePaneView), &typeid(DSOutcomeScatterplotPaneView), 240, 80},
    {&typeid(DSModelAndPredictPaneView), &typeid(DSResultPaneView), 75, 300},
};

// The second entry is the condition: while showModel() is false, flaggedTable() returns null, so
// the table is not offered and show_results keeps its value.
const DSPaneSplitViewDelegate::Flag k_model_flag{
    ds_is_pane_side<DSResultPaneView>, [](const DSTable &table) { return table.showModel(); },
    [](const DSTable &table) { return table.show_results; }, [](DSTable &table, bool open) { table.show_results = open; }};

} // namespace

DSModelSplitViewDelegate::DSModelSplitViewDelegate(QObject *parent)
    : DSPaneSplitViewDelegate({k_model_absorb, k_model_dividers, &typeid(DSResultPaneView)}, k_model_flag, parent)
{
}

void DSModelSplitViewDelegate::flagDidChange(DSSplitter *splitter)
{
    DSPaneSplitViewDelegate::flagDidChange(splitter);
    // Null once the model pane is gone or has no document, and the window may have no predict
    // pane, so both are tested.
    DSDocumentContext *window = paneDocument();
    // The Predict view sits over the predictions table too.
    if (DSStatDocumentViewDelegate *predict = window ? window->pane(DSPaneIds::predict) : nullptr)
        predict->refreshView(splitter);
}
