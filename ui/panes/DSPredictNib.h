#pragma once

#include <QObjectList>

class DSPredictionCoefficientDistributionView;
class DSPredictionCoefficientHypothesisView;
class DSPredictionEquationView;
class DSPredictionValueControlsView;
class DSPredictionValueView;
class DSResponsePictureView;
class DSScrollablePredictionView;
class QComboBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QSlider;
class QSplitter;
class QWidget;

// The Predict view's interface file, "DSStatDocumentPredict": the outcome
// and stratum pop-ups over the scrolling equation with its coefficient
// picture and value controls, beside the predicted value with its type and
// confidence controls, the response picture and the predicted survival
// picture; the hidden slider and pop-up templates the controls are copied
// from.
namespace DSPredictNib {
// The least width of the scroll area of the equation, its coefficient
// picture and its value controls, half of it the equation's: below it the
// coefficients, the values and the sliders would not show whole. The
// Predict view widens it when the equation's numbers need more.
inline constexpr int leastEquationAreaWidth = 400;
// The least room the coefficient picture and the value controls keep
// beside an equation that takes more than half the area: a slider of about
// 100 points.
inline constexpr int leastBesideEquationWidth = 160;

// The widgets the Predict view's controller uses, each of the named type.
struct Outlets {
    QWidget *predictorView;
    QComboBox *predictorOutcomePopupButton;
    QWidget *stratumView;
    QPushButton *stratumButton;
    QSplitter *predictorSplitter;
    // Over the coefficient picture: its minimum, middle and maximum.
    QLabel *coefficientLabels[3];
    QScrollArea *predictionScrollView;
    DSScrollablePredictionView *predictionView;
    DSPredictionEquationView *predictionEquationView;
    DSPredictionCoefficientHypothesisView *predictionHypothesisView;
    DSPredictionValueControlsView *valueControlView;
    DSPredictionValueView *predictionValueView;
    QComboBox *predictionTypeButton;
    QSlider *predictionConfidenceSlider;
    QLabel *predictionConfidenceLabel;
    QWidget *predictionValueControlsView;
    QLabel *predictionValueNoticeView;
    QSplitter *predictionPictureSplitter;
    DSResponsePictureView *predictionValueCurveView;
    DSPredictionCoefficientDistributionView *predictionDistributionView;
    QPushButton *resultsDrawerButton;
    QPushButton *exportXlsButton;
    QSlider *predictorValueSliderTemplate;
    QComboBox *predictorValuePopupTemplate;
};

void registerNib();
// The widgets among the objects the builder made; stops the program when
// one is missing.
Outlets bind(const QObjectList &topLevelObjects);
}
