// The column aggregation's accumulation edge cases, its names and its
// formats, on small stored columns and a generated indicator column.

#include "PivotTestSupport.h"

#include "../model/TimeColumnsTestSupport.h"

#include "model/DSNumberFormatter.h"
#include "model/ds_row_mask.h"
#include "platform/store/DSObjectFactory.h"

#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <optional>

namespace {

// Numeric and Categories use the same stored column class and differ in the treat-as-categories
// flag; Indicator uses a column class of its own.
enum class Kind { Numeric, Indicator, Categories };

// A mask over the records: none (every record), one of length 0 (no
// record), or these bytes.
struct Mask
{
    // Both "no mask" and "a mask of length 0" have empty bytes, so this flag is what tells them
    // apart.
    bool present = false;
    // One bit per record, lowest bit first: 0x5 takes records 0 and 2, so {1, 2, 4} sums to 5.
    std::vector<uint8_t> bytes;
};
const Mask k_everyRecord;
const Mask k_noRecord{true, {}};

// One column accumulated into a single group with one statistic, and the number group 0 must then
// answer.
struct Case
{
    const char *what;
    Kind kind;
    std::vector<double> values;  // NaN missing; indicators 0 and 1
    std::vector<double> weights;  // none: unweighted
    Mask mask;
    // Chooses the statistic. From 101 up, the cases use 100 + p for percentile p, so 129 is p29,
    // 150 the median and 175 the upper quartile.
    int64_t tag;
    // NaN here means that the aggregation must have no number to give.
    double expected;
};

class DSColumnAggregationTest : public ::testing::Test
{
protected:
    // Runs once, before the first test of the suite, so the class name is registered before any
    // test builds an indicator column.
    static void SetUpTestSuite()
    {
        ds_columns_test_setup();
        DSObjectFactory::registerClass<TestIndicatorColumn>(QStringLiteral("DSIndicatorLocalColumn"));
    }

