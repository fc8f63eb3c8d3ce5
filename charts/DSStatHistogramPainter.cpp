#include "charts/DSStatHistogramPainter.h"

#include "charts/DSAxisLabelFormatter.h"
#include "charts/DSCoefficientEstimatePainter.h"
#include "charts/DSStyle.h"
#include "charts/ds_one_variable_drawing.h"
#include "model/DSDurationFormatter.h"
#include "model/DSNumericColumn.h"
#include "model/util/ds_labels.h"
#include "regression/DSRegression.h"
#include "model/util/ds_text_drawing.h"
#include "platform/graphics/DSGraphicsContext.h"
#include "platform/sterna/sterna.h"

#include <algorithm>
#include <cmath>

namespace {

// The narrowest a mean's interval is drawn on a scale of its own, in
// points: its two bound labels stand apart.
constexpr double k_narrowestInterval = 6;
// The narrowest a mean's interval is shaded on a shared axis, in points:
// narrower, it would vanish between two pixels.
constexpr double k_narrowestMark = 2;
const QString kHistogramValueFormatter = QStringLiteral("HistogramValueFormatter");
const QString kHistogramValueTextStyle = QStringLiteral("HistogramValueTextStyle");

// A fresh display formatter of the column with the fraction digits of the
// style's formatter under `key` (the column's own digits without one).
std::unique_ptr<DSDurationFormatter> displayFormatterWithDigitsOf(DSColumn *column, DSStyle *style,
                                                                  const QString &key)
{
    std::unique_ptr<DSDurationFormatter> formatter = column->NSNumberFormatter();
    if (const DSPlatformNumberFormatter *digits = style->numberFormatterForKey(key)) {
        formatter->setMinimumFractionDigits(digits->minimumFractionDigits());
        formatter->setMaximumFractionDigits(digits->maximumFractionDigits());
    }
    return formatter;
}

} // namespace

std::vector<DSStatHistogramPainter::Bin> DSStatHistogramPainter::binRecords(const QVariantList &bins)
{
    std::vector<Bin> records;
    records.reserve(size_t(bins.size()));
    for (const QVariant &bin : bins) {
        const QVariantMap map = bin.toMap();
        records.push_back({map.value(QStringLiteral("lower")).toDouble(), map.value(QStringLiteral("upper")).toDouble(),
                           map.value(QStringLiteral("count")).toDouble(),
                           map.value(QStringLiteral("index")).toLongLong()});
    }
    return records;
}

void DSStatHistogramPainter::drawHistogram(const QVariantList &bins, ds_decimal_s resolution, int scheme,
                                           double maxHeight, DSStyle *style, const DSRect &bounds,
                                           DSGraphicsContext *context)
{
    const std::vector<Bin> records = binRecords(bins);
    if (records.empty())
        return;
    double maxCount = 0;
    for (const Bin &bin : records)
        maxCount = std::max(maxCount, bin.count);
    const double n = double(records.size());
    const double lower = records.front().lower, upper = records.back().upper;
    // (value, density) to the view: a bar of maxCount is maxHeight high.
    const double a = bounds.width() / (upper - lower);
    const DSAffineTransform transform{a, 0, 0, maxHeight * ((upper - lower) / n) / maxCount,
                                      bounds.minX() - lower * a, bounds.minY()};

    ds_stroke_style_segment(style, QStringLiteral("HistogramAxisLine"), {bounds.minX(), bounds.minY()},
                  {bounds.maxX(), bounds.minY()}, context);
    context->setTextMatrix(ds_affine_identity());
    context->setTextPosition(0, 0);
    context->saveGState();
    if (const auto fill = style->colorForKey(QStringLiteral("HistogramFillColor")))
        context->setFillColor(*fill);
    // Bars sit in equal slots by position, whatever the bins' edges.
    const double slot = bounds.width() / n;
    const double barWidth = std::max(slot - 4, 0.75 * slot);
    for (size_t i = 0; i < records.size(); ++i) {
        if (records[i].count == 0)
            continue;
        context->fillRect(ds_rect_make(bounds.minX() + (double(i) + 0.5) * slot - barWidth / 2, bounds.minY(),
                                       barWidth, records[i].count * maxHeight / maxCount));
    }
    context->restoreGState();

    if (style->textStyleForKey(QStringLiteral("HistogramCountTextStyle")))
        drawHistogramTopLabels(bins, transform, style, context);
    if (style->textStyleForKey(kHistogramValueTextStyle))
        layoutAndDrawHistogramLabels(lower, upper, transform, style, resolution, scheme, context);
}

