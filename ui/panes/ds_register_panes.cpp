/*
 * Hands each pane's description to DSPaneInfo in turn; the order of the calls is the order of the
 * panes, so a new one goes in where it should appear.
 */
#include "ui/panes/ds_register_panes.h"

#include "ui/panes/DSModelViewDelegate.h"
#include "ui/panes/DSPredictorViewDelegate.h"
#include "ui/panes/DSRecordsViewDelegate.h"
#include "ui/panes/DSSummaryViewDelegate.h"
#include "ui/pivot/DSPivotViewDelegate.h"
#include "ui/document/DSPaneInfo.h"

void ds_register_panes()
{
    DSPaneInfo::registerPane(DSRecordsViewDelegate::paneInfo());
    DSPaneInfo::registerPane(DSSummaryViewDelegate::paneInfo());
    DSPaneInfo::registerPane(DSModelViewDelegate::paneInfo());
    DSPaneInfo::registerPane(DSPivotViewDelegate::paneInfo());
    DSPaneInfo::registerPane(DSPredictorViewDelegate::paneInfo());
}
