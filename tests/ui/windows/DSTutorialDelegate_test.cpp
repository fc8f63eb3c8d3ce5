// The tutorial from the Help menu of a real document window, on the sample
// document the build writes: a scripted run from step 1 to 44 through the
// window's buttons and the document's toolbar, menus, outlines, pivot pane,
// model pane and Predict view, checking at each step that what moves it on
// does, and that the near misses before it do not.
#include "aux_window_test_support.h"
#include "../../pivot/pivot_pane_driver.h"

#include "app/DSAppDelegate.h"
#include "ui/pictures/DSCoefficientPictureView.h"
#include "ui/pictures/DSResidualPictureView.h"
#include "model/DSColumn.h"
#include "model/DSColumnSelection.h"
#include "model/DSColumnSummary.h"
#include "model/DSDataRoot.h"
#include "model/DSTable.h"
#include "model/DSTextColumnCategory.h"
#include "model/DSUserDefaults.h"
#include "ui/pivot/DSPivotSelectViewDelegate.h"
#include "ui/pivot/DSPivotViewDelegate.h"
#include "platform/store/DSManagedObjectContext.h"
#include "regression/DSExplanatoryColumnVariable.h"
#include "regression/DSPrediction.h"
#include "regression/DSPredictionAssumption.h"
#include "regression/DSRegressionModel.h"
#include "ui/panes/DSBottomLineViewDelegate.h"
#include "ui/panes/DSCovariateOutlineDelegate.h"
#include "ui/panes/DSCovariateViewDelegate.h"
#include "ui/panes/DSExplanatoryOutlineView.h"
#include "ui/panes/DSModelViewDelegate.h"
#include "ui/panes/DSOutcomeOutlineView.h"
#include "ui/panes/DSPredictorViewDelegate.h"
#include "ui/panes/DSStatsOutlineDelegate.h"
#include "ui/panes/DSSummaryViewDelegate.h"
#include "ui/window/DSStatDocumentWindow.h"
#include "ui/windows/DSTutorialDelegate.h"
#include "ui/windows/ds_tutorial_steps.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QSet>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QFileDialog>

#include <cmath>
#include <iostream>

namespace {

// Works with two document windows: opener, whose Help menu starts the tutorial, and sample, the
// document the tutorial opens. The helpers that act on a document use sample, so begin() has to
// run before them. The step helpers next(), gate() and stays() first check that the tutorial shows
// the expected step, then act, then check where it stands.
class TutorialTest : public AuxWindowTest
{
protected:
    void SetUp() override
    {
        AuxWindowTest::SetUp();
        opener = openDocument();
        ASSERT_TRUE(opener);
        tutorial = app->tutorial_delegate();
        ASSERT_TRUE(tutorial && tutorial->tutorial_window());
    }

    // Can be called more than once in a test: each call starts a new run from opener's Help menu
    // and points sample at the newly opened document.
    void begin()
    {
        choose(opener, QStringLiteral("&Help"), QStringLiteral("Ostrel Tutorial"));
        DSDocumentContext *opened = tutorial->document();
        ASSERT_TRUE(opened) << "the sample document opened";
        // The test drives the whole window the sample opened in.
        sample = qobject_cast<DSStatDocumentWindow *>(opened->statDocument());
        ASSERT_TRUE(sample);
        ASSERT_TRUE(sample->document_window()->isVisible());
        // A fixed size gives the panes the same room in each run, which matters to the helpers
        // that click at positions worked out from the layout.
        sample->document_window()->resize(1100, 700);
    }

