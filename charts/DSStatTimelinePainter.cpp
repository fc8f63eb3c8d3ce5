/*
 * Draws the arrivals of a time column as two stacked panels of bins and labels the time axis under
 * them. Category summaries become bins, one transform maps seconds and arrivals per second to
 * points, and the bars, bands, average line and labels are placed through that transform. Each
 * label style comes as a pair: a layout function that measures text and a draw function that
 * repeats the same formatting, so a change to a margin or format in one belongs in the other too.
 * Labels go from period or range texts to lined ones at coarser units when the bins are too
 * narrow. The functions share no state, passing bins, style and transform along instead.
 */
#include "charts/DSStatTimelinePainter.h"

#include "charts/DSStatHistogramPainter.h"
#include "charts/DSStyle.h"
#include "charts/ds_one_variable_drawing.h"
#include "model/DSColumnSummary.h"
#include "model/DSDate.h"
#include "model/DSDateFormatter.h"
#include "model/DSTimeColumn.h"
#include "model/DSTimeColumnCategory.h"
#include "model/ds_time_units.h"
#include "model/util/ds_labels.h"
#include "model/util/ds_text_drawing.h"
#include "platform/calendar/ds_gmt_calendar.h"
#include "platform/graphics/DSGraphicsContext.h"
#include "platform/sterna/sterna.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

