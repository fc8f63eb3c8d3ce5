/*
 * Turns a column's Kaplan-Meier steps into a two-panel picture, a sentence about the median and a
 * table of rows. drawColumn first settles the axis from the zoom mask, then fetches the steps for
 * the row mask, and draws the curve, its censored tail, the title sentence and the band in that
 * order. Curve and band both become step polylines that go through drawOnColumnAxis, which picks
 * the numeric or the time drawPoints by column type. Drawing choices travel through the style:
 * values are pushed under agreed keys, read further down, and popped again, so each push needs its
 * pop. The table rows use the same band formula as the picture but clamp the results to 0 to 1.
 */
#include "charts/DSStatSurvivalCurvePainter.h"

#include "charts/DSCDFDrawing.h"
#include "charts/DSStatHistogramPainter.h"
#include "charts/DSStatTimelinePainter.h"
#include "charts/DSStyle.h"
#include "model/DSDate.h"
#include "model/DSDurationFormatter.h"
#include "model/DSNumericColumn.h"
#include "model/DSTable.h"
#include "model/DSTimeColumn.h"
#include "model/ds_time_units.h"
#include "model/util/ds_labels.h"
#include "model/util/ds_text_drawing.h"
#include "platform/graphics/DSGraphicsContext.h"
#include "platform/sterna/sterna.h"

#include <algorithm>

namespace {

// Style keys shared between callers and the drawing: drawSurvivalBands overrides the fill before
// the basic drawPoints reads it, and the extension puts its own line under the stroke key.
const QString kSurvivalFill = QStringLiteral("SurvivorshipFillColor");
const QString kSurvivalStroke = QStringLiteral("SurvivorshipStrokeLine");
const QString kSurvivalValueFormatter = QStringLiteral("HistogramValueFormatter");

// Levels 0 to 1 fill the bounds' height; [min, max] their width.
DSAffineTransform axisTransform(const DSRect &bounds, double min, double max)
{
    return DSCDFDrawing::levelTransform(bounds, min, max);
}

// Draws the polyline on the column's axis: value labels for numbers (the
// column's display format, leads from the top), lined labels from minutes
// up for times; nothing for other columns.
void drawOnColumnAxis(const std::vector<DSPoint> &points, double min, double max, ds_decimal_s resolution,
                      DSColumn *column, DSStyle *style, const DSRect &bounds, DSGraphicsContext *context)
{
    // The type of the fifth argument selects the drawPoints overload: a ds_decimal_s leads to
    // value labels, an integer time unit to time labels. The resolution is therefore ignored for
    // time columns, for which axisRange sets it to zero.
    if (auto *numbers = ds_object_cast<DSNumericColumn>(column)) {
        // The local owns the formatter past the pop below, so the raw pointer handed to the style
        // is valid during the whole drawing.
        const std::unique_ptr<DSDurationFormatter> display = numbers->NSNumberFormatter();
        style->push();
        style->setNumberFormatter(display.get(), kSurvivalValueFormatter);
        style->setBoolValue(true, QStringLiteral("HistogramLeadFromTop"));
        DSStatSurvivalCurvePainter::drawPoints(points.data(), int64_t(points.size()), min, max, resolution,
                                               numbers->resolutionScheme(), style, bounds, context);
        style->pop();
    } else if (auto *times = ds_object_cast<DSTimeColumn>(column)) {
        DSStatSurvivalCurvePainter::drawPoints(points.data(), int64_t(points.size()), min, max, ds_time_unit_minute,
                                               times->relativeTimeUnit(), style, bounds, context);
    }
}

} // namespace

// Each step adds two points at the same time, the old level and then the new one, which gives the
// vertical drop. Times 2 and 5 with levels 0.8 and 0.4, min 0 and start 1 give (0, 1), (2, 1), (2,
// 0.8), (5, 0.8), (5, 0.4). With a count of 0 only the starting point remains.
std::vector<DSPoint> DSStatSurvivalCurvePainter::stepPolyline(const double *times, int64_t count, double min,
                                                              double start, const std::function<double(int64_t)> &level)
{
    std::vector<DSPoint> points;
    points.reserve(size_t(2 * count + 1));
    points.push_back({min, start});
    double previous = start;
    for (int64_t i = 0; i < count; ++i) {
        points.push_back({times[i], previous});
        previous = level(i);
        points.push_back({times[i], previous});
    }
    return points;
}

double DSStatSurvivalCurvePainter::bandWidth(const ds_survival_s &step, int64_t riskCount, double k)
{
    return (step.hazard_variance * double(riskCount) + 1) * k;
}

