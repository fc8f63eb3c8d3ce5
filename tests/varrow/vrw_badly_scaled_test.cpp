// Every model on a badly scaled design (fixtures/make_badly_scaled.R): one
// regressor x 1e6, one x 1e-6, one of mean 1e4 and sd 10 and a pair
// correlated at 0.97. The estimates equal R's on the same data, and those of
// the design with the three rescaled to unit size once mapped back: a fit
// tests and inverts its Hessian equilibrated, so the units of a regressor
// change neither whether it converges nor where. NIST's certified linear
// sets, regressors at the ends of the range of doubles, and one shifted by
// up to 1e8 in every likelihood model.
#include "vrw_fit_support.h"
#include "vrw_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

const std::vector<std::string> kScaledRegressors = {"1", "x1", "x2", "x3", "x4", "x5"};
// What the rescaled design multiplies each regressor by.
const std::vector<double> kRescale = {1, 1e-6, 1e6, 0.1, 1, 1};

// R's optimisers behind polr and multinom stop some 1e-7 short of the
// maximum even at their tightest tolerances; the others converge fully.
constexpr double kR = 1e-8;
constexpr double kQuasiNewton = 1e-6;
constexpr double kRescaled = 1e-8;

struct ScaledCase {
    const char *name;
    VRWTestFitSetup setup;
    double tolerance;              // against R
};

VRWTestFitSetup setup(VRWRegressionModel model, const char *dependent)
{
    VRWTestFitSetup s;
    s.model = model;
    s.regressors = kScaledRegressors;
    s.dependent = dependent;
    return s;
}

VRWTestFitSetup with(VRWTestFitSetup s, void (*change)(VRWTestFitSetup &))
{
    change(s);
    return s;
}

const ScaledCase kScaledCases[] = {
    {"linear", setup(VRW_MODEL_LINEAR, "y"), kR},
    {"log_linear", setup(VRW_MODEL_LOG_LINEAR, "ly"), kR},
    {"weighted_linear",
     with(setup(VRW_MODEL_WEIGHTED_LINEAR, "y"), [](VRWTestFitSetup &s) { s.analytic_weights = "w"; }),
     kR},
    {"weighted_log_linear",
     with(setup(VRW_MODEL_WEIGHTED_LOG_LINEAR, "ly"),
          [](VRWTestFitSetup &s) { s.analytic_weights = "w"; }),
     kR},
    {"instrumental_variables",
     with(setup(VRW_MODEL_INSTRUMENTAL_VARIABLES, "yiv"),
          [](VRWTestFitSetup &s) { s.instruments = {"1", "x1", "x2", "x3", "x4", "z"}; }),
     kR},
    {"logit",
     with(setup(VRW_MODEL_LOGIT, "b"), [](VRWTestFitSetup &s) { s.value_of_interest = 1; }), kR},
    {"probit",
     with(setup(VRW_MODEL_PROBIT, "b"), [](VRWTestFitSetup &s) { s.value_of_interest = 1; }), kR},
    {"binary_linear",
     with(setup(VRW_MODEL_BINARY_LINEAR, "b"), [](VRWTestFitSetup &s) { s.value_of_interest = 1; }),
     kR},
    {"poisson", setup(VRW_MODEL_POISSON, "counts"), kR},
    {"negative_binomial", setup(VRW_MODEL_NEGATIVE_BINOMIAL, "nb"), kR},
    {"geometric", setup(VRW_MODEL_GEOMETRIC, "nb"), kR},
    {"cox",
     with(setup(VRW_MODEL_COX_PROPORTIONAL_HAZARDS, "time"),
          [](VRWTestFitSetup &s) { s.censoring = "censored"; }),
     kR},
    {"multinomial_logit",
     with(setup(VRW_MODEL_MULTINOMIAL_LOGIT, "choice"),
          [](VRWTestFitSetup &s) {
              s.dependent_values = {0, 1, 2};
              s.omitted_value = 0;
          }),
     kQuasiNewton},
    {"ordered_logit",
     with(setup(VRW_MODEL_ORDERED_LOGIT, "ord"),
          [](VRWTestFitSetup &s) { s.dependent_values = {0, 1, 2, 3}; }),
     kQuasiNewton},
    {"ordered_probit",
     with(setup(VRW_MODEL_ORDERED_PROBIT, "ord"),
          [](VRWTestFitSetup &s) { s.dependent_values = {0, 1, 2, 3}; }),
     kQuasiNewton},
};

