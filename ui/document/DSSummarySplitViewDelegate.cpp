/*
 * Supplies the summary pane's split-view rules as constant tables and leaves applying them to the
 * base class. The one decision made here is to refuse every collapse while the document's tutorial
 * runs.
 */
#include "ui/document/DSSummarySplitViewDelegate.h"

#include "model/DSTable.h"
#include "ui/document/DSDocumentContext.h"
#include "ui/document/DSDocumentWindowHost.h"
#include "ui/document/ds_pane_views.h"

namespace {

using AbsorbRule = DSSplitViewDelegate::AbsorbRule;
using DividerRule = DSSplitViewDelegate::DividerRule;

// typeid names the exact class, so a view of a class derived from one of these does not match its
// entry.
const AbsorbRule k_summary_absorb[] = {
    {&typeid(DSStatPicturePaneView), 1, true, 590, true},
    {&typeid(DSStatPreviewPaneView), 1, true, 590, false},
    {&typeid(DSStatTablePaneView), 0, false, 330, true},
};

const DividerRule k_summary_dividers[] = {
    {&typeid(DSStatPreviewPaneView), &typeid(DSStatPicturePaneView), 560, 176},
    {&typeid(DSStatUnivariatePicturePaneView), &typeid(DSCovariatePaneView), 200, 180},
    {&typeid(DSStatBivariatePicturePaneView), &typeid(DSCovariateTablePaneView), 238, 300},
};

// Reads and writes the open state on the table itself, so each table carries its own.
const DSPaneSplitViewDelegate::Flag k_summary_flag{
    ds_is_pane_side<DSStatPicturePaneView>, [](const DSTable &) { return true; },
    [](const DSTable &table) { return table.showSummaryCharts(); },
    [](DSTable &table, bool open) { table.setShowSummaryCharts(open); }};

} // namespace

DSSummarySplitViewDelegate::DSSummarySplitViewDelegate(QObject *parent)
    : DSPaneSplitViewDelegate({k_summary_absorb, k_summary_dividers, &typeid(DSStatPicturePaneView)}, k_summary_flag,
                              parent)
{
}

bool DSSummarySplitViewDelegate::canCollapseSubview(const DSSplitter *splitter, const QWidget *subview) const
{
    // The tutorial is asked about first, so it overrides the base's rules; without a document the
    // base decides alone.
    DSDocumentContext *window = paneDocument();
    if (window && window->isTutorialRunning())
        return false;
    return DSPaneSplitViewDelegate::canCollapseSubview(splitter, subview);
}
