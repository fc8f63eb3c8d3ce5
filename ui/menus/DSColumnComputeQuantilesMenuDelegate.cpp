/*
 * Offers a fixed list of group counts and turns the chosen one into a setting of a quantile
 * column. The tag is the count itself, so it goes unchanged into the column and can be compared
 * directly with the column's own count. Both a new column and an existing one take their count
 * through setParameter.
 */
#include "ui/menus/DSColumnComputeQuantilesMenuDelegate.h"

#include "derived/DSComputeQuantileColumn.h"
#include "ui/sheets/ds_derived_column_actions.h"

DSColumnComputeQuantilesMenuDelegate::DSColumnComputeQuantilesMenuDelegate(DSDocumentContext *document, QObject *parent)
    : DSColumnParameterMenuDelegate(document, tr("Compute Quantiles"), QStringLiteral("compute_quantiles_menu"), parent)
{
}

QList<DSColumnParameterMenuDelegate::Item> DSColumnComputeQuantilesMenuDelegate::items() const
{
    return {{QStringLiteral("Median Split"), 2}, {QStringLiteral("Terciles"), 3},
            {QStringLiteral("Quartiles"), 4},    {QStringLiteral("Quintiles"), 5},
            {QStringLiteral("Deciles"), 10},     {QStringLiteral("Vigintiles"), 20},
            {QStringLiteral("Percentiles"), 100}};
}

bool DSColumnComputeQuantilesMenuDelegate::isOfMenuClass(const DSColumn *column) const
{
    return dynamic_cast<const DSComputeQuantileColumn *>(column);
}

bool DSColumnComputeQuantilesMenuDelegate::matchesTag(const DSColumn *column, int tag) const
{
    // The cast is unchecked, so the column must be one that isOfMenuClass accepts.
    return static_cast<const DSComputeQuantileColumn *>(column)->quantile_count() == tag;
}

void DSColumnComputeQuantilesMenuDelegate::setParameter(DSColumn *column, int tag)
{
    auto *quantile = static_cast<DSComputeQuantileColumn *>(column);
    quantile->setQuantile_count(tag);
    // Comes after the count is set, so a change from 4 to 10 makes labels for ten groups.
    quantile->generateCategoryLabels();
}

DSColumn *DSColumnComputeQuantilesMenuDelegate::newColumn(DSColumn *input, int tag)
{
    auto *quantile =
        ds_insert_derived_column<DSComputeQuantileColumn>(document(), QStringLiteral("DSComputeQuantileColumn"));
    if (quantile) {
        quantile->setInput(input);
        quantile->setTreat_as_categories(true);
        setParameter(quantile, tag);
    }
    return quantile;
}
