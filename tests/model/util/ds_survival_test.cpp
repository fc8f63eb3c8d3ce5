// Kaplan-Meier survival steps with the Nelson-Aalen hazard, and the
// log-rank chi-square against R's
// survival package (fixtures/make_survival.R, fixtures/survival.txt).
#include "../../stats/fixture_lines.h"

#include "model/util/ds_survival.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>

namespace {

// Parallel columns of one case: index i of each vector describes the same row, so times, weights
// and censored must be equally long. groups may stay empty, and every row then falls in group 0.
struct Sample
{
    std::vector<double> times, weights, censored, groups;

    // Rows by ascending time, ties in row order, as a column's sorted
    // values hand them over.
    ds_survival_rows rows() const
    {
        // Row numbers are sorted instead of the times themselves, so that one order serves all
        // four columns. The stable sort keeps tied times in row order.
        std::vector<size_t> order(times.size());
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return times[a] < times[b]; });
        ds_survival_rows rows;
        // Weights are cut to whole numbers, and a nonzero censored value means the row ends
        // without an event.
        for (size_t i : order)
            rows.push_back({times[i], int64_t(weights[i]), groups.empty() ? 0 : int32_t(groups[i]), censored[i] != 0});
        return rows;
    }
};

// Fields 2, 3 and 4 of a fixture line are the times, weights and censoring marks. The groups are
// left empty, and the log-rank test fills them in from field 5. A line with too few fields throws
// from at().
Sample sampleOf(const std::vector<std::string> &fields)
{
    return {ds_fixture_list<double>(fields.at(2)), ds_fixture_list<double>(fields.at(3)),
            ds_fixture_list<double>(fields.at(4)), {}};
}

// The tolerance is absolute up to 1 and relative above it: 1e-9 for r = 0.5, 1e-6 for r = 1000. A
// survival of exactly 0 can therefore still be compared.
void expectClose(double ours, double r, const char *what, size_t i)
{
    EXPECT_NEAR(ours, r, 1e-9 * std::max(1.0, std::fabs(r))) << what << " at point " << i;
}

// The steps as one walk computes them, step after step (the function's
// definition): at risk and events at each time, then hazard += events / n,
// variance += events / n^2 and level x= (n - events) / n while anyone is at
// risk.
std::vector<ds_survival_s> stepByStep(const ds_survival_rows &rows, const std::vector<double> &times, int64_t risk)
{
    std::vector<ds_survival_s> steps;
    double hazard = 0, variance = 0, level = 1;
    // i is carried over from one time to the next and never goes back, so both rows and times must
    // ascend. risk has to start as the total weight of all rows.
    size_t i = 0;
    for (double t : times) {
        // Only rows strictly before t leave the risk set. A row censored at t itself therefore
        // still counts as at risk there.
        for (; i < rows.size() && rows[i].time < t; ++i)
            risk -= rows[i].weight;
        int64_t events = 0;
        // A second index reads the rows tied at t. They stay in risk for this step and are taken
        // off when the next time is reached.
        for (size_t j = i; j < rows.size() && rows[j].time == t; ++j)
            events += rows[j].censored ? 0 : rows[j].weight;
        // Once i has passed the last row nobody is at risk, and the step repeats the level, hazard
        // and variance before it.
        const int64_t atRisk = i < rows.size() ? risk : 0;
        // Rows that are left may all have weight 0, so atRisk can be 0 before the end too. Without
        // this test the divisions would give NaN and spoil every later step.
        if (atRisk > 0) {
            const double n = double(atRisk);
            hazard += double(events) / n;
            variance += double(events) / (n * n);
            // The exact form matters because the result is compared bit for bit: 1 - events / n
            // could round differently from (atRisk - events) / n.
            level *= double(atRisk - events) / n;
        }
        steps.push_back({level, hazard, variance, events, atRisk});
    }
    return steps;
}

