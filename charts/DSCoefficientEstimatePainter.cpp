/*
 * Draws an estimated coefficient as a bell curve over a value axis, with the part beyond the null
 * value in a second colour, lines at whole standard errors and a legend with the p value.
 * drawOutcome gathers the estimates, widens one axis to hold them all, paints the other
 * categories' curves behind, and hands the selected one to the axes methods, which call
 * drawDistribution. The bits of the distribution code choose t or normal, and plain coefficients
 * or odds ratios on an exp axis. drawOutcome also leaves temp_transform behind, through which
 * mouseDownAtPoint turns a click into values, so a click is read against the last scaled drawing.
 */
#include "charts/DSCoefficientEstimatePainter.h"

#include "charts/DSAxisLabelFormatter.h"
#include "charts/DSStyle.h"
#include "charts/DSTextStyle.h"
#include "charts/ds_coefficient_drawing.h"
#include "charts/ds_picture_axes.h"
#include "model/util/ds_text_drawing.h"
#include "platform/format/DSPlatformNumberFormatter.h"
#include "platform/graphics/DSGraphicsContext.h"
#include "platform/sterna/sterna.h"
#include "regression/DSExplanatoryVariable.h"
#include "regression/DSOutcomeVariable.h"
#include "regression/DSRegression.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

constexpr double k_infinity = std::numeric_limits<double>::infinity();
// Height of the horizontal axis above the bottom of a picture.
constexpr double k_axis_height = 40.5;

// The code is a set of bits: one for the t, one for the normal distribution, and this one, which
// is combined with either.
bool isOddsRatioCode(int64_t code)
{
    return (code & DSCoefficientDistributionOddsRatios) != 0;
}

// The curve heights of a code at z = 0.1 i - 9.95, i < 200: the points of
// every curve, in coefficient units or against exp(β).
template <class Height>
void addCurve(DSGraphicsContext *context, double coefficient, double standardError, bool oddsRatios,
              Height height)
{
    // The path starts on the base line left of the first point. exp(x) is positive for any x, so 0
    // does for odds ratios; otherwise the start lies 10 standard errors below the coefficient,
    // just outside the first point at -9.95.
    if (oddsRatios)
        context->moveToPoint(0, 0);
    else
        context->moveToPoint(coefficient - 10 * standardError, 0);
    // The last step, i = 199, gives z = 9.95, so the points lie symmetrically about the estimate,
    // the nearest two at z = -0.05 and 0.05.
    for (int i = 0; i < 200; ++i) {
        const double z = 0.1 * i - 9.95;
        const double x = coefficient + z * standardError;
        context->addLineToPoint(oddsRatios ? std::exp(x) : x, height(z));
    }
    context->closePath();
}

// Student's t density at z. The caller passes beta = B(1/2, df/2) so that it is worked out once
// for a curve and not at each of its 200 points. At z = 0 the power is 1 and the height equals
// tPeak(df).
double tHeight(double z, double df, double beta)
{
    return 1 / (std::sqrt(df) * beta) * std::pow(1 + z * z / df, -(df + 1) / 2);
}

// The bell curve scaled from its peak: at z = 0 it is k_normal_peak, at z = 2 about 0.135 of that.
double normalHeight(double z)
{
    return DSCoefficientEstimatePainter::k_normal_peak * std::exp(-z * z / 2);
}

// The axis ends of one estimate: -e and e, or the odds-ratio ends.
void axisEnds(bool oddsRatios, double coefficient, double standardError, double *start, double *end)
{
    // A coefficient axis is symmetric about 0, which keeps its null value in the middle of the
    // picture; an odds-ratio axis has ends of its own and its null value 1 may stand anywhere
    // between them.
    if (oddsRatios) {
        *start = ds_odds_ratio_axis_start(coefficient, standardError);
        *end = ds_odds_ratio_axis_end(coefficient, standardError);
    } else {
        *end = ds_coefficient_axis_extent(coefficient, standardError);
        *start = -*end;
    }
}

QString formatted(double value, DSStyle *style, const char *key)
{
    const DSPlatformNumberFormatter *formatter =
        style ? style->numberFormatterForKey(QString::fromLatin1(key)) : nullptr;
    // Without a style or a formatter the number takes Qt's default form of six significant digits,
    // so 1234567 becomes "1.23457e+06".
    return formatter ? formatter->stringFromNumber(value) : QString::number(value);
}

