#pragma once
// Counting rows into bins of a fixed width, and giving each row the index of
// the bin its value falls in between cut values.
//
// Rows are admitted by a row mask (see ds_row_admitted: none means every
// row, length 0 means none) and weighted by frequency weights (see
// ds_row_weight; weights, when given, have count entries). Counts are zeroed
// before counting. Callers pass masks that admit only non-missing rows and a
// minimum no larger than any admitted value; a row whose bin would lie below
// the first bin (a missing value, a value below the minimum) is not counted.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

// counts[bins] of the rows by bin trunc((value - minimum) / width + 1e-10),
// values at or past the last bin counted in the last bin (maximum is not
// used). Counted in 24 parallel chunks whose counts are added in chunk order.
void ds_histogram_parallel(const double *values, const int32_t *weights, int64_t count,
                           const uint8_t *mask, int64_t mask_length, int64_t *counts,
                           double minimum, double maximum, double width, int64_t bins);

// As ds_histogram_parallel, serially, of the differences a[i] - b[i].
void ds_histogram_differences(const double *a, const double *b, const int32_t *weights,
                              int64_t count, const uint8_t *mask, int64_t mask_length,
                              double minimum, double maximum, double width, int64_t *counts,
                              int64_t bins);

// counts[groups x bins], group g's bins at g x bins: each admitted row of a
// group 0 <= g < groups adds its weight to bin trunc((value - minimum) /
// width) of its group, or to the group's last bin when value >= maximum (or
// when rounding puts a value just below maximum past it). Serial.
void ds_histogram_by_index(const double *values, const int32_t *weights, int64_t count,
                           const uint8_t *mask, int64_t mask_length, int64_t *counts,
                           double minimum, double maximum, double width, int64_t bins,
                           const int32_t *group_index, int64_t groups);

// out_index[row] = the number of cut values <= the row's value (0 to
// num_cuts), so value v is in bin i when cuts[i - 1] <= v < cuts[i];
// num_cuts + 1 for a row the mask does not admit. cuts ascend. 24 chunks.
void ds_index_by_int_cutoffs(const int32_t *values, int32_t *out_index, int64_t count,
                             const uint8_t *mask, int64_t mask_length, const int32_t *cuts,
                             int64_t num_cuts);

// As ds_index_by_int_cutoffs for doubles, NaN rows also getting num_cuts + 1:
// value v is in bin i when cuts[i - 1] <= v < cuts[i], compared as they are
// (a partition's cuts are the numbers its labels and the command texts
// print, so a value printed as a cut starts the bin that starts there).
void ds_index_by_double_cutoffs(const double *values, int32_t *out_index, int64_t count,
                                const uint8_t *mask, int64_t mask_length, const double *cuts,
                                int64_t num_cuts);

// Cut lists up to this long are counted through instead of searched.
inline constexpr int64_t ds_counted_cuts = 16;

// Whether the cuts may be counted: few, and each at or above the one before
// (no NaN), so that "v < cut" is false for a run of them and then true.
template <class T>
bool ds_cutoffs_countable(const T *cuts, int64_t num_cuts)
{
    if (num_cuts > ds_counted_cuts)
        return false;
    for (int64_t i = 0; i < num_cuts; ++i)
        if (!(cuts[i] == cuts[i]) || (i > 0 && !(cuts[i - 1] <= cuts[i])))
            return false;
    return true;
}

// upper_bound's place of v among the cuts: the number of cuts that v is not
// below. Countable cuts are counted without a branch, as the bins of
// scattered values are no branch a processor can predict.
template <class T>
int32_t ds_cutoff_index(const T *cuts, int64_t num_cuts, bool countable, T v)
{
    if (!countable)
        return int32_t(std::upper_bound(cuts, cuts + num_cuts, v) - cuts);
    int32_t below = 0;
    for (int64_t i = 0; i < num_cuts; ++i)
        below += !(v < cuts[i]);
    return below;
}

// The bins ds_index_by_double_cutoffs gives, one value at a time: for a loop
// that tests each value where it reads it, without writing every row's bin
// first. A set of kept bins that runs without a gap is one interval of
// values, tested by two comparisons.
class ds_double_cutoff_bins
{
public:
    // cuts ascend (the caller keeps them).
    ds_double_cutoff_bins(const double *cuts, int64_t num_cuts)
        : m_cuts(cuts), m_count(num_cuts), m_countable(ds_cutoffs_countable(cuts, num_cuts))
    {
    }

    // The bin of a value: the number of cuts <= value, num_cuts + 1 for NaN.
    int32_t operator()(double value) const
    {
        if (std::isnan(value))
            return int32_t(m_count + 1);
        return ds_cutoff_index(m_cuts, m_count, m_countable, value);
    }

    // The values of the bins first to last (0 <= first <= last <= num_cuts):
    // a value v (not NaN) falls in one of them exactly when low <= v < high.
    struct interval
    {
        double low, high;
        bool holds(double value) const { return value >= low && value < high; }
    };
    interval interval_of(int32_t first, int32_t last) const
    {
        return {first > 0 ? m_cuts[first - 1] : -std::numeric_limits<double>::infinity(),
                last < m_count ? m_cuts[last] : std::numeric_limits<double>::infinity()};
    }

private:
    const double *m_cuts;
    int64_t m_count;
    bool m_countable;
};
