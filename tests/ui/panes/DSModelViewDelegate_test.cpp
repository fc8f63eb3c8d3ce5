// The model pane of a real document window, driven offscreen: its option
// views, the rungs of the invalidation ladder its controls take (counted
// by the model's runs), its pop-up menus, the proportional-hazards options,
// the predictions table and the results pane; end to end, a Cox model of
// survival::lung and a logit of MASS::birthwt made through the pane's
// controls against R (fixtures/model_pane/make_model_pane.R). Pictures go to
// the binary folder.
#include "model_pane_window_support.h"

#include "ui/pictures/DSCoefficientPictureView.h"
#include "ui/pictures/DSResidualPictureView.h"
#include "charts/DSResidualScatterplotPainter.h"
#include "model/DSDataImporter.h"
#include "model/DSDataRoot.h"
#include "model/DSDataTable.h"
#include "model/DSNumericColumn.h"
#include "model/DSNumericDataColumn.h"
#include "model/DSColumnSelection.h"
#include "model/DSTable.h"
#include "model/DSSmallNumberFormatter.h"
#include "platform/store/DSManagedObjectContext.h"
#include "regression/DSCoxRegression.h"
#include "regression/DSExplanatoryColumnVariable.h"
#include "regression/DSModelKindRegistry.h"
#include "regression/DSOutcomeVariable.h"
#include "regression/DSPrediction.h"
#include "regression/DSPredictionAssumption.h"
#include "regression/DSRegressionEstimate.h"
#include "regression/DSRegressionModel.h"
#include "regression/DSRegression.h"
#include "tests/support/ds_address_limit.h"
#include "tests/support/ds_test_child.h"
#include "tests/varrow/vrw_test_support.h"
#include "ui/DSPopUpButton.h"
#include "ui/DSPredicateEditor.h"
#include "ui/panes/DSRegressionMenuDelegate.h"
#include "ui/panes/DSRegressionOddsRatioMenuDelegate.h"
#include "ui/panes/DSCoxModelOptionsViewDelegate.h"
#include "ui/panes/DSExplanatoryOutlineDelegate.h"
#include "ui/panes/DSExplanatoryOutlineView.h"
#include "ui/panes/DSModelViewDelegate.h"
#include "ui/panes/DSResultsTableDelegate.h"
#include "tests/support/ds_model_tester.h"
#include "ui/panes/DSResultsTableView.h"
#include "ui/panes/DSSummaryViewDelegate.h"
#include "ui/window/DSDocumentController.h"
#include "ui/document/DSSplitter.h"
#include "ui/window/DSStatDocumentWindow.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QAbstractItemView>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QUrl>

#include <cmath>
#include <cstring>
#include <iostream>
#include <map>
#include <string>

namespace {

const QString k_fixtures = QStringLiteral(OSTREL_TEST_SOURCE_DIR "/fixtures/model_pane/");

class ModelPaneTest : public ModelPaneWindowTest
{
protected:
    DSNumericDataColumn *numbers(const char *name, const std::vector<double> &values)
    {
        if (auto *data = ds_object_cast<DSDataTable>(table); data && data->num_records() < qint64(values.size()))
            data->setNum_records(qint64(values.size()));
        return addNumericColumn(table, QString::fromLatin1(name), values);
    }

    // A model of the table with one outcome on the column and the
    // regressors, made the active model and shown in the pane.
    DSRegressionModel *makeModel(DSColumn *outcomeColumn, const QList<DSColumn *> &regressors, bool categories = false)
    {
        DSRegressionModel *model = addTestModel(table);
        if (outcomeColumn) {
            auto *outcome =
                ds_object_cast<DSOutcomeVariable>(model->insertNewObjectOfEntity(QStringLiteral("DSOutcomeVariable")));
            outcome->setColumn(outcomeColumn);
            outcome->setTreat_as_categories(categories);
            outcome->setModel(model);
            model->insertOutcomeVariable(outcome, 0);
            model->setActive_outcome(outcome);
        }
        for (DSColumn *column : regressors)
            model->setActive_explanatory_variable(model->insertNewExplanatoryVariableWithColumn(column));
        document->managedObjectContext()->processPendingChanges();
        table->setActive_model(model);
        document->showPane(DSModelViewDelegate::paneId, nullptr);
        return model;
    }