// The labels of an axis's three values (rising) by the style's formatter
// under `key`, in one form along the axis. The end labels stand centred a
// twelfth of the picture from its edges: where one is wider than `room`,
// every label takes an exponent ("2E13" for "20,000,000,000,000"), which
// the edge would otherwise cut.
QStringList axisLabelTexts(const double values[3], double room, DSStyle *style, const char *key)
{
    const DSPlatformNumberFormatter *formatter =
        style ? style->numberFormatterForKey(QString::fromLatin1(key)) : nullptr;
    if (!formatter)
        return {QString::number(values[0]), QString::number(values[1]), QString::number(values[2])};
    // The smaller gap between neighbouring labels is the step: for 0, 1 and 15 it is 1, not 14.
    const double step = std::min(values[1] - values[0], values[2] - values[1]);
    DSAxisLabelFormatter labels(*formatter, values[0], values[2], step);
    const std::vector<double> ticks(values, values + 3);
    // Fitting needs a font to measure with, so without the text style the labels keep the
    // formatter's own form. The style cannot be null here, since the formatter was found through
    // it.
    if (const auto text = style->textStyleForKey(QStringLiteral("HypothesisAxisLabelTextStyle")))
        labels.fitLabels(ticks, room, text->font());
    QStringList texts;
    for (double tick : ticks)
        texts << labels.stringFromTick(tick);
    return texts;
}

// The t peak for any code: the coefficient line's height. Without degrees
// of freedom (a normal fit may have none) the t peak is 0 or infinite, and
// the normal peak stands in.
double coefficientLineHeight(double df)
{
    const double peak = DSCoefficientEstimatePainter::tPeak(df);
    // The finite test also turns away NaN, which a product of 0 and infinity in the t peak would
    // give.
    return std::isfinite(peak) && peak > 0 ? peak : DSCoefficientEstimatePainter::k_normal_peak;
}

// The clip of the region beyond the null value on an axis starting at
// `low`: above the null (over `width`) for code 1, below it for code -1,
// and otherwise the two tails lying farther from the estimate than the null,
// `mirror` being the null reflected in the estimate.
void clipBeyondNull(int hypothesis, double low, double null, double mirror, double width, DSGraphicsContext *context)
{
    // The rectangles are in value units, so the caller must have put the value transform in force.
    // Their height of 1 covers a whole curve, since a t peak stays below 0.4.
    context->beginPath();
    if (hypothesis == 1) {
        context->addRect(ds_rect_make(null, 0, width, 1));
    } else if (hypothesis == -1) {
        context->addRect(ds_rect_make(low, 0, null - low, 1));
    } else {
        // For an estimate of 3 and a null of 0 the mirror is 6, and the tails are those below 0
        // and above 6. For -3 the mirror is -6 and the two swap sides, hence min and max. An
        // estimate equal to the null makes the rectangles meet, and the whole curve counts as
        // beyond.
        context->addRect(ds_rect_make(low, 0, std::min(mirror, null) - low, 1));
        context->addRect(ds_rect_make(std::max(mirror, null), 0, width, 1));
    }
    context->clip();
}

// The figures of a category that is not selected, set aside by drawOutcome so that the curves can
// be sorted before they are painted.
struct Curve
{
    double coefficient;
    double standardError;
    const DSRegressionEstimate *estimate;
};

} // namespace

// The t density at z = 0. With 2 degrees of freedom B(1/2, 1) is 2, and the peak is 1 / (1.414 *
// 2), about 0.354.
double DSCoefficientEstimatePainter::tPeak(double df)
{
    return 1 / (std::sqrt(df) * ds_beta(0.5, df / 2));
}

// Tests bits, so an odds-ratio code has the same peak as its plain one. drawDistribution divides
// by the result, so the code it is given needs the t or the normal bit.
double DSCoefficientEstimatePainter::peakForDistribution(int64_t code, double df)
{
    if (code & DSCoefficientDistributionT)
        return tPeak(df);
    if (code & DSCoefficientDistributionNormal)
        return k_normal_peak;
    return 0;
}

// The height is per unit of z, not of the coefficient; to compare curves of different standard
// errors it still has to be divided by the standard error.
double DSCoefficientEstimatePainter::standardDensity(int64_t code, double df, double z)
{
    if (code & DSCoefficientDistributionT)
        return tHeight(z, df, ds_beta(0.5, df / 2));
    if (code & DSCoefficientDistributionNormal)
        return normalHeight(z);
    return 0;
}

double DSCoefficientEstimatePainter::rangeMargin(double start, double end)
{
    // A tenth of the range for each side. An axis from -5 to 5 gets 1 more at both ends, 12 units
    // in all, which puts its end values at 1/12 and 11/12 of the width, where the ticks and labels
    // are drawn.
    return (end - start) * 0.5 * 0.19999999999999996;
}

