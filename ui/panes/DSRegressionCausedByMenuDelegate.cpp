/*
 * Fills the pop-up that picks the active outcome's cause column and stores the pick. Both methods
 * look the outcome up afresh, and with none active the list holds just the clearing item.
 */
#include "ui/panes/DSRegressionCausedByMenuDelegate.h"

#include "model/DSColumn.h"
#include "model/DSIndicatorColumn.h"
#include "regression/DSOutcomeVariable.h"
#include "ui/document/DSDocumentContext.h"

void DSRegressionCausedByMenuDelegate::menuNeedsUpdate(DSPopUpButton *menu)
{
    DSOutcomeVariable *outcome = activeOutcome();
    ColumnChoice choice;
    choice.current = outcome ? outcome->cause_column() : nullptr;
    choice.eligible = [outcome](DSColumn *column) { return outcome && isGrouping(column); };
    rebuildColumnMenu(menu, choice);
}

void DSRegressionCausedByMenuDelegate::selectCausedByColumn(qint64 tag)
{
    DSOutcomeVariable *outcome = activeOutcome();
    if (!outcome)
        return;
    // The clearing item's tag is -1, for which columnForTag() gives null, so choosing it removes
    // the cause column.
    outcome->setCause_column(columnForTag(tag));
    if (DSDocumentContext *window = document())
        window->activeOutcomeNeedsSecondaryBuffersRebuilt(button());
}
