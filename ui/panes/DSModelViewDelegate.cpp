/*
 * Runs the model pane: it binds the built views, connects their controls to setters of the active
 * model or outcome, and writes the model's state back into the controls. A control's handler
 * changes the model first. It then asks the document for a regression or for rebuilt buffers or
 * panels, or refreshes a part of the pane itself. refreshView is the full pass over the results
 * pane, the explanatory side, the outcome side and the predictions; the partial refreshes also run
 * alone. The views exist only from didLoadNib on, so the methods that can run earlier ask hasViews
 * or test for null.
 */
#include "ui/panes/DSModelViewDelegate.h"

#include "model/DSColumnCategory.h"
#include "model/DSTable.h"
#include "regression/DSExplanatoryColumnVariable.h"
#include "regression/DSOutcomeVariable.h"
#include "regression/DSRegressionEstimate.h"
#include "regression/DSRegressionModel.h"
#include "ui/DSNib.h"
#include "ui/DSPopUpButton.h"
#include "ui/document/DSDocumentContext.h"
#include "ui/document/DSDocumentWindowHost.h"
#include "ui/document/DSModelSplitViewDelegate.h"
#include "ui/document/DSSplitter.h"
#include "ui/document/ds_pane_ids.h"
#include "ui/panes/DSCoxModelOptionsViewDelegate.h"
#include "ui/panes/DSExplanatoryOutlineView.h"
#include "ui/panes/DSModelNib.h"
#include "ui/panes/DSModelOutlines.h"
#include "ui/panes/DSOutcomeOutlineView.h"
#include "ui/panes/DSPictureMenuDelegate.h"
#include "ui/panes/DSRegressionCountExposureMenuDelegate.h"
#include "ui/panes/DSRegressionFixedEffectsMenuDelegate.h"
#include "ui/panes/DSRegressionOddsRatioMenuDelegate.h"
#include "ui/panes/DSRegressionPlotAgainstMenuDelegate.h"
#include "ui/panes/DSRegressionWeightByMenuDelegate.h"
#include "ui/panes/DSResultsTableDelegate.h"
#include "ui/panes/DSResultsTableView.h"
#include "ui/document/DSDocumentContext.h"
#include "ui/document/DSDocumentWindowHost.h"
#include "ui/document/DSModelSplitViewDelegate.h"
#include "ui/document/DSSplitter.h"
#include "ui/pictures/DSCoefficientPictureView.h"
#include "ui/pictures/DSResidualPictureView.h"
#include "ui/windows/DSTutorialDelegate.h"
#include "ui/document/DSPaneInfo.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QToolButton>

namespace {

// The outcome's kind as the option views tell it apart.
enum class OutcomeKind { None, Binary, Categories, Numeric };

// The residual picture kind of a binary outcome: the ROC curve (12) or the
// fit test (13) as stored, residuals (1) for any other code. A new model
// stores 0, which names no kind: its picture draws residuals, and the
// controls that go with them must show.
qint64 residualBinaryKind(const DSRegressionModel *model)
{
    const qint64 stored = model ? model->residual_binary_graph_type() : 0;
    return stored == 12 || stored == 13 ? stored : 1;
}

// The binary test comes first, so a binary response counts as Binary even if it is also treated as
// categories. No outcome gives None, so a kind other than None tells the caller that the pointer
// is not null.
OutcomeKind kindOf(const DSOutcomeVariable *outcome)
{
    if (!outcome)
        return OutcomeKind::None;
    if (outcome->is_binary_response())
        return OutcomeKind::Binary;
    return outcome->treat_as_categories() ? OutcomeKind::Categories : OutcomeKind::Numeric;
}

} // namespace

// Both helpers exist from construction on, which is why the refresh methods use m_results without
// a null test. They are joined to their views later, in didLoadNib.
DSModelViewDelegate::DSModelViewDelegate()
    : m_cox(std::make_unique<DSCoxModelOptionsViewDelegate>()), m_results(std::make_unique<DSResultsTableDelegate>(this))
{
}

// The table lets go of its model while m_results still exists, since members are destroyed only
// after this body has run. teardown does the same; this covers a pane destroyed without it.
DSModelViewDelegate::~DSModelViewDelegate()
{
    if (DSResultsTableView *table = results_table())
        table->setModel(nullptr);
}

const QString DSModelViewDelegate::paneId = DSPaneIds::model;

// Describes the pane without building one: make is a function that creates a new instance on each
// call.
DSPaneInfo DSModelViewDelegate::paneInfo()
{
    return {
        .id = paneId,
        .title = QStringLiteral("Model"),
        .toolbarLabel = QStringLiteral("Model"),
        .view = QStringLiteral("model_view"),
        .side = DSPaneInfo::Side::Model,
        .flag = 0x1,
        .needs = DSPaneInfo::Needs::Models,
        // The Predict view takes the place of the model's outlines, over
        // the predictions table they share.
        .ownParts = {QStringLiteral("model_splitter"), QStringLiteral("model_bottom_bar")},
        .make = [] { return std::make_unique<DSModelViewDelegate>(); },
        .registerNibs = DSModelViewDelegate::registerNib,
    };
}

