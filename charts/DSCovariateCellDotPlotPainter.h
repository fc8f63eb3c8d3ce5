#pragma once

#include "charts/DSCovariateNumericCellPainter.h"

// A row of dots in each cell ("covariate_graph_type" 1), one per value
// among 500 equal bins of the shared range, sized by how many rows fall
// there. A cell's object is its list of non-empty bins, so cells rarely
// share bins; the export rows are the first cell's bins.
class DSCovariateCellDotPlotPainter : public DSCovariateNumericCellPainter
{
public:
    static constexpr qint64 kBins = 500;

    bool willDrawColumns(const DSColumnSelection &columns) override;
    QVariantList objectArrayForNumericColumns(const DSColumnSelection &columns, const SharedRange &range,
                                              const int32_t *byIndex, qint64 count, DSStyle *style,
                                              const uint8_t *mask, qint64 length) override;
    // A cell with at least one bin.
    bool willDrawCellForObject(const QVariant &object) override;
    void drawCellForObject(const QVariant &object, DSColumn *column, DSStyle *style, const DSRect &bounds, bool screen,
                           DSGraphicsContext *context) override;
    // The axis' labels stand 16 points lower, their ticks up.
    bool tickMarksShouldDangleFromTop() const override { return false; }
    // The numeric cell's rectangle moved up 4 points.
    DSRect innerBoundsForCellBounds(const DSRect &bounds) override;
    qint64 numberOfInfoRowsForObject(const QVariant &object, DSColumn *column) override;
    QVariant infoLabelForObject(const QVariant &object, qint64 row, DSColumn *column) override;
    QVariant infoValueForObject(const QVariant &object, qint64 row, DSColumn *column) override;
};
