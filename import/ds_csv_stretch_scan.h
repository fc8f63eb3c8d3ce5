#pragma once

// One pass over a stretch of delimited text that finds what cutting the
// text into pieces needs (ds_csv_stretch_ends) and whether the stretch is
// plain UTF-8 (ds_text_plain_stretch), reading its bytes once, 64 at a
// time, with the processor's vector instructions where it has them, and a
// slice at a time when asked, so that what is read stays in the
// processor's cache while it is scanned. Pure functions of their
// arguments; any thread.

#include "import/ds_csv_records.h"
#include "import/ds_text_file.h"
#include "platform/dispatch/ds_parallel_for.h"

#include <QtGlobal>

#include <optional>

struct DSCSVStretchScan
{
    DSCSVStretchEnds ends;
    DSPlainStretch plain;

    bool operator==(const DSCSVStretchScan &) const = default;
};

// The ways of reading a block of 64 bytes, each giving the same answers:
// in portable C++, or with SSE2, or with AVX2 and carry-less
// multiplication, on an x86-64 processor that has them.
enum class DSCSVScanPath
{
    Portable,
    Sse2,
    Avx2,
};

// Whether this processor runs the path.
bool ds_csv_scan_path_runs(DSCSVScanPath path);
// The fastest path this processor runs.
DSCSVScanPath ds_csv_fastest_scan_path();

// Gives the bytes [from, to) of a stretch followed by up to 3 of those after
// them (of the stretch, and past the stretch's end the `after` bytes that
// follow it), or nullptr when they cannot be read. The bytes stay readable
// until the next call.
using DSCSVSliceSource = ds_function_ref<const char *(qsizetype from, qsizetype to)>;

// {ds_csv_stretch_ends(stretch, size, delimiter, first),
// ds_text_plain_stretch(stretch, size, after)} of a stretch of size bytes
// whose next `after` bytes of the text (0 to 3) follow it, read the given
// way (which the processor must run) a slice of sliceBytes (a multiple of
// 64) at a time from source, in order; the last slice takes the rest when
// fewer than 64 bytes would be left after it. Nothing when a slice cannot
// be read.
std::optional<DSCSVStretchScan> ds_csv_scan_stretch_in_slices(DSCSVScanPath path, qsizetype size, qsizetype after,
                                                              unsigned char delimiter, bool first,
                                                              qsizetype sliceBytes, DSCSVSliceSource source);
// The same of the stretch stretch[0, size), whose `after` bytes follow it
// at stretch[size], read in one slice.
DSCSVStretchScan ds_csv_scan_stretch(DSCSVScanPath path, const char *stretch, qsizetype size, qsizetype after,
                                     unsigned char delimiter, bool first);
