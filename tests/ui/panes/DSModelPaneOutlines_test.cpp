// The model pane's outcome and explanatory outlines as a user reaches them
// in a real document window: a CSV file imported, a model built in the
// summary, columns included from the Column menu, variables changed from
// the outlines' own menus, columns shown from their header's menu, an
// explanatory variable dragged onto the outcomes. The fits the outlines
// show are checked against R (fixtures/make_model_outlines.R and
// fixtures/model_pane/make_model_pane.R), and the pictures beside them
// against the outlines' selections. Pictures of the pane and of both
// outlines go to the binary folder.
#include "model_outline_support.h"
#include "model_pane_window_support.h"

#include "ui/pictures/DSCoefficientPictureView.h"
#include "ui/pictures/DSResidualPictureView.h"
#include "model/DSColumnSelection.h"
#include "regression/DSRegressionEstimate.h"
#include "ui/DSPopUpButton.h"
#include "ui/panes/DSRegressionPlotAgainstMenuDelegate.h"
#include "ui/document/DSStatDocumentMenuDelegate.h"
#include "ui/panes/DSSummaryViewDelegate.h"
#include "ui/window/DSTableOutlineView.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QFile>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QRegularExpression>
#include <QTest>

namespace {

// Whether the widget draws something else than before.
bool drawsOtherThan(QWidget *widget, const QImage &before)
{
    return widget->grab().toImage() != before;
}

// The model's explanatory variable of that name, or null.
DSExplanatoryVariable *variableNamed(DSRegressionModel *model, const char *name)
{
    for (DSExplanatoryVariable *variable : model->sortedExplanatoryVariables())
        if (variable->name() == QLatin1String(name))
            return variable;
    return nullptr;
}

class ModelPaneOutlines : public ModelPaneWindowTest
{
protected:
    void SetUp() override
    {
        ModelPaneWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        DSUserDefaults::standardUserDefaults().setInteger(0, QStringLiteral("significance_scheme"));
        // Wide enough for the explanatory outline's statistics.
        document->document_window()->resize(1280, 860);
    }

    void importCSV(const char *name) { importFile(QString::fromStdString(fixture(name))); }

    // The summary's Build Model with the outcome column selected and the
    // covariates checked: the window then shows the model pane.
    DSRegressionModel *buildModel(const char *outcome, std::initializer_list<const char *> covariates)
    {
        document->showPane(DSSummaryViewDelegate::paneId, nullptr);
        table->column_selection()->resetWithColumn(column(outcome));
        for (const char *name : covariates)
            table->addColumnToCovariateSet(column(name));
        table->setBuild_model_unlocked(true);
        document->refreshView(nullptr);
        auto *summary = document->paneOf<DSSummaryViewDelegate>();
        auto *build = summary ? summary->outlets().buildModelButton : nullptr;
        if (!build || !build->isEnabled()) {
            ADD_FAILURE() << "no Build Model button to click";
            return nullptr;
        }
        const qint64 models = table->sortedRegressionModels().size();
        QTest::mouseClick(build, Qt::LeftButton);
        EXPECT_TRUE(pane->model_view()->isVisible());
        DSRegressionModel *model = table->active_model();
        // The sidebar lists the new model last under its table, selected.
        QAbstractItemModel *sidebar = document->tables_table()->model();
        const QModelIndex tableRow = sidebar->index(int(table->index()), 0);
        EXPECT_EQ(sidebar->rowCount(tableRow), models + 1);
        const QModelIndex modelRow = sidebar->index(int(models), 0, tableRow);
        EXPECT_EQ(modelRow.data().toString(), model ? model->name() : QString());
        EXPECT_EQ(document->tables_table()->selectedItem(), model);
        return model;
    }

    // The menu bar's menu of that title, opened.
    QMenu *barMenu(const char *title) const
    {
        for (QAction *item : document->document_window()->menuBar()->actions())
            if (item->menu() && DSStatDocumentMenuDelegate::titleKey(item->text()) == QLatin1String(title))
                return opened(item->menu());
        return nullptr;
    }

