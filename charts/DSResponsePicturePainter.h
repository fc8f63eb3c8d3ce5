#pragma once

#include "charts/DSPicturePainter.h"

#include "platform/graphics/ds_geometry.h"

#include <QString>

#include <cstdint>
#include <memory>

class DSColumnCategory;
class DSExplanatoryVariable;
class DSGraphicsContext;
class DSOutcomeVariable;
class DSPictureOwner;
class DSPredictionAssumption;
class DSStyle;

// The base of the response painters, which the response picture of the
// Predict view asks in its list order for the active prediction's outcome
// and the active assumption's explanatory variable: the first whose
// willDrawOutcome answers yes draws how the predicted outcome responds to
// the variable, and turns drags on its plot into new assumed values. The
// base accepts nothing, draws nothing and changes nothing. Main thread
// only.
class DSResponsePicturePainter : public DSPicturePainter
{
public:
    // Yes to draw the pair; no here. A painter draws an outcome only while
    // it has a fit (isFitted): no response is drawn, nor a point to drag,
    // for a fit that failed or was refused.
    virtual bool willDrawOutcome(DSOutcomeVariable *outcome, DSExplanatoryVariable *explanatory);
    // The plot rectangle inside the view's bounds; the bounds here.
    virtual DSRect innerBoundsForBounds(const DSRect &bounds) const;
    // The smallest picture for the assumption; zero (no minimum) here.
    virtual DSSize minimumSizeForAssumption(DSPredictionAssumption *assumption, qint64 coefficientSet,
                                            double referenceValue, DSStyle *style, const DSRect &bounds);
    // Draws into the plot rectangle over the rows of the outcome's model
    // mask and returns the transform from values to view coordinates; the
    // identity here.
    virtual DSAffineTransform drawAssumption(DSPredictionAssumption *assumption, qint64 coefficientSet,
                                             double referenceValue, const uint8_t *mask, qint64 length,
                                             DSStyle *style, const DSRect &bounds, DSGraphicsContext *context);
    // The title, or null for none (here).
    virtual QString titleForOutcome(DSOutcomeVariable *outcome, const std::shared_ptr<DSColumnCategory> &category,
                                    DSExplanatoryVariable *explanatory);
    // Sets the assumption from a point of the plot in value coordinates;
    // `owner` is the view's owner. Nothing here.
    virtual void mouseDownAtValue(DSPoint value, DSPredictionAssumption *assumption, DSPictureOwner *owner);

    // The outcome column's name; "[<name> = <category's value>]" for an
    // outcome treated as categories.
    static QString stringForOutcome(DSOutcomeVariable *outcome, const std::shared_ptr<DSColumnCategory> &category);
    // Tells the owner, when it is the Predict view's controller, that the
    // assumption changed, so that its control shows the new value.
    static void assumptionDidChange(DSPredictionAssumption *assumption, DSPictureOwner *owner);

protected:
    // Whether the outcome's last fit succeeded.
    static bool isFitted(const DSOutcomeVariable *outcome);
};