    // Chooses the item of that title in the pop-up as a user does: the
    // list is rebuilt as it opens, then the item is activated.
    static void choose(DSPopUpButton *popUp, const QString &title)
    {
        ASSERT_TRUE(popUp);
        popUp->menuNeedsUpdate();
        const int i = popUp->findText(title);
        ASSERT_GE(i, 0) << title.toStdString();
        popUp->setCurrentIndex(i);
        Q_EMIT popUp->activated(i);
    }
    static QStringList titles(DSPopUpButton *popUp)
    {
        QStringList items;
        for (int i = 0; i < popUp->count(); ++i)
            items << popUp->itemText(i);
        return items;
    }

};

// A small linear model: y on x with a grouping column g.
struct SmallData
{
    std::vector<double> y, x, g;
    SmallData()
    {
        for (int i = 0; i < 40; ++i) {
            x.push_back(std::sin(i * 0.7) * 3 + i * 0.1);
            g.push_back(i % 4);
            y.push_back(1.5 + 0.8 * x.back() + g.back() * 0.3 + std::cos(i * 1.3));
        }
    }
};

TEST_F(ModelPaneTest, EachControlRefitsExactlyWhenItsAttributeNeedsIt)
{
    const SmallData data;
    DSColumn *y = numbers("y", data.y), *x = numbers("x", data.x), *g = numbers("g", data.g);
    g->setTreat_as_categories(true);
    DSRegressionModel *model = makeModel(y, {x});
    ASSERT_TRUE(pane->model_view()->isVisible());
    ASSERT_GE(model->temp_run_count(), 1) << "showing the model fitted it";
    const qint64 runs0 = model->temp_run_count();
    const auto runs = [&] { return model->temp_run_count() - runs0; };

    QTest::mouseClick(ui().robustCheckbox, Qt::LeftButton);
    EXPECT_TRUE(model->robust_standard_errors());
    EXPECT_EQ(runs(), 1) << "robust errors refit once";

    QTest::mouseClick(ui().fixedEffectsCheckbox, Qt::LeftButton);
    EXPECT_TRUE(model->fixed_effects());
    EXPECT_EQ(runs(), 1) << "fixed effects without a panel column do not refit";
    EXPECT_FALSE(model->needs_regression());
    EXPECT_TRUE(ui().fixedEffectsButton->isEnabled());
    EXPECT_FALSE(ui().clusteredCheckbox->isEnabled()) << "no panel column yet";

    choose(ui().fixedEffectsButton, QStringLiteral("g"));
    EXPECT_EQ(model->panel_column(), g);
    EXPECT_EQ(runs(), 2) << "a panel column rebuilds the panels and refits";
    EXPECT_EQ(model->temp_panel_count(), 4);
    EXPECT_TRUE(ui().clusteredCheckbox->isEnabled());

    QTest::mouseClick(ui().fixedEffectsCheckbox, Qt::LeftButton);
    EXPECT_EQ(runs(), 3) << "with a panel column, fixed effects off rebuilds and refits";
    EXPECT_FALSE(ui().clusteredCheckbox->isEnabled());
    QTest::mouseClick(ui().fixedEffectsCheckbox, Qt::LeftButton);
    EXPECT_EQ(runs(), 4);
    EXPECT_EQ(model->temp_panel_count(), 4);

    // Hypotheses refresh the tables and pictures without a fit.
    ASSERT_TRUE(shown(ui().scalarNullHypothesisView));
    EXPECT_FALSE(shown(ui().vectorNullHypothesisView));
    ui().scalarNullHypothesisMatrix->button(1)->click();
    EXPECT_EQ(model->active_explanatory_variable()->null_hypothesis(), 1);
    EXPECT_EQ(runs(), 4) << "a coefficient's hypothesis needs no fit";
    model->setActive_explanatory_variable(nullptr);
    pane->refreshView(nullptr);
    ASSERT_TRUE(shown(ui().vectorNullHypothesisView));
    choose(ui().vectorNullHypothesisButton, QStringLiteral("All are equal"));
    EXPECT_EQ(model->null_hypothesis(), 3);
    EXPECT_EQ(runs(), 4) << "the joint hypothesis needs no fit";

    QTest::mouseClick(ui().clusteredCheckbox, Qt::LeftButton);
    EXPECT_TRUE(model->clustered_standard_errors());
    EXPECT_EQ(runs(), 5);
    keepPicture(document->document_window(), QStringLiteral("model_pane_options.png"));
}

TEST_F(ModelPaneTest, TheClusteredBoxWaitsForRobustErrorsFixedEffectsAndAPanelColumn)
{
    const SmallData data;
    DSColumn *y = numbers("y", data.y), *x = numbers("x", data.x), *g = numbers("g", data.g);
    g->setTreat_as_categories(true);
    DSRegressionModel *model = makeModel(y, {x});
    struct Case
    {
        bool robust, fixedEffects, panel, enabled;
    };
    const Case cases[] = {
        {false, false, false, false}, {true, false, false, false}, {true, true, false, false},
        {true, false, true, false},   {false, true, true, false},  {true, true, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.robust << c.fixedEffects << c.panel);
        model->setRobust_standard_errors(c.robust);
        model->setFixed_effects(c.fixedEffects);
        model->setPanel_column(c.panel ? g : nullptr);
        document->activeModelNeedsPanelsRebuilt(nullptr);
        EXPECT_EQ(ui().clusteredCheckbox->isEnabled(), c.enabled);
        EXPECT_EQ(ui().fixedEffectsButton->isEnabled(), c.fixedEffects);
    }
}

TEST_F(ModelPaneTest, TheOptionViewsFollowTheActiveOutcomesKind)
{
    std::vector<double> values, binary, counts, categories;
    for (int i = 0; i < 30; ++i) {
        values.push_back(i * 0.5 + std::sin(i));
        binary.push_back(i % 3 == 0);
        counts.push_back(i % 5);
        categories.push_back(i % 3);
    }
    DSColumn *x = numbers("x", values);
    DSColumn *v = numbers("v", values), *b = numbers("b", binary), *c = numbers("c", counts),
             *k = numbers("k", categories);
    b->setTreat_as_categories(true);
    k->setTreat_as_categories(true);
    DSRegressionModel *model = makeModel(nullptr, {x});
    auto *outcome = ds_object_cast<DSOutcomeVariable>(model->insertNewObjectOfEntity(QStringLiteral("DSOutcomeVariable")));
    outcome->setModel(model);
    model->insertOutcomeVariable(outcome, 0);

    struct Case
    {
        const char *what;
        DSColumn *column;
        qint64 code;  // stored in the attribute the kind reads
        bool cardinal, binary, category, weight, exposure, censoring;
        // The control showing the code: a matrix or a pop-up (none for none).
        QButtonGroup *DSModelNib::Outlets::*matrix;
        DSPopUpButton *DSModelNib::Outlets::*popUp;
    };
    using O = DSModelNib::Outlets;
    const Case cases[] = {
        {"none", nullptr, 0, false, false, false, false, false, false, nullptr, nullptr},
        {"binary", b, 210, false, true, false, false, false, false, &O::binaryModelMatrix, nullptr},
        {"categories", k, 400, false, false, true, false, false, false, &O::categoryModelMatrix, nullptr},
        {"numeric with weights", v, 10, true, false, false, true, false, false, nullptr, &O::cardinalNontimeModelButton},
        {"exposure", c, 100, true, false, false, false, true, false, nullptr, &O::cardinalNontimeModelButton},
        {"Cox", v, 600, true, false, false, false, false, true, nullptr, &O::cardinalNontimeModelButton},
    };
    for (const Case &t : cases) {
        SCOPED_TRACE(t.what);
        outcome->setColumn(t.column);
        outcome->setTreat_as_categories(t.column && t.column->treat_as_categories());
        outcome->setBinary_model(t.column == b ? t.code : 201);
        outcome->setCategory_model(t.column == k ? t.code : 300);
        outcome->setCardinal_model(t.column == v || t.column == c ? t.code : 0);
        model->setActive_outcome(t.column ? outcome : nullptr);
        // A new outcome column is a new matrix.
        document->activeModelNeedsUnload(nullptr);
        EXPECT_EQ(shown(ui().cardinalModelOptionsView), t.cardinal);
        EXPECT_EQ(shown(ui().binaryModelOptionsView), t.binary);
        EXPECT_EQ(shown(ui().categoryModelOptionsView), t.category);
        EXPECT_EQ(shown(ui().weightOptionsView), t.weight);
        EXPECT_EQ(shown(ui().exposureOptionsView), t.exposure);
        EXPECT_EQ(shown(ui().censoringOptionsView), t.censoring);
        if (t.matrix) {
            EXPECT_EQ((ui().*t.matrix)->checkedId(), t.code);
        } else if (t.popUp) {
            EXPECT_EQ((ui().*t.popUp)->selectedTag(), t.code);
        } else {
            EXPECT_EQ(ui().binaryModelMatrix->checkedId(), 0) << "linear probability is tag 0";
            EXPECT_FALSE(ui().categoryModelMatrix->checkedButton()) << "tag 0 names no cell";
            EXPECT_EQ(ui().cardinalNontimeModelButton->selectedTag(), 0);
        }
    }
}

// Each list of models offers the registered kinds of its outcomes in the
// registry's order, tagged with the numbers documents store (a cell's
// object name ends in its number, which the window walker drives): a kind
// registered but missing from its lists, or a list the registry does not
// know of, fails here.
TEST_F(ModelPaneTest, EachModelListOffersTheRegisteredKindsOfItsOutcomes)
{
    makeModel(nullptr, {});
    using Items = QList<std::pair<QString, qint64>>;
    auto itemsOf = [](const QObject *control) {
        Items items;
        if (const auto *popUp = qobject_cast<const DSPopUpButton *>(control)) {
            for (int i = 0; i < popUp->count(); ++i)
                items.append({popUp->itemText(i), popUp->tagOfItem(i)});
        } else if (const auto *group = qobject_cast<const QButtonGroup *>(control)) {
            const QString matrix = group->objectName().chopped(int(std::strlen("_group")));
            for (QAbstractButton *cell : group->buttons()) {
                EXPECT_EQ(cell->objectName(), QStringLiteral("%1_%2").arg(matrix).arg(group->id(cell)));
                items.append({cell->text(), group->id(cell)});
            }
        }
        return items;
    };
    struct List {
        DSOutcomeKind kind;
        const QObject *control;
        Items shown; // as the pane has always shown them
    };
    const List lists[] = {
        {DSOutcomeKind::CardinalNonTime,
         ui().cardinalNontimeModelButton,
         {{QStringLiteral("Linear"), 0},
          {QStringLiteral("Log-linear"), 10},
          {QStringLiteral("Poisson"), 100},
          {QStringLiteral("Geometric"), 120},
          {QStringLiteral("Negative binomial"), 132},
          {QStringLiteral("Proportional hazards (Cox)"), 600}}},
        {DSOutcomeKind::CardinalTime,
         ui().cardinalTimeModelButton,
         {{QStringLiteral("Linear"), 0}, {QStringLiteral("Log-linear"), 10}, {QStringLiteral("Proportional hazards (Cox)"), 600}}},
        {DSOutcomeKind::Binary,
         ui().binaryModelMatrix,
         {{QStringLiteral("Linear probability"), 0}, {QStringLiteral("Logit"), 201}, {QStringLiteral("Probit"), 210}}},
        {DSOutcomeKind::Category,
         ui().categoryModelMatrix,
         {{QStringLiteral("Multinomial logit"), 300}, {QStringLiteral("Ordered logit"), 400}, {QStringLiteral("Ordered probit"), 410}}},
    };
    const DSModelKindRegistry &registry = DSModelKindRegistry::shared();
    qsizetype offered = 0;
    for (const List &list : lists) {
        SCOPED_TRACE(list.control->objectName().toStdString());
        Items registered;
        for (const DSModelKindInfo *kind : registry.kindsOfferedFor(list.kind)) {
            registered.append({QString::fromUtf8(kind->title), kind->code});
            EXPECT_EQ(kind->family(), list.kind == DSOutcomeKind::Binary     ? DSModelFamily::Binary
                                      : list.kind == DSOutcomeKind::Category ? DSModelFamily::Category
                                                                             : DSModelFamily::Cardinal);
        }
        EXPECT_EQ(itemsOf(list.control), registered);
        EXPECT_EQ(itemsOf(list.control), list.shown);
        offered += registered.size();
    }
    // Every kind is offered somewhere, each list in its own place.
    qsizetype places = 0;
    for (const DSModelKindInfo &kind : registry.kinds()) {
        EXPECT_FALSE(kind.offeredFor.isEmpty()) << kind.title;
        places += kind.offeredFor.size();
    }
    EXPECT_EQ(offered, places);
}

TEST_F(ModelPaneTest, MenusCarryTheirTitlesAndTheAddButtonItsRule)
{
    const SmallData data;
    DSColumn *y = numbers("y", data.y), *x = numbers("x", data.x), *g = numbers("g", data.g);
    DSColumn *w = numbers("w", data.x);
    w->setValue(QStringLiteral("Weight"), QStringLiteral("title"));
    g->setTreat_as_categories(true);
    DSRegressionModel *model = makeModel(y, {x});
    DSOutcomeVariable *outcome = model->active_outcome();

    struct Ratio
    {
        bool categories;
        DSColumn *column;
        qint64 cardinal;
        const char *title;
    };
    std::vector<double> binary(40);
    for (size_t i = 0; i < binary.size(); ++i)
        binary[i] = double(i % 2);
    DSColumn *b = numbers("b", binary);
    b->setTreat_as_categories(true);
    const Ratio ratios[] = {{false, y, 600, "Hazard Ratios"},
                            {false, y, 100, "Incidence Risk Ratios"},
                            {true, g, 0, "Relative Risk Ratios"},
                            {true, b, 0, "Odds Ratios"}};
    for (const Ratio &r : ratios) {
        outcome->setColumn(r.column);
        outcome->setTreat_as_categories(r.categories);
        outcome->setCardinal_model(r.cardinal);
        outcome->updateCategories();
        DSPopUpButton *popUp = ui().oddsRatioButton;
        pane->menuDelegate("odds_ratio_button")->menuNeedsUpdate(popUp);
        EXPECT_EQ(popUp->itemText(1), QString::fromLatin1(r.title));
        EXPECT_EQ(popUp->itemText(0), QStringLiteral("Coefficients"));
    }
    outcome->setColumn(y);
    outcome->setTreat_as_categories(false);
    outcome->setCardinal_model(100);
    document->activeModelNeedsUnload(nullptr);
    const qint64 runs = model->temp_run_count();
    choose(ui().oddsRatioButton, QStringLiteral("Incidence Risk Ratios"));
    EXPECT_TRUE(model->report_odds_ratios());
    EXPECT_EQ(model->temp_run_count(), runs) << "ratios are the same fit";

    DSPopUpButton *exposure = ui().exposureButton;
    exposure->menuNeedsUpdate();
    EXPECT_EQ(titles(exposure), (QStringList{"Constant", "", "y", "x", "w (Weight)"}))
        << "categorical columns are no exposures";
    EXPECT_TRUE(exposure->isItemOn(0));
    EXPECT_EQ(exposure->selectedTag(), -1);
    choose(exposure, QStringLiteral("w (Weight)"));
    EXPECT_EQ(outcome->exposure_column(), w);
    exposure->menuNeedsUpdate();
    EXPECT_FALSE(exposure->isItemOn(0));
    EXPECT_EQ(exposure->currentText(), QStringLiteral("w (Weight)"));

    DSPopUpButton *against = ui().plotAgainstColumnButton;
    model->setResidual_scatterplot_type(2);
    against->menuNeedsUpdate();
    EXPECT_EQ(titles(against).mid(0, 3),
              (QStringList{"Selected variable", "Predicted values", "Normal quantiles (Q-Q plot)"}));
    EXPECT_EQ(against->currentText(), QStringLiteral("Normal quantiles (Q-Q plot)"));

    // The add-to-model button: only against a column, never the outcome's,
    // and only while that column is not an included regressor.
    struct Add
    {
        const char *what;
        DSColumn *column;
        qint64 type;
        bool enabled;
    };
    const Add adds[] = {
        {"a column no regressor uses", w, 0, true},
        {"the outcome's own column", y, 0, false},
        {"an included regressor", x, 0, false},
        {"the predicted values", w, 3, false},
        {"no column", nullptr, 0, false},
    };
    for (const Add &a : adds) {
        SCOPED_TRACE(a.what);
        model->setPlot_against_column(a.column);
        model->setResidual_scatterplot_type(a.type);
        pane->refreshView(nullptr);
        EXPECT_EQ(ui().addToModelButton->isEnabled(), a.enabled);
    }
    // Excluded, the regressor's column is offered again and re-included.
    auto *variable = ds_object_cast<DSExplanatoryColumnVariable>(model->explanatoryVariableAtIndex(0));
    variable->setIs_included(false);
    choose(against, QStringLiteral("x"));
    EXPECT_EQ(model->plot_against_column(), x);
    EXPECT_TRUE(ui().addToModelButton->isEnabled());
    QTest::mouseClick(ui().addToModelButton, Qt::LeftButton);
    EXPECT_TRUE(variable->is_included());
    EXPECT_EQ(model->sortedExplanatoryVariables().size(), 1) << "no second variable";
    EXPECT_FALSE(ui().addToModelButton->isEnabled());
}

TEST_F(ModelPaneTest, AResultsPaneComesBackAtTheHeightItWasHiddenAt)
{
    const SmallData data;
    // Tall enough for the model view's share above a 250-point pane.
    document->document_window()->resize(1200, 1100);
    makeModel(numbers("y", data.y), {numbers("x", data.x)});
    DSSplitter *splitter = pane->results_splitter();
    ASSERT_TRUE(splitter);
    EXPECT_TRUE(pane->resultsPaneCollapsed()) << "collapsed at load";
    EXPECT_EQ(pane->lastResultsPaneHeight(), 100);
    QTest::mouseClick(ui().resultsDrawerButton, Qt::LeftButton);
    EXPECT_EQ(splitter->sizes().value(1), 100) << "the first show uses 100";
    EXPECT_TRUE(table->show_results);
    dragSplitterHandle(splitter, splitter->sizes().value(0) + 100 - 250);
    const int dragged = splitter->sizes().value(1);
    EXPECT_NEAR(dragged, 250, 1);
    pane->showHideResults(nullptr);
    EXPECT_TRUE(pane->resultsPaneCollapsed());
    EXPECT_FALSE(table->show_results);
    pane->showHideResults(nullptr);
    EXPECT_EQ(splitter->sizes().value(1), dragged) << "back at the height it was hidden at";
}

// The R fits beside the data: term -> {coefficient, standard error}.
std::map<QString, std::pair<double, double>> readRFit(const QString &name, double *censored = nullptr)
{
    std::map<QString, std::pair<double, double>> fit;
    for (const auto &row : vrw_test_read_csv(QString(k_fixtures + name).toStdString())) {
        fit[QString::fromStdString(row.at("term"))] = {std::stod(row.at("coefficient")), std::stod(row.at("std_error"))};
        if (censored && row.count("censored"))
            *censored = std::stod(row.at("censored"));
    }
    return fit;
}

class ModelPaneEndToEndTest : public ModelPaneTest
{
protected:
    // Imports the fixture file as File ▸ Import does and waits for its table.
    void importCSV(const QString &name) { importFile(k_fixtures + name); }

