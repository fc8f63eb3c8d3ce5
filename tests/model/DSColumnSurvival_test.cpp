// Right censoring of a column (its conditions, the predicate editor's view,
// the censored counts) and its survival functions and log-rank tests on
// stored columns, against R's survival package
// (util/fixtures/make_survival.R), and its Kaplan-Meier medians against
// survfit (fixtures/make_survival_medians.R).
#include "ColumnsTestSupport.h"

#include "../stats/fixture_lines.h"
#include "../support/ds_oracles.h"
#include "model/DSColumnCondition.h"
#include "model/util/ds_survival.h"
#include "platform/predicate/DSComparisonPredicate.h"
#include "platform/predicate/DSCompoundPredicate.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

class DSColumnSurvivalTest : public ::testing::Test, public ColumnsFixture
{
protected:
    DSColumnSurvivalTest() { ds_columns_test_setup(); }

    // The column is given by its name as a constant string on the left. The setter of the
    // censoring predicate looks that name up among the table's columns and drops a comparison
    // whose name it does not find.
    static DSPredicatePtr comparison(const char *column, DSPredicateOperatorType type, double value)
    {
        return DSComparisonPredicate::make(
            DSExpression::forConstantValue(DSPredicateValue::fromString(QString::fromLatin1(column))), type,
            DSExpression::forConstantValue(DSPredicateValue::fromNumber(value)));
    }

    // Survival times censored where the column named status equals 1.
    static void censorWhereOne(DSColumn *times, const char *status)
    {
        // Both flags and the condition are set together: with right censoring switched off, as at
        // the end of CensoredCounts, the condition remains but no row counts as censored.
        times->setTreat_as_survival_times(true);
        times->setApply_right_censoring(true);
        times->setRight_censoring_predicate(comparison(status, DSPredicateOperatorType::EqualTo, 1));
    }

    // The fixture's sample of a case as columns of the table: times,
    // weights (the table's), censored (1) and, for log-rank cases, groups.
    std::vector<std::string> loadSample(const char *kind, const char *name)
    {
        // A line holds the kind and name of the case, then times, weights and censoring marks in
        // fields 2 to 4. The fields are returned whole because the expected results follow from
        // field 5 on, and their layout depends on the kind.
        for (const auto &fields : ds_fixture_lines("../util/fixtures/survival.txt"))
            if (fields.at(0) == kind && fields.at(1) == name) {
                m_times = addColumn(ds_fixture_list<double>(fields.at(2)), QStringLiteral("t"));
                DSColumn *weights = addColumn(ds_fixture_list<double>(fields.at(3)), QStringLiteral("w"));
                addColumn(ds_fixture_list<double>(fields.at(4)), QStringLiteral("c"));
                // The weights take effect only with both the column named and the flag set.
                table()->setFrequency_weights_column(weights);
                table()->setApply_frequency_weights(true);
                censorWhereOne(m_times, "c");
                return fields;
            }
        // An unknown case is recorded as a non-fatal failure, since a function returning a value
        // cannot use a fatal one, and the empty list is returned.
        ADD_FAILURE() << name;
        return {};
    }

    // Null until loadSample has found its case.
    DSColumn *m_times = nullptr;
};

