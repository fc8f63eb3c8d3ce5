// Whole numbers past what a double holds (2^53): tweet ids and database
// keys in files written by the tools users have (Python's csv module, the
// sqlite3 shell, shapelib's dbfadd, a fixed-width file with its Stata
// dictionary), imported as the window imports them, against what those
// tools read back (fixtures/long_ids: the script that made each file, and
// its cells as that tool reads them, with the whole numbers that no double
// holds decided by Python's exact integers). A column that holds one is
// text, every cell as written, so that no two ids become one; the import's
// notes say how many there are; a column whose whole numbers doubles hold
// (2^53 itself, 2^53 + 2, 2^60) stays numbers, as does one of numbers
// written otherwise (1e300, "12345678901234567890.0").
#include "ImportTestSupport.h"
#include "tests/support/ds_oracles.h"

#include "import/DSDataImporterCSV.h"
#include "import/DSDataImporterDBF.h"
#include "import/DSDataImporterDCT.h"
#include "import/DSDataImporterMultiple.h"
#include "import/dictionary/dct_parse.h"
#include "import/ds_import_notes.h"
#include "model/DSColumn.h"
#include "model/DSDataTable.h"
#include "model/DSNumericDataColumn.h"
#include "model/DSTableSource.h"
#include "model/DSTextDataColumn.h"
#include "stats/ds_command_syntax.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace long_integers {

// One file: the importer the window picks for it (by its extension, or the
// dictionary importer with the dictionary named), the tool's reading of it
// (a JSON object of tables, each a list of columns with their cells and
// whether they are text), the table to compare and the notes expected.
struct Case
{
    const char *file;
    const char *dictionary; // a Stata dictionary of a fixed-width file; null for the others
    const char *expected;
    const char *table;
    std::vector<const char *> notes;
};

