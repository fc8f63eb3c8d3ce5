/*
 * Hands the outline view's Delete to its data source, found by casting the model; without one,
 * nothing happens.
 */
#include "ui/panes/DSOutcomeOutlineView.h"

#include "ui/panes/DSOutcomeOutlineDelegate.h"

DSOutcomeOutlineDelegate *DSOutcomeOutlineView::outlineDelegate() const
{
    return dynamic_cast<DSOutcomeOutlineDelegate *>(model());
}

void DSOutcomeOutlineView::delete_()
{
    if (DSOutcomeOutlineDelegate *delegate = outlineDelegate())
        delegate->deleteSelectedOutcome();
}
