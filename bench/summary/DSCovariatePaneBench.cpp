// What a user waits for in the covariate pane of a 1,000,000-row table: a
// click on a covariate row (the covariate selection, the option panel, the
// picture drawn again and the bottom line's test), and a new active column
// (every row's correlation or test against it computed and drawn).
//
// The table: y and 8 numeric covariates from bench_data.h's splitmix64,
// and a categorical column g of 10 groups.
//
// Run offscreen: QT_QPA_PLATFORM=offscreen build/test/bench/summary/covariate_pane_bench

#include "bench_data.h"
#include "../ds_bench_main.h"
#include "../ds_bench_minimum.h"
#include "../ds_bench_window.h"
#include "charts/DSCovariatePictureView.h"
#include "model/DSDataTable.h"
#include "model/DSNumericDataColumn.h"
#include "platform/store/DSManagedObjectContext.h"
#include "ui/panes/DSCovariateOutlineDelegate.h"
#include "ui/panes/DSCovariateViewDelegate.h"
#include "ui/panes/DSStatsOutlineDelegate.h"
#include "ui/panes/DSSummaryViewDelegate.h"
#include "ui/window/DSStatDocumentWindow.h"

#include <QApplication>
#include <QTreeView>

#include <algorithm>
#include <iostream>
#include <memory>

namespace {

constexpr int64_t kRows = 1000000;
constexpr int kCovariates = 8;

double benchValue(int c, int64_t r)
{
    return double(bench_splitmix64((uint64_t(c) << 32) | uint64_t(r)) >> 11) * 0x1.0p-53;
}

struct Fixture
{
    Fixture()
    {
        document = ds_bench_shown_window(1400, 900);
        DSManagedObjectContext *context = document->managedObjectContext();
        table = ds_object_cast<DSDataTable>(document->active_table());
        table->setNum_records(kRows);
        const auto add = [this](const QString &name, auto value) {
            return ds_bench_numeric_column(table, name, kRows, value);
        };
        y = add(QStringLiteral("y"), [](int64_t r) { return benchValue(0, r) + benchValue(1, r); });
        for (int c = 1; c <= kCovariates; ++c)
            columns.append(add(QStringLiteral("x%1").arg(c), [c](int64_t r) { return benchValue(c, r); }));
        g = add(QStringLiteral("g"), [](int64_t r) { return double(bench_splitmix64(uint64_t(r) + 99) % 10); });
        g->setTreat_as_categories(true);
        columns.append(g);
        // Every statistic column of the outline shown.
        table->setPrimitiveValue(qlonglong(31), QStringLiteral("covariate_table_column_mask"));
        context->processPendingChanges();
        document->showSummary(nullptr);
        summary = dynamic_cast<DSSummaryViewDelegate *>(document->summary_delegate());
        pane = summary->covariate_delegate();
        choose(y);
    }

    // The summary's active column, then the pane drawn.
    void choose(DSColumn *column)
    {
        DSStatsOutlineDelegate *stats = summary->stats_outline_delegate();
        const QModelIndex row = stats->index(stats->rowOfColumn(column), 0);
        summary->stats_table()->selectionModel()->select(
            row, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        draw();
    }

    // A click on the covariate's row, then the pane drawn.
    void chooseCovariate(DSColumn *covariate)
    {
        DSCovariateOutlineDelegate *outline = pane->outline_delegate();
        pane->covariates_table()->selectionModel()->select(
            outline->itemOfColumn(covariate), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        draw();
    }

    void draw()
    {
        QApplication::processEvents();
        pane->covariates_table()->viewport()->repaint();
        pane->covariate_picture()->repaint();
    }

    std::unique_ptr<DSStatDocumentWindow> document;
    DSDataTable *table = nullptr;
    DSSummaryViewDelegate *summary = nullptr;
    DSCovariateViewDelegate *pane = nullptr;
    DSNumericDataColumn *y = nullptr, *g = nullptr;
    QList<DSNumericDataColumn *> columns;
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

// A click on the next covariate row, numbers and categories in turn.
void BM_SelectCovariate(benchmark::State &state)
{
    Fixture &f = fixture();
    static int i = 0;
    for (auto _ : state)
        f.chooseCovariate(f.columns[i++ % f.columns.size()]);
    if (!f.table->active_covariate())
        state.SkipWithError("no covariate was selected");
}
BENCHMARK(BM_SelectCovariate)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(20)
    ->ComputeStatistics("min", ds_bench_minimum)
    ->ReportAggregatesOnly(true);

// A new active column: the rows' statistics against it, all computed again.
void BM_ChooseActiveColumn(benchmark::State &state)
{
    Fixture &f = fixture();
    static int i = 0;
    for (auto _ : state)
        f.choose(i++ % 2 ? f.y : f.columns.first());
}
BENCHMARK(BM_ChooseActiveColumn)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(10)
    ->ComputeStatistics("min", ds_bench_minimum)
    ->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char **argv)
{
    return ds_bench_main(argc, argv);
}
