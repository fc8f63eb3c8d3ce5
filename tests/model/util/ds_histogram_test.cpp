#include "model/util/ds_distribution.h"
#include "model/util/ds_histogram.h"
#include "model/util/ds_row_weight.h"
#include "util_test_values.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace {

using util_test::nan;
using util_test::inf;

TEST(Histogram, BinsAtTheEdges)
{
    // minimum 0, width 0.1, 3 bins: 0.3 (at the maximum) goes to the last bin;
    // 0.29999999999 computes to 2.9999999999 and the 1e-10 term makes it 3,
    // clamped to bin 2 as well; 0.1 * 3 is 0.30000000000000004.
    const double values[] = {0.0, 0.05, 0.1, 0.2, 0.3, 0.29999999999, 0.7, -0.5, nan};
    const int32_t weights[] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    int64_t counts[3] = {-1, -1, -1};
    ds_histogram_parallel(values, weights, 9, nullptr, 0, counts, 0.0, 0.3, 0.1, 3);
    EXPECT_EQ(counts[0], 1 + 2);
    EXPECT_EQ(counts[1], 3);
    EXPECT_EQ(counts[2], 4 + 5 + 6 + 7);

    // 2.9999999999 bins lands in bin 3 of 5.
    const double near[] = {2.9999999999, 2.99999};
    int64_t five[5];
    ds_histogram_parallel(near, nullptr, 2, nullptr, 0, five, 0.0, 5.0, 1.0, 5);
    EXPECT_EQ(five[3], 1);
    EXPECT_EQ(five[2], 1);

    // Less than a width below the minimum truncates into the first bin; a
    // width or more below, minus infinity or NaN, is not counted; plus
    // infinity goes to the last bin.
    const double outside[] = {-0.05, -0.0999, -0.15, -inf, inf, 1e300, nan};
    int64_t three[3];
    ds_histogram_parallel(outside, nullptr, 7, nullptr, 0, three, 0.0, 0.3, 0.1, 3);
    EXPECT_EQ(three[0], 2);
    EXPECT_EQ(three[1], 0);
    EXPECT_EQ(three[2], 2);
}

TEST(Histogram, MasksAndWeights)
{
    const double values[] = {0.5, 1.5, 2.5, 3.5, 4.5, 5.5, 6.5, 7.5, 8.5, 9.5};
    const int32_t weights[] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    const uint8_t mask[] = {0b10101010, 0b00000010};       // rows 1, 3, 5, 7, 9
    int64_t counts[10];
    ds_histogram_parallel(values, weights, 10, mask, 2, counts, 0, 10, 1, 10);
    for (int b = 0; b < 10; ++b)
        EXPECT_EQ(counts[b], b % 2) << b;
    ds_histogram_parallel(values, nullptr, 10, mask, 0, counts, 0, 10, 1, 10);
    for (int b = 0; b < 10; ++b)
        EXPECT_EQ(counts[b], 0);
    // A mask shorter than the rows admits none past its end.
    ds_histogram_parallel(values, nullptr, 10, mask, 1, counts, 0, 10, 1, 10);
    EXPECT_EQ(counts[9], 0);
    EXPECT_EQ(counts[7], 1);
}

// The parallel histogram must count what the serial one counts.
TEST(Histogram, ParallelEqualsSerial)
{
    const int64_t n = 200001;
    std::mt19937 rng(9);
    std::vector<double> values(n), zeros(n, 0.0);
    std::vector<int32_t> weights(n);
    std::vector<uint8_t> mask((n + 7) / 8);
    for (int64_t i = 0; i < n; ++i) {
        values[i] = double(rng() % 100000) / 997;
        weights[i] = int32_t(rng() % 5);
    }
    for (auto &m : mask)
        m = uint8_t(rng());
    std::vector<int64_t> parallel(37), serial(37);
    ds_histogram_parallel(values.data(), weights.data(), n, mask.data(), int64_t(mask.size()),
                          parallel.data(), 0, 101, 2.75, 37);
    ds_histogram_differences(values.data(), zeros.data(), weights.data(), n, mask.data(),
                             int64_t(mask.size()), 0, 101, 2.75, serial.data(), 37);
    EXPECT_EQ(parallel, serial);
}

TEST(Histogram, DifferencesCountAMinusB)
{
    const double a[] = {5, 7, 3, 10};
    const double b[] = {4, 4, 4, 0};
    int64_t counts[4];
    ds_histogram_differences(a, b, nullptr, 4, nullptr, 0, -2, 2, 1, counts, 4);
    // a - b = 1, 3, -1, 10: bins 3, 3 (clamped), 1, 3 (clamped)
    EXPECT_EQ(counts[0], 0);
    EXPECT_EQ(counts[1], 1);
    EXPECT_EQ(counts[2], 0);
    EXPECT_EQ(counts[3], 3);
}

TEST(Histogram, ByGroupIndex)
{
    const double values[] = {0.0, 0.5, 1.0, 0.99, 0.25, 0.75, 0.3, -1.0};
    const int32_t groups[] = {0, 0, 0, 1, 1, 2, -1, 1};
    const int32_t weights[] = {1, 2, 3, 4, 5, 6, 7, 8};
    int64_t counts[2 * 4];
    // width 0.25 over [0, 1]: 4 bins a group; group 2 and -1 are skipped, and
    // -1.0 lies below the minimum.
    ds_histogram_by_index(values, weights, 8, nullptr, 0, counts, 0, 1, 0.25, 4, groups, 2);
    const int64_t expected[] = {1, 0, 2, 3, 0, 5, 0, 4};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(counts[i], expected[i]) << i;

    // A value just below the maximum whose bin rounds to 4 stays in its group.
    const double edge[] = {0.9999999999999999};
    const int32_t one_group[] = {0};
    ds_histogram_by_index(edge, nullptr, 1, nullptr, 0, counts, 0, 1, 1.0 / 3.0 * 0.75, 4, one_group, 2);
    EXPECT_EQ(counts[3], 1);
    EXPECT_EQ(counts[4], 0);
}