// The coefficients the model reports: one set of regressors, J for the
// multinomial logit.
std::vector<double> reported(const VRWTestFitResult &fit, const VRWTestFitSetup &setup)
{
    size_t sets = setup.model == VRW_MODEL_MULTINOMIAL_LOGIT ? setup.dependent_values.size() : 1;
    return std::vector<double>(fit.coefficients.begin(),
                               fit.coefficients.begin() + (long)(sets * kScaledRegressors.size()));
}

// The nuisance parameters the model estimates: 1 / theta of the negative
// binomial, the free cuts of the ordered models, none of the others.
std::vector<double> nuisance(const VRWTestFitResult &fit, const VRWTestFitSetup &setup)
{
    if (setup.model == VRW_MODEL_NEGATIVE_BINOMIAL)
        return {fit.nuisance[0]};
    if (setup.model == VRW_MODEL_ORDERED_LOGIT || setup.model == VRW_MODEL_ORDERED_PROBIT)
        return {fit.nuisance[2], fit.nuisance[3]};
    return {};
}

// The rescaled fit's coefficients on the raw regressors' scale.
std::vector<double> mapped_back(std::vector<double> coefficients)
{
    for (size_t i = 0; i < coefficients.size(); i++)
        coefficients[i] *= kRescale[i % kRescale.size()];
    return coefficients;
}

class BadlyScaledTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        context = vrw_test_context(0x1ff);
        data = vrw_test_read_table(vrw_test_fixtures() + "badly_scaled.csv");
        rescaled = data;
        for (size_t j = 1; j < kScaledRegressors.size(); j++)
            for (double &v : rescaled.columns[kScaledRegressors[j]])
                v *= kRescale[j];
        expected = vrw_test_read_expected(vrw_test_fixtures() + "badly_scaled_expected.csv");
    }
    static void TearDownTestSuite() { vrw_context_free(context); }

    static inline VRWContext_s *context;
    static inline VRWTestTable data, rescaled;
    static inline VRWTestExpected expected;
};

TEST_F(BadlyScaledTest, EveryModelEqualsROnTheRawAndTheRescaledDesign)
{
    ASSERT_TRUE(context);
    for (const ScaledCase &c : kScaledCases) {
        SCOPED_TRACE(c.name);
        VRWTestFitResult raw = vrw_test_fit(context, data, c.setup);
        ASSERT_EQ(raw.status, 0);
        std::vector<double> coefficients = reported(raw, c.setup);
        vrw_test_expect_near(coefficients, expected(c.name, "coefficients"), c.tolerance,
                             "coefficients against R");
        std::vector<double> extra = nuisance(raw, c.setup);
        if (!extra.empty())
            vrw_test_expect_near(extra, expected(c.name, "nuisance"), c.tolerance,
                                 "nuisance parameters against R");

        VRWTestFitResult small = vrw_test_fit(context, rescaled, c.setup);
        ASSERT_EQ(small.status, 0);
        vrw_test_expect_near(mapped_back(reported(small, c.setup)), coefficients, kRescaled,
                             "coefficients of the rescaled design");
        vrw_test_expect_near(nuisance(small, c.setup), extra, kRescaled, "nuisance parameters");
    }
}

// NIST's linear least-squares reference sets (fixtures/nist/make_nist.py
// writes them with NIST's certified values, each checked there against
// mpmath at 50 digits). The log relative error of every estimate and
// standard error: the digits that agree with the certified value, 15 at
// most (NIST certifies 15), of a certified 0 the digits of 0 held.
double log_relative_error(double actual, double certified)
{
    double error = certified == 0 ? std::fabs(actual) : std::fabs(actual - certified) / std::fabs(certified);
    return error == 0 ? 15 : std::clamp(-std::log10(error), 0.0, 15.0);
}

struct CertifiedSet {
    const char *name;
    int regressors;                // besides the constant
    bool constant;
    double coefficient_digits, standard_error_digits;
};

