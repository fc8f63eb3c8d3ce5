/*
 * Offers plain numeric columns as weights for the active outcome and stores the pick, then asks
 * the document to rebuild the outcome's secondary buffers.
 */
#include "ui/panes/DSRegressionWeightByMenuDelegate.h"

#include "model/DSColumn.h"
#include "model/DSNumericColumn.h"
#include "regression/DSOutcomeVariable.h"
#include "ui/document/DSDocumentContext.h"

void DSRegressionWeightByMenuDelegate::menuNeedsUpdate(DSPopUpButton *menu)
{
    DSOutcomeVariable *outcome = activeOutcome();
    ColumnChoice choice;
    choice.current = outcome ? outcome->weight_column() : nullptr;
    choice.eligible = [outcome](DSColumn *column) { return outcome && plainNumeric(column); };
    rebuildColumnMenu(menu, choice);
}

void DSRegressionWeightByMenuDelegate::selectWeightByVariable(qint64 tag)
{
    DSOutcomeVariable *outcome = activeOutcome();
    if (!outcome)
        return;
    DSColumn *column = columnForTag(tag);
    // Tested again at the time of the pick: a column that has turned categorical since the list
    // was built is stored as no weight.
    outcome->setWeight_column(plainNumeric(column));
    if (DSDocumentContext *window = document())
        window->activeOutcomeNeedsSecondaryBuffersRebuilt(button());
}
