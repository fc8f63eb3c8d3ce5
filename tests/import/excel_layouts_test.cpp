// Workbooks as people make them (fixtures/excel/layouts, written by
// make_layouts.py): titles above the header and records wider than it,
// titles and a header that hold error cells (make_error_titles.py), a
// Mac workbook whose extension list repeats its properties, text in number
// and date columns, format codes with bracketed locale and currency tags,
// a styled empty block around the table, a date and a number in the header,
// packages that keep their parts outside "xl/", elements with a namespace
// prefix, part names in another case, escaped characters in texts, and a
// workbook of Excel 95 and one saved with a password (make_encrypted.py);
// long identifiers among texts and date-times among times of day
// (make_long_ids_and_clocks.py); and missing values typed as words
// (fixtures/make_missing_words.py). Each file imports through the
// dispatcher, as File > Import does, to the values fixed below; where R's
// readxl reads it, also to readxl's values cell by cell (run at test time,
// skipped without R).
#include "ImportTestSupport.h"
#include "tests/support/ds_oracles.h"

#include "import/DSColumnCensus.h"
#include "import/DSDataImporterMultiple.h"
#include "model/DSDataTable.h"
#include "model/DSDurationFormatter.h"
#include "model/DSNumberFormatter.h"
#include "model/DSNumericDataColumn.h"
#include "model/DSTextDataColumn.h"
#include "model/DSTimeDataColumn.h"

#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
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

// Text in number and date columns, few among 65 records: a text that is a
// whole value of the column's kind is read, any other is missing, as is a
// date among numbers (never its serial day) and TRUE among dates (never a
// day of 1900). A day fraction a hair short of 8:30 stays as it is (it
// shows as 8:30:00).
std::vector<Column> textCellColumns()
{
    std::vector<Column> columns = {
        {"weight", Column::Number, {2.5, NAN, 12, 7, NAN}},
        {"day", Column::Time, {0, day(1), NAN, day(6998), day(-366) + 30600}},
        {"span", Column::Number, {0.35416666666666 * 86400, 1.5 * 86400, 0.5 * 86400, 0.3541666655092592 * 86400, NAN}},
    };
    // 2021-01-01 is day 7305 after 2001-01-01.
    for (int k = 0; k < 60; ++k) {
        columns[0].numbers.push_back(k == 20 ? NAN : 10 + k * 0.25);
        columns[1].numbers.push_back(k == 30 ? NAN : day(7305 + k));
        columns[2].numbers.push_back(NAN);
    }
    return columns;
}
const std::vector<Column> k_textCellColumns = textCellColumns();

// A date among four numbers, and a number and TRUE among three dates, are
// more than 1 in 20 of their columns' cells: the columns are text, each
// cell as the sheet shows it (a date as its day, never its serial day).
const std::vector<Column> k_mixedColumns = {
    {"amount", Column::Text, {}, {"1.5", "2021-03-03", "2.25", "3", "4"}},
    {"day", Column::Text, {}, {"2021-01-05", "2021-01-06", "42", "2021-01-08", "TRUE"}},
};

// An error cell alone above a title, and a header whose second name is an
// error cell: both rows above the header are titles, and the error names
// its column as the sheet shows it, in the workbook and in its Excel 97
// copy alike.
const std::vector<Column> k_errorTitleColumns = {
    {"name", Column::Text, {}, {"a", "b", "c"}},
    {"#N/A", Column::Number, {1.5, 2, -3}},
};

// A one-name header over records of two: the name is a title, the records'
// first row the header (the notes say so).
const std::vector<Column> k_pairColumns = {
    {"x", Column::Text, {}, {"z", "u"}},
    {"y", Column::Text, {}, {"w", "v"}},
};

