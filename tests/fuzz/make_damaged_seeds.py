#!/usr/bin/python3
"""Adds damaged copies of real files to the corpora: the SQLite file cut to
70, 80 and 90 %, the dBase file with its second field descriptor zeroed, the
SAS file with its first page header zeroed, and the LibreOffice workbook
with one bit of its first sheet's deflated data flipped (as an archive of
the zip and xlsx targets) or cut in half; and two archives of the zip
reader's own (below). The importer test of damaged
files (tests/import/damaged_files_test.cpp) makes the same copies. Run from
this folder."""

FIXTURES = "../import/fixtures/"


def read(path):
    with open(FIXTURES + path, "rb") as f:
        return bytearray(f.read())


def write(path, data):
    with open("corpus/" + path, "wb") as f:
        f.write(data)


sqlite = read("sqlite/tables.sqlite")
for percent in (70, 80, 90):
    write("sqlite/truncated%d" % percent, sqlite[: len(sqlite) * percent // 100])

dbf = read("dbf/people.dbf")
dbf[64:96] = bytes(32)
write("dbf/zeroed_descriptor", dbf)

# sas.sas7bdat: a 64-bit file whose 8192-byte header is followed by pages
# whose headers take 40 bytes.
sas = read("stat/sas.sas7bdat")
sas[8192:8232] = bytes(40)
write("sas7bdat/zeroed_page_header.sas7bdat", sas)

xlsx = read("excel/libreoffice.xlsx")
flipped = bytearray(xlsx)
flipped[2000] ^= 16  # in the deflated data of xl/worksheets/sheet1.xml
write("xlsx/flipped_sheet.archive", b"\0" + flipped)
write("zip/flipped_sheet.zip", flipped)
write("xlsx/truncated.archive", b"\0" + xlsx[: len(xlsx) // 2])

# Archives for the zip reader's own readings: a name longer than minizip
# looks up (the reader walks the directory for it), and a directory record
# whose sizes stand in a zip64 extra field, 5 GiB each, over 3 bytes of data.
import io
import struct
import zipfile

archive = io.BytesIO()
with zipfile.ZipFile(archive, "w") as z:
    z.writestr("d/" + "n" * 300, "long")
    z.writestr("x", "y")
write("zip/long-name.zip", archive.getvalue())

archive = io.BytesIO()
with zipfile.ZipFile(archive, "w", zipfile.ZIP_STORED) as z:
    z.writestr("big.bin", "abc")
    z.writestr("small", "x")
zip64 = bytearray(archive.getvalue())
central = zip64.find(b"PK\x01\x02")
extra = b"\x01\x00\x10\x00" + struct.pack("<QQ", 5 << 30, 5 << 30)
zip64[central + 46 + 7:central + 46 + 7] = extra
zip64[central + 30] = len(extra)
zip64[central + 20:central + 28] = b"\xff" * 8
end = zip64.rfind(b"PK\x05\x06")
directory = struct.unpack("<I", zip64[end + 16:end + 20])[0]
zip64[end + 12:end + 16] = struct.pack("<I", end - directory)
write("zip/zip64-sizes.zip", zip64)
