// A fit shown and undone, 300 times over: the least-squares model of y on
// x1 and x2 over 100,000 rows, set up in the summary pane (the outcome
// chosen, the covariates checked, the padlock opened), built with a click
// on Build Model, fitted and drawn, then undone as Edit > Undo does. After
// each cycle it reads the resident size (VmRSS), the allocator's bytes in
// use (every arena) and the bytes the undo stacks hold, then hands the
// allocator's free pages back (malloc_trim) and reads the resident size
// again. It prints them at the cycles named below with the process CPU time
// beside the wall time, and the growth a cycle from cycle 20 on as the
// least-squares slope over every cycle: the resident size swings by
// megabytes with the pages the allocator keeps, so two samples alone can
// hide or fake a trend; the trimmed size and the bytes in use do not swing.
// The goal: resident memory flat after the first 20 cycles (no more than
// 10 KB a cycle).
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
#include <QEventLoop>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <malloc.h>
#include <sys/resource.h>
#include <time.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <set>
#include <vector>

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

// The least-squares slope of values[i] on i + first, in their unit a cycle.
double slopeFrom(int first, const std::vector<double> &values)
{
    const size_t n = values.size() - size_t(first - 1);
    if (n < 2)
        return 0;
    double mx = 0, my = 0;
    for (size_t i = size_t(first - 1); i < values.size(); ++i) {
        mx += double(i);
        my += values[i];
    }
    mx /= double(n);
    my /= double(n);
    double sxy = 0, sxx = 0;
    for (size_t i = size_t(first - 1); i < values.size(); ++i) {
        sxy += (double(i) - mx) * (values[i] - my);
        sxx += (double(i) - mx) * (double(i) - mx);
    }
    return sxy / sxx;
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
    constexpr int k_settled = 20;
    std::vector<double> rssSeries, trimmedSeries, heapSeries;
    std::printf("%6s %10s %10s %12s %12s %9s %9s\n", "cycle", "VmRSS kB", "trimmed kB", "heap bytes",
                "undo bytes", "wall s", "cpu s");
    const double cpu0 = cpuSeconds();
    const auto wall0 = std::chrono::steady_clock::now();
    for (int cycle = 1; cycle <= cycles; ++cycle) {
        document->showPane(DSSummaryViewDelegate::paneId, nullptr);
        table->column_selection()->resetWithColumn(yc);
        table->addColumnToCovariateSet(x1c);
        table->addColumnToCovariateSet(x2c);
        table->setBuild_model_unlocked(true);
        document->refreshView(nullptr);
        auto *summary = document->paneOf<DSSummaryViewDelegate>();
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
        // a window made here): the build is one step, undone from inside
        // an event loop as the menu's action is. The loop matters: once
        // control returns to it, it deletes what the undo handed to
        // deleteLater (the main window's toolbar animations among others);
        // an undo called from outside any loop leaves them waiting for one
        // forever, which would count here as growth the application never
        // has.
        if (!undo->canUndo()) {
            std::fprintf(stderr, "cycle %d: nothing to undo\n", cycle);
            return 1;
        }
        QEventLoop loop;
        QTimer::singleShot(0, &loop, [undo, &loop] {
            undo->undo();
            loop.quit();
        });
        loop.exec();
        QApplication::processEvents();
        if (!table->sortedRegressionModels().isEmpty()) {
            std::fprintf(stderr, "cycle %d: the undo left the model\n", cycle);
            return 1;
        }
        const qint64 rss = ds_bench_status_kilobytes("VmRSS");
        const qint64 heap = heapInUse();
        malloc_trim(0);
        const qint64 trimmed = ds_bench_status_kilobytes("VmRSS");
        rssSeries.push_back(double(rss));
        trimmedSeries.push_back(double(trimmed));
        heapSeries.push_back(double(heap) / 1000);
        if (shown.count(cycle) || cycle % 100 == 0 || cycle == cycles)
            std::printf("%6d %10lld %10lld %12lld %12lld %9.1f %9.1f\n", cycle, static_cast<long long>(rss),
                        static_cast<long long>(trimmed), static_cast<long long>(heap),
                        static_cast<long long>(undo->heldBytes()),
                        std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count(),
                        cpuSeconds() - cpu0);
    }
    if (cycles > k_settled + 1)
        std::printf("a cycle from cycle %d (least squares): VmRSS %.2f kB, trimmed VmRSS %.2f kB, "
                    "heap in use %.2f kB\n",
                    k_settled, slopeFrom(k_settled, rssSeries), slopeFrom(k_settled, trimmedSeries),
                    slopeFrom(k_settled, heapSeries));
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("process CPU: %.1f s user, %.1f s system\n",
                double(usage.ru_utime.tv_sec) + double(usage.ru_utime.tv_usec) * 1e-6,
                double(usage.ru_stime.tv_sec) + double(usage.ru_stime.tv_usec) * 1e-6);
    return 0;
}
