/*
 * Drives the pivot pane of a document window through steps a user could take, such as choosing
 * inputs and functions, clicking headers and dragging rows, then compares the grid, lists and
 * menus with what the table stores. PivotPaneCases supplies four records small enough to work out
 * each expected text by hand; its tests fill the table, show the pivot, then choose inputs and
 * functions. PivotListSteps adds a second table and hands its models to Qt's model tester as a
 * list of steps, each naming the announcement it should cause. Those steps share the document and
 * build on one another, so their order matters.
 */
#include "pivot_pane_test_support.h"

#include "../ui/window/window_test_support.h"
#include "tests/support/ds_model_tester.h"

#include "model/DSDataRoot.h"
#include "model/DSNumericDataColumn.h"
#include "model/DSTextDataColumn.h"
#include "charts/DSStyle.h"
#include "pivot/DSAggregationInput.h"
#include "pivot/DSColumnAggregation.h"
#include "pivot/DSComputeDifferenceAggregation.h"
#include "ui/pivot/DSPivotButtonTableView.h"
#include "ui/pivot/DSPivotFunctionSelectMultipleViewDelegate.h"
#include "ui/pivot/DSPivotFunctionListMenuDelegate.h"
#include "ui/pivot/DSPivotFunctionListTableMenuDelegate.h"
#include "pivot/DSPivotInput.h"
#include "ui/pivot/DSPivotTableHeaderMenuDelegate.h"
#include "ui/pivot/DSPivotTableHeaderView.h"
#include "platform/store/DSManagedObjectContext.h"
#include "platform/store/DSUndoManager.h"
#include "ui/ds_drawable_text.h"

#include <QColor>
#include <QImage>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMimeData>
#include <QSplitter>
#include <QTest>

namespace {

// SetUp leaves the column pointers null: a test must call addSmallColumns() before it uses g, h, x
// or y, and showPivot() before it works the pane.
class PivotPaneCases : public PivotPaneTest
{
protected:
    void SetUp() override
    {
        // The default locale is process-wide and is taken up by QLocale objects made after the
        // call, so it is set before the base class sets up the document. The number texts the
        // tests expect are written for this locale.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        PivotPaneTest::SetUp();
        document->document_window()->resize(1300, 800);
    }

    // g: a a a b; h: p q r p; x: 1 .. 4; y: 10 20 30 40; the table
    // without the row count a new table starts with.
    void addSmallColumns()
    {
        // aggregations() returns a list of its own, so deleting the objects does not disturb the
        // loop that walks it.
        for (DSAggregation *aggregation : aggregations())
            document->managedObjectContext()->deleteObject(aggregation);
        // The deletions are settled before the columns go in, so that tests can count aggregations
        // from zero and take row 0 to be the first one they add.
        document->managedObjectContext()->processPendingChanges();
        // Has to agree with the four values given to each column below.
        table->setNum_records(4);
        g = addTextColumn(table, QStringLiteral("g"), {"a", "a", "a", "b"});
        h = addTextColumn(table, QStringLiteral("h"), {"p", "q", "r", "p"});
        x = addNumericColumn(table, QStringLiteral("x"), {1, 2, 3, 4});
        y = addNumericColumn(table, QStringLiteral("y"), {10, 20, 30, 40});
        // The columns were added behind the window's back, so the views are told to catch up
        // before a test touches them.
        document->refreshView(nullptr);
    }

    // A row count without a column, as the add button makes it.
    void addRowCount()
    {
        // With no column selected, function 20 gives an aggregation of no column, whose grid
        // header reads "count".
        selectSearchColumns({});
        chooseFunction(20);
        clickButton(pane()->outlets().pivotFunctionAddButton);
    }

    // Builds a new list in the table's order on each call. A list taken before a step therefore
    // keeps the old order and can be compared with one taken after it; read it again to see a
    // change.
    QList<DSAggregation *> aggregations() const
    {
        return ds_objects_cast<DSAggregation>(table->sortedAggregations());
    }

