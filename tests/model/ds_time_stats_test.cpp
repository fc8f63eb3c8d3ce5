// Period counts of time rows against pandas (fixtures/make_time_periods.py)
// on a million timestamps: kept out of the sanitizer builds for its size;
// and against a plain search of the calendar's limits at their edges.

#include "model/ds_period_ends.h"
#include "model/ds_time_stats.h"
#include "model/ds_time_units.h"
#include "model/util/ds_corr.h"
#include "model/util/ds_moments.h"
#include "ds_test_time.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace {

// Pearson's r as one pair at a time per chunk of ceil(n / 24) rows, the
// chunks merged in order: the correlation of two rows of times, written out
// independently of the library's loop.
ds_corr_s chunkwiseCorrelation(const ds_time_rows_s &a, const ds_time_rows_s &b, const uint8_t *mask,
                               int64_t mask_length)
{
    // A row is missing if its value is NaN or its bit is set, the bit being r % 8 of byte r / 8:
    // row 10 is bit 2 of byte 1. Rows past the end of the missing mask count as present.
    const auto missing = [](const ds_time_rows_s &rows, int64_t r) {
        return std::isnan(rows.values[r])
               || (rows.missing && r / 8 < rows.missing_length && ((rows.missing[r / 8] >> (r % 8)) & 1));
    };
    // Rounds up so that 24 chunks cover every row. For 30011 rows a chunk is 30034 / 24 = 1251
    // rows, and the last one holds the 1238 rows from 28773 on. With fewer than 24 rows a chunk is
    // one row and the later chunks are empty.
    const int64_t n = std::min(a.count, b.count), chunk = (n + 23) / 24;
    ds_comoments_s all;
    ds_comoments_init(&all);
    for (int64_t c = 0; c < 24; ++c) {
        ds_comoments_s part;
        ds_comoments_init(&part);
        for (int64_t r = c * chunk; r < std::min(n, (c + 1) * chunk); ++r) {
            // Without a mask every row is admitted, but rows past the end of a given mask are left
            // out. That is the reverse of the missing mask, where rows past the end are kept.
            const bool admitted = !mask || (mask_length > 0 && r / 8 < mask_length && ((mask[r / 8] >> (r % 8)) & 1));
            if (!admitted || missing(a, r) || missing(b, r))
                continue;
            // Only the first column's weights are read; a row beyond them weighs 1.
            const double w = a.weights && r < a.num_weights ? a.weights[r] : 1;
            ds_comoments_add(&part, a.values[r], b.values[r], w);
        }
        // Floating point sums depend on the order of the additions. Merging the parts from first
        // to last, even the empty ones, is what allows the result to be compared to the last bit.
        ds_comoments_merge(&all, &part);
    }
    ds_corr_s c{};
    // The count is the sum of the weights, not the number of pairs, so a pair of weight 0 adds
    // nothing to it.
    c.count = int64_t(all.weight);
    c.covariance = ds_comoments_covariance_unbiased(&all);
    ds_corr_finish(&c, ds_comoments_correlation(&all));
    return c;
}

// Comparing bits is stricter than == in one way and looser in another: +0 and -0 differ, while a
// NaN equals a NaN of the same bits. The copy by memcpy avoids reading a double through a pointer
// of another type.
uint64_t bitsOf(double x)
{
    uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    return bits;
}

