// Workbooks of date cells in every number format that R's readxl takes for
// a date by its number alone, or not at all (fixtures/excel/date_formats,
// make_date_formats.py): the built-in formats a file leaves undefined, the
// East Asian ones a file defines, a custom date format numbered below 164,
// serial day numbers before 1900-03-01 and a number among dates; dates
// among numbers and among texts, and dates of several units; written by
// openpyxl and xlwt in the 1900 date system and in the 1904 one, and by
// LibreOffice, whose workbook says date1904="true" (which readxl takes for
// the 1900 system). The R text of each, run as pasted in a fresh folder
// holding only the workbook, reads every cell as the window holds it, to
// the second, and every text as the window wrote it: readxl made each date
// cell of a format it does not know a number, which the text held missing
// or wrote as its number, and the text held each date at the instant
// readxl gave, where the window holds the day, the month or the minute its
// format shows; a date among numbers was its serial day number, where the
// window holds it missing. Workbooks of a column of dates holding a time
// of day typed among them and of columns of times of day holding a date
// (make_odd_times.py), which the window holds missing, where readxl read
// the time as a date of the first day the date system counts and the date
// as a time of day of midnight, are among the files whose R text
// pasted_reading_oracle_test runs; their records are checked here.
#include "ImportTestSupport.h"

#include "import/DSDataImporterMultiple.h"
#include "model/DSDataTable.h"
#include "model/DSNumericDataColumn.h"
#include "model/DSTableSource.h"
#include "model/DSTextDataColumn.h"
#include "model/DSTimeDataColumn.h"
#include "model/ds_time_units.h"
#include "stats/DSCommandTable.h"
#include "stats/ds_command_syntax.h"
#include "stats/ds_time_group_commands.h"
#include "tests/support/ds_oracles.h"

#include <QCborArray>
#include <QCborMap>
#include <QCborValue>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

QString dateFormatsFixture(const char *file)
{
    return ds_import_fixture(QStringLiteral("excel/date_formats/") + QString::fromUtf8(file));
}

// A column's values as numbers: a date's seconds since 2001-01-01 GMT, a
// time of day's since midnight, a number as it stands; NaN where missing.
std::vector<double> valuesOf(DSColumn *column)
{
    if (auto *times = ds_object_cast<DSTimeDataColumn>(column))
        return ds_time_values(times);
    if (auto *numbers = ds_object_cast<DSNumericDataColumn>(column))
        return ds_column_values(numbers);
    return {};
}

// The R expression of a column's cells: a text as it stands, a number as
// valuesOf() gives it, with every digit.
QString rValueOf(DSColumn *column, const QString &name)
{
    if (ds_object_cast<DSTextDataColumn>(column))
        return name;
    auto *times = ds_object_cast<DSTimeDataColumn>(column);
    const QString value = !times                ? name
                          : times->isTimeOfDay() ? ds_r_time_number(times, name)
                                                 : QStringLiteral("as.numeric(%1) - 978307200").arg(name);
    return QStringLiteral("sprintf(\"%.17g\", %1)").arg(value);
}

// A column's cells as the window holds them: its texts, or its values
// (valuesOf).
class WindowCells
{
public:
    explicit WindowCells(DSColumn *column)
    {
        if (auto *texts = ds_object_cast<DSTextDataColumn>(column))
            m_texts = ds_text_values(texts);
        else
            m_values = valuesOf(column);
    }
    // Whether R's cell, as written, is the window's in row r: the same text
    // (blank where the window's is missing), or NA where the window holds a
    // missing value, else the same second (R's clock of a time of day
    // within 1e-6 s).
    bool heldBy(size_t r, const QString &cell) const
    {
        if (m_values.empty())
            return r < m_texts.size() && cell.toStdString() == m_texts[r];
        const bool missing = cell.isEmpty() || cell == QLatin1String("NA");
        return r < m_values.size() &&
               (std::isnan(m_values[r]) ? missing : !missing && std::fabs(cell.toDouble() - m_values[r]) <= 1e-6);
    }
    std::string at(size_t r) const { return m_values.empty() ? m_texts.at(r) : std::to_string(m_values.at(r)); }

private:
    std::vector<std::string> m_texts;
    std::vector<double> m_values;
};

