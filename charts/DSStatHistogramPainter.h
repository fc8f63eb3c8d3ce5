#pragma once

#include "charts/DSStatPicturePainter.h"

#include "model/util/ds_decimal.h"
#include "model/util/ds_stats.h"

#include <QHash>
#include <QVariantList>

class DSAxisLabelFormatter;
class DSNumericColumn;

// The picture of a numeric column treated neither as categories nor as
// survival times: the upper panel a histogram on nice bins with count
// labels on the bars and value labels under the axis; a thin strip of dots
// sized by how many rows share each of 2000 fine bins; the lower panel the
// mean's t interval as the t density of the mean, the confidence region
// shaded and its bounds labelled, under "Estimated mean = m ± h".
//
// The steps are class operations that other pictures reuse: the bars, the
// count labels (the timeline), the value labels of an axis (the survival
// curve), the dot strip and the t-interval strip. Bins are the dictionaries
// of DSNumericColumn::binsForMask ("lower", "upper", "count", "index"), in
// axis order.
//
// Keeps, between drawings, the t quantiles it computed by sample size plus
// confidence level (never purged; the quantile depends on nothing else).
class DSStatHistogramPainter : public DSStatPicturePainter
{
public:
    // One bin dictionary read once.
    struct Bin
    {
        double lower = 0;
        double upper = 0;
        double count = 0;
        qint64 index = 0;
    };
    // The statistics the t-interval strip draws: the axis range, the
    // unbiased variance, the count and the mean.
    struct Stats
    {
        double min = 0;
        double max = 0;
        double var = 0;
        int64_t count = 0;
        double avg = 0;
    };

    // The bins of the dictionaries, in their order.
    static std::vector<Bin> binRecords(const QVariantList &bins);

    // Bars in equal slots of the bounds, the largest count maxHeight high,
    // the axis under them, then the count labels (with "HistogramCountTextStyle")
    // and the value labels from the first bin's lower to the last bin's
    // upper edge (with "HistogramValueTextStyle"). Nothing without bins.
    static void drawHistogram(const QVariantList &bins, ds_decimal_s resolution, int scheme, double maxHeight,
                              DSStyle *style, const DSRect &bounds, DSGraphicsContext *context);
    // The count of each bin above its bar (transform: value and density,
    // count per unit of value, to view), the tallest bars placed first; a
    // label meeting one already placed or a neighbouring bar is left out.
    static void drawHistogramTopLabels(const QVariantList &bins, const DSAffineTransform &transform, DSStyle *style,
                                       DSGraphicsContext *context);
    // Value labels with lead lines from `from` to `to` at the finest step
    // from `resolution` on at which they fit, in the axis's one form
    // (DSAxisLabelFormatter) ("HistogramValueFormatter",
    // "HistogramValueTextStyle", "HistogramLeadLine", "HistogramLeadFromTop").
    // False, nothing drawn, when the resolution is not one of the scheme's.
    // A scale (points per unit) of 0 or less, or a ladder with no coarser
    // step left, draws no labels.
    static bool layoutAndDrawHistogramLabels(double from, double to, const DSAffineTransform &transform,
                                             DSStyle *style, ds_decimal_s resolution, int scheme,
                                             DSGraphicsContext *context);
    // Whether every label from `from` (by `step`, below `to`), as `labels`
    // writes it, is at most scale x step - 8 points wide.
    static bool layoutHistogramLabels(double from, double to, double step, double scale,
                                      const DSAxisLabelFormatter &labels, DSStyle *style);
    // The labels on the multiples of `step` from `from` to `to`, as `labels`
    // writes them; the row ends at the first label that would run past `to`
    // (its lead drawn).
    static void drawHistogramLabels(double from, double to, double step, const DSAffineTransform &transform,
                                    const DSAxisLabelFormatter &labels, DSStyle *style, DSGraphicsContext *context);
    // One dot per non-empty bin at its middle on the bounds' middle line,
    // sized by its count against the other bins' ("PointsColor",
    // "PointsDefaultRadius"), then "PointsAxisLine" across. An empty range
    // (min = max) draws one 16-point disc at the right end.
    static void drawPoints(const QVariantList &bins, double min, double max, DSStyle *style, const DSRect &bounds,
                           DSGraphicsContext *context);
    // What the t-interval strip's axis spans. Shared: the statistics'
    // range, which every cell of a covariate picture shares, so each mean
    // stands at its value on the axis drawn under the cells. OwnScale (the
    // summary picture, which labels the interval's ends): that range, or,
    // where the interval would be narrower than k_narrowestInterval points
    // on it (a large sample), four times the interval around the mean.
    enum class StatsAxis { Shared, OwnScale };

    // The t density of the mean in the bounds, `height` of them at its
    // peak, the `confidence` interval shaded and its bounds lined and
    // labelled, and the axis. `quantile` is the interval's t quantile when
    // known (NaN: computed). An interval narrower than k_narrowestMark
    // points on the axis is shaded that wide around the mean, up to the
    // curve's peak, so it shows where it is. Returns the transform from
    // (value, density) to the view. Fewer than two rows draw only the axis.
    static DSAffineTransform drawStats(const Stats &stats, double confidence, double quantile, double height,
                                       StatsAxis axis, const DSRect &bounds, DSStyle *style,
                                       DSGraphicsContext *context);
    // The column's extremes and count under the mask; zeros for no column.
    static ds_stats_s statsForMask(const uint8_t *mask, qint64 length, DSNumericColumn *column);

    bool willDrawColumn(DSColumn *column) override;
    void drawColumn(DSColumn *column, const std::shared_ptr<DSColumnCategory> &category, const uint8_t *include,
                    qint64 includeLength, const uint8_t *zoom, qint64 zoomLength, DSStyle *style, const DSRect &rect,
                    const DSRect &bounds, bool screen, DSGraphicsContext *context) override;
    // Header (name, "count"), then each bin's lower edge and count.
    QList<QVariantList> infoForColumn(DSColumn *column, const std::shared_ptr<DSColumnCategory> &category,
                                      const uint8_t *include, qint64 includeLength, const uint8_t *zoom,
                                      qint64 zoomLength) override;

    // The histogram's bins of the column: axis range from the zoom mask,
    // counts from the include mask; none when the range is not a number.
    // Writes the resolution when given.
    static std::optional<QVariantList> binsForColumn(DSNumericColumn *column, const uint8_t *include,
                                                     qint64 includeLength, const uint8_t *zoom, qint64 zoomLength,
                                                     ds_decimal_s *resolution);
    // The same over the range [min, max] snapped to nice bins of the level
    // (at least 7 of them); none when the range gives no bins.
    static std::optional<QVariantList> binsForColumnInRange(DSNumericColumn *column, const uint8_t *include,
                                                            qint64 includeLength, int level, double min, double max,
                                                            ds_decimal_s *resolution);

private:
    // The shaded interval of a mean at x in view coordinates, too narrow
    // to show: k_narrowestMark points wide around x, `peak` high from the
    // bounds' bottom, inside the bounds ("TTestCIColor").
    static void drawNarrowInterval(double x, double peak, const DSRect &bounds, DSStyle *style,
                                   DSGraphicsContext *context);

    // Sample size + confidence level to the t quantile of that pair.
    QHash<double, double> _inverseBetaCache;
};