// Times of day shown "hh:mm" (k:7k minutes past k), a date-time among them
// with its date hidden by the format (A5, 2021-03-03 10:00) and one shown
// with its date (A9, 2021-03-04 11:30): the column keeps their times of
// day, as the sheet shows the first, and the notes name them.
std::vector<Column> clockColumns()
{
    std::vector<Column> columns = {{"clock", Column::Clock}, {"y", Column::Number}};
    for (int k = 0; k < 24; ++k) {
        columns[0].numbers.push_back(k == 3 ? 10 * 3600 : k == 7 ? 11.5 * 3600 : k * 3600 + (7 * k) % 60 * 60);
        columns[1].numbers.push_back(k * 1.5);
    }
    return columns;
}
const std::vector<Column> k_clockColumns = clockColumns();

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
    {"error_titles.xlsx", "Titled", k_errorTitleColumns},
    {"error_titles.xls", "Titled", k_errorTitleColumns},
    // A 1904 workbook whose extension list names workbookPr again.
    {"mac1904.xlsx",
     "Mac",
     {{"when", Column::Time, {604713600, -31708800, 730900800}, {}, 60}, {"n", Column::Number, {1, 2, 3}}}},
    {"text_cells.xlsx", "Cells", k_textCellColumns},
    {"text_cells.xls", "Cells", k_textCellColumns},
    {"clock_dates.xlsx", "Clock", k_clockColumns},
    {"clock_dates.xls", "Clock", k_clockColumns},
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
        EXPECT_EQ(shown.mid(0, 5), (QStringList{"8:30:00", "36:00:00", "12:00:00", "8:30:00", QString()})) << file;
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
        {"text_cells.xlsx",
         {"“text_cells.xlsx”, sheet “Cells”, column “weight”: 1 cell holds a date, not a number (the first, "
          "“2021-03-03”, in A27); it is missing.",
          "“text_cells.xlsx”, sheet “Cells”, column “weight”: 2 cells hold text that is not a number (the first, "
          "“3 kg”, in A3); they are missing.",
          "“text_cells.xlsx”, sheet “Cells”, column “day”: 1 cell holds TRUE or FALSE, not a date or time (the "
          "first, “TRUE”, in B37); it is missing.",
          "“text_cells.xlsx”, sheet “Cells”, column “day”: 1 cell holds text that is not a date or time (the first, "
          "“12”, in B4); it is missing."}},
        {"mixed_kinds.xlsx",
         {"“mixed_kinds.xlsx”, sheet “Mixed”, column “amount” is read as text: 1 of its 5 filled cells are not "
          "numbers (the first, “2021-03-03”, in A3).",
          "“mixed_kinds.xlsx”, sheet “Mixed”, column “day” is read as text: 2 of its 5 filled cells are not dates or "
          "times (the first, “42”, in B4)."}},
        {"misnamed.xls",
         {"“misnamed.xls”, sheet “Mixed”, column “amount” is read as text: 1 of its 5 filled cells are not numbers "
          "(the first, “2021-03-03”, in A3).",
          "“misnamed.xls”, sheet “Mixed”, column “day” is read as text: 2 of its 5 filled cells are not dates or "
          "times (the first, “42”, in B4).",
          "“misnamed.xls” is an Excel 2007 workbook (.xlsx) under another extension; it was read as one."}},
        {"label_pairs.xlsx",
         {"“label_pairs.xlsx”, sheet “Pairs”: 1 row above the header (row 2) is read as a title, not as column names "
          "or records (the first, “label”, in A1).",
          "“label_pairs.xlsx”, sheet “HeaderOnly” names its columns (“only”, “names”) but holds no records; it was "
          "not imported."}},
        {"title_row.xlsx",
         {"“title_row.xlsx”, sheet “Titled”: 2 rows above the header (row 4) are read as titles, not as column names "
          "or records (the first, “Quarterly sales by region”, in A1)."}},
        {"error_titles.xlsx",
         {"“error_titles.xlsx”, sheet “Titled”: 2 rows above the header (row 3) are read as titles, not as column "
          "names or records (the first, “#N/A”, in A1)."}},
        {"clock_dates.xlsx",
         {"“clock_dates.xlsx”, sheet “Clock”, column “clock”: 2 cells hold a date with a time of day, of which the "
          "time of day alone is kept (the first, “2021-03-03T10:00”, in A5)."}},
        {"long_ids.xlsx",
         {"“long_ids.xlsx”, sheet “Ids”, column “id” is read as text: 4 of its 12 filled cells are not numbers (the "
          "first, “A-17”, in A3)."}},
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

