#!/usr/bin/python3
"""Adds R-file bombs to the corpus of the R-file target: for each of gzip,
bzip2 and xz, a stream of zeros, a good .rds (sequence.rds) followed by
zeros, and an .rds whose vector of doubles claims 2^31 - 1 values before
zeros. The importer inflates each only as far as its parse needs and
refuses it (tests/import/DSDataImporterRData_test.cpp makes small ones at
run time; bench/import/run_rdata_bombs.sh times full-size ones). The
inflated sizes keep the seeds small: 2 GiB for bzip2, 64 MiB for xz, 16 MiB
for gzip. The target's first byte 2 names the file .rds and leaves the rest
as it is. Run from this folder; with two arguments, OUT_DIR and GIB, it
writes full-size bombs (.rds files, no first byte) of GIB GiB there
instead."""

import bz2
import lzma
import os
import struct
import sys
import zlib

MIB = 1 << 20

HERE = os.path.dirname(os.path.abspath(__file__))
with open(os.path.join(HERE, "../import/fixtures/stat/sequence.rds"), "rb") as f:
    GOOD = f.read()
assert GOOD.startswith(b"X\n")
# An .rds of one vector of doubles (type 14) claiming 2^31 - 1 values.
CLAIMS = b"X\n" + struct.pack(">IIIII", 2, 0x40202, 0x20300, 14, 0x7FFFFFFF)


def packed(packer, head, zeros, block_size=MIB):
    """head, then `zeros` zero bytes fed block by block, through packer."""
    out = [packer.compress(head)]
    block = bytes(block_size)
    for _ in range(zeros // block_size):
        out.append(packer.compress(block))
    out.append(packer.flush())
    return b"".join(out)


def gzip_stream(head, zeros):
    return packed(zlib.compressobj(9, zlib.DEFLATED, 31), head, zeros)


def bzip2_stream(head, zeros):
    return packed(bz2.BZ2Compressor(9), head, zeros, 16 * MIB)


def xz_stream(head, zeros):
    # R's own level (a 64 MiB dictionary), found by its fast match finder:
    # as few bytes out for zeros, in a fifth of the time.
    return packed(lzma.LZMACompressor(filters=[{"id": lzma.FILTER_LZMA2, "preset": 9, "mode": lzma.MODE_FAST,
                                                "mf": lzma.MF_HC3, "nice_len": 273}]), head, zeros)


PACKINGS = (("gzip", gzip_stream, "gz"), ("bzip2", bzip2_stream, "bz2"), ("xz", xz_stream, "xz"))
SHAPES = (("zeros", b""), ("padded", GOOD), ("claims_16_gib", CLAIMS))

if len(sys.argv) == 3:
    # Full-size bombs for bench/import/run_rdata_bombs.sh: OUT_DIR GIB.
    out, gib = sys.argv[1], int(sys.argv[2])
    for packing, pack, suffix in PACKINGS:
        for shape, head in SHAPES:
            path = "%s/bomb_%s_%dgib_%s.rds" % (out, shape, gib, suffix)
            if not os.path.exists(path):
                # Written whole or not at all: a run cut short leaves no
                # empty bomb that a later run would take as made.
                with open(path + ".part", "wb") as f:
                    f.write(pack(head, gib * 1024 * MIB))
                os.replace(path + ".part", path)
else:
    for (packing, pack, _), zeros in zip(PACKINGS, (16 * MIB, 2048 * MIB, 64 * MIB)):
        for shape, head in SHAPES:
            with open(os.path.join(HERE, "corpus/rdata/bomb_%s_%s" % (shape, packing)), "wb") as f:
                f.write(b"\x02" + pack(head, zeros))
