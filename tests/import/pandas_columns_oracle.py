# Reads a delimited-text file with pandas, told that the spellings of a
# missing value named on the command line are missing (na_values, beside
# pandas' own list), and prints one JSON object: for each column its name,
# the kind pandas gives it ("number" or "text"), every cell as written (no
# missing-value marks), every cell as pandas.to_numeric reads the column
# pandas read (null for NaN, for an infinity and for a text), and every cell
# as a date (seconds since 2001-01-01 GMT of "YYYY-MM-DD") and as a time of
# day (seconds since midnight of "H:MM AM"), null where it is none. A
# header one name short of every record makes pandas take each record's
# first field for the row's index: that index is the first column, named
# "" (as the window names a column its header does not name).
#
#   python3 pandas_columns_oracle.py FILE [WORD...]
import json
import math
import re
import sys

import pandas as pd


def finite(x):
    return None if x is None or not math.isfinite(x) else x


def date(x):
    return (pd.Timestamp(x) - EPOCH).total_seconds() if isinstance(x, str) and DATE.fullmatch(x) else None


def clock(x):
    if not isinstance(x, str) or not CLOCK.fullmatch(x):
        return None
    t = pd.to_datetime(x, format="%I:%M %p")
    return float(t.hour * 3600 + t.minute * 60)


EPOCH = pd.Timestamp("2001-01-01")
DATE = re.compile(r"\d{4}-\d\d-\d\d")
CLOCK = re.compile(r"\d{1,2}:\d\d [AP]M")
path, words = sys.argv[1], sys.argv[2:]
read = pd.read_csv(path, na_values=words)
written = pd.read_csv(path, dtype=str, keep_default_na=False, na_filter=False)
if not isinstance(read.index, pd.RangeIndex):
    read = read.reset_index(names="")
    written = written.reset_index(names="")
columns = []
for name in written.columns:
    numbers = pd.to_numeric(read[name], errors="coerce").astype(float)
    columns.append({
        "name": name,
        "kind": "number" if pd.api.types.is_numeric_dtype(read[name]) else "text",
        "written": list(written[name]),
        "numbers": [finite(x) for x in numbers],
        "dates": [date(x) for x in read[name]],
        "clock": [clock(x) for x in read[name]],
    })
json.dump(columns, sys.stdout)
