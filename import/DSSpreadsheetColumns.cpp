#include "import/DSSpreadsheetColumns.h"

#include "import/ds_import_notes.h"

#include "model/DSDataTable.h"
#include "model/DSNumberFormatter.h"
#include "model/DSNumericDataColumn.h"
#include "model/DSTableSource.h"
#include "model/DSTextDataColumn.h"
#include "model/DSTimeDataColumn.h"
#include "model/ds_time_units.h"
#include "model/util/ds_cell_text.h"
#include "model/util/ds_excel_format.h"
#include "model/util/ds_parse.h"
#include "platform/store/DSObjectPool.h"

#include <QCborMap>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

enum ColumnKind { NumericColumn = 1, DurationColumn, TimeColumn, TextColumn };

// A sheet is read at most this many times: once, again when a column is of
// another kind by the rule than its first cell made it, and a third time
// when a column first read as text turns out text after all as the kind of
// its first value.
constexpr int k_readings = 3;

// 2001-01-01 minus 1904-01-01, and 1904-01-01 minus 1899-12-30, in seconds.
constexpr double k_secondsSince1904 = 3061152000.0;
constexpr double k_secondsFrom1900To1904 = 126316800.0;
constexpr double k_secondsPerDay = 86400.0;
constexpr int64_t k_day = 9;
// Excel's calendar ends with 9999-12-31, serial 2,958,465; no date is
// negative. A serial outside is no time (and would overflow the calendar).
constexpr double k_serialLimit = 2958466;

// What a number cell shows by its format: a number, a duration, a time of
// day or a date (with or without its time).
DSNotedKind showsOf(const char *format)
{
    if (ds_excel_format_is_numeric(format))
        return ds_excel_format_is_duration(format) ? DSNotedKind::Duration : DSNotedKind::Number;
    const int64_t coarsest = ds_format_coarsest_unit(format, 0);
    return coarsest != -1 && coarsest < k_day ? DSNotedKind::TimeOfDay : DSNotedKind::Date;
}

// What a number or boolean cell shows.
DSNotedKind showsOf(const DSSpreadsheetCell &cell)
{
    return cell.kind == DSSpreadsheetCell::Boolean ? DSNotedKind::Logical : showsOf(cell.format);
}

// The forms (DSSourceColumn::Form) of a number cell that a column of dates
// (DateOrTime) or of times of day holds missing for what its format shows:
// a number's, and besides, what R's readxl may take for a date, which the
// texts can tell only by its serial day number: in a column of dates a
// time without a day (a time of day, a duration), in one of times of day a
// day without its time (a date alone, a duration of a day or more).
unsigned heldForms(DSNotedKind column, DSNotedKind shown)
{
    const bool time = shown == DSNotedKind::TimeOfDay || shown == DSNotedKind::Duration;
    const bool day = shown == DSNotedKind::Date || shown == DSNotedKind::Duration;
    if (column == DSNotedKind::TimeOfDay)
        return DSSourceColumn::UndatedNumbers | (day ? DSSourceColumn::DatedNumbers : 0u);
    return DSSourceColumn::UndatedNumbers | (time ? DSSourceColumn::ClockNumbers : 0u);
}

// The missing-value word a text cell spells, spaces around it dropped
// (ds_missing_word), or -1.
int wordOf(const char *text)
{
    const char *first = text + std::strspn(text, " ");
    size_t n = std::strlen(first);
    while (n > 0 && first[n - 1] == ' ')
        --n;
    return ds_missing_word(first, n);
}

// What the slot's column holds, told by its slot (a cell's check is on
// the path of every value).
DSNotedKind kindOf(const DSColumnSlots::Slot &slot)
{
    if (slot.kind == DurationColumn)
        return DSNotedKind::Duration;
    if (slot.kind == NumericColumn)
        return DSNotedKind::Number;
    return ds_noted_kind(slot.column);
}

