/*
 * Defines a column holding the time between two date columns, or between one and today, as a
 * duration or a count of units. showForColumn() hands over either a column to edit or a suggested
 * start and end; showSheet() fills the menus and selects from whichever it has, saveSheet() makes
 * or updates the column, and didEndSheet() drops the pointers. The menus work by tag: a column's
 * index or -1 for today, and for units a tag that k_unitItems maps to a stored unit and count.
 */
#include "ui/sheets/DSComputeTimeDifferenceColumnSheetDelegate.h"

#include "derived/DSComputeTimeDifferenceColumn.h"
#include "model/DSNumberFormatter.h"
#include "model/DSTable.h"
#include "model/DSTimeColumn.h"
#include "model/ds_time_units.h"
#include "platform/format/DSPlatformNumberFormatter.h"
#include "ui/sheets/ds_column_popups.h"
#include "ui/sheets/ds_derived_column_actions.h"

#include <QComboBox>

namespace {

using Unit = DSComputeTimeDifferenceColumn::Unit;

// The stored unit and count of each unit item, by its tag (a row of
// ds_time_units; -1 a duration).
struct UnitItem
{
    const char *title;
    qint64 tag;
    Unit unit;
    qint64 count;
};

// Weeks and quarters are stored as multiples, 7 days and 3 months. Duration and Seconds store the
// same unit and count and differ only in how the column shows its number. Years must stay last,
// because saveSheet() falls back to the last entry.
const UnitItem k_unitItems[] = {
    {"Duration", DSComputeTimeDifferenceColumnSheetDelegate::k_durationTag, Unit::Seconds, 1},
    {"Seconds", ds_time_unit_second, Unit::Seconds, 1},
    {"Minutes", ds_time_unit_minute, Unit::Minutes, 1},
    {"Hours", ds_time_unit_hour, Unit::Hours, 1},
    {"Days", ds_time_unit_day, Unit::Days, 1},
    {"Weeks", ds_time_unit_week, Unit::Days, 7},
    {"Months", ds_time_unit_month, Unit::Months, 1},
    {"Quarters", ds_time_unit_quarter, Unit::Months, 3},
    {"Years", ds_time_unit_year, Unit::Years, 1},
};

// The base unit of ds_time_units that counts a stored unit.
int64_t baseUnitOf(qint64 unit)
{
    switch (unit) {
    case Unit::Years:
        return ds_time_unit_year;
    case Unit::Months:
        return ds_time_unit_month;
    case Unit::Hours:
        return ds_time_unit_hour;
    case Unit::Minutes:
        return ds_time_unit_minute;
    case Unit::Seconds:
        return ds_time_unit_second;
    // Days land here, together with any value not listed above.
    default:
        return ds_time_unit_day;
    }
}

// Times of day are kept out of the menus, as they lie on no particular date.
bool isDate(DSColumn *column)
{
    auto *time = ds_kind_cast<DSTimeColumn>(column);
    return time && !time->isTimeOfDay();
}

// -1 is the tag updateMenu() gives the Today item, so a null column selects Today.
qint64 indexOrToday(DSColumn *column)
{
    return column ? column->index() : -1;
}

} // namespace

QComboBox *DSComputeTimeDifferenceColumnSheetDelegate::start_time_button() const
{
    return m_ui.startTimeButton;
}

QComboBox *DSComputeTimeDifferenceColumnSheetDelegate::end_time_button() const
{
    return m_ui.endTimeButton;
}

QComboBox *DSComputeTimeDifferenceColumnSheetDelegate::time_units_button() const
{
    return m_ui.timeUnitsButton;
}

void DSComputeTimeDifferenceColumnSheetDelegate::didLoadNib()
{
    DSColumnDefinitionSheetDelegate::didLoadNib();
    m_ui = bind(top_level_objects());
}

void DSComputeTimeDifferenceColumnSheetDelegate::showForColumn(DSDocumentContext *document,
                                                               DSComputeTimeDifferenceColumn *column,
                                                               DSColumn *start, DSColumn *end)
{
    auto *sheet = sheetToShow<DSComputeTimeDifferenceColumnSheetDelegate>(
        document, QStringLiteral("compute_time_difference_column_sheet_delegate"));
    if (!sheet)
        return;
    // All three are set before showSheet(), which reads them for the first selection. The start
    // and end matter only when the column is null.
    sheet->setTime_difference_column(column);
    sheet->setStart_time_column(start);
    sheet->setEnd_time_column(end);
    sheet->showSheet(document->windowForSheet());
}

// Rebuilt at each opening, because the tags are column indexes and go stale when the table's
// columns change or another table becomes active. Without a table, Today is the only choice.
void DSComputeTimeDifferenceColumnSheetDelegate::updateMenu(QComboBox *popup)
{
    DSTable *table = document() ? document()->active_table() : nullptr;
    if (!popup)
        return;
    popup->clear();
    ds_add_tagged_item(popup, QStringLiteral("Today"), -1);
    popup->insertSeparator(popup->count());
    if (table)
        ds_add_column_items(popup, table->sortedColumns(), isDate);
}

