// The lines that read a file as the window read it, in each package's
// text, on ordinary files (fixtures/csv/ordinary, make_ordinary_files.py):
// pandas' unnamed index column, names of 31 to 34 characters and of 63 to
// 65 bytes (names alike in their first 32 or 64, names a text's own
// variables would take), a survey's long questions with blank and
// repeated header cells, two-digit years on both sides of the century cut,
// and days their months do not have in each date form; files R's
// write.table writes with their rows' names (make_row_names_files.R),
// whose header is one name short of every record, rows numbered and
// quoted, and named by texts unquoted; and workbooks
// whose column of dates holds a time of day typed among them and whose
// columns of times of day hold a date (fixtures/excel/date_formats,
// make_odd_times.py), which the window holds missing, written by openpyxl
// (in both date systems), xlwt and LibreOffice; and workbooks with rows that
// hold no value among their records (fixtures/excel/blank_rows,
// make_blank_rows.py), written by openpyxl, xlwt and LibreOffice: rows of
// no cell under the header and between records, of which the window reads
// no record, and rows of error cells, spaces or empty texts, of which it
// reads records of missing values; and workbooks whose header names a
// column twice or three times (a blank among them), by a date, a
// date-time, a whole number, a fraction, a boolean, an error, a formula's
// result, or a name readxl would repair ("x...3", "...", " padded "), or
// stands under a title (fixtures/excel/odd_headers, make_odd_headers.py),
// written by openpyxl, xlwt and LibreOffice. R's text run as pasted in a
// fresh R session and SPSS's in PSPP (which reads no workbook), in a
// folder holding only the file, read every cell as the window holds it: a
// number to the last bit, a date or date-time to the second, a time of day
// to the second (R's within 1e-6 s), a text as it stands, a missing cell
// missing; PSPP prints no error on the way. Stata and SAS cannot run
// here: their lines are followed as their manuals tell (the variables each
// line makes, renames and drops), every name within 32 characters, none
// made twice (SAS's whatever the case), and the lines leave exactly the
// table's columns under the names the texts give them.
#include "ImportTestSupport.h"

#include "import/DSDataImporterMultiple.h"
#include "model/DSDataTable.h"
#include "model/DSNumericDataColumn.h"
#include "model/DSTableSource.h"
#include "model/DSTextDataColumn.h"
#include "model/DSTimeDataColumn.h"
#include "stats/DSCommandSource.h"
#include "stats/DSCommandTable.h"
#include "stats/ds_command_syntax.h"
#include "stats/ds_time_group_commands.h"
#include "tests/support/ds_oracles.h"

#include <QCborArray>
#include <QCborMap>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

struct ReadingCase
{
    const char *file; // under fixtures/
    qint64 syntax;
};

void PrintTo(const ReadingCase &c, std::ostream *out)
{
    *out << c.file << (c.syntax == ds_syntax_spss ? " in PSPP" : " in R");
}

// One column as a package writes it: the expression written, the lines
// that make it before, and the window's cells.
struct WrittenColumn
{
    QString name;
    QString expression;
    QString lines;
    std::vector<double> values; // none for a text column
    std::vector<std::string> texts;
    double tolerance = 0;
};

