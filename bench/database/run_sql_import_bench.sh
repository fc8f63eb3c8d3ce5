#!/usr/bin/env bash
# Starts throwaway PostgreSQL and MariaDB servers (tests/database/db_servers),
# fills a 1,000,000 × 6 table on each, times the servers' own clients
# reading every row (psql's \copy to /dev/null, mysql --quick --batch) and
# the count statement, then runs sql_import_bench on the same tables.
#   bench/database/run_sql_import_bench.sh [BUILD_DIR] [ROWS] [benchmark flags...]
# (e.g. --benchmark_repetitions=5 for the minimum and median of five runs)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-$here/../../build/test}"
rows="${2:-1000000}"
state="$(mktemp -d)/servers.env"
"$here/../../tests/database/db_servers" start "$state"
trap '"$here/../../tests/database/db_servers" stop "$state"; rmdir "$(dirname "$state")"' EXIT
# shellcheck disable=SC1090
source "$state"
export PGPASSWORD=$DB_PASSWORD MYSQL_PWD=$DB_PASSWORD
pg=(psql -q -h 127.0.0.1 -p "$PG_PORT" -U "$DB_USER")
my=(mysql --no-defaults -h 127.0.0.1 -P "$MY_PORT" -u "$DB_USER")

"${pg[@]}" -d postgres -c "CREATE DATABASE bench"
"${pg[@]}" -d bench -c "CREATE TABLE bench_rows AS SELECT g AS id, random() AS x, g * 0.5 AS y,
  'text ' || (g % 1000) AS s, DATE '2000-01-01' + (g % 9000) AS d,
  TIMESTAMP '2000-01-01' + g * INTERVAL '1 minute' AS ts FROM generate_series(1, $rows) g; ANALYZE bench_rows"
"${my[@]}" -e "CREATE DATABASE bench CHARACTER SET utf8mb4;
  CREATE TABLE bench.bench_rows (id int, x double, y double, s varchar(20), d date, ts datetime);"
# MariaDB's sequence engine makes the rows without a recursive query.
"${my[@]}" bench -e "INSERT INTO bench_rows SELECT seq, RAND(), seq * 0.5, CONCAT('text ', seq % 1000),
  DATE '2000-01-01' + INTERVAL (seq % 9000) DAY, TIMESTAMP '2000-01-01 00:00:00' + INTERVAL seq MINUTE
  FROM seq_1_to_$rows"

times3() { # min and median of 3 wall seconds of a command
  local runs=()
  for _ in 1 2 3; do
    local t0 t1
    t0=$(date +%s.%N); "$@" > /dev/null; t1=$(date +%s.%N)
    runs+=("$(echo "$t0 $t1" | awk '{print $2-$1}')")
  done
  printf '%s\n' "${runs[@]}" | sort -g | awk '{v[NR]=$1} END {printf "min %.3f s, median %.3f s", v[1], v[2]}'
}
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
copy=$(times3 "${pg[@]}" -d bench -c "\\copy (SELECT * FROM bench_rows) TO '/dev/null'")
echo "psql \\copy (…) TO '/dev/null' (3 runs): $copy"
echo "mysql --quick --batch (3 runs): $(times3 "${my[@]}" --quick --batch bench -e "SELECT * FROM bench_rows")"
echo "psql COUNT(*) (3 runs): $(times3 "${pg[@]}" -d bench -c "SELECT COUNT(*) FROM bench_rows")"
echo "mysql COUNT(*) (3 runs): $(times3 "${my[@]}" bench -e "SELECT COUNT(*) FROM bench_rows")"
out=$(mktemp)
OSTREL_SQL_BENCH_STATE="$state" ${OSTREL_SQL_BENCH_PROFILER:-} "$build/bench/database/sql_import_bench" "${@:3}" | tee "$out"
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
# The PostgreSQL import's fastest of three against \copy's, of this run.
import=$(awk '/^ImportPostgreSQL.*real_time_min/ {print $2 / 1000}' "$out")
rm -f "$out"
if [[ -n $import ]]; then
  awk -v i="$import" -v c="${copy#min }" 'BEGIN {split(c, f, " "); printf "PostgreSQL import / psql \\copy, min of 3: %.3f s / %.3f s = %.2f\n", i, f[1], i / f[1]}'
fi
