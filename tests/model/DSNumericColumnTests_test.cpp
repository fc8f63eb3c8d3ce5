// The rank, distribution and variance tests of numeric columns, on stored
// columns of a table: against R (fixtures/make_column_tests.R, weighted rows
// repeated as R sees them) and the hand-worked cases.
#include "ColumnsTestSupport.h"
#include "../stats/fixture_lines.h"

#include "model/DSNumericPartition.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Runs column statistics on small tables and compares the statistic and its degrees of freedom
// with stored or hand-derived values. One test reads fixture lines into cases and picks the
// calculation by its name; the others build their columns through the fixture and pin down single
// rules. Kruskal-Wallis, Kolmogorov-Smirnov and one-way ANOVA come in two forms, groups taken from
// a covariate or one column per group, and the tests expect both to agree. Outputs are preset to
// values no calculation gives, which shows whether a call that returns NaN wrote to them.
// Frequency weights belong to the table, so once set they affect the calculations that follow.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// Each test gets its own table through the inherited fixture, so the columns and weights of one
// test do not reach the next.
class DSNumericColumnTestsTest : public ::testing::Test, public ColumnsFixture
{
protected:
    using Columns = DSNumericColumn::Columns;

    // Category columns holding the groups.
    DSNumericColumn *covariate(const std::vector<double> &groups, const QString &name)
    {
        // Without the category flag the groups would come from the column's partition into
        // intervals, not from its distinct values.
        DSNumericColumn *column = addColumn(groups, name);
        column->setTreat_as_categories(true);
        return column;
    }
    // Takes one weight per row and switches weighting on for the whole table. Nothing here
    // switches it off again, so tests run their unweighted checks first.
    void weigh(const std::vector<double> &weights)
    {
        DSColumn *column = addColumn(weights, QStringLiteral("w"));
        table()->setFrequency_weights_column(column);
        table()->setApply_frequency_weights(true);
    }
};

// One fixture line: test;statistic;df1;df2;k;values row by row;a;b;weights.
struct FixtureCase
{
    std::string test;
    // May be NaN or infinite; std::stod reads both from the text.
    double statistic;
    // For tests with a single df, df2 is read but not compared. For wilcoxon, df1 holds the count.
    qint64 df1, df2;
    // One inner vector per column, although the line lists the values row by row.
    std::vector<std::vector<double>> columns;
    // The groups of the two factors, each left empty where the test has no such factor. The
    // weights are applied in every case.
    std::vector<double> a, b, weights;
};

std::vector<FixtureCase> readCases()
{
    std::vector<FixtureCase> cases;
    for (const auto &f : ds_fixture_lines("column_tests.txt")) {
        FixtureCase c;
        c.test = f.at(0);
        c.statistic = std::stod(f.at(1));
        c.df1 = std::stoll(f.at(2));
        c.df2 = std::stoll(f.at(3));
        // The column count k is field 4, ahead of the values in field 5, and is what splits the
        // flat list into columns.
        c.columns = ds_fixture_columns(ds_fixture_list<double>(f.at(5)), std::stoll(f.at(4)));
        c.a = ds_fixture_list<double>(f.at(6));
        c.b = ds_fixture_list<double>(f.at(7));
        c.weights = ds_fixture_list<double>(f.at(8));
        cases.push_back(std::move(c));
    }
    return cases;
}

