// The covariate scatterplot: point sizes and the density cloud, merging of
// coincident points against R's table(), the weighted line and correlation
// against R's lm() and cov.wt() (fixtures/make_covariate_pictures.R), the
// line's significance rule, chunking, degenerate ranges, and the axis
// labels of tiny and huge ranges; pictures to the binary folder.
#include "axis_label_reading.h"
#include "one_variable_picture_support.h"

#include "../stats/fixture_lines.h"
#include "charts/DSCovariateScatterplotPainter.h"
#include "model/DSColumnSelection.h"
#include "model/DSDataTable.h"
#include "model/DSNumericDataColumn.h"
#include "model/DSTable.h"
#include "platform/graphics/DSBitmapContext.h"
#include "stats/DSStatisticalTestCorrelation.h"

#include <QDir>
#include <QRegularExpression>

#include <cmath>
#include <iostream>
#include <random>

namespace {

using Painter = DSCovariateScatterplotPainter;

Painter::Rows rowsOf(const std::vector<double> &x, const std::vector<double> &y,
                     const std::vector<int32_t> &weights = {})
{
    Painter::Rows rows;
    rows.x = x.data();
    rows.y = y.data();
    rows.count = qint64(std::min(x.size(), y.size()));
    rows.weights = weights.empty() ? nullptr : weights.data();
    rows.numWeights = qint64(weights.size());
    return rows;
}

class ScatterplotTest : public OneVariablePictureTest
{
protected:
    void SetUp() override
    {
        OneVariablePictureTest::SetUp();
        table->setPrimitiveValue(qlonglong(1), QStringLiteral("covariate_graph_type"));
    }
    // Selections of y against x as new columns of the table.
    void columnsOf(const std::vector<double> &x, const std::vector<double> &y)
    {
        covariate = numbers(QStringLiteral("x"), x);
        column = numbers(QStringLiteral("y"), y);
        columns = std::make_unique<DSColumnSelection>(table);
        columns->addColumn(column);
        covariates = std::make_unique<DSColumnSelection>(table);
        covariates->addColumn(covariate);
    }
    DSRecordingContext draw(const DSRect &bounds = ds_rect_make(0, 10, 600, 400))
    {
        DSRecordingContext context;
        painter.drawColumns(*columns, *covariates, nullptr, 0, nullptr, 0, style.get(), bounds, bounds, false,
                            &context);
        return context;
    }
    void writePNG(const QString &name, double w = 600, double h = 450)
    {
        DSBitmapContext bitmap(int(2 * w), int(2 * h), false);
        bitmap.setFillColor({1, 1, 1, 1});
        bitmap.fillRect(ds_rect_make(0, 0, 2 * w, 2 * h));
        bitmap.scaleCTM(2, 2);
        painter.drawColumns(*columns, *covariates, nullptr, 0, nullptr, 0, style.get(), ds_rect_make(0, 10, w, h - 50),
                            ds_rect_make(0, 0, w, h), false, &bitmap);
        const QString path = QDir(QStringLiteral(OSTREL_TEST_BINARY_DIR)).filePath(name + QStringLiteral(".png"));
        bitmap.makeImage().save(path);
        std::cout << "picture: " << path.toStdString() << '\n';
    }

    Painter painter;
    DSNumericDataColumn *column = nullptr;
    DSNumericDataColumn *covariate = nullptr;
    std::unique_ptr<DSColumnSelection> columns, covariates;
};

std::vector<double> uniform(size_t n, unsigned seed, double scale = 1)
{
    std::mt19937_64 random(seed);
    std::uniform_real_distribution<double> u(0, scale);
    std::vector<double> v(n);
    for (double &x : v)
        x = u(random);
    return v;
}

} // namespace

