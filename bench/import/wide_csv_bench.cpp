// A delimited-text file of 100,000 columns and one row (make_wide_csv.R,
// 889 KB) as a user opens it: the import, the copy of its table into the
// document window's document, and the window's first full draw
// (ImportWideCSVAndShowWindow, the window made before the clock starts);
// and the import alone (ImportWideCSV). The process's peak resident size
// is reported as the counter peak_rss_mb; run_wide_csv_bench.sh times R's
// fread on the same file beside it.
//
//   QT_QPA_PLATFORM=offscreen OSTREL_WIDE_CSV=/tmp/ostrel-wide.csv wide_csv_bench
#include "bench/ds_bench_minimum.h"
#include "bench/ds_bench_window.h"
#include "bench/ds_import_file_bench.h"
#include "import/DSDataImporterCSV.h"
#include "model/DSDataImporter.h"
#include "ui/window/DSStatDocumentWindow.h"

#include <QCoreApplication>
#include <QPixmap>
#include <QUrl>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <memory>

namespace {

void reportPeak(benchmark::State &state)
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_mb"] = double(usage.ru_maxrss) / 1024;
}

void ImportWideCSV(benchmark::State &state)
{
    ds_bench_import_file<DSDataImporterCSV>(state, "OSTREL_WIDE_CSV");
    reportPeak(state);
}

void ImportWideCSVAndShowWindow(benchmark::State &state)
{
    const QUrl url = ds_bench_file_url(state, "OSTREL_WIDE_CSV");
    if (url.isEmpty())
        return;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<DSStatDocumentWindow> document = ds_bench_shown_window(1200, 800);
        QCoreApplication::processEvents();
        std::unique_ptr<DSDataImporter> importer =
            DSDataImporter::importerForType(QStringLiteral("public.comma-separated-values-text"), url);
        state.ResumeTiming();
        if (!document->beginImport(std::move(importer), 0)) {
            state.SkipWithError("the import did not start");
            return;
        }
        document->waitForBackgroundRuns();
        QCoreApplication::sendPostedEvents();
        DSTable *table = document->active_table();
        if (!table || table->columns().isEmpty()) {
            state.SkipWithError("the import did not give the table");
            return;
        }
        // The whole window drawn, as the screen first shows it.
        const QPixmap drawn = document->document_window()->grab();
        benchmark::DoNotOptimize(drawn.cacheKey());
        state.PauseTiming();
        document->document_window()->close();
        document.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    reportPeak(state);
}

#define DS_WIDE_BENCHMARK(name)                                                                                        \
    BENCHMARK(name)                                                                                                    \
        ->Unit(benchmark::kMillisecond)                                                                                \
        ->UseRealTime()                                                                                                \
        ->Iterations(1)                                                                                                \
        ->Repetitions(1)                                                                                               \
        ->ComputeStatistics("min", ds_bench_minimum)                                                                   \
        ->ReportAggregatesOnly()

DS_WIDE_BENCHMARK(ImportWideCSVAndShowWindow);
DS_WIDE_BENCHMARK(ImportWideCSV);

} // namespace

BENCHMARK_MAIN();
