// The lines that read a file as the window read it, in each package's
// text, on ordinary files (fixtures/csv/ordinary, make_ordinary_files.py):
// pandas' unnamed index column, names of 31 to 34 characters and of 63 to
// 65 bytes (names alike in their first 32 or 64, names a text's own
// variables would take), a survey's long questions with blank and
// repeated header cells, two-digit years on both sides of the century cut,
// days their months do not have in each date form, lines that end in
// carriage returns alone (as older Mac spreadsheets write them), text
// cells with blanks and tabs around them, quoted and not, beside numbers
// and dates and quoted texts that begin and end in blanks, comment, blank
// and space lines before the header (after a byte-order mark; lines that
// end in line feeds, in both and in carriage returns alone), records of
// more and fewer fields than the header (a trailing comma on some of the
// first five, as R's read.csv would take for row names); files R's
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
// stands under a title, and workbooks with columns of no cell or of a
// header alone among their columns, which are named by other columns'
// letters and by SPSS's names of them by place (fixtures/excel/odd_headers,
// make_odd_headers.py), written by openpyxl, xlwt and LibreOffice. R's
// text run as pasted in a fresh R session and SPSS's in PSPP (which reads
// no workbook), in a folder holding only the file, read every cell as the
// window holds it: a number to the last bit, a date or date-time to the
// second, a time of day to the second (R's within 1e-6 s), a text as it
// stands, the blanks before it too (but for those after it, which SPSS's
// texts do not hold), a missing cell missing; PSPP prints no error on the
// way. Stata and SAS cannot run here, nor SPSS's text of a workbook: their
// lines are followed as their manuals tell (the variables each line
// makes, renames and drops, the sheet rows it reads), as the file is read
// and with a column deleted in the window, every name within the
// package's length (32 characters, SPSS's 64 bytes), none made twice
// (SAS's and SPSS's whatever the case), none renamed twice, and the lines
// leave exactly the table's columns under the names the texts give them.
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
#include <QFile>
#include <QFileInfo>
#include <QHash>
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
#include <utility>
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
    {"csv/ordinary/row_names.csv", ds_syntax_r},          {"csv/ordinary/row_names.csv", ds_syntax_spss},
    {"csv/ordinary/row_names_texts.csv", ds_syntax_r},    {"csv/ordinary/row_names_texts.csv", ds_syntax_spss},
    {"csv/ordinary/mac_lines.csv", ds_syntax_r},          {"csv/ordinary/mac_lines.csv", ds_syntax_spss},
    {"csv/ordinary/padded_cells.csv", ds_syntax_r},       {"csv/ordinary/padded_cells.csv", ds_syntax_spss},
    {"csv/ordinary/commented.csv", ds_syntax_r},          {"csv/ordinary/commented.csv", ds_syntax_spss},
    {"csv/ordinary/commented_crlf.csv", ds_syntax_r},     {"csv/ordinary/commented_crlf.csv", ds_syntax_spss},
    // SPSS reads a file of carriage returns alone as one line of fields,
    // which those of the lines before the header would shift: its text
    // says so first (LinesAndBlanksInTheTexts).
    {"csv/ordinary/commented_mac.csv", ds_syntax_r},
    {"csv/ordinary/ragged.csv", ds_syntax_r},             {"csv/ordinary/ragged.csv", ds_syntax_spss},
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
    {"excel/odd_headers/gaps.xlsx", ds_syntax_r},              {"excel/odd_headers/gaps.xls", ds_syntax_r},
};

std::string readingCaseName(const ::testing::TestParamInfo<ReadingCase> &info)
{
    return ds_case_name_of_file(QFileInfo(QLatin1String(info.param.file)).fileName().toStdString()) +
           (info.param.syntax == ds_syntax_spss ? "_PSPP" : "_R");
}

INSTANTIATE_TEST_SUITE_P(Files, PastedReading, ::testing::ValuesIn(k_pastedReadings), readingCaseName);

// The names a package takes as they stand: the longest, in UTF-8 bytes,
// and their characters (Stata's and SAS's; SPSS's also take ".", "@", "#"
// and "$" after their first letter, and end in no period).
struct NameRule
{
    qsizetype longest;
    const char *pattern;
};
const NameRule k_plainNames{32, "^[A-Za-z_][A-Za-z0-9_]*$"};
const NameRule k_spssNames{64, "^[A-Za-z][A-Za-z0-9_.@#$]*(?<!\\.)$"};