// The Cox options have a nib of their own, registered together with the pane's.
void DSModelViewDelegate::registerNib()
{
    DSModelNib::registerNib();
    DSCoxModelOptionsViewDelegate::registerNib();
}

// Looked up on each call rather than kept, as are the model and the outcome below, so a switch of
// table or model leaves no stale pointer here. The document, the table, the model and the outcome
// may each be missing, and callers must expect null.
DSTable *DSModelViewDelegate::active_table() const
{
    return document() ? document()->active_table() : nullptr;
}

DSRegressionModel *DSModelViewDelegate::active_model() const
{
    DSTable *table = active_table();
    return table ? table->active_model() : nullptr;
}

DSOutcomeVariable *DSModelViewDelegate::active_outcome() const
{
    DSRegressionModel *model = active_model();
    return model ? model->active_outcome() : nullptr;
}

// Tells whether m_ui has been bound: didLoadNib sets m_modelView right after filling m_ui. The
// accessors below answer null until then, so their callers need no test of their own beyond the
// null check.
bool DSModelViewDelegate::hasViews() const
{
    return m_modelView != nullptr;
}

DSSplitter *DSModelViewDelegate::results_splitter() const
{
    return hasViews() ? m_ui.resultsSplitter : nullptr;
}

QWidget *DSModelViewDelegate::results_pane() const
{
    return hasViews() ? m_ui.resultsPane : nullptr;
}

DSResultsTableView *DSModelViewDelegate::results_table() const
{
    return hasViews() ? m_ui.resultsTable : nullptr;
}

DSCoefficientPictureView *DSModelViewDelegate::hypothesis_tester() const
{
    return hasViews() ? m_ui.hypothesisTester : nullptr;
}

DSResidualPictureView *DSModelViewDelegate::residual_scatterplot() const
{
    return hasViews() ? m_ui.residualScatterplot : nullptr;
}

// Finds a menu by the name didLoadNib stored it under. A name that was not stored gives null, so a
// misspelt one makes its caller do nothing rather than fail.
DSRegressionMenuDelegate *DSModelViewDelegate::menuDelegate(const char *buttonName) const
{
    for (const auto &[name, delegate] : m_menus)
        if (name == QLatin1String(buttonName))
            return delegate;
    return nullptr;
}

// Joins the views to their helpers. The order matters: m_ui and m_modelView come first because the
// accessors answer null without them, the menus and outlines need the bound buttons and
// containers, and the base class is told last, when the pane is complete.
void DSModelViewDelegate::didLoadNib()
{
    m_ui = DSModelNib::bind(top_level_objects());
    m_modelView = m_ui.modelView;
    // The window's model pane starts hidden; the document shows it with
    // the model side.
    if (DSDocumentContext *window = document())
        if (QWidget *pane = window->outlets().modelPane)
            pane->hide();
    // The search covers the whole subtree, so nested splitters get rules as well, one object for
    // each splitter.
    for (DSSplitter *splitter : m_modelView->findChildren<DSSplitter *>()) {
        auto *rules = new DSModelSplitViewDelegate(splitter);
        rules->setModel_delegate(this);
        splitter->setSplitDelegate(rules);
    }
    // The predictions start closed; refreshView opens them when the table's flag asks for it.
    moveResultsDivider(0);
    // The splitter signals a user's drag but not a setSizes call, so hideResultsPane has to store
    // the height itself. The connection is kept for unregisterObservers to end.
    m_splitterObserver = QObject::connect(m_ui.resultsSplitter, &QSplitter::splitterMoved, this, [this] {
        // A collapsed pane has no height to come back to.
        if (!resultsPaneCollapsed())
            m_lastResultsPaneHeight = m_ui.resultsSplitter->sizes().value(1);
    });
    // The height of the first opening, as long as no drag or closing has stored another.
    m_lastResultsPaneHeight = 100;
    m_ui.hypothesisTester->setOwner(this);
    (new DSPictureMenuDelegate(document(), m_ui.hypothesisTester))
        ->installMenu(QStringLiteral("export_hypothesis_image_menu"));
    m_ui.residualScatterplot->setOwner(this);
    (new DSPictureMenuDelegate(document(), m_ui.residualScatterplot))
        ->installMenu(QStringLiteral("export_residuals_image_menu"));
    DSResultsTableView *table = m_ui.resultsTable;
    table->setModel_delegate(this);
    // This has to come before the connection below: an item view has no selection model until it
    // is given a model, and setting another model replaces the selection model, which would leave
    // an earlier connection on the old one.
    m_results->setTable(table);
    QObject::connect(table->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this, table] {
        // The results delegate hears of a row only when exactly one is selected. Row 2 alone is
        // passed as 2; rows 2 and 5 together, or none, are passed as -1.
        const QModelIndexList rows = table->selectionModel()->selectedRows();
        m_results->selectionDidChange(rows.size() == 1 ? rows.first().row() : -1);
    });
    // The name stored with the delegate is the key that menuDelegate and updateMenus search for,
    // so it must match the strings used there letter for letter.
    const auto menu = [this](DSRegressionMenuDelegate *delegate, DSPopUpButton *button, const char *name) {
        delegate->setModel_delegate(this);
        delegate->attachToButton(button);
        m_menus.emplace_back(QString::fromLatin1(name), delegate);
    };
    menu(new DSRegressionFixedEffectsMenuDelegate(this), m_ui.fixedEffectsButton, "fixed_effects_button");
    menu(new DSRegressionPlotAgainstMenuDelegate(this), m_ui.plotAgainstColumnButton, "plot_against_column_button");
    menu(new DSRegressionWeightByMenuDelegate(this), m_ui.weightByButton, "weight_by_button");
    menu(new DSRegressionCountExposureMenuDelegate(this), m_ui.exposureButton, "exposure_button");
    menu(new DSRegressionOddsRatioMenuDelegate(this), m_ui.oddsRatioButton, "odds_ratio_button");
    // The pane is passed twice because it plays two parts: the owner of the outlines' data sources
    // and the host the outlines call back.
    m_outlines = std::make_unique<DSModelOutlines>(this, this, m_ui.outcomeOutlineContainer,
                                                   m_ui.explanatoryOutlineContainer);
    m_cox->setOwner(this);
    m_cox->awakeFromNib();
    connectControls();
    DSStatDocumentViewDelegate::didLoadNib();
}