// Error cells are missing values in every column, whatever their error
// value (make_error_cells.py): those of recent Excel (#SPILL!, #CALC!,
// #BLOCKED! ...) among numbers leave the column numbers, a #VALUE! among
// texts is no text, and a column of errors alone is a numeric one, all
// missing; the notes name each column's errors, the first and where it
// stands. In Excel 97 (LibreOffice's copy, its formulas computed) the
// error codes read the same.
TEST_F(ExcelLayoutTest, ErrorCellsAreMissingAndNamed)
{
    const struct
    {
        const char *file;
        std::vector<Column> columns;
        QStringList notes;
    } cases[] = {
        {"error_cells.xlsx",
         {{"amount", Column::Number, {1.5, NAN, 2.5, NAN, 4, NAN, 5, 6, 7}},
          {"label", Column::Text, {}, {"a", "b", "", "d", "e", "f", "g", "h", "i"}},
          {"broken", Column::Number, std::vector<double>(9, NAN)}},
         {"“error_cells.xlsx”, sheet “Errors”, column “amount”: 3 cells hold an error value (the first, “#SPILL!”, in "
          "A3); they are missing.",
          "“error_cells.xlsx”, sheet “Errors”, column “label”: 1 cell holds an error value (the first, “#VALUE!”, in "
          "B4); it is missing.",
          "“error_cells.xlsx”, sheet “Errors”, column “broken”: 8 cells hold an error value (the first, “#REF!”, in "
          "C2); they are missing."}},
        {"error_cells.xls",
         {{"amount", Column::Number, {1.5, NAN, 2.5, NAN, 4, NAN, 5, NAN, 6, 7}}},
         {"“error_cells.xls”, sheet “Errors”, column “amount”: 4 cells hold an error value (the first, “#DIV/0!”, in "
          "A3); they are missing."}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        const auto tables = import(c.file);
        ASSERT_EQ(tables.size(), 1u) << run->errorText().toStdString();
        DSDataTable *table = tables.begin()->second;
        ASSERT_EQ(table->sortedColumns().size(), qsizetype(c.columns.size()));
        for (size_t i = 0; i < c.columns.size(); ++i)
            expectColumn(table->sortedColumns()[qsizetype(i)], c.columns[i], c.file);
        EXPECT_EQ(run->importer->asyncNotes(), c.notes);
    }
}

// Workbooks that cannot be read are refused with a message that says why:
// one of Excel 5.0/95; one saved with a password (make_encrypted.py), under
// its own extension or the other one, never taken for a misnamed workbook.
TEST_F(ExcelLayoutTest, WorkbooksThatCannotBeReadSayWhy)
{
    QTemporaryDir copies;
    ASSERT_TRUE(QFile::copy(k_dir + QStringLiteral("encrypted.xlsx"), copies.filePath(QStringLiteral("encrypted.xls"))));
    const auto password = [](const char *file) {
        return QStringLiteral("1 “%1” is protected by a password, and this program cannot read an encrypted file. Open "
                              "it in Excel or LibreOffice, save a copy without the password, and import that copy.")
            .arg(QLatin1String(file));
    };
    const struct
    {
        QString path;
        QString error;
    } cases[] = {
        {k_dir + QStringLiteral("excel95.xls"),
         QStringLiteral("1 “excel95.xls” was written by Excel 5.0/95, which is not supported.")},
        {k_dir + QStringLiteral("encrypted.xlsx"), password("encrypted.xlsx")},
        {copies.filePath(QStringLiteral("encrypted.xls")), password("encrypted.xls")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        run = std::make_unique<ImportRun>(
            std::make_shared<DSDataImporterMultiple>(QList<QUrl>{QUrl::fromLocalFile(c.path)}));
        run->run();
        EXPECT_TRUE(run->tables().isEmpty());
        EXPECT_EQ(run->errorText(), c.error);
    }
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

// The spellings of a missing value, as fixtures/make_missing_words.py types
// them. Excel's error values are error cells there (openpyxl writes them
// so): missing, and named as error values.
const char *const k_words[] = {"NA",      "NaN",     "N/A",    "n/a",     "#N/A",    "#N/A N/A", "#NA",
                               "<NA>",    "NULL",    "null",   "None",    "-1.#IND", "-1.#QNAN", "1.#IND",
                               "1.#QNAN", "-",       "--",     ".",       "?",       "#VALUE!",  "#REF!",
                               "#NAME?",  "#DIV/0!", "#NULL!", "#NUM!"};
const struct
{
    const char *name;
    int count, firstRow;  // the sheet's row of the first
} k_places[] = {{"first", 1, 2}, {"2%", 1, 27}, {"10%", 5, 5}, {"60%", 30, 2}};

// The letters of a 0-based column (0 A, 26 AA).
QString letters(int column)
{
    QString name;
    for (int n = column + 1; n > 0; n = (n - 1) / 26)
        name.prepend(QChar(u'A' + (n - 1) % 26));
    return name;
}

// Missing values typed as words decide no column's kind: they are missing
// in number, date and time columns, named once a column in the notes, and
// kept as typed in a text column; only texts count towards the rule that
// makes a column text (more than 1 in 20 of its filled cells), wherever
// they stand, the first row too; a column of words alone is numbers, all
// missing. A column of texts after a first number is text, and a text
// column shows a date as its day, a number with every digit of its double
// (openpyxl writes 16 significant digits: the files hold 0.3 and
// 1.234567890123457e+16 for 0.30000000000000004 and 12345678901234567), a
// boolean as TRUE or FALSE. The same of the workbook and of its Excel 97
// copy.
TEST_F(ExcelLayoutTest, MissingWordsDecideNoKind)
{
    for (const char *file : {"missing_words.xlsx", "missing_words.xls"}) {
        const std::map<QString, DSDataTable *> tables = import(file);
        ASSERT_TRUE(tables.count(QStringLiteral("Words"))) << file << ": " << run->errorText().toStdString();
        DSDataTable *table = tables.at(QStringLiteral("Words"));
        EXPECT_EQ(table->num_records(), 50) << file;
        QStringList kinds, notes;
        const QString sheet = QStringLiteral("“%1”, sheet “Words”, column “").arg(QString::fromUtf8(file));
        int position = 0;
        // openpyxl writes Excel's error values as error cells: missing, and
        // named as such.
        const auto isErrorCell = [](const char *word) {
            return word[0] == '#' && std::strcmp(word, "#N/A N/A") != 0 && std::strcmp(word, "#NA") != 0;
        };
        for (const char *word : k_words)
            for (const auto &place : k_places) {
                if (isErrorCell(word))
                    notes << QStringLiteral("%1%2 %3”: %4 %5 an error value (the first, “%2”, in %6%7); %8 missing.")
                                 .arg(sheet, QString::fromUtf8(word), place.name)
                                 .arg(place.count)
                                 .arg(place.count == 1 ? "cell holds" : "cells hold", letters(position))
                                 .arg(place.firstRow)
                                 .arg(place.count == 1 ? "it is" : "they are");
                kinds << QStringLiteral("%1 %2 %3 DSNumericDataColumn").arg(position++).arg(word, place.name);
                const bool said = ds_missing_word(word, std::strlen(word)) > DSColumnCensus::k_nan && word[0] != '#';
                if (said || !std::strcmp(word, "#N/A N/A") || !std::strcmp(word, "#NA"))
                    notes << QStringLiteral("%1%2 %3”: %4 %5 written “%2” %6 missing.")
                                 .arg(sheet, QString::fromUtf8(word), place.name)
                                 .arg(place.count)
                                 .arg(place.count == 1 ? "cell" : "cells", place.count == 1 ? "is" : "are");
            }
        for (const char *kind : {"dates 10% DSTimeDataColumn", "clock 10% DSTimeDataColumn",
                                 "words only DSNumericDataColumn", "text first DSNumericDataColumn",
                                 "text 2% DSNumericDataColumn", "text 10% DSTextDataColumn", "text 60% DSTextDataColumn",
                                 "text among words DSNumericDataColumn", "answers DSTextDataColumn",
                                 "mostly text DSTextDataColumn", "shown DSTextDataColumn"})
            kinds << QString::number(position++) + ' ' + kind;
        EXPECT_EQ(ds_column_names(table), kinds) << file;
        // Read again, the columns of texts after a value first.
        const QStringList asText{
            sheet + "text 10%” is read as text: 5 of its 50 filled cells are not numbers (the first, “abc”, in " +
                letters(105) + "5).",
            sheet + "mostly text” is read as text: 30 of its 40 filled cells are not numbers (the first, “n.a. (1)”, "
                    "in " + letters(109) + "3).",
            sheet + "shown” is read as text: 48 of its 50 filled cells are not dates or times (the first, “t1”, in " +
                letters(110) + "3)."};
        notes = asText + notes;
        notes << sheet + "dates 10%”: 5 cells written “N/A” are missing."
              << sheet + "clock 10%”: 5 cells written “-” are missing."
              << sheet + "words only”: 17 cells written “N/A” and 17 written “?” are missing."
              << sheet + "text first”: 1 cell holds text that is not a number (the first, “abc”, in " + letters(103) +
                     "2); it is missing."
              << sheet + "text 2%”: 1 cell holds text that is not a number (the first, “abc”, in " + letters(104) +
                     "27); it is missing."
              << sheet + "text 60%” is read as text: 30 of its 50 filled cells are not numbers (the first, “abc”, in " +
                     letters(106) + "2)."
              << sheet + "text among words”: 30 cells written “N/A” are missing."
              << sheet + "text among words”: 1 cell holds text that is not a number (the first, “abc”, in " +
                     letters(107) + "9); it is missing.";
        const QStringList ours = run->importer->asyncNotes();
        EXPECT_EQ(ours.size(), notes.size()) << file;
        for (qsizetype i = 0; i < std::min(ours.size(), notes.size()); ++i)
            EXPECT_EQ(ours[i], notes[i]) << file << " note " << i;
        auto *shown = ds_object_cast<DSTextDataColumn>(ds_column_named(table, "shown"));
        ASSERT_NE(shown, nullptr) << file;
        const std::vector<std::string> texts = ds_text_values(shown);
        EXPECT_EQ(std::vector<std::string>({texts[0], texts[5], texts[10], texts[15], texts[20], texts[25], texts[30],
                                            texts[35], texts[36]}),
                  (std::vector<std::string>{"2007-01-01", "2020-02-29T08:30", "0.3", "1e+20", "TRUE", "FALSE",
                                            "1.234567890123457e+16", "-3.25", "t36"}))
            << file;
    }
}

// The significant digits a number's text writes: its mantissa's, without
// the zeros that lead or end them ("9007199254740994.0" 16, "1e-07" 1).
qsizetype significantDigits(QString text)
{
    text = text.section(QRegularExpression(QStringLiteral("[eE]")), 0, 0).remove(QRegularExpression(QStringLiteral("[-+.]")));
    const qsizetype first = text.indexOf(QRegularExpression(QStringLiteral("[1-9]")));
    const qsizetype last = text.lastIndexOf(QRegularExpression(QStringLiteral("[1-9]")));
    return first < 0 ? 0 : last - first + 1;
}

// A number cell in a column read as text is written with every digit its
// double needs to read back the same, and no more (long_ids.*,
// make_long_ids_and_clocks.py): a 16-digit identifier keeps its 16
// digits, never 15 of them, and 1e-7 is no 0.00000010000000000. Each text
// reads back bit for bit as the double the file holds (openpyxl's and
// xlrd's reading of the workbook and its copy), in as many significant
// digits as Python's shortest text of it; the texts stay as written.
TEST_F(ExcelLayoutTest, NumbersReadAsTextKeepEveryDigit)
{
    QFile values(k_dir + QStringLiteral("long_ids.values.json"));
    ASSERT_TRUE(values.open(QIODevice::ReadOnly));
    const QJsonObject files = QJsonDocument::fromJson(values.readAll()).object();
    ASSERT_EQ(files.size(), 2);
    for (auto file = files.begin(); file != files.end(); ++file) {
        SCOPED_TRACE(file.key().toStdString());
        const std::map<QString, DSDataTable *> tables = import(file.key().toUtf8().constData());
        ASSERT_TRUE(tables.count(QStringLiteral("Ids"))) << run->errorText().toStdString();
        auto *id = ds_object_cast<DSTextDataColumn>(ds_column_named(tables.at(QStringLiteral("Ids")), "id"));
        ASSERT_NE(id, nullptr);
        const std::vector<std::string> texts = ds_text_values(id);
        const QJsonArray cells = file.value().toArray();
        ASSERT_EQ(texts.size(), size_t(cells.size()));
        for (qsizetype i = 0; i < cells.size(); ++i) {
            const QJsonObject cell = cells[i].toObject();
            const QString ours = QString::fromStdString(texts[size_t(i)]);
            if (cell.contains(QStringLiteral("text"))) {
                EXPECT_EQ(ours, cell.value(QStringLiteral("text")).toString()) << i;
                continue;
            }
            const QString shortest = cell.value(QStringLiteral("repr")).toString();
            const double held = std::strtod(shortest.toLatin1().constData(), nullptr);
            EXPECT_EQ(std::bit_cast<uint64_t>(std::strtod(texts[size_t(i)].c_str(), nullptr)),
                      std::bit_cast<uint64_t>(held))
                << "“" << texts[size_t(i)] << "” for " << shortest.toStdString();
            EXPECT_EQ(significantDigits(ours), significantDigits(shortest))
                << "“" << texts[size_t(i)] << "” for " << shortest.toStdString();
        }
    }
}

// A time as seconds since 2001-01-01 GMT in ISO form, as a text column
// shows a date cell: its day alone at midnight, no seconds on the minute.
QString isoDate(double seconds)
{
    const QDateTime time = QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC).addSecs(qint64(seconds));
    return time.toString(std::fmod(seconds, 86400) == 0 ? QStringLiteral("yyyy-MM-dd")
                         : std::fmod(seconds, 60) == 0  ? QStringLiteral("yyyy-MM-ddTHH:mm")
                                                        : QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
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
    QStringList files{QStringLiteral("missing_words.xlsx"), QStringLiteral("missing_words.xls"),
                      QStringLiteral("long_ids.xlsx"), QStringLiteral("long_ids.xls")};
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
            // A column of text holds each cell as the sheet shows it: a
            // date as its day, a number as readxl's text of it, to its
            // digits, TRUE or FALSE as itself (readxl's text, or its 1 or
            // 0 where it reads the column as dates).
            const QString ours = QString::fromStdString(ds_text_values(text).at(row));
            // A missing-value word readxl was told of keeps its spelling.
            if (f[4] == "date")
                EXPECT_EQ(ours, isoDate(oracle)) << where;
            else if (f[4] == "number" && (ours == "TRUE" || ours == "FALSE"))
                EXPECT_TRUE(f[5] == ours || (ours == "TRUE" ? f[5] == "1" : f[5] == "0")) << where;
            else if (f[4] == "number" && oracle == double(std::numeric_limits<qint64>::min()))
                // readxl's reader of .xls files wraps a number past 2^63
                // (1e20) to the least 64-bit integer; the value is checked
                // above (MissingWordsDecideNoKind).
                EXPECT_GT(std::abs(ours.toDouble()), -oracle) << where;
            else if (f[4] == "number")  // the 15 digits a sheet shows
                EXPECT_NEAR(ours.toDouble(), oracle, std::abs(oracle) * 1e-14)
                    << where << " “" << ours.toStdString() << "”";
            else if (f[4] == "empty" && !ours.isEmpty())
                EXPECT_GE(ds_missing_word(ours.toUtf8().constData(), size_t(ours.toUtf8().size())), 0) << where;
            else
                EXPECT_EQ(ours, f[5]) << where;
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
