// The Model menu from the menu bar of a real window whose application
// object is the application's own (its fitting context and its
// estimation-command window): the residuals and predicted values it copies
// into the table against R's lm and glm (fixtures/make_model_result_columns.R),
// one undo step each; every item's enabling in each situation and what each
// enabled item does; View ▸ Show Estimation Command with the model's
// command; the Predict view's Predictions and Export buttons. Pictures of
// the open Model menu, the estimation-command window and the Predict view
// over its predictions go to the binary folder.
#include "../window/window_test_support.h"

#include "app/DSAppDelegate.h"
#include "model/DSColumnSelection.h"
#include "model/DSDataRoot.h"
#include "model/DSDataTable.h"
#include "model/DSNumericDataColumn.h"
#include "model/DSTable.h"
#include "platform/store/DSManagedObjectContext.h"
#include "platform/store/DSUndoManager.h"
#include "regression/DSExplanatoryColumnVariable.h"
#include "regression/DSOutcomeVariable.h"
#include "regression/DSPrediction.h"
#include "regression/DSPredictionAssumption.h"
#include "regression/DSRegression.h"
#include "regression/DSRegressionModel.h"
#include "regression/ds_load_vrw_programs.h"
#include "ui/panes/DSRecordsViewDelegate.h"
#include "ui/windows/DSEstimationCommandDelegate.h"
#include "ui/windows/DSFittingPreparation.h"
#include "ui/panes/DSCovariateOutlineDelegate.h"
#include "ui/panes/DSCovariateViewDelegate.h"
#include "ui/panes/DSModelViewDelegate.h"
#include "ui/panes/DSResultsTableView.h"
#include "ui/panes/DSStatsOutlineDelegate.h"
#include "ui/panes/DSSummaryViewDelegate.h"
#include "ui/panes/DSPredictorViewDelegate.h"
#include "ui/window/DSDocumentController.h"
#include "ui/document/DSSplitter.h"
#include "ui/window/DSStatDocumentWindow.h"
#include "ui/window/DSTableOutlineDelegate.h"
#include "ui/window/DSTableOutlineView.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QFile>
#include <QGuiApplication>
#include <QKeySequence>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QScreen>
#include <QSlider>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <thread>

