/*
 * Checks weighted and unweighted quantile cuts, rank selection, whole-number range detection and
 * Q-Q plot points against independent references. The random tests build their reference from the
 * same data, by expanding weights or by sorting and summing them, while the fixture tests read
 * points and cuts from CSV files. Cut i of k sits at zero-based position floor(i W / k) of the
 * ascending order, where W is the total weight, or the number of values when there are no weights.
 * Selection reorders the buffers it is given, so a test keeps the original data for its reference
 * and passes copies to the call.
 */
#include "model/util/ds_integer_range.h"
#include "model/util/ds_qq_points.h"
#include "model/util/ds_quantiles.h"
#include "model/util/ds_select.h"
#include "model/util/ds_sort.h"
#include "util_test_values.h"
#include "tests/support/ds_test_sizes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <map>
#include <numeric>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using util_test::inf;

// Taking both vectors by value keeps any reordering by ds_quantiles away from the caller's data.
// Empty weights are passed as a null pointer, which stands for weight 1 throughout. The result has
// k + 1 entries: the interior cuts are 1 .. k - 1, between the two infinite ends.
std::vector<double> quantiles(std::vector<double> values, std::vector<int32_t> weights, int k,
                              bool average)
{
    std::vector<double> cut(size_t(k) + 1);
    ds_quantiles(values.data(), weights.empty() ? nullptr : weights.data(), int64_t(values.size()),
                 cut.data(), k, average);
    return cut;
}

// The value at weighted position p of the ascending order, by expanding the
// weights: the definition the selection must meet.
double expanded_at(std::vector<double> values, const std::vector<int32_t> &weights, int64_t p)
{
    // Values 1.5, 2.5, 0.5 with weights 1, 1, 10 expand to ten copies of 0.5, then 1.5 and 2.5, so
    // position 6 holds 0.5. The weights must not be negative, since the cast to size_t would make
    // a huge count, and p must lie in 0 .. total weight - 1. Memory grows with the total weight,
    // which limits this to small inputs.
    std::vector<double> big;
    for (size_t i = 0; i < values.size(); ++i)
        big.insert(big.end(), size_t(weights.empty() ? 1 : weights[i]), values[i]);
    std::sort(big.begin(), big.end());
    return big[size_t(p)];
}

// 0, 1, .., 99, and the interior percentile cuts of 0 .. 99: the values 1 .. 99.
std::vector<double> hundred()
{
    std::vector<double> v(100);
    std::iota(v.begin(), v.end(), 0.0);
    return v;
}

std::vector<double> percentile_cuts()
{
    std::vector<double> v = hundred();
    // With 100 values and k = 100, cut i is at position i * 100 / 100 = i and therefore has the
    // value i. Only the 0 has to go, because position 0 belongs to no interior cut.
    v.erase(v.begin());
    return v;
}