// "text that is not a number" of a text cell that is no whole value of
// the slot's column.
QString notOfKind(const DSColumnSlots::Slot &slot)
{
    return QStringLiteral("text that is not ") + ds_kind_words(kindOf(slot));
}

} // namespace

DSSpreadsheetColumns::DSSpreadsheetColumns(DSObjectPool &pool, const QString &tableName, bool date1904)
    : m_pool(pool), m_tableName(tableName), m_date1904(date1904)
{
}

double DSSpreadsheetColumns::readNumber(const char *text)
{
    // from_chars is several times faster than strtod on a sheet's millions
    // of numbers; it takes neither white space nor a "+", nor hexadecimal,
    // which strtod then reads.
    const char *p = text;
    while (std::isspace(static_cast<unsigned char>(*p)))
        ++p;
    double x = NAN;
    const auto [end, error] = std::from_chars(p, p + std::strlen(p), x);
    if (error == std::errc() && !(end - p == 1 && (*p == '0') && (end[0] == 'x' || end[0] == 'X')))
        return x;
    char *stop = nullptr;
    x = std::strtod(text, &stop);
    return stop == text ? NAN : x;
}

QString DSSpreadsheetColumns::headerName(const DSSpreadsheetCell &cell)
{
    return shownText(cell, false);
}

void DSSpreadsheetColumns::Tally::noteUnit(int64_t unit)
{
    if (timeUnit && *timeUnit != unit)
        forms |= DSSourceColumn::MixedUnits;
    timeUnit = std::min(timeUnit.value_or(unit), unit);
}

QString DSSpreadsheetColumns::shownText(const DSSpreadsheetCell &cell, bool everyDigit, Tally *tally)
{
    switch (cell.kind) {
    case DSSpreadsheetCell::Empty:
        return QString();
    case DSSpreadsheetCell::Text:
    case DSSpreadsheetCell::Error:
        return QString::fromUtf8(cell.text);
    case DSSpreadsheetCell::Boolean:
        return cell.number != 0 ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case DSSpreadsheetCell::Number:
        break;
    }
    if (std::isnan(cell.number))
        return QString::fromUtf8(cell.text);
    if (cell.format && !ds_excel_format_is_numeric(cell.format)) {
        double interval = 0;
        const double t = timeOfCell(cell.number, cell.format, &interval);
        const int64_t coarsest = ds_format_coarsest_unit(cell.format, 0);
        const bool clock = coarsest != -1 && coarsest < k_day;
        if (!std::isnan(t)) {
            if (tally) {
                tally->forms |= clock ? DSSourceColumn::ClockNumbers : DSSourceColumn::DatedNumbers;
                tally->noteUnit(finestUnit(cell.format));
            }
            return clock ? ds_iso_clock_string(t, interval) : ds_iso_time_string(t, interval);
        }
    }
    if (tally)
        tally->forms |= DSSourceColumn::UndatedNumbers;
    if (everyDigit)
        return ds_number_digits_text(cell.number);
    char text[32];
    std::snprintf(text, sizeof text, "%.15g", cell.number);
    return QString::fromLatin1(text);
}

qsizetype DSSpreadsheetColumns::headerRow(const std::vector<RowShape> &rows, bool complete)
{
    qint64 titlesReach = -1;
    for (size_t i = 0; i < rows.size() && i <= size_t(k_maxTitleRows); ++i) {
        if (rows[i].values >= 2)
            return i > 0 && rows[i].allText && rows[i].lastColumn > titlesReach ? qsizetype(i) : 0;
        titlesReach = std::max(titlesReach, rows[i].lastColumn);
    }
    return complete || rows.size() > size_t(k_maxTitleRows) ? 0 : -1;
}

DSDataTable *DSSpreadsheetColumns::table()
{
    if (!m_table) {
        m_table = m_pool.insertNewObject<DSDataTable>(QStringLiteral("DSDataTable"));
        if (m_table)
            m_table->setName(m_tableName);
    }
    return m_table;
}