QVariant DSStatSurvivalCurvePainter::infoTime(DSColumn *column, double time)
{
    auto *timeColumn = ds_object_cast<DSTimeColumn>(column);
    if (!timeColumn)
        return time;
    // A time of day has no date of its own, so its seconds count from midnight; other times count
    // from the reference date.
    return QVariant::fromValue(timeColumn->isTimeOfDay() ? DSDate::dateWithTimeIntervalSinceMidnight(time, 0)
                                                         : DSDate::dateWithTimeIntervalSinceReferenceDate(time, 0));
}

// Takes the significance, not the confidence level: callers pass 1 - confidenceLevel, so a level
// of 0.95 arrives as 0.05.
double DSStatSurvivalCurvePainter::bandCriticalValue(int64_t riskCount, double significance)
{
    return ds_critical_value_kolmogorov_smirnov(significance, riskCount);
}

void DSStatSurvivalCurvePainter::drawSurvivalCurve(const ds_survival_s *steps, const double *times, int64_t count,
                                                   double min, double max, ds_decimal_s resolution, DSColumn *column,
                                                   DSStyle *style, const DSRect &bounds, DSGraphicsContext *context)
{
    // The curve starts at level 1 on the left edge of the axis, since nothing has been lost before
    // the first step.
    const std::vector<DSPoint> points =
        stepPolyline(times, count, min, 1, [steps](int64_t i) { return steps[i].survival; });
    drawOnColumnAxis(points, min, max, resolution, column, style, bounds, context);
}

// Draws two filled curves over each other: the upper bound in the light colour first, then the
// lower bound in the normal fill on top, so the light colour stays visible only between them.
// Reversing the order would cover the solid area.
void DSStatSurvivalCurvePainter::drawSurvivalBands(const ds_survival_s *steps, const double *times, int64_t count,
                                                   double min, double max, ds_decimal_s resolution,
                                                   double significance, DSColumn *column, DSStyle *style,
                                                   const DSRect &bounds, DSGraphicsContext *context)
{
    // Must come before steps[0] is read below.
    if (count < 1)
        return;
    // The number at risk at the first step scales the whole band; the later steps' own at_risk
    // values are not used.
    const int64_t risk = steps[0].at_risk;
    const double k = bandCriticalValue(risk, significance);
    const std::vector<DSPoint> upper = stepPolyline(times, count, min, 1, [&](int64_t i) {
        return (1 + bandWidth(steps[i], risk, k)) * steps[i].survival;
    });
    // Starts at 1 - k because that is the lower bound for survival 1 and variance 0: (1 - (0 * R +
    // 1) * k) * 1. The upper bound would start at 1 + k by the same formula, so it is started at 1
    // instead.
    const std::vector<DSPoint> lower = stepPolyline(times, count, min, 1 - k, [&](int64_t i) {
        return (1 - bandWidth(steps[i], risk, k)) * steps[i].survival;
    });
    // Two nested scopes: the missing outline holds for both bounds, while the light fill and the
    // removed text styles hold for the upper bound only.
    style->push();
    style->setLineStyle(nullptr, kSurvivalStroke);
    style->push();
    style->setColor(style->colorForKey(QStringLiteral("SurvivorshipUncertainFillColor")), kSurvivalFill);
    // drawPoints lays out axis labels only when it finds a text style, so clearing these keys
    // keeps the labels from being drawn twice, once for each bound.
    for (const char *key : {"HistogramValueTextStyle", "TimelineValueTextStyle", "SurvivorshipLevelTextStyle"})
        style->setTextStyle(nullptr, QString::fromLatin1(key));
    drawOnColumnAxis(upper, min, max, resolution, column, style, bounds, context);
    style->pop();
    drawOnColumnAxis(lower, min, max, resolution, column, style, bounds, context);
    style->pop();
}

// Joins the first and last step with one straight line and ignores those between. With 10 steps of
// which 7 run up to the last event, drawColumn passes the arrays from index 6 with a count of 4,
// so the line runs from index 6 to index 9 and starts where the solid curve ends.
void DSStatSurvivalCurvePainter::drawSurvivalExtension(const ds_survival_s *steps, const double *times, int64_t count,
                                                       double min, double max, DSStyle *style, const DSRect &bounds,
                                                       DSGraphicsContext *context)
{
    if (count < 2)
        return;
    const DSPoint line[2] = {{times[0], steps[0].survival}, {times[count - 1], steps[count - 1].survival}};
    style->push();
    // strokeCDFLine gets no line style of its own, only the style object, so the extension's line
    // is put under the stroke key for this one call.
    style->setLineStyle(style->lineStyleForKey(QStringLiteral("SurvivorshipExtendLine")), kSurvivalStroke);
    context->saveGState();
    DSCDFDrawing::strokeCDFLine(line, 2, axisTransform(bounds, min, max), style, context);
    context->restoreGState();
    style->pop();
}

