#pragma once

#include "charts/DSCovariateBarChartPainter.h"

// The bars of a time column with no covariate: one bar per period of the
// column's time summary, by count ("bar_chart_type" 0) or as the arrival
// rate per hour (periods below a day), per day, week, 30, 90 or 180 days,
// or per year, with its confidence interval. Drawn in the timeline's
// colours. Keeps the summary's time unit from the last measuring.
class DSCovariateTimeBarChartPainter : public DSCovariateBarChartPainter
{
public:
    // "Estimated %1 arrival rate" with the unit's adjective for type 2,
    // else none.
    QString secondaryTitleForColumns(const DSColumnSelection &columns, const DSColumnSelection &covariates) override;
    bool willDrawColumns(const DSColumnSelection &columns, const DSColumnSelection &covariates) override;
    bool confidenceAffectsMinimumSize() const override { return false; }
    // Keeps the summary's time unit, then measures as the bar chart.
    DSSize minimumSizeForColumns(const DSColumnSelection &columns, const DSColumnSelection &covariates,
                                 DSStyle *style, const uint8_t *mask, qint64 length) override;
    void drawColumns(const DSColumnSelection &columns, const DSColumnSelection &covariates, const uint8_t *include,
                     qint64 includeLength, const uint8_t *zoom, qint64 zoomLength, DSStyle *style,
                     const DSRect &bounds, const DSRect &dirtyRect, bool screen,
                     DSGraphicsContext *context) override;
    // Header (name, "count") or (name, "rate", "lower rate", "upper rate"),
    // then one row per period.
    QList<QVariantList> infoForColumns(const DSColumnSelection &columns, const DSColumnSelection &covariates,
                                       const uint8_t *include, qint64 includeLength, const uint8_t *zoom,
                                       qint64 zoomLength) override;

    // The widest "lower - upper" of the periods' yearly rate bounds.
    double maximumRangeWidthForColumn(DSColumn *column, DSStyle *style) override;
    std::vector<DSBarChartBar> barsForCategories(const QList<std::shared_ptr<DSColumnCategory>> &categories,
                                                 DSTable *table, DSStyle *style) override;

    // The adjective of a rate per period of the unit: "hourly" below a day,
    // "daily", "7-day", "30-day", "90-day", "180-day", "annual" from a year.
    static QString rateAdjective(int64_t unit);
    // What a count per span of the unit's periods is multiplied by, and the
    // span's length in seconds: rates per hour below a day, per 1, 7, 30,
    // 90 or 180 days, per 365.25 days from a year.
    static double rateMultiplier(int64_t unit);
    static double rateSpanSeconds(int64_t unit);

    int64_t temp_time_unit() const { return m_timeUnit; }

private:
    int64_t m_timeUnit = 0;
};