    // Column ▸ Include in Model ▸ the model, with the columns selected on
    // the summary side; then View ▸ Model.
    void includeInModel(DSRegressionModel *model, std::initializer_list<const char *> names)
    {
        document->showPane(DSSummaryViewDelegate::paneId, nullptr);
        QList<DSColumn *> columns;
        for (const char *name : names)
            columns.append(column(name));
        document->selectExistingColumns(columns);
        document->refreshView(nullptr);
        QAction *include = itemTitled(barMenu("column"), QStringLiteral("Include in Model"));
        ASSERT_TRUE(include && include->isEnabled() && include->menu());
        QAction *item = itemTitled(opened(include->menu()), model->name());
        ASSERT_TRUE(item) << model->name().toStdString();
        item->trigger();
        QAction *show = itemTitled(barMenu("view"), QStringLiteral("Model"));
        ASSERT_TRUE(show && show->isEnabled());
        show->trigger();
        ASSERT_TRUE(pane->model_view()->isVisible());
    }

    DSOutcomeOutlineView *outcomeView() const { return pane->outcome_table(); }
    DSExplanatoryOutlineView *explanatoryView() const { return pane->explanatory_table(); }
    DSOutcomeOutlineDelegate *outcomes() const { return outcomeView()->outlineDelegate(); }
    DSExplanatoryOutlineDelegate *explanatory() const { return explanatoryView()->outlineDelegate(); }

    // Turns columns of the outline on from its header's menu (the
    // window's column-visibility menu of that name).
    void showColumns(DSModelOutlineView *view, const char *menuName, std::initializer_list<const char *> titles)
    {
        auto *rows = dynamic_cast<DSModelOutlineDelegate *>(view->model());
        ASSERT_TRUE(rows);
        for (const char *title : titles) {
            Q_EMIT view->header()->customContextMenuRequested(QPoint(10, 5));
            auto *menu = document->document_window()->findChild<QMenu *>(QString::fromLatin1(menuName));
            ASSERT_TRUE(menu && menu->isVisible()) << "the header's menu opens";
            QAction *item = itemTitled(menu, QString::fromUtf8(title));
            ASSERT_TRUE(item) << title;
            menu->hide();
            item->trigger();
            EXPECT_FALSE(view->isColumnHidden(rows->sectionOfIdentifier(item->property("ds_column_identifier").toString())))
                << title;
        }
    }
    void showExplanatoryColumns(std::initializer_list<const char *> titles)
    {
        showColumns(explanatoryView(), "explanatory_table_column_menu", titles);
    }

    // The explanatory row whose name cell reads name, at the top or under
    // a variable; invalid when none does.
    QModelIndex explanatoryRow(const QString &name) const
    {
        DSExplanatoryOutlineDelegate *rows = explanatory();
        const int variable = rows->sectionOfIdentifier(QStringLiteral("variable"));
        for (int row = 0; row < rows->rowCount(); ++row) {
            const QModelIndex item = rows->index(row, 0);
            if (item.siblingAtColumn(variable).data().toString() == name)
                return item;
            for (int child = 0; child < rows->rowCount(item); ++child)
                if (rows->index(child, variable, item).data().toString() == name)
                    return rows->index(child, 0, item);
        }
        return {};
    }
    QString explanatoryCell(const QModelIndex &item, const char *identifier) const
    {
        return item.siblingAtColumn(explanatory()->sectionOfIdentifier(QString::fromLatin1(identifier))).data().toString();
    }
    double explanatoryValue(const QModelIndex &item, const char *identifier) const
    {
        return explanatory()->valueForItem(item, QString::fromLatin1(identifier)).toDouble();
    }
    QString outcomeCell(const QModelIndex &item, const char *identifier) const
    {
        return item.siblingAtColumn(outcomes()->sectionOfIdentifier(QString::fromLatin1(identifier))).data().toString();
    }

