// The covariate outline's statistics of a row against R
// (fixtures/make_covariate_rows.R): Pearson's r and the point-biserial and
// phi correlations, the one-way ANOVA p-value of a numeric column across a
// categorical covariate and the chi-square p-value of two categorical ones.
// A correlation's p-value is the Fisher z test of r (atanh(r) sqrt(n - 3)
// against the normal, two-sided), which the fixture computes in R; it is
// not cor.test's t test.

#include "../../model/TimeColumnsTestSupport.h"

#include "model/DSColumnCategory.h"
#include "model/DSColumnSummary.h"
#include "ui/panes/DSCovariateOutlineDelegate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <string>

namespace {

// The fixture's values by name; empty when the file cannot be read.
std::map<std::string, double> readOutlineOracle()
{
    std::map<std::string, double> values;
    std::ifstream in(OSTREL_TEST_SOURCE_DIR "/fixtures/covariate_rows.csv");
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        const size_t comma = line.find(',');
        if (comma != std::string::npos)
            values[line.substr(0, comma)] = std::stod(line.substr(comma + 1));
    }
    return values;
}

class DSCovariateOutlineStatisticsTest : public ::testing::Test, public TimeColumnsFixture
{
protected:
    void SetUp() override
    {
        oracle = readOutlineOracle();
        if (oracle.empty())
            GTEST_SKIP() << "fixtures/covariate_rows.csv is missing (make it with make_covariate_rows.R)";
        y = addColumn({2.1, 3.4, 1.9, 5.6, 4.4, 3.3, 2.8, 6.1, 5.0, 4.2, 3.9, 2.2,
                       6.8, 5.5, 4.9, 3.1, 2.7, 5.9, 4.6, 3.8, 7.2, 6.0, 2.5, 4.1},
                      QStringLiteral("y"));
        x = addColumn({1.0, 2.2, 0.7, 4.1, NAN, 2.9, 1.8, 5.2, 3.9, 3.0, 2.5, 1.1,
                       5.9, 4.2, 4.0, 2.0, 1.5, 4.8, 3.3, 2.6, 6.1, 5.0, 1.2, 3.1},
                      QStringLiteral("x"));
        g = addColumn({1, 2, 1, 3, 3, 2, 1, 3, 3, 2, 2, 1, 3, 3, 2, 1, 1, 3, 2, 2, 3, 3, 1, 2}, QStringLiteral("g"));
        h = addColumn({1, 2, 1, 2, 1, 1, 2, 2, 2, 1, 2, 1, 2, 1, 2, 1, 1, 2, 1, 2, 2, 1, 2, 1}, QStringLiteral("h"));
        g->setTreat_as_categories(true);
        h->setTreat_as_categories(true);
        std::vector<double> days;
        for (double d : {3, 8, 1, 15, 12, 9, 5, 18, 16, 11, 10, 2, 21, 17, 13, 6, 4, 19, 14, 7, 23, 20, 0, 22})
            days.push_back(7e8 + 86400 * d);
        t = addTimeColumn(days, {1}, false, QStringLiteral("when"));
    }

    // The category of the column's index-th distinct value (ascending), as
    // the outline lists it under the column: from its summary.
    static DSCovariateOutlineDelegate::Category category(DSColumn *column, qsizetype index)
    {
        if (!column->temp_summary())
            column->setTemp_summary(column->summaryForMask(nullptr, 0, 0.05));
        const auto found = column->temp_summary()->categoryAtNonEmptyIndex(index);
        EXPECT_TRUE(found) << index;
        return found;
    }

    std::map<std::string, double> oracle;
    DSColumn *y = nullptr, *x = nullptr, *g = nullptr, *h = nullptr, *t = nullptr;
};