    // Adds the column through the plot-against pop-up and the add button.
    void addToModel(const char *name)
    {
        choose(ui().plotAgainstColumnButton, QString::fromLatin1(name));
        ASSERT_TRUE(shown(ui().addToModelButton) && ui().addToModelButton->isEnabled()) << name;
        QTest::mouseClick(ui().addToModelButton, Qt::LeftButton);
    }

    // The estimate of the column's variable against R's, numerically and
    // as the pane's coefficient formatter shows it.
    void expectEstimate(DSRegressionModel *model, const char *name, const std::pair<double, double> &r)
    {
        SCOPED_TRACE(name);
        DSOutcomeVariable *outcome = model->active_outcome();
        DSExplanatoryVariable *variable = nullptr;
        for (DSExplanatoryVariable *v : model->sortedExplanatoryVariables())
            if (v->name() == QLatin1String(name))
                variable = v;
        ASSERT_TRUE(variable);
        const DSRegressionEstimate *estimate = variable->estimateAtIndex(0, DSEstimateExcludeByDesign);
        ASSERT_TRUE(estimate);
        expectValues(estimate->coefficientForCoefficientSet(outcome->coefficient_offset()),
                     estimate->standardErrorForCoefficientSet(outcome->coefficient_offset()), r);
    }

    // Censors the active Cox outcome's rows where the column holds the
    // value, as a user does in the options popover (its censoring box, a
    // row of the predicate editor), and leaves the popover open.
    DSCoxModelOptionsViewDelegate *censorWhere(const char *name, const QString &value)
    {
        DSOutcomeVariable *outcome = table->active_model()->active_outcome();
        QTest::mouseClick(ui().coxModelConfigureButton, Qt::LeftButton);
        DSCoxModelOptionsViewDelegate *cox = pane->cox_model_delegate();
        EXPECT_TRUE(cox->popover() && cox->popover()->isVisible());
        EXPECT_TRUE(ui().coxModelConfigureButton->isChecked());
        QTest::mouseClick(cox->outlets().censoringCheckbox, Qt::LeftButton);
        EXPECT_TRUE(outcome->apply_right_censoring());
        DSPredicateEditor *editor = cox->outlets().censoringPredicateEditor;
        EXPECT_TRUE(editor->isEnabled() && editor->isEditable());
        editor->addRow();
        EXPECT_EQ(editor->rowCount(), 2);
        // The key's pop-up, which lists the table's columns.
        QComboBox *key = nullptr;
        for (QComboBox *combo : editor->findChildren<QComboBox *>())
            if (combo->isVisible() && combo->findText(QString::fromLatin1(name)) >= 0
                && combo->findText(outcome->name()) >= 0)
                key = combo;
        if (!key) {
            ADD_FAILURE() << "no pop-up of the columns";
            return cox;
        }
        key->setCurrentIndex(key->findText(QString::fromLatin1(name)));
        Q_EMIT key->activated(key->currentIndex());
        QLineEdit *field = editor->rowTextField(1);
        if (!field || !field->isVisible()) {
            ADD_FAILURE() << "no field for the value";
            return cox;
        }
        field->selectAll();
        QTest::keyClicks(field, value);
        QTest::keyClick(field, Qt::Key_Return);
        EXPECT_EQ(editor->rowText(1), QStringLiteral("%1 is %2").arg(QLatin1String(name), value));
        EXPECT_EQ(outcome->sortedCensoringConditions().size(), 1);
        return cox;
    }

