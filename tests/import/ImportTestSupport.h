#pragma once

#include "model/DSDataImporter.h"

#include <QByteArray>
#include <QJsonArray>
#include <QList>
#include <QStringList>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

class DSColumn;
class DSDataTable;
class DSManagedObjectModel;
class DSNumericDataColumn;
class DSTextDataColumn;
class DSTimeDataColumn;

#include "../support/ds_qt_printers.h"

// Registers the entity and importer classes once; answers the current
// entity model.
std::shared_ptr<const DSManagedObjectModel> ds_import_test_model();

// A scratch folder of input files.
class ImportFiles
{
public:
    QUrl write(const QString &name, const QByteArray &bytes);

private:
    QTemporaryDir m_dir;
};

// One background run of the importer on its own operation, waited for.
struct ImportRun
{
    std::shared_ptr<DSDataImporter> importer;
    // Every progress published, in order.
    std::vector<double> progress;

    explicit ImportRun(std::shared_ptr<DSDataImporter> importer);
    void run();
    // Runs once, setting the importer's abort flag when progress first
    // reaches the threshold (below 1); progress is still recorded.
    void runAbortingAt(double threshold);
    // The result's tables in the order made (file order); none without a
    // result.
    QList<DSDataTable *> tables() const;
    QString errorText() const;
};

// The one table of a file, imported as the window imports it (by the
// importer of its extension), with the run that made it: null, with a
// test failure, where the import made none or more than one.
struct DSImportedTable
{
    std::unique_ptr<ImportRun> run;
    DSDataTable *table = nullptr;
};
DSImportedTable ds_import_one_table(const QString &path);

// A stored numeric column's values over its table's rows.
std::vector<double> ds_column_values(DSNumericDataColumn *column);
// A stored time column's values and intervals over its table's rows.
std::vector<double> ds_time_values(DSTimeDataColumn *column);
std::vector<double> ds_time_intervals(DSTimeDataColumn *column);
// A stored text column's texts over its table's rows ("" for missing).
std::vector<std::string> ds_text_values(DSTextDataColumn *column);
// The table's column of that name; none (with a test failure) when it has
// none.
DSColumn *ds_column_named(DSDataTable *table, const char *name);
// The two have the same values, NaN equal to NaN.
bool ds_same_values(const std::vector<double> &a, const std::vector<double> &b);
// The table's columns in index order, with their entity names.
QStringList ds_column_names(DSDataTable *table);

// Expects the table to hold what another reader wrote into the CSV file
// (a header of column names, then one line per row): the same row count,
// and for every named column but those in `skip` a column of that name
// (case ignored) whose numbers, or times as seconds since 2001-01-01 GMT,
// equal the file's, or whose texts equal the file's without trailing
// blanks; "NA" is a row the column counts missing (an empty cell, or a
// value its applied missing-values predicate names).
void ds_expect_table_matches_csv(DSDataTable *table, const QString &csvPath, const QStringList &skip = {});

// The bytes of a file, empty when it cannot be read.
QByteArray ds_file_bytes(const QString &path);

// The rows of a CSV file another program wrote (header first): fields split
// at commas outside double quotes, "" inside quotes read as one quote.
std::vector<std::vector<std::string>> ds_read_csv_fixture(const QString &path);
// How a time column's expected value and interval read from the CSV text.
using DSTimeTextReader = double (*)(const char *text, double *interval);
// Expects every column of the table to equal the CSV's column of the same
// position (header first): its name, numbers as strtod reads the text (an
// empty cell missing), times as the reader reads the text, texts as they
// stand. A cell the skip answers true for (column name, row from 1) is left
// to the caller.
void ds_expect_table_equals_csv(DSDataTable *table, const std::vector<std::vector<std::string>> &rows,
                                DSTimeTextReader readTime,
                                const std::function<bool(const std::string &, size_t)> &skip = {});
// A fixture file of this test folder.
QString ds_import_fixture(const QString &relativePath);
// A file of the test data from outside the project, which lies beside the
// checkout (../shared/testdata) where CI runs; the cases that read it skip
// where it is not there (DS_SKIP_WITHOUT_SHARED_TEST_DATA).
QString ds_shared_test_data(const QString &relativePath);
bool ds_shared_test_data_present();
#define DS_SKIP_WITHOUT_SHARED_TEST_DATA()                                                                              \
    do {                                                                                                               \
        if (!ds_shared_test_data_present())                                                                            \
            GTEST_SKIP() << "the shared test data is not beside the checkout: " << ds_shared_test_data({}).toStdString(); \
    } while (false)
// A case's name for GoogleTest made of a file's name: each character that
// is no letter or digit becomes "_".
std::string ds_case_name_of_file(const std::string &file);