// Several columns against one in a single pass, each as the pair alone
// would give it to the bit: columns of two row counts (two passes), missing
// rows by NaN and by mask, frequency weights with zeros, a row mask, values
// near 7 x 10^8, a constant column (r NaN) and one with an infinity.
TEST(ds_time_correlations, EachAsThePairAloneToTheBit)
{
    std::mt19937_64 random(7);
    std::normal_distribution<double> noise(0, 1);
    // Not a multiple of 24 or of 8, so the last chunk is shorter than the others and the last byte
    // of each mask is only partly used.
    const int64_t rows = 30011;
    std::vector<double> x(rows);
    std::vector<int32_t> weights(rows);
    for (int64_t r = 0; r < rows; ++r) {
        // Every 97th row, the first included, is missing in x and therefore in every pair. Columns
        // 0 and 5 are computed from x and inherit the same NaN rows.
        x[size_t(r)] = r % 97 == 0 ? NAN : 7e8 + 3600 * noise(random);
        weights[size_t(r)] = int32_t(r % 5);
    }
    std::vector<std::vector<double>> ys(6, std::vector<double>(rows));
    std::vector<uint8_t> ownMissing((rows + 7) / 8, 0), mask((rows + 7) / 8, 0);
    for (int64_t r = 0; r < rows; ++r) {
        ys[0][size_t(r)] = 0.5 * x[size_t(r)] + noise(random);
        ys[1][size_t(r)] = r % 13 == 0 ? NAN : noise(random);
        ys[2][size_t(r)] = 42;
        // Row 500 is present in x and admitted by the mask, since 500 % 3 is 2, so the infinity
        // reaches the sums in masked and unmasked runs. Its weight is 500 % 5 = 0 in the weighted
        // runs and 1 in the others.
        ys[3][size_t(r)] = r == 500 ? INFINITY : -1e9 + noise(random);
        ys[4][size_t(r)] = noise(random);
        ys[5][size_t(r)] = x[size_t(r)] - 7e8;
        if (r % 11 == 0)
            ownMissing[size_t(r / 8)] |= uint8_t(1 << (r % 8));
        if (r % 3 != 0)
            mask[size_t(r / 8)] |= uint8_t(1 << (r % 8));
    }
    // The struct only points into the vectors, so these must neither grow nor go away while it is
    // in use. Weights stay null here and are set on the first column alone, further down.
    const auto rowsOf = [&](const std::vector<double> &values, int64_t count, const uint8_t *missing) {
        ds_time_rows_s t{};
        t.values = values.data();
        t.count = count;
        t.missing = missing;
        t.missing_length = missing ? int64_t(ownMissing.size()) : 0;
        return t;
    };
    ds_time_rows_s a = rowsOf(x, rows, nullptr);
    // Columns 1 and 4 stop 4000 rows early. Their chunks are therefore 1084 rows long instead of
    // 1251, and they cannot share chunk limits with the other four columns.
    std::vector<ds_time_rows_s> others = {rowsOf(ys[0], rows, nullptr),      rowsOf(ys[1], rows - 4000, nullptr),
                                          rowsOf(ys[2], rows, nullptr),      rowsOf(ys[3], rows, nullptr),
                                          rowsOf(ys[4], rows - 4000, ownMissing.data()),
                                          rowsOf(ys[5], rows, ownMissing.data())};
    for (const bool weighted : {false, true})
        for (const uint8_t *rowMask : {static_cast<const uint8_t *>(nullptr), static_cast<const uint8_t *>(mask.data())}) {
            a.weights = weighted ? weights.data() : nullptr;
            a.num_weights = weighted ? rows : 0;
            const int64_t maskLength = rowMask ? int64_t(mask.size()) : 0;
            std::vector<ds_corr_s> found(others.size());
            ds_time_correlations(a, others.data(), int64_t(others.size()), rowMask, maskLength, found.data());
            for (size_t k = 0; k < others.size(); ++k) {
                SCOPED_TRACE(testing::Message() << "column " << k << (weighted ? ", weighted" : "")
                                                << (rowMask ? ", masked" : ""));
                const ds_corr_s expected = chunkwiseCorrelation(a, others[k], rowMask, maskLength);
                const ds_corr_s alone = ds_time_correlation(a, others[k], rowMask, maskLength);
                // The single pass and the call for one pair are both held to the plain reference,
                // so an error that they share is still found.
                for (const ds_corr_s &c : {found[k], alone}) {
                    EXPECT_EQ(c.count, expected.count);
                    EXPECT_EQ(bitsOf(c.correlation), bitsOf(expected.correlation));
                    EXPECT_EQ(bitsOf(c.covariance), bitsOf(expected.covariance));
                    EXPECT_EQ(bitsOf(c.p_value), bitsOf(expected.p_value));
                    EXPECT_EQ(bitsOf(c.r_squared), bitsOf(expected.r_squared));
                    EXPECT_EQ(bitsOf(c.z_score), bitsOf(expected.z_score));
                }
            }
        }
}