TEST_F(ScatterplotTest, PointsShrinkWithTheRowsInRangeUntilTheCloudTakesOver)
{
    struct Case
    {
        qint64 rows;
        double radius;
    };
    for (const Case &c : {Case{10, 4}, Case{1000, 4}, Case{4000, 2}, Case{64000, 0.5}})
        EXPECT_DOUBLE_EQ(Painter::pointRadius(c.rows), c.radius) << c.rows;
    EXPECT_LT(Painter::pointRadius(64001), 0.5);

    // 64000 rows are points in layers over the whole view; 64001 a cloud of
    // one cell per point of the plot box.
    const DSRect bounds = ds_rect_make(0, 10, 600, 400);
    for (const qint64 n : {qint64(64000), qint64(64001)}) {
        SCOPED_TRACE(n);
        columnsOf(uniform(size_t(n), 1), uniform(size_t(n), 2));
        const DSRecordingContext context = draw(bounds);
        const auto images = context.primitives(DSRecordedPrimitive::Image);
        ASSERT_EQ(images.size(), 1u);
        if (n == 64000) {
            EXPECT_EQ(images[0].bounds, Painter::viewBounds(bounds));
            EXPECT_EQ(images[0].imageSize, QSize(1200, 900));
            EXPECT_EQ(images[0].state.blendMode, DSBlendMode::Multiply);
        } else {
            EXPECT_EQ(images[0].bounds, ds_rect_make(50, 46, 500, 364));
            EXPECT_EQ(images[0].imageSize, QSize(500, 350));
        }
    }
    writePNG(QStringLiteral("scatterplot_cloud"));
    columnsOf(uniform(3000, 3, 10), uniform(3000, 4, 10));
    writePNG(QStringLiteral("scatterplot_dots"));
}

TEST_F(ScatterplotTest, SmallWholeNumbersMergeOnTheGridAsRTablesThem)
{
    std::vector<double> x, y;
    std::vector<double> cells;
    for (const auto &f : ds_fixture_lines("covariate_pictures.txt")) {
        if (f.at(0) == "table" && f.at(1) == "grid") {
            x = ds_fixture_list<double>(f.at(2));
            y = ds_fixture_list<double>(f.at(3));
            cells = ds_fixture_list<double>(f.at(4));
        }
    }
    ASSERT_EQ(cells.size(), 50u) << "fixtures/covariate_pictures.txt has no grid table";
    const Painter::Rows rows = rowsOf(x, y);
    const Painter::Sums sums = Painter::sumRows(rows, nullptr, 0);
    const Painter::PointList merged = Painter::mergePoints(rows, nullptr, 0, sums);
    ASSERT_LE(merged.points.size(), 50u);
    size_t k = 0;
    for (size_t c = 0; c < cells.size(); ++c) {
        if (cells[c] == 0)
            continue;
        ASSERT_LT(k, merged.points.size());
        EXPECT_EQ(merged.points[k].x, float(1 + c % 5));
        EXPECT_EQ(merged.points[k].y, float(1 + c / 5));
        EXPECT_EQ(merged.weights[k], float(cells[c]));
        ++k;
    }
    EXPECT_EQ(k, merged.points.size());

    // Values equal as 32-bit floats merge by hash; doubles apart do not.
    const std::vector<double> hx{0.5, 0.5 + 1e-12, 0.25, 0.5}, hy{1.5, 1.5, 1.5, 2.5};
    const std::vector<int32_t> hw{1, 2, 3, 4};
    const Painter::Rows hashed = rowsOf(hx, hy, hw);
    const Painter::PointList h = Painter::mergePoints(hashed, nullptr, 0, Painter::sumRows(hashed, nullptr, 0));
    ASSERT_EQ(h.points.size(), 3u);
    EXPECT_EQ(h.weights, (std::vector<float>{3, 3, 4}));
}

