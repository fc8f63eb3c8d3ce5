#!/usr/bin/env bash
# Writes the long-number files (make_long_numbers.py, seeded) and times the
# dBase and dictionary imports of them (long_numbers_bench: wall and
# process CPU time, min of 3, and each import's peak resident memory), one
# process a benchmark, each with its whole process's peak resident size,
# printing the load average before and after.
#   bench/import/run_long_numbers_bench.sh [BUILD_DIR]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-$here/../../build/release-bench}"
folder="${TMPDIR:-/tmp}/ostrel-long-numbers"
[ -f "$folder/long.dbf" ] || /usr/bin/python3 "$here/make_long_numbers.py" "$folder"
ls -l "$folder"
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
for bench in ImportDBF/plain ImportDBF/long ImportCSV/plain ImportCSV/long ImportDCT/plain ImportDCT/long; do
  OSTREL_LONG_NUMBERS_DIR="$folder" /usr/bin/time -f "$bench: process peak %M KB, %U s user, %S s system" \
    "$build/bench/import/long_numbers_bench" --benchmark_filter="^$bench/" --benchmark_counters_tabular=true
done
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
