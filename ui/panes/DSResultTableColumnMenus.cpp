/*
 * Describes the column menus of the result tables as data: each class lists its items with a
 * title, an identifier and a mask bit, and names the entity that holds the mask. The base class
 * works from these lists. The explanatory table adds behaviour of its own, because its confidence
 * intervals exclude one another and two of its titles follow the active outcome. The active table
 * and model are looked up on each call, so the menus follow the document's current selection.
 */
#include "ui/panes/DSResultTableColumnMenus.h"

#include "model/DSTable.h"
#include "regression/DSOutcomeVariable.h"
#include "regression/DSRegressionModel.h"
#include "ui/document/DSDocumentContext.h"
#include "ui/panes/ds_summary_table_columns.h"

#include <QAction>
#include <QMenu>

namespace {

using ItemInfo = DSTableColumnMenuDelegate::ItemInfo;

// An item without title, identifier or mask, placed between groups to stand for a separator.
const ItemInfo k_separator{};
// The command items have mask 0, as they stand for no column and own no bit.
const ItemInfo k_saveItem{QStringLiteral("Make Settings Default"), QStringLiteral("save"), 0};
const ItemInfo k_formattingItem{QStringLiteral("Formatting..."), QStringLiteral("formatting"), 0};

DSTable *activeTable(DSDocumentContext *document)
{
    return document ? document->active_table() : nullptr;
}

DSRegressionModel *activeModel(DSDocumentContext *document)
{
    DSTable *table = activeTable(document);
    return table ? table->active_model() : nullptr;
}

bool isConfidenceInterval(const QString &identifier)
{
    // The trailing hyphen matters: it matches "confidence-interval-95" but not the summary table's
    // plain "confidence-interval".
    return identifier.startsWith(QLatin1String("confidence-interval-"));
}

} // namespace

DSSummaryTableColumnMenuDelegate::DSSummaryTableColumnMenuDelegate(DSDocumentContext *document, QObject *parent)
    : DSTableColumnMenuDelegate(document, tr("Summary Table"), QStringLiteral("summary_table_column_menu"),
                                QStringLiteral("summary_table_column_mask"), parent)
{
}

QList<ItemInfo> DSSummaryTableColumnMenuDelegate::menuItemInfo() const
{
    // The outline's own column list, in groups.
    QList<ItemInfo> items;
    for (const ds_table_column_info_s &column : ds_summary_table_columns()) {
        const QString identifier = QString::fromLatin1(column.identifier);
        items.append({QString::fromUtf8(column.title), identifier, qint64(column.mask)});
        // These identifiers end the groups. Renaming one in the shared column list without
        // changing it here would silently drop its separator.
        if (identifier == QLatin1String("count") || identifier == QLatin1String("confidence-interval") ||
            identifier == QLatin1String("max") || identifier == QLatin1String("mad"))
            items.append(k_separator);
    }
    items.append(k_saveItem);
    return items;
}

DSManagedObject *DSSummaryTableColumnMenuDelegate::maskOwner() const
{
    // Held by the table, so switching between models of one table leaves these columns as they
    // are. Null when there is no document or active table.
    return activeTable(document());
}

DSCovariateTableColumnMenuDelegate::DSCovariateTableColumnMenuDelegate(DSDocumentContext *document, QObject *parent)
    : DSTableColumnMenuDelegate(document, tr("Covariate Table"), QStringLiteral("covariate_table_column_menu"),
                                QStringLiteral("covariate_table_column_mask"), parent)
{
}

QList<ItemInfo> DSCovariateTableColumnMenuDelegate::menuItemInfo() const
{
    // Each column has its own power of two, so a mask is the sum of the visible ones: 19 is 1 + 2
    // + 16, which shows name, correlation and p-value.
    return {{QStringLiteral("Name"), QStringLiteral("name"), 1},
            {QStringLiteral("Correlation"), QStringLiteral("correlation"), 2},
            {QStringLiteral("R²"), QStringLiteral("r-squared"), 4},
            {QStringLiteral("Covariance"), QStringLiteral("covariance"), 8},
            k_separator,
            {QStringLiteral("P-value"), QStringLiteral("p-value"), 16},
            k_separator,
            k_formattingItem,
            k_saveItem};
}

DSManagedObject *DSCovariateTableColumnMenuDelegate::maskOwner() const
{
    return activeTable(document());
}

DSOutcomeTableColumnMenuDelegate::DSOutcomeTableColumnMenuDelegate(DSDocumentContext *document, QObject *parent)
    : DSTableColumnMenuDelegate(document, tr("Outcome Variable Table"), QStringLiteral("outcome_table_column_menu"),
                                QStringLiteral("outcome_table_column_mask"), parent)
{
}

QList<ItemInfo> DSOutcomeTableColumnMenuDelegate::menuItemInfo() const
{
    // The bits jump from 4 to 16. Keep each column's bit when adding or reordering items, or a
    // mask set earlier would show different columns. For example, 21 is 1 + 4 + 16: name, count
    // and R².
    return {{QStringLiteral("Name"), QStringLiteral("variable"), 1},
            {QStringLiteral("Model"), QStringLiteral("model"), 2},
            {QStringLiteral("Count"), QStringLiteral("observations"), 4},
            k_separator,
            {QStringLiteral("R²"), QStringLiteral("unadjusted-r-squared"), 16},
            {QStringLiteral("Adjusted R²"), QStringLiteral("adjusted-r-squared"), 32},
            {QStringLiteral("Log-Likelihood"), QStringLiteral("log-likelihood"), 64},
            k_separator,
            {QStringLiteral("Running Time"), QStringLiteral("running-time"), 128},
            k_formattingItem,
            k_saveItem};
}