const Case k_cases[] = {
    {"long_ids/ids.csv", nullptr, "long_ids/ids.expected.json", "ids",
     {"“ids.csv”, column “tweet_id” holds whole numbers; 28 of them are beyond what a double holds exactly (2^53), so "
      "the column is read as text, every digit kept.",
      "“ids.csv”, column “late” holds whole numbers; 1 of them is beyond what a double holds exactly (2^53), so the "
      "column is read as text, every digit kept.",
      "“ids.csv”, column “zeros” holds whole numbers; 1 of them is beyond what a double holds exactly (2^53), so the "
      "column is read as text, every digit kept.",
      "“ids.csv”, column “code” holds whole numbers; 28 of them are beyond what a double holds exactly (2^53), so the "
      "column is read as text, every digit kept."}},
    {"long_ids/ids.tsv", nullptr, "long_ids/ids.expected.json", "ids",
     {"“ids.tsv”, column “tweet_id” holds whole numbers; 28 of them are beyond what a double holds exactly (2^53), so "
      "the column is read as text, every digit kept.",
      "“ids.tsv”, column “late” holds whole numbers; 1 of them is beyond what a double holds exactly (2^53), so the "
      "column is read as text, every digit kept.",
      "“ids.tsv”, column “zeros” holds whole numbers; 1 of them is beyond what a double holds exactly (2^53), so the "
      "column is read as text, every digit kept.",
      "“ids.tsv”, column “code” holds whole numbers; 28 of them are beyond what a double holds exactly (2^53), so the "
      "column is read as text, every digit kept."}},
    // Ids as a script writes them for a spreadsheet: after a tab inside
    // quotes, padded with blanks or zeros past 40 bytes, of 41 digits, among
    // bare ids; each of them counts.
    {"long_ids/forms.csv", nullptr, "long_ids/forms.expected.json", "forms",
     {"“forms.csv”, column “tab” holds whole numbers; 10 of them are beyond what a double holds exactly (2^53), so "
      "the column is read as text, every digit kept.",
      "“forms.csv”, column “tab_mixed” holds whole numbers; 12 of them are beyond what a double holds exactly "
      "(2^53), so the column is read as text, every digit kept.",
      "“forms.csv”, column “blanks” holds whole numbers; 12 of them are beyond what a double holds exactly (2^53), "
      "so the column is read as text, every digit kept.",
      "“forms.csv”, column “zeros” holds whole numbers; 12 of them are beyond what a double holds exactly (2^53), so "
      "the column is read as text, every digit kept.",
      "“forms.csv”, column “digits41” holds whole numbers; 12 of them are beyond what a double holds exactly "
      "(2^53), so the column is read as text, every digit kept.",
      "“forms.csv”, column “within40” holds whole numbers; 12 of them are beyond what a double holds exactly "
      "(2^53), so the column is read as text, every digit kept."}},
    {"long_ids/ids.sqlite", nullptr, "long_ids/ids.sqlite.expected.json", "tweets",
     {"“ids.sqlite”, table “tweets”, column “id” holds whole numbers; 3 of them are beyond what a double holds exactly "
      "(2^53), so the column is read as text, every digit kept.",
      "“ids.sqlite”, table “tweets”, column “late” holds whole numbers; 1 of them is beyond what a double holds "
      "exactly (2^53), so the column is read as text, every digit kept.",
      "“ids.sqlite”, table “tweets”, column “mixed” holds whole numbers; 1 of them is beyond what a double holds "
      "exactly (2^53), so the column is read as text, every digit kept.",
      "“ids.sqlite”, table “tweets”, column “textids” holds whole numbers; 1 of them is beyond what a double holds "
      "exactly (2^53), so the column is read as text, every digit kept."}},
    {"long_ids/ids.dbf", nullptr, "long_ids/ids.dbf.expected.json", "ids",
     // The stars dBase writes for a number too wide for its field are
     // missing, and named, in a field read as its digits too.
     {"“ids.dbf”, field “ID”: 1 cell holds text that is not a number (the first, “********************”, in record "
      "3); it is missing.",
      "“ids.dbf”, field “ID” holds whole numbers; 3 of them are beyond what a double holds exactly (2^53), so the "
      "column is read as text, every digit kept.",
      "“ids.dbf”, field “LATE” holds whole numbers; 1 of them is beyond what a double holds exactly (2^53), so the "
      "column is read as text, every digit kept."}},
    {"long_ids/ids.dat", "long_ids/ids.dct", "long_ids/ids.expected.json", "ids",
     {"“ids.dat”, variable “tweet_id” holds whole numbers; 28 of them are beyond what a double holds exactly (2^53), "
      "so the column is read as text, every digit kept.",
      "“ids.dat”, variable “late” holds whole numbers; 1 of them is beyond what a double holds exactly (2^53), so "
      "the column is read as text, every digit kept.",
      "“ids.dat”, variable “zeros” holds whole numbers; 1 of them is beyond what a double holds exactly (2^53), so "
      "the column is read as text, every digit kept."}},
    {"mdb/ids.mdb", nullptr, "mdb/ids.mdb.expected.json", "Ids",
     {"“ids.mdb”, table “Ids”, column “Id” holds whole numbers; 3 of them are beyond what a double holds exactly "
      "(2^53), so the column is read as text, every digit kept.",
      "“ids.mdb”, table “Ids”, column “Late” holds whole numbers; 1 of them is beyond what a double holds exactly "
      "(2^53), so the column is read as text, every digit kept."}},
};

// A fixture by its path under the fixtures' folder.
QString fixture(const char *path)
{
    return ds_import_fixture(QString::fromUtf8(path));
}

// The importer the window makes for the case's file.
std::shared_ptr<DSDataImporter> importerFor(const Case &c)
{
    const QList<QUrl> urls{QUrl::fromLocalFile(fixture(c.file))};
    if (!c.dictionary)
        return std::make_shared<DSDataImporterMultiple>(urls);
    const QByteArray text = ds_file_bytes(fixture(c.dictionary));
    auto importer = std::make_shared<DSDataImporterDCT>(urls);
    importer->setDct(dct_parse(text.constData(), size_t(text.size()), nullptr));
    return importer;
}