TEST_F(DSCovariateOutlineStatisticsTest, CorrelationRowsEqualR)
{
    using D = DSCovariateOutlineDelegate;
    const auto g1 = category(g, 0), g2 = category(g, 1), h1 = category(h, 0);
    struct Case {
        const char *name;
        DSColumn *column;
        D::Category category;
        DSColumn *covariate;
        D::Category covariateCategory;
        bool hasCovariance;  // the fixture also holds the covariance
        bool hasPValue;      // and the Fisher z p-value of r
    } const cases[] = {
        {"yx", y, nullptr, x, nullptr, true, true},     // numbers, pairwise complete rows
        {"yt", y, nullptr, t, nullptr, true, true},     // a time covariate, in seconds
        {"yg2", y, nullptr, g, g2, true, true},         // a covariate's category: point-biserial
        {"g1x", g, g1, x, nullptr, true, false},        // the active category against numbers
        {"g1h1", g, g1, h, h1, false, false},           // two categories: phi
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = c.name;
        const ds_corr_s r = D::CorrelationStructForColumn(c.column, c.category, c.covariate, c.covariateCategory,
                                                          nullptr, 0);
        const double expected = oracle.at(name + "_correlation");
        EXPECT_NEAR(r.correlation, expected, 1e-12);
        EXPECT_NEAR(r.r_squared, expected * expected, 1e-12);
        if (c.hasCovariance) {
            EXPECT_NEAR(r.covariance, oracle.at(name + "_covariance"), 1e-10 * std::fabs(r.covariance) + 1e-14);
        }
        const double p = D::pValueOfRow(r, c.column, c.category, c.covariate, c.covariateCategory, nullptr, 0);
        EXPECT_EQ(p, r.p_value);
        if (c.hasPValue) {
            EXPECT_NEAR(p / oracle.at(name + "_p_value"), 1, 1e-9);
        }
    }
}

TEST_F(DSCovariateOutlineStatisticsTest, RowsWithoutCorrelationTakeTheTestOfTheirKinds)
{
    using D = DSCovariateOutlineDelegate;
    const auto g2 = category(g, 1);
    struct Case {
        const char *name;  // the fixture's p-value, or null for NaN
        DSColumn *column;
        D::Category category;
        DSColumn *covariate;
        D::Category covariateCategory;
    } const cases[] = {
        {"yg_anova_p_value", y, nullptr, g, nullptr},  // numbers across categories: one-way ANOVA
        {"gh_chisq_p_value", g, nullptr, h, nullptr},  // categories by categories: chi-square
        {nullptr, y, nullptr, g, g2},                  // a category under numbers: the record's only
        {nullptr, g, category(g, 0), h, category(h, 0)},  // two categories: the phi record's only
        {nullptr, y, nullptr, nullptr, nullptr},       // no covariate
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name ? c.name : "NaN");
        const ds_corr_s r = D::CorrelationStructForColumn(c.column, c.category, c.covariate, c.covariateCategory,
                                                          nullptr, 0);
        // The tests of kinds stand where the record has no correlation.
        EXPECT_EQ(std::isnan(r.correlation), !c.covariateCategory);
        const double p = D::PValueForColumn(c.column, c.category, c.covariate, c.covariateCategory, nullptr, 0);
        if (c.name) {
            EXPECT_NEAR(p / oracle.at(c.name), 1, 1e-9);
        } else {
            EXPECT_TRUE(std::isnan(p)) << p;
        }
    }
    // A categorical covariate has no correlation with the numbers, so its
    // row's p-value is the ANOVA's; with no active column all is empty.
    const ds_corr_s none = D::CorrelationStructForColumn(y, nullptr, g, nullptr, nullptr, 0);
    EXPECT_TRUE(std::isnan(none.correlation) && std::isnan(none.covariance) && std::isnan(none.r_squared));
    EXPECT_NEAR(D::pValueOfRow(none, y, nullptr, g, nullptr, nullptr, 0) / oracle.at("yg_anova_p_value"), 1, 1e-9);
    const ds_corr_s empty = D::CorrelationStructForColumn(nullptr, nullptr, g, nullptr, nullptr, 0);
    EXPECT_TRUE(std::isnan(empty.correlation) && std::isnan(empty.p_value));
}

}  // namespace
