#include "model/ds_time_stats.h"

#include "model/ds_period_ends.h"
#include "model/ds_time_lanes.h"
#include "model/ds_time_units.h"
#include "model/util/ds_comoments_lanes.h"
#include "model/util/ds_corr.h"
#include "model/util/ds_moments.h"
#include "model/util/ds_quantiles.h"
#include "model/util/ds_row_weight.h"
#include "platform/dispatch/ds_parallel_for.h"
#include "platform/sterna/sterna.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace {

constexpr double kDay = 86400.0;

int32_t weightOf(const ds_time_rows_s &rows, int64_t row)
{
    return ds_row_weight(row, rows.weights, rows.num_weights);
}

// The running minimum and maximum: NaN until the first candidate.
void keepMin(double &m, double x)
{
    if (std::isnan(m) || x < m)
        m = x;
}

void keepMax(double &m, double x)
{
    if (std::isnan(m) || x > m)
        m = x;
}

// Whole seconds since midnight, in [0, 86400). The value is floored, not
// truncated, to whole seconds: truncating would move a time before 2001
// with a fraction of a second to the next second of the clock. Exact for
// whole seconds below 2^53, and without fmod, which would cost more than
// the rest of the row.
double timeOfDay(double v)
{
    const double t = std::floor(v);
    return t - std::floor(t / kDay) * kDay;
}

// The statistics of one used row (admitted and not missing) added to a
// chunk's.
void addRow(ds_time_stats_s &p, double v, double d)
{
    keepMin(p.min_start, v);
    keepMax(p.max_start, v);
    keepMax(p.max_end, v + d);
    keepMin(p.min_interval, d);
    keepMax(p.max_interval, d);
    if (d < kDay) {
        const double clock = timeOfDay(v);
        keepMin(p.min_start_time_of_day, clock);
        keepMax(p.max_start_time_of_day, clock);
    }
}

double intervalOf(const ds_time_rows_s &rows, int64_t row)
{
    return rows.intervals ? rows.intervals[row] : 0;
}

// The statistics of rows [first, end), one at a time. Kept in a local
// until the chunk ends: stores of doubles into the shared parts might
// alias the values, and the compiler would then reload and store every
// extreme at every row.
ds_time_stats_s rowStats(const ds_time_rows_s &rows, const uint8_t *mask, int64_t mask_length, int64_t first,
                         int64_t end)
{
    ds_time_stats_s p;
    for (int64_t row = first; row < end; ++row) {
        if (!ds_row_admitted(mask, mask_length, row))
            continue;
        const int32_t w = weightOf(rows, row);
        p.count += w;
        if (ds_time_row_missing(rows, row)) {
            p.missing_count += w;
            continue;
        }
        addRow(p, rows.values[row], intervalOf(rows, row));
    }
    return p;
}

// A later part's statistics into s, as the row loop would have kept them
// had it run on from s's rows into p's.
void mergeStats(ds_time_stats_s &s, const ds_time_stats_s &p)
{
    s.count += p.count;
    s.missing_count += p.missing_count;
    if (!std::isnan(p.min_start)) {
        keepMin(s.min_start, p.min_start);
        keepMax(s.max_start, p.max_start);
        keepMax(s.max_end, p.max_end);
        keepMin(s.min_interval, p.min_interval);
        keepMax(s.max_interval, p.max_interval);
    }
    if (!std::isnan(p.min_start_time_of_day)) {
        keepMin(s.min_start_time_of_day, p.min_start_time_of_day);
        keepMax(s.max_start_time_of_day, p.max_start_time_of_day);
    }
}

// An extreme of 0 in the lanes may be +0 or -0; the row loop keeps the
// first row's 0, which no later equal value replaces. Each such extreme
// takes the 0 of the first used row holding one.
void settleZeros(ds_time_stats_s &p, const ds_time_rows_s &rows, const uint8_t *mask, int64_t mask_length,
                 int64_t first, int64_t end)
{
    bool start = p.min_start == 0 || p.max_start == 0, stop = p.max_end == 0;
    bool interval = p.min_interval == 0 || p.max_interval == 0;
    // The first 0 met gives its sign to those of the pair that are 0.
    const auto settle = [](bool &open, double x, double &low, double &high) {
        if (!open || x != 0)
            return;
        if (low == 0)
            low = x;
        if (high == 0)
            high = x;
        open = false;
    };
    for (int64_t row = first; row < end && (start || stop || interval); ++row) {
        if (!ds_row_admitted(mask, mask_length, row) || ds_time_row_missing(rows, row))
            continue;
        const double v = rows.values[row], d = intervalOf(rows, row);
        settle(start, v, p.min_start, p.max_start);
        if (stop && v + d == 0) {
            p.max_end = v + d;
            stop = false;
        }
        settle(interval, d, p.min_interval, p.max_interval);
    }
}

