/*
 * Lists candidate default columns for the active outcome and stores the pick. Eligibility hangs on
 * the outcome's own column, read each time the list is rebuilt, so a different outcome column can
 * bring a different list.
 */
#include "ui/panes/DSRegressionDefaultColumnMenuDelegate.h"

#include "model/DSColumn.h"
#include "model/DSNumericColumn.h"
#include "model/DSTimeColumn.h"
#include "regression/DSOutcomeVariable.h"
#include "ui/document/DSDocumentContext.h"

namespace {

// A column of the outcome column's kind: numeric for a numeric outcome,
// time for a time outcome; none for any other outcome.
bool ofSameKind(DSColumn *own, DSColumn *column)
{
    // The first kind that fits the outcome column settles the answer: with a numeric outcome, a
    // time column is refused here and the second test is not reached.
    if (ds_kind_cast<DSNumericColumn>(own))
        return ds_kind_cast<DSNumericColumn>(column);
    if (ds_kind_cast<DSTimeColumn>(own))
        return ds_kind_cast<DSTimeColumn>(column);
    return false;
}

} // namespace

void DSRegressionDefaultColumnMenuDelegate::menuNeedsUpdate(DSPopUpButton *menu)
{
    DSOutcomeVariable *outcome = activeOutcome();
    DSColumn *own = outcome ? outcome->column() : nullptr;
    ColumnChoice choice;
    choice.current = outcome ? outcome->default_column() : nullptr;
    choice.eligible = [own](DSColumn *column) { return ofSameKind(own, column); };
    rebuildColumnMenu(menu, choice);
}

void DSRegressionDefaultColumnMenuDelegate::selectDefaultColumn(qint64 tag)
{
    DSOutcomeVariable *outcome = activeOutcome();
    if (!outcome)
        return;
    // Null, from the clearing item's tag -1, removes the default column.
    outcome->setDefault_column(columnForTag(tag));
    if (DSDocumentContext *window = document())
        window->activeOutcomeNeedsSecondaryBuffersRebuilt(button());
}
