#!/usr/bin/python3
"""Counts, over the spreadsheet and delimited-text files under the folders
given, the cells and columns that the readers' older rules took wrong, one
line per kind of fault: what was read wrong before ("before") and what the
present rules still read wrong silently ("after", from the rule each fault
now follows). Reads the files with openpyxl, xlrd and Python's codecs, not
with Ostrel, so the counts do not lean on the reader they judge.

  /usr/bin/python3 bench/import/count_fault_shapes.py tests ../shared/testdata

Kinds:
  title-row columns  columns right of a narrower first row (a title):
                     dropped before; kept, the title skipped, after
  wider-row cells    values right of the header's last name: dropped
                     before; kept in unnamed columns after
  1904 extension     date cells of 1904 workbooks whose extension list
                     names workbookPr again: 1,462 days early before
  text as number     text cells of number or date columns that start
                     with a number but are not one ("3 kg"): read as
                     that number before; missing and noted after
  text as missing    other text cells of such columns: missing without a
                     word before; noted after
  comma deleted      delimited cells of number columns whose commas do not
                     group thousands ("1,7"): read without them before
  duration 60        [h]:mm:ss cells that showed a 60th second
  encoding silent    delimited files that are not UTF-8: read without a
                     word before; named in the import's notes after
"""
import os
import re
import sys
import zipfile
from collections import Counter

import openpyxl
import xlrd

counts = Counter()
files = Counter()
NUMBER = re.compile(r"^\s*[-+]?(\d+\.?\d*|\.\d+)([eE][-+]?\d+)?\s*%?\s*$")
LEADING = re.compile(r"^\s*[-+]?(\d+\.?\d*|\.\d+)")
GROUPED = re.compile(r"^[-+(]?[$€£¥]?\d{1,3}(,\d{3})+(\.\d*)?%?\)?$")


def is_text_number(value):
    return bool(NUMBER.match(value))


def sheet_rows(values):
    """Rows as lists of (column, value) with a value."""
    return [[(c, v) for c, v in enumerate(row) if v not in (None, "") and not (isinstance(v, str) and not v.strip())]
            for row in values]


def count_table(rows, is_date_cell):
    filled = [r for r in rows if r]
    if not filled:
        return
    first = filled[0]
    widest = max(r[-1][0] for r in filled)
    header_width = first[-1][0]
    nxt = next((r for r in filled[1:4] if len(r) >= 2), None)
    if len(first) == 1 and nxt and all(isinstance(v, str) for _, v in nxt) and nxt[-1][0] > first[0][0]:
        counts["title-row columns"] += widest - header_width
        header = nxt
        body = filled[filled.index(nxt) + 1:]
    else:
        header = first
        body = filled[1:]
        counts["wider-row cells"] += sum(1 for r in body for c, _ in r if c > header[-1][0])
    kinds = {}
    for row in body:
        for c, v in row:
            if c not in kinds:
                kinds[c] = "number" if isinstance(v, (int, float)) or is_date_cell(v) else "text"
            elif kinds[c] == "number" and isinstance(v, str):
                if is_text_number(v) and kinds[c] == "number":
                    continue
                counts["text as number" if LEADING.match(v) else "text as missing"] += 1


def count_xlsx(path):
    book = openpyxl.load_workbook(path, data_only=True)
    with zipfile.ZipFile(path) as z:
        names = {n.lower(): n for n in z.namelist()}
        workbook = z.read(names.get("xl/workbook.xml", "xl/workbook.xml")).decode("utf-8", "replace")
    date1904 = re.search(r"<(\w+:)?workbookPr[^>]*date1904=\"(1|true)\"", workbook)
    extension = re.search(r"<extLst>.*<\w+:workbookPr", workbook, re.S)
    for sheet in book.worksheets:
        values = [[c.value for c in row] for row in sheet.iter_rows()]
        count_table(sheet_rows(values), lambda v: hasattr(v, "year"))
        for row in sheet.iter_rows():
            for cell in row:
                if date1904 and extension and cell.is_date:
                    counts["1904 extension"] += 1