// The rows of [first, end) that the lanes take: from its first multiple of
// 8 to its last (none when the range holds none).
std::pair<int64_t, int64_t> laneRows(int64_t first, int64_t end)
{
    const int64_t from = std::min(end, (first + 7) & ~int64_t(7));
    return {from, std::max(from, end & ~int64_t(7))};
}

// The statistics of unweighted rows [first, end): eight at a time in
// lanes from the first multiple of 8, the rows around them one at a time.
ds_time_stats_s laneStats(const ds_time_rows_s &rows, const uint8_t *mask, int64_t mask_length, int64_t first,
                          int64_t end)
{
    const auto [from, to] = laneRows(first, end);
    ds_time_stats_s lanes;
    if (!ds_time_lane_stats(rows, mask, mask_length, from, to, lanes))
        return rowStats(rows, mask, mask_length, first, end);
    ds_time_stats_s p = rowStats(rows, mask, mask_length, first, from);
    mergeStats(p, lanes);
    mergeStats(p, rowStats(rows, mask, mask_length, to, end));
    settleZeros(p, rows, mask, mask_length, first, end);
    return p;
}

// The quartiles and (with the bit) the median absolute deviation of the
// used rows' values.
void addQuartiles(const ds_time_rows_s &rows, const uint8_t *mask, int64_t mask_length, uint64_t options,
                  ds_time_stats_s &s)
{
    std::vector<double> values;
    std::vector<int32_t> weights;
    try {
        values.reserve(size_t(rows.count));
        if (rows.weights)
            weights.reserve(size_t(rows.count));
    } catch (const std::bad_alloc &) {
        return;
    }
    for (int64_t row = 0; row < rows.count; ++row) {
        if (!ds_row_admitted(mask, mask_length, row) || ds_time_row_missing(rows, row))
            continue;
        values.push_back(rows.values[row]);
        if (rows.weights)
            weights.push_back(weightOf(rows, row));
    }
    int32_t *w = rows.weights ? weights.data() : nullptr;
    double cut[5];
    ds_quantiles(values.data(), w, int64_t(values.size()), cut, 4, true);
    s.q1_start = cut[1];
    s.med_start = cut[2];
    s.q3_start = cut[3];
    if (!(options & ds_time_stats_mad))
        return;
    for (double &v : values)
        v = std::fabs(v - s.med_start);
    ds_quantiles(values.data(), w, int64_t(values.size()), cut, 2, true);
    s.mad = cut[1];
}

} // namespace

ds_time_stats_s ds_time_stats(const ds_time_rows_s &rows, const uint8_t *mask, int64_t mask_length, uint64_t options)
{
    ds_time_stats_s s;
    if (!(options & ds_time_stats_basic))
        return s;
    std::array<ds_time_stats_s, ds_row_chunks> parts;
    ds_parallel_for(ds_row_chunks, uint64_t(std::max<int64_t>(rows.count, 0)), [&](uint64_t chunk, int64_t first, int64_t end) {
        parts[chunk] = rows.weights ? rowStats(rows, mask, mask_length, first, end)
                                    : laneStats(rows, mask, mask_length, first, end);
    });
    for (const ds_time_stats_s &p : parts)
        mergeStats(s, p);
    s.total_interval = s.max_end - s.min_start;
    if (s.count != 0 && (options & ds_time_stats_quartile_bits))
        addQuartiles(rows, mask, mask_length, options, s);
    return s;
}

ds_gregorian_stats_s ds_gregorian_stats(const ds_time_stats_s &stats)
{
    auto dateOf = [](double t) { return std::isfinite(t) ? ds_gmt_date(t) : ds_gmt_date_none(); };
    ds_gregorian_stats_s g;
    g.min_start = dateOf(stats.min_start);
    g.max_start = dateOf(stats.max_start);
    g.max_end = dateOf(stats.max_end);
    g.min_start_time_of_day = dateOf(stats.min_start_time_of_day);
    g.max_start_time_of_day = dateOf(stats.max_start_time_of_day);
    g.min_interval = stats.min_interval;
    g.max_interval = stats.max_interval;
    g.total_interval = stats.total_interval;
    g.count = stats.count;
    g.missing_count = stats.missing_count;
    return g;
}