    // Set by addSmallColumns() and null until then.
    DSTextDataColumn *g = nullptr, *h = nullptr;
    DSNumericDataColumn *x = nullptr, *y = nullptr;
};

TEST_F(PivotPaneCases, ViewPivotShowsThePaneAndMarksTheItem)
{
    addSmallColumns();
    ASSERT_TRUE(pane()) << "the window makes its pivot pane";
    showPivot();
    EXPECT_TRUE(table->showPivot());
    EXPECT_TRUE(pane()->pivot_table()->isVisible());
    QMenu *view = menuBarMenu(QStringLiteral("&View"));
    open(view);
    EXPECT_TRUE(item(view, QStringLiteral("Pivot"))->isChecked());
    EXPECT_FALSE(item(view, QStringLiteral("Summary"))->isChecked());
    // The hint shows until an input takes part.
    EXPECT_TRUE(pane()->outlets().pivotInstructionText->isVisible());
    // Slot 0 now groups by g, and as no aggregation is left the grid has that one column.
    chooseInput(0, g);
    EXPECT_FALSE(pane()->outlets().pivotInstructionText->isVisible());
    EXPECT_EQ(gridHeaders(), QStringList{QStringLiteral("g")});
}

// Grouping g = a a a b by h = p q r p gives four rows of one record each: (a, p), (a, q), (a, r),
// (b, p). The a repeats in rows 1 and 2, so these two carry the mark, while row 3 starts a new
// label.
TEST_F(PivotPaneCases, RepeatedFirstLabelsShowGreyDittoMarksExceptOnTheSelectedRow)
{
    addSmallColumns();
    showPivot();
    // The count comes first because slot 1 is hidden while the pivot has a single input.
    chooseInputCount(2);
    chooseInput(0, g);
    chooseInput(1, h);
    addRowCount();
    ASSERT_EQ(gridHeaders(), (QStringList{QStringLiteral("g"), QStringLiteral("h"), QStringLiteral("count")}));
    // The mark the grid draws: the ditto sign where an installed font has
    // it, else a sign every common font has; never an empty box.
    const QString ditto = pane()->pivot_table_delegate()->shownDittoMark();
    const QFont font = pane()->pivot_table()->font();
    EXPECT_TRUE(ds_font_draws_whole(font, ditto)) << ditto.toStdString();
    // Holds both ways: a font that can draw the ditto sign must get it, and a font that cannot
    // must get the substitute.
    EXPECT_EQ(ditto == DSPivotTableDelegate::dittoMark, ds_font_draws_whole(font, DSPivotTableDelegate::dittoMark));
    struct Row
    {
        QString g, h, count;
        bool grey;
    };
    const Row expected[] = {{"a", "p", "1", false}, {ditto, "q", "1", true}, {ditto, "r", "1", true}, {"b", "p", "1", false}};
    QAbstractItemModel *model = pane()->pivot_table()->model();
    // Fatal on a mismatch, as the loop below indexes both the model and the four expected rows.
    ASSERT_EQ(model->rowCount(), 4);
    for (int row = 0; row < 4; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(gridText(row, 0), expected[row].g);
        EXPECT_EQ(gridText(row, 1), expected[row].h);
        EXPECT_EQ(gridText(row, 2), expected[row].count);
        // A cell with no colour of its own returns an invalid variant, which counts as not grey.
        const QVariant colour = model->index(row, 0).data(Qt::ForegroundRole);
        EXPECT_EQ(colour.isValid() && colour.value<QColor>() == QColor(Qt::lightGray), expected[row].grey);
    }
    // The selected row reads in full; the one below it keeps its mark.
    pane()->pivot_table()->selectRow(1);
    EXPECT_EQ(gridText(1, 0), QStringLiteral("a"));
    EXPECT_FALSE(model->index(1, 0).data(Qt::ForegroundRole).isValid());
    EXPECT_EQ(gridText(2, 0), ditto);
    // The arguments are column, then row: row 2 of column 0 is a repeated a, whereas row 0 of
    // column 2 would hold a count. The value is the ditto constant itself, even where the font
    // makes the grid draw the substitute.
    EXPECT_EQ(pane()->pivot_table_delegate()->objectValue(0, 2), DSPivotTableDelegate::dittoMark);
    keepPicture(document->document_window(), QStringLiteral("pivot_pane_ditto.png"));
    keepPicture(pane()->pivot_table(), QStringLiteral("pivot_grid_ditto_scale2.png"), 2);
}

// Summing y by h gives p = 10 + 40 = 50, q = 20 and r = 30. The three sums differ, so each ranking
// has exactly one right order, and neither ranking matches the plain order p, q, r.
TEST_F(PivotPaneCases, AHeaderClickRanksAndAnInputHeaderClickClearsTheRanking)
{
    addSmallColumns();
    showPivot();
    chooseInput(0, h);
    selectSearchColumns({y});
    chooseFunction(1);
    clickButton(pane()->outlets().pivotFunctionAddButton);
    ASSERT_EQ(gridHeaders(), (QStringList{QStringLiteral("h"), QStringLiteral("sum(y)")}));
    // Asks the model for its row count on every call, so the same lambda serves before and after
    // each header click.
    const auto column = [&](int section) {
        QStringList texts;
        for (int row = 0; row < pane()->pivot_table()->model()->rowCount(); ++row)
            texts << gridText(row, section);
        return texts;
    };
    EXPECT_EQ(column(0), (QStringList{"p", "q", "r"}));
    EXPECT_EQ(column(1), (QStringList{"50", "20", "30"}));
    DSPivot *pivot = table->active_pivot();

    clickHeader(1);  // first click: descending
    EXPECT_EQ(pivot->sort_by_aggregation(), aggregations().at(0));
    EXPECT_FALSE(pivot->sort_aggregation_ascending());
    EXPECT_EQ(column(1), (QStringList{"50", "30", "20"}));
    EXPECT_EQ(column(0), (QStringList{"p", "r", "q"}));
    // The indicator has to sit on the ranked column, and on -1, which is no section, once the
    // ranking is gone.
    EXPECT_EQ(pane()->pivot_table()->horizontalHeader()->sortIndicatorSection(), 1);
    clickHeader(1);  // again: ascending
    EXPECT_TRUE(pivot->sort_aggregation_ascending());
    EXPECT_EQ(column(1), (QStringList{"20", "30", "50"}));

    clickHeader(0);  // the input's header removes the ranking
    EXPECT_EQ(pivot->sort_by_aggregation(), nullptr);
    EXPECT_EQ(column(0), (QStringList{"p", "q", "r"}));
    EXPECT_EQ(pane()->pivot_table()->horizontalHeader()->sortIndicatorSection(), -1);
}

// Follows one menu command from the function list through the stored aggregation to the list's
// colours, the grid's numbers and undo.
TEST_F(PivotPaneCases, SubtractOnAggregationTwoWithFiveInsertsTheDifferenceAtThree)
{
    addSmallColumns();
    showPivot();
    chooseInput(0, g);
    // Six aggregations: mean, sum, min, max of x, then mean and sum of y.
    selectSearchColumns({x});
    // Aggregations are added column by column, so the positions are 0 mean(x), 1 sum(x), 2 min(x),
    // 3 max(x), 4 mean(y) and 5 sum(y).
    chooseFunctions({0, 1, 10, 11});
    clickButton(pane()->outlets().pivotFunctionAddButton);
    selectSearchColumns({y});
    chooseFunctions({0, 1});
    clickButton(pane()->outlets().pivotFunctionAddButton);
    QList<DSAggregation *> before = aggregations();
    ASSERT_EQ(before.size(), 6);
    // Held as pointers because positions shift: once the difference goes in at 3, sum(y) moves
    // from 5 to 6 while staying the same object.
    DSAggregation *two = before[2], *five = before[5];

    QMenu *menu = pane()->function_list_menu_delegate()->menuForRow(2);
    QStringList titles;
    for (QAction *action : menu->actions())
        if (!action->isSeparator())
            titles << action->text();
    EXPECT_EQ(titles, (QStringList{"Change Function", "Sum With", "Subtract", "Multiply By", "Divide By"}));
    QMenu *subtract = item(menu, QStringLiteral("Subtract"))->menu();
    ASSERT_TRUE(subtract);
    // Emitting the signal by hand runs whatever is connected to it, as opening the submenu would,
    // without putting a popup on the screen. It has to come before the actions are read.
    Q_EMIT subtract->aboutToShow();
    QAction *withFive = nullptr;
    QStringList operands;
    for (QAction *action : subtract->actions()) {
        operands << action->text();
        // The action's data is the operand's position among the aggregations, so 5 stands for
        // sum(y).
        if (action->data().toLongLong() == 5)
            withFive = action;
    }
    EXPECT_FALSE(operands.contains(two->name())) << "the clicked aggregation is no operand of itself";
    ASSERT_TRUE(withFive);
    withFive->trigger();

    const QList<DSAggregation *> after = aggregations();
    ASSERT_EQ(after.size(), 7);
    // The clicked aggregation is at 2 and the result goes directly after it, not at the end of the
    // list.
    auto *difference = ds_object_cast<DSComputeDifferenceAggregation>(after[3]);
    ASSERT_TRUE(difference);
    // Input 0 is what is subtracted from and input 1 what is subtracted; swapping them would turn
    // -59 into 59.
    EXPECT_EQ(difference->inputAggregationAtIndex(0), two);
    EXPECT_EQ(difference->inputAggregationAtIndex(1), five);
    // The sign between the names is the minus character U+2212 with a space on either side, not a
    // hyphen.
    EXPECT_EQ(difference->name(), two->name() + QStringLiteral(" − ") + five->name());
    EXPECT_EQ(pane()->active_aggregations(), QList<DSAggregation *>{difference});
    EXPECT_EQ(after[6], five);
    // The selected difference colours its operands' names in the list.
    QAbstractItemModel *list = pane()->pivot_function_list_table()->model();
    // Column 2 of the function list is the one that shows the name and carries the operand
    // colours.
    const auto background = [&](int row) { return list->index(row, 2).data(Qt::BackgroundRole).value<QColor>(); };
    EXPECT_EQ(background(2), pane()->style()->NSColorForKey(QStringLiteral("ColumnMinuendHighlightColor")));
    EXPECT_EQ(background(6), pane()->style()->NSColorForKey(QStringLiteral("ColumnSubtrahendHighlightColor")));
    // Without this the two checks above could both pass on one shared colour, for instance if
    // neither key were known to the style.
    EXPECT_FALSE(background(2) == background(6));
    // mean(x) in row 0 is no operand of the selected difference, so it keeps the view's own
    // background.
    EXPECT_FALSE(list->index(0, 2).data(Qt::BackgroundRole).isValid());
    // Its grid column reads a2 − a5 per group: min(x) less sum(y), 1 - 60
    // for g = a and 4 - 40 for g = b.
    const int section = gridHeaders().indexOf(difference->name());
    ASSERT_GE(section, 0);
    EXPECT_EQ(gridText(0, section), QStringLiteral("-59"));
    EXPECT_EQ(gridText(1, section), QStringLiteral("-36"));
    // One undo step takes it out again.
    document->managedObjectContext()->undoManager()->undo();
    // Undo changes the stored objects; the refresh brings the views in line with them.
    document->refreshView(nullptr);
    EXPECT_EQ(aggregations().size(), 6);
}

// Two columns times two functions give four aggregations, with both functions of x placed before
// those of y.
TEST_F(PivotPaneCases, TwoChosenFunctionsTitleThePopUpAndAddOnePerColumnAndFunction)
{
    addSmallColumns();
    showPivot();
    chooseInput(0, g);
    selectSearchColumns({x, y});
    chooseFunctions({0, 31});
    QComboBox *popUp = pane()->visibleFunctionButton();
    EXPECT_EQ(popUp->currentText(), QStringLiteral("(2 Selected)"));
    // The entry for several functions carries -1 in place of a function number, the same value
    // chooseFunction() takes to open the list of functions to tick.
    EXPECT_EQ(popUp->currentData().toLongLong(), -1);
    EXPECT_EQ(table->pivot_numeric_functions(), (DSIndexSet{0, 31}));
    clickButton(pane()->outlets().pivotFunctionAddButton);
    QStringList names;
    for (DSAggregation *aggregation : aggregations())
        names << aggregation->name();
    EXPECT_EQ(names, (QStringList{"mean(x)", "stdev(x)", "mean(y)", "stdev(y)"}));
    // The new aggregations are the list's selection.
    EXPECT_EQ(pane()->active_aggregations().size(), 4);
    // Unchecking every function leaves the set empty.
    chooseFunctions({});
    EXPECT_TRUE(table->pivot_numeric_functions().empty());
}

// Lowering the count hides inputs without removing them: the grid drops x and y, but their inputs
// remain in the pivot.
TEST_F(PivotPaneCases, AnInputCountOfTwoHidesSlotsTwoToFour)
{
    addSmallColumns();
    showPivot();
    chooseInputCount(4);
    chooseInput(0, g);
    chooseInput(1, h);
    chooseInput(2, x);
    chooseInput(3, y);
    EXPECT_EQ(gridHeaders(), (QStringList{"g", "h", "x", "y"}));
    chooseInputCount(2);
    EXPECT_EQ(table->integerForKey(QStringLiteral("pivot_input_count")), 2);
    EXPECT_EQ(gridHeaders(), (QStringList{"g", "h"}));
    // Walks all the slots the loop can name, 0 to 4, so slot 4, which had no input even at a count
    // of four, is checked as well.
    for (size_t slot = 0; slot < 5; ++slot)
        EXPECT_EQ(pane()->pivot_select_delegates()[slot]->select_view()->isVisible(), slot < 2) << slot;
    // The list of pivots has one column per input slot in use, not per input stored.
    EXPECT_EQ(pane()->pivot_list_table()->model()->columnCount(), 2);
    // The inputs of the hidden slots stay enabled.
    EXPECT_TRUE(table->active_pivot()->inputAtIndex(3)->is_enabled());
}

// A selector's button swaps its slot with the one before it. Slot 0 has none before it and so
// shows no button; elsewhere the button is enabled when at least one of the two slots holds a
// column.
TEST_F(PivotPaneCases, InputSelectorsSwapAndNeverSwapSlotZero)
{
    addSmallColumns();
    showPivot();
    chooseInputCount(3);
    const auto &selectors = pane()->pivot_select_delegates();
    EXPECT_FALSE(selectors[0]->swap_button()->isVisible());
    EXPECT_FALSE(selectors[1]->swap_button()->isEnabled()) << "neither slot 0 nor 1 has a column";
    // Ticking a slot that never had an input makes it, at the slot's index.
    chooseInput(1, h);
    // Slot 0 is still without a column here, so the new input must not slide down to index 0.
    DSPivotInput *input = table->active_pivot()->inputAtIndex(1);
    ASSERT_TRUE(input);
    EXPECT_EQ(input->column(), h);
    EXPECT_TRUE(selectors[1]->swap_button()->isEnabled());
    EXPECT_TRUE(selectors[2]->swap_button()->isEnabled()) << "slot 1 before it has a column";
    QTest::mouseClick(selectors[1]->swap_button(), Qt::LeftButton);
    EXPECT_EQ(table->active_pivot()->inputAtIndex(0)->column(), h);
    // After the swap h sits in slot 0 and slot 1 has no column, which leaves a single header.
    EXPECT_EQ(gridHeaders(), QStringList{QStringLiteral("h")});
    EXPECT_EQ(selectors[0]->pivot_checkbox()->text(), QStringLiteral("Pivot column 1:"));
}

// Section 0 of the grid is the input x and section 1 is sum(y), so the two menus can be told apart
// by section number.
TEST_F(PivotPaneCases, TheHeaderMenuOffersCategoriesOnInputsAndOperationsOnValues)
{
    addSmallColumns();
    showPivot();
    chooseInput(0, x);
    selectSearchColumns({y});
    chooseFunction(1);
    clickButton(pane()->outlets().pivotFunctionAddButton);
    // The view hands out a plain QHeaderView; menuForSection() belongs to the derived class, so
    // the cast also checks that the grid uses that class.
    auto *header = dynamic_cast<DSPivotTableHeaderView *>(pane()->pivot_table()->horizontalHeader());
    ASSERT_TRUE(header);
    QMenu *menu = header->menuForSection(0);
    QAction *categories = item(menu, QStringLiteral("Treat as Categories"));
    ASSERT_TRUE(categories);
    EXPECT_TRUE(categories->isEnabled());
    EXPECT_FALSE(categories->isChecked());
    categories->trigger();
    EXPECT_TRUE(x->treat_as_categories());
    EXPECT_EQ(pane()->pivot_table()->model()->rowCount(), 4) << "one row per value of x";
    // Asked for again instead of reusing the first menu, which was made for section 0 and before
    // the grid was regrouped.
    menu = header->menuForSection(1);
    EXPECT_TRUE(item(menu, QStringLiteral("Subtract")));
    // -1 is Qt's number for a point on no section. The menu is then empty but must not be null, as
    // it is dereferenced here.
    EXPECT_TRUE(header->menuForSection(-1)->isEmpty());
}

TEST_F(PivotPaneCases, TheDeleteKeyActsOnlyWhileTheDeleteButtonDoes)
{
    addSmallColumns();
    showPivot();
    addRowCount();
    auto *list = dynamic_cast<DSPivotButtonTableView *>(pane()->pivot_function_list_table());
    ASSERT_TRUE(list);
    // A newly added aggregation is selected in the list, so the selection has to be cleared to get
    // a disabled button.
    list->clearSelection();
    EXPECT_FALSE(pane()->outlets().pivotFunctionDeleteButton->isEnabled());
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Delete);
    // The key went to the focused list but found nothing selected, so the row count has to
    // survive.
    EXPECT_EQ(aggregations().size(), 1);
    list->selectRow(0);
    EXPECT_TRUE(pane()->outlets().pivotFunctionDeleteButton->isEnabled());
    QTest::keyClick(list, Qt::Key_Delete);
    EXPECT_TRUE(aggregations().isEmpty());
}