// Builds a new fixture for each line, since weights and columns left on a shared table would carry
// over into the next case.
TEST(DSNumericColumnTests, EqualR)
{
    ds_columns_test_setup();
    const std::vector<FixtureCase> cases = readCases();
    // Guards against a missing or shortened fixture file, with which the loop would check little
    // or nothing and still pass.
    ASSERT_GT(cases.size(), 400u);
    int line = 0;
    for (const FixtureCase &c : cases) {
        ++line;
        ColumnsFixture f;
        DSNumericColumn::Columns columns;
        for (size_t j = 0; j < c.columns.size(); ++j)
            columns.append(f.addColumn(c.columns[j], QStringLiteral("y%1").arg(j)));
        // The covariate and two-way tests read only this first column; the others take the whole
        // list. A line therefore needs at least one column.
        DSNumericColumn *y = columns.first();
        DSNumericColumn *a = nullptr, *b = nullptr;
        if (!c.a.empty()) {
            a = f.addColumn(c.a, QStringLiteral("a"));
            a->setTreat_as_categories(true);
        }
        if (!c.b.empty()) {
            b = f.addColumn(c.b, QStringLiteral("b"));
            b->setTreat_as_categories(true);
        }
        DSColumn *w = f.addColumn(c.weights, QStringLiteral("w"));
        f.table()->setFrequency_weights_column(w);
        f.table()->setApply_frequency_weights(true);

        // Both df are compared even when the statistic is NaN, so a line whose calculation writes
        // no df must itself hold -7.
        qint64 df1 = -7, df2 = -7;
        double statistic = nan;
        // Cleared by the tests that report one df, as df2 then keeps its preset value and says
        // nothing.
        bool secondDf = true;
        if (c.test == "kw_covariate") {
            statistic = y->calculateKruskalWallis(a, {}, &df1, nullptr, 0);
            secondDf = false;
        } else if (c.test == "kw_columns") {
            statistic = DSNumericColumn::calculateKruskalWallis(columns, &df1, nullptr, 0);
            secondDf = false;
        } else if (c.test == "ks_covariate") {
            statistic = y->calculateKolmogorovSmirnov(a, {}, &df1, nullptr, 0);
            secondDf = false;
        } else if (c.test == "ks_columns") {
            statistic = DSNumericColumn::calculateKolmogorovSmirnov(columns, &df1, nullptr, 0);
            secondDf = false;
        } else if (c.test == "anova_covariate") {
            statistic = y->calculateANOVA(a, {}, &df1, &df2, nullptr, 0);
        } else if (c.test == "anova_columns") {
            statistic = DSNumericColumn::calculateNonRepeatedMeasuresANOVA(columns, &df1, &df2, nullptr, 0);
        } else if (c.test == "two_way") {
            statistic = y->calculateTwoWayANOVA(a, {}, b, {}, &df1, &df2, nullptr, 0);
        } else if (c.test == "friedman") {
            statistic = DSNumericColumn::calculateFriedmanTest(columns, &df1, &df2, nullptr, 0);
        } else if (c.test == "repeated") {
            statistic = DSNumericColumn::calculateRepeatedMeasuresANOVA(columns, &df1, &df2, nullptr, 0);
        } else if (c.test == "wilcoxon") {
            // The output compared as df1 is here the total weight of the pairs that differ, not
            // degrees of freedom.
            statistic = DSNumericColumn::calculateWilcoxonSignedRank(columns, &df1, nullptr, 0);
            secondDf = false;
        } else {
            // A misspelt test name fails here instead of being skipped silently; the remaining
            // lines still run.
            ADD_FAILURE() << "unknown test " << c.test;
            continue;
        }
        // NaN equals nothing, itself included, so it needs a test of its own.
        if (std::isnan(c.statistic)) {
            EXPECT_TRUE(std::isnan(statistic)) << c.test;
        } else if (std::isinf(c.statistic)) {
            // The tolerance below would be infinite for an infinite expected value and would let
            // any finite result pass, so infinities are compared exactly, sign included.
            EXPECT_EQ(statistic, c.statistic) << c.test << " on line " << line;
        } else {
            // The tolerance is relative above 1 and absolute below it: 2.5e-7 for a statistic of
            // 250, 1e-9 for one of 0.01.
            EXPECT_NEAR(statistic, c.statistic, 1e-9 * std::max(1.0, std::fabs(c.statistic)))
                << c.test << " on line " << line;
        }
        EXPECT_EQ(df1, c.df1) << c.test;
        if (secondDf) {
            EXPECT_EQ(df2, c.df2) << c.test;
        }
    }
}