namespace {

using Bin = DSStatHistogramPainter::Bin;

// The one style key behind the time labels here: layout functions report that nothing fits without
// it, and draw functions draw no text.
const QString kTimelineValueTextStyle = QStringLiteral("TimelineValueTextStyle");

// Formats with an apostrophe or the letter s are patterns ("y's'", "''yy");
// the others are templates, turned into the locale's pattern.
QString timeText(DSDateFormatter &formatter, double time, const QString &format)
{
    // A template holding the letter s, such as one asking for seconds, would be taken for a
    // pattern here, so templates passed in must do without it. In a pattern, quoted text is
    // literal and a doubled apostrophe is one apostrophe: the year 2020 gives "2020s" from "y's'"
    // and "'20" from "''yy".
    if (format.contains(QLatin1Char('\'')) || format.contains(QLatin1Char('s')))
        return formatter.formattedStringForTimeFormat(time, format);
    return formatter.formattedStringForTimeTemplate(time, format);
}

// A second line is always a template; none for an empty format.
QString secondLineText(DSDateFormatter &formatter, double time, const QString &format)
{
    return format.isEmpty() ? QString() : formatter.formattedStringForTimeTemplate(time, format);
}

// The Poisson bounds of a count, computed once per distinct count of one
// drawing.
class PoissonBounds
{
public:
    explicit PoissonBounds(double confidence) : m_confidence(confidence) {}
    std::pair<double, double> operator()(double count)
    {
        // Counts are whole numbers held as doubles, so exact equality works as the hash key.
        auto found = m_bounds.constFind(count);
        if (found != m_bounds.constEnd())
            return *found;
        double interval[2];
        ds_poisson_confidence_interval(count, m_confidence, interval);
        // The pair is returned by value, because a later insert may rehash the table and move the
        // stored ones.
        return *m_bounds.insert(count, {interval[0], interval[1]});
    }

private:
    double m_confidence;
    QHash<double, std::pair<double, double>> m_bounds;
};

// A bar or band of the timeline narrowed on each side so that neighbours
// never touch: by a tenth of its width below 5 points, else half a point.
DSRect narrowed(const DSRect &rect)
{
    // The two rules meet at 5 points, where both give 0.5. A 3-point bar loses 0.3 on each side
    // and keeps 2.4, whereas a fixed half point would leave it 2 and would use up a 1-point bar
    // entirely.
    const double inset = rect.width() < 5 ? rect.width() / 10 : 0.5;
    return rect.insetBy(inset, 0);
}

// A Period label names the bin by its start alone, as in one month or year; a Range label gives
// the first and the last moment, for bins that one name does not describe.
enum class LabelKind { Period, Range };

// The two lines of a period label. An empty second format means a single line; range labels take
// the first format for both of their ends.
struct FormatPair
{
    const char *first;
    const char *second;
};

// The pairs are tried in order until one fits, so a longer format has to stand before its shorter
// forms.
struct FormatGroup
{
    LabelKind kind;
    std::vector<FormatPair> pairs;
};

// The formats of absolute times by the bins' unit, longest first.
FormatGroup formatGroup(int64_t unit)
{
    const std::vector<FormatPair> years{{"y", ""}, {"''yy", ""}};
    const std::vector<FormatPair> days{{"MMMMd", ""}, {"MMMd", ""}, {"Md", ""}};
    const std::vector<FormatPair> clocks{{"jmm", "MMMd"}, {"jmm", "Md"}};
    // This test has to come before the one for 15 and above, which would otherwise catch 17 and
    // label it as a range of years.
    if (unit == 17)
        return {LabelKind::Period, {{"y's'", ""}}};
    if (unit == 14)
        return {LabelKind::Period, years};
    if (unit >= 15)
        return {LabelKind::Range, years};
    if (unit == 12)
        return {LabelKind::Period, {{"QQQQ", "y"}, {"QQQ", "y"}, {"QQQ", "yy"}}};
    if (unit == 11)
        return {LabelKind::Period, {{"LLLL", "y"}, {"LLL", "y"}, {"LLL", "yy"}}};
    if (unit == 10)
        return {LabelKind::Range, {{"MMMd", ""}, {"Md", ""}}};
    if (unit == 9)
        return {LabelKind::Period, days};
    if (unit == 13)
        return {LabelKind::Range, days};
    // Units still left here are those up to 8, since 9 to 17 and above have returned by now. Units
    // 0 and 1 get one clock time per bin, and 2 to 8 get a range.
    if (unit <= 1)
        return {LabelKind::Period, clocks};
    return {LabelKind::Range, clocks};
}

// Calls `draw` with each bin and the point 12 points under the axis at its
// middle, where its label hangs; nothing without "TimelineValueTextStyle".
void drawUnderBins(const QVariantList &bins, DSStyle *style, const DSAffineTransform &transform,
                   const std::function<void(const Bin &, DSPoint, const DSTextStyle &, DSDateFormatter &)> &draw)
{
    const auto textStyle = style->textStyleForKey(kTimelineValueTextStyle);
    if (!textStyle)
        return;
    DSDateFormatter formatter;
    for (const Bin &bin : DSStatHistogramPainter::binRecords(bins)) {
        const double mid = (bin.lower + bin.upper) / 2;
        // The y is taken from the transform at the bin's middle, so labels would follow a sloping
        // baseline as well; transformForTimeline itself gives a level one, with b = 0. Smaller y
        // is lower on the page.
        draw(bin, {transform.a * mid + transform.tx, transform.b * mid + transform.ty - 12}, *textStyle, formatter);
    }
}

// The formats of lined labels of a unit, longest first.
QStringList linedFormats(int64_t unit)
{
    // The tests run from coarse to fine, so each needs only its lower edge: unit 12 fails the
    // first and is taken by the second. A lined label marks where a period starts, so one date or
    // year is enough even for a period of many years.
    if (unit >= 14)
        return {QStringLiteral("y")};
    if (unit >= 11)
        return {QStringLiteral("MMMMy"), QStringLiteral("MMMy"), QStringLiteral("MMMyy"), QStringLiteral("My")};
    if (unit >= 9)
        return {QStringLiteral("MMMd")};
    return {QStringLiteral("jmm")};
}

} // namespace

QVariantList DSStatTimelinePainter::binsForCategories(const QList<std::shared_ptr<DSColumnCategory>> &categories)
{
    QVariantList bins;
    for (const auto &category : categories) {
        const auto *period = dynamic_cast<const DSTimeColumnCategory *>(category.get());
        // The cast gives null for a category of another kind, which is skipped like one without a
        // value. The index is copied from the category rather than counted here, so the indexes of
        // the bins may have gaps.
        if (!period || !period->hasValue())
            continue;
        bins.append(QVariantMap{{QStringLiteral("lower"), period->value()},
                                {QStringLiteral("upper"), period->value() + period->interval()},
                                {QStringLiteral("count"), double(period->count())},
                                {QStringLiteral("index"), period->index()}});
    }
    return bins;
}

