// The SQLite file importer on a database the sqlite3 shell wrote
// (fixtures/sqlite/make_sqlite.sh): table order and quoted names, the
// column kinds decided by the first typed cell, blobs and nulls, tables
// without rows or columns, values against the shell's own CSV output,
// broken files and abort.
#include "ImportTestSupport.h"
#include "tests/support/ds_oracles.h"

#include "import/DSDataImporterSQLite.h"
#include "model/DSDataTable.h"
#include "model/DSNumericDataColumn.h"
#include "model/DSTextDataColumn.h"
#include "model/DSTimeDataColumn.h"
#include "model/util/ds_parse.h"
#include "stats/DSCommandTable.h"
#include "stats/ds_command_syntax.h"

#include <QFile>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

const QString k_database = QStringLiteral("sqlite/tables.sqlite");

class SQLiteImportTest : public FileImportTest<DSDataImporterSQLite>
{
protected:
    static QUrl fixture() { return QUrl::fromLocalFile(ds_import_fixture(k_database)); }
    static QByteArray fixtureBytes() { return ds_file_bytes(ds_import_fixture(k_database)); }
};

DSDataTable *tableNamed(const QList<DSDataTable *> &tables, const QString &name)
{
    for (DSDataTable *table : tables)
        if (table->name() == name)
            return table;
    return nullptr;
}

// Every column of the shell's CSV (header first) against the table: times
// as their text reads.
void expectTableEqualsCsv(DSDataTable *table, const QString &csv)
{
    ds_expect_table_equals_csv(table, ds_read_csv_fixture(ds_import_fixture(csv)), ds_parse_date);
}

// Tables in name order, the empty one skipped, the quoted name read; each
// table's values equal the shell's CSV.
TEST_F(SQLiteImportTest, TablesInNameOrderWithShellValues)
{
    const auto tables = import({fixture()});
    ASSERT_EQ(run->errorText(), QString());
    QStringList names;
    for (DSDataTable *table : tables)
        names << table->name();
    EXPECT_EQ(names, (QStringList{"a\"b", "allnull", "blobs", "mixed", "zeta"}));

    expectTableEqualsCsv(tableNamed(tables, "a\"b"), "sqlite/ab.csv");
    expectTableEqualsCsv(tableNamed(tables, "zeta"), "sqlite/zeta.csv");
    DSDataTable *zeta = tableNamed(tables, "zeta");
    EXPECT_THAT(ds_column_names(zeta), ElementsAre("0 id DSNumericDataColumn", "1 x DSNumericDataColumn",
                                                   "2 name DSTextDataColumn", "3 day DSTimeDataColumn"));
    // 2015-03-14 and 3/15/2015 09:26 in GMT (Python's datetime), and the
    // precision each text gives.
    auto *day = ds_object_cast<DSTimeDataColumn>(zeta->sortedColumns()[3]);
    EXPECT_EQ(ds_time_values(day)[0], 447984000.0);
    EXPECT_EQ(ds_time_values(day)[1], 448104360.0);
    EXPECT_EQ(ds_time_intervals(day)[0], 86400.0);
    EXPECT_EQ(ds_time_intervals(day)[1], 60.0);
}