QString DSCoefficientEstimatePainter::stringForCoefficient(double value, DSStyle *style)
{
    // The equals sign belongs to the text, so it is counted when the legend column is measured.
    return QStringLiteral("= ") + formatted(value, style, "ModelCoefficientFormatter");
}

QString DSCoefficientEstimatePainter::stringForStandardError(double value, DSStyle *style)
{
    return QStringLiteral("= ") + formatted(value, style, "ModelStandardErrorFormatter");
}

DSSize DSCoefficientEstimatePainter::layoutLeftLegendForCoefficient()
{
    return {37, 60};
}

DSSize DSCoefficientEstimatePainter::layoutRightLegendForCoefficient(double coefficient, double standardError,
                                                                     double p, DSStyle *style)
{
    // Measures the same three strings that legendForCoefficient puts in its rows, so a change to a
    // row's text must be made here too. The style must hold the same formatters in both places.
    // The height of 60 matches the left column.
    return {ds_legend_column_width({stringForPValue(p, style), stringForCoefficient(coefficient, style),
                                    stringForStandardError(standardError, style)},
                                   style),
            60};
}

std::shared_ptr<const DSCoefficientPictureLegend>
DSCoefficientEstimatePainter::legendForCoefficient(double coefficient, const QString &name, double standardError,
                                                   double p, DSStyle *style)
{
    // The style is used without a test and must not be null.
    auto legend = std::make_shared<DSCoefficientPictureLegend>();
    DSCoefficientPictureLegendEntry pRow{QStringLiteral("p "), stringForPValue(p, style), nullptr, std::nullopt};
    pRow.setBoxColor(style->colorForKey(QStringLiteral("HypothesisOuterFillColor")));
    legend->addEntry(pRow);
    DSCoefficientPictureLegendEntry coefficientRow{name + QLatin1Char(' '), stringForCoefficient(coefficient, style),
                                                   nullptr, std::nullopt};
    // Only a name of one character, such as "β", gets the line sample beside it; "exp(β)" goes
    // without.
    if (name.length() == 1)
        coefficientRow.line_style = style->lineStyleForKey(QStringLiteral("HypothesisLegendCoefficientLine"));
    legend->addEntry(coefficientRow);
    legend->addEntry({QStringLiteral("SE "), stringForStandardError(standardError, style),
                      style->lineStyleForKey(QStringLiteral("HypothesisStandardErrorLine")), std::nullopt});
    legend->setLeft_size(layoutLeftLegendForCoefficient());
    legend->setRight_size(layoutRightLegendForCoefficient(coefficient, standardError, p, style));
    return legend;
}

double DSCoefficientEstimatePainter::drawXAxisWithBigMiddleTickMark(bool big, DSStyle *style, const DSRect &bounds,
                                                                    DSGraphicsContext *context)
{
    const double x = bounds.minX(), w = bounds.width();
    const auto line = style->lineStyleForKey(QStringLiteral("HypothesisAxisLine"));
    // Without an axis line style nothing is drawn, but the caller still gets the middle of the
    // picture.
    if (!line)
        return w / 2;
    const double major = style->doubleValueForKey(QStringLiteral("HypothesisAxisMajorTickHeight"));
    const double minor = style->doubleValueForKey(QStringLiteral("HypothesisAxisMinorTickHeight"));
    std::vector<DSPoint> segments{{x, bounds.minY() + k_axis_height}, {x + w, bounds.minY() + k_axis_height}};
    auto tick = [&](double at, double half) {
        segments.push_back({at, k_axis_height + half});
        segments.push_back({at, k_axis_height - half});
    };
    // The width is cut into 24 steps, with ticks on both sides of the middle. The tenth tick is
    // the large one: in a width of 240 it stands at 20 and 220, a twelfth from the edges, under
    // the end labels.
    for (int k = 1; k <= 11; ++k) {
        const double half = k == 10 ? major : minor;
        tick(w / 2 + k * w / 24, half);
        tick(w / 2 - k * w / 24, half);
    }
    // The middle tick is large when the null value stands there, which on an odds-ratio axis is
    // not so in general.
    tick(w / 2, big ? major : minor);
    context->saveGState();
    line->configureContext(context);
    context->strokeLineSegments(segments);
    context->restoreGState();
    return w / 2;
}

