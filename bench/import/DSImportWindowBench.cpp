// A whole delimited-text import as a user waits for it: a new document
// window shown, the file's import begun as the window begins it (parse on
// the document's own thread, the tables adopted by the store on the main
// thread, the first one made active), until the window is painted with the
// records; peak_rss_mb is the process's peak resident size and peak_vm_mb
// its peak address space (their "min" rows, one import's). The file is the one OSTREL_IMPORT_BENCH_CSV names;
// run_columnar_bench.sh makes the files and times DuckDB and Polars reading
// the same ones in the same run.
//
//   QT_QPA_PLATFORM=offscreen OSTREL_IMPORT_BENCH_CSV=/tmp/file.csv import_window_bench
#include "../ds_bench_main.h"
#include "../ds_bench_memory.h"
#include "../ds_bench_minimum.h"
#include "../ds_bench_window.h"
#include "../ds_import_file_bench.h"
#include "import/DSDataImporterCSV.h"
#include "model/DSTable.h"
#include "ui/window/DSStatDocumentWindow.h"

#include <QCoreApplication>
#include <QUrl>

#include <benchmark/benchmark.h>

#include <memory>

#include <sys/resource.h>

namespace {

void ImportCSVToShownWindow(benchmark::State &state)
{
    const QUrl url = ds_bench_file_url(state, "OSTREL_IMPORT_BENCH_CSV");
    if (url.isEmpty())
        return;
    qint64 rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<DSStatDocumentWindow> document = ds_bench_shown_window(1200, 800);
        QCoreApplication::processEvents();
        state.ResumeTiming();
        document->beginImport(std::make_shared<DSDataImporterCSV>(QList<QUrl>{url}), 0);
        document->waitForBackgroundRuns();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        document->document_window()->repaint();
        DSTable *table = document->active_table();
        rows = table ? table->num_records() : 0;
        state.PauseTiming();
        document.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    if (rows == 0)
        state.SkipWithError("the import failed");
    state.counters["rows"] = double(rows);
    // The process's peak so far: the first repetition's is one import's.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_mb"] = double(usage.ru_maxrss) / 1024;
    state.counters["peak_vm_mb"] = double(ds_bench_status_kilobytes("VmPeak")) / 1024;
}
BENCHMARK(ImportCSVToShownWindow)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(3)
    ->ComputeStatistics("min", ds_bench_minimum)
    ->ReportAggregatesOnly();

} // namespace

int main(int argc, char **argv)
{
    return ds_bench_main(argc, argv);
}