TEST_F(DSColumnSurvivalTest, CensoringPredicates)
{
    // A numeric column without conditions offers "its own name equals 0" as a starting point. The
    // category column below offers an AND of nothing instead.
    DSColumn *t = addColumn({1, 2, 3}, QStringLiteral("t"));
    addColumn({0, 1, 1}, QStringLiteral("status"));
    EXPECT_EQ(t->right_censoring_predicate()->toString(),
              DSCompoundPredicate::andPredicate({comparison("t", DSPredicateOperatorType::EqualTo, 0)})->toString())
        << "the default value offered without conditions";
    auto *plain = addColumnOfEntity<TestCategoryColumn>("DSTestCategoryColumn", QStringLiteral("c"));
    EXPECT_EQ(plain->right_censoring_predicate()->toString(), DSCompoundPredicate::andPredicate({})->toString());

    // Any of two comparisons; one naming no column is dropped.
    t->setRight_censoring_predicate(DSCompoundPredicate::orPredicate(
        {comparison("status", DSPredicateOperatorType::EqualTo, 0), comparison("nothing", DSPredicateOperatorType::EqualTo, 1),
         comparison("t", DSPredicateOperatorType::GreaterThan, 2)}));
    // Type 2 means that any condition is enough. A single comparison sets type 1, as checked
    // further down.
    EXPECT_EQ(t->right_censoring_predicate_type(), 2);
    // The comparison with "nothing" is dropped and the indexes close up, so "t" > 2 moves from
    // third place to index 1.
    const QList<DSColumnCondition *> conditions = t->sortedCensoringConditions();
    ASSERT_EQ(conditions.size(), 2);
    EXPECT_EQ(conditions[0]->index(), 0);
    EXPECT_EQ(conditions[1]->index(), 1);
    EXPECT_EQ(conditions[1]->operatorType(), 2);
    // The predicate reads back with AND although the type is 2: whether all or any must hold is
    // kept in the type alone, so a caller needs both to restore the meaning.
    EXPECT_EQ(t->right_censoring_predicate()->toString(), QStringLiteral("\"status\" == 0 AND \"t\" > 2"));

    t->setRight_censoring_predicate(comparison("status", DSPredicateOperatorType::EqualTo, 0));
    EXPECT_EQ(t->right_censoring_predicate_type(), 1);
    EXPECT_EQ(t->sortedCensoringConditions().size(), 1);
    // The list taken earlier still points to the replaced condition, which can be asked and
    // reports itself deleted.
    EXPECT_TRUE(conditions[0]->isDeleted());
}

// All of two conditions censor only rows matching both; any, either.
TEST_F(DSColumnSurvivalTest, CensoringMaskAllOrAny)
{
    // Row by row, the pair (a, b) is (0,0), (0,1), (1,0) and (1,1), so each combination occurs
    // once.
    DSColumn *t = addColumn({1, 2, 3, 4}, QStringLiteral("t"));
    addColumn({0, 0, 1, 1}, QStringLiteral("a"));
    addColumn({0, 1, 0, 1}, QStringLiteral("b"));
    t->setTreat_as_survival_times(true);
    t->setApply_right_censoring(true);
    const auto both = {comparison("a", DSPredicateOperatorType::EqualTo, 1),
                       comparison("b", DSPredicateOperatorType::EqualTo, 1)};
    t->setRight_censoring_predicate(DSCompoundPredicate::andPredicate(both));
    uint8_t mask = 0;
    t->applyRightCensoringToBuffer(&mask, 1);
    // Only row 3 has both, which is bit 3, 0x08. The table has four rows, so the upper half of the
    // byte is masked off and nothing is claimed about it.
    EXPECT_EQ(mask & 0x0f, 0x08);
    t->setRight_censoring_predicate(DSCompoundPredicate::orPredicate(both));
    // Either condition is enough now, which gives rows 1, 2 and 3: 0x02 + 0x04 + 0x08 = 0x0e.
    t->applyRightCensoringToBuffer(&mask, 1);
    EXPECT_EQ(mask & 0x0f, 0x0e);
}

