// The Kruskal-Wallis, Friedman and two-sample Kolmogorov-Smirnov statistics
// against R (fixtures/make_rank_tests.R) and the hand-worked small cases.
#include "fixture_lines.h"
#include "platform/sterna/sterna.h"
#include "model/util/ds_rank_tests.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <set>
#include <vector>

namespace {

// One fixture line: statistic;df;codes;values.
struct FixtureLine
{
    // The value R gives: Kruskal-Wallis H, Friedman's F, or the two-sample Kolmogorov-Smirnov
    // statistic, depending on the fixture. It may be infinite or NaN in the Friedman lines, where
    // it is then not compared.
    double statistic;
    // For Friedman lines this is the second degrees of freedom; the first follows from the number
    // of columns.
    int64_t df;
    // The group of each value, except in Friedman lines, where only the first code is read and
    // gives the number of columns.
    std::vector<int32_t> codes;
    std::vector<double> values;
};

// Fields are taken by position with at(), and std::stod and std::stoll throw on text that is no
// number, so a malformed line stops the test instead of being skipped.
std::vector<FixtureLine> readFixture(const char *name)
{
    std::vector<FixtureLine> lines;
    for (const auto &f : ds_fixture_lines(name))
        lines.push_back({std::stod(f.at(0)), std::stoll(f.at(1)), ds_fixture_list<int32_t>(f.at(2)),
                         ds_fixture_list<double>(f.at(3))});
    return lines;
}

// The entries repeated by their weights, as R sees weighted rows.
struct Expanded
{
    std::vector<double> values;
    std::vector<int32_t> groups;
};

// Writes each entry as many times as its weight, keeping the order: values {1, 2}, groups {0, 1}
// and weights {2, 1} give {1, 1, 2} and {0, 0, 1}. A weight of 0 or below adds nothing.
Expanded expand(const std::vector<double> &values, const std::vector<int32_t> &groups,
                const std::vector<int32_t> &weights)
{
    Expanded out;
    for (size_t i = 0; i < values.size(); ++i)
        for (int32_t r = 0; r < weights[i]; ++r) {
            out.values.push_back(values[i]);
            out.groups.push_back(groups[i]);
        }
    return out;
}

TEST(ds_rank_tests, KruskalWallisWorkedCases)
{
    const std::vector<double> x = {1, 2, 3, 4, 5, 6};
    const std::vector<int32_t> g = {0, 0, 0, 1, 1, 1};
    const std::vector<int32_t> twos(6, 2);
    int64_t df = -1;
    // The rank sums are 6 and 15, so H = 12 / (6 * 7) * (36 / 3 + 225 / 3) - 3 * 7 = 3.857.
    EXPECT_NEAR(ds_kruskal_wallis(x.data(), g.data(), nullptr, 6, 2, &df), 3.857142857, 1e-9);
    EXPECT_EQ(df, 1);
    // Doubling each row is not neutral, because it makes ties. The midranks 1.5, 3.5, ..., 11.5
    // sum to 21 and 57, giving 8.3077, and the tie correction 1 - 36 / 1716 raises that to 8.4857.
    EXPECT_NEAR(ds_kruskal_wallis(x.data(), g.data(), twos.data(), 6, 2, &df), 8.485714286, 1e-9);
    // An empty third group does not count in df.
    EXPECT_NEAR(ds_kruskal_wallis(x.data(), g.data(), nullptr, 6, 3, &df), 3.857142857, 1e-9);
    EXPECT_EQ(df, 1);

    // With all values tied, both H before the correction and the tie correction are 0, and 0 / 0
    // is NaN. Only the first four codes of g belong to these entries.
    const std::vector<double> tied = {7, 7, 7, 7};
    EXPECT_TRUE(std::isnan(ds_kruskal_wallis(tied.data(), g.data(), nullptr, 4, 2, &df)));
    df = -1;
    EXPECT_TRUE(std::isnan(ds_kruskal_wallis(nullptr, nullptr, nullptr, 0, 2, &df)));
    EXPECT_EQ(df, -1) << "no entry: df untouched";
}

TEST(ds_rank_tests, KruskalWallisEqualsR)
{
    const std::vector<FixtureLine> lines = readFixture("kruskal_wallis.txt");
    // Without a lower bound on the lines, an empty or truncated fixture would let the loop pass
    // having compared almost nothing.
    ASSERT_GT(lines.size(), 150u);
    for (const FixtureLine &c : lines) {
        int64_t df = -1;
        // Six groups are passed whatever codes the line holds. Groups without entries change
        // neither H nor df, as the worked case with an empty third group shows.
        const double h = ds_kruskal_wallis(c.values.data(), c.codes.data(), nullptr, int64_t(c.values.size()), 6, &df);
        // The 1 + makes the tolerance absolute near 0 and relative for large statistics.
        EXPECT_NEAR(h, c.statistic, 1e-9 * (1 + c.statistic));
        EXPECT_EQ(df, c.df);
    }
}

TEST(ds_rank_tests, WeightedKruskalWallisEqualsRepeatedRows)
{
    const std::vector<FixtureLine> lines = readFixture("kruskal_wallis.txt");
    for (size_t l = 0; l < 40 && l < lines.size(); ++l) {
        const FixtureLine &c = lines[l];
        std::vector<int32_t> weights;
        for (size_t i = 0; i < c.values.size(); ++i)
            weights.push_back(int32_t(1 + (i * 7 + l) % 4));
        const Expanded e = expand(c.values, c.codes, weights);
        const double weighted =
            ds_kruskal_wallis(c.values.data(), c.codes.data(), weights.data(), int64_t(c.values.size()), 6, nullptr);
        const double repeated =
            ds_kruskal_wallis(e.values.data(), e.groups.data(), nullptr, int64_t(e.values.size()), 6, nullptr);
        EXPECT_NEAR(weighted, repeated, 1e-9 * (1 + repeated));
    }
}

TEST(ds_rank_tests, FriedmanEqualsRInItsFForm)
{
    const std::vector<FixtureLine> lines = readFixture("friedman.txt");
    ASSERT_EQ(lines.size(), 200u);
    for (const FixtureLine &c : lines) {
        const int64_t k = c.codes[0];
        const auto columns = ds_fixture_columns(c.values, k);
        // The pointers borrow from columns, which has to stay alive and unchanged until the call
        // below is done.
        std::vector<const double *> pointers;
        for (const auto &column : columns)
            pointers.push_back(column.data());
        int64_t df1 = -1, df2 = -1;
        const double f = ds_friedman(pointers.data(), k, int64_t(columns[0].size()), nullptr, 0, nullptr, 0, &df1, &df2);
        // Where the F form divides by 0, R's value is not finite and has no distance to measure;
        // the degrees of freedom are still compared.
        if (std::isfinite(c.statistic)) {
            EXPECT_NEAR(f, c.statistic, 1e-9 * (1 + std::fabs(c.statistic)));
        }
        EXPECT_EQ(df1, k - 1);
        EXPECT_EQ(df2, c.df);
    }
}

TEST(ds_rank_tests, FriedmanWorkedCasesAndMask)
{
    // The first column always larger: the statistic divides by 0.
    const std::vector<double> a = {5, 6, 7}, b = {1, 2, 3};
    const double *columns[] = {a.data(), b.data()};
    int64_t df1 = 0, df2 = 0;
    // The ranks sum to 6 and 3 over n = 3 rows, so the chi-square is 12 / 18 * 45 - 27 = 3. F = (n
    // - 1) * 3 / (n * (k - 1) - 3) = 6 / 0, which is infinite.
    EXPECT_TRUE(std::isinf(ds_friedman(columns, 2, 3, nullptr, 0, nullptr, 0, &df1, &df2)));
    EXPECT_EQ(df1, 1);
    EXPECT_EQ(df2, 2);
    df1 = -7;
    // A single column leaves nothing to compare: NaN, with df1 left as the caller set it.
    EXPECT_TRUE(std::isnan(ds_friedman(columns, 1, 3, nullptr, 0, nullptr, 0, &df1, nullptr)));
    EXPECT_EQ(df1, -7);

    // A weight of 3 counts as three identical rows; a masked row not at all.
    const std::vector<double> x = {1, 4, 2, 9, 0}, y = {2, 3, 2, 1, 5}, z = {3, 3, 1, 0, 4};
    const std::vector<int32_t> weights = {1, 3, 1, 2, 1};
    const uint8_t mask[] = {0x0f};  // row 4 left out
    const std::vector<double> rx = {1, 4, 4, 4, 2, 9, 9}, ry = {2, 3, 3, 3, 2, 1, 1}, rz = {3, 3, 3, 3, 1, 0, 0};
    const double *weighted[] = {x.data(), y.data(), z.data()};
    const double *repeated[] = {rx.data(), ry.data(), rz.data()};
    // Only the weighted call gets df2, so the check below is about it. The weights of rows 0 to 3
    // sum to 7, hence (7 - 1) * (3 - 1) = 12; counting row 4 as well would give 14.
    EXPECT_NEAR(ds_friedman(weighted, 3, 5, mask, 1, weights.data(), 5, nullptr, &df2),
                ds_friedman(repeated, 3, 7, nullptr, 0, nullptr, 0, nullptr, nullptr), 1e-12);
    EXPECT_EQ(df2, 12);
}

TEST(ds_rank_tests, TwoSampleKolmogorovSmirnovEqualsR)
{
    for (const FixtureLine &c : readFixture("ks_two_sample.txt")) {
        const double t = ds_kolmogorov_smirnov_k_sample(c.values.data(), c.codes.data(), nullptr,
                                                        int64_t(c.values.size()), 2);
        // For two groups the k-sample statistic is the square of the one R reports, hence the
        // root.
        EXPECT_NEAR(std::sqrt(t), c.statistic, 1e-9);
    }
}

// The grouped walk over a column's sorted values against the general
// k-sample statistic of the same rows, one entry per row taking part: ties
// within and across groups and across the walk's chunks, frequency weights
// (0 and negative counting as none), a row mask, missing rows, rows out of
// every group, and 2 to 16 groups. The two sum the same integers in the same
// order, so they agree exactly.
TEST(ds_rank_tests, GroupedKolmogorovSmirnovEqualsTheKSampleOfItsRows)
{
    struct Case
    {
        int64_t rows;
        int64_t groups;
        int distinct;  // values drawn from this many levels: ties
        bool weighted;
        // When false, a mask is still passed, with the bit of every row set.
        bool masked;
    } const cases[] = {
        {10000, 2, 40, false, false}, {10000, 5, 7, true, true}, {20000, 16, 1000, true, false},
        {5000, 3, 2, false, true},    {777, 4, 100000, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.rows * 100 + c.groups);
        // The seed depends on the case alone, so each run sees the same data. Every draw advances
        // the state, so adding, removing or reordering draws below changes all the data after it.
        uint64_t state = uint64_t(c.rows * 31 + c.groups);
        const auto next = [&state] {
            state = state * 6364136223846793005ULL + 1442695040888963407ULL;
            // The low bits of a generator modulo 2^64 repeat after short periods, so only the
            // upper 31 bits are used.
            return state >> 33;
        };
        std::vector<double> values(size_t(c.rows));
        std::vector<int32_t> groups(size_t(c.rows)), weights(size_t(c.rows));
        std::vector<uint8_t> mask(size_t((c.rows + 7) / 8), 0), missing(size_t((c.rows + 7) / 8), 0);
        for (int64_t r = 0; r < c.rows; ++r) {
            // Multiples of 1/8 are exact in binary, so equal levels are exact ties: 7 levels give
            // 0, 0.125, ..., 0.75.
            values[size_t(r)] = double(next() % uint64_t(c.distinct)) / 8;
            // One row in 25 lies outside every group.
            groups[size_t(r)] = next() % 25 == 0 ? int32_t(c.groups) : int32_t(next() % uint64_t(c.groups));
            // From -1 to 3, so about two rows in five carry no weight.
            weights[size_t(r)] = int32_t(next() % 5) - 1;
            if (!c.masked || next() % 4 != 0)
                mask[size_t(r / 8)] |= uint8_t(1 << (r % 8));
            // The two bitmaps have opposite senses: a set bit here leaves the row out, while a set
            // bit in mask lets it in.
            if (next() % 30 == 0)
                missing[size_t(r / 8)] |= uint8_t(1 << (r % 8));
        }
        std::vector<int32_t> order(size_t(c.rows));
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) { return values[a] < values[b]; });
        // Sorted values and order cover all rows, including those masked out, missing or outside
        // the groups; the grouped walk has to pass over these itself.
        std::vector<double> sorted;
        for (int32_t r : order)
            sorted.push_back(values[size_t(r)]);
        const int32_t *w = c.weighted ? weights.data() : nullptr;

