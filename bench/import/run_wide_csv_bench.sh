#!/usr/bin/env bash
# Writes the 100,000-column file with R, then times Ostrel's import with its
# window's first draw and R's fread on it in one run, each with its
# process's peak resident size.
#   bench/import/run_wide_csv_bench.sh [BUILD_DIR]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-$here/../../build/release-bench}"
csv="${TMPDIR:-/tmp}/ostrel-wide.csv"
[ -f "$csv" ] || Rscript "$here/make_wide_csv.R" "$csv"
ls -l "$csv"
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
QT_QPA_PLATFORM=offscreen OSTREL_WIDE_CSV="$csv" /usr/bin/time -f "wide_csv_bench: peak %M KB" \
  "$build/bench/import/wide_csv_bench"
/usr/bin/time -f "fread: peak %M KB" Rscript "$here/time_wide_fread.R" "$csv"
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
