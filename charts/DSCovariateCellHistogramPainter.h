#pragma once

#include "charts/DSCovariateNumericCellPainter.h"

// A small histogram in each cell ("covariate_graph_type" 0). A cell's
// object is its list of bin dictionaries ("lower", "upper", "count") over
// the whole shared range, empty bins included, so every cell has the same
// bins; each cell is scaled to its own tallest bar.
class DSCovariateCellHistogramPainter : public DSCovariateNumericCellPainter
{
public:
    // The bins of each cell, counting the rows of the mask that have a
    // value: per cell of the index, per column pair's differences when the
    // table shows paired differences, else per column. `empty` keeps bins
    // without rows. A cell or pair without a range has no bins.
    static QVariantList binsForCells(const DSColumnSelection &columns, const int32_t *byIndex, qint64 count,
                                     qint64 binCount, double resolution, double min, double max, bool empty,
                                     const uint8_t *mask, qint64 length);
    // Export rows of bin lists: one row per bin, labelled by its lower end,
    // valued by its count; none past the last bin.
    static qint64 binRows(const QVariant &object);
    static QVariant binLabel(const QVariant &object, qint64 row);
    static QVariant binCount(const QVariant &object, qint64 row);

    bool willDrawColumns(const DSColumnSelection &columns) override;
    QVariantList objectArrayForNumericColumns(const DSColumnSelection &columns, const SharedRange &range,
                                              const int32_t *byIndex, qint64 count, DSStyle *style,
                                              const uint8_t *mask, qint64 length) override;
    // A cell with at least one row.
    bool willDrawCellForObject(const QVariant &object) override;
    // The bars without count or value labels, the tallest 30 points high.
    void drawCellForObject(const QVariant &object, DSColumn *column, DSStyle *style, const DSRect &bounds, bool screen,
                           DSGraphicsContext *context) override;
    qint64 numberOfInfoRowsForObject(const QVariant &object, DSColumn *column) override;
    QVariant infoLabelForObject(const QVariant &object, qint64 row, DSColumn *column) override;
    QVariant infoValueForObject(const QVariant &object, qint64 row, DSColumn *column) override;
};