// Expects the column to hold the tool's cells: as written in a text
// column, "" missing; as the nearest doubles in a number column.
void expectCells(DSColumn *column, const QJsonObject &expected)
{
    const QJsonArray cells = expected[QStringLiteral("cells")].toArray();
    if (expected[QStringLiteral("text")].toBool()) {
        auto *texts = ds_object_cast<DSTextDataColumn>(column);
        ASSERT_TRUE(texts) << "a number column";
        const std::vector<std::string> values = ds_text_values(texts);
        ASSERT_EQ(values.size(), size_t(cells.size()));
        for (qsizetype r = 0; r < cells.size(); ++r)
            EXPECT_EQ(values[size_t(r)], cells[r].toString().toStdString()) << "row " << r + 1;
        return;
    }
    auto *numbers = ds_object_cast<DSNumericDataColumn>(column);
    ASSERT_TRUE(numbers) << "a text column";
    const std::vector<double> values = ds_column_values(numbers);
    ASSERT_EQ(values.size(), size_t(cells.size()));
    for (qsizetype r = 0; r < cells.size(); ++r) {
        const std::string cell = cells[r].toString().toStdString();
        if (cell.empty())
            EXPECT_TRUE(std::isnan(values[size_t(r)])) << "row " << r + 1;
        else
            EXPECT_EQ(values[size_t(r)], std::strtod(cell.c_str(), nullptr)) << "row " << r + 1 << ": " << cell;
    }
}

// Expects the case's table to hold the tool's reading: each column's kind
// and cells, and the import record's kinds (which the command texts read
// the file by); the notes are the case's.
void expectAsTheToolReads(const Case &c, const QList<DSDataTable *> &tables, const QStringList &notes)
{
    DSDataTable *table = nullptr;
    for (DSDataTable *t : tables)
        if (t->name() == QString::fromUtf8(c.table))
            table = t;
    ASSERT_TRUE(table) << c.table;
    const QJsonArray columns =
        QJsonDocument::fromJson(ds_file_bytes(fixture(c.expected))).object()[QString::fromUtf8(c.table)].toArray();
    ASSERT_FALSE(columns.isEmpty()) << c.expected;
    qsizetype compared = 0;
    for (const QJsonValue &value : columns) {
        const QJsonObject expected = value.toObject();
        const QString name = expected[QStringLiteral("name")].toString();
        DSColumn *column = nullptr;
        for (DSColumn *candidate : table->sortedColumns())
            if (candidate->name() == name)
                column = candidate;
        // The fixed-width copy leaves out a column of the others.
        if (!column && c.dictionary)
            continue;
        SCOPED_TRACE(name.toStdString());
        ASSERT_TRUE(column);
        ++compared;
        expectCells(column, expected);
        const DSSourceColumn *read = table->source().columnOf(column);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->kind == DSSourceColumn::Kind::Text, expected[QStringLiteral("text")].toBool());
    }
    EXPECT_EQ(compared, table->sortedColumns().size());
    QStringList expectedNotes;
    for (const char *note : c.notes)
        expectedNotes << QString::fromUtf8(note);
    EXPECT_EQ(notes, expectedNotes);
}

class LongIntegers : public ::testing::TestWithParam<Case>
{
protected:
    void SetUp() override { ds_import_test_model(); }
};

TEST_P(LongIntegers, KeepEveryDigitAndSaySo)
{
    const Case &c = GetParam();
    ImportRun run(importerFor(c));
    run.run();
    ASSERT_EQ(run.errorText(), QString());
    expectAsTheToolReads(c, run.tables(), run.importer->asyncNotes());
}

INSTANTIATE_TEST_SUITE_P(Files, LongIntegers, ::testing::ValuesIn(k_cases),
                         [](const ::testing::TestParamInfo<Case> &info) { return ds_case_name_of_file(info.param.file); });