        std::vector<double> entries;
        std::vector<int32_t> entryGroups, entryWeights;
        for (int64_t r = 0; r < c.rows; ++r) {
            const bool admitted = (mask[size_t(r / 8)] >> (r % 8)) & 1;
            const bool absent = (missing[size_t(r / 8)] >> (r % 8)) & 1;
            // The reference gets only rows that take part, but keeps those of weight 0 or below,
            // so both functions have to ignore such weights.
            if (admitted && !absent && groups[size_t(r)] < c.groups) {
                entries.push_back(values[size_t(r)]);
                entryGroups.push_back(groups[size_t(r)]);
                entryWeights.push_back(w ? w[r] : 1);
            }
        }
        const double expected = ds_kolmogorov_smirnov_k_sample(entries.data(), entryGroups.data(),
                                                               entryWeights.data(), int64_t(entries.size()),
                                                               c.groups);
        // NaN never equals NaN, so a reference that is not finite is reported here rather than as
        // a puzzling mismatch below.
        ASSERT_TRUE(std::isfinite(expected));
        int64_t df = -1;
        EXPECT_EQ(ds_kolmogorov_smirnov_groups(sorted.data(), order.data(), c.rows, groups.data(), c.rows, c.groups,
                                               mask.data(), int64_t(mask.size()), missing.data(),
                                               int64_t(missing.size()), w, w ? c.rows : 0, &df),
                  expected);
        // One degree of freedom fewer than the groups holding weight.
        std::set<int32_t> weighed;
        for (size_t i = 0; i < entries.size(); ++i)
            if (entryWeights[i] > 0)
                weighed.insert(entryGroups[i]);
        EXPECT_EQ(df, int64_t(weighed.size()) - 1);
    }
}

}  // namespace