    qint64 step() const { return tutorial->current_step(); }
    // Null when there is no table or no active column. The step texts are built with this name, so
    // what the tutorial is expected to say can change with the selection.
    QString activeName() const
    {
        DSColumn *active = sample->active_table() ? sample->active_table()->active_column() : nullptr;
        return active ? active->name() : QString();
    }
    // The window shows the step as the step table gives it.
    void expectShown(qint64 n)
    {
        // Comes first and is fatal: comparing titles and texts for the wrong step would only bury
        // the real mismatch.
        ASSERT_EQ(step(), n);
        QWidget *window = tutorial->tutorial_window();
        // The titles count 43 steps, so step 12 reads "Step 12/43"; step 44 is a closing page with
        // a title of its own.
        EXPECT_EQ(window->windowTitle(), n == 44 ? QStringLiteral("Thanks for all the fish!")
                                                 : QStringLiteral("Ostrel Tutorial, Step %1/43").arg(n));
        EXPECT_EQ(tutorial->outlets().textField->text(), ds_tutorial_text(n, activeName())) << n;
        // A null text means the step has no button and waits for an action in the document. The
        // button must then be hidden, and its leftover text isn't compared.
        const QString button = ds_tutorial_button(n, activeName());
        EXPECT_EQ(tutorial->outlets().nextButton->isVisibleTo(window), !button.isNull()) << n;
        if (!button.isNull()) {
            EXPECT_EQ(tutorial->outlets().nextButton->text(), button) << n;
        }
        // Step 43 alone offers the choice between exploring and importing.
        EXPECT_EQ(tutorial->outlets().exploreButton->isVisibleTo(window), n == 43) << n;
        EXPECT_EQ(tutorial->outlets().importButton->isVisibleTo(window), n == 43) << n;
    }
    // The button moves the step on by one.
    void next(qint64 from)
    {
        expectShown(from);
        ASSERT_TRUE(tutorial->outlets().nextButton->isVisible()) << from;
        tutorial->outlets().nextButton->click();
        ASSERT_EQ(step(), from + 1);
        log(from, "the window's button", "met");
    }
    // A user action in the sample's window moves the step on to `to`.
    void gate(qint64 from, qint64 to, const char *what, const std::function<void()> &act)
    {
        // Establishes the starting step, so the move checked below can be put down to act() alone.
        expectShown(from);
        EXPECT_FALSE(tutorial->outlets().nextButton->isVisibleTo(tutorial->tutorial_window())) << "step " << from << " waits";
        act();
        // Read straight after act() without processing events, so the tutorial has to move on
        // within the action itself, not in a queued call.
        ASSERT_EQ(step(), to) << what;
        log(from, what, "met");
    }
    // A near miss in the sample's window leaves the step where it is.
    void stays(qint64 at, const char *what, const std::function<void()> &act)
    {
        expectShown(at);
        act();
        // Only the step is compared, not the document: what the near miss did, such as adding a
        // sum, stays in place for the steps after it.
        ASSERT_EQ(step(), at) << what;
        log(at, what, "not met: stays");
    }
    // std::endl flushes each line, so the log still shows the last step reached if the run ends
    // abruptly.
    static void log(qint64 step, const char *gate, const char *state)
    {
        std::cout << "step " << step << " | " << gate << " | " << state << std::endl;
    }