void DSStatHistogramPainter::drawHistogramTopLabels(const QVariantList &bins, const DSAffineTransform &transform,
                                                    DSStyle *style, DSGraphicsContext *context)
{
    const auto textStyle = style->textStyleForKey(QStringLiteral("HistogramCountTextStyle"));
    if (!textStyle)
        return;
    const DSPlatformNumberFormatter *formatter = style->numberFormatterForKey(QStringLiteral("HistogramCountFormatter"));
    const std::vector<Bin> records = binRecords(bins);
    std::vector<size_t> order(records.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t l, size_t r) { return records[l].count > records[r].count; });

    const auto barTop = [&](const Bin &bin) {
        return ds_point_apply({bin.upper, bin.count / (bin.upper - bin.lower)}, transform).y;
    };
    std::vector<DSRect> placed;
    for (const size_t i : order) {
        const Bin &bin = records[i];
        const int64_t count = int64_t(bin.count);
        if (count == 0)
            continue;
        DSPoint anchor = ds_point_apply({(bin.lower + bin.upper) / 2, bin.count / (bin.upper - bin.lower)}, transform);
        anchor.y += 4;
        const QString text = ds_formatted_number(formatter, double(count));
        const DSRect label = ds_text_rect(text, textStyle->font(), DSTextAlignCenter, anchor.x, anchor.y).insetBy(-2, -2);

        bool free = true;
        for (auto it = placed.rbegin(); free && it != placed.rend(); ++it) {
            if (it->minY() > label.maxY())
                break;
            free = ds_rect_intersection(*it, label).isNull();
        }
        // The neighbours by position: bars to the right whose top reaches
        // into the label, bars to the left that the label meets.
        for (size_t k = i + 1; free && k < records.size(); ++k) {
            if (ds_point_apply({records[k].lower, 0}, transform).x > label.maxX())
                break;
            free = !(barTop(records[k]) > label.minY());
        }
        for (size_t k = i; free && k-- > 0;) {
            const Bin &left = records[k];
            const DSRect bar = ds_rect_apply(
                ds_rect_make(left.lower, 0, left.upper - left.lower, left.count / (left.upper - left.lower)),
                transform);
            if (bar.maxX() < label.minX())
                break;
            free = ds_rect_intersection(bar, label).isNull();
        }
        if (!free)
            continue;
        ds_draw_styled_text(text, DSTextAlignCenter, *textStyle, anchor.x, anchor.y, context);
        placed.push_back(label);
    }
}