// A column's cells as the syntax writes them: a number with every digit
// (R's %.17g, PSPP's E format of 17 digits), a date or date-time as its
// seconds since 2001-01-01 GMT, a time of day as its seconds since
// midnight, a text as it stands, blank where it is missing (PSPP writes a
// text its missing values name, R's NA, as it stands).
WrittenColumn writtenColumn(DSColumn *column, const QString &name, qint64 syntax, int k)
{
    WrittenColumn w{name, name, {}, {}, {}, 0};
    if (auto *texts = ds_object_cast<DSTextDataColumn>(column)) {
        w.texts = ds_text_values(texts);
        if (syntax == ds_syntax_spss)
            w.lines = QStringLiteral("recode %1 (missing = \"\").\n").arg(name);
        return w;
    }
    auto *times = ds_object_cast<DSTimeDataColumn>(column);
    w.values = times ? ds_time_values(times) : ds_column_values(ds_object_cast<DSNumericDataColumn>(column));
    const bool clock = times && times->isTimeOfDay();
    if (syntax == ds_syntax_r) {
        const QString value = !times ? name
                              : clock ? ds_r_time_number(times, name)
                                      : QStringLiteral("as.numeric(%1) - 978307200").arg(name);
        w.expression = QStringLiteral("sprintf(\"%.17g\", %1)").arg(value);
        w.tolerance = clock ? 1e-6 : 0;
        return w;
    }
    if (times && !clock) {
        w.expression = QStringLiteral("ds_when_%1").arg(k);
        w.lines = QStringLiteral("compute %1 = %2 - date.mdy(1, 1, 2001).\n").arg(w.expression, name);
    }
    w.lines += QStringLiteral("formats %1 (e40.16).\n").arg(w.expression);
    return w;
}

// The record read back from its stored form as changed by `older` (a
// build before this one stored it so), its columns keyed by their serials.
DSTableSource readBackAsStored(const DSTableSource &source, qsizetype tableColumns,
                               const std::function<void(QCborMap &)> &older)
{
    const auto keyOf = [](quint64 serial) { return QCborValue(qint64(serial)); };
    QCborMap stored = QCborValue::fromCbor(source.stored(keyOf)).toMap();
    older(stored);
    return DSTableSource::fromStored(stored.toCborValue().toCbor(), tableColumns,
                                     [](const QCborValue &key) { return quint64(key.toInteger()); });
}

bool missingCell(const QString &cell)
{
    return cell.isEmpty() || cell == QLatin1String("NA") || cell == QLatin1String(".");
}

class PastedReading : public ::testing::TestWithParam<ReadingCase>
{
};

TEST_P(PastedReading, EveryCellAsTheWindowHoldsIt)
{
    const ReadingCase &c = GetParam();
    DS_FIND_SYNTAX_ORACLE(program, c.syntax);
    const QString file = ds_import_fixture(QLatin1String(c.file));
    const DSImportedTable imported = ds_import_one_table(file);
    ASSERT_TRUE(imported.table);
    const DSCommandTable read(imported.table);
    std::vector<WrittenColumn> columns;
    QStringList expressions;
    QString lines;
    for (DSColumn *column : imported.table->sortedColumns()) {
        columns.push_back(writtenColumn(column, read.name(column, c.syntax), c.syntax, int(columns.size())));
        expressions << columns.back().expression;
        lines += columns.back().lines;
    }
    QString failure, printed;
    const std::vector<QStringList> rows = ds_run_text_writing(program, c.syntax, read.preamble(c.syntax) + lines,
                                                              expressions, file, QFileInfo(file).fileName(), &failure,
                                                              &printed);
    if (rows.empty())
        DS_ORACLE_FAILED(failure.toStdString());
    if (c.syntax == ds_syntax_spss) {
        EXPECT_FALSE(printed.contains(QLatin1String("error:"))) << printed.toStdString();
    }
    ASSERT_EQ(qint64(rows.size()), imported.table->num_records());
    int wrong = 0;
    for (size_t j = 0; j < columns.size(); ++j) {
        const WrittenColumn &w = columns[j];
        for (size_t r = 0; r < rows.size() && wrong < 40; ++r) {
            const QString cell = rows[r].value(qsizetype(j));
            bool held;
            std::string window;
            if (w.values.empty()) {
                window = w.texts[r];
                held = cell.toStdString() == window;
            } else {
                const double ours = w.values[r];
                window = std::isnan(ours) ? "missing" : QString::number(ours, 'g', 17).toStdString();
                held = std::isnan(ours) ? missingCell(cell)
                                        : !missingCell(cell) && std::fabs(cell.toDouble() - ours) <= w.tolerance;
            }
            if (!held) {
                ADD_FAILURE() << w.name.toStdString() << " row " << r + 1 << ": the text read \"" << cell.toStdString()
                              << "\", the window holds " << window;
                ++wrong;
            }
        }
    }
}

