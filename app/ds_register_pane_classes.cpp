/*
 * Fills two registries: pane factories, keyed by DSPaneSwitcher's view identifiers, and the
 * interface files that pane and option delegates register for themselves. No pane is built here;
 * the factories are kept and run later, so both kinds of entry must be in place before a window
 * asks for a pane.
 */
#include "app/ds_register_pane_classes.h"

#include "ui/panes/DSCensoringOptionsViewDelegate.h"
#include "ui/panes/DSModelViewDelegate.h"
#include "ui/panes/DSPairedDifferencesOptionsViewDelegate.h"
#include "ui/panes/DSPredictorViewDelegate.h"
#include "ui/panes/DSRecordsViewDelegate.h"
#include "ui/panes/DSScatterplotOptionsViewDelegate.h"
#include "ui/panes/DSSummaryViewDelegate.h"
#include "ui/pivot/DSPivotFunctionSelectMultipleViewDelegate.h"
#include "ui/pivot/DSPivotNib.h"
#include "ui/pivot/DSPivotSelectViewDelegate.h"
#include "ui/pivot/DSPivotViewDelegate.h"
#include "ui/window/DSPaneSwitcher.h"

void ds_register_pane_classes()
{
    // The lambda makes a new delegate on each call and passes ownership to the caller, so windows
    // do not share one.
    DSPaneSwitcher::registerPane(DSPaneSwitcher::recordsView, [] { return std::make_unique<DSRecordsViewDelegate>(); });
    DSPaneSwitcher::registerPane(DSPaneSwitcher::summaryView, [] { return std::make_unique<DSSummaryViewDelegate>(); });
    DSPaneSwitcher::registerPane(DSPaneSwitcher::modelView, [] { return std::make_unique<DSModelViewDelegate>(); });
    DSModelViewDelegate::registerNib();
    DSPaneSwitcher::registerPane(DSPaneSwitcher::pivotView, [] { return std::make_unique<DSPivotViewDelegate>(); });
    DSPivotNib::registerNib();
    DSPivotSelectViewDelegate::registerNib();
    DSPivotFunctionSelectMultipleViewDelegate::registerNib();
    DSPaneSwitcher::registerPane(DSPaneSwitcher::predictorView, [] { return std::make_unique<DSPredictorViewDelegate>(); });
    DSPredictorViewDelegate::registerNib();
    // These three register an interface file only: they are not panes, so they have no identifier
    // in the switcher.
    DSCensoringOptionsViewDelegate::registerNib();
    DSPairedDifferencesOptionsViewDelegate::registerNib();
    DSScatterplotOptionsViewDelegate::registerNib();
}