bool DSStatHistogramPainter::layoutAndDrawHistogramLabels(double from, double to, const DSAffineTransform &transform,
                                                          DSStyle *style, ds_decimal_s resolution, int scheme,
                                                          DSGraphicsContext *context)
{
    if (!ds_resolution_allowed(unsigned(scheme), resolution))
        return false;
    const DSPlatformNumberFormatter *source = style->numberFormatterForKey(kHistogramValueFormatter);
    std::unique_ptr<DSPlatformNumberFormatter> working =
        source ? source->clone() : std::make_unique<DSPlatformNumberFormatter>();
    // A decimal axis writes only the decimals its step needs ("0.5", not the
    // column's "0.500000"); other styles (durations, percentages) keep the
    // column's least.
    const int sourceDigits =
        working->numberStyle() == DSPlatformNumberFormatter::DecimalStyle ? 0 : working->minimumFractionDigits();

    const double scale = transform.a;
    // No step fits a scale of 0 or less (a picture narrower than its
    // margins): the search would never end, so such an axis has no labels.
    if (scale > 0 && std::isfinite(scale)) {
        const bool fromTwo = resolution.mantissa == 2;
        bool fourTaken = false;
        // Each step at least doubles the last, so a few hundred steps cover
        // every double; a ladder that stops growing stops the search too.
        for (int steps = 0; steps < 2200; ++steps) {
            const double step = ds_resolution_size(unsigned(scheme), resolution);
            working->setMinimumFractionDigits(sourceDigits);
            working->accommodateExponent(int(resolution.exponent));
            const DSAxisLabelFormatter labels(*working, from, to, step);
            if (layoutHistogramLabels(from, to, step, scale, labels, style)) {
                drawHistogramLabels(from, to, step, transform, labels, style, context);
                break;
            }
            ds_decimal_s coarser = ds_resolution_coarser(unsigned(scheme), resolution);
            // From a step of 2 the labels stay on the bins' grid: 2, 4, 10, 20, ...
            if (fromTwo && !fourTaken && coarser.mantissa > 2) {
                coarser.mantissa = 4;
                fourTaken = true;
            }
            if (coarser == resolution || !(ds_resolution_size(unsigned(scheme), coarser) > step))
                break;
            resolution = coarser;
        }
    }
    return true;
}

bool DSStatHistogramPainter::layoutHistogramLabels(double from, double to, double step, double scale,
                                                   const DSAxisLabelFormatter &labels, DSStyle *style)
{
    const auto textStyle = style->textStyleForKey(kHistogramValueTextStyle);
    if (!textStyle || !(step > 0) || !(scale > 0))
        return false;
    const double room = scale * step;
    for (int64_t i = 0;; ++i) {
        const double v = DSAxisLabelFormatter::tickValue(from, i, step);
        if (!(v < to))
            return true;
        // A step too small to move from `from` would never end.
        if (i > 0 && v == from + double(i - 1) * step)
            return false;
        if (ds_text_width(labels.stringFromTick(v), textStyle->font()) + 8 > room)
            return false;
    }
}

void DSStatHistogramPainter::drawHistogramLabels(double from, double to, double step,
                                                 const DSAffineTransform &transform,
                                                 const DSAxisLabelFormatter &labels, DSStyle *style,
                                                 DSGraphicsContext *context)
{
    const auto textStyle = style->textStyleForKey(kHistogramValueTextStyle);
    if (!textStyle || !(step > 0))
        return;
    const bool fromTop = style->boolValueForKey(QStringLiteral("HistogramLeadFromTop"));
    const double first = std::ceil(from / step) * step, last = std::floor(to / step) * step;
    const double end = ds_point_apply({to, 0}, transform).x;
    const int64_t count = int64_t(std::llround((last - first) / step));
    for (int64_t i = 0; i <= count; ++i) {
        const double v = DSAxisLabelFormatter::tickValue(first, i, step);
        const DSPoint at = ds_point_apply({v, 0}, transform);
        ds_stroke_style_segment(style, QStringLiteral("HistogramLeadLine"), at, {at.x, at.y + (fromTop ? -12 : 12)}, context);
        const QString text = labels.stringFromTick(v);
        if (at.x + ds_text_width(text, textStyle->font()) > end)
            break;
        ds_draw_styled_text(text, DSTextAlignLeft, *textStyle, at.x + 4, fromTop ? at.y - 12 : at.y + 4, context);
    }
}