    // The row's estimate, error, statistic and p-value (the first cells of
    // them), as numbers and as shown, against R's.
    void expectRow(const QModelIndex &item, const std::string &term, const double *oracle, int cells = 4)
    {
        SCOPED_TRACE(term);
        ASSERT_TRUE(item.isValid());
        const char *identifiers[] = {"coefficient", "std-error", "z-score", "p-value"};
        for (int k = 0; k < cells; ++k) {
            EXPECT_NEAR(explanatoryValue(item, identifiers[k]), oracle[k], 1e-6 * std::max(1.0, std::abs(oracle[k])))
                << identifiers[k];
            expectShown(explanatoryCell(item, identifiers[k]), oracle[k], term + " " + identifiers[k]);
        }
    }
    // The row of the model's variable of that name.
    QModelIndex variableRow(DSRegressionModel *model, const char *name) const
    {
        DSExplanatoryVariable *variable = variableNamed(model, name);
        return variable ? explanatory()->itemOfVariable(variable) : QModelIndex();
    }

};

// The logit of MASS::birthwt with a categorical regressor and an
// interaction, made from the window's menus and the outlines' own: the
// rows equal R's summary(glm(...)), and the pictures follow the rows.
TEST_F(ModelPaneOutlines, ALogitMadeFromTheMenusShowsRsCoefficientTable)
{
    if (!QFile::exists(QString::fromStdString(fixture("model_outlines_logit.csv"))))
        GTEST_SKIP() << "R's fit is missing: run fixtures/make_model_outlines.R";
    importCSV("model_outlines_birthwt.csv");
    column("low")->setTreat_as_categories(true);
    DSRegressionModel *model = buildModel("low", {"age", "lwt"});
    ASSERT_TRUE(model);

    // The outlines sit in the pane's two places and show the new model.
    ASSERT_TRUE(outcomeView() && explanatoryView());
    EXPECT_EQ(outcomeView()->parentWidget(), pane->outlets().outcomeOutlineContainer);
    EXPECT_EQ(explanatoryView()->parentWidget(), pane->outlets().explanatoryOutlineContainer);
    EXPECT_TRUE(outcomeView()->isVisible() && explanatoryView()->isVisible());
    ASSERT_EQ(outcomes()->rowCount(), 1);
    EXPECT_EQ(outcomeCell(outcomes()->index(0, 0), "variable"), QStringLiteral("[low = 1]"));
    EXPECT_EQ(outcomeCell(outcomes()->index(0, 0), "observations"), QStringLiteral("59/189"));
    EXPECT_EQ(explanatory()->rowCount(), 3) << "age, lwt and the constant";
    pane->outlets().binaryModelMatrix->button(201)->click();
    ASSERT_EQ(model->active_outcome()->binary_model(), 201);

    // race and smoke from the Column menu; race made categorical and age
    // crossed with lwt from the explanatory outline's menu.
    includeInModel(model, {"race", "smoke"});
    ASSERT_EQ(explanatory()->rowCount(), 5);
    DSExplanatoryVariable *race = variableNamed(model, "race");
    DSExplanatoryVariable *age = variableNamed(model, "age");
    ASSERT_TRUE(race && age);
    clickOutlineRow(explanatoryView(), explanatory()->itemOfVariable(race));
    EXPECT_EQ(model->active_explanatory_variable(), race);
    EXPECT_EQ(pane->selectedExplanatoryVariables(), (QList<DSExplanatoryVariable *>{race}));
    QAction *categories = outlineMenuItem(explanatoryView(), "Treat as Categories");
    ASSERT_TRUE(categories && categories->isEnabled());
    categories->trigger();
    EXPECT_TRUE(race->hasCategories());
    clickOutlineRow(explanatoryView(), explanatory()->itemOfVariable(age));
    QAction *cross = outlineMenuItem(explanatoryView(), "Interact With Variable", "lwt");
    ASSERT_TRUE(cross);
    cross->trigger();
    ASSERT_EQ(model->sortedExplanatoryVariables().size(), 5);
    DSExplanatoryVariable *interaction = model->explanatoryVariableAtIndex(1);
    ASSERT_TRUE(dynamic_cast<DSExplanatoryInteractionVariable *>(interaction)) << "listed right after age";
    EXPECT_FALSE(model->needs_regression()) << "the window fitted the model again";

    // Every row as R has it, with the statistic and p-value columns shown
    // from the header's menu.
    showExplanatoryColumns({"Z-score (β/SE)", "P-value", "95% Confidence Interval"});
    explanatoryView()->expand(explanatory()->itemOfVariable(race));
    EXPECT_TRUE(race->is_expanded());
    const auto r = readCoefficientTable("model_outlines_logit.csv");
    const std::pair<QModelIndex, std::string> rows[] = {
        {explanatoryRow(QStringLiteral("(constant)")), "(Intercept)"},
        {variableRow(model, "age"), "age"},
        {variableRow(model, "lwt"), "lwt"},
        {explanatoryRow(QStringLiteral("2")), "factor(race)2"},
        {explanatoryRow(QStringLiteral("3")), "factor(race)3"},
        {variableRow(model, "smoke"), "smoke"},
        {explanatory()->itemOfVariable(interaction), "age:lwt"},
    };
    for (const auto &[item, term] : rows) {
        const auto &oracle = r.at(term);
        expectRow(item, term, oracle.data());
        const QStringList bounds = explanatoryCell(item, "confidence-interval-95")
                                       .mid(1)
                                       .chopped(1)
                                       .split(QStringLiteral(", "));
        ASSERT_EQ(bounds.size(), 2) << term;
        expectShown(bounds[0], oracle[4], term + " lower bound");
        expectShown(bounds[1], oracle[5], term + " upper bound");
    }
    // Bars by the default scheme's 0.1, 0.05 and 0.01: smoke's p is 0.0055,
    // race 2's 0.017, lwt's 0.80.
    const std::pair<QModelIndex, int> bars[] = {
        {variableRow(model, "smoke"), 3}, {explanatoryRow(QStringLiteral("2")), 2}, {variableRow(model, "lwt"), 0}};
    const auto barsOf = [this](const QModelIndex &item) {
        return item.siblingAtColumn(explanatory()->sectionOfIdentifier(QStringLiteral("significance"))).data().toInt();
    };
    for (const auto &[item, count] : bars)
        EXPECT_EQ(barsOf(item), count);
    // The preference's scheme 2 (0.05, 0.01, 0.001) gives smoke two bars;
    // scheme 4 none at all.
    DSUserDefaults::standardUserDefaults().setInteger(2, QStringLiteral("significance_scheme"));
    document->refreshView(nullptr);
    EXPECT_EQ(barsOf(variableRow(model, "smoke")), 2);
    DSUserDefaults::standardUserDefaults().setInteger(4, QStringLiteral("significance_scheme"));
    document->refreshView(nullptr);
    for (const auto &[item, count] : bars)
        EXPECT_EQ(barsOf(item), 0);
    DSUserDefaults::standardUserDefaults().setInteger(0, QStringLiteral("significance_scheme"));

    // Show: Odds Ratios turns smoke's coefficient and error into e^b and
    // e^b SE and its interval into e to its ends; z stays b / SE.
    DSPopUpButton *ratios = pane->outlets().oddsRatioButton;
    ASSERT_TRUE(ratios && ratios->isVisibleTo(pane->model_view()));
    ratios->menuNeedsUpdate();
    const int oddsItem = ratios->findText(QStringLiteral("Odds Ratios"));
    ASSERT_GE(oddsItem, 0);
    ratios->setCurrentIndex(oddsItem);
    Q_EMIT ratios->activated(oddsItem);
    {
        const auto &smoke = r.at("smoke");
        const double oddsRatio = std::exp(smoke[0]);
        const double ratioOracle[] = {oddsRatio, oddsRatio * smoke[1], smoke[2], smoke[3]};
        expectRow(variableRow(model, "smoke"), "smoke as odds ratio", ratioOracle);
        const QStringList bounds = explanatoryCell(variableRow(model, "smoke"), "confidence-interval-95")
                                       .mid(1)
                                       .chopped(1)
                                       .split(QStringLiteral(", "));
        ASSERT_EQ(bounds.size(), 2);
        expectShown(bounds[0], std::exp(smoke[4]), "smoke's odds ratio's lower bound");
        expectShown(bounds[1], std::exp(smoke[5]), "smoke's odds ratio's upper bound");
    }
    ratios->menuNeedsUpdate();
    ratios->setCurrentIndex(ratios->findText(QStringLiteral("Coefficients")));
    Q_EMIT ratios->activated(ratios->currentIndex());
    EXPECT_NEAR(explanatoryValue(variableRow(model, "smoke"), "coefficient"), r.at("smoke")[0], 1e-6);

    // The outcome's fit statistics, shown from the outcome header's menu.
    showColumns(outcomeView(), "outcome_table_column_menu", {"Model", "Log-Likelihood", "Running Time"});
    const QModelIndex low = outcomes()->index(0, 0);
    EXPECT_EQ(outcomeCell(low, "model"), model->active_outcome()->modelName());
    const double logLikelihood = std::stod(vrw_test_read_csv(fixture("model_outlines_logit_fit.csv")).at(0).at("log_likelihood"));
    expectShown(outcomeCell(low, "log-likelihood"), logLikelihood, "log-likelihood");
    const QString running = outcomeCell(low, "running-time");
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^(\\d+ μs|\\d+\\.\\d\\d ms|\\d+\\.\\d\\d s)$")).match(running).hasMatch())
        << running.toStdString();

    // The coefficient picture shows the selected row's estimate; with the
    // residuals plotted against the selected variable, the residual
    // picture follows the selection too.
    DSPopUpButton *against = pane->outlets().plotAgainstColumnButton;
    against->menuNeedsUpdate();
    const int selected = against->findText(QStringLiteral("Selected variable"));
    ASSERT_GE(selected, 0);
    against->setCurrentIndex(selected);
    Q_EMIT against->activated(selected);
    ASSERT_EQ(model->residual_scatterplot_type(), 1);
    DSExplanatoryVariable *smoke = variableNamed(model, "smoke");
    clickOutlineRow(explanatoryView(), explanatory()->itemOfVariable(age));
    const QImage residualsOfAge = pane->residual_scatterplot()->grab().toImage();
    const QImage coefficientOfAge = pane->hypothesis_tester()->grab().toImage();
    clickOutlineRow(explanatoryView(), explanatory()->itemOfVariable(smoke));
    EXPECT_EQ(model->active_explanatory_variable(), smoke);
    EXPECT_EQ(pane->hypothesis_tester()->activeVariable(), smoke);
    EXPECT_TRUE(drawsOtherThan(pane->residual_scatterplot(), residualsOfAge));
    EXPECT_TRUE(drawsOtherThan(pane->hypothesis_tester(), coefficientOfAge));
    // A category row makes its estimate the variable's active one.
    const QModelIndex third = explanatoryRow(QStringLiteral("3"));
    clickOutlineRow(explanatoryView(), third);
    EXPECT_EQ(model->active_explanatory_variable(), race);
    ASSERT_TRUE(race->active_estimate());
    EXPECT_EQ(race->active_estimate().get(), explanatory()->estimateOfItem(third));
    EXPECT_EQ(pane->hypothesis_tester()->selectedEstimates().size(), 1u);

    keepPicture(document->document_window(), QStringLiteral("model_pane_outlines_logit.png"));
    keepPicture(explanatoryView(), QStringLiteral("model_pane_outlines_logit_explanatory.png"));

    // lwt times 100 (Column ▸ Multiply By ▸ 100) included too: the fit
    // finds the two collinear, and their rows turn red under their names.
    const QList<DSColumn *> before = table->sortedColumns();
    document->showPane(DSSummaryViewDelegate::paneId, nullptr);
    document->selectExistingColumns({column("lwt")});
    document->refreshView(nullptr);
    QAction *multiply = itemTitled(barMenu("column"), QStringLiteral("Multiply By"));
    ASSERT_TRUE(multiply && multiply->menu());
    QAction *hundred = itemTitled(opened(multiply->menu()), QStringLiteral("100"));
    ASSERT_TRUE(hundred);
    hundred->trigger();
    DSColumn *scaled = nullptr;
    for (DSColumn *column : table->sortedColumns())
        if (!before.contains(column))
            scaled = column;
    ASSERT_TRUE(scaled);
    includeInModel(model, {scaled->name().toUtf8().constData()});
    DSExplanatoryVariable *copy = DSRegressionPlotAgainstMenuDelegate::variableForColumn(model, scaled);
    ASSERT_TRUE(copy && copy->is_included());
    const qint64 set = model->active_outcome()->active_coefficient_set();
    DSExplanatoryVariable *lwt = variableNamed(model, "lwt");
    ASSERT_GT(copy->multiCollinearityCountForCoefficientSet(set) + lwt->multiCollinearityCountForCoefficientSet(set), 0);
    for (DSExplanatoryVariable *variable : {lwt, copy}) {
        const QModelIndex row = explanatory()->itemOfVariable(variable);
        const bool collinear = variable->multiCollinearityCountForCoefficientSet(set) > 0;
        EXPECT_EQ(row.data(Qt::ForegroundRole).value<QColor>() == QColor(Qt::red), collinear)
            << variable->name().toStdString();
        EXPECT_EQ(explanatoryCell(row, "variable"), variable->name());
    }
    EXPECT_NE(variableRow(model, "age").data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
    // Collinear regressors stop the fit: no row claims a coefficient, an
    // error or a p-value it does not have.
    for (const QModelIndex &row : {variableRow(model, "age"), variableRow(model, "lwt"), explanatoryRow(QStringLiteral("(constant)"))})
        for (const char *identifier : {"coefficient", "std-error", "p-value"})
            EXPECT_EQ(explanatoryCell(row, identifier), QStringLiteral("-")) << identifier;
    keepPicture(explanatoryView(), QStringLiteral("model_pane_outlines_collinear.png"));
}

// A multinomial logit of race built in the summary; low, one of its
// regressors, dragged onto the outcome outline becomes a second outcome.
// A category row of race shows that category's coefficients, as nnet's
// multinom fits them.
TEST_F(ModelPaneOutlines, AMultinomialShowsEachCategorysCoefficientsAndTakesADroppedOutcome)
{
    if (!QFile::exists(QString::fromStdString(fixture("model_outlines_multinom.csv"))))
        GTEST_SKIP() << "R's fit is missing: run fixtures/make_model_outlines.R";
    importCSV("model_outlines_birthwt.csv");
    column("race")->setTreat_as_categories(true);
    DSRegressionModel *model = buildModel("race", {"age", "lwt", "smoke", "low"});
    ASSERT_TRUE(model);
    DSOutcomeVariable *race = model->active_outcome();
    ASSERT_TRUE(race);
    pane->outlets().categoryModelMatrix->button(300)->click();
    ASSERT_EQ(race->category_model(), 300);
    const QModelIndex raceRow = outcomes()->index(0, 0);
    ASSERT_EQ(outcomes()->rowCount(raceRow), 3);
    EXPECT_TRUE(outcomeView()->isExpanded(raceRow)) << "a model built in the summary opens its outcomes";
    EXPECT_EQ(outcomes()->index(0, 0, raceRow).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::lightGray))
        << "the base category";

    // low dragged from the explanatory outline to below race.
    DSExplanatoryVariable *low = variableNamed(model, "low");
    ASSERT_TRUE(low);
    const QModelIndex lowRow = explanatory()->itemOfVariable(low);
    std::unique_ptr<QMimeData> drag(explanatory()->mimeData({lowRow}));
    ASSERT_TRUE(drag);
    ASSERT_TRUE(outcomes()->canDropMimeData(drag.get(), Qt::MoveAction, 1, 0, {}));
    ASSERT_TRUE(outcomes()->dropMimeData(drag.get(), Qt::MoveAction, 1, 0, {}));
    ASSERT_EQ(model->sortedOutcomeVariables().size(), 2);
    EXPECT_EQ(model->sortedOutcomeVariables()[1]->column(), column("low"));
    EXPECT_EQ(variableNamed(model, "low"), nullptr) << "it leaves the regressors";
    EXPECT_EQ(explanatory()->rowCount(), 4) << "age, lwt, smoke and the constant";
    EXPECT_EQ(outcomes()->rowCount(), 2);

    // Race's third category chosen in the outline.
    clickOutlineRow(outcomeView(), outcomes()->index(2, 0, outcomes()->itemOfOutcome(race)));
    EXPECT_EQ(model->active_outcome(), race);
    ASSERT_TRUE(race->active_category());
    EXPECT_FALSE(model->needs_regression());
    showExplanatoryColumns({"P-value"});
    std::map<std::string, std::array<double, 2>> r;
    for (const auto &row : vrw_test_read_csv(fixture("model_outlines_multinom.csv")))
        if (std::stoi(row.at("category")) == 3)
            r[row.at("term")] = {std::stod(row.at("estimate")), std::stod(row.at("se"))};
    const std::pair<QModelIndex, std::string> rows[] = {{explanatoryRow(QStringLiteral("(constant)")), "(Intercept)"},
                                                        {variableRow(model, "age"), "age"},
                                                        {variableRow(model, "lwt"), "lwt"},
                                                        {variableRow(model, "smoke"), "smoke"}};
    for (const auto &[item, term] : rows)
        expectRow(item, term, r.at(term).data(), 2);
    // low was the active regressor; age's row then shows its picture for
    // race 3.
    EXPECT_EQ(model->active_explanatory_variable(), nullptr);
    clickOutlineRow(explanatoryView(), variableRow(model, "age"));
    EXPECT_EQ(pane->hypothesis_tester()->activeVariable(), variableNamed(model, "age"));
    EXPECT_EQ(pane->hypothesis_tester()->activeOutcome(), race);
    keepPicture(document->document_window(), QStringLiteral("model_pane_outlines_multinomial.png"));
    keepPicture(outcomeView(), QStringLiteral("model_pane_outlines_multinomial_outcomes.png"));
    keepPicture(explanatoryView(), QStringLiteral("model_pane_outlines_multinomial_explanatory.png"));

    // The Delete key on a regressor's row removes it and makes the one now
    // in its place active; on the last outcome's row, the outcome, the one
    // before it becoming active.
    DSExplanatoryVariable *smoke = variableNamed(model, "smoke");
    clickOutlineRow(explanatoryView(), variableRow(model, "lwt"));
    EXPECT_TRUE(explanatoryView()->respondsToDelete());
    QTest::keyClick(explanatoryView(), Qt::Key_Delete);
    EXPECT_EQ(variableNamed(model, "lwt"), nullptr);
    EXPECT_EQ(model->active_explanatory_variable(), smoke);
    EXPECT_EQ(explanatory()->rowCount(), 3) << "age, smoke and the constant";
    EXPECT_FALSE(model->needs_regression()) << "the window fitted the model again";
    DSOutcomeVariable *second = model->sortedOutcomeVariables().value(1);
    ASSERT_TRUE(second);
    clickOutlineRow(outcomeView(), outcomes()->itemOfOutcome(second));
    EXPECT_EQ(model->active_outcome(), second);
    QTest::keyClick(outcomeView(), Qt::Key_Delete);
    EXPECT_EQ(model->sortedOutcomeVariables().size(), 1);
    EXPECT_EQ(model->active_outcome(), race);
    EXPECT_EQ(outcomes()->rowCount(), 1);
}

// survival::lung's survival time, censored by status, built in the
// summary: a proportional-hazards outcome whose rows equal R's Breslow fit
// and whose constant's row stays empty.
TEST_F(ModelPaneOutlines, ACoxModelBuiltInTheSummaryShowsRsFit)
{
    const std::string oracle = std::string(OSTREL_TEST_SOURCE_DIR) + "/fixtures/model_pane/lung_cox_breslow.csv";
    if (!QFile::exists(QString::fromStdString(oracle)))
        GTEST_SKIP() << "R's fit is missing: run fixtures/model_pane/make_model_pane.R";
    importCSV("model_pane/lung.csv");
    DSColumn *time = column("time");
    censorSurvivalTimes(time, QStringLiteral("status"), 1);
    DSRegressionModel *model = buildModel("time", {"age", "sex"});
    ASSERT_TRUE(model);
    ASSERT_EQ(model->active_outcome()->cardinal_model(), 600);
    const QModelIndex outcome = outcomes()->index(0, 0);
    EXPECT_EQ(outcomeCell(outcome, "variable"), QStringLiteral("time"));
    EXPECT_EQ(outcomeCell(outcome, "observations"), QStringLiteral("228"));
    showExplanatoryColumns({"Z-score (β/SE)", "P-value"});
    for (const auto &row : vrw_test_read_csv(oracle)) {
        const double values[] = {std::stod(row.at("coefficient")), std::stod(row.at("std_error")),
                                 std::stod(row.at("z")), std::stod(row.at("p"))};
        expectRow(variableRow(model, row.at("term").c_str()), row.at("term"), values);
    }
    // A proportional-hazards model estimates no constant: no row shows one.
    ASSERT_EQ(explanatory()->rowCount(), 2);
    for (int row = 0; row < explanatory()->rowCount(); ++row)
        EXPECT_FALSE(explanatory()->isConstantItem(explanatory()->index(row, 0)));
    clickOutlineRow(explanatoryView(), explanatory()->itemOfVariable(variableNamed(model, "sex")));
    EXPECT_EQ(pane->hypothesis_tester()->activeVariable(), variableNamed(model, "sex"));
    keepPicture(document->document_window(), QStringLiteral("model_pane_outlines_cox.png"));
    keepPicture(outcomeView(), QStringLiteral("model_pane_outlines_cox_outcomes.png"));
    keepPicture(explanatoryView(), QStringLiteral("model_pane_outlines_cox_explanatory.png"));

    // A second model built goes after the first in the sidebar and shows.
    DSRegressionModel *second = buildModel("time", {});
    ASSERT_TRUE(second && second != model);
    EXPECT_EQ(table->regressionModelAtIndex(0), model);
    EXPECT_EQ(table->regressionModelAtIndex(1), second);
    EXPECT_EQ(pane->active_model(), second);
    EXPECT_EQ(explanatory()->variables(), second->sortedExplanatoryVariables());
}

} // namespace
