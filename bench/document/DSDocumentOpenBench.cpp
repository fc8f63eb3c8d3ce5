// What a user waits for when opening a saved document of 10,000,000 rows ×
// 10 numeric columns: the document read (the store opened and every stored
// array checked by reading it back whole), and on to the first statistics
// of every column (extremes, moments, quartiles and the median absolute
// deviation, as the summary pane asks for them), and the memory the process
// holds then. The window's own path too: File ▸ Open to the window shown and
// painted (and the window's own share of it, from the document read), and
// on to the summary pane drawn with those statistics.
//
// The package is written once to <folder>/ostrel_open_summary_<rows>.ostrel
// and reused by later runs (delete it after a change of the stored format;
// OSTREL_OPEN_BENCH_DIR names the folder, /tmp by default);
// its values are those of open_peers.py: value r of column c from
// splitmix64((c << 32) | r) in [-500000, 500000), every tenth row of
// column 0 missing. OSTREL_OPEN_BENCH_ROWS sets the rows (10,000,000).
//
//   QT_QPA_PLATFORM=offscreen build/test/bench/document/document_open_bench
//   /usr/bin/python3 bench/document/open_peers.py
//
// With OSTREL_OPEN_BENCH_CSV naming a delimited-text file (a mixed table:
// tests/import/fread_oracle.R's 6 numbers, a date, a date-time and 2
// texts), the package is that file imported and saved instead
// (<folder>/ostrel_open_<file>.ostrel), and the first statistics are each
// column's by its kind. Every figure comes with the process's CPU time
// (all threads) beside its wall time. OSTREL_OPEN_BENCH_PICTURE names a PNG
// of the window BM_OpenToSettledWindow settled on.

#include "../ds_bench_main.h"
#include "../ds_bench_memory.h"
#include "../ds_bench_minimum.h"
#include "../ds_bench_window.h"
#include "../util/bench_data.h"
#include "model/DSColumn.h"
#include "model/DSDataRoot.h"
#include "model/DSDataTable.h"
#include "model/DSNumericDataColumn.h"
#include "model/DSTextColumn.h"
#include "model/DSTimeColumn.h"
#include "import/DSDataImporterCSV.h"
#include "platform/store/DSManagedObjectModel.h"
#include "platform/store/DSObjectPool.h"
#include "model/DSStatDocument.h"
#include "model/DSStatisticsQueue.h"
#include "platform/store/DSManagedObjectContext.h"
#include "ui/panes/DSSummaryViewDelegate.h"
#include "ui/window/DSDocumentController.h"
#include "ui/window/DSStatDocumentWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QPixmap>
#include <QThread>
#include <QUrl>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <memory>
#include <unistd.h>
#include <utility>
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_START_INSTRUMENTATION
#define CALLGRIND_STOP_INSTRUMENTATION
#define CALLGRIND_DUMP_STATS_AT(at)
#endif