const ReadingCase k_pastedReadings[] = {
    {"csv/ordinary/pandas_index.csv", ds_syntax_r},       {"csv/ordinary/pandas_index.csv", ds_syntax_spss},
    {"csv/ordinary/long_names.csv", ds_syntax_r},         {"csv/ordinary/long_names.csv", ds_syntax_spss},
    {"csv/ordinary/survey.csv", ds_syntax_r},             {"csv/ordinary/survey.csv", ds_syntax_spss},
    {"csv/ordinary/two_digit_years.csv", ds_syntax_r},    {"csv/ordinary/two_digit_years.csv", ds_syntax_spss},
    {"csv/ordinary/impossible_days.csv", ds_syntax_r},    {"csv/ordinary/impossible_days.csv", ds_syntax_spss},
    {"csv/ordinary/row_names.csv", ds_syntax_r},          {"csv/ordinary/row_names.csv", ds_syntax_spss},
    {"csv/ordinary/row_names_texts.csv", ds_syntax_r},    {"csv/ordinary/row_names_texts.csv", ds_syntax_spss},
    {"dates/impossible_dates.csv", ds_syntax_r},          {"dates/impossible_dates.csv", ds_syntax_spss},
    // PSPP reads no workbook: R's alone.
    {"excel/date_formats/odd_times.xlsx", ds_syntax_r},   {"excel/date_formats/odd_times_1904.xlsx", ds_syntax_r},
    {"excel/date_formats/odd_times.xls", ds_syntax_r},    {"excel/date_formats/odd_times_libreoffice.xlsx", ds_syntax_r},
    {"excel/date_formats/odd_times_libreoffice.xls", ds_syntax_r},
    {"excel/date_formats/odd_times_1904_libreoffice.xlsx", ds_syntax_r},
    {"excel/blank_rows/blank_rows.xlsx", ds_syntax_r},         {"excel/blank_rows/blank_rows.xls", ds_syntax_r},
    {"excel/blank_rows/blank_rows_libreoffice.xlsx", ds_syntax_r},
    {"excel/blank_rows/blank_rows_libreoffice.xls", ds_syntax_r},
    {"excel/blank_rows/kept_rows.xlsx", ds_syntax_r},          {"excel/blank_rows/kept_rows.xls", ds_syntax_r},
    {"excel/odd_headers/odd_headers.xlsx", ds_syntax_r},       {"excel/odd_headers/odd_headers.xls", ds_syntax_r},
    {"excel/odd_headers/odd_headers_libreoffice.xlsx", ds_syntax_r},
    {"excel/odd_headers/odd_headers_libreoffice.xls", ds_syntax_r},
    {"excel/odd_headers/titled.xlsx", ds_syntax_r},            {"excel/odd_headers/titled.xls", ds_syntax_r},
};

std::string readingCaseName(const ::testing::TestParamInfo<ReadingCase> &info)
{
    return ds_case_name_of_file(QFileInfo(QLatin1String(info.param.file)).fileName().toStdString()) +
           (info.param.syntax == ds_syntax_spss ? "_PSPP" : "_R");
}

INSTANTIATE_TEST_SUITE_P(Files, PastedReading, ::testing::ValuesIn(k_pastedReadings), readingCaseName);

// The variables a text's lines leave, followed as the package runs them:
// each made where none of its name is, renamed, replaced or dropped where
// one is. Names are compared as the package compares them.
class Variables
{
public:
    explicit Variables(bool anyCase) : m_anyCase(anyCase) {}