void DSStatHistogramPainter::drawPoints(const QVariantList &bins, double min, double max, DSStyle *style,
                                        const DSRect &bounds, DSGraphicsContext *context)
{
    const double y = bounds.midY();
    context->saveGState();
    if (const auto color = style->colorForKey(QStringLiteral("PointsColor")))
        context->setFillColor(*color);
    const double r0 = style->doubleValueForKey(QStringLiteral("PointsDefaultRadius"));
    if (min == max) {
        context->fillEllipseInRect(ds_rect_make(bounds.maxX() - 8, y - 8, 16, 16));
    } else {
        const std::vector<Bin> records = binRecords(bins);
        double cmin = INFINITY, cmax = 0;
        for (const Bin &bin : records)
            if (bin.count > 0) {
                cmin = std::min(cmin, bin.count);
                cmax = std::max(cmax, bin.count);
            }
        const double ratio = cmax / cmin, g = std::sqrt(cmin * cmax);
        for (const Bin &bin : records) {
            if (!(bin.count > 0))
                continue;
            const double x = bounds.minX() + ((bin.lower + bin.upper) / 2 - min) * bounds.width() / (max - min);
            const double radius = ratio < 16 ? r0 * std::sqrt(bin.count / g) : r0 * 2 * std::sqrt(bin.count / cmax);
            const DSRect box = ds_rect_make(x - radius, y - radius, 2 * radius, 2 * radius);
            if (radius <= 0.5)
                context->fillRect(box);
            else
                context->fillEllipseInRect(box);
        }
    }
    context->restoreGState();
    ds_stroke_style_segment(style, QStringLiteral("PointsAxisLine"), {bounds.minX(), y}, {bounds.maxX(), y}, context);
}

DSAffineTransform DSStatHistogramPainter::drawStats(const Stats &stats, double confidence, double quantile,
                                                    double height, StatsAxis axis, const DSRect &bounds,
                                                    DSStyle *style, DSGraphicsContext *context)
{
    const double df = double(stats.count - 1);
    const double beta = ds_beta(0.5, df / 2);
    // The peak of the standard t density; not a number below two rows.
    const double g = df >= 1 ? DSCoefficientEstimatePainter::tPeak(df) : NAN;
    const double sd = ds_standard_deviation(stats.count, stats.var);
    double interval[2];
    ds_confidence_interval_t(stats.avg, sd, confidence, quantile, int64_t(df), interval);
    const double lo = interval[0], hi = interval[1];
    // On a scale of its own, a mean known to a sliver of the data's range
    // (a large sample) is zoomed to, its interval a quarter of the width:
    // on the data's scale it would be a bare line with its labels
    // touching. On a shared axis it stays at its value.
    double from = stats.min, to = stats.max;
    if (axis == StatsAxis::OwnScale && hi > lo && (hi - lo) * bounds.width() / (to - from) < k_narrowestInterval) {
        from = stats.avg - 2 * (hi - lo);
        to = stats.avg + 2 * (hi - lo);
    }
    const double a = bounds.width() / (to - from);
    const DSAffineTransform transform{a, 0, 0, height * bounds.height() / g, bounds.minX() - from * a,
                                      bounds.minY()};
    if (std::isfinite(g) && std::isfinite(height)) {
        context->saveGState();
        context->clipToRect(bounds);
        context->concatCTM(transform);
        DSCoefficientEstimatePainter::addDistributionCurve(DSCoefficientDistributionT, context, stats.avg, sd, df, beta);
        if (const auto outer = style->colorForKey(QStringLiteral("TTestCIOuterColor")))
            context->setFillColor(*outer);
        context->fillPath();
        context->clipToRect(ds_rect_make(lo, 0, hi - lo, g));
        DSCoefficientEstimatePainter::addDistributionCurve(DSCoefficientDistributionT, context, stats.avg, sd, df, beta);
        if (const auto inner = style->colorForKey(QStringLiteral("TTestCIColor")))
            context->setFillColor(*inner);
        context->fillPath();
        context->restoreGState();

        const double xLo = ds_point_apply({lo, 0}, transform).x, xHi = ds_point_apply({hi, 0}, transform).x;
        if (!(xHi - xLo >= k_narrowestMark))
            drawNarrowInterval(ds_point_apply({stats.avg, 0}, transform).x, height * bounds.height(), bounds, style,
                               context);
        const QString line = QStringLiteral("TTestCILine");
        if (const auto text = style->textStyleForKey(QStringLiteral("TTestCITextStyle"))) {
            ds_stroke_style_segment(style, line, {xLo, bounds.minY() - 20}, {xLo, bounds.maxY()}, context);
            ds_stroke_style_segment(style, line, {xHi, bounds.minY() - 20}, {xHi, bounds.maxY()}, context);
            const DSPlatformNumberFormatter *formatter = style->numberFormatterForKey(QStringLiteral("TTestCIFormatter"));
            ds_draw_styled_text(ds_formatted_number(formatter, lo), DSTextAlignRight, *text, xLo - 6, bounds.minY() - 16, context);
            ds_draw_styled_text(ds_formatted_number(formatter, hi), DSTextAlignLeft, *text, xHi + 6, bounds.minY() - 16, context);
        } else {
            ds_stroke_style_segment(style, line, {xLo, bounds.minY()}, {xLo, bounds.maxY()}, context);
            ds_stroke_style_segment(style, line, {xHi, bounds.minY()}, {xHi, bounds.maxY()}, context);
        }
    }
    ds_stroke_style_segment(style, QStringLiteral("TTestAxisLine"), {bounds.minX(), bounds.minY()},
                  {bounds.maxX(), bounds.minY()}, context);
    return transform;
}

