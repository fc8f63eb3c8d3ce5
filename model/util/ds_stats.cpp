#include "model/util/ds_stats.h"

#include "model/util/ds_moments.h"
#include "model/util/ds_quantiles.h"
#include "platform/dispatch/ds_parallel_for.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <new>
#include <vector>

namespace {

const double nan_value = std::numeric_limits<double>::quiet_NaN();

// Values a chunk collects before handing them to the moments in one block.
constexpr int block_length = 512;

// One column's rows.
struct column_reader {
    const ds_numeric_rows_s &rows;
    double value(int64_t row) const { return rows.values[row]; }
    bool missing(int64_t row) const { return ds_row_marked_missing(rows, row); }
    int32_t weight(int64_t row) const { return ds_row_frequency(rows, row); }
    // The column itself when every row weighs 1, else NULL.
    const ds_numeric_rows_s *unweighted() const { return rows.weights ? nullptr : &rows; }
};

// The differences of two columns of one length, weighted by the first.
struct difference_reader {
    const ds_numeric_rows_s &a, &b;
    double value(int64_t row) const { return a.values[row] - b.values[row]; }
    bool missing(int64_t row) const { return ds_row_marked_missing(a, row) || ds_row_marked_missing(b, row); }
    int32_t weight(int64_t row) const { return ds_row_frequency(a, row); }
    const ds_numeric_rows_s *unweighted() const { return nullptr; }
};

// Calls used(row, value, weight) for each row of [first, end) that the mask
// takes and that is not missing, in row order; returns the total weight of
// the taken rows that are missing.
template <class Reader, class Used>
int64_t visit_rows(const Reader &reader, const uint8_t *mask, int64_t mask_length, int64_t first,
                   int64_t end, Used &&used)
{
    int64_t missing = 0;
    for (int64_t row = first; row < end; ++row) {
        if (!ds_row_admitted(mask, mask_length, row))
            continue;
        const int32_t w = reader.weight(row);
        const double x = reader.value(row);
        if (std::isnan(x) || reader.missing(row)) {
            missing += w;
            continue;
        }
        used(row, x, w);
    }
    return missing;
}

// What one chunk of the row pass hands to the merge.
struct chunk_partial {
    ds_moments_s moments;
    int64_t count;    // weight of the rows used
    int64_t missing;  // weight of the taken rows that are missing
    int64_t entries;  // rows used whose weight is above 0
};

// What a chunk of the row pass sums of the used values: nothing, their
// extremes alone, or their moments (the extremes among them).
enum class chunk_sums { none, extremes, moments };

chunk_sums sums_for(uint64_t options)
{
    if (options & ds_stats_moments)
        return chunk_sums::moments;
    return options & ds_stats_extremes ? chunk_sums::extremes : chunk_sums::none;
}

// The first used value of rows [first, end) equal to x (0 and -0 are
// equal): of equal values the moments' blocks keep the first, which for
// zeros sets the sign.
double first_equal(const ds_numeric_rows_s &rows, int64_t first, int64_t end, double x)
{
    for (int64_t row = first; row < end; ++row)
        if (rows.values[row] == x && !ds_row_marked_missing(rows, row))
            return rows.values[row];
    return x;
}

// Four running extremes of rows [first, end) side by side, value(row)
// NaN for a row not used: NaN falls out of the comparisons (std::min and
// std::max keep their first argument then), with no branch per row.
// Answers the extremes of the used rows (the first of equal values kept)
// and how many rows were not used.
struct running_extremes {
    double lo, hi;
    int64_t unused;
};

// Rows this far ahead are asked for (fetch(row)) while the extremes run:
// a column is often far larger than the caches, and the processor would
// not fetch past the end of a page on its own.
constexpr int64_t fetch_ahead = 1024;

template <class Value, class Fetch>
running_extremes extremes_of(int64_t first, int64_t end, Value &&value, Fetch &&fetch)
{
    constexpr int lanes = 4;
    double lo[lanes], hi[lanes];
    std::fill_n(lo, lanes, std::numeric_limits<double>::infinity());
    std::fill_n(hi, lanes, -std::numeric_limits<double>::infinity());
    int64_t unused = 0, row = first;
    for (; row + lanes <= end; row += lanes) {
        if (row % 8 == 0 && row + fetch_ahead < end)
            fetch(row + fetch_ahead);
        for (int k = 0; k < lanes; ++k) {
            const double x = value(row + k);
            unused += x != x;
            lo[k] = std::min(lo[k], x);
            hi[k] = std::max(hi[k], x);
        }
    }
    for (; row < end; ++row) {
        const double x = value(row);
        unused += x != x;
        lo[0] = std::min(lo[0], x);
        hi[0] = std::max(hi[0], x);
    }
    for (int k = 1; k < lanes; ++k) {
        lo[0] = std::min(lo[0], lo[k]);
        hi[0] = std::max(hi[0], hi[k]);
    }
    return {lo[0], hi[0], unused};
}

// The extremes of rows [first, end) of a column whose rows weigh 1 each,
// none masked out, a row marked missing read as NaN. Equal values of
// other bits are zeros of both signs, which the side-by-side extremes may
// take in another order: a zero extreme is then the first used zero, as
// the moments' blocks find it.
chunk_partial unweighted_extremes(const ds_numeric_rows_s &rows, int64_t first, int64_t end)
{
    const double *values = rows.values;
    const uint8_t *marks = rows.missing;
    const int64_t marked_rows = marks ? 8 * std::max<int64_t>(rows.missing_length, 0) : 0;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const auto fetch = [values](int64_t row) { __builtin_prefetch(values + row); };
    const running_extremes found =
        marked_rows > 0 ? extremes_of(
                              first, end,
                              [&](int64_t row) {
                                  const bool marked = row < marked_rows && (marks[row >> 3] >> (row & 7)) & 1;
                                  return marked ? nan : values[row];
                              },
                              fetch)
                        : extremes_of(first, end, [&](int64_t row) { return values[row]; }, fetch);
    chunk_partial p = {};
    ds_moments_init(&p.moments);
    p.missing = found.unused;
    p.count = p.entries = std::max<int64_t>(end - first, 0) - found.unused;
    if (p.entries <= 0)
        return p;
    const double lo = found.lo == 0 ? first_equal(rows, first, end, 0.0) : found.lo;
    const double hi = found.hi == 0 ? first_equal(rows, first, end, 0.0) : found.hi;
    p.moments = {double(p.entries), 0.0, 0.0, 0.0, lo, hi};
    return p;
}

template <class Reader>
chunk_partial stats_chunk(const Reader &reader, const uint8_t *mask, int64_t mask_length,
                          int64_t first, int64_t end, chunk_sums sums)
{
    if (sums == chunk_sums::extremes && !mask)
        if (const ds_numeric_rows_s *rows = reader.unweighted())
            return unweighted_extremes(*rows, first, end);
    chunk_partial p = {};
    ds_moments_init(&p.moments);
    double xs[block_length], ws[block_length];
    int k = 0;
    // The extremes alone, as the moments' blocks find them: the first of
    // equal values (0 before -0) stays.
    double weight = 0, lo = std::numeric_limits<double>::infinity(), hi = -lo;
    p.missing = visit_rows(reader, mask, mask_length, first, end, [&](int64_t, double x, int32_t w) {
        p.count += w;
        if (w <= 0)
            return;
        ++p.entries;
        if (sums == chunk_sums::extremes) {
            weight += w;
            lo = std::min(lo, x);
            hi = std::max(hi, x);
            return;
        }
        if (sums == chunk_sums::none)
            return;
        xs[k] = x;
        ws[k] = w;
        if (++k == block_length) {
            ds_moments_add_values(&p.moments, xs, ws, k);
            k = 0;
        }
    });
    if (sums == chunk_sums::extremes) {
        if (weight > 0)
            p.moments = {weight, 0.0, 0.0, 0.0, lo, hi};
        return p;
    }
    ds_moments_add_values(&p.moments, xs, ws, k);
    return p;
}

// Copies the used rows of weight above 0, in row order, into values (and
// their weights into weights when it is not NULL); each chunk writes from
// its offset, the number of entries of the chunks before it.
template <class Reader>
void gather_chunks(const Reader &reader, const uint8_t *mask, int64_t mask_length, int64_t rows,
                   const int64_t *offsets, double *values, int32_t *weights)
{
    ds_parallel_for(ds_row_chunks, uint64_t(rows), [&](uint64_t chunk, int64_t first, int64_t end) {
        int64_t at = offsets[chunk];
        visit_rows(reader, mask, mask_length, first, end, [&](int64_t, double x, int32_t w) {
            if (w <= 0)
                return;
            values[at] = x;
            if (weights)
                weights[at] = w;
            ++at;
        });
    });
}

void fill_moments(ds_stats_s *out, const ds_moments_s &m, uint64_t options)
{
    if (out->count <= 0)
        return;
    if (options & ds_stats_extremes) {
        out->min = m.min;
        out->max = m.max;
    }
    if (options & ds_stats_moments) {
        out->avg = m.mean;
        out->var_biased = ds_moments_variance_biased(&m);
        out->var_unbiased = ds_moments_variance_unbiased(&m);
    }
}

void fill_quartiles(ds_stats_s *out, double *values, int32_t *weights, int64_t entries,
                    uint64_t options)
{
    double q[4];
    ds_quartiles_and_mad(values, weights, entries, options & ds_stats_mad, q);
    out->q1 = q[0];
    out->med = q[1];
    out->q3 = q[2];
    if (options & ds_stats_mad)
        out->mad = q[3];
}

// Grows an array of the selection to at least n elements (its contents are
// not kept); false, leaving it as it was, when memory runs out.
template <class T>
bool grow(T **array, int64_t *capacity, int64_t n)
{
    if (n <= *capacity)
        return true;
    T *block = static_cast<T *>(std::malloc(size_t(n) * sizeof(T)));
    if (!block)
        return false;
    std::free(*array);
    *array = block;
    *capacity = n;
    return true;
}

template <class Reader>
ds_stats_s stats_of(const Reader &reader, int64_t rows, bool weighted, const uint8_t *mask,
                    int64_t mask_length, uint64_t options, ds_stats_selection_s *kept)
{
    ds_stats_s out = ds_stats_empty();
    const chunk_sums sums = sums_for(options);
    chunk_partial partial[ds_row_chunks];
    ds_parallel_for(ds_row_chunks, uint64_t(rows), [&](uint64_t chunk, int64_t first, int64_t end) {
        partial[chunk] = stats_chunk(reader, mask, mask_length, first, end, sums);
    });

    ds_moments_s moments;
    ds_moments_init(&moments);
    int64_t offsets[ds_row_chunks], entries = 0;
    for (uint64_t c = 0; c < ds_row_chunks; ++c) {
        out.count += partial[c].count;
        out.missing += partial[c].missing;
        ds_moments_merge(&moments, &partial[c].moments);
        offsets[c] = entries;
        entries += partial[c].entries;
    }
    fill_moments(&out, moments, options);

    if (!(options & ds_stats_quartiles) || out.count <= 0)
        return out;
    ds_stats_selection_s fresh;
    ds_stats_selection_s *room = kept ? kept : &fresh;
    if (grow(&room->values, &room->value_capacity, entries)
        && (!weighted || grow(&room->weights, &room->weight_capacity, entries))) {
        int32_t *weights = weighted ? room->weights : nullptr;
        gather_chunks(reader, mask, mask_length, rows, offsets, room->values, weights);
        fill_quartiles(&out, room->values, weights, entries, options);
    }
    ds_stats_selection_free(&fresh);
    return out;
}

}  // namespace

