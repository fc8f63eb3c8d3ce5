/*
 * Offers plain numeric columns as the active outcome's exposure, with "Constant" standing for
 * none, and stores the pick before asking the document to rebuild the outcome's secondary buffers.
 */
#include "ui/panes/DSRegressionCountExposureMenuDelegate.h"

#include "model/DSColumn.h"
#include "model/DSNumericColumn.h"
#include "regression/DSOutcomeVariable.h"
#include "ui/document/DSDocumentContext.h"

void DSRegressionCountExposureMenuDelegate::menuNeedsUpdate(DSPopUpButton *menu)
{
    DSOutcomeVariable *outcome = activeOutcome();
    ColumnChoice choice;
    choice.clearingTitle = QStringLiteral("Constant");
    choice.separatorAfterClearing = true;
    choice.clearingOnWhenNone = true;
    choice.current = outcome ? outcome->exposure_column() : nullptr;
    choice.eligible = [outcome](DSColumn *column) { return outcome && plainNumeric(column); };
    rebuildColumnMenu(menu, choice);
}

void DSRegressionCountExposureMenuDelegate::selectExposureVariable(qint64 tag)
{
    DSOutcomeVariable *outcome = activeOutcome();
    if (!outcome)
        return;
    DSColumn *column = columnForTag(tag);
    // The column goes through plainNumeric() again, so one that became categorical after the list
    // was built is stored as no exposure.
    outcome->setExposure_column(plainNumeric(column));
    if (DSDocumentContext *window = document())
        window->activeOutcomeNeedsSecondaryBuffersRebuilt(button());
}