// Expects the table's R text, run as pasted in a fresh folder holding only
// the workbook, to read each cell of every column the filter takes as the
// window holds it (WindowCells::heldBy).
void expectRReadsAsTheWindow(const QString &rscript, DSDataTable *table, const QString &file,
                             const std::function<bool(DSColumn *)> &compares)
{
    const DSCommandTable read(table);
    std::vector<DSColumn *> compared;
    QStringList columns;
    for (DSColumn *column : table->sortedColumns()) {
        if (!compares(column))
            continue;
        compared.push_back(column);
        columns << rValueOf(column, read.name(column->name(), ds_syntax_r));
    }
    ASSERT_FALSE(compared.empty());
    QString failure;
    const std::vector<QStringList> lines = ds_run_text_writing(rscript, ds_syntax_r, read.preamble(ds_syntax_r), columns,
                                                               file, QFileInfo(file).fileName(), &failure);
    if (lines.empty())
        DS_ORACLE_FAILED(failure.toStdString());
    ASSERT_EQ(qint64(lines.size()), table->num_records());
    int wrong = 0;
    for (size_t c = 0; c < compared.size(); ++c) {
        const WindowCells ours(compared[c]);
        for (size_t r = 0; r < lines.size() && wrong < 40; ++r) {
            const QString cell = lines[r].value(qsizetype(c));
            if (!ours.heldBy(r, cell)) {
                ADD_FAILURE() << compared[c]->name().toStdString() << " row " << r + 1 << ": R read "
                              << cell.toStdString() << ", the window " << ours.at(r);
                ++wrong;
            }
        }
    }
}

const char *const k_workbooks[] = {"date_formats.xlsx",
                                   "date_formats_1904.xlsx",
                                   "date_formats.xls",
                                   "date_formats_1904_libreoffice.xlsx",
                                   "date_formats_1904_libreoffice.xls",
                                   "undefined_formats.xlsx"};

std::string caseName(const ::testing::TestParamInfo<const char *> &info)
{
    return ds_case_name_of_file(info.param);
}

class DateFormatsRText : public ::testing::TestWithParam<const char *>
{
};

TEST_P(DateFormatsRText, ReadsEveryCellAsTheWindow)
{
    DS_FIND_ORACLE(rscript, "Rscript");
    const QString file = dateFormatsFixture(GetParam());
    const DSImportedTable reading = ds_import_one_table(file);
    ASSERT_TRUE(reading.table);
    expectRReadsAsTheWindow(rscript, reading.table, file, [](DSColumn *) { return true; });
}

INSTANTIATE_TEST_SUITE_P(Workbooks, DateFormatsRText, ::testing::ValuesIn(k_workbooks), caseName);

// A record stored before records kept a workbook's date system (nor its
// columns' units and numbers held missing) reads readxl's own dates, as
// the text did then: those of a 1904 workbook in its own system, each in
// a format readxl knows as the window holds it (to the second where the
// format shows seconds); a date of a format readxl does not know is NA.
TEST(DateFormatsRTextOfAnOlderRecord, ReadsReadxlsOwnDates)
{
    DS_FIND_ORACLE(rscript, "Rscript");
    const QString file = dateFormatsFixture("date_formats_1904.xlsx");
    const DSImportedTable reading = ds_import_one_table(file);
    ASSERT_TRUE(reading.table);
    DSTableSource older = reading.table->source();
    older.dateSystem = DSTableSource::DateSystem::Unknown;
    for (DSSourceColumn &c : older.columns) {
        c.timeUnit = -1;
        c.forms = 0;
    }
    reading.table->setSource(older);
    const DSCommandTable read(reading.table);
    expectRReadsAsTheWindow(rscript, reading.table, file, [](DSColumn *c) { return c->name() == "f164"; });
    // Each row's number beside it: a row of NA alone would be a blank line.
    const QString f59 = read.name(QStringLiteral("f59"), ds_syntax_r);
    QString failure;
    const std::vector<QStringList> lines =
        ds_run_text_writing(rscript, ds_syntax_r, read.preamble(ds_syntax_r),
                            {QStringLiteral("row = seq_along(%1)").arg(f59), f59}, file, QFileInfo(file).fileName(),
                            &failure);
    ASSERT_EQ(qint64(lines.size()), reading.table->num_records()) << failure.toStdString();
    for (const QStringList &line : lines)
        EXPECT_TRUE(line.value(1).isEmpty() || line.value(1) == "NA") << line.join(u' ').toStdString();
}

// What the window's record of each workbook says that the texts read the
// cells by: the date system (LibreOffice's "true" is the 1904 one); for a
// column of dates or times of day the unit its number cells were floored
// to (the finest where they differ) and whether a number among them was
// held missing (a TRUE is no number); for a column of numbers whether a
// date among them was; for a text column how its number cells were
// written (as numbers, dates, times of day) and the unit of its dates. The
// date cells of the formats readxl does not know (59, 100) hold the days
// the writer wrote, and the minute format 100 shows.
class DateFormatsRecord : public ::testing::TestWithParam<const char *>
{
};