// R's lm reaches 11.9 to 15 digits on these, 5.6 on Wampler5's
// coefficients, 7.6 to 9.4 on Wampler1, 3 and 4's.
const CertifiedSet kCertifiedSets[] = {
    {"Norris", 1, true, 12, 12},    {"Pontius", 2, true, 12, 12},
    {"NoInt1", 1, false, 12, 12},   {"NoInt2", 1, false, 12, 12},
    {"Longley", 6, true, 12, 12},   {"Wampler1", 5, true, 12, 12},
    {"Wampler2", 5, true, 12, 12},  {"Wampler3", 5, true, 12, 12},
    {"Wampler4", 5, true, 12, 12},  {"Wampler5", 5, true, 5.6, 13},
};

VRWTestFitSetup certified_setup(const CertifiedSet &set)
{
    VRWTestFitSetup s;
    s.model = VRW_MODEL_LINEAR;
    if (set.constant)
        s.regressors.push_back("1");
    for (int j = 1; j <= set.regressors; j++)
        s.regressors.push_back("x" + std::to_string(j));
    s.dependent = "y";
    // NIST's standard errors, as lm's, divide the residual sum of squares
    // by n - k.
    s.options = VRW_OPTION_SMALL_SAMPLE | (set.constant ? 0 : VRW_OPTION_NO_CONSTANT);
    return s;
}

double fewest_digits(const std::vector<double> &actual, const std::vector<double> &certified)
{
    double fewest = 15;
    for (size_t i = 0; i < certified.size() && i < actual.size(); i++)
        fewest = std::min(fewest, log_relative_error(actual[i], certified[i]));
    return fewest;
}

TEST(CertifiedLinearSets, EveryEstimateAndStandardErrorHoldsItsDigits)
{
    VRWContext_s *context = vrw_test_context(0x88);
    ASSERT_TRUE(context);
    const std::string dir = vrw_test_fixtures() + "nist/";
    VRWTestExpected certified = vrw_test_read_expected(dir + "certified.csv");
    for (const CertifiedSet &set : kCertifiedSets) {
        SCOPED_TRACE(set.name);
        VRWTestFitResult fit = vrw_test_fit(context, vrw_test_read_table(dir + set.name + ".csv"),
                                            certified_setup(set));
        ASSERT_EQ(fit.status, 0);
        const std::vector<double> &b = certified(set.name, "coefficients");
        fit.coefficients.resize(b.size());
        fit.standard_errors.resize(b.size());
        double coefficients = fewest_digits(fit.coefficients, b);
        double errors = fewest_digits(fit.standard_errors, certified(set.name, "standard_errors"));
        std::printf("%-9s coefficients %4.1f  standard errors %4.1f digits\n", set.name,
                    coefficients, errors);
        EXPECT_GE(coefficients, set.coefficient_digits);
        EXPECT_GE(errors, set.standard_error_digits);
    }
    vrw_context_free(context);
}

// Filip's degree-10 polynomial leaves its columns dependent to within
// rounding (R's lm drops a term at its default tolerance): it is refused,
// and the collinear set names its terms.
TEST(CertifiedLinearSets, FilipIsRefusedAsCollinear)
{
    VRWContext_s *context = vrw_test_context(0x88);
    ASSERT_TRUE(context);
    CertifiedSet filip = {"Filip", 10, true, 0, 0};
    VRWTestFitResult fit = vrw_test_fit(context, vrw_test_read_table(vrw_test_fixtures() + "nist/Filip.csv"),
                                        certified_setup(filip));
    EXPECT_EQ(fit.status, VRW_MULTICOLLINEAR);
    int64_t named = 0;
    for (int j = 0; j <= filip.regressors; j++)
        named += fit.multicollinear_sets[j] > 0;
    EXPECT_GE(named, 2);
    vrw_context_free(context);
}

// Regressors at the ends of the range of doubles (fixtures/
// make_extreme_scales.R): x1 of magnitude 1e300, whose squares overflow,
// x2 of 1e-300, whose squares underflow, alone and together. Each fit
// equals R's fit of the same data rescaled to unit size, mapped back.
struct ExtremeCase {
    const char *model;
    VRWTestFitSetup setup;
};

