/*
 * Offers grouping columns as strata for the active outcome and stores the pick. With no active
 * outcome the list holds just the clearing item, and a pick is ignored.
 */
#include "ui/panes/DSRegressionStratifyByMenuDelegate.h"

#include "model/DSColumn.h"
#include "model/DSIndicatorColumn.h"
#include "regression/DSOutcomeVariable.h"
#include "ui/document/DSDocumentContext.h"

void DSRegressionStratifyByMenuDelegate::menuNeedsUpdate(DSPopUpButton *menu)
{
    DSOutcomeVariable *outcome = activeOutcome();
    ColumnChoice choice;
    choice.current = outcome ? outcome->stratification_column() : nullptr;
    choice.eligible = [outcome](DSColumn *column) { return outcome && isGrouping(column); };
    rebuildColumnMenu(menu, choice);
}

void DSRegressionStratifyByMenuDelegate::selectStratifyByVariable(qint64 tag)
{
    DSOutcomeVariable *outcome = activeOutcome();
    if (!outcome)
        return;
    // Set before the rebuild is requested, so that it works from the new column; tag -1 gives null
    // and ends the stratification.
    outcome->setStratification_column(columnForTag(tag));
    if (DSDocumentContext *window = document())
        window->activeOutcomeNeedsSecondaryBuffersRebuilt(button());
}