void DSCoefficientEstimatePainter::drawAxisLabels(const double values[3], DSStyle *style, const DSRect &bounds,
                                                  DSGraphicsContext *context)
{
    const double w = bounds.width();
    // These are the places of the start, middle and end values once rangeMargin has added a tenth
    // of the range on both sides.
    const double at[3] = {w / 12, w / 2, 11 * w / 12};
    // A label centred w/12 from the edge reaches that edge when it is w/6 wide, so that is the
    // room it has.
    const QStringList labels = axisLabelTexts(values, w / 6, style, "ModelCoefficientFormatter");
    for (int i = 0; i < 3; ++i)
        ds_draw_axis_label(labels[i], at[i], style, context);
}

void DSCoefficientEstimatePainter::drawAxisLabelsForOddsRatios(const double values[3], DSStyle *style,
                                                               const DSRect &bounds, DSGraphicsContext *context)
{
    const double w = bounds.width(), start = values[0], end = values[2];
    const QStringList labels = axisLabelTexts(values, w / 6, style, "ModelOddsRatioFormatter");
    ds_draw_axis_label(labels[0], w / 12, style, context);
    // The 1 goes where it falls on the axis: from 0 to 4 it lies a quarter of the way along, at
    // 3.5 twelfths of the width. On an axis from 0 to 20 it is already just w/24 from the first
    // label, and with a longer axis it would run into it, so it is left out.
    if (end <= 20)
        ds_draw_axis_label(labels[1], w / 12 + (1 - start) / (end - start) * 10 * w / 12, style, context);
    ds_draw_axis_label(labels[2], 11 * w / 12, style, context);
}

void DSCoefficientEstimatePainter::drawAxesAndDistribution(int64_t code, double coefficient, double standardError,
                                                           double df, int hypothesis, double scale,
                                                           double endTickMark, DSStyle *style, const DSRect &bounds,
                                                           DSGraphicsContext *context)
{
    const double labels[3] = {-endTickMark, 0, endTickMark};
    drawAxisLabels(labels, style, bounds, context);
    // The curve keeps 40 points free above and below for labels and axis. The axis is drawn after
    // it so that its line and ticks lie over the fill.
    drawDistribution(code, coefficient, standardError, df, hypothesis, scale, -endTickMark, endTickMark, style,
                     bounds.insetBy(0, 40), false, context);
    drawXAxisWithBigMiddleTickMark(true, style, bounds, context);
}

void DSCoefficientEstimatePainter::drawAxesAndLogDistribution(int64_t code, double coefficient,
                                                              double standardError, double df, int hypothesis,
                                                              double scale, double startTickMark,
                                                              double endTickMark, DSStyle *style,
                                                              const DSRect &bounds, DSGraphicsContext *context)
{
    const double labels[3] = {startTickMark, 1, endTickMark};
    drawAxisLabelsForOddsRatios(labels, style, bounds, context);
    drawDistribution(code, coefficient, standardError, df, hypothesis, scale, startTickMark, endTickMark, style,
                     bounds.insetBy(0, 40), false, context);
    // The null value 1 is in the middle of an axis from 0 to 2, so the large middle tick is tied
    // to an end of 2.
    drawXAxisWithBigMiddleTickMark(endTickMark == 2, style, bounds, context);
}

void DSCoefficientEstimatePainter::drawDistribution(int64_t code, double coefficient, double standardError,
                                                    double df, int hypothesis, double scale, double startTickMark,
                                                    double endTickMark, DSStyle *style, const DSRect &bounds,
                                                    bool yAxis, DSGraphicsContext *context)
{
    // The scale is the part of the height that the curve's peak fills. drawOutcome passes the
    // smallest standard error divided by this one, so a curve twice as wide as the narrowest is
    // drawn half as high and the areas stay comparable.
    const double peak = peakForDistribution(code, df);
    const double m = rangeMargin(startTickMark, endTickMark);
    const double xmin = startTickMark - m, xrange = endTickMark + m - xmin;
    const double a = bounds.width() / xrange;
    // Maps xmin to the left edge and a height of peak / scale to the full height of the bounds.
    // The extra 0.5 added to the callers' inset of 40 sets the base line on the axis at 40.5.
    const DSAffineTransform transform{a, 0, 0, bounds.height() * scale / peak, -xmin * a, bounds.minY() + 0.5};
    const DSRect box = ds_rect_make(xmin, 0, xrange, peak / scale);
    context->saveGState();
    drawDistribution(code, box, transform, coefficient, standardError, df, hypothesis, style, context);
    context->restoreGState();
    if (style->lineStyleForKey(QStringLiteral("HypothesisStandardErrorLine"))) {
        context->saveGState();
        drawStandardErrorsForDistribution(code, box, transform, coefficient, standardError, df, hypothesis, style,
                                          context);
        context->restoreGState();
    }
    // The callers above pass false: drawOutcome draws the density axis itself, once, with the
    // transform shared by all the curves.
    if (yAxis)
        ds_draw_density_y_axis(code, endTickMark, peak, transform, style, context);
}

