#include "ui/panes/DSPredictNib.h"

#include "ui/pictures/DSPredictionCoefficientDistributionView.h"
#include "ui/pictures/DSPredictionCoefficientHypothesisView.h"
#include "ui/pictures/DSPredictionEquationView.h"
#include "ui/pictures/DSPredictionValueControlsView.h"
#include "ui/panes/DSPredictionValueView.h"
#include "ui/panes/DSVerticalScrollArea.h"
#include "ui/pictures/DSResponsePictureView.h"
#include "ui/pictures/DSScrollablePredictionView.h"
#include "ui/DSNib.h"
#include "ui/ds_nib_outlets.h"
#include "ui/ds_nib_views.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QSplitter>
#include <QVBoxLayout>

namespace {

// The equation, the coefficient picture and the value controls, one
// 40-point row per variable, in a vertical scroll area.
QWidget *equationArea()
{
    auto *column = new QWidget;
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *labels = new QWidget;
    auto *row = new QHBoxLayout(labels);
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch(9);
    for (const char *name :
         {"predictor_min_coefficient_label", "predictor_mid_coefficient_label", "predictor_max_coefficient_label"}) {
        auto *label = named(new QLabel, QString::fromLatin1(name));
        label->setAlignment(Qt::AlignCenter);
        row->addWidget(label, 2);
    }
    row->addStretch(6);
    layout->addWidget(labels);
    auto *scroll = named(new QScrollArea, QStringLiteral("prediction_scroll_view"));
    scroll->setWidgetResizable(false);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFrameShape(QFrame::NoFrame);
    // The equation takes half the width, the value controls a third; the
    // window would otherwise let itself be made narrower than they show in.
    scroll->setMinimumWidth(DSPredictNib::leastEquationAreaWidth);
    // It only carries the equation, which takes the keyboard itself.
    scroll->setFocusPolicy(Qt::NoFocus);
    auto *container = named(new DSScrollablePredictionView, QStringLiteral("prediction_view"));
    named(new DSPredictionEquationView(container), QStringLiteral("prediction_equation_view"))
        ->setAccessibleName(QStringLiteral("Prediction equation"));
    named(new DSPredictionCoefficientHypothesisView(container), QStringLiteral("prediction_hypothesis_view"));
    named(new DSPredictionValueControlsView(container), QStringLiteral("value_control_view"));
    scroll->setWidget(container);
    layout->addWidget(scroll, 1);
    return column;
}

// The predicted value with the type and confidence controls (or, for a
// fixed-effects model, the notice in their place) over the pictures. Below
// the value the column scrolls in a low window: the pictures keep room to be
// read, and the confidence slider a row of its own, wide enough to read as a
// slider.
QWidget *valueArea()
{
    auto *column = new QWidget;
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *value = named(new DSPredictionValueView, QStringLiteral("prediction_value_view"));
    // Room for its title and a value of several digits in its large type.
    value->setMinimumSize(160, 110);
    layout->addWidget(value);
    auto *type = popUpButton(QStringLiteral("prediction_type_button"),
                             {{"Predicted Value", 0}, {"Formula", 1}, {"Confidence Interval", 2}});
    type->setAccessibleName(QStringLiteral("Prediction shows"));
    auto *confidence = named(new QSlider(Qt::Horizontal), QStringLiteral("prediction_confidence_slider"));
    confidence->setRange(80, 99);
    confidence->setAccessibleName(QStringLiteral("Confidence level"));
    auto *label = named(new QLabel, QStringLiteral("prediction_confidence_label"));
    auto *controls = named(new QWidget, QStringLiteral("prediction_value_controls_view"));
    auto *rows = new QVBoxLayout(controls);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->addWidget(group(QStringLiteral("prediction_type_view"), {type}, true));
    rows->addWidget(group(QStringLiteral("prediction_confidence_view"), {confidence, label}));
    // Shown by the refresh for a prediction with a formula.
    controls->hide();
    layout->addWidget(controls);
    auto *notice = named(new QLabel(QStringLiteral("A model with fixed effects predicts its value alone.")),
                         QStringLiteral("prediction_value_notice_view"));
    notice->setAlignment(Qt::AlignCenter);
    notice->setWordWrap(true);
    notice->hide();
    layout->addWidget(notice);
    auto *pictures = named(new QSplitter(Qt::Vertical), QStringLiteral("prediction_picture_splitter"));
    pictures->addWidget(named(new DSResponsePictureView, QStringLiteral("prediction_value_curve_view")));
    auto *survival = named(new DSPredictionCoefficientDistributionView, QStringLiteral("prediction_distribution_view"));
    survival->hide();
    pictures->addWidget(survival);
    // A curve with its title and axis, readable.
    pictures->setMinimumHeight(160);
    layout->addWidget(pictures, 1);
    auto *scroll = named(new DSVerticalScrollArea(column), QStringLiteral("prediction_value_scroll_view"));
    // The predicted value itself shows whole however low the window; what
    // is below it scrolls.
    scroll->setMinimumHeight(value->minimumHeight());
    return scroll;
}

QObjectList buildPredictPane(QObject *)
{
    auto *pane = named(new QWidget, QStringLiteral("predictor_view"));
    auto *layout = new QVBoxLayout(pane);
    auto *outcome = named(new QComboBox, QStringLiteral("predictor_outcome_popup_button"));
    outcome->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    auto *stratum = group(QStringLiteral("stratum_view"),
                          {new QLabel(QStringLiteral("Stratum:")),
                           named(new QPushButton, QStringLiteral("stratum_button"))});
    stratum->hide();
    auto *results = named(new QPushButton(QStringLiteral("Predictions")), QStringLiteral("results_drawer_button"));
    results->setCheckable(true);
    auto *exportButton = named(new QPushButton(QStringLiteral("Export")), QStringLiteral("export_xls_button"));
    exportButton->setEnabled(false);
    layout->addWidget(group(QStringLiteral("predictor_top_bar"),
                            {new QLabel(QStringLiteral("Predict:")), outcome, stratum}, true));
    auto *split = named(new QSplitter(Qt::Horizontal), QStringLiteral("predictor_splitter"));
    split->addWidget(equationArea());
    split->addWidget(valueArea());
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 1);
    layout->addWidget(split, 1);
    layout->addWidget(group(QStringLiteral("predictor_bottom_bar"), {results, exportButton}, true));

