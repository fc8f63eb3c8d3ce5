// The drawing kit of the density pictures, checked against R
// (fixtures/make_coefficient_pictures.R): the t, normal and odds-ratio
// curves, the chi-square and F curves with their axis ends, the regions
// beyond the null, the standard-error marks, the legends' texts, the axis
// labels at any scale, and the step curves of the survival pictures.
#include "../ui/window/window_test_support.h"
#include "coefficient_picture_fixtures.h"

#include "charts/DSCDFDrawing.h"
#include "charts/DSCoefficientPicturePainter.h"
#include "charts/DSCoefficientErrorPainter.h"
#include "charts/DSCoefficientEstimatePainter.h"
#include "charts/DSCoefficientJointSignificancePainter.h"
#include "charts/DSCoefficientMultipleEstimatePainter.h"
#include "charts/DSStyle.h"
#include "charts/ds_default_style.h"
#include "charts/ds_picture_axes.h"
#include "model/DSStatDocument.h"
#include "model/util/ds_colors.h"
#include "platform/format/DSPlatformNumberFormatter.h"
#include "platform/graphics/DSRecordingContext.h"
#include "platform/sterna/sterna.h"
#include "regression/DSRegression.h"
#include "tests/varrow/vrw_test_support.h"

#include <QLocale>

#include <cmath>
#include <map>
#include <string>

namespace {


// The tolerance scales with the wanted value: 1e-12 against a wanted 4 allows a difference of
// 4e-12. A wanted zero leaves practically no room, since the floor of 1e-300 only keeps the
// product from depending on zero itself, so zeros have to match exactly.
void expectRelative(double actual, double wanted, double tolerance, const std::string &what)
{
    EXPECT_NEAR(actual, wanted, tolerance * std::max(std::fabs(wanted), 1e-300)) << what;
}

// The points of the one path a fill recorded, the close left out.
std::vector<DSPoint> filledPoints(const DSRecordingContext &context)
{
    std::vector<DSPoint> points;
    const auto fills = context.primitives(DSRecordedPrimitive::Fill);
    // Anything but exactly one fill yields an empty list. Callers therefore check the size with
    // ASSERT before indexing, and a missing or doubled fill shows up there as a wrong count.
    if (fills.size() != 1)
        return points;
    // Taking the first point of an element gives the vertex for moves and lines, which is what the
    // sampled curves and step curves are compared by.
    for (const DSPathElement &element : fills.front().path.elements())
        if (element.type != DSPathElement::Close)
            points.push_back(element.points[0]);
    return points;
}

// The boxes of a recorded path's subpaths.
std::vector<DSRect> subpathBoxes(const DSPath &path)
{
    std::vector<DSRect> boxes;
    // Each polygon is rebuilt as a path of its own, because the bounding box of the whole path
    // would merge two separate regions and hide the gap between them.
    for (const auto &polygon : path.polygons()) {
        DSPath one;
        one.addLines(polygon);
        boxes.push_back(one.boundingBox());
    }
    return boxes;
}

// The tolerance is absolute for elements up to 1 and relative above that: an offset of 250 may
// differ by 2.5e-10, while a zero shear element may differ by 1e-12.
void expectTransform(const DSAffineTransform &actual, const DSAffineTransform &wanted, const std::string &what)
{
    const double got[6] = {actual.a, actual.b, actual.c, actual.d, actual.tx, actual.ty};
    const double want[6] = {wanted.a, wanted.b, wanted.c, wanted.d, wanted.tx, wanted.ty};
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(got[i], want[i], 1e-12 * std::max(1.0, std::fabs(want[i]))) << what << " element " << i;
}

// The strokes of one vertical segment at x (base space) from y0 to y1.
size_t verticalStrokesAt(const DSRecordingContext &context, double x, double y0, double y1)
{
    size_t found = 0;
    for (const auto &stroke : context.primitives(DSRecordedPrimitive::Stroke)) {
        // The box covers the whole stroked path, so a vertical segment counts when it was stroked
        // alone. If it shared a path with other segments, the box would be wider or taller and the
        // stroke would not match.
        const DSRect box = stroke.path.boundingBox();
        if (std::fabs(box.minX() - x) < 1e-9 && std::fabs(box.maxX() - x) < 1e-9
            && std::fabs(box.minY() - y0) < 1e-9 && std::fabs(box.maxY() - y1) < 1e-9)
            ++found;
    }
    return found;
}

class CoefficientDrawingKitTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The application is set up before the style is made, and both happen again for every
        // test, so no test sees a style that another one has used.
        ensureWindowTestApplication();
        style = ds_make_default_style(nullptr);
    }

    std::unique_ptr<DSStyle> style;
};

// The base of the coefficient painters wants nothing and answers neutrally:
// no title, no legend, nothing drawn, a click that changes nothing, and a
// transform it never writes.
TEST(CoefficientPicturePainter, TheBaseAnswersNeutrally)
{
    DSCoefficientPicturePainter base;
    // The copy is taken before any call, so the comparison at the end covers the drawing and the
    // click together.
    const DSAffineTransform before = base.temp_transform;
    const DSEstimateList none;
    EXPECT_FALSE(base.wantsToDrawOutcome(nullptr, nullptr, none));
    EXPECT_TRUE(base.titleForOutcome(nullptr, nullptr, none).isNull());
    EXPECT_EQ(base.legendForOutcome(nullptr, nullptr, none, nullptr), nullptr);
    DSRecordingContext context;
    base.drawOutcome(nullptr, nullptr, none, nullptr, ds_rect_make(0, 0, 300, 200), &context);
    EXPECT_TRUE(context.primitives().empty());
    base.mouseDownAtPoint({10, 10}, nullptr, nullptr, none);
    EXPECT_EQ(base.temp_transform, before);
}

} // namespace