// pandas: to_period(freq).value_counts() of the same million timestamps.
TEST(ds_time_period_counts, MillionTimestampsEqualPandas)
{
    QFile file(OSTREL_TEST_SOURCE_DIR "/fixtures/time_periods.json");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonObject expected = QJsonDocument::fromJson(file.readAll()).object();
    const int64_t count = expected["count"].toInteger();
    std::vector<double> values(size_t(count), 0.0);
    // The seed, the constants, the shift and the span below must yield the very timestamps that
    // were counted for the fixture. Changing any of them means making the fixture again.
    uint64_t state = 0x1900;
    const int64_t first = int64_t(ds_test_time(2019, 6, 1)), last = int64_t(ds_test_time(2022, 3, 1));
    // The span is counted in quarter seconds, which a double holds exactly: a draw of 7 becomes
    // 1.75 seconds after the first time. No rounding can move a value over a period's limit.
    const uint64_t quarters = uint64_t(last - first) * 4;
    for (double &v : values) {
        // The product overflows by design: unsigned arithmetic wraps modulo 2^64, with a defined
        // result.
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        v = double(first) + double((state >> 11) % quarters) / 4.0;
    }
    const ds_time_rows_s rows{values.data(), nullptr, count, nullptr, 0, nullptr, 0};
    const ds_time_stats_s stats = ds_time_stats(rows, nullptr, 0, 1);
    const QJsonObject units = expected["units"].toObject();
    // Also guards against a fixture that did not parse: with no units the loop below would run
    // zero times and the test would pass without comparing anything.
    ASSERT_EQ(units.size(), 6);
    for (auto it = units.begin(); it != units.end(); ++it) {
        const int64_t unit = it.key().toLongLong();
        const QJsonArray pandas = it.value().toObject()["counts"].toArray();
        // The number of periods has to agree before the counts are read, because n sizes the
        // buffers and indexes the fixture's array.
        const int64_t n = ds_time_bucket_count(stats, unit);
        ASSERT_EQ(n, pandas.size()) << "unit " << unit;
        // Two limits per period: the start of period j is at 2 * j and its end at 2 * j + 1.
        std::vector<double> counts(static_cast<size_t>(n)), limits(static_cast<size_t>(2 * n));
        ds_time_period_counts(rows, nullptr, 0, stats, unit, nullptr, 1, counts.data(), limits.data());
        EXPECT_EQ(limits[0], it.value().toObject()["first"].toDouble()) << "unit " << unit;
        for (int64_t j = 0; j < n; ++j)
            ASSERT_EQ(counts[size_t(j)], pandas[j].toDouble()) << "unit " << unit << ", period " << j;
    }
}


// The period counts written out plainly: the calendar's limits and, for
// each counted row, a linear search for the first period whose end is
// after its value (the last period for a value at or past the last end).
std::vector<double> plainPeriodCounts(const ds_time_rows_s &rows, const uint8_t *mask, int64_t mask_length,
                                      const ds_time_stats_s &stats, int64_t unit, const int32_t *group_index,
                                      int64_t groups)
{
    const int64_t n = ds_time_bucket_count(stats, unit);
    std::vector<double> limits(size_t(2 * n)), counts(size_t(n * groups), 0.0);
    // The first period is the one that holds the statistics' earliest start, not the earliest of
    // the rows passed in, which may lie before it.
    ds_time_bin_limits(limits.data(), n, unit, ds_time_floor(unit, nullptr, stats.min_start));
    for (int64_t r = 0; r < rows.count; ++r) {
        const bool admitted = !mask || (r / 8 < mask_length && ((mask[r / 8] >> (r % 8)) & 1));
        const bool missing = std::isnan(rows.values[r])
                             || (rows.missing && r / 8 < rows.missing_length && ((rows.missing[r / 8] >> (r % 8)) & 1));
        // Without a group index every row belongs to group 0. A group below 0 or at or past the
        // number of groups drops the row from all counts.
        const int64_t g = group_index ? group_index[r] : 0;
        if (!admitted || missing || g < 0 || g >= groups)
            continue;
        int64_t p = 0;
        // An end belongs to the next period. With ends at 60 and 120, a value of 59.5 stays in
        // period 0 and 60 goes to period 1; 200 also stops at period 1, the last. A value before
        // the first start never advances and is counted in period 0.
        while (p < n - 1 && limits[size_t(2 * p + 1)] <= rows.values[r])
            ++p;
        // Groups lie one after another, n periods each: with 10 periods, period 3 of group 2 is
        // cell 23. Rows past the weights add 1.
        counts[size_t(g * n + p)] += rows.weights && r < rows.num_weights ? rows.weights[r] : 1;
    }
    return counts;
}