VRWTestFitSetup extreme(VRWRegressionModel model, const char *dependent)
{
    VRWTestFitSetup s;
    s.model = model;
    s.dependent = dependent;
    if (model == VRW_MODEL_LOGIT)
        s.value_of_interest = 1;
    if (model == VRW_MODEL_LINEAR)
        s.options = VRW_OPTION_SMALL_SAMPLE;
    if (model == VRW_MODEL_COX_PROPORTIONAL_HAZARDS)
        s.censoring = "censored";
    return s;
}

// Each entry to 1e-8 of its own size: the entries of one fit lie 600
// orders of magnitude apart. A NaN expects a NaN.
void expect_each_near(const std::vector<double> &actual, const std::vector<double> &expected,
                      const char *what)
{
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (size_t i = 0; i < expected.size(); i++)
        if (std::isnan(expected[i]))
            EXPECT_TRUE(std::isnan(actual[i])) << what << " [" << i << "]";
        else
            EXPECT_NEAR(actual[i], expected[i], 1e-8 * std::fabs(expected[i])) << what << " [" << i << "]";
}

TEST(ExtremeScales, EveryModelEqualsRsFitOfTheRescaledData)
{
    VRWContext_s *context = vrw_test_context(0x1ff);
    ASSERT_TRUE(context);
    VRWTestTable data = vrw_test_read_table(vrw_test_fixtures() + "extreme_scales.csv");
    VRWTestExpected expected = vrw_test_read_expected(vrw_test_fixtures() + "extreme_scales_expected.csv");
    const ExtremeCase models[] = {
        {"linear", extreme(VRW_MODEL_LINEAR, "y")},
        {"logit", extreme(VRW_MODEL_LOGIT, "b")},
        {"poisson", extreme(VRW_MODEL_POISSON, "counts")},
        {"cox", extreme(VRW_MODEL_COX_PROPORTIONAL_HAZARDS, "time")},
    };
    const std::pair<const char *, std::vector<std::string>> designs[] = {
        {"big", {"1", "x1", "x3"}}, {"tiny", {"1", "x2", "x3"}}, {"mixed", {"1", "x1", "x2", "x3"}}};
    for (const ExtremeCase &m : models)
        for (const auto &[design, regressors] : designs) {
            std::string name = std::string(m.model) + "_" + design;
            SCOPED_TRACE(name);
            VRWTestFitSetup setup = m.setup;
            setup.regressors = regressors;
            VRWTestFitResult fit = vrw_test_fit(context, data, setup);
            ASSERT_EQ(fit.status, 0);
            // R's Cox model has no constant: its estimates are the last ones.
            const std::vector<double> &b = expected(name, "coefficients");
            const std::vector<double> &se = expected(name, "standard_errors");
            const size_t first = regressors.size() - b.size(), last = regressors.size();
            auto part = [&](const std::vector<double> &v) {
                return std::vector<double>(v.begin() + (long)first, v.begin() + (long)last);
            };
            expect_each_near(part(fit.coefficients), b, "coefficients");
            expect_each_near(part(fit.standard_errors), se, "standard errors");
        }
    vrw_context_free(context);
}

// A regressor shifted by 1e4, 1e6 and 1e8 (fixtures/make_shifted.R: x a
// short binary fraction, so x + s is exact) in every maximum-likelihood
// model with a constant. Only the constant changes, to b_0 - s b_x with the
// variance of that combination: the slopes, their standard errors and the
// nuisance parameters stay within 1e-8 of the unshifted fit's. The
// unshifted fit equals R's, p-values included, to 1e-8, or to 1e-6 where
// polr's and multinom's optimisers stop short.
VRWTestFitSetup shifted_setup(VRWRegressionModel model, const char *dependent)
{
    VRWTestFitSetup s = setup(model, dependent);
    s.regressors = {"1", "x", "z"};
    if (model == VRW_MODEL_LOGIT || model == VRW_MODEL_PROBIT)
        s.value_of_interest = 1;
    if (model == VRW_MODEL_COX_PROPORTIONAL_HAZARDS)
        s.censoring = "censored";
    if (model == VRW_MODEL_ORDERED_LOGIT || model == VRW_MODEL_ORDERED_PROBIT)
        s.dependent_values = {0, 1, 2, 3};
    if (model == VRW_MODEL_MULTINOMIAL_LOGIT) {
        s.dependent_values = {0, 1, 2};
        s.omitted_value = 0;
    }
    return s;
}