// A column's kind waits for its first integer, float or text cell: the
// blobs and nulls before it are missing; a later blob in a numeric column
// reads as SQLite converts it; an all-null table keeps its rows, no column.
TEST_F(SQLiteImportTest, BlobsNullsAndLateKinds)
{
    const auto tables = import({fixture()});
    DSDataTable *blobs = tableNamed(tables, "blobs");
    ASSERT_TRUE(blobs);
    EXPECT_EQ(blobs->num_records(), 4);
    EXPECT_THAT(ds_column_names(blobs), ElementsAre("0 b DSNumericDataColumn", "1 c DSTextDataColumn",
                                                    "2 k DSTextDataColumn"));
    const auto columns = blobs->sortedColumns();
    const auto b = ds_column_values(ds_object_cast<DSNumericDataColumn>(columns[0]));
    ASSERT_EQ(b.size(), 4u);
    EXPECT_TRUE(std::isnan(b[0]) && std::isnan(b[1]));
    EXPECT_EQ(b[2], 4.0);
    EXPECT_TRUE(std::isnan(b[3])) << "a blob is no number";
    EXPECT_THAT(ds_text_values(ds_object_cast<DSTextDataColumn>(columns[1])),
                ElementsAre("", "", "late text", "more"));
    EXPECT_THAT(ds_text_values(ds_object_cast<DSTextDataColumn>(columns[2])), ElementsAre("", "text", "8.5", ""));

    DSDataTable *allnull = tableNamed(tables, "allnull");
    ASSERT_TRUE(allnull);
    EXPECT_EQ(allnull->num_records(), 3);
    EXPECT_TRUE(allnull->sortedColumns().isEmpty());
    EXPECT_FALSE(tableNamed(tables, "empty"));

    // Texts in an integer column that are not numbers ("12abc", "abc") are
    // missing, not the 12 and 0 SQLite converts them to; the text column
    // shows the shell's texts.
    DSDataTable *mixed = tableNamed(tables, "mixed");
    ASSERT_TRUE(mixed);
    const auto n = ds_column_values(ds_object_cast<DSNumericDataColumn>(mixed->sortedColumns()[0]));
    ASSERT_EQ(n.size(), 4u);
    EXPECT_EQ(n[0], 1.0);
    EXPECT_TRUE(std::isnan(n[1]));
    EXPECT_TRUE(std::isnan(n[2]));
    EXPECT_TRUE(std::isnan(n[3]));
    const auto rows = ds_read_csv_fixture(ds_import_fixture("sqlite/mixed.csv"));
    const auto s = ds_text_values(ds_object_cast<DSTextDataColumn>(mixed->sortedColumns()[1]));
    for (size_t r = 1; r < rows.size(); ++r)
        EXPECT_EQ(s[r - 1], rows[r][1]);
}

// A database the sqlite3 shell writes from the SQL into the test's folder;
// an empty URL without the shell.
QUrl shellDatabase(ImportFiles &files, const QString &name, const QByteArray &sql)
{
    const QUrl script = files.write(name + QStringLiteral(".sql"), sql);
    const QUrl database = files.write(name, {});
    QFile::remove(database.toLocalFile());
    const QString command = QStringLiteral("sqlite3 '%1' < '%2'").arg(database.toLocalFile(), script.toLocalFile());
    return std::system(command.toUtf8().constData()) == 0 ? database : QUrl();
}