// Every unit the pictures count by, over spans with leap days, leap
// centuries and a single period: each limit exactly, a ulp and half a
// second to either side, thousands of times between, and outside the
// statistics' span values before the first start and at and past the last
// end; NaN and masked-missing rows, weights (0 among them), a row mask and
// groups (some rows in none). The library's counts equal the plain ones,
// and the period of each value is the binary search's.
TEST(ds_time_period_counts, EqualTheCalendarLimitsSearchedOneByOne)
{
    struct Case
    {
        int64_t unit;
        double from, to;  // the span the statistics cover
    };
    const Case cases[] = {
        {ds_time_unit_minute, ds_test_time(2020, 2, 28, 23, 10), ds_test_time(2020, 2, 29, 1, 5, 30)},
        {3, ds_test_time(1969, 12, 31, 20, 7), ds_test_time(1970, 1, 2, 3)},
        {ds_time_unit_hour, ds_test_time(2019, 12, 30, 5, 30), ds_test_time(2020, 3, 2, 7)},
        {ds_time_unit_half_day, ds_test_time(1999, 12, 1, 13), ds_test_time(2000, 3, 3)},
        {ds_time_unit_day, ds_test_time(1968, 2, 27, 12), ds_test_time(1972, 3, 1, 0, 0, 0.25)},
        {ds_time_unit_day, ds_test_time(2021, 5, 4, 1), ds_test_time(2021, 5, 4, 23)},
        {ds_time_unit_week, ds_test_time(1990, 1, 3), ds_test_time(2000, 2, 29, 18)},
        {ds_time_unit_month, ds_test_time(1899, 11, 15), ds_test_time(2001, 3, 1)},
        {ds_time_unit_quarter, ds_test_time(1800, 2, 1), ds_test_time(2100, 12, 31, 23, 59, 59.5)},
        {ds_time_unit_year, ds_test_time(1583, 7, 1), ds_test_time(2400, 2, 29)},
        {15, ds_test_time(1987, 4, 26), ds_test_time(2042, 1, 26)},
        {16, ds_test_time(1987, 4, 26), ds_test_time(2042, 1, 26)},
        {ds_time_unit_decade, ds_test_time(1901), ds_test_time(1911)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << "unit " << c.unit << " from " << c.from);
        // The statistics are taken from the two ends of the span alone. The values appended
        // afterwards may therefore lie outside the span, and the pointer passed below is used
        // before the vector grows and may move.
        std::vector<double> values{c.from, c.to};
        const ds_time_stats_s span = ds_time_stats({values.data(), nullptr, 2, nullptr, 0, nullptr, 0}, nullptr, 0, 1);
        const int64_t n = ds_time_bucket_count(span, c.unit);
        ASSERT_GT(n, 0);
        std::vector<double> limits(static_cast<size_t>(2 * n));
        ds_time_bin_limits(limits.data(), n, c.unit, ds_time_floor(c.unit, nullptr, c.from));
        // Five values around each limit: the limit itself, its neighbouring doubles and half a
        // second to either side. A comparison with < in place of <= shows up at the limit itself,
        // a rounding error at the neighbours.
        for (const double limit : limits)
            for (const double v : {limit, std::nextafter(limit, -INFINITY), std::nextafter(limit, INFINITY),
                                   limit - 0.5, limit + 0.5})
                values.push_back(v);
        std::mt19937_64 random(uint64_t(c.unit) * 7919 + 1);
        std::uniform_real_distribution<double> between(limits.front(), limits.back());
        // Every third value is cut to a whole second, the others keep their fractions.
        for (int i = 0; i < 5000; ++i)
            values.push_back(i % 3 ? between(random) : std::floor(between(random)));
        for (const double v : {limits.front() - 1, limits.front() - 1e6, limits.back() + 1e6})
            values.push_back(v);
        // Done after all values are in place, so limits and outliers can turn into missing rows
        // too.
        for (double &v : values)
            if (random() % 50 == 0)
                v = NAN;
        const int64_t count = int64_t(values.size()), bytes = (count + 7) / 8;
        std::vector<uint8_t> missing(static_cast<size_t>(bytes)), mask(static_cast<size_t>(bytes));
        std::vector<int32_t> weights(static_cast<size_t>(count)), groups(static_cast<size_t>(count));
        for (int64_t r = 0; r < count; ++r) {
            missing[size_t(r / 8)] |= uint8_t((random() % 40 == 0) << (r % 8));
            mask[size_t(r / 8)] |= uint8_t((random() % 4 != 0) << (r % 8));
            weights[size_t(r)] = int32_t(random() % 10);
            // Groups run from -1 to 3. When three groups are counted, both -1 and 3 belong to
            // none, which tests the lower and the upper bound.
            groups[size_t(r)] = int32_t(random() % 5) - 1;
        }
        std::vector<double> ends(static_cast<size_t>(n));
        for (int64_t j = 0; j < n; ++j)
            ends[size_t(j)] = limits[size_t(2 * j + 1)];
        const ds_period_ends periods(ends.data(), n, limits.front());
        for (const double v : values) {
            if (std::isnan(v))
                continue;
            // The search is not held to the last period: for a value at or past the last end it
            // answers n, whereas the counts put such a value in period n - 1.
            ASSERT_EQ(periods.after(v), std::upper_bound(ends.begin(), ends.end(), v) - ends.begin()) << v;
        }
        const ds_time_rows_s plain{values.data(), nullptr, count, nullptr, 0, nullptr, 0};
        // The weights stop three rows short, so the last rows must fall back to a weight of 1.
        const ds_time_rows_s full{values.data(), nullptr, count, missing.data(), bytes, weights.data(), count - 3};
        for (const ds_time_rows_s &rows : {plain, full})
            for (const bool masked : {false, true})
                for (const int64_t k : {int64_t(1), int64_t(3)}) {
                    const uint8_t *m = masked ? mask.data() : nullptr;
                    const int32_t *g = k > 1 ? groups.data() : nullptr;
                    // No count can be negative, so a cell that the library fails to write keeps
                    // its -1 and the comparison fails.
                    std::vector<double> counts(size_t(n * k), -1.0), got(size_t(2 * n));
                    ds_time_period_counts(rows, m, masked ? bytes : 0, span, c.unit, g, k, counts.data(), got.data());
                    EXPECT_EQ(got, limits);
                    EXPECT_EQ(counts, plainPeriodCounts(rows, m, masked ? bytes : 0, span, c.unit, g, k))
                        << "weighted " << (rows.weights != nullptr) << " masked " << masked << " groups " << k;
                }
    }
}

