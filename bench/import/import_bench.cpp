// A whole delimited-text import (parse and the columns' compression) of the
// file data.table::fwrite writes in ../../tests/import/fread_oracle.R;
// run_import_bench.sh makes the file and times R's fread and read.csv on it
// in the same run.
//
//   OSTREL_IMPORT_BENCH_CSV=/tmp/fwrite-1e6.csv import_bench
#include "bench/ds_import_file_bench.h"
#include "import/DSDataImporterCSV.h"

#include <algorithm>
#include <vector>

namespace {

void ImportCSV(benchmark::State &state)
{
    ds_bench_import_file<DSDataImporterCSV>(state, "OSTREL_IMPORT_BENCH_CSV");
}
double minimum(const std::vector<double> &v)
{
    return *std::min_element(v.begin(), v.end());
}

BENCHMARK(ImportCSV)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(3)
    ->ComputeStatistics("min", minimum)
    ->ReportAggregatesOnly();

} // namespace

BENCHMARK_MAIN();