// A delimited file read in pieces of any size, into the columns in place
// or into pieces of their own, from disk or held whole, reads the same:
// each comma-separated file of the cases.
TEST(LongIntegersInPieces, EveryWayOfReadingAgrees)
{
    ds_import_test_model();
    for (const Case &c : k_cases) {
        if (!QByteArray(c.file).endsWith(".csv"))
            continue;
        SCOPED_TRACE(c.file);
        for (const qint64 pieceBytes : {qint64(64), qint64(700), qint64(0)})
            for (const bool streamed : {false, true})
                for (const bool inPlace : {true, false}) {
                    SCOPED_TRACE("pieces of " + std::to_string(pieceBytes) + (streamed ? ", from disk" : "") +
                                 (inPlace ? ", in place" : ""));
                    auto importer =
                        std::make_shared<DSDataImporterCSV>(QList<QUrl>{QUrl::fromLocalFile(fixture(c.file))});
                    importer->setPieceBytes(pieceBytes);
                    importer->setStreamsFrom(streamed ? 1 : qint64(1) << 30);
                    importer->setReadsInPlace(inPlace);
                    ImportRun run(importer);
                    run.run();
                    ASSERT_EQ(run.errorText(), QString());
                    expectAsTheToolReads(c, run.tables(), importer->asyncNotes());
                }
    }
}

// A dBase table and the same records as fixed-width text read by their
// Stata dictionary, both written here: six number fields, each holding
// whole numbers past 2^53 near the end (one also in the first record),
// beside a text field. Each field is text with every digit as written, the
// notes name each, and the file is read at most twice, once to find them
// all and once to read them (the bytes the process read, against the
// file's size, where they tell it): a reading again for each field would
// read it seven times.
struct ManyFields
{
    static constexpr int k_fields = 6;
    static constexpr int k_records = 20000;
    static constexpr int k_width = 20;
    std::vector<QByteArray> names;
    std::vector<std::vector<QByteArray>> cells; // by field, then record

    ManyFields()
    {
        const qint64 past = (qint64(1) << 53) + 1;
        for (int r = 0; r < k_records; ++r)
            names.push_back("r" + QByteArray::number(r));
        cells.resize(k_fields);
        for (int k = 0; k < k_fields; ++k)
            for (int r = 0; r < k_records; ++r) {
                const bool beyond = r == k_records - 10 * (k + 1) || (k == 0 && r == 0);
                cells[size_t(k)].push_back(QByteArray::number(beyond ? past + 2 * (r + k) : qint64(r) * 1000 + k));
            }
    }
    QByteArray name(int k) const { return "N" + QByteArray::number(k + 1); }
    QByteArray dbf() const
    {
        std::vector<DSDbfField> fields{{"NAME", 'C', 10, 0}};
        for (int k = 0; k < k_fields; ++k)
            fields.push_back({name(k), 'N', k_width, 0});
        std::vector<std::vector<QByteArray>> records;
        for (int r = 0; r < k_records; ++r) {
            records.push_back({names[size_t(r)]});
            for (int k = 0; k < k_fields; ++k)
                records.back().push_back(cells[size_t(k)][size_t(r)]);
        }
        return ds_dbf_table(fields, records);
    }
    QByteArray fixedWidth() const
    {
        QByteArray text;
        for (int r = 0; r < k_records; ++r) {
            text += names[size_t(r)].leftJustified(10);
            for (int k = 0; k < k_fields; ++k)
                text += cells[size_t(k)][size_t(r)].rightJustified(k_width);
            text += '\n';
        }
        return text;
    }
    QByteArray dictionary() const
    {
        QByteArray text = "dictionary using many.dat {\n_column(1) str10 NAME %10s\n";
        for (int k = 0; k < k_fields; ++k)
            text += "_column(" + QByteArray::number(11 + k * k_width) + ") double " + name(k) + " %20f\n";
        return text + "}\n";
    }
};

// The bytes the process has read from files so far (its rchar); -1 where
// the system does not tell.
qint64 bytesReadSoFar()
{
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : io.readAll().split('\n'))
        if (line.startsWith("rchar:"))
            return line.mid(6).trimmed().toLongLong();
    return -1;
}

// GCC says ThreadSanitizer is on by its macro, Clang (15 too) by
// __has_feature alone.
#if defined(__SANITIZE_THREAD__)
constexpr bool k_underThreadSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
constexpr bool k_underThreadSanitizer = true;
#else
constexpr bool k_underThreadSanitizer = false;
#endif
#else
constexpr bool k_underThreadSanitizer = false;
#endif

