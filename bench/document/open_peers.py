#!/usr/bin/python3
"""The peers of document_open_bench on the same numbers: 10 columns of
10,000,000 values, value r of column c from splitmix64((c << 32) | r) in
[-500000, 500000), every tenth row of column 0 missing (OSTREL_OPEN_BENCH_ROWS
sets the rows). pandas opens the frame pickled once to
<folder>/ostrel_open_bench_<rows>.pkl (OSTREL_OPEN_BENCH_DIR, /tmp by default; its nearest to a saved document), then
takes its first statistics: describe() and scipy's median_abs_deviation, what
the summary pane shows. Prints min and median of 3 runs in milliseconds, the
frame's own bytes and the process's resident memory while it holds the frame
and its statistics.

Run with Debian's interpreter: /usr/bin/python3 bench/document/open_peers.py
(--json: one line of the minima and memory, for run_open_bench.py)
"""
import json
import os
import pickle
import statistics
import sys
import time
from pathlib import Path

import numpy as np
import pandas as pd
from scipy.stats import median_abs_deviation

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "util"))
from numpy_peers import table_column  # noqa: E402

ROWS = int(os.environ.get("OSTREL_OPEN_BENCH_ROWS", "10000000"))
COLUMNS = 10
PATH = Path(os.environ.get("OSTREL_OPEN_BENCH_DIR", "/tmp")) / f"ostrel_open_bench_{ROWS}.pkl"


def column(c):
    return table_column(c, ROWS)


def resident_mb():
    with open("/proc/self/statm") as statm:
        return int(statm.read().split()[1]) * os.sysconf("SC_PAGE_SIZE") / 1e6


def main():
    if not PATH.exists():
        frame = pd.DataFrame({f"x{c}": column(c) for c in range(COLUMNS)})
        with open(PATH, "wb") as out:
            pickle.dump(frame, out, protocol=pickle.HIGHEST_PROTOCOL)
        del frame
    opened, first = [], []
    held = frame_mb = 0
    for _ in range(3):
        start = time.perf_counter()
        frame = pd.read_pickle(PATH)
        opened.append((time.perf_counter() - start) * 1e3)
        described = frame.describe()
        mad = median_abs_deviation(frame.to_numpy(), axis=0, nan_policy="omit")
        first.append((time.perf_counter() - start) * 1e3)
        held = resident_mb()
        frame_mb = frame.memory_usage(deep=True).sum() / 1e6
        del frame, described, mad
    if "--json" in sys.argv[1:]:
        print(json.dumps({"open_ms": min(opened), "first_statistics_ms": min(first), "held_MB": held,
                          "frame_MB": frame_mb}))
        return
    print(f"pandas open:                 min {min(opened):8.0f} ms  median {statistics.median(opened):8.0f} ms")
    print(f"pandas open + first stats:   min {min(first):8.0f} ms  median {statistics.median(first):8.0f} ms")
    print(f"frame {frame_mb:.0f} MB, resident while held with its statistics {held:.0f} MB")


if __name__ == "__main__":
    main()
