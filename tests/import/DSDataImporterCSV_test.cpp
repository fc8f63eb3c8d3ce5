// The delimited-text importer: cell kinds, header and preamble rules,
// ragged records, text decoding, strict quoting, delimiters, abort, and the
// background run it shares with every importer.
#include "ImportTestSupport.h"

#include "import/DSCSVChunk.h"
#include "import/DSCSVFileText.h"
#include "import/DSDataImporterCSV.h"
#include "import/ds_csv_number.h"
#include "import/ds_csv_records.h"
#include "import/ds_csv_stretch_scan.h"
#include "import/ds_text_decoding.h"
#include "import/ds_text_file.h"
#include "model/DSDataTable.h"
#include "model/DSNumberFormatter.h"
#include "model/DSNumericColumn.h"
#include "model/DSNumericDataColumn.h"
#include "model/DSTableSource.h"
#include "model/DSTextDataColumn.h"
#include "model/DSTimeDataColumn.h"
#include "model/ds_row_mask.h"
#include "platform/dispatch/ds_parallel_for.h"
#include "platform/store/DSEntityDescription.h"
#include "platform/store/DSObjectPool.h"
#include "tests/support/ds_address_limit.h"
#include "tests/support/ds_oracles.h"
#include "tests/support/ds_resident_memory.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

class CSVImportTest : public ::testing::Test
{
protected:
    void SetUp() override { ds_import_test_model(); }

    // Imports the one file and answers its table, or null.
    DSDataTable *import(const QByteArray &text, qint64 delimiter = 0, const QString &name = "data.csv")
    {
        auto importer = std::make_shared<DSDataImporterCSV>(QList<QUrl>{files.write(name, text)});
        importer->setDelimiter(delimiter);
        run = std::make_unique<ImportRun>(importer);
        run->run();
        const auto tables = run->tables();
        return tables.size() == 1 ? tables.first() : nullptr;
    }
    DSNumericDataColumn *column(DSDataTable *table, qint64 i)
    {
        return ds_object_cast<DSNumericDataColumn>(table->sortedColumns().value(i));
    }

    ImportFiles files;
    std::unique_ptr<ImportRun> run;
};

// The first non-empty cell decides a column's kind and style; a column
// whose first value comes late starts with missing values; a column without
// a value is dropped and the numbering closes the gap.
TEST_F(CSVImportTest, CellKindsFromFirstValue)
{
    DSDataTable *table = import("pct,cur,dur,late,blank,plain\n"
                                "12%,\"$1,234.50\",1:30,,,7\n"
                                "50%,$3,2:00:01,,,\n"
                                ",,,,,8.5\n"
                                "1.5%,\"$1,000\",0:05,,,1e3\n"
                                "7%,$0.5,1:00,\"1,500\",,-2\n"
                                "3,4,,6,,\n");
    ASSERT_NE(table, nullptr) << run->errorText().toStdString();
    EXPECT_EQ(table->name(), "data");
    EXPECT_EQ(table->num_records(), 6);
    EXPECT_THAT(ds_column_names(table),
                ElementsAre("0 pct DSNumericDataColumn", "1 cur DSNumericDataColumn", "2 dur DSNumericDataColumn",
                            "3 late DSNumericDataColumn", "4 plain DSNumericDataColumn"));
    const struct
    {
        int style;
        std::vector<double> values;
    } expected[] = {
        {3, {0.12, 0.5, NAN, 0.015, 0.07, 3}},
        {2, {1234.5, 3, NAN, 1000, 0.5, 4}},
        {500, {90, 7201, NAN, 5, 60, NAN}},
        {0, {NAN, NAN, NAN, NAN, 1500, 6}},  // commas go, as thousands separators
        {0, {7, NAN, 8.5, 1000, -2, NAN}},
    };
    for (qint64 i = 0; i < 5; ++i) {
        DSNumericDataColumn *c = column(table, i);
        ASSERT_NE(c, nullptr);
        const DSNumberFormatter *formatter = c->number_formatter();
        EXPECT_EQ(formatter ? formatter->number_style() : 0, expected[i].style) << c->name().toStdString();
        EXPECT_TRUE(ds_same_values(ds_column_values(c), expected[i].values)) << c->name().toStdString();
    }
}

// Clock times and dates make time columns: a time of day keeps seconds
// since midnight, a date its seconds since 2001 and the length of what the
// text gave (a day, a minute, a second).
TEST_F(CSVImportTest, TimeColumns)
{
    DSDataTable *table = import("clock,day\n"
                                ",\n"
                                "1:45 PM,3/14/2015\n"
                                "13:45:30,2015-03-14 10:30\n"
                                ",2000-12-31T23:59:59Z\n");
    ASSERT_NE(table, nullptr) << run->errorText().toStdString();
    EXPECT_THAT(ds_column_names(table), ElementsAre("0 clock DSTimeDataColumn", "1 day DSTimeDataColumn"));
    auto *clock = ds_object_cast<DSTimeDataColumn>(table->sortedColumns()[0]);
    auto *day = ds_object_cast<DSTimeDataColumn>(table->sortedColumns()[1]);
    ASSERT_TRUE(clock && day);
    EXPECT_TRUE(clock->isTimeOfDay());
    EXPECT_FALSE(day->isTimeOfDay());
    // 2015-03-14 is day 5185 after 2001-01-01.
    EXPECT_TRUE(ds_same_values(ds_time_values(clock), {NAN, 49500, 49530, NAN}));
    EXPECT_TRUE(ds_same_values(ds_time_values(day), {NAN, 5185 * 86400.0, 5185 * 86400.0 + 37800, -1}))
        << ::testing::PrintToString(ds_time_values(day));
    EXPECT_THAT(ds_time_intervals(day), ElementsAre(0, 86400, 60, 1));
}

// Texts are kept as UTF-8, read as Windows-1252 where they are not UTF-8;
// empty cells and cells that are neither are missing.
TEST_F(CSVImportTest, TextColumns)
{
    DSDataTable *table = import("name,n\n"
                                ",1\n"
                                "Caf\xE9,\n"
                                "\"na\xC3\xAFve, \"\"quoted\"\"\",2\n"
                                "\x81,3\n");
    ASSERT_NE(table, nullptr) << run->errorText().toStdString();
    EXPECT_THAT(ds_column_names(table), ElementsAre("0 name DSTextDataColumn", "1 n DSNumericDataColumn"));
    auto *name = ds_object_cast<DSTextDataColumn>(table->sortedColumns()[0]);
    ASSERT_NE(name, nullptr);
    EXPECT_THAT(ds_text_values(name), ElementsAre("", "Café", "naïve, \"quoted\"", ""));
    EXPECT_TRUE(ds_same_values(ds_column_values(column(table, 1)), {1, NAN, 2, 3}));
}

// A byte-order mark, then comment and blank lines before the header are
// skipped; after the header a "#" line is data and blank lines are no
// records. The header names columns even when they look like numbers.
TEST_F(CSVImportTest, PreambleAndBlankLines)
{
    DSDataTable *table = import("\xEF\xBB\xBF# made by hand\n\n\r\n#another\r\n1,2\r\n1,2\n\n3,4\r\n#5,6\n");
    ASSERT_NE(table, nullptr) << run->errorText().toStdString();
    // The "#5" among two numbers keeps its column as text.
    EXPECT_THAT(ds_column_names(table), ElementsAre("0 1 DSTextDataColumn", "1 2 DSNumericDataColumn"));
    EXPECT_EQ(table->num_records(), 3);
    EXPECT_THAT(ds_text_values(ds_object_cast<DSTextDataColumn>(table->sortedColumns()[0])),
                ElementsAre("1", "3", "#5"));
    EXPECT_TRUE(ds_same_values(ds_column_values(column(table, 1)), {2, 4, 6}));
}

// Short records are padded with missing values and keep later records
// aligned; values past the header's last column go into unnamed columns
// (empty fields there, as a trailing delimiter leaves, make none), which
// the notes tell; a header-only file is a table of no records and no
// columns, which the notes tell too. (A header one name short of every
// record is HeaderOneNameShort's.)
TEST_F(CSVImportTest, RaggedRecordsAndHeaderOnly)
{
    DSDataTable *table = import("a,b,c\n1,2,3\n4\n5,6,7,8,9\n,,\n");
    ASSERT_NE(table, nullptr) << run->errorText().toStdString();
    EXPECT_EQ(table->num_records(), 4);
    EXPECT_THAT(ds_column_names(table),
                ElementsAre("0 a DSNumericDataColumn", "1 b DSNumericDataColumn", "2 c DSNumericDataColumn",
                            "3  DSNumericDataColumn", "4  DSNumericDataColumn"));
    EXPECT_TRUE(ds_same_values(ds_column_values(column(table, 0)), {1, 4, 5, NAN}));
    EXPECT_TRUE(ds_same_values(ds_column_values(column(table, 1)), {2, NAN, 6, NAN}));
    EXPECT_TRUE(ds_same_values(ds_column_values(column(table, 2)), {3, NAN, 7, NAN}));
    EXPECT_TRUE(ds_same_values(ds_column_values(column(table, 3)), {NAN, NAN, 8, NAN}));
    EXPECT_TRUE(ds_same_values(ds_column_values(column(table, 4)), {NAN, NAN, 9, NAN}));
    EXPECT_THAT(run->importer->asyncNotes(),
                ElementsAre("“data.csv”: records reach past the header's 3 names; their fields past it are read into "
                            "2 unnamed columns."));

    // A one-name header over wider records loses none of them.
    table = import("label\nx,y\nz,w,v\nu,v\n");
    ASSERT_NE(table, nullptr) << run->errorText().toStdString();
    EXPECT_EQ(table->num_records(), 3);
    EXPECT_THAT(ds_column_names(table),
                ElementsAre("0 label DSTextDataColumn", "1  DSTextDataColumn", "2  DSTextDataColumn"));

    // A trailing delimiter on some records, or on the header's too, adds
    // nothing and says nothing.
    for (const QByteArray text : {"a,b\n1,2,\n3,4\n", "a,b\n1,2\n3,4,\n", "a,b,\n1,2,\n3,4,\n"}) {
        table = import(text);
        ASSERT_NE(table, nullptr) << run->errorText().toStdString();
        EXPECT_THAT(ds_column_names(table), ElementsAre("0 a DSNumericDataColumn", "1 b DSNumericDataColumn"))
            << text.constData();
        EXPECT_TRUE(ds_same_values(ds_column_values(column(table, 0)), {1, 3})) << text.constData();
        EXPECT_THAT(run->importer->asyncNotes(), IsEmpty()) << text.constData();
    }

    table = import("a,b,c\n");
    ASSERT_NE(table, nullptr) << run->errorText().toStdString();
    EXPECT_EQ(table->num_records(), 0);
    EXPECT_TRUE(table->sortedColumns().isEmpty());
    EXPECT_THAT(run->importer->asyncNotes(), ElementsAre("“data.csv” names its columns but holds no records."));
}

