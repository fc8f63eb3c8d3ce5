// The driver and its class tree on a document: every outcome model code
// fitted through the model's run and compared with R on the same data
// (fixtures/make_regressions.R), the class answers, and the run's error
// codes.
#include "RegressionTestSupport.h"

#include "regression/DSCoxRegression.h"
#include "model/DSColumnCategory.h"
#include "model/DSDate.h"
#include "model/DSNumberFormatter.h"
#include "model/DSNumericDataColumn.h"
#include "platform/dispatch/ds_parallel_for.h"
#include "platform/store/DSObjectFactory.h"
#include "model/util/ds_distribution.h"
#include "platform/format/DSPlatformNumberFormatter.h"
#include "platform/sterna/sterna.h"
#include "regression/DSLinearRegression.h"
#include "regression/DSRegression.h"
#include "regression/DSRegressionPostEstimator.h"
#include "regression/ds_load_vrw_programs.h"
#include "tests/support/ds_address_limit.h"
#include "tests/support/ds_test_child.h"
#include "tests/varrow/vrw_test_support.h"

#include <QRegularExpression>

#include <algorithm>
#include <fstream>
#include <map>
#include <memory>
#include <numeric>
#include <random>
#include <string>

namespace {

const std::string kFixtures = std::string(OSTREL_TEST_SOURCE_DIR) + "/fixtures/";

using Expected = std::map<std::string, std::vector<double>>;

// "case/what" -> values in index order.
const Expected &expected()
{
    // Read on the first call and kept for the process: a function's static is initialised once.
    // Values are appended as the rows come, so a key's vector has the order of the file. Callers
    // use at, so a misspelt key throws instead of comparing nothing.
    static const Expected values = [] {
        Expected out;
        for (const auto &row : vrw_test_read_csv(kFixtures + "regressions_expected.csv"))
            out[row.at("case") + "/" + row.at("what")].push_back(std::stod(row.at("value")));
        return out;
    }();
    return values;
}

// Each test gets a library context and the columns of regressions.csv. fit builds and runs a model
// and leaves it in model, with x1, x2 and g in variables; coefficients and at then read those two.
// As fit appends to variables, a test that fits again has to clear the list first, or the old
// model's variables would be read with the new one's.
class DSRegressionTest : public RegressionTest
{
protected:
    void SetUp() override
    {
        RegressionTest::SetUp();
        vrw.reset(vrw_test_context(0));
        ASSERT_TRUE(vrw);
        // Turns the file's rows into columns: entry r of each vector is row r, so the columns stay
        // aligned row by row.
        std::map<std::string, std::vector<double>> data;
        for (const auto &row : vrw_test_read_csv(kFixtures + "regressions.csv"))
            for (const auto &[name, text] : row)
                data[name].push_back(std::stod(text));
        for (auto &[name, values] : data)
            columns[name] = numeric(QString::fromStdString(name), values);
    }

    // A model of x1, x2 and the categories of g with one outcome.
    DSOutcomeVariable *fit(const std::string &outcomeColumn, bool categorical, qint64 code, DSError *error = nullptr)
    {
        // The order x1, x2, g is relied on elsewhere: variables[2] is taken as g, and the expected
        // coefficients are stored in that order.
        model = newModel();
        for (const char *name : {"x1", "x2"})
            variables.push_back(addVariable(model, columns.at(name)));
        variables.push_back(addVariable(model, columns.at("g"), true));
        DSOutcomeVariable *outcome = addOutcome(model, columns.at(outcomeColumn));
        outcome->setTreat_as_categories(categorical);
        // The code goes into all three settings and the outcome reads the one for its kind:
        // binary_model with two categories, category_model with more, cardinal_model for numbers.
        outcome->setBinary_model(code);
        outcome->setCategory_model(code);
        outcome->setCardinal_model(code);
        DSError ignored;
        // Null with length 0 takes every row. The run's answer isn't checked here, since some
        // callers fit to get a failure; they look at error or error_code.
        model->runRegressionIfNeededForMask(nullptr, 0, vrw.get(), error ? error : &ignored);
        return outcome;
    }

    // Constant (when the model has one), x1, x2, g = 1, g = 2 of one set.
    std::vector<double> coefficients(DSOutcomeVariable *outcome, qint64 set, bool errors = false)
    {
        // Constants are kept on the regression and numbered within the outcome; slopes are kept on
        // the estimates and numbered over all outcomes of the model, hence the offset added for
        // them alone.
        std::vector<double> out;
        DSRegression *r = outcome->temp_regression();
        if (model->hasConstantTerm())
            out.push_back(errors ? r->constantStandardErrorAtIndex(set) : r->constantCoefficientAtIndex(set));
        // Excluding by design leaves out the estimate of g's base category, so g gives two
        // numbers, in line with R's dummies.
        for (DSExplanatoryVariable *variable : variables)
            for (qint64 k = 0; k < variable->numberOfEstimatesExcluding(DSEstimateExcludeByDesign); ++k) {
                const DSRegressionEstimate *e = variable->estimateAtIndex(k, DSEstimateExcludeByDesign);
                const qint64 absolute = outcome->coefficient_offset() + set;
                out.push_back(errors ? e->standardErrorForCoefficientSet(absolute)
                                     : e->coefficientForCoefficientSet(absolute));
            }
        return out;
    }

    // The prediction of x1 = 0.5, x2 = -0.2, g = 2 for the outcome category.
    struct Point at(DSOutcomeVariable *outcome, qint64 category);

    std::unique_ptr<VRWContext_s, VRWContextFree> vrw;
    std::map<std::string, TestNumericColumn *> columns;
    // The model fitted last. It goes with variables: coefficients asks the one about the constant
    // and walks the other, so replacing one without the other mixes two fits.
    DSRegressionModel *model = nullptr;
    QList<DSExplanatoryVariable *> variables;
};

// The tolerance is relative above 1 and absolute below: 1e-7 allows 2.5e-5 on a wanted 250 and
// 1e-7 on a wanted 0.01. A NaN fails. The size check guards the indexing of actual; being in a
// helper, it ends only this function, and the calling test goes on.
void expectNear(const std::vector<double> &actual, const std::vector<double> &wanted, double tolerance,
                const std::string &what)
{
    ASSERT_EQ(actual.size(), wanted.size()) << what;
    for (size_t i = 0; i < wanted.size(); ++i)
        EXPECT_NEAR(actual[i], wanted[i], tolerance * std::max(1.0, std::fabs(wanted[i]))) << what << " " << i;
}

struct ModelCase {
    const char *name;
    const char *column;
    bool categorical;
    qint64 code;
    const char *className;
    double tolerance;
};

// Every single-set model: coefficients, standard errors and the joint Wald
// test of g against R; the class's name.
TEST_F(DSRegressionTest, EveryOutcomeModelEqualsR)
{
    // The three least-squares models are held to 1e-9; the others, whose maximum has to be found
    // by iteration, to 1e-7.
    const ModelCase cases[] = {
        {"linear", "y", false, DSOutcomeModelLinear, "linear", 1e-9},
        {"log_linear", "yp", false, DSOutcomeModelLogLinear, "log-linear", 1e-9},
        {"logit", "b", true, DSOutcomeModelLogit, "logit", 1e-7},
        {"probit", "b", true, DSOutcomeModelProbit, "probit", 1e-7},
        {"linear_probability", "b", true, DSOutcomeModelLinearProbability, "linear", 1e-9},
        {"poisson", "cnt", false, DSOutcomeModelPoisson, "poisson", 1e-7},
        {"geometric", "cnt", false, DSOutcomeModelGeometric, "geometric", 1e-7},
        {"negative_binomial", "cnt", false, DSOutcomeModelNegativeBinomial, "negative binomial", 1e-7},
    };
    for (const ModelCase &c : cases) {
        SCOPED_TRACE(c.name);
        variables.clear();
        DSOutcomeVariable *outcome = fit(c.column, c.categorical, c.code);
        DSRegression *r = outcome->temp_regression();
        ASSERT_TRUE(r);
        ASSERT_EQ(r->error_code(), 0);
        EXPECT_EQ(r->name(), QString::fromLatin1(c.className));
        const std::string key = std::string(c.name) + "/";
        expectNear(coefficients(outcome, 0), expected().at(key + "coefficients"), c.tolerance, "coefficients");
        expectNear(coefficients(outcome, 0, true), expected().at(key + "standard_errors"), c.tolerance * 10,
                   "standard errors");
        EXPECT_EQ(r->observation_count(), 250);
        EXPECT_NEAR(variables[2]->waldStatisticForCoefficientSet(outcome->coefficient_offset()),
                    expected().at(key + "g_wald")[0], 1e-5 * expected().at(key + "g_wald")[0]);
        // Two restrictions: g has three categories and its base has no coefficient to test.
        EXPECT_EQ(variables[2]->temp_number_of_restrictions(), 2);
    }
}

// glm.nb's 1 / theta is the dispersion row's coefficient.
TEST_F(DSRegressionTest, NegativeBinomialDispersionEqualsGlmNb)
{
    DSOutcomeVariable *outcome = fit("cnt", false, DSOutcomeModelNegativeBinomial);
    ASSERT_EQ(outcome->temp_regression()->error_code(), 0);
    // A row holds the parameter's name at 1 and its estimate at 2. The variance of a count with
    // mean m is m + a m² here and m + m² / theta in glm.nb, so a is 1 / theta.
    const QList<QVariantList> rows = outcome->nuisanceInfoForCoefficientSet(0, QStringLiteral("cnt"), 2, 0);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0][1].toString(), QStringLiteral("dispersion"));
    EXPECT_NEAR(rows[0][2].toDouble(), expected().at("negative_binomial/alpha")[0], 1e-7);
}