int64_t ds_time_bucket_count(const ds_time_stats_s &stats, int64_t unit)
{
    if (unit <= ds_time_unit_second || unit >= ds_time_unit_count || !std::isfinite(stats.min_start)
        || !std::isfinite(stats.max_start))
        return 0;
    ds_gmt_units_s step;
    const double first = ds_gmt_absolute_time(ds_gregorian_truncate(ds_gmt_date(stats.min_start), unit, &step));
    const double last = ds_gmt_absolute_time(ds_gregorian_truncate(ds_gmt_date(stats.max_start), unit, nullptr));
    const double end = ds_gmt_add_units(last, step);
    const ds_gmt_unit base = ds_gmt_unit_for_calendar_flag(ds_time_unit_calendar_flag(unit));
    return std::max<int64_t>(ds_gmt_units_between(first, end, base) / ds_time_units[unit].multiplier, 0);
}

void ds_time_bin_limits(double *limits, int64_t count, int64_t unit, double start)
{
    for (int64_t j = 0; j < count; ++j) {
        limits[2 * j] = ds_gmt_add_units(start, ds_gregorian_units(unit, j));
        limits[2 * j + 1] = ds_gmt_add_units(start, ds_gregorian_units(unit, j + 1));
    }
}

namespace {

// Count arrays lent to the chunks of a pass as they run, each chunk adding
// into one that no other running chunk holds: about one array a worker
// thread rather than one a chunk, which tells when the cells are many (days
// over decades, times groups) and the rows per chunk few. An array holds
// each cell `lanes` times, side by side, for rows taken in turn. The counts
// are sums of integer weights in doubles, exact below 2^53, so the arrays
// and lanes the rows happened to add into do not change a total.
class LentCounts
{
public:
    LentCounts(size_t cells, size_t lanes) : m_cells(cells), m_lanes(lanes) {}

    // An array of cells x lanes counts that no running chunk holds; zeroed
    // when new.
    double *take()
    {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            if (!m_free.empty()) {
                double *counts = m_free.back();
                m_free.pop_back();
                return counts;
            }
        }
        auto counts = std::make_unique<double[]>(m_cells * m_lanes);
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_owned.push_back(std::move(counts));
        return m_owned.back().get();
    }

    void give(double *counts)
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_free.push_back(counts);
    }

    // Every array's lanes of a cell into total's cell, once every chunk has
    // run.
    void sumInto(double *total) const
    {
        std::fill(total, total + m_cells, 0.0);
        for (const std::unique_ptr<double[]> &counts : m_owned)
            for (size_t cell = 0; cell < m_cells; ++cell)
                for (size_t lane = 0; lane < m_lanes; ++lane)
                    total[cell] += counts[cell * m_lanes + lane];
    }

private:
    size_t m_cells, m_lanes;
    std::mutex m_mutex;
    std::vector<double *> m_free;
    std::vector<std::unique_ptr<double[]>> m_owned;
};

// Up to this many cells, rows add in turn into four lanes of each: a run of
// rows in one cell (the few periods of a picture) then does not wait at
// every row for the last row's addition to that cell.
constexpr size_t kLanedCells = 4096;

// The rows of a chunk, unweighted, at or past each of the first m ends,
// and those used.
struct Thresholds
{
    std::array<int64_t, ds_time_lane_ends> atOrPast{};
    int64_t used = 0;

    // Rows [first, end), one at a time.
    void addRows(const ds_time_rows_s &rows, const uint8_t *mask, int64_t mask_length, int64_t first, int64_t end,
                 const double *ends, int64_t m)
    {
        for (int64_t row = first; row < end; ++row) {
            if (!ds_row_admitted(mask, mask_length, row) || ds_time_row_missing(rows, row))
                continue;
            ++used;
            for (int64_t j = 0; j < m; ++j)
                atOrPast[size_t(j)] += rows.values[row] >= ends[j];
        }
    }
};