TEST_F(DSNumericColumnTestsTest, RankTestsWorkedCases)
{
    DSNumericColumn *x = addColumn({1, 2, 3, 4, 5, 6}, QStringLiteral("x"));
    DSNumericColumn *g = covariate({0, 0, 0, 1, 1, 1}, QStringLiteral("g"));
    // The same two groups as columns, padded with NaN to six rows; the padding must not be ranked.
    DSNumericColumn *first = addColumn({1, 2, 3, nan, nan, nan}, QStringLiteral("first"));
    DSNumericColumn *second = addColumn({4, 5, 6, nan, nan, nan}, QStringLiteral("second"));
    qint64 df = -1;
    // The rank sums are 6 and 15, so H = 12 / (6 x 7) x (36 / 3 + 225 / 3) - 3 x 7 = 3.857.
    EXPECT_NEAR(x->calculateKruskalWallis(g, {}, &df, nullptr, 0), 3.857142857, 1e-9);
    EXPECT_EQ(df, 1);
    EXPECT_NEAR(DSNumericColumn::calculateKruskalWallis({first, second}, &df, nullptr, 0), 3.857142857, 1e-9);
    EXPECT_EQ(df, 1);

    // No row used: NaN with df 0 (the class operation) or df untouched.
    const uint8_t none = 0;
    // The mask passed next is not null but has length 0, which selects no row, whereas a null mask
    // selects every row.
    df = -1;
    EXPECT_TRUE(std::isnan(DSNumericColumn::calculateKruskalWallis({first, second}, &df, &none, 0)));
    EXPECT_EQ(df, 0);
    df = -1;
    EXPECT_TRUE(std::isnan(x->calculateKruskalWallis(g, {}, &df, &none, 0)));
    EXPECT_EQ(df, -1);

    // Every row of weight 2.
    weigh({2, 2, 2, 2, 2, 2});
    // Weighted rows count as repeated rows, hence as ties: 12 observations with ranks 1.5, 3.5 up
    // to 11.5 and rank sums 21 and 57 give H = 8.3077. The tie correction 1 - 6 x 6 / 1716 =
    // 0.9790 raises it to 8.4857.
    EXPECT_NEAR(x->calculateKruskalWallis(g, {}, &df, nullptr, 0), 8.485714286, 1e-9);
    EXPECT_NEAR(DSNumericColumn::calculateKruskalWallis({first, second}, &df, nullptr, 0), 8.485714286, 1e-9);
}

TEST_F(DSNumericColumnTestsTest, KruskalWallisOfTiedValuesIsNaN)
{
    DSNumericColumn *x = addColumn({4, 4, 4, 4}, QStringLiteral("x"));
    DSNumericColumn *g = covariate({0, 1, 0, 1}, QStringLiteral("g"));
    // With all four values tied, H is 0 and the tie correction is 1 - 60 / 60 = 0, so the quotient
    // is 0 / 0.
    EXPECT_TRUE(std::isnan(x->calculateKruskalWallis(g, {}, nullptr, nullptr, 0)));
}

TEST_F(DSNumericColumnTestsTest, KolmogorovSmirnovTakesSixteenGroupsAtMost)
{
    std::vector<double> values, groups17, groups16;
    for (int i = 0; i < 68; ++i) {
        // Runs through all 23 values from 0 to 22 before repeating, so the 68 rows contain ties
        // both within and across groups.
        values.push_back(double((i * 37) % 23));
        groups17.push_back(i % 17);
        groups16.push_back(i % 16);
    }
    DSNumericColumn *x = addColumn(values, QStringLiteral("x"));
    DSNumericColumn *g17 = covariate(groups17, QStringLiteral("g17"));
    DSNumericColumn *g16 = covariate(groups16, QStringLiteral("g16"));
    qint64 df = -1;
    // One group over the limit gives NaN before df is written; sixteen groups, checked next, give
    // df 16 - 1 = 15.
    EXPECT_TRUE(std::isnan(x->calculateKolmogorovSmirnov(g17, {}, &df, nullptr, 0)));
    EXPECT_EQ(df, -1) << "df unwritten";
    EXPECT_TRUE(std::isfinite(x->calculateKolmogorovSmirnov(g16, {}, &df, nullptr, 0)));
    EXPECT_EQ(df, 15);
    // The same groups as sixteen columns give the same statistic: the
    // per-row entries in ascending order and the runs in closing order are
    // one multiset.
    DSNumericColumn::Columns columns;
    for (int j = 0; j < 16; ++j) {
        // Each column keeps the full row count and holds NaN in the rows of the other groups.
        std::vector<double> own(values.size(), nan);
        for (size_t i = 0; i < values.size(); ++i)
            if (int(groups16[i]) == j)
                own[i] = values[i];
        columns.append(addColumn(own, QStringLiteral("c%1").arg(j)));
    }
    EXPECT_NEAR(DSNumericColumn::calculateKolmogorovSmirnov(columns, &df, nullptr, 0),
                x->calculateKolmogorovSmirnov(g16, {}, nullptr, nullptr, 0), 1e-9);
}

