/*
 * Plots the quantiles of one numeric column, or of the paired differences of two, as dots over a
 * reference line, and exports the same points as rows. The points are shared state:
 * setQQPlotQuantiles replaces them, a drawing computes them only when none are stored, and
 * infoForColumns reads them as they stand. The y range and the reference line come from statistics
 * computed afresh under the row mask at each drawing. Coordinates that come out infinite or
 * undefined are moved to the box's centre, so a single value still shows a dot.
 */
#include "charts/DSCovariateQQPlotPainter.h"

#include "charts/DSCovariateNumericCellPainter.h"
#include "charts/DSLineStyle.h"
#include "charts/DSStyle.h"
#include "charts/DSTextStyle.h"
#include "model/DSColumnSelection.h"
#include "model/DSNumericColumn.h"
#include "model/DSTable.h"
#include "model/util/ds_stats.h"
#include "platform/graphics/DSGraphicsContext.h"
#include "platform/sterna/sterna.h"

#include <cmath>
#include <cstdlib>
#include <memory>

namespace {

using ColumnPair = DSCovariateNumericCellPainter::ColumnPair;

// The pair whose differences (second − first) a two-column plot shows.
std::pair<DSNumericColumn *, DSNumericColumn *> firstPair(const DSColumnSelection &columns)
{
    // Two columns may form no pair, and a member may not be numeric; either way a null comes back,
    // so callers test both pointers before using them.
    const QList<ColumnPair> pairs = DSCovariateNumericCellPainter::columnPairsForColumns(columns);
    if (pairs.isEmpty())
        return {nullptr, nullptr};
    return {ds_object_cast<DSNumericColumn>(pairs[0].first), ds_object_cast<DSNumericColumn>(pairs[0].second)};
}

// The plotted values under the mask, ascending with their weights: the
// column's, or the pair's differences. Owned by the caller.
struct SortedValues
{
    // The column's sorting calls hand over arrays that must be released with free, not delete,
    // hence the deleter.
    std::unique_ptr<double, decltype(&free)> values{nullptr, &free};
    std::unique_ptr<int32_t, decltype(&free)> weights{nullptr, &free};
    qint64 count = 0;
};

SortedValues sortedValues(const DSColumnSelection &columns, const uint8_t *mask, qint64 length)
{
    double *values = nullptr;
    int32_t *weights = nullptr;
    qint64 n = 0;
    if (columns.count() == 2) {
        const auto [first, second] = firstPair(columns);
        // The receiver is the second column and the argument the first, which gives second −
        // first, the order yTitle names.
        if (first && second)
            n = second->getSortedDifferences(&values, &weights, first, mask, length);
    } else if (auto *column = ds_object_cast<DSNumericColumn>(columns.columnAtIndex(0))) {
        n = column->getSortedValues(&values, &weights, mask, length);
    }
    // Ownership passes here. If no column or pair was usable, the pointers are still null and the
    // count 0.
    SortedValues sorted;
    sorted.values.reset(values);
    sorted.weights.reset(weights);
    sorted.count = n;
    return sorted;
}

// Minimum, maximum, mean, unbiased variance and count of the plotted values
// under the mask.
ds_stats_s plottedStats(const DSColumnSelection &columns, const uint8_t *mask, qint64 length)
{
    // The cases are split as in sortedValues, so that the y range and the line describe the same
    // kind of values as the points.
    const uint64_t options = ds_stats_extremes | ds_stats_moments;
    if (columns.count() == 2) {
        const auto [first, second] = firstPair(columns);
        return first && second ? second->calculateStatsForDifferencesOverColumn(first, mask, length, options)
                               : ds_stats_empty();
    }
    auto *column = ds_object_cast<DSNumericColumn>(columns.columnAtIndex(0));
    return column ? column->calculateStatsWithMask(mask, length, options) : ds_stats_empty();
}

// A coordinate of the box, its centre where the value maps to no finite
// place.
double finiteOr(double v, double centre)
{
    // When all values are equal the y scale divides by 0, and the mapped coordinate is infinite or
    // not a number; the dot then sits in the middle of the box.
    return std::isfinite(v) ? v : centre;
}

} // namespace

bool DSCovariateQQPlotPainter::willDrawColumns(const DSColumnSelection &columns, const DSColumnSelection &covariates)
{
    const qsizetype n = columns.count();
    if (n < 1 || n > 2)
        return false;
    if (n == 1 && covariates.count() != 0)
        return false;
    if (n == 2) {
        // Only the first column's table is asked for the settings. Covariates do not matter for
        // two columns, while a single column is refused with them.
        DSTable *table = columns.columnAtIndex(0)->table();
        if (!table || !table->boolForKey(QStringLiteral("show_paired_differences"))
            || table->integerForKey(QStringLiteral("paired_differences_graph_type")) != 8)
            return false;
    }
    return columns.allNumeric() && !columns.anyCategories() && !columns.anySurvivalTimes();
}

QString DSCovariateQQPlotPainter::secondaryTitleForColumns(const DSColumnSelection &, const DSColumnSelection &)
{
    return QStringLiteral("Q-Q plot");
}

void DSCovariateQQPlotPainter::setQQPlotQuantiles(const double *values, const int32_t *weights, qint64 count)
{
    double x[ds_qq_max_points], y[ds_qq_max_points];
    m_count = ds_qq_points(values, weights, count, x, y);
    for (qint64 i = 0; i < m_count; ++i)
        m_points[size_t(i)] = {x[i], y[i]};
}

