// The Predict view driven offscreen from a real document window: models of
// the regression driver's data (../../regression/fixtures) fitted through
// the window, their predictions against R (fixtures/make_predict_view.R),
// the equation's texts, keys and clicks, undo, the value view's bars.
// Pictures go to the binary folder.
#include "fitted_model_support.h"

#include "ui/panes/DSModelViewDelegate.h"
#include "ui/pictures/DSPredictionCoefficientDistributionView.h"
#include "ui/pictures/DSPredictionEquationView.h"
#include "ui/pictures/DSPredictionValueControlsView.h"
#include "ui/panes/DSPredictionValueView.h"
#include "ui/pictures/DSResponsePictureView.h"
#include "ui/pictures/DSScrollablePredictionView.h"
#include "charts/DSStyle.h"
#include "model/DSDataTable.h"
#include "model/DSNumericDataColumn.h"
#include "model/DSTable.h"
#include "platform/format/DSPlatformNumberFormatter.h"
#include "platform/graphics/DSRecordingContext.h"
#include "platform/store/DSManagedObjectContext.h"
#include "regression/DSExplanatoryColumnVariable.h"
#include "regression/DSOutcomeVariable.h"
#include "regression/DSPrediction.h"
#include "regression/DSPredictionAssumption.h"
#include "regression/DSRegressionModel.h"
#include "tests/varrow/vrw_test_support.h"
#include "ui/menus/DSModelMenuDelegate.h"
#include "ui/menus/DSViewMenuDelegate.h"
#include "ui/panes/DSPredictorViewDelegate.h"
#include "ui/ds_value_role.h"
#include "ui/document/DSStatDocumentOutlineDelegate.h"
#include "ui/window/DSStatDocumentWindow.h"

#include <QAction>
#include <QComboBox>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QTreeView>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <utility>

