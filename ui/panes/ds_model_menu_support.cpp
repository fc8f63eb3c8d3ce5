/*
 * Finds what the model menus act on, starting from a document that may be null. The model lookup
 * and the table rebuild stop at the first missing link, and the selections come from the outline
 * delegates. A menu item carries its tag in the action's data, written by ds_add_tagged_item and
 * read by ds_tag_of_item.
 */
#include "ui/panes/ds_model_menu_support.h"

#include "model/DSTable.h"
#include "regression/DSExplanatoryColumnVariable.h"
#include "ui/document/DSDocumentContext.h"
#include "ui/document/DSStatDocumentViewDelegate.h"
#include "ui/panes/DSExplanatoryOutlineDelegate.h"
#include "ui/panes/DSModelOutlineHost.h"
#include "ui/panes/DSModelViewDelegate.h"
#include "ui/panes/DSOutcomeOutlineDelegate.h"

#include <QAction>
#include <QMenu>

DSRegressionModel *ds_active_model(DSDocumentContext *document)
{
    DSTable *table = document ? document->active_table() : nullptr;
    return table ? table->active_model() : nullptr;
}

QList<DSExplanatoryVariable *> ds_selected_explanatory_variables(DSDocumentContext *document)
{
    return DSExplanatoryOutlineDelegate::selectedExplanatoryVariables(document);
}

QList<DSOutcomeVariable *> ds_selected_outcome_variables(DSDocumentContext *document)
{
    return DSOutcomeOutlineDelegate::selectedOutcomeVariables(document);
}

DSExplanatoryColumnVariable *ds_single_selected_column_variable(DSDocumentContext *document)
{
    const QList<DSExplanatoryVariable *> selected = ds_selected_explanatory_variables(document);
    // The size is tested before first(), which needs a list that is not empty.
    return selected.size() == 1 ? ds_explanatory_cast<DSExplanatoryColumnVariable>(selected.first()) : nullptr;
}

void ds_rebuild_results_table(DSDocumentContext *document)
{
    // A missing pane and one that is not a DSModelOutlineHost both end as null here, and nothing
    // is rebuilt.
    if (auto *host = document ? dynamic_cast<DSModelOutlineHost *>(document->pane(DSModelViewDelegate::paneId)) : nullptr)
        host->rebuildResultsTable();
}

QAction *ds_add_tagged_item(QMenu *menu, const QString &title, qint64 tag, bool checkable)
{
    QAction *item = menu->addAction(title);
    item->setData(tag);
    item->setCheckable(checkable);
    return item;
}

qint64 ds_tag_of_item(const QAction *item)
{
    // A null item answers -1, but an item whose data was never set answers 0, the same as an item
    // tagged 0.
    return item ? item->data().toLongLong() : -1;
}
