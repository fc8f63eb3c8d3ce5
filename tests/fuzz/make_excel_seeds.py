#!/usr/bin/python3
"""Makes the seed corpora of the zip, xlsx and xls fuzz targets from the
Excel fixtures of tests/import/fixtures/excel. Run from this folder.

xlsx seeds come in both of the target's forms: 0 then an archive, and 1
then the parts workbook, relationships, shared strings, styles, two sheets
and the package's relationships joined by NUL bytes. The workbooks of
fixtures/excel/layouts (parts elsewhere, prefixed elements, part names in
another case, escapes, format tags), and the shapes older readers got
wrong (titles above the header, a 1904 workbook with an extension list,
text in number and date columns) are seeds too, with a small bomb: shared
strings that inflate a thousand times."""
import io
import os
import shutil
import zipfile

FIXTURES = "../import/fixtures/excel/"
PARTS = ["xl/workbook.xml", "xl/_rels/workbook.xml.rels", "xl/sharedStrings.xml", "xl/styles.xml",
         "xl/worksheets/sheet1.xml", "xl/worksheets/sheet2.xml", "_rels/.rels"]

for name in ("libreoffice.xlsx", "openpyxl.xlsx", "layouts/tags.xlsx", "layouts/root_parts.xlsx",
             "layouts/prefixed.xlsx", "layouts/case_names.xlsx", "layouts/title_row.xlsx",
             "layouts/mac1904.xlsx", "layouts/text_cells.xlsx"):
    stem = os.path.splitext(os.path.basename(name))[0]
    if not name.startswith("layouts/"):
        shutil.copy(FIXTURES + name, "corpus/zip/" + stem + ".zip")
    with open(FIXTURES + name, "rb") as f:
        archive = f.read()
    with open("corpus/xlsx/" + stem + ".archive", "wb") as f:
        f.write(b"\0" + archive)
    with zipfile.ZipFile(FIXTURES + name) as z:
        present = set(z.namelist())
        parts = [z.read(p) if p in present else b"" for p in PARTS]
    if any(parts[:6]):
        with open("corpus/xlsx/" + stem + ".parts", "wb") as f:
            f.write(b"\1" + b"\0".join(parts))
for name in ("libreoffice.xls", "xlwt.xls", "layouts/tags.xls", "layouts/excel95.xls", "layouts/title_row.xls",
             "layouts/text_cells.xls"):
    shutil.copy(FIXTURES + name, "corpus/xls/" + os.path.basename(name))
with zipfile.ZipFile("corpus/zip/stored.zip", "w") as z:
    z.writestr(zipfile.ZipInfo("index.xml"), "<a/>")
    z.writestr("Data/text.txt", "words " * 50, compress_type=zipfile.ZIP_DEFLATED)
# A bomb in small: 2 MB of one-letter shared strings in a few kilobytes.
with zipfile.ZipFile(FIXTURES + "layouts/prefixed.xlsx") as z:
    parts = [(i, z.read(i.filename)) for i in z.infolist()]
strings = (b'<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">' + b"<si><t>a</t></si>" * 120000 +
           b"</sst>")
bomb = io.BytesIO()
with zipfile.ZipFile(bomb, "w", zipfile.ZIP_DEFLATED, compresslevel=9) as z:
    for info, data in parts:
        part = strings if info.filename == "xl/sharedStrings.xml" else data
        z.writestr(zipfile.ZipInfo(info.filename, (2020, 1, 1, 0, 0, 0)), part, compress_type=zipfile.ZIP_DEFLATED)
with open("corpus/xlsx/bomb.archive", "wb") as out:
    out.write(b"\0" + bomb.getvalue())

