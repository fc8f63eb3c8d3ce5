#pragma once

#include "charts/DSCovariatePicturePainter.h"

#include <QStringList>

#include <memory>
#include <vector>

class DSCovariateCellBoxPlotPainter;
class DSCovariateCellHistogramPainter;
class DSCovariateCellPainter;
class DSCovariateCellTTestPainter;

// The covariate picture of the row-wise differences of two numeric
// columns: a column of 60-point cells, one per cell painter, each followed
// by a 26-point band for that cell painter's legend. The base has no cell
// painters and accepts nothing; its subclasses name their graph type, cell
// painters and cell labels.
class DSCovariatePairedDifferencesPainter : public DSCovariatePicturePainter
{
public:
    DSCovariatePairedDifferencesPainter();
    ~DSCovariatePairedDifferencesPainter() override;

    // The cell painters, top to bottom, owned by this painter; none here.
    virtual std::vector<DSCovariateCellPainter *> cellPainters() const;
    // The cells' titles; none here.
    virtual QStringList cellLabels() const;
    qint64 numberOfCellPainters() const { return qint64(cellPainters().size()); }
    // The table's "paired_differences_graph_type" this painter draws; -1
    // (none) here.
    virtual qint64 graphType() const;

    // Cell i (from 0, top down) of the bounds.
    static DSRect cellBounds(const DSRect &bounds, qint64 i);

    // Exactly two columns, the table showing paired differences of this
    // graph type, both numeric and neither treated as categories or
    // survival times; the covariates do not matter.
    bool willDrawColumns(const DSColumnSelection &columns, const DSColumnSelection &covariates) override;
    // Width 0; height 60 k + 50 + 26 (k - 1) + 10 for k cell painters.
    DSSize minimumSizeForColumns(const DSColumnSelection &columns, const DSColumnSelection &covariates,
                                 DSStyle *style, const uint8_t *mask, qint64 length) override;
    void drawColumns(const DSColumnSelection &columns, const DSColumnSelection &covariates, const uint8_t *include,
                     qint64 includeLength, const uint8_t *zoom, qint64 zoomLength, DSStyle *style,
                     const DSRect &bounds, const DSRect &dirtyRect, bool screen, DSGraphicsContext *context) override;
    // ("second − first", "count"), then the histogram of the differences
    // as (lower end, count) rows; none when the histogram has not exactly
    // one object.
    QList<QVariantList> infoForColumns(const DSColumnSelection &columns, const DSColumnSelection &covariates,
                                       const uint8_t *include, qint64 includeLength, const uint8_t *zoom,
                                       qint64 zoomLength) override;

protected:
    std::unique_ptr<DSCovariateCellHistogramPainter> histogram_painter;
    std::unique_ptr<DSCovariateCellTTestPainter> t_test_painter;
    std::unique_ptr<DSCovariateCellBoxPlotPainter> box_plot_painter;
};