DSAffineTransform DSStatTimelinePainter::transformForTimeline(const QVariantList &bins, const DSRect &bounds)
{
    const std::vector<Bin> records = DSStatHistogramPainter::binRecords(bins);
    if (records.empty())
        return {NAN, NAN, NAN, NAN, NAN, NAN};
    double longest = 0, maxRate = 0;
    for (const Bin &bin : records) {
        const double length = bin.upper - bin.lower;
        longest = std::max(longest, length);
        double interval[2];
        // The level is fixed at 99.5% and does not follow the confidence level being drawn. Panels
        // of equal size over the same bins therefore get the same vertical scale, whether they
        // show counts or bounds.
        ds_poisson_confidence_interval(bin.count, 0.995, interval);
        maxRate = std::max(maxRate, interval[1] / length);
    }
    // This reads the first bin's start and the last bin's end, so the bins have to be in ascending
    // order of time.
    const double span = records.back().upper - records.front().lower;
    // One long bin takes a sixth of the width rather than all of it.
    const double a = longest > span / 6 ? bounds.width() / longest / 6 : bounds.width() / span;
    // The offset tx places the start of the first bin on the left edge, and ty places rate zero on
    // the bottom edge.
    return {a, 0, 0, bounds.height() / maxRate, bounds.minX() - records.front().lower * a, bounds.minY()};
}

void DSStatTimelinePainter::drawTimeline(const QVariantList &bins, int64_t unit, int64_t relativeTo,
                                         double significance, const QString &average, DSStyle *style,
                                         const DSRect &bounds, DSGraphicsContext *context)
{
    const std::vector<Bin> records = DSStatHistogramPainter::binRecords(bins);
    if (!records.empty()) {
        const DSAffineTransform transform = transformForTimeline(bins, bounds);
        double total = 0, tmin = INFINITY, tmax = -INFINITY;
        for (const Bin &bin : records) {
            total += bin.count;
            tmin = std::min(tmin, bin.lower);
            tmax = std::max(tmax, bin.upper);
        }
        // NaN is the signal for plain counts. The bounds object is then built with a NaN
        // confidence but is not called, since both of its uses depend on this flag.
        const bool bands = !std::isnan(significance);
        // Shared by the band loop and the bar loop, so the second loop finds its bounds already
        // computed.
        PoissonBounds poisson(1 - significance);
        context->saveGState();
        if (bands) {
            if (const auto light = style->colorForKey(QStringLiteral("TimelineUncertainColorKey")))
                context->setFillColor(*light);
            for (const Bin &bin : records) {
                const double length = bin.upper - bin.lower;
                const auto [lo, hi] = poisson(bin.count);
                // The band starts at the lower bound, exactly where the solid bar drawn later
                // ends, so the two stack without overlapping. Dividing by the length turns counts
                // into arrivals per second.
                context->fillRect(narrowed(
                    ds_rect_apply(ds_rect_make(bin.lower, lo / length, length, hi / length - lo / length), transform)));
            }
        }
        // A null string turns the average off. The line's height is worked out here from the bins
        // in arrivals per second, while the text comes from the caller and may be expressed per
        // hour, day or year.
        if (!average.isNull()) {
            const double rate = total / (tmax - tmin);
            const double y = ds_point_apply({tmax, rate}, transform).y;
            if (const auto text = style->textStyleForKey(QStringLiteral("TimelineAverageTextStyle")))
                ds_draw_styled_text(average, DSTextAlignLeft, *text, bounds.maxX() + 10, y - 3, context);
            // The line runs 4 points past the right edge and the text starts at 10, which leaves a
            // gap of 6. It is stroked before the bars are filled, so the bars cover it where they
            // cross.
            ds_stroke_style_segment(style, QStringLiteral("TimelineRateLine"), ds_point_apply({tmin, rate}, transform),
                          {bounds.maxX() + 4, y}, context);
        }
        if (const auto fill = style->colorForKey(QStringLiteral("TimelineFillColorKey")))
            context->setFillColor(*fill);
        for (const Bin &bin : records) {
            const double length = bin.upper - bin.lower;
            // Height is a rate, so area stands for count: 120 arrivals in 3600 s and 60 in 1800 s
            // both reach 1/30 per second, and the second bar is half as wide.
            const double height = bands ? poisson(bin.count).first / length : bin.count / length;
            context->fillRect(narrowed(ds_rect_apply(ds_rect_make(bin.lower, 0, length, height), transform)));
        }
        context->restoreGState();
        if (!bands && style->textStyleForKey(QStringLiteral("TimelineCountTextStyle"))) {
            // The histogram painter's label function is reused by putting the timeline's formatter
            // and text style under the histogram's keys. Push and pop bracket the change so that
            // it ends with this call.
            style->push();
            style->setNumberFormatter(style->numberFormatterForKey(QStringLiteral("TimelineCountFormatter")),
                                      QStringLiteral("HistogramCountFormatter"));
            style->setTextStyle(style->textStyleForKey(QStringLiteral("TimelineCountTextStyle")),
                                QStringLiteral("HistogramCountTextStyle"));
            DSStatHistogramPainter::drawHistogramTopLabels(bins, transform, style, context);
            style->pop();
        }
        if (style->textStyleForKey(kTimelineValueTextStyle))
            layoutAndDrawTimelineLabels(bins, transform, style, unit, relativeTo, context);
    }
    // The axis is drawn even without bins, so an empty timeline still shows its baseline.
    ds_stroke_style_segment(style, QStringLiteral("TimelineAxisLine"), {bounds.minX(), bounds.minY()},
                  {bounds.maxX(), bounds.minY()}, context);
}