// R squared and adjusted R squared as summary(lm) has them; the p-value of g
// is pf(W / 2, 2, df).
TEST_F(DSRegressionTest, LinearFitStatisticsEqualSummaryOfLm)
{
    for (const char *name : {"linear", "log_linear"}) {
        variables.clear();
        DSRegression *r = fit(std::string(name) == "linear" ? "y" : "yp", false,
                              std::string(name) == "linear" ? DSOutcomeModelLinear : DSOutcomeModelLogLinear)
                              ->temp_regression();
        // The first value is R squared, the second is adjusted for the 5 coefficients: 1 - (1 -
        // R²) × 249 / 245 with 250 rows.
        const std::vector<double> &r2 = expected().at(std::string(name) + "/r_squared");
        EXPECT_NEAR(r->unadjustedRSquared(), r2[0], 1e-10) << name;
        EXPECT_NEAR(r->adjustedRSquared(), r2[1], 1e-10) << name;
    }
}

TEST_F(DSRegressionTest, LinearGPValueIsTheFTestOfItsWaldStatistic)
{
    DSOutcomeVariable *outcome = fit("y", false, DSOutcomeModelLinear);
    DSRegression *r = outcome->temp_regression();
    EXPECT_EQ(r->df(), qint64(expected().at("linear/df")[0]));
    // A linear fit's distribution is t, so its joint tests use F with df in the denominator. df is
    // 250 rows less 5 coefficients, 245.
    EXPECT_NEAR(variables[2]->tempPValueForCoefficientSet(outcome->coefficient_offset(), r->coefficientDistribution(),
                                                          r->df()),
                expected().at("linear/g_p")[0], 1e-9);
}

// One set per category, the base category's held at 0.
TEST_F(DSRegressionTest, MultinomialLogitSetsEqualMultinom)
{
    DSOutcomeVariable *outcome = fit("m", true, DSOutcomeModelMultinomialLogit);
    DSRegression *r = outcome->temp_regression();
    ASSERT_EQ(r->error_code(), 0);
    ASSERT_EQ(outcome->category_count(), 3);
    // The file holds ten numbers, the five of set 1 and then the five of set 2. Set 0 is the base
    // category and isn't among them.
    const std::vector<double> &R = expected().at("multinomial_logit/coefficients");
    expectNear(coefficients(outcome, 1), std::vector<double>(R.begin(), R.begin() + 5), 1e-5, "set 1");
    expectNear(coefficients(outcome, 2), std::vector<double>(R.begin() + 5, R.end()), 1e-5, "set 2");
    EXPECT_EQ(r->oddsRatioHeaderName(), QStringLiteral("RRR"));
}

TEST_F(DSRegressionTest, OrderedChoiceSlopesEqualPolr)
{
    for (const auto &[name, code] : {std::pair{"ordered_logistic", DSOutcomeModelOrderedLogit},
                                     std::pair{"ordered_probit", DSOutcomeModelOrderedProbit}}) {
        variables.clear();
        DSOutcomeVariable *outcome = fit("m", true, code);
        ASSERT_EQ(outcome->temp_regression()->error_code(), 0) << name;
        // One set of slopes serves all three categories of m; the thresholds that split them are
        // nuisance parameters and not part of what coefficients returns.
        expectNear(coefficients(outcome, 0), expected().at(std::string(name) + "/coefficients"), 1e-5, name);
    }
}

TEST_F(DSRegressionTest, CoxEqualsCoxph)
{
    DSOutcomeVariable *outcome = fit("t", false, DSOutcomeModelCox);
    auto *r = dynamic_cast<DSCoxRegression *>(outcome->temp_regression());
    ASSERT_TRUE(r);
    ASSERT_EQ(r->error_code(), 0);
    std::vector<double> slopes = coefficients(outcome, 0);
    std::vector<double> errors = coefficients(outcome, 0, true);
    // A hazard model has no intercept, as it would be part of the baseline hazard, and coxph
    // reports none. The model can still count a constant term, in which case coefficients puts one
    // in front, and it has to go before the lists are compared.
    if (model->hasConstantTerm()) {
        slopes.erase(slopes.begin());
        errors.erase(errors.begin());
    }
    expectNear(slopes, expected().at("cox/coefficients"), 1e-6, "coefficients");
    expectNear(errors, expected().at("cox/standard_errors"), 1e-5, "standard errors");
    EXPECT_EQ(r->oddsRatioHeaderName(), QStringLiteral("Haz. Ratio"));
    EXPECT_EQ(r->failureTimeCountForStratum(0, 0), 250) << "every time is a distinct failure";
}

// No range gives NaN, which fails the comparisons, where reading through an empty optional would
// be undefined. last does the same.
double first(const std::optional<DSRange> &range)
{
    return range ? range->firstValue().toDouble() : NAN;
}
double last(const std::optional<DSRange> &range)
{
    return range ? range->lastValue().toDouble() : NAN;
}

// The prediction of the point x1 = 0.5, x2 = -0.2, g = 2 for the outcome
// category, and its fitted value of the outcome's set.
struct Point {
    DSPrediction *prediction;
    double fitted(qint64 set = 0) const
    {
        // set counts within the outcome, while the prediction counts over all outcomes of the
        // model, so the offset is added.
        return prediction->fittedValueForCoefficientSet(prediction->outcome_variable()->coefficient_offset() + set);
    }
};

// Reads model and variables as the last fit left them, with x1, x2 and g in that order, and adds a
// new prediction at each call. The fixture could name Point ahead of its definition because struct
// Point in a declaration introduces the type in the enclosing namespace.
Point DSRegressionTest::at(DSOutcomeVariable *outcome, qint64 category)
{
    DSPrediction *prediction = addPrediction(model, outcome);
    assume(prediction, variables[0], 0.5);
    assume(prediction, variables[1], -0.2);
    assumeCategory(prediction, variables[2], 2);
    prediction->setOutcome_category(category);
    return {prediction};
}

// predict(lm, interval = "prediction") and plogis / pnorm of f +- z se from
// predict(glm, se.fit = TRUE), asked of the prediction at 95 %.
TEST_F(DSRegressionTest, PredictionRangesEqualR)
{
    struct Case {
        const char *name;
        const char *column;
        bool categorical;
        qint64 code;
    };
    for (const Case &c : {Case{"linear", "y", false, DSOutcomeModelLinear},
                          Case{"logit", "b", true, DSOutcomeModelLogit},
                          Case{"probit", "b", true, DSOutcomeModelProbit}}) {
        SCOPED_TRACE(c.name);
        variables.clear();
        DSOutcomeVariable *outcome = fit(c.column, c.categorical, c.code);
        const Point point = at(outcome, 1);
        const double f = point.fitted();
        // The row is the constant, x1, x2, then a 0 for g = 1 and a 1 for g = 2; the base category
        // has no place in it.
        EXPECT_EQ(point.prediction->rowVector(), (std::vector<double>{1, 0.5, -0.2, 0, 1}));
        const std::optional<DSRange> range = point.prediction->predictedRangeForFittedValue(f);
        const std::vector<double> &R = expected().at(std::string(c.name) + "/prediction");
        expectNear({point.prediction->predictedValueForFittedValue(f), first(range), last(range)}, R, 1e-7,
                   "value and range");
    }
}

// The logit of the base category is 1 minus the modelled chance, and its
// formula negates nothing.
TEST_F(DSRegressionTest, LogitOfTheBaseCategory)
{
    DSOutcomeVariable *binary = fit("b", true, DSOutcomeModelLogit);
    const Point point = at(binary, binary->base_category());
    // For the base category the chance is 1 - Λ(f): 0.5 at f = 0 and 1 - 0.881 = 0.119 at f = 2,
    // which is the same as 1/(1 + exp(2)). That is why the formula below has no minus sign.
    EXPECT_DOUBLE_EQ(point.prediction->predictedValueForFittedValue(0), 0.5);
    EXPECT_DOUBLE_EQ(point.prediction->predictedValueForFittedValue(2), 1 - ds_logistic_cdf(2));
    DSPlatformNumberFormatter formatter(DSPlatformNumberFormatter::DecimalStyle, QLocale::c());
    EXPECT_EQ(point.prediction->explanationForPredictedValue(1 - ds_logistic_cdf(2), 2, &formatter),
              QStringLiteral("1/(1 + exp(2))"));
    point.prediction->setOutcome_category(1 - binary->base_category());
    EXPECT_EQ(point.prediction->explanationForPredictedValue(ds_logistic_cdf(2), 2, &formatter),
              QStringLiteral("1/(1 + exp(-2))"));
    // With odds ratios asked for, the exponential is written out as a number, about 0.135, instead
    // of exp(-2).
    model->setReport_odds_ratios(true);
    EXPECT_EQ(point.prediction->explanationForPredictedValue(ds_logistic_cdf(2), 2, &formatter),
              QStringLiteral("1/(1 + %1)").arg(formatter.stringFromNumber(std::exp(-2))));
}

