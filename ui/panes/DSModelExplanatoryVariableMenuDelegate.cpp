/*
 * Builds the menu for the selected explanatory variables and carries out its two direct commands,
 * while three child delegates fill and handle the submenus. Each opening runs updateFlags over the
 * selection, and menuNeedsUpdate then turns the resulting flags into enabled items and the check
 * state. The commands read the selection afresh, change the variables, rebuild the results table
 * and ask the document to unload the active model.
 */
#include "ui/panes/DSModelExplanatoryVariableMenuDelegate.h"

#include "model/DSNumericColumn.h"
#include "model/DSTimeColumn.h"
#include "platform/store/DSManagedObjectContext.h"
#include "regression/DSExplanatoryColumnVariable.h"
#include "regression/DSRegressionModel.h"
#include "ui/document/DSDocumentContext.h"
#include "ui/panes/DSModelHigherOrderTermsMenuDelegate.h"
#include "ui/panes/DSModelInteractionTermMenuDelegate.h"
#include "ui/panes/DSModelOmittedCategoryMenuDelegate.h"
#include "ui/panes/ds_model_menu_support.h"

#include <QAction>
#include <QMenu>

DSModelExplanatoryVariableMenuDelegate::DSModelExplanatoryVariableMenuDelegate(DSDocumentContext *document,
                                                                               QObject *parent)
    : DSStatDocumentMenuDelegate(document, parent),
      m_omitted(new DSModelOmittedCategoryMenuDelegate(document, this)),
      m_higherOrder(new DSModelHigherOrderTermsMenuDelegate(document, this)),
      m_interaction(new DSModelInteractionTermMenuDelegate(document, this))
{
}

DSStatDocumentMenuDelegate::MenuLayout DSModelExplanatoryVariableMenuDelegate::menuLayout()
{
    return {tr("Explanatory Variable"), QStringLiteral("explanatory_variable_menu"), {}};
}

QMenu *DSModelExplanatoryVariableMenuDelegate::makeVariableMenu(QWidget *parent)
{
    QMenu *menu = makeMenu(parent);
    // Items are recognised by title in menuNeedsUpdate and validateItem, so a new wording here has
    // to be carried over to both.
    QAction *treat = menu->addAction(QStringLiteral("Treat as Categories"));
    connect(treat, &QAction::triggered, this, [this, treat] { toggleTreatExplanatoryVariableAsCategories(treat); });
    menu->addMenu(m_omitted->makeMenu(menu));
    menu->addMenu(m_higherOrder->makeMenu(menu));
    menu->addMenu(m_interaction->makeMenu(menu));
    menu->addSeparator();
    QAction *remove = menu->addAction(QStringLiteral("Remove from Model"));
    connect(remove, &QAction::triggered, this, [this, remove] { removeExplanatoryVariableFromModel(remove); });
    return menu;
}

// Starts from what the number of selected variables allows, then lets each variable only switch
// flags off, so the order of the selection does not matter. One numeric column that is not
// categorical keeps all but the omitted category; two of them keep only removal and treating as
// categories. Both pointers are written without a check and must not be null.
void DSModelExplanatoryVariableMenuDelegate::updateFlags(qsizetype *categorical, qsizetype *count)
{
    const QList<DSExplanatoryVariable *> selected = ds_selected_explanatory_variables(document());
    const qsizetype n = selected.size();
    m_enableRemove = m_enableTreatAsCategories = n > 0;
    m_enableSetOmittedCategory = m_enableHigherOrderTerms = m_enableInteractionTerm = n == 1;
    *categorical = 0;
    *count = n;
    for (DSExplanatoryVariable *variable : selected) {
        auto *columnVariable = ds_explanatory_cast<DSExplanatoryColumnVariable>(variable);
        if (!columnVariable) {
            // A variable that is not a column variable, such as an interaction, leaves only
            // removal possible for the whole selection.
            m_enableHigherOrderTerms = m_enableTreatAsCategories = false;
            m_enableSetOmittedCategory = m_enableInteractionTerm = false;
            continue;
        }
        if (columnVariable->kind() == DSExplanatoryColumnVariable::Kind::Categorical) {
            // Powers need a variable used as a number, and an omitted category one used as
            // categories, so for each column variable one of the two flags falls.
            m_enableHigherOrderTerms = false;
            ++*categorical;
        } else {
            m_enableSetOmittedCategory = false;
        }
        DSColumn *column = columnVariable->column();
        const bool numeric = ds_kind_cast<DSNumericColumn>(column) != nullptr;
        if (!numeric)
            m_enableTreatAsCategories = false;
        // A time column can still take powers, although the test above has ruled out switching it
        // to categories.
        if (!numeric && !ds_kind_cast<DSTimeColumn>(column))
            m_enableHigherOrderTerms = false;
    }
}