namespace {

const QString k_fixtures = QStringLiteral(OSTREL_MODEL_MENU_FIXTURES "/");

// R's residual and fitted value of each row of a model of the fixture.
struct RValues
{
    std::vector<double> residual, fitted;  // NaN: NA
};

// The fixture's lines by model name; empty when it cannot be read.
std::map<QString, RValues> readRValues()
{
    std::map<QString, RValues> fits;
    QFile file(k_fixtures + QStringLiteral("model_result_columns.csv"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return fits;
    QTextStream lines(&file);
    const QStringList header = lines.readLine().split(QLatin1Char(','));
    const auto number = [](const QString &field) { return field == QLatin1String("NA") ? NAN : field.toDouble(); };
    while (!lines.atEnd()) {
        const QStringList fields = lines.readLine().split(QLatin1Char(','));
        if (fields.size() != header.size())
            continue;
        RValues &fit = fits[fields[header.indexOf(QStringLiteral("model"))]];
        fit.residual.push_back(number(fields[header.indexOf(QStringLiteral("residual"))]));
        fit.fitted.push_back(number(fields[header.indexOf(QStringLiteral("fitted"))]));
    }
    return fits;
}

std::vector<double> valuesOf(DSColumn *column)
{
    auto *numbers = dynamic_cast<DSNumericDataColumn *>(column);
    if (!numbers)
        return {};
    const double *values = nullptr;
    const qint64 n = numbers->getValues(&values);
    return std::vector<double>(values, values + n);
}

class ModelMenuTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        ensureWindowTestApplication();
        application = std::make_unique<DSAppDelegate>();
        ASSERT_TRUE(application->varrow_context()) << "no OpenCL device";
        controller = std::make_unique<DSDocumentController>(application.get());
        open();
    }

    // A new untitled document, as the application opens one.
    void open()
    {
        document = controller->openUntitledDocument();
        ASSERT_TRUE(document);
        document->document_window()->resize(1200, 820);
        table = document->active_table();
    }

    void TearDown() override
    {
        registerTestRowFilters({});
        if (document)
            document->close();
        controller.reset();
        application.reset();
    }

    // Imports the fixture's CSV file as File ▸ Import does.
    void importCSV(const QString &name)
    {
        table = importTestCSVFile(document, k_fixtures + name);
        ASSERT_TRUE(table);
    }

    DSColumn *column(const QString &name) const
    {
        for (DSColumn *column : table->sortedColumns())
            if (column->name() == name)
                return column;
        return nullptr;
    }

    // A model of the outcome column on the regressors, active and shown in
    // the model pane; a categorical outcome is fitted as a logit.
    DSRegressionModel *makeModel(const QString &outcomeName, const QStringList &regressors, bool logit)
    {
        DSRegressionModel *model = addTestModel(table);
        auto *outcome =
            ds_object_cast<DSOutcomeVariable>(model->insertNewObjectOfEntity(QStringLiteral("DSOutcomeVariable")));
        outcome->setColumn(column(outcomeName));
        outcome->setTreat_as_categories(logit);
        if (logit)
            outcome->setBinary_model(DSOutcomeModelLogit);
        outcome->setModel(model);
        model->insertOutcomeVariable(outcome, 0);
        model->setActive_outcome(outcome);
        for (const QString &name : regressors)
            model->setActive_explanatory_variable(model->insertNewExplanatoryVariableWithColumn(column(name)));
        document->managedObjectContext()->processPendingChanges();
        table->setActive_model(model);
        document->showPane(DSModelViewDelegate::paneId, nullptr);
        return model;
    }

    // Fits a model as a user does on the summary side: the outcome's row
    // clicked in the summary outline, the padlock opened, each regressor's
    // check box clicked in the covariate outline, then Build Model.
    DSRegressionModel *buildModelByClicks(const QString &outcomeName, const QStringList &regressors)
    {
        clickToolbarItem(document, QStringLiteral("summary"));
        auto *summary = document->paneOf<DSSummaryViewDelegate>();
        EXPECT_TRUE(summary);
        if (!summary)
            return nullptr;
        DSStatsOutlineDelegate *stats = summary->stats_outline_delegate();
        QTreeView *statsView = summary->stats_table();
        const QModelIndex outcomeRow = stats->index(stats->rowOfColumn(column(outcomeName)), 0);
        QTest::mouseClick(statsView->viewport(), Qt::LeftButton, {}, statsView->visualRect(outcomeRow).center());
        EXPECT_EQ(table->active_column(), column(outcomeName));
        QTest::mouseClick(summary->outlets().buildModelLockButton, Qt::LeftButton);
        EXPECT_TRUE(table->build_model_unlocked());
        DSCovariateViewDelegate *covariates = summary->covariate_delegate();
        QTreeView *outline = covariates->covariates_table();
        for (const QString &name : regressors) {
            const QModelIndex row = covariates->outline_delegate()->itemOfColumn(column(name));
            outline->scrollTo(row);
            QTest::mouseClick(outline->viewport(), Qt::LeftButton, {}, outline->visualRect(row).center());
            EXPECT_TRUE(table->covariateSetContainsColumn(column(name))) << name.toStdString();
        }
        QPushButton *build = summary->outlets().buildModelButton;
        EXPECT_TRUE(build->isVisible() && build->isEnabled());
        QTest::mouseClick(build, Qt::LeftButton);
        QCoreApplication::processEvents();
        return table->active_model();
    }

    QMenu *menuBarMenu(const QString &title) const
    {
        for (QAction *action : document->document_window()->menuBar()->actions())
            if (action->menu() && action->text() == title)
                return action->menu();
        return nullptr;
    }

    // The item of the menu bar's menu, after the menu opened as a click
    // opens it (its items validated); null when there is none.
    QAction *menuItem(const QString &menuTitle, const QString &title) const
    {
        QMenu *menu = menuBarMenu(menuTitle);
        if (!menu)
            return nullptr;
        Q_EMIT menu->aboutToShow();
        for (QAction *action : menu->actions())
            if (action->text() == title)
                return action;
        return nullptr;
    }

    // Eight doses and the responses to them, in the table's two columns
    // "dose" and "response".
    static constexpr double kResponses[] = {2.3, 3.8, 6.1, 8.4, 9.7, 12.5, 13.6, 16.2};
    void addDosesAndResponses()
    {
        auto *data = ds_object_cast<DSDataTable>(table);
        ASSERT_TRUE(data);
        data->setNum_records(8);
        addNumericColumn(table, QStringLiteral("dose"), {1, 2, 3, 4, 5, 6, 7, 8});
        addNumericColumn(table, QStringLiteral("response"), std::vector<double>(std::begin(kResponses), std::end(kResponses)));
        document->managedObjectContext()->processPendingChanges();
    }

    void chooseModelCommand(const QString &title) const
    {
        QAction *action = menuItem(QStringLiteral("&Model"), title);
        ASSERT_TRUE(action) << title.toStdString();
        ASSERT_TRUE(action->isEnabled()) << title.toStdString();
        action->trigger();
    }

    std::unique_ptr<DSAppDelegate> application;
    std::unique_ptr<DSDocumentController> controller;
    DSStatDocumentWindow *document = nullptr;
    DSTable *table = nullptr;
};

// Each copy appends its columns to the model's table, named after the
// outcome and the fit, with R's residuals (NaN on the rows the filters
// take out) and R's fitted values of every row, and shows them on the data
// side; each copy is one undo step.
TEST_F(ModelMenuTest, TheCopiedResidualsAndPredictedValuesEqualRs)
{
    const std::map<QString, RValues> r = readRValues();
    if (r.empty())
        GTEST_SKIP() << "R's values are missing: run fixtures/make_model_result_columns.R";
    importCSV(QStringLiteral("birthwt.csv"));
    ASSERT_EQ(table->num_records(), 189);
    EveryFourthRowOutFilter filter;

    struct Case
    {
        const char *fit;  // the fixture's model
        const char *outcome;
        QStringList regressors;
        bool logit, filtered;
        const char *residualName, *predictedName;
        double tolerance;  // relative to max(1, |R's value|)
    };
    const Case cases[] = {
        {"linear", "bwt", {"age", "lwt", "smoke"}, false, false, "residual bwt (linear)", "predicted bwt (linear)",
         1e-8},
        {"linear_filtered", "bwt", {"age", "lwt", "smoke"}, false, true, "residual bwt (linear)",
         "predicted bwt (linear)", 1e-8},
        {"logit", "low", {"age", "lwt", "smoke", "ht"}, true, false, "residual low = 1 (logit)",
         "predicted chance low = 1 (logit)", 1e-7},
        {"logit_filtered", "low", {"age", "lwt", "smoke", "ht"}, true, true, "residual low = 1 (logit)",
         "predicted chance low = 1 (logit)", 1e-7},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fit);
        const RValues &expected = r.at(QString::fromLatin1(c.fit));
        ASSERT_EQ(expected.residual.size(), 189u);
        filterTestTable(table, c.filtered ? &filter : nullptr);
        DSRegressionModel *model = makeModel(QString::fromLatin1(c.outcome), c.regressors, c.logit);
        model->setNeeds_regression(true);
        const qsizetype before = table->columns().size();
        DSUndoManager *undo = document->managedObjectContext()->undoManager();

        chooseModelCommand(QStringLiteral("Copy Residuals To Table"));
        ASSERT_EQ(table->columns().size(), before + 1);
        EXPECT_TRUE(table->showTable()) << "the new columns are shown on the data side";
        DSColumn *residuals = table->columnAtIndex(before);
        ASSERT_TRUE(residuals);
        EXPECT_EQ(residuals->name(), QString::fromLatin1(c.residualName));
        document->showPane(DSModelViewDelegate::paneId, nullptr);
        chooseModelCommand(QStringLiteral("Copy Predicted Values To Table"));
        ASSERT_EQ(table->columns().size(), before + 2);
        DSColumn *predicted = table->columnAtIndex(before + 1);
        ASSERT_TRUE(predicted);
        EXPECT_EQ(predicted->name(), QString::fromLatin1(c.predictedName));

        const struct
        {
            const char *what;
            std::vector<double> got, wanted;
        } compared[] = {{"residuals", valuesOf(residuals), expected.residual},
                        {"predicted values", valuesOf(predicted), expected.fitted}};
        for (const auto &v : compared) {
            SCOPED_TRACE(v.what);
            ASSERT_EQ(v.got.size(), v.wanted.size());
            int differing = 0;
            for (size_t row = 0; row < v.got.size(); ++row) {
                const bool ok = std::isnan(v.wanted[row])
                                    ? std::isnan(v.got[row])
                                    : std::abs(v.got[row] - v.wanted[row]) <=
                                          c.tolerance * std::max(1.0, std::abs(v.wanted[row]));
                if (!ok && ++differing <= 5)
                    ADD_FAILURE() << "row " << row << ": " << v.got[row] << " against R's " << v.wanted[row];
            }
            EXPECT_EQ(differing, 0);
        }

        // One undo takes the predicted values away, the next the residuals.
        undo->undo();
        EXPECT_EQ(table->columns().size(), before + 1);
        undo->undo();
        EXPECT_EQ(table->columns().size(), before);
        undo->redo();
        ASSERT_EQ(table->columns().size(), before + 1);
        EXPECT_EQ(table->columnAtIndex(before)->name(), QString::fromLatin1(c.residualName));
        undo->undo();
        EXPECT_EQ(table->columns().size(), before);
    }
}