bool DSStatTimelinePainter::layoutAndDrawTimelineLabels(const QVariantList &bins, const DSAffineTransform &transform,
                                                        DSStyle *style, int64_t unit, int64_t relativeTo,
                                                        DSGraphicsContext *context)
{
    const double scale = transform.a;
    if (relativeTo == 1) {
        // In Unicode locale templates J asks for the hour without an am/pm marker, while j allows
        // one. The start of a range can thus be shorter, with the marker left to its end.
        const QString startClock = QStringLiteral("Jmm"), clock = QStringLiteral("jmm");
        if (unit == 1) {
            if (layoutTimelineLabels(bins, clock, QString(), style, scale)) {
                drawTimelineLabels(bins, clock, QString(), style, transform, context);
                return true;
            }
        } else if (unit >= 2 && unit <= 8) {
            if (layoutTimelineRangeLabels(bins, startClock, clock, style, scale)) {
                drawTimelineRangeLabels(bins, startClock, clock, style, transform, context);
                return true;
            }
        } else {
            // On a time-of-day axis, units outside 1 to 8 go straight to range labels with no
            // check of the fit and no lined fallback.
            drawTimelineRangeLabels(bins, startClock, clock, style, transform, context);
            return true;
        }
    } else if (relativeTo == 0) {
        // One format is chosen for the whole axis: a pair is drawn only after the layout function
        // has accepted it for every bin, so neighbouring labels do not mix long and short forms.
        const FormatGroup group = formatGroup(unit);
        for (const FormatPair &pair : group.pairs) {
            const QString first = QString::fromLatin1(pair.first), second = QString::fromLatin1(pair.second);
            if (group.kind == LabelKind::Period) {
                if (layoutTimelineLabels(bins, first, second, style, scale)) {
                    drawTimelineLabels(bins, first, second, style, transform, context);
                    return true;
                }
            } else if (layoutTimelineRangeLabels(bins, first, first, style, scale)) {
                drawTimelineRangeLabels(bins, first, first, style, transform, context);
                return true;
            }
        }
    } else {
        // Any other kind of relative time gets no labels, and the call still counts as handled.
        return true;
    }
    const std::vector<Bin> records = DSStatHistogramPainter::binRecords(bins);
    if (records.empty())
        return true;
    // The bins' own unit has just failed to fit, so the lined labels start one unit coarser. They
    // cover the outer edges of the bins and no longer follow the bins themselves.
    return layoutAndDrawTimelineLabelsWithLines(records.front().lower, records.back().upper, transform, unit + 1,
                                                relativeTo, style, context);
}