namespace {

constexpr int kColumns = 10;
// The summary pane's columns: the name, the picture and every statistic.
constexpr qint64 kSummaryShowsAll = 0xFFFF;

qint64 rows()
{
    static const qint64 n = [] {
        const QByteArray asked = qgetenv("OSTREL_OPEN_BENCH_ROWS");
        return asked.isEmpty() ? qint64(10000000) : asked.toLongLong();
    }();
    return n;
}

double benchValue(int c, int64_t r)
{
    if (c == 0 && r % 10 == 3)
        return NAN;
    return (double(bench_splitmix64((uint64_t(c) << 32) | uint64_t(r)) >> 11) * 0x1.0p-53 - 0.5) * 1e6;
}

// The delimited-text file of a mixed package, or none.
QString mixedSource()
{
    return QString::fromLocal8Bit(qgetenv("OSTREL_OPEN_BENCH_CSV"));
}

// Writes the package of the mixed file: imported as the window imports it
// (parse into a pool, the tables copied into a new document), then saved.
void writeMixedPackage(const QString &at)
{
    DSDataImporterCSV importer({QUrl::fromLocalFile(mixedSource())});
    importer.asyncParse(DSManagedObjectModel::modelNamed(QStringLiteral("DSDataModel006")));
    DSStatDocument document;
    document.initWithType(DSStatDocument::nativeType);
    DSDataRoot *root = document.data_root();
    if (!importer.asyncResult()) {
        std::cerr << "could not import " << mixedSource().toStdString() << std::endl;
        std::exit(1);
    }
    for (DSManagedObject *object : importer.asyncResult()->objectsOfEntity(QStringLiteral("DSTable"))) {
        auto *copy = ds_object_cast<DSTable>(root->duplicateManagedObject(object));
        copy->setPrimitiveValue(kSummaryShowsAll, QStringLiteral("summary_table_column_mask"));
        root->insertTable(copy, 0);
        copy->setData_root(root);
    }
    // The new document's own empty table stays behind the imported one,
    // which opens as the active table.
    document.managedObjectContext()->processPendingChanges();
    DSError error;
    if (!document.writeSafelyToURL(QUrl::fromLocalFile(at), DSStatDocument::nativeType, DSSaveOperation::SaveAs,
                                   &error)) {
        std::cerr << "could not write " << at.toStdString() << ": " << error.localizedDescription.toStdString()
                  << std::endl;
        std::exit(1);
    }
}

// The package's path, written on the first call of a process that finds
// none.
QString package()
{
    static const QString path = [] {
        ds_bench_window_application();
        const QByteArray folder = qgetenv("OSTREL_OPEN_BENCH_DIR");
        const QString in = folder.isEmpty() ? QStringLiteral("/tmp") : QString::fromLocal8Bit(folder);
        if (!mixedSource().isEmpty()) {
            const QString at = QStringLiteral("%1/ostrel_open_%2.ostrel").arg(in, QFileInfo(mixedSource()).baseName());
            if (!QFileInfo::exists(at))
                writeMixedPackage(at);
            return at;
        }
        const QString at = QStringLiteral("%1/ostrel_open_summary_%2.ostrel").arg(in).arg(rows());
        if (QFileInfo::exists(at))
            return at;
        DSStatDocument document;
        document.initWithType(DSStatDocument::nativeType);
        DSManagedObjectContext *context = document.managedObjectContext();
        auto *table = ds_object_cast<DSDataTable>(document.active_table());
        table->setNum_records(rows());
        // Every statistic shows in the summary pane, as a user who turned
        // them on saved it.
        table->setPrimitiveValue(kSummaryShowsAll, QStringLiteral("summary_table_column_mask"));
        QList<DSDataColumn *> columns;
        for (int c = 0; c < kColumns; ++c) {
            auto *column = context->insertNewObject<DSNumericDataColumn>(QStringLiteral("DSNumericDataColumn"));
            column->setName(QStringLiteral("x%1").arg(c));
            table->insertNewColumns({column}, c);
            for (int64_t r = 0; r < rows(); ++r)
                column->appendValue(benchValue(c, r));
            column->saveAfterImport();
        }
        context->processPendingChanges();
        DSError error;
        if (!document.writeSafelyToURL(QUrl::fromLocalFile(at), DSStatDocument::nativeType, DSSaveOperation::SaveAs,
                                       &error)) {
            std::cerr << "could not write " << at.toStdString() << ": "
                      << error.localizedDescription.toStdString() << std::endl;
            std::exit(1);
        }
        return at;
    }();
    return path;
}

std::unique_ptr<DSStatDocument> openPackage()
{
    auto document = std::make_unique<DSStatDocument>();
    DSError error;
    if (!document->readFromURL(QUrl::fromLocalFile(package()), DSStatDocument::nativeType, &error)) {
        std::cerr << "could not open: " << error.localizedDescription.toStdString() << std::endl;
        std::exit(1);
    }
    return document;
}

// The statistics the summary pane shows first, of every column by its
// kind: a number's extremes, moments, quartiles and median absolute
// deviation, a time's statistics, a text's distinct values.
double firstStatistics(DSStatDocument &document)
{
    double sum = 0;
    for (DSColumn *column : document.data_root()->tableAtIndex(0)->sortedColumns()) {
        if (auto *numeric = dynamic_cast<DSNumericColumn *>(column)) {
            const ds_stats_s s = numeric->calculateStatsWithMask(
                nullptr, 0, ds_stats_extremes | ds_stats_moments | ds_stats_quartiles | ds_stats_mad);
            sum += s.avg + s.mad;
        } else if (auto *time = dynamic_cast<DSTimeColumn *>(column)) {
            sum += time->calculateStatsForMask(nullptr, 0, ds_time_stats_all).med_start;
        } else if (auto *text = dynamic_cast<DSTextColumn *>(column)) {
            const ds_txt_counts_s *counts = nullptr;
            sum += double(text->getCounts(&counts, nullptr, 0));
        }
    }
    return sum;
}

// Resident memory of the process, in MB.
double residentMegabytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return NAN;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * double(sysconf(_SC_PAGESIZE)) / 1e6 : NAN;
}