// The variables a text's lines leave, followed as the package runs them:
// each made where none of its name is, renamed, replaced or dropped where
// one is. Names are compared as the package compares them.
class Variables
{
public:
    explicit Variables(bool anyCase, const NameRule &rule = k_plainNames)
        : m_anyCase(anyCase), m_longest(rule.longest), m_rule(QLatin1String(rule.pattern))
    {
    }

    // Names of any characters from here on, each of 32 bytes at most (SAS's
    // validvarname=any).
    void takeAnyName() { m_anyName = true; }
    void make(const QString &name)
    {
        EXPECT_LE(name.toUtf8().size(), m_longest) << name.toStdString();
        EXPECT_TRUE(m_anyName || m_rule.match(name).hasMatch()) << name.toStdString();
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
        dropIfAny(name);
    }
    // A drop that finds no variable of the name does nothing (Stata's
    // capture).
    void dropIfAny(const QString &name)
    {
        m_names.removeIf([&](const QString &n) { return n.compare(name, sensitivity()) == 0; });
    }
    // Renames done at once: each source a variable, none renamed twice;
    // then each new name made.
    void rename(const QStringList &from, const QStringList &to)
    {
        ASSERT_EQ(from.size(), to.size());
        for (qsizetype i = 0; i < from.size(); ++i)
            EXPECT_FALSE(from.mid(0, i).contains(from[i], sensitivity()))
                << from[i].toStdString() << " is renamed twice";
        for (const QString &name : from)
            drop(name);
        for (const QString &name : to)
            make(name);
    }
    // The variables renamed by their places, the first to the first name,
    // or dropped where it is blank: each once, whatever its name.
    void renameByPlace(const QStringList &to)
    {
        QStringList from, named;
        const QStringList places = m_names;
        for (qsizetype i = 0; i < places.size(); ++i) {
            if (to.value(i).isEmpty()) {
                drop(places[i]);
            } else {
                from << places[i];
                named << to[i];
            }
        }
        rename(from, named);
    }
    bool has(const QString &name) const { return m_names.contains(name, sensitivity()); }
    const QStringList &names() const { return m_names; }
    qsizetype count() const { return m_names.size(); }
    // The variables left are the table's columns, under the texts' names.
    void expectColumns(const QStringList &columns) const
    {
        EXPECT_EQ(m_names.size(), columns.size()) << m_names.join(u' ').toStdString();
        for (const QString &column : columns)
            EXPECT_TRUE(has(column)) << column.toStdString() << " is not left";
    }

private:
    Qt::CaseSensitivity sensitivity() const { return m_anyCase ? Qt::CaseInsensitive : Qt::CaseSensitive; }

    bool m_anyCase;
    qsizetype m_longest;
    QRegularExpression m_rule;
    bool m_anyName = false;
    QStringList m_names;
};

// How the window read a sheet: its header's row (from 1), its records, and
// by its columns from A to the last of which it holds a column, the texts
// of their header cells and whether they hold a cell below it (the
// importer took a field of each that does); none for another kind of
// file. Whether a package makes a variable of a column of no cell in the
// range it reads, its manual does not tell: it is followed either way.
// Of a delimited file, the line (from 1) of its first record, which a
// package that counts lines reads from (firstRecordLine).
struct SheetRead
{
    bool sheet = false;
    qint64 headerRow = 0;
    qint64 records = 0;
    QStringList header;
    QList<bool> held;
    bool emptyColumns = true;
    qint64 firstLine = 0;

    // Whether a package makes a variable of the column at a place (from 0).
    bool made(qsizetype place) const { return emptyColumns || held.value(place); }
};

// The place (from 0) of a sheet's column by its letters: A 0, AA 26.
qsizetype sheetPlace(const QString &letters)
{
    qsizetype place = 0;
    for (const QChar c : letters)
        place = place * 26 + (c.unicode() - u'A' + 1);
    return place - 1;
}

// The cells a range reads, "A4:D9" (its end may be left open, "A4").
struct CellRange
{
    qsizetype first = 0, last = 0; // columns, from 0
    qint64 top = 0, bottom = 0;    // rows, from 1; bottom 0 open
};

CellRange cellRange(const QRegularExpressionMatch &m)
{
    const bool closed = !m.captured(3).isEmpty();
    return {sheetPlace(m.captured(1)), closed ? sheetPlace(m.captured(3)) : -1, m.captured(2).toLongLong(),
            closed ? m.captured(4).toLongLong() : 0};
}