// The function in its passes against the step-by-step walk, to the bit:
// 200,000 rows of ties, censoring and weights (0 among them), and time
// points past the last row (nobody at risk).
TEST(DSSurvival, StepsAreThoseOfTheWalkToTheBit)
{
    // A fixed seed makes the same rows on every run. The unsigned product wraps by definition, and
    // the shift keeps the upper 31 bits, since the low bits of such a generator repeat after short
    // periods.
    uint64_t state = 99;
    const auto next = [&state] {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return state >> 33;
    };
    Sample sample;
    for (int r = 0; r < 200000; ++r) {
        // Quarters from 0 to 12499.75 are exact in binary, so ties are truly equal. With 200,000
        // rows on 50,000 values, a time is shared by four rows on average.
        sample.times.push_back(double(next() % 50000) / 4);
        sample.weights.push_back(double(next() % 4));
        sample.censored.push_back(double(next() % 5 == 0));
    }
    const ds_survival_rows rows = sample.rows();
    int64_t risk = 0, points = 0, events = 0;
    ASSERT_TRUE(ds_survival_risk_set(rows, &risk, &points, &events));
    std::vector<double> times = ds_survival_times(rows);
    ASSERT_EQ(int64_t(times.size()), points);
    // The caller provides the room here, so the buffer takes its size from the points counted by
    // ds_survival_risk_set.
    std::vector<double> into(static_cast<size_t>(points));
    EXPECT_EQ(ds_survival_times_into(rows, into.data()), points);
    EXPECT_EQ(into, times);
    // Both points lie beyond the largest possible time, 12499.75, and are appended in ascending
    // order, as the walk needs.
    times.insert(times.end(), {1e6, 2e6});
    const std::vector<ds_survival_s> expected = stepByStep(rows, times, risk);
    const std::vector<ds_survival_s> found = ds_survival_function(rows, times, risk);
    ASSERT_EQ(found.size(), expected.size());
    for (size_t k = 0; k < found.size(); ++k) {
        // Comparing bytes is stricter than ==, which would take 0.0 and -0.0 as equal. The
        // assertion stops at the first step that differs, since later steps build on it.
        ASSERT_EQ(std::memcmp(&found[k], &expected[k], sizeof(ds_survival_s)), 0)
            << "step " << k << ": " << found[k].survival << " vs " << expected[k].survival;
    }
}

TEST(DSSurvival, ThreeEventTimes)
{
    const ds_survival_rows rows = {{1, 1, 0, false}, {2, 1, 0, false}, {3, 1, 0, false}};
    int64_t risk = 0, points = 0, events = 0;
    ASSERT_TRUE(ds_survival_risk_set(rows, &risk, &points, &events));
    EXPECT_EQ(risk, 3);
    EXPECT_EQ(points, 3);
    EXPECT_EQ(events, 3);
    const std::vector<double> times = ds_survival_times(rows);
    ASSERT_EQ(times, (std::vector<double>{1, 2, 3}));
    const auto steps = ds_survival_function(rows, times, risk);
    // The hazard adds 1/3, 1/2 and 1/1, giving 1/3, 5/6 and 11/6. The survival multiplies 2/3, 1/2
    // and 0, giving 2/3, 1/3 and 0.
    const double hazard[] = {1.0 / 3, 5.0 / 6, 11.0 / 6}, survival[] = {2.0 / 3, 1.0 / 3, 0};
    const int64_t atRisk[] = {3, 2, 1};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(steps[i].cumulative_hazard, hazard[i], 1e-15);
        EXPECT_NEAR(steps[i].survival, survival[i], 1e-15);
        EXPECT_EQ(steps[i].at_risk, atRisk[i]);
        EXPECT_EQ(steps[i].events, 1);
    }
}