// Two rows of weight 2e9 tie within one group: their run weighs more than
// an int32 and still counts whole. T = W0 W1 / (W0 + W1).
TEST_F(DSNumericColumnTestsTest, KolmogorovSmirnovOfAHeavyRun)
{
    DSNumericColumn *x = addColumn({1, 1, 2}, QStringLiteral("x"));
    DSNumericColumn *g = covariate({0, 0, 1}, QStringLiteral("g"));
    weigh({2e9, 2e9, 1});
    // The groups do not overlap, so their distributions differ by the full 1 and T is about 1 -
    // 2.5e-10. The tolerance of 1e-12 is tight enough to tell this from a run weight cut off at
    // the int32 limit, which would be off by about 2e-10.
    EXPECT_NEAR(x->calculateKolmogorovSmirnov(g, {}, nullptr, nullptr, 0), 4e9 / (4e9 + 1), 1e-12);
}

TEST_F(DSNumericColumnTestsTest, WilcoxonRanksEachRowOnce)
{
    DSNumericColumn *x = addColumn({0, 0, 0, 5}, QStringLiteral("x"));
    DSNumericColumn *y = addColumn({1, -2, 3, 5}, QStringLiteral("y"));
    qint64 count = -1;
    // The fourth pair is equal and drops out. The others differ by 1, 2 and 3 with the second sign
    // reversed, so the signed ranks sum to 1 - 2 + 3 = 2.
    EXPECT_DOUBLE_EQ(DSNumericColumn::calculateWilcoxonSignedRank({x, y}, &count, nullptr, 0), 2);
    EXPECT_EQ(count, 3);
    // A weight multiplies the signed rank and leaves the ranking alone:
    // 3 x 1 - 2 + 3 = 4, where three copies of the first row would give
    // ranks 2, 2, 2, -4, 5: |6 - 4 + 5| = 7.
    weigh({3, 1, 1, 1});
    EXPECT_DOUBLE_EQ(DSNumericColumn::calculateWilcoxonSignedRank({x, y}, &count, nullptr, 0), 4);
    // The count is the weight of the pairs that differ, 3 + 1 + 1; the equal pair's weight is left
    // out.
    EXPECT_EQ(count, 5);

    count = -1;
    EXPECT_TRUE(std::isnan(DSNumericColumn::calculateWilcoxonSignedRank({x, x}, &count, nullptr, 0)));
    EXPECT_EQ(count, -1) << "every pair equal";
    // Anything but two columns of the same length gives NaN: here a single column, below one of
    // two rows against four.
    EXPECT_TRUE(std::isnan(DSNumericColumn::calculateWilcoxonSignedRank({x}, &count, nullptr, 0)));
    DSNumericColumn *shorter = addColumn({1, 2}, QStringLiteral("short"));
    EXPECT_TRUE(std::isnan(DSNumericColumn::calculateWilcoxonSignedRank({x, shorter}, &count, nullptr, 0)));
}

