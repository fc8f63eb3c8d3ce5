#pragma once

#include "charts/DSCovariateCellPainter.h"

// The cells of time columns: in each a small timeline, the rows counted
// per period over one time axis shared by every cell, and that axis as the
// legend under the cells. A cell's object is a dictionary: "bins" (each
// "lower", "upper" in seconds and "count"), "count" (the cell's total) and
// "time_unit" (the bins' unit).
//
// temp_relative_time_unit keeps the first column's relative time unit (1:
// a time-of-day column) from the host's measuring for the legend.
class DSCovariateCellTimelinePainter : public DSCovariateCellPainter
{
public:
    // At least one column, all time columns, none treated as survival
    // times, and all of them times of day or none.
    bool willDrawColumns(const DSColumnSelection &columns) override;
    // Keeps the first column's relative time unit; no extra height.
    double extraHeightForColumns(const DSColumnSelection &columns, DSStyle *style, const uint8_t *include,
                                 qint64 includeLength) override;
    // Per cell of the index on the column's summary unit, or per column on
    // the unit of the columns' common range; every cell on the same bins.
    QVariantList objectArrayForColumns(const DSColumnSelection &columns, const int32_t *byIndex, qint64 count,
                                       DSStyle *style, const uint8_t *include, qint64 includeLength,
                                       const uint8_t *zoom, qint64 zoomLength) override;
    // A cell with rows.
    bool willDrawCellForObject(const QVariant &object) override;
    // The bottom 36 points of the cell, 25 in from either side.
    DSRect innerBoundsForCellBounds(const DSRect &bounds) override;
    // The timeline without count labels; with the table's "bar_chart_type"
    // 2 its bars show Poisson bounds at the table's level.
    void drawCellForObject(const QVariant &object, DSColumn *column, DSStyle *style, const DSRect &bounds, bool screen,
                           DSGraphicsContext *context) override;
    // The labelled time axis of the last object's bins along the top of the
    // legend area; nothing without objects. Answers none.
    QVariant drawLegendForObjectArray(const QVariantList &objects, const DSColumnSelection &columns, DSStyle *style,
                                      const DSRect &bounds, const DSRect &dirtyRect, bool screen,
                                      DSGraphicsContext *context) override;
    // One row per bin: a date of the bin's start and length (a time of day
    // for a time-of-day column), and its count.
    qint64 numberOfInfoRowsForObject(const QVariant &object, DSColumn *column) override;
    QVariant infoLabelForObject(const QVariant &object, qint64 row, DSColumn *column) override;
    QVariant infoValueForObject(const QVariant &object, qint64 row, DSColumn *column) override;

    qint64 temp_relative_time_unit = 0;
};