TEST_F(CoefficientDrawingKitTest, CurvePointsEqualRDensities)
{
    struct Case
    {
        const char *what;
        int64_t code;
        double df;
        const char *heights;
        bool oddsRatios;
    };
    // Codes 17 and 18 reuse the height fixtures of codes 1 and 2. Moving a curve to the odds-ratio
    // axis changes where its points stand, not how high they are.
    const Case cases[] = {
        {"t, 5 df", 1, 5, "t5/height", false},
        {"t, 30 df", 1, 30, "t30/height", false},
        {"normal", 2, 0, "normal/height", false},
        {"t against exp(β)", 17, 5, "t5/height", true},
        {"normal against exp(β)", 18, 0, "normal/height", true},
    };
    const double c = 0.3, se = 0.2;
    for (const Case &k : cases) {
        DSRecordingContext context;
        // The last argument is the beta function of one half and half the degrees of freedom, the
        // constant of a t density. The normal rows pass 0 degrees of freedom, where that function
        // has no finite value, and their heights must match R all the same.
        DSCoefficientEstimatePainter::addDistributionCurve(k.code, &context, c, se, k.df, ds_beta(0.5, k.df / 2));
        // The curve is only added to the current path. Filling it makes the recorded primitive
        // that filledPoints reads.
        context.fillPath();
        const std::vector<DSPoint> points = filledPoints(context);
        // One starting point on the base line and 200 samples. The samples therefore sit one index
        // later in the points than in the fixtures.
        ASSERT_EQ(points.size(), 201u) << k.what;
        // An exponential is never negative, so the odds-ratio curve starts at 0. The plain curve
        // starts ten standard errors below the coefficient, here at 0.3 - 2 = -1.7.
        EXPECT_EQ(points[0].x, k.oddsRatios ? 0 : c - 10 * se) << k.what;
        EXPECT_EQ(points[0].y, 0) << k.what;
        const std::vector<double> &heights = coefficientPictureFixtures().at(k.heights);
        for (size_t i = 0; i < 200; ++i) {
            // The samples stand at the middles of 200 cells, each a tenth of a standard error
            // wide, from -9.95 to 9.95. With c = 0.3 and se = 0.2 the first x is -1.69, just right
            // of the starting point at -1.7.
            const double z = 0.1 * double(i) - 9.95;
            const double x = k.oddsRatios ? coefficientPictureFixtures().at("odds/x")[i] : c + z * se;
            expectRelative(points[i + 1].x, x, 1e-12, std::string(k.what) + " x " + std::to_string(i));
            expectRelative(points[i + 1].y, heights[i], 1e-12, std::string(k.what) + " height " + std::to_string(i));
        }
    }
    DSRecordingContext none;
    DSCoefficientEstimatePainter::addDistributionCurve(3, &none, c, se, 5, ds_beta(0.5, 2.5));
    EXPECT_TRUE(none.isPathEmpty()) << "only the four codes have a curve";
}

TEST_F(CoefficientDrawingKitTest, ChiSquareAndFCurvesEqualR)
{
    // The three values cover the three shapes at zero: the density is unbounded for 1 degree of
    // freedom, exactly 0.5 for 2, and 0 for 5.
    for (const int64_t k : {1, 2, 5}) {
        const std::string name = "chisq" + std::to_string(k);
        // The axis ends where a probability of 0.005 is left above it. For 2 degrees of freedom
        // that is -2 ln(0.005), about 10.60.
        const double end = ds_critical_value_chi_square(0.005, k);
        expectRelative(end, coefficientPictureFixtures().at(name + "/end")[0], 1e-12, name + " axis end");
        DSRecordingContext context;
        // The log gamma of half the degrees of freedom, a constant of the density, is worked out
        // by the caller and handed in, so the curve depends on it matching k.
        DSCoefficientJointSignificancePainter::addChiSquareDistributionCurveToContext(&context, k,
                                                                                      std::lgamma(double(k) / 2), end);
        context.fillPath();
        std::vector<DSPoint> points = filledPoints(context);
        // With 2 degrees of freedom the curve starts at a finite height above zero, which takes
        // one more point between the base line and the samples. The samples then begin at index 2
        // instead of 1.
        const size_t lead = k == 2 ? 2 : 1;
        // Besides the lead and the 200 samples there is a last point that brings the curve back
        // down to the base line at the axis end.
        ASSERT_EQ(points.size(), lead + 201) << name;
        if (k == 2) {
            EXPECT_EQ(points[1].y, 0.5);
        }
        // Exact equality holds because the end goes into the path as it was passed, without being
        // computed again.
        EXPECT_EQ(points.back().x, end);
        EXPECT_EQ(points.back().y, 0);
        for (size_t i = 0; i < 200; ++i)
            expectRelative(points[lead + i].y, coefficientPictureFixtures().at(name + "/height")[i], 1e-12, name + std::to_string(i));
    }
    struct F
    {
        int64_t d1, d2;
    };
    for (const F f : {F{1, 10}, F{2, 10}, F{5, 20}}) {
        const std::string name = "f" + std::to_string(f.d1) + "_" + std::to_string(f.d2);
        DSRecordingContext context;
        DSCoefficientJointSignificancePainter::addFDistributionCurveToContext(
            &context, f.d1, f.d2, ds_log_beta(double(f.d1) / 2, double(f.d2) / 2));
        context.fillPath();
        const std::vector<DSPoint> points = filledPoints(context);
        // F with 2 numerator degrees of freedom also has a finite height at zero, namely 1, and so
        // takes the extra leading point as the chi-square curve does.
        const size_t lead = f.d1 == 2 ? 2 : 1;
        // Unlike the chi-square curve, this one has no added point on the base line after the
        // samples, so the total is one less.
        ASSERT_EQ(points.size(), lead + 200) << name;
        for (size_t i = 0; i < 200; ++i)
            expectRelative(points[lead + i].y, coefficientPictureFixtures().at(name + "/height")[i], 1e-12, name + std::to_string(i));
    }
}

