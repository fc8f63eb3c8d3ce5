#!/usr/bin/python3
"""Adds R-file bombs to the corpus of the R-file target: for each of gzip,
bzip2 and xz, a stream of zeros, a good .rds (sequence.rds) followed by
zeros, and an .rds whose vector of doubles claims 2^31 - 1 values before
zeros. The importer inflates each only as far as its parse needs and
refuses it (tests/import/DSDataImporterRData_test.cpp makes small ones at
run time; bench/import/run_rdata_bombs.sh times full-size ones). The
inflated sizes keep the seeds small: 2 GiB for bzip2, 64 MiB for xz, 16 MiB
for gzip. The target's first byte 2 names the file .rds and leaves the rest
as it is. Run from this folder."""

import bz2
import lzma
import struct
import zlib

MIB = 1 << 20

with open("../import/fixtures/stat/sequence.rds", "rb") as f:
    GOOD = f.read()
assert GOOD.startswith(b"X\n")
# An .rds of one vector of doubles (type 14) claiming 2^31 - 1 values.
CLAIMS = b"X\n" + struct.pack(">IIIII", 2, 0x40202, 0x20300, 14, 0x7FFFFFFF)


def gzip_stream(head, zeros):
    packer = zlib.compressobj(9, zlib.DEFLATED, 31)
    out = [packer.compress(head)]
    block = bytes(MIB)
    for _ in range(zeros // MIB):
        out.append(packer.compress(block))
    out.append(packer.flush())
    return b"".join(out)


def bzip2_stream(head, zeros):
    packer = bz2.BZ2Compressor(9)
    out = [packer.compress(head)]
    block = bytes(16 * MIB)
    for _ in range(zeros // (16 * MIB)):
        out.append(packer.compress(block))
    out.append(packer.flush())
    return b"".join(out)


def xz_stream(head, zeros):
    packer = lzma.LZMACompressor(preset=9)
    out = [packer.compress(head)]
    block = bytes(MIB)
    for _ in range(zeros // MIB):
        out.append(packer.compress(block))
    out.append(packer.flush())
    return b"".join(out)


for packing, pack, zeros in (("gzip", gzip_stream, 16 * MIB), ("bzip2", bzip2_stream, 2048 * MIB),
                             ("xz", xz_stream, 64 * MIB)):
    for shape, head in (("zeros", b""), ("padded", GOOD), ("claims_16_gib", CLAIMS)):
        with open("corpus/rdata/bomb_%s_%s" % (shape, packing), "wb") as f:
            f.write(b"\x02" + pack(head, zeros))