void DSSpreadsheetColumns::setHeader(const QStringList &names, qint64 sheetRow)
{
    m_headerRow = sheetRow;
    m_slots.reset(names);
    m_tallies.assign(size_t(names.size()), Tally{});
}

void DSSpreadsheetColumns::widen(qsizetype size, qint64 records)
{
    m_slots.widen(size, records);
    m_tallies.resize(size_t(m_slots.size()));
}

DSSpreadsheetColumns::Named DSSpreadsheetColumns::namedAt(qsizetype position) const
{
    return size_t(position) < m_named.size() ? m_named[size_t(position)] : Named::FirstCell;
}

QString DSSpreadsheetColumns::cellName(qsizetype position) const
{
    return ds_cell_name(position, m_sheetRow);
}

bool DSSpreadsheetColumns::addCell(qsizetype position, const DSSpreadsheetCell &cell)
{
    DSColumnSlots::Slot *slot = m_slots.slotAt(position);
    if (!slot)
        return true;
    if (cell.kind == DSSpreadsheetCell::Empty)
        return addEmpty(position, *slot);
    if (cell.kind == DSSpreadsheetCell::Error) {
        Tally &tally = m_tallies[size_t(position)];
        if (tally.errors++ == 0) {
            tally.firstError = QString::fromUtf8(cell.text);
            tally.firstErrorCell = cellName(position);
        }
        return addEmpty(position, *slot);
    }
    const int word = cell.kind == DSSpreadsheetCell::Text ? wordOf(cell.text) : -1;
    if (!slot->column) {
        Tally &tally = m_tallies[size_t(position)];
        const Named named = namedAt(position);
        if (word >= 0 && named != Named::Text) {
            // A word decides no column's kind; it is kept, with the empty
            // cells since the first word, while the column may be text.
            tally.census.addWord(word);
            if (named == Named::FirstCell) {
                if (tally.pending.empty())
                    tally.pending.append(size_t(slot->emptyCount), '\0');
                tally.pending.append(cell.text).push_back('\0');
            }
            ++slot->emptyCount;
            return true;
        }
        if (named == Named::Value && cell.kind == DSSpreadsheetCell::Text) {
            // A text before the first value of a column that a reading
            // before found to be of values: missing, noted once the column
            // is made.
            if (tally.pendingTexts++ == 0) {
                tally.pendingText = QString::fromUtf8(cell.text);
                tally.pendingTextCell = cellName(position);
            }
            ++slot->emptyCount;
            return true;
        }
        if (!placeColumn(position, cell))
            return false;
    }
    return appendCell(position, *slot, cell, word);
}

bool DSSpreadsheetColumns::addEmpty(qsizetype position, DSColumnSlots::Slot &slot)
{
    if (!slot.column && !m_tallies[size_t(position)].pending.empty())
        m_tallies[size_t(position)].pending.push_back('\0');
    return DSColumnSlots::addEmptyCell(slot);
}

bool DSSpreadsheetColumns::addEmptyCells(qsizetype from, qsizetype to)
{
    bool ok = true;
    for (qsizetype i = std::max<qsizetype>(from, 0); i <= to && i < m_slots.size(); ++i)
        ok = addEmpty(i, *m_slots.slotAt(i)) && ok;
    return ok;
}

