#pragma once

#include "charts/DSCovariatePairedDifferencesPainter.h"

// Paired differences by mean ("paired_differences_graph_type" 2): the
// histogram of the differences over their mean with its t interval.
class DSCovariateMeanPairedDifferencesPainter : public DSCovariatePairedDifferencesPainter
{
public:
    // The histogram cell, then the t-interval cell.
    std::vector<DSCovariateCellPainter *> cellPainters() const override;
    // "Distribution of paired differences", "Estimated mean difference".
    QStringList cellLabels() const override;
    qint64 graphType() const override;
};