TEST_F(DSRegressionTest, LinearRangeComputesItsCriticalTOncePerSignificance)
{
    DSOutcomeVariable *outcome = fit("y", false, DSOutcomeModelLinear);
    auto *r = dynamic_cast<DSLinearRegression *>(outcome->temp_regression());
    const Point point = at(outcome, 0);
    // The critical t depends on the level and the degrees of freedom only, so a second call at
    // 0.95 can use the first one's; 0.9 needs another. The counter shows it, as the ranges would
    // be the same either way.
    point.prediction->predictedRangeForFittedValue(point.fitted(), {}, {}, 0.95);
    point.prediction->predictedRangeForFittedValue(point.fitted(), {}, {}, 0.95);
    EXPECT_EQ(r->t_stat_computations(), 1);
    point.prediction->predictedRangeForFittedValue(point.fitted(), {}, {}, 0.9);
    EXPECT_EQ(r->t_stat_computations(), 2);
}

// Chances of every category add up to 1 and equal predict(type = "probs").
TEST_F(DSRegressionTest, CategoryPredictionsEqualRsChances)
{
    DSPlatformNumberFormatter formatter(DSPlatformNumberFormatter::DecimalStyle, QLocale::c());
    for (const auto &[name, code] : {std::pair{"multinomial_logit", DSOutcomeModelMultinomialLogit},
                                     std::pair{"ordered_logistic", DSOutcomeModelOrderedLogit}}) {
        SCOPED_TRACE(name);
        variables.clear();
        DSOutcomeVariable *outcome = fit("m", true, code);
        const bool multinomial = code == DSOutcomeModelMultinomialLogit;
        const Point point = at(outcome, 0);
        std::vector<double> chances;
        double sum = 0;
        for (qint64 k = 0; k < 3; ++k) {
            // A multinomial model has a fitted value for each category, 0 for the base; an ordered
            // one has a single fitted value, which its thresholds split into the chances.
            const double f = point.fitted(multinomial ? k : 0);
            chances.push_back(point.prediction->predictedValueForFittedValue(f, {}, k));
            sum += chances.back();
            const std::optional<DSRange> range = point.prediction->predictedRangeForFittedValue(f, {}, k);
            ASSERT_TRUE(range);
            EXPECT_LT(first(range), chances.back());
            EXPECT_GT(last(range), chances.back());
            EXPECT_GE(first(range), 0);
            EXPECT_LE(last(range), 1);
        }
        EXPECT_NEAR(sum, 1, 1e-12);
        expectNear(chances, expected().at(std::string(name) + "/prediction"), 1e-5, "chances");
        EXPECT_FALSE(point.prediction->predictedRangeForFittedValue(point.fitted(), {}, 3)) << "past the categories";
        // at was asked for category 0, the multinomial's base, whose numerator is exp(0) as its
        // coefficients are held at 0.
        const QString text = point.prediction->explanationForPredictedValue(chances[0], point.fitted(), &formatter);
        if (multinomial) {
            EXPECT_TRUE(text.startsWith(QStringLiteral("exp(0) / (1 + exp("))) << text.toStdString();
        } else {
            // The highest category is what is left above the last threshold, so its chance is 1
            // less a cumulative one. The text is asked again after the change, as the first one
            // was category 0's.
            point.prediction->setOutcome_category(2);
            EXPECT_TRUE(point.prediction->explanationForPredictedValue(chances[2], point.fitted(), &formatter)
                            .startsWith(QStringLiteral("1 - Λ(")));
        }
    }
}

// Two outcomes of one model: each prediction reads its own outcome's set
// (R's coefficients at the point), and writes the linear formula, the
// log-linear one inside exp(); under fixed effects there is none.
TEST_F(DSRegressionTest, EachOutcomeReadsItsOwnSetAndFormula)
{
    // Built by hand because fit makes a model with one outcome; here the second outcome's sets
    // start at 1, which is what could be mixed up.
    model = newModel();
    for (const char *name : {"x1", "x2"})
        variables.push_back(addVariable(model, columns.at(name)));
    variables.push_back(addVariable(model, columns.at("g"), true));
    DSOutcomeVariable *linear = addOutcome(model, columns.at("y"));
    DSOutcomeVariable *logLinear = addOutcome(model, columns.at("yp"));
    logLinear->setCardinal_model(DSOutcomeModelLogLinear);
    DSError error;
    ASSERT_TRUE(model->runRegressionIfNeededForMask(nullptr, 0, vrw.get(), &error));
    ASSERT_EQ(logLinear->coefficient_offset(), 1);
    const std::vector<double> x = {1, 0.5, -0.2, 0, 1};
    DSPlatformNumberFormatter formatter(DSPlatformNumberFormatter::DecimalStyle, QLocale::c());
    for (const auto &[outcome, name] : {std::pair{linear, "linear"}, std::pair{logLinear, "log_linear"}}) {
        SCOPED_TRACE(name);
        const Point point = at(outcome, 0);
        const std::vector<double> &b = expected().at(std::string(name) + "/coefficients");
        // The fitted value from R's numbers: b0 + 0.5 b1 - 0.2 b2 + 0 b3 + 1 b4.
        const double f = std::inner_product(x.begin(), x.end(), b.begin(), 0.0);
        EXPECT_NEAR(point.fitted(), f, 1e-9);
        // The formula shows the constant and everything else gathered into one number. With a
        // constant of 1 and a fitted value of 3.5 it reads 1 + 2.5.
        const QString text = QStringLiteral("%1 + %2").arg(formatter.stringFromNumber(b[0]),
                                                           formatter.stringFromNumber(point.fitted() - b[0]));
        const double value = point.prediction->predictedValueForFittedValue(point.fitted());
        EXPECT_EQ(point.prediction->explanationForPredictedValue(value, point.fitted(), &formatter),
                  outcome == linear ? text : QStringLiteral("exp(%1)").arg(text));
    }
    // Set after the fit and without running again: the formula is withheld on the model's setting
    // alone. Panels have intercepts of their own, so there is no single constant to write. The
    // text is null, not just empty.
    model->setPanel_column(columns.at("g"));
    model->setFixed_effects(true);
    ASSERT_TRUE(model->hasFixedEffects());
    EXPECT_TRUE(at(linear, 0).prediction->explanationForPredictedValue(1, 1, &formatter).isNull());
}

// A count with mean 1 and no uncertainty in x'b has variance 1.
TEST_F(DSRegressionTest, PoissonRangeNeverStartsBelowZero)
{
    DSOutcomeVariable *outcome = fit("cnt", false, DSOutcomeModelPoisson);
    // A row of zeros leaves x'b without uncertainty, and a fitted value of 0 gives the mean exp(0)
    // = 1, so only the count's own variance of 1 is left.
    const std::vector<double> zeros(5, 0.0);
    const DSPredictionQuery q{at(outcome, 0).prediction, 0, 0, nullptr, zeros.data(), 5};
    const std::optional<DSRange> range = outcome->temp_regression()->predictedRange(q, 0.05);
    const double z = ds_critical_value_z_score(0.05);
    // z is about 1.96 at 0.05, so 1 - z is -0.96 and the range starts at 0 instead; the upper end
    // is 2.96.
    EXPECT_DOUBLE_EQ(first(range), std::max(0.0, 1 - z));
    EXPECT_DOUBLE_EQ(last(range), 1 + z);
}

// New result columns are the stored kind (the next test's set-up puts the
// test columns back).
void useStoredNumericColumns()
{
    DSObjectFactory::registerClass<DSNumericDataColumn>(QStringLiteral("DSNumericDataColumn"));
}

QList<DSNumericDataColumn *> numericColumns(const QList<DSColumn *> &columns)
{
    // A column of another kind stays in the list as null, so positions and the size match what
    // came in; callers that index the result rely on that.
    QList<DSNumericDataColumn *> numeric;
    for (DSColumn *column : columns)
        numeric << dynamic_cast<DSNumericDataColumn *>(column);
    return numeric;
}

std::vector<double> valuesOf(DSNumericDataColumn *column)
{
    const double *values = nullptr;
    const qint64 n = column->getValues(&values);
    return std::vector<double>(values, values + n);
}