TEST_F(ScatterplotTest, ManyDistinctPointsEarlyGiveOnePointPerRow)
{
    struct Case
    {
        const char *name;
        size_t repeatedRows; // rows of 100 repeated values first
        size_t distinctRows; // then this many distinct values
        size_t points;
    };
    const Case cases[] = {{"distinct from the start", 0, 70000, 71000},
                          {"distinct after half", 30000, 30000, 30100}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<double> x, y;
        for (size_t i = 0; i < c.repeatedRows; ++i) {
            x.push_back(double(i % 100) + 0.5);
            y.push_back(0.25);
        }
        for (size_t i = 0; i < c.distinctRows; ++i) {
            x.push_back(1000 + double(i) + 0.5);
            y.push_back(0.5);
        }
        // Rows of the first case repeat their pairs after the distinct run.
        if (c.repeatedRows == 0) {
            for (size_t i = 0; i < 1000; ++i) {
                x.push_back(x[i]);
                y.push_back(y[i]);
            }
        }
        const Painter::Rows rows = rowsOf(x, y);
        const Painter::PointList merged = Painter::mergePoints(rows, nullptr, 0, Painter::sumRows(rows, nullptr, 0));
        EXPECT_EQ(merged.points.size(), c.repeatedRows == 0 ? x.size() : c.points);
        if (c.repeatedRows == 0) {
            EXPECT_TRUE(std::all_of(merged.weights.begin(), merged.weights.end(), [](float w) { return w == 1; }));
        }
    }
}

TEST_F(ScatterplotTest, WeightedLineAndCorrelationMatchR)
{
    bool found = false;
    for (const auto &f : ds_fixture_lines("covariate_pictures.txt")) {
        if (f.at(0) != "fit")
            continue;
        found = true;
        SCOPED_TRACE(f.at(1));
        const auto x = ds_fixture_list<double>(f.at(2)), y = ds_fixture_list<double>(f.at(3));
        const auto w = ds_fixture_list<double>(f.at(4));
        std::vector<int32_t> weights(w.begin(), w.end());
        const Painter::Rows rows = rowsOf(x, y, weights);
        for (const int chunks : {1, 24}) {
            const Painter::Fit fit = Painter::fit(Painter::sumRows(rows, nullptr, 0, chunks));
            EXPECT_NEAR(fit.alpha, std::stod(f.at(5)), 1e-10 * std::abs(std::stod(f.at(5))));
            EXPECT_NEAR(fit.beta, std::stod(f.at(6)), 1e-10 * std::abs(std::stod(f.at(6))));
            EXPECT_NEAR(fit.r, std::stod(f.at(7)), 1e-10);
        }
        // The chunks merge to the same ranges and counts whatever their number.
        const Painter::Sums one = Painter::sumRows(rows, nullptr, 0, 1), many = Painter::sumRows(rows, nullptr, 0, 24);
        EXPECT_EQ(one.rows, many.rows);
        EXPECT_EQ(one.weight, many.weight);
        EXPECT_EQ(one.xmin, many.xmin);
        EXPECT_EQ(one.ymax, many.ymax);
    }
    EXPECT_TRUE(found) << "fixtures/covariate_pictures.txt has no fit line";
}

TEST_F(ScatterplotTest, ALineOfPValueThreePercentShowsAtNinetyFiveButNotNinetyNine)
{
    // A sample whose correlation has a p-value between 1 % and 5 %.
    std::vector<double> x, y;
    std::mt19937_64 random(7);
    std::normal_distribution<double> noise;
    double p = NAN;
    for (int attempt = 0; attempt < 1000 && !(p > 0.02 && p < 0.04); ++attempt) {
        x.clear();
        y.clear();
        for (int i = 0; i < 40; ++i) {
            x.push_back(i);
            y.push_back(0.06 * i + noise(random));
        }
        const Painter::Fit fit = Painter::fit(Painter::sumRows(rowsOf(x, y), nullptr, 0));
        p = DSStatisticalTestCorrelation(fit.r, 40).p_value();
    }
    ASSERT_TRUE(p > 0.02 && p < 0.04) << p;
    columnsOf(x, y);
    table->setPrimitiveValue(qlonglong(2), QStringLiteral("show_best_fit_line_mode"));
    const auto line = style->lineStyleForKey(QStringLiteral("ScatterplotBestFitLine"));
    struct Case
    {
        double level;
        size_t lines;
    };
    for (const Case &c : {Case{0.95, 1}, Case{0.99, 0}}) {
        table->setConfidence_level(c.level);
        const DSRecordingContext context = draw();
        size_t dashed = 0;
        for (const DSRecordedPrimitive &stroke : context.primitives(DSRecordedPrimitive::Stroke))
            dashed += stroke.state.lineWidth == line->width() && !stroke.state.dashLengths.empty();
        EXPECT_EQ(dashed, c.lines) << c.level;
    }
}