bool DSSpreadsheetColumns::placeColumn(qsizetype position, const DSSpreadsheetCell &cell)
{
    DSTable *owner = table();
    if (!owner)
        return false;
    DSColumnSlots::Slot &slot = *m_slots.slotAt(position);
    Tally &tally = m_tallies[size_t(position)];
    const bool number = namedAt(position) != Named::Text &&
                        (cell.kind == DSSpreadsheetCell::Number || cell.kind == DSSpreadsheetCell::Boolean);
    if (number && (cell.kind == DSSpreadsheetCell::Boolean || ds_excel_format_is_numeric(cell.format))) {
        auto *column = m_pool.insertNewObject<DSNumericDataColumn>(QStringLiteral("DSNumericDataColumn"));
        if (!column)
            return false;
        // The formatter exists only once the column's dependencies are made,
        // and a duration style must be set before the first value.
        column->makeDependencies();
        if (cell.format)
            if (DSNumberFormatter *formatter = column->number_formatter())
                formatter->setExcelFormatString(QString::fromUtf8(cell.format));
        if (cell.kind == DSSpreadsheetCell::Boolean) {
            column->setCategory_labels(QCborMap{{0.0, QStringLiteral("FALSE")}, {1.0, QStringLiteral("TRUE")}});
            column->setTreat_as_categories(true);
        }
        // A duration keeps seconds: the day fractions are scaled as they come.
        if (!m_slots.place(position, column, column, column->isDuration() ? DurationColumn : NumericColumn, owner))
            return false;
    } else if (number) {
        auto *column = m_pool.insertNewObject<DSTimeDataColumn>(QStringLiteral("DSTimeDataColumn"));
        if (!column)
            return false;
        // Before the first value: a time-of-day column keeps seconds since
        // midnight of what it is given.
        const int64_t coarsest = ds_format_coarsest_unit(cell.format, 0);
        column->setRelative_time_unit(coarsest != -1 && coarsest < k_day ? 1 : 0);
        if (!m_slots.place(position, column, column, TimeColumn, owner))
            return false;
    } else {
        auto *column = m_pool.insertNewObject<DSTextDataColumn>(QStringLiteral("DSTextDataColumn"));
        if (!column)
            return false;
        // The words before the first text are kept as written, the empty
        // cells among them missing.
        const std::string pending = std::exchange(tally.pending, {});
        if (!pending.empty())
            slot.emptyCount = 0;
        if (!m_slots.place(position, column, column, TextColumn, owner))
            return false;
        for (size_t at = 0; at < pending.size(); at += std::strlen(pending.c_str() + at) + 1)
            if (!column->appendTextValue(pending.c_str() + at))
                return false;
        return true;
    }
    std::string().swap(tally.pending);
    if (tally.pendingTexts > 0) {
        m_lost.add(position, notOfKind(slot), tally.pendingText, tally.pendingTextCell, tally.pendingTexts);
        tally.census.texts += tally.pendingTexts;
        tally.firstText = tally.pendingText, tally.firstTextCell = tally.pendingTextCell;
    }
    return true;
}

int64_t DSSpreadsheetColumns::finestUnit(const char *format)
{
    auto found = m_finestUnits.find(format);
    if (found == m_finestUnits.end()) {
        const int64_t unit = ds_format_finest_unit(format, 0);
        found = m_finestUnits.emplace(format, unit == -1 ? k_day : unit).first;
    }
    return found->second;
}

double DSSpreadsheetColumns::timeOfSerial(double serial) const
{
    if (m_date1904)
        return serial * k_secondsPerDay - k_secondsSince1904;
    if (serial >= 1 && serial < 60)
        serial += 1;
    return serial * k_secondsPerDay - k_secondsSince1904 - k_secondsFrom1900To1904;
}

double DSSpreadsheetColumns::timeOfNumberCell(Tally &tally, const DSSpreadsheetCell &cell, double *interval)
{
    tally.noteUnit(finestUnit(cell.format));
    return timeOfCell(cell.number, cell.format, interval);
}

double DSSpreadsheetColumns::timeOfCell(double serial, const char *format, double *interval)
{
    *interval = 0;
    if (!(serial >= 0 && serial < k_serialLimit))
        return NAN;
    // A serial holds a time to the second only to about 1e-11 of a day:
    // 09:26:53 comes back as 09:26:52.99999. Rounding to the millisecond
    // first keeps the floor to the format's unit from losing a second.
    const double t = std::round(timeOfSerial(serial) * 1000) / 1000;
    return format ? ds_time_floor(finestUnit(format), interval, t) : t;
}