// The picture of a statistic: axis ends, heights, and the line and outer
// fill only for a statistic inside the axis.
TEST_F(CoefficientDrawingKitTest, StatisticPicturesEndTheirAxesAndMarkTheStatistic)
{
    struct Case
    {
        const char *what;
        bool chiSquare;
        int64_t d1, d2;
        double statistic;
        double xmax, ymax; // the axis ends
        bool marked;
    };
    // Despite its name this is a height: the chi-square density with 5 degrees of freedom at its
    // mode, x = 5 - 2 = 3, taken through logarithms. It comes to about 0.154.
    const double chi5Mode = std::exp(1.5 * std::log(3.0) - 1.5 - 2.5 * std::log(2.0) - std::lgamma(2.5));
    // This one is a position, the x at which the F(5, 20) density peaks: 0.3 / 0.55, about 0.545.
    // The next value is the density there, about 0.72.
    const double f5Mode = (0.5 - 0.2) / (1.0 / 20 + 0.5);
    const double f5Height = std::exp(2.5 * std::log(0.25) - ds_log_beta(2.5, 10) + 1.5 * std::log(f5Mode)
                                     - 12.5 * std::log(1 + 0.25 * f5Mode));
    // With 5 degrees of freedom the vertical axis ends at the curve's own peak. With 1 the density
    // has no peak to end at, and the rows for 1 and 2 expect fixed heights: 3 and 1 for
    // chi-square, 2 and 2 for F. The statistic 17 lies just past its axis end of about 16.75, so
    // that row has no mark.
    const Case cases[] = {
        {"chi-square 1 inside", true, 1, 0, 3.0, coefficientPictureFixtures().at("chisq1/end")[0], 3, true},
        {"chi-square 2 inside", true, 2, 0, 7.5, coefficientPictureFixtures().at("chisq2/end")[0], 1, true},
        {"chi-square 5 beyond the end", true, 5, 0, 17.0, coefficientPictureFixtures().at("chisq5/end")[0], chi5Mode, false},
        {"F(1, 10) inside", false, 1, 10, 2.5, 5, 2, true},
        {"F(2, 10) beyond 5", false, 2, 10, 6.0, 5, 2, false},
        {"F(5, 20) inside", false, 5, 20, 1.2, 5, f5Height, true},
    };
    const DSRect bounds = ds_rect_make(20, 20, 400, 220);
    for (const Case &c : cases) {
        DSRecordingContext context;
        if (c.chiSquare)
            DSCoefficientJointSignificancePainter::drawChiSquareDistribution(c.statistic, c.d1, style.get(), bounds,
                                                                             &context);
        else
            DSCoefficientJointSignificancePainter::drawFDistribution(c.statistic, c.d1, c.d2, style.get(), bounds,
                                                                     &context);
        const auto fills = context.primitives(DSRecordedPrimitive::Fill);
        // The second fill is the region beyond the statistic, which exists only while the
        // statistic lies on the axis. The ASSERT also guards the indexing of the first fill below.
        ASSERT_EQ(fills.size(), c.marked ? 2u : 1u) << c.what;
        // The transform in force at the fill shows the axis ends: the width divided by the x scale
        // is the largest x, and the height divided by the y scale is the largest y.
        const DSAffineTransform &t = fills[0].state.ctm;
        expectRelative(t.a, 400 / c.xmax, 1e-12, std::string(c.what) + " x scale");
        expectRelative(t.d, 220 / c.ymax, 1e-12, std::string(c.what) + " height");
        // The rectangle's left edge at 20 plus half a point.
        EXPECT_EQ(t.tx, 20.5);
        size_t dashed = 0;
        // The dashed stroke is how the statistic's line is told from the others. For F(1, 10) the
        // x scale is 400 / 5 = 80, so a statistic of 2.5 stands at 20.5 + 200 = 220.5.
        for (const auto &stroke : context.primitives(DSRecordedPrimitive::Stroke))
            if (!stroke.state.dashLengths.empty()) {
                ++dashed;
                EXPECT_NEAR(stroke.path.boundingBox().minX(), 20.5 + c.statistic * 400 / c.xmax, 1e-9) << c.what;
            }
        EXPECT_EQ(dashed, c.marked ? 1u : 0u) << c.what;
    }
    DSRecordingContext nothing;
    // Zero degrees of freedom, whether the chi-square's own or the denominator's of F, give no
    // distribution. Both calls have to return before they record anything, axes included.
    DSCoefficientJointSignificancePainter::drawChiSquareDistribution(2, 0, style.get(), bounds, &nothing);
    DSCoefficientJointSignificancePainter::drawFDistribution(2, 3, 0, style.get(), bounds, &nothing);
    EXPECT_TRUE(nothing.primitives().empty());
}

