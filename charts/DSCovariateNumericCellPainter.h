#pragma once

#include "charts/DSCovariateCellPainter.h"

#include "model/util/ds_decimal.h"
#include "model/util/ds_stats.h"

#include <QList>

#include <cmath>
#include <utility>
#include <vector>

class DSNumericColumn;

// The base of the cell painters of numeric columns (histograms, dot plots,
// t intervals, box plots): the column pairs of paired differences, one
// value range and bin width shared by every cell, and that range's value
// axis drawn as the legend under the cells.
//
// The range comes from the zoom mask, the cells' rows from the include
// mask, so cells of different filters share one axis. temp_resolution,
// temp_min and temp_max are written by objectArrayForColumns and read by
// the drawing that follows it.
class DSCovariateNumericCellPainter : public DSCovariateCellPainter
{
public:
    // What objectArrayForColumns hands the cell painters: the size of one
    // bin, the shared range and the number of bins.
    struct SharedRange
    {
        double resolution = NAN;
        double min = NAN;
        double max = NAN;
        qint64 bins = 0;
    };
    // A pair (first, second) stands for the row-wise difference second -
    // first.
    using ColumnPair = std::pair<DSColumn *, DSColumn *>;

    // The pairs by the table's "paired_differences_relative_to": 2 each
    // column with the one before it, 0 the first with each other, any other
    // value the last with each other. None for fewer than two columns.
    static QList<ColumnPair> columnPairsForColumns(const DSColumnSelection &columns);
    // "second − first" with a minus sign.
    static QString pairLabel(const ColumnPair &pair);

    // At least one column, all numeric, none treated as categories or as
    // survival times, and not exactly two while paired differences are
    // shown (that picture has painters of its own).
    bool willDrawColumns(const DSColumnSelection &columns) override;
    // Fixes the shared range and bins, then asks objectArrayForNumericColumns.
    QVariantList objectArrayForColumns(const DSColumnSelection &columns, const int32_t *byIndex, qint64 count,
                                       DSStyle *style, const uint8_t *include, qint64 includeLength,
                                       const uint8_t *zoom, qint64 zoomLength) override;
    // The cells of a numeric cell painter over the shared range, counting
    // the rows of the mask; none here.
    virtual QVariantList objectArrayForNumericColumns(const DSColumnSelection &columns, const SharedRange &range,
                                                      const int32_t *byIndex, qint64 count, DSStyle *style,
                                                      const uint8_t *mask, qint64 length);
    // The shared value axis along the top of the legend area (16 points
    // lower when the tick marks stand up from the labels). Needs no
    // objects; answers none.
    QVariant drawLegendForObjectArray(const QVariantList &objects, const DSColumnSelection &columns, DSStyle *style,
                                      const DSRect &bounds, const DSRect &dirtyRect, bool screen,
                                      DSGraphicsContext *context) override;
    // Whether the axis' tick marks hang from its top. Yes here.
    virtual bool tickMarksShouldDangleFromTop() const;
    // The bottom 30 points of the cell, 25 in from either side.
    DSRect innerBoundsForCellBounds(const DSRect &bounds) override;

    ds_decimal_s temp_resolution{0, 0, 0};
    double temp_min = NAN;
    double temp_max = NAN;

protected:
    // Whether the selection shows paired differences of its columns (more
    // than one column and the table's setting on).
    static bool showsPairedDifferences(const DSColumnSelection &columns);
    // The base's acceptance and the table's "covariate_graph_type" being
    // `graphType`: each numeric cell painter stands for one graph type.
    bool willDrawColumnsOfGraphType(const DSColumnSelection &columns, qint64 graphType);
    // The resolution scheme of the column (0 numbers, 1 days, 2 weeks).
    static int schemeOf(DSColumn *column);
    // The statistics (ds_stats.h options) of each cell under the mask: per
    // cell of the index (the first column), per column pair's differences
    // when the selection shows paired differences, else per column.
    static std::vector<ds_stats_s> statsForCells(const DSColumnSelection &columns, const int32_t *byIndex,
                                                 qint64 count, const uint8_t *mask, qint64 length,
                                                 uint64_t options);
};