// The period counts of unweighted rows in one group, for periods few
// enough that ds_time_lanes_compare takes their ends: a row's period is the number of ends at or below its value (the last
// period taking the values past its end too), so the count of period p is
// the difference between the rows at or past the end before it and those
// at or past its own end. Each row is compared with every end, in lanes,
// without a search or an addition into a cell that waits on the last.
void countByThresholds(const ds_time_rows_s &rows, const uint8_t *mask, int64_t mask_length, const double *ends,
                       int64_t n, int64_t groups, double *counts)
{
    const int64_t m = n - 1;
    std::array<Thresholds, ds_row_chunks> parts;
    ds_parallel_for(ds_row_chunks, uint64_t(std::max<int64_t>(rows.count, 0)), [&](uint64_t chunk, int64_t first, int64_t end) {
        const auto [from, to] = laneRows(first, end);
        Thresholds part;
        if (!ds_time_lane_thresholds(rows, mask, mask_length, from, to, ends, m, part.atOrPast.data(), part.used))
            part.addRows(rows, mask, mask_length, from, to, ends, m);
        part.addRows(rows, mask, mask_length, first, from, ends, m);
        part.addRows(rows, mask, mask_length, to, end, ends, m);
        parts[chunk] = part;
    });
    Thresholds all;
    for (const Thresholds &part : parts) {
        all.used += part.used;
        for (int64_t j = 0; j < m; ++j)
            all.atOrPast[size_t(j)] += part.atOrPast[size_t(j)];
    }
    std::fill(counts, counts + groups * n, 0.0);
    int64_t before = all.used;
    for (int64_t p = 0; p < m; ++p) {
        counts[p] = double(before - all.atOrPast[size_t(p)]);
        before = all.atOrPast[size_t(p)];
    }
    counts[m] = double(before);
}

} // namespace

void ds_time_period_counts(const ds_time_rows_s &rows, const uint8_t *mask, int64_t mask_length,
                           const ds_time_stats_s &stats, int64_t unit, const int32_t *group_index,
                           int64_t groups, double *counts, double *limits)
{
    const int64_t n = ds_time_bucket_count(stats, unit);
    if (n <= 0 || groups <= 0)
        return;
    std::vector<double> own(limits ? 0 : size_t(2 * n));
    double *lim = limits ? limits : own.data();
    const double first = ds_time_floor(unit, nullptr, stats.min_start);
    ds_time_bin_limits(lim, n, unit, first);
    std::vector<double> ends(static_cast<size_t>(n));
    for (int64_t j = 0; j < n; ++j)
        ends[size_t(j)] = lim[2 * j + 1];
    const ds_period_ends periods(ends.data(), n, first);

    if (!rows.weights && !group_index && ds_time_lanes_compare(n - 1)) {
        countByThresholds(rows, mask, mask_length, ends.data(), n, groups, counts);
        return;
    }
    const size_t cells = size_t(groups * n);
    const size_t lanes = cells <= kLanedCells ? 4 : 1;
    LentCounts lent(cells, lanes);
    ds_parallel_for(ds_row_chunks, uint64_t(std::max<int64_t>(rows.count, 0)), [&](uint64_t, int64_t from, int64_t end) {
        if (from >= end)
            return;
        double *part = lent.take();
        for (int64_t row = from; row < end; ++row) {
            if (!ds_row_admitted(mask, mask_length, row) || ds_time_row_missing(rows, row))
                continue;
            const int64_t g = group_index ? group_index[row] : 0;
            if (g < 0 || g >= groups)
                continue;
            // The last period also takes the values at or past its end.
            const int64_t p = std::min(periods.after(rows.values[row]), n - 1);
            part[size_t(g * n + p) * lanes + (size_t(row) & (lanes - 1))] += weightOf(rows, row);
        }
        lent.give(part);
    });
    lent.sumInto(counts);
}

namespace {

// Weighted moments of the times taken by mask and not missing, and per
// chunk whatever `each` adds for those rows, merged in chunk order.
template <class Part, class Each>
void chunkedRows(const ds_time_rows_s &rows, int64_t count, const uint8_t *mask, int64_t mask_length,
                 std::array<Part, ds_row_chunks> &parts, const Each &each)
{
    ds_parallel_for(ds_row_chunks, uint64_t(std::max<int64_t>(count, 0)), [&](uint64_t chunk, int64_t from, int64_t end) {
        for (int64_t row = from; row < end; ++row)
            if (ds_row_admitted(mask, mask_length, row) && !ds_time_row_missing(rows, row))
                each(parts[chunk], row, double(weightOf(rows, row)));
    });
}

} // namespace

