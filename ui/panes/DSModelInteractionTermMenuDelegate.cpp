/*
 * Offers the model's other column variables as partners for the selected one and creates the
 * interaction terms. An item carries its variable's index in the model, which is resolved to a
 * variable again when the item is triggered. New terms are made and placed by the model; the
 * results table and the view are then brought up to date.
 */
#include "ui/panes/DSModelInteractionTermMenuDelegate.h"

#include "regression/DSExplanatoryColumnVariable.h"
#include "regression/DSExplanatoryInteractionVariable.h"
#include "regression/DSRegressionModel.h"
#include "ui/document/DSDocumentContext.h"
#include "ui/panes/ds_model_menu_support.h"

#include <QAction>
#include <QMenu>

DSStatDocumentMenuDelegate::MenuLayout DSModelInteractionTermMenuDelegate::menuLayout()
{
    return {tr("Interact With Variable"), QStringLiteral("interaction_term_menu"), {}};
}

void DSModelInteractionTermMenuDelegate::menuNeedsUpdate(QMenu *menu)
{
    clearMenu(menu);
    DSExplanatoryColumnVariable *variable = ds_single_selected_column_variable(document());
    DSRegressionModel *model = ds_active_model(document());
    if (!variable || !model)
        return;
    for (DSExplanatoryVariable *other : model->sortedExplanatoryVariables()) {
        if (other == variable || !other->isColumnVariable())
            continue;
        // The tag is the index in the model, not the row in the menu: with column variables at 0
        // to 2 and number 1 selected, the items carry 0 and 2.
        QAction *item = ds_add_tagged_item(menu, other->name(), other->index(), false);
        connect(item, &QAction::triggered, this, [this, item] { createInteractionTerm(item); });
    }
}

void DSModelInteractionTermMenuDelegate::createInteractionTerm(QAction *item)
{
    DSDocumentContext *document = this->document();
    DSRegressionModel *model = ds_active_model(document);
    auto *other = model ? ds_explanatory_cast<DSExplanatoryColumnVariable>(
                              model->explanatoryVariableAtIndex(ds_tag_of_item(item)))
                        : nullptr;
    // Nothing is changed if the index no longer leads to a column variable.
    if (!other)
        return;
    DSExplanatoryInteractionVariable *last = nullptr;
    for (DSExplanatoryVariable *variable : ds_selected_explanatory_variables(document))
        if (auto *input = ds_explanatory_cast<DSExplanatoryColumnVariable>(variable)) {
            last = model->insertNewInteractionVariableWithInputs({input, other});
            // The input's index is read in each pass, after the new term exists, because earlier
            // insertions can have moved it. An input at 2 gets its term at 3.
            model->insertExplanatoryVariable(last, input->index() + 1);
        }
    model->setActive_explanatory_variable(last);
    ds_rebuild_results_table(document);
    document->refreshView(item);
}
