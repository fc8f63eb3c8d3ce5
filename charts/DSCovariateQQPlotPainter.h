#pragma once

#include "charts/DSCovariatePicturePainter.h"

#include "model/util/ds_qq_points.h"

#include <array>

class DSNumericColumn;

// The covariate picture of one numeric column's quantiles against those of
// the normal distribution (or of the uniform one, when the column is
// modelled as uniform), or of two columns' paired differences (second −
// first of their first pair) against normal quantiles, with the reference
// line of the fitted distribution.
//
// The points are the ones the bottom line last tested, handed over by
// setQQPlotQuantiles; with none stored, the first drawing computes them
// under its row mask and keeps them. So a drawing shows the values last
// tested, not necessarily the current selection's. Main thread only.
class DSCovariateQQPlotPainter : public DSCovariatePicturePainter
{
public:
    // One numeric column without covariates, or two while the table shows
    // paired differences as a Q-Q plot (graph type 8); none treated as
    // categories or survival times.
    bool willDrawColumns(const DSColumnSelection &columns, const DSColumnSelection &covariates) override;
    // "Q-Q plot".
    QString secondaryTitleForColumns(const DSColumnSelection &columns, const DSColumnSelection &covariates) override;
    void drawColumns(const DSColumnSelection &columns, const DSColumnSelection &covariates, const uint8_t *include,
                     qint64 includeLength, const uint8_t *zoom, qint64 zoomLength, DSStyle *style,
                     const DSRect &bounds, const DSRect &dirtyRect, bool screen, DSGraphicsContext *context) override;
    // The axis titles, then a row (x, y) per stored point.
    QList<QVariantList> infoForColumns(const DSColumnSelection &columns, const DSColumnSelection &covariates,
                                       const uint8_t *include, qint64 includeLength, const uint8_t *zoom,
                                       qint64 zoomLength) override;

    // Replaces the stored points by those of the ascending values with
    // their weights (null: 1 each), as ds_qq_points makes them. The caller
    // keeps the arrays.
    void setQQPlotQuantiles(const double *values, const int32_t *weights, qint64 count);

    // The stored points: (normal quantile, value) ascending; count 0 for
    // none.
    const std::array<DSPoint, ds_qq_max_points> &qq_plot_points() const { return m_points; }
    qint64 qq_plot_points_count() const { return m_count; }

    // The plot box inside the bounds: 40 points in from the left, 36 up
    // from the bottom, 40 from the right and 24 from the top.
    static DSRect boxForBounds(const DSRect &bounds);

private:
    // Whether the picture of these columns is of uniform quantiles: one
    // column whose "continuous_distribution" is 0.
    static bool isUniform(const DSColumnSelection &columns);
    static QString xTitle(const DSColumnSelection &columns);
    static QString yTitle(const DSColumnSelection &columns);
    // The x the point at position i is plotted at.
    double plottedX(qint64 i, bool uniform) const;

    std::array<DSPoint, ds_qq_max_points> m_points{};
    qint64 m_count = 0;
};
