/*
 * Picks the two cells drawn for paired differences judged by their mean, with labels in the same
 * order as the painters.
 */
#include "charts/DSCovariateMeanPairedDifferencesPainter.h"

#include "charts/DSCovariateCellTTestPainter.h"
#include "charts/DSCovariateCellHistogramPainter.h"

std::vector<DSCovariateCellPainter *> DSCovariateMeanPairedDifferencesPainter::cellPainters() const
{
    // Borrowed pointers: the inherited members keep ownership.
    return {histogram_painter.get(), t_test_painter.get()};
}

QStringList DSCovariateMeanPairedDifferencesPainter::cellLabels() const
{
    return {QStringLiteral("Distribution of paired differences"), QStringLiteral("Estimated mean difference")};
}

qint64 DSCovariateMeanPairedDifferencesPainter::graphType() const
{
    return 2;
}
