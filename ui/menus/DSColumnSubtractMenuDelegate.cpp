/*
 * Offers the active table's columns as the second term of a subtraction and rebuilds that list
 * each time the menu opens. The columns acted on decide the kind of item: numeric ones lead to
 * createComputeDifferenceColumn(), which makes columns at once, and a single instant leads to
 * performDateCalculation(), which opens a sheet. Items carry column indexes, and both actions read
 * the active table and the acted-on columns afresh.
 */
#include "ui/menus/DSColumnSubtractMenuDelegate.h"

#include "derived/DSComputeDifferenceColumn.h"
#include "model/DSTable.h"
#include "model/DSTimeColumn.h"
#include "ui/sheets/DSComputeTimeDifferenceColumnSheetDelegate.h"
#include "ui/sheets/ds_derived_column_actions.h"

#include <QMenu>

#include <algorithm>

namespace {

bool isNumericOperand(const DSColumn *column)
{
    return ds_kind_cast<DSNumericColumn>(column);
}

bool isInstant(DSColumn *column)
{
    auto *time = ds_kind_cast<DSTimeColumn>(column);
    // A time of day has no date, so it does not count as an instant and gets no date item.
    return time && !time->isTimeOfDay();
}

} // namespace

DSStatDocumentMenuDelegate::MenuLayout DSColumnSubtractMenuDelegate::menuLayout()
{
    return {tr("Subtract"), QStringLiteral("subtract_menu"), {}};
}

void DSColumnSubtractMenuDelegate::menuNeedsUpdate(QMenu *menu)
{
    // Clearing comes before the table check, so items of an earlier table do not linger when there
    // is no active one.
    menu->clear();
    DSDocumentContext *document = this->document();
    DSTable *table = document ? document->active_table() : nullptr;
    if (!table)
        return;
    const QList<DSColumn *> acted = ds_acted_on_columns(document);
    // One column of another kind turns the numeric items off: with two numeric columns and a text
    // column selected, none are listed.
    const bool allNumeric = std::all_of(acted.begin(), acted.end(), isNumericOperand);
    const bool allInstants = std::all_of(acted.begin(), acted.end(), isInstant);
    for (DSColumn *column : table->sortedColumns()) {
        const qint64 index = column->index();
        if (allNumeric && isNumericOperand(column))
            menu->addAction(column->name(), this, [this, index] { createComputeDifferenceColumn(index); });
        // The size test is needed besides allInstants, because std::all_of is true for an empty
        // list and the date sheet takes exactly one acted-on column.
        if (allInstants && acted.size() == 1 && isInstant(column))
            menu->addAction(column->name(), this, [this, index] { performDateCalculation(index); });
    }
}

void DSColumnSubtractMenuDelegate::performDateCalculation(qint64 index)
{
    DSDocumentContext *document = this->document();
    DSTable *table = document ? document->active_table() : nullptr;
    const QList<DSColumn *> acted = ds_acted_on_columns(document);
    // The count is checked again because first() below needs a non-empty list.
    if (!table || acted.size() != 1)
        return;
    DSComputeTimeDifferenceColumnSheetDelegate::showForColumn(document, nullptr, table->columnAtIndex(index),
                                                              acted.first());
}

void DSColumnSubtractMenuDelegate::createComputeDifferenceColumn(qint64 index)
{
    DSDocumentContext *document = this->document();
    DSTable *table = document ? document->active_table() : nullptr;
    DSColumn *subtrahend = table ? table->columnAtIndex(index) : nullptr;
    // A subtrahend found here also proves that the document is not null, which the selection at
    // the end relies on.
    if (!subtrahend)
        return;
    QList<DSColumn *> made;
    for (DSColumn *column : ds_acted_on_columns(document)) {
        if (!isNumericOperand(column))
            continue;
        auto *difference = ds_insert_derived_column<DSComputeDifferenceColumn>(
            document, QStringLiteral("DSComputeDifferenceColumn"));
        if (!difference)
            continue;
        // The acted-on column is the minuend: acting on A and choosing B gives A - B. Both terms
        // are set before the column is placed in the table.
        difference->setMinuend(column);
        difference->setSubtrahend(subtrahend);
        ds_insert_after(difference, column);
        made << difference;
    }
    // With nothing made, the current selection is left as it was.
    if (!made.isEmpty())
        document->selectNewColumns(made);
}
