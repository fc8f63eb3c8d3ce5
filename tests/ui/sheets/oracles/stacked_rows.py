#!/usr/bin/env python3
"""Stacked rows by pandas.concat, the oracle of the stacked table. Reads a
JSON list of tables from stdin, each {"name": ..., "rows": n, "columns":
{stacked column: [n values]}} in row order (a table without some stacked
column gives it no values), and writes the concatenation as CSV with a column
"source" (the table's name) and "index" (the row within its table, from
1) before the stacked columns; missing values are empty fields."""
import json
import sys

import pandas as pd

tables = json.load(sys.stdin)
columns = []
for t in tables:
    for c in t["columns"]:
        if c not in columns:
            columns.append(c)
frames = [pd.DataFrame(t["columns"], columns=columns, index=pd.RangeIndex(1, 1 + t["rows"])) for t in tables]
stacked = pd.concat(frames, keys=[t["name"] for t in tables], names=["source", "index"]).reset_index()
stacked.to_csv(sys.stdout, index=False, float_format="%.17g")
