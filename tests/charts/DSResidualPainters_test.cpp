// The residual painters (normal Q-Q plot, ROC curve, scatterplot of
// residuals) driven through the residual picture of a real document window
// on fits run by the model, into the recording context, against R
// (fixtures/make_residual_pictures.R); pictures go to the binary folder.
#include "model_painter_support.h"

#include "ui/pictures/DSResidualPictureView.h"
#include "charts/DSResidualQQPlotPainter.h"
#include "charts/DSResidualROCCurvePainter.h"
#include "charts/DSResidualScatterplotPainter.h"
#include "regression/DSRegressionEstimate.h"

#include <cmath>
#include <numeric>

namespace {

class ResidualPainterTest : public ModelPainterTest<DSResidualPictureView>
{
protected:
    template <class Painter>
    Painter *painter()
    {
        return dynamic_cast<Painter *>(view->painterForOutcome(model->active_outcome()));
    }
};

// ---- normal Q-Q plot ----------------------------------------------------

// A linear fit with frequency weights adding up to 100 plots each residual
// as often as its weight; 101 plots the 100 weighted quantiles; the points
// and their normal quantiles are R's, each drawn where the transform puts
// it.
TEST_F(ResidualPainterTest, QQPlotOfWeightedResidualsMatchesR)
{
    const auto data = columnsOf("qq_residuals.csv");
    columnsFrom(data);
    std::map<int, std::vector<std::pair<double, double>>> expected;
    for (const auto &row : vrw_test_read_csv(fixture("qq_expected.csv")))
        expected[std::stoi(row.at("set"))].push_back({std::stod(row.at("x")), std::stod(row.at("y"))});
    ASSERT_EQ(expected.size(), 2u);

    struct Case
    {
        const char *weights;
        double total;
    };
    const Case cases[] = {{"w1", 100}, {"w2", 101}};
    for (int s = 0; s < 2; ++s) {
        const Case &c = cases[s];
        SCOPED_TRACE(c.weights);
        ASSERT_EQ(std::accumulate(data.at(c.weights).begin(), data.at(c.weights).end(), 0.0), c.total);
        table->setFrequency_weights_column(columns.at(c.weights));
        table->setApply_frequency_weights(true);
        fit("y", {"x"}, DSOutcomeModelLinear, 2);
        auto *qq = painter<DSResidualQQPlotPainter>();
        ASSERT_TRUE(qq) << "the Q-Q painter comes first for type 2";

        const DSRecordingContext context = draw();
        const auto &points = expected.at(s + 1);
        ASSERT_EQ(qq->qq_buckets(), 100);
        ASSERT_EQ(points.size(), 100u);
        const std::vector<DSPoint> marks = markCentres(context);
        ASSERT_EQ(marks.size(), 100u);
        const DSAffineTransform t = view->temp_transform();
        for (size_t i = 0; i < points.size(); ++i) {
            EXPECT_NEAR(qq->qq_x_values()[i], points[i].first, 1e-14) << i;
            EXPECT_NEAR(qq->qq_y_values()[i], points[i].second, 1e-9) << i;
            const DSPoint at = ds_point_apply({points[i].first, points[i].second}, t);
            EXPECT_NEAR(marks[i].x, at.x, 1e-6) << i;
            EXPECT_NEAR(marks[i].y, at.y, 1e-6) << i;
        }
        // The first and last points sit on the plot's corners, 60 in.
        EXPECT_NEAR(marks.front().x, 60, 1e-9);
        EXPECT_NEAR(marks.front().y, 60, 1e-9);
        EXPECT_NEAR(marks.back().x, 480 - 60, 1e-9);
        EXPECT_NEAR(marks.back().y, 360 - 60, 1e-9);
        EXPECT_EQ(textsOf(context), (std::vector<QString>{QStringLiteral("Model residuals"),
                                                          QStringLiteral("normal quantiles"),
                                                          QStringLiteral("Residual y (quantiles)")}));
        EXPECT_TRUE(context.primitives(DSRecordedPrimitive::Stroke).empty()) << "no axes, no reference line";
        const auto info = view->residualInfo();
        ASSERT_EQ(info.size(), 101);
        EXPECT_EQ(info[0], (QVariantList{QStringLiteral("normal quantile"), QStringLiteral("residual quantile")}));
        EXPECT_NEAR(info[100][1].toDouble(), points.back().second, 1e-9);
        if (s == 1)
            keep(QStringLiteral("residual_qq_plot.png"));
    }
}

// One included row of weight 1 is one point at the centre; rows outside the
// mask never count; no row draws neither title nor points.
TEST_F(ResidualPainterTest, QQPlotOfOneRowIsDrawnAtTheCentre)
{
    columnsFrom({{"x", {1, 2, 3, 4, 5, 6}}, {"y", {1.5, 1.9, 3.4, 3.8, 5.6, 5.9}}});
    fit("y", {"x"}, DSOutcomeModelLinear, 2);
    struct Case
    {
        const char *name;
        std::vector<uint8_t> mask;
        qint64 points;
    };
    const Case cases[] = {{"every row", {0x3f}, 6}, {"rows 1 and 4", {0x12}, 2}, {"row 3", {0x08}, 1}, {"none", {0x00}, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        pane.mask = ds_row_mask_copy(c.mask.data(), qint64(c.mask.size()), 6);
        view->setFilterNeedsUpdate();
        const DSRecordingContext context = draw();
        auto *qq = painter<DSResidualQQPlotPainter>();
        EXPECT_EQ(qq->qq_buckets(), c.points);
        const std::vector<DSPoint> marks = markCentres(context);
        ASSERT_EQ(marks.size(), size_t(c.points));
        if (c.points == 1) {
            EXPECT_EQ(marks[0], (DSPoint{240, 180})) << "one point: both scales degenerate";
        }
        const std::vector<QString> texts = textsOf(context);
        EXPECT_EQ(texts.size(), c.points ? 3u : 2u) << "no title without points";
        EXPECT_EQ(qq->needs_update(), c.points == 0) << "an empty recomputation tries again";
    }
}

// ---- ROC curve ------------------------------------------------------------

// R's birthwt logit: the area under the curve is pROC's auc and the
// Mann-Whitney W / (n1 n0) of R's fitted values, printed in the legend; the curve starts at
// (1, 1) and ends at (0, 0).
TEST_F(ResidualPainterTest, ROCCurveOfBirthWeightMatchesR)
{
    columnsFrom(columnsOf("birthwt.csv"));
    const auto roc = vrw_test_read_csv(fixture("birthwt_roc.csv"));
    ASSERT_EQ(roc.size(), 1u);
    const double auc = std::stod(roc[0].at("auc"));
    DSOutcomeVariable *outcome = fit("low", {"age", "lwt", "race", "smoke"}, DSOutcomeModelLogit, 0, true);
    ASSERT_TRUE(outcome->is_binary_response());
    auto *painter = this->painter<DSResidualROCCurvePainter>();
    ASSERT_TRUE(painter) << "the ROC painter comes before the scatterplot for a binary response";

    const DSRecordingContext context = draw();
    const auto &curve = painter->curve();
    EXPECT_EQ(curve.positive, std::stod(roc[0].at("n1")));
    EXPECT_EQ(curve.negative, std::stod(roc[0].at("n0")));
    EXPECT_NEAR(DSResidualROCCurvePainter::areaUnderCurve(curve), auc, 1e-10) << "W / (n1 n0)";
    EXPECT_NEAR(DSResidualROCCurvePainter::areaUnderCurve(curve), std::stod(roc[0].at("proc_auc")), 1e-10) << "pROC";
    EXPECT_EQ(curve.x.back(), 0);
    EXPECT_EQ(curve.y.back(), 0);
    const std::vector<QString> texts = textsOf(context);
    EXPECT_NE(std::find(texts.begin(), texts.end(), QString::asprintf("Area Under Curve = %.4f", auc)), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), QStringLiteral("Receiver operating characteristic")), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), QStringLiteral("False Positive Rate (1 \u2212 Specificity)")),
              texts.end());
    // The area's fill runs from (1, 1) through the points to (1, 0).
    const DSAffineTransform t = view->temp_transform();
    EXPECT_EQ(t, (DSAffineTransform{480 - 121, 0, 0, 360 - 141, 60, 80}));
    const auto fills = context.primitives(DSRecordedPrimitive::Fill);
    ASSERT_FALSE(fills.empty());
    const DSRect area = fills[0].path.boundingBox();
    EXPECT_NEAR(area.maxX(), ds_point_apply({1, 1}, t).x, 1e-9);
    EXPECT_NEAR(area.maxY(), ds_point_apply({1, 1}, t).y, 1e-9);
    // The data rows: cutoff, sensitivity and specificity of every point.
    const auto info = view->residualInfo();
    ASSERT_EQ(info.size(), qsizetype(curve.x.size()) + 1);
    EXPECT_EQ(info.back()[1].toDouble(), 0);
    EXPECT_EQ(info.back()[2].toDouble(), 1);
    keep(QStringLiteral("residual_roc_curve.png"));
}