TEST_F(CoefficientDrawingKitTest, HypothesisRegionsLieBeyondTheNull)
{
    struct Case
    {
        const char *what;
        int hypothesis;
        double coefficient;
        bool oddsRatios;
        std::vector<std::pair<double, double>> spans;
    };
    // M is how far a region reaches from the null. On the odds-ratio axis the null is 1, so the
    // region from 1 to M is M - 1 = 2 wide, and the one starting at exp(0.6), about 1.82, gets the
    // same width.
    const double M = 3, e06 = std::exp(0.6);
    // A two-sided region holds the values at least as far from the coefficient as the null is. For
    // c = 0.3 these are x <= 0 and x >= 2c = 0.6; on the odds-ratio axis the same bounds become 1
    // and exp(0.6). The codes 0 and 2 both stand for two-sided here.
    const Case cases[] = {
        {"code 1, c > 0: from 0 rightwards", 1, 0.5, false, {{0, M}}},
        {"code -1: left of 0", -1, 0.5, false, {{-M, 0}}},
        {"two-sided, c = 0.3: x <= 0 and x >= 0.6", 0, 0.3, false, {{-M, 0}, {0.6, 0.6 + M}}},
        {"two-sided, c = -0.3", 0, -0.3, false, {{-M, -0.6}, {0, M}}},
        {"odds ratios, code 1: from 1", 1, 0.3, true, {{1, M}}},
        {"odds ratios, code -1: below 1", -1, 0.3, true, {{0, 1}}},
        {"odds ratios, two-sided", 2, 0.3, true, {{0, 1}, {e06, e06 + M - 1}}},
        {"odds ratios, two-sided, c < 0", 2, -0.3, true, {{0, std::exp(-0.6)}, {1, M}}},
    };
    for (const Case &c : cases) {
        DSRecordingContext context;
        if (c.oddsRatios)
            DSCoefficientEstimatePainter::clipToOddsRatioHypothesis(c.hypothesis, M, c.coefficient, &context);
        else
            DSCoefficientEstimatePainter::clipToHypothesis(c.hypothesis, M, c.coefficient, &context);
        const auto clips = context.primitives(DSRecordedPrimitive::Clip);
        // Both halves of a two-sided region have to be in one clip. Two clips in a row would
        // intersect, and since the halves do not overlap nothing would be left to draw in.
        ASSERT_EQ(clips.size(), 1u) << c.what;
        const std::vector<DSRect> boxes = subpathBoxes(clips.front().path);
        ASSERT_EQ(boxes.size(), c.spans.size()) << c.what;
        // The subpaths are compared in order, so the left region must be added before the right
        // one, whichever sign the coefficient has.
        for (size_t i = 0; i < boxes.size(); ++i) {
            EXPECT_NEAR(boxes[i].minX(), c.spans[i].first, 1e-12) << c.what;
            EXPECT_NEAR(boxes[i].maxX(), c.spans[i].second, 1e-12) << c.what;
            EXPECT_EQ(boxes[i].minY(), 0) << c.what;
            EXPECT_EQ(boxes[i].maxY(), 1) << c.what;
        }
    }
}

TEST_F(CoefficientDrawingKitTest, StandardErrorMarksStandAtEachStandardError)
{
    // Values map to the view as 100x + 250 and 200y + 40.5. A box 0.4 high therefore puts the tops
    // of the marks at 120.5.
    const DSAffineTransform t{100, 0, 0, 200, 250, 40.5};
    const double c = 0.3, se = 0.2;
    const DSRect box = ds_rect_make(-2, 0, 4, 0.4);
    for (const int64_t code : {int64_t(2), int64_t(18)}) {
        DSRecordingContext context;
        DSCoefficientEstimatePainter::drawStandardErrorsForDistribution(code, box, t, c, se, 0, 0, style.get(),
                                                                        &context);
        const auto strokes = context.primitives(DSRecordedPrimitive::Stroke);
        ASSERT_EQ(strokes.size(), 1u);
        const auto &elements = strokes.front().path.elements();
        // Ten distances, each with a move and a line on the right and a move and a line on the
        // left, make 40 elements in a single stroke.
        ASSERT_EQ(elements.size(), 40u);
        // On the odds-ratio axis the marks are evenly spaced: the step is the standard error times
        // exp(c), about 0.27, around a centre of about 1.35. The first mark on the right stands at
        // about 1.62, not at exp(0.5), which is about 1.65.
        const double centre = code == 18 ? std::exp(c) : c, step = code == 18 ? se * std::exp(c) : se;
        for (int i = 1; i <= 10; ++i) {
            const size_t at = size_t(i - 1) * 4;
            // For code 2 the first marks stand at 0.5 and 0.1, which is 300 and 260 in the view.
            // The tenth on the right, at 2.3, lies past the box's end at 2 and is still in the
            // path.
            EXPECT_NEAR(elements[at].points[0].x, 250 + 100 * (centre + i * step), 1e-9) << code << " +" << i;
            EXPECT_NEAR(elements[at + 2].points[0].x, 250 + 100 * (centre - i * step), 1e-9) << code << " -" << i;
            EXPECT_EQ(elements[at].points[0].y, 40.5);
            EXPECT_NEAR(elements[at + 1].points[0].y, 40.5 + 200 * 0.4, 1e-12);
        }
        EXPECT_FALSE(context.primitives(DSRecordedPrimitive::Clip).empty()) << "the marks stay inside the curve";
    }
    DSRecordingContext none;
    // A coefficient or standard error that is not finite must stop the drawing before the clip is
    // set, as the recording has to stay empty altogether.
    DSCoefficientEstimatePainter::drawStandardErrorsForDistribution(2, box, t, NAN, se, 0, 0, style.get(), &none);
    DSCoefficientEstimatePainter::drawStandardErrorsForDistribution(2, box, t, c, INFINITY, 0, 0, style.get(), &none);
    EXPECT_TRUE(none.primitives().empty());
}