TEST_F(DSNumericColumnTestsTest, FriedmanAndRemainingRows)
{
    DSNumericColumn *a = addColumn({5, 6, 7}, QStringLiteral("a"));
    DSNumericColumn *b = addColumn({1, 2, 3}, QStringLiteral("b"));
    qint64 df1 = -1, df2 = -1;
    // Column a ranks above b in every row, so the Friedman statistic reaches its maximum of 3 x (2
    // - 1) = 3. The F form divides by the distance to that maximum, which is zero.
    EXPECT_TRUE(std::isinf(DSNumericColumn::calculateFriedmanTest({a, b}, &df1, &df2, nullptr, 0)));
    EXPECT_EQ(df1, 1);
    EXPECT_EQ(df2, 2);

    std::unique_ptr<uint8_t[]> remaining;
    // The return value is the mask's length in bytes. When no row is left out it is 0 and the
    // pointer stays null, so callers must read a null mask as every row.
    EXPECT_EQ(DSNumericColumn::getRemainingMask(&remaining, {a, b}, nullptr, 0), 0);
    EXPECT_EQ(remaining, nullptr) << "every row remains";

    DSNumericColumn *gap = addColumn({1, nan, 3}, QStringLiteral("gap"));
    EXPECT_EQ(DSNumericColumn::getRemainingMask(&remaining, {a, gap}, nullptr, 0), 1);
    ASSERT_NE(remaining, nullptr);
    // Row 0 is the lowest bit, and row 1 is cleared because one column lacks it. Only the bits of
    // the three rows are compared.
    EXPECT_EQ(remaining[0] & 7, 0b101);
    const uint8_t firstTwo = 0b011;
    // The caller's mask is combined with the missing rows: 0b101 and 0b011 leave 0b001.
    EXPECT_EQ(DSNumericColumn::getRemainingMask(&remaining, {a, gap}, &firstTwo, 1), 1);
    EXPECT_EQ(remaining[0] & 7, 0b001);
}

TEST_F(DSNumericColumnTestsTest, AnalysesOfVarianceWorkedCases)
{
    DSNumericColumn *y = addColumn({1, 2, 3, 4, 5, 6}, QStringLiteral("y"));
    DSNumericColumn *g = covariate({0, 0, 0, 1, 1, 1}, QStringLiteral("g"));
    DSNumericColumn *first = addColumn({1, 2, 3, nan, nan, nan}, QStringLiteral("first"));
    DSNumericColumn *second = addColumn({4, 5, 6, nan, nan, nan}, QStringLiteral("second"));
    qint64 df1 = -1, df2 = -1;
    // The group means 2 and 5 lie 1.5 from the overall 3.5, so the sum of squares between groups
    // is 6 x 2.25 = 13.5. Within groups it is 4 on 4 df, a mean square of 1.
    EXPECT_NEAR(y->calculateANOVA(g, {}, &df1, &df2, nullptr, 0), 13.5, 1e-12);
    EXPECT_EQ(df1, 1);
    EXPECT_EQ(df2, 4);
    df1 = df2 = -1;
    EXPECT_NEAR(DSNumericColumn::calculateNonRepeatedMeasuresANOVA({first, second}, &df1, &df2, nullptr, 0), 13.5,
                1e-12);
    EXPECT_EQ(df1, 1);
    EXPECT_EQ(df2, 4);
    EXPECT_TRUE(std::isnan(DSNumericColumn::calculateNonRepeatedMeasuresANOVA({first}, &df1, &df2, nullptr, 0)));

    // Repeated measures: 1, 2, 3 against 2, 4, 6; the fourth row is missing
    // in one column and so left out of both.
    DSNumericColumn *before = addColumn({1, 2, 3, 9, nan, nan}, QStringLiteral("before"));
    DSNumericColumn *after = addColumn({2, 4, 6, nan, nan, nan}, QStringLiteral("after"));
    df1 = df2 = -1;
    // The three complete rows differ by 1, 2 and 3: mean 2, standard deviation 1. F is the square
    // of the paired t, 3 x 4 / 1 = 12.
    EXPECT_NEAR(DSNumericColumn::calculateRepeatedMeasuresANOVA({before, after}, &df1, &df2, nullptr, 0), 12, 1e-12);
    EXPECT_EQ(df1, 1);
    EXPECT_EQ(df2, 2);
    const uint8_t none = 0;
    df1 = -1;
    EXPECT_TRUE(std::isnan(DSNumericColumn::calculateRepeatedMeasuresANOVA({before, after}, &df1, &df2, &none, 0)));
    EXPECT_EQ(df1, -1) << "no row remains: nothing written";
}

