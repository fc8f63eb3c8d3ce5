// A fit shown and undone, 300 times over: the least-squares model of y on
// x1 and x2 over 100,000 rows, set up in the summary pane (the outcome
// chosen, the covariates checked, the padlock opened), built with a click
// on Build Model, fitted and drawn, then undone as Edit > Undo does. After
// each cycle it reads the resident size (VmRSS), the allocator's bytes in
// use (main arena) and the bytes the undo stacks hold, and prints them at
// the cycles named below with the process CPU time beside the wall time,
// and the growth a cycle after the first 20. The goal: resident memory
// flat after the first 20 cycles (no more than 10 KB a cycle).
//
//   QT_QPA_PLATFORM=offscreen build/bench/bench/model/fit_undo_soak [CYCLES]

#include "../ds_bench_memory.h"
#include "../ds_bench_window.h"
#include "model/DSColumnSelection.h"
#include "model/DSDataTable.h"
#include "platform/store/DSManagedObjectContext.h"
#include "platform/store/DSUndoManager.h"
#include "regression/DSRegressionModel.h"
#include "ui/panes/DSSummaryViewDelegate.h"
#include "ui/window/DSStatDocumentWindow.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>

#include <malloc.h>
#include <time.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <set>

namespace {

constexpr int64_t k_rows = 100000;

double cpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

qint64 heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return qint64(info.uordblks + info.hblkhd);
}

} // namespace

int main(int argc, char **argv)
{
    const int cycles = argc > 1 ? std::atoi(argv[1]) : 300;
    DSBenchFittingHost host;
    std::unique_ptr<DSStatDocumentWindow> document = ds_bench_shown_window(1280, 860, &host);
    auto *table = ds_object_cast<DSDataTable>(document->active_table());
    std::mt19937_64 random(3);
    std::normal_distribution<double> normal(0, 1);
    std::vector<double> x1(k_rows), x2(k_rows), y(k_rows);
    for (int64_t r = 0; r < k_rows; ++r) {
        x1[size_t(r)] = normal(random);
        x2[size_t(r)] = normal(random);
        y[size_t(r)] = 1 + 2 * x1[size_t(r)] - 0.5 * x2[size_t(r)] + normal(random);
    }
    const auto column = [table](const char *name, const std::vector<double> &values) {
        return ds_bench_numeric_column(table, QString::fromLatin1(name), k_rows,
                                       [&values](int64_t r) { return values[size_t(r)]; });
    };
    DSColumn *yc = column("y", y);
    DSColumn *x1c = column("x1", x1);
    DSColumn *x2c = column("x2", x2);
    table->setNum_records(k_rows);
    document->managedObjectContext()->processPendingChanges();
    QApplication::processEvents();
    QMainWindow *window = document->document_window();
    DSUndoManager *undo = document->managedObjectContext()->undoManager();

    const std::set<int> shown{1, 2, 5, 10, 20, 50, 100, 150, 200, 250, 300};
    qint64 rssAt20 = -1;
    std::printf("%6s %10s %12s %12s %9s %9s\n", "cycle", "VmRSS kB", "heap bytes", "undo bytes", "wall s", "cpu s");
    const double cpu0 = cpuSeconds();
    const auto wall0 = std::chrono::steady_clock::now();
    for (int cycle = 1; cycle <= cycles; ++cycle) {
        document->showSummary(nullptr);
        table->column_selection()->resetWithColumn(yc);
        table->addColumnToCovariateSet(x1c);
        table->addColumnToCovariateSet(x2c);
        table->setBuild_model_unlocked(true);
        document->refreshView(nullptr);
        auto *summary = dynamic_cast<DSSummaryViewDelegate *>(document->summary_delegate());
        QPushButton *build = summary ? summary->outlets().buildModelButton : nullptr;
        if (!build || !build->isEnabled()) {
            std::fprintf(stderr, "cycle %d: Build Model is not there to click\n", cycle);
            return 1;
        }
        QTest::mouseClick(build, Qt::LeftButton);
        QApplication::processEvents();
        DSRegressionModel *model = table->active_model();
        if (!model || model->needs_regression()) {
            std::fprintf(stderr, "cycle %d: no fitted model is shown\n", cycle);
            return 1;
        }
        window->repaint();
        // What Edit ▸ Undo does (the application's menu bar is not part of
        // a window made here): the build is one step.
        if (!undo->canUndo()) {
            std::fprintf(stderr, "cycle %d: nothing to undo\n", cycle);
            return 1;
        }
        undo->undo();
        QApplication::processEvents();
        if (!table->sortedRegressionModels().isEmpty()) {
            std::fprintf(stderr, "cycle %d: the undo left the model\n", cycle);
            return 1;
        }
        const qint64 rss = ds_bench_status_kilobytes("VmRSS");
        if (cycle == 20)
            rssAt20 = rss;
        if (shown.count(cycle) || cycle == cycles)
            std::printf("%6d %10lld %12lld %12lld %9.1f %9.1f\n", cycle, static_cast<long long>(rss),
                        static_cast<long long>(heapInUse()), static_cast<long long>(undo->heldBytes()),
                        std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count(),
                        cpuSeconds() - cpu0);
        if (cycle == cycles && cycles > 20)
            std::printf("after cycle 20: %.2f kB a cycle\n", double(rss - rssAt20) / double(cycles - 20));
    }
    return 0;
}
