#pragma once

#include "charts/DSPicturePainter.h"

#include "platform/graphics/ds_geometry.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <memory>
#include <vector>

class DSColumnCategory;
class DSGraphicsContext;
class DSOutcomeVariable;
class DSRegression;
class DSStyle;

// The base of the residual painters, which the residual picture asks in its
// list order for the active model's active outcome: the first whose
// wantsToDrawOutcome answers yes draws it. The base wants nothing, asks for
// no axes and draws nothing.
//
// A painter caches the x values, y values and row filter of its last
// drawing until it is told they are stale (setXNeedsUpdate and its
// siblings). Main thread only.
class DSResidualPicturePainter : public DSPicturePainter
{
public:
    // Yes to draw the outcome; no here.
    virtual bool wantsToDrawOutcome(DSOutcomeVariable *outcome);
    // Whether the picture draws its centred axes under and over the
    // painter's marks; no here.
    virtual bool shouldDrawAxes() const;
    // The axis labels for the outcome and its category (null for an outcome
    // that is not categorical); null strings (no labels) here.
    virtual QString XLabelForOutcome(DSOutcomeVariable *outcome, const std::shared_ptr<DSColumnCategory> &category);
    virtual QString YLabelForOutcome(DSOutcomeVariable *outcome, const std::shared_ptr<DSColumnCategory> &category);
    // Recomputes what is stale for the outcome's rows (the mask with its
    // byte length; null is every row); no when there is nothing to draw, as
    // here.
    virtual bool updateValuesIfNeededForOutcome(DSOutcomeVariable *outcome, const uint8_t *mask, qint64 length);
    // The picture's title; "Model residuals" here.
    virtual QString title() const;
    // Draws inside the bounds less the margin and returns the transform
    // from values to view coordinates; the identity here, which draws
    // nothing.
    virtual DSAffineTransform drawOutcome(DSOutcomeVariable *outcome, qint64 coefficientSet, qint64 predictionSet,
                                          double margin, DSStyle *style, const DSRect &bounds,
                                          const DSRect &dirtyRect, DSGraphicsContext *context);
    // The distances of the axis labels from the bottom and the left edge;
    // 10 here.
    virtual double marginForXLabel() const;
    virtual double marginForYLabel() const;
    // Mark the cached x values, y values or row filter stale; nothing here.
    virtual void setXNeedsUpdate();
    virtual void setYNeedsUpdate();
    virtual void setFilterNeedsUpdate();
    // The painter's points as rows: the column headings, then one list of
    // numbers a point; none here.
    virtual QList<QVariantList> residualInfoForOutcome(DSOutcomeVariable *outcome, qint64 coefficientSet,
                                                       const uint8_t *mask, qint64 length);

    // "[<outcome column's name> = <category's formatted value>]" with a
    // category, else the outcome column's long name.
    static QString stringForOutcome(DSOutcomeVariable *outcome, const std::shared_ptr<DSColumnCategory> &category);

    // The rows below `count` that the mask admits (null: every row; length
    // 0: none), ascending, with their frequency weights: the table's when it
    // is weighted (a row past them weighs 1), else 1.
    struct IncludedRows
    {
        std::vector<int32_t> rows;
        std::vector<int32_t> weights;
        int64_t total = 0; // the sum of the weights
    };
    // The number of coefficient sets whose residuals the outcome's fit
    // keeps: the fit's count for an outcome of several sets, else 1.
    static int64_t residualSets(DSOutcomeVariable *outcome, const DSRegression *fit);
    static IncludedRows includedRows(DSOutcomeVariable *outcome, int64_t count, const uint8_t *mask, qint64 length);
};
