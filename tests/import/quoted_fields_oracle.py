# Reads each delimited-text file named on the command line with pandas, every
# cell as the text it holds (no kinds, no missing-value marks, spaces before
# a field dropped as the files' writers mean them), and prints one JSON list
# a file: its column names, then each record's cells.
#
#   python3 quoted_fields_oracle.py DELIMITER FILE...
import json
import sys

import pandas as pd

delimiter = sys.argv[1]
tables = []
for path in sys.argv[2:]:
    frame = pd.read_csv(path, sep=delimiter, dtype=str, keep_default_na=False, na_filter=False,
                        skipinitialspace=True, engine="c")
    tables.append([list(frame.columns)] + [list(row) for row in frame.itertuples(index=False)])
json.dump(tables, sys.stdout)
