// The model pane says what it fitted, driven offscreen through a real
// window with the filter pane as the application registers it: the count
// of a logit's event is the fit's under a filter and under weights (R's
// counts and fits of datasets::Titanic and MASS::Pima.te); weights that
// leave the outcome one value say so and keep the logit and its event for
// when the weights go; a fit too few rows can make says how many rows it
// counted, not that columns are redundant (fixtures/model_counts/
// make_model_counts.R). Pictures go to the binary folder.
#include "model_pane_window_support.h"

#include "regression/DSOutcomeVariable.h"
#include "regression/DSRegression.h"
#include "regression/DSRegressionModel.h"
#include "regression/DSExplanatoryColumnVariable.h"
#include "regression/DSPrediction.h"
#include "regression/DSPredictionAssumption.h"
#include "ui/DSPopUpButton.h"
#include "ui/filter/DSTableFilterViewDelegate.h"
#include "ui/panes/DSPredictionValueView.h"
#include "ui/panes/DSPredictorViewDelegate.h"
#include "ui/panes/DSResultsTableDelegate.h"
#include "ui/panes/DSResultsTableView.h"
#include "ui/panes/DSStatsOutlineDelegate.h"
#include "ui/panes/DSStatsOutlineView.h"
#include "ui/panes/DSSummaryViewDelegate.h"
#include "ui/pictures/DSPredictionEquationView.h"
#include "ui/pictures/DSResponsePictureView.h"
#include "ui/panes/DSOutcomeOutlineDelegate.h"
#include "ui/panes/DSOutcomeOutlineView.h"
#include "ui/window/DSStatDocumentWindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QHelpEvent>
#include <QPushButton>
#include <QToolButton>
#include <QToolTip>
#include <QTreeView>
#include <QTableView>
#include <QTest>

namespace {

const QString k_counts = QStringLiteral(OSTREL_TEST_SOURCE_DIR "/fixtures/model_counts/");

// An event count as the pane or R writes it, "499/1,316", as numbers.
std::pair<double, double> countOf(QString text)
{
    const QStringList parts = text.remove(u',').split(u'/');
    return parts.size() == 2 ? std::pair{parts[0].toDouble(), parts[1].toDouble()} : std::pair{double(NAN), double(NAN)};
}

// R's counts of each case: the rows of the event and all rows, weighted.
std::map<QString, std::pair<double, double>> readRCounts()
{
    std::map<QString, std::pair<double, double>> counts;
    for (const auto &row : vrw_test_read_csv(QString(k_counts + QStringLiteral("counts.csv")).toStdString()))
        counts[QString::fromStdString(row.at("case"))] = {std::stod(row.at("events")), std::stod(row.at("total"))};
    return counts;
}

class ModelCountsTest : public ModelPaneWindowTest
{
protected:
    void SetUp() override
    {
        ModelPaneWindowTest::SetUp();
        if (!QFile::exists(k_counts + QStringLiteral("counts.csv")))
            GTEST_SKIP() << "R's counts and fits are missing: run fixtures/model_counts/make_model_counts.R";
    }

    // The text of the outcome outline's cell of the first outcome, as the
    // pane shows it ("-" where it shows none).
    QString outcomeCell(const char *identifier) const
    {
        DSOutcomeOutlineDelegate *outline = pane->outcome_table()->outlineDelegate();
        return outline->index(0, outline->sectionOfIdentifier(QString::fromLatin1(identifier))).data().toString();
    }

    // The outcome outline names the event and counts it as R does.
    void expectEventCount(const char *event, const char *rCase) const
    {
        EXPECT_EQ(outcomeCell("variable"), QString::fromUtf8(event));
        EXPECT_EQ(countOf(outcomeCell("observations")), rCounts.at(QString::fromLatin1(rCase)))
            << outcomeCell("observations").toStdString();
    }

