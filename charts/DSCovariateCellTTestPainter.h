#pragma once

#include "charts/DSCovariateNumericCellPainter.h"

#include <QHash>
#include <QMetaType>

// Each cell's mean with its t confidence interval at the table's level
// ("covariate_graph_type" 2), drawn as the t density of the mean over the
// shared range. The cell with the smallest standard error is drawn full
// height and wider ones lower, so the cells' curves compare.
//
// Keeps the t quantiles it computed by row count plus level (25 rows at
// 0.95: key 25.95); the quantile depends on nothing else, so the cache is
// never emptied.
class DSCovariateCellTTestPainter : public DSCovariateNumericCellPainter
{
public:
    // A cell: its mean, unbiased variance and weighted row count, the
    // shared range, and the smallest standard error of the drawing's cells
    // (NaN when no cell has a positive variance).
    struct Cell
    {
        double avg = NAN;
        double var = NAN;
        qint64 count = 0;
        double min = NAN;
        double max = NAN;
        double min_stddev = NAN;
    };

    bool willDrawColumns(const DSColumnSelection &columns) override;
    QVariantList objectArrayForNumericColumns(const DSColumnSelection &columns, const SharedRange &range,
                                              const int32_t *byIndex, qint64 count, DSStyle *style,
                                              const uint8_t *mask, qint64 length) override;
    // A cell with rows.
    bool willDrawCellForObject(const QVariant &object) override;
    // "mean ± half width" ("TTestMeanFormatter", "TTestPlusMinusFormatter");
    // none when the mean or the lower bound is not a number.
    QString secondaryLabelForObject(const QVariant &object, DSColumn *column, DSStyle *style) override;
    // The density with its interval shaded, no bound labels.
    void drawCellForObject(const QVariant &object, DSColumn *column, DSStyle *style, const DSRect &bounds, bool screen,
                           DSGraphicsContext *context) override;
    // "Mean", "Lower bound", "Upper bound".
    qint64 numberOfInfoRowsForObject(const QVariant &object, DSColumn *column) override;
    QVariant infoLabelForObject(const QVariant &object, qint64 row, DSColumn *column) override;
    QVariant infoValueForObject(const QVariant &object, qint64 row, DSColumn *column) override;

    // The cell's interval at the level into bounds; answers its t quantile.
    // With `cached` the quantile is read from and written to the cache.
    double intervalForCell(const Cell &cell, double level, bool cached, double bounds[2]);
    const QHash<double, double> &inverseBetaCache() const { return _inverseBetaCache; }

private:
    QHash<double, double> _inverseBetaCache;
};
Q_DECLARE_METATYPE(DSCovariateCellTTestPainter::Cell)