// A logit gives one residual column named with its non-base category and one
// chance column of that category equal to R's fitted values; a row outside
// the row mask is NaN in both.
TEST_F(DSRegressionTest, BinaryResultColumnsReadTheFirstSet)
{
    DSOutcomeVariable *outcome = fit("b", true, DSOutcomeModelLogit);
    useStoredNumericColumns();
    // One bit a row, rounded up: (250 + 7) / 8 = 32 bytes. The last 6 of the 256 bits stand for no
    // row and are set all the same.
    std::vector<uint8_t> mask((250 + 7) / 8, 0xff);
    mask[0] = 0xfe; // row 0 filtered out
    // The fit took all 250 rows; the mask here only decides which rows of the new columns get
    // values.
    const QList<DSNumericDataColumn *> residuals = outcome->insertColumnsFromResidualsForMask(mask.data(), qint64(mask.size()));
    const QList<DSNumericDataColumn *> predicted = numericColumns(
        outcome->insertColumnsFromPredictedValuesForMask(mask.data(), qint64(mask.size())));
    ASSERT_EQ(residuals.size(), 1);
    ASSERT_EQ(predicted.size(), 1);
    EXPECT_EQ(residuals[0]->name(), QStringLiteral("residual b = 1 (logit)"));
    EXPECT_EQ(predicted[0]->name(), QStringLiteral("predicted chance b = 1 (logit)"));
    EXPECT_EQ(predicted[0]->number_formatter()->number_style(), 3);
    std::vector<double> chances = valuesOf(predicted[0]);
    ASSERT_EQ(chances.size(), 250u);
    EXPECT_TRUE(std::isnan(chances[0]) && std::isnan(valuesOf(residuals[0])[0]));
    std::vector<double> wanted = expected().at("logit/fitted");
    // Row 0 is dropped on both sides: it is NaN here and an ordinary number in R's list.
    chances.erase(chances.begin());
    wanted.erase(wanted.begin());
    expectNear(chances, wanted, 1e-7, "chances");
}

TEST_F(DSRegressionTest, MultinomialGivesAColumnPerCategoryAndAFailedFitNone)
{
    DSOutcomeVariable *outcome = fit("m", true, DSOutcomeModelMultinomialLogit);
    useStoredNumericColumns();
    EXPECT_EQ(outcome->insertColumnsFromResidualsForMask(nullptr, 0).size(), 3);
    const QList<DSNumericDataColumn *> chances
        = numericColumns(outcome->insertColumnsFromPredictedValuesForMask(nullptr, 0));
    ASSERT_EQ(chances.size(), 3);
    for (qint64 r = 0; r < 250; r += 50)
        EXPECT_NEAR(valuesOf(chances[0])[size_t(r)] + valuesOf(chances[1])[size_t(r)] + valuesOf(chances[2])[size_t(r)],
                    1, 1e-12);

    variables.clear();
    DSRegressionModel *twice = newModel();
    // The same column twice makes the matrix singular, which the fit answers with code 5. No
    // coefficients are left then, so there is nothing to make columns from.
    addVariable(twice, columns.at("x1"));
    addVariable(twice, columns.at("x1"));
    DSOutcomeVariable *failed = addOutcome(twice, columns.at("y"));
    DSError none;
    twice->runRegressionIfNeededForMask(nullptr, 0, vrw.get(), &none);
    ASSERT_EQ(failed->temp_regression()->error_code(), 5);
    EXPECT_TRUE(failed->insertColumnsFromResidualsForMask(nullptr, 0).isEmpty());
    EXPECT_TRUE(failed->insertColumnsFromPredictedValuesForMask(nullptr, 0).isEmpty());
}

// The times of a time column with their intervals.
std::pair<std::vector<double>, std::vector<double>> timesOf(DSColumn *column)
{
    const double *values = nullptr, *intervals = nullptr;
    // The column has to be a time column, as the cast's result is used at once. getTimeValues
    // fills both arrays with one entry a row and returns their common length.
    const qint64 n = dynamic_cast<DSTimeColumn *>(column)->getTimeValues(&values, &intervals);
    return {std::vector<double>(values, values + n), std::vector<double>(intervals, intervals + n)};
}

// Predicted values of a time outcome are times of its kind: a date is the
// day of 2001-01-01 + the predicted days, as the numeric fit of the same
// days has them (in the days' number format); a time of day its second,
// and 23:59:59 where the prediction passes midnight.
TEST_F(DSRegressionTest, PredictedTimesAreTimesOfTheOutcomesKind)
{
    const std::vector<double> &y = columns.at("y")->values;
    std::vector<double> days, dates, hours, clock;
    for (double v : y) {
        days.push_back(10 + v);
        dates.push_back(days.back() * 86400);
        // Centred on 21 hours, twice as wide as y, and held below 24: the data stay within the
        // day, while a straight line through them can pass midnight, which the last check of the
        // test needs.
        hours.push_back(std::clamp(21 + 2 * v, 0.0, 23.9));
        clock.push_back(hours.back() * 3600);
    }
    columns["days"] = numeric(QStringLiteral("days"), days);
    columns["hours"] = numeric(QStringLiteral("hours"), hours);
    columns["days"]->makeDependencies();
    columns["days"]->number_formatter()->setMaximum_fractional_digits(5);
    // Keyed by the name of the numeric column with the same times, so one name finds both the
    // numbers to fit and the times.
    std::map<std::string, DSColumn *> timeColumns{{"days", times(QStringLiteral("date"), dates)},
                                                  {"hours", times(QStringLiteral("clock"), clock, true)}};
    useStoredNumericColumns();
    for (const auto &[name, timeColumn] : timeColumns) {
        SCOPED_TRACE(name);
        variables.clear();
        DSNumericDataColumn *predictedNumbers = numericColumns(
            fit(name, false, DSOutcomeModelLinear)->insertColumnsFromPredictedValuesForMask(nullptr, 0))[0];
        const std::vector<double> numbers = valuesOf(predictedNumbers);
        if (name == "days") {
            EXPECT_EQ(predictedNumbers->number_formatter()->maximum_fractional_digits(), 5) << "the outcome's format";
        }
        variables.clear();
        // Built by hand, as fit takes its outcome from columns, which holds numeric columns only.
        model = newModel();
        for (const char *x : {"x1", "x2"})
            variables.push_back(addVariable(model, columns.at(x)));
        variables.push_back(addVariable(model, columns.at("g"), true));
        DSOutcomeVariable *outcome = addOutcome(model, timeColumn);
        DSError error;
        ASSERT_TRUE(model->runRegressionIfNeededForMask(nullptr, 0, vrw.get(), &error));
        const QList<DSColumn *> made = outcome->insertColumnsFromPredictedValuesForMask(nullptr, 0);
        ASSERT_EQ(made.size(), 1);
        const auto *madeTimes = dynamic_cast<DSTimeDataColumn *>(made[0]);
        ASSERT_TRUE(madeTimes);
        const bool timeOfDay = name == "hours";
        EXPECT_EQ(madeTimes->isTimeOfDay(), timeOfDay);
        const auto [values, intervals] = timesOf(made[0]);
        ASSERT_EQ(values.size(), numbers.size());
        int clamped = 0;
        for (size_t r = 0; r < values.size(); ++r) {
            // Numbers are turned into seconds, and the result is whole units of the column's kind.
            // A prediction of 10.6 days becomes day 10, 864,000 seconds; one of 24.5 hours is
            // 88,200 seconds and becomes 86,399, the last second of the day. The small amounts
            // added before rounding down keep 11 stored as 10.9999999999 from losing a day.
            const double seconds = numbers[r] * (timeOfDay ? 3600 : 86400);
            const double wanted = timeOfDay ? std::min(std::floor(seconds + 1e-6), 86399.0)
                                            : std::floor(numbers[r] + 1e-9) * 86400;
            // Counts the rows at or past midnight. Without at least one of them the cut at 86,399
            // would not have been tried; for dates the count stays 0 and isn't asked for.
            clamped += timeOfDay && seconds >= 86400;
            EXPECT_EQ(values[r], wanted) << r;
            EXPECT_EQ(intervals[r], timeOfDay ? 1 : 86400) << r;
        }
        EXPECT_TRUE(!timeOfDay || clamped > 0) << "some predictions pass midnight";
    }
}