TEST_P(DateFormatsRecord, SaysHowTheWindowReadTheCells)
{
    const DSImportedTable reading = ds_import_one_table(dateFormatsFixture(GetParam()));
    ASSERT_TRUE(reading.table);
    const DSTableSource &source = reading.table->source();
    const bool from1904 = QByteArray(GetParam()).contains("1904");
    EXPECT_EQ(source.dateSystem,
              from1904 ? DSTableSource::DateSystem::From1904 : DSTableSource::DateSystem::From1900);
    struct Expected
    {
        const char *column;
        DSSourceColumn::Kind kind;
        int64_t unit;
        unsigned forms;
    };
    using Kind = DSSourceColumn::Kind;
    constexpr unsigned undated = DSSourceColumn::UndatedNumbers, dated = DSSourceColumn::DatedNumbers,
                       clocks = DSSourceColumn::ClockNumbers, mixed = DSSourceColumn::MixedUnits;
    if (QByteArray(GetParam()).startsWith("undefined")) {
        const DSSourceColumn *c = source.columnOf(ds_column_named(reading.table, "undefined_text"));
        ASSERT_TRUE(c);
        EXPECT_EQ(c->kind, Kind::Text);
        EXPECT_EQ(c->timeUnit, -1);
        EXPECT_EQ(c->forms, undated);
        return;
    }
    const Expected expected[] = {
        {"f14", Kind::Time, ds_time_unit_day, 0},
        {"f17", Kind::Time, ds_time_unit_month, 0},
        {"f18", Kind::TimeOfDay, ds_time_unit_minute, clocks},
        {"f21", Kind::Duration, -1, 0},
        {"f22", Kind::Time, ds_time_unit_minute, 0},
        {"f59", Kind::Time, ds_time_unit_day, 0},
        {"f61", Kind::Time, ds_time_unit_month, 0},
        {"f62", Kind::TimeOfDay, ds_time_unit_second, clocks},
        {"f100", Kind::Time, ds_time_unit_minute, 0},
        {"mixed", Kind::Time, ds_time_unit_day, undated},
        {"flagged", Kind::Time, ds_time_unit_minute, 0},
        {"numbers", Kind::Number, -1, dated},
        {"days_text", Kind::Text, ds_time_unit_day, dated},
        {"clocks_text", Kind::Text, ds_time_unit_minute, clocks},
        {"words", Kind::Text, ds_time_unit_day, undated | dated},
        {"units", Kind::Time, ds_time_unit_minute, mixed},
        {"units_text", Kind::Text, ds_time_unit_minute, dated | clocks | mixed},
    };
    for (const Expected &e : expected) {
        SCOPED_TRACE(e.column);
        const DSSourceColumn *c = source.columnOf(ds_column_named(reading.table, e.column));
        ASSERT_TRUE(c);
        EXPECT_EQ(c->kind, e.kind);
        EXPECT_EQ(c->timeUnit, e.unit);
        EXPECT_EQ(c->forms, e.forms);
    }
    const auto iso = [&](const char *column) {
        QStringList days;
        for (double t : ds_time_values(ds_object_cast<DSTimeDataColumn>(ds_column_named(reading.table, column))))
            if (!std::isnan(t))
                days << ds_iso_time_string(t, 60);
        return days.join(u' ').toStdString();
    };
    EXPECT_EQ(iso("f59"), "2017-07-31T00:00 2024-02-29T00:00 1999-12-31T00:00 2021-11-17T00:00");
    EXPECT_EQ(iso("f100"), "2017-07-31T00:00 2024-02-29T12:00 1999-12-31T00:00 2021-11-17T09:26");
}

INSTANTIATE_TEST_SUITE_P(Workbooks, DateFormatsRecord, ::testing::ValuesIn(k_workbooks), caseName);

const char *const k_oddTimes[] = {"odd_times.xlsx",
                                  "odd_times_1904.xlsx",
                                  "odd_times.xls",
                                  "odd_times_libreoffice.xlsx",
                                  "odd_times_libreoffice.xls",
                                  "odd_times_1904_libreoffice.xlsx"};

// What the window holds of each odd_times workbook, and what its record
// says the texts read the cells by: the cell of another kind in each
// column missing, and the blank; the date-time among times of day, and
// the one at midnight, their times of day. The column of dates held a time
// without a day missing; a column of times of day a day without its time
// (a date typed in; a date-time shown as its date alone), and kept the time
// of day of a date-time, or did both; one held a number missing alone.
class OddTimesRecord : public ::testing::TestWithParam<const char *>
{
};