bool DSSpreadsheetColumns::appendCell(qsizetype position, DSColumnSlots::Slot &slot, const DSSpreadsheetCell &cell,
                                      int word)
{
    if (slot.kind == TextColumn)
        return appendText(position, slot, cell, word);
    Tally &tally = m_tallies[size_t(position)];
    double interval = 0;
    double value = NAN;
    const bool text = cell.kind == DSSpreadsheetCell::Text;
    if (word >= 0)
        tally.census.addWord(word);
    else if (text)
        value = valueOfText(position, slot, cell.text, &interval);
    else if (fitsColumn(position, slot, cell))
        value = slot.kind == TimeColumn ? timeOfNumberCell(tally, cell, &interval)
                                        : cell.number * (slot.kind == DurationColumn ? k_secondsPerDay : 1);
    // A column of times of day keeps a date-time's time of day alone.
    if (slot.kind == TimeColumn && !std::isnan(value) && !text && cell.number >= 1 &&
        kindOf(slot) == DSNotedKind::TimeOfDay) {
        noteDroppedDate(position, value, interval);
        tally.forms |= DSSourceColumn::ClockNumbers;
    }
    if (!std::isnan(value))
        ++tally.census.values;
    return slot.kind == TimeColumn
               ? static_cast<DSTimeDataColumn *>(slot.column)->appendTimeValue(value, std::isnan(value) ? 0 : interval)
               : static_cast<DSNumericDataColumn *>(slot.column)->appendValue(value);
}

bool DSSpreadsheetColumns::appendText(qsizetype position, DSColumnSlots::Slot &slot, const DSSpreadsheetCell &cell,
                                      int word)
{
    const bool text = cell.kind == DSSpreadsheetCell::Text;
    Tally &tally = m_tallies[size_t(position)];
    if (namedAt(position) != Named::Text) {
        if (word >= 0) {
            tally.census.addWord(word);
        } else if (!text) {
            if (tally.census.values++ == 0)
                tally.firstValueShows = int(showsOf(cell));
        } else if (tally.census.texts++ == 0) {
            tally.firstText = QString::fromUtf8(cell.text);
            tally.firstTextCell = cellName(position);
        }
    }
    auto *column = static_cast<DSTextDataColumn *>(slot.column);
    if (text)
        return column->appendTextValue(cell.text ? cell.text : "");
    // A date or boolean as the sheet shows it, a number with every digit
    // of its double: a 16-digit identifier is not rounded to 15.
    const bool number = cell.kind == DSSpreadsheetCell::Number;
    return column->appendTextValue(shownText(cell, true, number ? &tally : nullptr).toUtf8().constData());
}

double DSSpreadsheetColumns::valueOfText(qsizetype position, const DSColumnSlots::Slot &slot, const char *text,
                                         double *interval)
{
    // A text is read only where all of it is a value of the column's kind:
    // "3 kg" is no 3 and "2000-01-01" no serial 2000.
    double value = NAN;
    *interval = 0;
    if (slot.kind == NumericColumn)
        value = ds_parse_number(text, nullptr);
    else if (slot.kind == DurationColumn)
        value = ds_parse_duration(text);
    else if (static_cast<const DSTimeDataColumn *>(slot.column)->isTimeOfDay())
        value = ds_parse_time_of_day(text, interval);
    else
        value = ds_parse_date(text, interval);
    if (std::isnan(value))
        noteLost(position, notOfKind(slot), QString::fromUtf8(text));
    return value;
}