// A range's rows are the window's: from the row under the header (the row
// of the names, for a reader that takes them) to the last record's row at
// least. Answers whether it reads more rows than the window's records, of
// which the text must leave out those that hold no cell.
bool expectRows(const CellRange &range, const SheetRead &sheet, bool names)
{
    EXPECT_EQ(range.first, 0) << "the range starts in column A";
    EXPECT_EQ(range.top, sheet.headerRow + (names ? 0 : 1)) << "the first row read";
    const qint64 top = range.top + (names ? 1 : 0);
    EXPECT_TRUE(range.bottom == 0 || range.bottom - top + 1 >= sheet.records)
        << "the range ends at row " << range.bottom;
    return range.bottom == 0 || range.bottom - top + 1 > sheet.records;
}

const char *const k_range = "([A-Z]+)([0-9]+)(?::([A-Z]+)([0-9]+))?";

// The line (from 1) of a delimited file's first record, as its bytes
// tell: past a byte-order mark, the comment ("#"), blank and space lines
// before the header, each ended by a line feed, a carriage return or both,
// and the header's line.
qint64 firstRecordLine(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    QByteArray bytes = file.read(1 << 16);
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    static const QRegularExpression before(QStringLiteral("\\A(?:(?:#[^\\r\\n]*|[ \\t]*)(?:\\r\\n|\\r|\\n))*"));
    static const QRegularExpression lineEnd(QStringLiteral("\\r\\n|\\r|\\n"));
    const QString lines = before.match(QString::fromLatin1(bytes)).captured();
    qint64 count = 0;
    for (auto m = lineEnd.globalMatch(lines); m.hasNext(); m.next())
        ++count;
    return count + 2;
}

// Stata's lines that read a delimited file or a sheet: import delimited
// (v1, v2, ... up to its column range's end, from the row its row range
// starts at: the file's first record's) or import excel (A, B, ... a
// variable of each sheet column its cell range holds, or, of an open
// range, of each column to the last the window read: SheetRead::made),
// then a group rename, egen, generate, replace, drop (capture drop: where
// there is a variable of the name), format and destring.
void followStata(const QString &text, const QStringList &columns, const SheetRead &sheet)
{
    Variables variables(false);
    static const QRegularExpression import(
        QStringLiteral("^import delimited .* rowrange\\(([0-9]+)\\) colrange\\(1:([0-9]+)\\)"));
    static const QRegularExpression excel(
        QStringLiteral("^import excel .* cellrange\\(%1\\)").arg(QLatin1String(k_range)));
    static const QRegularExpression rename(QStringLiteral("^rename \\(([^)]*)\\) \\(([^)]*)\\)$"));
    static const QRegularExpression command(
        QStringLiteral("^(?:quietly )?(generate double|egen|replace|drop|format|destring|capture drop) "
                       "([A-Za-z0-9_ ]+?)(?: =|,| %|$)"));
    for (const QString &line : text.split(u'\n', Qt::SkipEmptyParts)) {
        const QString statement = line.trimmed();
        if (const QRegularExpressionMatch m = import.match(statement); m.hasMatch()) {
            EXPECT_FALSE(sheet.sheet);
            EXPECT_EQ(m.captured(1).toLongLong(), sheet.firstLine) << "the first row read";
            for (int i = 1; i <= m.captured(2).toInt(); ++i)
                variables.make(QStringLiteral("v%1").arg(i));
            continue;
        }
        if (const QRegularExpressionMatch m = excel.match(statement); m.hasMatch()) {
            EXPECT_TRUE(sheet.sheet);
            const CellRange range = cellRange(m);
            expectRows(range, sheet, false);
            for (qsizetype i = 0; i <= (range.bottom ? range.last : sheet.header.size() - 1); ++i)
                if (sheet.made(i))
                    variables.make(DSCommandSource::sheetColumn(i));
            continue;
        }
        if (const QRegularExpressionMatch m = rename.match(statement); m.hasMatch()) {
            variables.rename(m.captured(1).split(u' '), m.captured(2).split(u' '));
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
            else if (verb == QLatin1String("capture drop"))
                variables.dropIfAny(name);
            else
                variables.use(name);
        }
    }
    variables.expectColumns(columns);
}

// A SAS text's statements: its comments left out, the blanks outside its
// literals made one, each literal as written (a quote doubled within it).
QStringList sasStatements(const QString &text)
{
    QStringList statements;
    QString statement;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (text.mid(i, 2) == QLatin1String("/*")) {
            i = text.indexOf(QLatin1String("*/"), i + 2);
            if (i < 0)
                break;
            ++i;
        } else if (c == u'\'' || c == u'"') {
            qsizetype end = i + 1;
            while (end < text.size() && (text[end] != c || text.mid(end + 1, 1) == c))
                end += text[end] == c ? 2 : 1;
            statement += text.mid(i, end - i + 1);
            i = end;
        } else if (c == u';') {
            statements << statement.trimmed();
            statement.clear();
        } else if (!c.isSpace()) {
            statement += c;
        } else if (!statement.isEmpty() && !statement.endsWith(u' ')) {
            statement += u' ';
        }
    }
    return statements;
}