// What the delimited-text importer makes of a file read in pieces of
// pieceBytes (0: its own choice), left on disk and read a piece at a time
// (streamed) or held whole: the table's columns (ds_column_names) and the
// import's notes; the error as the one note when it fails.
struct DSCSVReading
{
    QStringList columns, notes;
};
DSCSVReading ds_read_csv_in_pieces(const QUrl &url, qint64 pieceBytes, bool streamed);

// pandas' reading of a delimited-text file (pandas_columns_oracle.py), told
// that the words are missing values: one JSON object a column. Empty, with
// *error set, when python3 (the path given) or pandas fails.
QJsonArray ds_pandas_columns(const QString &python, const QString &path, const QStringList &words, QString *error);
// Expects each column of the table to hold what pandas read in the column
// of its name, cell by cell: a text column every cell as written (R's NA
// missing), a number
// column pandas' numbers (a text, a word pandas was told of and an
// infinity missing), a date or time-of-day column pandas' date or time.
// Answers the cells compared.
qint64 ds_expect_cells_as_pandas_reads(DSDataTable *table, const QJsonArray &columns);

// A dBase III table's bytes as a program that writes one field by field
// lays them out: a header that declares Windows ANSI texts (language
// driver 0x57), the fields' descriptors, then each record after its
// deletion flag (a text a field, right-aligned in its width, blanks for a
// field the record leaves out), then the end mark.
struct DSDbfField
{
    QByteArray name; // at most 10 bytes
    char type = 'N';
    int width = 10;
    int decimals = 0;
};
QByteArray ds_dbf_table(const std::vector<DSDbfField> &fields, const std::vector<std::vector<QByteArray>> &records);

// What a package wrote of a table's columns: `text` (a command text's
// lines that read the file), then the line that writes the columns
// `names` (as the syntax, R's or SPSS's, names them) to "out.tsv", run by
// `program` as pasted in a fresh folder holding only `file` (under the
// name copyAs): one list of cells per line, blanks (' ') cut (those after
// a cell alone where `leadingBlanks` keeps those before it, a text's), a
// missing one blank, a tab in a cell kept. Empty, with the reason in
// *failure, when it wrote nothing. What the program printed in *printed,
// where given.
std::vector<QStringList> ds_run_text_writing(const QString &program, qint64 syntax, const QString &text,
                                             const QStringList &names, const QString &file, const QString &copyAs,
                                             QString *failure, QString *printed = nullptr, bool leadingBlanks = false);
// The table's text and number columns as a package reads them from its
// texts as pasted: the syntax's lines that read the table
// (DSCommandTable's preamble), then a line that writes those columns,
// tab-separated, a number with every digit (R's %.17g, PSPP's E format of
// 17 significant digits), run by program (Rscript or pspp) in a fresh
// folder holding only `file`, under the name copyAs. The cells of each
// line written, blanks cut; empty, with the reason in *failure, when the
// program wrote nothing. What the program printed in *printed, where
// given.
std::vector<QStringList> ds_pasted_columns(DSDataTable *table, qint64 syntax, const QString &program,
                                           const QString &file, const QString &copyAs, QString *failure,
                                           QString *printed = nullptr);
// Expects each text and number column of the table, in order, to hold
// cell for cell what the pasted text read (ds_pasted_columns): a text with
// blanks cut from both, a number to the last bit, a missing number blank
// (or PSPP's ".", R's "NA" or "NaN").
void ds_expect_columns_read(DSDataTable *table, const std::vector<QStringList> &lines);

// A test of one importer class over files: import() runs a new importer
// over the URLs and answers the tables made; run keeps the last run.
template <class Importer>
class FileImportTest : public ::testing::Test
{
protected:
    void SetUp() override { ds_import_test_model(); }

    QList<DSDataTable *> import(const QList<QUrl> &urls)
    {
        run = std::make_unique<ImportRun>(std::make_shared<Importer>(urls));
        run->run();
        return run->tables();
    }
    // Imports a good file and then the broken one (bytes written under the
    // name): the whole import must fail with the message, naming the broken
    // file, and leave no table.
    void expectBrokenFileFails(const QUrl &good, const char *name, const QByteArray &bytes, const char *message)
    {
        SCOPED_TRACE(name);
        EXPECT_TRUE(import({good, files.write(QString::fromUtf8(name), bytes)}).isEmpty());
        EXPECT_EQ(run->importer->asyncResult(), nullptr);
        const QString text = run->errorText();
        EXPECT_TRUE(text.contains(QString::fromUtf8(message))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("“%1”").arg(QString::fromUtf8(name)))) << text.toStdString();
    }

    ImportFiles files;
    std::unique_ptr<ImportRun> run;
};