void DSCoefficientEstimatePainter::drawDistribution(int64_t code, const DSRect &box,
                                                    const DSAffineTransform &transform, double coefficient,
                                                    double standardError, double df, int hypothesis, DSStyle *style,
                                                    DSGraphicsContext *context)
{
    // An infinite or NaN figure would spoil the path's points, so nothing is drawn for it.
    if (!std::isfinite(coefficient) || !std::isfinite(standardError))
        return;
    const double beta = ds_beta(0.5, df / 2);
    const bool oddsRatios = isOddsRatioCode(code);
    auto fillCurve = [&](const char *colorKey) {
        if (const auto color = style->colorForKey(QString::fromLatin1(colorKey)))
            context->setFillColor(*color);
        addDistributionCurve(code, context, coefficient, standardError, df, beta);
        // A code that addDistributionCurve does not know leaves the path empty, and then there is
        // nothing to fill.
        if (!context->isPathEmpty())
            context->fillPath();
    };

    context->saveGState();
    // The transform comes before the clip because the box is in value units. The clip comes before
    // the fill so that the shadow is also cut off at the base line.
    context->concatCTM(transform);
    context->setShadow({-2, -3}, 6);
    context->clipToRect(ds_rect_make(box.minX(), 0, box.width(), box.maxY()));
    fillCurve("HypothesisFillColor");
    context->restoreGState();

    // The second pass paints the same curve again, limited to the part beyond the null value. It
    // starts from the restored state, so it has neither the shadow nor the first clip.
    context->saveGState();
    context->concatCTM(transform);
    if (oddsRatios)
        clipToOddsRatioHypothesis(hypothesis, box.maxX(), coefficient, context);
    else
        clipToHypothesis(hypothesis, box.maxX(), coefficient, context);
    fillCurve("HypothesisOuterFillColor");
    context->restoreGState();

    if (const auto line = style->lineStyleForKey(QStringLiteral("HypothesisCoefficientLine"))) {
        // On an odds-ratio axis the curve's highest point is at exp(coefficient), so the line
        // stands there.
        const double at = oddsRatios ? std::exp(coefficient) : coefficient;
        context->saveGState();
        ds_stroke_transformed_segment({at, 0}, {at, coefficientLineHeight(df)}, *line, context, transform);
        context->restoreGState();
    }
}

void DSCoefficientEstimatePainter::drawStandardErrorsForDistribution(int64_t code, const DSRect &box,
                                                                     const DSAffineTransform &transform,
                                                                     double coefficient, double standardError,
                                                                     double df, int, DSStyle *style,
                                                                     DSGraphicsContext *context)
{
    const auto line = style->lineStyleForKey(QStringLiteral("HypothesisStandardErrorLine"));
    if (!line || !std::isfinite(coefficient) || !std::isfinite(standardError))
        return;
    const bool oddsRatios = isOddsRatioCode(code);
    const double centre = oddsRatios ? std::exp(coefficient) : coefficient;
    // The standard error of exp(β) is taken as the standard error times exp(β). With β = 0.693 and
    // a standard error of 0.5 the centre is 2 and the step 1, giving lines at 3 and 1, 4 and 0,
    // and so on. They are evenly spaced although the curve is skewed.
    const double step = oddsRatios ? standardError * std::exp(coefficient) : standardError;
    context->saveGState();
    // The inner save limits the transform to building the path. The path outlasts the restore, so
    // it can clip, while the lines are later stroked without the transform, which would stretch
    // their width unequally.
    context->saveGState();
    context->concatCTM(transform);
    addDistributionCurve(code, context, coefficient, standardError, df, ds_beta(0.5, df / 2));
    context->restoreGState();
    // Without a curve there is nothing to clip to, and the lines would cross the whole picture.
    // The restore here balances the outer save.
    if (context->isPathEmpty()) {
        context->restoreGState();
        return;
    }
    context->clip();
    std::vector<DSPoint> segments;
    // Ten lines on both sides match the curve's reach of 9.95 standard errors. The centre is left
    // to the coefficient line.
    for (int i = 1; i <= 10; ++i)
        for (const double x : {centre + i * step, centre - i * step}) {
            segments.push_back(ds_point_apply({x, 0}, transform));
            segments.push_back(ds_point_apply({x, box.maxY()}, transform));
        }
    line->configureContext(context);
    context->strokeLineSegments(segments);
    context->restoreGState();
}