// A SAS literal's text: its quotes taken off, a doubled quote made one.
QString sasLiteralText(const QString &literal)
{
    const QString quote = literal.left(1);
    return literal.mid(1, literal.lastIndexOf(quote) - 1).replace(quote + quote, quote);
}

// The name a SAS name, or a name literal ('x y'n), stands for.
QString sasNameOf(const QString &token)
{
    return token.endsWith(u'n') && (token.startsWith(u'\'') || token.startsWith(u'"')) ? sasLiteralText(token) : token;
}

const char *const k_sasLiteral = "'(?:[^']|'')*'|\"(?:[^\"]|\"\")*\"";

// A statement's literals emptied (''), its name literals kept.
QString withoutTexts(const QString &statement)
{
    static const QRegularExpression literal(QStringLiteral("(%1)(n\\b)?").arg(QLatin1String(k_sasLiteral)));
    QString out;
    qsizetype from = 0;
    for (const QRegularExpressionMatch &m : literal.globalMatch(statement)) {
        out += statement.mid(from, m.capturedStart() - from) +
               (m.captured(2).isEmpty() ? QStringLiteral("''") : m.captured());
        from = m.capturedEnd();
    }
    return out + statement.mid(from);
}

// PROC IMPORT of a sheet followed as SAS's manuals tell: RANGE= names the
// cells read (else the sheet from A1); GETNAMES=NO reads no names, and
// makes a variable of each column of the range (SheetRead::made) under a
// name of SAS's (none a text writes); GETNAMES=YES makes each column's
// variable of its header cell, which must then be a name no other cell of
// it repeats (what SAS names a repeated, blank, date or number cell is not
// told). Answers whether it reads more rows than the window's records.
bool sasImport(Variables &variables, const QStringList &statements, const SheetRead &sheet)
{
    static const QRegularExpression rangeOption(QStringLiteral("^range=(%1)$").arg(QLatin1String(k_sasLiteral)));
    static const QRegularExpression cells(QStringLiteral("\\$%1$").arg(QLatin1String(k_range)));
    bool names = true;
    CellRange range{0, qsizetype(sheet.header.size()) - 1, 1, 0};
    for (const QString &statement : statements) {
        if (statement == QLatin1String("getnames=no"))
            names = false;
        if (const QRegularExpressionMatch m = rangeOption.match(statement); m.hasMatch()) {
            const QRegularExpressionMatch r = cells.match(sasLiteralText(m.captured(1)));
            EXPECT_TRUE(r.hasMatch()) << statement.toStdString();
            range = cellRange(r);
        }
    }
    const bool more = expectRows(range, sheet, names);
    for (qsizetype i = 0; i <= range.last; ++i) {
        const QString header = sheet.header.value(i);
        if (!sheet.made(i))
            continue;
        if (!names) {
            variables.make(QStringLiteral("#%1").arg(i + 1));
        } else if (header.isEmpty() || variables.has(header)) {
            ADD_FAILURE() << "GETNAMES=YES names the column " << DSCommandSource::sheetColumn(i).toStdString()
                          << " by its header cell \"" << header.toStdString() << "\" as SAS's manual does not tell";
        } else {
            variables.make(header);
        }
    }
    return more;
}