void DSStatHistogramPainter::drawNarrowInterval(double x, double peak, const DSRect &bounds, DSStyle *style,
                                                DSGraphicsContext *context)
{
    if (!std::isfinite(x) || !(peak > 0))
        return;
    context->saveGState();
    context->clipToRect(bounds);
    if (const auto inner = style->colorForKey(QStringLiteral("TTestCIColor")))
        context->setFillColor(*inner);
    context->fillRect(ds_rect_make(x - k_narrowestMark / 2, bounds.minY(), k_narrowestMark, peak));
    context->restoreGState();
}

ds_stats_s DSStatHistogramPainter::statsForMask(const uint8_t *mask, qint64 length, DSNumericColumn *column)
{
    if (!column)
        return ds_stats_s{};
    return column->calculateStatsWithMask(mask, length, ds_stats_extremes);
}

bool DSStatHistogramPainter::willDrawColumn(DSColumn *column)
{
    return linkAcceptsColumn(Link::Histogram, column);
}

std::optional<QVariantList> DSStatHistogramPainter::binsForColumn(DSNumericColumn *column, const uint8_t *include,
                                                                  qint64 includeLength, const uint8_t *zoom,
                                                                  qint64 zoomLength, ds_decimal_s *resolution)
{
    const ds_stats_s range = statsForMask(zoom, zoomLength, column);
    return binsForColumnInRange(column, include, includeLength, int(column->histogram_resolution_level()), range.min,
                                range.max, resolution);
}

std::optional<QVariantList> DSStatHistogramPainter::binsForColumnInRange(DSNumericColumn *column, const uint8_t *include,
                                                                         qint64 includeLength, int level, double min,
                                                                         double max, ds_decimal_s *resolution)
{
    ds_decimal_s width{1, 1, 0};
    const int64_t binCount = ds_nice_resolution(level, 7, unsigned(column->resolutionScheme()), &min, &max, &width);
    if (binCount <= 0)
        return std::nullopt;
    const uint8_t *nonmissing = nullptr;
    const qint64 length = column->getNonmissingMask(&nonmissing, include, includeLength);
    if (resolution)
        *resolution = width;
    return column->binsForMask(nonmissing, length, binCount, ds_resolution_size(unsigned(column->resolutionScheme()), width),
                               min, max, true);
}

