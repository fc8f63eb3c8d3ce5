#include "model/util/ds_histogram.h"

#include "model/util/ds_row_weight.h"
#include "platform/dispatch/ds_parallel_for.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace {

// A position is raised by this before its whole part is taken, so that one
// computed a hair below a whole number of widths counts in the bin that
// starts there.
constexpr double bin_nudge = 1e-10;

// The bin of a position counted in widths from the minimum, its whole part:
// clamped to the last bin from above, -1 (not counted) below the first or
// for NaN. A position in (-1, 0), a hair below the minimum, truncates to
// the first bin. A conversion, which truncates, rather than std::trunc,
// which this target's instruction set has no single instruction for.
inline int64_t clamped_bin(double position, int64_t bins)
{
    if (!(position > -1.0))
        return -1;
    return position >= double(bins) ? bins - 1 : int64_t(position);
}

// clamped_bin() + 1 without a branch, for counters whose first takes the
// rows not counted: last is bins - 1. NaN fails the comparison as a
// position below the minimum does.
inline int64_t counter_of(double position, double last)
{
    const double above = position > -1.0 ? position : -1.0;
    return int64_t(above < last ? above : last) + 1;
}

// Rows this far ahead are asked for while a chunk counts: the columns a
// picture reads are often far larger than the caches, and the processor
// would not fetch past the end of a page on its own.
constexpr int64_t fetch_ahead = 1024;

}  // namespace

void ds_histogram_parallel(const double *values, const int32_t *weights, int64_t count,
                           const uint8_t *mask, int64_t mask_length, int64_t *counts,
                           double minimum, double, double width, int64_t bins)
{
    if (bins <= 0)
        return;
    std::fill(counts, counts + bins, 0);
    const double scale = 1.0 / width;
    std::vector<int64_t> partial(ds_row_chunks * size_t(bins), 0);
    ds_parallel_for(ds_row_chunks, uint64_t(std::max<int64_t>(count, 0)),
                    [&](uint64_t chunk, int64_t first, int64_t end) {
                        if (first >= end)
                            return;
                        // Counted on the chunk's own, copied once: chunks
                        // side by side would otherwise write one cache line
                        // where their counters meet, row after row. Its
                        // first counter takes the rows not counted, so that
                        // no row branches on its bin.
                        std::vector<int64_t> own(size_t(bins) + 1, 0);
                        // Copies of what each row reads: the counts' stores
                        // could otherwise reach them, and each row would
                        // load them again.
                        int64_t *const mine = own.data();
                        const double *const v = values;
                        const double from = minimum, per = scale, last = double(bins - 1);
                        const int64_t weighed = count;
                        const uint8_t *const m = mask;
                        const int64_t m_length = mask_length;
                        const int32_t *const w = weights;
                        if (!m && !w) {
                            for (int64_t row = first; row < end; ++row) {
                                if (row % 8 == 0 && row + fetch_ahead < end)
                                    __builtin_prefetch(v + row + fetch_ahead);
                                ++mine[counter_of((v[row] - from) * per + bin_nudge, last)];
                            }
                        } else {
                            for (int64_t row = first; row < end; ++row) {
                                if (row % 8 == 0 && row + fetch_ahead < end)
                                    __builtin_prefetch(v + row + fetch_ahead);
                                const int64_t weight =
                                    ds_row_admitted(m, m_length, row) ? ds_row_weight(row, w, weighed) : 0;
                                mine[counter_of((v[row] - from) * per + bin_nudge, last)] += weight;
                            }
                        }
                        std::copy(own.begin() + 1, own.end(), partial.begin() + std::ptrdiff_t(chunk * uint64_t(bins)));
                    });
    for (uint64_t chunk = 0; chunk < ds_row_chunks; ++chunk)
        for (int64_t bin = 0; bin < bins; ++bin)
            counts[bin] += partial[chunk * uint64_t(bins) + uint64_t(bin)];
}

void ds_histogram_differences(const double *a, const double *b, const int32_t *weights,
                              int64_t count, const uint8_t *mask, int64_t mask_length,
                              double minimum, double, double width, int64_t *counts,
                              int64_t bins)
{
    if (bins <= 0)
        return;
    std::fill(counts, counts + bins, 0);
    const double scale = 1.0 / width;
    for (int64_t row = 0; row < count; ++row) {
        if (!ds_row_admitted(mask, mask_length, row))
            continue;
        const int64_t bin = clamped_bin((a[row] - b[row] - minimum) * scale + bin_nudge, bins);
        if (bin >= 0)
            counts[bin] += ds_row_weight(row, weights, count);
    }
}

void ds_histogram_by_index(const double *values, const int32_t *weights, int64_t count,
                           const uint8_t *mask, int64_t mask_length, int64_t *counts,
                           double minimum, double maximum, double width, int64_t bins,
                           const int32_t *group_index, int64_t groups)
{
    if (bins <= 0 || groups <= 0)
        return;
    std::fill(counts, counts + bins * groups, 0);
    const double scale = 1.0 / width;
    for (int64_t row = 0; row < count; ++row) {
        const int64_t g = group_index[row];
        if (g < 0 || g >= groups || !ds_row_admitted(mask, mask_length, row))
            continue;
        const double v = values[row];
        const int64_t bin = v >= maximum ? bins - 1 : clamped_bin((v - minimum) * scale, bins);
        if (bin >= 0)
            counts[g * bins + bin] += ds_row_weight(row, weights, count);
    }
}


void ds_index_by_int_cutoffs(const int32_t *values, int32_t *out_index, int64_t count,
                             const uint8_t *mask, int64_t mask_length, const int32_t *cuts,
                             int64_t num_cuts)
{
    const int32_t outside = int32_t(num_cuts + 1);
    const bool countable = ds_cutoffs_countable(cuts, num_cuts);
    ds_parallel_for(ds_row_chunks, uint64_t(std::max<int64_t>(count, 0)),
                    [&](uint64_t, int64_t first, int64_t end) {
                        for (int64_t row = first; row < end; ++row)
                            out_index[row] = ds_row_admitted(mask, mask_length, row)
                                                 ? ds_cutoff_index(cuts, num_cuts, countable, values[row])
                                                 : outside;
                    });
}

void ds_index_by_double_cutoffs(const double *values, int32_t *out_index, int64_t count,
                                const uint8_t *mask, int64_t mask_length, const double *cuts,
                                int64_t num_cuts)
{
    const int32_t outside = int32_t(num_cuts + 1);
    const bool countable = ds_cutoffs_countable(cuts, num_cuts);
    ds_parallel_for(ds_row_chunks, uint64_t(std::max<int64_t>(count, 0)),
                    [&](uint64_t, int64_t first, int64_t end) {
                        for (int64_t row = first; row < end; ++row) {
                            const double v = values[row];
                            out_index[row] = std::isnan(v) || !ds_row_admitted(mask, mask_length, row)
                                                 ? outside
                                                 : ds_cutoff_index(cuts, num_cuts, countable, v);
                        }
                    });
}