namespace {

// The correlations of a with the others of one row count n (their places
// in members), each others' co-moments kept per chunk and merged in chunk
// order as ds_time_correlation merges its own.
void correlateRowCount(const ds_time_rows_s &a, const ds_time_rows_s *others, const std::vector<int64_t> &members,
                       int64_t n, const uint8_t *mask, int64_t mask_length, ds_corr_s *out)
{
    const size_t m = members.size();
    std::vector<ds_time_rows_s> b(m);
    for (size_t j = 0; j < m; ++j)
        b[j] = others[members[j]];
    ds_comoments_s empty;
    ds_comoments_init(&empty);
    std::vector<ds_comoments_s> parts(ds_row_chunks * m, empty);
    ds_parallel_for(ds_row_chunks, uint64_t(std::max<int64_t>(n, 0)), [&](uint64_t chunk, int64_t from, int64_t end) {
        std::vector<ds_comoments_lanes_s> lanes(m, ds_comoments_lanes_from(empty));
        for (int64_t row = from; row < end; ++row) {
            if (!ds_row_admitted(mask, mask_length, row) || ds_time_row_missing(a, row))
                continue;
            const double x = a.values[row], w = double(weightOf(a, row));
            for (size_t j = 0; j < m; ++j)
                if (!ds_time_row_missing(b[j], row))
                    ds_comoments_lanes_add(&lanes[j], x, b[j].values[row], w);
        }
        for (size_t j = 0; j < m; ++j)
            parts[chunk * m + j] = ds_comoments_lanes_state(lanes[j]);
    });
    for (size_t j = 0; j < m; ++j) {
        ds_comoments_s all = empty;
        for (uint64_t chunk = 0; chunk < ds_row_chunks; ++chunk)
            ds_comoments_merge(&all, &parts[chunk * m + j]);
        ds_corr_s &c = out[members[j]];
        c = ds_corr_s{};
        c.count = int64_t(all.weight);
        c.covariance = ds_comoments_covariance_unbiased(&all);
        ds_corr_finish(&c, ds_comoments_correlation(&all));
    }
}

} // namespace

ds_corr_s ds_time_correlation(const ds_time_rows_s &a, const ds_time_rows_s &b, const uint8_t *mask,
                              int64_t mask_length)
{
    ds_corr_s c{};
    ds_time_correlations(a, &b, 1, mask, mask_length, &c);
    return c;
}

void ds_time_correlations(const ds_time_rows_s &a, const ds_time_rows_s *others, int64_t count,
                          const uint8_t *mask, int64_t mask_length, ds_corr_s *out)
{
    // The chunks of a pair are those of its row count: others of one count
    // share their pass.
    std::vector<bool> done(size_t(std::max<int64_t>(count, 0)));
    for (int64_t k = 0; k < count; ++k) {
        if (done[size_t(k)])
            continue;
        const int64_t n = std::min(a.count, others[k].count);
        std::vector<int64_t> members;
        for (int64_t j = k; j < count; ++j)
            if (!done[size_t(j)] && std::min(a.count, others[j].count) == n) {
                members.push_back(j);
                done[size_t(j)] = true;
            }
        correlateRowCount(a, others, members, n, mask, mask_length, out);
    }
}

