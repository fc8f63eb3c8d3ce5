#pragma once

#include "charts/DSPredictionPictureOwner.h"
#include "ui/document/DSStatDocumentViewDelegate.h"
#include "ui/panes/DSPredictNib.h"

#include <QList>
#include <QMetaObject>
#include <QPoint>
#include <QPointer>

#include <cstdint>

struct DSPaneInfo;
class DSExplanatoryVariable;
class DSPrediction;
class DSPredictionAssumption;
class DSPredictionStratumMenuDelegate;
class DSRegressionModel;
class QComboBox;
class QSlider;
class QWidget;

// The Predict view, the second pane of a table's model side: for the active
// model it shows the active prediction (made when the model has none) as
// the equation with one value control per row (a slider for a numeric or
// time variable, a pop-up for a categorical or indicator one), the outcome
// pop-up, the predicted value with its formula or confidence interval, the
// response, coefficient and predicted survival pictures. The controls write
// the prediction's stored assumptions; nothing here marks the model for a
// new fit, and the numbers all come from the prediction.
//
// A rebuild makes the controls afresh (each tagged with its variable's
// index); a refresh brings the views to the entities. The Predict view
// rebuilds when it is shown for another model, prediction or set of
// variables, and after undo and redo (which also bring each edited value
// back to its stored one). Main thread only.
class DSPredictorViewDelegate : public DSStatDocumentViewDelegate, public DSPredictionPictureOwner
{
public:
    DSPredictorViewDelegate();
    ~DSPredictorViewDelegate() override;
    // The pane's id and its description, registered by ds_register_panes().
    static const QString paneId;
    static DSPaneInfo paneInfo();

    static QString nibNameForClass() { return QStringLiteral("DSStatDocumentPredict"); }
    QString nibName() const override { return nibNameForClass(); }
    // Registers the interface file "DSStatDocumentPredict".
    static void registerNib();

    // Rebuilds the controls first when the shown model, prediction or
    // variables changed since the last rebuild; then brings every view to
    // the active prediction. Nothing without an active prediction.
    void refreshView(QObject *sender) override;
    // Discards the controls and makes them again for the active model's
    // active prediction (inserting prediction 0 for the active or first
    // outcome when the model has none), fitting the model first when it
    // needs it. Nothing while a rebuild runs, without an active model or
    // for a model without outcomes.
    void rebuildPredictor();
    bool is_rebuilding_predictor() const { return m_isRebuilding; }
    // A new prediction at the end of the model's predictions, of its active
    // outcome (or of its first, which becomes the active one), made the
    // active prediction; null when the store cannot make one.
    static DSPrediction *insertNewPrediction(DSRegressionModel *model);
    // The controls the last rebuild made, in the order made.
    QList<QWidget *> predictor_value_controls() const;

    // A slider with the template's geometry, orientation, range, tick marks
    // and tracking; the caller owns it.
    static QSlider *newSliderFromSlider(const QSlider *slider);
    // The control of the assumption at the origin (Qt coordinates of the
    // controls' container): a pop-up of "false"/"true" for an indicator, of
    // the estimates not omitted for lack of data for a variable with
    // categories, else a configured slider. The caller owns it.
    QWidget *newControlForAssumption(DSPredictionAssumption *assumption, QPoint origin);
    // The slider's range is the assumption's suggested one under the mask;
    // a value outside it becomes the suggested mean (stored).
    static void configureSlider(QSlider *slider, DSPredictionAssumption *assumption, const uint8_t *mask,
                                qint64 length);
    // The number a value slider stands at, and the position of a number.
    static double sliderValue(const QSlider *slider);
    static void setSliderValue(QSlider *slider, double value);

    // Actions.
    void updateOutcomeVariable(QComboBox *sender);
    void updateCategoryAssumption(QComboBox *sender);
    void updateNumericAssumption(QSlider *sender);
    void setPredictionType(QComboBox *sender);
    void setPredictionConfidenceLevel(QSlider *sender);
    // The model pane's predictions table shows or hides; the document
    // refreshes.
    void showHideResults(QObject *sender);
    // Writes the predictions table as comma-separated values to a file the
    // user picks.
    void exportXLSModel(QObject *sender);

    // The pictures' side.
    const DSRegressionEstimate *estimateForVariable(DSExplanatoryVariable *variable,
                                                    DSPrediction *prediction) override;
    void predictionEquationMouseDown(QMouseEvent *event) override;
    // The assumption's controls show its value; the predicted value and
    // the equation follow (a drag on the response picture sends this).
    void updateControlForAssumption(DSPredictionAssumption *assumption) override;
    // The document refreshes (which refreshes this pane).
    void refreshPredictor(QObject *sender) override;

    DSRegressionModel *active_model() const;
    DSPrediction *active_prediction() const;

    // The pane's widgets, all null until its file is built.
    const DSPredictNib::Outlets &outlets() const { return m_ui; }

protected:
    void didLoadNib() override;
    void unregisterObservers() override;

private:
    // The assumption of the active prediction for the model's variable of
    // that index; null when none.
    DSPredictionAssumption *assumptionForTag(qint64 tag) const;
    void fillOutcomePopUp(DSRegressionModel *model, DSPrediction *prediction);
    void refreshOutcomePopUp(DSRegressionModel *model, DSPrediction *prediction);
    void refreshValue(DSRegressionModel *model, DSPrediction *prediction);
    void refreshControls(DSPrediction *prediction);
    // A pop-up selects the assumption's category, a slider stands at its
    // edited value.
    static void showAssumption(QWidget *control, const DSPredictionAssumption *assumption);
    // Places the controls on their rows, centred in the container's width.
    void layoutValueControls();
    // Fits the scrolling container to its rows and the scroll area's width,
    // its children to the equation's texts.
    void fitPredictionView();
    // The scroll area asks the window for the room the equation's numbers
    // need beside the least room of the coefficient picture and the
    // controls, so that the window shows no number cut at any size it
    // takes.
    void fitEquationArea();
    // What the last rebuild was made for; a change asks for a new one.
    QList<const void *> rebuildSignature() const;
    void connectControls();
    // The tutorial's gates: the first sight of the view (step 39 or before)
    // moves it to step 40; step 41 waits for every value control to stand
    // at its second category.
    void refreshTutorial(QObject *sender);
    // An assumption action's end: the variable becomes the active one when
    // none is, then the document refreshes.
    void assumptionChanged(DSPredictionAssumption *assumption, QObject *sender);

    DSPredictNib::Outlets m_ui{};
    bool m_isRebuilding = false;
    bool m_needsRebuild = true;
    QList<QPointer<QWidget>> m_controls;
    QList<const void *> m_builtFor;
    QList<QMetaObject::Connection> m_observers;
    // The stratum pop-up's menu controller, owned by the button.
    QPointer<DSPredictionStratumMenuDelegate> m_strata;
};
