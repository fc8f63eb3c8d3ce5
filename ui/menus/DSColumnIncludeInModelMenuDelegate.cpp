/*
 * Lists the active table's regression models in a menu and adds the acted-on columns to the one
 * chosen. Each item carries its model's index as a tag instead of a pointer. The triggered handler
 * starts again from the document and its active table, and does nothing when no model answers to
 * that index.
 */
#include "ui/menus/DSColumnIncludeInModelMenuDelegate.h"

#include "model/DSTable.h"
#include "regression/DSRegressionModel.h"
#include "ui/document/DSDocumentContext.h"
#include "ui/panes/ds_model_menu_support.h"
#include "ui/sheets/ds_derived_column_actions.h"

#include <QAction>
#include <QMenu>

DSStatDocumentMenuDelegate::MenuLayout DSColumnIncludeInModelMenuDelegate::menuLayout()
{
    return {tr("Include in Model"), QStringLiteral("include_in_model_menu"), {}};
}

void DSColumnIncludeInModelMenuDelegate::menuNeedsUpdate(QMenu *menu)
{
    // Clearing comes before the table check, so a menu without an active table is left empty, not
    // stale.
    clearMenu(menu);
    DSDocumentContext *document = this->document();
    DSTable *table = document ? document->active_table() : nullptr;
    if (!table)
        return;
    for (DSManagedObject *object : table->sortedRegressionModels()) {
        auto *model = ds_object_cast<DSRegressionModel>(object);
        if (!model)
            continue;
        QAction *item = ds_add_tagged_item(menu, model->name(), model->index(), false);
        connect(item, &QAction::triggered, this, [this, item] { addColumnsToModel(item); });
    }
}

void DSColumnIncludeInModelMenuDelegate::addColumnsToModel(QAction *item)
{
    DSDocumentContext *document = this->document();
    DSTable *table = document ? document->active_table() : nullptr;
    auto *model = table ? ds_object_cast<DSRegressionModel>(table->regressionModelAtIndex(ds_tag_of_item(item)))
                        : nullptr;
    if (!model)
        return;
    model->ensureColumnsAreIncluded(ds_acted_on_columns(document));
    document->refreshView(item);
}