    void expectValues(double coefficient, double standardError, const std::pair<double, double> &r)
    {
        EXPECT_NEAR(coefficient, r.first, 1e-6 * std::max(1.0, std::abs(r.first)));
        EXPECT_NEAR(standardError, r.second, 1e-5 * std::max(1.0, std::abs(r.second)));
        const DSSmallNumberFormatter *coefficients = host.formatterNamed(QStringLiteral("coefficients"));
        const DSSmallNumberFormatter *errors = host.formatterNamed(QStringLiteral("standard_errors"));
        ASSERT_TRUE(coefficients && errors);
        EXPECT_EQ(coefficients->stringFromNumber(coefficient), coefficients->stringFromNumber(r.first));
        EXPECT_EQ(errors->stringFromNumber(standardError), errors->stringFromNumber(r.second));
    }
};

TEST_F(ModelPaneEndToEndTest, ACoxModelOfLungMadeInThePaneEqualsRsBreslowFit)
{
    if (!QFile::exists(k_fixtures + QStringLiteral("lung_cox_breslow.csv")))
        GTEST_SKIP() << "R's fit is missing: run fixtures/model_pane/make_model_pane.R";
    importCSV(QStringLiteral("lung.csv"));
    double censored = 0;
    const auto r = readRFit(QStringLiteral("lung_cox_breslow.csv"), &censored);
    DSRegressionModel *model = makeModel(column("time"), {});
    ASSERT_TRUE(shown(ui().cardinalNontimeModelOptionsView));

    choose(ui().cardinalNontimeModelButton, QStringLiteral("Proportional hazards (Cox)"));
    DSOutcomeVariable *outcome = model->active_outcome();
    EXPECT_EQ(outcome->cardinal_model(), 600);
    ASSERT_TRUE(shown(ui().censoringOptionsView));
    EXPECT_FALSE(shown(ui().weightOptionsView));

    // Censoring by the status column, in the options popover.
    DSCoxModelOptionsViewDelegate *cox = censorWhere("status", QStringLiteral("1"));
    ASSERT_FALSE(HasFailure());
    keepPicture(cox->popover(), QStringLiteral("model_pane_cox_options.png"));
    QTest::keyClick(cox->popover(), Qt::Key_Escape);
    EXPECT_FALSE(ui().coxModelConfigureButton->isChecked());

    addToModel("age");
    addToModel("sex");
    ASSERT_EQ(model->sortedIncludedExplanatoryVariables().size(), 2);
    EXPECT_FALSE(model->needs_regression()) << "the window fitted the model";
    const auto *fit = dynamic_cast<const DSCoxRegression *>(outcome->temp_regression());
    ASSERT_TRUE(fit);
    EXPECT_EQ(double(fit->censor_count()), censored);
    expectEstimate(model, "age", r.at(QStringLiteral("age")));
    expectEstimate(model, "sex", r.at(QStringLiteral("sex")));
    QTest::mouseClick(ui().coxModelConfigureButton, Qt::LeftButton);
    EXPECT_EQ(cox->outlets().censoringCountLabel->text(), QStringLiteral("63 censored"));
    QTest::keyClick(cox->popover(), Qt::Key_Escape);
    pane->refreshView(nullptr);
    keepPicture(document->document_window(), QStringLiteral("model_pane_lung_cox.png"));
}

TEST_F(ModelPaneEndToEndTest, ALogitOfBirthwtMadeInThePaneEqualsGlm)
{
    if (!QFile::exists(k_fixtures + QStringLiteral("birthwt_logit.csv")))
        GTEST_SKIP() << "R's fit is missing: run fixtures/model_pane/make_model_pane.R";
    importCSV(QStringLiteral("birthwt.csv"));
    const auto r = readRFit(QStringLiteral("birthwt_logit.csv"));
    DSColumn *low = column("low");
    low->setTreat_as_categories(true);
    DSRegressionModel *model = makeModel(low, {}, true);
    DSOutcomeVariable *outcome = model->active_outcome();
    ASSERT_TRUE(shown(ui().binaryModelOptionsView));
    ui().binaryModelMatrix->button(201)->click();
    EXPECT_EQ(outcome->binary_model(), 201);
    for (const char *name : {"age", "lwt", "smoke", "ht"})
        addToModel(name);
    ASSERT_EQ(model->sortedIncludedExplanatoryVariables().size(), 4);
    EXPECT_FALSE(model->needs_regression());
    for (const char *name : {"age", "lwt", "smoke", "ht"})
        expectEstimate(model, name, r.at(QString::fromLatin1(name)));
    const QList<QVariantList> constant =
        outcome->constantInfoForCoefficientSet(outcome->coefficient_offset(), outcome->name(), 0, 0);
    ASSERT_FALSE(constant.isEmpty());
    ASSERT_GE(constant.first().size(), 4);
    expectValues(constant.first()[2].toDouble(), constant.first()[3].toDouble(), r.at(QStringLiteral("(Intercept)")));
    keepPicture(document->document_window(), QStringLiteral("model_pane_birthwt_logit.png"));
}

// The residual picture drawn as the window draws it: the scatterplot
// painter that drew it, whose points (row order) the test reads; null when
// another painter or none drew.
DSResidualScatterplotPainter *drawnResidualPainter(DSModelViewDelegate *pane, std::vector<QString> *texts)
{
    DSResidualPictureView *view = pane->residual_scatterplot();
    DSRecordingContext context;
    view->drawRect(view->bounds(), pane->style(), false, &context);
    *texts = textsOf(context);
    DSRegressionModel *model = view->activeModel();
    return dynamic_cast<DSResidualScatterplotPainter *>(
        view->painterForOutcome(model ? model->active_outcome() : nullptr));
}

// Three models of birthwt built one after another from the summary, each
// given its kind in the pane, then made active in turn from the sidebar:
// every time the residual picture shows the active model's own residuals,
// R's (fixtures/model_pane/make_model_pane.R) of the kind its axis names.
TEST_F(ModelPaneEndToEndTest, EachModelsResidualPictureShowsItsOwnResiduals)
{
    if (!QFile::exists(k_fixtures + QStringLiteral("birthwt_residuals.csv")))
        GTEST_SKIP() << "R's residuals are missing: run fixtures/model_pane/make_model_pane.R";
    importCSV(QStringLiteral("birthwt.csv"));
    std::map<std::string, std::vector<double>> r;
    for (const auto &row : vrw_test_read_csv(QString(k_fixtures + QStringLiteral("birthwt_residuals.csv")).toStdString()))
        for (const char *name : {"linear", "poisson", "ordered"})
            r[name].push_back(std::stod(row.at(name)));
    const QList<DSColumn *> regressors{column("age"), column("lwt")};
    column("race")->setTreat_as_categories(true);

    ASSERT_NO_FATAL_FAILURE(buildModelInSummary(document, column("bwt"), regressors));
    DSRegressionModel *linear = table->active_model();
    ASSERT_NO_FATAL_FAILURE(buildModelInSummary(document, column("ftv"), regressors));
    DSRegressionModel *poisson = table->active_model();
    choose(ui().cardinalNontimeModelButton, QStringLiteral("Poisson"));
    ASSERT_NO_FATAL_FAILURE(buildModelInSummary(document, column("race"), regressors));
    DSRegressionModel *ordered = table->active_model();
    ASSERT_TRUE(shown(ui().categoryModelOptionsView));
    ui().categoryModelMatrix->button(400)->click();
    ASSERT_TRUE(linear && poisson && ordered && linear != poisson && poisson != ordered);
    EXPECT_EQ(poisson->active_outcome()->cardinal_model(), 100);
    EXPECT_EQ(ordered->active_outcome()->category_model(), 400);

    const double *ages = nullptr;
    auto *age = dynamic_cast<DSNumericColumn *>(column("age"));
    ASSERT_TRUE(age);
    ASSERT_EQ(age->getValues(&ages), qint64(r.at("linear").size()));
    // The ordered fit stops its Newton steps at a relative change of 1e-6,
    // polr was run to 1e-15: its residuals agree to some seven digits.
    struct Turn
    {
        DSRegressionModel *model;
        const char *kind;
        const char *label;
        double tolerance;
    };
    const Turn turns[] = {{linear, "linear", "Residual bwt", 1e-9},
                          {poisson, "poisson", "Residual ftv", 1e-9},
                          {ordered, "ordered", "Residual race", 1e-6},
                          {linear, "linear", "Residual bwt", 1e-9}};
    for (const Turn &turn : turns) {
        SCOPED_TRACE(turn.kind);
        clickSidebarRow(document, turn.model);
        ASSERT_EQ(table->active_model(), turn.model);
        ASSERT_FALSE(turn.model->needs_regression());
        const std::vector<double> &expected = r.at(turn.kind);
        std::vector<QString> texts;
        const DSResidualScatterplotPainter *painter = drawnResidualPainter(pane, &texts);
        ASSERT_TRUE(painter);
        ASSERT_EQ(painter->y_values().size(), expected.size());
        ASSERT_EQ(painter->x_values().size(), expected.size());
        double largest = 0;
        for (size_t i = 0; i < expected.size(); ++i) {
            EXPECT_NEAR(painter->x_values()[i], ages[i], 0) << "row " << i + 1;
            EXPECT_NEAR(painter->y_values()[i], expected[i], turn.tolerance * std::max(1.0, std::abs(expected[i])))
                << "row " << i + 1;
            largest = std::max(largest, std::abs(expected[i]));
        }
        // The value range is symmetric about zero at the largest residual.
        EXPECT_NEAR(painter->valueRect().maxY(), largest, turn.tolerance * largest);
        EXPECT_NEAR(painter->valueRect().minY(), -largest, turn.tolerance * largest);
        EXPECT_NE(std::find(texts.begin(), texts.end(), QString::fromLatin1(turn.label)), texts.end());
        keepPicture(document->document_window(), QStringLiteral("model_pane_residuals_%1.png").arg(QLatin1String(turn.kind)));
    }
}

// A panel of firms (fixtures/model_pane/make_model_pane.R): a linear, a
// logit and a Poisson model of x built from the summary, given robust
// errors, firm fixed effects and clustered errors in the pane. The slope and
// its clustered error equal R's fit with firm dummies and
// sandwich::vcovCL(fit, cluster = ~firm), whose default factor is
// G / (G - 1), times (N - 1) / (N - k) for least squares. Unticking Fixed
// effects greys the clustered box, still ticked, and no clustering is
// applied: the error is the robust one of the fit without effects, and the
// Stata command says so.
TEST_F(ModelPaneEndToEndTest, ClusteredErrorsEqualVcovCLAndAGreyedBoxIsNotApplied)
{
    if (!QFile::exists(k_fixtures + QStringLiteral("firms_expected.csv")))
        GTEST_SKIP() << "R's errors are missing: run fixtures/model_pane/make_model_pane.R";
    importCSV(QStringLiteral("firms.csv"));
    std::map<std::string, std::map<std::string, double>> r;
    for (const auto &row : vrw_test_read_csv(QString(k_fixtures + QStringLiteral("firms_expected.csv")).toStdString()))
        for (const char *what : {"coefficient", "clustered", "plain_coefficient", "robust"})
            r[row.at("model")][what] = std::stod(row.at(what));
    column("yb")->setTreat_as_categories(true);
    column("firm")->setTreat_as_categories(true);

    struct Case
    {
        const char *model, *outcome;
    };
    const Case cases[] = {{"linear", "y"}, {"logit", "yb"}, {"poisson", "n"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.model);
        const auto &wanted = r.at(c.model);
        ASSERT_NO_FATAL_FAILURE(buildModelInSummary(document, column(c.outcome), {column("x")}));
        DSRegressionModel *model = table->active_model();
        DSOutcomeVariable *outcome = model->active_outcome();
        if (QLatin1String(c.model) == QLatin1String("logit"))
            ui().binaryModelMatrix->button(201)->click();
        if (QLatin1String(c.model) == QLatin1String("poisson"))
            choose(ui().cardinalNontimeModelButton, QStringLiteral("Poisson"));
        QTest::mouseClick(ui().robustCheckbox, Qt::LeftButton);
        QTest::mouseClick(ui().fixedEffectsCheckbox, Qt::LeftButton);
        choose(ui().fixedEffectsButton, QStringLiteral("firm"));
        ASSERT_TRUE(ui().clusteredCheckbox->isEnabled());
        QTest::mouseClick(ui().clusteredCheckbox, Qt::LeftButton);
        ASSERT_TRUE(model->hasClusteredErrors());
        ASSERT_FALSE(model->needs_regression());
        ASSERT_EQ(outcome->temp_regression()->error_code(), 0);

        const auto slope = [&] {
            DSExplanatoryVariable *x = model->sortedIncludedExplanatoryVariables().value(0);
            const DSRegressionEstimate *estimate = x ? x->estimateAtIndex(0, DSEstimateExcludeByDesign) : nullptr;
            const qint64 set = outcome->coefficient_offset();
            return estimate ? std::pair{estimate->coefficientForCoefficientSet(set),
                                        estimate->standardErrorForCoefficientSet(set)}
                            : std::pair{double(NAN), double(NAN)};
        };
        auto [b, se] = slope();
        EXPECT_NEAR(b, wanted.at("coefficient"), 1e-8 * std::abs(wanted.at("coefficient")));
        EXPECT_NEAR(se, wanted.at("clustered"), 1e-8 * wanted.at("clustered"));
        EXPECT_TRUE(model->StataEstimationCommandForOutcome(outcome).endsWith(QStringLiteral("vce(cluster firm)")))
            << model->StataEstimationCommandForOutcome(outcome).toStdString();

        QTest::mouseClick(ui().fixedEffectsCheckbox, Qt::LeftButton);
        EXPECT_FALSE(ui().clusteredCheckbox->isEnabled());
        EXPECT_TRUE(ui().clusteredCheckbox->isChecked()) << "greyed, still ticked";
        EXPECT_FALSE(model->hasClusteredErrors());
        ASSERT_FALSE(model->needs_regression());
        std::tie(b, se) = slope();
        EXPECT_NEAR(b, wanted.at("plain_coefficient"), 1e-8 * std::abs(wanted.at("plain_coefficient")));
        EXPECT_NEAR(se, wanted.at("robust"), 1e-8 * wanted.at("robust"));
        EXPECT_FALSE(model->StataEstimationCommandForOutcome(outcome).contains(QStringLiteral("cluster")));
        EXPECT_TRUE(model->StataEstimationCommandForOutcome(outcome).contains(QStringLiteral("vce(robust)")));
    }
    keepPicture(document->document_window(), QStringLiteral("model_pane_firms_unclustered.png"));
}

// Fits of data that a regressor sets apart (the regression fixtures'
// separated sets), each model chosen as a user chooses it: a logit whose
// x splits y, a multinomial logit whose x sets a category apart, an ordered
// probit whose x sorts the categories, a Cox model whose events only the
// rows of h = 1 make (censored where ev is 0, in the options popover). The
// coefficient picture says why the fit failed, naming the column, the
// estimation command's first line says the same, and the Model menu offers
// no residuals to copy.
struct SeparatedFit {
    const char *file, *outcome;
    std::vector<const char *> regressors;
    int binary = 0, category = 0;  // the model's button in the option matrix
    const char *censoredBy = nullptr; // a Cox model, censored where the column holds 0
    const char *word, *picture;
};

TEST_F(ModelPaneEndToEndTest, AFailedFitSaysWhyInThePane)
{
    const SeparatedFit fits[] = {
        {.file = "edge_separated.csv", .outcome = "y", .regressors = {"z", "x"}, .binary = 201,
         .word = "x predicts y perfectly", .picture = "model_pane_separated_logit.png"},
        {.file = "edge_separated_levels.csv", .outcome = "m", .regressors = {"x", "z"}, .category = 300,
         .word = "x predicts category 3 of m perfectly", .picture = "model_pane_separated_multinomial.png"},
        {.file = "edge_separated_levels.csv", .outcome = "os", .regressors = {"x", "z"}, .category = 410,
         .word = "x predicts the order of os perfectly", .picture = "model_pane_separated_ordered.png"},
        {.file = "edge_separated_events.csv", .outcome = "t", .regressors = {"h", "z"}, .censoredBy = "ev",
         .word = "[h = 1] predicts the events of t perfectly", .picture = "model_pane_separated_cox.png"},
    };
    for (const SeparatedFit &fit : fits) {
        SCOPED_TRACE(fit.file);
        table = importTestCSVFile(document, QStringLiteral(OSTREL_TEST_SOURCE_DIR "/../../regression/fixtures/")
                                                + QString::fromLatin1(fit.file));
        ASSERT_TRUE(table);
        if (fit.binary)
            column(fit.outcome)->setTreat_as_categories(true);
        if (fit.category) {
            ASSERT_NO_FATAL_FAILURE(treatColumnAs(column(fit.outcome), QStringLiteral("Categories")));
        }
        QList<DSColumn *> regressors;
        for (const char *name : fit.regressors)
            regressors << column(name);
        ASSERT_NO_FATAL_FAILURE(buildModelInSummary(document, column(fit.outcome), regressors));
        DSRegressionModel *model = table->active_model();
        if (fit.binary)
            ui().binaryModelMatrix->button(fit.binary)->click();
        if (fit.category)
            QTest::mouseClick(ui().categoryModelMatrix->button(fit.category), Qt::LeftButton);
        if (fit.censoredBy) {
            choose(ui().cardinalNontimeModelButton, QStringLiteral("Proportional hazards (Cox)"));
            DSCoxModelOptionsViewDelegate *cox = censorWhere(fit.censoredBy, QStringLiteral("0"));
            ASSERT_FALSE(HasFailure());
            QTest::keyClick(cox->popover(), Qt::Key_Escape);
        }
        ASSERT_FALSE(model->needs_regression());
        DSOutcomeVariable *outcome = model->active_outcome();
        ASSERT_EQ(outcome->temp_regression()->error_code(), DSRegressionErrorSeparation)
            << outcome->temp_regression()->error_message().toStdString();

        const QString drawn = drawnCoefficientTexts(pane);
        EXPECT_TRUE(drawn.contains(QString::fromLatin1(fit.word))) << drawn.toStdString();
        EXPECT_FALSE(drawn.contains(QStringLiteral("An error occurred"))) << drawn.toStdString();
        const QString command = model->REstimationCommandForOutcome(outcome);
        EXPECT_TRUE(command.section(u'\n', 0, 0).contains(QString::fromLatin1(fit.word))) << command.toStdString();

        QMenu *menu = nullptr;
        for (QAction *action : document->document_window()->menuBar()->actions())
            if (action->text() == QStringLiteral("&Model"))
                menu = action->menu();
        ASSERT_TRUE(menu);
        Q_EMIT menu->aboutToShow();
        QAction *copy = nullptr;
        for (QAction *action : menu->actions())
            if (action->text() == QStringLiteral("Copy Residuals To Table"))
                copy = action;
        ASSERT_TRUE(copy);
        EXPECT_FALSE(copy->isEnabled());
        keepPicture(document->document_window(), QString::fromLatin1(fit.picture));
    }
}

// A logit whose x splits y within every panel (the regression fixtures'
// separated panels, where glm says its fitted probabilities are 0 or 1),
// with fixed effects chosen as a user chooses them: the coefficient picture
// says that x predicts y within the panels, and the outline shows no
// coefficient for it or for z. Without the fixed effects x splits nothing
// and the fit is made.
TEST_F(ModelPaneEndToEndTest, ASeparatedFixedEffectsLogitSaysSoInThePane)
{
    table = importTestCSVFile(
        document, QStringLiteral(OSTREL_TEST_SOURCE_DIR "/../../regression/fixtures/edge_separated_panels.csv"));
    ASSERT_TRUE(table && table->num_records() == 64);
    // y's two values make categories; the panels' eight are made so.
    ASSERT_TRUE(column("y")->treat_as_categories());
    ASSERT_NO_FATAL_FAILURE(treatColumnAs(column("p"), QStringLiteral("Categories")));
    ASSERT_TRUE(column("p")->treat_as_categories());
    ASSERT_NO_FATAL_FAILURE(buildModelInSummary(document, column("y"), {column("x"), column("z")}));
    DSRegressionModel *model = table->active_model();
    QTest::mouseClick(ui().binaryModelMatrix->button(201), Qt::LeftButton);
    DSOutcomeVariable *outcome = model->active_outcome();
    ASSERT_EQ(outcome->temp_regression()->error_code(), 0) << "a constant leaves x nothing to split";

    QTest::mouseClick(ui().fixedEffectsCheckbox, Qt::LeftButton);
    ASSERT_NO_FATAL_FAILURE(chooseWithTheMouse(ui().fixedEffectsButton, QStringLiteral("p")));
    ASSERT_TRUE(model->hasFixedEffects());
    ASSERT_FALSE(model->needs_regression());
    EXPECT_EQ(outcome->temp_regression()->error_code(), DSRegressionErrorSeparation);
    const QString drawn = drawnCoefficientTexts(pane);
    EXPECT_TRUE(drawn.contains(QStringLiteral("x predicts y perfectly within the panels"))) << drawn.toStdString();
    DSExplanatoryOutlineDelegate *outline = pane->explanatory_table()->outlineDelegate();
    const int name = outline->sectionOfIdentifier(QStringLiteral("variable"));
    const int coefficient = outline->sectionOfIdentifier(QStringLiteral("coefficient"));
    QStringList shown;
    for (int row = 0; row < outline->rowCount(); ++row) {
        const QString variable = outline->index(row, name).data().toString();
        const QString value = outline->index(row, coefficient).data().toString();
        shown << variable + QStringLiteral(": ") + value;
        if (variable == QLatin1String("x") || variable == QLatin1String("z")) {
            EXPECT_TRUE(value.isEmpty() || value == QLatin1String("-"))
                << variable.toStdString() << " shows " << value.toStdString();
        }
    }
    EXPECT_GE(shown.size(), 2) << shown.join(u',').toStdString();
    keepPicture(document->document_window(), QStringLiteral("model_pane_separated_panels.png"));
}

// A run of the test below with this variable set is its child: it models
// the CSV file the variable names under an address-space limit.
constexpr char k_limitedModelFile[] = "OSTREL_LIMITED_MODEL_FILE";
constexpr int k_limitedModelRows = 200000;

// A model of a choice among 200,000 rows built in the summary, the
// process's first fit, under an address-space limit (64 MB above what is
// mapped) that holds the fit's data but not what the fitting libraries take
// on a first fit: the pane says there is not enough memory, with figures,
// where the fit used to wait for memory forever in the linear algebra
// library (or end in the OpenCL driver, a little lower); the document
// keeps its rows, columns and model; and with memory back the user's next
// steps fit it, as a logit too. The fit runs in a child process, so that
// an abort or a hang fails this case alone.
TEST_F(ModelPaneEndToEndTest, AModelTheMemoryCannotFitSaysSoAndKeepsTheDocument)
{
    DS_SKIP_UNDER_SANITIZER(ds_no_address_limit_under_sanitizer);
    const QString path = qEnvironmentVariable(k_limitedModelFile);
    if (path.isEmpty()) {
        QTemporaryDir dir;
        const QString csv = dir.filePath(QStringLiteral("choices.csv"));
        {
            QFile file(csv);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            QByteArray text("y,x1,x2\n");
            for (int row = 0; row < k_limitedModelRows; ++row) {
                const double x1 = std::sin(row * 0.37) * 2, x2 = (row % 17) * 0.25 - 2;
                const bool y = std::sin(row * 1.9) * 1.5 + x1 - 0.5 * x2 > 0;
                text += QByteArray::number(y ? 1 : 0) + ',' + QByteArray::number(x1, 'g', 6) + ','
                        + QByteArray::number(x2) + '\n';
            }
            file.write(text);
        }
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(k_limitedModelFile), csv);
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        ds_expect_child_checked(ds_run_test_case_again(environment));
        return;
    }

