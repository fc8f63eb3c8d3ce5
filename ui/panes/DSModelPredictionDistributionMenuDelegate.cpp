/*
 * Ties the distribution picture's menu items to the state of the document, on top of the check the
 * picture menu makes itself.
 */
#include "ui/panes/DSModelPredictionDistributionMenuDelegate.h"

#include "model/DSTable.h"
#include "regression/DSOutcomeVariable.h"
#include "regression/DSRegressionModel.h"
#include "ui/document/DSDocumentContext.h"
#include "ui/panes/ds_model_menu_support.h"

bool DSModelPredictionDistributionMenuDelegate::showsPredictionDistribution() const
{
    DSDocumentContext *document = this->document();
    DSTable *table = document ? document->active_table() : nullptr;
    DSRegressionModel *model = ds_active_model(document);
    DSOutcomeVariable *outcome = model ? model->active_outcome() : nullptr;
    // A missing table, model or outcome ends the chain before it is used and answers false.
    return table && table->showModel() && outcome && outcome->hasPredictionDistribution();
}

bool DSModelPredictionDistributionMenuDelegate::validateItem(const QAction *item) const
{
    return showsPredictionDistribution() && DSPictureMenuDelegate::validateItem(item);
}