// A binary column of the table, kept as categories.
DSNumericDataColumn *addCategories(DSTable *table, const QString &name, const std::vector<double> &values)
{
    DSNumericDataColumn *column = addNumericColumn(table, name, values);
    column->setTreat_as_categories(true);
    return column;
}

// Every item of the Model menu in each situation: enabled exactly as its
// rule says; an enabled item does what it says, a disabled one does nothing
// when triggered.
TEST_F(ModelMenuTest, EachItemIsEnabledByItsRuleAndDoesWhatItSays)
{
    // A fresh document of twelve rows: x, y about 2x, and b of two
    // categories.
    const auto reopen = [&] {
        document->close();
        open();
        auto *data = ds_object_cast<DSDataTable>(table);
        ASSERT_TRUE(data);
        data->setNum_records(12);
        addNumericColumn(table, QStringLiteral("x"), {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
        addNumericColumn(table, QStringLiteral("y"),
                         {2.1, 3.9, 6.2, 8.1, 9.8, 12.2, 13.9, 16.1, 18.2, 19.9, 22.1, 23.8});
        addCategories(table, QStringLiteral("b"), {0, 0, 1, 0, 1, 0, 1, 1, 0, 1, 1, 1});
        document->managedObjectContext()->processPendingChanges();
    };
    const auto root = [&] { return document->data_root(); };
    // The state each command changes, read before and after it.
    struct Counts
    {
        qsizetype tables, models, columns, predictions;
        bool modelSide, predictor;
        bool operator==(const Counts &) const = default;
    };
    const auto counts = [&] {
        DSTable *active = document->active_table();
        DSRegressionModel *model = active ? active->active_model() : nullptr;
        return Counts{root()->tables().size(), active ? active->sortedRegressionModels().size() : 0,
                      active ? active->columns().size() : 0, model ? model->sortedPredictions().size() : 0,
                      active && active->showModel(), active && active->showModel() && active->showPredictor()};
    };
    using Change = std::function<Counts(Counts)>;
    const std::map<QString, Change> effects = {
        {QStringLiteral("Duplicate Model"), [](Counts c) { return ++c.models, c; }},
        // The table goes back to its data side.
        {QStringLiteral("Delete Model"),
         [](Counts c) { return --c.models, c.predictions = 0, c.modelSide = c.predictor = false, c; }},
        // The new column shows on the data side.
        {QStringLiteral("Copy Residuals To Table"),
         [](Counts c) { return ++c.columns, c.modelSide = c.predictor = false, c; }},
        {QStringLiteral("Copy Predicted Values To Table"),
         [](Counts c) { return ++c.columns, c.modelSide = c.predictor = false, c; }},
        {QStringLiteral("New Prediction"),
         [](Counts c) { return ++c.predictions, c.modelSide = c.predictor = true, c; }},
        {QStringLiteral("Delete Prediction"), [](Counts c) { return --c.predictions, c; }},
    };
    const QStringList submenus{QStringLiteral("Outcome Variable"), QStringLiteral("Explanatory Variable")};

    struct Case
    {
        const char *what;
        std::function<void()> arrange;
        QStringList enabled;  // every other item is disabled
    };
    const QStringList modelSide{"Duplicate Model", "Delete Model", "Copy Residuals To Table",
                                "Copy Predicted Values To Table", "New Prediction", "Outcome Variable",
                                "Explanatory Variable"};
    const Case cases[] = {
        {"the data side with a model", [&] {
             makeModel(QStringLiteral("y"), {QStringLiteral("x")}, false);
             document->showPane(DSSummaryViewDelegate::paneId, nullptr);
         },
         {}},
        {"a linear model", [&] { makeModel(QStringLiteral("y"), {QStringLiteral("x")}, false); }, modelSide},
        {"a logit with two predictions", [&] {
             DSRegressionModel *model = makeModel(QStringLiteral("b"), {QStringLiteral("x")}, true);
             document->showPane(DSPredictorViewDelegate::paneId, nullptr);
             chooseModelCommand(QStringLiteral("New Prediction"));
             ASSERT_EQ(model->sortedPredictions().size(), 2);
         },
         modelSide + QStringList{"Delete Prediction"}},
        // One record with a value cannot be fitted: there is nothing to copy.
        {"a model whose fit failed", [&] {
             std::vector<double> one(12, NAN);
             one[0] = 1;
             addNumericColumn(table, QStringLiteral("one"), one);
             document->managedObjectContext()->processPendingChanges();
             DSRegressionModel *model = makeModel(QStringLiteral("one"), {QStringLiteral("x")}, false);
             QCoreApplication::processEvents();
             ASSERT_FALSE(model->needs_regression()) << "the model pane fitted it";
             ASSERT_FALSE(model->outcomeVariableAtIndex(0)->hasSuccessfulFit());
         },
         {"Duplicate Model", "Delete Model", "New Prediction", "Outcome Variable", "Explanatory Variable"}},
        {"a model of the constant alone", [&] { makeModel(QStringLiteral("y"), {}, false); },
         {"Duplicate Model", "Delete Model", "Copy Residuals To Table", "Copy Predicted Values To Table",
          "New Prediction", "Outcome Variable"}},
        {"no table", [&] {
             document->managedObjectContext()->deleteObject(table);
             document->managedObjectContext()->processPendingChanges();
             root()->setActive_table(nullptr);
             document->refreshView(nullptr);
         },
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QMenu *menu = menuBarMenu(QStringLiteral("&Model"));
        ASSERT_TRUE(menu);
        QStringList titles;
        for (QAction *action : menu->actions())
            if (!action->isSeparator())
                titles << action->text();
        for (const QString &title : titles) {
            SCOPED_TRACE(title.toStdString());
            // Each item tried in a fresh document.
            reopen();
            c.arrange();
            QAction *action = menuItem(QStringLiteral("&Model"), title);
            ASSERT_TRUE(action);
            const bool enabled = c.enabled.contains(title);
            EXPECT_EQ(action->isEnabled(), enabled);
            if (submenus.contains(title)) {
                EXPECT_TRUE(action->menu());
                continue;
            }
            ASSERT_TRUE(effects.count(title)) << "an item this test does not know";
            const Counts before = counts();
            action->trigger();
            QCoreApplication::sendPostedEvents();
            const Counts after = counts();
            const Counts wanted = enabled ? effects.at(title)(before) : before;
            EXPECT_EQ(after.tables, wanted.tables);
            EXPECT_EQ(after.models, wanted.models);
            EXPECT_EQ(after.columns, wanted.columns);
            EXPECT_EQ(after.predictions, wanted.predictions);
            EXPECT_EQ(after.modelSide, wanted.modelSide);
            EXPECT_EQ(after.predictor, wanted.predictor);
        }
    }
}

// View ▸ Show Estimation Command brings the application's estimation-command
// window to the front with the command that fits the model (the model's own
// R command) or the summary's bottom-line test; the item then reads "Hide
// Estimation Command" and orders it out. The records grid shows no command:
// the item is disabled there.
TEST_F(ModelMenuTest, ShowEstimationCommandShowsTheShownModelsCommand)
{
    addDosesAndResponses();
    DSEstimationCommandDelegate *window = application->estimation_command_delegate();
    ASSERT_TRUE(window && window->window() && window->outlets().textField);
    const QString show = QStringLiteral("Show Estimation Command"), hide = QStringLiteral("Hide Estimation Command");

    document->showPane(DSRecordsViewDelegate::paneId, nullptr);
    QAction *item = menuItem(QStringLiteral("&View"), show);
    ASSERT_TRUE(item);
    EXPECT_FALSE(item->isEnabled()) << "the records grid has no command";
    item->trigger();
    EXPECT_FALSE(application->isEstimationCommandVisible());

    DSRegressionModel *model = makeModel(QStringLiteral("response"), {QStringLiteral("dose")}, false);
    ASSERT_FALSE(model->needs_regression());
    item = menuItem(QStringLiteral("&View"), show);
    ASSERT_TRUE(item);
    ASSERT_TRUE(item->isEnabled());
    item->trigger();
    EXPECT_TRUE(application->isEstimationCommandVisible());
    const QString command = model->REstimationCommandForOutcome(model->active_outcome());
    EXPECT_TRUE(command.contains(QStringLiteral("response")) && command.contains(QStringLiteral("dose")))
        << command.toStdString();
    EXPECT_EQ(window->outlets().textField->toPlainText(), command);
    keepPicture(window->window(), QStringLiteral("estimation_command_of_a_model.png"));
    QMenu *viewMenu = menuBarMenu(QStringLiteral("&View"));
    Q_EMIT viewMenu->aboutToShow();
    keepPicture(viewMenu, QStringLiteral("view_menu_on_a_model.png"));
    QMenu *modelMenu = menuBarMenu(QStringLiteral("&Model"));
    Q_EMIT modelMenu->aboutToShow();
    keepPicture(modelMenu, QStringLiteral("model_menu.png"));

    item = menuItem(QStringLiteral("&View"), hide);
    ASSERT_TRUE(item) << "the item reads Hide while the window shows";
    EXPECT_TRUE(item->isEnabled());
    item->trigger();
    EXPECT_FALSE(application->isEstimationCommandVisible());
    EXPECT_TRUE(menuItem(QStringLiteral("&View"), show));

    // On the summary the command is the bottom line's.
    document->showPane(DSSummaryViewDelegate::paneId, nullptr);
    table->column_selection()->resetWithColumn(column(QStringLiteral("response")));
    document->refreshView(nullptr);
    item = menuItem(QStringLiteral("&View"), show);
    ASSERT_TRUE(item);
    ASSERT_TRUE(item->isEnabled());
    item->trigger();
    EXPECT_TRUE(application->isEstimationCommandVisible());
    const QString summaryCommand = window->commandForDocument(document);
    EXPECT_TRUE(summaryCommand.contains(QStringLiteral("response"))) << summaryCommand.toStdString();
    EXPECT_EQ(window->outlets().textField->toPlainText(), summaryCommand);
    // It lies on the screen, and stays while the user works on the data
    // side: only the user closes it.
    const QRect screen = window->window()->screen()->availableGeometry();
    EXPECT_TRUE(screen.contains(window->window()->frameGeometry()))
        << window->window()->frameGeometry().x() << ", " << window->window()->frameGeometry().y();
    clickToolbarItem(document, QStringLiteral("raw_data"));
    clickToolbarItem(document, QStringLiteral("summary"));
    EXPECT_TRUE(application->isEstimationCommandVisible());
    keepPicture(window->window(), QStringLiteral("estimation_command_of_the_summary.png"));
    application->hideEstimationCommand();
}

// The estimation-command window follows every pane the window shows, not
// only the summary and the model pane, which tell it themselves: Copy
// Residuals To Table from the Predict view shows the new column in the
// records grid, which has no command (the model's text would be of a pane
// no longer shown); back on the Predict view the model's Stata text reads
// the table's new column.
TEST_F(ModelMenuTest, TheEstimationCommandFollowsEveryPane)
{
    addDosesAndResponses();
    DSRegressionModel *model = makeModel(QStringLiteral("response"), {QStringLiteral("dose")}, false);
    document->showPane(DSPredictorViewDelegate::paneId, nullptr);
    document->document_window()->show();
    application->showEstimationCommand();
    DSEstimationCommandDelegate *window = application->estimation_command_delegate();
    ASSERT_TRUE(window && window->outlets().textField && window->outlets().proSyntaxMatrix);
    QRadioButton *stata = nullptr;
    for (QRadioButton *button : window->outlets().proSyntaxMatrix->findChildren<QRadioButton *>())
        if (button->text() == u"Stata" && button->isVisible())
            stata = button;
    ASSERT_TRUE(stata);
    QTest::mouseClick(stata, Qt::LeftButton);
    QPlainTextEdit *text = window->outlets().textField;
    const QString before = model->StataEstimationCommandForOutcome(model->active_outcome());
    EXPECT_EQ(text->toPlainText(), before);

    chooseModelCommand(QStringLiteral("Copy Residuals To Table"));
    ASSERT_TRUE(table->showTable()) << "the new column shows in the grid";
    EXPECT_EQ(text->toPlainText(), QString()) << "the records grid has no command";
    EXPECT_FALSE(window->outlets().clipboardCopyButton->isEnabled());

    clickToolbarItem(document, QStringLiteral("predict"));
    ASSERT_TRUE(table->showModel());
    const QString after = model->StataEstimationCommandForOutcome(model->active_outcome());
    EXPECT_NE(after, before) << "the text reads the table's new column";
    EXPECT_EQ(text->toPlainText(), after);
    keepPicture(window->window(), QStringLiteral("estimation_command_of_the_predict_view.png"));
    application->hideEstimationCommand();
}

// The Predict view's Predictions button shows the model pane's predictions
// table under the Predict view and hides it again; its Export button writes
// that table as comma-separated values: one line per prediction, the
// prediction at the mean dose being the mean response (a least-squares
// line passes through the means).
TEST_F(ModelMenuTest, ThePredictViewShowsAndExportsThePredictions)
{
    addDosesAndResponses();
    const std::vector<double> response(std::begin(kResponses), std::end(kResponses));
    DSRegressionModel *model = makeModel(QStringLiteral("response"), {QStringLiteral("dose")}, false);
    document->showPane(DSPredictorViewDelegate::paneId, nullptr);
    QMainWindow *window = document->document_window();
    window->show();
    auto *predictor = document->paneOf<DSPredictorViewDelegate>();
    auto *pane = document->paneOf<DSModelViewDelegate>();
    ASSERT_TRUE(predictor && pane);
    QPushButton *predictions = predictor->outlets().resultsDrawerButton;
    QPushButton *exportButton = predictor->outlets().exportXlsButton;
    ASSERT_TRUE(predictions && exportButton);
    EXPECT_TRUE(predictions->isVisibleTo(window));
    EXPECT_TRUE(exportButton->isVisibleTo(window) && exportButton->isEnabled());
    QWidget *resultsPane = pane->outlets().resultsPane;
    ASSERT_TRUE(resultsPane);
    EXPECT_TRUE(pane->resultsPaneCollapsed());

    QTest::mouseClick(predictions, Qt::LeftButton);
    EXPECT_TRUE(table->show_results);
    EXPECT_TRUE(predictions->isChecked());
    EXPECT_TRUE(predictor->outlets().predictorView->isVisibleTo(window));
    EXPECT_FALSE(pane->outlets().modelSplitter->isVisibleTo(window)) << "the Predict view in the outlines' place";
    EXPECT_TRUE(resultsPane->isVisibleTo(window));
    EXPECT_FALSE(pane->resultsPaneCollapsed());
    keepPicture(window, QStringLiteral("predict_view_with_predictions.png"));

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("predictions.csv"));
    whenSavePanelShowsChoose(window, path, QStringLiteral("export_panel"));
    QTest::mouseClick(exportButton, Qt::LeftButton);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text)) << "nothing written";
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 1 + model->sortedPredictions().size());
    const QStringList header = lines[0].trimmed().split(QLatin1Char(','));
    ASSERT_EQ(header, (QStringList{"Outcome", "Prediction", "dose"}));
    const QStringList fields = lines[1].trimmed().split(QLatin1Char(','));
    ASSERT_EQ(fields.size(), 3);
    EXPECT_EQ(fields[0], QStringLiteral("response"));
    EXPECT_EQ(fields[2].toDouble(), 4.5) << "the dose assumed at its mean";
    const QString shown = fields[1];
    bool number = false;
    const double predicted = shown.toDouble(&number);
    ASSERT_TRUE(number) << shown.toStdString();
    double mean = 0;
    for (double y : response)
        mean += y / double(response.size());
    // Within half a unit of the last digit shown.
    const qsizetype point = shown.indexOf(QLatin1Char('.'));
    const double halfUnit = 0.5 * std::pow(10.0, point < 0 ? 0 : -double(shown.size() - point - 1));
    EXPECT_NEAR(predicted, mean, halfUnit + 1e-12);

    QTest::mouseClick(predictions, Qt::LeftButton);
    EXPECT_FALSE(table->show_results);
    EXPECT_TRUE(pane->resultsPaneCollapsed());
}