// Weights 2, 1, 3; rows 0 and 2 censored, row 2 missing.
TEST_F(DSColumnSurvivalTest, CensoredCounts)
{
    DSColumn *t = addColumn({5, 6, NAN}, QStringLiteral("t"));
    addColumn({1, 0, 1}, QStringLiteral("s"));
    DSColumn *w = addColumn({2, 1, 3}, QStringLiteral("w"));
    table()->setFrequency_weights_column(w);
    table()->setApply_frequency_weights(true);
    censorWhereOne(t, "s");
    // Observations are counted by weight: 2 + 1 = 3. Row 2 has no time, so its weight of 3 is left
    // out.
    EXPECT_EQ(t->numberOfObservationsForMask(nullptr, 0), 3);
    // Row 0 contributes its weight of 2. Row 2 also meets the censoring condition but has no time,
    // and does not count.
    EXPECT_EQ(t->numberOfCensoredObservationsForMask(nullptr, 0), 2);
    EXPECT_DOUBLE_EQ(t->fractionOfCensoredObservationsForMask(nullptr, 0), 2.0 / 3);
    // 0x02 admits row 1 only, which has weight 1 and is not censored. A null mask means all rows,
    // whereas a mask of length 0 admits none.
    const uint8_t secondOnly = 0x02, none = 0;
    EXPECT_EQ(t->numberOfCensoredObservationsForMask(&secondOnly, 1), 0);
    EXPECT_EQ(t->numberOfObservationsForMask(&secondOnly, 1), 1);
    EXPECT_EQ(t->numberOfCensoredObservationsForMask(&none, 0), 0) << "a mask of length 0 admits no row";
    // With no observations the fraction is 0, not the NaN that 0 / 0 would give.
    EXPECT_EQ(t->fractionOfCensoredObservationsForMask(&none, 0), 0);
    t->setApply_right_censoring(false);
    EXPECT_EQ(t->numberOfCensoredObservationsForMask(nullptr, 0), 0);
    EXPECT_EQ(t->fractionOfCensoredObservationsForMask(nullptr, 0), 0);
}

// The survival rows under a column's censoring are kept from request to
// request: a purge of the statistics (a change of the filter) keeps them;
// an edit of the times, a change of the censoring condition and an edit of
// the column the condition reads each give the curve of a column made
// afresh with the new values and condition.
TEST_F(DSColumnSurvivalTest, KeptSurvivalRowsFollowEditsAndConditions)
{
    // The defaulted comparison is exact, without a tolerance. That holds here because a kept curve
    // and a fresh one come from the same calculation on the same numbers.
    struct Point
    {
        double time, survival;
        int64_t atRisk, events;
        bool operator==(const Point &) const = default;
    };
    // The function hands out pointers that the caller does not free. The points are copied so that
    // a curve can still be compared after later edits and requests.
    const auto curve = [](DSColumn *column) {
        const ds_survival_s *steps = nullptr;
        const double *times = nullptr;
        qint64 eventTimes = 0;
        std::vector<Point> points;
        const qint64 m = column->getSurvivalFunction(&steps, &times, &eventTimes, nullptr, 0);
        for (qint64 i = 0; i < m; ++i)
            points.push_back({times[i], steps[i].survival, steps[i].at_risk, steps[i].events});
        return points;
    };
    std::vector<double> times = {5, 3, 8, 1, 9, 2, 7, 3};
    std::vector<double> status = {1, 0, 0, 1, 0, 0, 1, 0};
    ProbedDataColumn *t = addColumn(times, QStringLiteral("t"));
    ProbedDataColumn *s = addColumn(status, QStringLiteral("s"));
    censorWhereOne(t, "s");
    int made = 0;
    // Builds a second pair of columns from the vectors as they stand now. Each edit of a stored
    // column therefore has to be repeated in the matching vector before the next call. The counter
    // gives each pair its own names, which the censoring condition needs to find its column: u0
    // with v0, then u1 with v1.
    const auto afresh = [&](bool censorZero) {
        ProbedDataColumn *u = addColumn(times, QStringLiteral("u%1").arg(made));
        ProbedDataColumn *v = addColumn(status, QStringLiteral("v%1").arg(made++));
        u->setTreat_as_survival_times(true);
        u->setApply_right_censoring(true);
        u->setRight_censoring_predicate(
            comparison(v->name().toLatin1().constData(), DSPredicateOperatorType::EqualTo, censorZero ? 0 : 1));
        return curve(u);
    };

    const std::vector<Point> before = curve(t);
    ASSERT_EQ(before, afresh(false));
    t->purgeStats();
    EXPECT_EQ(curve(t), before);

    // Row 4 changes from 9, the largest time, to 4, which moves it into the middle of the curve.
    ASSERT_TRUE(t->replaceNumericValueAtIndex(4, 4));
    times[4] = 4;
    const std::vector<Point> edited = curve(t);
    // The check for a difference shows that the edit matters to the curve; without it, a stale
    // result could not be told from a correct one.
    EXPECT_NE(edited, before) << "an edit of the times";
    EXPECT_EQ(edited, afresh(false));

    // The condition is turned round: rows 0, 3 and 6, censored until now, become events, and the
    // other five become censored.
    t->setRight_censoring_predicate(comparison("s", DSPredicateOperatorType::EqualTo, 0));
    const std::vector<Point> recensored = curve(t);
    EXPECT_NE(recensored, edited) << "a new censoring condition";
    EXPECT_EQ(recensored, afresh(true));

    // Row 1 goes from status 0 to 1. With 0 marking the censored rows it turns into an event,
    // although neither the times nor the condition changed.
    ASSERT_TRUE(s->replaceNumericValueAtIndex(1, 1));
    status[1] = 1;
    const std::vector<Point> statusEdited = curve(t);
    EXPECT_NE(statusEdited, recensored) << "an edit of the column the condition reads";
    EXPECT_EQ(statusEdited, afresh(true));
}