DSManagedObject *DSOutcomeTableColumnMenuDelegate::maskOwner() const
{
    // Held by the model, so models of the same table can show different columns.
    return activeModel(document());
}

DSExplanatoryTableColumnMenuDelegate::DSExplanatoryTableColumnMenuDelegate(DSDocumentContext *document,
                                                                           QObject *parent)
    : DSTableColumnMenuDelegate(document, tr("Explanatory Variable Table"),
                                QStringLiteral("explanatory_table_column_menu"),
                                QStringLiteral("explanatory_table_column_mask"), parent)
{
}

QList<ItemInfo> DSExplanatoryTableColumnMenuDelegate::menuItemInfo() const
{
    // The single columns use the bits up to 64 and the intervals 0x100, 0x200 and 0x400, which
    // together make confidenceIntervalBits. "No Confidence Interval" has mask 0 because it means
    // that none of those three is set. A new interval needs its bit added to that constant too, or
    // choosing another interval would not clear it.
    return {{QStringLiteral("Name"), QStringLiteral("variable"), 1},
            {QStringLiteral("Coefficient"), QStringLiteral("coefficient"), 2},
            {QStringLiteral("Standard Error"), QStringLiteral("std-error"), 4},
            {QStringLiteral("Visualization"), QStringLiteral("preview"), 8},
            k_separator,
            {QStringLiteral("Z-score (β/SE)"), QStringLiteral("z-score"), 16},
            {QStringLiteral("P-value"), QStringLiteral("p-value"), 32},
            {QStringLiteral("Significance"), QStringLiteral("significance"), 64},
            k_separator,
            {QStringLiteral("No Confidence Interval"), QStringLiteral("confidence-interval-0"), 0},
            {QStringLiteral("90% Confidence Interval"), QStringLiteral("confidence-interval-90"), 0x100},
            {QStringLiteral("95% Confidence Interval"), QStringLiteral("confidence-interval-95"), 0x200},
            {QStringLiteral("99% Confidence Interval"), QStringLiteral("confidence-interval-99"), 0x400},
            k_separator,
            k_formattingItem,
            k_saveItem};
}

DSManagedObject *DSExplanatoryTableColumnMenuDelegate::maskOwner() const
{
    return activeModel(document());
}

bool DSExplanatoryTableColumnMenuDelegate::isItemOn(const ItemInfo &info, qint64 mask) const
{
    // This item has no bit to test, so it is on when all interval bits are clear. Mask 0x207
    // leaves 0x200 after the AND, so the item is off; mask 0x007 leaves 0, so it is on.
    if (info.identifier == QLatin1String("confidence-interval-0"))
        return (mask & confidenceIntervalBits) == 0;
    return DSTableColumnMenuDelegate::isItemOn(info, mask);
}

void DSExplanatoryTableColumnMenuDelegate::menuNeedsUpdate(QMenu *menu)
{
    // The base goes first, so that the loop works on the actions it leaves in the menu and its own
    // titles are the last ones set.
    DSTableColumnMenuDelegate::menuNeedsUpdate(menu);
    DSRegressionModel *model = activeModel(document());
    const DSOutcomeVariable *outcome = model ? model->active_outcome() : nullptr;
    for (QAction *item : menu->actions()) {
        const QString identifier = item->property("ds_column_identifier").toString();
        // Items are found by identifier, since their text varies with the outcome. Without an
        // active outcome both titles go back to those in menuItemInfo().
        if (identifier == QLatin1String("z-score"))
            item->setText(QStringLiteral("%1 (β/SE)").arg(outcome ? outcome->ZScoreHeaderName() : QStringLiteral("Z-score")));
        else if (identifier == QLatin1String("coefficient"))
            item->setText(outcome ? outcome->coefficientHeaderName() : QStringLiteral("Coefficient"));
    }
}

void DSExplanatoryTableColumnMenuDelegate::setColumnVisibility(QAction *item)
{
    const QString identifier = item->property("ds_column_identifier").toString();
    // The other items are independent of one another and keep the base handling.
    if (!isConfidenceInterval(identifier)) {
        DSTableColumnMenuDelegate::setColumnVisibility(item);
        return;
    }
    // Without an active model there is nowhere to store the mask.
    if (!maskOwner())
        return;
    // Clearing the interval bits before setting the new one keeps the intervals exclusive and the
    // other columns as they were. With mask 0x207 (95%), choosing 99% gives 0x007 | 0x400 = 0x407,
    // and choosing none gives 0x007. Choosing the interval that is already on leaves it on, where
    // a toggle would turn it off.
    setColumnDisplayMask((columnDisplayMask() & ~confidenceIntervalBits) | maskForIdentifier(identifier));
    refreshPane(item);
}
