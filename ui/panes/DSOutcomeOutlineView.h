#pragma once

#include "ui/panes/DSModelOutlineView.h"

class DSOutcomeOutlineDelegate;

// The model pane's outcome outline: Delete removes the selected outcome
// from the model (a category row beeps).
//
// Main thread only.
class DSOutcomeOutlineView : public DSModelOutlineView
{
    Q_OBJECT

public:
    using DSModelOutlineView::DSModelOutlineView;

    // The outline's data source, or null before the pane attached it.
    DSOutcomeOutlineDelegate *outlineDelegate() const;
    void delete_() override;
};
