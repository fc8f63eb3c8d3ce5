// Percentiles found within brackets chosen from a strided sample, against
// the sorted values: the bracket judged right gives the exact value, and a
// sample the values defeat is reported, never answered.

#include "pivot/DSPercentileBrackets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace {

struct BracketCase
{
    const char *what;
    int64_t records;
    int64_t groups;
    int percent;
    // Called more than once for the same record, for the sorted reference, the sample and the
    // tally, so it must depend on the index alone.
    std::function<double(int64_t)> value;
    // What finish must return: true when every group's result can be relied on, false when the
    // sample misled the brackets.
    bool judged;
};

// The percentile of ascending values as the aggregation defines it: the
// median averages the middle two of an even count, other percentiles take
// position floor(n p / 100).
double sortedPercentile(const std::vector<double> &sorted, int percent)
{
    const int64_t n = int64_t(sorted.size());
    if (n == 0)
        return NAN;
    // Equal middle values are returned as they are; otherwise each is halved before adding, so
    // that two large values cannot overflow.
    if (percent == 50 && n % 2 == 0) {
        const double a = sorted[size_t(n / 2 - 1)], b = sorted[size_t(n / 2)];
        return a == b ? a : 0.5 * a + 0.5 * b;
    }
    if (percent == 50)
        return sorted[size_t(n / 2)];
    // The product is rounded as a double before it is cut to an integer, so n = 100 and p = 29
    // give 28. The percentage must stay below 100, or the position would equal n.
    return sorted[size_t(int64_t(double(n) * (double(percent) / 100)))];
}

TEST(DSPercentileBrackets, ExactWhereTheSampleJudgesRightAndSaysSoWhereItDoesNot)
{
    // With 2 or 4 groups, every multiple of 8 falls into group 0, so the other groups get no
    // sample and must still come out exact. With 3 or 5 groups, all of them are sampled.
    constexpr int64_t step = 8;
    const auto hashed = [](int64_t i, int64_t m) { return double((uint64_t(i) * 2654435761u) % uint64_t(m)); };
    const BracketCase cases[] = {
        {"spread values, even groups", 400000, 4, 50, [&](int64_t i) { return hashed(i, 1000003) / 7; }, true},
        {"an odd count", 400001, 1, 50, [&](int64_t i) { return hashed(i, 1000003); }, true},
        {"few distinct values land on the bracket's ends", 400000, 3, 50, [&](int64_t i) { return hashed(i, 5); },
         true},
        {"one repeated value", 300000, 2, 50, [](int64_t) { return 4.25; }, true},
        {"a low percentile", 400000, 5, 1, [&](int64_t i) { return hashed(i, 100003) - 5e4; }, true},
        {"a high percentile", 400000, 5, 99, [&](int64_t i) { return hashed(i, 100003); }, true},
        {"infinities", 200000, 2, 50, [&](int64_t i) { return i % 3 ? INFINITY : -INFINITY; }, true},
        {"a group too small to sample keeps all its values", 1000, 2, 75, [&](int64_t i) { return hashed(i, 97); },
         true},
        {"large values where the sample looks", 400000, 2, 50,
         [&](int64_t i) { return i % step == 0 ? 1e9 + double(i) : hashed(i, 1000); }, false},
    };
    for (const BracketCase &c : cases) {
        const auto groupOf = [&](int64_t i) { return int32_t(i % c.groups); };
        std::vector<std::vector<double>> samples(size_t(c.groups)), values(size_t(c.groups));
        for (int64_t i = 0; i < c.records; ++i) {
            values[size_t(groupOf(i))].push_back(c.value(i));
            if (i % step == 0)
                samples[size_t(groupOf(i))].push_back(c.value(i));
        }
        DSPercentileBrackets brackets(c.groups, c.percent);
        // The order matters: brackets are chosen from the samples first, then tallies are made
        // from them, filled with every record, and handed to finish together.
        brackets.chooseBrackets(samples);
        // Two chunks of records, as two threads would tally them.
        std::vector<DSPercentileBrackets::Tally> tallies(2, DSPercentileBrackets::Tally(brackets));
        // i * 2 / records is 0 for the first half of the records and 1 for the second, so most
        // groups have values in both tallies to be combined.
        for (int64_t i = 0; i < c.records; ++i)
            tallies[size_t(i * 2 / c.records)].add(groupOf(i), c.value(i));
        std::vector<double> results(size_t(c.groups));
        ASSERT_EQ(brackets.finish(tallies, results.data()), c.judged) << c.what;
        // When the sample misled the brackets there are no results to compare; the false return is
        // the whole expectation.
        if (!c.judged)
            continue;
        for (int64_t g = 0; g < c.groups; ++g) {
            std::vector<double> &sorted = values[size_t(g)];
            std::sort(sorted.begin(), sorted.end());
            EXPECT_EQ(results[size_t(g)], sortedPercentile(sorted, c.percent)) << c.what << ", group " << g;
        }
    }
}

// Both samples are empty, yet the groups differ: group 0 never receives a value, while group 1
// receives a single one in the tally.
TEST(DSPercentileBrackets, AGroupWithoutValuesHasNoPercentile)
{
    DSPercentileBrackets brackets(2, 50);
    std::vector<std::vector<double>> samples(2);
    brackets.chooseBrackets(samples);
    std::vector<DSPercentileBrackets::Tally> tallies(1, DSPercentileBrackets::Tally(brackets));
    tallies[0].add(1, 3);
    // Starting from 0 shows that finish writes NaN for the empty group and does not merely leave
    // its slot alone.
    double results[2] = {0, 0};
    ASSERT_TRUE(brackets.finish(tallies, results));
    EXPECT_TRUE(std::isnan(results[0]));
    EXPECT_EQ(results[1], 3);
}

} // namespace
