#!/usr/bin/python3
"""Compares the CSV fixtures an R script wrote afresh with the committed ones.

  compare_fixtures.py COMMITTED_DIR FRESH_DIR FILE...

A file of expected values (columns case, what, index, value) is compared
value by value, each to 1e-7 of its own size or, near 0, of a thousandth of
the largest value of its case and what. The fits are iterative and stop
when a step changes them by less than about 1e-8, so the last digits of
what R reports move with the processor's linear-algebra kernels: the same
scripts give standard errors 1.4e-9 and p-values 5.2e-9 apart (relative)
on an AMD and an Intel machine. A fixture edited without running its
script moves far more. A data file must hold the same numbers to 1e-12.
Exits 1 naming every difference, 0 when there is none.
"""
import csv
import math
import sys

# Relative, of each expected value (see above).
EXPECTED_TOLERANCE = 1e-7


def rows(path):
    with open(path, newline='') as f:
        return list(csv.reader(f))


def number(text):
    return float(text) if text not in ('NA', '') else math.nan


def close(a, b, scale, tolerance):
    if math.isnan(a) or math.isnan(b):
        return math.isnan(a) and math.isnan(b)
    if math.isinf(a) or math.isinf(b):
        return a == b
    return abs(a - b) <= tolerance * scale


def compare_expected(committed, fresh, name):
    def table(rows_):
        values = {}
        for case, what, index, value in rows_[1:]:
            values[(case, what, index)] = number(value)
        return values
    old, new = table(committed), table(fresh)
    problems = [f'{name}: {key} missing from one of them' for key in old.keys() ^ new.keys()]
    largest = {}
    for (case, what, _), value in old.items():
        if not math.isnan(value) and not math.isinf(value):
            largest[(case, what)] = max(largest.get((case, what), 0.0), abs(value))
    for key in old.keys() & new.keys():
        scale = max(abs(old[key]), 1e-3 * largest.get(key[:2], 0.0))
        if not close(old[key], new[key], scale, EXPECTED_TOLERANCE):
            problems.append(f'{name}: {key} committed {old[key]!r}, R now {new[key]!r}')
    return problems


def compare_data(committed, fresh, name):
    if len(committed) != len(fresh) or committed[0] != fresh[0]:
        return [f'{name}: the shape or the header differs']
    problems = []
    for r, (a, b) in enumerate(zip(committed[1:], fresh[1:]), start=2):
        for c, (x, y) in enumerate(zip(a, b)):
            u, v = number(x), number(y)
            if not close(u, v, abs(u), 1e-12):
                problems.append(f'{name}: line {r}, {committed[0][c]}: {x} against {y}')
    return problems


def main(committed_dir, fresh_dir, files):
    problems = []
    for name in files:
        committed, fresh = rows(f'{committed_dir}/{name}'), rows(f'{fresh_dir}/{name}')
        expected = committed and committed[0] == ['case', 'what', 'index', 'value']
        problems += (compare_expected if expected else compare_data)(committed, fresh, name)
    for problem in problems[:50]:
        print(problem)
    return 1 if problems else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1], sys.argv[2], sys.argv[3:]))