    importFile(path);
    ASSERT_EQ(table->num_records(), k_limitedModelRows);
    column("y")->setTreat_as_categories(true);
    {
        const DSAddressLimit limit(64 * 1024 * 1024);
        ASSERT_TRUE(limit.isSet());
        ASSERT_NO_FATAL_FAILURE(buildModelInSummary(document, column("y"), {column("x1"), column("x2")}));
    }
    DSRegressionModel *model = table->active_model();
    ASSERT_TRUE(model && model->active_outcome());
    DSOutcomeVariable *outcome = model->active_outcome();
    const QList<DSExplanatoryVariable *> variables = model->sortedIncludedExplanatoryVariables();
    ASSERT_EQ(variables.size(), 2);
    ASSERT_FALSE(model->needs_regression()) << "the window ran the fit";
    ASSERT_TRUE(outcome->temp_regression());
    EXPECT_EQ(outcome->temp_regression()->error_code(), DSRegressionErrorOutOfMemory);
    const auto drawnCoefficients = [&] {
        DSCoefficientPictureView *picture = pane->hypothesis_tester();
        DSRecordingContext context;
        picture->drawRect(picture->bounds(), pane->style(), false, &context);
        const std::vector<QString> texts = textsOf(context);
        // The picture breaks the message into lines.
        return QStringList(texts.begin(), texts.end()).join(u' ').simplified();
    };
    static const QRegularExpression message(QStringLiteral(
        "There is not enough memory to fit this model: it needs about (\\d+) MB, and (\\d+) MB is available."));
    const QRegularExpressionMatch said = message.match(drawnCoefficients());
    ASSERT_TRUE(said.hasMatch()) << drawnCoefficients().toStdString();
    EXPECT_GT(said.captured(1).toInt(), said.captured(2).toInt());
    // The refused fit still tells the outcome's kind: a binary choice's
    // controls, not the multinomial ones.
    EXPECT_TRUE(shown(ui().binaryModelOptionsView));
    EXPECT_FALSE(shown(ui().categoryModelOptionsView));
    keepPicture(document->document_window(), QStringLiteral("model_pane_out_of_memory.png"));