// One distribution in a rectangle: the value-to-view transform and box as
// laid down (x counted from 0, the peak standing at scale times the
// height), the first fill with its shadow inside the box, the outer fill
// without one, the coefficient line at the t peak's height and the
// vertical axis at 0, or at 1 on an odds-ratio axis ending at 20 or below.
TEST_F(CoefficientDrawingKitTest, ADistributionStandsInItsBoxAtItsScale)
{
    struct Case
    {
        const char *what;
        int64_t code;
        double df, scale, start, end;
        double axisAt; // the vertical axis, in values
    };
    // The last two rows differ in where zero falls. The axis from 0.4 to 2.5 begins at 0.19 with
    // its margin, so zero is outside the picture; the one from 0.2 to 25 begins at -2.28 and does
    // contain it.
    const Case cases[] = {
        {"t, 30 df", 1, 30, 1, -1.2, 1.2, 0},
        {"normal at half height", 2, 30, 0.5, -1.2, 1.2, 0},
        {"t against exp(β)", 17, 30, 1, 0.4, 2.5, 1},
        {"normal against exp(β), an end beyond 20", 18, 30, 0.8, 0.2, 25, 0},
    };
    const double c = 0.3, se = 0.2;
    const DSRect rect = ds_rect_make(20, 10, 400, 200);
    for (const Case &k : cases) {
        DSRecordingContext context;
        DSCoefficientEstimatePainter::drawDistribution(k.code, c, se, k.df, 0, k.scale, k.start, k.end, style.get(),
                                                       rect, true, &context);
        const double peak = DSCoefficientEstimatePainter::peakForDistribution(k.code, k.df);
        // The margin on each side is a tenth of the range, the last factor being a hair under 0.2.
        // From -1.2 to 1.2 it is 0.24, so the picture spans -1.44 to 1.44.
        const double m = (k.end - k.start) * 0.5 * 0.19999999999999996;
        const double xmin = k.start - m, xrange = k.end + m - xmin, a = 400 / xrange;
        // For that range the x scale is 400 / 2.88, about 138.9, and zero lands at 200. The
        // rectangle's left edge of 20 is not added to the x offset, while its bottom of 10 is in
        // the y offset, with half a point on top.
        const DSAffineTransform t{a, 0, 0, 200 * k.scale / peak, -xmin * a, 10.5};
        const auto fills = context.primitives(DSRecordedPrimitive::Fill);
        ASSERT_EQ(fills.size(), 2u) << k.what;
        expectTransform(fills[0].state.ctm, t, std::string(k.what) + " fill");
        expectTransform(fills[1].state.ctm, t, std::string(k.what) + " outer fill");
        EXPECT_EQ(fills[0].state.shadowOffset, (DSSize{-2, -3})) << k.what;
        EXPECT_EQ(fills[0].state.shadowBlur, 6) << k.what;
        EXPECT_EQ(fills[1].state.shadowBlur, 0) << k.what;
        // The box is peak / scale high in values, and the y scale is 200 * scale / peak. The two
        // cancel to 200 points, so the box fills the rectangle even where the curve stands at half
        // height.
        const DSRect box = ds_rect_apply(ds_rect_make(xmin, 0, xrange, peak / k.scale), t);
        EXPECT_NEAR(fills[0].state.clipBox.minX(), box.minX(), 1e-9) << k.what;
        EXPECT_NEAR(fills[0].state.clipBox.maxX(), box.maxX(), 1e-9) << k.what;
        EXPECT_NEAR(fills[0].state.clipBox.minY(), 10.5, 1e-9) << k.what;
        EXPECT_NEAR(fills[0].state.clipBox.maxY(), 210.5, 1e-9) << k.what << ": the box is the rectangle's height";
        // Codes 17 and 18 are 1 and 2 with the 16 bit set, and the mask picks them out. The
        // bitwise test binds tighter than the conditional, so the line needs no parentheses.
        const double line = k.code & DSCoefficientDistributionOddsRatios ? std::exp(c) : c;
        // The t peak is used for the normal codes too, so in those rows the coefficient line and
        // the vertical axis take their tops from different values.
        const double top = DSCoefficientEstimatePainter::tPeak(k.df);
        EXPECT_EQ(verticalStrokesAt(context, a * line - xmin * a, 10.5, 10.5 + t.d * top), 1u)
            << k.what << ": the coefficient line";
        EXPECT_EQ(verticalStrokesAt(context, a * k.axisAt - xmin * a, 10.5, 10.5 + t.d * peak), 1u)
            << k.what << ": the vertical axis";
    }
    DSRecordingContext none;
    DSCoefficientEstimatePainter::drawDistribution(1, c, NAN, 30, 0, 1, -1, 1, style.get(), rect, false, &none);
    // The check is limited to fills: without a usable standard error there is no curve, but
    // strokes or labels may still be recorded.
    EXPECT_TRUE(none.primitives(DSRecordedPrimitive::Fill).empty()) << "no curve for a NaN standard error";
}