bool DSStatTimelinePainter::layoutTimelineLabels(const QVariantList &bins, const QString &format,
                                                 const QString &line2Format, DSStyle *style, double scale)
{
    const auto textStyle = style->textStyleForKey(kTimelineValueTextStyle);
    if (!textStyle)
        return false;
    DSDateFormatter formatter;
    for (const Bin &bin : DSStatHistogramPainter::binRecords(bins)) {
        const double width = std::max(ds_text_width(timeText(formatter, bin.lower, format), textStyle->font()),
                                      ds_text_width(secondLineText(formatter, bin.lower, line2Format), textStyle->font()));
        // The 6 points leave 3 on each side of the centred text. A 40-point label needs 46, so a
        // day at 0.0005 points per second, 43.2 points, refuses it. Writing the test as a negated
        // <= also refuses a NaN scale. Without bins the loop does not run and the answer is true.
        if (!(width + 6 <= (bin.upper - bin.lower) * scale))
            return false;
    }
    return true;
}

void DSStatTimelinePainter::drawTimelineLabels(const QVariantList &bins, const QString &format,
                                               const QString &line2Format, DSStyle *style,
                                               const DSAffineTransform &transform, DSGraphicsContext *context)
{
    // Capturing by reference works because drawUnderBins calls the function before it returns and
    // does not keep it.
    drawUnderBins(bins, style, transform, [&](const Bin &bin, DSPoint at, const DSTextStyle &text, DSDateFormatter &formatter) {
        ds_draw_styled_text(timeText(formatter, bin.lower, format), DSTextAlignCenter, text, at.x, at.y, context);
        ds_draw_styled_text(secondLineText(formatter, bin.lower, line2Format), DSTextAlignCenter, text, at.x,
                            at.y - 12, context);
    });
}

bool DSStatTimelinePainter::layoutTimelineRangeLabels(const QVariantList &bins, const QString &startFormat,
                                                      const QString &endFormat, DSStyle *style, double scale)
{
    const auto textStyle = style->textStyleForKey(kTimelineValueTextStyle);
    if (!textStyle)
        return false;
    const DSFont &font = textStyle->font();
    const double dash = ds_text_width(QStringLiteral(" -"), font);
    DSDateFormatter formatter;
    for (const Bin &bin : DSStatHistogramPainter::binRecords(bins)) {
        const double start = ds_text_width(timeText(formatter, bin.lower, startFormat), font);
        // Measured one second before the end, just as drawTimelineRangeLabels writes it: a week
        // from January 1 to January 8 shows January 7 as its end, not the first day of the next
        // bin.
        const double end = ds_text_width(timeText(formatter, bin.upper - 1, endFormat), font);
        if (!(std::min(start, end) + dash + 6 <= (bin.upper - bin.lower) * scale))
            return false;
    }
    return true;
}

void DSStatTimelinePainter::drawTimelineRangeLabels(const QVariantList &bins, const QString &startFormat,
                                                    const QString &endFormat, DSStyle *style,
                                                    const DSAffineTransform &transform, DSGraphicsContext *context)
{
    drawUnderBins(bins, style, transform, [&](const Bin &bin, DSPoint at, const DSTextStyle &text, DSDateFormatter &formatter) {
        const QString start = timeText(formatter, bin.lower, startFormat);
        // The end is the last second inside the bin.
        const QString end = timeText(formatter, bin.upper - 1, endFormat);
        const QString oneLine = QStringLiteral("%1 - %2").arg(start, end);
        // Decided bin by bin, so a wide bin may have its range on one line while a narrow
        // neighbour breaks after the dash, with the end 12 points lower.
        if (ds_text_width(oneLine, text.font()) + 6 <= (bin.upper - bin.lower) * transform.a) {
            ds_draw_styled_text(oneLine, DSTextAlignCenter, text, at.x, at.y, context);
        } else {
            ds_draw_styled_text(start + QStringLiteral(" -"), DSTextAlignCenter, text, at.x, at.y, context);
            ds_draw_styled_text(end, DSTextAlignCenter, text, at.x, at.y - 12, context);
        }
    });
}