bool DSSpreadsheetColumns::fitsColumn(qsizetype position, const DSColumnSlots::Slot &slot,
                                      const DSSpreadsheetCell &cell)
{
    const DSNotedKind shown = showsOf(cell);
    const DSNotedKind column = kindOf(slot);
    bool fits = false;
    switch (column) {
    case DSNotedKind::Number:
    case DSNotedKind::Duration:
        // A time of day counts a fraction of a day, as a duration does.
        fits = shown != DSNotedKind::Date && (shown != DSNotedKind::TimeOfDay || column == DSNotedKind::Duration);
        break;
    case DSNotedKind::TimeOfDay:
        // "h:mm:ss" shows a duration and a time of day alike, but a day or
        // more is no time of day. A date shown with its time keeps its time
        // of day, and the notes name it (appendCell).
        fits = shown == DSNotedKind::TimeOfDay || (shown == DSNotedKind::Duration && cell.number < 1) ||
               (shown == DSNotedKind::Date && finestUnit(cell.format) < k_day);
        break;
    default:
        fits = shown == DSNotedKind::Date;
        break;
    }
    if (!fits)
        noteLost(position, ds_other_kind_words(shown, column), headerName(cell));
    if (!fits && cell.kind == DSSpreadsheetCell::Number)
        m_tallies[size_t(position)].forms |=
            slot.kind == TimeColumn ? heldForms(column, shown) : DSSourceColumn::DatedNumbers;
    return fits;
}

void DSSpreadsheetColumns::noteLost(qsizetype position, const QString &what, const QString &shown)
{
    const QString cell = cellName(position);
    m_lost.add(position, what, shown, cell);
    Tally &tally = m_tallies[size_t(position)];
    if (tally.census.texts++ == 0) {
        tally.firstText = shown;
        tally.firstTextCell = cell;
    }
}

void DSSpreadsheetColumns::noteDroppedDate(qsizetype position, double time, double interval)
{
    m_droppedDates.add(position, ds_kind_words(DSNotedKind::Date), ds_iso_time_string(time, interval),
                       cellName(position));
}

void DSSpreadsheetColumns::noteTitles(qsizetype rows, qint64 headerRow, const QString &first, qsizetype position,
                                      qint64 row)
{
    m_titles = {rows, headerRow, first, ds_cell_name(position, row)};
}

QString DSSpreadsheetColumns::headerOnlyNote(const QString &fileName, const QString &sheet, const QStringList &names)
{
    constexpr qsizetype k_named = 3;
    QStringList quoted;
    for (const QString &name : names)
        if (!name.isEmpty() && quoted.size() <= k_named)
            quoted << QStringLiteral("“%1”").arg(ds_note_quote(name));
    if (quoted.size() > k_named)
        quoted.last() = QStringLiteral("…");
    return QStringLiteral("“%1”, sheet “%2” names its columns (%3) but holds no records; it was not imported.")
        .arg(fileName, sheet, quoted.join(QStringLiteral(", ")));
}

QStringList DSSpreadsheetColumns::names() const
{
    QStringList names;
    for (qsizetype i = 0; i < m_slots.size(); ++i)
        names << m_slots.nameAt(i);
    return names;
}

QStringList DSSpreadsheetColumns::notes(const QString &fileName) const
{
    QStringList notes;
    const QString sheet = QStringLiteral("“%1”, sheet “%2”").arg(fileName, m_tableName);
    if (m_titles.rows > 0)
        notes << ds_titles_note(sheet, m_titles.rows, m_titles.headerRow, m_titles.first, m_titles.cell);
    for (const AsText &text : m_asText)
        notes << ds_as_text_note(QStringLiteral("%1, column “%2”").arg(sheet, text.column), text.texts,
                                 text.texts + text.values, text.kindWords, text.first, text.cell);
    for (qsizetype i = 0; i < m_slots.size(); ++i) {
        const DSColumnSlots::Slot &slot = *m_slots.slotAt(i);
        if (!slot.column)
            continue;
        const Tally &tally = m_tallies[size_t(i)];
        const QString where = QStringLiteral("%1, column “%2”").arg(sheet, m_slots.nameAt(i));
        if (tally.errors > 0)
            notes << ds_missing_cells_note(where, tally.errors, QStringLiteral("an error value"), tally.firstError,
                                           tally.firstErrorCell);
        if (slot.kind == TextColumn) {
            // Text by the rule, though it holds values.
            if (namedAt(i) != Named::Text && tally.census.values > 0)
                notes << ds_as_text_note(where, tally.census.texts, tally.census.texts + tally.census.values,
                                         ds_kind_words(DSNotedKind(tally.firstValueShows), true), tally.firstText,
                                         tally.firstTextCell);
            continue;
        }
        if (const QString words = tally.census.wordsNote(where); !words.isEmpty())
            notes << words;
        notes << m_lost.notes(i, where) << m_droppedDates.notes(i, where, &ds_dropped_dates_note);
    }
    return notes;
}

