// One table of date texts (fixtures/dates, make_impossible_dates.sh):
// impossible days and months, 29 February in leap years and in others
// (1900 and 2100 are none, 1600 and 2000 are), with and without a time of
// day, in the ISO and M/D/Y forms, through every reader that reads dates
// from text: a CSV written by R, the same column as a DATE column of a
// SQLite table, and as text cells of a date column of an .xlsx and an .xls
// workbook. A text that names a day its month does not have is missing,
// never the day the calendar would carry it over to, and the notes count
// such cells per column with the first and its cell, as they count the
// other texts that are no date; every real day reads as R reads it. The
// R text that re-reads the CSV, run as pasted, reads each cell as the
// window does.
#include "ImportTestSupport.h"

#include "import/DSDataImporterMultiple.h"
#include "model/DSDataTable.h"
#include "model/DSTimeDataColumn.h"
#include "model/ds_time_units.h"
#include "stats/DSCommandTable.h"
#include "stats/ds_command_syntax.h"
#include "tests/support/ds_oracles.h"

#include <QDate>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

namespace {

// A row of R's reading of the column (impossible_dates_expected.csv).
struct ExpectedDate
{
    std::string text;
    double seconds;  // since 2001-01-01 GMT; NaN for a day that does not exist
    double interval; // of the finest field written
};

std::vector<ExpectedDate> expectedDates()
{
    std::vector<ExpectedDate> dates;
    const auto rows = ds_read_csv_fixture(ds_import_fixture(QStringLiteral("dates/impossible_dates_expected.csv")));
    for (size_t r = 1; r < rows.size(); ++r) {
        const std::vector<std::string> &row = rows[r];
        dates.push_back({row.at(0), row.at(1) == "NA" ? NAN : std::stod(row.at(1)), std::stod(row.at(2))});
    }
    return dates;
}

// The one column "when" of the one table of the file, imported by the
// importer of its extension, and the import's notes.
struct Reading
{
    std::unique_ptr<ImportRun> run;
    DSDataTable *table = nullptr;
    DSTimeDataColumn *when = nullptr;
};

Reading importDates(const QString &path)
{
    ds_import_test_model();
    Reading reading;
    const QUrl url = QUrl::fromLocalFile(path);
    reading.run = std::make_unique<ImportRun>(std::make_shared<DSDataImporterMultiple>(QList<QUrl>{url}));
    reading.run->run();
    const QList<DSDataTable *> tables = reading.run->tables();
    EXPECT_EQ(tables.size(), 1) << reading.run->errorText().toStdString();
    if (tables.size() == 1) {
        reading.table = tables[0];
        reading.when = ds_object_cast<DSTimeDataColumn>(ds_column_named(tables[0], "when"));
    }
    return reading;
}

QString datesFixture(const char *file)
{
    return ds_import_fixture(QStringLiteral("dates/") + QString::fromUtf8(file));
}

// Expects the R text of the table read from the file, run as pasted in a
// fresh folder holding only it, to read each cell of "when" as the window
// holds it: NA for each missing one, else the same second. texts name the
// rows in a failure.
void expectRReadsAsTheWindow(const QString &rscript, const Reading &reading, const QString &file,
                             const std::vector<std::string> &texts)
{
    const DSCommandTable read(reading.table);
    // Each row's number beside its seconds: a row of NA alone would be a
    // blank line.
    const QString when = read.name(QStringLiteral("when"), ds_syntax_r);
    const QStringList columns{QStringLiteral("row = seq_along(%1)").arg(when),
                              QStringLiteral("s = as.numeric(%1) - 978307200").arg(when)};
    QString failure;
    const std::vector<QStringList> lines = ds_run_text_writing(rscript, ds_syntax_r, read.preamble(ds_syntax_r),
                                                               columns, file, QFileInfo(file).fileName(), &failure);
    if (lines.empty())
        DS_ORACLE_FAILED(failure.toStdString());
    const std::vector<double> values = ds_time_values(reading.when);
    ASSERT_EQ(lines.size(), values.size());
    ASSERT_EQ(texts.size(), values.size());
    int wrong = 0;
    for (size_t r = 0; r < values.size() && wrong < 20; ++r) {
        const QString cell = lines[r].value(1);
        const bool same = lines[r].value(0) == QString::number(r + 1) &&
                          (std::isnan(values[r]) ? cell.isEmpty() : cell.toDouble() == values[r]);
        if (!same) {
            ADD_FAILURE() << texts[r] << ": R read " << lines[r].join(u' ').toStdString() << ", the window "
                          << ds_iso_time_string(values[r], 1).toStdString();
            ++wrong;
        }
    }
}

// Each reader: the file, and its note on the cells that are no date (the
// first, "2023-02-29", is the second record: row 2 of the table, cell A3
// of the sheet, under its header).
struct Reader
{
    const char *file;
    const char *note;
};

const Reader k_readers[] = {
    {"impossible_dates.csv", "“impossible_dates.csv”, column “when”: 16 cells hold text that is not a date or time "
                             "(the first, “2023-02-29”, in row 2); they are missing."},
    {"impossible_dates.sqlite", "“impossible_dates.sqlite”, table “dates”, column “when”: 16 cells hold text that is "
                                "not a date or time (the first, “2023-02-29”, in row 2); they are missing."},
    {"impossible_dates.xlsx", "“impossible_dates.xlsx”, sheet “dates”, column “when”: 16 cells hold text that is not "
                              "a date or time (the first, “2023-02-29”, in A3); they are missing."},
    {"impossible_dates.xls", "“impossible_dates.xls”, sheet “dates”, column “when”: 16 cells hold text that is not a "
                             "date or time (the first, “2023-02-29”, in A3); they are missing."},
};

void PrintTo(const Reader &reader, std::ostream *out)
{
    *out << reader.file;
}

class ImpossibleDates : public ::testing::TestWithParam<Reader>
{
};

TEST_P(ImpossibleDates, AreMissingAndCountedEveryRealDayReadsAsR)
{
    const std::vector<ExpectedDate> expected = expectedDates();
    ASSERT_EQ(expected.size(), 348u);
    const Reading reading = importDates(datesFixture(GetParam().file));
    ASSERT_TRUE(reading.when);
    const std::vector<double> values = ds_time_values(reading.when);
    const std::vector<double> intervals = ds_time_intervals(reading.when);
    ASSERT_EQ(values.size(), expected.size());
    for (size_t r = 0; r < expected.size(); ++r) {
        SCOPED_TRACE(expected[r].text);
        if (std::isnan(expected[r].seconds)) {
            EXPECT_TRUE(std::isnan(values[r])) << "read as " << ds_iso_time_string(values[r], 1).toStdString();
        } else {
            EXPECT_EQ(values[r], expected[r].seconds);
            EXPECT_EQ(intervals[r], expected[r].interval);
        }
    }
    EXPECT_EQ(reading.run->importer->asyncNotes(), QStringList{QString::fromUtf8(GetParam().note)});
}

INSTANTIATE_TEST_SUITE_P(Readers, ImpossibleDates, ::testing::ValuesIn(k_readers),
                         [](const ::testing::TestParamInfo<Reader> &info) {
                             return ds_case_name_of_file(info.param.file);
                         });

// The R text of the table of each file that R reads (the CSV, and the
// workbooks whose date column holds the cases as text cells among its date
// cells), run as pasted in a fresh folder holding only the file, reads each
// cell as the window holds it: NA for every day that does not exist, and
// each real day, in every form the window reads (two-digit years, a
// 12-hour clock, a zone), at the same second.
class ImpossibleDatesRText : public ::testing::TestWithParam<const char *>
{
};

TEST_P(ImpossibleDatesRText, ReadsEachCellAsTheWindow)
{
    DS_FIND_ORACLE(rscript, "Rscript");
    const Reading reading = importDates(datesFixture(GetParam()));
    ASSERT_TRUE(reading.when);
    std::vector<std::string> texts;
    for (const ExpectedDate &date : expectedDates())
        texts.push_back(date.text);
    expectRReadsAsTheWindow(rscript, reading, datesFixture(GetParam()), texts);
}

INSTANTIATE_TEST_SUITE_P(Files, ImpossibleDatesRText,
                         ::testing::Values("impossible_dates.csv", "impossible_dates.xlsx", "impossible_dates.xls"),
                         [](const ::testing::TestParamInfo<const char *> &info) {
                             return ds_case_name_of_file(info.param);
                         });

// The same R text on a CSV of the 7,500 dates of the parsers' table of
// random texts (model/util/fixtures/make_dates.py: every form the reader
// takes, M/D/YY, AM and PM in their spellings, "T" and "Z"), which the
// window reads as Python's datetime does.
TEST(DateTextsRText, RandomDatesOfEveryFormReadAsTheWindow)
{
    DS_FIND_ORACLE(rscript, "Rscript");
    const auto rows = ds_read_csv_fixture(QStringLiteral(OSTREL_TEST_SOURCE_DIR "/../model/util/fixtures/dates.csv"));
    std::vector<std::string> texts;
    std::vector<double> python;
    QByteArray csv = "when\n";
    for (size_t r = 1; r < rows.size(); ++r)
        if (rows[r].at(0) == "date") {
            texts.push_back(rows[r].at(1));
            python.push_back(std::stod(rows[r].at(2)));
            csv += QByteArray::fromStdString(rows[r].at(1)) + '\n';
        }
    ASSERT_EQ(texts.size(), 7500u);
    ImportFiles files;
    const QString file = files.write(QStringLiteral("dates.csv"), csv).toLocalFile();
    const Reading reading = importDates(file);
    ASSERT_TRUE(reading.when);
    EXPECT_TRUE(ds_same_values(ds_time_values(reading.when), python));
    expectRReadsAsTheWindow(rscript, reading, file, texts);
}

// The same R text on date texts beside the forms the window reads, and a
// few of those forms with a time of day in its rarer spellings, among
// plain days: a time that is no time ("1:05PM", "24:00", "12:60", "1:5"),
// more after a time, a 12-hour time after "T" or before a zone, a zone out
// of range, a year out of range. strptime stops where its format does, so
// each was read as a date or a time, where the window holds it missing
// ("2024-01-01 1:05:30.5 PM" was 01:05:30).
TEST(DateTextsRText, TextsBesideTheFormsReadAsTheWindow)
{
    DS_FIND_ORACLE(rscript, "Rscript");
    std::vector<std::string> texts{"2024-01-01 1:05PM", "2024-01-01 24:00", "2024-01-01 12:60", "1/2/2024 1:5",
                                   "2024-01-01 1:05 pm", "2024-01-01 13:00 PM", "2024-01-01 10:15:30.1234567890",
                                   "2024-01-01 7:05 xyz", "1/2/2024T10:00", "2024-01-01T1:05 PM",
                                   "2024-01-01 1:05 PM+01:00", "2024-01-01 10:00 +01:00", "2024-01-01T10:00+24:00",
                                   "2024-01-01T10:00+05:", "0999-01-01", "3000-01-01", "1/2/024",
                                   "2024-01-01 1:05:30.5 PM", "2024-01-01 10:15:30.25", "2024-01-01 10:00-0530",
                                   "2024-01-01T10:00:00.5Z", "1/2/24 12:30 a.m.", "2024-1-5  7:05"};
    for (int day = 0; day < 400; ++day)
        texts.push_back(QDate(2020, 1, 1).addDays(day).toString(Qt::ISODate).toStdString());
    QByteArray csv = "when\n";
    for (const std::string &text : texts)
        csv += QByteArray::fromStdString(text) + '\n';
    ImportFiles files;
    const QString file = files.write(QStringLiteral("dates.csv"), csv).toLocalFile();
    const Reading reading = importDates(file);
    ASSERT_TRUE(reading.when);
    expectRReadsAsTheWindow(rscript, reading, file, texts);
}

} // namespace