// SAS's lines that read a file: a delimited file's data step, its INFILE
// (FIRSTOBS= the file's first record's line), its input
// list (a name, then "??" and an informat starting with ":"), arrays (whose
// elements are variables), length, retain, do-loop, assigned and summed
// variables, and its drop list ("x:" every variable that starts with x); an
// array takes no variable's name. A sheet's PROC IMPORT (sasImport); a
// DATA _NULL_ step, whose variables are no data set's, that has a step run
// after it (CALL EXECUTE) renaming each variable by its number (VARNAME) to
// the name its temporary array "every" holds at that place, or "held"
// where the data set has as many variables as that one has names, and
// dropping it where the name is blank; a SET's RENAME= (each variable
// renamed once at most); and the observations of no value left out where
// the range reads more rows than the window's records: a test of each of
// the table's columns missing, and a delete where that leaves the records.
void followSas(const QString &text, const QStringList &columns, const SheetRead &sheet)
{
    Variables variables(true);
    QStringList arrays, import;
    QHash<QString, QStringList> byPlace;
    bool inNull = false, renamesByPlace = false;
    bool more = false, allMissing = false, leftOut = false;
    const auto makeOnce = [&](const QString &name) {
        if (!variables.has(name))
            variables.make(name);
    };
    static const QRegularExpression assigned(QStringLiteral("^(?:.* then |else |do )?([A-Za-z_][A-Za-z0-9_]*) =(?!=)"));
    static const QRegularExpression summed(QStringLiteral("^([A-Za-z_][A-Za-z0-9_]*) \\+ "));
    static const QRegularExpression renames(QStringLiteral("rename=\\((.*)\\)\\)$"));
    static const QRegularExpression pair(
        QStringLiteral("((?:%1)n|[A-Za-z_][A-Za-z0-9_]*) ?= ?((?:%1)n|[A-Za-z_][A-Za-z0-9_]*)")
            .arg(QLatin1String(k_sasLiteral)));
    static const QRegularExpression temporary(
        QStringLiteral("^array (\\w+)\\{([0-9]+)\\} \\$32 _temporary_ \\((.*)\\)$"));
    static const QRegularExpression byNumber(QStringLiteral("^else call execute\\(catx\\(' ', 'rename', "
                                                            "cats\\(nliteral\\(varname\\(dsid, i\\)\\), '=', "
                                                            "name, ';'\\)\\)\\)$"));
    static const QRegularExpression literal{QLatin1String(k_sasLiteral)};
    static const QRegularExpression missingAll(QStringLiteral("cmiss\\(of ([^)]*)\\) = ([0-9]+)"));
    static const QRegularExpression deleted(QStringLiteral("^if \\S+ and \\S+ - \\S+ = ([0-9]+) then delete$"));
    for (const QString &raw : sasStatements(text)) {
        const QString statement = withoutTexts(raw);
        const QString verb = statement.section(u' ', 0, 0);
        const QStringList words = statement.split(u' ').mid(1);
        if (!import.isEmpty() || (verb == QLatin1String("proc") && words.value(0) == QLatin1String("import"))) {
            import << raw;
            if (statement != QLatin1String("run"))
                continue;
            if (sheet.sheet)
                more = sasImport(variables, import, sheet);
            else
                for (const QString &column : columns)
                    variables.make(column);
            import.clear();
        } else if (statement == QLatin1String("data _null_")) {
            inNull = true;
        } else if (inNull) {
            if (const QRegularExpressionMatch m = temporary.match(raw); m.hasMatch()) {
                QStringList &names = byPlace[m.captured(1)];
                for (const QRegularExpressionMatch &name : literal.globalMatch(m.captured(3)))
                    names << sasLiteralText(name.captured());
                EXPECT_EQ(names.size(), m.captured(2).toInt()) << raw.toStdString();
            }
            renamesByPlace = renamesByPlace || byNumber.match(raw).hasMatch();
            if (statement == QLatin1String("run")) {
                EXPECT_TRUE(renamesByPlace) << "a DATA _NULL_ step that renames no variable";
                const qsizetype n = variables.count();
                const QStringList every = byPlace.value(QStringLiteral("every"));
                const bool held = byPlace.contains(QStringLiteral("held")) && n != every.size();
                EXPECT_TRUE(n == every.size() || (held && n == byPlace.value(QStringLiteral("held")).size()))
                    << n << " variables";
                variables.renameByPlace(held ? byPlace.value(QStringLiteral("held")) : every);
                byPlace.clear();
                inNull = renamesByPlace = false;
            }
        } else if (statement == QLatin1String("options validvarname=any")) {
            variables.takeAnyName();
        } else if (verb == QLatin1String("set")) {
            if (const QRegularExpressionMatch m = renames.match(statement); m.hasMatch()) {
                QStringList from, to;
                for (const QRegularExpressionMatch &p : pair.globalMatch(m.captured(1))) {
                    from << sasNameOf(p.captured(1));
                    to << sasNameOf(p.captured(2));
                }
                variables.rename(from, to);
            }
        } else if (verb == QLatin1String("infile")) {
            static const QRegularExpression firstObservation(QStringLiteral(" firstobs=([0-9]+) "));
            const QRegularExpressionMatch m = firstObservation.match(statement);
            EXPECT_FALSE(sheet.sheet);
            EXPECT_TRUE(m.hasMatch()) << raw.toStdString();
            EXPECT_EQ(m.captured(1).toLongLong(), sheet.firstLine) << "the first line read";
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
                variables.drop(sasNameOf(word));
        } else if (const QRegularExpressionMatch m = summed.match(statement); m.hasMatch()) {
            makeOnce(m.captured(1));
        } else if (const QRegularExpressionMatch m = assigned.match(statement); m.hasMatch() && verb != "data") {
            makeOnce(m.captured(1));
        }
        if (const QRegularExpressionMatch m = missingAll.match(statement); m.hasMatch() && !inNull) {
            const QStringList tested = m.captured(1).split(u' ');
            for (const QString &name : tested)
                variables.use(name);
            allMissing = QSet<QString>(tested.begin(), tested.end()) == QSet<QString>(columns.begin(), columns.end()) &&
                         m.captured(2).toLongLong() == columns.size();
        }
        if (const QRegularExpressionMatch m = deleted.match(statement); m.hasMatch())
            leftOut = allMissing && m.captured(1).toLongLong() == sheet.records;
    }
    for (const QString &array : arrays)
        EXPECT_FALSE(variables.has(array)) << array.toStdString() << " names an array and a variable";
    variables.expectColumns(columns);
    EXPECT_TRUE(!more || leftOut) << "the range reads more rows than the window's records, and none is left out";
}