    // The aggregation of tag over a new column of kind holding values, all
    // records in group 0, accumulated under the mask.
    DSColumnAggregation *accumulate(TimeColumnsFixture &tables, Kind kind, const std::vector<double> &values,
                                    const std::vector<double> &weights, const Mask &mask, int64_t tag)
    {
        DSColumn *column = nullptr;
        if (kind == Kind::Indicator) {
            // New indicators are treated as categories; the 0/1 rules are
            // those of the plain kind.
            column = ds_add_indicator(tables, values);
            column->setTreat_as_categories(false);
        } else {
            column = tables.addColumn(values, QStringLiteral("x"));
            column->setTreat_as_categories(kind == Kind::Categories);
        }
        // Naming the weights column and applying weights are separate settings of the table, and a
        // weighted case sets both. The weights column joins the same table, so it needs one weight
        // for each value.
        if (!weights.empty()) {
            tables.table()->setFrequency_weights_column(tables.addColumn(weights, QStringLiteral("w")));
            tables.table()->setApply_frequency_weights(true);
        }
        DSColumnAggregation *aggregation = ds_add_aggregation(tables.table(), column, tag);
        const int32_t *w = nullptr;
        // The count is positive exactly when the case has weights. Without this check, a setup
        // that failed to switch weighting on would quietly test the unweighted path.
        const qint64 weighted = tables.table()->getFrequencyWeights(&w);
        EXPECT_EQ(weighted > 0, !weights.empty());
        const std::vector<int32_t> groups(values.size(), 0);
        // A mask of no bytes is still a mask: its pointer is not null.
        static const uint8_t everyBit = 0xFF;
        // data() of an empty vector may be null, which would read as "every record", so the empty
        // mask borrows the address of a real byte. Its bits are all set on purpose: code that read
        // the byte despite the length of 0 would count 3 records where the case expects 0.
        const uint8_t *bytes = !mask.present ? nullptr : mask.bytes.empty() ? &everyBit : mask.bytes.data();
        // The group indices are a local vector that dies on return, so the aggregation must hold
        // its results by the end of this call and not go back to the pointers.
        aggregation->recomputeValuesByIndex(groups.data(), qint64(values.size()), 1, w, bytes,
                                            qint64(mask.bytes.size()));
        return aggregation;
    }
};

// The values 0 to n - 1 in ascending order, so each value equals its own rank and an expected
// percentile can be read directly as a position.
std::vector<double> sequence(int n)
{
    std::vector<double> values(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        values[size_t(i)] = i;
    return values;
}

// n indicator values of which the first `trues` are true.
std::vector<double> flags(int n, int trues)
{
    std::vector<double> values(size_t(n), 0);
    std::fill_n(values.begin(), trues, 1);
    return values;
}

// Each case builds its own table, accumulates one group and compares one number. The tolerance is
// relative for large expectations and absolute below 1, where a relative one would shrink to
// nothing around 0.
TEST_F(DSColumnAggregationTest, AccumulationEdgeCases)
{
    const double nan = NAN;
    // A percentile takes position floor(W p / 100), W being the total weight. In doubles 100 *
    // 0.29 is just under 29, hence rank 28; with 50 values of weight 2, rank 28 belongs to value
    // 28 / 2 = 14. Variance divides by W - 1: {1, 3} gives (1 + 1) / 1 = 2, and W = 1 leaves
    // nothing to divide by. An indicator's p70 differs from the numeric rule on the boundary: with
    // 70 false and 30 true, position 70 would be the first true value, yet the answer is 0.5,
    // halfway between the two.
    const Case cases[] = {
        {"a null mask takes every record", Kind::Numeric, {1, 2, 3}, {}, k_everyRecord, 20, 3},
        {"a mask of length 0 takes no record", Kind::Numeric, {1, 2, 3}, {}, k_noRecord, 20, 0},
        {"so its mean is NaN", Kind::Numeric, {1, 2, 3}, {}, k_noRecord, 0, nan},
        {"a mask takes its records", Kind::Numeric, {1, 2, 4}, {}, {true, {0x5}}, 1, 5},
        {"tag 20 counts missing values", Kind::Numeric, {1, nan, 3}, {}, k_everyRecord, 20, 3},
        {"tag 21 does not", Kind::Numeric, {1, nan, 3}, {}, k_everyRecord, 21, 2},
        {"weight 3 counts three times in a mean", Kind::Numeric, {1, 5}, {3, 1}, k_everyRecord, 0, 2},
        {"and in a count", Kind::Numeric, {1, 5}, {3, 1}, k_everyRecord, 21, 4},
        {"weight 0 is never a percentile", Kind::Numeric, {-100, 1, 2}, {0, 1, 1}, k_everyRecord, 101, 1},
        {"nor a median", Kind::Numeric, {-100, 1, 2, 3}, {0, 1, 1, 1}, k_everyRecord, 150, 2},
        {"weights all 0 give no percentile", Kind::Numeric, {1, 2}, {0, 0}, k_everyRecord, 150, nan},
        {"weights all 0 give no mean", Kind::Numeric, {1, 2}, {0, 0}, k_everyRecord, 0, nan},
        {"p29 of W = 100 is rank 28", Kind::Numeric, sequence(100), {}, k_everyRecord, 129, 28},
        {"p29 of W = 100 weighted is rank 28", Kind::Numeric, sequence(50), std::vector<double>(50, 2),
         k_everyRecord, 129, 14},
        {"the median of 1..4 is 2.5", Kind::Numeric, {4, 1, 3, 2}, {}, k_everyRecord, 150, 2.5},
        {"the median of 1..3 is 2", Kind::Numeric, {3, 1, 2}, {}, k_everyRecord, 150, 2},
        {"the weighted median averages across weights", Kind::Numeric, {1, 2}, {1, 1}, k_everyRecord, 150, 1.5},
        {"q3 of 1..8", Kind::Numeric, {8, 7, 6, 5, 4, 3, 2, 1}, {}, k_everyRecord, 175, 7},
        {"the variance of weighted n = 1 is NaN", Kind::Numeric, {5, 7}, {1, 0}, k_everyRecord, 30, nan},
        {"the variance of 1 and 3 is 2", Kind::Numeric, {1, 3}, {}, k_everyRecord, 30, 2},
        {"the standard deviation of 1 and 3", Kind::Numeric, {1, 3}, {}, k_everyRecord, 31, std::sqrt(2.0)},
        {"the variance of 1e9 + {1, 2, 3} is 1", Kind::Numeric, {1e9 + 1, 1e9 + 2, 1e9 + 3}, {}, k_everyRecord, 30,
         1},
        {"count0, count+ and count-", Kind::Numeric, {-1, 0, 0, 2, nan}, {}, k_everyRecord, 23, 2},
        {"count+", Kind::Numeric, {-1, 0, 0, 2, nan}, {}, k_everyRecord, 24, 1},
        {"count-", Kind::Numeric, {-1, 0, 0, 2, nan}, {}, k_everyRecord, 25, 1},
        {"min and max ignore weights", Kind::Numeric, {-5, 1, 2}, {0, 1, 1}, k_everyRecord, 10, -5},
        {"an unknown tag is NaN", Kind::Numeric, {1, 2}, {}, k_everyRecord, 5, nan},
        {"an indicator's p70 above 30% true is 1", Kind::Indicator, flags(100, 31), {}, k_everyRecord, 170, 1},
        {"below 30% true it is 0", Kind::Indicator, flags(100, 29), {}, k_everyRecord, 170, 0},
        {"at exactly 30% true it is 0.5", Kind::Indicator, flags(100, 30), {}, k_everyRecord, 170, 0.5},
        {"an indicator's mean is its share of true", Kind::Indicator, {1, 0, 1, nan}, {}, k_everyRecord, 0, 2.0 / 3},
        {"an indicator's count0 counts false", Kind::Indicator, {1, 0, 0, nan}, {}, k_everyRecord, 23, 2},
        {"a categorical minimum has no number", Kind::Categories, {3, 1, 2}, {}, k_everyRecord, 10, nan},
        {"a categorical mean is of the values", Kind::Categories, {3, 1, 2}, {}, k_everyRecord, 0, 2},
    };
    for (const Case &c : cases) {
        // A new table for each case keeps the weights of one case from applying to the next.
        TimeColumnsFixture tables;
        DSColumnAggregation *aggregation = accumulate(tables, c.kind, c.values, c.weights, c.mask, c.tag);
        const double got = aggregation->doubleValueAtIndex(0);
        // NaN equals nothing, itself included, so an expected NaN needs a test of its own;
        // EXPECT_NEAR would fail on it.
        if (std::isnan(c.expected))
            EXPECT_TRUE(std::isnan(got)) << c.what << ": " << got;
        else
            EXPECT_NEAR(got, c.expected, 1e-12 * std::max(1.0, std::fabs(c.expected))) << c.what;
        // Index 1 is one past the single group, and must answer NaN instead of reading beyond the
        // results.
        EXPECT_TRUE(std::isnan(aggregation->doubleValueAtIndex(1))) << c.what << ": no group 1";
    }
}

// A million records find their percentiles from a sample of every eighth;
// values that are large exactly where it looks defeat its brackets, and
// the percentiles are still the exact ones.
TEST_F(DSColumnAggregationTest, PercentilesOfManyRecordsAreExactWhateverTheSampleSaw)
{
    constexpr int n = 1 << 20;
    std::vector<double> spread(n), defeating(n);
    for (int i = 0; i < n; ++i) {
        // 17 and 8 share no factor, so missing values fall on sampled and unsampled records alike.
        // The product is taken in 64 bits, where it cannot overflow for these indices.
        spread[size_t(i)] = i % 17 == 0 ? NAN : double((uint64_t(i) * 2654435761u) % 1000003u) / 7;
        // Records 0, 8, 16 and so on hold at least 1e9 while the other seven eighths stay below
        // 1000. A sample of every eighth record therefore sees nothing near the true median.
        defeating[size_t(i)] = i % 8 == 0 ? 1e9 + i : double((uint64_t(i) * 7919u) % 1000u);
    }
    for (const std::vector<double> *values : {&spread, &defeating}) {
        std::vector<double> sorted;
        // NaN has to go before sorting, because it breaks the ordering std::sort requires.
        std::copy_if(values->begin(), values->end(), std::back_inserter(sorted), [](double x) { return !std::isnan(x); });
        std::sort(sorted.begin(), sorted.end());
        const size_t m = sorted.size();
        // Both branches are used: spread keeps 986895 values, an odd count, and defeating all
        // 1048576, an even one. Halving before adding matches the aggregation's arithmetic, as the
        // comparison below is for exact equality.
        const double median = m % 2 ? sorted[m / 2] : 0.5 * sorted[m / 2 - 1] + 0.5 * sorted[m / 2];
        const struct
        {
            int64_t tag;
            double expected;
        } cases[] = {{150, median}, {101, sorted[m / 100]}, {129, sorted[size_t(double(m) * 0.29)]},
                     {199, sorted[size_t(double(m) * 0.99)]}};
        for (const auto &c : cases) {
            TimeColumnsFixture tables;
            DSColumnAggregation *aggregation = accumulate(tables, Kind::Numeric, *values, {}, k_everyRecord, c.tag);
            EXPECT_EQ(aggregation->doubleValueAtIndex(0), c.expected) << c.tag;
        }
    }
}

// A pivot's counts, moments and median of one column come from one read
// of its records in a shared pass, the deviations taken about a centre
// each group's sample gives. Values 1e9 + U(0, 1), whose sums of squares
// about zero keep no digit of the variance, must still match exact
// rational sums (fixtures/make_offset_moments.py, which holds the same
// formulas) in their last digits: also in group 2, whose sample sees only
// its outliers, and in group 3, which holds no sampled record at all.
TEST_F(DSColumnAggregationTest, OffsetMomentsOfOneSharedPassMatchExactSums)
{
    constexpr int64_t n = int64_t(1) << 20;
    std::vector<double> values(static_cast<size_t>(n));
    std::vector<int32_t> groups(static_cast<size_t>(n));
    for (int64_t i = 0; i < n; ++i) {
        const double u = double(ds_hashed(i, 2654435761, 4294967296)) / 4294967296.0;
        // Sampled records, those with i % 8 == 0, go to groups 0, 1 and 2 in turn. The rest go by
        // (i % 8) % 4, so group 3 receives remainders 3 and 7 and never a sampled record.
        const int32_t g = int32_t(i % 8 == 0 ? (i / 8) % 3 : (i % 8) % 4);
        groups[size_t(i)] = g;
        // In group 2 the sampled records lie 1000 above the others, so a centre taken from the
        // sample is far from most of the group. Group 1 spreads over 0 to 100, with no offset,
        // beside the groups near 1e9.
        values[size_t(i)] = g == 1 ? u * 100 : g == 2 && i % 8 == 0 ? 1e9 + 1e3 + u : 1e9 + u;
    }
    TimeColumnsFixture tables;
    DSColumn *column = tables.addColumn(values, QStringLiteral("x"));
    // The position of a tag here is also the position of its aggregation in the list below; the
    // lookup of expected values relies on that.
    const int64_t tags[] = {21, 1, 0, 30, 31, 150};
    QList<DSColumnAggregation *> aggregations;
    for (int64_t tag : tags)
        aggregations << ds_add_aggregation(tables.table(), column, tag);
    {
        // The pass must outlive every recompute it is to serve, so it shares a block with the loop
        // and ends before the results are read.
        const DSColumnAggregation::SharedPass pass(aggregations);
        for (DSColumnAggregation *aggregation : aggregations)
            aggregation->recomputeValuesByIndex(groups.data(), n, 4, nullptr, nullptr, 0);
    }
    QFile file(QStringLiteral(OSTREL_TEST_SOURCE_DIR "/fixtures/offset_moments.csv"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Skips the header line; the lines after it hold group, tag and expected value.
    file.readLine();
    int compared = 0;
    while (!file.atEnd()) {
        const QList<QByteArray> fields = file.readLine().trimmed().split(',');
        ASSERT_EQ(fields.size(), 3);
        const int64_t g = fields[0].toLongLong(), tag = fields[1].toLongLong();
        const double expected = fields[2].toDouble();
        const auto *at = std::find(std::begin(tags), std::end(tags), tag);
        // Stops on a tag that was not computed, since the index formed from the search result
        // would otherwise run past the list.
        ASSERT_NE(at, std::end(tags)) << tag;
        const double got = aggregations[at - std::begin(tags)]->doubleValueAtIndex(g);
        // Written as "at most", so a NaN result fails: every ordered comparison with NaN is false.
        EXPECT_LE(std::fabs(got - expected), 1e-12 * std::max(1.0, std::fabs(expected)))
            << "group " << g << ", tag " << tag << ": " << got << " against " << expected;
        ++compared;
    }
    // Four groups times six tags make 24 lines. A fixture cut short would otherwise pass with few
    // comparisons or none.
    EXPECT_EQ(compared, 4 * int(std::size(tags)));
}

TEST_F(DSColumnAggregationTest, CategoricalResultsAnswerTheLongValue)
{
    TimeColumnsFixture tables;
    // Sorted, the values are 1, 2, 2, 3: the median averages two equal middle values, and p1 takes
    // position floor(4 * 0.01) = 0, the smallest.
    const struct
    {
        int64_t tag;
        const char *value;
    } cases[] = {{10, "1"}, {11, "3"}, {150, "2"}, {101, "1"}};
    for (const auto &c : cases) {
        DSColumnAggregation *aggregation = accumulate(tables, Kind::Categories, {3, 1, 2, 2}, {}, k_everyRecord, c.tag);
        EXPECT_TRUE(aggregation->hasStringValue());
        EXPECT_EQ(aggregation->stringValueAtIndex(0), QString::fromLatin1(c.value)) << c.tag;
        EXPECT_EQ(aggregation->formattedStringAtIndex(0), QString::fromLatin1(c.value)) << c.tag;
        // The result is a category, so it is given as text and the numeric accessor answers NaN,
        // even though the text looks like a number.
        EXPECT_TRUE(std::isnan(aggregation->doubleValueAtIndex(0))) << c.tag;
        EXPECT_FALSE(aggregation->canServeAsInput());
    }
    // One result per category: counts and proportions by category index.
    DSColumnAggregation *counts = accumulate(tables, Kind::Categories, {3, 1, 2, 2}, {}, k_everyRecord, 21);
    DSColumnAggregation *shares = accumulate(tables, Kind::Categories, {3, 1, 2, 2}, {}, k_everyRecord, 0);
    EXPECT_TRUE(counts->hasMultipleHeadings());
    // The second argument is the category index. Index 1 is the value 2, held by two of the four
    // records, hence a count of 2 and a share of 0.5; index 7 lies beyond the three categories and
    // gives NaN.
    EXPECT_EQ(counts->doubleValueAtIndex(0, 1), 2);
    EXPECT_EQ(shares->doubleValueAtIndex(0, 1), 0.5);
    EXPECT_TRUE(std::isnan(shares->doubleValueAtIndex(0, 7)));
    // 0xC has bits 2 and 3 set, which takes the last two records. Both hold 2, so one distinct
    // value remains.
    DSColumnAggregation *distinct = accumulate(tables, Kind::Categories, {3, 1, 2, 2}, {}, {true, {0xC}}, 22);
    EXPECT_EQ(distinct->doubleValueAtIndex(0), 1);
}

TEST_F(DSColumnAggregationTest, NamesAndFormats)
{
    TimeColumnsFixture tables;
    DSNumericColumn *x = tables.addColumn({1.5, 2.5}, QStringLiteral("x"));
    // A style other than the 1 that counts use, so the cases can tell a format taken from the
    // column from an aggregation's own.
    x->number_formatter()->setNumber_style(2);
    DSNumericColumn *c = tables.addColumn({1, 2}, QStringLiteral("c"));
    c->setTreat_as_categories(true);
    DSTimeColumn *clock = tables.addTimeColumn({3600, 7200}, {60}, true, QStringLiteral("clock"));
    DSTimeColumn *stamps = tables.addTimeColumn({3.6e8, 3.6e8 + 60}, {60}, false, QStringLiteral("stamp"));
    DSTimeColumn *days = tables.addTimeColumn({3.6e8, 3.6e8 + 86400}, {86400}, false, QStringLiteral("day"));
    DSTable *table = tables.table();
    const struct
    {
        DSColumn *column;
        int64_t tag;
        const char *name;
        int style;      // of the aggregation's own formatter; -1 not checked
        int64_t excel;  // after an accumulation
        bool numbers;   // hasNumberFormatter
    } cases[] = {
        {nullptr, 20, "count", 1, 0, true},
        {x, 20, "count", 1, 0, true},
        {x, 21, "count(x)", 1, 0, true},
        {x, 129, "p29(x)", 2, 0, true},
        {x, 125, "q1(x)", 2, 0, true},
        {x, 150, "median(x)", 2, 0, true},
        {x, 175, "q3(x)", 2, 0, true},
        {x, 105, "p05(x)", 2, 0, true},
        {x, 30, "var(x)", 1, 0, true},
        {x, 31, "stdev(x)", 2, 0, true},
        {x, 24, "count+(x)", 1, 0, true},
        {c, 0, "mean(c)", 3, 10, true},
        {c, 21, "count(c)", 1, 0, true},
        {clock, 10, "min(clock)", -1, 18, false},
        {stamps, 11, "max(stamp)", -1, 22, false},
        {days, 150, "median(day)", -1, 14, false},
        {days, 21, "count(day)", -1, 0, true},
    };
    for (const auto &k : cases) {
        DSColumnAggregation *aggregation = ds_add_aggregation(table, k.column, k.tag);
        // Every column here has two records, and both fall into group 0.
        const int32_t groups[] = {0, 0};
        aggregation->recomputeValuesByIndex(groups, 2, 1, nullptr, nullptr, 0);
        EXPECT_EQ(aggregation->name(), QString::fromUtf8(k.name));
        if (k.style >= 0) {
            EXPECT_EQ(aggregation->number_formatter()->number_style(), k.style) << k.name;
        }
        EXPECT_EQ(aggregation->ExcelFormatCode(), k.excel) << k.name;
        EXPECT_EQ(aggregation->hasNumberFormatter(), k.numbers) << k.name;
        // In these cases a result is either a number or a date. A count over a date column is a
        // number, so the statistic matters as well as the column.
        EXPECT_EQ(aggregation->hasDateValue(), !k.numbers) << k.name;
    }
    EXPECT_EQ(ds_add_aggregation(table, nullptr, 20)->columnName(), QStringLiteral("All"));
    // Sums, extremes and percentiles show in the column's own live format.
    EXPECT_EQ(ds_add_aggregation(table, x, 1)->numberFormatter(), x->number_formatter());
    DSColumnAggregation *mean = ds_add_aggregation(table, x, 0);
    // The mean has a formatter of its own that takes over the column's style, so the pointers
    // differ while the style is still 2.
    EXPECT_NE(mean->numberFormatter(), x->number_formatter());
    EXPECT_EQ(mean->numberFormatter()->number_style(), 2);
    // A day-unit median is a date at the start of its day.
    DSColumnAggregation *median = ds_add_aggregation(table, days, 150);
    const int32_t groups[] = {0, 0};
    median->recomputeValuesByIndex(groups, 2, 1, nullptr, nullptr, 0);
    // The following lines dereference this value, so a missing date has to end the test here.
    ASSERT_TRUE(median->dateValueAtIndex(0));
    EXPECT_EQ(median->timeUnit(), ds_time_unit_day);
    EXPECT_EQ(median->dateValueAtIndex(0)->duration(), 86400);
}

} // namespace