bool DSStatTimelinePainter::layoutAndDrawTimelineLabelsWithLines(double from, double to,
                                                                 const DSAffineTransform &transform, int64_t unit,
                                                                 int64_t relativeTo, DSStyle *style,
                                                                 DSGraphicsContext *context)
{
    const double scale = transform.a;
    if (relativeTo == 0) {
        // Coarser units are tried only after each format of the finer one has failed, so a finer
        // unit with a short format wins over a coarser one with a long format. A negative unit
        // starts at 0.
        for (int64_t u = std::max<int64_t>(unit, 0); u < ds_time_unit_count; ++u) {
            for (const QString &format : linedFormats(u)) {
                if (!layoutTimelineLabelsFromTime(from, to, u, format, style, scale))
                    continue;
                const bool leftmost = drawTimelineLabelsFromTime(from, to, u, format, style, 0, true, transform, context);
                const QString days = QStringLiteral("MMMd");
                // Clock times alone do not say which day they belong to, so units below a day get
                // a second row of dates if these fit. The second row labels its leftmost partial
                // day only if the first row could label its own leftmost period.
                if (u <= 8 && layoutTimelineLabelsFromTime(from, to, ds_time_unit_day, days, style, scale))
                    drawTimelineLabelsFromTime(from, to, ds_time_unit_day, days, style, 1, leftmost, transform, context);
                return true;
            }
        }
        return false;
    }
    if (relativeTo == 1) {
        const QString clock = QStringLiteral("jmm");
        // Times of day stop at half a day and get no row of dates, as they count from midnight and
        // belong to no date.
        for (int64_t u = std::max<int64_t>(unit, 0); u <= ds_time_unit_half_day; ++u) {
            if (layoutTimelineLabelsFromTime(from, to, u, clock, style, scale)) {
                drawTimelineLabelsFromTime(from, to, u, clock, style, 0, true, transform, context);
                return true;
            }
        }
    }
    return false;
}

bool DSStatTimelinePainter::layoutTimelineLabelsFromTime(double from, double to, int64_t unit, const QString &format,
                                                         DSStyle *style, double scale)
{
    const auto textStyle = style->textStyleForKey(kTimelineValueTextStyle);
    if (!textStyle)
        return false;
    DSDateFormatter formatter;
    for (double t = to;;) {
        // Stepping back one second before rounding down moves past a boundary: with t at 03:00 and
        // hourly periods, the floor of 02:59:59 is 02:00, while the floor of t would be t again.
        // The next line ends the walk if the result is not finite or does not move left, so the
        // loop cannot run forever.
        const double e = ds_time_floor(unit, nullptr, t - 1);
        if (!std::isfinite(e) || !(e < t))
            return false;
        // The period that holds `from` is cut off by it, so its label is not tested; drawing may
        // leave that one out.
        if (e < from)
            return true;
        // The rightmost period, ending at `to`, is never the reason to refuse.
        if (t != to && !((t - e) * scale >= ds_text_width(timeText(formatter, e, format), textStyle->font()) + 8))
            return false;
        t = e;
    }
}

bool DSStatTimelinePainter::drawTimelineLabelsFromTime(double from, double to, int64_t unit, const QString &format,
                                                       DSStyle *style, int row, bool first,
                                                       const DSAffineTransform &transform, DSGraphicsContext *context)
{
    DSDateFormatter formatter;
    double t = to;
    for (;;) {
        const double e = ds_time_floor(unit, nullptr, t - 1);
        // A period starting exactly at `from` also ends the loop and is left to the code below.
        // From 0 to 10800 s by the hour, the loop labels 7200 and 3600, then stops with t = 3600,
        // and the label for 0 to 3600 is drawn after it.
        if (!std::isfinite(e) || !(e < t) || !(e > from))
            break;
        drawTimelineLabel(timeText(formatter, e, format), e, t, style, row, transform, context);
        // The tick is drawn even if the label was too wide for its period, so each boundary inside
        // the range stays marked. The leftmost label below gets a tick only if its text was drawn.
        drawTimelineLeadForTime(e, style, row, transform, context);
        t = e;
    }
    if (!first || !drawTimelineLabel(timeText(formatter, from, format), from, t, style, row, transform, context))
        return false;
    drawTimelineLeadForTime(from, style, row, transform, context);
    return true;
}

bool DSStatTimelinePainter::drawTimelineLabel(const QString &text, double lower, double upper, DSStyle *style, int row,
                                              const DSAffineTransform &transform, DSGraphicsContext *context)
{
    const auto textStyle = style->textStyleForKey(kTimelineValueTextStyle);
    // The text starts 4 points right of the tick, and the 8 points asked for leave at least 4 more
    // before the next one.
    if (!textStyle || !((upper - lower) * transform.a >= ds_text_width(text, textStyle->font()) + 8))
        return false;
    ds_draw_styled_text(text, DSTextAlignLeft, *textStyle, transform.a * lower + transform.tx + 4,
             transform.b * lower + transform.ty - 12 * (row + 1), context);
    return true;
}

