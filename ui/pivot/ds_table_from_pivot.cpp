/*
 * Turns the active table's pivot into a data table of its own. The pivot is brought up to date
 * under the window's row mask and inserts the table, which is made active before the records pane
 * and the window refresh. Insertion and activation share one undo group.
 */
#include "ui/pivot/ds_table_from_pivot.h"

#include "model/DSDataTable.h"
#include "pivot/DSPivot.h"
#include "platform/store/DSManagedObjectContext.h"
#include "platform/store/DSUndoManager.h"
#include "ui/document/DSDocumentContext.h"
#include "ui/document/DSStatDocumentViewDelegate.h"
#include "ui/document/DSDocumentContext.h"
#include "ui/document/ds_pane_ids.h"

DSDataTable *ds_table_from_pivot(DSDocumentContext *document)
{
    DSTable *source = document ? document->active_table() : nullptr;
    // A table without an active pivot gets its first one, at index 0, before the check below
    // decides whether there is anything to do.
    if (source && !source->active_pivot())
        source->setActive_pivot(ds_object_cast<DSPivot>(source->pivotAtIndex(0)));
    DSPivot *pivot = source ? source->active_pivot() : nullptr;
    DSManagedObjectContext *context = pivot ? pivot->managedObjectContext() : nullptr;
    if (!context)
        return nullptr;
    const DSRowMaskRef mask = document->getMask();
    pivot->recomputePivot();
    pivot->recomputeValuesWithMask(ds_mask_data(mask), mask ? mask->length() : 0);
    DSUndoManager *undo = context->undoManager();
    if (undo)
        undo->beginUndoGrouping();
    DSDataTable *table = pivot->insertDataTableInManagedObjectContext(context);
    if (table) {
        document->setActive_table(table);
        table->setShowTable(true);
        table->setShowRecords(true);
    }
    // Runs while the group is still open, so whatever undo the pending changes register joins the
    // same step.
    context->processPendingChanges();
    if (undo)
        undo->endUndoGrouping();
    // The records grid lays out the new table's columns.
    if (DSStatDocumentViewDelegate *records = document->pane(DSPaneIds::records))
        records->columnsDidChange();
    document->refreshView(nullptr);
    return table;
}