    // The document as it was: its rows, columns and model.
    EXPECT_TRUE(document->damageReport().isEmpty()) << document->damageReport().toStdString();
    EXPECT_EQ(table->num_records(), k_limitedModelRows);
    EXPECT_EQ(table->sortedColumns().size(), 3);
    EXPECT_EQ(table->active_model(), model);
    EXPECT_EQ(model->sortedIncludedExplanatoryVariables(), variables);
    EXPECT_EQ(model->sortedOutcomeVariables(), QList<DSOutcomeVariable *>{outcome});

    // With memory back, the user's next steps fit: robust errors, then a
    // logit of the choice, now known to have two categories.
    QTest::mouseClick(ui().robustCheckbox, Qt::LeftButton);
    ASSERT_FALSE(model->needs_regression());
    EXPECT_EQ(outcome->temp_regression()->error_code(), 0) << "robust errors";
    ASSERT_TRUE(shown(ui().binaryModelOptionsView));
    QTest::mouseClick(ui().binaryModelMatrix->button(201), Qt::LeftButton);
    ASSERT_FALSE(model->needs_regression());
    EXPECT_EQ(outcome->binary_model(), 201);
    EXPECT_EQ(outcome->temp_regression()->error_code(), 0) << "logit";
    EXPECT_FALSE(drawnCoefficients().contains(QStringLiteral("not enough memory")));
    keepPicture(document->document_window(), QStringLiteral("model_pane_memory_back.png"));
    std::cout << "checked" << std::endl;
}

// An ordered logit of race's three levels on age and lwt: the explanatory
// outline ends with the two thresholds, in place of a constant, equal to
// MASS::polr's zeta (fixtures/model_pane/make_model_pane.R), and the result
// rows carry both.
TEST_F(ModelPaneEndToEndTest, AnOrderedLogitShowsEveryThresholdAsPolrDoes)
{
    if (!QFile::exists(k_fixtures + QStringLiteral("birthwt_polr.csv")))
        GTEST_SKIP() << "R's fit is missing: run fixtures/model_pane/make_model_pane.R";
    importCSV(QStringLiteral("birthwt.csv"));
    const auto r = readRFit(QStringLiteral("birthwt_polr.csv"));
    column("race")->setTreat_as_categories(true);
    ASSERT_NO_FATAL_FAILURE(buildModelInSummary(document, column("race"), {column("age"), column("lwt")}));
    DSRegressionModel *model = table->active_model();
    ui().categoryModelMatrix->button(400)->click();
    ASSERT_FALSE(model->needs_regression());
    DSOutcomeVariable *outcome = model->active_outcome();
    ASSERT_EQ(outcome->temp_regression()->error_code(), 0);
    // The errors invert the log likelihood's Hessian, differenced from its
    // analytic gradient in R (polr's own, from optim, hold some three digits).
    for (const char *name : {"age", "lwt"}) {
        DSExplanatoryVariable *variable = nullptr;
        for (DSExplanatoryVariable *v : model->sortedExplanatoryVariables())
            if (v->name() == QLatin1String(name))
                variable = v;
        ASSERT_TRUE(variable) << name;
        const DSRegressionEstimate *estimate = variable->estimateAtIndex(0, DSEstimateExcludeByDesign);
        const auto &[b, se] = r.at(QString::fromLatin1(name));
        EXPECT_NEAR(estimate->coefficientForCoefficientSet(outcome->coefficient_offset()), b, 1e-6 * std::abs(b));
        EXPECT_NEAR(estimate->standardErrorForCoefficientSet(outcome->coefficient_offset()), se, 1e-6 * se);
    }

    DSExplanatoryOutlineDelegate *outline = pane->explanatory_table()->outlineDelegate();
    ASSERT_EQ(outline->rowCount(), 4) << "age, lwt and two thresholds";
    const QList<QVariantList> rows = outcome->constantInfoForCoefficientSet(outcome->coefficient_offset(),
                                                                            outcome->name(), 2, 0);
    ASSERT_EQ(rows.size(), 2);
    const char *names[] = {"1|2", "2|3"};
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(names[k]);
        const QModelIndex item = outline->index(2 + k, 0);
        EXPECT_TRUE(outline->isThresholdItem(item));
        EXPECT_EQ(outline->data(item.siblingAtColumn(outline->sectionOfIdentifier(QStringLiteral("variable"))),
                                Qt::DisplayRole).toString(),
                  QStringLiteral("(%1)").arg(QLatin1String(names[k])));
        const auto &[zeta, se] = r.at(QString::fromLatin1(names[k]));
        EXPECT_NEAR(outline->valueForItem(item, QStringLiteral("coefficient")).toDouble(), zeta, 1e-6 * std::abs(zeta));
        EXPECT_NEAR(outline->valueForItem(item, QStringLiteral("std-error")).toDouble(), se, 1e-6 * se);
        EXPECT_EQ(rows[k][1].toString(), QLatin1String(names[k]));
        EXPECT_NEAR(rows[k][2].toDouble(), zeta, 1e-6 * std::abs(zeta));
        EXPECT_NEAR(rows[k][3].toDouble(), se, 1e-6 * se);
    }
    keepPicture(document->document_window(), QStringLiteral("model_pane_ordered_logit.png"));
}

// The predictions table of a linear model of y on x (x 0..3, y 1 3 2 4:
// y = 1.3 + 0.8 x exactly by least squares).
class PredictionsTableTest : public ModelPaneTest
{
protected:
    void SetUp() override
    {
        ModelPaneTest::SetUp();
        if (HasFatalFailure())
            return;
        y = numbers("y", {1, 3, 2, 4});
        x = numbers("x", {0, 1, 2, 3});
        model = makeModel(y, {x});
        results = pane->results_table_delegate();
        // The predictions show, their buttons with them.
        pane->showHideResults(nullptr);
    }