// Finds the menu tag for a stored unit and count. For 7 days, baseUnitOf() gives the day, and the
// loop looks for the row with that base and a multiplier of 7, the week.
qint64 DSComputeTimeDifferenceColumnSheetDelegate::unitTagOfColumn(DSComputeTimeDifferenceColumn *column)
{
    const int64_t base = baseUnitOf(column->gregorian_unit());
    const qint64 count = column->gregorian_unit_count();
    // Tested before the table search, since a duration is stored as one second and would otherwise
    // come out as Seconds.
    if (base == ds_time_unit_second && count == 1 && column->isDuration())
        return k_durationTag;
    for (const ds_time_unit_s &unit : ds_time_units)
        if (unit.base == base && unit.multiplier == count)
            return unit.index;
    return -1;
}

void DSComputeTimeDifferenceColumnSheetDelegate::showSheet(QWidget *window)
{
    DSDocumentContext *document = this->document();
    if (document && !document->attached_sheet() && !isShown()) {
        updateMenu(start_time_button());
        updateMenu(end_time_button());
        // The units do not depend on the table, so they are added once, while the pop-up is still
        // empty.
        if (QComboBox *units = time_units_button(); units && units->count() == 0)
            for (const UnitItem &item : k_unitItems)
                ds_add_tagged_item(units, QString::fromLatin1(item.title), item.tag);
        // An edited column's own inputs win over the suggested start and end; a new column opens
        // on Duration.
        if (m_column) {
            ds_select_tag(start_time_button(), indexOrToday(m_column->start_time()));
            ds_select_tag(end_time_button(), indexOrToday(m_column->end_time()));
            ds_select_tag(time_units_button(), unitTagOfColumn(m_column));
        } else {
            ds_select_tag(start_time_button(), indexOrToday(m_startColumn));
            ds_select_tag(end_time_button(), indexOrToday(m_endColumn));
            ds_select_tag(time_units_button(), k_durationTag);
        }
    }
    DSColumnDefinitionSheetDelegate::showSheet(window);
}

void DSComputeTimeDifferenceColumnSheetDelegate::saveSheet(QObject *sender)
{
    DSDocumentContext *document = this->document();
    DSTable *table = document ? document->active_table() : nullptr;
    if (!isShown() || !table)
        return;
    DSColumn *start = table->columnAtIndex(ds_selected_tag(start_time_button()));
    DSColumn *end = table->columnAtIndex(ds_selected_tag(end_time_button()));
    // Kept in locals because didEndSheet() clears m_column, while both are still needed when the
    // sheet is being ended below.
    const bool isNew = !m_column;
    DSComputeTimeDifferenceColumn *column = m_column;
    if (isNew) {
        column = ds_insert_derived_column<DSComputeTimeDifferenceColumn>(
            document, QStringLiteral("DSComputeTimeDifferenceColumn"));
        if (!column)
            return;
        column->makeDependencies();
    }
    // A null start or end stands for today, which is how indexOrToday() reads it back at the next
    // edit.
    column->setStart_time(start);
    column->setEnd_time(end);
    const qint64 tag = ds_selected_tag(time_units_button());
    // Any other tag counts years.
    UnitItem chosen = k_unitItems[std::size(k_unitItems) - 1];
    for (const UnitItem &item : k_unitItems)
        if (item.tag == tag)
            chosen = item;
    column->setGregorian_unit(chosen.unit);
    column->setGregorian_unit_count(chosen.count);
    // A count of units is no duration: a column that was one shows its
    // counts as plain numbers again.
    if (DSNumberFormatter *formatter = column->number_formatter()) {
        // A column that was no duration keeps its number style when a plain unit is chosen, so a
        // style set by the user survives a change of unit.
        if (tag == k_durationTag)
            formatter->setNumber_style(DSPlatformNumberFormatter::DurationStyle);
        else if (column->isDuration())
            formatter->setNumber_style(DSPlatformNumberFormatter::DecimalStyle);
    }
    // A new column goes right after the end column, so an end at index 4 puts it at 5; with today
    // as the end it goes last. An edited one is already in place and only has its computed values
    // purged.
    if (isNew)
        table->insertNewColumns({column}, end ? end->index() + 1 : table->columns().size());
    else
        column->recursivePurge();
    saveSheetSelecting(column, isNew, sender);
}

void DSComputeTimeDifferenceColumnSheetDelegate::didEndSheet(QDialog *sheet, int returnCode)
{
    // Cleared however the sheet ended, so that a later opening neither edits the previous column
    // by mistake nor uses a pointer to one deleted since.
    m_column = nullptr;
    m_startColumn = nullptr;
    m_endColumn = nullptr;
    DSColumnDefinitionSheetDelegate::didEndSheet(sheet, returnCode);
}
