#!/usr/bin/env bash
# Writes the 100,000-column file (one header, one row of digits) with R,
# then times Ostrel's import of it to a shown window (import_window_bench,
# min and median of 3) and the import alone (import_bench's ImportCSV) and
# R's fread on it in one run, each program with its whole process's peak
# resident size.
#   bench/import/run_wide_csv_bench.sh [BUILD_DIR]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-$here/../../build/release-bench}"
csv="${TMPDIR:-/tmp}/ostrel-wide.csv"
[ -f "$csv" ] || Rscript "$here/make_wide_csv.R" "$csv"
ls -l "$csv"
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
QT_QPA_PLATFORM=offscreen OSTREL_IMPORT_BENCH_CSV="$csv" /usr/bin/time -f "import_window_bench: peak %M KB" \
  "$build/bench/import/import_window_bench"
OSTREL_IMPORT_BENCH_CSV="$csv" /usr/bin/time -f "import_bench: peak %M KB" \
  "$build/bench/import/import_bench" --benchmark_filter='^ImportCSV/'
/usr/bin/time -f "fread: peak %M KB" Rscript "$here/time_wide_fread.R" "$csv"
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