void DSModelExplanatoryVariableMenuDelegate::menuNeedsUpdate(QMenu *menu)
{
    qsizetype categorical = 0, count = 0;
    updateFlags(&categorical, &count);
    for (QAction *item : menu->actions()) {
        if (item->isSeparator())
            continue;
        // Sets only the check state. The item then goes on through the chain below to its last
        // branch, where validateItem enables it.
        if (hasTitle(item, "treat as categories"))
            setItemState(item, stateOfCount(categorical, count));
        if (hasTitle(item, "set omitted category"))
            item->setEnabled(m_enableSetOmittedCategory);
        else if (hasTitle(item, "higher order terms"))
            item->setEnabled(m_enableHigherOrderTerms);
        else if (hasTitle(item, "interact with variable"))
            item->setEnabled(m_enableInteractionTerm);
        else
            item->setEnabled(validateItem(item));
    }
}

// Knows the two direct commands only. Submenu titles get false here, which is why menuNeedsUpdate
// enables those items from their flags itself.
bool DSModelExplanatoryVariableMenuDelegate::validateItem(const QAction *item) const
{
    if (hasTitle(item, "treat as categories"))
        return m_enableTreatAsCategories;
    if (hasTitle(item, "remove from model"))
        return m_enableRemove;
    return false;
}

void DSModelExplanatoryVariableMenuDelegate::toggleTreatExplanatoryVariableAsCategories(QAction *item)
{
    DSDocumentContext *document = this->document();
    if (!document)
        return;
    // The state was set from the counts when the menu opened. With two of three variables
    // categorical it is not On, so all three become categorical.
    const bool categorical = stateOfItem(item) != On;
    for (DSExplanatoryVariable *variable : ds_selected_explanatory_variables(document)) {
        if (auto *columnVariable = ds_explanatory_cast<DSExplanatoryColumnVariable>(variable))
            columnVariable->setTreat_as_categories(categorical);
        variable->forceSetUpEstimates();
    }
    ds_rebuild_results_table(document);
    document->activeModelNeedsUnload(item);
}

void DSModelExplanatoryVariableMenuDelegate::removeExplanatoryVariableFromModel(QObject *sender)
{
    DSDocumentContext *document = this->document();
    DSRegressionModel *model = ds_active_model(document);
    if (!model)
        return;
    DSExplanatoryVariable *next = nullptr;
    for (DSExplanatoryVariable *variable : ds_selected_explanatory_variables(document)) {
        // Read before the deletion, as the variable must not be used after it.
        const qint64 position = variable->index();
        document->managedObjectContext()->deleteObject(variable);
        document->managedObjectContext()->processPendingChanges();
        // Found anew after each deletion, so the result that stays is the one from the last pass,
        // when no selected variable is left to be picked. The variable now at the freed position
        // is preferred, then the one before it: after removing the last of positions 0 to 2,
        // position 2 is empty and position 1 is taken.
        next = model->explanatoryVariableAtIndex(position);
        if (!next)
            next = model->explanatoryVariableAtIndex(position - 1);
    }
    // Null when neither position holds a variable, as after removing the only one.
    model->setActive_explanatory_variable(next);
    ds_rebuild_results_table(document);
    document->activeModelNeedsUnload(sender);
}