TEST_F(DSColumnSurvivalTest, SurvivalFunctionEqualsSurvfit)
{
    const auto fields = loadSample("surv", "weighted_ties");
    const ds_survival_s *steps = nullptr;
    const double *times = nullptr;
    qint64 eventTimes = 0;
    // Returns the number of steps; the steps and their times are parallel arrays of that length.
    const qint64 m = m_times->getSurvivalFunction(&steps, &times, &eventTimes, nullptr, 0);
    const auto rTimes = ds_fixture_list<double>(fields.at(5)), rRisk = ds_fixture_list<double>(fields.at(6)),
               rHazard = ds_fixture_list<double>(fields.at(9)), rVariance = ds_fixture_list<double>(fields.at(10));
    // A fatal check, since the loop below indexes R's lists by our number of steps.
    ASSERT_EQ(m, qint64(rTimes.size()));
    for (qint64 i = 0; i < m; ++i) {
        EXPECT_EQ(times[i], rTimes[size_t(i)]);
        // The weighted number at risk is an integer here but was read from the fixture as a
        // double, so it is converted for an exact comparison.
        EXPECT_EQ(double(steps[i].at_risk), rRisk[size_t(i)]);
        EXPECT_NEAR(steps[i].cumulative_hazard, rHazard[size_t(i)], 1e-9);
        EXPECT_NEAR(steps[i].hazard_variance, rVariance[size_t(i)], 1e-9);
    }
    // The curve may end with a time at which rows were only censored. Such a last step counts in m
    // but not among the event times: with five steps and no event in the last, the answer is 4.
    EXPECT_EQ(eventTimes, m - (steps[m - 1].events == 0));

    // Under a mask that admits no row there is no function.
    const uint8_t none = 0;
    // The pointer still holds the earlier curve at this point, so finding it null afterwards shows
    // that the call resets it.
    EXPECT_EQ(m_times->getSurvivalFunction(&steps, &times, &eventTimes, &none, 0), 0);
    EXPECT_EQ(steps, nullptr);
}