TEST_F(ScatterplotTest, AZeroWidthRangeOfManyRowsDrawsNoPointsAndNoLine)
{
    table->setPrimitiveValue(qlonglong(1), QStringLiteral("show_best_fit_line_mode"));
    columnsOf(std::vector<double>(100000, 3), uniform(100000, 5));
    const DSRecordingContext context = draw();
    EXPECT_TRUE(context.primitives(DSRecordedPrimitive::Image).empty());

    // The renderers alone: points whose place is not finite are skipped.
    const std::vector<ds_point_s> points{{1, 1}, {2, 2}};
    const std::vector<float> weights{1, 1};
    const DSAffineTransform infinite{INFINITY, 0, 0, 1, -INFINITY, 0};
    const auto grid = Painter::cloudGrid(points.data(), weights.data(), 2, infinite, ds_rect_make(0, 0, 50, 40));
    EXPECT_TRUE(std::all_of(grid.begin(), grid.end(), [](float cell) { return cell == 1; }));
    const auto layers = Painter::circleLayers(points.data(), weights.data(), 2, {0, 0, 0, 0.4}, 4, infinite,
                                              ds_rect_make(0, 0, 50, 40));
    ASSERT_EQ(layers.size(), 1u);
    EXPECT_EQ(layers[0].pixelColor(10, 10), QColor(255, 255, 255));
}

namespace {

// Ink of a grey layer pixel in fractions of the fill's alpha.
double inkAt(const QImage &layer, int x, int y, double alpha)
{
    return (255 - qGray(layer.pixel(x, y))) / (255 * alpha);
}

} // namespace

