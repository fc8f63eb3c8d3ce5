// What the mini charts of the summary list cost on a large table: the
// charts of 20 columns of a 1,000,000-row table (8 numeric, 2 numeric
// survival times, 3 time, 1 time survival, 3 text, 3 categorical), drawn
// cold: every chart and statistic of the columns purged first, as a change
// of the filter purges them.
//
// - BM_MiniChartOfOneColumn/k: the chart of column k alone (the build a
//   deferred cell performs).
// - BM_OutlineOfTwentyColumnsFilled: every chart asked for as the outline's
//   cells ask (deferred, the table having more than 100,000 rows) and the
//   event loop run until the last one is in.
//
// Run offscreen: QT_QPA_PLATFORM=offscreen build/test/bench/charts/mini_chart_bench

#include "../ds_bench_main.h"
#include "../ds_bench_minimum.h"
#include "../ds_bench_window.h"
#include "charts/DSMiniChartBuilder.h"
#include "charts/DSStyle.h"
#include "charts/ds_default_style.h"
#include "model/DSDataRoot.h"
#include "model/DSDataTable.h"
#include "model/DSNumericDataColumn.h"
#include "model/DSStatDocument.h"
#include "model/DSTextDataColumn.h"
#include "model/DSTimeDataColumn.h"
#include "platform/predicate/DSComparisonPredicate.h"
#include "platform/store/DSManagedObjectContext.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

namespace {

// This is both the length of every column and the modulus behind the x values. It must stay above
// 100,000, or the charts of the whole-outline benchmark would no longer be deferred.
constexpr int64_t k_rows = 1000000;

// A scrambled 0 .. modulus - 1 of the row.
int64_t hashed(int64_t i, int64_t step, int64_t modulus)
{
    return int64_t((__int128(i) * step + 12345) % modulus);
}

// Builds the columns once, then leaves them unchanged apart from their purged statistics. The
// builder captures this object's address, so the fixture must stay where it was constructed.
struct OutlineFixture
{
    OutlineFixture()
    {
        document = ds_bench_document();
        context = document->managedObjectContext();
        table = ds_bench_new_table(document.get(), k_rows);
        for (int k = 0; k < 8; ++k)
            numbers(QStringLiteral("x%1").arg(k), [k](int64_t i) {
                // Adding 0.5 keeps the logarithm's argument above zero, so present values are
                // finite, from nearly 0 up to about 145. Every 211th row, starting at row 0, is
                // missing.
                return i % 211 == 0 ? NAN : -10 * std::log((double(hashed(i, 7919 + 2 * k, k_rows)) + 0.5) / k_rows);
            });
        // With step 31 and modulus 5 the residue is i % 5, so rows 0, 5, 10 and so on hold 1 and
        // the rest hold 0.
        DSColumn *status = numbers(QStringLiteral("status"), [](int64_t i) { return double(hashed(i, 31, 5) == 0); });
        // The added 1 keeps the times within 1 to 3650, so none is zero.
        for (int k = 0; k < 2; ++k)
            survival(numbers(QStringLiteral("t%1").arg(k), [k](int64_t i) { return double(1 + hashed(i, 104729 + k, 3650)); }));
        for (int k = 0; k < 3; ++k)
            times(QStringLiteral("when%1").arg(k), k);
        survival(times(QStringLiteral("since"), 3));
        // The three columns hold 50, 450 and 850 distinct strings.
        for (int k = 0; k < 3; ++k)
            texts(QStringLiteral("name%1").arg(k), 50 + 400 * k);
        for (int k = 0; k < 3; ++k)
            numbers(QStringLiteral("group%1").arg(k), [k](int64_t i) { return double(hashed(i, 40503, 3 + 4 * k)); })
                ->setTreat_as_categories(true);
        // The censoring column is no chart of the outline: 20 charts.
        charted = table->sortedColumns();
        charted.removeOne(status);
        style = ds_make_default_style(document.get());
        // The inputs are gathered whenever the builder calls this function, not copied here, so
        // table and style must be set by then.
        builder = std::make_unique<DSMiniChartBuilder>([this] {
            DSMiniChartInputs inputs;
            inputs.table = table;
            inputs.style = style.get();
            return inputs;
        });
    }

    DSNumericDataColumn *numbers(const QString &name, const std::function<double(int64_t)> &value)
    {
        return ds_bench_numeric_column(table, name, k_rows, value);
    }

