#include "charts/DSCovariateCellDotPlotPainter.h"

#include "charts/DSCovariateCellHistogramPainter.h"
#include "charts/DSStatHistogramPainter.h"
#include "model/DSColumnSelection.h"
#include "model/DSTable.h"

bool DSCovariateCellDotPlotPainter::willDrawColumns(const DSColumnSelection &columns)
{
    return willDrawColumnsOfGraphType(columns, 1);
}

QVariantList DSCovariateCellDotPlotPainter::objectArrayForNumericColumns(const DSColumnSelection &columns,
                                                                         const SharedRange &range,
                                                                         const int32_t *byIndex, qint64 count,
                                                                         DSStyle *, const uint8_t *mask,
                                                                         qint64 length)
{
    return DSCovariateCellHistogramPainter::binsForCells(columns, byIndex, count, kBins,
                                                         (range.max - range.min) / double(kBins), range.min,
                                                         range.max, false, mask, length);
}

bool DSCovariateCellDotPlotPainter::willDrawCellForObject(const QVariant &object)
{
    return !object.toList().isEmpty();
}

void DSCovariateCellDotPlotPainter::drawCellForObject(const QVariant &object, DSColumn *, DSStyle *style,
                                                      const DSRect &bounds, bool, DSGraphicsContext *context)
{
    DSStatHistogramPainter::drawPoints(object.toList(), temp_min, temp_max, style, bounds, context);
}

DSRect DSCovariateCellDotPlotPainter::innerBoundsForCellBounds(const DSRect &bounds)
{
    const DSRect inner = DSCovariateNumericCellPainter::innerBoundsForCellBounds(bounds);
    return ds_rect_make(inner.minX(), inner.minY() + 4, inner.width(), inner.height());
}

qint64 DSCovariateCellDotPlotPainter::numberOfInfoRowsForObject(const QVariant &object, DSColumn *)
{
    return DSCovariateCellHistogramPainter::binRows(object);
}

QVariant DSCovariateCellDotPlotPainter::infoLabelForObject(const QVariant &object, qint64 row, DSColumn *)
{
    return DSCovariateCellHistogramPainter::binLabel(object, row);
}

QVariant DSCovariateCellDotPlotPainter::infoValueForObject(const QVariant &object, qint64 row, DSColumn *)
{
    return DSCovariateCellHistogramPainter::binCount(object, row);
}