DSRect DSCovariateQQPlotPainter::boxForBounds(const DSRect &bounds)
{
    // The width loses 40 + 40 and the height 36 + 24: bounds of 400 by 300 at the origin give a
    // box of 320 by 240 at (40, 36).
    return ds_rect_make(bounds.minX() + 40, bounds.minY() + 36, bounds.width() - 80, bounds.height() - 60);
}

bool DSCovariateQQPlotPainter::isUniform(const DSColumnSelection &columns)
{
    // Paired differences are compared with the normal distribution whatever the two columns are
    // modelled as.
    return columns.count() == 1 && columns.columnAtIndex(0)->continuous_distribution() == 0;
}

QString DSCovariateQQPlotPainter::xTitle(const DSColumnSelection &columns)
{
    return isUniform(columns) ? QStringLiteral("uniform quantiles") : QStringLiteral("normal quantiles");
}

QString DSCovariateQQPlotPainter::yTitle(const DSColumnSelection &columns)
{
    if (columns.count() == 2) {
        const auto [first, second] = firstPair(columns);
        return first && second ? QStringLiteral("%1 − %2 quantiles").arg(second->name(), first->name()) : QString();
    }
    return QStringLiteral("%1 quantiles").arg(columns.columnAtIndex(0)->name());
}

double DSCovariateQQPlotPainter::plottedX(qint64 i, bool uniform) const
{
    // Uniform quantiles are evenly spaced and ignore the stored x: five points stand at 0, 0.25,
    // 0.5, 0.75 and 1. A single point gives 0 / 0, which drawColumns centres.
    return uniform ? double(i) / double(m_count - 1) : m_points[size_t(i)].x;
}

void DSCovariateQQPlotPainter::drawColumns(const DSColumnSelection &columns, const DSColumnSelection &,
                                           const uint8_t *include, qint64 includeLength, const uint8_t *, qint64,
                                           DSStyle *style, const DSRect &bounds, const DSRect &, bool,
                                           DSGraphicsContext *context)
{
    if (columns.count() < 1 || !style)
        return;
    if (const auto fill = style->colorForKey(QStringLiteral("QQPlotFillColor")))
        context->setFillColor(*fill);
    if (m_count == 0) {
        const SortedValues sorted = sortedValues(columns, include, includeLength);
        setQQPlotQuantiles(sorted.values.get(), sorted.weights.get(), sorted.count);
    }
    const ds_stats_s stats = plottedStats(columns, include, includeLength);
    const bool uniform = isUniform(columns);

    const double ymin = stats.min, ymax = stats.max;
    int fault = 0;
    const double n = double(m_count);
    // The x range ends at the normal quantiles of 1 / (n + 1) and n / (n + 1), which stay finite:
    // nine points give 0.1 and 0.9, about −1.28 to 1.28.
    const double xmin = uniform ? 0 : ppnd(1 / (n + 1), &fault);
    const double xmax = uniform ? 1 : ppnd(n / (n + 1), &fault);
    const DSRect box = boxForBounds(bounds);
    // Maps (xmin, ymin) to the box's lower left corner and (xmax, ymax) to its upper right one.
    const DSAffineTransform t{box.width() / (xmax - xmin), 0, 0, box.height() / (ymax - ymin),
                              box.minX() - xmin * box.width() / (xmax - xmin),
                              box.minY() - ymin * box.height() / (ymax - ymin)};

    if (const auto line = style->lineStyleForKey(QStringLiteral("QQPlotLine")); line && m_count > 0) {
        DSPoint from, to;
        if (uniform) {
            // The line runs half a step past the extremes: five values from 0 to 10 give a pad of
            // 1 and a line from −1 to 11, whose ends the clip cuts off.
            const double pad = (stats.max - stats.min) / (2 * double(stats.count));
            from = {0, stats.min - pad};
            to = {1, stats.max + pad};
        } else {
            // A normal value at quantile z is mean + sd · z: mean 50 and deviation 10 put the line
            // at 37.2 for z = −1.28.
            const double sd = std::sqrt(stats.var_unbiased);
            from = {m_points[0].x, stats.avg + sd * xmin};
            to = {m_points[size_t(m_count - 1)].x, stats.avg + sd * xmax};
        }
        // The clip must end with the line: the outermost dots are centred on the box's edge and
        // would lose their outer halves.
        context->saveGState();
        line->configureContext(context);
        context->clipToRect(box);
        context->strokeLineSegments({ds_point_apply(from, t), ds_point_apply(to, t)});
        context->restoreGState();
    }

    for (qint64 i = 0; i < m_count; ++i) {
        const DSPoint at = ds_point_apply({plottedX(i, uniform), m_points[size_t(i)].y}, t);
        const DSPoint centre{finiteOr(at.x, box.midX()), finiteOr(at.y, box.midY())};
        context->fillEllipseInRect(ds_rect_make(centre.x - 4, centre.y - 4, 8, 8));
    }

    if (const auto text = style->textStyleForKey(QStringLiteral("CovariateAxisLabelTextStyle")))
        drawXLabel(xTitle(columns), 10, yTitle(columns), 10, *text, bounds, context);
}

QList<QVariantList> DSCovariateQQPlotPainter::infoForColumns(const DSColumnSelection &columns,
                                                             const DSColumnSelection &, const uint8_t *, qint64,
                                                             const uint8_t *, qint64)
{
    if (columns.count() < 1)
        return {};
    // The masks are ignored, so the rows are those of the last hand-over or drawing; before either
    // there is only the header row.
    const bool uniform = isUniform(columns);
    QList<QVariantList> rows{{xTitle(columns), yTitle(columns)}};
    for (qint64 i = 0; i < m_count; ++i)
        rows.append({plottedX(i, uniform), m_points[size_t(i)].y});
    return rows;
}
