#!/usr/bin/env bash
# Times the whole application on the 100,000-column file (one header, one
# row of digits; make_wide_csv.R): `ostrel --quit-after-launch FILE`,
# offscreen, from launch through the import and the window's first showing
# to quitting, RUNS times (default 5). Each run prints its wall time, the
# process's CPU time (user + system) and peak resident size; then the
# minimum and median of each, and the load average before and after, so a
# figure on a busy machine can be told from one on a quiet machine. The
# same for an empty launch (no file), the cost of the process at rest.
#   bench/import/run_wide_csv_app.sh [OSTREL_BINARY] [RUNS]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
app="${1:-$here/../../build/release/bin/ostrel}"
runs="${2:-5}"
csv="${TMPDIR:-/tmp}/ostrel-wide.csv"
[ -f "$csv" ] || Rscript "$here/make_wide_csv.R" "$csv"
ls -l "$csv"
export QT_QPA_PLATFORM=offscreen
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# One run: wall seconds, CPU seconds and peak KB on one line.
measure() {
  /usr/bin/time -f "%e %U %S %M" -o "$scratch/time" "$app" --quit-after-launch "$@" > "$scratch/out" 2>&1 || {
    cat "$scratch/out"
    return 1
  }
  read -r wall user system peak < "$scratch/time"
  echo "$wall $(echo "$user + $system" | bc) $peak"
}

# min and median of a column of numbers
summary() {
  sort -g | awk '{ v[NR] = $1 } END { printf "min %s median %s", v[1], (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'
}

report() {
  local label=$1
  shift
  : > "$scratch/runs"
  for ((i = 1; i <= runs; i++)); do
    measure "$@" >> "$scratch/runs"
  done
  echo "$label: wall $(cut -d' ' -f1 "$scratch/runs" | summary) s," \
       "cpu $(cut -d' ' -f2 "$scratch/runs" | summary) s," \
       "peak $(cut -d' ' -f3 "$scratch/runs" | summary) KB"
}

echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
report "at rest" 
report "100,000 columns" "$csv"
grep -E '^(table|error|notice):' "$scratch/out" || true
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