// For 1, 2, 3, 4 and k = 2 the cut is at position 1 * 4 / 2 = 2, the value 3; averaging takes the
// mean with position 1 and gives 2.5. For the ten values and k = 4 the positions are 10 / 4 = 2,
// 20 / 4 = 5 and 30 / 4 = 7, which hold 3, 6 and 8.
TEST(Quantiles, SmallCases)
{
    const struct {
        std::vector<double> values;
        std::vector<int32_t> weights;
        int k;
        bool average;
        // Holds cuts 1 .. k - 1 only, so cut i is compared with interior[i - 1]. NAN marks a cut
        // that must be NaN.
        std::vector<double> interior;
    } cases[] = {
        {{1, 2, 3, 4}, {}, 2, false, {3}},
        {{4, 2, 3, 1}, {}, 2, true, {2.5}},
        {{5, 1, 4, 2, 3}, {}, 2, true, {3}},  // W odd: no averaging
        {{1, 2, 3, 4}, {}, 3, true, {2, 3}},  // k odd: no averaging
        {{10, 9, 8, 7, 6, 5, 4, 3, 2, 1}, {}, 4, false, {3, 6, 8}},
        {{1.5, 2.5, 0.5}, {1, 1, 10}, 2, false, {0.5}},
        {{1.5, 2.5, 0.5}, {1, 1, 10}, 2, true, {0.5}},  // a == b: no mean taken
        {{7.5}, {}, 2, true, {7.5}},  // p = 0: nothing before it to average
        {{3.25, 1.25}, {0, 4}, 4, true, {1.25, 1.25, 1.25}},
        {{1, 2}, {1, 1}, 2, true, {1.5}},  // whole numbers take the counting path
        {{1.5, 2.5}, {0, 0}, 2, false, {NAN}},  // no weight at all
        // i / k as a double puts cuts 29, 57 and 58 one place low; W = 300
        // does the same to cuts 41, 57, 69 and 82.
        {hundred(), {}, 100, false, percentile_cuts()},
        {hundred(), std::vector<int32_t>(100, 3), 100, false, percentile_cuts()},
    };
    for (const auto &c : cases) {
        const std::vector<double> cut = quantiles(c.values, c.weights, c.k, c.average);
        EXPECT_EQ(cut.front(), -inf);
        EXPECT_EQ(cut.back(), inf);
        for (int i = 1; i < c.k; ++i) {
            // NaN is unequal to itself, so EXPECT_EQ could not confirm an expected NaN.
            if (std::isnan(c.interior[i - 1]))
                EXPECT_TRUE(std::isnan(cut[i]));
            else
                EXPECT_EQ(cut[i], c.interior[i - 1]) << "case with k " << c.k << ", cut " << i;
        }
    }
}

TEST(Quantiles, EmptyInputFramesNaN)
{
    // The entries start at 1, so the checks after the first call pass only if that call wrote the
    // infinities and the NaNs itself.
    double cut[5] = {1, 1, 1, 1, 1};
    ds_quantiles(nullptr, nullptr, 0, cut, 4, true);
    EXPECT_EQ(cut[0], -inf);
    EXPECT_TRUE(std::isnan(cut[1]) && std::isnan(cut[2]) && std::isnan(cut[3]));
    EXPECT_EQ(cut[4], inf);
    ds_sorted_quantiles(nullptr, nullptr, 0, cut, 4);
    EXPECT_TRUE(std::isnan(cut[2]));
    // With k = 0 or k = -3 there are no cuts to frame, and not even the infinite ends may be
    // written: the output must keep its 9.
    double untouched = 9;
    ds_quantiles(nullptr, nullptr, 0, &untouched, 0, false);
    ds_quantiles(nullptr, nullptr, 0, &untouched, -3, false);
    EXPECT_EQ(untouched, 9);
}

// Whole numbers spanning 8,191 are counted, spanning 8,192 selected; both
// must give what the expanded definition gives.
TEST(Quantiles, CountingAndSelectionAgree)
{
    for (int span : {8191, 8192}) {
        for (int64_t n : {int64_t(100), int64_t(20000)}) {
            // The seed depends only on the span and the size, so a failing combination fails again
            // with the same data.
            std::mt19937 rng(uint32_t(span + n));
            std::vector<double> values(static_cast<size_t>(n));
            std::vector<int32_t> weights(static_cast<size_t>(n));
            for (int64_t i = 0; i < n; ++i) {
                // The remainder is 0 .. span - 1, so the values lie in -100 .. -101 + span. The
                // cast to int comes before the subtraction because unsigned arithmetic would wrap
                // below zero.
                values[i] = double(int(rng() % uint32_t(span)) - 100);
                weights[i] = int32_t(rng() % 4);
            }
            // Placing both extremes by hand makes the span exact, for example -100 .. 8090 for
            // 8,191. Random draws, above all the 100 of the small size, could miss an end, and the
            // 8,192 case could then be counted instead of selected.
            values[0] = -100;
            values[1] = -100 + span - 1;
            // The int64_t start value sets the type accumulate sums in; a plain 0 would add up in
            // int.
            const int64_t total = std::accumulate(weights.begin(), weights.end(), int64_t(0));
            for (int k : {2, 4, 7}) {
                const auto cut = quantiles(values, weights, k, false);
                const auto unweighted = quantiles(values, {}, k, false);
                for (int i = 1; i < k; ++i) {
                    // Multiplying before dividing keeps the position exact in whole numbers,
                    // rounded down: for a total of 150 and k = 4, cut 3 is at 450 / 4 = 112. The
                    // product is 64-bit because total is.
                    EXPECT_EQ(cut[i], expanded_at(values, weights, i * total / k))
                        << "span " << span << " n " << n << " k " << k;
                    EXPECT_EQ(unweighted[i], expanded_at(values, {}, i * n / k));
                }
            }
        }
    }
}