// Group 0: events at 1 and 2, censored at 3; group 1: censored at 2. The
// last time censored is the last point, with no event and the hazard
// unchanged, and one event time fewer than points. The row censored at
// group 0's event time is at risk there in its own group.
TEST(DSSurvival, CensoredLastTimeAndSharedPoints)
{
    const ds_survival_rows rows = {{1, 1, 0, false}, {2, 1, 1, true}, {2, 1, 0, false}, {3, 1, 0, true}};
    int64_t risk = 0, points = 0, events = 0;
    ds_survival_risk_set(rows, &risk, &points, &events);
    EXPECT_EQ(points, 3);
    EXPECT_EQ(events, 2);
    const auto steps = ds_survival_function(rows, ds_survival_times(rows), risk);
    ASSERT_EQ(steps.size(), 3u);
    // At time 3 one row is at risk and has no event, so the hazard grows by 0/1 and must stay
    // exactly equal.
    EXPECT_EQ(steps[2].events, 0);
    EXPECT_EQ(steps[2].cumulative_hazard, steps[1].cumulative_hazard);

    int64_t censoredCounts[2], eventCounts[2];
    const ds_multiple_survival_s groups = ds_multiple_survival_functions(rows, 2, censoredCounts, eventCounts);
    ASSERT_EQ(groups.times, (std::vector<double>{1, 2, 3}));
    // Steps lie group after group, each group having one step per shared time. With three times, 3
    // + 1 is group 1 at the second time, 2.
    const ds_survival_s &groupOneAtTwo = groups.steps[3 + 1];
    EXPECT_EQ(groupOneAtTwo.at_risk, 1) << "the censored row counts at its own time";
    EXPECT_EQ(groupOneAtTwo.events, 0);
    // Both counts are positions on the shared times 1, 2, 3. Group 0 ends at 3, the third point,
    // and has its last event at 2, the second. Group 1 ends at 2 and has no event, hence 2 and 0.
    EXPECT_EQ(censoredCounts[0], 3) << "points up to its last time";
    EXPECT_EQ(eventCounts[0], 2) << "points up to its last event";
    EXPECT_EQ(censoredCounts[1], 2);
    EXPECT_EQ(eventCounts[1], 0);
}

TEST(DSSurvival, StepsEqualSurvfit)
{
    int cases = 0;
    for (const auto &fields : ds_fixture_lines("survival.txt")) {
        if (fields.at(0) != "surv")
            continue;
        ++cases;
        SCOPED_TRACE(fields.at(1));
        const ds_survival_rows rows = sampleOf(fields).rows();
        int64_t risk = 0, points = 0, events = 0;
        ASSERT_TRUE(ds_survival_risk_set(rows, &risk, &points, &events));
        const std::vector<double> times = ds_survival_times(rows);
        const auto steps = ds_survival_function(rows, times, risk);
        const auto rTimes = ds_fixture_list<double>(fields.at(5)), rRisk = ds_fixture_list<double>(fields.at(6)),
                   rEvents = ds_fixture_list<double>(fields.at(7)), rSurv = ds_fixture_list<double>(fields.at(8)),
                   rHazard = ds_fixture_list<double>(fields.at(9)), rVariance = ds_fixture_list<double>(fields.at(10));
        // This must stop the case on a mismatch, because the loop below uses the same index for
        // R's lists and for the steps.
        ASSERT_EQ(times, rTimes);
        ASSERT_EQ(int64_t(times.size()), points);
        for (size_t i = 0; i < times.size(); ++i) {
            EXPECT_EQ(double(steps[i].at_risk), rRisk[i]) << i;
            EXPECT_EQ(double(steps[i].events), rEvents[i]) << i;
            expectClose(steps[i].survival, rSurv[i], "survival", i);
            expectClose(steps[i].cumulative_hazard, rHazard[i], "cumulative hazard", i);
            expectClose(steps[i].hazard_variance, rVariance[i], "hazard variance", i);
        }
    }
    // The count keeps the test from passing when the fixture is empty or its lines no longer match
    // the tag.
    EXPECT_EQ(cases, 3);
}