bool DSSpreadsheetColumns::readAgain()
{
    if (++m_readings >= k_readings)
        return false;
    std::vector<Named> named(size_t(m_slots.size()), Named::FirstCell);
    std::copy_n(m_named.begin(), std::min(m_named.size(), named.size()), named.begin());
    std::vector<AsText> asText;
    bool again = false;
    for (qsizetype i = 0; i < m_slots.size(); ++i) {
        const DSColumnSlots::Slot &slot = *m_slots.slotAt(i);
        const Tally &tally = m_tallies[size_t(i)];
        if (!slot.column)
            continue;
        if (slot.kind == TextColumn) {
            if (named[size_t(i)] != Named::Text && tally.census.values > 0 && !tally.census.readsAsText()) {
                named[size_t(i)] = Named::Value;
                again = true;
            }
        } else if (tally.census.readsAsText()) {
            named[size_t(i)] = Named::Text;
            asText.push_back({m_slots.nameAt(i), tally.census.texts, tally.census.values,
                              ds_kind_words(kindOf(slot), true),
                              tally.firstText, tally.firstTextCell});
            again = true;
        }
    }
    if (!again)
        return false;
    m_named = std::move(named);
    m_asText.insert(m_asText.end(), asText.begin(), asText.end());
    m_slots.detach();
    m_tallies.clear();
    m_lost.clear();
    m_droppedDates.clear();
    return true;
}

bool DSSpreadsheetColumns::finish(qint64 records, qint64 lastRecordRow)
{
    m_lastRecordRow = lastRecordRow;
    DSDataTable *owner = table();
    if (!owner)
        return false;
    // A column of missing-value words and error cells alone: numbers, all
    // missing.
    for (qsizetype i = 0; i < m_slots.size(); ++i)
        if (!m_slots.slotAt(i)->column && (m_tallies[size_t(i)].census.anyWord() || m_tallies[size_t(i)].errors > 0)) {
            auto *column = m_pool.insertNewObject<DSNumericDataColumn>(QStringLiteral("DSNumericDataColumn"));
            if (!column || !m_slots.place(i, column, column, NumericColumn, owner))
                return false;
        }
    owner->setNum_records(records);
    if (!m_slots.finish())
        return false;
    owner->setSource(source());
    return true;
}

DSTableSource DSSpreadsheetColumns::source() const
{
    DSTableSource source;
    source.headerRow = m_headerRow > 0 ? m_headerRow - 1 : 0;
    source.lastRecordRow = m_lastRecordRow > m_headerRow ? m_lastRecordRow - 1 : -1;
    source.columns = m_slots.sourceColumns();
    source.dateSystem = m_date1904 ? DSTableSource::DateSystem::From1904 : DSTableSource::DateSystem::From1900;
    // A text column keeps its words as written.
    for (DSSourceColumn &c : source.columns) {
        const Tally &tally = m_tallies[size_t(c.position)];
        if (c.kind != DSSourceColumn::Kind::Text)
            c.missingWords = tally.census.spellings();
        c.forms |= tally.forms;
        c.timeUnit = int(tally.timeUnit.value_or(-1));
    }
    return source;
}

void DSSpreadsheetColumns::teardown()
{
    m_slots.teardown();
}
