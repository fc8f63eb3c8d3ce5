/*
 * Reduces the rows of each cell to a mean, a variance and a count, and from these draws, labels
 * and exports the mean with its t confidence interval. The records of one drawing are made
 * together, because each also carries the shared range and the smallest standard error among them;
 * after that a cell can be handled without its neighbours. The label, the drawing and the info
 * rows take their interval from intervalForCell, at the level of the column's table.
 */
#include "charts/DSCovariateCellTTestPainter.h"

#include "charts/DSStatHistogramPainter.h"
#include "charts/DSStyle.h"
#include "charts/DSTextStyle.h"
#include "model/DSColumnSelection.h"
#include "model/DSNumericColumn.h"
#include "model/DSTable.h"
#include "model/util/ds_labels.h"
#include "model/util/ds_stats.h"
#include "platform/sterna/sterna.h"

#include <algorithm>
#include <vector>

namespace {

// Falls back to 0.95 for a null column or one without a table.
double levelOf(DSColumn *column)
{
    const DSTable *table = column ? column->table() : nullptr;
    return table ? table->confidence_level() : 0.95;
}

} // namespace

bool DSCovariateCellTTestPainter::willDrawColumns(const DSColumnSelection &columns)
{
    return willDrawColumnsOfGraphType(columns, 2);
}

QVariantList DSCovariateCellTTestPainter::objectArrayForNumericColumns(const DSColumnSelection &columns,
                                                                       const SharedRange &range,
                                                                       const int32_t *byIndex, qint64 count,
                                                                       DSStyle *, const uint8_t *mask, qint64 length)
{
    const std::vector<ds_stats_s> records =
        statsForCells(columns, byIndex, count, mask, length, ds_stats_extremes | ds_stats_moments);
    double minStddev = NAN;
    for (const ds_stats_s &s : records) {
        // Written as a negated comparison so that a NaN variance is skipped as well as a zero one.
        if (!(s.var_unbiased > 0))
            continue;
        const double sd = ds_standard_deviation(s.count, s.var_unbiased);
        // The first value is taken outright, since std::min with NaN as its first argument would
        // answer NaN for good.
        minStddev = std::isnan(minStddev) ? sd : std::min(minStddev, sd);
    }
    QVariantList cells;
    for (const ds_stats_s &s : records)
        cells.append(QVariant::fromValue(Cell{s.avg, s.var_unbiased, s.count, range.min, range.max, minStddev}));
    return cells;
}

bool DSCovariateCellTTestPainter::willDrawCellForObject(const QVariant &object)
{
    return object.value<Cell>().count > 0;
}

double DSCovariateCellTTestPainter::intervalForCell(const Cell &cell, double level, bool cached, double bounds[2])
{
    // The count is the whole part and the level the fraction, so two counts cannot share a key
    // while the level stays below 1.
    const double key = double(cell.count) + level;
    // NaN stands for a quantile that is not known yet.
    const double known = cached ? _inverseBetaCache.value(key, NAN) : NAN;
    const double sd = ds_standard_deviation(cell.count, cell.var);
    const double quantile = ds_confidence_interval_t(cell.avg, sd, level, known, cell.count - 1, bounds);
    if (cached && !std::isnan(quantile))
        _inverseBetaCache.insert(key, quantile);
    return quantile;
}

QString DSCovariateCellTTestPainter::secondaryLabelForObject(const QVariant &object, DSColumn *column,
                                                             DSStyle *style)
{
    const Cell cell = object.value<Cell>();
    double bounds[2] = {NAN, NAN};
    intervalForCell(cell, levelOf(column), true, bounds);
    if (std::isnan(cell.avg) || std::isnan(bounds[0]))
        return {};
    // The half width is the mean less the lower bound: a mean of 10 with the lower bound 8 reads
    // as 10 ± 2, before formatting.
    return QStringLiteral("%1 \u00b1 %2")
        .arg(ds_format_number(style->numberFormatterForKey(QStringLiteral("TTestMeanFormatter")), cell.avg),
             ds_format_number(style->numberFormatterForKey(QStringLiteral("TTestPlusMinusFormatter")),
                              cell.avg - bounds[0]));
}

void DSCovariateCellTTestPainter::drawCellForObject(const QVariant &object, DSColumn *column, DSStyle *style,
                                                    const DSRect &bounds, bool, DSGraphicsContext *context)
{
    const Cell cell = object.value<Cell>();
    const double level = levelOf(column);
    double interval[2] = {NAN, NAN};
    const double quantile = intervalForCell(cell, level, true, interval);
    const double sd = ds_standard_deviation(cell.count, cell.var);
    style->push();
    style->setTextStyle(nullptr, QStringLiteral("TTestCITextStyle"));
    // The ratio is 1 for the cell with the smallest standard error and falls as the error grows: 2
    // against 4 gives 0.5.
    DSStatHistogramPainter::drawStats({cell.min, cell.max, cell.var, cell.count, cell.avg}, level, quantile,
                                      cell.min_stddev / sd, DSStatHistogramPainter::StatsAxis::Shared, bounds, style,
                                      context);
    // Balances the push above, so the interval's text style does not reach the next cell.
    style->pop();
}

qint64 DSCovariateCellTTestPainter::numberOfInfoRowsForObject(const QVariant &, DSColumn *)
{
    return 3;
}

QVariant DSCovariateCellTTestPainter::infoLabelForObject(const QVariant &, qint64 row, DSColumn *)
{
    switch (row) {
    case 0: return QStringLiteral("Mean");
    case 1: return QStringLiteral("Lower bound");
    case 2: return QStringLiteral("Upper bound");
    default: return {};
    }
}

QVariant DSCovariateCellTTestPainter::infoValueForObject(const QVariant &object, qint64 row, DSColumn *column)
{
    const Cell cell = object.value<Cell>();
    if (row == 0)
        return cell.avg;
    if (row != 1 && row != 2)
        return {};
    double bounds[2] = {NAN, NAN};
    // Computed without the cache, so an export neither reads nor fills it.
    intervalForCell(cell, levelOf(column), false, bounds);
    // Row 1 reads bounds[0], the lower bound, and row 2 reads bounds[1].
    return bounds[row - 1];
}
