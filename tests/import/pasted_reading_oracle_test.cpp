// The lines that read a file as the window read it, in each package's
// text, on ordinary files (fixtures/csv/ordinary, make_ordinary_files.py):
// pandas' unnamed index column, names of 31 to 34 characters and of 63 to
// 65 bytes (names alike in their first 32 or 64, names a text's own
// variables would take), a survey's long questions with blank and
// repeated header cells, two-digit years on both sides of the century cut,
// days their months do not have in each date form, lines that end in
// carriage returns alone (as older Mac spreadsheets write them), and text
// cells with blanks and tabs around them, quoted and not, beside numbers
// and dates and quoted texts that begin and end in blanks; and workbooks
// whose column of dates holds a time of day typed among them and whose
// columns of times of day hold a date (fixtures/excel/date_formats,
// make_odd_times.py), which the window holds missing, written by openpyxl
// (in both date systems), xlwt and LibreOffice; and workbooks with rows that
// hold no value among their records (fixtures/excel/blank_rows,
// make_blank_rows.py), written by openpyxl, xlwt and LibreOffice: rows of
// no cell under the header and between records, of which the window reads
// no record, and rows of error cells, spaces or empty texts, of which it
// reads records of missing values. R's text run as pasted in a
// fresh R session and SPSS's in PSPP (which reads no workbook), in a
// folder holding only the file, read every cell as the window holds it: a number to the last
// bit, a date or date-time to the second, a time of day to the second
// (R's within 1e-6 s), a text as it stands, the blanks before it too (but
// for those after it, which SPSS's texts do not hold), a missing cell
// missing; PSPP
// prints no error on the way. Stata and SAS cannot run here: their lines
// are followed as their manuals tell (the variables each line makes,
// renames and drops), every name within 32 characters, none made twice
// (SAS's whatever the case), and the lines leave exactly the table's
// columns under the names the texts give them.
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
// midnight, a text as it stands.
WrittenColumn writtenColumn(DSColumn *column, const QString &name, qint64 syntax, int k)
{
    WrittenColumn w{name, name, {}, {}, {}, 0};
    if (auto *texts = ds_object_cast<DSTextDataColumn>(column)) {
        w.texts = ds_text_values(texts);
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

bool missingCell(const QString &cell)
{
    return cell.isEmpty() || cell == QLatin1String("NA") || cell == QLatin1String(".");
}

// The text without the blanks after it, which SPSS's texts do not hold.
std::string withoutTrailingBlanks(std::string text)
{
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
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
                                                              &printed, true);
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
                window = withoutTrailingBlanks(w.texts[r]);
                held = cell.toStdString() == window;
            } else {
                const double ours = w.values[r];
                const QString number = cell.trimmed();
                window = std::isnan(ours) ? "missing" : QString::number(ours, 'g', 17).toStdString();
                held = std::isnan(ours) ? missingCell(number)
                                        : !missingCell(number) && std::fabs(number.toDouble() - ours) <= w.tolerance;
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
    {"csv/ordinary/mac_lines.csv", ds_syntax_r},          {"csv/ordinary/mac_lines.csv", ds_syntax_spss},
    {"csv/ordinary/padded_cells.csv", ds_syntax_r},       {"csv/ordinary/padded_cells.csv", ds_syntax_spss},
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
        const auto keyOf = [](quint64 serial) { return QCborValue(qint64(serial)); };
        QCborMap older = QCborValue::fromCbor(table->source().stored(keyOf)).toMap();
        older[QStringLiteral("v")] = 2;
        QCborArray columns = older[QStringLiteral("columns")].toArray();
        for (qsizetype i = 0; i < columns.size(); ++i) {
            QCborArray entries = columns[i].toArray();
            entries[4] = entries[4].toInteger() & (DSSourceColumn::Spellings - 1);
            columns[i] = entries;
        }
        older[QStringLiteral("columns")] = columns;
        const DSTableSource read = DSTableSource::fromStored(older.toCborValue().toCbor(), 2,
                                                             [](const QCborValue &key) { return quint64(key.toInteger()); });
        ASSERT_EQ(read.standing, DSTableSource::Standing::Known) << read.damage.toStdString();
        ASSERT_EQ(read.columns.size(), size_t(2));
        EXPECT_TRUE(read.columns[0].forms & DSSourceColumn::Strays);
        EXPECT_TRUE(read.columns[0].forms & DSSourceColumn::Spellings);
        EXPECT_FALSE(read.columns[1].forms & DSSourceColumn::Strays) << "a text column";
    }
}

// The comment lines a text begins with, each with its line break.
QString commentLines(const QString &text, qint64 syntax)
{
    const QString mark = syntax == ds_syntax_sas ? QStringLiteral("/* ") : syntax == ds_syntax_r ? QStringLiteral("# ")
                                                                                            : QStringLiteral("* ");
    QString comments;
    for (const QString &line : text.split(u'\n')) {
        if (!line.startsWith(mark))
            break;
        comments += line + u'\n';
    }
    return comments;
}

