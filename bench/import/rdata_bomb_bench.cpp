// One R-file import that must fail, of the file OSTREL_RDATA_BOMB names:
// a packed .rds that inflates to gigabytes (run_rdata_bombs.sh makes them
// with tests/fuzz/make_rdata_bombs.py). Times the refusal and reports the
// process's peak resident size (peak_rss_mb); run one bomb a process.
//
//   OSTREL_RDATA_BOMB=/tmp/bomb_zeros_8gib_bz2.rds rdata_bomb_bench
#include "bench/ds_import_file_bench.h"
#include "import/DSDataImporterRData.h"

#include <QUrl>

#include <benchmark/benchmark.h>

#include <sys/resource.h>


namespace {

void ImportRDataBomb(benchmark::State &state)
{
    const QUrl url = ds_bench_file_url(state, "OSTREL_RDATA_BOMB");
    if (url.isEmpty())
        return;
    const auto model = ds_bench_import_model();
    for (auto _ : state) {
        DSDataImporterRData importer({url});
        importer.asyncParse(model);
        if (importer.asyncResult() || !importer.asyncError()) {
            state.SkipWithError("the bomb was not refused");
            return;
        }
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_mb"] = double(usage.ru_maxrss) / 1024;
}

BENCHMARK(ImportRDataBomb)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace

BENCHMARK_MAIN();
