#!/usr/bin/python3
"""Adds the package files' shapes to the corpora: SAS's date, date-time and
time formats of every family (bare and with widths), run-length compressed
rows and a copy marked as RDC, Stata's periods and texts not in UTF-8,
SPSS's elapsed times, and R matrices, arrays and objects without a table
(as the R target takes them: a flag byte, then the uncompressed file).
The files are tests/import/fixtures/package/'s. Run from this folder."""
import gzip

FIXTURES = "../import/fixtures/package/"


def read(name):
    with open(FIXTURES + name, "rb") as f:
        return f.read()


def write(path, data):
    with open("corpus/" + path, "wb") as f:
        f.write(data)


for name in ["sas_dates", "sas_dates_width", "sas_datetimes", "sas_times", "sas_compressed"]:
    write("sas7bdat/" + name, read(name + ".sas7bdat"))
write("sas7bdat/sas_rdc", read("sas_compressed.sas7bdat").replace(b"SASYZCRL", b"SASYZCR2"))
for name in ["stata_periods", "stata118_latin1", "stata13_gb18030"]:
    write("dta/" + name, read(name + ".dta"))
write("sav/spss_times", read("spss_times.sav"))

# Bit 1 of the flag byte names the file .rds, bit 0 would gzip it again.
for name in ["matrix_named", "matrix_text", "matrix_logical", "matrix_claims_columns", "array3", "empty_frame",
             "plain_list"]:
    write("rdata/" + name + "_rds", b"\x02" + gzip.decompress(read(name + ".rds")))
for name in ["matrix_workspace", "array_workspace"]:
    write("rdata/" + name, b"\x00" + gzip.decompress(read(name + ".RData")))