namespace {

// What fixtures/make_predict_view.R wrote: "case/what" -> values in index
// order.
const std::map<std::string, std::vector<double>> &expected()
{
    static const auto values = [] {
        std::map<std::string, std::vector<double>> out;
        for (const auto &row : vrw_test_read_csv(std::string(OSTREL_TEST_SOURCE_DIR) + "/fixtures/predict_view.csv"))
            out[row.at("case") + "/" + row.at("what")].push_back(std::stod(row.at("value")));
        return out;
    }();
    return values;
}

double first(const std::optional<DSRange> &range) { return range ? range->firstValue().toDouble() : NAN; }
double last(const std::optional<DSRange> &range) { return range ? range->lastValue().toDouble() : NAN; }

// The model kinds of the tests.
enum class Kind { Logit, Poisson, Ordered, Cox };

class PredictViewTest : public FittedModelTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(FittedModelTest::SetUp());
        document->document_window()->resize(1200, 760);
        auto data = columnsOf("../../../regression/fixtures/regressions.csv");
        data["e"] = data.at("yp");
        addColumns(data, {"x1", "x2", "g", "b", "cnt", "m", "t", "e"});
        pane = document->paneOf<DSPredictorViewDelegate>();
        ASSERT_TRUE(pane) << "the window makes its Predict view";
    }

    // A model of x1, x2 and the categories of g (with a constant unless
    // told) for the kind's outcome, made the table's active model.
    DSOutcomeVariable *makeModel(Kind kind, bool constant = true)
    {
        insertModel();
        variables.clear();
        for (const char *name : {"x1", "x2", "g"})
            variables.push_back(ds_object_cast<DSExplanatoryColumnVariable>(
                model->insertNewExplanatoryVariableWithColumn(columns.at(name))));
        variables[2]->setTreat_as_categories(true);
        model->setInclude_constant(constant);
        const char *column = kind == Kind::Logit ? "b" : kind == Kind::Poisson ? "cnt" : kind == Kind::Ordered ? "m" : "t";
        DSOutcomeVariable *outcome = insertOutcome(column);
        outcome->setTreat_as_categories(kind == Kind::Logit || kind == Kind::Ordered);
        outcome->setBinary_model(DSOutcomeModelLogit);
        outcome->setCategory_model(DSOutcomeModelOrderedLogit);
        outcome->setCardinal_model(kind == Kind::Poisson ? DSOutcomeModelPoisson : DSOutcomeModelCox);
        if (kind == Kind::Poisson)
            outcome->setExposure_column(columns.at("e"));
        table->setActive_model(model);
        model->setActive_outcome(outcome);
        model->setNeeds_regression(true);
        document->managedObjectContext()->processPendingChanges();
        return outcome;
    }

    // The toolbar's Predict item, as a user clicks it.
    void showPredictView()
    {
        QAction *predict = document->document_window()->findChild<QAction *>(QStringLiteral("predict3"));
        ASSERT_TRUE(predict);
        predict->trigger();
        QCoreApplication::processEvents();
    }

    DSPrediction *prediction() const { return pane->active_prediction(); }

    // The ordered model of that kind, shown in the model pane with its
    // outcome row clicked, shows R's slopes and thresholds (fixture's
    // "coefficients" and "thresholds") and no cell without its estimate.
    void checkOrderedModelShows(DSOutcomeModel kind, const std::string &fixture);

    // The scenario of R's fixture: x1, x2 assumed, g chosen in its pop-up.
    void assumeScenario(const char *scenario)
    {
        const bool a = std::string(scenario) == "A";
        for (int i = 0; i < 2; ++i) {
            DSPredictionAssumption *assumption = prediction()->assumptionForVariable(variables[i]);
            ASSERT_TRUE(assumption);
            const double value = a ? (i == 0 ? 0.5 : -0.2) : (i == 0 ? -1.2 : 0.8);
            assumption->setNumeric_value(value);
            assumption->setTemp_numeric_value(value);
        }
        QComboBox *g = control<QComboBox>(variables[2]);
        ASSERT_TRUE(g);
        ASSERT_EQ(g->count(), 3) << "g's three categories";
        g->setCurrentIndex(a ? 2 : 0);
        Q_EMIT g->activated(g->currentIndex());
        document->refreshView(nullptr);
    }

    template <class Control>
    Control *control(DSExplanatoryVariable *variable) const
    {
        for (QWidget *made : pane->predictor_value_controls())
            if (made->property("tag").toLongLong() == variable->index())
                return qobject_cast<Control *>(made);
        return nullptr;
    }

    std::vector<QString> equationTexts()
    {
        DSRecordingContext context;
        DSPredictionEquationView *equation = pane->outlets().predictionEquationView;
        equation->drawRect(equation->bounds(), pane->style(), false, &context);
        std::vector<QString> texts;
        for (const auto &text : context.primitives(DSRecordedPrimitive::Text))
            texts.push_back(text.text);
        return texts;
    }

    QString formatted(const char *key, double value)
    {
        return pane->style()->numberFormatterForKey(QString::fromLatin1(key))->stringFromNumber(value);
    }

    DSPredictorViewDelegate *pane = nullptr;
    QList<DSExplanatoryColumnVariable *> variables;
};

} // namespace