// Connects the controls to the pane's methods, once, when the views are loaded. The pane is the
// context object of these connections, so they end when it is destroyed. The signals used here
// come from a user's action, not from setChecked or a selection made in code, so a refresh that
// writes the model's state into the controls does not come back as a change.
void DSModelViewDelegate::connectControls()
{
    // The action's type is left open because the handlers take a QAbstractButton, a QWidget or a
    // QObject; the captured button converts to each of them.
    const auto click = [this](QAbstractButton *control, auto action) {
        QObject::connect(control, &QAbstractButton::clicked, this, [this, control, action] { (this->*action)(control); });
    };
    click(m_ui.robustCheckbox, &DSModelViewDelegate::toggleRobustStandardErrors);
    click(m_ui.clusteredCheckbox, &DSModelViewDelegate::toggleClusteredStandardErrors);
    click(m_ui.fixedEffectsCheckbox, &DSModelViewDelegate::toggleFixedEffects);
    click(m_ui.weightByCheckbox, &DSModelViewDelegate::toggleApplyWeights);
    click(m_ui.coxModelConfigureButton, &DSModelViewDelegate::showCoxModelOptions);
    click(m_ui.resultsDrawerButton, &DSModelViewDelegate::showHideResults);
    click(m_ui.residualGraphLinearScatterplotButton, &DSModelViewDelegate::setResidualGraphLinearType);
    click(m_ui.residualGraphLinearDistributionButton, &DSModelViewDelegate::setResidualGraphLinearType);
    // The three buttons share one handler, which tells them apart by their tag property.
    for (QAbstractButton *control : std::initializer_list<QAbstractButton *>{m_ui.residualGraphBinaryResidualsButton,
                                                                           m_ui.residualGraphBinaryRocCurveButton,
                                                                           m_ui.residualGraphBinaryTestFitButton})
        QObject::connect(control, &QAbstractButton::clicked, this, [this, control] { setResidualGraphBinaryType(control); });
    QAbstractButton *add = m_ui.addToModelButton;
    // The cast relies on didLoadNib having stored a plot-against delegate under this name; storing
    // another class there would make it invalid.
    QObject::connect(add, &QAbstractButton::clicked, this, [this, add] {
        if (auto *plot = static_cast<DSRegressionPlotAgainstMenuDelegate *>(menuDelegate("plot_against_column_button")))
            plot->createExplanatoryVariable(add);
    });
    QAbstractButton *newPrediction = m_ui.predictionAddButton;
    QObject::connect(newPrediction, &QAbstractButton::clicked, this,
                     [this, newPrediction] { m_results->duplicateSelectedItem(newPrediction); });
    // Deleting goes through the table view, while the add button above goes straight to the
    // results delegate.
    QObject::connect(m_ui.predictionDeleteButton, &QAbstractButton::clicked, this, [this] {
        if (DSResultsTableView *table = results_table())
            table->deleteActivePrediction();
    });
    // The pop-up itself is handed to the action, which reads the chosen tag from it. That lets the
    // two cardinal pop-ups share one method.
    const auto popUp = [this](DSPopUpButton *control, void (DSModelViewDelegate::*action)(DSPopUpButton *)) {
        QObject::connect(control, &QComboBox::activated, this, [this, control, action] { (this->*action)(control); });
    };
    popUp(m_ui.cardinalNontimeModelButton, &DSModelViewDelegate::selectCardinalModel);
    popUp(m_ui.cardinalTimeModelButton, &DSModelViewDelegate::selectCardinalModel);
    popUp(m_ui.vectorNullHypothesisButton, &DSModelViewDelegate::selectVectorNullHypothesis);
    // The id of the clicked cell is passed on as the code to store, and selectCell later looks the
    // cell up by the same number. The ids in the groups and the codes in the model must therefore
    // agree.
    const auto cells = [this](QButtonGroup *group, void (DSModelViewDelegate::*action)(int)) {
        QObject::connect(group, &QButtonGroup::idClicked, this, [this, action](int tag) { (this->*action)(tag); });
    };
    cells(m_ui.binaryModelMatrix, &DSModelViewDelegate::selectBinaryModel);
    cells(m_ui.categoryModelMatrix, &DSModelViewDelegate::selectCategoryModel);
    cells(m_ui.scalarNullHypothesisMatrix, &DSModelViewDelegate::selectScalarNullHypothesis);
}

