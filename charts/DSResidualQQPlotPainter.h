#pragma once

#include "charts/DSResidualPicturePainter.h"

#include <vector>

// The normal quantile-quantile plot of the active outcome's residuals (the
// model's residual_scatterplot_type 2): up to 100 points a coefficient set,
// the residuals of the included rows repeated by their frequency weights up
// to a total weight of 100, their 100 weighted quantiles beyond, against the
// normal quantiles of as many points. No reference line. Main thread only.
class DSResidualQQPlotPainter : public DSResidualPicturePainter
{
public:
    bool wantsToDrawOutcome(DSOutcomeVariable *outcome) override;
    QString XLabelForOutcome(DSOutcomeVariable *outcome, const std::shared_ptr<DSColumnCategory> &category) override;
    QString YLabelForOutcome(DSOutcomeVariable *outcome, const std::shared_ptr<DSColumnCategory> &category) override;
    // Recomputes when stale; yes when there are points.
    bool updateValuesIfNeededForOutcome(DSOutcomeVariable *outcome, const uint8_t *mask, qint64 length) override;
    // The points of every coefficient set of the outcome's last fit over
    // the rows of the mask; none (qq_buckets 0, still stale) without a fit,
    // residuals or rows.
    void updateValuesForOutcome(DSOutcomeVariable *outcome, const uint8_t *mask, qint64 length);
    // The points of the coefficient set as squares (radius 0.5 or less) or
    // circles of "ResidualCircleRadius" in "ResidualFillColor" over the
    // bounds less the margin; a coordinate that is not finite is drawn at
    // the bounds' centre.
    DSAffineTransform drawOutcome(DSOutcomeVariable *outcome, qint64 coefficientSet, qint64 predictionSet,
                                  double margin, DSStyle *style, const DSRect &bounds, const DSRect &dirtyRect,
                                  DSGraphicsContext *context) override;
    void setYNeedsUpdate() override;
    void setFilterNeedsUpdate() override;
    // Recomputed first: ("normal quantile", "residual quantile"), then one
    // row a point.
    QList<QVariantList> residualInfoForOutcome(DSOutcomeVariable *outcome, qint64 coefficientSet,
                                               const uint8_t *mask, qint64 length) override;

    qint64 qq_buckets() const { return m_buckets; }
    bool needs_update() const { return m_needsUpdate; }
    // The normal quantile of each point, and the residual quantiles: those
    // of set s from entry s x qq_buckets.
    const std::vector<double> &qq_x_values() const { return m_x; }
    const std::vector<double> &qq_y_values() const { return m_y; }

private:
    qint64 m_buckets = 100;
    bool m_needsUpdate = true;
    std::vector<double> m_x, m_y;
};