void DSCoefficientEstimatePainter::addDistributionCurve(int64_t code, DSGraphicsContext *context,
                                                        double coefficient, double standardError, double df,
                                                        double beta)
{
    // Compares the whole code, where peakForDistribution tests single bits: a code with a further
    // bit set has a peak but adds no curve. Callers find that out through isPathEmpty.
    switch (code) {
    case DSCoefficientDistributionT:
        addTDistributionCurveToContext(context, coefficient, standardError, df, beta);
        break;
    case DSCoefficientDistributionNormal:
        addNormalDistributionCurveToContext(context, coefficient, standardError);
        break;
    case DSCoefficientDistributionT | DSCoefficientDistributionOddsRatios:
        addLogTDistributionCurveToContext(context, coefficient, standardError, df, beta);
        break;
    case DSCoefficientDistributionNormal | DSCoefficientDistributionOddsRatios:
        addLogNormalDistributionCurveToContext(context, coefficient, standardError);
        break;
    default:
        break;
    }
}

void DSCoefficientEstimatePainter::addTDistributionCurveToContext(DSGraphicsContext *context, double coefficient,
                                                                  double standardError, double df, double beta)
{
    addCurve(context, coefficient, standardError, false, [&](double z) { return tHeight(z, df, beta); });
}

void DSCoefficientEstimatePainter::addNormalDistributionCurveToContext(DSGraphicsContext *context,
                                                                       double coefficient, double standardError)
{
    addCurve(context, coefficient, standardError, false, normalHeight);
}

void DSCoefficientEstimatePainter::addLogTDistributionCurveToContext(DSGraphicsContext *context, double coefficient,
                                                                     double standardError, double df, double beta)
{
    // Just the x values pass through exp; the heights stay those of the t density at z. They are
    // not divided by exp(x) as a true log-t density would be, so the peak keeps its height and
    // stands at exp(coefficient).
    addCurve(context, coefficient, standardError, true, [&](double z) { return tHeight(z, df, beta); });
}

void DSCoefficientEstimatePainter::addLogNormalDistributionCurveToContext(DSGraphicsContext *context,
                                                                          double coefficient, double standardError)
{
    addCurve(context, coefficient, standardError, true, normalHeight);
}

void DSCoefficientEstimatePainter::clipToHypothesis(int hypothesis, double max, double coefficient,
                                                    DSGraphicsContext *context)
{
    // The axis is symmetric, so its left end is -max. The mirror of 0 in the estimate is twice the
    // estimate.
    clipBeyondNull(hypothesis, -max, 0, 2 * coefficient, max, context);
}

void DSCoefficientEstimatePainter::clipToOddsRatioHypothesis(int hypothesis, double max, double coefficient,
                                                             DSGraphicsContext *context)
{
    // The reflection is made in coefficient units and then raised: for an odds ratio of 2 the null
    // 1 is mirrored to 4, not 3. The width max - 1 reaches from the null to the right end.
    clipBeyondNull(hypothesis, 0, 1, std::exp(2 * coefficient), max - 1, context);
}

bool DSCoefficientEstimatePainter::wantsToDrawOutcome(DSOutcomeVariable *, DSExplanatoryVariable *variable,
                                                      const DSEstimateList &estimates)
{
    if (estimates.size() != 1)
        return false;
    const DSRegressionEstimate *estimate = estimates.first();
    // An omitted constant is refused, but an omitted estimate of an included variable is accepted:
    // drawOutcome then shows the axis without a curve for it.
    return (estimate->is_constant && !estimate->is_omitted()) || (variable && variable->is_included());
}

QString DSCoefficientEstimatePainter::titleForOutcome(DSOutcomeVariable *outcome, DSExplanatoryVariable *,
                                                      const DSEstimateList &estimates)
{
    // value(0) gives null for an empty list, so no estimate means no title.
    const DSRegressionEstimate *estimate = estimates.value(0);
    if (!estimate || estimate->is_omitted())
        return {};
    if (estimate->is_constant)
        return QStringLiteral("Estimated constant (intercept term)");
    // Both texts go into one arg call, so a "%2" inside an estimate's name is not taken for the
    // second place.
    return QStringLiteral("%1 estimated %2").arg(estimate->name(), outcome->coefficientFigureName());
}

