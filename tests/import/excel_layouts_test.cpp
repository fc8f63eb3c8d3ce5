// Workbooks as people make them (fixtures/excel/layouts, written by
// make_layouts.py): titles above the header and records wider than it, a
// Mac workbook whose extension list repeats its properties, text in number
// and date columns, format codes with bracketed locale and currency tags,
// a styled empty block around the table, a date and a number in the header,
// packages that keep their parts outside "xl/", elements with a namespace
// prefix, part names in another case, escaped characters in texts, and a
// workbook of Excel 95. Each file imports through the dispatcher, as File >
// Import does, to the values fixed below; where R's readxl reads it, also
// to readxl's values cell by cell (run at test time, skipped without R).
#include "ImportTestSupport.h"
#include "tests/support/ds_oracles.h"

#include "import/DSDataImporterMultiple.h"
#include "model/DSDataTable.h"
#include "model/DSDurationFormatter.h"
#include "model/DSNumberFormatter.h"
#include "model/DSNumericDataColumn.h"
#include "model/DSTextDataColumn.h"
#include "model/DSTimeDataColumn.h"

#include <QDateTime>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

namespace excel_layouts {

const QString k_dir = QStringLiteral(OSTREL_TEST_SOURCE_DIR "/fixtures/excel/layouts/");

// Seconds since 2001-01-01 00:00 GMT of a day.
constexpr double day(int days) { return days * 86400.0; }

// What a column holds: numbers, times (seconds since 2001-01-01 GMT, at
// the interval the format shows), times of day (seconds since midnight)
// or texts; NaN and "" are missing.
struct Column
{
    enum Kind { Number, Time, Clock, Text };
    const char *name;
    Kind kind;
    std::vector<double> numbers = {};
    std::vector<std::string> texts = {};
    double interval = 0;  // of a time column
    int style = 0;        // of a numeric column, when not 0
};

struct Sheet
{
    const char *file;
    const char *sheet;
    std::vector<Column> columns;
};

// Every format tag's column, the same in the workbook openpyxl wrote and in
// LibreOffice's Excel 97 copy of it.
const std::vector<Column> k_tagColumns = {
    // 2020-03-01, 2021-12-31, 1999-01-15: "[$-409]" holds a "0", and made
    // these "$43,891.00".
    {"long date", Column::Time, {day(6999), day(7669), day(-717)}, {}, 86400},
    {"system date", Column::Time, {day(6999), day(-307), day(8566)}, {}, 86400},
    {"system time", Column::Clock, {30615, 86399, 1}},
    // 2020-03-01 08:30, 2010-07-04 17:45, 1990-01-01, to the minute.
    {"stamp", Column::Time, {day(6999) + 30600, day(3471) + 63900, day(-4018)}, {}, 60},
    // Euros keep their digits, but not the currency style (the user's own
    // currency); a dollar tag is a currency.
    {"euros", Column::Number, {1234.5, -0.25, 1e6}, {}, 0, 1},
    {"dollars", Column::Number, {99.99, 0, -12.5}, {}, 0, 2},
    // Milliseconds make no number of a time; the time is kept to the second.
    {"millis", Column::Time, {day(6999) + 30615, 0, day(5237) + 18305}, {}, 1},
    // A date and a number in the header name their columns as shown.
    {"2021-01-01", Column::Number, {1, 2, 3}},
    {"2020", Column::Text, {}, {"a", "b", "c"}},
};

// A title and a subtitle above the header; the records reach two columns
// past it, which stay as unnamed columns.
const std::vector<Column> k_titledColumns = {
    {"region", Column::Text, {}, {"north", "south", "east"}},
    {"q1", Column::Number, {1.5, 4, 7}},
    {"q2", Column::Number, {2, NAN, 8.5}},
    {"q3", Column::Number, {3.25, 6, NAN}},
    {"", Column::Text, {}, {"late note", "", ""}},
    {"", Column::Number, {NAN, 8, NAN}},
};

// Text in number and date columns: a text that is a whole value of the
// column's kind is read, any other is missing. A day fraction a hair short
// of 8:30 stays as it is (it shows as 8:30:00).
const std::vector<Column> k_textCellColumns = {
    {"weight", Column::Number, {2.5, NAN, 12, 7, NAN}},
    {"day", Column::Time, {0, day(1), NAN, day(6998), day(-366) + 30600}},
    {"span", Column::Number, {0.35416666666666 * 86400, 1.5 * 86400, 0.5 * 86400, 0.3541666655092592 * 86400, NAN}},
};

// A date among numbers, and a number and TRUE among dates, are missing:
// never the date's serial day, never a day of 1900 (the notes name them).
// 2021-01-05 is day 7309 after 2001-01-01.
const std::vector<Column> k_mixedColumns = {
    {"amount", Column::Number, {1.5, NAN, 2.25, 3, 4}},
    {"day", Column::Time, {day(7309), day(7310), NAN, day(7312), NAN}, {}, 86400},
};

// A one-name header over records of two: the name is a title, the records'
// first row the header (the notes say so).
const std::vector<Column> k_pairColumns = {
    {"x", Column::Text, {}, {"z", "u"}},
    {"y", Column::Text, {}, {"w", "v"}},
};

const Sheet k_sheets[] = {
    {"mixed_kinds.xlsx", "Mixed", k_mixedColumns},
    {"mixed_kinds.xls", "Mixed", k_mixedColumns},
    // Each under the other's extension, read by what it holds.
    {"misnamed.xlsx", "Mixed", k_mixedColumns},
    {"misnamed.xls", "Mixed", k_mixedColumns},
    {"label_pairs.xlsx", "Pairs", k_pairColumns},
    {"label_pairs.xls", "Pairs", k_pairColumns},
    {"title_row.xlsx", "Titled", k_titledColumns},
    {"title_row.xls", "Titled", k_titledColumns},
    // A 1904 workbook whose extension list names workbookPr again.
    {"mac1904.xlsx",
     "Mac",
     {{"when", Column::Time, {604713600, -31708800, 730900800}, {}, 60}, {"n", Column::Number, {1, 2, 3}}}},
    {"text_cells.xlsx", "Cells", k_textCellColumns},
    {"text_cells.xls", "Cells", k_textCellColumns},
    {"tags.xlsx", "Tags", k_tagColumns},
    {"tags.xls", "Tags", k_tagColumns},
    // Parts at the package's root and in folders of their own, reached
    // only through the relationships.
    {"root_parts.xlsx",
     "First",
     {{"city", Column::Text, {}, {"Oslo", "Lima"}},
      {"day", Column::Time, {day(6999), day(7669)}, {}, 86400},
      {"n", Column::Number, {1.5, -2}}}},
    {"root_parts.xlsx", "Second", {{"k", Column::Number, {7, 8}}}},
    // Every element prefixed "x:", as the .NET OpenXML SDK writes them.
    {"prefixed.xlsx",
     "Sdk",
     {{"name", Column::Text, {}, {"Ann", "Cy", "Bo"}},
      {"when", Column::Time, {day(6999) + 30600, day(7305) + 64800, NAN}, {}, 60},
      {"amount", Column::Number, {10.25, -3, 0.5}}}},
    // Part names in another case than their relationships', and escapes.
    {"case_names.xlsx",
     "Cases",
     {{"note", Column::Text, {}, {"line one\r\nline two", "keep_x000D_literal", "plain"}},
      {"code", Column::Text, {}, {"a\tb", "r\r\nn", "3"}}}},
};

class ExcelLayoutTest : public ::testing::Test
{
protected:
    void SetUp() override { ds_import_test_model(); }