// The basic statistics written out plainly: every row in order, each
// extreme replaced only by a strictly smaller or larger value, so that of
// equal values (+0 and -0) the first row's stays; NaN candidates pass.
ds_time_stats_s plainStats(const ds_time_rows_s &rows, const uint8_t *mask, int64_t mask_length)
{
    // A NaN in m means that nothing is held yet, so the first candidate is taken, even a NaN one,
    // which the next candidate then replaces. Once a number is held, a NaN compares false and
    // changes nothing. Of -0 followed by +0, the -0 stays, as neither is smaller or larger.
    const auto keep = [](double &m, double x, bool below) {
        if (std::isnan(m) || (below ? x < m : x > m))
            m = x;
    };
    // The loop relies on a new struct having counts of 0 and extremes of NaN; with extremes of 0,
    // positive values could never become the minimum.
    ds_time_stats_s s;
    for (int64_t r = 0; r < rows.count; ++r) {
        const bool admitted = !mask || (r / 8 < mask_length && ((mask[r / 8] >> (r % 8)) & 1));
        if (!admitted)
            continue;
        const int64_t w = rows.weights && r < rows.num_weights ? rows.weights[r] : 1;
        // Missing rows are counted here as well, so count covers every admitted row and
        // missing_count is a part of it.
        s.count += w;
        const double v = rows.values[r];
        if (std::isnan(v) || (rows.missing && r / 8 < rows.missing_length && ((rows.missing[r / 8] >> (r % 8)) & 1))) {
            s.missing_count += w;
            continue;
        }
        const double d = rows.intervals ? rows.intervals[r] : 0;
        keep(s.min_start, v, true);
        keep(s.max_start, v, false);
        keep(s.max_end, v + d, false);
        keep(s.min_interval, d, true);
        keep(s.max_interval, d, false);
        // A time of day is taken only from rows with an interval shorter than a day: 86399.5
        // qualifies, 86400 does not, and a NaN interval fails the comparison.
        if (d < 86400) {
            const double t = std::floor(v);
            // Rounding down, not toward zero, keeps the clock in [0, 86400) before the zero time
            // as well: -1.5 becomes -2, which lies in day -1, and -2 + 86400 gives 86398. An
            // infinite value gives NaN here.
            const double clock = t - std::floor(t / 86400) * 86400;
            keep(s.min_start_time_of_day, clock, true);
            keep(s.max_start_time_of_day, clock, false);
        }
    }
    // The distance from the earliest start to the latest end, not the sum of the intervals; NaN if
    // no row was present.
    s.total_interval = s.max_end - s.min_start;
    return s;
}