const ScaledCase kShiftedCases[] = {
    {"logit", shifted_setup(VRW_MODEL_LOGIT, "b"), kR},
    {"probit", shifted_setup(VRW_MODEL_PROBIT, "b"), kR},
    {"poisson", shifted_setup(VRW_MODEL_POISSON, "counts"), kR},
    {"geometric", shifted_setup(VRW_MODEL_GEOMETRIC, "nb"), kR},
    {"negative_binomial", shifted_setup(VRW_MODEL_NEGATIVE_BINOMIAL, "nb"), kR},
    {"cox", shifted_setup(VRW_MODEL_COX_PROPORTIONAL_HAZARDS, "time"), kR},
    {"ordered_logit", shifted_setup(VRW_MODEL_ORDERED_LOGIT, "ord"), kQuasiNewton},
    {"ordered_probit", shifted_setup(VRW_MODEL_ORDERED_PROBIT, "ord"), kQuasiNewton},
    {"multinomial_logit", shifted_setup(VRW_MODEL_MULTINOMIAL_LOGIT, "choice"), kQuasiNewton},
};

// The coefficient sets the model reports: J of the multinomial logit, one
// of the others.
size_t coefficient_sets(const VRWTestFitSetup &s)
{
    return s.model == VRW_MODEL_MULTINOMIAL_LOGIT ? s.dependent_values.size() : 1;
}

// What R estimates: Cox's slopes (it has no constant), the multinomial
// logit's sets but the base, every coefficient of the others.
std::vector<double> estimated_by_r(const std::vector<double> &v, const VRWTestFitSetup &s)
{
    size_t first = s.model == VRW_MODEL_COX_PROPORTIONAL_HAZARDS ? 1
                   : s.model == VRW_MODEL_MULTINOMIAL_LOGIT      ? 3
                                                                 : 0;
    return std::vector<double>(v.begin() + (long)first, v.begin() + (long)(3 * coefficient_sets(s)));
}

// The unshifted fit's coefficients and standard errors once x is shifted by
// s: the constant of each set becomes b_0 - s b_x, with the variance
// V_00 - 2 s V_0x + s^2 V_xx; Cox's constant stays 0.
void shifted_expectation(const VRWTestFitResult &fit, const VRWTestFitSetup &setup, double s,
                         std::vector<double> &b, std::vector<double> &se)
{
    size_t sets = coefficient_sets(setup);
    b.assign(fit.coefficients.begin(), fit.coefficients.begin() + (long)(3 * sets));
    se.assign(fit.standard_errors.begin(), fit.standard_errors.begin() + (long)(3 * sets));
    if (setup.model == VRW_MODEL_COX_PROPORTIONAL_HAZARDS)
        return;
    size_t n = (size_t)std::lround(std::sqrt((double)fit.variance.size()));
    for (size_t e = 0; e < sets; e++) {
        size_t c = 3 * e, x = c + 1;
        if (se[c] == 0)
            continue;                  // the base set, fixed at 0
        auto v = [&](size_t i, size_t j) { return fit.variance[j * n + i]; };
        b[c] -= s * b[x];
        se[c] = std::sqrt(v(c, c) - 2 * s * v(c, x) + s * s * v(x, x));
    }
}

