/*
 * Rebuilds a submenu from a tally of the acted-on columns and carries out the choice made in it.
 * menuNeedsUpdate counts the columns, takes the titles from the counts and sets each item's mark
 * and enabled state. A chosen item calls its treatAs method, which fetches the columns afresh
 * instead of keeping those counted when the menu opened. Setting a column as categories, survival
 * times or row counts clears the other two roles on it.
 */
#include "ui/menus/DSColumnTreatAsMenuDelegate.h"

#include "model/DSDataTable.h"
#include "model/DSIndicatorColumn.h"
#include "model/DSNumericColumn.h"
#include "model/DSTextColumn.h"
#include "model/DSTimeColumn.h"
#include "ui/document/DSDocumentContext.h"
#include "ui/sheets/ds_derived_column_actions.h"

#include <QAction>
#include <QMenu>

namespace {

// What the clicked or selected columns are, counted.
struct TreatAsCounts
{
    qsizetype n = 0, numeric = 0, time = 0, text = 0, indicator = 0;
    qsizetype categorical = 0, survival = 0, rowCounts = 0;
    // Columns that are categorical, survival times or row counts, each
    // counted once (a categorical row-count column is one such column).
    qsizetype special = 0;
};

// The four kinds exclude one another, and a column of none of them adds only to n. Weights matter
// only when the table is a DSDataTable that applies them; otherwise weights stays null and
// rowCounts stays 0.
TreatAsCounts countColumns(const QList<DSColumn *> &columns, DSTable *table)
{
    TreatAsCounts counts;
    counts.n = columns.size();
    DSColumn *weights = nullptr;
    if (table && ds_object_cast<DSDataTable>(table) && table->apply_frequency_weights())
        weights = table->frequency_weights_column();
    for (DSColumn *column : columns) {
        if (ds_kind_cast<DSNumericColumn>(column))
            ++counts.numeric;
        else if (ds_kind_cast<DSTimeColumn>(column))
            ++counts.time;
        else if (ds_kind_cast<DSTextColumn>(column))
            ++counts.text;
        else if (ds_kind_cast<DSIndicatorColumn>(column))
            ++counts.indicator;
        // A column marked both ways counts as categorical alone, so categorical and survival never
        // overlap.
        if (column->treat_as_categories())
            ++counts.categorical;
        else if (column->treat_as_survival_times())
            ++counts.survival;
        if (weights && column == weights)
            ++counts.rowCounts;
        // Adding up the three counts instead would count a categorical row-count column twice, and
        // the comparison with n that decides the plain item's mark would go wrong.
        if (column->treat_as_categories() || column->treat_as_survival_times() || (weights && column == weights))
            ++counts.special;
    }
    return counts;
}

// The titles of the categories item and the plain item (empty: none).
std::pair<QString, QString> itemTitles(const TreatAsCounts &c)
{
    // The tests run from uniform kinds to mixtures and need n above 0, since with no columns this
    // first one would match. Two numeric columns and one text column give n 3, numeric 2, text 1
    // and time 0, so they reach the mixed titles.
    if (c.indicator == c.n)
        return {QStringLiteral("Categories (True/False)"), QStringLiteral("Numbers (0/1)")};
    if (c.numeric == c.n)
        return {QStringLiteral("Categories"), QStringLiteral("Numeric Data")};
    if (c.text == c.n)
        return {QStringLiteral("Categories"), QStringLiteral("Text Data")};
    if (c.time == c.n)
        return {QString(), QStringLiteral("Date/Time Data")};
    if (c.time < c.n)
        return {QStringLiteral("Categories"), QStringLiteral("Non-Category Data")};
    return {};
}

// The columns stop being their table's row counts.
void dropRowCounts(DSColumn *column)
{
    DSTable *table = column->table();
    if (table && table->frequency_weights_column() == column) {
        // Applying stops before the column is cleared, so the table is at no point applying
        // weights with no column set.
        table->setApply_frequency_weights(false);
        table->setFrequency_weights_column(nullptr);
    }
}

} // namespace

DSStatDocumentMenuDelegate::MenuLayout DSColumnTreatAsMenuDelegate::menuLayout()
{
    return {tr("Treat Column Data As"), QStringLiteral("treat_as_menu"), {}};
}

