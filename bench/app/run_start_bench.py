#!/usr/bin/python3
"""The application's start, as a user waits for it: `ostrel FILE` launched
on a small delimited-text file until its window is shown with the file's
table (the tests' --quit-after-launch: the launch, the import, the window
shown and reported, then the quit), in fresh processes. Prints each run's
wall time and the process's CPU time (user + system, every thread), and
the load average before and after, for two kernel caches:

  warm   PoCL's kernel cache as a user's is after a first fit (the runs
         share one folder, filled by a first run that fits);
  empty  a new empty kernel cache folder for every run, as a user's first
         start has.

A start builds no kernels (the first fit does), so the two should match.

  bench/app/run_start_bench.py build/release/bin/ostrel [RUNS]
"""
import os
import resource
import subprocess
import sys
import tempfile
import time

ostrel = sys.argv[1]
runs = int(sys.argv[2]) if len(sys.argv) > 2 else 10


def loadavg():
    with open('/proc/loadavg') as f:
        return ' '.join(f.read().split()[:3])


def small_csv(folder):
    path = os.path.join(folder, 'small.csv')
    with open(path, 'w') as f:
        f.write('id,x,group,day\n')
        for i in range(1, 201):
            f.write('%d,%.3f,%s,2024-01-%02d\n' % (i, (i * 7919 % 1000) / 10, 'abc'[i % 3], 1 + i % 28))
    return path


def one_run(csv, config, cache):
    env = dict(os.environ, QT_QPA_PLATFORM=os.environ.get('QT_QPA_PLATFORM', 'offscreen'),
               XDG_CONFIG_HOME=config, POCL_CACHE_DIR=cache)
    start = time.monotonic()
    process = subprocess.Popen([ostrel, '--quit-after-launch', csv], env=env,
                               stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    output = process.stdout.read().decode(errors='replace')
    _, status, usage = os.wait4(process.pid, 0)
    wall = time.monotonic() - start
    if status != 0 or 'table:' not in output:
        sys.exit('the launch failed:\n' + output)
    return wall, usage.ru_utime + usage.ru_stime


def main():
    with tempfile.TemporaryDirectory() as folder:
        csv = small_csv(folder)
        config = os.path.join(folder, 'config')
        warm = os.path.join(folder, 'pocl-warm')
        os.makedirs(warm)
        print('load average before: %s' % loadavg())
        one_run(csv, config, warm)
        results = {}
        for kind in ('warm', 'empty'):
            results[kind] = []
            for run in range(runs):
                cache = warm if kind == 'warm' else tempfile.mkdtemp(dir=folder)
                wall, cpu = one_run(csv, config, cache)
                results[kind].append((wall, cpu))
                print('%s run %d: wall %.3f s, cpu %.3f s (load %s)' % (kind, run + 1, wall, cpu, loadavg()))
        for kind, values in results.items():
            walls = sorted(v[0] for v in values)
            cpus = sorted(v[1] for v in values)
            print('%s: wall min %.3f median %.3f s; cpu min %.3f median %.3f s' %
                  (kind, walls[0], walls[len(walls) // 2], cpus[0], cpus[len(cpus) // 2]))
        print('load average after: %s' % loadavg())


main()
