#!/usr/bin/python3
"""Opening the saved 10,000,000 x 10 document beside pandas reading the same
numbers, in one run: three fresh processes of each, in turn, with the load
average before each.

Ours (document_open_bench, each process three opens): the document read;
read and its first statistics (every column's extremes, moments, quartiles
and median absolute deviation); File > Open to the window shown and painted;
and on to the summary pane drawn with its statistics and charts. Peak and
held resident memory of each. pandas (open_peers.py): the pickled frame read,
describe() and scipy's median_abs_deviation, and the memory it holds then.

Prints the minimum over the processes of each figure and the ratio of the
memory holding our table with its statistics to pandas'.

  /usr/bin/python3 bench/document/run_open_bench.py [document_open_bench]

OSTREL_OPEN_BENCH_DIR names the folder of the package and the pickle (/tmp);
OSTREL_OPEN_BENCH_ROWS the rows. Benchmarks are run by hand, never in CI.
"""
import json
import os
import subprocess
import sys
from pathlib import Path

HERE = Path(__file__).resolve().parent
BENCH = Path(sys.argv[1]) if len(sys.argv) > 1 else HERE.parent.parent / "build/release-bench/bench/document/document_open_bench"
RUNS = 3
SCREEN = '{"screens": [{"name": "desk", "x": 0, "y": 0, "width": 1920, "height": 1080, "logicalDpi": 96, "logicalBaseDpi": 96}]}'


def load():
    return " ".join(f"{x:.1f}" for x in os.getloadavg())


def ours(environment):
    """The 'min' rows of one process: {benchmark: {real_time, counters...}}."""
    out = subprocess.run([str(BENCH), "--benchmark_format=json"], env=environment, check=True,
                         capture_output=True, text=True).stdout
    rows = {}
    for b in json.loads(out)["benchmarks"]:
        if b.get("aggregate_name") == "min":
            rows[b["run_name"].split("/")[0]] = b
    return rows


def bench_environment():
    """The environment of a benchmark process: its folder
    (OSTREL_OPEN_BENCH_DIR, else /tmp) and an offscreen screen of 1920x1080
    at 96 dpi, whatever this machine's display."""
    folder = Path(os.environ.get("OSTREL_OPEN_BENCH_DIR", "/tmp"))
    folder.mkdir(parents=True, exist_ok=True)
    screen = folder / "ostrel_open_bench_screen.json"
    screen.write_text(SCREEN)
    return dict(os.environ, OSTREL_OPEN_BENCH_DIR=str(folder),
                QT_QPA_PLATFORM=f"offscreen:configfile={screen}")


def main():
    environment = bench_environment()
    mine, theirs = [], []
    for run in range(RUNS):
        print(f"run {run + 1}: load {load()} (ours)", flush=True)
        mine.append(ours(environment))
        print(f"run {run + 1}: load {load()} (pandas)", flush=True)
        out = subprocess.run(["/usr/bin/python3", str(HERE / "open_peers.py"), "--json"], env=environment,
                             check=True, capture_output=True, text=True).stdout
        theirs.append(json.loads(out.strip().splitlines()[-1]))
    print(f"after: load {load()}")

    print("\nours, min of the processes' minima (each process: min of 3 opens)")
    for name in mine[0]:
        times = [m[name]["real_time"] for m in mine]
        peak = [m[name].get("peak_bytes_a_row", float("nan")) for m in mine]
        held = [m[name].get("held_MB", float("nan")) for m in mine]
        print(f"  {name:28s} {min(times):8.0f} ms  (runs {', '.join(f'{t:.0f}' for t in times)})"
              f"  peak {max(peak):6.1f} B/row (highest process)  held {min(held):6.0f} MB")
    print("pandas, min of the processes' minima (each process: min of 3)")
    print(f"  open {min(t['open_ms'] for t in theirs):8.0f} ms  open + first statistics "
          f"{min(t['first_statistics_ms'] for t in theirs):8.0f} ms  held {min(t['held_MB'] for t in theirs):6.0f} MB"
          f"  frame {theirs[0]['frame_MB']:.0f} MB")
    held_ours = min(m["BM_OpenToFirstStatistics"]["held_MB"] for m in mine)
    held_theirs = min(t["held_MB"] for t in theirs)
    print(f"\nthe table with its statistics: ours {held_ours:.0f} MB, pandas {held_theirs:.0f} MB "
          f"({held_ours / held_theirs:.2f}x), pandas' frame alone {theirs[0]['frame_MB']:.0f} MB "
          f"({held_ours / theirs[0]['frame_MB']:.2f}x)")


if __name__ == "__main__":
    main()