// A cell its column cannot hold is missing and named per column, in the
// words of the workbook readers' notes (how many, the first and its row):
// a text that is no number in an INTEGER, a REAL or an untyped column, a
// text that is no date and a number in a column of dates; a missing-value
// word is named as such ("N/A"; a NaN and a blank text are missing
// unnamed). A column turned text by a whole number past 2^53 keeps the
// words of its cells, before the number and after it, and names none. A
// float among texts reads as a sheet shows it ("0.0005", not "5e-04").
TEST_F(SQLiteImportTest, CellsAColumnCannotHoldAreNamed)
{
    const QUrl url = shellDatabase(files, QStringLiteral("cells.sqlite"), R"(
CREATE TABLE kinds (n INTEGER, r REAL, u, s TEXT, w);
INSERT INTO kinds VALUES (1, 1.5, 7, 'a', 'a');
INSERT INTO kinds VALUES ('abc', 'x', 'y', 'b', 0.0005);
INSERT INTO kinds VALUES ('12', '2.5', '3', 'c', 400000.5);
INSERT INTO kinds VALUES ('N/A', '', '  ', 'd', 1e-5);
INSERT INTO kinds VALUES ('3 kg', 'NaN', 'def', 'e', 123456789.12345679);
CREATE TABLE times (day, note TEXT);
INSERT INTO times VALUES ('2015-03-14', 'a');
INSERT INTO times VALUES ('no date', 'b');
INSERT INTO times VALUES (42, 'c');
INSERT INTO times VALUES ('N/A', 'd');
INSERT INTO times VALUES (NULL, 'e');
INSERT INTO times VALUES ('2016-02-29', 'f');
CREATE TABLE ids (k, m INTEGER);
INSERT INTO ids VALUES (1, 1);
INSERT INTO ids VALUES ('abc', 'x1');
INSERT INTO ids VALUES ('N/A', 2);
INSERT INTO ids VALUES (9007199254740993, 9007199254740993);
INSERT INTO ids VALUES ('def', 'x2');
INSERT INTO ids VALUES (2.5, 3);
INSERT INTO ids VALUES (NULL, NULL);
)");
    if (url.isEmpty())
        GTEST_SKIP() << "no sqlite3 shell";
    const auto tables = import({url});
    ASSERT_EQ(run->errorText(), QString());

    DSDataTable *kinds = tableNamed(tables, "kinds");
    ASSERT_TRUE(kinds);
    EXPECT_THAT(ds_column_names(kinds), ElementsAre("0 n DSNumericDataColumn", "1 r DSNumericDataColumn",
                                                    "2 u DSNumericDataColumn", "3 s DSTextDataColumn",
                                                    "4 w DSTextDataColumn"));
    const auto numbers = [&](int c) { return ds_column_values(ds_object_cast<DSNumericDataColumn>(kinds->sortedColumns()[c])); };
    EXPECT_TRUE(ds_same_values(numbers(0), {1, NAN, 12, NAN, NAN}));
    EXPECT_TRUE(ds_same_values(numbers(1), {1.5, NAN, 2.5, NAN, NAN}));
    EXPECT_TRUE(ds_same_values(numbers(2), {7, NAN, 3, NAN, NAN}));
    // Floats among texts, as a sheet shows them.
    EXPECT_THAT(ds_text_values(ds_object_cast<DSTextDataColumn>(kinds->sortedColumns()[4])),
                ElementsAre("a", "0.0005", "400000.5", "1e-05", "123456789.12345679"));

    DSDataTable *times = tableNamed(tables, "times");
    ASSERT_TRUE(times);
    auto *day = ds_object_cast<DSTimeDataColumn>(times->sortedColumns()[0]);
    ASSERT_NE(day, nullptr);
    // 2015-03-14 and 2016-02-29, GMT.
    EXPECT_TRUE(ds_same_values(ds_time_values(day), {447984000, NAN, NAN, NAN, NAN, 478396800}));

    DSDataTable *ids = tableNamed(tables, "ids");
    ASSERT_TRUE(ids);
    EXPECT_THAT(ds_column_names(ids), ElementsAre("0 k DSTextDataColumn", "1 m DSTextDataColumn"));
    EXPECT_THAT(ds_text_values(ds_object_cast<DSTextDataColumn>(ids->sortedColumns()[0])),
                ElementsAre("1", "abc", "N/A", "9007199254740993", "def", "2.5", ""));
    EXPECT_THAT(ds_text_values(ds_object_cast<DSTextDataColumn>(ids->sortedColumns()[1])),
                ElementsAre("1", "x1", "2", "9007199254740993", "x2", "3", ""));

    const QString file = QStringLiteral("“cells.sqlite”, table ");
    EXPECT_THAT(run->importer->asyncNotes(),
                ElementsAre(file + "“ids”, column “k” holds whole numbers; 1 of them is beyond what a double holds "
                                   "exactly (2^53), so the column is read as text, every digit kept.",
                            file + "“ids”, column “m” holds whole numbers; 1 of them is beyond what a double holds "
                                   "exactly (2^53), so the column is read as text, every digit kept.",
                            file + "“kinds”, column “n”: 1 cell written “N/A” is missing.",
                            file + "“kinds”, column “n”: 2 cells hold text that is not a number (the first, “abc”, "
                                   "in row 2); they are missing.",
                            file + "“kinds”, column “r”: 1 cell holds text that is not a number (the first, “x”, in "
                                   "row 2); it is missing.",
                            file + "“kinds”, column “u”: 2 cells hold text that is not a number (the first, “y”, in "
                                   "row 2); they are missing.",
                            file + "“times”, column “day”: 1 cell written “N/A” is missing.",
                            file + "“times”, column “day”: 1 cell holds a number, not a date or time (the first, "
                                   "“42”, in row 3); it is missing.",
                            file + "“times”, column “day”: 1 cell holds text that is not a date or time (the first, "
                                   "“no date”, in row 2); it is missing."));
}