std::shared_ptr<const DSCoefficientPictureLegend>
DSCoefficientEstimatePainter::legendForOutcome(DSOutcomeVariable *outcome, DSExplanatoryVariable *variable,
                                               const DSEstimateList &estimates, DSStyle *style)
{
    const DSRegressionEstimate *estimate = estimates.value(0);
    if (!estimate || estimate->is_omitted())
        return nullptr;
    const qint64 set = outcome->active_coefficient_set();
    const double c = estimate->coefficientForCoefficientSet(set);
    const double se = estimate->standardErrorForCoefficientSet(set);
    // The test is made on the coefficient itself against 0, also when odds ratios are shown; exp
    // is applied later and just to the displayed value.
    const double z = c / se;
    const DSRegression *regression = outcome->temp_regression();
    const int64_t df = regression ? regression->df() : 0;
    // The constant comes without a variable and is tested two-sided, the same default that
    // drawOutcome uses for the filled tails, so p value and picture agree.
    const int hypothesis = variable ? int(variable->null_hypothesis()) : 0;
    const int64_t code = outcome->coefficientDistribution();
    const bool oddsRatios = outcome->displayOddsRatios();
    const bool t = code == (oddsRatios ? DSCoefficientDistributionT | DSCoefficientDistributionOddsRatios
                                       : DSCoefficientDistributionT);
    const double p = t ? ds_p_value_t(z, df, hypothesis) : ds_p_value_normal(z, hypothesis);
    // While the style is pushed, the coefficient formatter is replaced by the odds-ratio one, so
    // both the row's text and its measured width use it. The pop must follow on every way out, or
    // later drawings would keep the replacement.
    style->push();
    if (oddsRatios)
        style->setNumberFormatter(style->numberFormatterForKey(QStringLiteral("ModelOddsRatioFormatter")),
                                  QStringLiteral("ModelCoefficientFormatter"));
    // For odds ratios the first figure is exp(β), but the standard error and p stay those of β.
    auto legend = oddsRatios ? legendForCoefficient(std::exp(c), QStringLiteral("exp(β)"), se, p, style)
                             : legendForCoefficient(c, QStringLiteral("β"), se, p, style);
    style->pop();
    return legend;
}

