#pragma once

#include "charts/DSCovariatePairedDifferencesPainter.h"

// Paired differences by median ("paired_differences_graph_type" 3): the
// histogram of the differences over their box plot.
class DSCovariateMedianPairedDifferencesPainter : public DSCovariatePairedDifferencesPainter
{
public:
    // The histogram cell, then the box-plot cell.
    std::vector<DSCovariateCellPainter *> cellPainters() const override;
    // "Distribution of paired differences", "Median difference".
    QStringList cellLabels() const override;
    qint64 graphType() const override;
};