// Whether the bytes the process read tell those an import read: not under
// ThreadSanitizer, whose runtime reads the process's memory map (some
// 100 kB) as threads start, which the count takes in (11 MB beside the
// files' 10 MB in one run), nor where the system does not tell them. The
// reads are counted in the plain and address builds.
bool countsImportReads()
{
    return !k_underThreadSanitizer && bytesReadSoFar() >= 0;
}

TEST(LongIntegerFields, EachKeepsItsDigitsInTwoReadings)
{
    ds_import_test_model();
    const bool counted = countsImportReads();
    const ManyFields many;
    ImportFiles folder;
    const QUrl dbf = folder.write(QStringLiteral("many.dbf"), many.dbf());
    const QUrl dat = folder.write(QStringLiteral("many.dat"), many.fixedWidth());
    const QByteArray dictionary = many.dictionary();
    auto dct = std::make_shared<DSDataImporterDCT>(QList<QUrl>{dat});
    dct->setDct(dct_parse(dictionary.constData(), size_t(dictionary.size()), nullptr));
    const struct
    {
        QUrl url;
        std::shared_ptr<DSDataImporter> importer;
        const char *what;
    } files[] = {{dbf, std::make_shared<DSDataImporterDBF>(QList<QUrl>{dbf}), "field"}, {dat, dct, "variable"}};
    for (const auto &file : files) {
        SCOPED_TRACE(file.url.fileName().toStdString());
        const qint64 size = QFileInfo(file.url.toLocalFile()).size();
        ImportRun run(file.importer);
        const qint64 before = bytesReadSoFar();
        run.run();
        const qint64 read = bytesReadSoFar() - before;
        ASSERT_EQ(run.tables().size(), 1) << run.errorText().toStdString();
        if (counted) {
            EXPECT_LE(read, 2 * size + size / 8) << "the file's " << size << " bytes read " << double(read) / size
                                                    << " times";
        }
        DSDataTable *table = run.tables()[0];
        ASSERT_EQ(table->num_records(), ManyFields::k_records);
        QStringList notes;
        for (int k = 0; k < ManyFields::k_fields; ++k) {
            SCOPED_TRACE(k);
            auto *texts = ds_object_cast<DSTextDataColumn>(ds_column_named(table, many.name(k).constData()));
            ASSERT_TRUE(texts) << "a number column";
            const std::vector<std::string> values = ds_text_values(texts);
            for (int r = 0; r < ManyFields::k_records; ++r)
                ASSERT_EQ(values[size_t(r)], many.cells[size_t(k)][size_t(r)].toStdString()) << "record " << r + 1;
            notes << ds_digits_kept_note(QStringLiteral("“%1”, %2 “%3”")
                                             .arg(file.url.fileName(), QLatin1String(file.what),
                                                  QString::fromLatin1(many.name(k))),
                                         QStringLiteral("whole numbers"), k == 0 ? 2 : 1);
        }
        EXPECT_EQ(ds_text_values(ds_object_cast<DSTextDataColumn>(ds_column_named(table, "NAME")))[12345], "r12345");
        EXPECT_EQ(run.importer->asyncNotes(), notes);
    }
}

// The command texts read such a column as text too, and the number columns
// beside it as the window holds them: R and PSPP, run on the texts' first
// lines as pasted in a fresh folder holding only the file they read (the
// file itself, or for a table that no package reads from its file the CSV
// of its columns the texts ask for, as the sqlite3 shell writes it), each
// write the column's cells, which are the window's, every digit, and each
// number to the last bit: numbers a double holds written in more than 40
// characters (long_numbers.csv), of which SPSS's number format reads the
// first 40, among them, and such decimals at and beside halfway between
// two doubles (midpoints.csv). PSPP prints no error on the way.
struct TextsCase
{
    const char *file;
    const char *table;
    const char *saved;  // the CSV of the window's columns, for a file no package reads; null for the others
    qint64 syntax;      // R or SPSS
};