// SPSS's lines that read a sheet, each command to the period that ends a
// line, its comments ("* ...") left out: GET DATA of a range without names
// (/READNAMES=OFF), which makes each column of the range a variable (its
// manual: "each column is a variable"; SheetRead::made) under a default
// name, which its manual does not spell and the text takes to be V1, V2,
// ... by the column's place; MATCH FILES of the active file, which keeps
// the variables its KEEP names, each a variable, and drops the others;
// RENAME VARIABLES, at once (PSPP refuses a new name that a variable not
// renamed holds); DELETE VARIABLES; and ALTER TYPE, COMPUTE, FORMATS and
// MISSING VALUES of variables.
void followSpss(const QString &text, const QStringList &columns, const SheetRead &sheet)
{
    Variables variables(true, k_spssNames);
    static const QRegularExpression getData(
        QStringLiteral("^get data /type=xlsx? .* /cellrange=range \"%1\" /readnames=off$").arg(QLatin1String(k_range)));
    static const QRegularExpression keep(QStringLiteral("^match files /file=\\* /keep=(.*)$"));
    static const QRegularExpression rename(QStringLiteral("^rename variables \\((.*) = (.*)\\)$"));
    static const QRegularExpression command(
        QStringLiteral("^(delete variables|alter type|compute|formats|missing values) (.*?)(?: \\(| =|$)"));
    QString statement;
    for (const QString &line : text.split(u'\n', Qt::SkipEmptyParts)) {
        statement += (statement.isEmpty() ? QString() : QStringLiteral(" ")) + line.trimmed();
        if (!statement.endsWith(u'.'))
            continue;
        const QString done = statement.chopped(1);
        statement.clear();
        if (done.startsWith(u'*'))
            continue;
        if (const QRegularExpressionMatch m = getData.match(done); m.hasMatch()) {
            EXPECT_TRUE(sheet.sheet);
            const CellRange range = cellRange(m);
            expectRows(range, sheet, false);
            for (qsizetype i = range.first; i <= range.last; ++i)
                if (sheet.made(i))
                    variables.make(QStringLiteral("V%1").arg(i - range.first + 1));
        } else if (const QRegularExpressionMatch m = keep.match(done); m.hasMatch()) {
            const QStringList kept = m.captured(1).split(u' ');
            for (const QString &name : kept)
                variables.use(name);
            const QStringList every = variables.names();
            for (const QString &name : every)
                if (!kept.contains(name, Qt::CaseInsensitive))
                    variables.drop(name);
        } else if (const QRegularExpressionMatch m = rename.match(done); m.hasMatch()) {
            variables.rename(m.captured(1).split(u' '), m.captured(2).split(u' '));
        } else if (const QRegularExpressionMatch m = command.match(done); m.hasMatch()) {
            for (const QString &name : m.captured(2).split(u' ', Qt::SkipEmptyParts)) {
                if (m.captured(1) == QLatin1String("delete variables"))
                    variables.drop(name);
                else
                    variables.use(name);
            }
        }
    }
    EXPECT_TRUE(statement.isEmpty()) << "a command without its period: " << statement.toStdString();
    variables.expectColumns(columns);
}

// How the window read the table's sheet, by the record of its source.
SheetRead sheetRead(DSDataTable *table)
{
    const DSCommandSource source(table);
    SheetRead sheet;
    sheet.sheet = source.reader() == DSCommandSource::Reader::Workbook ||
                  source.reader() == DSCommandSource::Reader::OldWorkbook;
    sheet.headerRow = source.source().headerRow + 1;
    sheet.records = table->num_records();
    for (const DSCommandSource::Field *field : source.fieldsByPosition()) {
        sheet.header << (field ? field->read.name : QString());
        sheet.held << bool(field);
    }
    return sheet;
}