// What ends a file's lines, whether each of a file of carriage returns
// holds its header's fields (and none is blank, and the last does not end
// in a delimiter), the line its header starts on past the comment, blank
// and space lines before it (each ended by a line feed, a carriage return
// or both; a file of carriage returns alone that starts with such lines
// is no file of no data), and the blanks and tabs around its cells outside
// their quotes, which the importer drops, are recorded for the texts of
// other packages, whose readers take them otherwise; alike whether the
// file is read whole or in pieces cut between a carriage return and its
// line feed, held in memory or from disk.
TEST_F(CSVImportTest, LineEndsAndBlanksAroundCellsAreRecorded)
{
    using Ends = DSTableSource::LineEnds;
    constexpr unsigned P = DSSourceColumn::Padded, L = DSSourceColumn::LateQuotes, S = DSSourceColumn::SplitQuotes;
    const struct
    {
        const char *what;
        QByteArray text;
        Ends ends;
        qint64 lineFields;
        qint64 padding;
        std::vector<unsigned> forms; // of the padded forms, by column
        qint64 headerLine = 0;
        qint64 records = 2;
    } cases[] = {
        {"line feeds", "a,b\n1,2\n3,4\n", Ends::LineFeeds, 0, 0, {0, 0}},
        {"carriage returns and line feeds", "a,b\r\n1,2\r\n3,4\r\n", Ends::LineFeeds, 0, 0, {0, 0}},
        {"carriage returns alone", "a,b\r1,2\r3,4\r", Ends::CarriageReturns, 2, 0, {0, 0}},
        {"carriage returns, the last line without one", "a,b\r1,2\r3,4", Ends::CarriageReturns, 2, 0, {0, 0}},
        {"carriage returns and quoted line breaks", "a,b\r\"x\ry\",2\r\"z\nw\",4\r", Ends::CarriageReturns, 2, 0,
         {0, 0}},
        {"carriage returns, a blank line", "a,b\r1,2\r\r3,4\r", Ends::CarriageReturns, 0, 0, {0, 0}},
        {"carriage returns, a line of blanks", "a,b\r1,2\r  \r3,4\r", Ends::CarriageReturns, 0, 0, {0, 0}},
        {"carriage returns, a short record", "a,b\r1\r3,4\r", Ends::CarriageReturns, 0, 0, {0, 0}},
        {"carriage returns, a long record", "a,b\r1,2,3\r3,4\r", Ends::CarriageReturns, 0, 0, {0, 0, 0}},
        {"carriage returns, a last empty field without a line end", "a,b\r1,2\r3,", Ends::CarriageReturns, 0, 0,
         {0, 0}},
        {"both", "a,b\r\n1,2\r3,4\n", Ends::Mixed, 0, 0, {0, 0}},
        {"both, the header's carriage return alone", "a,b\r1,2\n3,4\n", Ends::Mixed, 0, 0, {0, 0}},
        {"blanks and tabs around cells", "a,b,c\n 1, x ,\"y\"\n2 ,\t\"z\",\" w \"\n", Ends::LineFeeds, 0, 3,
         {P, P | L, 0}},
        {"doubled quotes after blanks", "a,b\n1,  \"say \"\"hi\"\"\"\n", Ends::LineFeeds, 0, 6, {0, P | L}, 0, 1},
        {"a delimiter in quotes after a blank", "a,b\n1, \"x,y\"\n", Ends::LineFeeds, 0, 3, {0, P | L | S}, 0, 1},
        {"blanks after a closing quote", "a,b\n1,\"x\"  \n", Ends::LineFeeds, 0, 0, {0, P | S}, 0, 1},
        {"a byte-order mark, comment and blank lines before the header", "\xEF\xBB\xBF# by hand\n\n#x\r\n\r\na,b\n1,2\n3,4\n",
         Ends::LineFeeds, 0, 0, {0, 0}, 4},
        {"lines of blanks and tabs before the header", "# by hand\n  \n\t\n a,b\n1,2\n3,4\n", Ends::LineFeeds, 0, 0,
         {0, 0}, 3},
        {"carriage returns alone after a comment and a blank line", "# by hand, 5'11\"\r\ra,b\r1,2\r3,4\r",
         Ends::CarriageReturns, 2, 0, {0, 0}, 2},
        {"carriage returns alone after a comment", "#\ra,b\r1,2\r3,4\r", Ends::CarriageReturns, 2, 0, {0, 0}, 1},
        {"carriage returns alone after a blank line", "\ra,b\r1,2\r3,4", Ends::CarriageReturns, 2, 0, {0, 0}, 1},
        {"a carriage return alone before lines of line feeds", "\ra,b\n1,2\n3,4\n", Ends::Mixed, 0, 0, {0, 0}, 1},
    };
    for (const auto &c : cases)
        for (const qint64 pieceBytes : {qint64(0), qint64(1), qint64(5)})
            for (const bool streamed : {false, true}) {
                SCOPED_TRACE(testing::Message() << c.what << ", pieces of " << pieceBytes << (streamed ? ", from disk" : ""));
                auto importer = std::make_shared<DSDataImporterCSV>(QList<QUrl>{files.write("data.csv", c.text)});
                importer->setPieceBytes(pieceBytes);
                importer->setStreamsFrom(streamed ? 1 : qint64(1) << 30);
                run = std::make_unique<ImportRun>(importer);
                run->run();
                ASSERT_EQ(run->tables().size(), 1) << run->errorText().toStdString();
                const DSTableSource &source = run->tables()[0]->source();
                EXPECT_EQ(source.lineEnds, c.ends);
                EXPECT_EQ(source.lineFields, c.lineFields);
                EXPECT_EQ(source.padding, c.padding);
                EXPECT_EQ(source.headerLine, c.headerLine);
                EXPECT_EQ(run->tables()[0]->num_records(), c.records);
                ASSERT_EQ(source.columns.size(), c.forms.size());
                for (size_t i = 0; i < c.forms.size(); ++i)
                    EXPECT_EQ(source.columns[i].forms & (P | L | S), c.forms[i]) << "column " << i;
            }
}