const TextsCase k_textsCases[] = {
    {"long_ids/ids.csv", "ids", nullptr, ds_syntax_r},
    {"long_ids/ids.csv", "ids", nullptr, ds_syntax_spss},
    {"long_ids/forms.csv", "forms", nullptr, ds_syntax_r},
    {"long_ids/forms.csv", "forms", nullptr, ds_syntax_spss},
    {"long_ids/long_numbers.csv", "long_numbers", nullptr, ds_syntax_r},
    {"long_ids/long_numbers.csv", "long_numbers", nullptr, ds_syntax_spss},
    // R's as.numeric sums a decimal's digits in a long double, which rounds
    // one of more than 19 digits near halfway between two doubles to the
    // other: PSPP's alone.
    {"long_ids/midpoints.csv", "midpoints", nullptr, ds_syntax_spss},
    {"long_ids/ids.sqlite", "tweets", "long_ids/ids.sqlite.tweets.csv", ds_syntax_r},
    {"long_ids/ids.sqlite", "tweets", "long_ids/ids.sqlite.tweets.csv", ds_syntax_spss},
    {"long_ids/ids.dbf", "ids", nullptr, ds_syntax_r},
    // Infinities among the digits, kept as written ("inf", "1e400").
    {"dbf/long_id_infinities.dbf", "long_id_infinities", nullptr, ds_syntax_r},
};

class LongIntegerTexts : public ::testing::TestWithParam<TextsCase>
{
protected:
    void SetUp() override { ds_import_test_model(); }
};

// The names of the table's text columns, in order.
QStringList textColumnNames(DSDataTable *table)
{
    QStringList names;
    for (DSColumn *column : table->sortedColumns())
        if (ds_object_cast<DSTextDataColumn>(column))
            names << column->name();
    return names;
}

// The names of the columns that the tool's reading of a file of the cases
// (the file itself, not a dictionary's) holds as text, in order; none for
// another file.
QStringList toolTextColumnNames(const char *file, const char *table)
{
    QStringList names;
    for (const Case &c : k_cases) {
        if (c.dictionary || QByteArray(c.file) != file)
            continue;
        const QJsonDocument read = QJsonDocument::fromJson(ds_file_bytes(fixture(c.expected)));
        for (const QJsonValue &column : read.object()[QString::fromUtf8(table)].toArray())
            if (column[QStringLiteral("text")].toBool())
                names << column[QStringLiteral("name")].toString();
    }
    return names;
}

TEST_P(LongIntegerTexts, ReadEveryDigitAsPasted)
{
    const TextsCase &c = GetParam();
    DS_FIND_SYNTAX_ORACLE(program, c.syntax);
    ImportRun run(std::make_shared<DSDataImporterMultiple>(QList<QUrl>{QUrl::fromLocalFile(fixture(c.file))}));
    run.run();
    DSDataTable *table = nullptr;
    for (DSDataTable *t : run.tables())
        if (t->name() == QString::fromUtf8(c.table))
            table = t;
    ASSERT_TRUE(table) << run.errorText().toStdString();
    // The texts read as text every column the tool's reading holds as text.
    if (const QStringList names = toolTextColumnNames(c.file, c.table); !names.isEmpty()) {
        EXPECT_EQ(textColumnNames(table), names);
    }
    const QString file = fixture(c.saved ? c.saved : c.file);
    const QString copyAs = c.saved ? QString::fromUtf8(c.table) + QStringLiteral(".csv") : QFileInfo(file).fileName();
    QString failure, printed;
    const std::vector<QStringList> lines =
        ds_pasted_columns(table, c.syntax, program, file, copyAs, &failure, &printed);
    if (lines.empty())
        DS_ORACLE_FAILED(failure.toStdString());
    if (c.syntax == ds_syntax_spss) {
        EXPECT_FALSE(printed.contains(QLatin1String("error:"))) << printed.toStdString();
    }
    ds_expect_columns_read(table, lines);
}

INSTANTIATE_TEST_SUITE_P(Files, LongIntegerTexts, ::testing::ValuesIn(k_textsCases),
                         [](const ::testing::TestParamInfo<TextsCase> &info) {
                             return ds_case_name_of_file(info.param.file) +
                                    (info.param.syntax == ds_syntax_spss ? "_PSPP" : "_R");
                         });

} // namespace long_integers