// Two Wald tests on the first estimated set: b_x = b_z = 0, which a shift
// of x leaves as it is, and (but in a Cox model, whose constant is fixed)
// b_0 = 0, which becomes b_0 - s b_x = 0.
struct ShiftTests {
    std::vector<double> joint, constant, zeros = {0, 0};
    std::unique_ptr<VRWTestRestrictions_s, void (*)(VRWTestRestrictions_s *)> restrictions;
    explicit ShiftTests(const VRWTestFitSetup &setup)
        : restrictions(vrw_init_restrictions((int64_t)(3 * coefficient_sets(setup)), 2),
                       vrw_free_restrictions)
    {
        size_t n = 3 * coefficient_sets(setup), c = first(setup);
        joint.assign(2 * n, 0.0);
        joint[2 * (c + 1)] = 1;
        joint[2 * (c + 2) + 1] = 1;
        constant.assign(n, 0.0);
        constant[c] = 1;
        restrictions->R[0] = joint.data();
        restrictions->q[0] = 2;
        restrictions->r[0] = zeros.data();
        restrictions->R[1] = constant.data();
        restrictions->q[1] = setup.model == VRW_MODEL_COX_PROPORTIONAL_HAZARDS ? 0 : 1;
        restrictions->r[1] = zeros.data();
    }
    // The constant of the first set R estimates.
    static size_t first(const VRWTestFitSetup &s)
    {
        return s.model == VRW_MODEL_MULTINOMIAL_LOGIT ? 3 : 0;
    }
    // The unshifted fit's statistics once x is shifted by s.
    static std::vector<double> expected(const VRWTestFitResult &fit, const VRWTestFitSetup &setup,
                                        double s)
    {
        if (setup.model == VRW_MODEL_COX_PROPORTIONAL_HAZARDS)
            return {fit.wald_statistics[0], NAN};
        size_t c = first(setup), x = c + 1;
        size_t n = (size_t)std::lround(std::sqrt((double)fit.variance.size()));
        auto v = [&](size_t i, size_t j) { return fit.variance[j * n + i]; };
        double b = fit.coefficients[c] - s * fit.coefficients[x];
        return {fit.wald_statistics[0], b * b / (v(c, c) - 2 * s * v(c, x) + s * s * v(x, x))};
    }
};

// The negative binomial's 1 / theta and the ordered models' free cuts.
std::vector<double> nuisance_of(const VRWTestFitResult &fit, const VRWTestFitSetup &s, bool errors)
{
    const std::vector<double> &v = errors ? fit.nuisance_standard_errors : fit.nuisance;
    if (s.model == VRW_MODEL_NEGATIVE_BINOMIAL)
        return {v[0]};
    if (s.model == VRW_MODEL_ORDERED_LOGIT || s.model == VRW_MODEL_ORDERED_PROBIT)
        return {v[2], v[3]};
    return {};
}

TEST(ShiftedRegressor, EveryLikelihoodModelKeepsItsStandardErrors)
{
    VRWContext_s *context = vrw_test_context(0x1ff);
    ASSERT_TRUE(context);
    const VRWTestTable data = vrw_test_read_table(vrw_test_fixtures() + "shifted.csv");
    const VRWTestExpected expected = vrw_test_read_expected(vrw_test_fixtures() + "shifted_expected.csv");
    for (const ScaledCase &shifted : kShiftedCases) {
        SCOPED_TRACE(shifted.name);
        ScaledCase c = shifted;
        ShiftTests tests(c.setup);
        c.setup.restrictions = tests.restrictions.get();
        VRWTestFitResult plain = vrw_test_fit(context, data, c.setup);
        ASSERT_EQ(plain.status, 0);
        std::vector<double> b = estimated_by_r(plain.coefficients, c.setup);
        std::vector<double> se = estimated_by_r(plain.standard_errors, c.setup);
        vrw_test_expect_near(b, expected(c.name, "coefficients"), c.tolerance, "coefficients against R");
        vrw_test_expect_near(se, expected(c.name, "standard_errors"), c.tolerance,
                             "standard errors against R");
        vrw_test_expect_p_values_near(b, se, expected(c.name, "p_values"), c.tolerance, "p-values against R");
        if (c.setup.model == VRW_MODEL_NEGATIVE_BINOMIAL) {
            vrw_test_expect_near(nuisance_of(plain, c.setup, false), expected(c.name, "nuisance"), kR,
                                 "1 / theta against R");
            vrw_test_expect_near(nuisance_of(plain, c.setup, true),
                                 expected(c.name, "nuisance_standard_error"), kR,
                                 "its standard error against R");
        }
        for (double shift : {1e4, 1e6, 1e8}) {
            SCOPED_TRACE(shift);
            VRWTestTable moved = data;
            for (double &x : moved.columns["x"])
                x += shift;
            VRWTestFitResult fit = vrw_test_fit(context, moved, c.setup);
            ASSERT_EQ(fit.status, 0);
            std::vector<double> wantB, wantSE;
            shifted_expectation(plain, c.setup, shift, wantB, wantSE);
            size_t n = wantB.size();
            expect_each_near(std::vector<double>(fit.coefficients.begin(), fit.coefficients.begin() + (long)n),
                             wantB, "coefficients");
            expect_each_near(std::vector<double>(fit.standard_errors.begin(),
                                                 fit.standard_errors.begin() + (long)n),
                             wantSE, "standard errors");
            expect_each_near(fit.wald_statistics, ShiftTests::expected(plain, c.setup, shift),
                             "Wald statistics");
            expect_each_near(nuisance_of(fit, c.setup, false), nuisance_of(plain, c.setup, false), "nuisance");
            expect_each_near(nuisance_of(fit, c.setup, true), nuisance_of(plain, c.setup, true),
                             "nuisance standard errors");
        }
    }
    vrw_context_free(context);
}

