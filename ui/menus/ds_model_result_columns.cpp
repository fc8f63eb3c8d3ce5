#include "ui/menus/ds_model_result_columns.h"

#include "model/DSTable.h"
#include "platform/store/DSManagedObjectContext.h"
#include "platform/store/DSUndoManager.h"
#include "regression/DSOutcomeVariable.h"
#include "regression/DSRegressionModel.h"
#include "ui/window/DSDocumentWindowHost.h"
#include "ui/window/DSStatDocumentWindow.h"

namespace {

QList<DSColumn *> columnsOfOutcome(DSOutcomeVariable *outcome, DSModelResultColumns kind, const DSRowMaskRef &mask)
{
    if (kind == DSModelResultColumns::PredictedValues)
        return outcome->insertColumnsFromPredictedValuesForMask(nullptr, 0);
    QList<DSColumn *> made;
    for (DSColumn *column : outcome->insertColumnsFromResidualsForMask(ds_mask_data(mask), ds_mask_length(mask)))
        made << column;
    return made;
}

} // namespace

QList<DSColumn *> ds_copy_model_result_columns(DSStatDocumentWindow *document, DSModelResultColumns kind)
{
    DSManagedObjectContext *context = document ? document->managedObjectContext() : nullptr;
    if (!context)
        return {};
    DSTable *active = document->active_table();
    DSRegressionModel *model = active ? active->active_model() : nullptr;
    DSTable *table = model ? model->table() : nullptr;
    if (!table) {
        context->processPendingChanges();
        return {};
    }
    // The snapshot is held for as long as the fit and the columns read it.
    const DSRowMaskRef mask = document->getMask();
    model->runRegressionIfNeededForMask(ds_mask_data(mask), ds_mask_length(mask),
                                        document->host() ? document->host()->varrow_context() : nullptr);
    DSUndoManager *undo = context->undoManager();
    if (undo)
        undo->beginUndoGrouping();
    QList<DSColumn *> made;
    for (DSOutcomeVariable *outcome : model->sortedOutcomeVariables())
        made << columnsOfOutcome(outcome, kind, mask);
    if (!made.isEmpty())
        table->insertNewColumns(made, table->columns().size());
    context->processPendingChanges();
    if (undo)
        undo->endUndoGrouping();
    if (!made.isEmpty())
        document->selectNewColumns(made);
    return made;
}