// Both ways of forming the groups' steps (one function per group on the
// shared times, or all groups in one pass) give survdiff's chi-square.
TEST(DSSurvival, LogRankEqualsSurvdiff)
{
    int cases = 0;
    for (const auto &fields : ds_fixture_lines("survival.txt")) {
        if (fields.at(0) != "logrank")
            continue;
        ++cases;
        SCOPED_TRACE(fields.at(1));
        Sample sample = sampleOf(fields);
        // In these lines field 5 holds each row's group, whereas the "surv" lines keep R's times
        // there.
        sample.groups = ds_fixture_list<double>(fields.at(5));
        const double rChisq = std::stod(fields.at(6));
        const int64_t rDf = std::stoll(fields.at(7));
        const int64_t g = 3;

        const ds_multiple_survival_s together = ds_multiple_survival_functions(sample.rows(), g, nullptr, nullptr);
        int64_t df = 0;
        const int64_t m = int64_t(together.times.size());
        EXPECT_NEAR(ds_logrank_chisq(together.steps.data(), m, g, &df), rChisq, 1e-9 * rChisq);
        EXPECT_EQ(df, rDf);

        std::vector<double> shared;
        // sample.rows() is already in time order, and appending keeps that order within each
        // group, as the survival functions expect.
        std::vector<ds_survival_rows> byGroup(g);
        for (const ds_survival_row_s &row : sample.rows())
            byGroup[size_t(row.group)].push_back(row);
        for (const auto &rows : byGroup) {
            const auto times = ds_survival_times(rows);
            shared.insert(shared.end(), times.begin(), times.end());
        }
        // unique removes only neighbouring duplicates, so the times of all groups have to be
        // sorted first: 1, 3, 2, 3 becomes 1, 2, 3, 3 and then 1, 2, 3.
        std::sort(shared.begin(), shared.end());
        shared.erase(std::unique(shared.begin(), shared.end()), shared.end());
        std::vector<ds_survival_s> steps;
        for (const auto &rows : byGroup) {
            int64_t risk = 0, points = 0, events = 0;
            ds_survival_risk_set(rows, &risk, &points, &events);
            // Every group is evaluated on all shared times, including those where it has no row.
            // That gives each group the same number of steps, which the group-after-group layout
            // of ds_logrank_chisq depends on.
            const auto function = ds_survival_function(rows, shared, risk);
            steps.insert(steps.end(), function.begin(), function.end());
        }
        EXPECT_NEAR(ds_logrank_chisq(steps.data(), int64_t(shared.size()), g, &df), rChisq, 1e-9 * rChisq);
        EXPECT_EQ(df, rDf);
    }
    EXPECT_EQ(cases, 3);
}

// Groups with event times 1, 2, 3 and 4, 5, 6: U = 1.85, V = 0.6775.
TEST(DSSurvival, TwoGroupLogRank)
{
    ds_survival_rows rows;
    for (int t = 1; t <= 6; ++t)
        rows.push_back({double(t), 1, t <= 3 ? 0 : 1, false});
    const ds_multiple_survival_s groups = ds_multiple_survival_functions(rows, 2, nullptr, nullptr);
    int64_t df = 0;
    // Group 0 has 3 events against 3/6 + 2/5 + 1/4 = 1.15 expected, so U = 1.85. V adds 1/4 + 6/25
    // + 3/16 = 0.6775. From time 4 on only group 1 is left, and those times add nothing to either.
    const double chisq = ds_logrank_chisq(groups.steps.data(), int64_t(groups.times.size()), 2, &df);
    EXPECT_NEAR(chisq, 1.85 * 1.85 / 0.6775, 1e-12);
    EXPECT_NEAR(chisq, 5.0517, 5e-5);
    EXPECT_EQ(df, 1);
}

TEST(DSSurvival, LogRankWithoutTwoGroupsIsNaN)
{
    // No row belongs to group 1. Keeping the groups below 2 therefore leaves the same two rows as
    // keeping those below 1, but with a second, empty group; keeping those below 0 leaves none.
    const ds_survival_rows rows = {{1, 1, 0, false}, {2, 1, 0, false}, {3, 1, 2, true}};
    struct Case
    {
        const char *name;
        int64_t groups;
    };
    for (const Case &c : {Case{"one group", 1}, Case{"only one of two has rows", 2}, Case{"no groups", 0}}) {
        ds_survival_rows used;
        std::copy_if(rows.begin(), rows.end(), std::back_inserter(used),
                     [&](const ds_survival_row_s &row) { return row.group < c.groups; });
        const ds_multiple_survival_s groups = ds_multiple_survival_functions(used, c.groups, nullptr, nullptr);
        // Starting from 7 shows that the function itself writes the 0, even when it returns NaN.
        int64_t df = 7;
        EXPECT_TRUE(std::isnan(ds_logrank_chisq(groups.steps.data(), int64_t(groups.times.size()), c.groups, &df)))
            << c.name;
        EXPECT_EQ(df, 0) << c.name;
    }
}

} // namespace