void DSCoefficientEstimatePainter::drawOutcome(DSOutcomeVariable *outcome, DSExplanatoryVariable *variable,
                                               const DSEstimateList &estimates, DSStyle *style, const DSRect &bounds,
                                               DSGraphicsContext *context)
{
    const DSRegressionEstimate *selected = estimates.value(0);
    if (!selected || !outcome)
        return;
    const qint64 set = outcome->active_coefficient_set();
    const DSRegression *regression = outcome->temp_regression();
    const double df = regression ? double(regression->df()) : 0;
    const int64_t code = outcome->coefficientDistribution();
    const bool oddsRatios = outcome->displayOddsRatios();
    const int hypothesis = variable ? int(variable->null_hypothesis()) : 0;

    double xmin = k_infinity, xmax = -k_infinity, smallestStart = k_infinity, largestEnd = -k_infinity;
    double minSE = k_infinity;
    std::vector<Curve> others;
    // Widens the common range by one estimate and notes the smallest positive standard error,
    // which belongs to the tallest curve. Zero and NaN fail the test and cannot become the
    // minimum.
    auto take = [&](const DSRegressionEstimate *estimate) {
        const double c = estimate->coefficientForCoefficientSet(set);
        const double se = estimate->standardErrorForCoefficientSet(set);
        double start = 0, end = 0;
        axisEnds(oddsRatios, c, se, &start, &end);
        const double m = rangeMargin(start, end);
        xmin = std::min(xmin, start - m);
        xmax = std::max(xmax, end + m);
        smallestStart = std::min(smallestStart, start);
        largestEnd = std::max(largestEnd, end);
        if (se > 0)
            minSE = std::min(minSE, se);
        if (estimate != selected)
            others.push_back({c, se, estimate});
    };
    // All categories that are not omitted count, not just the selected one, so the axis stays put
    // when the selection moves from one of them to another.
    if (variable && variable->hasCategories()) {
        for (qint64 i = 0, n = variable->number_of_estimates(); i < n; ++i)
            if (const DSRegressionEstimate *estimate = variable->estimateAtIndex(i); estimate && !estimate->is_omitted())
                take(estimate);
    } else {
        take(selected);
        // Takes the standard error as it is, even 0. With take alone a 0 would leave minSE
        // infinite, and the method would return before drawing the axis.
        minSE = selected->standardErrorForCoefficientSet(set);
    }
    if (!std::isfinite(minSE))
        return;
    // A smaller standard error means a taller curve. Painting those first puts the lower, wider
    // curves in front, where they stay visible; equal ones keep the order of the categories.
    std::stable_sort(others.begin(), others.end(),
                     [](const Curve &a, const Curve &b) { return a.standardError < b.standardError; });

    const double peak = (code & DSCoefficientDistributionT) ? tPeak(df) : k_normal_peak;
    const double xrange = xmax - xmin, w = bounds.width();
    // A range of no width (an omitted estimate alone) has no value scale:
    // only the axis and its labels are drawn.
    const bool scaled = xrange > 0 && std::isfinite(xrange);
    // The 80 points are the 40 left free at the top and bottom, so the curve with the smallest
    // standard error just fills the space. With no range the division gives no usable scale, and
    // the transform is then not used.
    const DSAffineTransform transform{w / xrange, 0, 0, (bounds.height() - 80) / peak, -xmin * w / xrange,
                                      k_axis_height};
    if (scaled) {
        context->saveGState();
        if (const auto color = style->colorForKey(QStringLiteral("HypothesisNonSelectedCategoryColor")))
            context->setFillColor(*color);
        context->setShadow({-2, -3}, 6);
        context->concatCTM(transform);
        context->clipToRect(ds_rect_make(xmin, 0, xrange, peak));
        const double beta = ds_beta(0.5, df / 2);
        for (const Curve &curve : others) {
            if (!(curve.standardError > 0))
                continue;
            context->saveGState();
            // With a smallest standard error of 1, a curve with 2 is drawn at half height. The
            // save and restore around each curve keep these factors from multiplying up.
            context->scaleCTM(1, minSE / curve.standardError);
            addDistributionCurve(code, context, curve.coefficient, curve.standardError, df, beta);
            if (!context->isPathEmpty())
                context->fillPath();
            context->restoreGState();
        }
        context->restoreGState();
    }

    const double c = selected->coefficientForCoefficientSet(set);
    const double se = selected->standardErrorForCoefficientSet(set);
    if (selected->is_omitted() || !scaled) {
        // Here the axis is drawn without a curve for the selected estimate. The other categories,
        // if there is a scale, are already painted.
        const double labels[3] = {smallestStart, oddsRatios ? 1.0 : 0.0, largestEnd};
        if (oddsRatios) {
            drawXAxisWithBigMiddleTickMark(largestEnd == 2, style, bounds, context);
            drawAxisLabelsForOddsRatios(labels, style, bounds, context);
        } else {
            drawXAxisWithBigMiddleTickMark(true, style, bounds, context);
            drawAxisLabels(labels, style, bounds, context);
        }
    } else if (oddsRatios) {
        drawAxesAndLogDistribution(code, c, se, df, hypothesis, minSE / se, smallestStart, largestEnd, style, bounds,
                                   context);
    } else {
        // One end is enough: each coefficient axis runs from -e to e, so the smallest start is the
        // negative of the largest end. The selected curve comes after the others and lies over
        // them.
        drawAxesAndDistribution(code, c, se, df, hypothesis, minSE / se, largestEnd, style, bounds, context);
    }
    if (!scaled)
        return;
    ds_draw_density_y_axis(code, largestEnd, peak, transform, style, context);
    // The extra factor minSE turns drawn heights into densities per coefficient unit. A peak of
    // 0.4 with a standard error of 1 and minSE 0.5 is drawn at 0.2, and reads back as 0.4, which
    // is 0.4 / 1. An earlier return leaves the transform of the previous drawing in place.
    temp_transform = ds_affine_scale(transform, 1, minSE);
}

void DSCoefficientEstimatePainter::mouseDownAtPoint(DSPoint point, DSOutcomeVariable *outcome,
                                                    DSExplanatoryVariable *variable, const DSEstimateList &estimates)
{
    // A click can do no more than choose among categories, so it is ignored for the constant, for
    // a variable that is not included or has no categories, and while no coefficient set is
    // active.
    if (!outcome || !variable || !variable->is_included() || outcome->active_coefficient_set() == -1
        || !variable->hasCategories())
        return;
    const bool oddsRatios = outcome->displayOddsRatios();
    const DSPoint v = ds_click_in_values(point, temp_transform, oddsRatios);
    const qint64 set = outcome->active_coefficient_set();
    const DSRegression *regression = outcome->temp_regression();
    const double df = regression ? double(regression->df()) : 0;
    const int64_t code = outcome->coefficientDistribution();
    const DSRegressionEstimate *selected = estimates.value(0);
    // The selected curve lies in front, so a click on it must keep the selection even where
    // another curve passes behind. An omitted selection has no curve and cannot catch the click.
    if (selected && !selected->is_omitted()
        && ds_point_under_density(v, code, df, selected->coefficientForCoefficientSet(set),
                                  selected->standardErrorForCoefficientSet(set)))
        return;
    variable->setActive_estimate(ds_estimate_under_click(v, variable, set, code, df));
}