// Rows that the statistics' and the period counts' passes must take as the
// plain loops do, to the bit: a value and an interval per row from the
// case's maker, a few rows missing by NaN and more by the missing mask,
// with and without intervals, a row mask, frequency weights; row counts
// that leave chunks of every alignment and shorter masks.
struct AdversarialRows
{
    const char *name;
    // The row number lets a maker put special values at fixed rows, so their order, such as -0
    // before +0, does not depend on the random draws.
    double (*value)(std::mt19937_64 &, int64_t row);
    double (*interval)(std::mt19937_64 &, int64_t row);
};

double uniformIn(std::mt19937_64 &random, double from, double to)
{
    return std::uniform_real_distribution<double>(from, to)(random);
}

// Times are seconds from the start of 2001: 1970 lies 11323 days earlier, which is 31 years with 8
// leap days, and 2030 lies 10592 days later.
const AdversarialRows kAdversarialRows[] = {
    {"midnights 1970 to 2030, a day's interval",
     [](std::mt19937_64 &random, int64_t) { return std::floor(uniformIn(random, -11323, 10592)) * 86400; },
     [](std::mt19937_64 &, int64_t) { return 86400.0; }},
    {"seconds with fractions before and after 1970, intervals below, at and past a day",
     [](std::mt19937_64 &random, int64_t row) {
         const double t = uniformIn(random, -3e9, 1e9);
         return row % 3 ? std::floor(t) : t;
     },
     [](std::mt19937_64 &random, int64_t) {
         // The values stand close around the one-day limit of the time of day statistics, with
         // 86399.5 just below it, 86400 on it and the last two past it.
         const double d[] = {1, 0.001, 60, 3600, 86399.5, 86400, 172800, 2678400};
         return d[random() % 8];
     }},
    {"days and half-days on period ends, leap days and centuries",
     [](std::mt19937_64 &random, int64_t) {
         const double days[] = {ds_test_time(2000, 2, 29), ds_test_time(1900, 3, 1), ds_test_time(1970),
                                ds_test_time(1969, 12, 31, 23, 59, 59.5), ds_test_time(2020, 1, 1, 12),
                                ds_test_time(2100, 2, 28), ds_test_time(1600, 1, 1)};
         return days[random() % 7] + (random() % 2 ? 0 : 43200);
     },
     [](std::mt19937_64 &random, int64_t) { return random() % 2 ? 86400.0 : 43200.0; }},
    {"-0 before +0 among values, ends and intervals",
     [](std::mt19937_64 &random, int64_t row) { return row % 97 == 5 ? -0.0 : row % 89 == 40 ? 0.0 : uniformIn(random, 0, 1e6); },
     [](std::mt19937_64 &, int64_t row) { return row % 97 == 5 ? -0.0 : row % 7 == 3 ? 0.0 : 1.0; }},
    {"+0 before -0, values at or below 0",
     [](std::mt19937_64 &random, int64_t row) { return row % 61 == 2 ? 0.0 : row % 59 == 9 ? -0.0 : -uniformIn(random, 0, 1e6); },
     [](std::mt19937_64 &, int64_t row) { return row % 61 == 2 ? 0.0 : row % 5 == 1 ? -0.0 : 86400.0; }},
    {"infinite values, infinite and NaN intervals",
     [](std::mt19937_64 &random, int64_t row) {
         // Once such a row is counted, an extreme start is infinite and the test compares the
         // statistics only, because no periods can be laid over an endless span.
         return row % 101 == 7 ? INFINITY : row % 103 == 11 ? -INFINITY : uniformIn(random, -1e9, 1e9);
     },
     [](std::mt19937_64 &, int64_t row) {
         // Row 0 has a NaN interval, so the first candidate for the interval extremes is often NaN
         // and has to give way to the next number.
         return row % 13 == 0 ? NAN : row % 211 == 17 ? INFINITY : row % 223 == 19 ? -INFINITY : 1.0;
     }},
    {"every interval NaN",
     [](std::mt19937_64 &random, int64_t) { return uniformIn(random, -1e9, 1e9); },
     [](std::mt19937_64 &, int64_t) { return double(NAN); }},
    {"whole seconds from 2^50 to 2^53 either side of 0, intervals below a day",
     [](std::mt19937_64 &random, int64_t row) {
         // Whole numbers of this size are still exact in a double, but quotients and products
         // formed on the way to the time of day may need rounding. The sign alternates by row, so
         // both sides of 0 are met.
         return (row % 2 ? 1 : -1) * std::floor(uniformIn(random, 0x1.0p50, 0x1.0p53));
     },
     [](std::mt19937_64 &, int64_t) { return 1.0; }},
    {"odd whole seconds just past 2^51, a few times of day",
     [](std::mt19937_64 &, int64_t row) { return 0x1.0p51 + 1 + 2 * double(row % 5); },
     [](std::mt19937_64 &, int64_t) { return 1.0; }},
    {"one time, repeated",
     [](std::mt19937_64 &, int64_t) { return ds_test_time(2024, 2, 29, 13, 14, 15); },
     [](std::mt19937_64 &, int64_t) { return 1.0; }},
};