    // The logit of diabetic on the columns of MASS::Pima.te, built in the
    // summary as a user builds it; R's fits of the table.
    std::map<QString, RFit> buildPimaLogit(const std::vector<const char *> &covariates)
    {
        table = importTestCSVFile(document, k_counts + QStringLiteral("pima.csv"));
        if (!table || table->num_records() != 332) {
            ADD_FAILURE() << "pima.csv is not read";
            return {};
        }
        EXPECT_TRUE(named("diabetic")->treat_as_categories()) << "a column of 0 and 1 reads as categories";
        QList<DSColumn *> columns;
        for (const char *name : covariates)
            columns << named(name);
        EXPECT_NO_FATAL_FAILURE(buildModelInSummary(document, named("diabetic"), columns));
        QTest::mouseClick(ui().binaryModelMatrix->button(201), Qt::LeftButton);
        return readRFits(k_counts + QStringLiteral("pima_fits.csv"));
    }

    // The filter pane's first slot keeps the rows whose column holds one
    // of the values: the pane opened from the toolbar, the column chosen in
    // its pop-up, the first value clicked and the others added with Ctrl.
    void keepRows(const char *name, const QStringList &values)
    {
        if (!table->show_filters) {
            ASSERT_NO_FATAL_FAILURE(clickToolbarItem(document, QStringLiteral("filters")));
        }
        auto *slot = dynamic_cast<DSTableFilterViewDelegate *>(document->filterDelegateAtIndex(0));
        ASSERT_TRUE(slot && slot->filter_button()->isVisible());
        ASSERT_NO_FATAL_FAILURE(chooseWithTheMouse(slot->filter_button(), QString::fromUtf8(name)));
        QTableView *list = slot->outlets().tables[0];
        for (const QString &value : values) {
            const QModelIndexList found = list->model()->match(list->model()->index(0, 0), Qt::DisplayRole, value,
                                                               1, Qt::MatchStartsWith);
            ASSERT_EQ(found.size(), 1) << value.toStdString();
            QTest::mouseClick(list->viewport(), Qt::LeftButton,
                              value == values.first() ? Qt::NoModifier : Qt::ControlModifier,
                              list->visualRect(found[0]).center());
            QApplication::processEvents();
        }
    }

    // Table ▸ Apply Frequency Weights, turning the weights off or on.
    void toggleWeights()
    {
        clickMenuPath(document->document_window(), QStringLiteral("&Table"),
                      {QStringLiteral("Apply Frequency Weights")});
    }

    // What the Predict view's picture draws, its texts and every other
    // primitive it records.
    struct Drawn
    {
        QStringList texts;
        size_t shapes = 0;
    };
    Drawn drawnBy(DSStatDocumentSubview *view) const
    {
        DSRecordingContext context;
        auto *predict = document->paneOf<DSPredictorViewDelegate>();
        view->drawRect(view->bounds(), predict->style(), false, &context);
        Drawn drawn;
        for (const auto &text : textsOf(context))
            drawn.texts << text;
        drawn.shapes = context.primitives().size() - size_t(drawn.texts.size());
        return drawn;
    }