// The groups as a covariate's categories, and as one column each.
TEST_F(DSColumnSurvivalTest, LogRankEqualsSurvdiff)
{
    const auto fields = loadSample("logrank", "three_groups_weighted");
    const std::vector<double> groups = ds_fixture_list<double>(fields.at(5)),
                              times = ds_fixture_list<double>(fields.at(2));
    DSColumn *g = addColumn(groups, QStringLiteral("g"));
    g->setTreat_as_categories(true);
    const double rChisq = std::stod(fields.at(6));
    qint64 df = 0;
    // The tolerance is relative to R's chi-square. Three groups leave two degrees of freedom.
    EXPECT_NEAR(m_times->calculateLogRank(g, {}, &df, nullptr, 0), rChisq, 1e-9 * rChisq);
    EXPECT_EQ(df, 2);

    QList<DSColumn *> columns;
    for (int k = 0; k < 3; ++k) {
        // Each column keeps the times of its own group and NaN elsewhere. Rows stay where they
        // were, so the weights and the censoring marks still belong to the right times.
        std::vector<double> own(times.size(), NAN);
        for (size_t r = 0; r < times.size(); ++r)
            if (groups[r] == k)
                own[r] = times[r];
        columns.append(addColumn(own, QStringLiteral("t%1").arg(k)));
        censorWhereOne(columns.last(), "c");
    }
    // One column for each group is another way to state the same comparison, so R's value must
    // come out again.
    EXPECT_NEAR(DSColumn::calculateLogRank(columns, &df, nullptr, 0), rChisq, 1e-9 * rChisq);
    EXPECT_EQ(df, 2);

    // A single column, or groups of which one has rows: NaN, df 0.
    EXPECT_TRUE(std::isnan(DSColumn::calculateLogRank({columns[0]}, &df, nullptr, 0)));
    // The count was 2 from the call before, so the 0 shows that it is written even when no test is
    // possible.
    EXPECT_EQ(df, 0);
    // Two columns are passed here, but one has no rows. What counts is the number of groups with
    // observations, not the number of columns.
    DSColumn *empty = addColumn(std::vector<double>(times.size(), NAN), QStringLiteral("empty"));
    EXPECT_TRUE(std::isnan(DSColumn::calculateLogRank({columns[1], empty}, &df, nullptr, 0)));
    EXPECT_EQ(df, 0);
}

// One sample of survival times with R's medians: name;level;medians;
// lowers;uppers;times;censored;weights;group codes (empty: one curve).
struct MedianCase
{
    // The medians and their bounds hold one entry for each curve, the other lists one for each
    // row. A NaN among the first three means that R gives no such time.
    std::string name;
    double level;
    std::vector<double> medians, lowers, uppers, times, censored, weights, groups;
};

std::vector<MedianCase> medianCasesIn(const std::vector<std::vector<std::string>> &lines)
{
    std::vector<MedianCase> cases;
    // The fields follow the order of the struct's members, so a change to either has to be made in
    // both. The ninth field is optional, and without it the groups stay empty.
    for (const auto &f : lines)
        cases.push_back({f.at(0), std::stod(f.at(1)), ds_fixture_list<double>(f.at(2)),
                         ds_fixture_list<double>(f.at(3)), ds_fixture_list<double>(f.at(4)),
                         ds_fixture_list<double>(f.at(5)), ds_fixture_list<double>(f.at(6)),
                         ds_fixture_list<double>(f.at(7)), f.size() > 8 ? ds_fixture_list<double>(f.at(8)) : std::vector<double>{}});
    return cases;
}

// A median or bound that the curve never reaches is NaN, and ours must then be NaN as well, since
// NaN would fail any comparison by distance. Otherwise the tolerance scales with R's time; for a
// time of 0 it shrinks to an exact match.
void expectSameTime(double ours, double r, const std::string &what)
{
    if (std::isnan(r))
        EXPECT_TRUE(std::isnan(ours)) << what << ": " << ours << ", R has none";
    else
        EXPECT_NEAR(ours, r, 1e-8 * std::fabs(r)) << what;
}