// One column of a table of infinities: its declared type, its cells as the
// sqlite3 shell is given them (SQLite stores 1e400 as an infinity, and so
// the text '1e400' in a REAL or INTEGER column), and what the window
// holds: a column of numbers (NaN missing) or of texts. A column shorter
// than the table is NULL in the rows after its cells, missing there.
struct InfinityColumn
{
    const char *name;
    const char *type;
    std::vector<const char *> cells;
    std::vector<double> numbers;
    std::vector<const char *> texts;
};

const InfinityColumn k_infinityColumns[] = {
    {"r", "REAL", {"1.5", "1e400", "-1e400", "'Inf'", "'1e400'", "2.5", "NULL", "'-Infinity'"},
     {1.5, NAN, NAN, NAN, NAN, 2.5, NAN, NAN}, {}},
    {"u", "", {"1", "'Inf'", "'-inf'", "'1e400'", "'Infinity'", "1e400", "-1e400", "3"},
     {1, NAN, NAN, NAN, NAN, NAN, NAN, 3}, {}},
    // Turned text by a long id: infinities before it and after it keep
    // the words of their texts, and a REAL one SQLite's own ("Inf").
    {"k", "INTEGER", {"1", "'Inf'", "'1e400'", "1e400", "-1e400", "1212092628029698049", "'Inf'", "1e400"},
     {}, {"1", "Inf", "Inf", "Inf", "-Inf", "1212092628029698049", "Inf", "Inf"}},
    {"m", "", {"1", "'Inf'", "'-inf'", "1e400", "'Infinity'", "1212092628029698049", "'1e400'", "-1e400"},
     {}, {"1", "Inf", "-inf", "Inf", "Infinity", "1212092628029698049", "1e400", "-Inf"}},
    {"s", "TEXT", {"'a'", "'Inf'", "'-inf'", "1e400", "'Infinity'", "'b'", "NULL", "'1e400'"},
     {}, {"a", "Inf", "-inf", "Inf", "Infinity", "b", "", "1e400"}},
    {"w", "", {"'x'", "1e400", "-1e400", "'Inf'", "2.5", "NULL", "'y'", "'-inf'"},
     {}, {"x", "Inf", "-Inf", "Inf", "2.5", "", "y", "-inf"}},
    // No infinity, but words: missing as they are.
    {"n", "REAL", {"1.5", "'n/a'", "'abc'", "2", "NULL", "'NaN'", "'-'", "4"},
     {1.5, NAN, NAN, 2, NAN, NAN, NAN, 4}, {}},
    // Texts among numbers, kept as written (no affinity), read as the
    // window reads a number written as text: whole, as C's strtod reads it
    // (white space before it, a sign, hexadecimal), blanks and one "%" as
    // the last character after it (a hundredth); anything else after it (a
    // dangling exponent, a tab, a second number), a comma, a currency sign,
    // parentheses, a character past ASCII and words missing.
    {"f", "",
     {"0.1", "'12%'", "'1.5e'", "'$1,234'", "'(5)'", "'1 234'", "' 7 '", "'0x1A'", "'1,5'", "'+3'", "'.5'", "'5.'",
      "'1e5'", "'Inf'", "'n/a'", "'7 %'", "'7% '", "'-0x1.8p1'", "'0x1.8'", "'7' || char(9)", "char(9) || '7'", "'0x'",
      "'1e-400'", "'nan'", "'1e400'", "'-.5e-3%'", "'1.5e+'", "'€5'", "'0.30000000000000004'", "'12.5 %'", "'  -4'",
      "'- 4'", "'0x1p-2'", "'1e5%'", "'.'", "'%'", "'e5'", "'007'", "'1.e3'", "'0x1A.8'", "'٣'", "'1.5E-2'"},
     {0.1,  12 * 0.01, NAN, NAN, NAN, NAN, 7,    26,  NAN, 3,   0.5, 5,   1e5, NAN, NAN, 7 * 0.01,
      NAN,  -3,        1.5, NAN, 7,   NAN, 0,    NAN, NAN, -.5e-3 * 0.01, NAN, NAN, 0.30000000000000004,
      12.5 * 0.01, -4, NAN, 0.25, 1e5 * 0.01, NAN, NAN, NAN, 7, 1e3, 26.5, NAN, 1.5e-2},
     {}},
};