TEST_F(ScatterplotTest, HalfAPointIsASquareAndWeightsScaleTheCircles)
{
    // A 20 x 20 point image at twice the resolution, one point per case at
    // its centre (10, 10): pixels 18..21 across it. The ink along the
    // middle row sums to the point's width in pixels, 4 r.
    const DSRect bounds = ds_rect_make(0, 0, 20, 20);
    const DSAffineTransform identity = ds_affine_identity();
    const ds_rgba_s fill{0, 0, 0, 0.5};
    struct Case
    {
        const char *name;
        double radius;
        std::vector<float> weights; // the first point's is measured
        double drawn;               // its radius as drawn
    };
    const Case cases[] = {
        {"radius 0.5", 0.5, {1}, 0.5},
        {"radius 2", 2, {1}, 2},
        {"weights 20 and 1: the heavier twice R", 2, {20, 1}, 4},
        {"weights 1 and 20: the lighter 2R sqrt(1/20)", 2, {1, 20}, 4 * std::sqrt(1.0 / 20)},
        {"weights 4 and 1: R sqrt(w / sqrt(4))", 2, {4, 1}, 2 * std::sqrt(4 / 2.0)},
        {"never below half a point", 0.5, {1, 1000}, 0.5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The other points far outside the image.
        std::vector<ds_point_s> points{{10, 10}};
        points.resize(c.weights.size(), ds_point_s{-100, -100});
        const auto layers = Painter::circleLayers(points.data(), c.weights.data(), qint64(points.size()), fill,
                                                  c.radius, identity, bounds, 1);
        ASSERT_EQ(layers.size(), 1u);
        double across = 0;
        for (int x = 0; x < 40; ++x)
            across += inkAt(layers[0], x, 19, fill.alpha);
        EXPECT_NEAR(across, 4 * c.drawn, 0.5);
        if (c.drawn == 0.5) {
            // A square of 2 x 2 pixels, all fully inked, nothing around.
            for (int y = 17; y <= 22; ++y)
                for (int x = 17; x <= 22; ++x)
                    EXPECT_NEAR(inkAt(layers[0], x, y, fill.alpha), (x == 19 || x == 20) && (y == 19 || y == 20),
                                1.0 / 255 / fill.alpha)
                        << x << ", " << y;
        }
    }
}

TEST_F(ScatterplotTest, OneLayerAndManyFoldToTheSamePicture)
{
    // 3000 overlapping points of weights 1..3 drawn into 1, 2, 16 and 24
    // layers: folded, each pixel is the same up to the rounding of its
    // 8-bit steps (blending in one layer, multiplying across layers), a
    // few grey levels, and the ink in all to 0.1 %.
    const DSRect bounds = ds_rect_make(0, 0, 120, 80);
    const auto xs = uniform(3000, 11, 120), ys = uniform(3000, 12, 80);
    std::vector<ds_point_s> points;
    std::vector<float> weights;
    for (size_t i = 0; i < xs.size(); ++i) {
        points.push_back({float(xs[i]), float(ys[i])});
        weights.push_back(float(1 + i % 3));
    }
    const ds_rgba_s fill{0, 0, 0, 0.4};
    const auto fold = [&](int layers) {
        return Painter::foldLayers(Painter::circleLayers(points.data(), weights.data(), qint64(points.size()), fill,
                                                         1.5, ds_affine_identity(), bounds, layers));
    };
    const QImage one = fold(1);
    ASSERT_EQ(one.size(), QSize(240, 160));
    for (const int layers : {2, 16, 24}) {
        SCOPED_TRACE(layers);
        const QImage many = fold(layers);
        ASSERT_EQ(many.size(), one.size());
        int worst = 0;
        double inkOne = 0, inkMany = 0;
        for (int y = 0; y < one.height(); ++y) {
            for (int x = 0; x < one.width(); ++x) {
                const int a = qGray(one.pixel(x, y)), b = qGray(many.pixel(x, y));
                worst = std::max(worst, std::abs(a - b));
                inkOne += 255 - a;
                inkMany += 255 - b;
            }
        }
        EXPECT_LE(worst, 4);
        EXPECT_NEAR(inkMany / inkOne, 1, 1e-3);
        // The same count of layers gives the same picture, bit for bit.
        EXPECT_EQ(fold(layers), many);
    }
}

TEST_F(ScatterplotTest, ZeroAxesAreDrawnWhereTheRangesCrossZero)
{
    // Undashed strokes across the whole 500 x 350 plot box are the axes.
    struct Case
    {
        std::vector<double> x, y;
        bool horizontal, vertical;
    };
    const Case cases[] = {
        {{1, 9, 4}, {-5, 5, 2}, true, false},
        {{-2, 4, 1}, {1, 3, 2}, false, true},
        {{-1, 1, 0.5}, {-1, 1, 0.25}, true, true},
        {{1, 2, 3}, {1, 2, 3}, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.x) + " " + testing::PrintToString(c.y));
        columnsOf(c.x, c.y);
        const DSRecordingContext context = draw();
        bool horizontal = false, vertical = false;
        for (const DSRecordedPrimitive &stroke : context.primitives(DSRecordedPrimitive::Stroke)) {
            if (!stroke.state.dashLengths.empty())
                continue;
            horizontal = horizontal || stroke.bounds.width() >= 500;
            vertical = vertical || stroke.bounds.height() >= 350;
        }
        EXPECT_EQ(horizontal, c.horizontal);
        EXPECT_EQ(vertical, c.vertical);
    }

    // A picture with both axes and the line: y = x / 2 plus noise.
    std::mt19937_64 random(5);
    std::normal_distribution<double> normal;
    std::vector<double> x(2000), y(2000);
    for (size_t i = 0; i < x.size(); ++i) {
        x[i] = 2 * normal(random) + 1;
        y[i] = x[i] / 2 + normal(random);
    }
    table->setPrimitiveValue(qlonglong(1), QStringLiteral("show_best_fit_line_mode"));
    columnsOf(x, y);
    writePNG(QStringLiteral("scatterplot_line"));
}

