#pragma once

#include "charts/DSResidualPicturePainter.h"

#include "model/util/ds_stats.h"

#include <QImage>

#include <memory>
#include <vector>

class DSColumnSummary;

// The residuals of the active outcome's last fit against the model's
// plotted column (residual_scatterplot_type 0), its selected explanatory
// variable (1) or the fit's predicted values (3), in a value range
// symmetric about zero. Up to 50,000 rows are drawn as weighted dots; from
// 50,001 on, a density image rendered in parallel. With a selected category
// of a categorical explanatory variable its rows are drawn at full strength
// over all rows at alpha 0.2.
//
// The weights (rows outside the mask weigh 0), the residuals and the x
// values are cached until the view marks them stale. Main thread only; the
// density image's rows are spread over the worker pool.
class DSResidualScatterplotPainter : public DSResidualPicturePainter
{
public:
    // Rows from which the density image replaces the dots.
    static constexpr int64_t k_densityRows = 50001;

    bool shouldDrawAxes() const override;
    bool wantsToDrawOutcome(DSOutcomeVariable *outcome) override;
    QString XLabelForOutcome(DSOutcomeVariable *outcome, const std::shared_ptr<DSColumnCategory> &category) override;
    QString YLabelForOutcome(DSOutcomeVariable *outcome, const std::shared_ptr<DSColumnCategory> &category) override;
    // Recomputed first: (the x heading, "residual"), then one row per table
    // row, NaN residuals for rows outside the fit.
    QList<QVariantList> residualInfoForOutcome(DSOutcomeVariable *outcome, qint64 coefficientSet,
                                               const uint8_t *mask, qint64 length) override;
    void setXNeedsUpdate() override;
    void setYNeedsUpdate() override;
    void setFilterNeedsUpdate() override;
    // The stale weights, residuals and x values, in that order; no when the
    // fit has no rows, residuals or x values.
    bool updateValuesIfNeededForOutcome(DSOutcomeVariable *outcome, const uint8_t *mask, qint64 length) override;
    DSAffineTransform drawOutcome(DSOutcomeVariable *outcome, qint64 coefficientSet, qint64 predictionSet,
                                  double margin, DSStyle *style, const DSRect &bounds, const DSRect &dirtyRect,
                                  DSGraphicsContext *context) override;

    bool updateWeightValuesForOutcome(DSOutcomeVariable *outcome, const uint8_t *mask, qint64 length);
    bool updateYValuesForOutcome(DSOutcomeVariable *outcome, const uint8_t *mask, qint64 length);
    bool updateXValuesForOutcome(DSOutcomeVariable *outcome);

    // The value rectangle of the last drawing: x over the fit's rows, y
    // symmetric about 0; the null rectangle before one.
    DSRect valueRect() const { return m_valueRect; }
    const ds_stats_s &x_stats() const { return m_xStats; }
    const ds_stats_s &y_stats() const { return m_yStats; }
    const std::vector<float> &weights() const { return m_weights; }
    // The points of the last drawing: residuals (one block a residual set of
    // the fit's row count) and x values, table rows in order.
    const std::vector<double> &y_values() const { return m_y; }
    const std::vector<double> &x_values() const { return m_x; }
    std::shared_ptr<DSColumnSummary> plot_against_summary() const { return m_summary; }

    // The density image, W x H black pixels whose alpha grows with the log
    // of the rows' Gaussian-smoothed weight (radius 3.5 pixels, cut at 5 x 5
    // pixels), the densest pixel 255 and a pixel no row reaches 0, the value
    // rectangle `valueBounds` mapped inside `margin` pixels on each side.
    // Rows whose x differs from a focus (not NaN), whose x is NaN, whose
    // weight is 0 or less, or whose pixel position is not finite add
    // nothing. A null image when nothing adds weight or the size is empty.
    // Every pixel sums its rows in row order, whatever the number of cores;
    // besides the image, the work takes one float a pixel and 20 bytes a
    // row of a block of 524,288 rows.
    static QImage scatterplotForXValues(const double *x, const double *y, const float *weights, int64_t count,
                                        const DSRect &valueBounds, double focus, QSize size, int margin);
    // The end values of the y range at the top and bottom, and the x ends
    // (the labels, else the x values by "ResidualXValueFormatter") turned a
    // quarter, 50 points in from the edges.
    static void drawTickLabelsForRect(const DSRect &rect, const QString &minLabel, const QString &maxLabel,
                                      DSStyle *style, const DSRect &bounds, DSGraphicsContext *context);

private:
    void updateYStatsForOutcome(const uint8_t *mask, qint64 length);
    void updateXStatsForOutcome(DSOutcomeVariable *outcome, int64_t blocks);
    // Draws the points of the blocks (all rows, or those whose x equals the
    // focus) and answers the transform and the value rectangle.
    DSAffineTransform drawPoints(qint64 coefficientSet, qint64 predictionSet, double focus, double margin,
                                 DSStyle *style, const DSRect &bounds, DSGraphicsContext *context);
    // The x end labels of the drawing and the formatter of the x values.
    struct XLabels;
    XLabels xLabelsForOutcome(DSOutcomeVariable *outcome, DSStyle *style) const;

    int64_t m_count = 0;
    std::vector<double> m_y, m_x;
    std::vector<float> m_weights;
    ds_stats_s m_xStats, m_yStats;
    bool m_xNeedsUpdate = true, m_yNeedsUpdate = true, m_wNeedsUpdate = true;
    std::shared_ptr<DSColumnSummary> m_summary;
    DSRect m_valueRect;
};
