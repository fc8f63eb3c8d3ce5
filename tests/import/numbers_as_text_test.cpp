// A number cell in a workbook column read as text is written as the sheet
// shows it and as R's readxl reads it: 400000, never "4e+05". The workbooks
// of fixtures/excel/numbers_as_text (make_numbers_as_text.py: openpyxl,
// xlwt and LibreOffice wrote them) hold integers up to 10^21, large, tiny
// and negative numbers and fractions of 17 digits among texts, and a
// county's schedule whose column I holds 400000 beside "78000", "10000/D"
// and "varied"; readxl.csv beside them is readxl's reading of every cell
// (read_with_readxl.R). The texts R reads from the window's pasted text
// must be the window's, cell for cell.
#include "ImportTestSupport.h"
#include "tests/support/ds_oracles.h"

#include "import/DSDataImporterMultiple.h"
#include "model/DSColumn.h"
#include "model/DSDataTable.h"
#include "model/DSTextDataColumn.h"
#include "stats/ds_command_syntax.h"

#include <QRegularExpression>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace numbers_as_text {

const QString k_dir = QStringLiteral("excel/numbers_as_text/");

// Workbooks as the window imports them, each once.
class Workbooks
{
public:
    // The file's sheets, by name.
    std::map<QString, DSDataTable *> sheets(const QString &file)
    {
        std::map<QString, DSDataTable *> tables;
        for (DSDataTable *table : run(file).tables())
            tables[table->name()] = table;
        return tables;
    }
    ImportRun &run(const QString &file)
    {
        std::unique_ptr<ImportRun> &run = m_runs[file];
        if (!run) {
            ds_import_test_model();
            run = std::make_unique<ImportRun>(std::make_shared<DSDataImporterMultiple>(
                QList<QUrl>{QUrl::fromLocalFile(ds_import_fixture(file))}));
            run->run();
        }
        return *run;
    }

private:
    std::map<QString, std::unique_ptr<ImportRun>> m_runs;
};

// The significant digits a number's text writes ("0.00050000000000000001"
// 17, "1.5E+017" 2, "400000" 1).
qsizetype significantDigits(QString text)
{
    text = text.section(QRegularExpression(QStringLiteral("[eE]")), 0, 0).remove(QRegularExpression(QStringLiteral("[-+.]")));
    const qsizetype first = text.indexOf(QRegularExpression(QStringLiteral("[1-9]")));
    const qsizetype last = text.lastIndexOf(QRegularExpression(QStringLiteral("[1-9]")));
    return first < 0 ? 1 : last - first + 1;
}

bool hasExponent(const QString &text)
{
    return text.contains(u'e') || text.contains(u'E');
}

// A number's text with C's exponent ("1.5E+017" as "1.5e+17", "1E-005" as
// "1e-05"), as LibreOffice's own text in an .xlsx, which readxl passes on,
// writes it otherwise.
QString withCExponent(const QString &text)
{
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("^(.*)[eE]([-+])0*([0-9]+)$")).match(text);
    if (!m.hasMatch())
        return text;
    return m.captured(1) + u'e' + m.captured(2) + m.captured(3).rightJustified(2, u'0');
}

bool sameDouble(double a, double b)
{
    return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b);
}

// Every cell of the columns readxl reads as text, against readxl's reading:
// a text as it stands; a number as the same double, in the notation
// readxl writes it (the decimal one from 1e-4 to 1e16, an exponent
// outside), with no more digits than readxl's text where that reads back
// as the cell's double, and as readxl's text where it has as many.
// From 1e16 on readxl's text is the file's (.xlsx) or every digit of the
// binary value (.xls, wrapping past 2^63): there the window's has an
// exponent, as openpyxl's file and readxl's reading of it do.
TEST(NumbersReadAsText, AsReadxlReadsThem)
{
    const std::vector<std::vector<std::string>> rows = ds_read_csv_fixture(ds_import_fixture(k_dir + "readxl.csv"));
    ASSERT_GT(rows.size(), 200u);
    Workbooks workbooks;
    int numbers = 0;
    for (size_t i = 1; i < rows.size(); ++i) {
        ASSERT_EQ(rows[i].size(), 7u) << "line " << i + 1;
        const QString file = QString::fromStdString(rows[i][0]);
        const QString sheet = QString::fromStdString(rows[i][1]);
        const int column = std::stoi(rows[i][2]);
        const size_t row = size_t(std::stoul(rows[i][3]));
        const QString readxl = QString::fromStdString(rows[i][5]);
        const std::string where = rows[i][0] + " " + rows[i][1] + " column " + rows[i][2] + " row " + rows[i][3];
        const std::map<QString, DSDataTable *> tables = workbooks.sheets(k_dir + file);
        ASSERT_TRUE(tables.count(sheet)) << where;
        const QList<DSColumn *> columns = tables.at(sheet)->sortedColumns();
        ASSERT_LT(column, columns.size()) << where;
        auto *texts = ds_object_cast<DSTextDataColumn>(columns[column]);
        ASSERT_NE(texts, nullptr) << where << ": not read as text";
        const QString ours = QString::fromStdString(ds_text_values(texts).at(row));
        if (rows[i][4] == "text") {
            EXPECT_EQ(ours, readxl) << where;
            continue;
        }
        ++numbers;
        const double value = std::strtod(rows[i][6].c_str(), nullptr);
        EXPECT_TRUE(sameDouble(std::strtod(ours.toLatin1().constData(), nullptr), value))
            << where << ": “" << ours.toStdString() << "” for " << rows[i][6];
        if (std::fabs(value) < 1e16) {
            EXPECT_EQ(hasExponent(ours), hasExponent(readxl)) << where << ": “" << ours.toStdString() << "”";
        } else {
            EXPECT_TRUE(hasExponent(ours)) << where << ": “" << ours.toStdString() << "”";
        }
        if (!sameDouble(std::strtod(readxl.toLatin1().constData(), nullptr), value))
            continue;  // .xls past 2^63
        EXPECT_LE(significantDigits(ours), significantDigits(readxl)) << where << ": “" << ours.toStdString() << "”";
        if (significantDigits(ours) == significantDigits(readxl) && hasExponent(ours) == hasExponent(readxl)) {
            EXPECT_EQ(ours, withCExponent(readxl)) << where;
        }
    }
    EXPECT_EQ(numbers, 3 * 48);
}

