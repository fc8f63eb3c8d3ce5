#include "pivot_pane_test_support.h"

#include "../support/ds_hashed.h"
#include "../support/ds_test_sizes.h"
#include "../ui/window/window_test_support.h"

#include "charts/DSMiniChartBuilder.h"
#include "model/DSDataRoot.h"
#include "model/DSNumberFormatter.h"
#include "pivot/DSAggregation.h"
#include "ui/pivot/DSPivotSearchTableDelegate.h"
#include "model/DSNumericColumn.h"
#include "model/DSTextColumn.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QMainWindow>
#include <QTemporaryDir>

#include <cmath>

namespace {

// The rows of the generated file: a million in the plain build, twenty
// thousand under the sanitizers, each with its own oracle.
constexpr int64_t k_rows = ds_test_under_sanitizer ? 20000 : 1000000;

QString fixture(const char *suffix)
{
    return QStringLiteral(OSTREL_PIVOT_FIXTURES "/pivot_pane_%1.%2").arg(k_rows).arg(QLatin1String(suffix));
}

// The file make_pivot_pane.R writes, byte for byte: g1 of five texts, g2
// of twelve letters, x in tenths shifted by group, missing every 37th row.
QByteArray salesFile()
{
    static const char *const regions[] = {"centre", "east", "north", "south", "west"};
    QByteArray bytes = "g1,g2,x\n";
    bytes.reserve(int(k_rows * 20));
    for (int64_t i = 0; i < k_rows; ++i) {
        const int64_t a = ds_hashed_levels(i, 2246822519, 5), b = ds_hashed(i, 7, 12);
        const int64_t tenths = ds_hashed(i, 7919, 2001) - 1000 + 300 * a + 17 * b;
        bytes += regions[a];
        bytes += ',';
        bytes += char('a' + b);
        bytes += ',';
        if (i % 37 != 0) {
            const int64_t whole = std::llabs(tenths);
            bytes += (tenths < 0 ? "-" : "") + QByteArray::number(whole / 10) + '.' + char('0' + whole % 10);
        }
        bytes += '\n';
    }
    return bytes;
}

// The number a grid cell shows, and half a unit of the last digit its
// format allows (trailing zeros are dropped, so "-37" of a format with one
// decimal stands for -37.0).
double shownNumber(QString text, int maximumDigits, double *halfUnit)
{
    text.remove(QLatin1Char(','));
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    const qsizetype digits = point < 0 ? 0 : text.size() - point - 1;
    *halfUnit = 0.5 * std::pow(10.0, -double(std::max<qsizetype>(digits, maximumDigits)));
    bool ok = false;
    const double x = text.toDouble(&ok);
    return ok ? x : NAN;
}

class PivotPaneEndToEnd : public PivotPaneTest
{
protected:
    void SetUp() override
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        PivotPaneTest::SetUp();
        oracle = readCsvFile(fixture("csv"));
    }

    // Every fixture row against the table's columns of the same names,
    // row for row, to a relative 1e-12 (the values themselves, not text).
    void expectTableMatchesOracle(DSTable *made)
    {
        ASSERT_EQ(made->num_records(), qint64(oracle.rows.size()));
        const QStringList names{"g1", "g2", "mean(x)", "sum(x)", "count(x)", "p29(x)"};
        QList<DSColumn *> columns;
        for (const QString &name : names) {
            DSColumn *column = nullptr;
            for (DSColumn *c : made->sortedColumns())
                if (c->name() == name)
                    column = c;
            ASSERT_TRUE(column) << name.toStdString();
            columns << column;
        }
        const char *const keys[] = {"mean", "sum", "count", "p29"};
        for (int k = 0; k < 4; ++k) {
            const std::vector<double> got = values(columns[2 + k]);
            ASSERT_EQ(got.size(), oracle.rows.size());
            for (size_t r = 0; r < got.size(); ++r) {
                const double want = oracle.number(r, QString::fromLatin1(keys[k]));
                EXPECT_NEAR(got[r], want, 1e-12 * std::max(1.0, std::abs(want))) << keys[k] << " row " << r;
            }
        }
        auto *g1 = dynamic_cast<DSTextColumn *>(columns[0]);
        ASSERT_TRUE(g1);
        EXPECT_EQ(g1->stringValueAtOffset(0, false), oracle.rows.front().at(0));
        EXPECT_EQ(g1->stringValueAtOffset(qint64(oracle.rows.size()) - 1, false), oracle.rows.back().at(0));
    }

    QTemporaryDir scratch;
    CsvFile oracle;
};

