#pragma once

#include <QByteArray>

#include <cstdint>
#include <optional>

// The longest compact integer sequence (R's 1:n stored as its bounds) a file
// may hold: librdata writes it out into one allocation it never checks.
inline constexpr int64_t ds_rdata_max_sequence = int64_t(1) << 28;

// How deeply objects may nest: librdata reads them by recursion on the
// importing thread's stack.
inline constexpr int ds_rdata_max_depth = 2000;

// Reads an R file's bytes (as the file holds them: plain, or packed by
// gzip, bzip2 or xz) along the very path librdata's reader takes, and
// answers the bytes librdata may be handed, or none.
//
// A packed file is inflated while it is read, as far as the walk needs
// and no further, so a small file that inflates to gigabytes costs what
// its parse needs: it fails at its first byte librdata could not read
// (zeros where an object belongs), at the first byte after its object
// (which librdata refuses), at a damaged or cut stream, or where the bytes
// kept would pass maxBytes (a length the rest of the file is said to hold),
// whichever comes first.
//
// None, too, for a file that names an unknown reference, holds a negative
// length, nests deeper than ds_rdata_max_depth, holds a compact integer
// sequence that is not a whole count up to ds_rdata_max_sequence of 32-bit
// values or a deferred text librdata would write unlike R, or declares a
// stateful encoding.
//
// R numbers its references among symbols, environments and external
// pointers (data.table's keys carry one), librdata among names only: the
// bytes handed back have each reference renumbered to the name R meant.
std::optional<QByteArray> ds_rdata_prepare(QByteArray file, qint64 maxBytes);

// The most bytes an R file's parse keeps by default: half the machine's
// memory. The parse holds all it reads, and librdata and the new columns
// hold each vector's values once more, so a file beyond it would end in
// the system's out-of-memory killer rather than in a message.
qint64 ds_rdata_default_max_bytes();