    // The templates the value controls are copied from; never shown.
    auto *templates = named(new QWidget(pane), QStringLiteral("predictor_templates"));
    templates->hide();
    auto *slider = named(new QSlider(Qt::Horizontal, templates), QStringLiteral("predictor_value_slider_template"));
    slider->setGeometry(0, 0, 180, 22);
    slider->setRange(0, 1000);
    slider->setTracking(true);
    slider->setAccessibleName(QStringLiteral("Value of the explanatory variable"));
    auto *popUp = named(new QComboBox(templates), QStringLiteral("predictor_value_popup_template"));
    popUp->setGeometry(0, 0, 180, 26);
    popUp->setAccessibleName(QStringLiteral("Value of the explanatory variable"));
    return {pane};
}

} // namespace

void DSPredictNib::registerNib()
{
    DSNib::registerNib(QStringLiteral("DSStatDocumentPredict"), buildPredictPane);
}

DSPredictNib::Outlets DSPredictNib::bind(const QObjectList &objects)
{
    return {
        .predictorView = ds_bind_outlet<QWidget>(objects, "predictor_view"),
        .predictorOutcomePopupButton = ds_bind_outlet<QComboBox>(objects, "predictor_outcome_popup_button"),
        .stratumView = ds_bind_outlet<QWidget>(objects, "stratum_view"),
        .stratumButton = ds_bind_outlet<QPushButton>(objects, "stratum_button"),
        .predictorSplitter = ds_bind_outlet<QSplitter>(objects, "predictor_splitter"),
        .coefficientLabels = {ds_bind_outlet<QLabel>(objects, "predictor_min_coefficient_label"),
                              ds_bind_outlet<QLabel>(objects, "predictor_mid_coefficient_label"),
                              ds_bind_outlet<QLabel>(objects, "predictor_max_coefficient_label")},
        .predictionScrollView = ds_bind_outlet<QScrollArea>(objects, "prediction_scroll_view"),
        .predictionView = ds_bind_outlet<DSScrollablePredictionView>(objects, "prediction_view"),
        .predictionEquationView = ds_bind_outlet<DSPredictionEquationView>(objects, "prediction_equation_view"),
        .predictionHypothesisView = ds_bind_outlet<DSPredictionCoefficientHypothesisView>(objects, "prediction_hypothesis_view"),
        .valueControlView = ds_bind_outlet<DSPredictionValueControlsView>(objects, "value_control_view"),
        .predictionValueView = ds_bind_outlet<DSPredictionValueView>(objects, "prediction_value_view"),
        .predictionTypeButton = ds_bind_outlet<QComboBox>(objects, "prediction_type_button"),
        .predictionConfidenceSlider = ds_bind_outlet<QSlider>(objects, "prediction_confidence_slider"),
        .predictionConfidenceLabel = ds_bind_outlet<QLabel>(objects, "prediction_confidence_label"),
        .predictionValueControlsView = ds_bind_outlet<QWidget>(objects, "prediction_value_controls_view"),
        .predictionValueNoticeView = ds_bind_outlet<QLabel>(objects, "prediction_value_notice_view"),
        .predictionPictureSplitter = ds_bind_outlet<QSplitter>(objects, "prediction_picture_splitter"),
        .predictionValueCurveView = ds_bind_outlet<DSResponsePictureView>(objects, "prediction_value_curve_view"),
        .predictionDistributionView = ds_bind_outlet<DSPredictionCoefficientDistributionView>(objects, "prediction_distribution_view"),
        .resultsDrawerButton = ds_bind_outlet<QPushButton>(objects, "results_drawer_button"),
        .exportXlsButton = ds_bind_outlet<QPushButton>(objects, "export_xls_button"),
        .predictorValueSliderTemplate = ds_bind_outlet<QSlider>(objects, "predictor_value_slider_template"),
        .predictorValuePopupTemplate = ds_bind_outlet<QComboBox>(objects, "predictor_value_popup_template"),
    };
}
