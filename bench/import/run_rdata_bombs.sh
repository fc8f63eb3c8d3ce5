#!/usr/bin/env bash
# Makes R-file bombs of 2 and 8 GiB (gzip, bzip2, xz; zeros, a good object
# followed by zeros, a vector claiming 2^31 - 1 doubles) and times the
# refusal of each in a process of its own, with its peak resident size;
# then that of the test fixture of a list of 10^8 NULLs (15 KB packed, 400
# MB inflated), which is read to its end and refused naming what it holds.
#   bench/import/run_rdata_bombs.sh [BUILD_DIR]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-$here/../../build/release-bench}"
dir="${TMPDIR:-/tmp}/ostrel-rdata-bombs"
mkdir -p "$dir"
for gib in 2 8; do
  /usr/bin/python3 "$here/../../tests/fuzz/make_rdata_bombs.py" "$dir" "$gib"
done
ls -l "$dir"
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
for bomb in "$dir"/bomb_*.rds; do
  OSTREL_RDATA_BOMB="$bomb" /usr/bin/time -f "$(basename "$bomb"): %e s, peak %M KB" \
    "$build/bench/import/rdata_bomb_bench" --benchmark_format=console 2>&1 | grep -E "ImportRDataBomb|peak"
done
nulls="$here/../../tests/import/fixtures/rfiles/nulls.rds"
OSTREL_RDATA_BOMB="$nulls" /usr/bin/time -f "$(basename "$nulls"): %e s, peak %M KB" \
  "$build/bench/import/rdata_bomb_bench" --benchmark_format=console 2>&1 | grep -E "ImportRDataBomb|peak"
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