// Ends the splitter's connection alone; those made in connectControls last until the pane or the
// control is destroyed.
void DSModelViewDelegate::unregisterObservers()
{
    QObject::disconnect(m_splitterObserver);
}

// Takes apart what didLoadNib joined, before the base class does its own part. Resetting
// m_outlines detaches the two outline views from their data sources, and from then on the outline
// accessors answer null or an empty list.
void DSModelViewDelegate::teardown()
{
    if (m_cox) {
        m_cox->teardown();
        m_cox->setOwner(nullptr);
    }
    if (DSResultsTableView *table = results_table())
        table->setModel(nullptr);
    m_outlines.reset();
    DSStatDocumentViewDelegate::teardown();
}

// Checks the cell whose id is the tag; a tag without a cell leaves the group with none checked. In
// a group with ids 1 and 2 where 2 is checked, tag 0 finds no cell and unchecks 2.
void DSModelViewDelegate::selectCell(QButtonGroup *group, qint64 tag)
{
    // Radio cells of one group: unchecking the checked one needs the group
    // to let go of exclusivity for a moment.
    QAbstractButton *cell = group->button(int(tag));
    if (cell) {
        cell->setChecked(true);
    } else if (QAbstractButton *checked = group->checkedButton()) {
        group->setExclusive(false);
        checked->setChecked(false);
        group->setExclusive(true);
    }
}

// Brings the named pop-ups in line with the active model without their being opened, by running
// the update of each against its own button. Names without a delegate are passed over.
void DSModelViewDelegate::updateMenus(std::initializer_list<const char *> buttonNames) const
{
    for (const char *name : buttonNames)
        if (DSRegressionMenuDelegate *delegate = menuDelegate(name))
            delegate->menuNeedsUpdate(delegate->button());
}

// The full refresh, in which the pane follows the active table. A control changed by code during
// it does not start another one, but the guard covers this method alone: the partial refreshes can
// still be called from within it.
void DSModelViewDelegate::refreshView(QObject *sender)
{
    if (m_isRefreshing)
        return;
    // The flag goes back to false when the method is left, whichever way that happens.
    const QScopedValueRollback<bool> refreshing(m_isRefreshing, true);
    // The tutorial tours the model pane in steps 33 to 39: its first sight
    // (Build Model at step 32) starts the tour, and so does a return to it.
    if (DSTutorialDelegate *tutorial = DSTutorialDelegate::tutorialOf(document());
        tutorial && (tutorial->current_step() < 33 || tutorial->current_step() > 39))
        tutorial->skipAheadToStep(33);
    // No table counts as predictions not shown, so the results pane closes.
    DSTable *table = active_table();
    const bool results = table && table->show_results;
    if (hasViews())
        m_ui.resultsDrawerButton->setChecked(results);
    // The table's flag says whether its predictions show; a table chosen
    // with another flag brings its own state.
    if (results && resultsPaneCollapsed())
        showResultsPane();
    else if (!results && !resultsPaneCollapsed())
        hideResultsPane();
    refreshExplanatoryView(sender);
    refreshOutcomeView(sender);
    refreshResults(sender);
    // The estimation command belongs to the window and not to the pane, so the host is asked to
    // update it; without a host this step is left out.
    DSDocumentContext *window = document();
    if (window && window->host())
        window->host()->refreshEstimationCommandForDocument(window->statDocument());
}

