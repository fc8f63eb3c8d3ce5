#pragma once

#include "charts/DSCovariateNumericCellPainter.h"

#include <QMetaType>

// Each cell's minimum, quartiles and maximum as a box plot
// ("covariate_graph_type" 3) on the shared range. The whiskers always
// reach the cell's extremes; no value is drawn as an outlier.
class DSCovariateCellBoxPlotPainter : public DSCovariateNumericCellPainter
{
public:
    // A cell: its extremes, quartiles and weighted row count, and the
    // shared range as the axis.
    struct Cell
    {
        double min = NAN;
        double max = NAN;
        double q1 = NAN;
        double med = NAN;
        double q3 = NAN;
        qint64 count = 0;
        double total_min = NAN;
        double total_max = NAN;
    };

    // One box plot in `bounds` on the axis from `min` to `max`: end marks
    // ("BoxPlotWhiskerHeight" high) at the extremes, whiskers at mid height
    // out to them, the two halves of the box ("BoxPlotBoxHeight" high) in
    // "BoxPlotLeftColor" and "BoxPlotRightColor" outlined, and the median
    // ("BoxPlotLabelNumberFormatter", "BoxPlotLabelTextStyle") centred under
    // the box. Lines use the context's stroke.
    static void drawBoxPlot(const Cell &cell, double min, double max, DSStyle *style, const DSRect &bounds,
                            DSGraphicsContext *context);

    bool willDrawColumns(const DSColumnSelection &columns) override;
    QVariantList objectArrayForNumericColumns(const DSColumnSelection &columns, const SharedRange &range,
                                              const int32_t *byIndex, qint64 count, DSStyle *style,
                                              const uint8_t *mask, qint64 length) override;
    // A cell with rows.
    bool willDrawCellForObject(const QVariant &object) override;
    // The box plot with the median in the column's number format.
    void drawCellForObject(const QVariant &object, DSColumn *column, DSStyle *style, const DSRect &bounds, bool screen,
                           DSGraphicsContext *context) override;
    bool tickMarksShouldDangleFromTop() const override { return false; }
    // The numeric cell's rectangle moved up 4 points.
    DSRect innerBoundsForCellBounds(const DSRect &bounds) override;
    // "Minimum", "Lower quartile", "Median", "Upper quartile", "Maximum".
    qint64 numberOfInfoRowsForObject(const QVariant &object, DSColumn *column) override;
    QVariant infoLabelForObject(const QVariant &object, qint64 row, DSColumn *column) override;
    QVariant infoValueForObject(const QVariant &object, qint64 row, DSColumn *column) override;
};
Q_DECLARE_METATYPE(DSCovariateCellBoxPlotPainter::Cell)
