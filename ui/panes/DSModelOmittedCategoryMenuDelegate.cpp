/*
 * Fills a menu with the estimates of the single selected column variable and writes the chosen one
 * back as its omitted category. Each enabled item carries its category number as a tag, which is
 * all the trigger handler needs. The variable is looked up again at that point, not remembered
 * from when the menu was filled.
 */
#include "ui/panes/DSModelOmittedCategoryMenuDelegate.h"

#include "regression/DSExplanatoryColumnVariable.h"
#include "ui/document/DSDocumentContext.h"
#include "ui/panes/ds_model_menu_support.h"

#include <QAction>
#include <QMenu>

DSStatDocumentMenuDelegate::MenuLayout DSModelOmittedCategoryMenuDelegate::menuLayout()
{
    return {tr("Set Omitted Category"), QStringLiteral("omitted_category_menu"), {}};
}

void DSModelOmittedCategoryMenuDelegate::menuNeedsUpdate(QMenu *menu)
{
    // Clearing comes before the early return, so a selection that doesn't qualify leaves an empty
    // menu, not stale items.
    clearMenu(menu);
    DSExplanatoryColumnVariable *variable = ds_single_selected_column_variable(document());
    if (!variable || !variable->hasCategories())
        return;
    for (qint64 i = 0; i < variable->number_of_estimates(); ++i) {
        const DSRegressionEstimate *estimate = variable->estimateAtIndex(i);
        if (estimate->is_omitted_due_to_lack_of_data) {
            QAction *item = ds_add_tagged_item(menu, estimate->longValue(), -1, false);
            item->setEnabled(false);
            continue;
        }
        // An estimate without an index of its own falls back to its position: the third one gets
        // tag 2.
        const qint64 tag = estimate->index.value_or(i);
        QAction *item = ds_add_tagged_item(menu, estimate->longValue(), tag, true);
        item->setChecked(tag == variable->omitted_category());
        connect(item, &QAction::triggered, this, [this, item] { setOmittedCategory(item); });
    }
}

void DSModelOmittedCategoryMenuDelegate::setOmittedCategory(QAction *item)
{
    DSDocumentContext *document = this->document();
    if (!document)
        return;
    if (DSExplanatoryColumnVariable *variable = ds_single_selected_column_variable(document))
        variable->setOmitted_category(ds_tag_of_item(item));
    document->activeModelNeedsRegression(item);
}