// The labels of both axes (the plot's own beside it, the covariate's along
// the top, which the histogram's labels draw) across ranges from 1e-12 to
// 1e17, spanning zero and all negative: an axis the grid would write with
// exponents (its farthest end below 1e-4 or from 1e16 in size) labels each
// tick with one, zero as "0"; other axes keep their fixed labels as they
// were. Each label is the number of its tick to its last digit, never 0
// for a tick that is not zero nor "-0", and the labels beside the plot fit
// the room right of it.
TEST_F(ScatterplotTest, AxisLabelsOfTinyAndHugeRangesTakeExponentsAlongTheWholeAxis)
{
    struct Case
    {
        double from, to;
        bool exponents;
        const char *vertical, *horizontal;
    };
    const Case cases[] = {
        {1e-12, 9e-12, true,
         "1E-12 2E-12 3E-12 4E-12 5E-12 6E-12 7E-12 8E-12",
         "1E-12 2E-12 3E-12 4E-12 5E-12 6E-12 7E-12 8E-12"},
        {-4.75e-10, 3e-9, true,
         "0 5E-10 1E-9 1.5E-9 2E-9 2.5E-9",
         "-5E-10 0 5E-10 1E-9 1.5E-9 2E-9 2.5E-9"},
        {-3e-10, -1e-11, true,
         "-3E-10 -2.5E-10 -2E-10 -1.5E-10 -1E-10 -5E-11",
         "-2.8E-10 -2.4E-10 -2E-10 -1.6E-10 -1.2E-10 -8E-11 -4E-11"},
        {0, 3e-5, true,
         "0 5E-6 1E-5 1.5E-5 2E-5 2.5E-5",
         "0 5E-6 1E-5 1.5E-5 2E-5 2.5E-5"},
        {0, 3e-4, false,
         "0.00000 0.00005 0.00010 0.00015 0.00020 0.00025",
         "0.00000 0.00004 0.00008 0.00012 0.00016 0.00020 0.00024 0.00028"},
        {0, 2, false,
         "0.0 0.2 0.4 0.6 0.8 1.0 1.2 1.4 1.6 1.8",
         "0.0 0.2 0.4 0.6 0.8 1.0 1.2 1.4 1.6 1.8"},
        {-150, 1250, false,
         "0 200 400 600 800 1K 1.2K",
         "0 200 400 600 800 1,000 1,200"},
        {0, 1e15, false,
         "0 100T 200T 300T 400T 500T 600T 700T 800T 900T",
         "0 500,000,000,000,000"},
        {0, 3e16, true,
         "0 5E15 1E16 1.5E16 2E16 2.5E16",
         "0 5E15 1E16 1.5E16 2E16 2.5E16"},
        {-5e17, -1e16, true,
         "-5E17 -4.5E17 -4E17 -3.5E17 -3E17 -2.5E17 -2E17 -1.5E17 -1E17 -5E16",
         "-5E17 -4.5E17 -4E17 -3.5E17 -3E17 -2.5E17 -2E17 -1.5E17 -1E17 -5E16"},
    };
    const DSRect bounds = ds_rect_make(0, 10, 600, 400);
    // The plot box, and the row the covariate's labels stand on (12 points
    // wider each side).
    const DSRect box = ds_rect_make(50, 50, 500, 350);
    const DSRect ticks = ds_rect_make(box.minX() - 12, box.minY() - 4, box.width() + 24, box.height());
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 to %2").arg(c.from).arg(c.to).toStdString());
        std::vector<double> values;
        for (int i = 0; i <= 4; ++i)
            values.push_back(c.from + (c.to - c.from) * i / 4);
        columnsOf(values, values);
        const DSRecordingContext context = draw(bounds);
        const double sy = box.height() / (c.to - c.from);
        const double sx = box.width() / (c.to - c.from);
        const double left = c.from - 12 / sx, scale = ticks.width() / (c.to + 12 / sx - left);
        QStringList vertical, horizontal;
        for (const DSRecordedPrimitive &text : texts(context)) {
            const bool beside = text.textOrigin.x == box.maxX() + 6;
            const bool along = text.textOrigin.y == ticks.minY() - 12;
            if (!beside && !along)
                continue;
            (beside ? vertical : horizontal) << text.text;
            // Labels stand 4 points from their ticks: up from a tick beside
            // the plot, right of one along the top.
            const double tick = beside ? c.from + (text.textOrigin.y - 4 - box.minY()) / sy
                                       : left + (text.textOrigin.x - 4 - ticks.minX()) / scale;
            const LabelReading label = readLabel(text.text);
            SCOPED_TRACE(QStringLiteral("\"%1\" at the tick %2").arg(text.text).arg(tick, 0, 'g', 17).toStdString());
            ASSERT_TRUE(label.readable);
            EXPECT_LE(std::abs(label.value - tick), label.halfLastPlace * (1 + 1e-9) + std::abs(tick) * 1e-9);
            const bool zeroTick = std::abs(tick) < (c.to - c.from) * 1e-9;
            EXPECT_EQ(label.value == 0, zeroTick) << "a tick that is not zero reads 0";
            EXPECT_FALSE(label.value == 0 && text.text.startsWith(QLatin1Char('-'))) << "-0";
            if (!zeroTick)
                EXPECT_EQ(text.text.contains(QLatin1Char('E')), c.exponents) << "the axis's form";
            if (beside)
                EXPECT_LE(text.bounds.maxX(), bounds.maxX()) << "runs past the picture's edge";
        }
        EXPECT_EQ(vertical.join(QLatin1Char(' ')).toStdString(), c.vertical);
        EXPECT_EQ(horizontal.join(QLatin1Char(' ')).toStdString(), c.horizontal);
        if (c.from == -4.75e-10 || c.from == -5e17)
            writePNG(QStringLiteral("scatterplot_axes_from_%1").arg(c.from));
    }
}

