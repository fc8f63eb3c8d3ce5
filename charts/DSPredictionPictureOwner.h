#pragma once

class DSExplanatoryVariable;
class DSPrediction;
class DSPredictionAssumption;
class DSRegressionEstimate;
class QMouseEvent;
class QObject;

// What the Predict view's pictures ask of the Predict view controller that
// owns them, beside what every picture owner answers: the prediction
// equation's estimate of a variable at a prediction, and the equation's
// handling of a click (the coefficient rows lie over the equation, and a
// click on them acts on it).
class DSPredictionPictureOwner
{
public:
    virtual ~DSPredictionPictureOwner() = default;

    // The estimate of a column variable at the prediction's assumption for
    // it, or of an interaction at the prediction; null for other variables.
    virtual const DSRegressionEstimate *estimateForVariable(DSExplanatoryVariable *variable,
                                                            DSPrediction *prediction) = 0;
    // Hands a click to the prediction equation view.
    virtual void predictionEquationMouseDown(QMouseEvent *event) = 0;
    // A picture changed the assumption's value or category: its control
    // shows the new one. Nothing here.
    virtual void updateControlForAssumption(DSPredictionAssumption *) {}
    // A view of the prediction changed what it shows (the active variable,
    // an assumed value, the outcome category): the controller redraws the
    // equation, moves the controls and updates the predicted value. Nothing
    // here.
    virtual void refreshPredictor(QObject *) {}
};
