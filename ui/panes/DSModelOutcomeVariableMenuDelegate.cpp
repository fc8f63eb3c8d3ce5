/*
 * Runs the menu for the selected outcome variables: it removes, duplicates or recodes them and
 * hosts the base outcome submenu. When the menu opens, the selection is reduced to three flags,
 * from which the items are enabled. The actions fetch the selection again when triggered, change
 * the model's objects and then ask the document to refresh or unload the active model. The flags
 * are only as fresh as the last opening, so item validation relies on that step having run first.
 */
#include "ui/panes/DSModelOutcomeVariableMenuDelegate.h"

#include "model/DSDataRoot.h"
#include "model/DSIndicatorColumn.h"
#include "platform/store/DSManagedObjectContext.h"
#include "regression/DSOutcomeVariable.h"
#include "regression/DSRegressionModel.h"
#include "ui/document/DSDocumentContext.h"
#include "ui/panes/DSModelBaseOutcomeMenuDelegate.h"
#include "ui/panes/ds_model_menu_support.h"

#include <QAction>
#include <QMenu>

DSModelOutcomeVariableMenuDelegate::DSModelOutcomeVariableMenuDelegate(DSDocumentContext *document,
                                                                       QObject *parent)
    : DSStatDocumentMenuDelegate(document, parent), m_base(new DSModelBaseOutcomeMenuDelegate(document, this))
{
}

DSStatDocumentMenuDelegate::MenuLayout DSModelOutcomeVariableMenuDelegate::menuLayout()
{
    return {tr("Outcome Variable"),
            QStringLiteral("outcome_variable_menu"),
            {{QStringLiteral("Remove"), [this] { removeOutcomeVariableFromModel(nullptr); }},
             {QStringLiteral("Duplicate"), [this] { duplicateOutcomeVariable(nullptr); }}}};
}

QMenu *DSModelOutcomeVariableMenuDelegate::makeVariableMenu(QWidget *parent)
{
    // The layout supplies Remove and Duplicate; the items added here follow them. The base outcome
    // submenu is built by the child controller but parented to this menu.
    QMenu *menu = makeMenu(parent);
    menu->addSeparator();
    QAction *treat = menu->addAction(QStringLiteral("Treat as Categories"));
    connect(treat, &QAction::triggered, this, [this, treat] { treatOutcomeVariableAsCategories(treat); });
    menu->addMenu(m_base->makeMenu(menu));
    return menu;
}

void DSModelOutcomeVariableMenuDelegate::updateFlags()
{
    const QList<DSOutcomeVariable *> selected = ds_selected_outcome_variables(document());
    const qsizetype n = selected.size();
    // An empty selection turns all three flags off, since the loop below can only clear flags,
    // never set them.
    m_enableRemove = m_enableTreatAsCategories = n > 0;
    m_enableBase = n == 1;
    for (DSOutcomeVariable *outcome : selected) {
        // The base flag needs exactly one outcome that is treated as categories and whose
        // abilities include a base category.
        if (!outcome->treat_as_categories() || !outcome->abilities().baseCategory)
            m_enableBase = false;
        // One indicator column in the selection is enough to disable the item for all. With two
        // outcomes selected, one of them an indicator, only removal and duplication stay enabled.
        if (ds_kind_cast<DSIndicatorColumn>(outcome->column()))
            m_enableTreatAsCategories = false;
    }
}

void DSModelOutcomeVariableMenuDelegate::menuNeedsUpdate(QMenu *menu)
{
    updateFlags();
    for (QAction *item : menu->actions()) {
        if (item->isSeparator())
            continue;
        // The submenu's own item is handled here because validateItem knows nothing of it and
        // would return false.
        item->setEnabled(hasTitle(item, "base outcome") ? m_enableBase : validateItem(item));
    }
}

bool DSModelOutcomeVariableMenuDelegate::validateItem(const QAction *item) const
{
    if (hasTitle(item, "remove") || hasTitle(item, "duplicate"))
        return m_enableRemove;
    if (hasTitle(item, "treat as categories")) {
        const QList<DSOutcomeVariable *> selected = ds_selected_outcome_variables(document());
        const qsizetype categorical = std::count_if(selected.begin(), selected.end(), [](DSOutcomeVariable *outcome) {
            return outcome->treat_as_categories();
        });
        // The check state reflects the whole selection: with three outcomes, two of them
        // categorical, the counts passed are 2 and 3. The cast is needed because this const check
        // also updates the item.
        setItemState(const_cast<QAction *>(item), stateOfCount(categorical, selected.size()));
        return m_enableTreatAsCategories;
    }
    return false;
}

void DSModelOutcomeVariableMenuDelegate::removeOutcomeVariableFromModel(QObject *sender)
{
    DSDocumentContext *document = this->document();
    DSRegressionModel *model = ds_active_model(document);
    if (!model)
        return;
    for (DSOutcomeVariable *outcome : ds_selected_outcome_variables(document))
        document->managedObjectContext()->deleteObject(outcome);
    // Deletions are processed before the active outcome is cleared and the view refreshed, so the
    // refresh follows the completed removal.
    document->managedObjectContext()->processPendingChanges();
    model->setActive_outcome(nullptr);
    document->refreshView(sender);
}

void DSModelOutcomeVariableMenuDelegate::duplicateOutcomeVariable(QObject *sender)
{
    DSDocumentContext *document = this->document();
    DSRegressionModel *model = ds_active_model(document);
    if (!model || !document->data_root())
        return;
    for (DSOutcomeVariable *outcome : ds_selected_outcome_variables(document)) {
        DSError error;
        auto *copy = ds_object_cast<DSOutcomeVariable>(document->data_root()->duplicateManagedObject(outcome, &error));
        if (!copy) {
            document->presentError(error);
            return;
        }
        // The copy goes directly behind its source: an outcome at index 2 gets its copy at 3. The
        // index is read afresh on each pass, so earlier insertions are taken into account.
        model->insertOutcomeVariable(copy, outcome->index() + 1);
        copy->setModel(model);
        // With several outcomes selected, each pass replaces the active one, and the last copy
        // stays active.
        model->setActive_outcome(copy);
    }
    document->managedObjectContext()->processPendingChanges();
    document->activeModelNeedsUnload(sender);
}

void DSModelOutcomeVariableMenuDelegate::treatOutcomeVariableAsCategories(QAction *item)
{
    DSDocumentContext *document = this->document();
    if (!document)
        return;
    const bool categorical = stateOfItem(item) != On;
    for (DSOutcomeVariable *outcome : ds_selected_outcome_variables(document)) {
        outcome->setTreat_as_categories(categorical);
        // The value is read back from the outcome, not taken from the request, so the active
        // category is dropped whenever the outcome ends up non-categorical.
        if (!outcome->treat_as_categories())
            outcome->setActive_category(nullptr);
    }
    ds_rebuild_results_table(document);
    document->activeModelNeedsUnload(item);
}
