// The interaction test of two covariates whose cells are not all filled, as
// the bottom line reports it for a selected column, against R's aov
// (fixtures/make_two_way_empty_cells.R): R's data sets with cells left out
// or missing of their own, disconnected designs, one whose interaction
// cannot be estimated, frequency weights and data far from zero.
#include "../model/ColumnsTestSupport.h"
#include "../support/ds_oracles.h"
#include "fixture_lines.h"

#include "model/DSColumnSelection.h"
#include "stats/DSBottomLineReporter.h"
#include "stats/DSBottomLineReporterChain.h"
#include "stats/DSStatisticalTestTwoWayANOVA.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// One design: name;F;df1;df2;p;a codes;b codes;weights;y (F and p "NA"
// where R has no interaction line).
struct Design
{
    std::string name;
    double f, p;
    qint64 df1, df2;
    std::vector<double> a, b, weights, y;
};

double numberOrNaN(const std::string &text) { return text == "NA" ? kNaN : std::stod(text); }

std::vector<Design> designsIn(const std::vector<std::vector<std::string>> &lines)
{
    std::vector<Design> designs;
    for (const auto &f : lines)
        designs.push_back({f.at(0), numberOrNaN(f.at(1)), numberOrNaN(f.at(4)), std::stoll(f.at(2)),
                           std::stoll(f.at(3)), ds_fixture_list<double>(f.at(5)), ds_fixture_list<double>(f.at(6)),
                           ds_fixture_list<double>(f.at(7)), ds_fixture_list<double>(f.at(8))});
    return designs;
}

void expectClose(double ours, double r, const std::string &what)
{
    if (std::isnan(r))
        EXPECT_TRUE(std::isnan(ours)) << what << ": " << ours;
    else
        EXPECT_NEAR(ours, r, 1e-8 * std::fabs(r)) << what;
}

// The column y selected against the covariates a and b (categories coded
// 0, 1, ...), weighted when the design has weights other than 1: the
// reporter's result and the column's statistic against R's.
void expectREquals(const Design &d)
{
    ColumnsFixture f;
    DSNumericColumn *y = f.addColumn(d.y, QStringLiteral("y"));
    DSNumericColumn *a = f.addColumn(d.a, QStringLiteral("a"));
    DSNumericColumn *b = f.addColumn(d.b, QStringLiteral("b"));
    a->setTreat_as_categories(true);
    b->setTreat_as_categories(true);
    if (std::any_of(d.weights.begin(), d.weights.end(), [](double w) { return w != 1; })) {
        f.table()->setFrequency_weights_column(f.addColumn(d.weights, QStringLiteral("w")));
        f.table()->setApply_frequency_weights(true);
    }
    qint64 df1 = -1, df2 = -1;
    expectClose(y->calculateTwoWayANOVA(a, {}, b, {}, &df1, &df2, nullptr, 0), d.f, d.name + " F");
    EXPECT_EQ(df1, d.df1) << d.name;
    EXPECT_EQ(df2, d.df2) << d.name;

    DSColumnSelection columns, covariates;
    columns.addColumn(y);
    covariates.addColumn(a);
    covariates.addColumn(b);
    DSBottomLineReporterChain chain;
    DSBottomLineReporter *reporter = chain.reporterForColumns(&columns, &covariates);
    ASSERT_TRUE(reporter) << d.name;
    const auto result = reporter->resultForColumns(&columns, &covariates, nullptr, 0);
    const auto *test = dynamic_cast<const DSStatisticalTestTwoWayANOVA *>(result.get());
    ASSERT_TRUE(test) << d.name;
    // One numerator degree of freedom is shown as the t it equals.
    expectClose(test->statisticValue(), d.df1 == 1 ? std::sqrt(d.f) : d.f, d.name + " statistic");
    EXPECT_EQ(test->statisticName().toStdString(),
              d.df1 == 1 ? "t(" + std::to_string(d.df2) + ")"
                         : "F(" + std::to_string(d.df1) + ", " + std::to_string(d.df2) + ")")
        << d.name;
    expectClose(test->p_value(), d.p, d.name + " p");
}

TEST(TwoWayEmptyCells, InteractionEqualsRFixture)
{
    ds_columns_test_setup();
    const std::vector<Design> designs = designsIn(ds_fixture_lines("two_way_empty_cells.txt"));
    ASSERT_EQ(designs.size(), 11u);
    for (const Design &d : designs)
        expectREquals(d);
}

// The same with R run now, so a change of the script or of R shows.
TEST(TwoWayEmptyCells, InteractionEqualsRNow)
{
    DS_RUN_FIXTURE_SCRIPT(expected, "Rscript", OSTREL_TEST_SOURCE_DIR "/fixtures/make_two_way_empty_cells.R");
    ds_columns_test_setup();
    const std::vector<Design> designs = designsIn(ds_fixture_text_lines(expected));
    ASSERT_EQ(designs.size(), 11u);
    for (const Design &d : designs)
        expectREquals(d);
}

}  // namespace