// Settles the active category, reloads the outline, then shows the options that fit the outcome's
// kind. Without an outcome the kind is None: the model option views are hidden and the matrices
// get tag 0.
void DSModelViewDelegate::refreshOutcomeView(QObject *)
{
    DSRegressionModel *model = active_model();
    DSOutcomeVariable *outcome = model ? model->active_outcome() : nullptr;
    // The category is fetched again by its index, since the one held may no longer be the one the
    // outcome has at that place. With 3 categories, index 1 gives the category now at 1, while
    // index 3 is past the end and clears the active category.
    if (outcome)
        if (const DSOutcomeVariable::CategoryRef &category = outcome->active_category())
            outcome->setActive_category(category->index() < outcome->category_count()
                                            ? outcome->categoryAtIndex(category->index())
                                            : nullptr);
    // The outline selects the active category as just settled.
    if (m_outlines)
        m_outlines->reloadOutcomes();
    if (!hasViews())
        return;
    const OutcomeKind kind = kindOf(outcome);
    // Numeric implies that there is an outcome, because kindOf answers None for null. The calls on
    // the outcome behind this flag rely on that, so the flag has to stay first in each condition.
    const bool numeric = kind == OutcomeKind::Numeric;
    const bool time = numeric && outcome->hasTimeValues();
    m_ui.cardinalModelOptionsView->setVisible(numeric);
    // A numeric outcome shows one of the two model pop-ups, the time one or the other, and both
    // write the same stored model.
    m_ui.cardinalTimeModelOptionsView->setVisible(time);
    m_ui.cardinalNontimeModelOptionsView->setVisible(numeric && !time);
    m_ui.binaryModelOptionsView->setVisible(kind == OutcomeKind::Binary);
    m_ui.categoryModelOptionsView->setVisible(kind == OutcomeKind::Categories);
    m_ui.weightOptionsView->setVisible(numeric && outcome->hasOptionalWeights());
    m_ui.exposureOptionsView->setVisible(numeric && outcome->hasOptionalExposure());
    m_ui.censoringOptionsView->setVisible(numeric && outcome->hasOptionalCensoring());
    selectCell(m_ui.binaryModelMatrix, outcome ? outcome->binary_model() : 0);
    selectCell(m_ui.categoryModelMatrix, outcome ? outcome->category_model() : 0);
    for (DSPopUpButton *popUp : {m_ui.cardinalNontimeModelButton, m_ui.cardinalTimeModelButton})
        popUp->selectItemWithTag(outcome ? outcome->cardinal_model() : 0);

    m_ui.residualScatterplot->update();
    m_ui.residualGraphLinearOptionsView->setVisible(false);
    const bool binary = kind == OutcomeKind::Binary;
    const qint64 binaryType = residualBinaryKind(model);
    // Kind 12 on a binary outcome checks the ROC button and shows its options in place of the
    // residual ones; kind 13 hides both option views. An outcome that is not binary keeps the
    // residual options whatever code is stored.
    m_ui.residualGraphBinaryResidualsButton->setChecked(binary && binaryType == 1);
    m_ui.residualGraphBinaryRocCurveButton->setChecked(binary && binaryType == 12);
    m_ui.residualGraphBinaryTestFitButton->setChecked(binary && binaryType == 13);
    m_ui.residualGraphRocCurveOptionsView->setVisible(binary && binaryType == 12);
    m_ui.residualGraphResidualOptionsView->setVisible(!binary || binaryType == 1);
    m_ui.residualGraphBinaryOptionsView->setVisible(binary);

    // Set only for an outcome that can have weights; otherwise the row is hidden and keeps its
    // former state. The column pop-up can be used only while weights are applied.
    if (numeric && outcome->hasOptionalWeights()) {
        m_ui.weightByCheckbox->setChecked(outcome->apply_weights());
        m_ui.weightByButton->setEnabled(outcome->apply_weights());
    }
    // The button stays checked as long as its popover is open, and popover() may be null.
    if (numeric && outcome->hasOptionalCensoring())
        m_ui.coxModelConfigureButton->setChecked(m_cox->popover() && m_cox->popover()->isVisible());
    // The odds ratio menu is missing here because refreshExplanatoryView updates it.
    updateMenus({"plot_against_column_button", "weight_by_button", "fixed_effects_button", "exposure_button"});
    // The tutorial's tour rests what its step does not talk about: the
    // outcome's options at steps 35 to 37, the residual options at 34, 36
    // and 37 (no tutorial: step 0).
    const qint64 step = pictureTutorialStep();
    const bool outcomeRests = step >= 35 && step <= 37;
    const bool residualsRest = step == 34 || step == 36 || step == 37;
    for (QWidget *options : {m_ui.cardinalModelOptionsView, m_ui.binaryModelOptionsView, m_ui.categoryModelOptionsView})
        options->setEnabled(!outcomeRests);
    if (DSOutcomeOutlineView *outline = outcome_table())
        outline->setEnabled(!outcomeRests);
    // The tour and the model must both allow it: at step 34 the button is off even for a column
    // that could be added, and at step 0 the model alone decides.
    m_ui.addToModelButton->setEnabled(!residualsRest && addToModelEnabled(model));
    m_ui.residualScatterplotOptionsView->setEnabled(!residualsRest && model != nullptr);
}

