#pragma once

#include "regression/DSCountRegression.h"

class DSPoissonRegression : public DSCountRegression
{
public:
    // The kind this class fits: its number, title, lists and command texts.
    static DSModelKindInfo modelKind();
    QString name() const override { return QStringLiteral("poisson"); }
    VRWRegressionModel VRWRegressionModelForOutcome(const DSOutcomeVariable *) const override { return 8; }
    double conditionalVarianceForMean(double mu) const override { return mu; }
};