// Parallel arrays: x[i] has weight w[i], in the order of the file's rows.
struct FixtureSet {
    std::vector<double> x;
    std::vector<int32_t> w;
};

// One row of the expected file. The first three fields form the key that rows are grouped by, and
// i is the index of the cut within the k + 1 results.
struct Expected {
    int set, k, averaged, i;
    double value;
};

// Splits on plain commas with no support for quoting, and an empty last field is dropped. If the
// file cannot be opened, the failure is recorded but the function goes on and returns no rows; the
// callers' assertions on the number of sets then end the test.
std::vector<std::vector<std::string>> read_csv(const std::string &path)
{
    std::ifstream in(path);
    EXPECT_TRUE(in.good()) << path;
    std::vector<std::vector<std::string>> rows;
    std::string line;
    std::getline(in, line);  // header
    while (std::getline(in, line)) {
        std::vector<std::string> fields;
        std::stringstream s(line);
        std::string f;
        while (std::getline(s, f, ','))
            fields.push_back(f);
        rows.push_back(fields);
    }
    return rows;
}

// Cut values computed by R as sort(rep(x, w))[floor(i W / k) + 1] in whole
// numbers, which R's quantile(type = 1) confirms (and the averaged median as
// median(rep(x, w))): fixtures/make_weighted_quantiles.R. Set 7 is 0 .. 99,
// set 8 has W = 300.
TEST(Quantiles, WeightedCutsMatchR)
{
    std::map<int, FixtureSet> sets;
    for (const auto &row : read_csv(std::string(OSTREL_TEST_SOURCE_DIR) + "/fixtures/weighted_quantiles_data.csv")) {
        FixtureSet &s = sets[std::stoi(row[0])];
        s.x.push_back(std::strtod(row[1].c_str(), nullptr));
        s.w.push_back(std::stoi(row[2]));
    }
    ASSERT_EQ(sets.size(), 8u);
    // Grouping by set, k and averaging means one call computes all cuts of a group, and each of
    // its rows is checked against that single result.
    std::map<std::tuple<int, int, int>, std::vector<Expected>> groups;
    for (const auto &row : read_csv(std::string(OSTREL_TEST_SOURCE_DIR) + "/fixtures/weighted_quantiles_expected.csv")) {
        const Expected e{std::stoi(row[0]), std::stoi(row[1]), std::stoi(row[2]), std::stoi(row[3]),
                         std::strtod(row[4].c_str(), nullptr)};
        groups[{e.set, e.k, e.averaged}].push_back(e);
    }
    ASSERT_GT(groups.size(), 30u);
    for (const auto &[key, rows] : groups) {
        const auto [set, k, averaged] = key;
        const FixtureSet &s = sets[set];
        SCOPED_TRACE("set " + std::to_string(set) + " k " + std::to_string(k) +
                     (averaged ? " averaged" : ""));
        const auto cut = quantiles(s.x, s.w, k, averaged != 0);
        for (const Expected &e : rows)
            EXPECT_EQ(cut[e.i], e.value) << "cut " << e.i;
        // ds_sorted_quantiles has no averaging argument, so only the plain cuts can be compared
        // below.
        if (averaged)
            continue;

        // The same cuts from the values sorted with their weights.
        std::vector<double> sorted = s.x;
        // The weights travel with their values as companions of the sort; sorting the values alone
        // would pair them with the wrong weights. Both are copies because other groups use the
        // same set again.
        std::vector<int32_t> weights = s.w;
        ds_sort(sorted.data(), weights.data(), int64_t(sorted.size()));
        std::vector<double> sorted_cut(size_t(k) + 1);
        ds_sorted_quantiles(sorted.data(), weights.data(), int64_t(sorted.size()), sorted_cut.data(), k);
        for (const Expected &e : rows)
            EXPECT_EQ(sorted_cut[e.i], e.value) << "sorted cut " << e.i;

        // Sets 5 and 7 have every weight 1: no weights at all must give the same.
        if (set == 5 || set == 7) {
            const auto plain = quantiles(s.x, {}, k, false);
            // The values are still in order from the sort above, so the same buffer serves with
            // null weights, and sorted_cut is simply overwritten.
            ds_sorted_quantiles(sorted.data(), nullptr, int64_t(sorted.size()), sorted_cut.data(), k);
            for (const Expected &e : rows) {
                EXPECT_EQ(plain[e.i], e.value);
                EXPECT_EQ(sorted_cut[e.i], e.value);
            }
        }
    }
}