// The rows of the table of k_infinityColumns: its longest column's.
size_t infinityRows()
{
    size_t rows = 0;
    for (const InfinityColumn &column : k_infinityColumns)
        rows = std::max(rows, column.cells.size());
    return rows;
}

// What the window holds in row r of a column of numbers: NaN past its
// cells.
double heldNumber(const InfinityColumn &column, size_t r)
{
    return r < column.numbers.size() ? column.numbers[r] : double(NAN);
}

// What the window holds in row r of a column of texts: "" past its cells.
std::string heldText(const InfinityColumn &column, size_t r)
{
    return r < column.texts.size() ? column.texts[r] : "";
}

// The table of k_infinityColumns as the sqlite3 shell writes it.
QByteArray infinitiesSql()
{
    QStringList declared;
    for (const InfinityColumn &column : k_infinityColumns)
        declared << QStringLiteral("%1 %2").arg(QLatin1String(column.name), QLatin1String(column.type)).trimmed();
    QByteArray sql = "CREATE TABLE inf (" + declared.join(QStringLiteral(", ")).toUtf8() + ");\n";
    for (size_t row = 0; row < infinityRows(); ++row) {
        QByteArrayList cells;
        for (const InfinityColumn &column : k_infinityColumns)
            cells << (row < column.cells.size() ? column.cells[row] : "NULL");
        sql += "INSERT INTO inf VALUES (" + cells.join(", ") + ");\n";
    }
    return sql;
}