// The survival rows at x'b equal survfit(coxph, newdata, ctype = 1).
TEST_F(DSRegressionTest, CoxSurvivalRowsEqualSurvfit)
{
    DSOutcomeVariable *outcome = fit("t", false, DSOutcomeModelCox);
    const Point point = at(outcome, 0);
    const double x = point.fitted();
    EXPECT_NEAR(x, expected().at("cox/fitted")[0], 1e-7);
    const QList<QVariantList> rows = outcome->predictionDistributionInfoForFittedValue(x, 0, 0);
    // A heading row and one row for each of the 250 distinct failure times; the time is at 0 and
    // the survival rate at 2.
    ASSERT_EQ(rows.size(), 251);
    EXPECT_EQ(rows[0][2].toString(), QStringLiteral("survival rate"));
    std::vector<double> survival;
    for (qsizetype i = 1; i < rows.size(); ++i)
        survival.push_back(rows[i][2].toDouble());
    expectNear(survival, expected().at("cox/survival"), 1e-6, "survival");
    // The median: the first time the predicted survival falls below one half.
    double median = NAN;
    // Stops at the first hit, as median is then no longer NaN. Survival never rises with time, so
    // the first rate below one half is the right one. Had none been below, the NaN would fail the
    // check.
    for (qsizetype i = 1; i < rows.size() && std::isnan(median); ++i)
        if (rows[i][2].toDouble() < 0.5)
            median = rows[i][0].toDouble();
    EXPECT_DOUBLE_EQ(point.prediction->predictedValueForFittedValue(x), median);
}

// A Cox outcome of dates (t days after 2001-01-01): the same survival, each
// failure time the day it falls on.
TEST_F(DSRegressionTest, CoxFailureTimesOfDatesAreDays)
{
    std::vector<double> dates;
    for (double t : columns.at("t")->values)
        dates.push_back(t * 86400);
    DSTimeDataColumn *when = times(QStringLiteral("when"), dates);
    model = newModel();
    for (const char *x : {"x1", "x2"})
        variables.push_back(addVariable(model, columns.at(x)));
    variables.push_back(addVariable(model, columns.at("g"), true));
    DSOutcomeVariable *outcome = addOutcome(model, when);
    outcome->setCardinal_model(DSOutcomeModelCox);
    DSError error;
    ASSERT_TRUE(model->runRegressionIfNeededForMask(nullptr, 0, vrw.get(), &error));
    const QList<QVariantList> rows = outcome->predictionDistributionInfoForFittedValue(at(outcome, 0).fitted(), 0, 0);
    ASSERT_EQ(rows.size(), 251);
    // The rows come in rising order of time, so row i belongs to sorted[i - 1]; the heading is row
    // 0. A failure at 3.7 days is shown as day 3, 259,200 seconds. The ranking uses the unrounded
    // times: two failures on one day keep a row each, and the survival is that of the numeric t.
    std::vector<double> sorted = columns.at("t")->values, survival;
    std::sort(sorted.begin(), sorted.end());
    for (qsizetype i = 1; i < rows.size(); ++i) {
        ASSERT_TRUE(rows[i][0].canConvert<DSDate>());
        const DSDate day = rows[i][0].value<DSDate>();
        EXPECT_FALSE(day.isTimeOfDay());
        EXPECT_EQ(day.timeIntervalSinceReferenceDate(), std::floor(sorted[size_t(i - 1)]) * 86400);
        EXPECT_EQ(day.duration(), 86400);
        survival.push_back(rows[i][2].toDouble());
    }
    expectNear(survival, expected().at("cox/survival"), 1e-6, "survival");
}

// The R command of every model code, as fixtures/r_commands.txt holds it,
// gives our coefficients when make_regressions.R runs it on the data.
TEST_F(DSRegressionTest, EmittedRCommandsReproduceOurCoefficients)
{
    std::ifstream file(kFixtures + "r_commands.txt");
    std::map<std::string, std::string> commands;
    // Each line is a case name, a tab and the command. In a line without a tab, find gives npos,
    // and npos + 1 is 0, so the whole line becomes both name and command.
    for (std::string line; std::getline(file, line);)
        commands[line.substr(0, line.find('\t'))] = line.substr(line.find('\t') + 1);
    // The commands carry tight convergence controls, as their fits need
    // to end where ours do.
    const ModelCase cases[] = {
        {"linear", "y", false, DSOutcomeModelLinear, "", 1e-7},
        {"log_linear", "yp", false, DSOutcomeModelLogLinear, "", 1e-7},
        {"logit", "b", true, DSOutcomeModelLogit, "", 1e-6},
        {"probit", "b", true, DSOutcomeModelProbit, "", 1e-6},
        {"linear_probability", "b", true, DSOutcomeModelLinearProbability, "", 1e-7},
        {"poisson", "cnt", false, DSOutcomeModelPoisson, "", 1e-6},
        {"geometric", "cnt", false, DSOutcomeModelGeometric, "", 1e-6},
        {"ordered_logistic", "m", true, DSOutcomeModelOrderedLogit, "", 1e-6},
        {"ordered_probit", "m", true, DSOutcomeModelOrderedProbit, "", 1e-6},
        {"cox", "t", false, DSOutcomeModelCox, "", 1e-6},
        {"negative_binomial", "cnt", false, DSOutcomeModelNegativeBinomial, "", 1e-6},
        {"multinomial_logit", "m", true, DSOutcomeModelMultinomialLogit, "", 1e-6},
    };
    // Writing mode: the texts as the fixture keeps them, for
    // make_regressions.R to run.
    if (const char *path = std::getenv("OSTREL_WRITE_COMMANDS")) {
        // One line a case, with line breaks inside a command written as a backslash and an n; a
        // real one would split the entry when it is read back. The comparison is left out in this
        // mode, as the file it would read is the one being made.
        std::ofstream out(path);
        for (const ModelCase &c : cases) {
            variables.clear();
            DSOutcomeVariable *outcome = fit(c.column, c.categorical, c.code);
            out << c.name << '\t'
                << model->REstimationCommandForOutcome(outcome).replace(u'\n', QStringLiteral("\\n")).toStdString()
                << '\n';
        }
        return;
    }
    // Equal counts here and the lookup with at below together mean that each case has its line and
    // no line is left over.
    ASSERT_EQ(commands.size(), std::size(cases));
    for (const ModelCase &c : cases) {
        SCOPED_TRACE(c.name);
        variables.clear();
        DSOutcomeVariable *outcome = fit(c.column, c.categorical, c.code);
        // The file keeps a command's line breaks as "\n".
        EXPECT_EQ(model->REstimationCommandForOutcome(outcome).replace(u'\n', QStringLiteral("\\n")).toStdString(),
                  commands.at(c.name));
        std::vector<double> ours = coefficients(outcome, 0);
        // multinom's sets are those of the categories beside the base, 0.
        if (c.code == DSOutcomeModelMultinomialLogit) {
            ours = coefficients(outcome, 1);
            const std::vector<double> second = coefficients(outcome, 2);
            ours.insert(ours.end(), second.begin(), second.end());
        }
        if (c.code == DSOutcomeModelCox && model->hasConstantTerm())
            ours.erase(ours.begin());
        // command_coefficients are what R found by running the command itself, apart from the
        // coefficients the other tests use.
        expectNear(ours, expected().at(std::string(c.name) + "/command_coefficients"), c.tolerance, "coefficients");
    }
}

// One line of the factory's table. categorical decides which of the two settings the code is read
// from, so 5 appears once for each; with a null name the fields after it are not looked at.
struct ClassCase {
    bool categorical;
    qint64 code;
    const char *name; // null: the factory makes none
    const char *oddsRatioHeader;
    bool oddsRatios;
    int64_t distribution;
};