// Tells whether the column plotted against can be added as an explanatory variable. It must exist,
// the scatterplot type must be 0, and the column must be neither the outcome's own nor that of a
// variable already included.
bool DSModelViewDelegate::addToModelEnabled(DSRegressionModel *model) const
{
    DSColumn *against = model ? model->plot_against_column() : nullptr;
    if (!against || model->residual_scatterplot_type() != 0)
        return false;
    DSOutcomeVariable *outcome = model->active_outcome();
    if (outcome && outcome->column() == against)
        return false;
    const DSExplanatoryColumnVariable *variable = DSRegressionPlotAgainstMenuDelegate::variableForColumn(model, against);
    // A column whose variable exists but is not included can still be added, just like one without
    // a variable.
    return !variable || !variable->is_included();
}

// Reloads the outline and sets the explanatory options from the model, then goes on to the
// coefficient view, which depends on the active explanatory variable. Callers therefore need not
// refresh that view themselves.
void DSModelViewDelegate::refreshExplanatoryView(QObject *sender)
{
    if (m_outlines)
        m_outlines->reloadExplanatory();
    if (!hasViews())
        return;
    DSRegressionModel *model = active_model();
    DSOutcomeVariable *outcome = model ? model->active_outcome() : nullptr;
    m_ui.robustCheckbox->setEnabled(model != nullptr);
    m_ui.fixedEffectsCheckbox->setEnabled(model != nullptr);
    m_ui.fixedEffectsButton->setEnabled(model && model->fixed_effects());
    // Clustering needs robust errors and hasFixedEffects(), which is a different question from the
    // fixed_effects() flag that enables the pop-up above. With robust errors off the box is
    // disabled, yet it still shows the stored flag, set below.
    m_ui.clusteredCheckbox->setEnabled(model && model->robust_standard_errors() && model->hasFixedEffects());
    m_ui.oddsRatioOptionsView->setVisible(outcome && outcome->hasOptionalOddsRatios());
    updateMenus({"odds_ratio_button"});
    m_ui.clusteredCheckbox->setChecked(model && model->clustered_standard_errors());
    m_ui.fixedEffectsCheckbox->setChecked(model && model->fixed_effects());
    m_ui.robustCheckbox->setChecked(model && model->robust_standard_errors());
    // The tutorial rests the explanatory outline and options at steps 34,
    // 35 and 37.
    const qint64 step = pictureTutorialStep();
    const bool explanatoryRests = step == 34 || step == 35 || step == 37;
    m_ui.explanatoryOptionsView->setEnabled(!explanatoryRests);
    if (DSExplanatoryOutlineView *outline = explanatory_table())
        outline->setEnabled(!explanatoryRests);
    refreshCoefficientView(sender);
}

// Redraws the coefficient picture and offers the null hypotheses that fit what is active.
void DSModelViewDelegate::refreshCoefficientView(QObject *)
{
    if (!hasViews())
        return;
    m_ui.hypothesisTester->refreshView();
    DSRegressionModel *model = active_model();
    DSOutcomeVariable *outcome = model ? model->active_outcome() : nullptr;
    DSExplanatoryVariable *variable = model ? model->active_explanatory_variable() : nullptr;
    // The scalar choices are stored with the active variable, the vector choices with the whole
    // model. An active coefficient set of -1, or no active variable or outcome, brings up the
    // vector pop-up, which shows tag 0 when there is no model.
    const bool scalar = variable && outcome && outcome->active_coefficient_set() != -1;
    m_ui.scalarNullHypothesisView->setVisible(scalar);
    m_ui.vectorNullHypothesisView->setVisible(!scalar);
    if (scalar)
        selectCell(m_ui.scalarNullHypothesisMatrix, variable->null_hypothesis());
    else
        m_ui.vectorNullHypothesisButton->selectItemWithTag(model ? model->null_hypothesis() : 0);
    // The tutorial rests the hypothesis tester's options at steps 34 to 36.
    const qint64 step = pictureTutorialStep();
    m_ui.hypothesisTesterOptionsView->setEnabled(!(step >= 34 && step <= 36) && model != nullptr);
}

// Repaints narrow strips instead of the whole picture. update() only schedules the painting, so
// the strips of several indexes can be drawn in one pass.
void DSModelViewDelegate::refreshScatterplotForEstimateIndexes(const QList<qint64> &indexes)
{
    DSResidualPictureView *picture = residual_scatterplot();
    if (!picture)
        return;
    for (qint64 i : indexes) {
        // The index itself is the horizontal position in the picture's own coordinates, and only
        // the x of the result is used. A centre at 150 gives a strip 40 wide that starts at 130.
        const DSPoint centre = picture->transformPoint(DSPoint{double(i), 0});
        // The view's y axis points down; the strip spans the full height.
        picture->update(QRect(int(centre.x - 20), 0, 40, picture->height()));
    }
}

// Empty before didLoadNib has built the outlines and again after teardown has dropped them. The
// next three accessors follow the same rule, with null in place of a view.
QList<DSOutcomeVariable *> DSModelViewDelegate::selectedOutcomeVariables() const
{
    return m_outlines ? m_outlines->selectedOutcomeVariables() : QList<DSOutcomeVariable *>{};
}