ds_stats_s ds_stats_empty()
{
    return {nan_value, nan_value, nan_value, nan_value, nan_value, nan_value, nan_value, nan_value, nan_value, nan_value, nan_value, 0, 0};
}

void ds_stats_selection_free(ds_stats_selection_s *selection)
{
    std::free(selection->values);
    std::free(selection->weights);
    *selection = ds_stats_selection_s{};
}

ds_stats_s ds_calculate_stats(const ds_numeric_rows_s *rows, const uint8_t *mask,
                              int64_t mask_length, uint64_t options, ds_stats_selection_s *selection)
{
    return stats_of(column_reader{*rows}, rows->count, rows->weights != nullptr, mask, mask_length,
                    options, selection);
}

bool ds_unweighted_rows_differ(const ds_numeric_rows_s *rows)
{
    // A chunk's first used value, and whether a later one differs from it.
    struct first_value {
        bool found = false, differs = false;
        double value = 0;
    };
    if (rows->count <= 0 || !rows->values)
        return false;
    first_value firsts[ds_row_chunks];
    const column_reader reader{*rows};
    ds_parallel_for(ds_row_chunks, uint64_t(rows->count), [&](uint64_t chunk, int64_t first, int64_t end) {
        first_value &mine = firsts[chunk];
        for (int64_t row = first; row < end && !mine.differs; ++row) {
            const double x = reader.value(row);
            if (std::isnan(x) || reader.missing(row))
                continue;
            if (!mine.found)
                mine = {true, false, x};
            else
                mine.differs = x != mine.value;
        }
    });
    const first_value *seen = nullptr;
    for (const first_value &chunk : firsts) {
        if (chunk.differs || (seen && chunk.found && chunk.value != seen->value))
            return true;
        if (!seen && chunk.found)
            seen = &chunk;
    }
    return false;
}