void DSStatHistogramPainter::drawColumn(DSColumn *column, const std::shared_ptr<DSColumnCategory> &,
                                        const uint8_t *include, qint64 includeLength, const uint8_t *zoom,
                                        qint64 zoomLength, DSStyle *style, const DSRect &, const DSRect &bounds,
                                        bool, DSGraphicsContext *context)
{
    auto *numbers = ds_object_cast<DSNumericColumn>(column);
    if (!numbers || !style)
        return;
    const ds_stats_s moments = numbers->calculateStatsWithMask(include, includeLength, ds_stats_moments);
    if (moments.count <= 0)
        return;
    const double x = bounds.minX(), y = bounds.minY(), w = bounds.width(), h = bounds.height();
    const double level = confidenceLevel(numbers);

    ds_decimal_s resolution{1, 1, 0};
    const std::optional<QVariantList> bins = binsForColumn(numbers, include, includeLength, zoom, zoomLength, &resolution);
    if (!bins || bins->isEmpty())
        return;
    const std::vector<Bin> edges = binRecords(*bins);
    const double min = edges.front().lower, max = edges.back().upper;

    const DSRect upper = ds_rect_make(x, y + h / 2, w, h / 2 + 4);
    const std::unique_ptr<DSDurationFormatter> display = numbers->NSNumberFormatter();
    style->push();
    style->setNumberFormatter(display.get(), kHistogramValueFormatter);
    style->setBoolValue(true, QStringLiteral("HistogramLeadFromTop"));
    drawHistogram(*bins, resolution, numbers->resolutionScheme(), h / 2 + 4 - 70, style, ds_inset_or_empty(upper, 30, 20),
                  context);
    style->pop();

    const double lowerHeight = std::trunc(h / 2 * 0.8);
    const DSRect lower = ds_rect_make(x, y, w, lowerHeight);
    const uint8_t *nonmissing = nullptr;
    const qint64 nonmissingLength = numbers->getNonmissingMask(&nonmissing, include, includeLength);
    const std::optional<QVariantList> dots =
        numbers->binsForMask(nonmissing, nonmissingLength, 2000, (max - min) / 2000, min, max, false);
    drawPoints(dots.value_or(QVariantList()), min, max, style,
               ds_inset_or_empty(ds_rect_make(x, y + lowerHeight, w, h / 2 - lowerHeight), 30, 0), context);

    // The t quantile depends only on the sample size and the level.
    const double key = double(moments.count) + level;
    const double cached = _inverseBetaCache.value(key, NAN);
    const double sd = ds_standard_deviation(moments.count, moments.var_unbiased);
    double interval[2];
    const double quantile = ds_confidence_interval_t(moments.avg, sd, level, cached, moments.count - 1, interval);
    if (!std::isnan(quantile))
        _inverseBetaCache.insert(key, quantile);
    if (const auto meanStyle = style->textStyleForKey(QStringLiteral("TTestMeanTextStyle"))) {
        const auto mean = displayFormatterWithDigitsOf(numbers, style, QStringLiteral("TTestMeanFormatter"));
        const auto plusMinus = displayFormatterWithDigitsOf(numbers, style, QStringLiteral("TTestPlusMinusFormatter"));
        ds_draw_styled_text(QStringLiteral("Estimated mean = %1 ± %2")
                     .arg(ds_formatted_number(mean.get(), moments.avg), ds_formatted_number(plusMinus.get(), moments.avg - interval[0])),
                 DSTextAlignLeft, *meanStyle, x + 10, y + lowerHeight - 18, context);
    }

    const Stats stats{min, max, moments.var_unbiased, moments.count, moments.avg};
    const auto ciFormatter = displayFormatterWithDigitsOf(numbers, style, QStringLiteral("TTestCIFormatter"));
    style->push();
    style->setNumberFormatter(ciFormatter.get(), QStringLiteral("TTestCIFormatter"));
    drawStats(stats, level, quantile, 1, StatsAxis::OwnScale, ds_inset_or_empty(lower, 30, 30), style, context);
    style->pop();
}

QList<QVariantList> DSStatHistogramPainter::infoForColumn(DSColumn *column, const std::shared_ptr<DSColumnCategory> &,
                                                          const uint8_t *include, qint64 includeLength,
                                                          const uint8_t *zoom, qint64 zoomLength)
{
    auto *numbers = ds_object_cast<DSNumericColumn>(column);
    if (!numbers)
        return {};
    const std::optional<QVariantList> bins = binsForColumn(numbers, include, includeLength, zoom, zoomLength, nullptr);
    QList<QVariantList> rows{{column->name(), QStringLiteral("count")}};
    for (const Bin &bin : binRecords(bins.value_or(QVariantList())))
        rows.append({bin.lower, bin.count});
    return rows;
}