// Several curves between two ends: each drawn at minSE / its own standard
// error of the common height, a non-positive standard error left out but
// still the smallest, which flattens the others; the returned transform is
// the common one scaled by minSE. An empty odds-ratio list has the ends 1
// and 0 and draws labels only.
TEST_F(CoefficientDrawingKitTest, SeveralCurvesStandInverseToTheirStandardErrors)
{
    using Values = DSCoefficientMultipleEstimatePainter::Values;
    struct Case
    {
        const char *what;
        int64_t code;
        Values values;
        size_t drawn; // values with a positive standard error
    };
    // The three numbers of a value are the estimate, its standard error and its hue.
    const Case cases[] = {
        {"t, three categories", 1, {{0.3, 0.1, 0.1}, {-0.2, 0.2, 0.4}, {0.5, 0.4, 0.7}}, 3},
        {"normal, one above the others", 2, {{0.3, 0.25, 0.1}, {-0.2, 0.05, 0.4}}, 2},
        {"a zero standard error flattens the others", 1, {{0.3, 0.2, 0.1}, {-0.1, 0, 0.5}}, 1},
    };
    const double df = 40;
    const DSRect rect = ds_rect_make(0, 40, 480, 220);
    for (const Case &k : cases) {
        DSRecordingContext context;
        const DSAffineTransform returned = DSCoefficientMultipleEstimatePainter::drawMultipleDistributions(
            k.code, k.values, df, 0, -1.5, 1.5, style.get(), rect, &context);
        const double peak = DSCoefficientEstimatePainter::peakForDistribution(k.code, df);
        // A tenth of the range from -1.5 to 1.5 is added on each side, giving -1.8 to 1.8. Zero
        // then lies in the middle of the 480 points, at 240.
        const double xmin = -1.5 - 0.3, xrange = 3.6;
        const DSAffineTransform t{480 / xrange, 0, 0, 220 / peak, -xmin * 480 / xrange, 40.5};
        // The minimum runs over every value, also one that is not drawn. In the last row it is 0,
        // so the remaining curve is scaled by 0 / 0.2 and lies flat, though it still records its
        // two fills.
        double minSE = INFINITY;
        for (const auto &v : k.values)
            minSE = std::min(minSE, v.std_error);
        // A caller can get a curve's own transform from the returned one by dividing its y scale
        // by that curve's standard error.
        expectTransform(returned, ds_affine_scale(t, 1, minSE), k.what);
        const auto fills = context.primitives(DSRecordedPrimitive::Fill);
        ASSERT_EQ(fills.size(), 2 * k.drawn) << k.what << ": a fill and an outer fill a curve";
        size_t i = 0;
        for (const auto &v : k.values) {
            // Written as a negation, so a NaN standard error would be skipped as well. A skipped
            // value leaves no fills behind, which is why i counts drawn curves and not positions
            // in the list.
            if (!(v.std_error > 0))
                continue;
            // With standard errors 0.1, 0.2 and 0.4 the heights are 1, 0.5 and 0.25 of the common
            // one, so the most precise estimate stands tallest.
            expectTransform(fills[2 * i].state.ctm, ds_affine_scale(t, 1, minSE / v.std_error),
                            std::string(k.what) + " curve " + std::to_string(i));
            ds_rgba_s tint;
            // The hue alone separates the categories; saturation and lightness are the same for
            // every curve.
            ds_hsl_to_rgb(&tint, v.hue, 0.7, 0.86);
            EXPECT_NEAR(fills[2 * i].color.red, tint.red, 1e-12) << k.what << " tinted by its hue";
            EXPECT_NEAR(fills[2 * i].color.green, tint.green, 1e-12) << k.what;
            ++i;
        }
        // The region may reach up to twice the common peak, 440 points above the base line. This
        // is an upper bound, as the recorded clip box may be smaller.
        const DSRect clip = ds_rect_apply(ds_rect_make(xmin, 0, xrange, 2 * peak), t);
        EXPECT_LE(fills[0].state.clipBox.maxY(), clip.maxY() + 1e-9) << k.what;
        EXPECT_EQ(verticalStrokesAt(context, -xmin * 480 / xrange, 40.5, 40.5 + 220), 1u) << k.what << ": y axis";
    }

    // Number texts depend on the default locale, so it is set before anything is formatted. The
    // setting is process-wide and stays in force for the tests that run afterwards.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    DSRecordingContext empty;
    DSCoefficientMultipleEstimatePainter::drawMultipleLogDistributions(18, {}, 0, 0, style.get(),
                                                                       ds_rect_make(0, 0, 480, 300), &empty);
    EXPECT_TRUE(empty.primitives(DSRecordedPrimitive::Fill).empty());
    std::vector<QString> labels;
    for (const auto &text : empty.primitives(DSRecordedPrimitive::Text))
        labels.push_back(text.text);
    const DSPlatformNumberFormatter *odds = style->numberFormatterForKey(QStringLiteral("ModelOddsRatioFormatter"));
    ASSERT_TRUE(odds);
    // The wanted texts come from the same formatter the style gives the painter, so the check is
    // about which numbers are labelled, and in which order, not about their digits.
    EXPECT_EQ(labels, (std::vector<QString>{odds->stringFromNumber(1), odds->stringFromNumber(1),
                                            odds->stringFromNumber(0)}))
        << "the ends 1 and 0";
}

