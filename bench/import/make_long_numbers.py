#!/usr/bin/env python3
"""Writes the files of long_numbers_bench into FOLDER (seeded: the same
bytes every run):

    /usr/bin/python3 bench/import/make_long_numbers.py FOLDER [RECORDS]

long.dbf   a dBase III table of RECORDS records (94,000 by default: 76 MB),
           a text field NAME and 40 number fields N01..N40, N(20,0), of
           whole numbers below 10^15; in each number field three of the
           last 120 records hold a whole number past 2^53 that no double
           holds (2^53 + 1, + 3, ...), so every field is read as its
           digits, and a reader that reads the table again for each field
           reads nearly all of it each time;
plain.dbf  the same table, the same size, but those numbers are below
           2^53 (2^53 - 1, - 3, ...): a double holds every one;
long.dat, plain.dat and long.dct, plain.dct
           the same records as fixed-width text, each line NAME then the
           40 numbers in 20 bytes each, with the Stata dictionary that
           reads them as doubles;
long.csv, plain.csv
           the same records as comma-separated text under a header line.
"""
import os
import random
import struct
import sys

FIELDS = 40
WIDTH = 20
NAME = 10
TWO53 = 2 ** 53


def numbers(records, long):
    """The records' numbers, field by field, the last rows' by the kind."""
    draw = random.Random(158)
    rows = [[draw.randrange(10 ** 15) for _ in range(FIELDS)] for _ in range(records)]
    for k in range(FIELDS):
        for i in range(3):
            r = records - 120 + 40 * i + k
            offset = 1 + 2 * (k * 3 + i)
            rows[r][k] = TWO53 + offset if long else TWO53 - offset
    return rows


def names(records):
    draw = random.Random(7)
    return [("r%d" % draw.randrange(10 ** 8)).ljust(NAME).encode() for _ in range(records)]


def write_dbf(path, rows, labels):
    fields = [(b"NAME", b"C", NAME, 0)] + [(b"N%02d" % (k + 1), b"N", WIDTH, 0) for k in range(FIELDS)]
    header_length = 32 + 32 * len(fields) + 1
    record_length = 1 + sum(f[2] for f in fields)
    # Language driver 0x57 (Windows ANSI): a table that declares its texts.
    header = struct.pack("<BBBBIHH", 0x03, 126, 12, 15, len(rows), header_length, record_length)
    header += bytes(17) + b"\x57" + bytes(2)
    offset = 1
    for name, kind, width, decimals in fields:
        header += name.ljust(11, b"\0") + kind + struct.pack("<I", offset) + bytes([width, decimals]) + bytes(14)
        offset += width
    with open(path, "wb") as out:
        out.write(header + b"\r")
        for label, row in zip(labels, rows):
            out.write(b" " + label + b"".join(str(x).rjust(WIDTH).encode() for x in row))
        out.write(b"\x1a")


def write_fixed(path, dictionary, rows, labels):
    with open(path, "wb") as out:
        for label, row in zip(labels, rows):
            out.write(label + b"".join(str(x).rjust(WIDTH).encode() for x in row) + b"\n")
    with open(dictionary, "w") as out:
        out.write("dictionary using %s {\n" % os.path.basename(path))
        out.write("_column(1) str%d name %%%ds\n" % (NAME, NAME))
        for k in range(FIELDS):
            out.write("_column(%d) double n%02d %%%df\n" % (1 + NAME + k * WIDTH, k + 1, WIDTH))
        out.write("}\n")


def write_csv(path, rows, labels):
    with open(path, "wb") as out:
        out.write(b"name," + b",".join(b"n%02d" % (k + 1) for k in range(FIELDS)) + b"\n")
        for label, row in zip(labels, rows):
            out.write(label.strip() + b"," + b",".join(str(x).encode() for x in row) + b"\n")


def main():
    folder = sys.argv[1]
    records = int(sys.argv[2]) if len(sys.argv) > 2 else 94000
    os.makedirs(folder, exist_ok=True)
    labels = names(records)
    for kind in ("long", "plain"):
        rows = numbers(records, kind == "long")
        write_dbf(os.path.join(folder, kind + ".dbf"), rows, labels)
        write_fixed(os.path.join(folder, kind + ".dat"), os.path.join(folder, kind + ".dct"), rows, labels)
        write_csv(os.path.join(folder, kind + ".csv"), rows, labels)


main()