    // The file's tables by sheet name, imported as File > Import does.
    std::map<QString, DSDataTable *> import(const char *file)
    {
        run = std::make_unique<ImportRun>(std::make_shared<DSDataImporterMultiple>(
            QList<QUrl>{QUrl::fromLocalFile(k_dir + QString::fromUtf8(file))}));
        run->run();
        std::map<QString, DSDataTable *> tables;
        for (DSDataTable *table : run->tables())
            tables[table->name()] = table;
        return tables;
    }

    std::unique_ptr<ImportRun> run;
};

void expectColumn(DSColumn *column, const Column &expected, const std::string &where)
{
    ASSERT_NE(column, nullptr) << where;
    EXPECT_EQ(column->name(), QString::fromUtf8(expected.name)) << where;
    switch (expected.kind) {
    case Column::Number: {
        auto *numeric = ds_object_cast<DSNumericDataColumn>(column);
        ASSERT_NE(numeric, nullptr) << where;
        EXPECT_TRUE(ds_same_values(ds_column_values(numeric), expected.numbers)) << where;
        if (expected.style) {
            EXPECT_EQ(numeric->number_formatter()->number_style(), expected.style) << where;
        }
        break;
    }
    case Column::Time:
    case Column::Clock: {
        auto *time = ds_object_cast<DSTimeDataColumn>(column);
        ASSERT_NE(time, nullptr) << where;
        EXPECT_EQ(time->isTimeOfDay(), expected.kind == Column::Clock) << where;
        EXPECT_TRUE(ds_same_values(ds_time_values(time), expected.numbers)) << where;
        if (expected.interval) {
            for (double interval : ds_time_intervals(time))
                EXPECT_TRUE(interval == expected.interval || interval == 0) << where << " interval " << interval;
        }
        break;
    }
    case Column::Text: {
        auto *text = ds_object_cast<DSTextDataColumn>(column);
        ASSERT_NE(text, nullptr) << where;
        EXPECT_EQ(ds_text_values(text), expected.texts) << where;
        break;
    }
    }
}

TEST_F(ExcelLayoutTest, ImportToTheirValues)
{
    for (const Sheet &sheet : k_sheets) {
        const std::map<QString, DSDataTable *> tables = import(sheet.file);
        const std::string where = std::string(sheet.file) + " " + sheet.sheet;
        ASSERT_TRUE(tables.count(QString::fromUtf8(sheet.sheet))) << where << ": " << run->errorText().toStdString();
        DSDataTable *table = tables.at(QString::fromUtf8(sheet.sheet));
        const QList<DSColumn *> columns = table->sortedColumns();
        ASSERT_EQ(columns.size(), qsizetype(sheet.columns.size())) << where;
        const Column &first = sheet.columns.front();
        EXPECT_EQ(table->num_records(), qint64(first.kind == Column::Text ? first.texts.size() : first.numbers.size()))
            << where;
        for (size_t i = 0; i < sheet.columns.size(); ++i)
            expectColumn(columns[qsizetype(i)], sheet.columns[i], where + " column " + std::to_string(i));
    }
}

// A [h]:mm:ss cell a hair short of its second shows the second it rounds
// to, as the spreadsheet that wrote it shows it, never a 60th second; in
// the workbook and in its Excel 97 copy alike.
TEST_F(ExcelLayoutTest, DurationsShowWholeSeconds)
{
    for (const char *file : {"text_cells.xlsx", "text_cells.xls"}) {
        const std::map<QString, DSDataTable *> tables = import(file);
        ASSERT_TRUE(tables.count(QStringLiteral("Cells"))) << file << ": " << run->errorText().toStdString();
        auto *span = ds_object_cast<DSNumericDataColumn>(ds_column_named(tables.at(QStringLiteral("Cells")), "span"));
        ASSERT_NE(span, nullptr) << file;
        ASSERT_TRUE(span->isDuration()) << file;
        const std::unique_ptr<DSDurationFormatter> formatter = span->NSNumberFormatter();
        ASSERT_NE(formatter, nullptr) << file;
        QStringList shown;
        for (double seconds : ds_column_values(span))
            shown << (std::isnan(seconds) ? QString() : formatter->stringFromNumber(seconds));
        EXPECT_EQ(shown, (QStringList{"8:30:00", "36:00:00", "12:00:00", "8:30:00", QString()})) << file;
    }
}

// What the import's notes say of cells of another kind than their column's,
// of titles above the header, of a sheet of a header alone, and of a
// workbook under the other format's extension.
TEST_F(ExcelLayoutTest, NotesNameWhatWasNotReadAsItStands)
{
    const struct
    {
        const char *file;
        std::vector<QString> notes;
    } cases[] = {
        {"mixed_kinds.xlsx",
         {"“mixed_kinds.xlsx”, sheet “Mixed”, column “amount”: 1 cell holds a date, not a number (the first, "
          "“2021-03-03”, in A3); it is missing.",
          "“mixed_kinds.xlsx”, sheet “Mixed”, column “day”: 1 cell holds TRUE or FALSE, not a date or time (the first, "
          "“TRUE”, in B6); it is missing.",
          "“mixed_kinds.xlsx”, sheet “Mixed”, column “day”: 1 cell holds a number, not a date or time (the first, "
          "“42”, in B4); it is missing."}},
        {"misnamed.xls",
         {"“misnamed.xls”, sheet “Mixed”, column “amount”: 1 cell holds a date, not a number (the first, "
          "“2021-03-03”, in A3); it is missing.",
          "“misnamed.xls”, sheet “Mixed”, column “day”: 1 cell holds TRUE or FALSE, not a date or time (the first, "
          "“TRUE”, in B6); it is missing.",
          "“misnamed.xls”, sheet “Mixed”, column “day”: 1 cell holds a number, not a date or time (the first, "
          "“42”, in B4); it is missing.",
          "“misnamed.xls” is an Excel 2007 workbook (.xlsx) under another extension; it was read as one."}},
        {"label_pairs.xlsx",
         {"“label_pairs.xlsx”, sheet “Pairs”: 1 row above the header (row 2) is read as a title, not as column names "
          "or records (the first, “label”, in A1).",
          "“label_pairs.xlsx”, sheet “HeaderOnly” names its columns (“only”, “names”) but holds no records; it was "
          "not imported."}},
        {"title_row.xlsx",
         {"“title_row.xlsx”, sheet “Titled”: 2 rows above the header (row 4) are read as titles, not as column names "
          "or records (the first, “Quarterly sales by region”, in A1)."}},
    };
    for (const auto &c : cases) {
        import(c.file);
        EXPECT_EQ(std::vector<QString>(run->importer->asyncNotes().begin(), run->importer->asyncNotes().end()), c.notes)
            << c.file;
        // The Excel 97 copies say the same of their cells.
        const QString copy = QString::fromUtf8(c.file).replace(QStringLiteral(".xlsx"), QStringLiteral(".xls"));
        if (copy == QString::fromUtf8(c.file) || copy == QStringLiteral("misnamed.xls"))
            continue;
        import(copy.toUtf8().constData());
        QStringList expected;
        for (const QString &note : c.notes)
            expected << QString(note).replace(QString::fromUtf8(c.file), copy);
        EXPECT_EQ(run->importer->asyncNotes(), expected) << copy.toStdString();
    }
    // An Excel 97-2003 workbook named .xlsx says what it is too.
    import("misnamed.xlsx");
    EXPECT_TRUE(run->importer->asyncNotes().contains(
        "“misnamed.xlsx” is an Excel 97-2003 workbook (.xls) under another extension; it was read as one."));
}

// A workbook of Excel 5.0/95 is refused with a message that says so.
TEST_F(ExcelLayoutTest, Excel95IsNamed)
{
    EXPECT_TRUE(import("excel95.xls").empty());
    EXPECT_EQ(run->errorText(), "1 “excel95.xls” was written by Excel 5.0/95, which is not supported.");
}

// readxl reads a duration as the date of its serial day count, counting
// serials below 61 a day later; the seconds it stands for.
double durationOfReadxlDate(double secondsSince2001)
{
    double serial = secondsSince2001 / 86400 + 36892;
    if (serial < 61)
        serial -= 1;
    return serial * 86400;
}

// A text cell (readxl reads its column as text) against ours of a number
// or time column: a text that is a whole number in a number column, or an
// ISO date in a date column, is that value; any other text is missing in
// ours, never the number it starts with.
void expectTextCell(DSColumn *column, size_t row, const QString &text, const std::string &where)
{
    bool isNumber = false;
    const double number = text.trimmed().toDouble(&isNumber);
    if (auto *numeric = ds_object_cast<DSNumericDataColumn>(column)) {
        const double ours = ds_column_values(numeric).at(row);
        if (isNumber)
            EXPECT_DOUBLE_EQ(ours, number) << where;
        else
            EXPECT_TRUE(std::isnan(ours)) << where << " holds " << ours << " for “" << text.toStdString() << "”";
    } else if (auto *time = ds_object_cast<DSTimeDataColumn>(column)) {
        const double ours = ds_time_values(time).at(row);
        QDateTime date = QDateTime::fromString(text, Qt::ISODate);
        if (!date.isValid())
            date = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd hh:mm"));
        date.setTimeSpec(Qt::UTC);
        const QDateTime epoch(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
        const double expected = date.isValid() ? double(epoch.secsTo(date)) : NAN;
        if (std::isnan(expected))
            EXPECT_TRUE(std::isnan(ours)) << where << " holds " << ours << " for “" << text.toStdString() << "”";
        else
            EXPECT_DOUBLE_EQ(ours, expected) << where;
    } else {
        ADD_FAILURE() << where << ": no column of a known kind";
    }
}

// readxl's reading of the files, cell by cell: numbers equal, times to the
// unit their format shows (a time of day as its seconds since midnight),
// texts equal, missing values missing. Sheets readxl cannot read (a part
// name in another case, a target with an escape) are left to the values
// fixed above.
TEST_F(ExcelLayoutTest, MatchesReadxl)
{
#ifdef __SANITIZE_THREAD__
    // The sanitizer cannot follow R's process out of a threaded one; the
    // plain and address builds compare with R.
    GTEST_SKIP() << "R is not run under the thread sanitizer";
#endif
    DS_FIND_ORACLE(rscript, "Rscript");
    QStringList files;
    for (const Sheet &sheet : k_sheets)
        if (!files.contains(QString::fromUtf8(sheet.file)))
            files.append(QString::fromUtf8(sheet.file));
    QTemporaryDir scratch;
    const QString out = scratch.filePath(QStringLiteral("readxl.csv"));
    QProcess r;
    r.start(rscript, QStringList{k_dir + "read_with_readxl.R", out, k_dir} + files);
    r.waitForFinished(120000);
    if (r.exitStatus() != QProcess::NormalExit || r.exitCode() != 0)
        DS_ORACLE_FAILED("R with readxl failed: " << r.readAllStandardError().toStdString());
    const std::vector<std::vector<std::string>> rows = ds_read_csv_fixture(out);
    int compared = 0;
    std::map<QString, std::map<QString, DSDataTable *>> imported;
    for (size_t i = 1; i < rows.size(); ++i) {
        QStringList f;
        for (const std::string &field : rows[i])
            f.append(QString::fromStdString(field));
        if (f.size() != 6 || f[4] == "unread")
            continue;
        if (!imported.count(f[0]))
            imported[f[0]] = import(f[0].toUtf8().constData());
        const std::string where = QString(f[0] + " " + f[1] + " column " + f[2] + " row " + f[3]).toStdString();
        ASSERT_TRUE(imported[f[0]].count(f[1])) << where;
        DSDataTable *table = imported[f[0]][f[1]];
        ASSERT_LT(f[2].toInt(), table->sortedColumns().size()) << where;
        DSColumn *column = table->sortedColumns()[f[2].toInt()];
        const size_t row = size_t(f[3].toInt());
        const double oracle = f[5].toDouble();
        if (f[4] == "text" && !ds_object_cast<DSTextDataColumn>(column)) {
            expectTextCell(column, row, f[5], where);
        } else if (auto *text = ds_object_cast<DSTextDataColumn>(column)) {
            EXPECT_EQ(ds_text_values(text).at(row), f[5].toStdString()) << where;
        } else if (auto *numeric = ds_object_cast<DSNumericDataColumn>(column)) {
            const double ours = ds_column_values(numeric).at(row);
            // A date among numbers is missing, and named; readxl reads a
            // duration as a date.
            if (f[4] == "empty" || (f[4] == "date" && !numeric->isDuration()))
                EXPECT_TRUE(std::isnan(ours)) << where;
            else if (numeric->isDuration())  // readxl's date of the serial, to its precision
                EXPECT_NEAR(ours, durationOfReadxlDate(oracle), 1e-3) << where;
            else
                EXPECT_DOUBLE_EQ(ours, oracle) << where << " " << f[4].toStdString();
        } else if (auto *time = ds_object_cast<DSTimeDataColumn>(column)) {
            const double ours = ds_time_values(time).at(row);
            if (f[4] == "empty" || f[4] == "number") {  // a number among dates is missing, and named
                EXPECT_TRUE(std::isnan(ours)) << where;
            } else {
                EXPECT_EQ(f[4], "date") << where;
                const double interval = time->isTimeOfDay() ? 1 : ds_time_intervals(time).at(row);
                const double expected = time->isTimeOfDay() ? std::fmod(std::fmod(oracle, 86400) + 86400, 86400)
                                                             : std::floor(oracle / interval) * interval;
                EXPECT_NEAR(ours, expected, 1e-6) << where;
            }
        } else {
            ADD_FAILURE() << where << ": no column of a known kind";
        }
        ++compared;
    }
    // Both tag workbooks whole, the three packages readxl reads, the
    // title, 1904 and text-cell workbooks, the mixed ones and the pairs
    // (readxl goes by the extension, and reads neither misnamed file).
    EXPECT_GE(compared, 2 * 27 + 6 + 9 + 2 * 18 + 6 + 2 * 15 + 2 * 10 + 2 * 4);
}

} // namespace excel_layouts