// An infinity is no number a column holds: in a column of numbers it is
// missing, and the notes name such cells per column as they name texts
// that are no number (how many, the first and its row), in the words of
// the delimited-text reader's notes. A column turned text for its long ids
// keeps the words of its texts, infinities before the id too; a REAL
// infinity reads as SQLite writes it ("Inf"), as in any column of texts.
TEST_F(SQLiteImportTest, InfinitiesAreMissingAndNamedOrKeptAsWords)
{
    const QUrl url = shellDatabase(files, QStringLiteral("inf.sqlite"), infinitiesSql());
    if (url.isEmpty())
        GTEST_SKIP() << "no sqlite3 shell";
    const auto tables = import({url});
    ASSERT_EQ(run->errorText(), QString());
    ASSERT_EQ(tables.size(), 1);
    for (const InfinityColumn &expected : k_infinityColumns) {
        SCOPED_TRACE(expected.name);
        DSColumn *column = ds_column_named(tables[0], expected.name);
        std::vector<double> numbers;
        std::vector<std::string> texts;
        for (size_t r = 0; r < infinityRows(); ++r) {
            numbers.push_back(heldNumber(expected, r));
            texts.push_back(heldText(expected, r));
        }
        if (expected.texts.empty()) {
            auto *held = ds_object_cast<DSNumericDataColumn>(column);
            ASSERT_TRUE(held);
            const std::vector<double> values = ds_column_values(held);
            ASSERT_EQ(values.size(), numbers.size());
            for (size_t r = 0; r < values.size(); ++r)
                EXPECT_TRUE(ds_same_values({values[r]}, {numbers[r]})) << "row " << r + 1 << ": " << values[r];
        } else {
            auto *held = ds_object_cast<DSTextDataColumn>(column);
            ASSERT_TRUE(held);
            EXPECT_EQ(ds_text_values(held), texts);
        }
    }
    const QString file = QStringLiteral("“inf.sqlite”, table “inf”, column ");
    EXPECT_THAT(run->importer->asyncNotes(),
                ElementsAre(file + "“r”: 5 cells hold an infinite number (the first, “Inf”, in row 2); they are "
                                   "missing.",
                            file + "“u”: 6 cells hold an infinite number (the first, “Inf”, in row 2); they are "
                                   "missing.",
                            file + "“k” holds whole numbers; 1 of them is beyond what a double holds exactly (2^53), "
                                   "so the column is read as text, every digit kept.",
                            file + "“m” holds whole numbers; 1 of them is beyond what a double holds exactly (2^53), "
                                   "so the column is read as text, every digit kept.",
                            file + "“n”: 1 cell written “n/a” and 1 written “-” are missing.",
                            file + "“n”: 1 cell holds text that is not a number (the first, “abc”, in row 3); it is "
                                   "missing.",
                            file + "“f”: 1 cell written “n/a” and 1 written “.” are missing.",
                            file + "“f”: 2 cells hold an infinite number (the first, “Inf”, in row 14); they are "
                                   "missing.",
                            file + "“f”: 14 cells hold text that is not a number (the first, “1.5e”, in row 3); they "
                                   "are missing."));
}

class SQLiteOracle : public SQLiteImportTest
{
};

// The R text of the table of infinities, run as pasted in a fresh folder
// holding only the CSV of its columns that the text asks for (no R reader
// of SQLite is at hand), as the sqlite3 shell writes it ("Inf" for a REAL
// infinity, every text as written), reads what the window holds: every
// number to the last bit, a text among numbers ("12%", "1.5e", "0x1A")
// read as the window reads it, NA where the window has missing (a column
// of numbers with words and no infinity too), every text as the window
// keeps it.
TEST_F(SQLiteOracle, RTextReadsTheInfinitiesAsTheWindow)
{
    DS_FIND_ORACLE(rscript, "Rscript");
    const QUrl url = shellDatabase(files, QStringLiteral("inf.sqlite"), infinitiesSql());
    if (url.isEmpty())
        GTEST_SKIP() << "no sqlite3 shell";
    const QString csv = files.write(QStringLiteral("inf.csv"), {}).toLocalFile();
    const QString written = QStringLiteral("sqlite3 -csv -header '%1' 'SELECT * FROM inf' > '%2'").arg(url.toLocalFile(), csv);
    ASSERT_EQ(std::system(written.toUtf8().constData()), 0);
    const auto tables = import({url});
    ASSERT_EQ(tables.size(), 1) << run->errorText().toStdString();
    DSDataTable *table = tables[0];
    const DSCommandTable read(table);
    // Every digit of each number.
    QStringList names;
    for (const InfinityColumn &column : k_infinityColumns) {
        const QString name = read.name(QString::fromLatin1(column.name), ds_syntax_r);
        names << (column.texts.empty() ? QStringLiteral("sprintf(\"%.17g\", %1)").arg(name) : name);
    }
    QString failure;
    const std::vector<QStringList> lines =
        ds_run_text_writing(rscript, ds_syntax_r, read.preamble(ds_syntax_r), names, csv, QStringLiteral("inf.csv"), &failure);
    if (lines.empty())
        DS_ORACLE_FAILED(failure.toStdString());
    ASSERT_EQ(qint64(lines.size()), table->num_records());
    for (qsizetype j = 0; j < std::ssize(k_infinityColumns); ++j) {
        const InfinityColumn &expected = k_infinityColumns[j];
        SCOPED_TRACE(expected.name);
        for (size_t r = 0; r < lines.size(); ++r) {
            ASSERT_GT(lines[r].size(), j);
            const QString &theirs = lines[r][j];
            const double held = heldNumber(expected, r);
            if (!expected.texts.empty())
                EXPECT_EQ(theirs.toStdString(), heldText(expected, r)) << "row " << r + 1;
            else if (std::isnan(held))
                EXPECT_EQ(theirs, QStringLiteral("NA")) << "row " << r + 1;
            else
                EXPECT_EQ(theirs.toDouble(), held) << "row " << r + 1 << ": " << theirs.toStdString();
        }
    }
}