TEST_F(DSNumericColumnTestsTest, TwoWayInteraction)
{
    DSNumericColumn *y = addColumn({1, 3, 5, 7, 2, 4, 10, 12}, QStringLiteral("y"));
    DSNumericColumn *a = covariate({0, 0, 1, 1, 0, 0, 1, 1}, QStringLiteral("a"));
    DSNumericColumn *b = covariate({0, 0, 0, 0, 1, 1, 1, 1}, QStringLiteral("b"));
    qint64 df1 = -1, df2 = -1;
    // The statistic is that of the interaction. The cell means are 2, 6, 3 and 11, whose contrast
    // 11 - 3 - 6 + 2 = 4 gives a sum of squares of 2 x 16 / 4 = 8. The residual mean square is 8 /
    // 4 = 2, so F = 4.
    EXPECT_NEAR(y->calculateTwoWayANOVA(a, {}, b, {}, &df1, &df2, nullptr, 0), 4, 1e-12);
    EXPECT_EQ(df1, 1);
    EXPECT_EQ(df2, 4);
    // One row per cell.
    const uint8_t oddRows = 0b01010101;
    // The mask keeps rows 0, 2, 4 and 6, one in each of the four cells. That leaves 4 - 4 = 0
    // residual degrees of freedom and no F.
    EXPECT_TRUE(std::isnan(y->calculateTwoWayANOVA(a, {}, b, {}, &df1, &df2, &oddRows, 1)));
}

// A numeric covariate not treated as categories groups its rows by its
// covariate partition: fixed widths of 2 over [0, 10] cut at 2, 4, 6, 8.
TEST_F(DSNumericColumnTestsTest, CovariateGroupsComeFromThePartition)
{
    DSNumericColumn *x = addColumn({0, 1, 2, 3, 5, 7, 9, 10, nan}, QStringLiteral("x"));
    x->makeDependencies();
    auto *partition = ds_object_cast<DSNumericPartition>(x->covariate_partition());
    ASSERT_NE(partition, nullptr);
    partition->setPartition_type(1);
    partition->setFixed_width_resolution_level(2);
    const int32_t *groups = nullptr;
    qint64 bins = 0;
    ASSERT_EQ(x->getCovariateIndexedValues(&groups, &bins, {}, nullptr, 0), 9);
    EXPECT_EQ(bins, 5);
    // A value on a cut belongs to the interval above it, so 2 falls in group 1, while the maximum
    // 10 stays in the last group. The NaN row gets the number 5, equal to the bin count.
    EXPECT_EQ(std::vector<int32_t>(groups, groups + 9), (std::vector<int32_t>{0, 0, 1, 1, 2, 3, 4, 4, 5}));
    // Under a mask, rows outside it get the group past the last.
    const uint8_t firstRows[] = {0b00001111, 0};
    x->getCovariateIndexedValues(&groups, &bins, {}, firstRows, 2);
    EXPECT_EQ(groups[4], 5);
    EXPECT_EQ(groups[3], 1);

    // The descriptive statistics per group through the partition.
    DSNumericColumn *y = addColumn({10, 20, 30, 40, 50, 60, 70, 80, 90}, QStringLiteral("y"));
    // Fetched again without a mask, since the masked call put rows 4 to 8 in the group past the
    // last.
    x->getCovariateIndexedValues(&groups, &bins, {}, nullptr, 0);
    std::vector<ds_stats_s> stats(static_cast<size_t>(bins));
    // The array has one entry per bin, so the row numbered 5 must be passed over, not stored. Its
    // value 90 is absent from the last group's average, (70 + 80) / 2 = 75.
    y->calculateMultipleStats(stats.data(), bins, groups, nullptr, 0, 2);
    EXPECT_EQ(stats[0].count, 2);
    EXPECT_DOUBLE_EQ(stats[0].avg, 15);
    EXPECT_EQ(stats[4].count, 2);
    EXPECT_DOUBLE_EQ(stats[4].avg, 75);

    // The tests through the same groups: Kruskal-Wallis of y by the five
    // intervals equals the test of y by the interval numbers as categories.
    DSNumericColumn *intervals = covariate({0, 0, 1, 1, 2, 3, 4, 4, nan}, QStringLiteral("i"));
    // The two start at different values, so the comparison of df fails if neither call writes its
    // output.
    qint64 df = -1, categoryDf = -2;
    EXPECT_DOUBLE_EQ(y->calculateKruskalWallis(x, {}, &df, nullptr, 0),
                     y->calculateKruskalWallis(intervals, {}, &categoryDf, nullptr, 0));
    EXPECT_EQ(df, categoryDf);
}