void DSStatTimelinePainter::drawTimelineLeadForTime(double time, DSStyle *style, int row,
                                                    const DSAffineTransform &transform, DSGraphicsContext *context)
{
    const double x = transform.a * time + transform.tx, y = transform.b * time + transform.ty;
    const QString lead = QStringLiteral("TimelineLeadLine");
    // Row 0 starts on the axis itself and ends 14 points below it. Row 1 runs from 14 to 26, so
    // the ticks of the two rows join into one line at a shared time.
    if (row == 0)
        ds_stroke_style_segment(style, lead, {x, y}, {x, y - 14}, context);
    else
        ds_stroke_style_segment(style, lead, {x, y - (12 * row + 2)}, {x, y - (12 * (row + 1) + 2)}, context);
}

DSStatTimelinePainter::RatePeriod DSStatTimelinePainter::ratePeriod(int64_t unit, double start, double end)
{
    if (unit <= 8) {
        // Counting minutes keeps spans that are not whole hours exact to the minute: 90 minutes
        // give 60 / 90, so 30 arrivals become 20 per hour.
        const double minutes = double(ds_gmt_units_between(start, end, DS_GMT_MINUTES));
        return {QString::fromLatin1(ds_time_period_adjective(ds_time_unit_hour)), 60 / minutes};
    }
    const double days = double(ds_gmt_units_between(start, end, DS_GMT_DAYS));
    switch (unit) {
    case 9:
        return {QString::fromLatin1(ds_time_period_adjective(ds_time_unit_day)), 1 / days};
    case 10:
        // From here to 180 days the period has a fixed number of days rather than a calendar
        // length, which the words state: 60 days of data at unit 11 give 30 / 60 = 0.5.
        return {QStringLiteral("7-day"), 7 / days};
    case 11:
        return {QStringLiteral("30-day"), 30 / days};
    case 12:
        return {QStringLiteral("90-day"), 90 / days};
    case 13:
        return {QStringLiteral("180-day"), 180 / days};
    default:
        break;
    }
    // Whole calendar years are counted first, and only the remaining days are divided by the mean
    // year length, so leap days within whole years do not disturb the factor. January 1, 2020 to
    // July 1, 2022 is 2 years and 181 days, about 2.496 years, hence a factor of about 0.401.
    const int64_t years = ds_gmt_units_between(start, end, DS_GMT_YEARS);
    ds_gmt_units_s step;
    step.years = int32_t(years);
    const double rest = double(ds_gmt_units_between(ds_gmt_add_units(start, step), end, DS_GMT_DAYS));
    return {QString::fromLatin1(ds_time_period_adjective(ds_time_unit_year)), 1 / (double(years) + rest / 365.25)};
}

bool DSStatTimelinePainter::willDrawColumn(DSColumn *column)
{
    return linkAcceptsColumn(Link::Timeline, column);
}

QString DSStatTimelinePainter::distributionStringForColumn(DSColumn *column)
{
    // Only the summary already held by the column is read; none is computed for the sake of a
    // title. A unit without an adjective falls back to the base's title as well.
    const std::shared_ptr<DSColumnSummary> &summary = column->temp_summary();
    const char *adjective = summary ? ds_time_period_adjective(summary->time_unit()) : nullptr;
    if (!adjective)
        return DSStatPicturePainter::distributionStringForColumn(column);
    return QStringLiteral("%1 distribution of %2").arg(QString::fromLatin1(adjective), column->longName());
}

