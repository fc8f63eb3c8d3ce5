#!/usr/bin/python3
"""A user's clicks on a large table, in fresh processes: runs
window_clicks_bench RUNS times on the delimited-text file CSV and prints,
for each click, the minimum and the median over the runs of its wall time
and of the process's CPU time (every thread), the first paint's wall time
and the longest stretch the window's thread spent away from its event loop
(blocked). The load average before and after is printed beside them.

  bench/window/run_clicks_bench.py build/release-bench/bench/window/window_clicks_bench FILE.csv [RUNS]

tests/import/fread_oracle.R writes such files:

  Rscript tests/import/fread_oracle.R 1000000 /tmp/mixed-1000000.csv /tmp/mixed-1000000.csv.stats
"""
import json
import os
import statistics
import subprocess
import sys

bench, csv = sys.argv[1], sys.argv[2]
runs = int(sys.argv[3]) if len(sys.argv) > 3 else 3


def loadavg():
    with open('/proc/loadavg') as f:
        return ' '.join(f.read().split()[:3])


def one_run():
    env = dict(os.environ, QT_QPA_PLATFORM=os.environ.get('QT_QPA_PLATFORM', 'offscreen'),
               OSTREL_CLICKS_BENCH_CSV=csv)
    done = subprocess.run([bench, '--benchmark_format=json'], env=env, capture_output=True, text=True)
    if done.returncode != 0:
        sys.exit('the benchmark failed:\n' + done.stderr[-4000:])
    clicks = {}
    for each in json.loads(done.stdout)['benchmarks']:
        if 'error_occurred' in each:
            sys.exit(each['name'] + ': ' + each.get('error_message', 'failed'))
        name = each['name'].split('/')[0].removeprefix('BM_')
        # Times in the benchmark's unit (ms).
        clicks[name] = (each['real_time'], each['cpu_time'], each['first_paint_ms'], each['blocked_ms'])
    return clicks


def main():
    print('load average before:', loadavg())
    results = [one_run() for _ in range(runs)]
    print('load average after:', loadavg())
    print(f'| click ({runs} processes) | wall min / median | CPU min / median | first paint min | blocked min / max |')
    print('|---|---|---|---|---|')
    for name in results[0]:
        wall, cpu, paint, blocked = (sorted(r[name][i] for r in results) for i in range(4))
        print(f'| {name} | {wall[0]:.1f} / {statistics.median(wall):.1f} | {cpu[0]:.1f} / {statistics.median(cpu):.1f} '
              f'| {paint[0]:.1f} | {blocked[0]:.1f} / {blocked[-1]:.1f} |')


main()