void DSColumnTreatAsMenuDelegate::menuNeedsUpdate(QMenu *menu)
{
    clearMenu(menu);
    DSDocumentContext *document = this->document();
    const QList<DSColumn *> columns = ds_acted_on_columns(document);
    if (columns.isEmpty())
        return;
    DSTable *table = document->active_table();
    const TreatAsCounts c = countColumns(columns, table);
    const auto [categoriesTitle, plainTitle] = itemTitles(c);
    if (!categoriesTitle.isEmpty()) {
        QAction *item = menu->addAction(categoriesTitle, this, [this, menu] { treatAsCategories(menu); });
        setItemState(item, stateOfCount(c.categorical, c.n));
        // One time column among the others is enough to disable the item.
        item->setEnabled(c.time == 0);
    }
    if (!plainTitle.isEmpty()) {
        QAction *item = menu->addAction(plainTitle, this, [this, menu] { treatAsOther(menu); });
        // Plain is the reverse of special: of three columns, 0 special gives On, 1 or 2 give
        // Mixed, and 3 give Off.
        setItemState(item, c.special == c.n ? Off : c.special > 0 ? Mixed : On);
    }
    if (c.numeric + c.time > 0) {
        QAction *item = menu->addAction(QStringLiteral("Survival Times"), this, [this, menu] { treatAsSurvivalTimes(menu); });
        setItemState(item, stateOfCount(c.survival, c.n));
        // One numeric or time column makes the item appear, but it is enabled only when no other
        // kind is mixed in.
        item->setEnabled(c.numeric + c.time == c.n);
    }
    if (ds_object_cast<DSDataTable>(table) && c.numeric + c.indicator > 0) {
        menu->addSeparator();
        QAction *item = menu->addAction(QStringLiteral("Row Counts"), this, [this, menu] { treatAsRowCounts(menu); });
        // A table has one row-count column, so over several columns the mark is at most Mixed, and
        // the item can be chosen only for a single column.
        setItemState(item, c.n == 1 ? (c.rowCounts == 1 ? On : Off) : (c.rowCounts > 0 ? Mixed : Off));
        item->setEnabled(c.n == 1);
    }
}

void DSColumnTreatAsMenuDelegate::treatAs(QObject *sender, void (*change)(DSColumn *))
{
    DSDocumentContext *document = this->document();
    const QList<DSColumn *> columns = ds_acted_on_columns(document);
    if (columns.isEmpty())
        return;
    for (DSColumn *column : columns) {
        change(column);
        // Runs for each column, even one the change left alone because it cannot take the new
        // treatment.
        dropRowCounts(column);
    }
    document->refreshView(sender);
}

void DSColumnTreatAsMenuDelegate::treatAsCategories(QObject *sender)
{
    treatAs(sender, [](DSColumn *column) {
        if (column->canBeTreatedAsCategories()) {
            column->setTreat_as_categories(true);
            column->setTreat_as_survival_times(false);
        }
    });
}

void DSColumnTreatAsMenuDelegate::treatAsSurvivalTimes(QObject *sender)
{
    treatAs(sender, [](DSColumn *column) {
        if (column->canBeTreatedAsSurvivalTimes()) {
            column->setTreat_as_survival_times(true);
            column->setTreat_as_categories(false);
        }
    });
}

void DSColumnTreatAsMenuDelegate::treatAsOther(QObject *sender)
{
    treatAs(sender, [](DSColumn *column) {
        column->setTreat_as_categories(false);
        column->setTreat_as_survival_times(false);
    });
}

// Does not go through treatAs, which would drop the very row counts being set. It works on the
// column's own table, and does nothing for several columns or for a column without a table.
void DSColumnTreatAsMenuDelegate::treatAsRowCounts(QObject *sender)
{
    DSDocumentContext *document = this->document();
    const QList<DSColumn *> columns = ds_acted_on_columns(document);
    DSTable *table = columns.size() == 1 ? columns.first()->table() : nullptr;
    if (!table)
        return;
    DSColumn *column = columns.first();
    column->setTreat_as_categories(false);
    column->setTreat_as_survival_times(false);
    // The column is set before the weights are switched on, the reverse of the order in
    // dropRowCounts. A column that held the role before is replaced.
    table->setFrequency_weights_column(column);
    table->setApply_frequency_weights(true);
    document->refreshView(sender);
}