TEST_P(OddTimesRecord, HoldsTheCellsOfAnotherKindMissing)
{
    const DSImportedTable reading = ds_import_one_table(dateFormatsFixture(GetParam()));
    ASSERT_TRUE(reading.table);
    using Kind = DSSourceColumn::Kind;
    constexpr unsigned undated = DSSourceColumn::UndatedNumbers, dated = DSSourceColumn::DatedNumbers,
                       clocks = DSSourceColumn::ClockNumbers, mixed = DSSourceColumn::MixedUnits;
    struct Expected
    {
        const char *column;
        Kind kind;
        int64_t unit;
        unsigned forms;
        size_t odd;           // the row (from 0) of the cell of another kind
        size_t blank;         // the row of the blank cell
        int timeOfDateTime;   // the row of a date-time kept as its time of day, or -1
        double secondsOfDay;  // that time of day's seconds since midnight
    };
    const Expected expected[] = {
        {"when", Kind::Time, ds_time_unit_second, undated | clocks | mixed, 1, 6, -1, 0},
        {"clock", Kind::TimeOfDay, ds_time_unit_second, undated | dated | clocks | mixed, 2, 7, 9,
         9 * 3600 + 26 * 60 + 53},
        {"clock_days", Kind::TimeOfDay, ds_time_unit_minute, undated | dated, 3, 8, -1, 0},
        {"clock_numbers", Kind::TimeOfDay, ds_time_unit_minute, undated | clocks, 4, 10, 11, 0},
    };
    for (const Expected &e : expected) {
        SCOPED_TRACE(e.column);
        DSColumn *column = ds_column_named(reading.table, e.column);
        const DSSourceColumn *c = reading.table->source().columnOf(column);
        ASSERT_TRUE(c);
        EXPECT_EQ(c->kind, e.kind);
        EXPECT_EQ(c->timeUnit, e.unit);
        EXPECT_EQ(c->forms, e.forms);
        const std::vector<double> held = valuesOf(column);
        ASSERT_EQ(held.size(), 23u);
        for (size_t r = 0; r < held.size(); ++r)
            EXPECT_EQ(std::isnan(held[r]), r == e.odd || r == e.blank) << "row " << r;
        if (e.timeOfDateTime >= 0) {
            EXPECT_EQ(held[size_t(e.timeOfDateTime)], e.secondsOfDay);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(OddTimes, OddTimesRecord, ::testing::ValuesIn(k_oddTimes), caseName);

// A record stored before records said what a workbook's column of dates
// or times of day held missing (version 2, which said only that it held a
// number cell missing) reads as though the cells held missing were of
// every kind readxl takes for a date: the time typed among dates and the
// date typed among times of day beside a date-time are NA in the R text,
// as the window holds them.
TEST(DateFormatsRTextOfAnOlderRecord, ReadsATimeAmongDatesAndADateAmongTimesOfDayAsMissing)
{
    DS_FIND_ORACLE(rscript, "Rscript");
    const QString file = dateFormatsFixture("odd_times.xlsx");
    const DSImportedTable reading = ds_import_one_table(file);
    ASSERT_TRUE(reading.table);
    const auto keyOf = [](quint64 serial) { return QCborValue(qint64(serial)); };
    QCborMap older = QCborValue::fromCbor(reading.table->source().stored(keyOf)).toMap();
    older[QStringLiteral("v")] = 2;
    // Nor did it keep the sheet's last record row, which came later.
    older.remove(QStringLiteral("last_row"));
    QCborArray columns;
    for (const QCborValue &value : older[QStringLiteral("columns")].toArray()) {
        // Version 2 said of such a column only that it held a number missing.
        QCborArray column = value.toArray();
        column[4] = column[4].toInteger() & ~qint64(DSSourceColumn::DatedNumbers | DSSourceColumn::ClockNumbers);
        columns.append(column);
    }
    older[QStringLiteral("columns")] = columns;
    const DSTableSource read =
        DSTableSource::fromStored(older.toCborValue().toCbor(), reading.table->sortedColumns().size(),
                                  [](const QCborValue &key) { return quint64(key.toInteger()); });
    ASSERT_EQ(read.standing, DSTableSource::Standing::Known) << read.damage.toStdString();
    const auto formsOf = [&](const char *name) {
        return read.columnOf(ds_column_named(reading.table, name))->forms;
    };
    constexpr unsigned held = DSSourceColumn::UndatedNumbers | DSSourceColumn::DatedNumbers | DSSourceColumn::ClockNumbers;
    EXPECT_EQ(formsOf("when"), DSSourceColumn::UndatedNumbers | DSSourceColumn::ClockNumbers | DSSourceColumn::MixedUnits);
    EXPECT_EQ(formsOf("clock"), held | DSSourceColumn::MixedUnits);
    EXPECT_EQ(formsOf("clock_days"), held);
    reading.table->setSource(read);
    expectRReadsAsTheWindow(rscript, reading.table, file,
                            [](DSColumn *c) { return c->name() == "when" || c->name() == "clock"; });
}

} // namespace
