#pragma once

#include "charts/DSCovariateCellPainter.h"

#include "model/util/ds_decimal.h"
#include "model/util/ds_survival.h"

#include <cmath>

// A small survival curve in each cell of the cellular picture: one per
// covariate group of the first column, or one per column, all on one time
// range. A cell object is a map with "times" and "values" (the survival
// function's time points and steps, as bytes of doubles and of
// ds_survival_s), "uncensored_count" (the time points up to the last event)
// and "censored_count" (all its time points). With the table's bar chart
// type 2 a cell shows the confidence band instead of the curve; the legend
// under the cells is the shared time axis.
class DSCovariateCellSurvivalCurvePainter : public DSCovariateCellPainter
{
public:
    // At least one column, all treated as survival times, and either all
    // numeric or all time columns of which all or none are times of day.
    bool willDrawColumns(const DSColumnSelection &columns) override;
    // Fixes the shared range from the zoom mask (snapped to a nice grid for
    // a numeric first column), then makes the cells' survival functions
    // under the include mask: one per group of the index, or one per
    // column with an event.
    QVariantList objectArrayForColumns(const DSColumnSelection &columns, const int32_t *byIndex, qint64 count,
                                       DSStyle *style, const uint8_t *include, qint64 includeLength,
                                       const uint8_t *zoom, qint64 zoomLength) override;
    // A cell with at least one event.
    bool willDrawCellForObject(const QVariant &object) override;
    // The bottom 30 points of the cell, 25 in from either side.
    DSRect innerBoundsForCellBounds(const DSRect &bounds) override;
    // While the table shows survival medians: "lo — hi" of the band's
    // medians with bar chart type 2, else "med. = %1"; none otherwise.
    QString secondaryLabelForObject(const QVariant &object, DSColumn *column, DSStyle *style) override;
    void drawCellForObject(const QVariant &object, DSColumn *column, DSStyle *style, const DSRect &bounds,
                           bool screen, DSGraphicsContext *context) override;
    // The shared axis along the top of the area under the cells, across
    // the cells' inner width. Answers none.
    QVariant drawLegendForObjectArray(const QVariantList &objects, const DSColumnSelection &columns, DSStyle *style,
                                      const DSRect &bounds, const DSRect &dirtyRect, bool screen,
                                      DSGraphicsContext *context) override;

    // The time axis of the columns' survival curves over the zoom mask's
    // rows: the smallest start and the largest end of the numeric or time
    // columns, snapped to a nice grid with its resolution when the first
    // column is numeric (resolution zero otherwise); NaN without rows.
    static void timeRange(const DSColumnSelection &columns, const uint8_t *zoom, qint64 zoomLength, double *min,
                          double *max, ds_decimal_s *resolution);
    // The cell object of a survival function of `count` time points, the
    // first `events` of them up to the last event.
    static QVariant cellObject(const ds_survival_s *steps, const double *times, qint64 count, qint64 events);

    double temp_min = NAN;
    double temp_max = NAN;
    ds_decimal_s temp_resolution{0, 0, 0};
};