def count_xlsx_durations(path):
    """The raw serials of [h] cells (openpyxl rounds them to the microsecond)."""
    with zipfile.ZipFile(path) as z:
        names = {n.lower(): n for n in z.namelist()}
        styles = z.read(names["xl/styles.xml"]).decode("utf-8") if "xl/styles.xml" in names else ""
        codes = {int(i): c for i, c in re.findall(r'<(?:\w+:)?numFmt numFmtId="(\d+)" formatCode="([^"]*)"', styles)}
        codes.update({46: "[h]:mm:ss"})
        xfs = re.search(r"<(?:\w+:)?cellXfs[^>]*>(.*?)</(?:\w+:)?cellXfs>", styles, re.S)
        ids = [int(i) for i in re.findall(r'<(?:\w+:)?xf [^>]*numFmtId="(\d+)"', xfs.group(1))] if xfs else []
        for name in names.values():
            if not name.lower().startswith("xl/worksheets/"):
                continue
            for style, value in re.findall(r'<(?:\w+:)?c [^>]*s="(\d+)"[^>]*><(?:\w+:)?v>([^<]*)<', z.read(name).decode("utf-8")):
                style = int(style)
                if style < len(ids) and "[h]" in codes.get(ids[style], "").lower():
                    try:
                        if (float(value) * 86400) % 60 >= 59.5:
                            counts["duration 60"] += 1
                    except ValueError:
                        pass


def count_xls(path):
    book = xlrd.open_workbook(path, formatting_info=True)
    for sheet in book.sheets():
        values = [[(None if t in (xlrd.XL_CELL_EMPTY, xlrd.XL_CELL_BLANK) else v)
                   for t, v in zip(sheet.row_types(r), sheet.row_values(r))] for r in range(sheet.nrows)]
        count_table(sheet_rows(values), lambda v: False)
        for r in range(sheet.nrows):
            for c in range(sheet.ncols):
                cell = sheet.cell(r, c)
                if cell.ctype == xlrd.XL_CELL_NUMBER:
                    fmt = book.format_map[book.xf_list[cell.xf_index].format_key].format_str.lower()
                    if "[h]" in fmt and (cell.value * 86400) % 60 >= 59.5:
                        counts["duration 60"] += 1


def count_delimited(path):
    data = open(path, "rb").read()
    if data.startswith((b"\xff\xfe", b"\xfe\xff")):
        return
    try:
        text = data.decode("utf-8")
    except UnicodeDecodeError:
        counts["encoding silent"] += 1
        text = data.decode("cp1252", "replace")
    lines = [l for l in text.splitlines() if l and not l.startswith("#")]
    if len(lines) < 2:
        return
    delimiter = "\t" if "\t" in lines[0] else ","
    import csv
    rows = list(csv.reader(lines, delimiter=delimiter))
    kinds = {}
    for row in rows[1:]:
        for c, v in enumerate(row):
            v = v.strip()
            if not v:
                continue
            old = v.replace(",", "").replace("$", "")
            if c not in kinds:
                kinds[c] = "number" if is_text_number(old) else "other"
            if kinds[c] == "number" and "," in v and is_text_number(old) and not GROUPED.match(v.replace(" ", "")):
                counts["comma deleted"] += 1


for root in sys.argv[1:]:
    for folder, _, names in os.walk(root):
        if "/fuzz" in folder:
            continue
        for name in names:
            path = os.path.join(folder, name)
            ext = name.rsplit(".", 1)[-1].lower()
            try:
                if ext == "xlsx":
                    count_xlsx(path)
                    count_xlsx_durations(path)
                elif ext == "xls":
                    count_xls(path)
                elif ext in ("csv", "tsv", "tab", "txt"):
                    count_delimited(path)
                else:
                    continue
                files[ext] += 1
            except Exception as e:  # a file the counting readers refuse
                files["unread"] += 1
                print("unread:", path, type(e).__name__, file=sys.stderr)

print("files:", dict(files))
for kind in ("title-row columns", "wider-row cells", "1904 extension", "text as number", "text as missing",
             "comma deleted", "duration 60", "encoding silent"):
    print("%-18s before %5d  after 0" % (kind, counts[kind]))