// The texts Stata, SAS and SPSS (of a sheet, which PSPP cannot read) cannot
// run here name every variable within their rules, read the sheet rows the
// window read (a delimited file from its first record's line), and leave
// the table's columns under the texts' names, as the file is read and with
// a column deleted in the window.
class PastedNames : public ::testing::TestWithParam<const char *>
{
};

TEST_P(PastedNames, FollowTheirRules)
{
    for (bool deleted : {false, true}) {
        SCOPED_TRACE(deleted ? "its second column deleted in the window" : "as read");
        const QString path = ds_import_fixture(QLatin1String(GetParam()));
        const DSImportedTable imported = ds_import_one_table(path);
        ASSERT_TRUE(imported.table);
        if (deleted) {
            // As the Column menu deletes it, whose store then takes it off
            // the table (the import's tables belong to no store here).
            const QList<DSColumn *> sorted = imported.table->sortedColumns();
            if (sorted.size() < 2)
                continue;
            imported.table->deleteColumns({sorted[1]});
            sorted[1]->setTable(nullptr);
        }
        const DSCommandTable read(imported.table);
        SheetRead sheet = sheetRead(imported.table);
        if (!sheet.sheet)
            sheet.firstLine = firstRecordLine(path);
        for (qint64 syntax : {ds_syntax_stata, ds_syntax_sas, ds_syntax_spss}) {
            if (syntax == ds_syntax_spss && !sheet.sheet)
                continue;
            SCOPED_TRACE(syntax == ds_syntax_sas ? "SAS" : syntax == ds_syntax_spss ? "SPSS" : "Stata");
            QStringList columns;
            for (DSColumn *column : imported.table->sortedColumns())
                columns << read.name(column, syntax);
            const QString text = read.preamble(syntax);
            SCOPED_TRACE(text.toStdString());
            for (bool emptyColumns : {true, false}) {
                SCOPED_TRACE(emptyColumns ? "a variable of each column" : "a variable of each column that holds a cell");
                sheet.emptyColumns = emptyColumns;
                if (syntax == ds_syntax_stata)
                    followStata(text, columns, sheet);
                else if (syntax == ds_syntax_sas)
                    followSas(text, columns, sheet);
                else
                    followSpss(text, columns, sheet);
            }
        }
    }
}

// Every file of the pasted readings once, numbers written every way the
// importer reads them, and in more than 40 characters.
std::vector<const char *> namedFiles()
{
    std::vector<const char *> files;
    for (const ReadingCase &c : k_pastedReadings)
        if (std::none_of(files.begin(), files.end(), [&](const char *file) { return std::strcmp(file, c.file) == 0; }))
            files.push_back(c.file);
    files.push_back("csv/number_spellings.csv");
    files.push_back("long_ids/long_numbers.csv");
    return files;
}

INSTANTIATE_TEST_SUITE_P(Files, PastedNames, ::testing::ValuesIn(namedFiles()),
                         [](const ::testing::TestParamInfo<const char *> &info) {
                             return ds_case_name_of_file(QFileInfo(QLatin1String(info.param)).fileName().toStdString());
                         });