// What the window shows of a model's predictions: each prediction's
// outcome and assumed values, the predictions table's rows as drawn, the
// prediction the Predict view shows and where its sliders stand, and the
// sidebar's rows of the table (its models: predictions have no row there).
struct PredictionsShown
{
    struct Prediction
    {
        const DSOutcomeVariable *outcome;
        std::vector<std::pair<double, qint64>> assumed;  // numeric and category value of each assumption
        bool operator==(const Prediction &) const = default;
    };
    std::vector<Prediction> predictions;
    std::vector<QStringList> tableRows;
    qsizetype shownInPredictView = -1;  // position among the predictions; -1: none of them
    std::vector<int> sliders;
    int sidebarModelRows = 0;
    bool operator==(const PredictionsShown &) const = default;
};

void PrintTo(const PredictionsShown &shown, std::ostream *out)
{
    *out << shown.predictions.size() << " predictions, table rows";
    for (const QStringList &row : shown.tableRows)
        *out << " [" << row.join(QLatin1Char('|')).toStdString() << "]";
    *out << ", the Predict view on " << shown.shownInPredictView << " with sliders at";
    for (int value : shown.sliders)
        *out << " " << value;
    *out << ", " << shown.sidebarModelRows << " model rows in the sidebar";
}

// A new prediction made from the Model menu or from the predictions table's
// add button, and one deleted from the Model menu or with the table's
// delete button, are each one step of the Edit menu, named after the
// command: Undo (its menu item or Ctrl+Z) gives
// back exactly what the window showed before, in the model, the predictions
// table, the Predict view and the sidebar; Redo (its item or Ctrl+Shift+Z)
// what it showed after, with the same values.
TEST_F(ModelMenuTest, UndoAndRedoTakeBackAndBringBackAPredictionStep)
{
    importCSV(QStringLiteral("birthwt.csv"));
    QMainWindow *window = document->document_window();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    DSRegressionModel *model = buildModelByClicks(QStringLiteral("bwt"), {QStringLiteral("age"), QStringLiteral("lwt")});
    ASSERT_TRUE(model);
    auto *pane = document->paneOf<DSModelViewDelegate>();
    auto *predictor = document->paneOf<DSPredictorViewDelegate>();
    ASSERT_TRUE(pane && predictor);
    // The Predict view with the predictions table below it. Showing the
    // model's first prediction gives it its starting values, which is no
    // step of the Edit menu's.
    clickToolbarItem(document, QStringLiteral("predict"));
    ASSERT_TRUE(table->showPredictor());
    QTest::mouseClick(predictor->outlets().resultsDrawerButton, Qt::LeftButton);
    ASSERT_TRUE(table->show_results);
    const EditItems built = editItems(window);
    EXPECT_EQ(built.undo, QStringLiteral("Undo Build Model"));
    // The first prediction's age moved to its largest value, so that it
    // differs from the predictions made next at the starting values.
    const QList<QWidget *> controls = predictor->predictor_value_controls();
    auto *age = controls.isEmpty() ? nullptr : qobject_cast<QSlider *>(controls.first());
    ASSERT_TRUE(age && age->isVisible());
    QTest::mouseClick(age, Qt::LeftButton, {}, age->rect().center());
    QTest::keyClick(age, Qt::Key_End);
    QCoreApplication::processEvents();

    const auto shown = [&] {
        QCoreApplication::processEvents();
        PredictionsShown now;
        const QList<DSPrediction *> predictions = ds_objects_cast<DSPrediction>(model->sortedPredictions());
        for (DSPrediction *prediction : predictions) {
            PredictionsShown::Prediction p{prediction->outcome_variable(), {}};
            for (DSPredictionAssumption *assumption : prediction->sortedPredictionAssumptions())
                p.assumed.emplace_back(assumption->numeric_value(), assumption->category_value());
            now.predictions.push_back(p);
        }
        QAbstractItemModel *rows = pane->results_table()->model();
        for (int row = 0; row < rows->rowCount(); ++row) {
            QStringList cells;
            for (int column = 0; column < rows->columnCount(); ++column)
                cells << rows->index(row, column).data().toString();
            now.tableRows.push_back(cells);
        }
        now.shownInPredictView = predictions.indexOf(predictor->active_prediction());
        for (QWidget *control : predictor->predictor_value_controls())
            if (auto *slider = qobject_cast<QSlider *>(control); slider && slider->isVisible())
                now.sliders.push_back(slider->value());
        DSTableOutlineView *sidebar = document->tables_table();
        now.sidebarModelRows = sidebar->model()->rowCount(sidebar->outlineDelegate()->indexOfItem(table));
        return now;
    };
    const PredictionsShown moved = shown();
    ASSERT_EQ(moved.predictions.size(), 1u);
    ASSERT_FALSE(moved.predictions[0].assumed.empty());
    EXPECT_EQ(moved.predictions[0].assumed[0].first, age->property("ds_max").toDouble());
    const auto addButton = [&] {
        QTest::mouseClick(pane->outlets().predictionAddButton, Qt::LeftButton);
        QCoreApplication::processEvents();
    };
    const auto newPredictionItem = [&] {
        clickMenuPath(window, QStringLiteral("&Model"), {QStringLiteral("New Prediction")});
    };
    const auto deletePredictionItem = [&] {
        clickMenuPath(window, QStringLiteral("&Model"), {QStringLiteral("Delete Prediction")});
    };
    const auto deleteButton = [&] {
        QToolButton *button = pane->outlets().predictionDeleteButton;
        ASSERT_TRUE(button->isVisible() && button->isEnabled());
        QTest::mouseClick(button, Qt::LeftButton);
        QCoreApplication::processEvents();
    };
    struct Case
    {
        const char *what;
        std::function<void()> step;
        const char *name;     // the step's name in the Edit menu
        qsizetype change;     // in the number of predictions
        bool byKeys;          // undone and redone with the keys, else the Edit menu's items
    };
    const Case cases[] = {
        {"Model > New Prediction, the Edit menu's items", newPredictionItem, "New Prediction", 1, false},
        {"Model > New Prediction, the keys", newPredictionItem, "New Prediction", 1, true},
        {"the predictions table's add button", addButton, "Add Prediction", 1, true},
        {"Model > Delete Prediction", deletePredictionItem, "Delete Prediction", -1, false},
        {"the predictions table's delete button", deleteButton, "Delete Prediction", -1, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const PredictionsShown before = shown();
        const EditItems edit = editItems(window);
        ASSERT_NO_FATAL_FAILURE(c.step());
        const PredictionsShown after = shown();
        ASSERT_EQ(qsizetype(after.predictions.size()), qsizetype(before.predictions.size()) + c.change);
        const QString undo = QStringLiteral("Undo ") + QLatin1String(c.name);
        const QString redo = QStringLiteral("Redo ") + QLatin1String(c.name);
        // The Edit menu's item of that title, or its key.
        const auto choose = [&](const QString &item, QKeySequence::StandardKey key) {
            if (c.byKeys)
                pressShortcut(window, key);
            else
                clickMenuPath(window, QStringLiteral("&Edit"), {item});
        };
        EditItems items = editItems(window);
        EXPECT_EQ(items.undo, undo);
        EXPECT_TRUE(items.canUndo);

        ASSERT_NO_FATAL_FAILURE(choose(undo, QKeySequence::Undo));
        EXPECT_EQ(shown(), before);
        items = editItems(window);
        EXPECT_EQ(items.undo, edit.undo) << "the step before it is next";
        EXPECT_EQ(items.redo, redo);
        EXPECT_TRUE(items.canRedo);
        if (&c == &cases[0])
            keepPicture(window, QStringLiteral("new_prediction_undone.png"));

        ASSERT_NO_FATAL_FAILURE(choose(redo, QKeySequence::Redo));
        EXPECT_EQ(shown(), after);
        items = editItems(window);
        EXPECT_EQ(items.undo, undo);
        EXPECT_EQ(items.redo, QStringLiteral("Redo"));
        EXPECT_FALSE(items.canRedo);
    }

    // Each step undone in turn from the Predict view, down to the model.
    for (auto c = std::crbegin(cases); c != std::crend(cases); ++c) {
        SCOPED_TRACE(c->what);
        ASSERT_NO_FATAL_FAILURE(pressShortcut(window, QKeySequence::Undo));
        EXPECT_EQ(editItems(window).redo, QStringLiteral("Redo ") + QLatin1String(c->name));
    }
    EXPECT_EQ(shown(), moved);
    // The move of the slider, then the model.
    EXPECT_EQ(editItems(window).undo, QStringLiteral("Undo"));
    ASSERT_NO_FATAL_FAILURE(pressShortcut(window, QKeySequence::Undo));
    ASSERT_EQ(editItems(window).undo, built.undo);
    ASSERT_NO_FATAL_FAILURE(clickMenuPath(window, QStringLiteral("&Edit"), {built.undo}));
    EXPECT_TRUE(table->sortedRegressionModels().isEmpty()) << "the model is taken back whole";
    EXPECT_EQ(editItems(window).redo, QStringLiteral("Redo Build Model"));
}

// A user's first fit compiles the kernels for seconds, and the window's
// thread turns the event loop inside Build Model's command to show
// "Preparing the model-fitting kernels…". The command is still one step
// named after it, and Undo takes the model back whole. (A loaded machine
// that outlasted the message's delay split the step, and the Edit menu
// said only "Undo".)
TEST_F(ModelMenuTest, BuildModelStaysOneNamedStepWhileThePreparationMessageShows)
{
    importCSV(QStringLiteral("birthwt.csv"));
    QMainWindow *window = document->document_window();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    // Each preparation step as slow as a compile on a loaded machine, and
    // the message at once.
    struct SlowPreparation
    {
        const int keptDelay = DSFittingPreparation::messageDelay();
        int steps = 0;
        bool messageShown = false;
        SlowPreparation()
        {
            DSFittingPreparation::setMessageDelay(0);
            ds_set_fitting_step_runner([this](int count, const std::function<int(int)> &step) {
                return DSFittingPreparation::run(count, [this, &step](int i) {
                    ++steps;
                    std::this_thread::sleep_for(std::chrono::milliseconds(150));
                    return step(i);
                });
            });
        }
        ~SlowPreparation()
        {
            DSFittingPreparation::install();
            DSFittingPreparation::setMessageDelay(keptDelay);
        }
    } slow;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&slow] {
        if (QWidget *message = DSFittingPreparation::window(); message && message->isVisible())
            slow.messageShown = true;
    });
    watch.start(10);

    const EditItems before = editItems(window);
    DSRegressionModel *model = buildModelByClicks(QStringLiteral("bwt"), {QStringLiteral("age"), QStringLiteral("lwt")});
    ASSERT_TRUE(model);
    ASSERT_GT(slow.steps, 0) << "the fit prepared nothing";
    EXPECT_TRUE(slow.messageShown);
    const EditItems built = editItems(window);
    EXPECT_EQ(built.undo, QStringLiteral("Undo Build Model"));

    ASSERT_NO_FATAL_FAILURE(clickMenuPath(window, QStringLiteral("&Edit"), {built.undo}));
    EXPECT_TRUE(table->sortedRegressionModels().isEmpty()) << "the model is taken back whole";
    EXPECT_EQ(editItems(window).undo, before.undo);
    EXPECT_EQ(editItems(window).redo, QStringLiteral("Redo Build Model"));
}