// The column's survival function (or its groups' functions) under its
// censoring, at the table's confidence level, gives R's medians.
void expectMediansOf(const MedianCase &c)
{
    // A fixture of its own gives each case an empty table, so the columns and the confidence level
    // of one sample cannot affect another.
    ColumnsFixture f;
    DSColumn *t = f.addColumn(c.times, QStringLiteral("t"));
    f.addColumn(c.censored, QStringLiteral("c"));
    f.table()->setFrequency_weights_column(f.addColumn(c.weights, QStringLiteral("w")));
    f.table()->setApply_frequency_weights(true);
    f.table()->setConfidence_level(c.level);
    t->setTreat_as_survival_times(true);
    t->setApply_right_censoring(true);
    t->setRight_censoring_predicate(DSComparisonPredicate::make(
        DSExpression::forConstantValue(DSPredicateValue::fromString(QStringLiteral("c"))),
        DSPredicateOperatorType::EqualTo, DSExpression::forConstantValue(DSPredicateValue::fromNumber(1))));
    const ds_survival_s *steps = nullptr;
    const double *times = nullptr;
    std::vector<ds_survival_median_s> ours;
    // Without group codes there is one curve, and its number of steps is passed on as the length
    // to search.
    if (c.groups.empty()) {
        qint64 events = 0;
        const qint64 n = t->getSurvivalFunction(&steps, &times, &events, nullptr, 0);
        ours.push_back(ds_survival_median(steps, times, n, f.table()->confidence_level()));
    } else {
        // The expected medians tell how many groups there are. The codes were read as doubles and
        // are turned into the integer group index of each row.
        const qint64 groups = qint64(c.medians.size());
        std::vector<int32_t> index(c.groups.begin(), c.groups.end());
        std::vector<qint64> lasts(size_t(groups), 0), events(size_t(groups), 0);
        // All groups share one list of m times, and their steps lie one group after another. With
        // m = 10, group 2 starts at step 20, while the times are always read from the start.
        const qint64 m = t->getMultipleSurvivalFunctions(&steps, &times, index.data(), groups, lasts.data(),
                                                         events.data(), nullptr, 0);
        // A group's curve runs over the shared times up to its last time.
        for (qint64 g = 0; g < groups; ++g)
            ours.push_back(ds_survival_median(steps + g * m, times, lasts[size_t(g)], f.table()->confidence_level()));
    }
    // Ends only this case when the sizes differ; the caller's loop goes on to the next one.
    ASSERT_EQ(ours.size(), c.medians.size()) << c.name;
    for (size_t g = 0; g < ours.size(); ++g) {
        const std::string what = c.name + " group " + std::to_string(g);
        expectSameTime(ours[g].median, c.medians[g], what + " median");
        expectSameTime(ours[g].lower, c.lowers[g], what + " lower bound");
        expectSameTime(ours[g].upper, c.uppers[g], what + " upper bound");
    }
}

TEST(DSColumnSurvivalMedians, KaplanMeierMediansEqualRFixture)
{
    // These tests use no fixture class, so the setup that DSColumnSurvivalTest does in its
    // constructor is done here, before the first column is made.
    ds_columns_test_setup();
    const std::vector<MedianCase> cases = medianCasesIn(ds_fixture_lines("survival_medians.txt"));
    // Without this count an empty or shortened fixture would pass, because the loop would have
    // little or nothing to check.
    ASSERT_EQ(cases.size(), 16u);
    for (const MedianCase &c : cases)
        expectMediansOf(c);
}

// The same with R run now, so a change of the script or of R shows.
TEST(DSColumnSurvivalMedians, KaplanMeierMediansEqualRNow)
{
    // The script's output is left in expected as text. It is split and parsed like the stored
    // fixture and goes through the same checks, so the two tests differ only in where R's numbers
    // come from.
    DS_RUN_FIXTURE_SCRIPT(expected, "Rscript", OSTREL_TEST_SOURCE_DIR "/fixtures/make_survival_medians.R");
    ds_columns_test_setup();
    const std::vector<MedianCase> cases = medianCasesIn(ds_fixture_text_lines(expected));
    ASSERT_EQ(cases.size(), 16u);
    for (const MedianCase &c : cases)
        expectMediansOf(c);
}

} // namespace