// For each rank k the result must equal the fully sorted value, stand at v[k], and split the
// array: nothing greater before it, nothing smaller after it. An empty array gives NaN.
TEST(Select, QuickselectFindsEveryRank)
{
    for (int32_t n : {1, 2, 3, 10, 257}) {
        std::mt19937 rng{static_cast<uint32_t>(n)};
        std::vector<double> original(static_cast<size_t>(n));
        for (double &x : original)
            x = double(rng() % 20);  // plenty of ties
        std::vector<double> sorted = original;
        std::sort(sorted.begin(), sorted.end());
        for (int32_t k = 0; k < n; ++k) {
            // Each rank starts from the original order; reusing the array would hand later ranks
            // data that is already partly ordered.
            std::vector<double> v = original;
            const double x = ds_quickselect(k, v.data(), n);
            ASSERT_EQ(x, sorted[k]) << "n " << n << " k " << k;
            ASSERT_EQ(v[k], x);
            for (int32_t i = 0; i < n; ++i)
                ASSERT_TRUE(i < k ? v[i] <= x : v[i] >= x) << "n " << n << " k " << k << " i " << i;
            std::sort(v.begin(), v.end());
            ASSERT_EQ(v, sorted);  // a reordering, nothing lost
        }
    }
    EXPECT_TRUE(std::isnan(ds_quickselect(0, nullptr, 0)));
}

// The chosen element must cover position k: it occupies positions before .. before + w[index] - 1.
// With final weights 2, 0, 3 and k = 2 that is index 2 with before = 2, since 2 <= 2 < 5. An
// element of weight 0 covers no position and so cannot be the one reported.
TEST(Select, WeightedQuickselectReportsItsSpan)
{
    for (int64_t n : {1, 2, 3, 17, 500}) {
        std::mt19937 rng(uint32_t(n) * 3);
        std::vector<double> values(static_cast<size_t>(n));
        std::vector<int32_t> weights(static_cast<size_t>(n));
        for (int64_t i = 0; i < n; ++i) {
            values[i] = double(rng() % 50) / 4;
            weights[i] = int32_t(rng() % 4);  // zero weights included
        }
        // Guarantees a total of at least 1. With n = 1 a random weight of 0 would leave no
        // position to select.
        weights[0] = 1;
        const int64_t total = std::accumulate(weights.begin(), weights.end(), int64_t(0));
        // Tries about 37 ranks spread over the total: 740 gives a step of 20 and ranks 0, 20, ..
        // 720. A total below 74 gives step 1, so all its positions are tried.
        for (int64_t k = 0; k < total; k += std::max<int64_t>(1, total / 37)) {
            std::vector<double> v = values;
            std::vector<int32_t> w = weights;
            // Neither number can be a valid result, so a call that leaves one of them unset does
            // not pass unnoticed.
            int64_t index = -2, before = -2;
            const double x = ds_weighted_quickselect(k, v.data(), n, w.data(), total, &index, &before);
            ASSERT_EQ(x, expanded_at(values, weights, k)) << "n " << n << " k " << k;
            ASSERT_EQ(v[index], x);
            // Summed over w, not weights: the preceding weight refers to the order after the
            // selection, in which values and weights have moved together.
            ASSERT_EQ(before, std::accumulate(w.begin(), w.begin() + index, int64_t(0)));
            ASSERT_TRUE(before <= k && k < before + w[index]);
            for (int64_t i = 0; i < n; ++i)
                ASSERT_TRUE(i < index ? v[i] <= x : v[i] >= x);
        }
    }
}