// Build Model on a fit that computes for longer than half a second: the
// computation runs on a thread of its own, and the window's thread turns
// its event loop meanwhile, so that within the fit-message delay the busy
// cursor and "Fitting the model…" show, and the window repaints (here
// after it is resized meanwhile, as a window manager resizes it). Then the
// model shows its fit, made once, and Build Model is one undo step. Each
// fit computes 0.8 s longer, on the worker, through the application's own
// runner.
TEST_F(ModelMenuTest, ALongFitShowsItIsBusyWhileTheWindowRepaints)
{
    importCSV(QStringLiteral("birthwt.csv"));
    QMainWindow *window = document->document_window();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    ASSERT_LE(DSFittingPreparation::fitMessageDelay(), 500) << "a long fit shows nothing for half a second";
    struct SlowFits : DSFitRunner
    {
        int fits = 0;
        std::atomic<bool> computing = false;
        SlowFits() { ds_set_fit_runner(this); }
        ~SlowFits() override { DSFittingPreparation::install(); }
        int run(const std::function<int()> &fit) override
        {
            ++fits;
            return DSFittingPreparation::runFit([this, &fit] {
                computing = true;
                std::this_thread::sleep_for(std::chrono::milliseconds(800));
                const int status = fit();
                computing = false;
                return status;
            });
        }
        int prepare(const std::function<int()> &work) override { return DSFittingPreparation::prepareFit(work); }
        void waitForLibrary() override { DSFittingPreparation::waitForLibrary(); }
        void beginFit() override { DSFittingPreparation::beginFit(); }
        void endFit() override { DSFittingPreparation::endFit(); }
    } slow;

    // What the user sees while the fit computes.
    struct Seen
    {
        bool message = false, cursor = false, resized = false;
        int paints = 0; // the window's, after the resize
    } seen;
    struct PaintCounter : QObject
    {
        std::function<void(QObject *)> painted;
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            if (event->type() == QEvent::Paint)
                painted(watched);
            return false;
        }
    } counter;
    counter.painted = [&](QObject *watched) {
        auto *widget = qobject_cast<QWidget *>(watched);
        if (seen.resized && slow.computing && widget && widget->window() == window)
            ++seen.paints;
    };
    qApp->installEventFilter(&counter);
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!slow.computing)
            return;
        QWidget *message = DSFittingPreparation::window();
        const auto *label = message ? message->findChild<QLabel *>() : nullptr;
        if (message && message->isVisible() && label
            && label->text() == QString::fromUtf8(DSFittingPreparation::fitMessage))
            seen.message = true;
        if (const QCursor *cursor = QGuiApplication::overrideCursor(); cursor && cursor->shape() == Qt::WaitCursor)
            seen.cursor = true;
        if (seen.message && !seen.resized) {
            keepPictureWithPopup(window, message, QStringLiteral("model_long_fit_busy.png"));
            window->resize(window->width() + 40, window->height() + 20);
            seen.resized = true;
        }
    });
    watch.start(10);

    const EditItems before = editItems(window);
    DSRegressionModel *model = buildModelByClicks(QStringLiteral("bwt"), {QStringLiteral("age"), QStringLiteral("lwt")});
    watch.stop();
    qApp->removeEventFilter(&counter);
    ASSERT_TRUE(model);
    EXPECT_GE(slow.fits, 1) << "the fit did not go through the runner";
    EXPECT_TRUE(seen.message) << "no \"Fitting the model…\" while the fit computed";
    EXPECT_TRUE(seen.cursor) << "no busy cursor while the fit computed";
    EXPECT_GT(seen.paints, 0) << "the window did not repaint while the fit computed";
    EXPECT_EQ(model->temp_run_count(), 1);
    DSOutcomeVariable *outcome = model->active_outcome();
    ASSERT_TRUE(outcome && outcome->temp_regression());
    EXPECT_EQ(outcome->temp_regression()->error_code(), 0);
    EXPECT_TRUE(std::isfinite(outcome->temp_regression()->constantCoefficientAtIndex(0)));
    EXPECT_EQ(editItems(window).undo, QStringLiteral("Undo Build Model"));
    EXPECT_NE(editItems(window).undo, before.undo);
    QCoreApplication::processEvents();
    EXPECT_FALSE(DSFittingPreparation::window() && DSFittingPreparation::window()->isVisible());
    EXPECT_FALSE(QGuiApplication::overrideCursor()) << "the busy cursor stayed";
}

} // namespace
