// What a user waits for in the covariate pane of a 1,000,000-row table: a
// click on a covariate row (the covariate selection, the option panel, the
// picture drawn again and the bottom line's test), and a click on another
// column in the statistics outline (the new active column: every covariate
// row's correlation or test against it, the bottom line's test, the
// pictures drawn).
//
// Each click is a mouse click on the row's name, followed by the event loop
// until the window's update request has painted what the click changed, as
// the user sees it: each picture once. The counters are spies: the paints
// per click of the covariate outline, the covariate picture and the summary
// picture (1 each when the pane paints once).
//
// The table: y and 8 numeric covariates from bench_data.h's splitmix64,
// and a categorical column g of 10 groups.
//
// Run offscreen: QT_QPA_PLATFORM=offscreen build/test/bench/summary/covariate_pane_bench

#include "bench_data.h"
#include "../ds_bench_main.h"
#include "../ds_bench_minimum.h"
#include "../ds_bench_window.h"
#include "ui/pictures/DSCovariatePictureView.h"
#include "ui/pictures/DSStatPictureView.h"
#include "model/DSDataTable.h"
#include "model/DSNumericDataColumn.h"
#include "platform/store/DSManagedObjectContext.h"
#include "ui/panes/DSCovariateOutlineDelegate.h"
#include "ui/panes/DSCovariateViewDelegate.h"
#include "ui/panes/DSStatsOutlineDelegate.h"
#include "ui/panes/DSSummaryViewDelegate.h"
#include "ui/window/DSStatDocumentWindow.h"

#include <QApplication>
#include <QTest>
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

// Counts the paint events of the widgets it watches.
class PaintCounter : public QObject
{
public:
    void watch(QWidget *widget)
    {
        widget->installEventFilter(this);
        paints[widget] = 0;
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && paints.contains(watched))
            ++paints[watched];
        return false;
    }
    QHash<QObject *, qint64> paints;
};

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
        document->showPane(DSSummaryViewDelegate::paneId, nullptr);
        summary = document->paneOf<DSSummaryViewDelegate>();
        pane = summary->covariate_delegate();
        for (QWidget *widget : pictures())
            counter.watch(widget);
        choose(y);
    }

    // A click on the column's name in the statistics outline, then the
    // pane drawn.
    void choose(DSColumn *column)
    {
        DSStatsOutlineDelegate *stats = summary->stats_outline_delegate();
        const QModelIndex row = stats->index(stats->rowOfColumn(column), 0);
        click(summary->stats_table(), row.siblingAtColumn(stats->sectionOfIdentifier(QStringLiteral("name"))));
    }

    // A click on the covariate's name, then the pane drawn.
    void chooseCovariate(DSColumn *covariate)
    {
        DSCovariateOutlineDelegate *outline = pane->outline_delegate();
        const QModelIndex row = outline->itemOfColumn(covariate);
        click(pane->covariates_table(), row.siblingAtColumn(outline->sectionOfIdentifier(QStringLiteral("name"))));
    }

    // The click runs the refresh and marks what it changed; the window's
    // update request, delivered by the event loop, paints it.
    static void click(QTreeView *outline, const QModelIndex &cell)
    {
        QTest::mouseClick(outline->viewport(), Qt::LeftButton, {}, outline->visualRect(cell).center());
        QApplication::processEvents();
    }

    QList<QWidget *> pictures() const
    {
        return {pane->covariates_table()->viewport(), pane->covariate_picture(), summary->stat_picture()};
    }

    void resetPaints()
    {
        for (qint64 &paints : counter.paints)
            paints = 0;
    }

    // The paints of each picture per click since the last reset, as counters.
    void reportPaints(benchmark::State &state)
    {
        const char *names[] = {"outline_paints", "covariate_picture_paints", "summary_picture_paints"};
        const QList<QWidget *> watched = pictures();
        for (qsizetype k = 0; k < watched.size(); ++k)
            state.counters[names[k]] = double(counter.paints[watched[k]]) / double(state.iterations());
    }

    PaintCounter counter;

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
    f.resetPaints();
    for (auto _ : state)
        f.chooseCovariate(f.columns[i++ % f.columns.size()]);
    if (!f.table->active_covariate())
        state.SkipWithError("no covariate was selected");
    f.reportPaints(state);
}
BENCHMARK(BM_SelectCovariate)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(20)
    ->ComputeStatistics("min", ds_bench_minimum)
    ->ReportAggregatesOnly(true);

// A new active column, with covariate x2 selected: the rows' statistics
// against it, all computed again, the bottom line's test across x2's
// groups and the pictures.
void BM_ChooseActiveColumn(benchmark::State &state)
{
    Fixture &f = fixture();
    static int i = 0;
    if (f.table->active_covariate() != f.columns[1])
        f.chooseCovariate(f.columns[1]);
    f.resetPaints();
    DSColumn *chosen = nullptr;
    for (auto _ : state) {
        chosen = i++ % 2 ? f.y : f.columns.first();
        f.choose(chosen);
    }
    if (f.table->active_column() != chosen)
        state.SkipWithError("the click did not choose the column");
    f.reportPaints(state);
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
