#pragma once

#include "ui/document/DSPaneSplitViewDelegate.h"

// The pivot pane: the aggregations against the pivot, their list against
// its search, the grid against the list of pivots. The list of pivots
// collapses, and show_pivots follows it while the table shows the pivot
// pane of its data side.
class DSPivotSplitViewDelegate : public DSPaneSplitViewDelegate
{
    Q_OBJECT

public:
    explicit DSPivotSplitViewDelegate(QObject *parent = nullptr);

    DSStatDocumentViewDelegate *pivot_delegate() const { return pane(); }
    void setPivot_delegate(DSStatDocumentViewDelegate *pivot) { setPane(pivot); }
};
