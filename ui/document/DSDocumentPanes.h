#pragma once

#include <QPointer>

class DSModelViewDelegate;
class DSPivotViewDelegate;
class DSPredictorViewDelegate;
class DSRecordsViewDelegate;
class DSSummaryViewDelegate;

// The panes a document's window shows, by what they are: each pane enters
// itself here when the window installs it (DSStatDocumentViewDelegate::
// enterPanes), so a controller that hands work to another pane reaches it
// typed instead of testing the class of whatever sits in a slot. The window
// names no concrete pane: only pointers are declared here. An entry is null
// while no such pane is installed, and turns null when its pane goes.
struct DSDocumentPanes
{
    QPointer<DSSummaryViewDelegate> summary;
    QPointer<DSRecordsViewDelegate> records;
    QPointer<DSPivotViewDelegate> pivot;
    QPointer<DSModelViewDelegate> model;
    QPointer<DSPredictorViewDelegate> predictor;
};
