/*
 * Checks the sorted index of distinct values of a numeric column, the row positions into it, and
 * the counts, orders, hues, sorts, differences and bins computed beside it. build() supplies the
 * block through the allocation callback and keeps the positions; the counts then take that index
 * and those positions together. Large inputs are compared with reference_index(), a plain
 * construction by sorting. NaN is the last entry where present, and zeros are one entry or two
 * depending on the values, so index comparisons go by bits and isnan.
 */
#include "model/ds_numeric_bins.h"
#include "model/ds_numeric_index.h"
#include "model/util/ds_colors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace {

const double nan = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();

// Copying the bits keeps the payload and sign that tell one NaN from another.
double nan_with_bits(uint64_t bits)
{
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

uint64_t bits_of(double v)
{
    uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

// The index and the positions from one build.
struct built {
    std::vector<double> index;
    // Entry number for each row, so index[positions[row]] is the row's value.
    std::vector<int32_t> positions;
};

built build(const std::vector<double> &values)
{
    built out;
    // No entry has the number -7, so a position the build leaves unwritten fails the comparison.
    out.positions.assign(values.size(), -7);
    const int64_t length = ds_numeric_index_build(values.data(), int64_t(values.size()), [&](int64_t n) {
        out.index.resize(size_t(n));
        return out.index.data();
    }, out.positions.data());
    EXPECT_EQ(length, int64_t(out.index.size()));
    return out;
}

// Index entries compare by bits (NaN by being NaN), so -0 and +0 differ.
void expect_same_index(const std::vector<double> &got, const std::vector<double> &want, const char *what)
{
    ASSERT_EQ(got.size(), want.size()) << what;
    for (size_t i = 0; i < got.size(); ++i) {
        if (std::isnan(want[i]))
            EXPECT_TRUE(std::isnan(got[i])) << what << " entry " << i;
        else
            EXPECT_EQ(bits_of(got[i]), bits_of(want[i])) << what << " entry " << i << ": " << got[i];
    }
}

TEST(NumericIndex, SmallCases)
{
    const struct {
        const char *what;
        std::vector<double> values;
        std::vector<double> index;
        std::vector<int32_t> positions;
    } cases[] = {
        {"whole values and NaN", {3, 1, nan, 3, 2}, {1, 2, 3, nan}, {2, 0, 3, 2, 1}},
        // Not all whole: the two zeros are two entries, -0 first, and each
        // zero takes the entry of its sign.
        {"0.5, 0 and -0", {0.5, 0.0, -0.0, 0.0}, {-0.0, 0.0, 0.5}, {2, 1, 0, 1}},
        // All whole: one zero entry, signed as the first zero.
        {"1, 0 and -0", {1.0, 0.0, -0.0}, {0.0, 1.0}, {1, 0, 0}},
        {"1, -0 and 0", {1.0, -0.0, 0.0}, {-0.0, 1.0}, {1, 0, 0}},
        // Every NaN is the one NaN entry, whatever its payload or sign.
        {"NaN payloads", {nan_with_bits(0x7ff0000000000001ULL), 1.5, nan, nan_with_bits(0xfff8000000000000ULL)},
         {1.5, nan}, {1, 0, 1, 1}},
        {"NaN payloads, whole", {nan_with_bits(0x7ff4000000000000ULL), 2, nan}, {2, nan}, {1, 0, 1}},
        // A span of 8190 fits the presence table, 8191 does not: the same index either way.
        {"span 8190", {8190, 0, 5, 5}, {0, 5, 8190}, {2, 0, 1, 1}},
        {"span 8191", {8191, 0, 5, 5}, {0, 5, 8191}, {2, 0, 1, 1}},
        {"negative whole", {-3, -1, -3, -2}, {-3, -2, -1}, {0, 2, 0, 1}},
        {"infinities", {inf, -inf, 2, nan}, {-inf, 2, inf, nan}, {2, 0, 1, 3}},
        {"no values", {}, {nan}, {}},
        {"only NaN", {nan, nan}, {nan}, {0, 0}},
    };
    // In the first case the rows 3, 1, NaN, 3, 2 give the entries 1, 2, 3, NaN, and row 0 has
    // position 2. With no values the index is still one NaN entry, so the unique count is 1, not
    // 0.
    for (const auto &c : cases) {
        const built b = build(c.values);
        expect_same_index(b.index, c.index, c.what);
        EXPECT_EQ(b.positions, c.positions) << c.what;
        EXPECT_EQ(ds_numeric_unique_count(c.values.data(), int64_t(c.values.size())), int64_t(c.index.size())) << c.what;
        // Positions of a kept index answer the same.
        std::vector<int32_t> again(c.values.size(), -7);
        ds_numeric_index_positions(b.index.data(), int64_t(b.index.size()), c.values.data(), int64_t(c.values.size()),
                                   again.data());
        EXPECT_EQ(again, c.positions) << c.what;
    }
}

// The index by its definition: distinct bit patterns (one NaN) in ascending
// order, -0 before +0, NaN last; or, for whole values of a small span, one
// entry per whole number.
std::vector<double> reference_index(const std::vector<double> &values)
{
    bool any_nan = false, whole = true;
    double lo = inf, hi = -inf;
    std::vector<double> index;
    for (double v : values) {
        if (std::isnan(v)) {
            any_nan = true;
            continue;
        }
        index.push_back(v);
        // The bound keeps out infinities, which equal their own trunc, and numbers near or beyond
        // the limit of a 64-bit integer.
        whole = whole && std::fabs(v) < 9.2e18 && v == std::trunc(v);
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    // A span of 8190 gives 8192 and still counts as small, 8191 gives 8193 and does not. In a
    // small whole span both zeros share one entry; otherwise they are two.
    const bool one_zero = whole && hi - lo + 2 <= 8192;
    // Ascending, -0 before +0; a stable sort keeps the first zero first.
    std::stable_sort(index.begin(), index.end(), [&](double a, double b) {
        return a < b || (!one_zero && a == 0 && b == 0 && std::signbit(a) && !std::signbit(b));
    });
    // unique keeps the first of a run, so after the stable sort a shared zero has the sign of the
    // first zero in row order: 1, 0, -0 gives +0.
    index.erase(std::unique(index.begin(), index.end(), [&](double a, double b) {
                    return a == b && (one_zero || std::signbit(a) == std::signbit(b));
                }),
                index.end());
    // NaN rows were left out above because NaN breaks the ordering a sort relies on; however many
    // there were, one entry stands for them at the end.
    if (any_nan || index.empty())
        index.push_back(nan);
    return index;
}

// The kinds differ in what the index has to cope with: small whole gives -100 to 199, few decimals
// gives steps of 0.125 from -20, and wide whole gives fifty numbers a million apart, too wide a
// span for a presence table. An unknown kind falls through to the spread of the last branch.
std::vector<double> random_values(const char *kind, int64_t n, uint64_t seed)
{
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> u(0, 1);
    std::vector<double> v(static_cast<size_t>(n));
    for (double &x : v) {
        const double r = u(rng);
        if (!std::strcmp(kind, "small whole"))
            x = std::floor(r * 300) - 100;
        else if (!std::strcmp(kind, "few decimals"))
            x = std::floor(r * 1000) / 8 - 20;
        else if (!std::strcmp(kind, "wide whole"))
            x = std::floor(r * 50) * 1e6;
        else if (!std::strcmp(kind, "zeros"))
            x = r < 0.3 ? 0.0 : r < 0.6 ? -0.0 : r < 0.7 ? nan : std::floor(r * 40) / 3;
        else if (!std::strcmp(kind, "distinct and zeros"))
            x = r < 0.05 ? 0.0 : r < 0.1 ? -0.0 : (r - 0.5) * 1e6;
        else
            x = (r - 0.5) * 1e6;  // distinct
        // A second draw turns about one value in a hundred into NaN, whatever the kind, so large
        // inputs have a NaN entry.
        if (u(rng) < 0.01)
            x = nan;
    }
    return v;
}

// The index and positions of a build against the definition, and the
// positions from the kept index against those of the build.
void expect_definition(const std::vector<double> &values, const char *what)
{
    const int64_t n = int64_t(values.size());
    const std::vector<double> want = reference_index(values);
    const built b = build(values);
    expect_same_index(b.index, want, what);
    const int64_t m = int64_t(b.index.size());
    const bool ends_in_nan = std::isnan(b.index.back());
    // count compares with ==, so it finds -0 as well as +0; two hits mean that the signs have
    // separate entries and a zero row must match its sign.
    const bool zeros_apart = std::count(b.index.begin(), b.index.end(), 0.0) == 2;
    std::vector<int32_t> again(values.size());
    ds_numeric_index_positions(b.index.data(), m, values.data(), n, again.data());
    EXPECT_EQ(again, b.positions) << what;
    for (int64_t i = 0; i < n; ++i) {
        const double v = values[size_t(i)], entry = b.index[size_t(b.positions[size_t(i)])];
        if (std::isnan(v))
            ASSERT_TRUE(ends_in_nan && b.positions[size_t(i)] == m - 1) << what << " row " << i;
        else
            ASSERT_TRUE(entry == v && (!zeros_apart || std::signbit(entry) == std::signbit(v)))
                << what << " row " << i << " value " << v << " entry " << entry;
    }
}

// Each way of building (presence table, hash sets, sorting) against the
// definition, with positions from the build and from a kept index.
TEST(NumericIndex, AgreesWithItsDefinition)
{
    const struct {
        const char *kind;
        int64_t n;
    } cases[] = {{"small whole", 100000}, {"few decimals", 100000}, {"wide whole", 50000},
                 {"zeros", 30000},        {"distinct", 1000},       {"distinct", 200000},
                 {"distinct and zeros", 1200000}};  // an index too large for binary searches
    for (const auto &c : cases)
        expect_definition(random_values(c.kind, c.n, uint64_t(c.n)), c.kind);
}

// A presence table comes from the scan's windows around each chunk's first
// whole value: the widest span it takes, with chunks that start at either
// end of it, one number more (no presence table), and whole values with
// zeros of both signs whose first in row order, in a later chunk, names the
// zero entry.
TEST(NumericIndex, PresenceTablesFromTheScan)
{
    const int64_t n = 96000, chunk = n / 24;
    for (const int64_t span : {int64_t(8190), int64_t(8191)}) {
        std::vector<double> values(static_cast<size_t>(n));
        // Even chunks of 4000 rows start at -4000 and odd ones at -4000 + span. In between, the
        // step 7919 has no common factor with 8191 or 8192, so the remainders run through the
        // whole span.
        for (int64_t i = 0; i < n; ++i)
            values[size_t(i)] = i % chunk == 0 ? -4000.0 + double((i / chunk) % 2 ? span : 0)
                                               : -4000.0 + double((i * 7919) % (span + 1));
        expect_definition(values, span == 8190 ? "the widest span" : "one number wider");
    }
    for (const double first : {-0.0, 0.0}) {
        std::vector<double> values(static_cast<size_t>(n));
        for (int64_t i = 0; i < n; ++i)
            values[size_t(i)] = i < 3 * chunk + 5 ? double(1 + i % 2) : i % 3 == 0 ? 0.0 : i % 3 == 1 ? -0.0 : nan;
        // Row 12002 is the first zero of the column, so its sign names the entry for the later
        // zeros of both signs. It lies in the fourth chunk, after three chunks without a zero.
        values[size_t(3 * chunk + 2)] = first;
        expect_definition(values, std::signbit(first) ? "whole values, -0 first" : "whole values, +0 first");
    }
}

// The index asks for its block once, for the final length; a block that
// cannot be had fails the build.
TEST(NumericIndex, AsksForItsBlockOnce)
{
    for (const char *kind : {"small whole", "few decimals", "distinct"}) {
        const std::vector<double> values = random_values(kind, 300000, 8);
        std::vector<int64_t> asked;
        std::vector<double> block;
        const int64_t length = ds_numeric_index_build(values.data(), int64_t(values.size()), [&](int64_t n) {
            asked.push_back(n);
            block.resize(size_t(n));
            return block.data();
        }, nullptr);
        // One request, for the very length returned; asking for too much and trimming, or growing
        // in steps, would fail here.
        EXPECT_EQ(asked, std::vector<int64_t>{length}) << kind;
        // A null block gives length 0, which a successful build does not return: even no values
        // make one NaN entry.
        EXPECT_EQ(ds_numeric_index_build(values.data(), int64_t(values.size()), [](int64_t) -> double * { return nullptr; },
                                         nullptr),
                  0)
            << kind;
    }
}

TEST(NumericIndex, SequentialIndex)
{
    // From 3 with length 2 the numbers are 3, 4 and 5, both ends included, but a length of 0 gives
    // no number at all, not the location alone. NaN is added independently of that.
    const struct {
        uint64_t location, length;
        bool with_nan;
        std::vector<double> index;
    } cases[] = {
        {3, 2, true, {3, 4, 5, nan}},
        {3, 2, false, {3, 4, 5}},
        {7, 0, true, {nan}},
        {7, 0, false, {}},
    };
    for (const auto &c : cases) {
        std::vector<double> block;
        const int64_t n = ds_numeric_sequential_index(c.location, c.length, c.with_nan, [&](int64_t k) {
            block.resize(size_t(k));
            return block.data();
        });
        EXPECT_EQ(n, int64_t(block.size()));
        expect_same_index(block, c.index, "sequential");
    }
}

struct counted {
    double value;
    int64_t count, missing;
    bool operator==(const counted &o) const
    {
        // NaN differs from itself, so two NaN values are matched by isnan. Zeros of different sign
        // pass as equal here.
        return (value == o.value || (std::isnan(value) && std::isnan(o.value))) && count == o.count && missing == o.missing;
    }
};

std::vector<counted> counts_of(const std::vector<double> &values, const std::vector<int32_t> &weights,
                               const std::vector<uint8_t> &missing, const uint8_t *mask, int64_t mask_length)
{
    const built b = build(values);
    // An empty vector is passed as a null pointer with length 0: without weights a row counts one,
    // and without missing bits the NaN entry is still flagged missing.
    const ds_numeric_rows_s rows = {values.data(), int64_t(values.size()), missing.empty() ? nullptr : missing.data(),
                                    int64_t(missing.size()), weights.empty() ? nullptr : weights.data(),
                                    int64_t(weights.size())};
    std::vector<ds_num_counts_s> out(b.index.size());
    ds_numeric_index_counts(b.index.data(), int64_t(b.index.size()), b.positions.data(), &rows, mask, mask_length,
                            out.data());
    std::vector<counted> result;
    for (const ds_num_counts_s &c : out)
        result.push_back({c.value, c.count, c.missing});
    return result;
}

TEST(NumericIndex, WeightedCounts)
{
    // Rows 1 and 2 both hold 2, but the mask leaves row 2 out, so the count is the weight 2 and
    // not 2 + 3.
    const std::vector<double> values = {1, 2, 2, nan, 3};
    const std::vector<int32_t> weights = {1, 2, 3, 4, 5};
    const std::vector<uint8_t> missing = {0b11000};  // the NaN row, and 3 by the column's predicate
    const uint8_t mask[] = {0b11011};                // rows 0, 1, 3, 4
    // 3 is missing in its only row: flag 1, but its taken row still counts.
    EXPECT_EQ(counts_of(values, weights, missing, mask, 1),
              (std::vector<counted>{{1, 1, 0}, {2, 2, 0}, {3, 5, 1}, {nan, 4, 1}}));
    // A mask of no bytes takes no row, unlike the null mask below, which takes them all. The
    // entries stay with count 0, and 3 stays flagged missing.
    const uint8_t none = 0;
    EXPECT_EQ(counts_of(values, weights, missing, &none, 0),
              (std::vector<counted>{{1, 0, 0}, {2, 0, 0}, {3, 0, 1}, {nan, 0, 1}}));
    EXPECT_EQ(counts_of(values, {}, {}, nullptr, 0),
              (std::vector<counted>{{1, 1, 0}, {2, 2, 0}, {3, 1, 0}, {nan, 1, 1}}));
    EXPECT_EQ(counts_of({nan, nan, nan}, {2, 0, 7}, {0b111}, mask, 1), (std::vector<counted>{{nan, 2, 1}}));
}

// With many entries the counts run in fewer chunks; they must not change.
TEST(NumericIndex, CountsOfManyDistinctValues)
{
    const std::vector<double> values = random_values("distinct", 600000, 4);
    std::vector<int32_t> weights(values.size());
    std::vector<uint8_t> mask((values.size() + 7) / 8);
    std::mt19937 rng(2);
    for (int32_t &w : weights)
        w = int32_t(rng() % 5);
    for (uint8_t &m : mask)
        m = uint8_t(rng());
    const std::vector<counted> got = counts_of(values, weights, {}, mask.data(), int64_t(mask.size()));
    std::vector<std::pair<double, int64_t>> taken;
    int64_t nan_count = 0;
    for (size_t i = 0; i < values.size(); ++i) {
        // A row outside the mask goes in with weight 0 instead of being skipped, since its value
        // still has an entry in the index.
        const int64_t w = (mask[i / 8] >> (i % 8)) & 1 ? weights[i] : 0;
        if (std::isnan(values[i]))
            nan_count += w;
        else
            taken.emplace_back(values[i], w);
    }
    std::sort(taken.begin(), taken.end());
    std::vector<counted> want;
    for (const auto &[value, w] : taken)
        if (!want.empty() && want.back().value == value)
            want.back().count += w;
        else
            want.push_back({value, w, 0});
    want.push_back({nan, nan_count, 1});
    EXPECT_EQ(got, want);
}

TEST(NumericIndex, DisplayOrder)
{
    // The order lists entry numbers, the wanted values first, then the rest ascending. Values not
    // in the index and repeats are skipped: for 1, 5, 7, NaN with NaN, 7, 7, 1 wanted, the entries
    // are 3, 2, 0 and then 1 for the 5.
    const struct {
        std::vector<double> index, ordered;
        std::vector<int32_t> order;
    } cases[] = {
        {{1, 5, 7}, {5, 9}, {1, 0, 2}},
        {{1, 5, 7}, {}, {0, 1, 2}},
        {{1, 5, 7, nan}, {nan, 7, 7, 1}, {3, 2, 0, 1}},
        {{nan}, {2}, {0}},
    };
    for (const auto &c : cases) {
        std::vector<int32_t> order(c.index.size(), -1);
        EXPECT_EQ(ds_numeric_index_order(c.index.data(), int64_t(c.index.size()), c.ordered.data(),
                                         int64_t(c.ordered.size()), order.data()),
                  int64_t(c.index.size()));
        EXPECT_EQ(order, c.order);
    }
}

TEST(NumericIndex, Hues)
{
    // -0 and +0 are neighbouring entries, as in an index of values that are not all whole. Both
    // get the hue 0.3, and NaN gets NaN instead of a hue.
    const double index[] = {-0.0, 0.0, 2.5, nan};
    double hues[4];
    ds_numeric_index_hues(index, 4, hues);
    EXPECT_EQ(hues[0], 0.3);
    EXPECT_EQ(hues[1], 0.3);
    unsigned char key[kDSDoubleKeyBytes];
    EXPECT_EQ(hues[2], ds_hue_for_number(key, 2.5));
    EXPECT_TRUE(std::isnan(hues[3]));
}

// A whole value also has to fit a signed 64-bit integer: -2^63 is the smallest of them, while 2^63
// is one past the largest. NaN rows do not count, and no values at all pass.
TEST(NumericIndex, WholeValues)
{
    const uint8_t second_missing[] = {0b10};
    const struct {
        std::vector<double> values;
        const uint8_t *missing;
        bool whole;
    } cases[] = {
        {{1, 2, nan, -7}, nullptr, true},
        {{1, 2.5}, nullptr, false},
        {{1, 2.5}, second_missing, true},  // a missing row does not count
        {{}, nullptr, true},
        {{9223372036854775808.0}, nullptr, false},  // 2^63 does not fit
        {{-9223372036854775808.0}, nullptr, true},
    };
    for (const auto &c : cases) {
        const ds_numeric_rows_s rows = {c.values.data(), int64_t(c.values.size()), c.missing, c.missing ? 1 : 0, nullptr, 0};
        EXPECT_EQ(ds_numeric_all_whole(&rows), c.whole) << c.values.size();
    }
}

TEST(NumericIndex, SortedValuesAndWeights)
{
    // Row 2 is NaN and row 4 is flagged, so rows 0, 1 and 3 remain. Equal values stay in row
    // order: the two 2s come from rows 0 and 3.
    const std::vector<double> values = {2, 1, nan, 2, 0.5};
    const uint8_t missing[] = {0b10000};  // row 4 by the predicate
    const int32_t weights[] = {1, 3, 9, 2, 9};
    const ds_numeric_rows_s rows = {values.data(), 5, missing, 1, weights, 5};
    ASSERT_EQ(ds_numeric_present_count(&rows), 3);
    double sorted[3];
    int32_t row_numbers[3];
    ASSERT_EQ(ds_numeric_sort_present(&rows, sorted, row_numbers), 3);
    EXPECT_EQ(std::vector<double>(sorted, sorted + 3), (std::vector<double>{1, 2, 2}));
    EXPECT_EQ(std::vector<int32_t>(row_numbers, row_numbers + 3), (std::vector<int32_t>{1, 0, 3}));

    // The call allocates both arrays and hands them over; they are released with free before the
    // pointers are reused.
    double *distinct = nullptr;
    int32_t *sums = nullptr;
    ASSERT_EQ(ds_numeric_distinct_weights(sorted, row_numbers, 3, weights, 5, nullptr, 0, &distinct, &sums), 2);
    EXPECT_EQ(std::vector<double>(distinct, distinct + 2), (std::vector<double>{1, 2}));
    // 1 has the weight 3 of row 1, and 2 has 1 + 2 from rows 0 and 3.
    EXPECT_EQ(std::vector<int32_t>(sums, sums + 2), (std::vector<int32_t>{3, 3}));
    std::free(distinct);
    std::free(sums);

    // A value with no taken row is dropped here, while ds_numeric_index_counts keeps it with count
    // 0.
    const uint8_t only_row_0 = 0b1;
    ASSERT_EQ(ds_numeric_distinct_weights(sorted, row_numbers, 3, weights, 5, &only_row_0, 1, &distinct, &sums), 1);
    EXPECT_EQ(distinct[0], 2);
    EXPECT_EQ(sums[0], 1);
    std::free(distinct);
    std::free(sums);

    EXPECT_EQ(ds_numeric_distinct_weights(sorted, nullptr, 3, nullptr, 0, nullptr, 0, &distinct, &sums), 2);
    EXPECT_EQ(sums[1], 2);
    std::free(distinct);
    std::free(sums);
    const uint8_t no_row = 0;
    EXPECT_EQ(ds_numeric_distinct_weights(sorted, row_numbers, 3, weights, 5, &no_row, 0, &distinct, &sums), 0);
    EXPECT_EQ(distinct, nullptr);
}

// The rows are counted once and the arrays asked for that count: none are
// asked for when reserve declines, and row numbers only where wanted.
TEST(NumericIndex, SortingPresentRowsIntoReservedArrays)
{
    const std::vector<double> values = {2, nan, -0.0, 0.0, 7, 2};
    const uint8_t missing[] = {0b10000};  // row 4 by the predicate
    const ds_numeric_rows_s rows = {values.data(), 6, missing, 1, nullptr, 0};
    const struct {
        bool granted, with_rows;
        int64_t written;
    } cases[] = {{true, true, 4}, {true, false, 4}, {false, true, -1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "granted " << c.granted << " rows " << c.with_rows);
        std::vector<double> sorted(6, 99);
        std::vector<int32_t> row_numbers(6, -1);
        int asked = 0;
        const int64_t written = ds_numeric_sort_present_into(&rows, [&](int64_t n, double **v, int32_t **r) {
            ++asked;
            EXPECT_EQ(n, 4);
            *v = sorted.data();
            *r = c.with_rows ? row_numbers.data() : nullptr;
            return c.granted;
        });
        EXPECT_EQ(asked, 1);
        ASSERT_EQ(written, c.written);
        if (!c.granted) {
            EXPECT_EQ(sorted, std::vector<double>(6, 99)) << "nothing written";
            continue;
        }
        // Signed zeros keep their row order (a stable sort), bit for bit.
        EXPECT_TRUE(std::signbit(sorted[0]) && sorted[0] == 0);
        EXPECT_TRUE(!std::signbit(sorted[1]) && sorted[1] == 0);
        // Comparing vectors would not tell the zeros apart, so they are checked by sign above and
        // this covers the rest. The two 99s show that nothing was written past the fourth value.
        EXPECT_EQ(std::vector<double>(sorted.begin() + 2, sorted.end()), (std::vector<double>{2, 2, 99, 99}));
        const std::vector<int32_t> expected_rows =
            c.with_rows ? std::vector<int32_t>{2, 3, 0, 5, -1, -1} : std::vector<int32_t>(6, -1);
        EXPECT_EQ(row_numbers, expected_rows);
    }
}

TEST(NumericIndex, SortedDifferences)
{
    // Row by row a - b is 5 - 1 = 4, 1 - 3 = -2 and, in row 4, 4 - 0 = 4. Equal differences are
    // not merged, the weights come from a, and the weight 0 of row 4 stays in the result.
    const std::vector<double> a = {5, 1, nan, inf, 4, 7}, b = {1, 3, 0, inf, 0, 0};
    const int32_t weights[] = {1, 2, 3, 4, 0, 6};
    const uint8_t b_missing[] = {0b100000};  // row 5
    const ds_numeric_rows_s ra = {a.data(), 6, nullptr, 0, weights, 6};
    const ds_numeric_rows_s rb = {b.data(), 6, b_missing, 1, nullptr, 0};
    double *values = nullptr;
    int32_t *w = nullptr;
    // Row 2 is missing in a, row 3 gives no difference (inf - inf), row 5 is
    // missing in b, and rows past num_records are left out.
    ASSERT_EQ(ds_numeric_sorted_differences(&ra, &rb, 5, nullptr, 0, &values, &w), 3);
    EXPECT_EQ(std::vector<double>(values, values + 3), (std::vector<double>{-2, 4, 4}));
    EXPECT_EQ(std::vector<int32_t>(w, w + 3), (std::vector<int32_t>{2, 1, 0}));
    std::free(values);
    std::free(w);
    // The row counts of the two sides differ, 6 and 5. That alone gives no result, although the 5
    // rows asked for exist in both.
    const ds_numeric_rows_s shorter = {b.data(), 5, nullptr, 0, nullptr, 0};
    EXPECT_EQ(ds_numeric_sorted_differences(&ra, &shorter, 5, nullptr, 0, &values, &w), 0);
    EXPECT_EQ(values, nullptr);
}

// Turns the bins into plain numbers that compare with ==. A bin without an index gets -1.
std::vector<std::vector<double>> edges_and_counts(const QVariantList &bins)
{
    std::vector<std::vector<double>> out;
    for (const QVariant &bin : bins) {
        const QVariantMap m = bin.toMap();
        out.push_back({m.value("lower").toDouble(), m.value("upper").toDouble(), m.value("count").toDouble(),
                       m.value("index", -1).toDouble()});
    }
    return out;
}

TEST(NumericBins, EdgesCountsAndEmptyBins)
{
    // The bins have width 2.5 and run from 0 to 10. The value 2.5 goes into the bin it starts,
    // with weight 2, and 10 goes into the last bin next to 9.9, so that upper end is included.
    const std::vector<double> values = {0, 1, 2.5, 9.9, 10, nan, 3};
    const int32_t weights[] = {1, 1, 2, 1, 1, 5, 4};
    const uint8_t missing[] = {0b1100000};  // the NaN row and row 6 by the predicate
    const ds_numeric_rows_s rows = {values.data(), 7, missing, 1, weights, 7};
    // The last argument says whether empty bins are kept. Without them the bin from 5 to 7.5 is
    // gone, and the one after it still has index 3.
    const auto kept = ds_numeric_bins(&rows, nullptr, 0, 4, 2.5, 0, 10, false);
    ASSERT_TRUE(kept.has_value());
    EXPECT_EQ(edges_and_counts(*kept), (std::vector<std::vector<double>>{{0, 2.5, 2, 0}, {2.5, 5, 2, 1}, {7.5, 10, 2, 3}}));
    const auto all = ds_numeric_bins(&rows, nullptr, 0, 4, 2.5, 0, 10, true);
    EXPECT_EQ(edges_and_counts(*all)[2], (std::vector<double>{5, 7.5, 0, 2}));
    // A NaN bound gives no result at all, not an empty list.
    EXPECT_FALSE(ds_numeric_bins(&rows, nullptr, 0, 4, 2.5, nan, 10, true).has_value());

    // Differences against zeros, and groups 0 and 1 (rows of group 2 skipped).
    const std::vector<double> zeros(7, 0.0);
    const ds_numeric_rows_s zero_rows = {zeros.data(), 7, nullptr, 0, nullptr, 0};
    EXPECT_EQ(edges_and_counts(*ds_numeric_difference_bins(&rows, &zero_rows, nullptr, 0, 4, 2.5, 0, 10, false)),
              edges_and_counts(*kept));
    const ds_numeric_rows_s six = {zeros.data(), 6, nullptr, 0, nullptr, 0};
    EXPECT_FALSE(ds_numeric_difference_bins(&rows, &six, nullptr, 0, 4, 2.5, 0, 10, true).has_value());
    // With two groups, row 3 of group 2 is left out. Group 0 keeps 0 and 10, group 1 keeps 1 and
    // the 2.5 of weight 2; rows 5 and 6 belong to group 0 but are missing.
    const int32_t groups[] = {0, 1, 1, 2, 0, 0, 0};
    const QVariantList per_group = ds_numeric_multiple_bins(&rows, nullptr, 0, groups, 2, 4, 2.5, 0, 10, false);
    ASSERT_EQ(per_group.size(), 2);
    EXPECT_EQ(edges_and_counts(per_group[0].toList()),
              (std::vector<std::vector<double>>{{0, 2.5, 1, -1}, {7.5, 10, 1, -1}}));
    EXPECT_EQ(edges_and_counts(per_group[1].toList()),
              (std::vector<std::vector<double>>{{0, 2.5, 1, -1}, {2.5, 5, 2, -1}}));
}

}  // namespace