// The factory's table and the class answers asked of unrun instances.
TEST_F(DSRegressionTest, FactoryPicksTheClassOfTheModelCode)
{
    // The values 0, 1, 2 in turn give three categories, so with categories on the outcome reads
    // category_model and not binary_model.
    auto *three = numeric(QStringLiteral("three"), std::vector<double>(250, 0));
    for (qint64 r = 0; r < 250; ++r)
        three->values[size_t(r)] = double(r % 3);
    const ClassCase cases[] = {
        {false, DSOutcomeModelLinear, "linear", "Odds Ratio", false, DSCoefficientDistributionT},
        {false, DSOutcomeModelLogLinear, "log-linear", "Odds Ratio", false, DSCoefficientDistributionT},
        {false, DSOutcomeModelPoisson, "poisson", "IRR", true, DSCoefficientDistributionNormal},
        {false, DSOutcomeModelGeometric, "geometric", "IRR", true, DSCoefficientDistributionNormal},
        {false, DSOutcomeModelNegativeBinomial, "negative binomial", "IRR", true, DSCoefficientDistributionNormal},
        {false, DSOutcomeModelCox, "proportional hazards", "Haz. Ratio", true, DSCoefficientDistributionNormal},
        {false, 5, nullptr, nullptr, false, 0},
        {true, DSOutcomeModelMultinomialLogit, "multinomial logit", "RRR", true, DSCoefficientDistributionNormal},
        {true, DSOutcomeModelOrderedLogit, "ordered logit", "Odds Ratio", false, DSCoefficientDistributionNormal},
        {true, DSOutcomeModelOrderedProbit, "ordered probit", "Odds Ratio", false, DSCoefficientDistributionNormal},
        {true, 5, nullptr, nullptr, false, 0},
    };
    DSOutcomeVariable *outcome = addOutcome(newModel(), three);
    for (const ClassCase &c : cases) {
        SCOPED_TRACE(c.code);
        outcome->setTreat_as_categories(c.categorical);
        outcome->updateCategories();
        outcome->setCategory_model(c.code);
        outcome->setCardinal_model(c.code);
        std::unique_ptr<DSRegression> r = DSRegression::regressionForOutcome(outcome);
        // The factory must give a class exactly when the table names one; a code it has no class
        // for yields null, which callers have to check for.
        ASSERT_EQ(bool(r), c.name != nullptr);
        if (!r)
            continue;
        EXPECT_EQ(r->name(), QString::fromLatin1(c.name));
        EXPECT_EQ(r->oddsRatioHeaderName(), QString::fromLatin1(c.oddsRatioHeader));
        EXPECT_EQ(r->coefficientsCanBeExpressedAsOddsRatios(), c.oddsRatios);
        EXPECT_EQ(r->coefficientDistribution(), c.distribution);
    }
    outcome->setTreat_as_categories(true);
    outcome->setCategory_model(DSOutcomeModelMultinomialLogit);
    EXPECT_EQ(DSRegression::regressionForOutcome(outcome)->numberOfCoefficientSetsForOutcome(outcome), 3);
    outcome->setCategory_model(DSOutcomeModelOrderedLogit);
    EXPECT_EQ(DSRegression::regressionForOutcome(outcome)->numberOfNuisanceParametersForOutcome(outcome), 4);

    // The outcome with two categories is the case that reads binary_model; the other two settings
    // are left alone.
    DSOutcomeVariable *binary = addOutcome(newModel(), columns.at("b"));
    binary->setTreat_as_categories(true);
    binary->updateCategories();
    for (const auto &[code, name] : {std::pair{qint64(DSOutcomeModelLogit), "logit"},
                                     std::pair{qint64(DSOutcomeModelProbit), "probit"},
                                     std::pair{qint64(DSOutcomeModelLinearProbability), "linear"}}) {
        binary->setBinary_model(code);
        EXPECT_EQ(DSRegression::regressionForOutcome(binary)->name(), QString::fromLatin1(name));
    }
    binary->setBinary_model(5);
    EXPECT_FALSE(DSRegression::regressionForOutcome(binary));
}

// No data: 3 with its message, the sums NaN; nothing to estimate: 1 without
// a message; redundant regressors: 5 with the collinear set numbers kept
// and the coefficients purged.
TEST_F(DSRegressionTest, RunErrorCodes)
{
    DSOutcomeVariable *outcome = fit("y", false, DSOutcomeModelLinear);
    DSLinearRegression fresh;
    DSError error;
    // The driver is run directly here, without a model's run around it, to see the code it
    // returns. That code, 3, is the regression's own; error.code is a separate number and is 1.
    EXPECT_EQ(fresh.runRegressionForOutcome(outcome, nullptr, nullptr, vrw.get(), &error), 3);
    EXPECT_EQ(error.code, 1);
    EXPECT_EQ(error.localizedDescription, QStringLiteral("No data! Try using a broader set of filters, or delete "
                                                         "variables that have a lot of missing values."));
    EXPECT_EQ(fresh.observation_count(), 0);
    // NaN rather than 0, so that sums of no data can't be taken for a perfect fit.
    EXPECT_TRUE(std::isnan(fresh.residual_sum_of_squares()) && std::isnan(fresh.log_likelihood())
                && std::isnan(fresh.total_sum_of_squares()));
    EXPECT_GE(fresh.running_time(), 0);
    EXPECT_FALSE(fresh.post_estimator());

    DSRegressionModel *empty = newModel();
    empty->setInclude_constant(false);
    DSOutcomeVariable *alone = addOutcome(empty, columns.at("y"));
    DSError none;
    EXPECT_TRUE(empty->runRegressionIfNeededForMask(nullptr, 0, vrw.get(), &none)) << "code 1 gives no error";
    EXPECT_EQ(alone->temp_regression()->error_code(), 1);
    EXPECT_TRUE(none.localizedDescription.isEmpty());

    variables.clear();
    DSRegressionModel *twice = newModel();
    DSExplanatoryColumnVariable *first = addVariable(twice, columns.at("x1"));
    DSExplanatoryColumnVariable *second = addVariable(twice, columns.at("x1"));
    DSOutcomeVariable *redundant = addOutcome(twice, columns.at("y"));
    EXPECT_TRUE(twice->runRegressionIfNeededForMask(nullptr, 0, vrw.get(), &none)) << "code 5 gives no error";
    EXPECT_EQ(redundant->temp_regression()->error_code(), 5);
    // Either of the two equal columns may be the one reported, so only the sum is checked.
    EXPECT_NE(first->multiCollinearityCountForCoefficientSet(-1) + second->multiCollinearityCountForCoefficientSet(-1),
              0);
    EXPECT_TRUE(std::isnan(first->estimateAtIndex(0)->coefficientForCoefficientSet(0)));
}

// Global because Qt's handler is a plain function and can't reach a fixture. It is emptied after
// the base's set-up, so lines logged there don't count.
QStringList logged;

void keepMessage(QtMsgType, const QMessageLogContext &, const QString &message)
{
    logged << message;
}

// The run's log lines, and a kernel directory of the test's own, both put
// back afterwards.
class DSRegressionLogTest : public DSRegressionTest
{
protected:
    void SetUp() override
    {
        DSRegressionTest::SetUp();
        logged.clear();
        previous = qInstallMessageHandler(keepMessage);
    }
    // gtest runs this even after a fatal check in the body, so neither the handler nor the
    // directory reaches the next test. They are put back before the base's clean-up.
    void TearDown() override
    {
        qInstallMessageHandler(previous);
        ds_set_vrw_program_directory(QString());
        DSRegressionTest::TearDown();
    }
    QStringList linesStartingWith(const QString &start) const
    {
        QStringList lines;
        for (const QString &line : logged)
            if (line.startsWith(start))
                lines << line;
        return lines;
    }
    QtMessageHandler previous = nullptr;
};

// x1 above 0 separates the outcome completely: the logit's slope grows
// without end, and with every row counted 1e9 times each step still gains
// enough for the fit to go on until its 40 iterations are spent. The fit's
// message names x1.
TEST_F(DSRegressionLogTest, FortyIterationsAreNoConvergence)
{
    std::vector<double> separated, heavy(250, 1e9);
    for (double x : columns.at("x1")->values)
        separated.push_back(x > 0 ? 1 : 0);
    columns["separated"] = numeric(QStringLiteral("separated"), separated);
    table->setFrequency_weights_column(numeric(QStringLiteral("w"), heavy));
    table->setApply_frequency_weights(true);
    DSError error;
    DSOutcomeVariable *outcome = fit("separated", true, DSOutcomeModelLogit, &error);
    ASSERT_TRUE(outcome->temp_regression());
    // 7 is the regression's code for this; error carries only a general text and code 0, and the
    // reason is in error_message.
    EXPECT_EQ(outcome->temp_regression()->error_code(), 7);
    EXPECT_EQ(error.code, 0);
    EXPECT_EQ(error.localizedDescription, QStringLiteral("Error during regression"));
    // The pane says why it did not converge.
    EXPECT_TRUE(outcome->temp_regression()->error_message().startsWith(QStringLiteral("x1 predicts separated perfectly")))
        << outcome->temp_regression()->error_message().toStdString();
    EXPECT_EQ(linesStartingWith(QStringLiteral("Warning: reached max iterations without converging")).size(), 1);
    const QStringList absolute = linesStartingWith(QStringLiteral("Absolute error in iteration #"));
    ASSERT_EQ(absolute.size(), 40);
    EXPECT_EQ(linesStartingWith(QStringLiteral("Relative error in iteration #")).size(), 40);
    // The count starts at 0, so the fortieth is #39.
    EXPECT_TRUE(absolute.last().startsWith(QStringLiteral("Absolute error in iteration #39: ")));
    // The slope reached in the last step is not an estimate, so it is not left to be read as one.
    EXPECT_TRUE(std::isnan(variables[0]->estimateAtIndex(0)->coefficientForCoefficientSet(0))) << "purged";
    EXPECT_TRUE(outcome->insertColumnsFromResidualsForMask(nullptr, 0).isEmpty());
}

