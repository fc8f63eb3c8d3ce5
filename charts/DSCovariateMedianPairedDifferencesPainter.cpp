/*
 * Pairs a histogram of paired differences with their box plot, listing painters and labels in
 * matching order and reporting graph type 3.
 */
#include "charts/DSCovariateMedianPairedDifferencesPainter.h"

#include "charts/DSCovariateCellBoxPlotPainter.h"
#include "charts/DSCovariateCellHistogramPainter.h"

std::vector<DSCovariateCellPainter *> DSCovariateMedianPairedDifferencesPainter::cellPainters() const
{
    // Ownership stays with the inherited smart pointers.
    return {histogram_painter.get(), box_plot_painter.get()};
}

QStringList DSCovariateMedianPairedDifferencesPainter::cellLabels() const
{
    return {QStringLiteral("Distribution of paired differences"), QStringLiteral("Median difference")};
}

qint64 DSCovariateMedianPairedDifferencesPainter::graphType() const
{
    return 3;
}