TEST(Select, RanksOfManyPositionsAtOnce)
{
    std::mt19937 rng(5);
    std::vector<double> values(3000);
    std::vector<int32_t> weights(3000);
    for (size_t i = 0; i < values.size(); ++i) {
        values[i] = double(rng() % 100000) / 7;
        weights[i] = int32_t(rng() % 3);
    }
    const int64_t total = std::accumulate(weights.begin(), weights.end(), int64_t(0));
    // Repeated positions (0 and 7), neighbours (7 and 8, 1500 and 1501) and both ends, so that one
    // value may have to fill several outputs and small gaps are split correctly.
    const std::vector<int64_t> positions = {0, 0, 1, 7, 7, 8, 100, 1500, 1501, 2998, total - 1};
    for (bool concurrent : {false, true}) {
        for (bool weighted : {false, true}) {
            std::vector<double> v = values;
            std::vector<int32_t> w = weights;
            // The values are not negative, so an output left at -1 cannot match the reference.
            std::vector<double> out(positions.size(), -1);
            // The positions are handed over raised by this offset, and the call subtracts it
            // again: 12 means position 7. A non-zero base shows that it is taken into account.
            const int64_t base = 5;
            std::vector<int64_t> shifted;
            for (int64_t p : positions)
                shifted.push_back(std::min(p, weighted ? total - 1 : int64_t(v.size()) - 1) + base);
            // Clamping can break the ascending order: without weights, a total below 2,999 makes
            // the last entry smaller than the 2998 before it.
            std::sort(shifted.begin(), shifted.end());
            ds_select_ranks(v.data(), int64_t(v.size()), weighted ? w.data() : nullptr,
                            weighted ? total : int64_t(v.size()), out.data(), shifted.data(),
                            int64_t(shifted.size()), base, concurrent);
            for (size_t i = 0; i < shifted.size(); ++i)
                EXPECT_EQ(out[i], expanded_at(values, weighted ? weights : std::vector<int32_t>{},
                                              shifted[i] - base))
                    << "position " << shifted[i] << (weighted ? " weighted" : "");
        }
    }
}

// From 2^20 values on, concurrent selection brackets the positions with a
// sample; a sample that misjudges them (the last case puts outliers exactly
// where a stride sample looks) must fall back and still be right. Under a
// sanitizer only that last case runs: it takes both ways.
TEST(Select, ManyValuesThroughTheSample)
{
    const int64_t n = (1 << 20) + 3;
    // 1,048,579 / 16,384 is 64 in whole numbers, so the last kind of data has an outlier at each
    // index divisible by 64. These are 16,385 values near 1e9, while the rest stay within -1000 ..
    // 1000; a sample taken at that stride would see outliers alone.
    const int64_t stride = n / (1 << 14);
    std::mt19937_64 rng(17);
    std::uniform_real_distribution<double> uniform(-1e3, 1e3);
    for (int kind = ds_test_under_sanitizer ? 2 : 0; kind < 3; ++kind) {
        std::vector<double> values(static_cast<size_t>(n));
        std::vector<int32_t> weights(static_cast<size_t>(n));
        for (int64_t i = 0; i < n; ++i) {
            const double u = uniform(rng);
            // Kind 0 is spread evenly. Kind 1 has only a handful of distinct values and thus huge
            // ties; the added 0.5 keeps them from being whole numbers, which would be counted
            // rather than selected. Kind 2 mixes in the outliers.
            values[i] = kind == 0 ? u : kind == 1 ? std::round(u / 400) + 0.5 : (i % stride == 0 ? 1e9 - double(i) : u);
            weights[i] = int32_t(rng() % 3);
        }
        // The reference: sorted (value, weight) pairs and their running weight.
        std::vector<std::pair<double, int32_t>> pairs(static_cast<size_t>(n));
        // Pairs sort by value and then by weight. The order within a tie does not matter here, as
        // only the value at a position is read.
        for (int64_t i = 0; i < n; ++i)
            pairs[i] = {values[i], weights[i]};
        std::sort(pairs.begin(), pairs.end());
        std::vector<int64_t> running(static_cast<size_t>(n));
        int64_t total = 0;
        for (int64_t i = 0; i < n; ++i)
            running[i] = total += pairs[i].second;
        // Finds the first running sum greater than p. Weights 2, 0, 3 have running sums 2, 2, 5:
        // position 1 falls on the first value, position 2 on the third, and the weight of 0 is
        // passed over. It needs no expanded copy of a million values, but p must be below the
        // total.
        auto weighted_at = [&](int64_t p) {
            return pairs[std::upper_bound(running.begin(), running.end(), p) - running.begin()].first;
        };
        for (int k : {4, 100}) {
            SCOPED_TRACE("kind " + std::to_string(kind) + " k " + std::to_string(k));
            const auto cut = quantiles(values, weights, k, false);
            const auto plain = quantiles(values, {}, k, false);
            for (int i = 1; i < k; ++i) {
                EXPECT_EQ(cut[i], weighted_at(i * total / k)) << i;
                EXPECT_EQ(plain[i], pairs[size_t(i * n / k)].first) << i;
            }
        }
    }
}