// Legend rows print the p-values R gives, to the formatter's digits.
TEST_F(CoefficientDrawingKitTest, LegendTextsPrintRValues)
{
    const DSPlatformNumberFormatter *p = style->numberFormatterForKey(QStringLiteral("ModelPValueFormatter"));
    ASSERT_TRUE(p);
    struct Case
    {
        const char *what;
        double ours;
        const char *oracle;
    };
    // The statistic 1.5 is the 0.3 / 0.2 of the legend further down. The chi-square row can be
    // followed by hand: with 2 degrees of freedom the upper tail beyond 7.5 is exp(-3.75), about
    // 0.0235.
    const Case cases[] = {
        {"t, two-sided", ds_p_value_t(1.5, 96, 0), "legend/pt"},
        {"t, code 1", ds_p_value_t(1.5, 96, 1), "legend/pt_lower"},
        {"normal", ds_p_value_normal(1.5, 0), "legend/pnorm"},
        {"chi-square", ds_p_value_chi_square(7.5, 2), "legend/pchisq"},
        {"F", ds_p_value_f(2.5, 3, 96), "legend/pf"},
    };
    for (const Case &c : cases) {
        EXPECT_NEAR(c.ours, coefficientPictureFixtures().at(c.oracle)[0], 1e-12) << c.what;
        // The text is compared with R's number put through the formatter, so it also shows that
        // our value rounds to the same digits.
        EXPECT_EQ(DSCoefficientPicturePainter::stringForPValue(c.ours, style.get()),
                  QStringLiteral("= ") + p->stringFromNumber(coefficientPictureFixtures().at(c.oracle)[0]))
            << c.what;
    }
    const auto legend = DSCoefficientEstimatePainter::legendForCoefficient(0.3, QStringLiteral("β"), 0.2,
                                                                           ds_p_value_t(1.5, 96, 0), style.get());
    ASSERT_EQ(legend->entries().size(), 3u);
    EXPECT_EQ(legend->entries()[0].left_string, QStringLiteral("p "));
    EXPECT_TRUE(legend->entries()[0].box_color.has_value());
    EXPECT_EQ(legend->entries()[1].left_string, QStringLiteral("β "));
    EXPECT_TRUE(legend->entries()[1].line_style) << "a one-character name shows the coefficient line";
    EXPECT_EQ(legend->entries()[2].left_string, QStringLiteral("SE "));
    // A row is 20 points high, so the three rows give 60 and the two rows of the joint legend give
    // 40. The left column stays 37 wide in both.
    EXPECT_EQ(legend->left_size(), (DSSize{37, 60}));
    EXPECT_EQ(legend->right_size().height, 60);
    // The width depends on the formatted numbers, so it is checked against a lower bound of 56
    // instead of one value.
    EXPECT_GE(legend->right_size().width, 56);
    // The coefficient is passed in already exponentiated, and the longer name means its row shows
    // no line sample.
    const auto odds = DSCoefficientEstimatePainter::legendForCoefficient(std::exp(0.3), QStringLiteral("exp(β)"), 0.2,
                                                                         0.5, style.get());
    EXPECT_FALSE(odds->entries()[1].line_style);
    const auto joint = DSCoefficientJointSignificancePainter::legendForJointStatistic(
        2.5, QStringLiteral("F(3, 96)"), ds_p_value_f(2.5, 3, 96), style.get());
    ASSERT_EQ(joint->entries().size(), 2u);
    EXPECT_EQ(joint->entries()[1].left_string, QStringLiteral("F(3, 96) "));
    EXPECT_EQ(joint->left_size(), (DSSize{37, 40}));
}

TEST_F(CoefficientDrawingKitTest, ErrorCodesHaveTheirMessages)
{
    // Codes 8 and 9 share one general message, so a code after the last specific one still tells
    // the user something.
    const std::pair<int64_t, const char *> cases[] = {
        {1, "Not enough columns. Try including more."},
        {2, "Not enough observations. Try a simpler model."},
        {3, "Not enough data. Try fewer filters."},
        {4, "Not enough instruments. Try including more."},
        {5, "Some columns are redundant. Try a simpler model."},
        {6, "There is not enough memory to fit this model."},
        {7, "The regression failed to converge."},
        {8, "An error occurred while running the regression."},
        {9, "An error occurred while running the regression."},
    };
    const DSRect bounds = ds_rect_make(10, 20, 480, 300);
    for (const auto &[code, message] : cases) {
        EXPECT_EQ(DSCoefficientErrorPainter::messageForErrorCode(code), QString::fromUtf8(message)) << code;
        DSRecordingContext context;
        DSCoefficientErrorPainter::drawMessageForErrorCode(code, style.get(), bounds, &context);
        const auto texts = context.primitives(DSRecordedPrimitive::Text);
        ASSERT_EQ(texts.size(), 1u) << code;
        EXPECT_EQ(texts[0].text, QString::fromUtf8(message)) << code;
        // The recorded origin is the left end of the text, so half the width is added to find its
        // centre, here 10 + 240 = 250.
        EXPECT_NEAR(texts[0].textOrigin.x + texts[0].textWidth / 2, bounds.midX(), 1e-9) << code << " centred";
        EXPECT_NEAR(texts[0].textOrigin.y, bounds.midY(), 1e-9) << code << " on the middle";
    }
    // No error gives a null string, which is stricter than an empty one.
    EXPECT_TRUE(DSCoefficientErrorPainter::messageForErrorCode(0).isNull());
    DSRecordingContext none;
    DSCoefficientErrorPainter::drawMessageForErrorCode(0, style.get(), bounds, &none);
    EXPECT_TRUE(none.primitives().empty()) << "a fit without error draws nothing";
}