    DSTimeDataColumn *times(const QString &name, int k)
    {
        auto *column = context->insertNewObject<DSTimeDataColumn>(QStringLiteral("DSTimeDataColumn"));
        column->setName(name);
        table->insertNewColumns({column}, table->columns().size());
        // Every 97th row is missing. For k = 0 the others run from 3e8 to about 5.15e8; a larger k
        // widens the span.
        for (int64_t i = 0; i < k_rows; ++i)
            column->appendTimeValue(i % 97 == 0 ? NAN : 3e8 + double(hashed(i, 2654435761 + k, 4294967296)) * (0.05 + k), 60);
        column->saveAfterImport();
        return column;
    }

    void texts(const QString &name, int distinct)
    {
        auto *column = context->insertNewObject<DSTextDataColumn>(QStringLiteral("DSTextDataColumn"));
        column->setName(name);
        table->insertNewColumns({column}, table->columns().size());
        for (int64_t i = 0; i < k_rows; ++i)
            column->appendTextValue(("v" + std::to_string(hashed(i, 7, distinct))).c_str());
        column->saveAfterImport();
        column->setTreat_as_categories(false);
    }

    // Takes the base column type so that numeric and time columns share one setup. The predicate
    // refers to the censoring column by name, so the string must match the name given in the
    // constructor, and it holds for one row in five.
    void survival(DSColumn *column)
    {
        column->setTreat_as_survival_times(true);
        column->setApply_right_censoring(true);
        column->setRight_censoring_predicate(DSComparisonPredicate::make(
            DSExpression::forConstantValue(DSPredicateValue::fromString(QStringLiteral("status"))),
            DSPredicateOperatorType::EqualTo, DSExpression::forConstantValue(DSPredicateValue::fromNumber(1))));
    }

    std::unique_ptr<DSStatDocument> document;
    DSManagedObjectContext *context = nullptr;
    DSDataTable *table = nullptr;
    QList<DSColumn *> charted;
    std::unique_ptr<DSStyle> style;
    // Declared last so that it is destroyed first, while the style and document its inputs point
    // to still exist.
    std::unique_ptr<DSMiniChartBuilder> builder;
};

// The first caller pays for construction, before its timed loop starts; both benchmarks then share
// the same columns.
OutlineFixture &fixture()
{
    static OutlineFixture f;
    return f;
}

void BM_MiniChartOfOneColumn(benchmark::State &state)
{
    OutlineFixture &f = fixture();
    // The index follows the table's sorted order, and the registered range 0 to 19 must match the
    // 20 entries of the list.
    DSColumn *column = f.charted.at(state.range(0));
    state.SetLabel(column->name().toStdString());
    for (auto _ : state) {
        state.PauseTiming();
        // Without this purge, later repetitions could find results left by earlier ones; pausing
        // keeps its cost out of the figure.
        column->purgeStats();
        state.ResumeTiming();
        f.builder->updateImage({column, nullptr, {}});
        benchmark::DoNotOptimize(column->temp_image());
    }
}
BENCHMARK(BM_MiniChartOfOneColumn)->DenseRange(0, 19)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(9)->ReportAggregatesOnly(true)->ComputeStatistics("min", ds_bench_minimum);

void BM_OutlineOfTwentyColumnsFilled(benchmark::State &state)
{
    OutlineFixture &f = fixture();
    QObject outline;
    for (auto _ : state) {
        state.PauseTiming();
        for (DSColumn *column : f.charted)
            column->purgeStats();
        state.ResumeTiming();
        // The callbacks hold a reference to this counter, so the iteration must not end while a
        // chart is pending.
        int reloads = 0;
        for (DSColumn *column : f.charted)
            f.builder->refreshImageForColumn(column, &outline, [&reloads] { ++reloads; });
        // One call handles only the events ready at that moment, so it is repeated until the
        // builder has nothing pending.
        while (f.builder->pendingCount() > 0)
            QCoreApplication::processEvents();
        // Exactly one callback per chart is expected, 20 in all; otherwise an incomplete fill
        // would pass for a fast one.
        if (reloads != f.charted.size())
            state.SkipWithError("a chart was not made");
    }
}
BENCHMARK(BM_OutlineOfTwentyColumnsFilled)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(9)->ComputeStatistics("min", ds_bench_minimum);

} // namespace

int main(int argc, char **argv)
{
    return ds_bench_main(argc, argv);
}