// Each model's predicted value, range and title at two scenarios, as the
// value view holds them after the window's refresh, against R: plogis of
// the Wald interval of the linear predictor (logit, 1e-7), the rate per
// unit of exposure with the count's variance added to the delta-method
// variance (Poisson, 1e-7), polr's chances with a delta-method range
// (ordered logit: chances 1e-6, range 1e-4, as polr's covariance comes
// from a numerical Hessian) and the median of survfit's curve (Cox, 1e-9).
TEST_F(PredictViewTest, PredictionsOfFourModelsEqualR)
{
    struct Case
    {
        Kind kind;
        const char *name;
        const char *png;
        QString title;
    };
    const Case cases[] = {
        {Kind::Logit, "logit", "predict_view_logit.png", QStringLiteral("Predicted chance b = 1:")},
        {Kind::Poisson, "poisson", "predict_view_poisson.png", QStringLiteral("Predicted cnt / e =")},
        {Kind::Ordered, "ordered", "predict_view_ordered_logit.png", QStringLiteral("Predicted chance m = 1:")},
        {Kind::Cox, "cox", "predict_view_cox.png", QStringLiteral("Predicted median t =")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        makeModel(c.kind);
        showPredictView();
        ASSERT_TRUE(table->showPredictor());
        ASSERT_FALSE(model->needs_regression()) << "showing the view fitted the model";
        ASSERT_TRUE(prediction());
        if (c.kind == Kind::Logit || c.kind == Kind::Ordered)
            prediction()->setOutcome_category(1);
        for (const char *scenario : {"B", "A"}) {
            SCOPED_TRACE(scenario);
            assumeScenario(scenario);
            const std::string key = std::string(c.name) + "_" + scenario;
            DSPredictionValueView *value = pane->outlets().predictionValueView;
            EXPECT_EQ(DSPredictionValueView::titleForPrediction(prediction(), QString()), c.title);
            switch (c.kind) {
            case Kind::Logit: {
                const double p = expected().at(key + "/value")[0];
                EXPECT_NEAR(value->predicted_value(), p, 1e-7);
                EXPECT_NEAR(first(value->prediction_interval()), expected().at(key + "/range")[0], 1e-7);
                EXPECT_NEAR(last(value->prediction_interval()), expected().at(key + "/range")[1], 1e-7);
                const auto bars = DSPredictionValueView::valueBarsForPrediction(prediction());
                ASSERT_EQ(bars.size(), 2u);
                EXPECT_NEAR(bars[0].value, 1 - p, 1e-7);
                EXPECT_NEAR(bars[1].value, p, 1e-7);
                break;
            }
            case Kind::Poisson:
                EXPECT_NEAR(value->predicted_value(), expected().at(key + "/value")[0], 1e-7);
                EXPECT_NEAR(first(value->prediction_interval()), expected().at(key + "/range")[0], 1e-7);
                EXPECT_NEAR(last(value->prediction_interval()), expected().at(key + "/range")[1], 1e-7);
                break;
            case Kind::Ordered: {
                const std::vector<double> &probs = expected().at(key + "/probs");
                for (qint64 k = 0; k < 3; ++k)
                    EXPECT_NEAR(DSPredictionValueView::doubleValueForPrediction(prediction(), k), probs[size_t(k)], 1e-6)
                        << "category " << k;
                EXPECT_NEAR(value->predicted_value(), probs[1], 1e-6);
                EXPECT_NEAR(first(value->prediction_interval()), expected().at(key + "/range1")[0], 1e-4);
                EXPECT_NEAR(last(value->prediction_interval()), expected().at(key + "/range1")[1], 1e-4);
                break;
            }
            case Kind::Cox:
                EXPECT_NEAR(value->predicted_value(), expected().at(key + "/median")[0], 1e-9);
                EXPECT_TRUE(pane->outlets().predictionDistributionView->isVisible()) << "the predicted survival shows";
                break;
            }
        }
        prediction()->setActive_explanatory(variables[0]);
        document->refreshView(nullptr);
        keepPicture(document->document_window(), QString::fromLatin1(c.png));
    }
}

// Showing the view for a model without predictions makes prediction 0 of
// its active outcome and one control per column variable; the container
// is 40 points a row, the constant's row included.
TEST_F(PredictViewTest, AModelWithoutPredictionsGetsPredictionZeroAndItsControls)
{
    for (const bool constant : {true, false}) {
        SCOPED_TRACE(constant ? "with a constant" : "without a constant");
        DSOutcomeVariable *outcome = makeModel(Kind::Logit, constant);
        ASSERT_TRUE(model->sortedPredictions().isEmpty());
        showPredictView();
        ASSERT_EQ(model->sortedPredictions().size(), 1);
        ASSERT_TRUE(prediction());
        EXPECT_EQ(prediction()->index(), 0);
        EXPECT_EQ(prediction()->outcome_variable(), outcome);
        EXPECT_EQ(pane->outlets().predictionView->min_height(), constant ? 160 : 120);
        EXPECT_GE(pane->outlets().predictionView->height(), constant ? 160 : 120);
        ASSERT_EQ(pane->predictor_value_controls().size(), 3);
        EXPECT_TRUE(control<QSlider>(variables[0]) && control<QSlider>(variables[1]));
        EXPECT_EQ(control<QComboBox>(variables[2])->itemText(2), QStringLiteral("2"));
        for (QWidget *made : pane->predictor_value_controls())
            EXPECT_TRUE(made->isVisibleTo(document->document_window()));
        // Each numeric variable starts at its mean over the rows the model
        // uses (inside the data, not at 0), and the prediction is of the
        // level the logit models, b = 1, not the base level.
        for (int i = 0; i < 2; ++i) {
            const auto values = [&](const char *name) {
                const double *v = nullptr;
                columns.at(name)->getValues(&v);
                return v;
            };
            const double *x = values(i == 0 ? "x1" : "x2");
            double sum = 0;
            qint64 n = 0;
            for (qint64 row = 0; row < table->num_records(); ++row)
                if (!std::isnan(values("b")[row]) && !std::isnan(values("x1")[row]) && !std::isnan(values("x2")[row])
                    && !std::isnan(values("g")[row])) {
                    sum += x[row];
                    ++n;
                }
            DSPredictionAssumption *assumption = prediction()->assumptionForVariable(variables[size_t(i)]);
            ASSERT_TRUE(assumption);
            EXPECT_NEAR(assumption->numeric_value(), sum / double(n), 1e-12 * std::abs(sum / double(n)) + 1e-15) << i;
        }
        EXPECT_EQ(prediction()->outcome_category(), 1) << "the modelled level";
        EXPECT_EQ(pane->outlets().predictorOutcomePopupButton->currentText(), QStringLiteral("b = 1"));
        // A second show keeps the prediction.
        showPredictView();
        EXPECT_EQ(model->sortedPredictions().size(), 1);
        // A rebuild keeps a stored value inside the slider's range and
        // replaces one outside it by the suggested mean.
        DSPredictionAssumption *x1 = prediction()->assumptionForVariable(variables[0]);
        DSPredictionAssumption *x2 = prediction()->assumptionForVariable(variables[1]);
        x1->setNumeric_value(0.25);
        x2->setNumeric_value(1e6);
        pane->rebuildPredictor();
        EXPECT_EQ(x1->numeric_value(), 0.25);
        EXPECT_EQ(x1->temp_numeric_value(), 0.25);
        const DSRowMaskRef rows = outcome->modelMask(nullptr);
        EXPECT_DOUBLE_EQ(x2->numeric_value(), x2->suggestMeanForMask(ds_mask_data(rows), ds_mask_length(rows)));
        EXPECT_EQ(x2->temp_numeric_value(), x2->numeric_value());
    }
}

// The equation's rows in odds-ratio and coefficient mode: R's coefficients
// of the logit (as its formatters print them), the operator and joiner of
// each mode, the bracketed category and the constant row.
TEST_F(PredictViewTest, EquationDrawsTheGlyphsOfEachMode)
{
    makeModel(Kind::Logit);
    showPredictView();
    assumeScenario("A");
    const std::vector<double> &b = expected().at("logit/coefficients");
    struct Case
    {
        bool oddsRatios;
        QString op, joiner;
        const char *formatter;
    };
    const Case cases[] = {{true, QStringLiteral("^"), QStringLiteral("×"), "ModelOddsRatioFormatter"},
                          {false, QStringLiteral("×"), QStringLiteral("+"), "ModelCoefficientFormatter"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.oddsRatios ? "odds ratios" : "coefficients");
        model->setReport_odds_ratios(c.oddsRatios);
        ASSERT_EQ(prediction()->outcome_variable()->displayOddsRatios(), c.oddsRatios);
        auto number = [&](double v) { return formatted(c.formatter, c.oddsRatios ? std::exp(v) : v); };
        const std::vector<QString> texts = equationTexts();
        // Rows: x1, x2, g (at category 2), then the constant; each row after
        // the first starts with the joiner.
        ASSERT_EQ(texts.size(), 13u) << QStringList(texts.begin(), texts.end()).join(u'|').toStdString();
        EXPECT_EQ(texts[0], number(b[1]));
        EXPECT_EQ(texts[1], c.op);
        EXPECT_TRUE(texts[2].startsWith(QStringLiteral("(x1 = "))) << texts[2].toStdString();
        EXPECT_EQ(texts[3], c.joiner);
        EXPECT_EQ(texts[4], number(b[2]));
        EXPECT_EQ(texts[7], c.joiner);
        EXPECT_EQ(texts[8], number(b[4]));
        EXPECT_EQ(texts[9], c.op);
        EXPECT_EQ(texts[10], QStringLiteral("[g = 2]"));
        EXPECT_EQ(texts[11], c.joiner);
        EXPECT_EQ(texts[12], number(b[0]));
    }
    // The omitted reference category draws its coefficient 0 (1 as an odds
    // ratio).
    control<QComboBox>(variables[2])->setCurrentIndex(0);
    Q_EMIT control<QComboBox>(variables[2])->activated(0);
    EXPECT_EQ(equationTexts()[8], formatted("ModelCoefficientFormatter", 0));
    model->setReport_odds_ratios(true);
    EXPECT_EQ(equationTexts()[8], formatted("ModelOddsRatioFormatter", 1));
}

// Down and up move between the variables (from none: the first, the last);
// right steps x1 by 5 % of its range and moves the prediction; undo brings
// the value and the prediction back, redo the step; left and right on the
// categorical g step its category; clicks pick rows, below them clear.
TEST_F(PredictViewTest, KeysAndClicksEditAssumptionsAndUndoRestoresThem)
{
    makeModel(Kind::Logit);
    showPredictView();
    assumeScenario("A");
    DSPredictionEquationView *equation = pane->outlets().predictionEquationView;
    equation->setFocus();
    struct Move
    {
        Qt::Key key;
        int active; // variable index in `variables`, -1 none
    };
    prediction()->setActive_explanatory(nullptr);
    for (const Move &m : {Move{Qt::Key_Down, 0}, Move{Qt::Key_Down, 1}, Move{Qt::Key_Down, 2}, Move{Qt::Key_Down, 2},
                          Move{Qt::Key_Up, 1}, Move{Qt::Key_Up, 0}, Move{Qt::Key_Up, 0}}) {
        QTest::keyClick(equation, m.key);
        EXPECT_EQ(prediction()->active_explanatory(), m.active < 0 ? nullptr : variables[m.active]);
    }
    prediction()->setActive_explanatory(nullptr);
    QTest::keyClick(equation, Qt::Key_Up);
    EXPECT_EQ(prediction()->active_explanatory(), variables[2]) << "up from none: the last";

    prediction()->setActive_explanatory(variables[0]);
    document->refreshView(nullptr);
    DSPredictionAssumption *x1 = prediction()->assumptionForVariable(variables[0]);
    const double before = pane->outlets().predictionValueView->predicted_value();
    double min = 0, max = 1;
    const uint8_t *mask = nullptr;
    const qint64 length = prediction()->outcome_variable()->getModelMask(&mask, nullptr, 0);
    x1->suggestMinMax(&min, &max, mask, length);
    QTest::keyClick(equation, Qt::Key_Right);
    EXPECT_DOUBLE_EQ(x1->numeric_value(), 0.5 + 0.05 * (max - min));
    EXPECT_DOUBLE_EQ(x1->temp_numeric_value(), x1->numeric_value());
    const double after = pane->outlets().predictionValueView->predicted_value();
    EXPECT_GT(std::fabs(after - before), 1e-4) << "the prediction moved";
    EXPECT_NEAR(DSPredictorViewDelegate::sliderValue(control<QSlider>(variables[0])), x1->numeric_value(),
                (max - min) / 1000) << "the slider follows";

    document->undo();
    x1 = prediction()->assumptionForVariable(variables[0]);
    ASSERT_TRUE(x1);
    EXPECT_DOUBLE_EQ(x1->numeric_value(), 0.5);
    EXPECT_DOUBLE_EQ(x1->temp_numeric_value(), 0.5);
    EXPECT_NEAR(pane->outlets().predictionValueView->predicted_value(), before, 1e-12) << "undo restores the prediction";
    document->redo();
    x1 = prediction()->assumptionForVariable(variables[0]);
    EXPECT_DOUBLE_EQ(x1->temp_numeric_value(), 0.5 + 0.05 * (max - min));
    EXPECT_NEAR(pane->outlets().predictionValueView->predicted_value(), after, 1e-12);

    // The categorical g: left from category 2 to 1, then 0, where it stays.
    prediction()->setActive_explanatory(variables[2]);
    DSPredictionAssumption *g = prediction()->assumptionForVariable(variables[2]);
    for (const qint64 category : {1, 0, 0}) {
        QTest::keyClick(equation, Qt::Key_Left);
        EXPECT_EQ(g->category_value(), category);
        EXPECT_EQ(control<QComboBox>(variables[2])->currentIndex(), int(category));
    }
    // Space resets a numeric value to its mean.
    prediction()->setActive_explanatory(variables[1]);
    QTest::keyClick(equation, Qt::Key_Space);
    DSPredictionAssumption *x2 = prediction()->assumptionForVariable(variables[1]);
    EXPECT_DOUBLE_EQ(x2->numeric_value(), x2->suggestMeanForMask(mask, length));

    // Clicks on the equation's rows and on the controls' container beside
    // them; a click under the last variable row clears the choice.
    QTest::mouseClick(equation, Qt::LeftButton, {}, QPoint(20, 60));
    EXPECT_EQ(prediction()->active_explanatory(), variables[1]);
    QTest::mouseClick(pane->outlets().valueControlView, Qt::LeftButton, {}, QPoint(2, 100));
    EXPECT_EQ(prediction()->active_explanatory(), variables[2]);
    QTest::mouseClick(equation, Qt::LeftButton, {}, QPoint(20, 130));
    EXPECT_EQ(prediction()->active_explanatory(), nullptr) << "the constant's row";
}

// A drag across the response picture moves x1, its slider and the
// predicted value; one undo takes the whole drag back.
TEST_F(PredictViewTest, AResponseCurveDragIsOneUndoStep)
{
    makeModel(Kind::Logit);
    showPredictView();
    prediction()->setOutcome_category(1);
    assumeScenario("A");
    prediction()->setActive_explanatory(variables[0]);
    document->refreshView(nullptr);
    QCoreApplication::processEvents();
    DSResponsePictureView *curve = pane->outlets().predictionValueCurveView;
    ASSERT_TRUE(curve->isVisible());
    const double before = pane->outlets().predictionValueView->predicted_value();
    const QPoint from(curve->width() / 3, curve->height() / 2);
    QTest::mousePress(curve, Qt::LeftButton, {}, from);
    for (int step = 1; step <= 4; ++step)
        QTest::mouseMove(curve, from + QPoint(20 * step, 0));
    QTest::mouseRelease(curve, Qt::LeftButton, {}, from + QPoint(80, 0));
    DSPredictionAssumption *x1 = prediction()->assumptionForVariable(variables[0]);
    const double dragged = x1->numeric_value();
    EXPECT_NE(dragged, 0.5);
    EXPECT_EQ(x1->temp_numeric_value(), dragged);
    EXPECT_NEAR(pane->outlets().predictionValueView->predicted_value(),
                DSPredictionValueView::doubleValueForPrediction(prediction(), 1), 1e-12)
        << "the value follows the drag";
    EXPECT_GT(std::fabs(pane->outlets().predictionValueView->predicted_value() - before), 1e-3);
    document->undo();
    x1 = prediction()->assumptionForVariable(variables[0]);
    EXPECT_DOUBLE_EQ(x1->numeric_value(), 0.5) << "one undo takes back the whole drag";
    EXPECT_DOUBLE_EQ(x1->temp_numeric_value(), 0.5);
    EXPECT_NEAR(pane->outlets().predictionValueView->predicted_value(), before, 1e-12);
}

// The Predict view opens on its first variable: the response picture shows
// the response at the assumed values before any control moves, with the
// equation's row of that variable highlighted.
TEST_F(PredictViewTest, TheResponsePictureDrawsAsTheViewOpens)
{
    makeModel(Kind::Logit);
    showPredictView();
    ASSERT_TRUE(prediction());
    EXPECT_EQ(prediction()->active_explanatory(), variables[0]);
    DSResponsePictureView *curve = pane->outlets().predictionValueCurveView;
    ASSERT_TRUE(curve->isVisible());
    DSRecordingContext context;
    curve->drawRect(curve->bounds(), pane->style(), false, &context);
    EXPECT_FALSE(context.primitives(DSRecordedPrimitive::Stroke).empty()) << "the value curve";
    EXPECT_FALSE(context.primitives(DSRecordedPrimitive::Text).empty()) << "its title";
    keepPicture(document->document_window(), QStringLiteral("predict_view_opened.png"));
}

// Model ▸ New Prediction from the window's menu bar: a second prediction
// of the active outcome, made active and shown in the Predict view with its
// controls.
TEST_F(PredictViewTest, ModelMenuNewPredictionOpensThePredictView)
{
    DSOutcomeVariable *outcome = makeModel(Kind::Poisson);
    document->showPane(DSModelViewDelegate::paneId, nullptr);
    // The Model menu as the document controller puts it in the menu bar.
    QMainWindow *window = document->document_window();
    window->menuBar()->addMenu((new DSModelMenuDelegate(document.get(), window))->makeMenu(window));
    QMenu *menu = window->findChild<QMenu *>(QStringLiteral("model_menu"));
    ASSERT_TRUE(menu);
    Q_EMIT menu->aboutToShow();
    QAction *item = nullptr;
    for (QAction *action : menu->actions())
        if (action->text() == QStringLiteral("New Prediction"))
            item = action;
    ASSERT_TRUE(item);
    ASSERT_TRUE(item->isEnabled());
    item->trigger();
    ASSERT_EQ(model->sortedPredictions().size(), 1);
    EXPECT_TRUE(table->showPredictor());
    EXPECT_TRUE(pane->outlets().predictorView->isVisibleTo(document->document_window()));
    EXPECT_EQ(prediction()->outcome_variable(), outcome);
    EXPECT_EQ(pane->predictor_value_controls().size(), 3);
    Q_EMIT menu->aboutToShow();
    item->trigger();
    ASSERT_EQ(model->sortedPredictions().size(), 2);
    EXPECT_EQ(prediction(), model->predictionAtIndex(1)) << "the new prediction is the active one";
    EXPECT_EQ(prediction()->index(), 1);
    EXPECT_NEAR(pane->outlets().predictionValueView->predicted_value(),
                DSPredictionValueView::doubleValueForPrediction(prediction(), 0), 1e-12);
}

// View ▸ Predict from the window's menu bar: enabled once the table has a
// model, it shows the Predict view and is marked while it shows.
TEST_F(PredictViewTest, ViewMenuPredictShowsThePredictView)
{
    QMainWindow *window = document->document_window();
    window->menuBar()->addMenu((new DSViewMenuDelegate(document.get(), window))->makeViewMenu(window));
    QAction *item = nullptr;
    for (QAction *action : window->menuBar()->actions())
        if (action->menu())
            for (QAction *inner : action->menu()->actions())
                if (inner->text() == QStringLiteral("Predict"))
                    item = inner;
    ASSERT_TRUE(item);
    QMenu *menu = qobject_cast<QMenu *>(item->parent());
    ASSERT_TRUE(menu);
    Q_EMIT menu->aboutToShow();
    EXPECT_FALSE(item->isEnabled()) << "no model yet";
    makeModel(Kind::Cox);
    Q_EMIT menu->aboutToShow();
    ASSERT_TRUE(item->isEnabled());
    EXPECT_FALSE(item->isChecked());
    item->trigger();
    EXPECT_TRUE(table->showModel() && table->showPredictor());
    EXPECT_TRUE(pane->outlets().predictorView->isVisibleTo(window));
    ASSERT_TRUE(prediction());
    EXPECT_EQ(pane->predictor_value_controls().size(), 3);
    Q_EMIT menu->aboutToShow();
    EXPECT_TRUE(item->isChecked());

    // Stratified by g, the outcome's strata fill the stratum pop-up.
    EXPECT_FALSE(pane->outlets().stratumView->isVisibleTo(window));
    DSOutcomeVariable *outcome = prediction()->outcome_variable();
    outcome->setStratification_column(columns.at("g"));
    outcome->setApply_stratification(true);
    model->setNeeds_regression(true);
    document->refreshView(nullptr);
    ASSERT_TRUE(outcome->doStratify());
    EXPECT_TRUE(pane->outlets().stratumView->isVisibleTo(window));
    auto *stratum = window->findChild<QPushButton *>(QStringLiteral("stratum_button"));
    ASSERT_TRUE(stratum && stratum->menu());
    Q_EMIT stratum->menu()->aboutToShow();
    ASSERT_EQ(stratum->menu()->actions().size(), 3);
    stratum->menu()->actions()[2]->trigger();
    EXPECT_EQ(prediction()->outcome_stratum(), 2);
}

// The ordered logit's stripe: one bar per category as wide as its chance;
// type 2 narrows each coloured bar to its lower bound in the same slot; a
// click at a boundary chooses the right-hand category.
// An ordered logit's slopes and thresholds show in the model pane with its
// outcome row selected, as the pane opens: no category row need be chosen
// first. Against R's polr (fixtures/make_predict_view.R).
TEST_F(PredictViewTest, AnOrderedModelShowsItsSlopesAndThresholdsWithItsOutcomeRowSelected)
{
    for (const auto &[kind, fixture] : {std::pair(DSOutcomeModelOrderedLogit, "ordered"),
                                        std::pair(DSOutcomeModelOrderedProbit, "ordered_probit")}) {
        SCOPED_TRACE(fixture);
        ASSERT_NO_FATAL_FAILURE(checkOrderedModelShows(kind, fixture));
    }
}

void PredictViewTest::checkOrderedModelShows(DSOutcomeModel kind, const std::string &fixture)
{
    makeModel(Kind::Ordered)->setCategory_model(kind);
    document->managedObjectContext()->processPendingChanges();
    QAction *modeler = document->document_window()->findChild<QAction *>(QStringLiteral("model3"));
    ASSERT_TRUE(modeler);
    modeler->trigger();
    QCoreApplication::processEvents();
    auto *outcomes = document->document_window()->findChild<QTreeView *>(QStringLiteral("outcome_table"));
    auto *explanatory = document->document_window()->findChild<QTreeView *>(QStringLiteral("explanatory_table"));
    ASSERT_TRUE(outcomes && explanatory);
    const QModelIndex outcomeRow = outcomes->model()->index(0, 0);
    QTest::mouseClick(outcomes->viewport(), Qt::LeftButton, {}, outcomes->visualRect(outcomeRow).center());
    QCoreApplication::processEvents();
    ASSERT_TRUE(outcomes->selectionModel()->isRowSelected(0, QModelIndex()));
    // Every coefficient cell of the outline, at full precision, and the
    // cells that show none.
    auto *cells = dynamic_cast<DSStatDocumentOutlineDelegate *>(explanatory->model());
    ASSERT_TRUE(cells);
    const int column = cells->sectionOfIdentifier(QStringLiteral("coefficient"));
    ASSERT_GE(column, 0);
    std::vector<double> shown;
    QStringList dashes;
    const std::function<void(const QModelIndex &)> walk = [&](const QModelIndex &parent) {
        for (int row = 0; row < cells->rowCount(parent); ++row) {
            const QModelIndex cell = cells->index(row, column, parent);
            const QString value = cell.data(ds_value_role).toString();
            if (!value.isEmpty())
                shown.push_back(value.toDouble());
            else if (cell.data().toString() == QLatin1String("-"))
                dashes << cells->index(row, 0, parent).data().toString();
            walk(cells->index(row, 0, parent));
        }
    };
    walk(QModelIndex());
    EXPECT_TRUE(dashes.isEmpty()) << dashes.join(QLatin1Char(',')).toStdString();
    for (const std::string &what : {fixture + "/coefficients", fixture + "/thresholds"})
        for (const double r : expected().at(what))
            EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), [r](double b) { return std::abs(b - r) < 1e-6; }))
                << what << " " << r;
    keepPicture(document->document_window(), QStringLiteral("%1_model_pane.png").arg(QString::fromStdString(fixture)));
}