// The range is accepted when max - min is less than the limit: 0 and 9 pass with limit 10, 0 and
// 10 do not. Empty input, a fraction, NaN and a value outside int32_t are refused as well.
TEST(IntegerRange, Cases)
{
    using util_test::nan;
    const struct {
        std::vector<double> values;
        int64_t limit;
        bool ok;
        int32_t min, max;
    } cases[] = {
        {{}, 10, false, 0, 0},
        {{3, 1, 2}, 10, true, 1, 3},
        {{3, 1, 2.5}, 10, false, 0, 0},
        {{3, nan}, 10, false, 0, 0},
        {{0, 9}, 10, true, 0, 9},
        {{0, 10}, 10, false, 0, 0},
        {{-2147483648.0, -2147483647.0}, 10, true, INT32_MIN, INT32_MIN + 1},
        {{2147483648.0}, 10, false, 0, 0},
        {{-0.0, 0.0}, 10, true, 0, 0},
    };
    for (const auto &c : cases) {
        int32_t lo = 77, hi = 77;
        EXPECT_EQ(ds_integer_range(c.values.data(), int64_t(c.values.size()), c.limit, &lo, &hi), c.ok);
        // After a refusal the contents of lo and hi are not checked, so the zeros in those cases
        // are mere fillers.
        if (c.ok) {
            EXPECT_EQ(lo, c.min);
            EXPECT_EQ(hi, c.max);
        }
    }
    // The parallel test applies the limit per chunk only.
    std::vector<double> values(100000);
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = double(i / 5000);  // spans 20, each chunk less than 10
    int32_t lo, hi;
    // The same data gives two answers: 19 - 0 is not below 10 for the whole array, yet each chunk
    // passes by itself. The parallel call must still return the minimum and maximum over all
    // chunks, 0 and 19.
    EXPECT_FALSE(ds_integer_range(values.data(), int64_t(values.size()), 10, &lo, &hi));
    EXPECT_TRUE(ds_integer_range_parallel(values.data(), int64_t(values.size()), 10, &lo, &hi));
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 19);
    // A single fraction deep inside the array must make the whole parallel call fail, whatever the
    // other chunks report.
    values[77777] = 0.5;
    EXPECT_FALSE(ds_integer_range_parallel(values.data(), int64_t(values.size()), 10, &lo, &hi));
}

// ---- Q-Q plot points ------------------------------------------------------

struct QQSet {
    // The data file has a weight in each row even for unweighted sets; this flag decides whether
    // the weights are passed or replaced by a null pointer.
    bool weighted = false;
    std::vector<double> values;
    std::vector<int32_t> weights;
    std::vector<double> x, y;  // expected points
};