// A header one name short of every record (R's write.table with its row
// names, quoted or not; a one-name header over records of two fields; a
// trailing delimiter on every record, which R and pandas read so too):
// each record's first field is an unnamed first column and the header
// names the fields after it, as R and pandas read it, which the notes
// tell, with blank lines, CR LF and quoted line breaks among the records,
// and a column there that the rule reads as text named in its note as the
// header names it. Any other ragged file reads as before: records one
// field longer but not all of them, two fields longer, and pandas' index
// under an empty header cell. The same read whole, in pieces and from
// disk.
TEST_F(CSVImportTest, HeaderOneNameShort)
{
    const auto shortNote = [](int names) {
        return QStringLiteral("“data.csv”: every record holds one field more than the header's %1 %2; the first "
                              "field of each is read into an unnamed first column, and the header names the fields "
                              "after it.")
            .arg(names)
            .arg(names == 1 ? "name" : "names");
    };
    const auto widerNote = [](int names, int unnamed) {
        return QStringLiteral("“data.csv”: records reach past the header's %1 names; their fields past it are read "
                              "into %2 unnamed %3.")
            .arg(names)
            .arg(unnamed)
            .arg(unnamed == 1 ? "column" : "columns");
    };
    const struct
    {
        const char *what;
        QByteArray text;
        QStringList columns;
        QStringList notes;
    } cases[] = {
        {"R's quoted, rows numbered", "\"a\",\"b\"\n\"1\",1.5,\"x\"\n\"2\",NA,\"y\"\n\"3\",2.5,NA\n",
         {"0  DSNumericDataColumn", "1 a DSNumericDataColumn", "2 b DSTextDataColumn"},
         {shortNote(2)}},
        {"rows named, CR LF, a blank line, a quoted line break",
         "x,y\r\nAlabama,1,\"two\r\nlines\"\r\n\r\nNew York,3,four\r\n",
         {"0  DSTextDataColumn", "1 x DSNumericDataColumn", "2 y DSTextDataColumn"},
         {shortNote(2)}},
        {"one name over two fields", "label\nx,y\nz,w\nu,v\n", {"0  DSTextDataColumn", "1 label DSTextDataColumn"},
         {shortNote(1)}},
        {"a trailing delimiter on every record", "a,b\n1,2,\n3,4,\n",
         {"0  DSNumericDataColumn", "1 a DSNumericDataColumn"}, {shortNote(2)}},
        {"a column the rule reads as text", "n,t\nr1,1,5\nr2,2,abc\nr3,3,def\n",
         {"0  DSTextDataColumn", "1 n DSNumericDataColumn", "2 t DSTextDataColumn"},
         {shortNote(2), "“data.csv”, column “t” is read as text: 2 of its 3 filled cells are not numbers (the first, "
                        "“abc”, in row 2)."}},
        {"one record not one field longer", "a,b\n1,2,3\n4,5,6\n7,8\n",
         {"0 a DSNumericDataColumn", "1 b DSNumericDataColumn", "2  DSNumericDataColumn"}, {widerNote(2, 1)}},
        {"two fields longer", "a,b\n1,2,3,4\n5,6,7,8\n",
         {"0 a DSNumericDataColumn", "1 b DSNumericDataColumn", "2  DSNumericDataColumn", "3  DSNumericDataColumn"},
         {widerNote(2, 2)}},
        {"pandas' index", ",a,b\n0,1,2\n1,3,4\n",
         {"0  DSNumericDataColumn", "1 a DSNumericDataColumn", "2 b DSNumericDataColumn"}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        DSDataTable *table = import(c.text);
        ASSERT_NE(table, nullptr) << run->errorText().toStdString();
        EXPECT_EQ(ds_column_names(table), c.columns);
        EXPECT_EQ(run->importer->asyncNotes(), c.notes);
        // The import record says so, for the texts that read the header.
        EXPECT_EQ(table->source().shortHeader, c.notes.value(0).contains(QLatin1String("one field more")));
        const QUrl url = files.write(QStringLiteral("data.csv"), c.text);
        for (const qint64 pieceBytes : {qint64(4), qint64(16)})
            for (const bool streamed : {false, true}) {
                const DSCSVReading pieces = ds_read_csv_in_pieces(url, pieceBytes, streamed);
                EXPECT_EQ(pieces.columns, c.columns) << "pieces of " << pieceBytes << (streamed ? ", from disk" : "");
                EXPECT_EQ(pieces.notes, c.notes) << "pieces of " << pieceBytes << (streamed ? ", from disk" : "");
            }
    }
    DSDataTable *table = import(cases[0].text);
    ASSERT_NE(table, nullptr);
    EXPECT_TRUE(ds_same_values(ds_column_values(column(table, 0)), {1, 2, 3}));
    // The import record tells the texts each field's place, the first
    // unnamed.
    const std::vector<DSSourceColumn> &read = table->source().columns;
    ASSERT_EQ(read.size(), 3u);
    for (qint64 i = 0; i < 3; ++i)
        EXPECT_EQ(read[size_t(i)].position, i);
    EXPECT_EQ(read[0].name, QString());
    EXPECT_EQ(read[1].name, QStringLiteral("a"));
    EXPECT_TRUE(ds_same_values(ds_column_values(column(table, 1)), {1.5, NAN, 2.5}));
    EXPECT_THAT(ds_text_values(ds_object_cast<DSTextDataColumn>(table->sortedColumns()[2])), ElementsAre("x", "y", ""));
    table = import(cases[1].text);
    ASSERT_NE(table, nullptr);
    EXPECT_THAT(ds_text_values(ds_object_cast<DSTextDataColumn>(table->sortedColumns()[0])),
                ElementsAre("Alabama", "New York"));
    EXPECT_THAT(ds_text_values(ds_object_cast<DSTextDataColumn>(table->sortedColumns()[2])),
                ElementsAre("two\r\nlines", "four"));
    table = import(cases[2].text);
    ASSERT_NE(table, nullptr);
    EXPECT_THAT(ds_text_values(ds_object_cast<DSTextDataColumn>(table->sortedColumns()[0])), ElementsAre("x", "z", "u"));
    EXPECT_THAT(ds_text_values(ds_object_cast<DSTextDataColumn>(table->sortedColumns()[1])), ElementsAre("y", "w", "v"));
    table = import(cases[3].text);
    ASSERT_NE(table, nullptr);
    EXPECT_TRUE(ds_same_values(ds_column_values(column(table, 0)), {1, 3}));
    EXPECT_TRUE(ds_same_values(ds_column_values(column(table, 1)), {2, 4}));
}

// Files R's write.table writes with their rows' names (fixtures/csv/ordinary,
// make_row_names_files.R: numbered rows, quoted; rows named by texts,
// unquoted): each column as pandas reads it cell by cell, in the same
// order under the same names, pandas' index (the records' first fields)
// first and unnamed.
TEST(ShortHeaders, CellsAsPandasReadsThem)
{
    DS_FIND_ORACLE(python, "/usr/bin/python3");
    ds_import_test_model();
    for (const char *file : {"csv/ordinary/row_names.csv", "csv/ordinary/row_names_texts.csv"}) {
        SCOPED_TRACE(file);
        const QString path = ds_import_fixture(QLatin1String(file));
        QString failure;
        const QJsonArray columns = ds_pandas_columns(python, path, {}, &failure);
        if (columns.isEmpty())
            DS_ORACLE_FAILED(failure.toStdString());
        const DSImportedTable imported = ds_import_one_table(path);
        ASSERT_TRUE(imported.table);
        QStringList ours, theirs;
        for (DSColumn *column : imported.table->sortedColumns())
            ours << column->name();
        for (const QJsonValue &column : columns)
            theirs << column.toObject()["name"].toString();
        EXPECT_EQ(ours, theirs);
        EXPECT_EQ(ds_expect_cells_as_pandas_reads(imported.table, columns),
                  qint64(columns.size()) * imported.table->num_records());
    }
}

// Header texts are UTF-8 or else Windows-1252; bytes that are neither give
// the empty name.
TEST_F(CSVImportTest, HeaderEncodings)
{
    DSDataTable *table = import("Caf\xE9,na\xC3\xAFve,\x81x,\x80uro\n1,2,3,4\n");
    ASSERT_NE(table, nullptr) << run->errorText().toStdString();
    EXPECT_THAT(ds_column_names(table),
                ElementsAre("0 Café DSNumericDataColumn", "1 naïve DSNumericDataColumn", "2  DSNumericDataColumn",
                            "3 €uro DSNumericDataColumn"));
}

TEST(TextDecoding, Utf8ElseWindows1252)
{
    const struct
    {
        QByteArray bytes;
        bool decodes;
        const char *utf8;
    } cases[] = {
        {"plain", true, "plain"},
        {"Caf\xC3\xA9", true, "Café"},
        {"Caf\xE9", true, "Café"},
        {"\x93quoted\x94 \x85", true, "“quoted” …"},
        {"\xC0\xAF", true, "À¯"},                       // overlong UTF-8 reads as two Windows-1252 letters
        {"\xED\xA0\x80", true, "í\xC2\xA0€"},         // a surrogate is no UTF-8
        {"\xF0\x9F\x98\x80", true, "\xF0\x9F\x98\x80"},  // four-byte UTF-8
        {"a\x81", false, ""},
        {"\x9D", false, ""},
        {"", true, ""},
    };
    for (const auto &c : cases) {
        std::string out = "junk";
        EXPECT_EQ(ds_decode_text(c.bytes.constData(), size_t(c.bytes.size()), &out), c.decodes) << c.bytes.toHex().constData();
        EXPECT_EQ(out, c.utf8) << c.bytes.toHex().constData();
    }
}

// A text checked a stretch at a time, cut anywhere (inside two-, three- and
// four-byte sequences too), is plain UTF-8 exactly when the whole text is:
// stray and missing continuation bytes, overlong forms, surrogates, a
// sequence cut by the text's end and zero bytes are found wherever the cuts
// fall.
TEST(TextDecoding, PlainCheckedAStretchAtATime)
{
    using namespace std::string_view_literals;
    for (std::string_view text :
         {"caf\xC3\xA9,na\xC3\xAFve\n\xE6\x97\xA5\xE6\x9C\xAC,\xF0\x9F\x98\x80\n"sv, "plain,ascii\n1,2\n"sv,
          "caf\xE9\n"sv, "a\xC3\xA9\xA9" "b\n"sv, "ab\xE6\x97\n"sv, "\xA9" "abc"sv, "ab\xF0\x9F\x98"sv, "\xC0\xAFxy"sv,
          "x\xED\xA0\x80y"sv, "ab\0cd"sv, "\xF0\x9F\x98\x80\x80z"sv, "\xF8\x88\x80\x80\x80"sv}) {
        const auto size = qsizetype(text.size());
        const bool whole = ds_text_is_plain_utf8(text.data(), size);
        for (qsizetype bytes = 1; bytes <= size; ++bytes) {
            std::vector<DSPlainStretch> stretches;
            for (qsizetype from = 0; from < size; from += bytes) {
                const qsizetype to = std::min(from + bytes, size);
                stretches.push_back(ds_text_plain_stretch(text.data() + from, to - from, std::min(to + 3, size) - to));
            }
            // Stretches shorter than a sequence may ask for the whole text;
            // a text that is not plain is never taken for one.
            const bool checked = ds_text_stretches_plain(stretches);
            if (bytes >= 4)
                EXPECT_EQ(checked, whole) << QByteArray(text.data(), size).toHex().constData() << " in " << bytes;
            else
                EXPECT_TRUE(whole || !checked) << QByteArray(text.data(), size).toHex().constData() << " in " << bytes;
        }
    }
}

// Strict quoting: a quote inside an unquoted field, text or a quote after a
// closing quote, and a quote left open at the end of the text (which would
// swallow the rest of the file into one field), fail with the library's code,
// naming the file, the line the fault is on and what it is; read in one
// piece or several, held whole or from disk.
TEST_F(CSVImportTest, StrictQuotes)
{
    const struct
    {
        QByteArray text;
        const char *message;
    } cases[] = {
        {"a,b\n1,x\"y\n2,3\n", "on line 2: a quote stands inside a field that does not start with one"},
        {"a,b\n1,\"open\n", "on line 2: a quote opens a field that no quote closes"},
        {"a,b\n\"1\"x,2\n", "on line 2: text follows the quote that closes a quoted field"},
        {"a,b\n1,\"2\" \"3\"\n", "on line 2: text follows the quote that closes a quoted field"},
        {"a,b\n1,\"x\"\"\n", "on line 2: a quote opens a field that no quote closes"},
        {"a,b\n1, y \"z\"\n2,3\n", "on line 2: a quote stands inside a field that does not start with one"},
        // Lines, not records: a quoted line break and a blank line before.
        {"a,b\n1,\"x\ny\"\n\n2,3\n4,5\"\n", "on line 6: a quote stands inside a field that does not start with one"},
        {"\"a\nb\"x,c\n1,2\n", "in the header on line 1: error parsing data while strict checking enabled"},
    };
    for (const auto &c : cases)
        for (const qint64 pieceBytes : {qint64(0), qint64(4)})
            for (const bool streamed : {false, true}) {
                auto importer = std::make_shared<DSDataImporterCSV>(QList<QUrl>{files.write("data.csv", c.text)});
                importer->setPieceBytes(pieceBytes);
                importer->setStreamsFrom(streamed ? 1 : qint64(1) << 30);
                run = std::make_unique<ImportRun>(importer);
                run->run();
                EXPECT_TRUE(run->tables().isEmpty()) << c.text.constData();
                EXPECT_EQ(run->errorText(), QStringLiteral("1 data.csv: CSV error %1").arg(QLatin1String(c.message)))
                    << c.text.constData() << " pieces of " << pieceBytes << (streamed ? ", from disk" : "");
            }
}

// A field longer than any cell's text refuses the file before it is
// gathered, naming the file and the line it starts on, in a record, in the
// header, and quoted across lines; fields below the limit import.
TEST_F(CSVImportTest, FieldsPastTheLimitAreRefused)
{
    const QByteArray longText(120, 'x');
    const struct
    {
        QByteArray text;
        const char *line;  // none: imports
    } cases[] = {
        {"a,b\n1,2\n3," + longText + "\n", "line 3"},
        {"a," + longText + "\n1,2\n", "line 1"},
        {"a,b\n1,\"" + longText + "\n" + longText + "\"\n", "line 2"},
        {"a,b\n1,\"" + longText.left(40) + "\n" + longText.left(40) + "\"\n2," + longText.left(99) + "\n", nullptr},
    };
    for (const auto &c : cases)
    for (const bool streamed : {false, true}) {
        auto importer = std::make_shared<DSDataImporterCSV>(QList<QUrl>{files.write("long.csv", c.text)});
        importer->setMaxFieldBytes(100);
        importer->setPieceBytes(64);
        // Left on disk and read a stretch at a time, or read whole.
        importer->setStreamsFrom(streamed ? 1 : qint64(1) << 30);
        run = std::make_unique<ImportRun>(importer);
        run->run();
        if (!c.line) {
            EXPECT_EQ(run->tables().size(), 1) << run->errorText().toStdString();
            continue;
        }
        EXPECT_TRUE(run->tables().isEmpty()) << c.line;
        EXPECT_EQ(run->errorText(), QStringLiteral("1 “long.csv” holds a field of more than 1 MB on %1, more text "
                                                   "than a cell takes.")
                                        .arg(QLatin1String(c.line)));
    }
}

// A text that is not UTF-8 is read in the encoding the detector is
// confident of, else as Windows-1252, and the import's notes say which.
TEST_F(CSVImportTest, EncodingIsNoted)
{
    const struct
    {
        QByteArray text;
        const char *note;  // none: UTF-8
    } cases[] = {
        {"name,n\nZoë,1\n", nullptr},
        {"name,n\nZo\xEB,1\n", "“data.csv” is not UTF-8 text; it was read as Windows-1252."},
    };
    for (const auto &c : cases) {
        ASSERT_NE(import(c.text), nullptr) << run->errorText().toStdString();
        if (c.note)
            EXPECT_THAT(run->importer->asyncNotes(), ElementsAre(QString::fromUtf8(c.note)));
        else
            EXPECT_THAT(run->importer->asyncNotes(), IsEmpty());
        EXPECT_EQ(ds_text_values(ds_object_cast<DSTextDataColumn>(ds_column_named(run->tables()[0], "name")))[0],
                  "Zoë");
    }
}

// Delimiter 0 takes a tab when the first line has one anywhere;
// a chosen delimiter is used as given.
TEST_F(CSVImportTest, Delimiters)
{
    const struct
    {
        const char *text;
        qint64 delimiter;
        std::vector<double> first;
    } cases[] = {
        {"a\tb\n1\t2\n", 0, {1}},
        {"a,b\tc\n1,234\t3\n", 0, {1234}},
        // With ";" a comma before the last one to three digits is the
        // decimal separator, unless a "." stands anywhere in the column.
        {"a;b\n\"1,5\";2\n", ';', {1.5}},
        {"a;b\n1,500;2\n2.5;3\n", ';', {1500, 2.5}},
        {"a;b\n\"1.234,50\";2\n-0,5;3\n", ';', {1234.5, -0.5}},
        {"a;b\n1;2\n", 0x13B, {1}},  // only the low byte counts
    };
    for (const auto &c : cases) {
        DSDataTable *table = import(c.text, c.delimiter);
        ASSERT_NE(table, nullptr) << c.text;
        EXPECT_EQ(table->sortedColumns().size(), 2) << c.text;
        ASSERT_NE(column(table, 0), nullptr) << c.text << ": " << ds_column_names(table).join(", ").toStdString();
        EXPECT_TRUE(ds_same_values(ds_column_values(column(table, 0)), c.first)) << c.text;
    }
}

// Numbers as spreadsheets write them: currencies before or after, signs
// apart from the digits, accounting negatives, and either decimal mark.
TEST(CSVNumbers, CurrenciesNegativesAndDecimalMarks)
{
    const struct
    {
        const char *text;
        bool decimalComma;
        double value;
    } cases[] = {
        {"$1,234.50", false, 1234.5},
        {"\xE2\x82\xAC 5.00", false, 5},
        {"-\xE2\x82\xAC 12.50", false, -12.5},
        {"\xC2\xA3" "1,500.25", false, 1500.25},
        {"-\xC2\xA5" "3", false, -3},
        {"5,00 \xE2\x82\xAC", true, 5},
        {"($1,234.50)", false, -1234.5},
        {"($0.75)", false, -0.75},
        {"(-5)", false, NAN},
        {"(5", false, NAN},
        {"12%", false, 0.12},
        {"1,5", true, 1.5},
        {"1.234,50", true, 1234.5},
        {"-0,75", true, -0.75},
        // A comma groups thousands only between groups of three digits of
        // the integer part; anywhere else the cell is no number.
        {"1,5", false, NAN},
        {"1,7", false, NAN},
        {"1,234,5", false, NAN},
        {"12,34", false, NAN},
        {"1234,567", false, NAN},
        {",123", false, NAN},
        {"1,,234", false, NAN},
        {"1.5,000", false, NAN},
        {"1,234,567.5", false, 1234567.5},
        {"-12,345", false, -12345},
        {"999,999%", false, 9999.99},
        {"1.234.567,5", true, 1234567.5},
        {"1.23,5", true, NAN},
        {"abc", false, NAN},
        {"", false, NAN},
    };
    for (const auto &c : cases) {
        const double x = ds_parse_csv_number(c.text, c.decimalComma);
        if (std::isnan(c.value))
            EXPECT_TRUE(std::isnan(x)) << c.text << " gave " << x;
        else
            EXPECT_DOUBLE_EQ(x, c.value) << c.text;
    }
}

// Plain decimals, read without the cleaning of currencies and marks, are
// the numbers strtod reads; the forms strtod reads beyond them, and what
// follows them, go the long way as before.
TEST(CSVNumbers, PlainDecimalsAsStrtodReadsThem)
{
    const char *plain[] = {"0", "-0", "7", "-12", "3.25", "-0.125", ".5", "5.", "1e5", "-2.5E-3", "1e308",
                           "123456789012345678901234567890", "0.1", "2.2250738585072014e-308", "4.9e-324",
                           "9007199254740993", "0.30000000000000004", "9007199254740992", "900719925474099.3",
                           "-90071992547409.93", "0.0000000000000000000001", "0.00000000000000000000001",
                           "1234567890123456789", "123456789012345678.9", "0.1234567890123456789", "107.808836093778",
                           "-312077.54", "1139338884.09822", "00012.500", "-0.0"};
    for (const char *text : plain) {
        const double x = ds_parse_csv_number(text, false), oracle = std::strtod(text, nullptr);
        EXPECT_EQ(std::memcmp(&x, &oracle, sizeof x), 0) << text << " gave " << x << ", strtod " << oracle;
    }
    // Decimals of 1 to 21 digits, the point anywhere, as files hold them:
    // every one the number strtod reads, to the bit.
    uint64_t state = 2026;
    const auto next = [&state] { return (state = state * 6364136223846793005u + 1442695040888963407u) >> 33; };
    for (int k = 0; k < 50000; ++k) {
        std::string text = next() % 4 == 0 ? "-" : "";
        const int digits = 1 + int(next() % 21), point = int(next() % (digits + 1));
        for (int d = 0; d < digits; ++d) {
            if (d == point && d > 0)
                text += '.';
            text += char('0' + next() % 10);
        }
        const double x = ds_scan_csv_number(text.data(), text.size(), false), oracle = std::strtod(text.c_str(), nullptr);
        ASSERT_EQ(std::memcmp(&x, &oracle, sizeof x), 0) << text << " gave " << x << ", strtod " << oracle;
    }
    const auto expectStrtods = [](const std::string &text) {
        const double x = ds_scan_csv_number(text.data(), text.size(), false), oracle = std::strtod(text.c_str(), nullptr);
        EXPECT_EQ(std::memcmp(&x, &oracle, sizeof x), 0) << text << " gave " << x << ", strtod " << oracle;
        return std::memcmp(&x, &oracle, sizeof x) == 0;
    };
    // With exponents, as R and spreadsheets write them ("-1.11112332121815e-09",
    // "1E5"): 1 to 19 digits, the exponent taking the value past the digits
    // a double holds, up to its limits and beyond.
    for (int k = 0; k < 50000; ++k) {
        std::string text = next() % 4 == 0 ? "-" : "";
        const int digits = 1 + int(next() % 19), point = int(next() % digits);
        for (int d = 0; d < digits; ++d) {
            if (d == point && d > 0)
                text += '.';
            text += char('0' + next() % 10);
        }
        const int exponent = next() % 8 == 0 ? int(next() % 700) - 350 : int(next() % 71) - 35;
        char e[8];
        std::snprintf(e, sizeof e, next() % 2 ? "e%+03d" : "E%d", exponent);
        if (!expectStrtods(text + e))
            break;
    }
    // Decimals of 17 to 19 digits a hair from halfway between two doubles
    // (and exactly there, where that fits 19 digits), where a rounding that
    // is not the value's own would show.
    std::mt19937_64 bits(103);
    for (int k = 0; k < 20000; ++k) {
        const int binary = int(bits() % 180) - 85;
        const double x = std::ldexp(double((bits() >> 11) | (uint64_t(1) << 52)), binary);
        const long double half = ((long double)(x) + (long double)(std::nextafter(x, HUGE_VAL))) / 2;
        char text[64];
        std::snprintf(text, sizeof text, "%.*Le", 16 + int(bits() % 3), half);
        if (!expectStrtods(text))
            break;
        if (half < 1e19L) {
            std::snprintf(text, sizeof text, "%.0Lf", half);
            if (!expectStrtods(text))
                break;
        }
    }
    const struct
    {
        const char *text;
        double value;
    } other[] = {
        {"1e400", HUGE_VAL}, {"0x10", 16}, {"+3", 3}, {"inf", HUGE_VAL}, {"nan", NAN}, {"25%", 0.25},
        {"1e", NAN},         {"1.2.3", NAN}, {"-", NAN}, {"5x", NAN}, {"1.5.", NAN}, {"1.5e", NAN},
    };
    for (const auto &c : other) {
        const double x = ds_parse_csv_number(c.text, false);
        if (std::isnan(c.value))
            EXPECT_TRUE(std::isnan(x)) << c.text << " gave " << x;
        else
            EXPECT_EQ(x, c.value) << c.text;
    }
}

// A cell handed over as bytes and a length (not NUL-ended, as the direct
// scan hands fields over) reads as the same bytes followed by a NUL: up to a
// zero byte among them, and nothing of 200 bytes or more without one.
TEST(CSVNumbers, CellBytesReadAsTheirCString)
{
    const std::string digits(250, '7');
    const struct
    {
        std::string bytes;
        bool decimalComma;
    } cases[] = {
        {"3.25", false},          {"-0.125", false},       {"1e400", false}, {"0x10", false},
        {"$1,234.50", false},     {"($0.75)", false},      {"1,5", true},    {"1.234,50", true},
        {"12%", false},           {" 4 ", false},          {"5x", false},    {"", false},
        {std::string("12\0ab", 5), false},                 {std::string("\0" "9", 2), false},
        {std::string("1,5\0" "9", 5), true},               {digits.substr(0, 199), false},
        {digits.substr(0, 200), false},                    {digits, false},
        {"7" + std::string(1, '\0') + digits, false},      {std::string(3, '\0') + digits, false},
    };
    for (const auto &c : cases) {
        const std::string cstring(c.bytes.c_str());
        const double scanned = ds_scan_csv_number(c.bytes.data(), c.bytes.size(), c.decimalComma);
        const double parsed = ds_parse_csv_number(cstring.c_str(), c.decimalComma);
        EXPECT_TRUE(std::memcmp(&scanned, &parsed, sizeof scanned) == 0 || (std::isnan(scanned) && std::isnan(parsed)))
            << "\"" << cstring << "\" (" << c.bytes.size() << " bytes): " << scanned << " against " << parsed;
    }
}

TEST(CSVNumbers, DecimalCommaEvidence)
{
    using E = DSDecimalCommaEvidence;
    const struct
    {
        const char *text;
        E evidence;
    } cases[] = {
        {"1,5", E::Comma},      {"1000,125", E::Comma}, {"-0,75", E::Comma}, {"1.234,50", E::Comma},
        {"1.234.567,5", E::Comma}, {"5,00 \xE2\x82\xAC", E::Comma},
        {"1,2345", E::None},    {"1,234,567", E::None}, {",5", E::None},     {"abc", E::None},
        {"1,234.50", E::Dot},   {"2.5", E::Dot},        {"12.5,3", E::Dot},  {"14.03.2015", E::Dot},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ds_decimal_comma_evidence(c.text), c.evidence) << c.text;
}

// Several files give one table each in list order, progress rising to
// exactly 1; a file without data, or one that cannot be opened, fails the
// whole import with an error naming it.
TEST_F(CSVImportTest, FilesOfOneImporter)
{
    const QUrl a = files.write("a.csv", "x\n1\n"), b = files.write("b.tsv", "y\tz\n2\t3\n");
    const QUrl empty = files.write("empty.csv", "\xEF\xBB\xBF#only a comment\n\n");
    ImportRun good(std::make_shared<DSDataImporterCSV>(QList<QUrl>{a, b}));
    good.run();
    ASSERT_EQ(good.tables().size(), 2);
    EXPECT_EQ(good.tables()[0]->name(), "a");
    EXPECT_EQ(good.tables()[1]->name(), "b");
    EXPECT_EQ(good.importer->asyncProgress(), 1.0);

    ImportRun withEmpty(std::make_shared<DSDataImporterCSV>(QList<QUrl>{a, empty, b}));
    withEmpty.run();
    EXPECT_TRUE(withEmpty.tables().isEmpty());
    EXPECT_EQ(withEmpty.errorText(), "1 “empty.csv” holds no data.");

    const QUrl missing = QUrl::fromLocalFile("/nonexistent/m.csv");
    ImportRun unreadable(std::make_shared<DSDataImporterCSV>(QList<QUrl>{a, missing}));
    unreadable.run();
    EXPECT_TRUE(unreadable.tables().isEmpty());
    EXPECT_EQ(unreadable.errorText(), "1 Failed to open file for reading: file:///nonexistent/m.csv");

    ImportRun none(std::make_shared<DSDataImporterCSV>(QList<QUrl>{}));
    none.run();
    ASSERT_NE(none.importer->asyncResult(), nullptr);
    EXPECT_TRUE(none.tables().isEmpty());
    EXPECT_FALSE(none.importer->asyncError());
}

// An abort during the parse ends it with no tables and no error; the flag
// of an earlier run is cleared when the next starts.
TEST_F(CSVImportTest, AbortMidParse)
{
    QByteArray text = "a,b\n";
    for (int i = 0; i < 20000; ++i)
        text += QByteArray::number(i) + "," + QByteArray::number(i * 2) + "\n";
    auto importer = std::make_shared<DSDataImporterCSV>(QList<QUrl>{files.write("big.csv", text)});
    ImportRun cancelled(importer);
    cancelled.runAbortingAt(0.3);
    EXPECT_EQ(importer->asyncResult(), nullptr);
    EXPECT_FALSE(importer->asyncError());
    EXPECT_EQ(importer->asyncProgress(), 1.0);
    ASSERT_GE(cancelled.progress.size(), 2u);
    EXPECT_LT(cancelled.progress[cancelled.progress.size() - 2], 0.35) << "stopped soon after the abort";

    cancelled.run();
    ASSERT_EQ(cancelled.tables().size(), 1);
    EXPECT_EQ(cancelled.tables()[0]->num_records(), 20000);
}

// A table as a reader sees it: its records, its columns' positions, names,
// classes and looks, and every row's value (or the error of a failed read).
struct TableImage
{
    QString error;
    qint64 records = -1;
    QStringList columns;
    std::vector<std::vector<double>> numbers;  // values, then intervals of a time column
    std::vector<std::vector<std::string>> texts;
    // Columns whose missing rows or whole-number flag, as their first read
    // gives them, are not what their values say.
    std::vector<std::string> misread;
};

void expectSameTables(const TableImage &a, const TableImage &b, const std::string &what)
{
    EXPECT_EQ(a.error, b.error) << what;
    EXPECT_EQ(a.records, b.records) << what;
    EXPECT_EQ(a.columns, b.columns) << what;
    ASSERT_EQ(a.numbers.size(), b.numbers.size()) << what;
    for (size_t i = 0; i < a.numbers.size(); ++i)
        EXPECT_TRUE(ds_same_values(a.numbers[i], b.numbers[i]))
            << what << " array " << i << ": " << ::testing::PrintToString(a.numbers[i]) << " vs "
            << ::testing::PrintToString(b.numbers[i]);
    EXPECT_EQ(a.texts, b.texts) << what;
    EXPECT_THAT(a.misread, IsEmpty()) << what;
}

// Whether the column's missing rows are exactly its NaN values.
bool missingAreNan(DSColumn *column, const std::vector<double> &values)
{
    const uint8_t *mask = nullptr;
    column->getMissingMask(&mask, 0, qint64(values.size()));
    for (size_t r = 0; r < values.size(); ++r)
        if ((mask && ds_mask_test(mask, int64_t(r))) != std::isnan(values[r]))
            return false;
    return true;
}

// What a test compares of an imported table.
TableImage imageOf(DSDataTable *table)
{
    TableImage image;
    image.records = table->num_records();
    for (DSColumn *column : table->sortedColumns()) {
        QString look = column->treat_as_categories() ? "categories" : "";
        if (auto *numeric = ds_object_cast<DSNumericDataColumn>(column)) {
            const DSNumberFormatter *formatter = numeric->number_formatter();
            look += QStringLiteral(" style %1").arg(formatter ? formatter->number_style() : 0);
            image.numbers.push_back(ds_column_values(numeric));
            const std::vector<double> &values = image.numbers.back();
            const bool whole = std::all_of(values.begin(), values.end(), [](double x) {
                return std::isnan(x) || DSNumericColumn::isWhole(x);
            });
            if (!missingAreNan(numeric, values) || numeric->containsOnlyIntegers() != whole)
                image.misread.push_back(column->name().toStdString());
        } else if (auto *time = ds_object_cast<DSTimeDataColumn>(column)) {
            look += time->isTimeOfDay() ? " time of day" : " date";
            image.numbers.push_back(ds_time_values(time));
            if (!missingAreNan(time, image.numbers.back()))
                image.misread.push_back(column->name().toStdString());
            image.numbers.push_back(ds_time_intervals(time));
        } else if (auto *texts = ds_object_cast<DSTextDataColumn>(column)) {
            image.texts.push_back(ds_text_values(texts));
        }
        image.columns << QStringLiteral("%1 %2 %3 %4")
                             .arg(column->index())
                             .arg(column->name(), column->entity()->name(), look);
    }
    return image;
}

// How a text is read: through each piece's buffers, straight into the
// columns (as bytes handed over), or straight into the columns from a file
// left on disk and read a piece at a time.
enum class Reading
{
    ThroughBuffers,
    InPlace,
    FromDisk,
};

// Reads the text as the file "data.csv", in pieces of pieceBytes (0: the
// importer's own choice, one piece for so little), as `reading` says.
TableImage readInPieces(const QByteArray &text, qint64 delimiter, qint64 pieceBytes,
                        Reading reading = Reading::InPlace)
{
    TableImage image;
    if (reading == Reading::FromDisk) {
        ImportFiles files;
        auto importer = std::make_shared<DSDataImporterCSV>(QList<QUrl>{files.write("data.csv", text)});
        importer->setDelimiter(delimiter);
        importer->setPieceBytes(pieceBytes);
        importer->setStreamsFrom(1);
        ImportRun run(importer);
        run.run();
        const QList<DSDataTable *> tables = run.tables();
        if (tables.size() == 1)
            return imageOf(tables.first());
        image.error = run.errorText();
        return image;
    }
    DSObjectPool pool(ds_import_test_model());
    DSDataImporterCSV importer({});
    importer.setDelimiter(delimiter);
    importer.setPieceBytes(pieceBytes);
    importer.setReadsInPlace(reading == Reading::InPlace);
    std::optional<DSError> error;
    DSDataTable *table = importer.parseData(text, QStringLiteral("data.csv"), pool, 0, 1, &error);
    if (!table) {
        image.error = error ? QStringLiteral("%1 %2").arg(error->code).arg(error->localizedDescription) : "none";
        return image;
    }
    return imageOf(table);
}


// A file read in pieces side by side is the file read in one pass, wherever
// the pieces' edges fall: inside quoted fields that hold line breaks,
// between a carriage return and its line feed, after a byte-order mark and
// comments (before lines of carriage returns alone too), in ragged
// records, in a last record without a line end, in
// columns whose first value comes in a later piece or whose later pieces
// would on their own take another kind, and at the fault of malformed text,
// which fails with the same error; read straight into the columns (their
// records counted first) as through each piece's own buffers, and from a
// file left on disk and read a piece at a time as from its bytes in
// memory.
TEST_F(CSVImportTest, PiecesReadAsOnePass)
{
    const struct
    {
        const char *what;
        QByteArray text;
        qint64 delimiter;
    } cases[] = {
        {"line breaks in quotes", "a,b\n\"one\ntwo\",1\n\"x\"\"\n\"\"y\",2\n\"\r\n\",3\n\"\n\n\n\",4\n5,\"6\n\"\n", 0},
        {"CRLF", "a,b\r\n1,2\r\n\"3\r\n4\",5\r\n6,7\r\n", 0},
        {"CR alone", "a,b\r1,2\r3,4\r\r5,6", 0},
        {"BOM and comments", "\xEF\xBB\xBF# made by hand\r\n\r\nx,y\r\n#1,2\r\n3,4\r\n", 0},
        {"ragged", "a,b,c\n1\n2,3,4,5,6\n,,\n7,8\n\n9\n", 0},
        {"no final line end", "a,b\n1,2\n3,\"4\n5\"", 0},
        {"blank and space lines", "   \na,b\n1,2\n\n   \n\t\n3,4\n", 0},
        {"late first values", "a,b,c\n,1,\n,2,\n,3,\n,NA,\n12%,4,\n7,5,x\n,6,\n", 0},
        {"kinds that differ by piece", "a,b\nx,1\n2,2\n3,3\n4:30,4\n5,2015-03-14\n", 0},
        {"times, dates and durations", "t,d,u\n1:45 PM,3/14/2015,1:30\n13:45:30,2015-03-14 10:30,\n,x,2:00:01\n", 0},
        {"texts of two encodings", "name,n\nCaf\xE9,1\n\"na\xC3\xAFve, \"\"q\"\"\",2\n\x81,3\nNA,4\n", 0},
        {"decimal commas", "a;b\n\"1,5\";2\n-0,5;3\n\"1.234,50\";4\n", ';'},
        {"tabs", "a\tb\n1\t\"x\ty\"\n2\t3\n", 0},
        {"header only", "a,b", 0},
        {"header with a line break", "\"a\nb\",c\n1,2\n", 0},
        {"quote inside a field", "a,b\n1,2\n3,4\n5,x\"y\n6,7\n8,9\n", 0},
        {"quote left open", "a,b\n1,2\n3,\"4\n5,6\n7,8\n", 0},
        {"closing quote then text", "a,b\n1,2\n\"3\"x,4\n5,6\n", 0},
        {"spaces and tabs around fields", "a,b,c\n 1 ,\t2\t, x y \n \t \n3 ,, \n4\t,5,\t\n", 0},
        {"quotes in some pieces only", "a,b\n1,x\n2,y\n\"3\",\"z,w\"\n4,v\n5,u", 0},
        {"UTF-8 texts", "name,n\ncaf\xC3\xA9,1\n\"na\xC3\xAFve, \xC3\xBC\",2\n\xE6\x97\xA5\xE6\x9C\xAC,3\n\xF0\x9F\x98\x80,4\n", 0},
        {"infinities and blanks", "a,b,d\n1,inf,2015-03-14\n2,-1e400,\n3,5.5,x\n,,2015-03-15\n5,-inf,\n", 0},
        {"a header one name short", "a,b\nr1,1,\"x\ny\"\n\nr2,NA,\r\n", 0},
        {"a trailing delimiter on every record", "a,b\n1,x,\n2,,\n3,z,", 0},
        {"numbers and dates, then more", "n,d,t\n1.5,2013-04-05,2013-04-05T10:20:30Z\n-1.5e-9 ,2013-04-05 ,2013-04-05 10:20:30\n"
         "1E5,2013-02-31,2013-04-05T10:20:30.5Z\n12%,2013-04-05x,\nNA,,2013-04-05T10:20\n9007199254740993,1000-01-01,"
         "2013-04-05T10:20:30\r\n-0,2999-12-31,2013-04-05T10:20:30Z", 0},
        {"comments before CR alone", "# made by hand\r\r#\rx,y\r1,2\r\"3\r4\",5\r", 0},
    };
    for (const auto &c : cases) {
        const TableImage whole = readInPieces(c.text, c.delimiter, 0, Reading::ThroughBuffers);
        for (qint64 bytes = 0; bytes <= c.text.size(); ++bytes)
            for (Reading reading : {Reading::ThroughBuffers, Reading::InPlace, Reading::FromDisk})
                expectSameTables(readInPieces(c.text, c.delimiter, bytes, reading), whole,
                                 std::string(c.what) + ", pieces of " + std::to_string(bytes) + ", reading " +
                                     std::to_string(int(reading)));
    }
    // The one-pass reading itself, for the cases whose values are told.
    const TableImage late = readInPieces(cases[7].text, 0, 0);
    EXPECT_THAT(late.columns, ElementsAre("0 a DSNumericDataColumn categories style 3", "1 b DSNumericDataColumn  style 0",
                                          "2 c DSTextDataColumn categories"));
    // A date among four numbers keeps its column as text, wherever the
    // pieces' edges fall.
    const TableImage mixed = readInPieces(cases[8].text, 0, 0);
    ASSERT_EQ(mixed.texts.size(), 2u);
    EXPECT_THAT(mixed.texts[0], ElementsAre("x", "2", "3", "4:30", "5"));
    EXPECT_THAT(mixed.texts[1], ElementsAre("1", "2", "3", "4", "2015-03-14"));
    EXPECT_TRUE(mixed.numbers.empty());
    // Infinities read as missing, however the cells were read.
    const TableImage infinities = readInPieces(cases[21].text, 0, 0, Reading::FromDisk);
    ASSERT_EQ(infinities.numbers.size(), 2u);  // d, a date column with an "x", is text
    EXPECT_TRUE(ds_same_values(infinities.numbers[1], {NAN, NAN, 5.5, NAN, NAN}))
        << ::testing::PrintToString(infinities.numbers[1]);
    EXPECT_EQ(readInPieces(cases[15].text, 0, 0).error,
              "1 data.csv: CSV error on line 4: a quote stands inside a field that does not start with one");
    EXPECT_EQ(readInPieces(cases[16].text, 0, 0).error,
              "1 data.csv: CSV error on line 3: a quote opens a field that no quote closes");
}

// A file left on disk whose preamble or header runs past the first bytes
// read for them (a header of long names, a quoted name holding a line
// break, a long preamble, one that leaves less than the delimiter's
// sniffing reads) reads as its bytes in memory, in one piece or several.
TEST_F(CSVImportTest, LongHeadsReadFromDiskAsInMemory)
{
    const QByteArray rows = QByteArray("1,x,2015-03-14\n2,\"y\nz\",\n3,w,2015-03-15\n").repeated(100);
    QByteArray names;
    for (int i = 0; i < 3; ++i)
        names += (i ? "," : "") + QByteArray(100000, char('a' + i));
    const auto comments = [](qsizetype bytes) -> QByteArray {
        QByteArray lines;
        while (lines.size() + 200 <= bytes)
            lines += "# " + QByteArray(97, 'c') + "\n";
        return lines + "#" + QByteArray(bytes - lines.size() - 2, 'c') + "\n";
    };
    const struct
    {
        const char *what;
        QByteArray text;
    } cases[] = {
        {"long names", names + "\n" + rows},
        {"a quoted name with a line break", "\"" + QByteArray(300000, 'q') + "\nr\",b;c,d\n" + rows},
        {"a long preamble", comments(300000) + "a,b,c\n" + rows},
        {"a preamble that leaves little of the first line", comments((256 << 10) - 100) + "a,b,c\n" + rows},
    };
    for (const auto &c : cases) {
        const TableImage whole = readInPieces(c.text, 0, 0, Reading::ThroughBuffers);
        ASSERT_TRUE(whole.error.isEmpty()) << c.what << ": " << whole.error.toStdString();
        EXPECT_EQ(whole.records, 300) << c.what;
        for (qint64 bytes : {0, 16, 1 << 16})
            expectSameTables(readInPieces(c.text, 0, bytes, Reading::FromDisk), whole,
                             std::string(c.what) + ", pieces of " + std::to_string(bytes));
    }
}

// Text is split by a direct scan into the fields and records libcsv gives
// under strict quoting: spaces and tabs around a field dropped (not the
// delimiter's own, not those inside quotes), blank and space-only lines no
// records, carriage returns, short and long records, empty fields, NA and a
// last record without a line end; quoted fields holding delimiters, line
// ends of every kind, doubled quotes and zero bytes, spaces around their
// quotes; every cell lands in the same column buffers. Malformed text fails
// as libcsv fails, with its code, wherever the fault stands.
TEST(CSVChunk, DirectScanSplitsAsLibcsv)
{
    using namespace std::string_view_literals;
    const struct
    {
        const char *what;
        std::string_view text;
        unsigned char delimiter;
        qsizetype columns;
    } cases[] = {
        {"plain", "1,2.5,x\n3,4,y\n", ',', 3},
        {"spaces and tabs", " 1 ,\t2.5\t, x  y \n\t3,  4  ,y\t\n", ',', 3},
        {"blank lines", "\n\n1,2\n  \n\t\n3,4\n\n", ',', 2},
        {"CRLF and CR", "1,2\r\n3,4\r5,6\r\n\r\n", ',', 2},
        {"ragged", "1\n2,3,4,5\n,\n,,\n6,7", ',', 3},
        {"empty fields and NA", ",,\nNA,1,NA\n , ,\n", ',', 3},
        {"no final line end", "1,2\n3,", ',', 2},
        {"ends in spaces", "1,2\n   ", ',', 2},
        {"tab delimiter", "1\t 2 \t\t3\n \t\n4 \t5\t 6\n", '\t', 3},
        {"space delimiter", "1 2  3\n4 5 6 \n", ' ', 4},
        {"semicolons", "1;2013-04-05;12:30\n2; ;\n;2013-04-06 10:00;1:00 PM\n", ';', 3},
        {"texts", "caf\xC3\xA9,na\xEFve\n\x81,\n", ',', 2},
        {"nothing", "", ',', 2},
        {"line ends only", "\r\n\r\n", ',', 1},
        {"quoted fields", "\"a\",\"b,c\"\n\"1\",2\n3,\"4\"\n", ',', 2},
        {"doubled quotes", "\"say \"\"hi\"\"\",\"\"\"\"\n\"\"\"\"\"\",\"a\"\"\"\"b\"\n", ',', 2},
        {"line ends in quotes", "\"a\nb\",\"c\r\nd\"\n\"\r\",\"\n\n\"\r\n\"x\r\ry\",1\r", ',', 2},
        {"spaces around quotes", " \"a\" ,\t\"b\"\t\n \"c d\" , e \n\" \",\"\t\"\n", ',', 2},
        {"empty quoted fields", "\"\",\"\"\n\"\",\n,\"\"\n", ',', 2},
        {"quoted last record without a line end", "1,2\n3,\"x\ny\"", ',', 2},
        {"quoted last field then spaces", "1,\"2\"  ", ',', 2},
        {"quoted NA and numbers", "\"NA\",NA\n\"1.5\",\"2,500\"\n", ',', 2},
        {"quoted tabs", "\"a\tb\"\t\"c\"\n\t\"d\" \t e\n", '\t', 2},
        {"quoted spaces, space delimiter", "\"a b\" \"c\"\n\"d\"  \"e f\"\n", ' ', 3},
        {"quoted semicolons", "\"1;5\";\"x\"\"y\"\n2;\"\"\n", ';', 2},
        {"zero bytes", "\"a\0b\",c\0d\n\"\0\",1\n"sv, ',', 2},
        {"quotes, ragged", "\"1\"\n\"2\",\"3\",\"4\"\n,\"\"\n", ',', 2},
        {"dates and times quoted", "\"2013-04-05\",\"12:30\"\n\"2013-04-06\",\"1:00 PM\"\n", ',', 2},
        {"quote inside an unquoted field", "1,2\n3,x\"y\n", ',', 2},
        {"quote after spaces in an unquoted field", "ab \"c\",1\n", ',', 2},
        {"quote left open", "1,2\n\"3\n4,5\n", ',', 2},
        {"quote left open after a doubled one", "1,\"\"\"\n", ',', 2},
        {"text after a closing quote", "\"a\"b,1\n", ',', 2},
        {"quote after a closing quote and spaces", "\"a\" \"b\",1\n", ',', 2},
        {"text after a closing quote and spaces", "1,\"a\" x\n", ',', 2},
        {"fault in the last of many records", "1,2\n3,4\n5,6\n7,8\n9,\"10\"\"\n", ',', 2},
        {"numbers and dates, then more",
         "1.5,2013-04-05,2013-04-05T10:20:30Z\n-1.5e-9 ,2013-04-05 ,2013-04-05 10:20:30\n1E5\t,2013-02-31,"
         "2013-04-05T10:20:30.5Z\n12%,2013-04-05x,2013-04-05T24:00:00\nNA,NA,\n-0,2999-12-31,2013-04-05T10:20\n"
         "9007199254740993,1000-01-01\r\n1e400,2013-04-05T10:20:30Z,2013-04-05\n0.1e-330,1.5,x\n1.5",
         ',', 3},
        {"numbers and dates, tabs", "1.5\t2013-04-05\n2e3\t2013-04-05T10:20:30Z\n3 \t 2013-04-06 \n", '\t', 2},
        {"quote after a number", "1,2\n3\"x,4\n", ',', 2},
        {"quote after a date", "2013-04-05,1\n2013-04-05\",2\n", ',', 2},
    };
    struct Read
    {
        std::unique_ptr<DSCSVChunk> chunk = std::make_unique<DSCSVChunk>();
        DSCSVChunk::Outcome outcome = DSCSVChunk::Parsed;
    };
    const auto read = [](std::string_view text, unsigned char delimiter, qsizetype columns, bool libcsvOnly) {
        Read read;
        DSCSVChunk::Settings settings;
        settings.delimiter = delimiter;
        settings.columns = columns;
        settings.libcsvOnly = libcsvOnly;
        read.outcome = read.chunk->parse(text.data(), qsizetype(text.size()), settings, [](qint64) { return true; });
        return read;
    };
    for (const auto &c : cases) {
        const Read scanned = read(c.text, c.delimiter, c.columns, false);
        const Read parsed = read(c.text, c.delimiter, c.columns, true);
        ASSERT_EQ(scanned.outcome, parsed.outcome) << c.what;
        if (parsed.outcome != DSCSVChunk::Parsed) {
            EXPECT_EQ(parsed.outcome, DSCSVChunk::Malformed) << c.what;
            EXPECT_EQ(scanned.chunk->errorCode(), parsed.chunk->errorCode()) << c.what;
            continue;
        }
        ASSERT_EQ(scanned.chunk->records(), parsed.chunk->records()) << c.what;
        EXPECT_EQ(ds_csv_count_records(c.text.data(), qsizetype(c.text.size()), c.delimiter), parsed.chunk->records())
            << c.what;
        for (qsizetype i = 0; i < c.columns; ++i) {
            const DSCSVChunk::Column &a = scanned.chunk->column(i), &b = parsed.chunk->column(i);
            const std::string what = std::string(c.what) + ", column " + std::to_string(i);
            EXPECT_EQ(a.kind, b.kind) << what;
            EXPECT_EQ(scanned.chunk->pending(i), parsed.chunk->pending(i)) << what;
            EXPECT_EQ(scanned.chunk->firstRow(i), parsed.chunk->firstRow(i)) << what;
            EXPECT_EQ(scanned.chunk->firstCell(i), parsed.chunk->firstCell(i)) << what;
            const auto same = [](const auto &x, const auto &y) {
                return x.used() == y.used() && (x.used() == 0 || std::memcmp(x.data(), y.data(), x.used() * sizeof(*x.data())) == 0);
            };
            EXPECT_TRUE(same(a.values, b.values)) << what;
            EXPECT_TRUE(same(a.intervals, b.intervals)) << what;
            EXPECT_TRUE(same(a.offsets, b.offsets)) << what;
            EXPECT_TRUE(same(a.text, b.text)) << what;
        }
    }
    // What the scan gave, for the cases whose fields are told.
    const auto spaces = read(cases[1].text, ',', 3, false).chunk;
    EXPECT_EQ(spaces->records(), 2);
    EXPECT_EQ(spaces->firstCell(2), "x  y");
    EXPECT_EQ(std::string(spaces->column(2).text.data() + spaces->column(2).offsets.data()[1]), "y");
    EXPECT_EQ(read(cases[2].text, ',', 2, false).chunk->records(), 2);
    EXPECT_EQ(read(cases[9].text, ' ', 4, false).chunk->records(), 2);
    const auto doubled = read(cases[15].text, ',', 2, false).chunk;
    const auto textAt = [](const DSCSVChunk::Column &column, qsizetype row) {
        return std::string(column.text.data() + column.offsets.data()[row]);
    };
    EXPECT_EQ(doubled->firstCell(0), "say \"hi\"");
    EXPECT_EQ(textAt(doubled->column(0), 1), "\"\"");
    EXPECT_EQ(textAt(doubled->column(1), 1), "a\"\"b");
    const auto around = read(cases[17].text, ',', 2, false).chunk;
    EXPECT_EQ(textAt(around->column(0), 1), "c d");
    EXPECT_EQ(textAt(around->column(0), 2), " ");
}

// Texts of a few hundred bytes, made the same way every run, that hold
// what a stretch's edges and a reading 64 bytes at a time must meet:
// records of numbers, words and quoted fields (holding delimiters, line
// ends and doubled quotes) ended by line feeds, carriage returns or both,
// with blank lines, lines of spaces and tabs, and two-, three- and
// four-byte UTF-8 sequences; and bytes in any order, stray quotes, zero
// bytes and broken UTF-8 among them.
std::vector<std::string> generatedCSVTexts()
{
    std::vector<std::string> texts;
    const std::vector<std::string> fields = {
        "12.5", "abc", "", " x ", "\"q\"", "\"a,b\"", "\"l\nm\"", "\"\"", "\"r\r\nn\"", "\"say \"\"hi\"\"\"",
        "caf\xC3\xA9", "\xE6\x97\xA5\xE6\x9C\xAC", "\xF0\x9F\x98\x80"};
    const struct
    {
        std::vector<std::string> lineEnds;
        std::vector<std::string> lines;  // drawn now and then in place of a record
        bool quoted;                     // whether fields may be quoted and hold other UTF-8
        bool finalLineEnd;
    } kinds[] = {
        {{"\n"}, {}, false, true},
        {{"\n"}, {"", "  ", "\t", " \t "}, true, false},
        {{"\r\n"}, {"", "   "}, true, true},
        {{"\n", "\r", "\r\n"}, {"", " "}, true, false},
    };
    std::mt19937 draw(20261213);
    const auto pick = [&draw](const std::vector<std::string> &from) { return from[draw() % from.size()]; };
    for (const auto &kind : kinds) {
        std::string text;
        const std::vector<std::string> usable =
            kind.quoted ? fields : std::vector<std::string>{"12.5", "abc", "", " x ", "caf\xC3\xA9"};
        while (text.size() < 500) {
            if (!kind.lines.empty() && draw() % 6 == 0) {
                text += pick(kind.lines) + pick(kind.lineEnds);
                continue;
            }
            for (int f = 0; f < 4; ++f)
                text += (f ? "," : "") + pick(usable);
            text += pick(kind.lineEnds);
        }
        if (!kind.finalLineEnd)
            text += "9,\"x\ny\"";
        texts.push_back(text);
    }
    const std::vector<std::string> bytes = {"\"", "\"\"", "\n", "\r", "\r\n", " ", "\t", ",", "ab", "7",
                                            std::string(1, '\0'), "\xC3\xA9", "\xE6\x97\xA5", "\xF0\x9F\x98\x80",
                                            "\xC3", "\xA9", "\xED\xA0\x80", "\xC0\xAF", std::string(70, 'z')};
    // The first soup of plain UTF-8 only.
    std::vector<std::string> plain;
    for (const std::string &b : bytes)
        if (ds_text_is_plain_utf8(b.data(), qsizetype(b.size())))
            plain.push_back(b);
    for (int soup = 0; soup < 3; ++soup) {
        std::string text;
        while (text.size() < 400)
            text += pick(soup == 0 ? plain : bytes);
        texts.push_back(text);
    }
    return texts;
}

// Pieces begin at records: never inside quotes, right after a carriage
// return or line feed, and a long quoted field makes one piece of what
// would be several.
TEST(CSVRecordPieces, CutAtRecordEnds)
{
    const struct
    {
        const char *text;
        qsizetype pieceBytes;
        std::vector<qsizetype> cuts;
    } cases[] = {
        {"", 4, {0}},
        {"a,b\n", 8, {0, 4}},
        {"1\n2\n3\n4\n", 2, {0, 4, 6, 8}},
        {"1\n2\n3\n4\n", 3, {0, 4, 8}},
        {"1\r\n2\r\n", 1, {0, 2, 3, 5, 6}},
        {"\"1\n2\n3\"\n4\n", 2, {0, 8, 10}},
        {"\"\"\"\n\"\n5\n", 1, {0, 6, 8}},
        {"ab", 1, {0, 2}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ds_csv_record_pieces(c.text, qsizetype(std::strlen(c.text)), c.pieceBytes), c.cuts)
            << c.text << " in pieces of " << c.pieceBytes;
    // Cut from its stretches found one by one, a text is cut as whole, and
    // each piece holds the records counted in it, wherever the stretches'
    // edges fall (inside quoted fields of one or two lines, as files with a
    // quoted text every few records have them, between a carriage return
    // and its line feed, in blank lines and lines of spaces, inside UTF-8
    // sequences); each stretch's first record end for both guesses of the
    // quotes at its start is where a byte-by-byte reading puts it; and every
    // way of reading a stretch this processor runs answers what the reading
    // a byte at a time answers, for its records and its UTF-8 check alike,
    // with a space, a tab or a comma between fields.
    const auto firstEnd = [](std::string_view stretch, bool inQuotes) -> qsizetype {
        for (size_t i = 0; i < stretch.size(); ++i) {
            if (stretch[i] == '"')
                inQuotes = !inQuotes;
            else if (!inQuotes && (stretch[i] == '\n' || stretch[i] == '\r'))
                return qsizetype(i + 1);
        }
        return -1;
    };
    const auto described = [](const DSCSVStretchScan &scan) {
        const DSCSVStretchEnds &e = scan.ends;
        std::ostringstream out;
        out << "quotes " << e.quotes << ", ends " << e.end[0] << " " << e.end[1] << ", records " << e.records[0]
            << " " << e.records[1] << ", between " << e.endsBetween[0] << e.endsBetween[1] << ", head "
            << e.headHoldsRecord << "; plain " << scan.plain.plain << ", leading " << scan.plain.leading
            << ", spill " << scan.plain.spill;
        return out.str();
    };
    std::vector<DSCSVScanPath> paths;
    for (DSCSVScanPath path : {DSCSVScanPath::Portable, DSCSVScanPath::Sse2, DSCSVScanPath::Avx2})
        if (ds_csv_scan_path_runs(path))
            paths.push_back(path);
    // A stretch read in slices of a block or two, each slice with only the
    // bytes past it that a reader promises (so reading further is caught
    // under the address sanitizer).
    const auto inSlices = [](DSCSVScanPath path, std::string_view stretch, qsizetype after, unsigned char delimiter,
                             bool first, qsizetype sliceBytes) {
        std::vector<char> slice;
        const auto length = qsizetype(stretch.size());
        const auto source = [&](qsizetype from, qsizetype to) -> const char * {
            const qsizetype end = std::min(to + 3, length + after);
            slice.assign(stretch.data() + from, stretch.data() + end);
            return slice.data();
        };
        return *ds_csv_scan_stretch_in_slices(path, length, after, delimiter, first, sliceBytes, source);
    };
    std::vector<std::string> texts = {"a,\"b\"\n1,\"x, y\"\n2,z\n3,\"p\nq\"\n4,\"\"\"\"\n5,w\r\n6,\"v\"\n",
                                      "\"1\n2\n3\"\n4\n\"\"\"\n\"\n5\n", "1,2\n3,4\n5,6\n",
                                      "1,2\r\n\r\n  \n3,4\r\n \t\n\n5,\"6\r\n\"\r\n  7\n8",
                                      "\n\n1\n  \n\"2\n\n\"  \n  3  "};
    for (const std::string &text : generatedCSVTexts())
        texts.push_back(text);
    for (const std::string &whole : texts) {
        const std::string_view text = whole;
        const auto size = qsizetype(text.size());
        for (unsigned char delimiter : {',', ' ', '\t'}) {
            for (qsizetype bytes = 1; bytes <= size; ++bytes) {
                const std::string where = QByteArray(text.data(), size).toHex().toStdString() + " in stretches of " +
                                          std::to_string(bytes) + " between fields " + char(delimiter);
                std::vector<DSCSVStretchEnds> stretches;
                for (qsizetype from = 0; from < size; from += bytes) {
                    const std::string_view stretch = text.substr(size_t(from), size_t(bytes));
                    const auto length = qsizetype(stretch.size());
                    const qsizetype after = std::min<qsizetype>(size - from - length, 3);
                    const DSCSVStretchScan byBytes = {
                        ds_csv_stretch_ends(stretch.data(), length, delimiter, from == 0),
                        ds_text_plain_stretch(stretch.data(), length, after)};
                    stretches.push_back(byBytes.ends);
                    EXPECT_EQ(byBytes.ends.quotes, std::count(stretch.begin(), stretch.end(), '"'));
                    for (int inQuotes = 0; inQuotes < 2; ++inQuotes)
                        EXPECT_EQ(byBytes.ends.end[inQuotes], firstEnd(stretch, inQuotes))
                            << where << " at " << from << ", in quotes " << inQuotes;
                    for (DSCSVScanPath path : paths) {
                        const DSCSVStretchScan whole =
                            ds_csv_scan_stretch(path, stretch.data(), length, after, delimiter, from == 0);
                        ASSERT_TRUE(whole == byBytes) << described(whole) << " against " << described(byBytes)
                                                      << ": " << where << " at " << from << ", read by path "
                                                      << int(path);
                        for (qsizetype sliceBytes : {64, 128}) {
                            if (length <= sliceBytes)
                                continue;
                            const DSCSVStretchScan sliced =
                                inSlices(path, stretch, after, delimiter, from == 0, sliceBytes);
                            ASSERT_TRUE(sliced == byBytes)
                                << described(sliced) << " against " << described(byBytes) << ": " << where << " at "
                                << from << ", read by path " << int(path) << " in slices of " << sliceBytes;
                        }
                    }
                }
                std::vector<qint64> records;
                const std::vector<qsizetype> cuts = ds_csv_pieces_from_stretches(stretches, size, bytes, &records);
                if (cuts.empty())
                    continue;
                EXPECT_EQ(cuts, ds_csv_record_pieces(text.data(), size, bytes)) << where;
                ASSERT_EQ(records.size() + 1, cuts.size()) << where;
                for (size_t p = 0; p < records.size(); ++p)
                    EXPECT_EQ(records[p], ds_csv_count_records(text.data() + cuts[p], cuts[p + 1] - cuts[p], delimiter))
                        << where << ", piece " << p;
            }
        }
    }
}

// A file large enough to be read in pieces side by side into memory reads
// as its rows were written.
TEST_F(CSVImportTest, LargeFileReadSideBySide)
{
    constexpr int rows = 1200000;
    QByteArray text = "i,x,s\n";
    text.reserve(rows * 24);
    for (int i = 0; i < rows; ++i)
        text += QByteArray::number(i) + "," + QByteArray::number(i * 0.25, 'f', 2) + ",t" + QByteArray::number(i % 7) + "\n";
    ASSERT_GT(text.size(), 16 << 20);
    DSDataTable *table = import(text);
    ASSERT_NE(table, nullptr) << run->errorText().toStdString();
    ASSERT_EQ(table->num_records(), rows);
    const std::vector<double> i = ds_column_values(column(table, 0)), x = ds_column_values(column(table, 1));
    const std::vector<std::string> s = ds_text_values(ds_object_cast<DSTextDataColumn>(table->sortedColumns().value(2)));
    ASSERT_EQ(s.size(), size_t(rows));
    for (int r = 0; r < rows; r += 9973) {
        EXPECT_EQ(i[size_t(r)], r);
        EXPECT_EQ(x[size_t(r)], r * 0.25);
        EXPECT_EQ(s[size_t(r)], "t" + std::to_string(r % 7));
    }
    EXPECT_EQ(i.back(), rows - 1);
    EXPECT_EQ(s.back(), "t" + std::to_string((rows - 1) % 7));
}

// An import's address space stays near what it holds resident (the file is
// never held whole beside the columns, nor reserved): a file read a piece
// at a time imports whole under an address-space limit of 1.2 times the
// resident memory the same import took without one, while a quarter of it
// is refused with the memory message and leaves no table. (How much less
// than its resident size an import would fail under depends on what the
// allocator kept from earlier tests, which the limit does not count.) The
// process starts as the application does (the pool's workers started), and
// one import runs first so that threads and the allocator's arenas are as
// they stay.
TEST_F(CSVImportTest, AnImportFitsAnAddressLimitNearItsResidentSize)
{
    DS_SKIP_UNDER_SANITIZER(ds_no_address_limit_under_sanitizer);
    ds_start_workers();
    constexpr int rows = 2000000;
    QByteArray text = "a,b,c,d\n";
    text.reserve(rows * 12);
    for (int i = 0; i < rows; ++i)
        text += QByteArray::number(i % 10) + ',' + QByteArray::number(i % 7) + ",1" + QByteArray::number(i % 3) +
                ',' + QByteArray::number(i % 100) + '\n';
    ASSERT_GT(text.size(), 16 << 20);
    const QUrl url = files.write("large.csv", text);
    text = QByteArray();
    // On this thread, whose stack and arena are there already.
    struct Import
    {
        DSObjectPool pool{ds_import_test_model()};
        DSError error;
        bool done = false;
        QList<DSDataTable *> tables() const
        {
            QList<DSDataTable *> out;
            if (done)
                for (DSManagedObject *object : pool.objectsOfEntity(QStringLiteral("DSDataTable")))
                    out.append(ds_object_cast<DSDataTable>(object));
            return out;
        }
        std::string errorText() const { return error.localizedDescription.toStdString(); }
    };
    const auto importOnce = [&] {
        auto import = std::make_unique<Import>();
        import->done = DSDataImporterCSV({url}).parseIntoPool(import->pool, &import->error);
        return import;
    };
    ASSERT_EQ(importOnce()->tables().size(), 1);
    // The peak resident size starts again from what is resident now.
    if (!ds_reset_peak_resident())
        GTEST_SKIP() << "the peak resident size cannot be reset here";
    const int64_t before = ds_status_bytes("VmRSS");
    std::unique_ptr<Import> free = importOnce();
    const int64_t grown = ds_status_bytes("VmHWM") - before;
    ASSERT_EQ(free->tables().size(), 1);
    free.reset();
    ASSERT_GT(grown, 0);

    std::unique_ptr<Import> limited;
    {
        const DSAddressLimit limit(grown * 6 / 5);
        ASSERT_TRUE(limit.isSet());
        limited = importOnce();
    }
    ASSERT_EQ(limited->tables().size(), 1) << limited->errorText() << ", grown " << grown;
    DSDataTable *table = limited->tables().first();
    ASSERT_EQ(table->num_records(), rows);
    const std::vector<double> d = ds_column_values(column(table, 3));
    for (int i = 0; i < rows; i += 99991)
        EXPECT_EQ(d[size_t(i)], i % 100);
    limited.reset();

    std::unique_ptr<Import> refused;
    {
        const DSAddressLimit limit(grown / 4);
        ASSERT_TRUE(limit.isSet());
        refused = importOnce();
    }
    EXPECT_TRUE(refused->tables().isEmpty());
    EXPECT_TRUE(refused->error.localizedDescription.contains(QRegularExpression(QStringLiteral("memory"))))
        << refused->errorText();
}

// A large file's text reads as the file, and a stretch given back leaves
// the process at once (its whole pages are no longer mapped: mincore
// refuses them) while the rest still reads as the file; a file left on disk
// reads a stretch at a time; text handed over as bytes is kept whatever is
// given back.
TEST_F(CSVImportTest, FileTextGivesBackWhatWasRead)
{
    QByteArray bytes(17 << 20, Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char('a' + i % 26);
    QFile file(files.write("large.csv", bytes).toLocalFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    DSCSVFileText text;
    text.read(file);
    ASSERT_EQ(text.bytes(), bytes);
    const qsizetype page = qsizetype(sysconf(_SC_PAGESIZE));
    // Pages 4 to 8 lie whole inside the stretch; 3 and 9 only in part.
    text.release(3 * page + 5, 9 * page + 7);
    char *base = const_cast<char *>(text.bytes().constData());
    ASSERT_EQ(uintptr_t(base) % uintptr_t(page), 0u);
    std::vector<unsigned char> resident(size_t(5));
    errno = 0;
    EXPECT_EQ(mincore(base + 4 * page, size_t(5 * page), resident.data()), -1);
    EXPECT_EQ(errno, ENOMEM);
    EXPECT_EQ(mincore(base + 3 * page, size_t(page), resident.data()), 0);
    EXPECT_EQ(mincore(base + 9 * page, size_t(page), resident.data()), 0);
    EXPECT_TRUE(QByteArrayView(base, 4 * page) == QByteArrayView(bytes).first(4 * page));
    EXPECT_TRUE(QByteArrayView(base + 9 * page, bytes.size() - 9 * page) == QByteArrayView(bytes).sliced(9 * page));
    text.releaseAll();
    EXPECT_TRUE(text.bytes().isEmpty());

    // Left on disk, any stretch reads as the file, ended by a NUL, until
    // the file no longer holds it; read whole, the text is the file.
    DSCSVFileText onDisk;
    ASSERT_TRUE(onDisk.stream(file, 1));
    const struct
    {
        qint64 from, to;
    } stretches[] = {{0, 10}, {page - 3, 3 * page + 1}, {bytes.size() - 5, bytes.size()}, {7, 7}};
    for (const auto &s : stretches) {
        const DSCSVFileText::Stretch stretch = onDisk.load(s.from, s.to);
        ASSERT_TRUE(stretch.isRead()) << s.from;
        EXPECT_TRUE(QByteArrayView(stretch.data(), stretch.size()) == QByteArrayView(bytes).sliced(s.from, s.to - s.from));
        EXPECT_EQ(stretch.data()[stretch.size()], '\0');
    }
    EXPECT_FALSE(onDisk.load(bytes.size() - 5, bytes.size() + 1).isRead());
    QFile shrunk(file.fileName());
    ASSERT_TRUE(shrunk.open(QIODevice::ReadWrite));
    ASSERT_TRUE(shrunk.resize(bytes.size() - 100));
    EXPECT_FALSE(onDisk.load(bytes.size() - 200, bytes.size() - 50).isRead());
    EXPECT_TRUE(onDisk.load(0, 10).isRead());
    onDisk.readWhole();
    EXPECT_FALSE(onDisk.isStreamed());
    EXPECT_EQ(onDisk.bytes(), bytes.first(bytes.size() - 100));

    DSCSVFileText handed(QByteArray("a,b\n1,2\n"));
    handed.release(0, handed.bytes().size());
    EXPECT_EQ(handed.bytes(), "a,b\n1,2\n");
}

// An abort while pieces are read side by side ends the import with no
// tables and no error, soon after the abort.
TEST_F(CSVImportTest, AbortWhileReadingPieces)
{
    QByteArray text = "a,b\n";
    for (int i = 0; i < 40000; ++i)
        text += QByteArray::number(i) + "," + QByteArray::number(i * 2) + "\n";
    auto importer = std::make_shared<DSDataImporterCSV>(QList<QUrl>{files.write("big.csv", text)});
    importer->setPieceBytes(16 * 1024);
    ImportRun cancelled(importer);
    cancelled.runAbortingAt(0.3);
    EXPECT_EQ(importer->asyncResult(), nullptr);
    EXPECT_FALSE(importer->asyncError());
    // The pieces publish one at a time, so the first progress past 0.3
    // (where the abort came) may lie a little further on; little is read
    // after it.
    const auto aborted = std::find_if(cancelled.progress.begin(), cancelled.progress.end(),
                                      [](double p) { return p >= 0.3; });
    ASSERT_NE(aborted, cancelled.progress.end());
    ASSERT_GE(cancelled.progress.size(), 2u);
    EXPECT_EQ(cancelled.progress.back(), 1.0);
    EXPECT_LT(cancelled.progress[cancelled.progress.size() - 2], *aborted + 0.1) << "stopped soon after the abort";

    cancelled.run();
    ASSERT_EQ(cancelled.tables().size(), 1);
    EXPECT_EQ(cancelled.tables()[0]->num_records(), 40000);
    EXPECT_EQ(cancelled.progress.back(), 1.0);
}

// What escapes a parse is caught at the run: logged, no result, no error,
// progress 1.
TEST(DataImporterRun, ExceptionLeavesNeitherResultNorError)
{
    ds_import_test_model();
    class Throwing : public DSDataImporter
    {
    public:
        Throwing() : DSDataImporter({}) {}
        QString className() const override { return "Throwing"; }
        bool parseIntoPool(DSObjectPool &, DSError *) override
        {
            setAsyncProgress(0.4);
            throw std::runtime_error("boom");
        }
    };
    auto importer = std::make_shared<Throwing>();
    ImportRun run(importer);
    run.run();
    EXPECT_EQ(importer->asyncResult(), nullptr);
    EXPECT_FALSE(importer->asyncError());
    EXPECT_THAT(run.progress, ElementsAre(0.4, 1.0));
}

} // namespace