    // Matches the start of the object name, and the first match in toolbar order wins. A base that
    // begins more than one name would pick whichever comes first. Returns null when nothing
    // matches.
    QAction *toolbarItem(const char *base) const
    {
        for (QAction *action : sample->installedToolbar()->actions())
            if (action->objectName().startsWith(QLatin1String(base)))
                return action;
        return nullptr;
    }
    // Looked up on each call and not kept, because begin() can replace sample within a test.
    DSSummaryViewDelegate *summary() const { return sample->paneOf<DSSummaryViewDelegate>(); }
    DSColumn *columnNamed(const char *name) const
    {
        for (DSColumn *each : sample->active_table()->columns())
            if (each->name() == QLatin1String(name))
                return each;
        return nullptr;
    }
    void selectColumn(const char *name)
    {
        DSColumn *column = columnNamed(name);
        ASSERT_TRUE(column) << name;
        // ClearAndSelect drops the previous row, so exactly one column is selected, as after a
        // plain click on the row.
        summary()->stats_table()->selectionModel()->select(summary()->stats_outline_delegate()->itemOfColumn(column),
                                                           QItemSelectionModel::ClearAndSelect |
                                                               QItemSelectionModel::Rows);
    }
    // The bottom line's controls rest at steps 20 and 21.
    bool bottomLineResting() const
    {
        // The disabled info button stands for the whole group of controls. A missing button counts
        // as not resting.
        QWidget *info = summary()->the_bottom_line_delegate()->outlets().theBottomLineInfoButton;
        return info && !info->isEnabled();
    }
    // Clicks the cell of the column's row in the covariate outline.
    void clickCovariate(const char *name, const char *identifier)
    {
        DSCovariateViewDelegate *pane = summary()->covariate_delegate();
        QTreeView *outline = pane->covariates_table();
        DSCovariateOutlineDelegate *model = pane->outline_delegate();
        DSColumn *column = columnNamed(name);
        // Both are needed before the index can be built: the column gives the row, and the
        // identifier gives the section within it.
        ASSERT_TRUE(column && outline);
        const QModelIndex cell =
            model->itemOfColumn(column).siblingAtColumn(model->sectionOfIdentifier(QString::fromLatin1(identifier)));
        // Scrolls first so that the row lies inside the viewport; the rectangle read next is in
        // viewport coordinates, and a click outside the visible part would miss the cell.
        outline->scrollTo(cell);
        const QRect place = outline->visualRect(cell);
        // visualRect() is empty for an index the view doesn't show, and the centre of an empty
        // rectangle is no place to click.
        ASSERT_FALSE(place.isEmpty()) << name;
        QTest::mouseClick(outline->viewport(), Qt::LeftButton, {}, place.center());
    }
    QStringList covariateNames() const
    {
        QStringList names;
        for (DSColumn *column : sample->active_table()->covariate_selection()->columns())
            names << column->name();
        return names;
    }
    // Reads the state of the summary's options from one of them, the show-missing button; a null
    // button counts as not resting.
    bool optionsResting() const
    {
        QWidget *options = summary()->outlets().showMissingButton;
        return options && !options->isEnabled();
    }

    DSPivotViewDelegate *pivot() const { return sample->paneOf<DSPivotViewDelegate>(); }
    QAbstractButton *pivotAdd() const { return pivot()->outlets().pivotFunctionAddButton; }
    // Selects the column in the pivot's column list, the function (tag) in
    // its pop-up, then presses Add when it is enabled.
    void addAggregation(const char *name, qint64 tag)
    {
        // The order matters: whether Add is enabled depends on the chosen function, so column and
        // function are set before the assertion. Tag 1 is the sum and tag 0 the mean.
        ds_pivot_select_search_columns(pivot(), {columnNamed(name)});
        ds_pivot_choose_function(pivot(), tag);
        ASSERT_TRUE(pivotAdd()->isEnabled()) << name << " " << tag;
        QTest::mouseClick(pivotAdd(), Qt::LeftButton);
    }
    // Slots count from 0, while the tutorial's wording counts from 1: slot 0 is "pivot column 1".
    QCheckBox *pivotCheckbox(qint64 slot) const
    {
        return pivot()->pivot_select_delegates().at(size_t(slot))->pivot_checkbox();
    }
    void clickPivotCheckbox(qint64 slot)
    {
        QCheckBox *box = pivotCheckbox(slot);
        // Clicks near the left edge at half height, where the check mark sits. The centre of a
        // wide check box can lie beyond its label, where QCheckBox ignores the click.
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
    }

