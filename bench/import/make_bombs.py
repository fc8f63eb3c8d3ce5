#!/usr/bin/python3
"""Writes the two bombs of run_bombs.sh into FOLDER:
bomb.xlsx, a workbook of 0.8 MB whose shared strings inflate to about 820 MB
(48 million one-letter strings) above one small sheet, zipped at deflate's
best; and field.csv, a delimited file whose second record holds one field of
1 GiB.
  /usr/bin/python3 bench/import/make_bombs.py FOLDER"""
import os
import sys
import zipfile
import zlib

folder = sys.argv[1]
MAIN = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
ITEM = b"<si><t>a</t></si>"
COUNT = 48 * 1000 * 1000

parts = {
    "[Content_Types].xml": '<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/'
                           'content-types"><Default Extension="xml" ContentType="application/xml"/></Types>',
    "xl/workbook.xml": '<workbook xmlns="%s" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/'
                       'relationships"><sheets><sheet name="S" sheetId="1" r:id="rId1"/></sheets></workbook>' % MAIN,
    "xl/_rels/workbook.xml.rels": '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/'
                                  'relationships"><Relationship Id="rId1" Type="worksheet" '
                                  'Target="worksheets/sheet1.xml"/></Relationships>',
    "xl/worksheets/sheet1.xml": '<worksheet xmlns="%s"><sheetData><row><c t="s"><v>0</v></c></row>'
                                '<row><c t="s"><v>1</v></c></row></sheetData></worksheet>' % MAIN,
}
with zipfile.ZipFile(os.path.join(folder, "bomb.xlsx"), "w", zipfile.ZIP_DEFLATED, compresslevel=9) as z:
    for name, text in parts.items():
        z.writestr(name, text)
    with z.open("xl/sharedStrings.xml", "w", force_zip64=True) as part:
        part.write(b'<sst xmlns="%s">' % MAIN.encode())
        block = ITEM * 100000
        for _ in range(COUNT // 100000):
            part.write(block)
        part.write(b"</sst>")

with open(os.path.join(folder, "field.csv"), "wb") as f:
    f.write(b"a,b\n1,2\n3,\"")
    block = b"x" * (1 << 20)
    for _ in range(1024):
        f.write(block)
    f.write(b"\"\n4,5\n")