// How each package's text reads a file whose lines end otherwise than in
// line feeds, or whose cells have blanks around them, as its manual tells
// (Stata's and SAS's cannot run here; R and PSPP read such files cell by
// cell in PastedReading), and what it says first where it cannot: SPSS
// reads a file of carriage returns alone as one line of fields, a case
// of each line's fields, where every line holds the header's; else, and
// where some lines end in line feeds instead, it says how to save the
// file, as SAS does of the latter (its TERMSTR takes one kind); Stata's
// text reads a copy of the file whose lines filefilter ends in line feeds,
// which makes those of its quoted texts line feeds too; SPSS splits a
// quoted cell after blanks at a delimiter within, and one with blanks
// after its closing quote; and no text but R's tells the blanks that
// quoted texts begin with, which the window keeps, from those around
// other cells, which it drops.
TEST(LinesAndBlanksInTheTexts, AreReadAsTheManualsTellOrSaidFirst)
{
    ds_import_test_model();
    const QByteArray even = "a,b\r1,x\r2,y\r";
    const QByteArray shortRecord = "a,b\r1,x\r2\r3,z\r";
    const QByteArray mixed = "a,b\r\n1,x\r2,y\n";
    const QByteArray quotedReturn = "a,b\r1,\"x\ry\"\r2,z\r";
    const QByteArray split = "a,b\n1, \"x,y\"\n2,z\n";
    const QByteArray edges = "a,b\n1, x\n2,\"  y\"\n";
    const struct
    {
        const char *what;
        QByteArray csv;
        qint64 syntax;
        const char *says;  // in the first lines, none where null
        const char *reads; // in the text
    } cases[] = {
        {"carriage returns alone", even, ds_syntax_spss, nullptr,
         "/delimiters=X'2C0D' /delcase=variables 2 /qualifier='\"' /firstcase=1\n"},
        {"carriage returns alone", even, ds_syntax_sas, nullptr, "infile \"data.csv\" dsd termstr=cr firstobs=2"},
        {"carriage returns alone", even, ds_syntax_stata, nullptr,
         "tempfile lines\nfilefilter \"data.csv\" \"`lines'\", from(\\M) to(\\U)\nimport delimited using \"`lines'\", "},
        {"carriage returns alone", even, ds_syntax_r, nullptr, "read.csv(\"data.csv\""},
        {"carriage returns alone, a short record", shortRecord, ds_syntax_spss,
         "* SPSS ends no line at a carriage return alone, as the lines of \"data.csv\" end", "/firstcase=2\n"},
        {"carriage returns alone, a short record", shortRecord, ds_syntax_sas, nullptr, " termstr=cr "},
        {"both", mixed, ds_syntax_spss, "some lines of \"data.csv\" end in carriage returns alone", "/firstcase=2\n"},
        {"both", mixed, ds_syntax_sas, "some lines of \"data.csv\" end in carriage returns alone",
         "infile \"data.csv\" dsd firstobs=2"},
        {"both", mixed, ds_syntax_stata, nullptr,
         "filefilter \"data.csv\" \"`crlf'\", from(\\W) to(\\U)\nfilefilter \"`crlf'\" \"`lines'\", from(\\M) to(\\U)\n"},
        {"a carriage return in a quoted text", quotedReturn, ds_syntax_stata,
         "* What follows makes every carriage return of \"data.csv\" a line feed", "from(\\M) to(\\U)"},
        {"a delimiter quoted after a blank", split, ds_syntax_spss,
         "* SPSS takes a quote for one only as a field's first byte, where cells of \"data.csv\" (in \"b\")",
         "/firstcase=2\n"},
        {"a delimiter quoted after a blank", split, ds_syntax_stata, nullptr, "ustrregexm(b, "},
        {"quoted texts that begin in blanks", edges, ds_syntax_spss,
         "* SPSS cannot tell the blanks or tabs that quoted texts of \"data.csv\" begin or end with (in \"b\")",
         "do repeat #x = b.\n"},
        {"quoted texts that begin in blanks", edges, ds_syntax_sas, "/* SAS cannot tell the blanks",
         "  b = prxchange("},
        {"quoted texts that begin in blanks", edges, ds_syntax_stata, "* Stata cannot tell the blanks",
         "replace b = ustrregexra(b, "},
        {"quoted texts that begin in blanks", edges, ds_syntax_r, nullptr, "strip.white = TRUE"},
    };
    ImportFiles files;
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.what << " in syntax " << c.syntax);
        ImportRun run(
            std::make_shared<DSDataImporterMultiple>(QList<QUrl>{files.write(QStringLiteral("data.csv"), c.csv)}));
        run.run();
        ASSERT_EQ(run.tables().size(), 1) << run.errorText().toStdString();
        const QString text = DSCommandTable(run.tables()[0]).preamble(c.syntax);
        const QString first = commentLines(text, c.syntax);
        if (c.says)
            EXPECT_TRUE(first.contains(QString::fromUtf8(c.says))) << text.toStdString();
        else
            EXPECT_TRUE(first.isEmpty()) << text.toStdString();
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.reads))) << text.toStdString();
    }
}

} // namespace