// Times 1, 1, 1, 2: the vertical run at 1 is one segment; the fill runs
// from the top-left corner along the same turning points to the bottom.
TEST_F(CoefficientDrawingKitTest, StepCurvesSkipPointsInsideAVerticalRun)
{
    const std::vector<DSPoint> points = {{0, 1},   {1, 1},   {1, 0.9}, {1, 0.9}, {1, 0.8},
                                         {1, 0.8}, {1, 0.7}, {2, 0.7}, {2, 0.4}};
    const DSRect bounds = ds_rect_make(44, 24, 200, 100);
    // A survival of 1 maps to 124, the top of the bounds, and 0 to 24, the bottom, so y grows
    // upwards. Time 1 lands at 44 + 100 = 144.
    const DSAffineTransform t{100, 0, 0, 100, 44, 24};
    DSRecordingContext context;
    // Both calls get the same points and transform, so the edge of the fill and the line must turn
    // at the same places.
    DSCDFDrawing::strokeCDFLine(points.data(), int64_t(points.size()), t, style.get(), &context);
    DSCDFDrawing::fillCDFLine(points.data(), int64_t(points.size()), t, bounds, {0, 0, 1, 1}, &context);
    const auto strokes = context.primitives(DSRecordedPrimitive::Stroke);
    ASSERT_EQ(strokes.size(), 1u);
    std::vector<DSPoint> stroked;
    for (const DSPathElement &e : strokes.front().path.elements())
        stroked.push_back(e.points[0]);
    // Nine points become five. At time 1 the run from 1 down to 0.7 keeps its two ends, 124 and
    // 94, and drops the points at 0.9 and 0.8, repeated ones included.
    const std::vector<DSPoint> wanted = {{44, 124}, {144, 124}, {144, 94}, {244, 94}, {244, 64}};
    EXPECT_EQ(stroked, wanted);
    const std::vector<DSPoint> filled = filledPoints(context);
    // The first two points coincide because the fill starts at the top-left corner and the curve
    // itself begins there, at time 0 and survival 1. After the curve it goes down to the bottom
    // right, along the bottom and back up to the start.
    const std::vector<DSPoint> wantedFill = {{44, 124}, {44, 124}, {144, 124}, {144, 94}, {244, 94},
                                             {244, 64}, {244, 24},  {44, 24},   {44, 124}};
    EXPECT_EQ(filled, wantedFill);
}

TEST_F(CoefficientDrawingKitTest, NotchesReadHundredAndFiftyPercent)
{
    // The locale is fixed before drawing, since the percent texts are compared literally.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    DSRecordingContext context;
    const std::vector<DSPoint> points = {{0, 1}, {1, 1}, {1, 0.5}};
    DSCDFDrawing::drawCDF(points.data(), 3, 0, 2, std::nullopt, style.get(), ds_rect_make(44, 24, 200, 100),
                          &context);
    std::vector<QString> labels;
    for (const auto &text : context.primitives(DSRecordedPrimitive::Text))
        labels.push_back(text.text);
    EXPECT_EQ(labels, (std::vector<QString>{QStringLiteral("100%"), QStringLiteral("50%")}));
    const auto texts = context.primitives(DSRecordedPrimitive::Text);
    ASSERT_EQ(texts.size(), 2u);
    // The 100% notch is at 24 + 100 = 124 and the 50% notch at 24 + 50 = 74. The text origin lies
    // 4 points below each.
    EXPECT_NEAR(texts[0].textOrigin.y, 124 - 4, 1e-9);
    EXPECT_NEAR(texts[1].textOrigin.y, 74 - 4, 1e-9);
    EXPECT_NEAR(texts[0].textOrigin.x + texts[0].textWidth, 36, 1e-9) << "right-aligned 8 points left of the axis";
}

// The labels under a coefficient or odds-ratio axis, centred a twelfth of
// the picture from its edges, stay whole inside it at any scale: the tiny
// and the huge (where the grid writes an exponent, or where the fixed label
// would be wider than its room) all take exponents along the axis, zero is
// "0", and the labels of ordinary axes stay as they were.
TEST_F(CoefficientDrawingKitTest, AxisLabelsStayWholeInsideThePictureAtAnyScale)
{
    struct Case
    {
        bool oddsRatios;
        double values[3];
        const char *labels;
    };
    // In the last row the 1 has no label: on an axis reaching 5e13 it would fall on the zero. The
    // other rows keep their three labels.
    const Case cases[] = {
        {false, {-2e-10, 0, 2e-10}, "-2E-10 0 2E-10"},
        {false, {-5e-5, 0, 5e-5}, "-5E-5 0 5E-5"},
        {false, {-0.5, 0, 0.5}, "-0.5 0 0.5"},
        {false, {-200, 0, 200}, "-200 0 200"},
        {false, {-2e13, 0, 2e13}, "-2E13 0 2E13"},
        {false, {-5e15, 0, 5e15}, "-5E15 0 5E15"},
        {false, {-2e16, 0, 2e16}, "-2E16 0 2E16"},
        {true, {0, 1, 2}, "0 1 2"},
        {true, {0.95, 1, 1.05}, "0.95 1 1.05"},
        {true, {0, 1, 5e13}, "0 5E13"},
    };
    // A twelfth of 650 is about 54, so a label centred there has room for about 108 points before
    // it crosses the edge. Longer fixed texts, such as 2e13 written out, are what the exponents
    // avoid.
    const DSRect bounds = ds_rect_make(0, 0, 650, 200);
    for (const Case &c : cases) {
        // The trace names the row in any failure, since the edge checks below print just the
        // single label.
        SCOPED_TRACE(c.labels);
        DSRecordingContext context;
        if (c.oddsRatios)
            DSCoefficientEstimatePainter::drawAxisLabelsForOddsRatios(c.values, style.get(), bounds, &context);
        else
            DSCoefficientEstimatePainter::drawAxisLabels(c.values, style.get(), bounds, &context);
        QStringList labels;
        for (const DSRecordedPrimitive &text : context.primitives(DSRecordedPrimitive::Text)) {
            labels << text.text;
            // The bounds of the drawn text are checked, not its origin, because a centred label
            // can start outside the picture while its centre is inside.
            EXPECT_GE(text.bounds.minX(), bounds.minX()) << text.text.toStdString() << " runs past the left edge";
            EXPECT_LE(text.bounds.maxX(), bounds.maxX()) << text.text.toStdString() << " runs past the right edge";
        }
        // Joining in recorded order checks the texts, their number and their sequence at once, so
        // a dropped or an added label fails too.
        EXPECT_EQ(labels.join(QLatin1Char(' ')).toStdString(), c.labels);
    }
}