// A broken file ends the whole import with the error naming it, and no
// table of any file comes in.
TEST_F(SQLiteImportTest, BrokenFilesEndWithAnErrorNamingThem)
{
    const QByteArray good = fixtureBytes();
    ASSERT_GT(good.size(), 8192);
    QByteArray corrupted = good;
    // Overwrites the second page (the b-tree pages of the first tables).
    for (qsizetype i = 4096; i < 8192; ++i)
        corrupted[i] = char(0xA5);
    QByteArray badHeader = good;
    badHeader.replace(0, 16, "Not SQLite at all");
    const struct
    {
        const char *name;
        QByteArray bytes;
        const char *message;
    } cases[] = {
        {"text.db", "id,name\n1,a\n", "Error reading table list from SQLite file"},
        {"header.db", badHeader, "Error reading table list from SQLite file"},
        {"truncated.db", good.left(good.size() / 2), "The SQLite file is damaged or incomplete"},
        {"corrupted.db", corrupted, "The SQLite file is damaged or incomplete"},
    };
    for (const auto &c : cases)
        expectBrokenFileFails(fixture(), c.name, c.bytes, c.message);
    import({QUrl::fromLocalFile(files.write("x", "").toLocalFile() + "/missing/none.db")});
    EXPECT_THAT(run->errorText().toStdString(), HasSubstr("Error opening the SQLite file"));
}

// Two files give their tables file after file; progress rises to 1.
TEST_F(SQLiteImportTest, FilesInListOrderAndProgress)
{
    const auto tables = import({fixture(), files.write("second.sqlite", fixtureBytes())});
    ASSERT_EQ(tables.size(), 10);
    EXPECT_EQ(tables[4]->name(), "zeta");
    EXPECT_EQ(tables[5]->name(), "a\"b");
    ASSERT_FALSE(run->progress.empty());
    for (size_t i = 1; i < run->progress.size(); ++i)
        EXPECT_GE(run->progress[i], run->progress[i - 1]);
    EXPECT_EQ(run->progress.back(), 1.0);
}

// An abort mid-table ends the import with no table and no error.
TEST_F(SQLiteImportTest, AbortMidTable)
{
    QByteArray sql = "CREATE TABLE t (a INTEGER, b TEXT);\nBEGIN;\n";
    for (int i = 0; i < 5000; ++i)
        sql += "INSERT INTO t VALUES (" + QByteArray::number(i) + ", 'r" + QByteArray::number(i) + "');\n";
    sql += "COMMIT;\n";
    const QUrl big = shellDatabase(files, QStringLiteral("big.sqlite"), sql);
    if (big.isEmpty())
        GTEST_SKIP() << "no sqlite3 shell";
    auto importer = std::make_shared<DSDataImporterSQLite>(QList<QUrl>{big});
    ImportRun cancelled(importer);
    cancelled.runAbortingAt(0.3);
    EXPECT_EQ(importer->asyncResult(), nullptr);
    EXPECT_FALSE(importer->asyncError());
    ASSERT_GE(cancelled.progress.size(), 2u);
    EXPECT_LT(cancelled.progress[cancelled.progress.size() - 2], 0.35);
}

} // namespace