// Programs that do not build: 8 with the loader's message; programs that
// build without the fit's kernels: the library's status, 9.
TEST_F(DSRegressionLogTest, KernelProgramsThatFailAndOtherLibraryStatuses)
{
    // A directory made for the test with no programs put in it, so the fit stops before it
    // computes.
    ds_set_vrw_program_directory(QString::fromStdString(vrw_test_scratch_dir("no_programs")));
    DSError error;
    DSOutcomeVariable *outcome = fit("y", false, DSOutcomeModelLinear, &error);
    EXPECT_EQ(outcome->temp_regression()->error_code(), 8);
    EXPECT_EQ(error.code, 1);
    EXPECT_EQ(error.localizedDescription, QStringLiteral("Error compiling Varrow code"));
    EXPECT_FALSE(outcome->temp_regression()->post_estimator());

    const std::string markers = vrw_test_program_dir("marker_programs");
    // Each program gets a source that builds but has none of the fit's kernels, so the failure
    // moves from building to the library call, and the code from 8 to 9.
    for (const auto &[program, family] : vrw_test_programs())
        vrw_test_write_file(markers + "/" + program + ".cl", vrw_test_marker_program(program));
    ds_set_vrw_program_directory(QString::fromStdString(markers));
    variables.clear();
    // Only the second fit's lines are to be counted. That fit tries the build anew from the new
    // directory, so the first failure is not kept.
    logged.clear();
    DSError other;
    outcome = fit("y", false, DSOutcomeModelLinear, &other);
    EXPECT_EQ(outcome->temp_regression()->error_code(), 9);
    // With 8 the loader's text goes into the error with code 1; with 9 the text is general and the
    // code 0, and the status itself is in the log.
    EXPECT_EQ(other.code, 0);
    EXPECT_EQ(other.localizedDescription, QStringLiteral("Error during regression"));
    EXPECT_EQ(linesStartingWith(QStringLiteral("Error during regression: ")),
              QStringList{QStringLiteral("Error during regression: -46")});
}

// NIST's linear least-squares reference sets (their CSVs and certified
// values in ../varrow/fixtures/nist, made by make_nist.py) through a
// document's linear model: a polynomial set as one column with its higher
// powers, Longley as six columns, NoInt1 and NoInt2 without a constant.
// Every estimate and standard error holds at least the digits asked (the
// digits of a certified 0 held by 0, 15 at most).
struct CertifiedSet {
    const char *name;
    int columns;
    // Powers above the first: with 4, one column gives x to x⁵, six coefficients with the
    // constant.
    qint64 higherPowers;
    bool constant;
    double coefficientDigits, errorDigits;
};

class CertifiedLinearSetTest : public RegressionTest, public ::testing::WithParamInterface<CertifiedSet>
{
};

// Digits are minus log10 of the relative error: 2.000002 against a certified 2 is off by 1e-6 and
// holds 6. A certified 0 has no relative error, so the absolute one is used: 1e-13 holds 13. The
// answer stays within 0 and 15.
double digitsHeld(double actual, double certified)
{
    const double error = certified == 0 ? std::fabs(actual) : std::fabs(actual - certified) / std::fabs(certified);
    return error == 0 ? 15 : std::clamp(-std::log10(error), 0.0, 15.0);
}

TEST_P(CertifiedLinearSetTest, EveryEstimateAndStandardErrorHoldsItsDigits)
{
    const CertifiedSet set = GetParam();
    const std::string dir = std::string(OSTREL_TEST_SOURCE_DIR) + "/../varrow/fixtures/nist/";
    std::map<std::string, std::vector<double>> data;
    for (const auto &row : vrw_test_read_csv(dir + set.name + ".csv"))
        for (const auto &[name, text] : row)
            data[name].push_back(std::stod(text));
    std::vector<double> b, se;
    // certified.csv has all sets in one file; only this set's rows are taken, coefficients into b
    // and the rest into se, each in file order.
    for (const auto &row : vrw_test_read_csv(dir + "certified.csv"))
        if (row.at("case") == set.name)
            (row.at("what") == "coefficients" ? b : se).push_back(std::stod(row.at("value")));

    DSRegressionModel *model = newModel();
    model->setInclude_constant(set.constant);
    QList<DSExplanatoryVariable *> variables;
    for (int j = 1; j <= set.columns; ++j) {
        const std::string name = "x" + std::to_string(j);
        variables.push_back(addVariable(model, numeric(QString::fromStdString(name), data.at(name)), false,
                                        set.higherPowers));
    }
    DSOutcomeVariable *outcome = addOutcome(model, numeric(QStringLiteral("y"), data.at("y")));
    outcome->setCardinal_model(DSOutcomeModelLinear);
    std::unique_ptr<VRWContext_s, VRWContextFree> vrw(vrw_test_context(0));
    ASSERT_TRUE(vrw);
    DSError error;
    ASSERT_TRUE(model->runRegressionIfNeededForMask(nullptr, 0, vrw.get(), &error));
    DSRegression *r = outcome->temp_regression();
    ASSERT_TRUE(r);
    ASSERT_EQ(r->error_code(), 0);

    std::vector<double> coefficients, errors;
    // The constant goes first when there is one, as in the certified lists; then come each
    // variable's estimates with rising powers.
    if (set.constant) {
        coefficients.push_back(r->constantCoefficientAtIndex(0));
        errors.push_back(r->constantStandardErrorAtIndex(0));
    }
    for (DSExplanatoryVariable *variable : variables)
        for (qint64 k = 0; k < variable->numberOfEstimatesExcluding(DSEstimateExcludeByDesign); ++k) {
            const DSRegressionEstimate *e = variable->estimateAtIndex(k, DSEstimateExcludeByDesign);
            coefficients.push_back(e->coefficientForCoefficientSet(outcome->coefficient_offset()));
            errors.push_back(e->standardErrorForCoefficientSet(outcome->coefficient_offset()));
        }
    ASSERT_EQ(coefficients.size(), b.size());
    for (size_t i = 0; i < b.size(); ++i) {
        EXPECT_GE(digitsHeld(coefficients[i], b[i]), set.coefficientDigits) << "coefficient " << i;
        EXPECT_GE(digitsHeld(errors[i], se[i]), set.errorDigits) << "standard error " << i;
    }
}

// R's lm reaches 5.6 digits on Wampler5's coefficients and 13.7 on their
// standard errors; every other set holds 12 here.
INSTANTIATE_TEST_SUITE_P(
    Nist, CertifiedLinearSetTest,
    ::testing::Values(CertifiedSet{"Norris", 1, 0, true, 12, 12}, CertifiedSet{"Pontius", 1, 1, true, 12, 12},
                      CertifiedSet{"NoInt1", 1, 0, false, 12, 12}, CertifiedSet{"NoInt2", 1, 0, false, 12, 12},
                      CertifiedSet{"Longley", 6, 0, true, 12, 12}, CertifiedSet{"Wampler1", 1, 4, true, 12, 12},
                      CertifiedSet{"Wampler2", 1, 4, true, 12, 12}, CertifiedSet{"Wampler3", 1, 4, true, 12, 12},
                      CertifiedSet{"Wampler4", 1, 4, true, 12, 12}, CertifiedSet{"Wampler5", 1, 4, true, 5.6, 13}),
    [](const ::testing::TestParamInfo<CertifiedSet> &info) { return std::string(info.param.name); });

} // namespace

namespace {

// 300,000 rows make one copy of the matrix, with the ones, x1, x2 and y, 9.6 million bytes, large
// enough for an address limit to decide whether a fit goes through. The columns are made once per
// test and shared by all its models.
class RegressionMemoryTest : public RegressionTest
{
protected:
    void SetUp() override
    {
        RegressionTest::SetUp();
        vrw.reset(vrw_test_context(0));
        ASSERT_TRUE(vrw);
        // A fixed seed: a child process of the last test below makes the same data again, and its
        // coefficients are compared with its parent's.
        std::mt19937_64 random(5);
        std::normal_distribution<double> normal;
        std::vector<double> x1(k_rows), x2(k_rows), y(k_rows);
        for (size_t i = 0; i < k_rows; ++i) {
            x1[i] = normal(random);
            x2[i] = normal(random);
            y[i] = 1 + 2 * x1[i] - x2[i] + normal(random);
        }
        x1Column = numeric(QStringLiteral("x1"), std::move(x1));
        x2Column = numeric(QStringLiteral("x2"), std::move(x2));
        yColumn = numeric(QStringLiteral("y"), std::move(y));
    }

    // A linear model of y on x1 and x2.
    DSOutcomeVariable *newFit(DSRegressionModel **made)
    {
        // Builds without running, so the caller can set a limit first. The model goes out through
        // made, the outcome is returned.
        DSRegressionModel *model = newModel();
        addVariable(model, x1Column);
        addVariable(model, x2Column);
        *made = model;
        return addOutcome(model, yColumn);
    }

    // Needs a finished run, as the regression is read without a check. Set 0 is right for the
    // slopes because the models here have one outcome, and index 0 because x1 and x2 have no
    // higher powers.
    static std::vector<double> coefficientsOf(DSRegressionModel *model, DSOutcomeVariable *outcome)
    {
        std::vector<double> out{outcome->temp_regression()->constantCoefficientAtIndex(0)};
        for (DSExplanatoryVariable *variable : model->sortedIncludedExplanatoryVariables())
            out.push_back(variable->estimateAtIndex(0, DSEstimateExcludeByDesign)->coefficientForCoefficientSet(0));
        return out;
    }

    static constexpr size_t k_rows = 300000;
    std::unique_ptr<VRWContext_s, VRWContextFree> vrw;
    TestNumericColumn *x1Column = nullptr, *x2Column = nullptr, *yColumn = nullptr;
};

} // namespace