// A linear probability fit whose fitted values rise with x: a cut of x that
// separates the classes gives an area of exactly 1; x unrelated to the
// outcome with equal fitted values (a constant column) gives one point and
// 0.5; a picture of one class draws no curve, no area and no legend.
TEST_F(ResidualPainterTest, ROCCurveOfSeparatedEqualAndOneClassFits)
{
    columnsFrom({{"x", {1, 2, 3, 4, 5, 6, 7, 8}},
                 {"sick", {0, 0, 0, 0, 1, 1, 1, 1}},
                 {"healthy", {0, 0, 0, 0, 0, 0, 0, 0}},
                 {"flip", {0, 1, 1, 0, 0, 1, 1, 0}}});
    struct Case
    {
        const char *name;
        const char *outcome;
        std::vector<const char *> explanatory;
        double area; // NaN: no curve
        const char *legend;
    };
    const Case cases[] = {
        {"separated", "sick", {"x"}, 1, "Area Under Curve = 1.0000"},
        {"equal fitted values", "flip", {}, 0.5, "Area Under Curve = 0.5000"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DSOutcomeVariable *outcome = fit(c.outcome, c.explanatory, DSOutcomeModelLinearProbability, 0, true);
        ASSERT_TRUE(outcome->is_binary_response());
        auto *painter = this->painter<DSResidualROCCurvePainter>();
        ASSERT_TRUE(painter);
        const DSRecordingContext context = draw();
        EXPECT_EQ(DSResidualROCCurvePainter::areaUnderCurve(painter->curve()), c.area);
        const std::vector<QString> texts = textsOf(context);
        EXPECT_NE(std::find(texts.begin(), texts.end(), QString::fromLatin1(c.legend)), texts.end());
    }

    // One class in the mask: P = 0 (rows 0 to 3) and N = 0 (rows 4 to 7).
    fit("sick", {"x"}, DSOutcomeModelLinearProbability, 0, true);
    for (const uint8_t bits : {uint8_t(0x0f), uint8_t(0xf0)}) {
        pane.mask = ds_row_mask_copy(&bits, 1, 8);
        view->setFilterNeedsUpdate();
        const DSRecordingContext context = draw();
        auto *painter = this->painter<DSResidualROCCurvePainter>();
        EXPECT_FALSE(painter->hasBothClasses());
        EXPECT_TRUE(std::isnan(DSResidualROCCurvePainter::areaUnderCurve(painter->curve())));
        for (const QString &text : textsOf(context))
            EXPECT_FALSE(text.startsWith(QStringLiteral("Area"))) << "no area to print";
        for (const auto &fill : context.primitives(DSRecordedPrimitive::Fill))
            EXPECT_FALSE(fill.path.boundingBox().width() > 100) << "no area filled";
        for (const auto &p : context.primitives())
            for (const DSPathElement &e : p.path.elements())
                for (const DSPoint &q : e.points)
                    EXPECT_TRUE(std::isfinite(q.x) && std::isfinite(q.y));
    }
}

// Sorted fitted values closer than 1e-9 chain into one cutoff; a row of
// weight 3 counts as three rows.
TEST(ROCCurve, GroupsAndWeights)
{
    struct Case
    {
        const char *name;
        std::vector<double> fitted;
        std::vector<uint8_t> positive;
        std::vector<int32_t> weights;
        size_t points;
    };
    const Case cases[] = {
        {"0.2 and 0.2 + 0.8e-9", {0.2, 0.2 + 0.8e-9}, {1, 0}, {1, 1}, 1},
        {"0.2, + 0.8e-9, + 1.6e-9", {0.2 + 1.6e-9, 0.2, 0.2 + 0.8e-9}, {1, 0, 1}, {1, 1, 1}, 1},
        {"0.2 and 0.2 + 2e-9", {0.2, 0.2 + 2e-9}, {0, 1}, {1, 1}, 2},
        {"0.2 + 2e-9 positive", {0.2 + 2e-9, 0.2}, {1, 0}, {1, 1}, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto curve = DSResidualROCCurvePainter::curveForRows(c.fitted, c.positive, c.weights);
        EXPECT_EQ(curve.x.size(), c.points);
        EXPECT_EQ(curve.x.back(), 0);
        EXPECT_EQ(curve.y.back(), 0);
        EXPECT_EQ(DSResidualROCCurvePainter::areaUnderCurve(curve), c.points == 1 ? 0.5 : 1.0);
    }
    // A weight of 3 is three rows of weight 1.
    const auto weighted = DSResidualROCCurvePainter::curveForRows({0.1, 0.4, 0.35, 0.8}, {0, 1, 0, 1}, {3, 1, 2, 1});
    const auto repeated = DSResidualROCCurvePainter::curveForRows({0.1, 0.1, 0.1, 0.4, 0.35, 0.35, 0.8},
                                                                  {0, 0, 0, 1, 0, 0, 1}, {1, 1, 1, 1, 1, 1, 1});
    EXPECT_EQ(weighted.positive, 2);
    EXPECT_EQ(weighted.negative, 5);
    EXPECT_EQ(weighted.x, repeated.x);
    EXPECT_EQ(weighted.y, repeated.y);
    EXPECT_EQ(DSResidualROCCurvePainter::areaUnderCurve(weighted), DSResidualROCCurvePainter::areaUnderCurve(repeated));
    // P = 0: the rates have no value, the area none.
    const auto negative = DSResidualROCCurvePainter::curveForRows({0.1, 0.2}, {0, 0}, {1, 1});
    EXPECT_TRUE(std::isnan(DSResidualROCCurvePainter::areaUnderCurve(negative)));
}

// ---- residual scatterplot ------------------------------------------------

// Residuals e orthogonal to the constant and to x: y = 3 x + e fits them
// back exactly. The vertical range is symmetric about 0 on the larger end.
TEST_F(ResidualPainterTest, ScatterplotRangeIsSymmetricAboutZero)
{
    struct Case
    {
        std::vector<double> x, e;
        double lo, hi;
    };
    const Case cases[] = {
        {{1, 2, 3, 1.8}, {-2, -2, -1, 5}, -5, 5},
        {{1, 3, 0, -1}, {-7, 3, 2, 2}, -7, 7},
    };
    for (const Case &c : cases) {
        std::vector<double> y;
        for (size_t i = 0; i < c.x.size(); ++i)
            y.push_back(3 * c.x[i] + c.e[i]);
        columns.clear();
        columnsFrom({{"x", c.x}, {"y", y}});
        fit("y", {"x"}, DSOutcomeModelLinear, 3);
        auto *painter = this->painter<DSResidualScatterplotPainter>();
        ASSERT_TRUE(painter);
        draw();
        EXPECT_NEAR(painter->valueRect().minY(), c.lo, 1e-9);
        EXPECT_NEAR(painter->valueRect().maxY(), c.hi, 1e-9);
    }
}

// Rows outside the mask weigh 0 (no dot) but the x range spans every row of
// the fit; a selected category of a categorical explanatory variable draws
// every row at 0.2 in a layer, then its own rows at full strength.
TEST_F(ResidualPainterTest, ScatterplotMaskAndFocus)
{
    columnsFrom({{"x", {1, 2, 3, 4, 5, 6, 7, 8}},
                 {"g", {0, 1, 2, 0, 1, 2, 0, 1}},
                 {"y", {1.2, 2.5, 2.9, 4.4, 4.8, 6.3, 7.1, 7.7}}});
    fit("y", {"x"}, DSOutcomeModelLinear, 1);
    model->setActive_explanatory_variable(variables[0]);
    const uint8_t firstHalf = 0x0f;
    pane.mask = ds_row_mask_copy(&firstHalf, 1, 8);
    view->setNeedsUpdate();
    draw();
    auto *painter = this->painter<DSResidualScatterplotPainter>();
    ASSERT_TRUE(painter);
    EXPECT_EQ(painter->x_stats().min, 1);
    EXPECT_EQ(painter->x_stats().max, 8) << "the range spans the fit, not the mask";
    const std::vector<float> expectedWeights{1, 1, 1, 1, 0, 0, 0, 0};
    EXPECT_EQ(painter->weights(), expectedWeights);

    // Focus on category 1 of g.
    pane.mask = nullptr;
    columns.at("g")->setTreat_as_categories(true);
    fit("y", {"x", "g"}, DSOutcomeModelLinear, 1);
    auto *g = ds_object_cast<DSExplanatoryColumnVariable>(variables[1]);
    ASSERT_TRUE(g->hasCategories());
    model->setActive_explanatory_variable(g);
    g->setActive_estimate(g->estimates()[1]);
    ASSERT_EQ(g->active_estimate()->index, 1);
    view->setNeedsUpdate();
    const DSRecordingContext context = draw();
    const auto layers = context.primitives(DSRecordedPrimitive::BeginLayer);
    ASSERT_EQ(layers.size(), 1u) << "one faint layer under the focus";
    EXPECT_EQ(layers[0].state.alpha, 0.2);
    const auto images = context.primitives(DSRecordedPrimitive::Image);
    ASSERT_EQ(images.size(), 2u) << "all rows, then the focus rows";
    EXPECT_EQ(images[1].state.alpha, 1);
    keep(QStringLiteral("residual_scatterplot_focus.png"));
}

// 50,000 rows draw dots; 50,001 the density image of the plot's size plus 6.
TEST_F(ResidualPainterTest, ScatterplotDotsUpTo50000Rows)
{
    for (const qint64 rows : {qint64(50000), qint64(50001)}) {
        SCOPED_TRACE(rows);
        std::vector<double> x(static_cast<size_t>(rows)), y(static_cast<size_t>(rows));
        for (qint64 i = 0; i < rows; ++i) {
            x[size_t(i)] = double(i % 1000) / 100;
            y[size_t(i)] = 2 * x[size_t(i)] + std::sin(double(i) * 0.37) * (1 + x[size_t(i)] / 5);
        }
        columns.clear();
        columnsFrom({{"x", x}, {"y", y}});
        fit("y", {"x"}, DSOutcomeModelLinear, 3);
        const DSRecordingContext context = draw();
        const auto images = context.primitives(DSRecordedPrimitive::Image);
        ASSERT_EQ(images.size(), 1u);
        const QSize density(480 - 120 + 6, 360 - 120 + 6);
        EXPECT_EQ(images[0].imageSize == density, rows > 50000) << images[0].imageSize.width();
        if (rows > 50000) {
            EXPECT_EQ(images[0].bounds, ds_rect_make(57, 57, 366, 246));
            keep(QStringLiteral("residual_scatterplot_density.png"));
        }
    }
}

// The density image: a pixel no row reaches has alpha 0, the densest 255;
// only the focus rows count; without weight there is no image.
TEST(ResidualDensity, AlphaRunsFromEmptyToDensest)
{
    const std::vector<double> x{0, 0, 0, 1, 1, 0.5};
    const std::vector<double> y{0, 0, 0, 1, 1, NAN};
    const std::vector<float> w{1, 1, 1, 1, 1, 1};
    const DSRect values = ds_rect_make(0, 0, 1, 1);
    const QImage image = DSResidualScatterplotPainter::scatterplotForXValues(x.data(), y.data(), w.data(), 6, values,
                                                                             NAN, QSize(40, 30), 3);
    ASSERT_FALSE(image.isNull());
    // (0, 0) maps to pixel (3, 3) from the bottom: image row 30 - 1 - 3.
    EXPECT_EQ(qAlpha(image.pixel(3, 26)), 255) << "three rows: the densest";
    EXPECT_LT(qAlpha(image.pixel(36, 3)), 255) << "two rows";
    EXPECT_GT(qAlpha(image.pixel(36, 3)), 0);
    EXPECT_EQ(qAlpha(image.pixel(20, 15)), 0) << "no row reaches the middle";
    int maximum = 0;
    for (int r = 0; r < 30; ++r)
        for (int c = 0; c < 40; ++c) {
            maximum = std::max(maximum, qAlpha(image.pixel(c, r)));
            EXPECT_EQ(qRed(image.pixel(c, r)), 0);
        }
    EXPECT_EQ(maximum, 255);

    // Focus on x = 1: only those rows count, so they become the densest.
    const QImage focused = DSResidualScatterplotPainter::scatterplotForXValues(x.data(), y.data(), w.data(), 6, values,
                                                                               1, QSize(40, 30), 3);
    EXPECT_EQ(qAlpha(focused.pixel(36, 3)), 255);
    EXPECT_EQ(qAlpha(focused.pixel(3, 26)), 0);

    const std::vector<float> none{0, 0, 0, 0, 0, 0};
    EXPECT_TRUE(DSResidualScatterplotPainter::scatterplotForXValues(x.data(), y.data(), none.data(), 6, values, NAN,
                                                                    QSize(40, 30), 3)
                    .isNull());
    const DSRect flat = ds_rect_make(0, 0, 0, 1);
    EXPECT_TRUE(DSResidualScatterplotPainter::scatterplotForXValues(x.data(), y.data(), w.data(), 6, flat, NAN,
                                                                    QSize(40, 30), 3)
                    .isNull())
        << "a range of no width places no row";
}

// The image equals the plain sum of every row's kernel into one grid in
// row order (the definition), on rows that cross the block size, reach
// past the image's edges and fall across bands.
TEST(ResidualDensity, BandsAndBlocksSumAsOneGrid)
{
    const int64_t rows = 530000;
    std::vector<double> x(static_cast<size_t>(rows)), y(static_cast<size_t>(rows));
    std::vector<float> w(static_cast<size_t>(rows));
    for (int64_t i = 0; i < rows; ++i) {
        x[size_t(i)] = std::fmod(double(i) * 0.618034, 1.2) - 0.1;
        y[size_t(i)] = std::sin(double(i) * 0.001) * std::cos(double(i) * 0.37);
        w[size_t(i)] = float(i % 4);
    }
    x[7] = NAN;
    const int W = 70, H = 45, g = 3;
    const DSRect values = ds_rect_make(0, -1, 1, 2);
    const QImage image = DSResidualScatterplotPainter::scatterplotForXValues(x.data(), y.data(), w.data(), rows,
                                                                             values, NAN, QSize(W, H), g);
    ASSERT_EQ(image.size(), QSize(W, H));
    std::vector<double> grid(size_t(W * H), 1.0);
    const double sx = double(W - 1 - 2 * g), sy = double(H - 1 - 2 * g) / 2;
    for (int64_t i = 0; i < rows; ++i) {
        const double px = x[size_t(i)] * sx + g, py = (y[size_t(i)] + 1) * sy + g;
        if (!(w[size_t(i)] > 0) || !std::isfinite(px))
            continue;
        const int cx = int(px + 0.5), cy = int(py + 0.5);
        for (int j = std::max(cy - 2, 0); j <= std::min(cy + 2, H - 1); ++j)
            for (int k = std::max(cx - 2, 0); k <= std::min(cx + 2, W - 1); ++k) {
                const double d2 = (px - k) * (px - k) + (py - j) * (py - j);
                if (d2 < 12.25)
                    grid[size_t((H - 1 - j) * W + k)] +=
                        std::exp(-(std::floor(d2 * 1000 / 12.25) / 1000) * 12.25 / 2) * w[size_t(i)];
            }
    }
    const double top = *std::max_element(grid.begin(), grid.end());
    int worst = 0;
    for (int r = 0; r < H; ++r)
        for (int c = 0; c < W; ++c) {
            const int expected = int(std::lround(255 * std::log(grid[size_t(r * W + c)]) / std::log(top)));
            worst = std::max(worst, std::abs(qAlpha(image.pixel(c, r)) - expected));
        }
    EXPECT_LE(worst, 1) << "within one level of the definition";
}

} // namespace