// near is x but for a millionth of another spread, a Hessian condition of
// some 1e12 beside x. The single-equation likelihood models take their
// variance from the QR of the weighted design, as glm does, and equal R's
// fit to 1e-8; the others, whose variance is the inverse of that Hessian
// and would keep some 4 digits, refuse the fit and name x and near.
TEST(NearlyCollinearRegressors, FitAsGlmDoesOrRefuseNamingThem)
{
    VRWContext_s *context = vrw_test_context(0x1ff);
    ASSERT_TRUE(context);
    const VRWTestTable data = vrw_test_read_table(vrw_test_fixtures() + "shifted.csv");
    const VRWTestExpected expected = vrw_test_read_expected(vrw_test_fixtures() + "shifted_expected.csv");
    const std::vector<std::string> regressors = {"1", "x", "near", "z"};
    for (const ScaledCase &c : {ScaledCase{"logit_near", shifted_setup(VRW_MODEL_LOGIT, "b"), kR},
                                ScaledCase{"poisson_near", shifted_setup(VRW_MODEL_POISSON, "counts"), kR}}) {
        SCOPED_TRACE(c.name);
        VRWTestFitSetup s = c.setup;
        s.regressors = regressors;
        VRWTestFitResult fit = vrw_test_fit(context, data, s);
        ASSERT_EQ(fit.status, 0);
        std::vector<double> b(fit.coefficients.begin(), fit.coefficients.begin() + 4);
        std::vector<double> se(fit.standard_errors.begin(), fit.standard_errors.begin() + 4);
        vrw_test_expect_near(b, expected(c.name, "coefficients"), c.tolerance, "coefficients against R");
        vrw_test_expect_near(se, expected(c.name, "standard_errors"), c.tolerance, "standard errors against R");
        vrw_test_expect_p_values_near(b, se, expected(c.name, "p_values"), c.tolerance, "p-values against R");
    }
    for (const ScaledCase &c : kShiftedCases) {
        if (c.setup.model != VRW_MODEL_NEGATIVE_BINOMIAL && c.setup.model != VRW_MODEL_COX_PROPORTIONAL_HAZARDS
            && c.setup.model != VRW_MODEL_ORDERED_LOGIT && c.setup.model != VRW_MODEL_ORDERED_PROBIT
            && c.setup.model != VRW_MODEL_MULTINOMIAL_LOGIT)
            continue;
        SCOPED_TRACE(c.name);
        VRWTestFitSetup s = c.setup;
        s.regressors = regressors;
        VRWTestFitResult fit = vrw_test_fit(context, data, s);
        ASSERT_EQ(fit.status, VRW_ILL_CONDITIONED);
        // The first set the fit estimates (the multinomial logit's second).
        size_t first = c.setup.model == VRW_MODEL_MULTINOMIAL_LOGIT ? 4 : 0;
        EXPECT_EQ(std::vector<int64_t>(fit.multicollinear_sets.begin() + (long)first,
                                       fit.multicollinear_sets.begin() + (long)first + 4),
                  (std::vector<int64_t>{0, 1, 1, 0}));
    }
    vrw_context_free(context);
}

} // namespace