    // Names of any characters from here on, each of 32 bytes at most (SAS's
    // validvarname=any).
    void takeAnyName() { m_anyName = true; }
    void make(const QString &name)
    {
        EXPECT_LE(name.size(), 32) << name.toStdString();
        EXPECT_LE(name.toUtf8().size(), m_anyName ? 32 : name.size()) << name.toStdString();
        EXPECT_TRUE(m_anyName || ruled(name)) << name.toStdString();
        EXPECT_FALSE(has(name)) << name.toStdString() << " is made where a variable of its name is";
        m_names << name;
    }
    void use(const QString &name) const { EXPECT_TRUE(has(name)) << name.toStdString() << " is no variable"; }
    void drop(const QString &name)
    {
        if (name.endsWith(u':')) {
            const QString prefix = name.chopped(1);
            m_names.removeIf([&](const QString &n) { return n.startsWith(prefix, sensitivity()); });
            return;
        }
        use(name);
        m_names.removeIf([&](const QString &n) { return n.compare(name, sensitivity()) == 0; });
    }
    bool has(const QString &name) const { return m_names.contains(name, sensitivity()); }
    // The variables left are the table's columns, under the texts' names.
    void expectColumns(const QStringList &columns) const
    {
        EXPECT_EQ(m_names.size(), columns.size()) << m_names.join(u' ').toStdString();
        for (const QString &column : columns)
            EXPECT_TRUE(has(column)) << column.toStdString() << " is not left";
    }

private:
    Qt::CaseSensitivity sensitivity() const { return m_anyCase ? Qt::CaseInsensitive : Qt::CaseSensitive; }
    static bool ruled(const QString &name)
    {
        static const QRegularExpression rule(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
        return rule.match(name).hasMatch();
    }

    bool m_anyCase;
    bool m_anyName = false;
    QStringList m_names;
};

// Stata's lines that read a delimited file or a sheet: import delimited
// (v1, v2, ... up to its column range's end) or import excel (A, B, ... a
// sheet's column letters, one for each of the table's columns), then a
// group rename, egen, generate, replace, drop and format.
void followStata(const QString &text, const QStringList &columns)
{
    Variables variables(false);
    static const QRegularExpression import(QStringLiteral("^import delimited .* colrange\\(1:([0-9]+)\\)"));
    static const QRegularExpression sheet(QStringLiteral("^import excel .* cellrange\\(A[0-9]+\\)"));
    static const QRegularExpression rename(QStringLiteral("^rename \\(([^)]*)\\) \\(([^)]*)\\)$"));
    static const QRegularExpression command(QStringLiteral("^(?:quietly )?(generate double|egen|replace|drop|format|destring) "
                                                           "([A-Za-z0-9_ ]+?)(?: =|,| %|$)"));
    for (const QString &line : text.split(u'\n', Qt::SkipEmptyParts)) {
        const QString statement = line.trimmed();
        if (const QRegularExpressionMatch m = import.match(statement); m.hasMatch()) {
            for (int i = 1; i <= m.captured(1).toInt(); ++i)
                variables.make(QStringLiteral("v%1").arg(i));
            continue;
        }
        if (sheet.match(statement).hasMatch()) {
            for (qsizetype i = 0; i < columns.size(); ++i)
                variables.make(DSCommandSource::sheetColumn(i));
            continue;
        }
        if (const QRegularExpressionMatch m = rename.match(statement); m.hasMatch()) {
            const QStringList from = m.captured(1).split(u' '), to = m.captured(2).split(u' ');
            ASSERT_EQ(from.size(), to.size());
            for (const QString &name : from)
                variables.drop(name);
            for (const QString &name : to)
                variables.make(name);
            continue;
        }
        const QRegularExpressionMatch m = command.match(statement);
        if (!m.hasMatch())
            continue;
        const QString verb = m.captured(1);
        const QStringList names = m.captured(2).split(u' ', Qt::SkipEmptyParts);
        for (const QString &name : names) {
            if (verb == QLatin1String("generate double") || verb == QLatin1String("egen"))
                variables.make(name);
            else if (verb == QLatin1String("drop"))
                variables.drop(name);
            else
                variables.use(name);
        }
    }
    variables.expectColumns(columns);
}

// SAS's data step that reads a delimited file: its input list (a name, then
// "??" and an informat starting with ":"), arrays (whose elements are
// variables), length, retain, do-loop and assigned variables, and its drop
// list ("x:" every variable that starts with x); an array takes no
// variable's name. A sheet's import under validvarname=any makes the
// header's names, which are the table's columns' as the texts write them.
void followSas(const QString &text, const QStringList &columns)
{
    Variables variables(true);
    QStringList arrays;
    const auto makeOnce = [&](const QString &name) {
        if (!variables.has(name))
            variables.make(name);
    };
    static const QRegularExpression literal(QStringLiteral("'[^']*'|\"[^\"]*\""));
    static const QRegularExpression assigned(QStringLiteral("^(?:.* then |else |do )?([A-Za-z_][A-Za-z0-9_]*) ="));
    QString code = text;
    code.replace(literal, QStringLiteral("''"));
    for (const QString &part : code.split(u';')) {
        const QString statement = part.simplified();
        const QString verb = statement.section(u' ', 0, 0);
        const QStringList words = statement.split(u' ').mid(1);
        if (statement == QLatin1String("options validvarname=any")) {
            variables.takeAnyName();
        } else if (verb == QLatin1String("proc") && words.value(0) == QLatin1String("import")) {
            for (const QString &column : columns)
                variables.make(column);
        } else if (verb == QLatin1String("input")) {
            for (const QString &word : words)
                if (word != QLatin1String("??") && !word.startsWith(u':'))
                    variables.make(word);
        } else if (verb == QLatin1String("array")) {
            // Its elements are variables, made where there are none.
            arrays << statement.section(u' ', 1, 1).section(u'{', 0, 0);
            EXPECT_LE(arrays.back().size(), 32);
            for (const QString &word : words.mid(1)) {
                if (word == QLatin1String("_temporary_"))
                    break;
                if (word != QLatin1String("$"))
                    makeOnce(word);
            }
        } else if (verb == QLatin1String("length") || verb == QLatin1String("retain")) {
            for (const QString &word : words)
                if (word != QLatin1String("$") && !word.front().isDigit())
                    makeOnce(word);
        } else if (verb == QLatin1String("drop")) {
            for (const QString &word : words)
                variables.drop(word);
        } else if (const QRegularExpressionMatch m = assigned.match(statement); m.hasMatch() && verb != "data") {
            makeOnce(m.captured(1));
        }
    }
    for (const QString &array : arrays)
        EXPECT_FALSE(variables.has(array)) << array.toStdString() << " names an array and a variable";
    variables.expectColumns(columns);
}

// The texts Stata and SAS cannot run here name every variable within
// their rules and leave the table's columns under the texts' names.
class PastedNamesInStataAndSas : public ::testing::TestWithParam<const char *>
{
};

TEST_P(PastedNamesInStataAndSas, FollowTheirRules)
{
    const DSImportedTable imported = ds_import_one_table(ds_import_fixture(QLatin1String(GetParam())));
    ASSERT_TRUE(imported.table);
    const DSCommandTable read(imported.table);
    for (qint64 syntax : {ds_syntax_stata, ds_syntax_sas}) {
        SCOPED_TRACE(syntax == ds_syntax_sas ? "SAS" : "Stata");
        QStringList columns;
        for (DSColumn *column : imported.table->sortedColumns())
            columns << read.name(column, syntax);
        const QString text = read.preamble(syntax);
        if (syntax == ds_syntax_stata)
            followStata(text, columns);
        else
            followSas(text, columns);
    }
}

// Every file of the pasted readings once, and numbers written every way
// the importer reads them.
std::vector<const char *> namedFiles()
{
    std::vector<const char *> files;
    for (const ReadingCase &c : k_pastedReadings)
        if (std::none_of(files.begin(), files.end(), [&](const char *file) { return std::strcmp(file, c.file) == 0; }))
            files.push_back(c.file);
    files.push_back("csv/number_spellings.csv");
    return files;
}

INSTANTIATE_TEST_SUITE_P(Files, PastedNamesInStataAndSas, ::testing::ValuesIn(namedFiles()),
                         [](const ::testing::TestParamInfo<const char *> &info) {
                             return ds_case_name_of_file(QFileInfo(QLatin1String(info.param)).fileName().toStdString());
                         });

// The sheet rows a package's text reads: from the row under the header to
// the sheet's last record, the last row that holds a value as openpyxl and
// xlrd read the sheet (fixtures/excel/blank_rows/sheet_rows.py), though
// rows that hold none lie among its records (blank_rows), or rows of error
// cells and spaces, which are records (kept_rows). SPSS's range ends
// there; Stata's, open, reads on to the sheet's end. A record stored
// before records kept the last record's row (version 3) reads as many rows
// as the table has records, and the text says first that it may leave out
// the last ones.
TEST(SheetRows, TextsReadToTheLastRecord)
{
    ds_import_test_model();
    const char *const files[] = {"blank_rows.xlsx", "blank_rows.xls", "blank_rows_libreoffice.xlsx",
                                 "blank_rows_libreoffice.xls", "kept_rows.xlsx", "kept_rows.xls"};
    DS_FIND_ORACLE(python, "/usr/bin/python3");
    const QString folder = ds_import_fixture(QStringLiteral("excel/blank_rows/"));
    QStringList paths;
    for (const char *file : files)
        paths << folder + QLatin1String(file);
    QString failure;
    const QByteArray rows = ds_run_fixture_script(python, folder + QStringLiteral("sheet_rows.py"), &failure, paths);
    if (rows.isEmpty())
        DS_ORACLE_FAILED(failure.toStdString());
    const QList<QByteArray> lines = rows.trimmed().split('\n');
    ASSERT_EQ(lines.size(), qsizetype(std::size(files)));
    static const QRegularExpression spss(QStringLiteral("/cellrange=range \"A([0-9]+):[A-Z]+([0-9]+)\""));
    static const QRegularExpression stata(QStringLiteral("cellrange\\(A([0-9]+)(?::[A-Z]+([0-9]+))?\\)"));
    const QString older = QStringLiteral("does not say in which row of the sheet");
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QList<QByteArray> fields = lines[i].split('\t');
        ASSERT_EQ(fields.size(), 3);
        SCOPED_TRACE(fields[0].toStdString());
        const qint64 first = fields[1].toLongLong(), last = fields[2].toLongLong();
        const DSImportedTable imported = ds_import_one_table(paths[i]);
        ASSERT_TRUE(imported.table);
        const QString spssText = DSCommandTable(imported.table).preamble(ds_syntax_spss);
        const QRegularExpressionMatch range = spss.match(spssText);
        ASSERT_TRUE(range.hasMatch()) << spssText.toStdString();
        EXPECT_EQ(range.captured(1).toLongLong(), first + 1);
        EXPECT_EQ(range.captured(2).toLongLong(), last);
        EXPECT_FALSE(spssText.contains(older));
        const QRegularExpressionMatch open = stata.match(DSCommandTable(imported.table).preamble(ds_syntax_stata));
        ASSERT_TRUE(open.hasMatch());
        EXPECT_EQ(open.captured(1).toLongLong(), first + 1);
        EXPECT_TRUE(open.captured(2).isEmpty() || open.captured(2).toLongLong() >= last);

        // The same record as a build before this one stored it.
        const DSTableSource read =
            readBackAsStored(imported.table->source(), imported.table->columns().size(), [](QCborMap &stored) {
                stored[QStringLiteral("v")] = 3;
                stored.remove(QStringLiteral("last_row"));
            });
        ASSERT_EQ(read.standing, DSTableSource::Standing::Known) << read.damage.toStdString();
        EXPECT_EQ(read.lastRecordRow, -1);
        imported.table->setSource(read);
        const QString olderText = DSCommandTable(imported.table).preamble(ds_syntax_spss);
        EXPECT_TRUE(olderText.startsWith(QStringLiteral("* The record of how this table was read"))) << olderText.toStdString();
        const QRegularExpressionMatch counted = spss.match(olderText);
        ASSERT_TRUE(counted.hasMatch());
        EXPECT_EQ(counted.captured(2).toLongLong(), first + imported.table->num_records());
    }
}

