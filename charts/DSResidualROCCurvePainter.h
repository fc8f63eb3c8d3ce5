#pragma once

#include "charts/DSResidualPicturePainter.h"

#include <vector>

// The receiver operating characteristic of a binary response's fit (the
// model's residual_binary_graph_type 12): the true against the false
// positive rate of every cutoff between the sorted predicted values, the
// area under the curve filled and printed. Predicted values closer than
// 1e-9 in sorted order chain into one cutoff group. Without a positive or
// without a negative row the rates have no value: the plot then shows its
// frame but no curve, no area and no legend. Main thread only.
class DSResidualROCCurvePainter : public DSResidualPicturePainter
{
public:
    void setXNeedsUpdate() override;
    void setYNeedsUpdate() override;
    void setFilterNeedsUpdate() override;
    QString title() const override;
    // Recomputed first: ("cutoff", "sensitivity", "specificity"), then one
    // row a point; none without points.
    QList<QVariantList> residualInfoForOutcome(DSOutcomeVariable *outcome, qint64 coefficientSet,
                                               const uint8_t *mask, qint64 length) override;
    bool wantsToDrawOutcome(DSOutcomeVariable *outcome) override;
    bool updateValuesIfNeededForOutcome(DSOutcomeVariable *outcome, const uint8_t *mask, qint64 length) override;
    double marginForXLabel() const override;
    double marginForYLabel() const override;
    QString XLabelForOutcome(DSOutcomeVariable *outcome, const std::shared_ptr<DSColumnCategory> &category) override;
    QString YLabelForOutcome(DSOutcomeVariable *outcome, const std::shared_ptr<DSColumnCategory> &category) override;
    DSAffineTransform drawOutcome(DSOutcomeVariable *outcome, qint64 coefficientSet, qint64 predictionSet,
                                  double margin, DSStyle *style, const DSRect &bounds, const DSRect &dirtyRect,
                                  DSGraphicsContext *context) override;
    // The curve's points over the rows of the mask; values_count 0 (and
    // nothing else changed) without a fit, residuals or rows.
    void updateValuesForOutcome(DSOutcomeVariable *outcome, const uint8_t *mask, qint64 length);

    // The curve of rows with their fitted values, classes and weights: the
    // fitted values sorted, one point a group of them, and the classes'
    // weights P and N.
    struct Curve
    {
        std::vector<double> x, y, fitted;
        std::vector<int64_t> groupEnds; // the sorted position closing each group
        double positive = 0, negative = 0;
    };
    static Curve curveForRows(std::vector<double> fitted, const std::vector<uint8_t> &positive,
                              const std::vector<int32_t> &weights);
    // The area under the curve from (1, 1) through the points by the
    // trapezoid rule; NaN without points or when the rates have no value.
    static double areaUnderCurve(const Curve &curve);

    qint64 values_count() const { return qint64(m_curve.x.size()); }
    // The points' rates and the included rows' predicted values, ascending.
    const Curve &curve() const { return m_curve; }
    bool needs_update() const { return m_needsUpdate; }
    // Whether both classes have weight, so that the rates are numbers.
    bool hasBothClasses() const { return m_curve.positive > 0 && m_curve.negative > 0; }

private:
    Curve m_curve;
    bool m_needsUpdate = true;
};
