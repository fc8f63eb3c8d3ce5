#include "ui/menus/ds_model_result_columns.h"

#include "model/DSNumericDataColumn.h"
#include "model/DSTable.h"
#include "platform/store/DSManagedObjectContext.h"
#include "platform/store/DSUndoManager.h"
#include "regression/DSOutcomeVariable.h"
#include "regression/DSRegressionModel.h"
#include "ui/document/DSDocumentContext.h"

#include <functional>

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

// The outcomes of the model whose columns are copied.
using OutcomeChoice = std::function<QList<DSOutcomeVariable *>(const DSRegressionModel *)>;

QList<DSColumn *> copyColumns(DSDocumentContext *document, DSModelResultColumns kind, const OutcomeChoice &choose)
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
    document->ensureFitted(model);
    // The snapshot is held for as long as the columns read it.
    const DSRowMaskRef mask = document->getMask();
    DSUndoManager *undo = context->undoManager();
    if (undo)
        undo->beginUndoGrouping();
    QList<DSColumn *> made;
    for (DSOutcomeVariable *outcome : choose(model))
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

} // namespace

QList<DSColumn *> ds_copy_model_result_columns(DSDocumentContext *document, DSModelResultColumns kind)
{
    return copyColumns(document, kind, [](const DSRegressionModel *model) { return model->sortedOutcomeVariables(); });
}

QList<DSColumn *> ds_copy_outcome_result_columns(DSDocumentContext *document, DSModelResultColumns kind,
                                                 const QList<qint64> &outcomePositions)
{
    return copyColumns(document, kind, [&outcomePositions](const DSRegressionModel *model) {
        QList<DSOutcomeVariable *> outcomes;
        for (const qint64 position : outcomePositions)
            if (DSOutcomeVariable *outcome = model->outcomeVariableAtIndex(position))
                outcomes << outcome;
        return outcomes;
    });
}