QList<DSExplanatoryVariable *> DSModelViewDelegate::selectedExplanatoryVariables() const
{
    return m_outlines ? m_outlines->selectedExplanatoryVariables() : QList<DSExplanatoryVariable *>{};
}

DSOutcomeOutlineView *DSModelViewDelegate::outcome_table() const
{
    return m_outlines ? m_outlines->outcome_table() : nullptr;
}

DSExplanatoryOutlineView *DSModelViewDelegate::explanatory_table() const
{
    return m_outlines ? m_outlines->explanatory_table() : nullptr;
}

// Answers from the model's active variable and not from the outline's selection, so the list holds
// one item at most. An active estimate takes precedence over its variable, and the item has just
// one of its two pointers set.
QList<DSExplanatoryOutlineItem> DSModelViewDelegate::selectedExplanatoryItems() const
{
    DSRegressionModel *model = active_model();
    DSExplanatoryVariable *variable = model ? model->active_explanatory_variable() : nullptr;
    if (!variable)
        return {};
    if (const DSExplanatoryVariable::EstimateRef &estimate = variable->active_estimate())
        return {DSExplanatoryOutlineItem{nullptr, estimate.get()}};
    return {DSExplanatoryOutlineItem{variable, nullptr}};
}

// The results pane is the splitter's second part. value(1) gives 0 when there is no such part, so
// a missing pane counts as collapsed, and so does a missing splitter.
bool DSModelViewDelegate::resultsPaneCollapsed() const
{
    DSSplitter *splitter = results_splitter();
    return !splitter || splitter->sizes().value(1) <= 0;
}

// Gives the results pane the height asked for and the part above it the rest, so that the total
// stays the same. Sizes of 300 and 100 with a height of 150 become 250 and 150; a height of 500 is
// cut to the total of 400.
void DSModelViewDelegate::moveResultsDivider(int paneHeight)
{
    DSSplitter *splitter = results_splitter();
    if (!splitter)
        return;
    int total = 0;
    for (int size : splitter->sizes())
        total += size;
    // The sizes can add up to 0 while the splitter has not been laid out, and the pane's height
    // would then be cut to 0; the widget's own height stands in.
    if (total <= 0)
        total = splitter->height();
    const int pane = std::min(paneHeight, total);
    splitter->setSizes({total - pane, pane});
}

// Opens the pane at the height it last had: dragged to 180 and then closed, it comes back at 180.
// A pane already open keeps its height.
void DSModelViewDelegate::showResultsPane()
{
    if (resultsPaneCollapsed())
        moveResultsDivider(int(m_lastResultsPaneHeight));
}

void DSModelViewDelegate::hideResultsPane()
{
    // Leaving here keeps the stored height from being overwritten with 0. It also ensures that
    // there is a splitter for the lines below, since a missing one counts as collapsed.
    if (resultsPaneCollapsed())
        return;
    // The height has to be read before the divider moves, because it is gone afterwards.
    m_lastResultsPaneHeight = results_splitter()->sizes().value(1);
    moveResultsDivider(0);
}

void DSModelViewDelegate::showHideResults(QObject *sender)
{
    // The pane's actual state decides, not the table's flag, so a click always changes what the
    // user sees before the flag is set to match.
    const bool show = resultsPaneCollapsed();
    if (show)
        showResultsPane();
    else
        hideResultsPane();
    // Moving the divider in code is no drag: the table's flag follows here.
    if (DSTable *table = active_table())
        table->show_results = show;
    // The flag must be set by now: refreshView opens or closes the pane to match it and would
    // otherwise undo the move. Without an active table it closes a pane just opened.
    refreshView(sender);
}

// The columns are renewed first, so that the refresh works on the new ones.
void DSModelViewDelegate::rebuildResultsTable()
{
    m_results->rebuildColumns();
    refreshResults(nullptr);
}

void DSModelViewDelegate::refreshResults(QObject *)
{
    m_results->refresh();
}

// Without an anchor the popover opens at the configure button.
void DSModelViewDelegate::showCoxModelOptions(QWidget *anchor)
{
    if (!hasViews())
        return;
    m_cox->showPopoverRelativeToView(anchor ? anchor : m_ui.coxModelConfigureButton,
                                     DSStatDocumentPopoverViewDelegate::MaxYEdge);
    // A checkable button flips itself when clicked, so its state is set again here from whether
    // the popover is really open.
    m_ui.coxModelConfigureButton->setChecked(m_cox->popover() && m_cox->popover()->isVisible());
}

void DSModelViewDelegate::openROCCurveHelp(QObject *)
{
    // There is no help book to open the anchor "Ostrel_stats_roc_curves" in;
    // no control offers it.
}

void DSModelViewDelegate::openRobustSEHelp(QObject *)
{
    // There is no help book to open the anchor "Ostrel_stats_robust_se" in;
    // no control offers it.
}