void DSStatSurvivalCurvePainter::drawPoints(const DSPoint *points, int64_t count, double min, double max,
                                            DSStyle *style, const DSRect &bounds, DSGraphicsContext *context)
{
    DSCDFDrawing::drawCDF(points, count, min, max, style->colorForKey(kSurvivalFill), style, bounds, context);
}

void DSStatSurvivalCurvePainter::drawPoints(const DSPoint *points, int64_t count, double min, double max,
                                            ds_decimal_s resolution, int scheme, DSStyle *style, const DSRect &bounds,
                                            DSGraphicsContext *context)
{
    // The curve goes first so that the labels are painted over its fill, not under it.
    drawPoints(points, count, min, max, style, bounds, context);
    if (style->textStyleForKey(QStringLiteral("HistogramValueTextStyle")))
        DSStatHistogramPainter::layoutAndDrawHistogramLabels(min, max, axisTransform(bounds, min, max), style,
                                                             resolution, scheme, context);
}

void DSStatSurvivalCurvePainter::drawPoints(const DSPoint *points, int64_t count, double fromTime, double toTime,
                                            int64_t unit, int64_t relativeTo, DSStyle *style, const DSRect &bounds,
                                            DSGraphicsContext *context)
{
    drawPoints(points, count, fromTime, toTime, style, bounds, context);
    if (style->textStyleForKey(QStringLiteral("TimelineValueTextStyle")))
        DSStatTimelinePainter::layoutAndDrawTimelineLabelsWithLines(
            fromTime, toTime, axisTransform(bounds, fromTime, toTime), unit, relativeTo, style, context);
}

double DSStatSurvivalCurvePainter::medianForSurvivalFunction(const ds_survival_s *steps, const double *times,
                                                             int64_t count)
{
    // The confidence level concerns the interval's bounds, which are dropped here, so the fixed
    // 0.95 does not depend on the table's level.
    return ds_survival_median(steps, times, count, 0.95).median;
}

double DSStatSurvivalCurvePainter::lowerMedianForSurvivalFunction(const ds_survival_s *steps, const double *times,
                                                                  int64_t count, int64_t, double significance)
{
    // ds_survival_median expects a confidence level, so the significance is turned round: 0.05
    // becomes 0.95.
    return ds_survival_median(steps, times, count, 1 - significance).lower;
}

double DSStatSurvivalCurvePainter::upperMedianForSurvivalFunction(const ds_survival_s *steps, const double *times,
                                                                  int64_t count, int64_t, double significance)
{
    return ds_survival_median(steps, times, count, 1 - significance).upper;
}

namespace {

// A null string means there is nothing to show, either because the time is NaN or because the
// column is neither numeric nor a time column. secondaryTitleForColumn relies on this to choose
// its wording.
QString medianText(DSColumn *column, double time)
{
    if (std::isnan(time))
        return {};
    if (auto *numbers = ds_object_cast<DSNumericColumn>(column)) {
        const std::unique_ptr<DSDurationFormatter> display = numbers->NSNumberFormatter();
        return ds_format_number(display.get(), time);
    }
    if (auto *times = ds_object_cast<DSTimeColumn>(column))
        return ds_format_time(times->formatterForTimeUnit(ds_time_unit_day).get(), time);
    return {};
}

// "lo — hi", one value when they meet; a bound that is not reached (its
// curve stays above one half) says so. Null when neither is reached.
QString intervalText(DSColumn *column, const ds_survival_median_s &median)
{
    if (std::isnan(median.lower) && std::isnan(median.upper))
        return {};
    // NaN never equals anything, so a single unreached bound falls through to the two-part text:
    // lower 12 and upper NaN give "12 — not reached".
    if (median.lower == median.upper)
        return medianText(column, median.lower);
    const auto bound = [column](double time) {
        return std::isnan(time) ? QStringLiteral("not reached") : medianText(column, time);
    };
    return QStringLiteral("%1 — %2").arg(bound(median.lower), bound(median.upper));
}

} // namespace

QString DSStatSurvivalCurvePainter::medianValueStringForColumn(DSColumn *column, const ds_survival_s *steps,
                                                               const double *times, int64_t count)
{
    return medianText(column, medianForSurvivalFunction(steps, times, count));
}