    const RegisteredFilterPane filters;
    const std::map<QString, std::pair<double, double>> rCounts = readRCounts();
};

// The event's count is the fit's: under Freq as row counts every weighted
// passenger, and with the filter pane keeping three classes the survivors
// of those classes, not of every row.
TEST_F(ModelCountsTest, TheEventCountIsTheFitsUnderWeightsAndAFilter)
{
    const auto r = readRFits(k_counts + QStringLiteral("titanic_fits.csv"));
    table = importTestCSVFile(document, k_counts + QStringLiteral("titanic.csv"));
    ASSERT_TRUE(table && table->num_records() == 32);
    ASSERT_NO_FATAL_FAILURE(treatAsRowCounts(named("Freq")));
    ASSERT_TRUE(table->isFrequencyWeighted());
    ASSERT_NO_FATAL_FAILURE(buildModelInSummary(document, named("Survived"), {named("Class"), named("Sex"), named("Age")}));
    ASSERT_TRUE(shown(ui().binaryModelOptionsView));
    QTest::mouseClick(ui().binaryModelMatrix->button(201), Qt::LeftButton);
    expectFit(r.at(QStringLiteral("all")), "every passenger");
    expectEventCount("[Survived = Yes]", "titanic_all");

    ASSERT_NO_FATAL_FAILURE(keepRows("Class", {QStringLiteral("1st"), QStringLiteral("2nd"), QStringLiteral("3rd")}));
    showModel();
    expectFit(r.at(QStringLiteral("three_classes")), "the crew filtered out");
    expectEventCount("[Survived = Yes]", "titanic_three_classes");
    keepPicture(document->document_window(), QStringLiteral("model_counts_titanic_filtered.png"));

    // The pane shown again without a new fit: the estimation command it
    // builds reads the outcome's categories once more, the count stays the
    // fit's.
    clickToolbarItem(document, QStringLiteral("model"));
    expectEventCount("[Survived = Yes]", "titanic_three_classes");
}

// The same with a filter alone: the diabetic women of region North.
TEST_F(ModelCountsTest, TheEventCountIsTheFitsUnderAFilter)
{
    const auto r = buildPimaLogit({"age", "bmi"});
    ASSERT_TRUE(table && table->active_model());
    expectFit(r.at(QStringLiteral("all")), "every row");
    expectEventCount("[diabetic = 1]", "pima_all");

    ASSERT_NO_FATAL_FAILURE(keepRows("region", {QStringLiteral("North")}));
    showModel();
    expectFit(r.at(QStringLiteral("north")), "region North");
    expectEventCount("[diabetic = 1]", "pima_north");
    keepPicture(document->document_window(), QStringLiteral("model_counts_pima_north.png"));
}

// Weights that only the diabetic women have leave the logit no row of
// diabetic = 0: the pane says so, and the model stays a logit of diabetic =
// 1. With the weights off it is that logit again, R's fit.
TEST_F(ModelCountsTest, WeightsThatLeaveOneOutcomeValueKeepTheLogitAndItsEvent)
{
    const auto r = buildPimaLogit({"age", "region"});
    DSRegressionModel *model = table ? table->active_model() : nullptr;
    ASSERT_TRUE(model);
    DSOutcomeVariable *outcome = model->active_outcome();
    expectFit(r.at(QStringLiteral("region")), "every row once");
    expectEventCount("[diabetic = 1]", "pima_all");
    const QString logit = outcomeCell("model");
    const QString command = model->REstimationCommandForOutcome(outcome);

    ASSERT_NO_FATAL_FAILURE(treatAsRowCounts(named("visits")));
    showModel();
    EXPECT_EQ(outcome->temp_regression()->error_message(),
              QStringLiteral("Every row counted has diabetic = 1: the fit needs rows of both values of diabetic."));
    EXPECT_TRUE(drawnCoefficientTexts(pane).contains(QStringLiteral("Every row counted has diabetic = 1")))
        << drawnCoefficientTexts(pane).toStdString();
    EXPECT_EQ(outcomeCell("model"), logit);
    EXPECT_EQ(outcomeCell("variable"), QStringLiteral("[diabetic = 1]"));
    EXPECT_EQ(outcomeCell("observations"), QStringLiteral("-")) << "a failed fit counts nothing";
    EXPECT_TRUE(shown(ui().binaryModelOptionsView));
    EXPECT_FALSE(shown(ui().categoryModelOptionsView));
    EXPECT_TRUE(ui().binaryModelMatrix->button(201)->isChecked());
    keepPicture(document->document_window(), QStringLiteral("model_counts_one_value.png"));

    ASSERT_NO_FATAL_FAILURE(toggleWeights());
    ASSERT_FALSE(table->isFrequencyWeighted());
    showModel();
    expectFit(r.at(QStringLiteral("region")), "the weights off");
    expectEventCount("[diabetic = 1]", "pima_all");
    EXPECT_EQ(outcomeCell("model"), logit);
    EXPECT_EQ(model->REstimationCommandForOutcome(outcome), command);
}

// A fixed-effects fit of y on x where the weights count one row in each of
// 8 panels says so, where the library found x redundant (the picture's
// title says why the other rows count 0); with the weights off it is R's
// fit. A regressor that keeps one value in each panel is named as such.
TEST_F(ModelCountsTest, AFailedFitNamesItsCause)
{
    const auto r = readRFits(k_counts + QStringLiteral("panels_fits.csv"));
    table = importTestCSVFile(document, k_counts + QStringLiteral("panels.csv"));
    ASSERT_TRUE(table && table->num_records() == 578);
    ASSERT_NO_FATAL_FAILURE(treatColumnAs(named("panel"), QStringLiteral("Categories")));
    ASSERT_TRUE(named("panel")->treat_as_categories());
    ASSERT_NO_FATAL_FAILURE(treatAsRowCounts(named("w")));
    ASSERT_NO_FATAL_FAILURE(buildModelInSummary(document, named("y"), {named("x")}));
    DSRegressionModel *model = table->active_model();
    DSOutcomeVariable *outcome = model->active_outcome();
    QTest::mouseClick(ui().fixedEffectsCheckbox, Qt::LeftButton);
    ASSERT_NO_FATAL_FAILURE(chooseWithTheMouse(ui().fixedEffectsButton, QStringLiteral("panel")));
    ASSERT_TRUE(model->hasFixedEffects());
    const QString why = QStringLiteral("Not enough observations: 8 of 578 rows are counted, each alone in its panel, so "
                                       "the fixed effects leave none to estimate 1 coefficient from.");
    EXPECT_EQ(outcome->temp_regression()->error_message(), why);
    const QString drawn = drawnCoefficientTexts(pane);
    EXPECT_TRUE(drawn.contains(QStringLiteral("570 rows have weights that are not whole numbers")))
        << drawn.toStdString();
    EXPECT_TRUE(drawn.contains(QStringLiteral("8 of 578 rows are counted"))) << drawn.toStdString();
    EXPECT_EQ(outcomeCell("observations"), QStringLiteral("-"));
    keepPicture(document->document_window(), QStringLiteral("model_counts_too_few_rows.png"));

    ASSERT_NO_FATAL_FAILURE(toggleWeights());
    showModel();
    EXPECT_EQ(outcome->temp_regression()->error_code(), 0) << outcome->temp_regression()->error_message().toStdString();
    expectFit(r.at(QStringLiteral("fe")), "every row once");
    EXPECT_EQ(outcomeCell("observations"), QStringLiteral("578"));

    // z, the same in every row of a panel, beside x in a new model.
    ASSERT_NO_FATAL_FAILURE(buildModelInSummary(document, named("y"), {named("z")}));
    model = table->active_model();
    QTest::mouseClick(ui().fixedEffectsCheckbox, Qt::LeftButton);
    ASSERT_NO_FATAL_FAILURE(chooseWithTheMouse(ui().fixedEffectsButton, QStringLiteral("panel")));
    EXPECT_EQ(model->active_outcome()->temp_regression()->error_message(),
              QStringLiteral("z does not vary within the panels of the rows counted: the fixed effects take all of "
                             "it. Leave it out, or fit without fixed effects."));
}

// A logit of infert's cases that the filter leaves only cases is refused,
// and the Predict view shows no number for it: the value view says why in
// the model pane's words, the equation's coefficients and the predictions
// table's value are placeholders, the response picture draws nothing. With the filter gone the fit is R's
// again and so is the prediction, at the values the controls stand at.
TEST_F(ModelCountsTest, PredictShowsNoNumberForARefusedFit)
{
    const RFit r = readRFits(k_counts + QStringLiteral("infert_fits.csv")).at(QStringLiteral("logit"));
    table = importTestCSVFile(document, k_counts + QStringLiteral("infert.csv"));
    ASSERT_TRUE(table && table->num_records() == 248);
    ASSERT_NO_FATAL_FAILURE(buildModelInSummary(document, named("case"), {named("age"), named("parity")}));
    ASSERT_FALSE(named("parity")->treat_as_categories()) << "R's fit takes parity as a number";
    QTest::mouseClick(ui().binaryModelMatrix->button(201), Qt::LeftButton);
    DSRegressionModel *model = table->active_model();
    ASSERT_TRUE(model);
    expectFit(r, "every woman");
    auto *predict = document->paneOf<DSPredictorViewDelegate>();
    ASSERT_TRUE(predict);
    const DSPredictNib::Outlets &view = predict->outlets();
    // R's chance of a case at the values the prediction assumes.
    const auto rChance = [&] {
        auto *prediction = ds_object_cast<DSPrediction>(model->active_prediction());
        double eta = r.at(QStringLiteral("(Intercept)")).first;
        for (DSExplanatoryVariable *variable : model->sortedIncludedExplanatoryVariables())
            if (auto *column = dynamic_cast<DSExplanatoryColumnVariable *>(variable))
                eta += r.at(column->name()).first * prediction->assumptionForVariable(column)->numeric_value();
        return 1 / (1 + std::exp(-eta));
    };
    const auto showPredict = [&] {
        clickToolbarItem(document, QStringLiteral("predict"));
        QApplication::processEvents();
    };
    ASSERT_NO_FATAL_FAILURE(showPredict());
    ASSERT_TRUE(view.predictionValueView->isVisible());
    EXPECT_NEAR(view.predictionValueView->predicted_value(), rChance(), 1e-6);
    const Drawn fitted = drawnBy(view.predictionValueView);
    EXPECT_TRUE(fitted.texts.join(u' ').contains(u'%')) << fitted.texts.join(u' ').toStdString();
    // The predictions table below, opened from the view, states the same.
    QTest::mouseClick(view.resultsDrawerButton, Qt::LeftButton);
    QApplication::processEvents();
    DSResultsTableDelegate *predictions = pane->results_table_delegate();
    const auto tableValue = [&] {
        return predictions->outcomeValueForPrediction(ds_object_cast<DSPrediction>(model->active_prediction()));
    };
    ASSERT_TRUE(pane->results_table()->isVisible());
    EXPECT_TRUE(tableValue().endsWith(u'%')) << tableValue().toStdString();

    ASSERT_NO_FATAL_FAILURE(keepRows("case", {QStringLiteral("1")}));
    ASSERT_NO_FATAL_FAILURE(showPredict());
    const QString why = QStringLiteral("Every row counted has case = 1: the fit needs rows of both values of case.");
    ASSERT_EQ(model->active_outcome()->temp_regression()->error_message(), why);
    const Drawn value = drawnBy(view.predictionValueView);
    const QString valueText = value.texts.join(u' ');
    EXPECT_TRUE(valueText.contains(QStringLiteral("Every row counted has case = 1"))) << valueText.toStdString();
    for (const char *number : {"%", "NaN", "nan", "100", "0.0"})
        EXPECT_FALSE(valueText.contains(QLatin1String(number))) << number << " in " << valueText.toStdString();
    EXPECT_EQ(value.shapes, 0u) << "no bars";
    EXPECT_TRUE(view.predictionValueControlsView->isHidden()) << "no formula or interval to choose";
    EXPECT_EQ(tableValue(), QStringLiteral("-"));
    const QStringList equation = drawnBy(view.predictionEquationView).texts;
    EXPECT_EQ(equation.count(QStringLiteral("-")), 3) << equation.join(u' ').toStdString();
    EXPECT_FALSE(equation.contains(QStringLiteral("0"))) << "no neutral coefficient stands for a fit";
    EXPECT_TRUE(equation.join(u' ').contains(QStringLiteral("(age = "))) << "the assumed values stay";
    // Its active row picked, as a click on the equation picks it.
    QTest::keyClick(view.predictionEquationView, Qt::Key_Down);
    const Drawn curve = drawnBy(view.predictionValueCurveView);
    EXPECT_TRUE(curve.texts.isEmpty() && curve.shapes == 0) << curve.texts.join(u' ').toStdString();
    keepPicture(document->document_window(), QStringLiteral("predict_refused_fit.png"));

    // The filter switched off.
    auto *slot = dynamic_cast<DSTableFilterViewDelegate *>(document->filterDelegateAtIndex(0));
    ASSERT_TRUE(slot);
    QTest::mouseClick(slot->enable_checkbox(), Qt::LeftButton);
    QApplication::processEvents();
    ASSERT_NO_FATAL_FAILURE(showPredict());
    ASSERT_EQ(model->active_outcome()->temp_regression()->error_code(), 0);
    expectFit(r, "the filter off");
    EXPECT_NEAR(view.predictionValueView->predicted_value(), rChance(), 1e-6);
    const QString back = drawnBy(view.predictionValueView).texts.join(u' ');
    EXPECT_TRUE(back.contains(u'%') && !back.contains(QStringLiteral("Every row"))) << back.toStdString();
    EXPECT_EQ(drawnBy(view.predictionEquationView).texts.count(QStringLiteral("-")), 0);
    EXPECT_TRUE(tableValue().endsWith(u'%')) << tableValue().toStdString();
    EXPECT_GT(drawnBy(view.predictionValueCurveView).shapes, 0u);
    keepPicture(document->document_window(), QStringLiteral("predict_fit_again.png"));
}

// Build Model waits for an outcome: with the padlock open and a click on
// the empty place under the column list, which selects no column, the
// button is off and says why, and no model is made; a click on the
// outcome's row turns it on, and the model it makes is that outcome's.
TEST_F(ModelCountsTest, BuildModelWaitsForAnOutcome)
{
    table = importTestCSVFile(document, k_counts + QStringLiteral("infert.csv"));
    ASSERT_TRUE(table && table->num_records() == 248);
    clickToolbarItem(document, QStringLiteral("summary"));
    auto *summary = document->paneOf<DSSummaryViewDelegate>();
    ASSERT_TRUE(summary);
    QAbstractButton *padlock = summary->outlets().buildModelLockButton;
    QAbstractButton *build = summary->outlets().buildModelButton;
    QTest::mouseClick(padlock, Qt::LeftButton);
    ASSERT_TRUE(table->build_model_unlocked());
    QTreeView *columns = summary->stats_table();
    const QRect last = columns->visualRect(columns->model()->index(columns->model()->rowCount() - 1, 1));
    const QPoint below(columns->viewport()->width() / 2, last.bottom() + 20);
    ASSERT_LT(below.y(), columns->viewport()->height()) << "the list leaves room under its rows";
    QTest::mouseClick(columns->viewport(), Qt::LeftButton, {}, below);
    QApplication::processEvents();
    ASSERT_TRUE(table->column_selection()->columns().isEmpty());
    EXPECT_FALSE(build->isEnabled());
    // The reason shows where the pointer rests on the button.
    QToolTip::hideText();
    const QPoint inside = build->rect().center();
    QHelpEvent rest(QEvent::ToolTip, inside, build->mapToGlobal(inside));
    QApplication::sendEvent(build, &rest);
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), QStringLiteral("Choose the outcome first: click its column in the list."));
    QToolTip::hideText();
    keepPicture(document->document_window(), QStringLiteral("build_model_without_outcome.png"));
    QTest::mouseClick(build, Qt::LeftButton);
    EXPECT_TRUE(table->sortedRegressionModels().isEmpty()) << "no model of nothing";
    EXPECT_TRUE(table->build_model_unlocked());

    DSStatsOutlineDelegate *stats = summary->stats_outline_delegate();
    const QModelIndex outcome = stats->index(stats->rowOfColumn(named("case")), 1);
    columns->scrollTo(outcome);
    QTest::mouseClick(columns->viewport(), Qt::LeftButton, {}, columns->visualRect(outcome).center());
    QApplication::processEvents();
    ASSERT_TRUE(build->isEnabled());
    EXPECT_TRUE(build->toolTip().isEmpty());
    QTest::mouseClick(build, Qt::LeftButton);
    ASSERT_EQ(table->sortedRegressionModels().size(), 1);
    EXPECT_EQ(table->active_model()->name(), QStringLiteral("case model"));
}

} // namespace