// The sheet rows a package's text reads: from the row under the header to
// the sheet's last record, the last row that holds a value as openpyxl and
// xlrd read the sheet (fixtures/excel/blank_rows/sheet_rows.py), though
// rows that hold none lie among its records (blank_rows), or rows of error
// cells and spaces, which are records (kept_rows). SPSS's, SAS's and
// Stata's ranges end there. A record stored before records kept the last
// record's row (version 3): SPSS and SAS read as many rows as the table
// has records, and their texts say first that they may leave out the last
// ones; Stata's range, open, reads on to the sheet's end.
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
    static const QRegularExpression sas(QStringLiteral("\n  range=\"[^$\"]*\\$A([0-9]+):[A-Z]+([0-9]+)\";\n"));
    static const QRegularExpression stata(QStringLiteral("cellrange\\(A([0-9]+)(?::[A-Z]+([0-9]+))?\\)"));
    const QString older = QStringLiteral("does not say in which row of the sheet");
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QList<QByteArray> fields = lines[i].split('\t');
        ASSERT_EQ(fields.size(), 3);
        SCOPED_TRACE(fields[0].toStdString());
        const qint64 first = fields[1].toLongLong(), last = fields[2].toLongLong();
        const DSImportedTable imported = ds_import_one_table(paths[i]);
        ASSERT_TRUE(imported.table);
        for (const auto &[syntax, range] : {std::pair(ds_syntax_spss, &spss), std::pair(ds_syntax_sas, &sas)}) {
            const QString text = DSCommandTable(imported.table).preamble(syntax);
            const QRegularExpressionMatch found = range->match(text);
            ASSERT_TRUE(found.hasMatch()) << text.toStdString();
            EXPECT_EQ(found.captured(1).toLongLong(), first + 1);
            EXPECT_EQ(found.captured(2).toLongLong(), last);
            EXPECT_FALSE(text.contains(older));
        }
        const QRegularExpressionMatch closed = stata.match(DSCommandTable(imported.table).preamble(ds_syntax_stata));
        ASSERT_TRUE(closed.hasMatch());
        EXPECT_EQ(closed.captured(1).toLongLong(), first + 1);
        EXPECT_EQ(closed.captured(2).toLongLong(), last);

        // The same record as a build before this one stored it.
        const DSTableSource read =
            readBackAsStored(imported.table->source(), imported.table->columns().size(), [](QCborMap &stored) {
                stored[QStringLiteral("v")] = 3;
                stored.remove(QStringLiteral("last_row"));
            });
        ASSERT_EQ(read.standing, DSTableSource::Standing::Known) << read.damage.toStdString();
        EXPECT_EQ(read.lastRecordRow, -1);
        imported.table->setSource(read);
        for (const auto &[syntax, range] : {std::pair(ds_syntax_spss, &spss), std::pair(ds_syntax_sas, &sas)}) {
            const QString olderText = DSCommandTable(imported.table).preamble(syntax);
            EXPECT_TRUE(olderText.startsWith((syntax == ds_syntax_spss ? QStringLiteral("* ") : QStringLiteral("/* ")) +
                                             QStringLiteral("The record of how this table was read")))
                << olderText.toStdString();
            const QRegularExpressionMatch counted = range->match(olderText);
            ASSERT_TRUE(counted.hasMatch());
            EXPECT_EQ(counted.captured(2).toLongLong(), first + imported.table->num_records());
        }
        const QRegularExpressionMatch open = stata.match(DSCommandTable(imported.table).preamble(ds_syntax_stata));
        ASSERT_TRUE(open.hasMatch());
        EXPECT_EQ(open.captured(1).toLongLong(), first + 1);
        EXPECT_TRUE(open.captured(2).isEmpty());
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
// other cells, which it drops. Every text starts where the window did,
// past the comment, blank and space lines before the header, which it
// counts as its manual does (R's scan() and SAS's INFILE count lines,
// SPSS's FIRSTCASE and Stata's rowrange() name the first to read), but
// for SPSS's in a file of carriage returns alone, whose fields those
// lines' would shift: it says so first.
TEST(LinesAndBlanksInTheTexts, AreReadAsTheManualsTellOrSaidFirst)
{
    ds_import_test_model();
    const QByteArray even = "a,b\r1,x\r2,y\r";
    const QByteArray commentedReturns = "# made by hand, 5'11\" tall\r\r#\ra,b\r1,x\r2,y\r";
    const QByteArray commented = "\xEF\xBB\xBF# made by hand\n\n  \na,b\n1,x\n2,y\n";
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
        {"carriage returns alone", even, ds_syntax_r, nullptr,
         "df <- scan(\"data.csv\", what = list(V1 = \"\", V2 = \"\"), sep = \",\", quote = \"\\\"\", skip = 0, "},
        {"carriage returns alone after comments", commentedReturns, ds_syntax_spss,
         "none is blank and none comes before the header, which is not so here", "/firstcase=5\n"},
        {"carriage returns alone after comments", commentedReturns, ds_syntax_sas, nullptr, " termstr=cr firstobs=5 "},
        {"carriage returns alone after comments", commentedReturns, ds_syntax_stata, nullptr, " rowrange(5) "},
        {"carriage returns alone after comments", commentedReturns, ds_syntax_r, nullptr, ", skip = 3, "},
        {"comments, a blank and a space line", commented, ds_syntax_spss, nullptr, "/firstcase=5\n"},
        {"comments, a blank and a space line", commented, ds_syntax_sas, nullptr, "infile \"data.csv\" dsd firstobs=5 "},
        {"comments, a blank and a space line", commented, ds_syntax_stata, nullptr, " rowrange(5) "},
        {"comments, a blank and a space line", commented, ds_syntax_r, nullptr, ", skip = 3, "},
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