// Starts the process's peak resident memory over from what it holds now
// (Linux: "5" to clear_refs), so that a step's peak is its own.
void resetPeakResident()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// The peak resident memory since the last reset (VmHWM), in MB.
double peakResidentMegabytes()
{
    const qint64 kilobytes = ds_bench_status_kilobytes("VmHWM");
    return kilobytes < 0 ? NAN : double(kilobytes) * 1024 / 1e6;
}

void BM_OpenDocument(benchmark::State &state)
{
    package();
    for (auto _ : state) {
        std::unique_ptr<DSStatDocument> document = openPackage();
        state.PauseTiming();
        document.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenDocument)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(3)
    ->ComputeStatistics("min", ds_bench_minimum)
    ->ReportAggregatesOnly(true);

void BM_OpenToFirstStatistics(benchmark::State &state)
{
    package();
    double held = 0, peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        resetPeakResident();
        state.ResumeTiming();
        std::unique_ptr<DSStatDocument> document = openPackage();
        benchmark::DoNotOptimize(firstStatistics(*document));
        state.PauseTiming();
        held = residentMegabytes();
        peak = peakResidentMegabytes();
        document.reset();
        state.ResumeTiming();
    }
    state.counters["held_MB"] = held;
    // The peak of the open and the first statistics, whole process.
    state.counters["peak_MB"] = peak;
    state.counters["peak_bytes_a_row"] = peak * 1e6 / double(rows());
}
BENCHMARK(BM_OpenToFirstStatistics)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(3)
    ->ComputeStatistics("min", ds_bench_minimum)
    ->ReportAggregatesOnly(true);

// Runs the event loop until every column of the active table has its
// chart (a large table's charts are drawn one a turn after the list), for
// at most two minutes; whether they all came.
bool waitForCharts(DSStatDocumentWindow *document)
{
    const auto drawn = [document] {
        for (DSColumn *column : document->active_table()->sortedColumns())
            if (!column->temp_image())
                return false;
        return true;
    };
    QElapsedTimer waited;
    waited.start();
    while (!drawn()) {
        if (waited.elapsed() > 120000)
            return false;
        QApplication::processEvents();
        QThread::usleep(100);
    }
    document->document_window()->repaint();
    return true;
}

// The process's CPU time (every thread), in ms.
double processCpuMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// Notes when File ▸ Open has read the document and begins its window: the
// first widget the open makes (a child added to a widget) after start().
class WindowBegun : public QObject
{
public:
    void start()
    {
        begun = false;
        qApp->installEventFilter(this);
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!begun && event->type() == QEvent::ChildAdded && watched->isWidgetType()) {
            begun = true;
            wall.start();
            cpu = processCpuMilliseconds();
            qApp->removeEventFilter(this);
        }
        return false;
    }

    bool begun = false;
    QElapsedTimer wall;  // started as the window began
    double cpu = 0;      // the process's CPU time then, in ms
};