void expectSameStats(const ds_time_stats_s &got, const ds_time_stats_s &expected)
{
    // A table of member pointers lets one loop compare every double field by its bits. The number
    // in a failure message is the position in this table.
    const double ds_time_stats_s::*fields[] = {
        &ds_time_stats_s::min_start,    &ds_time_stats_s::max_start,    &ds_time_stats_s::max_end,
        &ds_time_stats_s::min_start_time_of_day, &ds_time_stats_s::max_start_time_of_day,
        &ds_time_stats_s::min_interval, &ds_time_stats_s::max_interval, &ds_time_stats_s::total_interval,
    };
    for (size_t f = 0; f < std::size(fields); ++f)
        EXPECT_EQ(bitsOf(got.*fields[f]), bitsOf(expected.*fields[f]))
            << "field " << f << ": " << got.*fields[f] << " for " << expected.*fields[f];
    EXPECT_EQ(got.count, expected.count);
    EXPECT_EQ(got.missing_count, expected.missing_count);
}

// Each kind of rows, in counts from a few rows (chunks of none or one) to
// tens of thousands, with NaN and missing-marked rows (some of them also
// NaN), intervals or none, the row mask (full, shorter than the rows, none
// admitted), the missing mask shorter than the rows, and weights: the
// statistics equal the plain loop's to the bit, and the period counts by
// the thumbnail's, the summary's and a fixed unit equal the plain search's.
TEST(ds_time_stats, EqualThePlainLoopOnAdversarialRows)
{
    for (const AdversarialRows &kind : kAdversarialRows)
        for (const int64_t count : {int64_t(5), int64_t(23), int64_t(24 * 9 + 5), int64_t(4099), int64_t(40003)}) {
            SCOPED_TRACE(testing::Message() << kind.name << ", " << count << " rows");
            std::mt19937_64 random(uint64_t(count) * 31 + 7);
            std::vector<double> values(static_cast<size_t>(count)), intervals(static_cast<size_t>(count));
            const int64_t bytes = (count + 7) / 8;
            std::vector<uint8_t> missing(static_cast<size_t>(bytes)), mask(static_cast<size_t>(bytes));
            std::vector<int32_t> weights(static_cast<size_t>(count));
            for (int64_t r = 0; r < count; ++r) {
                // A row made NaN skips its maker and the maker's draws, so a special value meant
                // for that row can be missing at some row counts.
                values[size_t(r)] = random() % 37 == 0 ? NAN : kind.value(random, r);
                intervals[size_t(r)] = kind.interval(random, r);
                missing[size_t(r / 8)] |= uint8_t((random() % 29 == 0) << (r % 8));
                mask[size_t(r / 8)] |= uint8_t((random() % 5 != 0) << (r % 8));
                weights[size_t(r)] = int32_t(random() % 4);
            }
            struct Form
            {
                const char *name;
                ds_time_rows_s rows;
                const uint8_t *mask;
                int64_t maskLength;
            };
            const ds_time_rows_s base{values.data(), intervals.data(), count, missing.data(), bytes, nullptr, 0};
            ds_time_rows_s noIntervals = base, noMissing = base, shortMissing = base, weighted = base;
            noIntervals.intervals = nullptr;
            noMissing.missing = nullptr;
            noMissing.missing_length = 0;
            // Rows in the second half can no longer be marked missing by the mask. For 5 rows the
            // length becomes 1 / 2 = 0, a mask that is given but marks nothing.
            shortMissing.missing_length = bytes / 2;
            weighted.weights = weights.data();
            weighted.num_weights = count - 2;
            const Form forms[] = {
                {"all rows", base, nullptr, 0},
                {"no intervals", noIntervals, nullptr, 0},
                {"no missing mask", noMissing, nullptr, 0},
                {"shorter missing mask", shortMissing, nullptr, 0},
                {"row mask", base, mask.data(), bytes},
                {"shorter row mask", base, mask.data(), bytes / 3},
                {"empty row mask", base, mask.data(), 0},
                {"weights", weighted, mask.data(), bytes},
            };
            for (const Form &form : forms) {
                SCOPED_TRACE(form.name);
                const ds_time_stats_s stats = ds_time_stats(form.rows, form.mask, form.maskLength, ds_time_stats_basic);
                expectSameStats(stats, plainStats(form.rows, form.mask, form.maskLength));
                // With no row counted the extremes are NaN, and with an infinite value they are
                // infinite; in neither case is there a span to divide. The empty row mask always
                // ends here.
                if (!std::isfinite(stats.min_start) || !std::isfinite(stats.max_start))
                    continue;
                for (const int64_t unit : {ds_time_unit_for_thumbnail(stats), ds_time_unit_for_summary(stats),
                                           int64_t(ds_time_unit_year), int64_t(ds_time_unit_day)}) {
                    const int64_t n = ds_time_bucket_count(stats, unit);
                    // The limit keeps both the buffers and the plain search affordable, as the
                    // search walks the periods for each row: 40003 rows by 4000 periods is already
                    // up to 160 million steps. Days over spans near 2^53 seconds would give
                    // billions of periods.
                    if (n <= 0 || n > 4000)
                        continue;
                    std::vector<double> counts(static_cast<size_t>(n), -1.0), limits(static_cast<size_t>(2 * n));
                    ds_time_period_counts(form.rows, form.mask, form.maskLength, stats, unit, nullptr, 1,
                                          counts.data(), limits.data());
                    EXPECT_EQ(counts, plainPeriodCounts(form.rows, form.mask, form.maskLength, stats, unit, nullptr, 1))
                        << "unit " << unit << ", " << n << " periods";
                }
            }
        }
}

} // namespace
