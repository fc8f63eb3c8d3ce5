/*
 * Draws the differences of two numeric columns as a vertical stack of cells, each with its own
 * axis underneath. drawColumns first collects the objects of all cell painters, then pairs object
 * i with painter i and lets that painter draw its legend below the cell. Subclasses choose the
 * painters, labels and graph type, while the cell geometry and the acceptance test are shared. The
 * exported rows come from the histogram painter alone, whatever the graph type.
 */
#include "charts/DSCovariatePairedDifferencesPainter.h"

#include "charts/DSCovariateCellBoxPlotPainter.h"
#include "charts/DSCovariateCellHistogramPainter.h"
#include "charts/DSCovariateCellTTestPainter.h"
#include "charts/DSCovariateCellularPainter.h"
#include "charts/DSCovariateNumericCellPainter.h"
#include "model/DSColumn.h"
#include "model/DSColumnSelection.h"
#include "model/DSNumericColumn.h"
#include "model/DSTable.h"

namespace {

constexpr double k_cellHeight = 60;
constexpr double k_legendHeight = 26;

} // namespace

// All three cell painters are created even if a subclass shows fewer, since infoForColumns needs
// the histogram in any case.
DSCovariatePairedDifferencesPainter::DSCovariatePairedDifferencesPainter()
    : histogram_painter(std::make_unique<DSCovariateCellHistogramPainter>()),
      t_test_painter(std::make_unique<DSCovariateCellTTestPainter>()),
      box_plot_painter(std::make_unique<DSCovariateCellBoxPlotPainter>())
{
}

// Defined here because the header only forward-declares the cell painters, and unique_ptr needs
// their complete types to delete them.
DSCovariatePairedDifferencesPainter::~DSCovariatePairedDifferencesPainter() = default;

std::vector<DSCovariateCellPainter *> DSCovariatePairedDifferencesPainter::cellPainters() const
{
    return {};
}

QStringList DSCovariatePairedDifferencesPainter::cellLabels() const
{
    return {};
}

qint64 DSCovariatePairedDifferencesPainter::graphType() const
{
    return -1;
}

DSRect DSCovariatePairedDifferencesPainter::cellBounds(const DSRect &bounds, qint64 i)
{
    // The y axis points up, so cells are placed down from the top edge at steps of 86. In bounds
    // of height 300 starting at 0, cell 0 spans 240 to 300, cell 1 spans 154 to 214 and cell 2
    // spans 68 to 128.
    return ds_rect_make(bounds.minX(), bounds.minY() + bounds.height() - k_cellHeight * double(i + 1)
                                           - k_legendHeight * double(i),
                        bounds.width(), k_cellHeight);
}

bool DSCovariatePairedDifferencesPainter::willDrawColumns(const DSColumnSelection &columns,
                                                          const DSColumnSelection &)
{
    if (columns.count() != 2)
        return false;
    // The count check above guarantees that first() has an element to return.
    DSTable *table = columns.columns().first()->table();
    if (!table || !table->boolForKey(QStringLiteral("show_paired_differences"))
        || table->integerForKey(QStringLiteral("paired_differences_graph_type")) != graphType())
        return false;
    // These are the column conditions of DSCovariateNumericCellPainter::willDrawColumns, which
    // refuses two columns while paired differences are shown, so the two tests do not accept the
    // same selection.
    for (DSColumn *column : columns.columns())
        if (!ds_object_cast<DSNumericColumn>(column) || column->treat_as_categories()
            || column->treat_as_survival_times())
            return false;
    return true;
}

DSSize DSCovariatePairedDifferencesPainter::minimumSizeForColumns(const DSColumnSelection &,
                                                                  const DSColumnSelection &, DSStyle *,
                                                                  const uint8_t *, qint64)
{
    const double k = double(numberOfCellPainters());
    // One painter needs 120, two need 206 and three need 292. At this height 60 points remain
    // under the last cell for its legend.
    return {0, k_cellHeight * k + 50 + k_legendHeight * (k - 1) + 10};
}

void DSCovariatePairedDifferencesPainter::drawColumns(const DSColumnSelection &columns, const DSColumnSelection &,
                                                      const uint8_t *include, qint64 includeLength,
                                                      const uint8_t *zoom, qint64 zoomLength, DSStyle *style,
                                                      const DSRect &bounds, const DSRect &dirtyRect, bool screen,
                                                      DSGraphicsContext *context)
{
    const std::vector<DSCovariateCellPainter *> painters = cellPainters();
    QVariantList objects;
    // The lists are joined end to end, so matching objects[i] with painters[i] relies on each
    // painter adding exactly one object.
    for (DSCovariateCellPainter *painter : painters)
        objects += painter->objectArrayForColumns(columns, nullptr, 0, style, include, includeLength, zoom,
                                                  zoomLength);
    const QStringList labels = cellLabels();
    DSColumn *column = columns.columns().value(0);
    for (qint64 i = 0; i < qint64(painters.size()); ++i) {
        const DSRect cell = cellBounds(bounds, i);
        // Cells outside the dirty rectangle or without an object are skipped, but the legend below
        // is still requested.
        if (i < objects.size() && !ds_rect_intersection(cell, dirtyRect).isEmpty())
            DSCovariateCellularPainter::paintCell(objects[i], i, labels, painters[size_t(i)], column, style, cell,
                                                  screen, context);
        // This area reaches down to the bottom of the bounds, not just through the 26-point band.
        // A legend drawn along its top edge therefore sits directly under the cell.
        const DSRect below = ds_rect_make(bounds.minX(), bounds.minY(), bounds.width(), cell.minY() - bounds.minY());
        painters[size_t(i)]->drawLegendForObjectArray({}, columns, style, below, dirtyRect, screen, context);
    }
}

QList<QVariantList> DSCovariatePairedDifferencesPainter::infoForColumns(const DSColumnSelection &columns,
                                                                        const DSColumnSelection &,
                                                                        const uint8_t *include, qint64 includeLength,
                                                                        const uint8_t *zoom, qint64 zoomLength)
{
    const auto pairs = DSCovariateNumericCellPainter::columnPairsForColumns(columns);
    if (pairs.isEmpty())
        return {};
    QList<QVariantList> rows{{DSCovariateNumericCellPainter::pairLabel(pairs[0]), QStringLiteral("count")}};
    // No style is passed because nothing is drawn, so the histogram painter has to build its
    // objects and answer the info calls without one.
    const QVariantList objects = histogram_painter->objectArrayForColumns(columns, nullptr, 0, nullptr, include,
                                                                          includeLength, zoom, zoomLength);
    // The heading names only the first pair, so rows are given just when a single object matches
    // it. Otherwise the heading is dropped as well.
    if (objects.size() != 1)
        return {};
    const qint64 n = histogram_painter->numberOfInfoRowsForObject(objects[0], nullptr);
    for (qint64 row = 0; row < n; ++row)
        rows.append({histogram_painter->infoLabelForObject(objects[0], row, nullptr),
                     histogram_painter->infoValueForObject(objects[0], row, nullptr)});
    return rows;
}
