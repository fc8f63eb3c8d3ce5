/*
 * Lets the user pick the active model's panel column from the categorical ones. It works on the
 * model itself, so no active outcome is needed.
 */
#include "ui/panes/DSRegressionFixedEffectsMenuDelegate.h"

#include "model/DSColumn.h"
#include "regression/DSRegressionModel.h"
#include "ui/document/DSDocumentContext.h"

void DSRegressionFixedEffectsMenuDelegate::menuNeedsUpdate(DSPopUpButton *menu)
{
    DSRegressionModel *model = activeModel();
    ColumnChoice choice;
    choice.selectClearing = false;
    choice.current = model ? model->panel_column() : nullptr;
    choice.eligible = [model](DSColumn *column) { return model && column->treat_as_categories(); };
    rebuildColumnMenu(menu, choice);
}

void DSRegressionFixedEffectsMenuDelegate::selectFixedEffectsVariable(qint64 tag)
{
    DSRegressionModel *model = activeModel();
    if (!model)
        return;
    // Set before the panels' rebuild is requested, so that the rebuild finds the new column; tag
    // -1 sets null.
    model->setPanel_column(columnForTag(tag));
    if (DSDocumentContext *window = document())
        window->activeModelNeedsPanelsRebuilt(button());
}
