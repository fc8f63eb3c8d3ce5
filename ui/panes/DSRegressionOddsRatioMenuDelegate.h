#pragma once

#include "ui/panes/DSRegressionMenuDelegate.h"

class DSOutcomeVariable;

// How the explanatory table reports coefficients: as they are (item tag 0)
// or exponentiated as ratios (tag 1), titled for the active outcome's
// model. Switching refreshes the tables without a fit.
//
// Main thread only.
class DSRegressionOddsRatioMenuDelegate : public DSRegressionMenuDelegate
{
public:
    using DSRegressionMenuDelegate::DSRegressionMenuDelegate;

    // The ratio item's title for the outcome: "Odds Ratios" for a binary
    // response, "Relative Risk Ratios" for another categorical outcome,
    // "Hazard Ratios" for a kind that predicts survival times, "Incidence
    // Risk Ratios" otherwise.
    static QString ratioTitleForOutcome(const DSOutcomeVariable *outcome);

    void menuNeedsUpdate(DSPopUpButton *menu) override;
    void itemChosen(qint64 tag) override { selectReportingMethod(tag); }
    void selectReportingMethod(qint64 tag);
};