ds_stats_s ds_calculate_difference_stats(const ds_numeric_rows_s *a, const ds_numeric_rows_s *b,
                                         const uint8_t *mask, int64_t mask_length,
                                         uint64_t options)
{
    if (a->count != b->count)
        return ds_stats_empty();
    return stats_of(difference_reader{*a, *b}, a->count, a->weights != nullptr, mask, mask_length,
                    options, nullptr);
}

void ds_calculate_multiple_stats(ds_stats_s *results, int64_t group_count,
                                 const int32_t *group_index, const ds_numeric_rows_s *rows,
                                 const uint8_t *mask, int64_t mask_length, uint64_t options)
{
    if (group_count <= 0)
        return;
    for (int64_t g = 0; g < group_count; ++g)
        results[g] = ds_stats_empty();
    if (!group_index)
        return;

    const column_reader reader{*rows};
    std::vector<ds_moments_s> moments;
    // entries[g + 1]: rows of weight above 0 in group g, then where group
    // g + 1 starts in the gathered copy.
    std::vector<int64_t> entries;
    try {
        moments.resize(size_t(group_count));
        entries.assign(size_t(group_count) + 1, 0);
    } catch (const std::bad_alloc &) {
        return;
    }
    for (ds_moments_s &m : moments)
        ds_moments_init(&m);
    for (int64_t row = 0; row < rows->count; ++row) {
        const int32_t g = group_index[row];
        if (g < 0 || g >= group_count || !ds_row_admitted(mask, mask_length, row))
            continue;
        const int32_t w = reader.weight(row);
        const double x = reader.value(row);
        if (std::isnan(x) || reader.missing(row)) {
            results[g].missing += w;
            continue;
        }
        results[g].count += w;
        ds_moments_add(&moments[size_t(g)], x, w);
        entries[size_t(g) + 1] += w > 0;
    }
    for (int64_t g = 0; g < group_count; ++g)
        fill_moments(&results[g], moments[size_t(g)], options);
    if (!(options & ds_stats_quartiles))
        return;

    for (int64_t g = 0; g < group_count; ++g)
        entries[size_t(g) + 1] += entries[size_t(g)];
    const int64_t total = entries[size_t(group_count)];
    const bool weighted = rows->weights != nullptr;
    std::vector<double> values;
    std::vector<int32_t> weights;
    std::vector<int64_t> next;
    try {
        values.resize(size_t(total));
        weights.resize(weighted ? size_t(total) : 0);
        next.assign(entries.begin(), entries.end() - 1);
    } catch (const std::bad_alloc &) {
        return;
    }
    visit_rows(reader, mask, mask_length, 0, rows->count, [&](int64_t row, double x, int32_t w) {
        const int32_t g = group_index[row];
        if (g < 0 || g >= group_count || w <= 0)
            return;
        const int64_t at = next[size_t(g)]++;
        values[size_t(at)] = x;
        if (weighted)
            weights[size_t(at)] = w;
    });
    for (int64_t g = 0; g < group_count; ++g) {
        const int64_t first = entries[size_t(g)];
        if (results[g].count > 0)
            fill_quartiles(&results[g], values.data() + first, weighted ? weights.data() + first : nullptr,
                           entries[size_t(g) + 1] - first, options);
    }
}

