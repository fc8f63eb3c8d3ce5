// Device aggregates against R (fixtures/make_aggregates.R), and the host
// helpers around coefficient sets.
#include "vrw_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

namespace {

using ContextPtr = std::unique_ptr<VRWContext_s, VRWContextFree>;
using MatrixPtr = std::unique_ptr<VRWMatrixBuffer_s, VRWMatrixUnload>;
using VectorPtr = std::unique_ptr<VRWVectorBuffer_s, VRWVectorUnload>;


// The tolerance is relative for large values and absolute for small ones: an expected 2000 allows
// a difference of 2e-9, an expected 0.5 still allows 1e-12. NaN needs its own branch because a
// comparison with NaN is never true.
void expect_close(double actual, double expected, const std::string &what)
{
    if (std::isnan(expected)) {
        EXPECT_TRUE(std::isnan(actual)) << what << ": " << actual;
        return;
    }
    EXPECT_NEAR(actual, expected, 1e-12 * std::max(1.0, std::fabs(expected))) << what;
}

// The fixture's data: rows in panel order, loaded plain and with panels.
class AggregatesTest : public ::testing::Test {
protected:
    // Runs once for the suite. The buffers are shared by its tests, so a test must only read them
    // or load its own, as the fixed-effects test does.
    static void SetUpTestSuite()
    {
        context = vrw_test_context(0x80 | 0x100);
        ASSERT_TRUE(context);
        // at() and stod() throw on a missing column or a text that is no number, so a damaged
        // fixture stops the loading instead of giving wrong data.
        for (const auto &row : vrw_test_read_csv(vrw_test_fixtures() + "aggregates_data.csv")) {
            x.push_back(std::stod(row.at("x")));
            y.push_back(std::stod(row.at("y")));
            fw.push_back(std::stod(row.at("fw")));
            aw.push_back(std::stod(row.at("aw")));
            ints.push_back(std::stoi(row.at("i")));
        }
        // One row for each panel, in the order in which the panels' rows follow each other in the
        // data. A size may be 0.
        for (const auto &row : vrw_test_read_csv(vrw_test_fixtures() + "aggregates_panels.csv")) {
            sizes.push_back(std::stoi(row.at("size")));
            panel_aw.push_back(std::stod(row.at("panel_aw")));
            real_sizes.push_back(std::stod(row.at("real_size")));
            panel_means.push_back(std::stod(row.at("mean_x")));
        }
        for (const auto &row : vrw_test_read_csv(vrw_test_fixtures() + "aggregates_expected.csv"))
            expected[row.at("name")] = std::stod(row.at("value"));
        uint32_t n = (uint32_t)x.size();
        int32_t p = (int32_t)sizes.size(), status = 0;
        // The loaders take the columns one after the other: x is column 0, y is column 1 and the
        // integers, converted to double, are column 2. With n rows, y starts at index n and the
        // integers at 2n.
        std::vector<double> columns = x;
        columns.insert(columns.end(), y.begin(), y.end());
        columns.insert(columns.end(), ints.begin(), ints.end());
        plain = vrw_load_matrix(context, columns.data(), (int32_t)n, 3, &status);
        panels = vrw_load_unbalanced_panel_matrix(context, columns.data(), (int32_t)n, 3,
                                                  sizes.data(), p, 0, &status);
        weights = vrw_load_float_vector(context, fw.data(), n, &status);
        panel_weights = vrw_load_unbalanced_panel_float_vector(context, fw.data(), n,
                                                               sizes.data(), p, &status);
        analytic = vrw_load_float_vector(context, aw.data(), n, &status);
        // This vector has p entries, one weight for each panel, where the analytic vector above it
        // has n, one for each row.
        analytic_per_panel = vrw_load_float_vector(context, panel_aw.data(), (uint32_t)p, &status);
        integers = vrw_load_integer_vector(context, ints.data(), n, &status);
        x_vector = vrw_load_float_vector(context, x.data(), n, &status);
        x_panel_vector = vrw_load_unbalanced_panel_float_vector(context, x.data(), n,
                                                                sizes.data(), p, &status);
        ASSERT_EQ(status, 0);
    }
    static void TearDownTestSuite()
    {
        // Vectors and matrices were loaded through the context, so they are unloaded before it is
        // freed.
        for (VRWVectorBuffer_s *v : {weights, panel_weights, analytic, analytic_per_panel,
                                     integers, x_vector, x_panel_vector})
            vrw_unload_vector(v);
        vrw_unload_matrix(plain);
        vrw_unload_matrix(panels);
        vrw_context_free(context);
    }
    // The test framework makes a new fixture object for each test, so what the suite shares has to
    // be static.
    static inline VRWContext_s *context;
    static inline std::vector<double> x, y, fw, aw, panel_aw, real_sizes, panel_means;
    static inline std::vector<int32_t> ints, sizes;
    static inline std::map<std::string, double> expected;
    static inline VRWMatrixBuffer_s *plain, *panels;
    static inline VRWVectorBuffer_s *weights, *panel_weights, *analytic, *analytic_per_panel,
        *integers, *x_vector, *x_panel_vector;
};

TEST_F(AggregatesTest, ScalarsEqualR)
{
    // The lambdas below capture this local by reference and reach the buffers as static members,
    // so they may only run while this test's body does.
    VRWContext_s *c = context;
    using Aggregate = std::function<double(int32_t *)>;
    // Every scalar on the plain layout, and where it makes sense also on the
    // panel layout: padding rows take no part.
    struct Case {
        // A name can occur more than once: "mean" is computed from the plain matrix, from the
        // panel matrix and from a vector, and the three must agree with the same value from R.
        const char *name;
        Aggregate compute;
    } cases[] = {
        {"fweight_sum", [&](int32_t *s) { return vrw_compute_fweight_sum(c, weights, s); }},
        {"fweight_sum", [&](int32_t *s) { return vrw_compute_fweight_sum(c, panel_weights, s); }},
        {"integer_sum",
         [&](int32_t *s) { return vrw_compute_vector_integer_sum(c, integers, weights, s); }},
        {"mean", [&](int32_t *s) { return vrw_compute_column_mean(c, plain, weights, 0, s); }},
        {"mean",
         [&](int32_t *s) { return vrw_compute_column_mean(c, panels, panel_weights, 0, s); }},
        {"mean", [&](int32_t *s) { return vrw_compute_vector_mean(c, x_vector, weights, s); }},
        {"log_mean",
         [&](int32_t *s) { return vrw_compute_column_log_mean(c, plain, weights, 1, s); }},
        {"sum_of_squares",
         [&](int32_t *s) {
             // Column 0 is x. The log variants in this table read column 1, y, instead.
             return vrw_compute_column_uncentered_sum_of_squares(c, plain, weights, 0, s);
         }},
        {"sum_of_squares",
         [&](int32_t *s) { return vrw_compute_buffer_sum_of_squares(c, plain->data, weights, s); }},
        {"log_sum_of_squares",
         [&](int32_t *s) {
             return vrw_compute_column_log_uncentered_sum_of_squares(c, plain, weights, 1, s);
         }},
        {"centered_sum_of_squares",
         [&](int32_t *s) {
             return vrw_compute_column_centered_sum_of_squares(c, plain, weights, 0, s);
         }},
        {"centered_sum_of_squares",
         [&](int32_t *s) {
             return vrw_compute_column_centered_sum_of_squares(c, panels, panel_weights, 0, s);
         }},
        {"log_centered_sum_of_squares",
         [&](int32_t *s) {
             return vrw_compute_column_log_centered_sum_of_squares(c, plain, weights, 1, s);
         }},
        {"weighted_mean",
         [&](int32_t *s) { return vrw_compute_weighted_mean(c, plain, weights, 0, analytic, s); }},
        {"weighted_log_mean",
         [&](int32_t *s) {
             return vrw_compute_weighted_log_mean(c, plain, weights, 1, analytic, s);
         }},
        {"weighted_sum_of_squares",
         [&](int32_t *s) {
             return vrw_compute_buffer_weighted_sum_of_squares(c, plain->data, plain, weights,
                                                               analytic, s);
         }},
        {"panel_weighted_mean",
         [&](int32_t *s) {
             // The same function as for "weighted_mean", but with the panel matrix it takes the
             // vector of one weight for each panel, so the expected value has a name of its own.
             return vrw_compute_weighted_mean(c, panels, panel_weights, 0, analytic_per_panel, s);
         }},
        {"panel_weighted_log_mean",
         [&](int32_t *s) {
             return vrw_compute_weighted_log_mean(c, panels, panel_weights, 1, analytic_per_panel,
                                                  s);
         }},
        {"panel_weighted_sum_of_squares",
         [&](int32_t *s) {
             return vrw_compute_buffer_weighted_sum_of_squares(c, panels->data, panels,
                                                               panel_weights, analytic_per_panel,
                                                               s);
         }},
    };
    for (const Case &k : cases) {
        // Checked first because operator[] would add a missing name with the value 0 and then
        // compare against that.
        ASSERT_TRUE(expected.count(k.name)) << k.name;
        // Starts from a value no success would leave, so a 0 afterwards shows that the function
        // did write its status.
        int32_t status = 12345;
        expect_close(k.compute(&status), expected[k.name], k.name);
        EXPECT_EQ(status, 0) << k.name;
    }
}

TEST_F(AggregatesTest, PanelSizesAndMeansEqualR)
{
    size_t p = sizes.size();
    // Filled with -1, which is no possible size, so a panel that was skipped shows up, also one
    // whose right answer is 0.
    std::vector<double> sizes_found(p, -1), column_means(p, -1), vector_means(p, -1);
    ASSERT_EQ(vrw_compute_panel_real_sizes(context, panels, panel_weights, sizes_found.data()), 0);
    ASSERT_EQ(vrw_compute_panel_column_means(context, panels, panel_weights, 0,
                                             column_means.data()),
              0);
    ASSERT_EQ(vrw_compute_panel_vector_means(context, panels, panel_weights, x_panel_vector,
                                             vector_means.data()),
              0);
    for (size_t i = 0; i < p; i++) {
        std::string panel = "panel " + std::to_string(i);
        // Sizes must match exactly; the means below get the usual tolerance. The real size follows
        // the weights and not the number of rows, so a panel of zero weights has size 0.
        EXPECT_EQ(sizes_found[i], real_sizes[i]) << panel;
        expect_close(column_means[i], panel_means[i], panel + " column mean");
        expect_close(vector_means[i], panel_means[i], panel + " vector mean");
    }
    // These two checks guard the fixture itself. If its data were made again without the two
    // special panels, the loop above would pass without ever meeting those cases.
    EXPECT_EQ(real_sizes[5], 0.0) << "the fixture's panel of zero weights";
    EXPECT_EQ(sizes[3], 0) << "the fixture's panel without rows";
}

TEST_F(AggregatesTest, CountsTheWeightOfEachValue)
{
    std::vector<double> values = {-5, 0, 3, 99}, counts(4, -1);
    // The 4 is the number of values to look for and the 2 is the column, which holds the integers.
    ASSERT_EQ(vrw_count_these_values_in_this_column(context, plain, weights, plain->data,
                                                    values.data(), 4, 2, counts.data()),
              0);
    for (size_t i = 0; i < values.size(); i++) {
        // The sign is part of the name, so the value -5 is looked up as "count_-5".
        std::string name = "count_" + std::to_string((int)values[i]);
        // expected.at() throws for an unknown name, so a value added above also needs its row in
        // the fixture.
        EXPECT_EQ(counts[i], expected.at(name)) << name;
    }
}

TEST_F(AggregatesTest, FixedEffectsFromPanelMeansAndEstimates)
{
    // Columns dependent, a, b in two panels, loaded demeaned.
    std::vector<double> data = {1, 2, 3, 10, 20, 0, 1, 2, 3, 4, 5, 5, 5, 6, 6};
    // The panels are rows 0 to 1 and rows 2 to 4. The dependent column is thus 1, 2 and 3, 10, 20,
    // and a is 0, 1 and 2, 3, 4. Columns 1 and 2 are the regressors a and b.
    int32_t panel_sizes[] = {2, 3}, columns[] = {1, 2}, status = 0;
    MatrixPtr m(vrw_load_unbalanced_panel_matrix(context, data.data(), 5, 3, panel_sizes, 2, 1,
                                                 &status));
    ASSERT_TRUE(m);
    VRWGmmBuffers_s *b = vrw_create_gmm_buffers(context, columns, 2, columns, 2, 2, m->blocks,
                                                &status);
    ASSERT_TRUE(b);
    double estimates[] = {0.5, -2};
    // The estimates are written straight into the buffer, 0.5 for a and -2 for b, so the result
    // depends on known numbers and no estimation has to run.
    ASSERT_EQ(vrw_write_fp_buffer(context, b->estimates, 2, estimates), 0);
    std::vector<double> effects(2);
    // A fixed effect is the panel mean of the dependent column minus each estimate times the panel
    // mean of its regressor. Demeaned columns average zero within a panel, so these means have to
    // be the ones from before the demeaning.
    ASSERT_EQ(vrw_compute_fixed_effects(context, m.get(), 0, b, effects.data()), 0);
    // Panel means: dependent 1.5 and 11, a 0.5 and 3, b 5 and 5.667.
    EXPECT_DOUBLE_EQ(effects[0], 1.5 - 0.5 * 0.5 + 2 * 5);
    // The first effect is 1.5 - 0.25 + 10 = 11.25. The second is 11 - 1.5 + 11.333 = 20.833, where
    // 17/3 is the mean of 5, 6 and 6.
    EXPECT_DOUBLE_EQ(effects[1], 11 - 0.5 * 3 + 2 * (17.0 / 3));
    vrw_free_gmm_buffers(b);
}

TEST_F(AggregatesTest, ColumnsWithoutDataAreFound)
{
    // Columns: data, zeros, NaN in weighted rows, data only in a row of
    // weight 0, and one value in the last (padded) block.
    const int n = 20;
    // Five columns of 20 rows, one after the other, so row r of column k is at k * n + r. Row 4 is
    // the one with weight 0.
    std::vector<double> data(5 * n, 0.0), w(n, 1.0);
    w[4] = 0;
    for (int r = 0; r < n; r++) {
        data[r] = r + 1;
        // Column 2 has a number only in row 4, where the weight is 0; its other rows are NaN.
        data[2 * n + r] = r == 4 ? 1.0 : NAN;
    }
    data[3 * n + 4] = 7.0;
    // The last row of the last column, so a search that stopped before the final, partly filled
    // block would miss it.
    data[4 * n + 19] = -1.0;
    int32_t status = 0;
    MatrixPtr m(vrw_load_matrix(context, data.data(), n, 5, &status));
    VectorPtr weights_20(vrw_load_float_vector(context, w.data(), n, &status));
    // Column 0 is asked for twice, at the start and at the end: the answers follow the positions
    // in this list and not the column numbers.
    int32_t columns[] = {0, 1, 2, 3, 4, 0}, flags[6];
    std::fill(flags, flags + 6, -1);
    ASSERT_EQ(vrw_which_matrix_columns_have_data(context, m.get(), weights_20.get(), columns, 6,
                                                 flags),
              0);
    // Columns 0 and 4 have data. Zeros, NaN and a value in a row without weight do not count, so
    // columns 1, 2 and 3 give 0.
    EXPECT_EQ(std::vector<int32_t>(flags, flags + 6), (std::vector<int32_t>{1, 0, 0, 0, 1, 1}));
    // Asking about no columns at all is a success and not an error.
    EXPECT_EQ(vrw_which_matrix_columns_have_data(context, m.get(), weights_20.get(), columns, 0,
                                                 flags),
              0);
}

TEST(AggregatesWithoutKernels, GiveNaNAndMinus46)
{
    ContextPtr empty(vrw_test_context(0));
    ASSERT_TRUE(empty);
    std::vector<double> values(16, 1.0);
    int32_t status = 0;
    VectorPtr w(vrw_load_float_vector(empty.get(), values.data(), 16, &status));
    MatrixPtr m(vrw_load_balanced_panel_matrix(empty.get(), values.data(), 16, 1, 2, 0, &status));
    // Cleared after the loading, so the status checked next comes from the computation alone.
    status = 0;
    EXPECT_TRUE(std::isnan(vrw_compute_fweight_sum(empty.get(), w.get(), &status)));
    EXPECT_EQ(status, -46);
    // A recognisable value in the output array shows whether a failed call touched it.
    double results[2] = {7, 7};
    EXPECT_EQ(vrw_compute_panel_real_sizes(empty.get(), m.get(), w.get(), results), -46);
    EXPECT_EQ(results[0], 7) << "nothing written";

    // The panel variant alone is not enough: both must be loaded.
    std::string dir = vrw_test_program_dir("panel_weighted_mean_only");
    // The program has just one of the two kernels, and that one would answer 42 if it ever ran.
    // The call below must give NaN, which shows that it was not started.
    vrw_test_write_file(dir + "/vrw_linear.cl", R"(
#pragma OPENCL EXTENSION cl_khr_fp64 : enable
kernel void vrw_compute_panel_weighted_mean(global const double *data, global const double *w,
    int column, int blocks, global double *result, global const double *a,
    global const int *counts, global const int *starts, int panel_count,
    global const int *quad_panels) { result[0] = 42.0; }
)");
    ASSERT_EQ(vrw_test_load(empty.get(), 0x8, dir), 0);
    status = 0;
    EXPECT_TRUE(std::isnan(vrw_compute_weighted_mean(empty.get(), m.get(), w.get(), 0, w.get(),
                                                     &status)));
    EXPECT_EQ(status, -46);
}

TEST(BlockHelpers, ExpandAndCollapseBlocks)
{
    const double a = 1, b = 2, c = 3, d = 4;
    // A 1 keeps a block and a 0 marks a gap. The packed data holds only the kept blocks, here two
    // of the three.
    int32_t flags[] = {1, 0, 1};
    std::vector<double> buffer = {a, b, c, d, -1, -1};
    // Blocks have two entries and the work is done in place: c and d must leave slots 2 and 3 for
    // slots 4 and 5 before the fill value is written over them.
    expand_double_buffer(buffer.data(), 2, 3, flags, NAN);
    EXPECT_EQ(buffer[0], a);
    EXPECT_EQ(buffer[1], b);
    EXPECT_TRUE(std::isnan(buffer[2]) && std::isnan(buffer[3]));
    EXPECT_EQ(buffer[4], c);
    EXPECT_EQ(buffer[5], d);
    // The inverse step closes the gap again. Only the first four entries are checked, since the
    // packed data ends there.
    collapse_double_buffer(buffer.data(), 2, 3, flags);
    EXPECT_EQ(std::vector<double>(buffer.begin(), buffer.begin() + 4),
              (std::vector<double>{a, b, c, d}));

    std::vector<double> expanded(6);
    // The variants ending in 2 write to a separate array. The input is the four packed values the
    // collapse above left at the start of the buffer.
    expand_double_buffer2(expanded.data(), buffer.data(), 2, 3, flags, 0.0);
    EXPECT_EQ(expanded, (std::vector<double>{a, b, 0, 0, c, d}));
    std::vector<double> collapsed(4);
    collapse_double_buffer2(collapsed.data(), expanded.data(), 2, 3, flags);
    EXPECT_EQ(collapsed, (std::vector<double>{a, b, c, d}));

    // With the gap at the end nothing has to move: 5 to 8 stay where they are and only the last
    // block, the two nines, is replaced by -1.
    int32_t kept_first[] = {1, 1, 0};
    std::vector<int64_t> longs = {5, 6, 7, 8, 9, 9};
    expand_long_buffer(longs.data(), 2, 3, kept_first, -1);
    EXPECT_EQ(longs, (std::vector<int64_t>{5, 6, 7, 8, -1, -1}));
}

TEST(BlockHelpers, ExpandConstrainedMatrix)
{
    // NaN marks a free coefficient and a number a constrained one, so here the middle one is fixed
    // and the small matrix covers the first and the third.
    double constraints[] = {NAN, 0, NAN};
    double source[] = {1, 2, 3, 4}; // column-major: s00 1, s10 2, s01 3, s11 4
    std::vector<double> out(9, -1);
    expand_constrained_matrix(out.data(), constraints, 3, source, 2);
    // The constrained row and column become zero and the rest spreads around them: the source's 2,
    // at row 1 and column 0, moves to row 2 and column 0, which is index 2, and its 3 moves to row
    // 0 and column 2, index 6.
    EXPECT_EQ(out, (std::vector<double>{1, 0, 2, 0, 0, 0, 3, 0, 4}));
    std::vector<double> copy(4);
    // Without constraints both sizes are the same and the matrix is copied as it is.
    expand_constrained_matrix(copy.data(), nullptr, 2, source, 2);
    EXPECT_EQ(copy, (std::vector<double>{1, 2, 3, 4}));
}

} // namespace