// A fit whose design matrix the memory cannot hold is refused before the
// matrix is allocated, with what it needs and what is available; the model
// keeps its variables, and once memory is back the same model fits as a
// model fitted with memory did.
TEST_F(RegressionMemoryTest, AFitTheMemoryCannotHoldSaysSoAndLeavesTheModel)
{
    // Sanitizers map huge ranges of address space for themselves, so a limit on it cannot be used
    // with them.
    DS_SKIP_UNDER_SANITIZER(ds_no_address_limit_under_sanitizer);
    // Fitted without a limit first, for the coefficients to compare with. The library has then
    // already built its kernels, so what the limit meets later is the matrix.
    DSRegressionModel *fitted = nullptr;
    DSOutcomeVariable *reference = newFit(&fitted);
    DSError error;
    ASSERT_TRUE(fitted->runRegressionIfNeededForMask(nullptr, 0, vrw.get(), &error))
        << error.localizedDescription.toStdString();
    const std::vector<double> expected = coefficientsOf(fitted, reference);

    DSRegressionModel *model = nullptr;
    DSOutcomeVariable *outcome = newFit(&model);
    const QList<DSExplanatoryVariable *> variables = model->sortedIncludedExplanatoryVariables();
    bool ran = true;
    {
        // A quarter of the two copies of the 300,000 × 4 matrix.
        const DSAddressLimit limit(int64_t(k_rows) * 4 * 8 / 2);
        // The limit leaves 4.8 million bytes. The braces end it with the object, before the
        // message is examined and the model fitted again; ran is declared outside to outlive it.
        ASSERT_TRUE(limit.isSet());
        ran = model->runRegressionIfNeededForMask(nullptr, 0, vrw.get(), &error);
    }
    EXPECT_FALSE(ran);
    static const QRegularExpression message(QStringLiteral(
        "^There is not enough memory to fit this model: it needs about (\\d+) MB, and (\\d+) MB is available.$"));
    // The need is 2 × 300,000 × 4 × 8 = 19.2 million bytes for the matrix and 300,000 × 8 × 8 =
    // 19.2 million for the work. A MB is 1,048,576 bytes, so 38.4 million are 36.6, shown as 37.
    const QRegularExpressionMatch match = message.match(error.localizedDescription);
    ASSERT_TRUE(match.hasMatch()) << error.localizedDescription.toStdString();
    // Two copies of 300,000 rows of 4 doubles, and the fit's 8 doubles a row.
    EXPECT_EQ(match.captured(1).toInt(), 37) << "two copies of the matrix and the fit's work";
    ASSERT_TRUE(outcome->temp_regression());
    EXPECT_EQ(outcome->temp_regression()->error_code(), DSRegressionErrorOutOfMemory);
    EXPECT_EQ(model->sortedIncludedExplanatoryVariables(), variables);
    EXPECT_EQ(model->sortedOutcomeVariables(), QList<DSOutcomeVariable *>{outcome});
    EXPECT_FALSE(model->needs_regression()) << "not tried again at every refresh";

    // The data or the model changing asks for the fit again.
    model->setNeeds_regression(true);
    ASSERT_TRUE(model->runRegressionIfNeededForMask(nullptr, 0, vrw.get(), &error))
        << error.localizedDescription.toStdString();
    EXPECT_EQ(outcome->temp_regression()->error_code(), 0);
    // Compared without a tolerance: the refused run must leave nothing that changes the next one.
    EXPECT_EQ(coefficientsOf(model, outcome), expected);
}

namespace {

// A run of the test below with this variable set is its child: it fits the
// logit under an address-space limit leaving that many MB above what it has
// mapped, and prints what came of it.
constexpr char k_limitedFitRoom[] = "OSTREL_LIMITED_FIT_ROOM";

} // namespace

// A logit of 300,000 rows fitted under address-space limits leaving from
// 24 MB to 1 GB, each in a child process that has fitted nothing before
// (its kernels not yet built, its libraries' buffers not yet made): each
// fit either gives the coefficients of the fit without a limit or says
// there is not enough memory, with figures; none ends the process, waits
// for memory forever, or fails for another reason. Without the estimate of
// what the libraries take, such limits ended the process in the OpenCL
// driver (a buffer it could not place) or the thread library (a thread it
// could not start), hung in the linear algebra library, or failed
// without a message.
TEST_F(RegressionMemoryTest, ALogitUnderAnAddressSpaceLimitFitsOrSaysSo)
{
    DS_SKIP_UNDER_SANITIZER(ds_no_address_limit_under_sanitizer);
    std::vector<double> choice(k_rows);
    // 7919 leaves 2 on division by 13, so each 13 rows in a row have six ones. The pattern has
    // nothing to do with x1 and x2, so neither separates it and the logit has finite coefficients.
    for (size_t i = 0; i < k_rows; ++i)
        choice[i] = i * 7919 % 13 < 6 ? 1 : 0;
    TestNumericColumn *choiceColumn = numeric(QStringLiteral("choice"), std::move(choice));
    DSRegressionModel *model = newModel();
    addVariable(model, x1Column);
    addVariable(model, x2Column);
    DSOutcomeVariable *outcome = addOutcome(model, choiceColumn);
    outcome->setTreat_as_categories(true);
    outcome->setBinary_model(201);
    DSError error;
    // A child runs this same body: it makes the same data and model, takes this branch, prints one
    // line and returns before the parent's part, so it starts no children itself.
    if (qEnvironmentVariableIsSet(k_limitedFitRoom)) {
        // The pool's workers start before the limit, as the application
        // starts them at launch: a worker the limit keeps from starting
        // would end the process in the thread library.
        ds_start_workers();
        bool ran = false;
        {
            // The variable holds MB, the limit takes bytes. It covers the run alone; printing
            // happens after it has ended.
            const DSAddressLimit limit(qEnvironmentVariableIntValue(k_limitedFitRoom) * int64_t(1024 * 1024));
            ASSERT_TRUE(limit.isSet());
            ran = model->runRegressionIfNeededForMask(nullptr, 0, vrw.get(), &error);
        }
        if (ran && outcome->temp_regression() && outcome->temp_regression()->error_code() == 0) {
            std::printf("fitted");
            // 17 significant digits bring a double back unchanged when the parent reads it.
            for (const double b : coefficientsOf(model, outcome))
                std::printf(" %.17g", b);
            std::printf("\n");
        } else {
            // One line starting with a known word, which is what the parent looks for; any other
            // ending is a failure there.
            std::printf("refused %s\n", qPrintable(outcome->temp_regression()->error_message()));
        }
        return;
    }
    ASSERT_TRUE(model->runRegressionIfNeededForMask(nullptr, 0, vrw.get(), &error))
        << error.localizedDescription.toStdString();
    const std::vector<double> expected = coefficientsOf(model, outcome);

    // The child's output can have other lines too, so ^ and $ have to match at each line. The
    // three fields are the constant and the slopes of x1 and x2.
    static const QRegularExpression fitted(QStringLiteral("^fitted (\\S+) (\\S+) (\\S+)$"),
                                           QRegularExpression::MultilineOption);
    static const QRegularExpression refused(
        QStringLiteral("^refused There is not enough memory to fit this model: it needs about (\\d+) MB, and "
                       "(\\d+) MB is available.$"),
        QRegularExpression::MultilineOption);
    // Below 1 GB either answer is right, as it depends on what the libraries take on the machine;
    // at 1 GB the fit has to go through, which shows the estimate does not refuse everything.
    for (const int megabytes : {24, 60, 100, 200, 1024}) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(k_limitedFitRoom), QString::number(megabytes));
        const DSTestChildRun child = ds_run_test_case_again(environment);
        const QString &output = child.output;
        ASSERT_TRUE(child.finished) << megabytes << " MB: the fit never ended";
        EXPECT_EQ(child.exitStatus, QProcess::NormalExit) << megabytes << " MB\n" << output.toStdString();
        EXPECT_EQ(child.exitCode, 0) << megabytes << " MB\n" << output.toStdString();
        const QRegularExpressionMatch fit = fitted.match(output), refusal = refused.match(output);
        if (megabytes == 1024) {
            ASSERT_TRUE(fit.hasMatch()) << "1 GB holds the fit\n" << output.toStdString();
        }
        if (fit.hasMatch()) {
            for (int i = 0; i < 3; ++i)
                EXPECT_NEAR(fit.captured(i + 1).toDouble(), expected[size_t(i)], 1e-12 * std::abs(expected[size_t(i)]))
                    << megabytes << " MB, coefficient " << i;
            continue;
        }
        // No fit line, so the refusal has to be there: a child that ended in another way has
        // neither.
        ASSERT_TRUE(refusal.hasMatch()) << megabytes << " MB\n" << output.toStdString();
        EXPECT_GT(refusal.captured(1).toInt(), refusal.captured(2).toInt()) << output.toStdString();
    }
}