void DSStatTimelinePainter::drawColumn(DSColumn *column, const std::shared_ptr<DSColumnCategory> &,
                                       const uint8_t *include, qint64 includeLength, const uint8_t *, qint64,
                                       DSStyle *style, const DSRect &, const DSRect &bounds, bool,
                                       DSGraphicsContext *context)
{
    auto *times = ds_object_cast<DSTimeColumn>(column);
    if (!times || !style)
        return;
    const std::shared_ptr<DSColumnSummary> summary = summaryForColumn(times, include, includeLength);
    const ds_time_stats_s &stats = summary->time_stats();
    // A NaN start or end means there is no time span to work with, and the rates below would have
    // nothing to divide by.
    if (std::isnan(stats.min_start) || std::isnan(stats.max_end))
        return;
    const double level = confidenceLevel(times);
    const int64_t unit = summary->time_unit();
    const QVariantList bins = binsForCategories(summary->categories());
    const double total = double(summary->total_count());
    double interval[2];
    // The interval is taken for the total count and scaled afterwards by the same factor as the
    // average, so the sentence and the average text use the same period.
    ds_poisson_confidence_interval(total, level, interval);
    const RatePeriod period = ratePeriod(unit, stats.min_start, stats.max_end);

    const double x = bounds.minX(), y = bounds.minY(), w = bounds.width(), h = bounds.height();
    const DSPlatformNumberFormatter *rates = style->numberFormatterForKey(QStringLiteral("TimelineRateFormatter"));
    const auto rate = [rates](double value) { return ds_formatted_number(rates, value); };
    if (const auto title = style->textStyleForKey(QStringLiteral("SummaryTitleTextStyle")))
        ds_draw_styled_text(QStringLiteral("Estimated %1 arrival rate = [%2, %3]")
                     .arg(period.word.toLower(), rate(interval[0] * period.factor), rate(interval[1] * period.factor)),
                 DSTextAlignLeft, *title, x + 10, y + h / 2 - 16, context);

    const QString average = rate(total * period.factor);
    const auto averageStyle = style->textStyleForKey(QStringLiteral("TimelineAverageTextStyle"));
    const double averageWidth = averageStyle ? ds_text_width(average, averageStyle->font()) : 0;
    // Each half is inset by 30 and 36 points to make room for labels, and the upper one is then
    // moved down by 6, as y grows upwards.
    DSRect upper = ds_rect_make(x, y + h / 2, w, h / 2).insetBy(30, 36);
    upper.origin.y -= 6;
    // Both panels give up the width of the average text, though only the lower one shows it, so
    // that their bins line up. The text starts 10 points past the panel and so ends 20 points
    // inside the right edge of the bounds.
    upper.size.width -= averageWidth;
    DSRect lower = ds_rect_make(x, y, w, h / 2).insetBy(30, 36);
    lower.size.width -= averageWidth;
    const int64_t relative = times->relativeTimeUnit();
    drawTimeline(bins, unit, relative, NAN, QString(), style, upper, context);
    // drawTimeline takes a significance and turns it back into a confidence: a level of 0.95 is
    // passed as 0.05 and used as 0.95.
    drawTimeline(bins, unit, relative, 1 - level, average, style, lower, context);
}

QList<QVariantList> DSStatTimelinePainter::infoForColumn(DSColumn *column, const std::shared_ptr<DSColumnCategory> &,
                                                         const uint8_t *include, qint64 includeLength, const uint8_t *,
                                                         qint64)
{
    auto *times = ds_object_cast<DSTimeColumn>(column);
    if (!times)
        return {};
    const std::shared_ptr<DSColumnSummary> summary = summaryForColumn(times, include, includeLength);
    const ds_time_stats_s &stats = summary->time_stats();
    if (std::isnan(stats.min_start) || std::isnan(stats.max_end))
        return {};
    const double level = confidenceLevel(times);
    QList<QVariantList> rows{
        {column->name(), QStringLiteral("count"), QStringLiteral("lower rate"), QStringLiteral("upper rate")}};
    for (const Bin &bin : DSStatHistogramPainter::binRecords(binsForCategories(summary->categories()))) {
        double interval[2];
        ds_poisson_confidence_interval(bin.count, level, interval);
        // Bin starts count from midnight for times of day and from the reference date otherwise,
        // so the date has to be built from the matching origin. The bin's length goes along as the
        // second argument.
        const DSDate start = times->isTimeOfDay()
            ? DSDate::dateWithTimeIntervalSinceMidnight(bin.lower, bin.upper - bin.lower)
            : DSDate::dateWithTimeIntervalSinceReferenceDate(bin.lower, bin.upper - bin.lower);
        rows.append({QVariant::fromValue(start), bin.count, interval[0], interval[1]});
    }
    return rows;
}