// Labels beside the plot wider than the 44 points right of it and 6 from
// it ("-0.00025"): the plot narrows so that each stands whole inside the
// picture, 6 points right of the plot, the value of its tick; labels that
// fit ("-2.5E-10", "-4.5E17", "-1K") leave the plot as it was.
TEST_F(ScatterplotTest, LabelsWiderThanTheirRoomNarrowThePlot)
{
    const struct
    {
        double from, to;
        double width, height;
        bool narrowed;
    } cases[] = {
        {0, 3e-4, 600, 400, false},       {-3e-4, 0, 600, 400, true},      {-3e-4, 0, 240, 320, true},
        {-2.5e-10, 1e-10, 600, 400, false}, {-5e17, -1e16, 600, 400, false}, {-1e3, 1e3, 600, 400, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " to " << c.to << " in " << c.width << " x " << c.height);
        std::vector<double> values;
        for (int i = 0; i <= 4; ++i)
            values.push_back(c.from + (c.to - c.from) * i / 4);
        columnsOf(values, values);
        const DSRect bounds = ds_rect_make(0, 10, c.width, c.height);
        const DSRecordingContext context = draw(bounds);
        const DSRect box = ds_rect_make(50, 50, c.width - 100, c.height - 50);
        const double sy = box.height() / (c.to - c.from);
        std::vector<DSRecordedPrimitive> beside;
        for (const DSRecordedPrimitive &text : texts(context))
            if (readLabel(text.text).readable && text.textOrigin.x > box.midX() && text.textOrigin.y > box.minY())
                beside.push_back(text);
        ASSERT_GE(beside.size(), 3u);
        QStringList read;
        for (const DSRecordedPrimitive &text : beside)
            read << text.text;
        std::cout << read.join(QLatin1Char(' ')).toStdString() << "\n";
        const double left = beside.front().textOrigin.x;
        EXPECT_EQ(left < box.maxX() + 6, c.narrowed) << "labels at " << left;
        for (const DSRecordedPrimitive &text : beside) {
            const LabelReading label = readLabel(text.text);
            const double tick = c.from + (text.textOrigin.y - 4 - box.minY()) / sy;
            SCOPED_TRACE(QStringLiteral("\"%1\" at the tick %2").arg(text.text).arg(tick, 0, 'g', 17).toStdString());
            EXPECT_EQ(text.textOrigin.x, left) << "one column of labels";
            EXPECT_LE(text.bounds.maxX(), bounds.maxX()) << "runs past the picture's edge";
            EXPECT_LE(std::abs(label.value - tick), label.halfLastPlace * (1 + 1e-9) + std::abs(tick) * 1e-9);
        }
        if (c.narrowed && c.width == 240)
            writePNG(QStringLiteral("scatterplot_narrowed_for_labels"), c.width, c.height + 50);
    }
}