// The schedule's column I, and the first numbers of the column of numbers,
// word for word: the fixed form below 1e16, every digit the file's double
// needs (openpyxl writes 16 of them: 0.3 for 0.1 + 0.2, 123456789.1234568).
TEST(NumbersReadAsText, AsTheSheetShowsThem)
{
    const struct
    {
        const char *file, *sheet, *column;
        std::vector<std::string> first;
    } cases[] = {
        {"numbers_as_text.xls", "Orig Sched", "Amount", {"78000", "10000/D", "varied", "400000"}},
        {"numbers_as_text.xlsx", "Orig Sched", "Amount", {"78000", "10000/D", "varied", "400000"}},
        {"numbers_as_text_lo.xlsx", "Orig Sched", "Amount", {"78000", "10000/D", "varied", "400000"}},
        {"numbers_as_text.xls",
         "Numbers",
         "x",
         {"n/a", "400000", "12000000", "0.3", "0.30000000000000004", "123456789.12345679", "78000"}},
        {"numbers_as_text.xlsx", "Numbers", "x", {"n/a", "400000", "12000000", "0.3", "0.3", "123456789.1234568", "78000"}},
    };
    Workbooks workbooks;
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.sheet);
        const std::map<QString, DSDataTable *> tables = workbooks.sheets(k_dir + c.file);
        ASSERT_TRUE(tables.count(QString::fromUtf8(c.sheet)));
        auto *texts = ds_object_cast<DSTextDataColumn>(ds_column_named(tables.at(QString::fromUtf8(c.sheet)), c.column));
        ASSERT_NE(texts, nullptr);
        std::vector<std::string> first = ds_text_values(texts);
        first.resize(c.first.size());
        EXPECT_EQ(first, c.first);
    }
}

// R's text as pasted, run in a fresh folder holding only the workbook,
// reads every text column of every sheet as the window holds it: numbers,
// TRUE and FALSE, dates and texts; and the number columns beside them, to
// the last bit.
TEST(NumbersReadAsText, PastedRTextReadsTheWindowsWords)
{
#ifdef __SANITIZE_THREAD__
    // The sanitizer cannot follow R's process out of a threaded one; the
    // plain and address builds compare with R.
    GTEST_SKIP() << "R is not run under the thread sanitizer";
#endif
    DS_FIND_ORACLE(rscript, "Rscript");
    const QStringList files{k_dir + "numbers_as_text.xlsx",           k_dir + "numbers_as_text.xls",
                            k_dir + "numbers_as_text_lo.xlsx",        QStringLiteral("excel/layouts/missing_words.xlsx"),
                            QStringLiteral("excel/layouts/missing_words.xls"), QStringLiteral("excel/layouts/long_ids.xlsx"),
                            QStringLiteral("excel/layouts/long_ids.xls")};
    Workbooks workbooks;
    for (const QString &file : files) {
        for (const auto &[name, table] : workbooks.sheets(file)) {
            SCOPED_TRACE(QString(file + u' ' + name).toStdString());
            const QList<DSColumn *> columns = table->sortedColumns();
            if (std::none_of(columns.begin(), columns.end(),
                             [](DSColumn *column) { return ds_object_cast<DSTextDataColumn>(column); }))
                continue;
            QString failure;
            const std::vector<QStringList> lines = ds_pasted_columns(
                table, ds_syntax_r, rscript, ds_import_fixture(file), file.section(u'/', -1), &failure);
            if (lines.empty())
                DS_ORACLE_FAILED(failure.toStdString());
            ds_expect_columns_read(table, lines);
        }
        EXPECT_EQ(workbooks.run(file).errorText(), QString()) << file.toStdString();
    }
}

} // namespace numbers_as_text