TEST_F(PredictViewTest, ValueBarsChooseTheCategory)
{
    makeModel(Kind::Ordered);
    showPredictView();
    assumeScenario("A");
    const std::vector<double> &probs = expected().at("ordered_A/probs");
    const auto bars = DSPredictionValueView::valueBarsForPrediction(prediction());
    ASSERT_EQ(bars.size(), 3u);
    const auto ranges = DSPredictionValueView::rangeBarsForPrediction(prediction());
    ASSERT_EQ(ranges.size(), 9u);
    for (size_t k = 0; k < 3; ++k) {
        EXPECT_NEAR(bars[k].value, probs[k], 1e-6);
        EXPECT_TRUE(bars[k].hue.has_value());
        const double slot = ranges[3 * k].value + ranges[3 * k + 1].value + ranges[3 * k + 2].value;
        EXPECT_NEAR(slot, bars[k].value, 1e-12) << "the slot keeps its width";
        EXPECT_FALSE(ranges[3 * k].hue.has_value());
    }
    DSPredictionValueView *view = pane->outlets().predictionValueView;
    DSRecordingContext context;
    view->drawRect(view->bounds(), pane->style(), false, &context);
    ASSERT_FALSE(view->temp_stripe().isNull());
    const DSRect stripe = view->temp_stripe();
    // Just right of the first boundary (a billionth of a point, past the
    // rounding of the inverse map) and just left of it.
    const double boundary = view->temp_transform().tx + view->temp_transform().a * bars[0].value;
    view->mouseDownAtPoint({boundary - 1e-6, stripe.midY()});
    EXPECT_EQ(prediction()->outcome_category(), 0);
    view->mouseDownAtPoint({boundary + 1e-9, stripe.midY()});
    EXPECT_EQ(prediction()->outcome_category(), 1) << "the boundary belongs to the right-hand bar";
    view->mouseDownAtPoint({stripe.maxX() - 1, stripe.midY()});
    EXPECT_EQ(prediction()->outcome_category(), 2);
    view->mouseDownAtPoint({stripe.maxX() - 1, stripe.maxY() + 5});
    EXPECT_EQ(prediction()->outcome_category(), 2) << "outside the stripe nothing";
    EXPECT_EQ(DSPredictionValueView::titleForPrediction(prediction(), QStringLiteral("x1 > 0")),
              QStringLiteral("Predicted chance m = 2 [x1 > 0]:"));
}
