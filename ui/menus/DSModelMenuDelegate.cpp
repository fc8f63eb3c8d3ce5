/*
 * Builds the Model menu and runs its commands on the active table's active model. validateItem
 * decides what is enabled from the item's text, and the commands look the model up again when they
 * run. Some commands do the work here, such as duplicating a model or making a prediction, while
 * others pass it to the document, the model pane's results table or the shared copy function.
 * Those that change the view themselves end with a refresh.
 */
#include "ui/menus/DSModelMenuDelegate.h"

#include "model/DSDataRoot.h"
#include "model/DSTable.h"
#include "platform/store/DSManagedObjectContext.h"
#include "regression/DSOutcomeVariable.h"
#include "regression/DSPrediction.h"
#include "regression/DSRegressionModel.h"
#include "ui/document/DSDocumentContext.h"
#include "ui/ds_undo_step.h"
#include "ui/menus/ds_model_result_columns.h"
#include "ui/panes/DSModelExplanatoryVariableMenuDelegate.h"
#include "ui/panes/DSModelOutcomeVariableMenuDelegate.h"
#include "ui/panes/DSModelViewDelegate.h"
#include "ui/panes/DSPredictorViewDelegate.h"
#include "ui/document/DSDocumentContext.h"
#include "ui/panes/DSResultsTableView.h"

#include <QAction>
#include <QMenu>

#include <algorithm>

// The titles double as keys: validateItem compares them in lower case. A title changed here but
// not there would fall through to its final return and lose its own condition.
DSStatDocumentMenuDelegate::MenuLayout DSModelMenuDelegate::menuLayout()
{
    return {tr("&Model"),
            QStringLiteral("model_menu"),
            {{QStringLiteral("Duplicate Model"), [this] { duplicateModel(nullptr); }},
             {QStringLiteral("Delete Model"), [this] { deleteModel(nullptr); }},
             {QStringLiteral("Copy Residuals To Table"), [this] { copyResidualsToTable(nullptr); }},
             {QStringLiteral("Copy Predicted Values To Table"), [this] { copyPredictedValuesToTable(nullptr); }},
             {QStringLiteral("New Prediction"), [this] { createPrediction(nullptr); }},
             {QStringLiteral("Delete Prediction"), [this] { deletePrediction(nullptr); }}}};
}

QMenu *DSModelMenuDelegate::makeModelMenu(QWidget *parent)
{
    QMenu *menu = makeMenu(parent);
    menu->addSeparator();
    // The two submenu delegates are children of this object and live as long as it does, not as
    // long as the menu. Each call makes a new pair.
    menu->addMenu((new DSModelOutcomeVariableMenuDelegate(document(), this))->makeVariableMenu(menu));
    menu->addMenu((new DSModelExplanatoryVariableMenuDelegate(document(), this))->makeVariableMenu(menu));
    return menu;
}

bool DSModelMenuDelegate::validateItem(const QAction *item) const
{
    DSDocumentContext *document = this->document();
    DSTable *table = document ? document->active_table() : nullptr;
    // Nothing is enabled unless the table is showing its model; an item whose data is -1 is
    // disabled whatever its title.
    if (!table || !table->showModel() || item->data().toInt() == -1)
        return false;
    const QString key = item->text().toLower();
    DSRegressionModel *model = table->active_model();
    // The last prediction cannot be deleted: with two the item is enabled, with one it is not.
    if (key == QStringLiteral("delete prediction"))
        return model && model->sortedPredictions().size() > 1;
    if (key == QStringLiteral("outcome variable"))
        return model && model->active_outcome();
    if (key == QStringLiteral("explanatory variable"))
        return model && model->active_explanatory_variable();
    if (key == QStringLiteral("copy residuals to table") || key == QStringLiteral("copy predicted values to table"))
        return model && canCopyResults(model);
    // Duplicate Model, Delete Model and New Prediction end up here without a check for a model;
    // each of them looks for one itself and does nothing when there is none.
    return true;
}