// The correlations of one column with many, as the covariate list asks for
// them, each as calculateCorrelation gives it alone, to the bit: stored
// numeric and time columns (read together), a derived column, a text
// column and a column treated as categories (each read alone), under a row
// mask and frequency weights.
TEST_F(DSNumericColumnTestsTest, CorrelationsWithManyColumnsAreEachPairs)
{
    // Not a multiple of 8, so the last mask byte is only partly used.
    const int rows = 5003;
    std::vector<double> x(rows), a(rows), b(rows), c(rows), times(rows);
    for (int r = 0; r < rows; ++r) {
        // Missing every 41st row here and every 17th in b, so pairs differ in the rows they can
        // use.
        x[size_t(r)] = r % 41 == 0 ? nan : std::sin(r * 0.37) * 1000 + r;
        a[size_t(r)] = std::cos(r * 1.3) + 0.001 * r;
        b[size_t(r)] = r % 17 == 0 ? nan : double(r % 9);
        c[size_t(r)] = 1 + (r % 5);
        times[size_t(r)] = 7e8 + 3600.0 * std::sin(r * 0.11) + r;
    }
    DSNumericColumn *active = addColumn(x, QStringLiteral("x"));
    DSColumn *stored = addColumn(a, QStringLiteral("a"));
    DSColumn *withMissing = addColumn(b, QStringLiteral("b"));
    DSColumn *categories = covariate(c, QStringLiteral("c"));
    auto *time = addColumnOfEntity<DSTimeDataColumn>("DSTimeDataColumn", QStringLiteral("when"));
    for (double t : times)
        time->appendTimeValue(t, 1);
    time->saveAfterImport();
    auto *ratio = addColumnOfEntity<TestDivisionColumn>("DSTestDivisionColumn", QStringLiteral("a/b"));
    ratio->addInputColumn(stored);
    ratio->addInputColumn(withMissing);
    DSColumn *text = addTextColumn({"p", "q", "r"}, QStringLiteral("s"));
    // The list also holds the active column itself and one column twice; each entry must still get
    // its own result in the order asked for.
    const QList<DSColumn *> others = {stored, withMissing, categories, time, ratio, text, active, stored};
    std::vector<uint8_t> mask(size_t((rows + 7) / 8), 0);
    for (int r = 0; r < rows; ++r)
        if (r % 4 != 1)
            mask[size_t(r / 8)] |= uint8_t(1 << (r % 8));
    // Unweighted comes first because the weights, once set, stay on the table.
    for (const bool weighted : {false, true}) {
        if (weighted)
            weigh(std::vector<double>(size_t(rows), 3));
        for (const uint8_t *rowMask : {static_cast<const uint8_t *>(nullptr), static_cast<const uint8_t *>(mask.data())}) {
            const qint64 length = rowMask ? qint64(mask.size()) : 0;
            const QList<ds_corr_s> found = active->calculateCorrelations(others, rowMask, length);
            ASSERT_EQ(found.size(), others.size());
            for (qsizetype k = 0; k < others.size(); ++k) {
                SCOPED_TRACE(others[k]->name().toStdString() + (weighted ? ", weighted" : "") + (rowMask ? ", masked" : ""));
                const ds_corr_s alone = active->calculateCorrelation(others[k], rowMask, length);
                EXPECT_EQ(found[k].count, alone.count);
                for (auto field : {&ds_corr_s::correlation, &ds_corr_s::covariance, &ds_corr_s::p_value,
                                   &ds_corr_s::r_squared, &ds_corr_s::z_score})
                    EXPECT_EQ(ds_bits(found[k].*field), ds_bits(alone.*field));
            }
        }
    }
}

}  // namespace
