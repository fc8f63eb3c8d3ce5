#pragma once

#include "charts/DSStatPicturePainter.h"

#include "model/util/ds_decimal.h"
#include "model/util/ds_survival.h"

#include <cmath>
#include <functional>
#include <vector>

// The picture of a column treated as survival times: the Kaplan-Meier
// survival function of the rows under the row mask with the column's right
// censoring. The upper panel shows the step curve filled below it, with a
// dashed line from the last event on to the last (censored) time; the lower
// panel a confidence band, light between its bounds and solid under the
// lower one; between them "Estimated median = m (95% CI lo — hi)", the
// Kaplan-Meier median and its interval as R's survfit prints them (m "not
// reached" when only a bound falls to one half; "Confidence bands" when
// nothing does). Numeric
// columns get value labels on a nice grid, time columns date and clock
// labels.
//
// Band at significance s with R at risk at the first step: k the
// Kolmogorov-Smirnov critical value of (s, R), g(i) = (V(i) R + 1) k with V
// the hazard variance, upper level (1 + g) S, lower level (1 - g) S.
//
// Steps and times are the column's arrays (ascending times); the class
// operations neither keep nor free them. Keeps the axis range and numeric
// resolution of its last drawing.
class DSStatSurvivalCurvePainter : public DSStatPicturePainter
{
public:
    // The step polyline of c steps for the CDF drawing: (min, start),
    // (t0, start), (t0, y0), (t1, y0), ..., (t[c-1], y[c-1]), 2c + 1 points.
    static std::vector<DSPoint> stepPolyline(const double *times, int64_t count, double min, double start,
                                             const std::function<double(int64_t)> &level);
    // The Kolmogorov-Smirnov k of the band.
    static double bandCriticalValue(int64_t riskCount, double significance);
    // The band's half-width relative to the curve at a step: (V R + 1) k.
    static double bandWidth(const ds_survival_s &step, int64_t riskCount, double k);
    // A time point as the rows give it: a date for a time column (from
    // midnight for a time of day), else the number.
    static QVariant infoTime(DSColumn *column, double time);
    // The axis of the column's survival pictures over the zoom mask's rows:
    // a numeric column's extremes snapped outward to a nice grid of at
    // least 7 steps, with that grid's resolution; a time column's earliest
    // start and latest end, resolution zero. False, leaving the outputs
    // alone, for another column.
    static bool axisRange(DSColumn *column, const uint8_t *zoom, qint64 zoomLength, double *min, double *max,
                          ds_decimal_s *resolution);

    // The curve over the first `count` steps in the bounds, [min, max]
    // across: a numeric column with value labels at the resolution, a time
    // column with lined time labels from minutes up; nothing for others.
    static void drawSurvivalCurve(const ds_survival_s *steps, const double *times, int64_t count, double min,
                                  double max, ds_decimal_s resolution, DSColumn *column, DSStyle *style,
                                  const DSRect &bounds, DSGraphicsContext *context);
    // The confidence band of the first `count` steps: the upper bound (from
    // level 1) light and unlabelled, the lower bound (from 1 - k) solid with
    // the axis labels; neither outlined.
    static void drawSurvivalBands(const ds_survival_s *steps, const double *times, int64_t count, double min,
                                  double max, ds_decimal_s resolution, double significance, DSColumn *column,
                                  DSStyle *style, const DSRect &bounds, DSGraphicsContext *context);
    // A dashed line ("SurvivorshipExtendLine") from the first to the last of
    // `count` steps at their levels; nothing below two steps.
    static void drawSurvivalExtension(const ds_survival_s *steps, const double *times, int64_t count, double min,
                                      double max, DSStyle *style, const DSRect &bounds, DSGraphicsContext *context);
    // The polyline through the CDF drawing in "SurvivorshipFillColor": with
    // value labels of a numeric axis (when the style has
    // "HistogramValueTextStyle"), with none, or with lined time labels (when
    // it has "TimelineValueTextStyle").
    static void drawPoints(const DSPoint *points, int64_t count, double min, double max, ds_decimal_s resolution,
                           int scheme, DSStyle *style, const DSRect &bounds, DSGraphicsContext *context);
    static void drawPoints(const DSPoint *points, int64_t count, double min, double max, DSStyle *style,
                           const DSRect &bounds, DSGraphicsContext *context);
    static void drawPoints(const DSPoint *points, int64_t count, double fromTime, double toTime, int64_t unit,
                           int64_t relativeTo, DSStyle *style, const DSRect &bounds, DSGraphicsContext *context);

    // The Kaplan-Meier median of the first count steps, as R's survfit
    // prints it (ds_survival_median); NaN when the curve stays above one
    // half.
    static double medianForSurvivalFunction(const ds_survival_s *steps, const double *times, int64_t count);
    // The lower (upper) bound of the median's confidence interval at
    // 1 - significance, survfit's "log" interval; NaN when that bound never
    // falls to one half. The risk count is not needed for it.
    static double lowerMedianForSurvivalFunction(const ds_survival_s *steps, const double *times, int64_t count,
                                                 int64_t riskCount, double significance);
    static double upperMedianForSurvivalFunction(const ds_survival_s *steps, const double *times, int64_t count,
                                                 int64_t riskCount, double significance);
    // A median time in the column's display format (day dates for time
    // columns); a null string for NaN.
    static QString medianValueStringForColumn(DSColumn *column, const ds_survival_s *steps, const double *times,
                                              int64_t count);
    // "lo — hi", the median's interval at the table's level, the one value
    // when the bounds meet, "not reached" for a bound the curve's bound
    // never reaches; a null string when neither is reached.
    static QString medianRangeStringForColumn(DSColumn *column, const ds_survival_s *steps, const double *times,
                                              int64_t count, int64_t riskCount);
    // "Estimated median = m (95% CI lo — hi)" at the table's level, m "not
    // reached" when only a bound falls to one half, or "Confidence bands"
    // when neither the curve nor a bound does; followed by the table's note
    // on weights that are not whole numbers, when it has one.
    static QString secondaryTitleForColumn(DSColumn *column, const ds_survival_s *steps, const double *times,
                                           int64_t count, int64_t riskCount);
    // Header (name, "cumulative hazard", "survival", "lower survival",
    // "upper survival"), then one row per step up to the last event; none
    // without steps, events or rows at risk.
    static QList<QVariantList> infoForColumn(DSColumn *column, const uint8_t *include, qint64 includeLength);

    bool willDrawColumn(DSColumn *column) override;
    // "Survival function for %1" with the long name.
    QString distributionStringForColumn(DSColumn *column) override;
    void drawColumn(DSColumn *column, const std::shared_ptr<DSColumnCategory> &category, const uint8_t *include,
                    qint64 includeLength, const uint8_t *zoom, qint64 zoomLength, DSStyle *style, const DSRect &rect,
                    const DSRect &bounds, bool screen, DSGraphicsContext *context) override;
    QList<QVariantList> infoForColumn(DSColumn *column, const std::shared_ptr<DSColumnCategory> &category,
                                      const uint8_t *include, qint64 includeLength, const uint8_t *zoom,
                                      qint64 zoomLength) override;

    ds_decimal_s temp_resolution() const { return m_resolution; }
    double temp_min() const { return m_min; }
    double temp_max() const { return m_max; }

private:
    ds_decimal_s m_resolution{1, 1, 0};
    double m_min = NAN;
    double m_max = NAN;
};