    DSPredictorViewDelegate *predictor() const
    {
        return sample->paneOf<DSPredictorViewDelegate>();
    }
    // The Predict view's pop-up of the explanatory variable on the column.
    QComboBox *valuePopUp(const char *name) const
    {
        // Two lookups in a row: the column name leads to the model's variable, and the variable's
        // index leads to the control whose "tag" property holds the same number. Returns null when
        // no variable matches, no control has the tag, or the control isn't a combo box.
        DSRegressionModel *model = sample->active_table()->active_model();
        for (DSExplanatoryVariable *variable : model->sortedIncludedExplanatoryVariables())
            if (auto *input = dynamic_cast<DSExplanatoryColumnVariable *>(variable);
                input && input->column() && input->column()->name() == QLatin1String(name))
                for (QWidget *control : predictor()->predictor_value_controls())
                    if (control->property("tag").toLongLong() == variable->index())
                        return qobject_cast<QComboBox *>(control);
        return nullptr;
    }
    // Chooses the category in the variable's pop-up, as a user picks it.
    void assume(const char *name, const char *category)
    {
        QComboBox *popUp = valuePopUp(name);
        ASSERT_TRUE(popUp) << name;
        const int i = popUp->findText(QString::fromLatin1(category));
        ASSERT_GE(i, 0) << category;
        // setCurrentIndex() doesn't emit activated(), which QComboBox keeps for choices made by
        // the user, so the signal is sent by hand afterwards, when the new index is already in
        // place.
        popUp->setCurrentIndex(i);
        Q_EMIT popUp->activated(i);
    }
    // Three things have to agree: the table's own flag, an existing pane and a view that is really
    // on screen.
    bool modelPaneShows() const
    {
        auto *pane = sample->paneOf<DSModelViewDelegate>();
        return sample->active_table()->showModel() && pane && pane->model_view()->isVisible();
    }

