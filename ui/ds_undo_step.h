#pragma once

#include "platform/store/DSManagedObjectContext.h"
#include "platform/store/DSUndoManager.h"

#include <utility>

// Runs a command's work as one step of the context's undo manager: what it
// changes, and what the refreshes it runs change in turn (the Predict view
// gives a prediction it shows its starting values), undo takes back at
// once and redo brings back at once. Without one step, Edit ▸ Undo names
// and takes back only the command's last part. Changes still pending
// when the work ends join the step. Without a context or undo manager the
// work runs alone.
template <typename Work>
void ds_as_one_undo_step(DSManagedObjectContext *context, Work &&work)
{
    DSUndoManager *undo = context ? context->undoManager() : nullptr;
    if (undo)
        undo->beginUndoGrouping();
    std::forward<Work>(work)();
    // Closing the group processes what is pending into it first.
    if (undo)
        undo->endUndoGrouping();
}