TEST_F(PivotPaneEndToEnd, TheGridEqualsDataTableAndTheExportSurvivesSaveAndReopen)
{
    ASSERT_FALSE(oracle.rows.empty()) << "fixture " << fixture("csv").toStdString();
    QFile md5(fixture("md5"));
    ASSERT_TRUE(md5.open(QIODevice::ReadOnly));
    const QByteArray bytes = salesFile();
    ASSERT_EQ(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex(), md5.readAll().trimmed())
        << "the file R read";
    const QString path = scratch.filePath(QStringLiteral("sales.csv"));
    QFile csv(path);
    ASSERT_TRUE(csv.open(QIODevice::WriteOnly));
    csv.write(bytes);
    csv.close();

    // The file opens as the application opens a data file.
    document->close();
    document = controller->openDocumentWithContentsOfURL(QUrl::fromLocalFile(path));
    ASSERT_TRUE(document);
    document->document_window()->resize(1300, 820);
    document->document_window()->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return document->active_table() && document->active_table()->num_records() == k_rows; },
                                180000));
    table = ds_object_cast<DSDataTable>(document->active_table());
    ASSERT_TRUE(table);
    DSColumn *g1 = nullptr, *g2 = nullptr, *x = nullptr;
    for (DSColumn *column : table->sortedColumns())
        (column->name() == QLatin1String("g1") ? g1 : column->name() == QLatin1String("g2") ? g2 : x) = column;
    ASSERT_TRUE(g1 && g2 && x);

    showPivot();
    chooseInputCount(2);
    chooseInput(0, g1);
    chooseInput(1, g2);
    selectSearchColumns({x});
    chooseFunctions({0, 1, 21, 129});
    clickButton(pane()->outlets().pivotFunctionAddButton);
    // The table's starting row count is unticked in the function list.
    QAbstractItemModel *functions = pane()->pivot_function_list_table()->model();
    ASSERT_EQ(functions->index(0, 2).data().toString(), QStringLiteral("All"));
    functions->setData(functions->index(0, 0), Qt::Unchecked, Qt::CheckStateRole);
    ASSERT_EQ(gridHeaders(), (QStringList{"g1", "g2", "mean(x)", "sum(x)", "count(x)", "p29(x)"}));
    ASSERT_EQ(pane()->pivot_table()->model()->rowCount(), int(oracle.rows.size()));

    const char *const keys[] = {"mean", "sum", "count", "p29"};
    int maximumDigits[4];
    for (int k = 0; k < 4; ++k) {
        auto *aggregation = ds_object_cast<DSAggregation>(table->aggregationAtIndex(k + 1));
        ASSERT_TRUE(aggregation && aggregation->numberFormatter());
        maximumDigits[k] = aggregation->numberFormatter()->maximum_fractional_digits();
    }
    for (int row = 0; row < int(oracle.rows.size()); ++row) {
        SCOPED_TRACE(row);
        const QString g1Text = gridText(row, 0);
        EXPECT_TRUE(g1Text == oracle.rows[size_t(row)].at(0)
                    || (row > 0 && g1Text == pane()->pivot_table_delegate()->shownDittoMark()));
        EXPECT_EQ(gridText(row, 1), oracle.rows[size_t(row)].at(1));
        for (int k = 0; k < 4; ++k) {
            double half = 0;
            const double shown = shownNumber(gridText(row, 2 + k), maximumDigits[k], &half);
            const double want = oracle.number(size_t(row), QString::fromLatin1(keys[k]));
            EXPECT_LE(std::abs(shown - want), half * (1 + 1e-9)) << keys[k] << ": " << gridText(row, 2 + k).toStdString();
        }
    }
    // The selected row shows its first label in full.
    pane()->pivot_table()->selectRow(1);
    EXPECT_EQ(gridText(1, 0), oracle.rows[1].at(0));
    // The search list's charts of a large table come one per turn of the
    // event loop.
    DSMiniChartBuilder *charts = pane()->search_delegate()->charts();
    EXPECT_TRUE(QTest::qWaitFor([&] { return charts->pendingCount() == 0 && g1->temp_image(); }, 60000));
    keepPicture(document->document_window(), QStringLiteral("pivot_pane_end_to_end.png"));

    // The export button makes "<name> Pivot" with those rows.
    clickButton(pane()->outlets().exportButton);
    DSTable *made = document->active_table();
    ASSERT_EQ(made->name(), QStringLiteral("sales Pivot"));
    expectTableMatchesOracle(made);

    // Saved and opened again, the table is still there.
    const QString package = scratch.filePath(QStringLiteral("sales.ostrel"));
    DSError error;
    ASSERT_TRUE(document->writeSafelyToURL(QUrl::fromLocalFile(package), DSStatDocument::nativeType,
                                           DSSaveOperation::SaveAs, &error))
        << error.localizedDescription.toStdString();
    document->close();
    document = controller->openDocumentWithContentsOfURL(QUrl::fromLocalFile(package));
    ASSERT_TRUE(document);
    DSTable *reopened = nullptr;
    for (DSTable *t : document->data_root()->sortedTables())
        if (t->name() == QLatin1String("sales Pivot"))
            reopened = t;
    ASSERT_TRUE(reopened);
    expectTableMatchesOracle(reopened);
}

} // namespace