    DSStatDocumentWindow *opener = nullptr;
    // Null until begin() runs, and replaced by each further call.
    DSStatDocumentWindow *sample = nullptr;
    DSTutorialDelegate *tutorial = nullptr;
};

TEST_F(TutorialTest, TheSampleDocumentIsTheFishOfThreeFishermen)
{
    begin();
    EXPECT_TRUE(sample->isReadOnly());
    DSTable *fish = sample->active_table();
    ASSERT_TRUE(fish);
    QStringList names;
    // Uses the sorted columns because the order of the names is compared too, not just which ones
    // are there.
    for (DSColumn *column : fish->sortedColumns())
        names << column->name();
    EXPECT_EQ(names, (QStringList{"fisherman", "species", "material", "weight", "length"}));
    EXPECT_GT(fish->num_records(), 30);
    EXPECT_TRUE(fish->showTable() && fish->showRecords()) << "the run starts on the raw data";
    EXPECT_EQ(fish->integerForKey(QStringLiteral("pivot_input_count")), 2) << "the pivot steps use two pivot columns";
    const struct
    {
        const char *column;
        QStringList values;
    } categories[] = {{"fisherman", {"Blynken", "Nod", "Wynken"}},
                      {"species", {"Cod", "Herring", "Trout"}},
                      {"material", {"Gold", "Silver", "Twine"}}};
    for (const auto &c : categories) {
        DSColumn *column = nullptr;
        for (DSColumn *each : fish->columns())
            if (each->name() == QLatin1String(c.column))
                column = each;
        ASSERT_TRUE(column);
        const auto summary = column->summaryForMask(nullptr, 0, NAN);
        ASSERT_TRUE(summary);
        QStringList values;
        // Text categories only: any other kind fails the cast and is left out. The order counts as
        // well, since the scripted run later expects Nod, Herring and Silver to stand second in
        // their pop-ups.
        for (const auto &category : summary->nonempty_categories())
            if (auto *text = dynamic_cast<DSTextColumnCategory *>(category.get()))
                values << text->value();
        EXPECT_EQ(values, c.values) << c.column;
    }
    // Starting the tutorial from opener's menu doesn't make opener part of it.
    EXPECT_FALSE(app->tutorialRunsOn(opener)) << "only the sample runs the tutorial";
    EXPECT_TRUE(app->tutorialRunsOn(sample));
}

// One continuous run: the columns, sums, covariates and model made at one step are the starting
// point of the later ones, so a step can't be moved or left out on its own.
TEST_F(TutorialTest, AScriptedRunFromTheFirstStepToTheLast)
{
    begin();
    ASSERT_TRUE(tutorial->tutorial_window()->isVisible());
    next(1);
    next(2);
    QAction *filters = toolbarItem("filters");
    ASSERT_TRUE(filters);
    gate(3, 4, "the Data Filters toolbar button opens the filters", [&] { filters->trigger(); });
    // Another document's filters never move the tutorial.
    choose(opener, QStringLiteral("&View"), QStringLiteral("Show Data Filters"));
    ASSERT_EQ(step(), 4);
    next(4);
    // The same toolbar action opens the filters at step 3 and closes them here, so the number of
    // triggers in between has to stay even.
    gate(5, 6, "the Data Filters toolbar button closes the filters", [&] { filters->trigger(); });
    next(6);
    gate(7, 8, "the Pivot toolbar button", [&] { toolbarItem("pivot")->trigger(); });
    next(8);
    next(9);
    // Step 10 wants a sum of weight: the add button refuses another function.
    ds_pivot_select_search_columns(pivot(), {columnNamed("weight")});
    ds_pivot_choose_function(pivot(), 0);
    EXPECT_FALSE(pivotAdd()->isEnabled()) << "a mean cannot be added at step 10";
    // The sum is really added, and only the step refuses to move, so the pivot holds two sums from
    // here on.
    stays(10, "adding a sum of \"length\"", [&] { addAggregation("length", 1); });
    gate(10, 11, "adding a sum of \"weight\" in the pivot pane", [&] { addAggregation("weight", 1); });
    ds_pivot_choose_function(pivot(), 0);
    EXPECT_TRUE(pivotAdd()->isEnabled()) << "past step 10 any function can be added";
    next(11);
    // The two clicks cancel out, leaving slot 1 as it was before the gate on slot 0.
    stays(12, "switching pivot column 2 on and off", [&] {
        clickPivotCheckbox(1);
        clickPivotCheckbox(1);
    });
    gate(12, 13, "switching on pivot column 1", [&] { clickPivotCheckbox(0); });
    stays(13, "choosing \"species\" in pivot column 1",
          [&] { ds_pivot_choose_input(pivot(), 0, columnNamed("species")); });
    gate(13, 14, "choosing \"fisherman\" in pivot column 1",
         [&] { ds_pivot_choose_input(pivot(), 0, columnNamed("fisherman")); });
    next(14);
    stays(15, "choosing \"fisherman\" in pivot column 2",
          [&] { ds_pivot_choose_input(pivot(), 1, columnNamed("fisherman")); });
    gate(15, 16, "choosing \"material\" in pivot column 2",
         [&] { ds_pivot_choose_input(pivot(), 1, columnNamed("material")); });
    // 2 pivot columns + 1 count + 2 sums = 5. The second sum is the near miss on "length" from
    // step 10.
    EXPECT_EQ(pivot()->pivot_table()->model()->columnCount(), 5) << "fisherman, material, the count and two sums";
    keepPicture(sample->document_window(), QStringLiteral("tutorial_step16_pivot.png"));
    next(16);
    gate(17, 18, "View > Summary", [&] { choose(sample, QStringLiteral("&View"), QStringLiteral("Summary")); });
    // "weight" stays the active column until step 30, where the script depends on it.
    gate(18, 19, "choosing a column in the summary outline", [&] { selectColumn("weight"); });
    next(19);
    EXPECT_TRUE(bottomLineResting()) << "step 20 rests the bottom line";
    EXPECT_FALSE(optionsResting());
    next(20);
    EXPECT_TRUE(bottomLineResting()) << "and step 21";
    EXPECT_TRUE(optionsResting()) << "step 21 rests the summary's options";
    EXPECT_TRUE(summary()->isPictureDimmedByTutorial());
    keepPicture(sample->document_window(), QStringLiteral("tutorial_step21_document.png"));
    keepPicture(tutorial->tutorial_window(), QStringLiteral("tutorial_step21.png"));
    next(21);
    EXPECT_TRUE(optionsResting()) << "and step 22";
    EXPECT_FALSE(bottomLineResting());
    // Before step 23 the covariate outline refuses a choice.
    clickCovariate("species", "name");
    // The click is the same one that moves step 23 on further down, so the refusal comes from the
    // step and not from a missed cell.
    EXPECT_TRUE(covariateNames().isEmpty());
    next(22);
    EXPECT_FALSE(optionsResting());
    EXPECT_FALSE(summary()->isPictureDimmedByTutorial());
    // A click on the "name" cell chooses the covariate; the clicks on "enabled" at step 31 tick
    // it.
    gate(23, 24, "choosing a covariate in the covariate outline", [&] { clickCovariate("species", "name"); });
    EXPECT_EQ(covariateNames(), QStringList{QStringLiteral("species")});
    next(24);
    next(25);
    next(26);
    next(27);
    gate(28, 29, "View > Unlock Build Model Button",
         [&] { choose(sample, QStringLiteral("&View"), QStringLiteral("Unlock Build Model Button")); });
    next(29);
    // "weight" is active: the step asks for "length" and offers no button.
    ASSERT_EQ(activeName(), QStringLiteral("weight"));
    gate(30, 31, "choosing \"length\" in the summary outline", [&] { selectColumn("length"); });
    // A fourth ticked column keeps the step; the three alone move it on.
    clickCovariate("weight", "enabled");
    clickCovariate("fisherman", "enabled");
    clickCovariate("species", "enabled");
    expectShown(31);
    // The second click on weight undoes the first, so that only material is still lacking. The
    // order keeps the last click as the one that completes the three.
    clickCovariate("weight", "enabled");
    gate(31, 32, "ticking fisherman, species and material as covariates",
         [&] { clickCovariate("material", "enabled"); });
    // Choosing the column that is already active is harmless here, whereas choosing a different
    // one at step 31 sends the run back to 29.
    stays(32, "choosing \"length\" again", [&] { selectColumn("length"); });
    gate(32, 33, "the summary's Build Model button", [&] {
        auto *build = summary()->outlets().buildModelButton;
        // A failed assertion leaves only the lambda; gate() then reports that the step didn't
        // change.
        ASSERT_TRUE(build && build->isEnabled());
        QTest::mouseClick(build, Qt::LeftButton);
    });
    EXPECT_TRUE(modelPaneShows());
    // The tour of the model pane moves by the button only, though each
    // step refreshes the pane; each step rests what it does not talk about.
    const struct
    {
        qint64 step;
        // The first two flags are true when a picture is dimmed, the rest when a control is
        // enabled, so the two groups read the opposite way round. In row 34 both pictures are
        // dimmed, and only the outcome options and the outcome outline remain usable.
        bool coefficientsDim, residualsDim, outcomeOptions, residualOptions, explanatoryOptions, hypothesisOptions;
        bool outcomeOutline, explanatoryOutline;
    } tour[] = {
        {33, false, false, true, true, true, true, true, true},
        {34, true, true, true, false, false, false, true, false},
        {35, true, false, false, true, false, false, false, false},
        {36, true, true, false, false, true, false, false, true},
        {37, false, true, false, false, false, true, false, false},
        {38, false, false, true, true, true, true, true, true},
    };
    for (const auto &t : tour) {
        auto *pane = sample->paneOf<DSModelViewDelegate>();
        const DSModelNib::Outlets &ui = pane->outlets();
        // The coefficient picture is reached as the pane's hypothesis_tester, so coefficientsDim
        // is compared with that view.
        EXPECT_EQ(pane->hypothesis_tester()->isDimmedByTutorial(), t.coefficientsDim) << t.step;
        EXPECT_EQ(pane->residual_scatterplot()->isDimmedByTutorial(), t.residualsDim) << t.step;
        EXPECT_EQ(ui.cardinalModelOptionsView->isEnabled(), t.outcomeOptions) << t.step;
        EXPECT_EQ(ui.residualScatterplotOptionsView->isEnabled(), t.residualOptions) << t.step;
        EXPECT_EQ(ui.explanatoryOptionsView->isEnabled(), t.explanatoryOptions) << t.step;
        EXPECT_EQ(ui.hypothesisTesterOptionsView->isEnabled(), t.hypothesisOptions) << t.step;
        ASSERT_TRUE(pane->outcome_table() && pane->explanatory_table());
        EXPECT_EQ(pane->outcome_table()->isEnabled(), t.outcomeOutline) << t.step;
        EXPECT_EQ(pane->explanatory_table()->isEnabled(), t.explanatoryOutline) << t.step;
        if (t.step == 34)
            keepPicture(sample->document_window(), QStringLiteral("tutorial_step34_document.png"));
        // Moves on only after the row's state has been checked; the last row, 38, leaves the run
        // at 39.
        next(t.step);
    }
    // The model pane's button is a near miss at step 39, yet at step 40 the same button sends the
    // run back to 33.
    stays(39, "the Model toolbar button", [&] { toolbarItem("model")->trigger(); });
    gate(39, 40, "the Predict toolbar button", [&] { toolbarItem("predict")->trigger(); });
    // Back to the model pane from the Predictor starts its tour again.
    toolbarItem("model")->trigger();
    EXPECT_EQ(step(), 33) << "the model pane at step 40 goes back to 33";
    // Walks the tour a second time by the button alone, so that step 39 can then be passed through
    // the menu after having been passed through the toolbar.
    for (qint64 n = 33; n <= 38; ++n)
        next(n);
    gate(39, 40, "View > Predict", [&] { choose(sample, QStringLiteral("&View"), QStringLiteral("Predict")); });
    next(40);
    // Nod, Herring and Silver stand second in their pop-ups, as the step
    // expects of the sample's categories.
    for (const char *name : {"fisherman", "species", "material"})
        ASSERT_TRUE(valuePopUp(name)) << name;
    EXPECT_EQ(valuePopUp("fisherman")->itemText(1), QStringLiteral("Nod"));
    EXPECT_EQ(valuePopUp("species")->itemText(1), QStringLiteral("Herring"));
    EXPECT_EQ(valuePopUp("material")->itemText(1), QStringLiteral("Silver"));
    // Two of the three choices are already right and stay set, so the gate below has only the
    // material left to change.
    stays(41, "Nod and Herring, with a Gold net", [&] {
        assume("fisherman", "Nod");
        assume("species", "Herring");
        assume("material", "Gold");
    });
    keepPicture(tutorial->tutorial_window(), QStringLiteral("tutorial_step41.png"));
    keepPicture(sample->document_window(), QStringLiteral("tutorial_step41_document.png"));
    gate(41, 42, "choosing a Silver net for Nod's Herring", [&] { assume("material", "Silver"); });
    next(42);

    expectShown(43);
    // Already set on reaching step 43, before either of that step's choices is made.
    EXPECT_TRUE(DSUserDefaults::standardUserDefaults().boolForKey(QStringLiteral("did_finish_tutorial")));
    tutorial->outlets().exploreButton->click();
    expectShown(44);
    EXPECT_EQ(tutorial->tutorial_window()->windowTitle(), QStringLiteral("Thanks for all the fish!"));
    keepPicture(tutorial->tutorial_window(), QStringLiteral("tutorial_step44.png"));
    EXPECT_EQ(tutorial->outlets().nextButton->text(), QStringLiteral("Dismiss"));
    tutorial->outlets().nextButton->click();
    // 45 lies one past the closing page and marks the run as over.
    EXPECT_EQ(step(), 45);
    EXPECT_FALSE(tutorial->tutorial_window()->isVisible()) << "Dismiss closes the window";
}

TEST_F(TutorialTest, TheSampleCountsNoActions)
{
    begin();
    // Earlier set-up may already have counted actions, so both checks compare with this starting
    // value.
    const qint64 before = app->action_count();
    sample->active_table()->setPrimitiveValue(qlonglong(5), QStringLiteral("summary_table_column_mask"));
    // Processes the change before the count is read; otherwise the unchanged count could simply
    // mean that the change was still pending. The same change in opener below counts as exactly
    // one action.
    sample->managedObjectContext()->processPendingChanges();
    EXPECT_EQ(app->action_count(), before) << "a change in the tutorial's sample is no action of the user's";
    opener->active_table()->setPrimitiveValue(qlonglong(5), QStringLiteral("summary_table_column_mask"));
    opener->managedObjectContext()->processPendingChanges();
    EXPECT_EQ(app->action_count(), before + 1);
}

// A pane opened from the toolbar pulls the tutorial to the part that talks about it, and leaves
// the step alone when the run is already there. This works forwards too: the summary takes step 10
// to 18.
TEST_F(TutorialTest, ThePanesRewindTheTour)
{
    begin();
    struct Case
    {
        const char *what;
        // Where the run is placed beforehand, and where the toolbar button must leave it; equal
        // numbers mean that the step stays.
        qint64 from, to;
        const char *toolbar;
    };
    const Case cases[] = {
        {"the raw data past step 7 starts over at 3", 25, 3, "raw_data"},
        {"the raw data at step 7 stays", 7, 7, "raw_data"},
        {"the pivot at step 20 goes to 8", 20, 8, "pivot"},
        {"the pivot at step 12 stays", 12, 12, "pivot"},
        {"the summary at step 10 goes to 18", 10, 18, "summary"},
        {"the summary at step 25 stays", 25, 25, "summary"},
    };
    for (const Case &c : cases) {
        // Despite its name this also goes back, for example from 20 to 12 between the two pivot
        // cases. Each case sets its own step, but the panes stay as the previous case left them.
        tutorial->skipAheadToStep(c.from);
        QAction *button = toolbarItem(c.toolbar);
        ASSERT_TRUE(button) << c.toolbar;
        button->trigger();
        EXPECT_EQ(step(), c.to) << c.what;
    }

    // Step 30 with "length" already active offers "Next".
    choose(sample, QStringLiteral("&View"), QStringLiteral("Summary"));
    selectColumn("length");
    // The column has to be active before the step is entered. In the scripted run "weight" is
    // active at this point and the step shows no button.
    tutorial->skipAheadToStep(30);
    EXPECT_EQ(tutorial->outlets().nextButton->text(), QStringLiteral("Next"));
    EXPECT_TRUE(tutorial->outlets().nextButton->isVisible());
    // At 31, another column goes back to 29.
    tutorial->skipAheadToStep(31);
    // Leaving "length" undoes what step 30 asked for, so the run drops back to 29, from where the
    // next step asks for it again.
    selectColumn("weight");
    EXPECT_EQ(step(), 29);
}

TEST_F(TutorialTest, ANewRunClosesTheOldSampleAndImportingEndsTheRun)
{
    begin();
    // Kept only to compare addresses; the old document may be gone after the second begin(), so it
    // must not be used through this pointer.
    DSStatDocumentWindow *first = sample;
    tutorial->skipAheadToStep(12);
    // QPointer turns null when the window is destroyed, so the check below holds whether the old
    // window was deleted or merely hidden.
    QPointer<QMainWindow> firstWindow = first->document_window();
    begin();
    EXPECT_NE(sample, first);
    // The first run had been placed at step 12, so a 1 here shows that the step was reset.
    EXPECT_EQ(step(), 1) << "a new run starts at step 1";
    EXPECT_TRUE(!firstWindow || !firstWindow->isVisible()) << "the old sample's window closed";

    // Import from step 43, cancelling the panel: a beep, and the run goes on.
    tutorial->skipAheadToStep(43);
    // Set up before the click, since the click is what brings up the file panel that the callback
    // then rejects.
    whenPanelShows(sample->document_window(), [](QFileDialog *panel) { panel->reject(); });
    tutorial->outlets().importButton->click();
    EXPECT_EQ(tutorial->document(), sample);
    // After the cancelled panel the tutorial still holds the sample as its document, but its own
    // window is no longer shown.
    EXPECT_FALSE(tutorial->tutorial_window()->isVisible());
}

} // namespace