QString DSStatSurvivalCurvePainter::medianRangeStringForColumn(DSColumn *column, const ds_survival_s *steps,
                                                               const double *times, int64_t count, int64_t)
{
    return intervalText(column, ds_survival_median(steps, times, count, confidenceLevel(column)));
}

QString DSStatSurvivalCurvePainter::secondaryTitleForColumn(DSColumn *column, const ds_survival_s *steps,
                                                            const double *times, int64_t count, int64_t)
{
    const double level = confidenceLevel(column);
    const ds_survival_median_s median = ds_survival_median(steps, times, count, level);
    // A curve that stays above one half may still have a bound that falls
    // below it: its range is then the median's information, as survfit's
    // lower limit beside its NA median.
    const QString value = std::isnan(median.median) ? QStringLiteral("not reached") : medianText(column, median.median);
    const QString interval = intervalText(column, median);
    // Three wordings. No displayable value, or neither median nor interval reached, gives the
    // plain band title; a median whose bounds are both unreached gives the median alone; otherwise
    // the interval is added. The level is printed with up to four significant digits, so 0.95
    // shows as 95 and 0.999 as 99.9.
    QString title;
    if (value.isNull() || (std::isnan(median.median) && interval.isNull()))
        title = QStringLiteral("Confidence bands");
    else if (interval.isNull())
        title = QStringLiteral("Estimated median = %1").arg(value);
    else
        title = QStringLiteral("Estimated median = %1 (%2% CI %3)").arg(value, QString::number(level * 100, 'g', 4), interval);
    // Rows whose weights count 0 are left out of the curve: say so.
    DSTable *table = column ? column->table() : nullptr;
    const QString note = table ? table->notWholeWeightsNote() : QString();
    // Both texts go into one arg call, which substitutes them in a single pass, so percent signs
    // inside the title are not taken for place markers.
    return note.isNull() ? title : QStringLiteral("%1. %2").arg(title, note);
}

bool DSStatSurvivalCurvePainter::willDrawColumn(DSColumn *column)
{
    return linkAcceptsColumn(Link::SurvivalCurve, column);
}

QString DSStatSurvivalCurvePainter::distributionStringForColumn(DSColumn *column)
{
    return QStringLiteral("Survival function for %1").arg(column->longName());
}

bool DSStatSurvivalCurvePainter::axisRange(DSColumn *column, const uint8_t *zoom, qint64 zoomLength, double *min,
                                           double *max, ds_decimal_s *resolution)
{
    if (auto *numbers = ds_object_cast<DSNumericColumn>(column)) {
        const ds_stats_s range = numbers->calculateStatsWithMask(zoom, zoomLength, ds_stats_extremes);
        *min = range.min;
        *max = range.max;
        // Works in place: min and max must already hold the column's extremes, and come back
        // widened to the grid.
        ds_nice_resolution(5, 7, unsigned(numbers->resolutionScheme()), min, max, resolution);
        return true;
    }
    if (auto *times = ds_object_cast<DSTimeColumn>(column)) {
        const ds_time_stats_s range = times->calculateStatsForMask(zoom, zoomLength, ds_stats_extremes);
        *min = range.min_start;
        *max = range.max_end;
        *resolution = {0, 0, 0};
        return true;
    }
    return false;
}