// Whether each package reads a number column by its number format, as the
// importer read it, or as its texts: a column of plain decimals (blanks,
// missing words and infinities among them) by its format; one holding a
// hexadecimal number, a tab, a number of more than 40 characters, one past
// a double's normal range, a thousands separator, or a cell held missing
// that is no number ("1.5D3", which SPSS reads as 1500; "1-2", which it
// reads as 0.01) as its texts; and every number column of a record stored
// before records kept the last two (version 2) as its texts.
TEST(PlainNumberFields, AreThoseThePackagesReadAsTheWindowDid)
{
    ds_import_test_model();
    struct Case
    {
        const char *what;
        QByteArray odd; // a cell among 40 plain numbers
        bool plain;
    };
    const Case cases[] = {
        {"plain decimals", "-3.25e2", true},
        {"a blank, a word and an infinity", "\"\"\nNA\n-inf", true},
        {"hexadecimal", "0x1.8", false},
        {"a tab", "\"\t5\"", false},
        {"41 characters", "0.1000000000000000055511151231257827021181", false},
        {"past a double's normal range", "1e-400", false},
        {"grouped thousands", "\"1,234\"", false},
        {"a stray SPSS reads", "1.5D3", false},
        {"another stray SPSS reads", "1-2", false},
    };
    ImportFiles files;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QByteArray csv = "x,y\n" + c.odd + ",a\n";
        for (int r = 0; r < 40; ++r)
            csv += QByteArray::number(r * 1.5 - 7) + ",b\n";
        ImportRun run(std::make_shared<DSDataImporterMultiple>(QList<QUrl>{files.write(QStringLiteral("plain.csv"), csv)}));
        run.run();
        ASSERT_EQ(run.tables().size(), 1) << run.errorText().toStdString();
        DSDataTable *table = run.tables()[0];
        ASSERT_TRUE(ds_object_cast<DSNumericDataColumn>(ds_column_named(table, "x")));
        const DSCommandSource source(table);
        ASSERT_FALSE(source.fields().isEmpty());
        EXPECT_EQ(source.readsPlainNumbers(source.fields()[0]), c.plain);
        EXPECT_FALSE(source.readsPlainNumbers(source.fields()[1])) << "a text column";

        // The same record as a build before this one stored it.
        const DSTableSource read = readBackAsStored(table->source(), 2, [](QCborMap &older) {
            older[QStringLiteral("v")] = 2;
            QCborArray columns = older[QStringLiteral("columns")].toArray();
            for (qsizetype i = 0; i < columns.size(); ++i) {
                QCborArray entries = columns[i].toArray();
                entries[4] = entries[4].toInteger() & (DSSourceColumn::Spellings - 1);
                columns[i] = entries;
            }
            older[QStringLiteral("columns")] = columns;
        });
        ASSERT_EQ(read.standing, DSTableSource::Standing::Known) << read.damage.toStdString();
        ASSERT_EQ(read.columns.size(), size_t(2));
        EXPECT_TRUE(read.columns[0].forms & DSSourceColumn::Strays);
        EXPECT_TRUE(read.columns[0].forms & DSSourceColumn::Spellings);
        EXPECT_FALSE(read.columns[1].forms & DSSourceColumn::Strays) << "a text column";
    }
}

} // namespace