// Serves the time and the other cardinal pop-up alike; the sender tells which one to read.
void DSModelViewDelegate::selectCardinalModel(DSPopUpButton *sender)
{
    DSOutcomeVariable *outcome = active_outcome();
    if (!outcome)
        return;
    outcome->setCardinal_model(sender->selectedTag());
    // The model decides which of the outcome's vectors a fit reads (weights,
    // exposures, censoring): vectors loaded for the former model would
    // otherwise stay in the new one's fit.
    if (DSDocumentContext *window = document())
        window->activeOutcomeNeedsSecondaryBuffersRebuilt(sender);
}

// The cell's id is stored unchanged as the model's code. A regression is then requested, without
// the rebuilding of secondary buffers that selectCardinalModel asks for.
void DSModelViewDelegate::selectBinaryModel(int tag)
{
    if (DSOutcomeVariable *outcome = active_outcome()) {
        outcome->setBinary_model(tag);
        if (DSDocumentContext *window = document())
            window->activeModelNeedsRegression(m_ui.binaryModelMatrix);
    }
}

// Takes the same path as selectBinaryModel, with the categories' own stored code.
void DSModelViewDelegate::selectCategoryModel(int tag)
{
    if (DSOutcomeVariable *outcome = active_outcome()) {
        outcome->setCategory_model(tag);
        if (DSDocumentContext *window = document())
            window->activeModelNeedsRegression(m_ui.categoryModelMatrix);
    }
}

// Weights are among the vectors loaded for a fit, so the buffers are to be rebuilt and not just
// the regression repeated. The column pop-up is enabled or disabled at the next
// refreshOutcomeView.
void DSModelViewDelegate::toggleApplyWeights(QAbstractButton *box)
{
    DSOutcomeVariable *outcome = active_outcome();
    if (!outcome)
        return;
    outcome->setApply_weights(box->isChecked());
    if (DSDocumentContext *window = document())
        window->activeOutcomeNeedsSecondaryBuffersRebuilt(box);
}

// The common path of the boxes whose change needs nothing but a new regression; the setter is
// passed as a member pointer. The flag is stored even without a document, in which case no
// regression is requested.
void DSModelViewDelegate::setModelFlag(QAbstractButton *box, void (DSRegressionModel::*set)(bool))
{
    DSRegressionModel *model = active_model();
    if (!model)
        return;
    (model->*set)(box->isChecked());
    if (DSDocumentContext *window = document())
        window->activeModelNeedsRegression(box);
}

void DSModelViewDelegate::toggleRobustStandardErrors(QAbstractButton *box)
{
    setModelFlag(box, &DSRegressionModel::setRobust_standard_errors);
}

void DSModelViewDelegate::toggleClusteredStandardErrors(QAbstractButton *box)
{
    setModelFlag(box, &DSRegressionModel::setClustered_standard_errors);
}

// Does not go through setModelFlag because what follows depends on the panel column. With one, the
// panels are rebuilt; without one there is nothing to group by yet, and the refresh merely enables
// the pop-up in which a column can be chosen. Nothing is changed unless both model and document
// exist.
void DSModelViewDelegate::toggleFixedEffects(QAbstractButton *box)
{
    DSRegressionModel *model = active_model();
    DSDocumentContext *window = document();
    if (!model || !window)
        return;
    model->setFixed_effects(box->isChecked());
    if (model->panel_column())
        window->activeModelNeedsPanelsRebuilt(box);
    else
        refreshExplanatoryView(box);
}

// The choice is stored with the active variable and no regression is requested. The refresh
// reloads the outline and ends with the coefficient view, so both follow the new hypothesis.
void DSModelViewDelegate::selectScalarNullHypothesis(int tag)
{
    DSRegressionModel *model = active_model();
    DSExplanatoryVariable *variable = model ? model->active_explanatory_variable() : nullptr;
    if (!variable)
        return;
    variable->setNull_hypothesis(tag);
    refreshExplanatoryView(m_ui.scalarNullHypothesisMatrix);
}

// This choice belongs to the whole model, and the coefficient view alone is refreshed, not the
// outline.
void DSModelViewDelegate::selectVectorNullHypothesis(DSPopUpButton *sender)
{
    if (DSRegressionModel *model = active_model()) {
        model->setNull_hypothesis(sender->selectedTag());
        refreshCoefficientView(sender);
    }
}

void DSModelViewDelegate::setResidualGraphBinaryType(QAbstractButton *sender)
{
    if (DSRegressionModel *model = active_model()) {
        // A button without a tag property would store 0, which residualBinaryKind reads as 1, the
        // residuals. The refresh below then reads the stored kind back to set the buttons and
        // their options.
        model->setResidual_binary_graph_type(sender->property("tag").toLongLong());
        refreshOutcomeView(sender);
    }
}

void DSModelViewDelegate::setResidualGraphLinearType(QObject *sender)
{
    refreshOutcomeView(sender);
}

