#pragma once

#include "charts/DSResponseCategoryBarsPainter.h"

// The bars "false" and "true" of an indicator explanatory variable: the
// prediction with the variable's value put in as 0 and as 1.
class DSResponseIndicatorBarsPainter : public DSResponseCategoryBarsPainter
{
public:
    bool willDrawOutcome(DSOutcomeVariable *outcome, DSExplanatoryVariable *explanatory) override;
    void mouseDownAtValue(DSPoint value, DSPredictionAssumption *assumption, DSPictureOwner *owner) override;

protected:
    std::vector<DSBarChartBar> barsForAssumption(DSPredictionAssumption *assumption, bool range, qint64 coefficientSet,
                                                 double referenceValue, DSStyle *style) override;
};