TEST(Histogram, IndexByIntegerCutoffs)
{
    const int32_t cuts[] = {10, 20};
    const int32_t values[] = {9, 10, 19, 20, INT32_MIN, INT32_MAX, 15};
    const uint8_t mask[] = {0b00111111};  // row 6 masked out
    int32_t index[7];
    ds_index_by_int_cutoffs(values, index, 7, mask, 1, cuts, 2);
    const int32_t expected[] = {0, 1, 1, 2, 0, 2, 3};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(index[i], expected[i]) << i;
}

TEST(Histogram, IndexByDoubleCutoffs)
{
    // A cut as a partition makes it: the number its label prints.
    const double cuts[] = {0.3, 1.0};
    const double values[] = {0.3, 0.29, 0.5, 1.0, 2.0, nan, 0.2, std::nextafter(0.3, 0.0)};
    const uint8_t mask[] = {0b10111111};
    int32_t index[8];
    ds_index_by_double_cutoffs(values, index, 8, mask, 1, cuts, 2);
    // 0.3 starts its bin; a value a hair below it (0.29999999999999993) is
    // below it, as in every package that compares it with 0.3; row 6 is
    // outside the mask.
    const int32_t expected[] = {1, 0, 1, 2, 2, 3, 3, 0};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(index[i], expected[i]) << i;
}

// Against upper_bound, the search the index is defined by: a few cut values
// (counted), many (searched), ties with the cuts, infinities, NaN rows, and
// cut lists a count cannot follow (a NaN cut, a descending pair).
TEST(Histogram, IndexByCutoffsIsTheUpperBound)
{
    std::vector<double> values;
    for (int i = -300; i <= 300; ++i)
        values.push_back(i / 16.0);
    values.insert(values.end(), {inf, -inf, nan, 0.25, -0.0});
    std::vector<double> many;
    for (int i = -20; i <= 20; i += 2)
        many.push_back(i / 2.0);
    const std::vector<std::vector<double>> cutLists = {
        {}, {0.0}, {-1, 0.25, 0.25, 3}, {-15, -2, -1, 0, 1, 2, 3, 4, 5, 15}, many, {1, nan, 2}, {2, 1, 3}};
    const std::vector<int32_t> ints = {-5, -1, 0, 1, 2, 3, 7, 100, INT32_MIN, INT32_MAX};
    const std::vector<std::vector<int32_t>> intCuts = {{}, {0}, {-1, 2, 2, 7}, {7, 1}};
    for (const std::vector<double> &cuts : cutLists) {
        std::vector<int32_t> index(values.size());
        ds_index_by_double_cutoffs(values.data(), index.data(), int64_t(values.size()), nullptr, 0, cuts.data(),
                                   int64_t(cuts.size()));
        for (size_t i = 0; i < values.size(); ++i) {
            const int32_t expected = std::isnan(values[i])
                                         ? int32_t(cuts.size() + 1)
                                         : int32_t(std::upper_bound(cuts.begin(), cuts.end(), values[i]) - cuts.begin());
            EXPECT_EQ(index[i], expected) << cuts.size() << " cuts, value " << values[i];
        }
    }
    for (const std::vector<int32_t> &cuts : intCuts) {
        std::vector<int32_t> index(ints.size());
        ds_index_by_int_cutoffs(ints.data(), index.data(), int64_t(ints.size()), nullptr, 0, cuts.data(),
                                int64_t(cuts.size()));
        for (size_t i = 0; i < ints.size(); ++i)
            EXPECT_EQ(index[i], int32_t(std::upper_bound(cuts.begin(), cuts.end(), ints[i]) - cuts.begin()))
                << cuts.size() << " cuts, value " << ints[i];
    }
}

TEST(RowWeight, Cases)
{
    const int32_t weights[] = {4, 0, 7};
    EXPECT_EQ(ds_row_weight(0, weights, 3), 4);
    EXPECT_EQ(ds_row_weight(1, weights, 3), 0);
    EXPECT_EQ(ds_row_weight(3, weights, 3), 1);
    EXPECT_EQ(ds_row_weight(2, nullptr, 3), 1);
    const uint8_t mask[] = {0b00000101};
    EXPECT_TRUE(ds_row_admitted(nullptr, 0, 5));
    EXPECT_TRUE(ds_row_admitted(mask, 1, 2));
    EXPECT_FALSE(ds_row_admitted(mask, 1, 1));
    EXPECT_FALSE(ds_row_admitted(mask, 0, 0));
    EXPECT_FALSE(ds_row_admitted(mask, 1, 8));
}

TEST(Distribution, Helpers)
{
    EXPECT_EQ(ds_logistic_cdf(0), 0.5);
    EXPECT_EQ(ds_logistic_pdf(0), 0.25);
    EXPECT_EQ(ds_normal_cdf(0), 0.5);
    EXPECT_EQ(ds_normal_pdf(0), 0.3989422804014326);
    EXPECT_NEAR(ds_normal_cdf(1.959963984540054), 0.975, 1e-15);
    EXPECT_NEAR(ds_normal_cdf(-8), 6.22096057427178e-16, 1e-28);
    EXPECT_NEAR(ds_logistic_cdf(2), 0.8807970779778823, 1e-15);
}

}  // namespace
