#!/usr/bin/env bash
# bench/columnar/run_columnar_bench.sh [BUILD_DIR]: our delimited-text
# import to a shown window, pivot and filter mask beside DuckDB and Polars
# on the same data, in one run, with the load average before and after.
#   - CSV 1,000,000 x 10 (tests/import/fread_oracle.R) and 10,000,000 x 5
#     (bench/import/make_long_csv.R): min of 3 fresh processes each;
#   - pivot of 10,000,000 records by 1, 2 and 5 keys (count, mean, sum, sd,
#     median): 3 fresh processes, ours min of 9 runs each, the peers of 3;
#   - the filter mask of 10,000,000 records: 3 fresh processes, ours warm
#     and cold, min of 9 runs each; DuckDB's count under the same
#     predicate, min of 3.
# Every figure is wall time with the process's CPU time (every thread)
# beside it, and each group ends with the minima over its processes.
# The peers (@duckdb/node-api, nodejs-polars 0.25.2) are installed with npm
# into a scratch folder (OSTREL_PEERS_DIR); without them their comparisons
# are reported as SKIPPED. Benchmarks are run by hand, never in CI.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build/release-bench}
peers=${OSTREL_PEERS_DIR:-${TMPDIR:-/tmp}/ostrel-columnar-peers}
rows_large=${OSTREL_COLUMNAR_ROWS:-10000000}
tmp=${TMPDIR:-/tmp}
export QT_QPA_PLATFORM=offscreen

have_peers=1
if [ ! -d "$peers/node_modules/nodejs-polars-linux-x64-gnu" ] || [ ! -d "$peers/node_modules/@duckdb/node-api" ]; then
    mkdir -p "$peers"
    (cd "$peers" && [ -f package.json ] || npm init -y >/dev/null) &&
        (cd "$peers" && npm install --no-audit --no-fund -E nodejs-polars@0.25.2 nodejs-polars-linux-x64-gnu@0.25.2 \
            @duckdb/node-api >/dev/null 2>&1) || have_peers=0
fi
command -v node >/dev/null || have_peers=0
export NODE_PATH=$peers/node_modules

# peer MODE ARGS...: the peers' lines, or SKIPPED lines without them.
peer() {
    if [ "$have_peers" = 1 ]; then
        node "$here/columnar_peers.mjs" "$@"
    else
        echo "SKIPPED: DuckDB and Polars are not installed (npm failed)"
    fi
}
# ms NAME: "WALL cpu CPU", the minimum wall and process CPU time in ms of a
# Google Benchmark JSON run on stdin (its "_min" aggregate, or its single
# run).
ms() {
    /usr/bin/python3 -c '
import json, sys
runs = json.load(sys.stdin)["benchmarks"]
name = sys.argv[1]
mins = [r for r in runs if r["name"].startswith(name) and r.get("aggregate_name") == "min"]
run = (mins or [r for r in runs if r["name"].startswith(name)])[0]
scale = {"ns": 1e-6, "us": 1e-3, "ms": 1, "s": 1e3}[run["time_unit"]]
print("%.1f cpu %.1f" % (run["real_time"] * scale, run["cpu_time"] * scale))' "$1"
}
# minima: passes "who what WALL cpu CPU ..." lines through, then prints the
# minimum wall and CPU time of each who and what over the lines.
minima() {
    awk '{ print }
         $4 == "cpu" { k = $1 " " $2
                       if (!(k in wall) || $3 + 0 < wall[k]) wall[k] = $3
                       if (!(k in cpu) || $5 + 0 < cpu[k]) cpu[k] = $5
                       if (!(k in seen)) { seen[k] = 1; order[++n] = k } }
         END { for (i = 1; i <= n; ++i) printf "min of the processes: %s %.1f cpu %.1f\n", order[i], wall[order[i]], cpu[order[i]] }'
}

echo "== load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
small=$tmp/ostrel-fwrite-1000000.csv
long=$tmp/ostrel-fwrite-long-$rows_large.csv
[ -f "$small" ] || Rscript "$here/../../tests/import/fread_oracle.R" 1000000 "$small" "$small.stats" >/dev/null
[ -f "$long" ] || Rscript "$here/../import/make_long_csv.R" "$rows_large" "$long" >/dev/null
for csv in "$small" "$long"; do
    echo "== CSV $(basename "$csv") ($(stat -c %s "$csv") bytes), ms a fresh process, wall and CPU"
    for run in 1 2 3; do
        ours=$(OSTREL_IMPORT_BENCH_CSV=$csv "$build/bench/import/import_window_bench" --benchmark_repetitions=1 \
            --benchmark_format=json 2>/dev/null | ms ImportCSVToShownWindow)
        echo "ours csv $ours"
        peer csv "$csv" duckdb
        peer csv "$csv" polars
    done | minima
done
for keys in 1 2 5; do
    echo "== pivot of $rows_large records by $keys keys, ms, 3 fresh processes (ours min of 9 runs each, the peers of 3)"
    for run in 1 2 3; do
        echo "ours pivot$keys $(OSTREL_BENCH_ROWS=$rows_large OSTREL_PIVOT_KEYS=$keys "$build/bench/pivot/pivot_bench" \
            --benchmark_filter=BM_PivotWhole --benchmark_format=json 2>/dev/null | ms BM_PivotWhole)"
        peer pivot "$rows_large" "$keys"
    done | minima
done
echo "== filter mask of $rows_large records, ms, 3 fresh processes (ours min of 9 runs each, DuckDB of 3)"
for run in 1 2 3; do
    filter_json=$(OSTREL_BENCH_ROWS=$rows_large "$build/bench/filter/filter_bench" --benchmark_format=json 2>/dev/null)
    echo "ours filter-warm $(echo "$filter_json" | ms BM_MaskWarm)"
    echo "ours filter-cold $(echo "$filter_json" | ms BM_MaskCold)"
    peer filter "$rows_large"
done | minima
echo "== load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