// The model must not be null; validateItem checks it before calling.
bool DSModelMenuDelegate::canCopyResults(const DSRegressionModel *model)
{
    // A model still to be fitted is fitted by the command; one whose fit
    // failed has nothing to copy.
    if (model->needs_regression())
        return true;
    const QList<DSOutcomeVariable *> outcomes = model->sortedOutcomeVariables();
    // One fitted outcome is enough; a model with no outcomes gives false.
    return std::any_of(outcomes.begin(), outcomes.end(),
                       [](const DSOutcomeVariable *outcome) { return outcome->hasSuccessfulFit(); });
}

void DSModelMenuDelegate::duplicateModel(QObject *sender)
{
    DSDocumentContext *document = this->document();
    DSTable *table = document ? document->active_table() : nullptr;
    DSRegressionModel *model = table ? table->active_model() : nullptr;
    if (!model)
        return;
    DSError error;
    // The checked cast gives null both when the duplication fails and when the result is of
    // another class, so a single test covers the two.
    auto *copy = ds_object_cast<DSRegressionModel>(document->data_root()->duplicateManagedObject(model, &error));
    if (!copy) {
        document->presentError(error);
        return;
    }
    // The copy goes directly after the original: for a model at index 2 it is inserted at 3.
    table->insertRegressionModel(copy, model->index() + 1);
    copy->setObject(table, QStringLiteral("table"));
    document->managedObjectContext()->processPendingChanges();
    // The copy becomes the active model, so the commands that follow act on it and not on the
    // original.
    table->setActive_model(copy);
    table->setShowModel(true);
    document->refreshView(sender);
}

// The deletion is left to the results table in the model pane, so without that pane or its table
// nothing happens, even when a prediction is active. The sender is not used.
void DSModelMenuDelegate::deletePrediction(QObject *)
{
    DSDocumentContext *document = this->document();
    DSTable *table = document ? document->active_table() : nullptr;
    DSRegressionModel *model = table ? table->active_model() : nullptr;
    auto *pane = document ? document->paneOf<DSModelViewDelegate>() : nullptr;
    if (model && model->active_prediction() && pane && pane->results_table())
        pane->results_table()->deleteActivePrediction();
}

void DSModelMenuDelegate::deleteModel(QObject *)
{
    DSDocumentContext *document = this->document();
    DSTable *table = document ? document->active_table() : nullptr;
    // Deletes through the document as a sidebar item, the model being that item, instead of
    // removing it from the table here.
    if (DSRegressionModel *model = table ? table->active_model() : nullptr)
        document->deleteSidebarItem(model);
}

// This and the predicted values command share one function and differ only in the value that says
// which columns to copy.
void DSModelMenuDelegate::copyResidualsToTable(QObject *)
{
    ds_copy_model_result_columns(document(), DSModelResultColumns::Residuals);
}

void DSModelMenuDelegate::copyPredictedValuesToTable(QObject *)
{
    ds_copy_model_result_columns(document(), DSModelResultColumns::PredictedValues);
}

void DSModelMenuDelegate::createPrediction(QObject *sender)
{
    DSDocumentContext *document = this->document();
    DSTable *table = document ? document->active_table() : nullptr;
    DSRegressionModel *model = table ? table->active_model() : nullptr;
    if (!model)
        return;
    // The prediction, its assumptions and the starting values the Predict
    // view gives them as it first shows it: undone, it goes whole.
    DSManagedObjectContext *context = document->managedObjectContext();
    // The function captures the locals by reference, so it has to run before this method returns.
    ds_as_one_undo_step(context, [&] {
        DSPrediction *prediction = DSPredictorViewDelegate::insertNewPrediction(model);
        // Leaves only the inner function: without a prediction, neither the table's flags nor the
        // sidebar are touched.
        if (!prediction)
            return;
        context->processPendingChanges();
        table->setShowModel(true);
        table->setShowPredictor(true);
        // The Predict view is rebuilt inside the step so that the starting values it fills in
        // belong to the same undo. Without that pane the prediction is still made.
        if (auto *predictor = document->paneOf<DSPredictorViewDelegate>())
            predictor->rebuildPredictor();
        document->reloadSidebar();
        // An outcome that is already active is kept; only a model without one takes over the new
        // prediction's outcome.
        if (!model->active_outcome())
            model->setActive_outcome(prediction->outcome_variable());
        // The refresh comes last, when the flags and the active outcome are already set.
        document->refreshView(sender);
    });
}