    QString cell(int row, const QString &identifier)
    {
        for (int c = 0; c < results->columnCount(); ++c)
            if (results->columnIdentifier(c) == identifier)
                return results->data(results->index(row, c), Qt::DisplayRole).toString();
        return QStringLiteral("<no column>");
    }
    int columnOf(const QString &identifier)
    {
        for (int c = 0; c < results->columnCount(); ++c)
            if (results->columnIdentifier(c) == identifier)
                return c;
        return -1;
    }
    DSPrediction *prediction(int row) { return results->predictionAtRow(row); }
    void selectRow(int row)
    {
        pane->results_table()->selectionModel()->select(results->index(row, 0),
                                                         QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    // The menu bar's item, validated as the menu opens.
    QAction *menuItem(const char *menuName, const QString &title)
    {
        for (QAction *entry : document->document_window()->menuBar()->actions())
            if (QMenu *menu = entry->menu(); menu && menu->objectName() == QLatin1String(menuName)) {
                Q_EMIT menu->aboutToShow();
                for (QAction *action : menu->actions())
                    if (action->text() == title)
                        return action;
            }
        return nullptr;
    }

    DSColumn *y = nullptr, *x = nullptr;
    DSRegressionModel *model = nullptr;
    DSResultsTableDelegate *results = nullptr;
};

TEST_F(PredictionsTableTest, RowsShowTheOutcomeItsPredictionAndTheAssumedValues)
{
    EXPECT_EQ(results->rowCount(), 0);
    EXPECT_FALSE(ui().predictionDeleteButton->isEnabled());
    QTest::mouseClick(ui().predictionAddButton, Qt::LeftButton);
    ASSERT_EQ(results->rowCount(), 1);
    EXPECT_EQ(model->active_prediction(), prediction(0));
    EXPECT_EQ(prediction(0)->outcome_variable(), model->active_outcome());
    EXPECT_FALSE(ui().predictionDeleteButton->isEnabled()) << "one prediction stays";
    const int beeps = host.beeps;
    pane->results_table()->deleteActivePrediction();
    EXPECT_EQ(host.beeps, beeps + 1);
    EXPECT_EQ(results->rowCount(), 1);

    const QString variable = QStringLiteral("variable%1").arg(model->explanatoryVariableAtIndex(0)->index());
    ASSERT_GE(columnOf(variable), 2);
    EXPECT_EQ(results->headerData(columnOf(variable), Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("x"));
    EXPECT_EQ(cell(0, QStringLiteral("outcome_name")), QStringLiteral("y"));
    struct Edit
    {
        const char *typed;
        double stored;  // NaN: no number
        const char *predicted;
    };
    const Edit edits[] = {{"2", 2, "2.9"}, {"0", 0, "1.3"}, {"3.5", 3.5, "4.1"}, {"abc", NAN, ""}};
    for (const Edit &e : edits) {
        SCOPED_TRACE(e.typed);
        ASSERT_TRUE(results->setData(results->index(0, columnOf(variable)), QString::fromLatin1(e.typed), Qt::EditRole));
        const DSPredictionAssumption *assumption = prediction(0)->assumptionForVariable(model->explanatoryVariableAtIndex(0));
        ASSERT_TRUE(assumption);
        if (std::isnan(e.stored)) {
            EXPECT_TRUE(std::isnan(assumption->numeric_value()));
            EXPECT_TRUE(std::isnan(assumption->temp_numeric_value()));
        } else {
            EXPECT_DOUBLE_EQ(assumption->numeric_value(), e.stored);
            EXPECT_DOUBLE_EQ(assumption->temp_numeric_value(), e.stored);
        }
        if (*e.predicted) {
            EXPECT_EQ(cell(0, QStringLiteral("outcome_value")), QString::fromLatin1(e.predicted));
        }
    }
    results->setData(results->index(0, columnOf(variable)), QStringLiteral("2"), Qt::EditRole);
    prediction(0)->setPrediction_type(2);
    const QStringList bounds = cell(0, QStringLiteral("outcome_value")).split(QStringLiteral(" — "));
    ASSERT_EQ(bounds.size(), 2) << cell(0, QStringLiteral("outcome_value")).toStdString();
    EXPECT_LT(bounds[0].toDouble(), 2.9);
    EXPECT_GT(bounds[1].toDouble(), 2.9);

    // An excluded variable's cell is not editable; its column goes at the
    // next rebuild once the variable is deleted.
    model->explanatoryVariableAtIndex(0)->setIs_included(false);
    EXPECT_FALSE(results->flags(results->index(0, columnOf(variable))) & Qt::ItemIsEditable);
    document->managedObjectContext()->deleteObject(model->explanatoryVariableAtIndex(0));
    document->managedObjectContext()->processPendingChanges();
    pane->rebuildResultsTable();
    EXPECT_EQ(columnOf(variable), -1);
    EXPECT_EQ(results->columnCount(), 2);
    // The picture shows the predictions before the drawer closes them.
    keepPicture(document->document_window(), QStringLiteral("model_pane_predictions.png"));
    pane->showHideResults(nullptr);
    EXPECT_TRUE(pane->resultsPaneCollapsed());
}

TEST_F(PredictionsTableTest, PredictionsAreDuplicatedAfterTheirSourceAndDeletedToTheirNeighbour)
{
    // A new prediction, then copies of the selected one.
    for (int i = 0; i < 3; ++i)
        QTest::mouseClick(ui().predictionAddButton, Qt::LeftButton);
    ASSERT_EQ(results->rowCount(), 3);
    DSPrediction *p0 = prediction(0), *p1 = prediction(1), *p2 = prediction(2);
    EXPECT_EQ(model->active_prediction(), p0);
    selectRow(2);
    EXPECT_EQ(model->active_prediction(), p2);
    EXPECT_TRUE(ui().predictionDeleteButton->isEnabled());

    // Deleting the active last of three makes the second active.
    QAction *deleteItem = menuItem("model_menu", QStringLiteral("Delete Prediction"));
    ASSERT_TRUE(deleteItem && deleteItem->isEnabled());
    deleteItem->trigger();
    ASSERT_EQ(results->rowCount(), 2);
    EXPECT_EQ(model->active_prediction(), p1);
    EXPECT_EQ(prediction(0), p0);

    QTest::mouseClick(ui().predictionAddButton, Qt::LeftButton);
    DSPrediction *p3 = prediction(2);
    selectRow(1);
    EXPECT_EQ(model->active_prediction(), p1) << "selecting a row activates its prediction";
    results->duplicateSelectedItem(nullptr);
    ASSERT_EQ(results->rowCount(), 4);
    EXPECT_EQ(prediction(0), p0);
    EXPECT_EQ(prediction(1), p1);
    EXPECT_NE(prediction(2), p1) << "the copy goes right after its source";
    EXPECT_EQ(prediction(3), p3);
    EXPECT_EQ(model->active_prediction(), p1) << "the source stays active";
    EXPECT_EQ(pane->results_table()->selectionModel()->selectedRows().value(0).row(), 1);

    // The Delete key on the table deletes the active one.
    pane->results_table()->setFocus();
    QTest::keyClick(pane->results_table(), Qt::Key_Delete);
    EXPECT_EQ(results->rowCount(), 3);
    EXPECT_EQ(model->active_prediction(), prediction(1));
}

// The predictions table under Qt's model tester through a user's steps:
// each is announced as what it is (a variable deleted from the model is its
// column removed), and only another model's predictions reset the table.
TEST_F(PredictionsTableTest, TheTableAnnouncesEachStepAndResetsOnlyForAnotherModel)
{
    using Announced = DSModelTesterScope::Announced;
    // A second model with a prediction of its own; then the first again.
    DSRegressionModel *first = model;
    DSRegressionModel *second = makeModel(y, {x});
    QTest::mouseClick(ui().predictionAddButton, Qt::LeftButton);
    ASSERT_EQ(results->rowCount(), 1);
    clickSidebarRow(document, first);
    ASSERT_EQ(table->active_model(), first);
    ASSERT_EQ(results->rowCount(), 0);
    const int assumed = columnOf(QStringLiteral("variable%1").arg(first->explanatoryVariableAtIndex(0)->index()));
    expectModelSteps(results, {
        {"a prediction added",
         [&] {
             QTest::mouseClick(ui().predictionAddButton, Qt::LeftButton);
             EXPECT_EQ(results->rowCount(), 1);
         },
         &Announced::inserted},
        {"an assumed value typed",
         [&] {
             ASSERT_GE(assumed, 2);
             ASSERT_TRUE(results->setData(results->index(0, assumed), QStringLiteral("2"), Qt::EditRole));
             EXPECT_EQ(cell(0, QStringLiteral("outcome_value")), QStringLiteral("2.9"));
         },
         &Announced::changed},
        {"a prediction deleted",
         [&] {
             QTest::mouseClick(ui().predictionAddButton, Qt::LeftButton);
             ASSERT_EQ(results->rowCount(), 2);
             selectRow(1);
             pane->results_table()->setFocus();
             QTest::keyClick(pane->results_table(), Qt::Key_Delete);
             EXPECT_EQ(results->rowCount(), 1);
         },
         &Announced::removed},
        {"its variable deleted from the model",
         [&] {
             DSExplanatoryOutlineView *outline = pane->explanatory_table();
             outline->selectionModel()->select(outline->model()->index(0, 0), QItemSelectionModel::ClearAndSelect
                                                                                  | QItemSelectionModel::Rows);
             outline->setFocus();
             QTest::keyClick(outline, Qt::Key_Delete);
             EXPECT_TRUE(first->sortedExplanatoryVariables().isEmpty());
             EXPECT_EQ(results->columnCount(), 2);
             EXPECT_EQ(results->rowCount(), 1) << "the prediction stays";
         },
         &Announced::columnsRemoved},
        {"another model",
         [&] {
             clickSidebarRow(document, second);
             ASSERT_EQ(table->active_model(), second);
             EXPECT_EQ(results->predictionAtRow(0), second->active_prediction());
         },
         &Announced::resets},
    });
}

TEST_F(PredictionsTableTest, TheViewMenuShowsTheModelAndThePredictions)
{
    pane->showHideResults(nullptr);
    ASSERT_FALSE(table->show_results);
    document->showPane(DSSummaryViewDelegate::paneId, nullptr);
    EXPECT_FALSE(pane->model_view()->isVisible());
    QAction *modelItem = menuItem("view_menu", QStringLiteral("Model"));
    ASSERT_TRUE(modelItem);
    ASSERT_TRUE(modelItem->isEnabled()) << table->sortedRegressionModels().size();
    EXPECT_FALSE(modelItem->isChecked());
    modelItem->trigger();
    EXPECT_TRUE(table->showModel() && table->showModeler());
    EXPECT_TRUE(pane->model_view()->isVisible());
    EXPECT_TRUE(menuItem("view_menu", QStringLiteral("Model"))->isChecked());

    QAction *show = menuItem("view_menu", QStringLiteral("Show Predictions"));
    ASSERT_TRUE(show && show->isEnabled());
    show->trigger();
    EXPECT_TRUE(table->show_results);
    EXPECT_FALSE(pane->resultsPaneCollapsed());
    EXPECT_TRUE(ui().resultsDrawerButton->isChecked());
    QAction *hide = menuItem("view_menu", QStringLiteral("Hide Predictions"));
    ASSERT_TRUE(hide);
    hide->trigger();
    EXPECT_TRUE(pane->resultsPaneCollapsed());
    EXPECT_FALSE(table->show_results);
}

TEST_F(ModelPaneTest, TheCoxOptionsEnableTheirPopUpsAndRefitOnEveryToggle)
{
    std::vector<double> time, status, group, other;
    for (int i = 0; i < 40; ++i) {
        time.push_back(1 + (i * 7) % 23);
        status.push_back(i % 5 == 0);
        group.push_back(i % 2);
        other.push_back(i * 0.1);
    }
    DSColumn *t = numbers("t", time), *s = numbers("status", status), *g = numbers("g", group),
             *x = numbers("x", other);
    g->setTreat_as_categories(true);
    DSRegressionModel *model = makeModel(t, {x});
    choose(ui().cardinalNontimeModelButton, QStringLiteral("Proportional hazards (Cox)"));
    DSOutcomeVariable *outcome = model->active_outcome();
    QTest::mouseClick(ui().coxModelConfigureButton, Qt::LeftButton);
    DSCoxModelOptionsViewDelegate *cox = pane->cox_model_delegate();
    ASSERT_TRUE(cox->popover()->isVisible());

    struct Toggle
    {
        QCheckBox *box;
        DSPopUpButton *popUp;  // enabled with the box, or null
        bool (DSOutcomeVariable::*stored)() const;
    };
    const DSCoxModelOptionsViewDelegate::Outlets &options = cox->outlets();
    const Toggle toggles[] = {
        {options.stratifyByCheckbox, options.stratifyByButton, &DSOutcomeVariable::apply_stratification},
        {options.defaultCheckbox, options.defaultButton, &DSOutcomeVariable::apply_default},
        {options.causeCheckbox, options.causeButton, &DSOutcomeVariable::apply_cause},
        {options.censoringCheckbox, nullptr, &DSOutcomeVariable::apply_right_censoring},
    };
    for (const Toggle &toggle : toggles) {
        SCOPED_TRACE(toggle.box->objectName().toStdString());
        for (bool on : {true, false}) {
            const qint64 runs = model->temp_run_count();
            QTest::mouseClick(toggle.box, Qt::LeftButton);
            EXPECT_EQ((outcome->*toggle.stored)(), on);
            EXPECT_EQ(model->temp_run_count(), runs + 1) << "every toggle refits once";
            if (toggle.popUp) {
                EXPECT_EQ(toggle.popUp->isEnabled(), on);
            }
        }
    }
    // The default column's box and its censored box go together; off keeps
    // the stored flag.
    QTest::mouseClick(cox->outlets().defaultCheckbox, Qt::LeftButton);
    EXPECT_TRUE(cox->outlets().defaultIsCensoredCheckbox->isEnabled());
    QTest::mouseClick(cox->outlets().defaultIsCensoredCheckbox, Qt::LeftButton);
    EXPECT_TRUE(outcome->default_is_censored());
    QTest::mouseClick(cox->outlets().defaultCheckbox, Qt::LeftButton);
    EXPECT_FALSE(cox->outlets().defaultIsCensoredCheckbox->isEnabled());
    EXPECT_FALSE(cox->outlets().defaultButton->isEnabled());
    EXPECT_TRUE(outcome->default_is_censored());

    // Strata and causes from grouping columns; defaults of the outcome's kind.
    DSPopUpButton *strata = cox->outlets().stratifyByButton;
    strata->menuNeedsUpdate();
    EXPECT_EQ(titles(strata), (QStringList{"", "status", "g"})) << "a two-valued column is categorical";
    choose(strata, QStringLiteral("g"));
    EXPECT_EQ(outcome->stratification_column(), g);
    DSPopUpButton *defaults = cox->outlets().defaultButton;
    defaults->menuNeedsUpdate();
    EXPECT_EQ(titles(defaults), (QStringList{"", "t", "status", "g", "x"}));

    // Censoring by status: the count follows the fit.
    QTest::mouseClick(cox->outlets().censoringCheckbox, Qt::LeftButton);
    outcome->setRight_censoring_predicate(censoredWhere(QStringLiteral("status"), 0));
    document->activeOutcomeNeedsSecondaryBuffersRebuilt(nullptr);
    cox->refreshView(nullptr);
    EXPECT_EQ(cox->outlets().censoringCountLabel->text(), QStringLiteral("32 censored"));
    (void)s;

    // A column added while the popover is closed is offered at the next showing.
    QTest::keyClick(cox->popover(), Qt::Key_Escape);
    numbers("later", other);
    QTest::mouseClick(ui().coxModelConfigureButton, Qt::LeftButton);
    EXPECT_TRUE(cox->outlets().censoringPredicateEditor->rowKeys(1).contains(QStringLiteral("later")));
    QTest::keyClick(cox->popover(), Qt::Key_Escape);
}

TEST_F(ModelPaneTest, ANewModelKindDropsTheVectorsOfTheFormer)
{
    const SmallData data;
    DSColumn *y = numbers("y", data.y), *x = numbers("x", data.x), *w = numbers("w", data.g);
    DSRegressionModel *model = makeModel(y, {x});
    DSOutcomeVariable *outcome = model->active_outcome();
    ASSERT_TRUE(shown(ui().weightOptionsView));
    QTest::mouseClick(ui().weightByCheckbox, Qt::LeftButton);
    choose(ui().weightByButton, QStringLiteral("w"));
    EXPECT_EQ(outcome->weight_column(), w);
    EXPECT_TRUE(outcome->weight_buf()) << "a linear model reads the weights";
    choose(ui().cardinalNontimeModelButton, QStringLiteral("Poisson"));
    EXPECT_FALSE(shown(ui().weightOptionsView));
    EXPECT_FALSE(outcome->weight_buf()) << "a Poisson model takes no weights";
}

// The road from the summary: a survival time chosen with its censoring,
// two covariates checked, Build Model; the model side opens on the model
// pane with the fitted model, equal to R.
TEST_F(ModelPaneEndToEndTest, BuildModelInTheSummaryEndsOnTheModelPane)
{
    if (!QFile::exists(k_fixtures + QStringLiteral("lung_cox_breslow.csv")))
        GTEST_SKIP() << "R's fit is missing: run fixtures/model_pane/make_model_pane.R";
    importCSV(QStringLiteral("lung.csv"));
    const auto r = readRFit(QStringLiteral("lung_cox_breslow.csv"));
    DSColumn *time = column("time");
    censorSurvivalTimes(time, QStringLiteral("status"), 1);
    ASSERT_NO_FATAL_FAILURE(buildModelInSummary(document, time, {column("age"), column("sex")}));

    EXPECT_TRUE(table->showModel() && table->showModeler());
    EXPECT_TRUE(pane->model_view()->isVisible());
    DSRegressionModel *model = table->active_model();
    ASSERT_TRUE(model);
    EXPECT_FALSE(model->needs_regression());
    EXPECT_EQ(model->active_outcome()->cardinal_model(), 600);
    EXPECT_TRUE(shown(ui().censoringOptionsView));
    EXPECT_EQ(ui().cardinalNontimeModelButton->selectedTag(), 600);
    EXPECT_EQ(pane->results_table_delegate()->rowCount(), 1) << "the prediction the model was made with";
    EXPECT_EQ(pane->results_table_delegate()->columnCount(), 4) << "outcome, value, age, sex";
    expectEstimate(model, "age", r.at(QStringLiteral("age")));
    expectEstimate(model, "sex", r.at(QStringLiteral("sex")));
    keepPicture(document->document_window(), QStringLiteral("model_pane_built_from_summary.png"));
}

} // namespace

// The Weight by pop-up shows the chosen column's whole name where the pane
// has room for it, whichever column it showed before, and so does its open
// list, whose items carry check marks beside their titles; only a window
// too narrow for the name cuts it, and the window does not grow for it.
TEST_F(ModelPaneTest, TheWeightByPopUpShowsTheWholeNameWhereThereIsRoom)
{
    const SmallData data;
    DSColumn *y = numbers("y", data.y), *x = numbers("x", data.x);
    numbers("w", data.g);
    numbers("weight after post-stratification", data.g);
    makeModel(y, {x});
    ASSERT_TRUE(shown(ui().weightOptionsView));
    QTest::mouseClick(ui().weightByCheckbox, Qt::LeftButton);
    DSPopUpButton *popUp = ui().weightByButton;
    QWidget *window = document->document_window();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    // The width the label of the shown item has, and the width its text needs.
    const auto room = [popUp] {
        QCoreApplication::processEvents();
        QStyleOptionComboBox option;
        option.initFrom(popUp);
        option.editable = false;
        option.frame = true;
        option.currentText = popUp->currentText();
        const QRect field = popUp->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, popUp);
        return std::pair{field.width() - 2, popUp->fontMetrics().horizontalAdvance(popUp->currentText())};
    };
    for (const char *name : {"w", "weight after post-stratification", "w", "weight after post-stratification"}) {
        SCOPED_TRACE(name);
        choose(popUp, QString::fromUtf8(name));
        const auto [has, needs] = room();
        EXPECT_GE(has, needs) << "the name is cut where the pane has room";
    }
    keepPicture(window, QStringLiteral("model_pane_weight_by_whole.png"));
    // The open list shows each title whole too: as wide as a menu of the
    // same checkable titles needs to be.
    QMenu menu;
    for (int i = 0; i < popUp->count(); ++i)
        menu.addAction(popUp->itemText(i))->setCheckable(true);
    QTest::mouseClick(popUp, Qt::LeftButton);
    QAbstractItemView *list = popUp->view();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list->window()));
    const int menuFrame = 2 * (menu.style()->pixelMetric(QStyle::PM_MenuPanelWidth, nullptr, &menu) +
                               menu.style()->pixelMetric(QStyle::PM_MenuHMargin, nullptr, &menu));
    EXPECT_GE(list->viewport()->width(), menu.sizeHint().width() - menuFrame);
    keepPictureWithPopup(window, list->window(), QStringLiteral("model_pane_weight_by_list.png"));
    QTest::keyClick(list, Qt::Key_Escape);
    // A side narrower than the name cuts it: the window keeps its width.
    const int windowWidth = window->width();
    dragSplitterHandle(ui().modelSplitter, 150);
    EXPECT_EQ(window->width(), windowWidth);
    keepPicture(window, QStringLiteral("model_pane_weight_by_narrow.png"));
}