// The package opened as File ▸ Open opens it, in a window of its own, and
// the window drawn; then, when summary is set, the window maximized and the
// summary pane shown as its toolbar item shows it, drawn with every
// column's statistics and then its chart. The time is wall time: the
// open's work runs on the pool too.
void openInWindow(benchmark::State &state, bool summary)
{
    package();
    static DSBenchFittingHost host;
    double held = 0, peak = 0, opened = 0, painted = 0, statistics = 0;
    double read = 0, windowShown = 0, windowShownCpu = 0, windowPainted = 0, windowPaintedCpu = 0;
    WindowBegun begun;
    for (auto _ : state) {
        state.PauseTiming();
        auto controller = std::make_unique<DSDocumentController>(&host);
        QApplication::processEvents();
        resetPeakResident();
        state.ResumeTiming();
        QElapsedTimer stages;
        stages.start();
        begun.start();
        DSStatDocumentWindow *document = controller->openDocumentWithContentsOfURL(QUrl::fromLocalFile(package()));
        if (!document) {
            state.SkipWithError("the open failed");
            return;
        }
        if (!begun.begun) {
            state.SkipWithError("the window was made without a child widget");
            return;
        }
        opened = double(stages.nsecsElapsed()) / 1e6;
        windowShown = double(begun.wall.nsecsElapsed()) / 1e6;
        windowShownCpu = processCpuMilliseconds() - begun.cpu;
        read = opened - windowShown;
        QApplication::processEvents();
        document->document_window()->repaint();
        painted = double(stages.nsecsElapsed()) / 1e6;
        windowPainted = double(begun.wall.nsecsElapsed()) / 1e6;
        windowPaintedCpu = processCpuMilliseconds() - begun.cpu;
        if (summary) {
            document->document_window()->showMaximized();
            document->showPane(DSSummaryViewDelegate::paneId, nullptr);
            QApplication::processEvents();
            document->document_window()->repaint();
            statistics = double(stages.nsecsElapsed()) / 1e6;
            if (!waitForCharts(document)) {
                state.SkipWithError("the charts did not come");
                return;
            }
        }
        state.PauseTiming();
        held = residentMegabytes();
        peak = peakResidentMegabytes();
        controller.reset();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    state.counters["held_MB"] = held;
    state.counters["peak_MB"] = peak;
    state.counters["peak_bytes_a_row"] = peak * 1e6 / double(rows());
    // The stages of an open: the window made and shown, then painted, then
    // the summary drawn with its statistics (before the charts).
    state.counters["shown_ms"] = opened;
    state.counters["painted_ms"] = painted;
    // The same from the document read: its window made and shown, then
    // painted, in wall and the process's CPU time.
    state.counters["read_ms"] = read;
    state.counters["window_shown_ms"] = windowShown;
    state.counters["window_shown_cpu_ms"] = windowShownCpu;
    state.counters["window_painted_ms"] = windowPainted;
    state.counters["window_painted_cpu_ms"] = windowPaintedCpu;
    if (summary)
        state.counters["statistics_ms"] = statistics;
}

// Counts the events the application delivers to any object.
class EventCounter : public QObject
{
public:
    EventCounter() { qApp->installEventFilter(this); }
    ~EventCounter() override { qApp->removeEventFilter(this); }
    EventCounter(const EventCounter &) = delete;
    EventCounter &operator=(const EventCounter &) = delete;

    bool eventFilter(QObject *, QEvent *) override
    {
        ++count;
        return false;
    }

    qint64 count = 0;
};

// Runs the window's events until the window has nothing left to do: a turn
// of the event loop that delivers no event, nothing posted and no
// statistics job pending, for 50 ms on end (at most 2 minutes). The wall
// and CPU time of the end of the last turn that delivered an event, in ms
// of the clocks given; whether it settled.
bool runUntilIdle(const QElapsedTimer &wall, double cpuStart, double *settled, double *settledCpu)
{
    EventCounter events;
    *settled = double(wall.nsecsElapsed()) / 1e6;
    *settledCpu = processCpuMilliseconds() - cpuStart;
    QElapsedTimer quiet;
    quiet.start();
    while (quiet.elapsed() < 50) {
        if (wall.elapsed() > 120000)
            return false;
        const qint64 before = events.count;
        QApplication::sendPostedEvents();
        QApplication::processEvents(QEventLoop::AllEvents);
        if (events.count != before || DSStatisticsQueue::pending()) {
            *settled = double(wall.nsecsElapsed()) / 1e6;
            *settledCpu = processCpuMilliseconds() - cpuStart;
            quiet.restart();
        } else {
            QThread::usleep(200);
        }
    }
    return true;
}

// The two steps of the window's open, each a function of its own so that
// callgrind can count each apart on the window's thread
// (--toggle-collect='*readForWindow*' or '*showUntilIdle*'); run under
// callgrind with --instr-atstart=no, the benchmark counts every thread's
// instructions of the two, each dumped apart ("read", "window"). The
// package read into a document of the window; null when it could not be.
[[gnu::noinline]] std::unique_ptr<DSStatDocumentWindow> readForWindow(DSDocumentWindowHost *host)
{
    auto document = std::make_unique<DSStatDocumentWindow>(host);
    DSError error;
    if (!document->readFromURL(QUrl::fromLocalFile(package()), DSStatDocument::nativeType, &error))
        return nullptr;
    return document;
}

// The document's window made, resized to 1600 × 900, shown and run until
// idle (runUntilIdle); what failed, or null.
[[gnu::noinline]] const char *showUntilIdle(DSStatDocumentWindow *document, const QElapsedTimer &wall,
                                            double cpuStart, double *settled, double *settledCpu)
{
    if (!document->makeWindowControllers())
        return "the window could not be made";
    document->document_window()->resize(1600, 900);
    document->document_window()->show();
    return runUntilIdle(wall, cpuStart, settled, settledCpu) ? nullptr : "the window did not settle";
}

// What a user waits for when the window opens a saved document: the
// document read, its window made as the window's own open makes it,
// resized to 1600 × 900, shown, and its events run until it is idle (the
// grid placed, its columns measured and drawn). In wall time and the
// process's CPU time (every thread), from the open and from the document
// read. One open a process: the first window of a fresh process is the one
// a user waits for, fonts and styles loaded with it.
void BM_OpenToSettledWindow(benchmark::State &state)
{
    package();
    // As the program runs them: the panes' long statistics off the
    // window's thread.
    DSStatisticsQueue::setAsynchronous(true);
    static DSBenchFittingHost host;
    double read = 0, readCpu = 0, settled = 0, settledCpu = 0;
    for (auto _ : state) {
        QElapsedTimer wall;
        wall.start();
        const double cpu = processCpuMilliseconds();
        CALLGRIND_START_INSTRUMENTATION;
        std::unique_ptr<DSStatDocumentWindow> document = readForWindow(&host);
        CALLGRIND_DUMP_STATS_AT("read");
        if (!document) {
            state.SkipWithError("the open failed");
            return;
        }
        read = double(wall.nsecsElapsed()) / 1e6;
        readCpu = processCpuMilliseconds() - cpu;
        const char *failed = showUntilIdle(document.get(), wall, cpu, &settled, &settledCpu);
        CALLGRIND_DUMP_STATS_AT("window");
        CALLGRIND_STOP_INSTRUMENTATION;
        if (failed) {
            state.SkipWithError(failed);
            return;
        }
        state.SetIterationTime(settled / 1e3);
        state.PauseTiming();
        // OSTREL_OPEN_BENCH_PICTURE names a PNG of the settled window, to
        // see what the open showed.
        if (const QByteArray picture = qgetenv("OSTREL_OPEN_BENCH_PICTURE"); !picture.isEmpty())
            document->document_window()->grab().save(QString::fromLocal8Bit(picture));
        document.reset();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    state.counters["read_ms"] = read;
    state.counters["read_cpu_ms"] = readCpu;
    state.counters["settled_ms"] = settled;
    state.counters["settled_cpu_ms"] = settledCpu;
    // The window's own share: from the document read to the window idle.
    state.counters["window_ms"] = settled - read;
    state.counters["window_cpu_ms"] = settledCpu - readCpu;
}
BENCHMARK(BM_OpenToSettledWindow)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(1);

// BM_OpenToShownWindow: to the window painted; BM_OpenToSummaryInWindow: on
// to the summary's statistics and charts.
const bool k_windowBenchmarks = [] {
    for (const auto &[name, summary] : {std::pair{"BM_OpenToShownWindow", false}, {"BM_OpenToSummaryInWindow", true}})
        benchmark::RegisterBenchmark(name, [summary = summary](benchmark::State &state) { openInWindow(state, summary); })
            ->Unit(benchmark::kMillisecond)
            ->MeasureProcessCPUTime()
            ->UseRealTime()
            ->Iterations(1)
            ->Repetitions(3)
            ->ComputeStatistics("min", ds_bench_minimum)
            ->ReportAggregatesOnly(true);
    return true;
}();

} // namespace

int main(int argc, char **argv)
{
    ds_bench_window_application();
    return ds_bench_main(argc, argv);
}