// Walks the list of pivots through one session: a single pivot, a second one made and deleted,
// then the list's height across hiding and showing. Each part starts from the state the part
// before it left.
TEST_F(PivotPaneCases, PivotsAreListedMadeAndDeleted)
{
    addSmallColumns();
    showPivot();
    chooseInput(0, g);
    EXPECT_FALSE(pane()->outlets().pivotDeleteButton->isEnabled()) << "the only pivot stays";
    QTest::mouseClick(pane()->outlets().pivotsRevealButton, Qt::LeftButton);
    EXPECT_TRUE(table->show_pivots);
    EXPECT_FALSE(pane()->pivotsPaneCollapsed());
    clickButton(pane()->outlets().newPivotButton);
    ASSERT_EQ(table->sortedPivots().size(), 2);
    // The new pivot goes after the first and becomes the active one, so the next input chosen
    // would belong to it.
    EXPECT_EQ(table->active_pivot()->index(), 1);
    QAbstractItemModel *list = pane()->pivot_list_table()->model();
    ASSERT_EQ(list->rowCount(), 2);
    EXPECT_EQ(list->index(0, 0).data().toString(), QStringLiteral("g"));
    // A pivot with no column in a slot shows a dash there.
    EXPECT_EQ(list->index(1, 0).data().toString(), QStringLiteral("-"));
    EXPECT_EQ(list->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Pivot column 1"));
    // Choosing the first row makes its pivot active again.
    pane()->pivot_list_table()->selectRow(0);
    EXPECT_EQ(table->active_pivot()->index(), 0);
    EXPECT_EQ(gridHeaders(), QStringList{QStringLiteral("g")});
    // Selecting a row also makes that pivot active, so the delete button takes out the second
    // pivot and the first becomes active.
    pane()->pivot_list_table()->selectRow(1);
    clickButton(pane()->outlets().pivotDeleteButton);
    EXPECT_EQ(table->sortedPivots().size(), 1);
    EXPECT_EQ(table->active_pivot()->index(), 0) << "the one before the deleted last";
    // Hiding and showing the list brings back its height.
    auto *split = qobject_cast<QSplitter *>(pane()->outlets().pivotsPane->parentWidget());
    ASSERT_TRUE(split);
    // Gives the lower pane 210 and the upper one the rest, keeping the sum: heights of 500 and 150
    // would become 440 and 210.
    split->setSizes({split->sizes()[0] + split->sizes()[1] - 210, 210});
    // QSplitter::setSizes() does not emit splitterMoved, so the signal is sent by hand to stand
    // for a user's drag; it is how the pane can learn of the new height.
    Q_EMIT split->splitterMoved(split->sizes()[0], 1);
    QTest::mouseClick(pane()->outlets().pivotsRevealButton, Qt::LeftButton);
    EXPECT_TRUE(pane()->pivotsPaneCollapsed());
    EXPECT_FALSE(table->show_pivots);
    EXPECT_EQ(pane()->lastPivotsPaneHeight(), 210);
    QTest::mouseClick(pane()->outlets().pivotsRevealButton, Qt::LeftButton);
    // A small tolerance, since the splitter may adjust the sizes it is given.
    EXPECT_NEAR(split->sizes()[1], 210, 2);
}

// The pane's three lists under Qt's model tester, each through a user's
// steps: every step is announced as what it is, and only another table's
// list resets.
class PivotListSteps : public PivotPaneCases
{
protected:
    void SetUp() override
    {
        // A fatal failure in the base SetUp() returns from that function alone. The macro makes
        // this one return too, before the lines below use a document that may not be there.
        ASSERT_NO_FATAL_FAILURE(PivotPaneCases::SetUp());
        addSmallColumns();
        // Another table last left with its pivot shown.
        other = addTestTable(*document, QStringLiteral("Other"));
        // Two columns where the first table has four, so the search list's row count shows which
        // table it is serving.
        addTestColumn(other, QStringLiteral("u"));
        addTestColumn(other, QStringLiteral("v"));
        other->setShowPivot(true);
        document->managedObjectContext()->processPendingChanges();
        showPivot();
    }

    // The step that shows the other table, as a click in the sidebar does.
    DSModelStep anotherTable(const std::function<void()> &check = {})
    {
        // The lambda runs after this function has returned, so it captures check by value. An
        // empty check is allowed and skipped.
        return {"another table",
                [this, check] {
                    document->refreshView(nullptr);
                    clickSidebarRow(document, other);
                    // Inside a lambda a failed ASSERT leaves the lambda, not the test.
                    ASSERT_EQ(document->active_table(), other);
                    if (check)
                        check();
                },
                &DSModelTesterScope::Announced::resets};
    }

    DSTable *other = nullptr;
};

// The steps build on one pivot over g. A second, empty pivot becomes active, so h goes into row 1;
// the slot count then grows and shrinks the columns; deleting row 0 leaves h as the single row.
// The other table comes last because it replaces everything the earlier steps made.
TEST_F(PivotListSteps, ThePivotsListAnnouncesEachStep)
{
    using Announced = DSModelTesterScope::Announced;
    chooseInput(0, g);
    QTest::mouseClick(pane()->outlets().pivotsRevealButton, Qt::LeftButton);
    // Fetched once and used throughout: the model object has to stay the same while its contents
    // change.
    QAbstractItemModel *list = pane()->pivot_list_table()->model();
    expectModelSteps(list, {
        {"a pivot made",
         [&] {
             clickButton(pane()->outlets().newPivotButton);
             EXPECT_EQ(list->rowCount(), 2);
         },
         &Announced::inserted},
        {"an input chosen",
         [&] {
             chooseInput(0, h);
             EXPECT_EQ(list->index(1, 0).data().toString(), QStringLiteral("h"));
         },
         &Announced::changed},
        {"a second input slot",
         [&] {
             chooseInputCount(2);
             EXPECT_EQ(list->columnCount(), 2);
         },
         &Announced::columnsInserted},
        {"back to one input slot",
         [&] {
             chooseInputCount(1);
             EXPECT_EQ(list->columnCount(), 1);
         },
         &Announced::columnsRemoved},
        {"a pivot deleted",
         [&] {
             pane()->pivot_list_table()->selectRow(0);
             clickButton(pane()->outlets().pivotDeleteButton);
             ASSERT_EQ(list->rowCount(), 1);
             EXPECT_EQ(list->index(0, 0).data().toString(), QStringLiteral("h"));
         },
         &Announced::removed},
        anotherTable(),
    });
}

// Runs from an empty list: three functions are added, one is moved, all are renamed through their
// column, and one is deleted. Each expected order follows from the step before.
TEST_F(PivotListSteps, TheFunctionListAnnouncesEachStep)
{
    using Announced = DSModelTesterScope::Announced;
    QTableView *view = pane()->pivot_function_list_table();
    QAbstractItemModel *list = view->model();
    // Reads the names from the table, not from the list's model, so a step shows that the stored
    // order changed as well as the announcement.
    const auto names = [this] {
        QStringList list;
        for (DSAggregation *aggregation : aggregations())
            list << aggregation->name();
        return list;
    };
    expectModelSteps(list, {
        {"functions added",
         [&] {
             selectSearchColumns({x});
             chooseFunctions({0, 1, 10});
             clickButton(pane()->outlets().pivotFunctionAddButton);
             EXPECT_EQ(list->rowCount(), 3);
         },
         &Announced::inserted},
        {"a function dragged down",
         [&] {
             // mimeData() gives its result to the caller, hence the unique_ptr.
             std::unique_ptr<QMimeData> drag(list->mimeData({list->index(0, 1)}));
             ASSERT_TRUE(drag);
             // A drop row is the gap before that row, so 3 in a list of three means the end: mean,
             // sum, min becomes sum, min, mean.
             ASSERT_TRUE(list->dropMimeData(drag.get(), Qt::CopyAction, 3, 0, QModelIndex()));
             EXPECT_EQ(names(), (QStringList{"sum(x)", "min(x)", "mean(x)"}));
         },
         &Announced::moved},
        {"its column renamed",
         [&] {
             // Renamed on the column itself, not through the pane. The change is processed and the
             // views refreshed before the list is expected to show it.
             x->setName(QStringLiteral("ex"));
             document->managedObjectContext()->processPendingChanges();
             document->refreshView(nullptr);
             EXPECT_EQ(names(), (QStringList{"sum(ex)", "min(ex)", "mean(ex)"}));
         },
         &Announced::changed},
        {"a function deleted",
         [&] {
             // Row 1 is min(ex) after the earlier move, so the two functions around it remain.
             view->selectRow(1);
             view->setFocus();
             QTest::keyClick(view, Qt::Key_Delete);
             EXPECT_EQ(names(), (QStringList{"sum(ex)", "mean(ex)"}));
         },
         &Announced::removed},
        // A new table's pivot counts its rows.
        anotherTable([&] { EXPECT_EQ(list->rowCount(), 1); }),
    });
}

// The filter leaves x out of g, h, x and y, so typing takes three rows away and clearing brings
// the three back; neither may be announced as a reset.
TEST_F(PivotListSteps, TheSearchListAnnouncesEachStep)
{
    using Announced = DSModelTesterScope::Announced;
    QAbstractItemModel *list = pane()->column_search_table()->model();
    QLineEdit *search = pane()->column_search_text_field();
    expectModelSteps(list, {
        {"a search typed",
         [&] {
             search->setFocus();
             QTest::keyClicks(search, QStringLiteral("x"));
             EXPECT_EQ(list->rowCount(), 1);
         },
         &Announced::removed},
        {"the search cleared",
         [&] {
             // Selecting the text and pressing Backspace clears the field through key events, as a
             // user would, instead of setting the text from code.
             search->selectAll();
             QTest::keyClick(search, Qt::Key_Backspace);
             EXPECT_EQ(list->rowCount(), 4);
         },
         &Announced::inserted},
        {"a column renamed",
         [&] {
             y->setName(QStringLiteral("why"));
             document->managedObjectContext()->processPendingChanges();
             document->refreshView(nullptr);
             // y is the last of the four columns, so its new name is due in row 3, and its place
             // must not change.
             EXPECT_EQ(list->index(3, 0).data().toString(), QStringLiteral("why"));
         },
         &Announced::changed},
        anotherTable([&] { EXPECT_EQ(list->rowCount(), 2); }),
    });
}

// The several-functions popover's list under Qt's model tester: a
// function ticked is a changed cell, the functions of another kind of
// column rows that went and came (every kind shares some functions with
// every other, so the list never starts afresh).
TEST_F(PivotListSteps, TheSeveralFunctionsListAnnouncesEachStep)
{
    using Announced = DSModelTesterScope::Announced;
    selectSearchColumns({x});
    // -1 opens the popover with the functions that suit the selected column.
    chooseFunction(-1);
    DSPivotFunctionSelectMultipleViewDelegate *popover = pane()->pivot_function_select_multiple_delegate();
    ASSERT_TRUE(popover->popover() && popover->popover()->isVisible());
    QAbstractItemModel *list = popover->function_table()->model();
    // Kept to compare with later steps, so the test does not depend on how many functions a
    // numeric column offers.
    const int numeric = list->rowCount();
    // The lambdas capture locals by reference; this is sound because expectModelSteps() runs them
    // before the test returns.
    std::vector<DSModelStep> steps = {
        {"a function ticked",
         [&] {
             ASSERT_TRUE(list->setData(list->index(0, 0), Qt::Checked, Qt::CheckStateRole));
             EXPECT_EQ(list->index(0, 0).data(Qt::CheckStateRole).toInt(), Qt::Checked);
         },
         &Announced::changed},
        {"a text column's functions",
         [&] {
             // Closed before the selection changes, then opened again for the text column. The
             // same model is watched throughout, so it has to outlive the closing.
             popover->closePopover(nullptr);
             selectSearchColumns({g});
             chooseFunction(-1);
             ASSERT_TRUE(popover->popover()->isVisible());
             EXPECT_LT(list->rowCount(), numeric);
         },
         &Announced::removed},
        {"the numeric column's functions again",
         [&] {
             popover->closePopover(nullptr);
             selectSearchColumns({x});
             chooseFunction(-1);
             EXPECT_EQ(list->rowCount(), numeric);
             // The tick set in the first step belongs to numeric columns and must survive the
             // visit to a text column.
             EXPECT_EQ(list->index(0, 0).data(Qt::CheckStateRole).toInt(), Qt::Checked) << "still ticked";
         },
         &Announced::inserted},
    };
    expectModelSteps(list, steps);
    popover->closePopover(nullptr);
}

// The pivot grid under Qt's model tester: functions added and deleted are
// columns inserted and removed; a function dragged or a column renamed
// changes cells (a grid column is named by its function's place); another
// input (other rows) starts the grid afresh.
TEST_F(PivotListSteps, TheGridAnnouncesFunctionsAsColumns)
{
    using Announced = DSModelTesterScope::Announced;
    // An input is chosen before the tester starts, since a change of input resets the grid and
    // would hide the column steps.
    chooseInput(0, g);
    QAbstractItemModel *grid = pane()->pivot_table()->model();
    QTableView *functions = pane()->pivot_function_list_table();
    expectModelSteps(grid, {
        {"functions added",
         [&] {
             selectSearchColumns({x});
             chooseFunctions({0, 1});
             clickButton(pane()->outlets().pivotFunctionAddButton);
             EXPECT_EQ(gridHeaders(), (QStringList{"g", "mean(x)", "sum(x)"}));
         },
         &Announced::columnsInserted},
        {"a function dragged to the top",
         [&] {
             QAbstractItemModel *list = functions->model();
             std::unique_ptr<QMimeData> drag(list->mimeData({list->index(1, 1)}));
             ASSERT_TRUE(drag);
             // Dropping before row 0 makes the dragged sum(x) the first function. The grid still
             // has the same number of columns, so changed cells are enough.
             ASSERT_TRUE(list->dropMimeData(drag.get(), Qt::CopyAction, 0, 0, QModelIndex()));
             EXPECT_EQ(gridHeaders(), (QStringList{"g", "sum(x)", "mean(x)"}));
         },
         &Announced::changed},
        {"a column renamed",
         [&] {
             x->setName(QStringLiteral("ex"));
             document->managedObjectContext()->processPendingChanges();
             document->refreshView(nullptr);
             EXPECT_EQ(gridHeaders(), (QStringList{"g", "sum(ex)", "mean(ex)"}));
         },
         &Announced::changed},
        {"a function deleted",
         [&] {
             // After the drag, row 0 of the function list is sum(ex), shown in grid column 1
             // behind the input.
             functions->selectRow(0);
             functions->setFocus();
             QTest::keyClick(functions, Qt::Key_Delete);
             EXPECT_EQ(gridHeaders(), (QStringList{"g", "mean(ex)"}));
         },
         &Announced::columnsRemoved},
        {"another input",
         [&] {
             chooseInput(0, h);
             // h has the groups p, q and r where g had a and b, so the rows are different ones and
             // a reset is expected.
             EXPECT_EQ(grid->rowCount(), 3);
         },
         &Announced::resets},
    });
}

// Before a user has moved the splitter, the remembered height is 150, and the first reveal must
// open the list at that height.
TEST_F(PivotPaneCases, ThePivotsListOpensAtItsFirstHeight)
{
    addSmallColumns();
    showPivot();
    EXPECT_TRUE(pane()->pivotsPaneCollapsed()) << "collapsed at first";
    EXPECT_EQ(pane()->lastPivotsPaneHeight(), 150);
    QTest::mouseClick(pane()->outlets().pivotsRevealButton, Qt::LeftButton);
    auto *split = qobject_cast<QSplitter *>(pane()->outlets().pivotsPane->parentWidget());
    ASSERT_TRUE(split);
    EXPECT_NEAR(split->sizes()[1], 150, 2);
}

// Counting the categories of g by h: one aggregation fills two grid columns, a and b. Menus that
// offer operands must therefore tell categories apart, not just aggregations.
TEST_F(PivotPaneCases, ACategoryCountHasAColumnPerCategoryAndItsOperandsLeaveItselfOut)
{
    addSmallColumns();
    showPivot();
    chooseInput(0, h);
    selectSearchColumns({g});
    // g is a text column treated as categories, so the second function pop-up serves it, not the
    // numeric one.
    ASSERT_EQ(pane()->visibleFunctionButton(), static_cast<QComboBox *>(pane()->outlets().functionButtons[1]));
    chooseFunction(21);
    clickButton(pane()->outlets().pivotFunctionAddButton);
    const QStringList headers = gridHeaders();
    ASSERT_EQ(headers.size(), 3) << headers.join(u',').toStdString();
    // The identifier holds the aggregation's position and then the category's, so both columns
    // belong to aggregation 0.
    EXPECT_EQ(pane()->pivot_table_delegate()->columnIdentifier(1), QStringLiteral("aggregation0-0"));
    EXPECT_EQ(pane()->pivot_table_delegate()->columnIdentifier(2), QStringLiteral("aggregation0-1"));
    // h = p holds g = a once and b once; q and r one a each.
    EXPECT_EQ(gridText(0, 1), QStringLiteral("1"));
    EXPECT_EQ(gridText(0, 2), QStringLiteral("1"));
    // q has no record with g = b, and the cell reads 0 instead of staying blank.
    EXPECT_EQ(gridText(1, 2), QStringLiteral("0"));
    // Its function-list menu lists the functions directly.
    QMenu *menu = pane()->function_list_menu_delegate()->menuForRow(0);
    ASSERT_FALSE(menu->isEmpty());
    EXPECT_FALSE(item(menu, QStringLiteral("Subtract")));
    EXPECT_TRUE(item(menu, QStringLiteral("Count")) && item(menu, QStringLiteral("Count"))->isChecked());
    // The header menu of category 0 offers category 1 but not itself.
    auto *header = dynamic_cast<DSPivotTableHeaderView *>(pane()->pivot_table()->horizontalHeader());
    // Section 0 is the input h, so section 1 is category 0 of the aggregation.
    QMenu *top = header->menuForSection(1);
    QMenu *subtract = item(top, QStringLiteral("Subtract"))->menu();
    Q_EMIT subtract->aboutToShow();
    QList<qint64> operands;
    for (QAction *action : subtract->actions())
        operands << action->data().toLongLong();
    // operand(0, 1) names category 1 of aggregation 0. It is the sole entry: there is no other
    // aggregation, and category 0 is the clicked one.
    EXPECT_EQ(operands, (QList<qint64>{DSPivotFunctionListTableMenuDelegate::operand(0, 1)}));
    subtract->actions().first()->trigger();
    // a - b per row of h.
    const int section = int(gridHeaders().size()) - 1;
    EXPECT_EQ(gridText(0, section), QStringLiteral("0"));
    EXPECT_EQ(gridText(1, section), QStringLiteral("1"));
}

// The same move as in the function list's step test, here without a model tester and with the
// question a view asks before it allows a drop.
TEST_F(PivotPaneCases, DraggingAFunctionRowMovesTheAggregation)
{
    addSmallColumns();
    showPivot();
    selectSearchColumns({x});
    chooseFunctions({0, 1, 10});
    clickButton(pane()->outlets().pivotFunctionAddButton);
    QAbstractItemModel *list = pane()->pivot_function_list_table()->model();
    std::unique_ptr<QMimeData> drag(list->mimeData({list->index(0, 1)}));
    ASSERT_TRUE(drag);
    ASSERT_TRUE(list->canDropMimeData(drag.get(), Qt::CopyAction, 3, 0, QModelIndex()));
    ASSERT_TRUE(list->dropMimeData(drag.get(), Qt::CopyAction, 3, 0, QModelIndex()));
    QStringList names;
    for (DSAggregation *aggregation : aggregations())
        names << aggregation->name();
    EXPECT_EQ(names, (QStringList{"sum(x)", "min(x)", "mean(x)"}));
}

// Typing narrows the list and is stored on the table. The selected column's kind then decides
// which function pop-up and options are shown.
TEST_F(PivotPaneCases, TheSearchListShowsMatchingColumnsWithTheirCharts)
{
    addSmallColumns();
    showPivot();
    QTableView *list = pane()->column_search_table();
    EXPECT_EQ(list->model()->rowCount(), 4);
    QLineEdit *search = pane()->column_search_text_field();
    search->setFocus();
    QTest::keyClicks(search, QStringLiteral("x"));
    EXPECT_EQ(table->column_filter_pivot, QStringLiteral("x"));
    ASSERT_EQ(list->model()->rowCount(), 1);
    EXPECT_EQ(list->model()->index(0, 0).data().toString(), QStringLiteral("x"));
    const QVariant chart = list->model()->index(0, 1).data(Qt::DecorationRole);
    ASSERT_TRUE(chart.canConvert<QImage>());
    EXPECT_FALSE(chart.value<QImage>().isNull());
    // The frequency-weights column reads in bold while weights apply.
    table->setFrequency_weights_column(x);
    table->setApply_frequency_weights(true);
    document->refreshView(nullptr);
    EXPECT_TRUE(list->model()->index(0, 0).data(Qt::FontRole).value<QFont>().bold());
    // The numeric pop-up serves x; a text column brings its own.
    selectSearchColumns({x});
    // Passing no column also gives the numeric pop-up, which is how the test names it without an
    // index.
    EXPECT_EQ(pane()->visibleFunctionButton(), pane()->functionButtonForColumn(nullptr));
    EXPECT_TRUE(pane()->outlets().functionOptionsViews[0]->isVisible());
    // The filter still says x, which would hide g, so it is cleared before g is typed and
    // selected.
    search->clear();
    QTest::keyClicks(search, QStringLiteral("g"));
    selectSearchColumns({g});
    // A text column lists its categories: the category functions serve it.
    ASSERT_TRUE(g->treat_as_categories());
    EXPECT_TRUE(pane()->outlets().functionOptionsViews[1]->isVisible());
    EXPECT_FALSE(pane()->outlets().functionOptionsViews[3]->isVisible());
    EXPECT_FALSE(pane()->outlets().functionOptionsViews[0]->isVisible());
}

TEST_F(PivotPaneCases, TheSearchListsContextMenuIsTheColumnMenuOnTheClickedColumn)
{
    addSmallColumns();
    showPivot();
    selectSearchColumns({y});
    // Maps the column to its row in the filtered list; a row number need not equal a column's
    // index once a filter applies.
    const int row = int(pane()->filtered_column_indices().indexOf(x->index()));
    QMenu *menu = pane()->columnMenuForSearchRow(row);
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->objectName(), QStringLiteral("column_menu"));
    EXPECT_EQ(pane()->clickedOrSelectedColumns(), QList<DSColumn *>{x}) << "the clicked row, outside the selection";
    // Opening the menu on x must leave the selection on y, while commands act on the clicked
    // column.
    EXPECT_EQ(pane()->selectedColumns(), QList<DSColumn *>{y});
    QAction *standardize = item(menu, QStringLiteral("Standardize"));
    ASSERT_TRUE(standardize && standardize->isEnabled());
    const QStringList before = columnNames();
    standardize->trigger();
    const QStringList after = columnNames();
    ASSERT_EQ(after.size(), before.size() + 1);
    // Taking each old name out once leaves the added ones, wherever the new column was placed.
    // removeOne() drops a single match, so a repeated name would still be counted.
    QStringList made = after;
    for (const QString &name : before)
        made.removeOne(name);
    ASSERT_EQ(made.size(), 1);
    EXPECT_TRUE(made.first().contains(QLatin1Char('x'))) << made.first().toStdString();
}

