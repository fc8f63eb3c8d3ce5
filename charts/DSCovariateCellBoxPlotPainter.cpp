#include "charts/DSCovariateCellBoxPlotPainter.h"

#include "charts/DSStyle.h"
#include "charts/DSTextStyle.h"
#include "charts/ds_one_variable_drawing.h"
#include "model/DSColumn.h"
#include "model/DSColumnSelection.h"
#include "model/DSDurationFormatter.h"
#include "model/DSTable.h"
#include "platform/graphics/DSGraphicsContext.h"

namespace {

const char *const kRowLabels[] = {"Minimum", "Lower quartile", "Median", "Upper quartile", "Maximum"};

} // namespace

void DSCovariateCellBoxPlotPainter::drawBoxPlot(const Cell &cell, double min, double max, DSStyle *style,
                                                const DSRect &bounds, DSGraphicsContext *context)
{
    const DSPlatformNumberFormatter *formatter =
        style->numberFormatterForKey(QStringLiteral("BoxPlotLabelNumberFormatter"));
    const auto text = style->textStyleForKey(QStringLiteral("BoxPlotLabelTextStyle"));
    const auto left = style->colorForKey(QStringLiteral("BoxPlotLeftColor"));
    const auto right = style->colorForKey(QStringLiteral("BoxPlotRightColor"));
    const double whisker = style->doubleValueForKey(QStringLiteral("BoxPlotWhiskerHeight"));
    const double box = style->doubleValueForKey(QStringLiteral("BoxPlotBoxHeight"));
    const double scale = bounds.width() / (max - min);
    const auto x = [&](double v) { return bounds.minX() + (v - min) * scale; };
    const double mid = bounds.midY();

    context->strokeLineSegments({{x(cell.min), mid - whisker / 2}, {x(cell.min), mid + whisker / 2},
                                 {x(cell.max), mid - whisker / 2}, {x(cell.max), mid + whisker / 2}});
    if (text)
        ds_draw_styled_text(ds_formatted_number(formatter, cell.med), 2, *text, x(cell.med), mid - box / 2 - 11,
                            context);
    context->strokeLineSegments({{x(cell.min), mid}, {x(cell.q1), mid}, {x(cell.q3), mid}, {x(cell.max), mid}});
    const DSRect lower = ds_rect_make(x(cell.q1), mid - box / 2, x(cell.med) - x(cell.q1), box);
    const DSRect upper = ds_rect_make(x(cell.med), mid - box / 2, x(cell.q3) - x(cell.med), box);
    context->saveGState();
    if (left) {
        context->setFillColor(*left);
        context->fillRect(lower);
    }
    context->strokeRect(lower);
    if (right) {
        context->setFillColor(*right);
        context->fillRect(upper);
    }
    context->strokeRect(upper);
    context->restoreGState();
}

bool DSCovariateCellBoxPlotPainter::willDrawColumns(const DSColumnSelection &columns)
{
    return willDrawColumnsOfGraphType(columns, 3);
}

QVariantList DSCovariateCellBoxPlotPainter::objectArrayForNumericColumns(const DSColumnSelection &columns,
                                                                         const SharedRange &range,
                                                                         const int32_t *byIndex, qint64 count,
                                                                         DSStyle *, const uint8_t *mask,
                                                                         qint64 length)
{
    QVariantList cells;
    for (const ds_stats_s &s :
         statsForCells(columns, byIndex, count, mask, length, ds_stats_extremes | 0x10))
        cells.append(QVariant::fromValue(Cell{s.min, s.max, s.q1, s.med, s.q3, s.count, range.min, range.max}));
    return cells;
}

bool DSCovariateCellBoxPlotPainter::willDrawCellForObject(const QVariant &object)
{
    return object.value<Cell>().count > 0;
}

void DSCovariateCellBoxPlotPainter::drawCellForObject(const QVariant &object, DSColumn *column, DSStyle *style,
                                                      const DSRect &bounds, bool, DSGraphicsContext *context)
{
    const Cell cell = object.value<Cell>();
    const std::unique_ptr<DSDurationFormatter> formatter = column ? column->NSNumberFormatter() : nullptr;
    style->push();
    style->setNumberFormatter(formatter.get(), QStringLiteral("BoxPlotLabelNumberFormatter"));
    drawBoxPlot(cell, cell.total_min, cell.total_max, style, bounds, context);
    style->pop();
}

DSRect DSCovariateCellBoxPlotPainter::innerBoundsForCellBounds(const DSRect &bounds)
{
    const DSRect inner = DSCovariateNumericCellPainter::innerBoundsForCellBounds(bounds);
    return ds_rect_make(inner.minX(), inner.minY() + 4, inner.width(), inner.height());
}

qint64 DSCovariateCellBoxPlotPainter::numberOfInfoRowsForObject(const QVariant &, DSColumn *)
{
    return 5;
}

QVariant DSCovariateCellBoxPlotPainter::infoLabelForObject(const QVariant &, qint64 row, DSColumn *)
{
    return row >= 0 && row < 5 ? QVariant(QString::fromLatin1(kRowLabels[row])) : QVariant();
}

QVariant DSCovariateCellBoxPlotPainter::infoValueForObject(const QVariant &object, qint64 row, DSColumn *)
{
    const Cell cell = object.value<Cell>();
    switch (row) {
    case 0: return cell.min;
    case 1: return cell.q1;
    case 2: return cell.med;
    case 3: return cell.q3;
    case 4: return cell.max;
    default: return {};
    }
}