std::string fixture(const char *name)
{
    std::string path = OSTREL_TEST_SOURCE_DIR;
    path += "/fixtures/";
    path += name;
    return path;
}

// Points computed by R from rep(x, w), its weighted quantile positions and
// qnorm: fixtures/make_qq_points.R. Sets 3 and 4 have total weight 100 and
// 101, set 6 a negative weight, set 7 a single value, sets 8 and 9 are 100
// and 101 unweighted values.
TEST(QQPoints, MatchR)
{
    std::map<int, QQSet> sets;
    for (const auto &row : read_csv(fixture("qq_points_data.csv"))) {
        QQSet &s = sets[std::stoi(row[0])];
        s.weighted = row[1] == "1";
        s.values.push_back(std::strtod(row[2].c_str(), nullptr));
        s.weights.push_back(std::stoi(row[3]));
    }
    for (const auto &row : read_csv(fixture("qq_points_expected.csv"))) {
        QQSet &s = sets[std::stoi(row[0])];
        // The point number in the file must equal the count read so far for its set, so a missing,
        // repeated or misplaced row stops the test before points are compared with the wrong
        // partners.
        ASSERT_EQ(size_t(std::stoi(row[1])), s.x.size());
        s.x.push_back(std::strtod(row[2].c_str(), nullptr));
        s.y.push_back(std::strtod(row[3].c_str(), nullptr));
    }
    ASSERT_EQ(sets.size(), 9u);
    // The number of points stops at 100: the total weight of 101 in set 4 and the 101 values of
    // set 9 still give 100 points.
    const std::map<int, int64_t> counts = {{1, 7}, {2, 7}, {3, 100}, {4, 100}, {5, 100},
                                           {6, 100}, {7, 1}, {8, 100}, {9, 100}};
    for (const auto &[id, s] : sets) {
        SCOPED_TRACE("set " + std::to_string(id));
        // The -99 filling makes it visible if x is written beyond the returned number of points.
        std::vector<double> x(ds_qq_max_points, -99), y(ds_qq_max_points, -99);
        const int64_t n = ds_qq_points(s.values.data(), s.weighted ? s.weights.data() : nullptr,
                                       int64_t(s.values.size()), x.data(), y.data());
        ASSERT_EQ(n, counts.at(id));
        // This has to end the test on a mismatch, since the loop below indexes the expected points
        // up to n.
        ASSERT_EQ(size_t(n), s.y.size());
        for (int64_t i = 0; i < n; ++i) {
            // x goes through a computed normal quantile, so tiny differences from R's qnorm are
            // allowed, unlike for y.
            EXPECT_NEAR(x[i], s.x[i], 1e-14) << "point " << i;
            EXPECT_EQ(y[i], s.y[i]) << "point " << i;  // values are copied, never computed
        }
        for (int64_t i = n; i < ds_qq_max_points; ++i)
            EXPECT_EQ(x[i], -99) << "written past the points at " << i;

        // Without room for x the same values.
        std::vector<double> y_only(ds_qq_max_points);
        EXPECT_EQ(ds_qq_points(s.values.data(), s.weighted ? s.weights.data() : nullptr,
                               int64_t(s.values.size()), nullptr, y_only.data()),
                  n);
        EXPECT_TRUE(std::equal(y_only.begin(), y_only.begin() + n, y.begin()));
    }
}

// Without any positive weight there is no point to draw, and the returned count must be 0. That
// holds for an empty array, for weights that are all 0, and for a 0 beside a negative weight.
TEST(QQPoints, NothingToPlot)
{
    const struct {
        const char *name;
        std::vector<double> values;
        std::vector<int32_t> weights;
    } cases[] = {
        {"no values", {}, {}},
        {"every weight 0", {1, 2, 3}, {0, 0, 0}},
        {"weights 0 and negative", {1, 2}, {0, -4}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        double x[ds_qq_max_points], y[ds_qq_max_points];
        EXPECT_EQ(ds_qq_points(c.values.data(), c.weights.empty() ? nullptr : c.weights.data(),
                               int64_t(c.values.size()), x, y),
                  0);
    }
}

}  // namespace
