/*
 * Fills a submenu with the categories of the one selected outcome and writes the chosen one back
 * as its base. Each item carries its category's lookup value as a tag, so a choice is stored
 * without going back to the category list. The outcome is looked up again when an item is
 * triggered, not kept from the time the menu was filled.
 */
#include "ui/panes/DSModelBaseOutcomeMenuDelegate.h"

#include "model/DSColumnCategory.h"
#include "regression/DSOutcomeVariable.h"
#include "ui/document/DSDocumentContext.h"
#include "ui/panes/ds_model_menu_support.h"

#include <QAction>
#include <QMenu>

namespace {

// Null when no outcome or more than one is selected; both callers then leave the outcomes as they
// are.
DSOutcomeVariable *singleSelectedOutcome(DSDocumentContext *document)
{
    const QList<DSOutcomeVariable *> selected = ds_selected_outcome_variables(document);
    return selected.size() == 1 ? selected.first() : nullptr;
}

} // namespace

DSStatDocumentMenuDelegate::MenuLayout DSModelBaseOutcomeMenuDelegate::menuLayout()
{
    return {tr("Base Outcome"), QStringLiteral("base_outcome_menu"), {}};
}

void DSModelBaseOutcomeMenuDelegate::menuNeedsUpdate(QMenu *menu)
{
    clearMenu(menu);
    DSOutcomeVariable *outcome = singleSelectedOutcome(document());
    if (!outcome || !outcome->treat_as_categories())
        return;
    const std::vector<double> &lookup = outcome->category_lookup();
    // Ends at the shorter of the two, so the lookup is not read past its end.
    for (qint64 i = 0; i < outcome->category_count() && size_t(i) < lookup.size(); ++i) {
        // The tag is the lookup value cut to a whole number, not the position: with a lookup of
        // {2, 5} the second item gets tag 5.
        const qint64 tag = qint64(lookup[size_t(i)]);
        QAction *item = ds_add_tagged_item(menu, outcome->categoryAtIndex(i)->formattedValue(), tag, true);
        item->setChecked(tag == outcome->base_category());
        connect(item, &QAction::triggered, this, [this, item] { setOmittedOutcome(item); });
    }
}

void DSModelBaseOutcomeMenuDelegate::setOmittedOutcome(QAction *item)
{
    DSDocumentContext *document = this->document();
    if (!document)
        return;
    if (DSOutcomeVariable *outcome = singleSelectedOutcome(document))
        outcome->setBase_category(ds_tag_of_item(item));
    document->activeModelNeedsRegression(item);
}
