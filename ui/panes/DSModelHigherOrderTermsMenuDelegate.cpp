/*
 * Fills a submenu with the polynomial terms on offer for the one selected column variable and
 * stores the chosen tag on it. The tag is the number of powers added to the linear term: 2 adds
 * the square and the cube. The variable is looked up again when an item is triggered, so the tag
 * goes to what is selected then.
 */
#include "ui/panes/DSModelHigherOrderTermsMenuDelegate.h"

#include "regression/DSExplanatoryColumnVariable.h"
#include "ui/document/DSDocumentContext.h"
#include "ui/panes/ds_model_menu_support.h"

#include <QAction>
#include <QMenu>

DSStatDocumentMenuDelegate::MenuLayout DSModelHigherOrderTermsMenuDelegate::menuLayout()
{
    return {tr("Higher Order Terms"), QStringLiteral("higher_order_terms_menu"), {}};
}

void DSModelHigherOrderTermsMenuDelegate::menuNeedsUpdate(QMenu *menu)
{
    clearMenu(menu);
    DSExplanatoryColumnVariable *variable = ds_single_selected_column_variable(document());
    if (!variable)
        return;
    const QString name = variable->name();
    // The negative tag stands for a separator and never reaches an item. One arg call fills in the
    // name at every %1 of a title.
    const QList<std::pair<qint64, QString>> items = {
        {0, QStringLiteral("None (Linear)")},
        {-1, QString()},
        {1, QStringLiteral("(%1)²  (Quadratic)").arg(name)},
        {2, QStringLiteral("(%1)² + (%1)³  (Cubic)").arg(name)},
        {3, QStringLiteral("(%1)² + (%1)³ + (%1)⁴  (Quartic)").arg(name)},
        {4, QStringLiteral("(%1)² + ... + (%1)⁵  (Quintic)").arg(name)},
    };
    for (const auto &[tag, title] : items) {
        if (tag < 0) {
            menu->addSeparator();
            continue;
        }
        QAction *item = ds_add_tagged_item(menu, title, tag, true);
        // A stored number outside 0 to 4 leaves all items unchecked.
        item->setChecked(tag == variable->higher_order_terms());
        connect(item, &QAction::triggered, this, [this, item] { setHigherOrderTerms(item); });
    }
}

void DSModelHigherOrderTermsMenuDelegate::setHigherOrderTerms(QAction *item)
{
    DSDocumentContext *document = this->document();
    if (!document)
        return;
    if (DSExplanatoryColumnVariable *variable = ds_single_selected_column_variable(document))
        variable->setHigher_order_terms(ds_tag_of_item(item));
    document->activeModelNeedsUnload(item);
}