namespace {

// Per chunk: the moments of the times, and per category the weight and the
// weighted sum of the times' deviations from a fixed shift (so that sums of
// values near 7 x 10^8 keep their digits).
struct CategoryPart
{
    ds_moments_s moments;
    std::vector<double> weight, shifted;
};

// The first value a correlation reads, as the shift of its sums.
double shiftOf(const ds_time_rows_s &rows, int64_t count)
{
    for (int64_t row = 0; row < count; ++row)
        if (!ds_time_row_missing(rows, row))
            return rows.values[row];
    return 0;
}

// Moments and per-category sums of the rows whose index is below k.
ds_moments_s categorySums(const ds_time_rows_s &rows, const int32_t *indexed, int64_t count, int64_t k,
                          const uint8_t *mask, int64_t mask_length, double shift, std::vector<double> &weight,
                          std::vector<double> &shifted)
{
    std::array<CategoryPart, ds_row_chunks> parts;
    for (CategoryPart &p : parts) {
        ds_moments_init(&p.moments);
        p.weight.assign(size_t(k), 0.0);
        p.shifted.assign(size_t(k), 0.0);
    }
    chunkedRows(rows, count, mask, mask_length, parts, [&](CategoryPart &p, int64_t row, double w) {
        const int64_t j = indexed[row];
        if (j < 0 || j >= k)
            return;
        ds_moments_add(&p.moments, rows.values[row], w);
        p.weight[size_t(j)] += w;
        p.shifted[size_t(j)] += w * (rows.values[row] - shift);
    });
    ds_moments_s all;
    ds_moments_init(&all);
    weight.assign(size_t(k), 0.0);
    shifted.assign(size_t(k), 0.0);
    for (const CategoryPart &p : parts) {
        ds_moments_merge(&all, &p.moments);
        for (int64_t j = 0; j < k; ++j) {
            weight[size_t(j)] += p.weight[size_t(j)];
            shifted[size_t(j)] += p.shifted[size_t(j)];
        }
    }
    return all;
}

// The correlation of the times with the indicator of one category of
// weight W and shifted sum S among n rows of moments m: cov = S / n -
// (mean - shift) q, q = W / n; the covariance field is cov x scale.
ds_corr_s categoryCorrelation(const ds_moments_s &m, double shift, double W, double S, double scale)
{
    ds_corr_s c{};
    const double n = m.weight;
    c.count = int64_t(n);
    const double q = W / n;
    const double cov = S / n - ((m.mean - shift) + m.mean_low) * q;
    const double V = ds_moments_variance_biased(&m);
    c.covariance = cov * scale;
    const double r = V != 0 && q * (1 - q) != 0 ? cov / (std::sqrt(q * (1 - q)) * std::sqrt(V)) : NAN;
    ds_corr_finish(&c, r);
    return c;
}

} // namespace

namespace {

// The correlation with the indicator of a category; the covariance field
// scaled to denominator n - 1 when unbiased.
ds_corr_s oneCategoryCorrelation(const ds_time_rows_s &rows, const int32_t *indexed, int64_t num_indexed,
                                 int64_t category, const uint8_t *mask, int64_t mask_length, bool unbiased)
{
    // Two classes: the category (0) and every other row (1).
    const int64_t count = std::min(rows.count, num_indexed);
    std::vector<int32_t> inCategory(static_cast<size_t>(std::max<int64_t>(count, 0)));
    for (int64_t row = 0; row < count; ++row)
        inCategory[size_t(row)] = indexed[row] == category ? 0 : 1;
    const double shift = shiftOf(rows, count);
    std::vector<double> weight, shifted;
    const ds_moments_s m =
        categorySums(rows, inCategory.data(), count, 2, mask, mask_length, shift, weight, shifted);
    return categoryCorrelation(m, shift, weight[0], shifted[0], unbiased ? m.weight / (m.weight - 1) : 1.0);
}

} // namespace

ds_corr_s ds_time_category_correlation(const ds_time_rows_s &rows, const int32_t *indexed, int64_t num_indexed,
                                       int64_t category, const uint8_t *mask, int64_t mask_length)
{
    return oneCategoryCorrelation(rows, indexed, num_indexed, category, mask, mask_length, false);
}

ds_corr_s ds_category_correlation(const ds_time_rows_s &rows, const int32_t *indexed, int64_t num_indexed,
                                  int64_t category, const uint8_t *mask, int64_t mask_length)
{
    return oneCategoryCorrelation(rows, indexed, num_indexed, category, mask, mask_length, true);
}

ds_corr_s ds_point_biserial_correlation(const ds_time_rows_s &rows, const int32_t *classes, int64_t num_classes,
                                        const uint8_t *mask, int64_t mask_length)
{
    const int64_t count = std::min(rows.count, num_classes);
    const double shift = shiftOf(rows, count);
    std::vector<double> weight, shifted;
    const ds_moments_s m = categorySums(rows, classes, count, 2, mask, mask_length, shift, weight, shifted);
    return categoryCorrelation(m, shift, weight[0], shifted[0], m.weight / (m.weight - 1));
}

bool ds_time_multiple_correlations(const ds_time_rows_s &rows, const int32_t *indexed, ds_corr_s *out, int64_t k,
                                   const uint8_t *mask, int64_t mask_length)
{
    if (k < 1 || !out)
        return false;
    const double shift = shiftOf(rows, rows.count);
    std::vector<double> weight, shifted;
    const ds_moments_s m = categorySums(rows, indexed, rows.count, k, mask, mask_length, shift, weight, shifted);
    const double n = m.weight;
    for (int64_t j = 0; j < k; ++j)
        out[j] = categoryCorrelation(m, shift, weight[size_t(j)], shifted[size_t(j)], n / (n - 1));
    return true;
}
