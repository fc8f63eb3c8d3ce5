#pragma once

#include "charts/DSStatPicturePainter.h"

#include <QVariantList>

class DSTimeColumnCategory;

// The picture of a time column not treated as survival times: arrivals per
// calendar period. Each period of the column's category summary is a bin;
// the upper panel shows each bin's count as a bar whose height is its rate
// (arrivals per second, so bins of unequal length compare fairly), the
// lower panel each bin's Poisson confidence interval of that rate with the
// overall average rate as a dashed line labelled on the right, and a
// sentence between them gives the overall rate's interval per hour, day,
// 7, 30, 90 or 180 days, or year.
//
// The class also chooses and draws the labels of time axes (the timeline's
// own, the survival curve's and the covariate pictures'): period labels
// centred under each bin, range labels (first and last moment of each bin)
// and lined labels at the start of each calendar period of a unit, trying
// formats from the longest to the shortest and coarser units until one
// fits. Texts are written in GMT in the current locale (templates through
// the locale's best pattern). Times are seconds since the reference date,
// or since midnight for a time-of-day axis (relative time 1).
//
// Transforms: a time t sits at x = a t + tx on the baseline y = b t + ty;
// rates r at y = d r + ty. Keeps no state.
class DSStatTimelinePainter : public DSStatPicturePainter
{
public:
    // One bin per category, in order ("lower" its start, "upper" start +
    // interval, "count", "index"); categories without a time (the missing
    // rows) are left out.
    static QVariantList binsForCategories(const QList<std::shared_ptr<DSColumnCategory>> &categories);
    // The transform of the bins into the bounds: the longest bin takes a
    // sixth of the width when it is longer than a sixth of the span, and
    // the fastest bin's 99.5% upper rate fills the height. Every entry NaN
    // without bins.
    static DSAffineTransform transformForTimeline(const QVariantList &bins, const DSRect &bounds);
    // The bars (counts, or with a significance the lower Poisson bound at
    // 1 - significance over the light band up to the upper bound), the
    // average line with its text when one is given, count labels over plain
    // counts, the time-axis labels and the axis.
    static void drawTimeline(const QVariantList &bins, int64_t unit, int64_t relativeTo, double significance,
                             const QString &average, DSStyle *style, const DSRect &bounds, DSGraphicsContext *context);

    // The labels of a time axis under the bins of `unit`: period or range
    // labels from the longest format that fits, else lined labels of coarser
    // units. False when nothing fitted at any unit (nothing drawn).
    static bool layoutAndDrawTimelineLabels(const QVariantList &bins, const DSAffineTransform &transform,
                                            DSStyle *style, int64_t unit, int64_t relativeTo,
                                            DSGraphicsContext *context);
    // Whether every bin's period label ("lower" in the format, an optional
    // second line) fits its bin at `scale` points per second.
    static bool layoutTimelineLabels(const QVariantList &bins, const QString &format, const QString &line2Format,
                                     DSStyle *style, double scale);
    static void drawTimelineLabels(const QVariantList &bins, const QString &format, const QString &line2Format,
                                   DSStyle *style, const DSAffineTransform &transform, DSGraphicsContext *context);
    // Whether every bin's range label (start to its last second) fits on at
    // least two lines.
    static bool layoutTimelineRangeLabels(const QVariantList &bins, const QString &startFormat,
                                          const QString &endFormat, DSStyle *style, double scale);
    static void drawTimelineRangeLabels(const QVariantList &bins, const QString &startFormat,
                                        const QString &endFormat, DSStyle *style, const DSAffineTransform &transform,
                                        DSGraphicsContext *context);
    // Lined labels over [from, to] at the first unit from `unit` up whose
    // labels fit (clock times with a row of days under them when those fit
    // too). False, nothing drawn, when none fits up to the millennium.
    static bool layoutAndDrawTimelineLabelsWithLines(double from, double to, const DSAffineTransform &transform,
                                                     int64_t unit, int64_t relativeTo, DSStyle *style,
                                                     DSGraphicsContext *context);
    // Whether the label of every period of `unit` in [from, to] but the
    // rightmost fits its period at `scale`.
    static bool layoutTimelineLabelsFromTime(double from, double to, int64_t unit, const QString &format,
                                             DSStyle *style, double scale);
    // Labels and leads of the whole periods of `unit` in [from, to], right
    // to left, in `row`; the leftmost, partial period only when `first`.
    // True when the leftmost label was drawn.
    static bool drawTimelineLabelsFromTime(double from, double to, int64_t unit, const QString &format,
                                           DSStyle *style, int row, bool first, const DSAffineTransform &transform,
                                           DSGraphicsContext *context);
    // One lined label of the period [lower, upper) in `row`, when it fits.
    static bool drawTimelineLabel(const QString &text, double lower, double upper, DSStyle *style, int row,
                                  const DSAffineTransform &transform, DSGraphicsContext *context);
    // The lead tick at the time in `row` ("TimelineLeadLine").
    static void drawTimelineLeadForTime(double time, DSStyle *style, int row, const DSAffineTransform &transform,
                                        DSGraphicsContext *context);

    // The rate sentence's period: its word and the factor that turns a
    // count over [start, end] into a count per period, by the summary's
    // unit ("Hourly" 60 / minutes, "Daily" 1 / days, "7-day" 7 / days, ...,
    // "Yearly" 1 / years).
    struct RatePeriod
    {
        QString word;
        double factor = NAN;
    };
    static RatePeriod ratePeriod(int64_t unit, double start, double end);

    bool willDrawColumn(DSColumn *column) override;
    // "%1 distribution of %2": the period adjective of the column's cached
    // summary and its long name (the base's title without a summary).
    QString distributionStringForColumn(DSColumn *column) override;
    void drawColumn(DSColumn *column, const std::shared_ptr<DSColumnCategory> &category, const uint8_t *include,
                    qint64 includeLength, const uint8_t *zoom, qint64 zoomLength, DSStyle *style, const DSRect &rect,
                    const DSRect &bounds, bool screen, DSGraphicsContext *context) override;
    // Header (name, "count", "lower rate", "upper rate"), then one row per
    // bin: its start as a date with its length, its count and its count's
    // Poisson bounds; none without times.
    QList<QVariantList> infoForColumn(DSColumn *column, const std::shared_ptr<DSColumnCategory> &category,
                                      const uint8_t *include, qint64 includeLength, const uint8_t *zoom,
                                      qint64 zoomLength) override;
};
