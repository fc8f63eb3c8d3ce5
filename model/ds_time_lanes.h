#pragma once
// The two passes of a time column's first statistics, rows side by side in
// vector lanes, for unweighted rows: the rows' missing and row-mask bits
// are read a byte for eight rows and turn the lanes of the rows not used to
// NaN, which the lanes' minimum, maximum and comparisons pass over, so that
// no row branches. Rows [from, to) with both multiples of 8 and to at most
// rows.count; the caller takes the rows around them one at a time. Four
// lanes where the processor has AVX2, two elsewhere: the same operations on
// each row, so the same answers.

#include "model/ds_time_stats.h"

#include <cstdint>

// The extremes, intervals, times of day and counts of the rows, as
// ds_time_stats_s: count the rows the mask admits, missing_count those of
// them missing, the other fields NaN when no row gives them. A start, end
// or interval extreme of 0 may have either sign; the row loop's is that of
// the first row holding a 0, for the caller to find. False, with part
// unspecified, when the lanes cannot tell the row loop's answer: an
// infinite value, end or interval, or a value whose time of day they do
// not compute exactly (2^50 seconds and beyond). rows.weights is not read.
bool ds_time_lane_stats(const ds_time_rows_s &rows, const uint8_t *mask, int64_t mask_length, int64_t from,
                        int64_t to, ds_time_stats_s &part);

// Whether ds_time_lane_thresholds takes m ends: while comparing every row
// with every end costs less than a search per row (measured on 10^6 dates:
// 54 ends in four lanes cost about what the search does; two lanes take
// twice as long). At most ds_time_lane_ends.
inline constexpr int64_t ds_time_lane_ends = 48;
bool ds_time_lanes_compare(int64_t m);

// For each of the m ascending ends, adds to at_or_past[j] the number of
// used rows whose value is at or past ends[j], and to used the number of
// used rows. False, adding nothing, unless ds_time_lanes_compare(m).
// rows.weights is not read.
bool ds_time_lane_thresholds(const ds_time_rows_s &rows, const uint8_t *mask, int64_t mask_length, int64_t from,
                             int64_t to, const double *ends, int64_t m, int64_t *at_or_past, int64_t &used);
