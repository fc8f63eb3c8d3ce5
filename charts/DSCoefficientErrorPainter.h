#pragma once

#include "charts/DSCoefficientPicturePainter.h"

#include <QString>

#include <cstdint>

// Replaces the hypothesis picture by the regression's error message while
// the outcome's last fit failed, centred on the picture in
// "ModelErrorTextStyle": the fit's own message, which says why (the column
// that predicts the outcome perfectly, too few observations), else the
// message of its error code. No title, legend or click.
class DSCoefficientErrorPainter : public DSCoefficientPicturePainter
{
public:
    // The message of a regression error code: codes 1 to 5 and 7 their own,
    // any other non-zero code the general one; null for 0.
    static QString messageForErrorCode(int64_t code);
    // The message of the code as one line centred on the middle of the
    // bounds in "ModelErrorTextStyle"; nothing for code 0 or a style
    // without that text style.
    static void drawMessageForErrorCode(int64_t code, DSStyle *style, const DSRect &bounds,
                                        DSGraphicsContext *context);
    // Why the outcome's last fit failed: its own message, else the message
    // of its code; null when it did not fail or there is none.
    static QString messageForOutcome(const DSOutcomeVariable *outcome);
    // The message centred on the bounds in "ModelErrorTextStyle": one line
    // when it fits the bounds' width, else wrapped into lines of that width
    // less 20 points a side, around the middle. Nothing for a null
    // message or a style without that text style.
    static void drawMessage(const QString &message, DSStyle *style, const DSRect &bounds,
                            DSGraphicsContext *context);

    bool wantsToDrawOutcome(DSOutcomeVariable *outcome, DSExplanatoryVariable *variable,
                            const DSEstimateList &estimates) override;
    void drawOutcome(DSOutcomeVariable *outcome, DSExplanatoryVariable *variable, const DSEstimateList &estimates,
                     DSStyle *style, const DSRect &bounds, DSGraphicsContext *context) override;
};