void DSStatSurvivalCurvePainter::drawColumn(DSColumn *column, const std::shared_ptr<DSColumnCategory> &,
                                            const uint8_t *include, qint64 includeLength, const uint8_t *zoom,
                                            qint64 zoomLength, DSStyle *style, const DSRect &, const DSRect &bounds,
                                            bool, DSGraphicsContext *context)
{
    if (!column || !style)
        return;
    const double x = bounds.minX(), y = bounds.minY(), w = bounds.width(), h = bounds.height();
    // Takes the bottom edge of a half-height strip and returns the plot area within it. The shift
    // after the inset moves free space from the top to the bottom and from the left to the right:
    // the margins become 22 above, 50 below, 44 left and 56 right.
    const auto panel = [&](double bottom) {
        DSRect r = ds_rect_make(x, bottom, w, h / 2).insetBy(50, 36);
        r.origin.x -= 6;
        r.origin.y += 14;
        return r;
    };
    DSRect upper = panel(y + h / 2);
    const DSRect lower = panel(y);
    const double significance = 1 - confidenceLevel(column);

    // The axis follows the zoom mask while the steps below follow the row mask. The members are
    // set before the steps are checked, so they change even when no curve is drawn afterwards.
    if (!axisRange(column, zoom, zoomLength, &m_min, &m_max, &m_resolution))
        return;

    const ds_survival_s *steps = nullptr;
    const double *times = nullptr;
    qint64 events = 0;
    // Returns the number of all steps; events receives how many of them run up to the last event,
    // and the rest are censored times after it.
    const qint64 n = column->getSurvivalFunction(&steps, &times, &events, include, includeLength);
    // The count is tested first, so steps[0] is read only when a step exists. Leaving here, before
    // the push, keeps the style stack balanced.
    if (n <= 0 || events <= 0 || steps[0].at_risk <= 0)
        return;
    const int64_t risk = steps[0].at_risk;

    style->push();
    // The curve's level labels ("100%" at its top) stand at the picture's
    // left, where the view's title starts: the panel's top comes down until
    // they clear the title's lines.
    const double labelsRise = DSCDFDrawing::notchLabelsTop(style, upper) - upper.maxY();
    // labelsRise is how far the labels stand above the panel's top, so this is the highest top
    // that still leaves a gap of 2 under the title. A title bottom of 470 and a rise of 6 give
    // 462; a panel from 300 to 478 then shrinks to a height of 162. The bottom edge stays put, and
    // the height stops at 0.
    const double clearOfTitle = titleBottom(style, bounds) - 2 - labelsRise;
    if (upper.maxY() > clearOfTitle)
        upper.size.height = std::max(0.0, clearOfTitle - upper.minY());
    // Tested after the panel may have been lowered, so the final height decides. The counts stay
    // in force for the band panel too, as it is drawn before the pop.
    if (upper.height() > 120) {
        style->setIntegerValue(4, QStringLiteral("SurvivorshipGridLineCount"));
        style->setIntegerValue(4, QStringLiteral("SurvivorshipGridLabelCount"));
    }
    drawSurvivalCurve(steps, times, events, m_min, m_max, m_resolution, column, style, upper, context);
    // Censored times after the last event continue the curve, dashed.
    if (events < n)
        drawSurvivalExtension(steps + events - 1, times + events - 1, n - events + 1, m_min, m_max, style, upper,
                              context);
    if (const auto title = style->textStyleForKey(QStringLiteral("SummaryTitleTextStyle"))) {
        // The sentence sits over the bands' panel, its descenders clear of
        // the "100%" at the panel's top left.
        const double clear = DSCDFDrawing::notchLabelsTop(style, lower) + title->font().descent() + 2;
        // The usual baseline lies 16 below the middle of the picture; it moves up only when the
        // lower panel's labels come too close. With y = 0 and h = 500 that is 234, but labels
        // reaching 232 and a descent of 4 raise it to 238.
        ds_draw_text_line(secondaryTitleForColumn(column, steps, times, events, risk), DSTextAlignLeft, title->font(),
                          &title->color(), context, x + 10, std::max(y + h / 2 - 16, clear), ds_affine_identity());
    }
    drawSurvivalBands(steps, times, events, m_min, m_max, m_resolution, significance, column, style, lower, context);
    style->pop();
}

QList<QVariantList> DSStatSurvivalCurvePainter::infoForColumn(DSColumn *column, const uint8_t *include,
                                                              qint64 includeLength)
{
    const ds_survival_s *steps = nullptr;
    const double *times = nullptr;
    qint64 events = 0;
    const qint64 n = column->getSurvivalFunction(&steps, &times, &events, include, includeLength);
    if (n <= 0 || events <= 0 || steps[0].at_risk <= 0)
        return {};
    const int64_t risk = steps[0].at_risk;
    const double k = bandCriticalValue(risk, 1 - confidenceLevel(column));
    QList<QVariantList> rows{{column->name(), QStringLiteral("cumulative hazard"), QStringLiteral("survival"),
                              QStringLiteral("lower survival"), QStringLiteral("upper survival")}};
    // Stops at the last event, so the censored times drawn as the dashed tail get no rows.
    for (qint64 i = 0; i < events; ++i) {
        const double g = bandWidth(steps[i], risk, k);
        // The raw bounds can leave the range of a probability: g = 1.2 at survival 0.5 gives -0.1
        // and 1.1, which are reported as 0 and 1.
        rows.append({infoTime(column, times[i]), steps[i].cumulative_hazard, steps[i].survival, std::max(0.0, (1 - g) * steps[i].survival),
                     std::min(1.0, (1 + g) * steps[i].survival)});
    }
    return rows;
}

QList<QVariantList> DSStatSurvivalCurvePainter::infoForColumn(DSColumn *column,
                                                              const std::shared_ptr<DSColumnCategory> &,
                                                              const uint8_t *include, qint64 includeLength,
                                                              const uint8_t *, qint64)
{
    // Category and zoom are ignored: zooming changes the picture's axis but not the rows.
    return infoForColumn(column, include, includeLength);
}
