# Reads each delimited-text file named on the command line with pandas and
# prints one JSON object a file: for each column its name, the kind pandas'
# own reading gives it ("number" or "text"), every cell as written (no
# missing-value marks) and every cell as pandas.to_numeric reads it (null
# for NaN, "inf" / "-inf" for infinities).
#
#   python3 mixed_columns_oracle.py FILE...
import json
import math
import sys

import pandas as pd


def number(x):
    if math.isnan(x):
        return None
    if math.isinf(x):
        return "inf" if x > 0 else "-inf"
    return x


tables = []
for path in sys.argv[1:]:
    read = pd.read_csv(path)
    written = pd.read_csv(path, dtype=str, keep_default_na=False, na_filter=False)
    columns = []
    for name in written.columns:
        numeric = pd.to_numeric(written[name].replace("", None), errors="coerce").astype(float)
        columns.append({
            "name": name,
            "kind": "number" if pd.api.types.is_numeric_dtype(read[name]) else "text",
            "written": list(written[name]),
            "numbers": [number(x) for x in numeric],
        })
    tables.append(columns)
json.dump(tables, sys.stdout)