void ds_quartiles_and_mad(double *values, int32_t *weights, int64_t count, bool want_mad,
                          double out[4])
{
    double cut[5];
    ds_quantiles(values, weights, count, cut, 4, true);
    out[0] = cut[1];
    out[1] = cut[2];
    out[2] = cut[3];
    out[3] = nan_value;
    if (!want_mad || std::isnan(out[1]))
        return;
    const double median = out[1];
    ds_parallel_for(ds_row_chunks, uint64_t(count), [&](uint64_t, int64_t first, int64_t end) {
        for (int64_t i = first; i < end; ++i)
            values[i] = std::fabs(values[i] - median);
    });
    double half[3];
    ds_quantiles(values, weights, count, half, 2, true);
    out[3] = half[1];
}

int64_t ds_distinct_quantile_cuts(const double *sorted, const int32_t *weights, int64_t count,
                                  int k, double *out)
{
    if (k < 2 || count <= 0)
        return 0;
    std::vector<double> cut(size_t(k) + 1);
    ds_sorted_quantiles(sorted, weights, count, cut.data(), k);
    int64_t written = 0;
    for (int i = 1; i < k; ++i) {
        if (std::isnan(cut[size_t(i)]))
            return 0;
        if (written == 0 || cut[size_t(i)] != out[written - 1])
            out[written++] = cut[size_t(i)];
    }
    return written;
}