// Turns the grid into a table: one record per group of g and one column per grid column.
TEST_F(PivotPaneCases, ANewTableFromThePivotIsOneUndoStep)
{
    addSmallColumns();
    showPivot();
    chooseInput(0, g);
    selectSearchColumns({x});
    chooseFunction(1);
    clickButton(pane()->outlets().pivotFunctionAddButton);
    const int tables = int(document->data_root()->sortedTables().size());
    chooseTableCommand(QStringLiteral("New Table From Pivot"));
    ASSERT_EQ(document->data_root()->sortedTables().size(), tables + 1);
    // The command also makes the new table active, so columnNames() below reads that table and no
    // longer the first one.
    DSTable *made = document->active_table();
    EXPECT_EQ(made->name(), QStringLiteral("Data Pivot"));
    EXPECT_EQ(made->num_records(), 2);
    EXPECT_EQ(columnNames(), (QStringList{"g", "sum(x)"}));
    // Sums of x per group: 1 + 2 + 3 = 6 for a and 4 for b.
    EXPECT_EQ(values(made->sortedColumns().at(1)), (std::vector<double>{6, 4}));
    // A single undo has to take back the whole command, so making the table, its columns and its
    // values must form one group.
    document->managedObjectContext()->undoManager()->undo();
    EXPECT_EQ(document->data_root()->sortedTables().size(), tables);
}

} // namespace
