// The Column menu from the menu bar and the context menus of a real window:
// which items each choice of columns enables (every item of the menu, on a
// table with one column of each kind), what each enabled command does and
// that a disabled one cannot be triggered; the treat-as submenu's titles,
// marks and commands; the copy submenus; deleting; the clicked column of a
// records-grid header; and the memory a column tried and undone leaves.
#include "menu_test_support.h"

#include "../../support/ds_live_heap.h"

#include "derived/DSIndicatorLocalColumn.h"
#include "model/DSColumnSelection.h"
#include "model/DSDataRoot.h"
#include "model/DSDataTable.h"
#include "model/DSNumericDataColumn.h"
#include "model/DSTextDataColumn.h"
#include "model/DSTimeDataColumn.h"
#include "platform/predicate/DSPredicate.h"
#include "platform/store/DSManagedObjectContext.h"
#include "platform/store/DSUndoManager.h"
#include "ui/document/DSStatDocumentMenuDelegate.h"
#include "ui/panes/DSRecordsTableHeaderView.h"
#include "ui/panes/DSRecordsTableView.h"
#include "ui/panes/DSRecordsViewDelegate.h"
#include "ui/sheets/DSStatDocumentSheetDelegate.h"
#include "ui/window/DSStatDocumentWindow.h"
#include "ui/window/DSTableOutlineDelegate.h"
#include "ui/window/DSTableOutlineView.h"
#include "tests/support/ds_test_sizes.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QHeaderView>
#include <QMenu>
#include <QTest>

#include <cstdint>
#include <cstdio>

namespace {

using State = DSStatDocumentMenuDelegate::ItemState;

const QStringList k_commands = {"Define Missing Values...", "Standardize", "Take Leading Digit", "Sum Columns",
                                "New Indicator Variable...", "Recode Variable...", "Compute Combinations",
                                "Edit Variable Definition..."};

class ColumnMenuTest : public MenuWindowTest
{
protected:
    QMenu *columnMenu() const { return menuBarMenu(QStringLiteral("&Column")); }
    // The records pane shown with num selected; its grid's header and the
    // section of txt in it.
    void showRecordsWithNumSelected(DSRecordsTableHeaderView **header, int *txtSection) const
    {
        table->setShowSummary(false);
        table->setShowRecords(true);
        document->refreshView(nullptr);
        auto *records = document->paneOf<DSRecordsViewDelegate>();
        ASSERT_TRUE(records && records->records_table());
        *header = dynamic_cast<DSRecordsTableHeaderView *>(records->records_table()->horizontalHeader());
        ASSERT_TRUE(*header);
        records->revealColumns({num});
        ASSERT_EQ(records->selectedColumns(), QList<DSColumn *>{num});
        for (int s = 0; s < (*header)->count(); ++s)
            if (records->columnForTableColumnIndex(s) == txt)
                *txtSection = s;
        ASSERT_GE(*txtSection, 0);
    }
    // The submenu of the Column menu with that title, opened.
    QMenu *submenu(const QString &title) const { return submenuOf(QStringLiteral("&Column"), title); }
    QString deleteTitle() const
    {
        QMenu *menu = columnMenu();
        open(menu);
        return menu->actions().last()->text();
    }
};

TEST_F(ColumnMenuTest, EveryItemIsEnabledByTheKindsOfTheChosenColumns)
{
    const QString common = QStringLiteral("Treat Column Data As|New Indicator Variable...|Join to Table");
    const QString numeric = QStringLiteral("Define Missing Values...|Round to Integer|Raise to Power|Take Logarithm|"
                                           "Standardize|Take Leading Digit|Subtract|Divide By|Multiply By");
    struct Case
    {
        QStringList columns;
        QString enabled;  // '|'-separated, in menu order after sorting
    };
    const Case cases[] = {
        {{}, QString()},
        {{"num"}, common + "|" + numeric + "|Compute Quantiles|Delete Column"},
        {{"txt"}, common + "|Copy Category Labels|Copy Category Order|Define Missing Values...|Recode Variable...|"
                           "Delete Column"},
        {{"num", "cat", "flag"}, common + "|Sum Columns|Delete Columns"},
        {{"cat", "flag"}, common + "|Sum Columns|Compute Combinations|Delete Columns"},
        {{"cat", "txt"}, common + "|Copy Category Labels|Copy Category Order|Compute Combinations|Delete Columns"},
        {{"when"}, common + "|Define Missing Values...|Subtract|Extract Date Component|Extract Time Component|"
                            "Delete Column"},
        {{"clock"}, common + "|Define Missing Values...|Extract Time Component|Delete Column"},
        {{"q"}, common + "|" + numeric + "|Copy Category Labels|Copy Category Order|Compute Quantiles|"
                         "Recode Variable...|Delete Column"},
        {{"flag"}, common + "|Edit Variable Definition...|Delete Column"},
        {{"num", "txt"}, common + "|Delete Columns"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.columns.join(QStringLiteral(",")).toStdString());
        select(columnsNamed(c.columns));
        QStringList expected = c.enabled.isEmpty() ? QStringList() : c.enabled.split(QLatin1Char('|'));
        QStringList enabled = enabledTitles(columnMenu());
        expected.sort();
        enabled.sort();
        EXPECT_EQ(enabled, expected);
        EXPECT_EQ(deleteTitle(), c.columns.size() > 1 ? QStringLiteral("Delete Columns") : QStringLiteral("Delete Column"));

        // A disabled command cannot be triggered: the table and the window
        // stay as they were.
        open(columnMenu());
        const QStringList before = columnNames();
        for (QAction *action : columnMenu()->actions())
            if (!action->isSeparator() && !action->menu() && !action->isEnabled())
                action->trigger();
        EXPECT_EQ(columnNames(), before);
        EXPECT_FALSE(document->attached_sheet());
    }
}

TEST_F(ColumnMenuTest, EachEnabledCommandOpensItsSheetOrChangesTheColumns)
{
    struct Case
    {
        QStringList columns;
        const char *command;
        const char *sheet;            // the sheet it opens, or null
        QStringList columnsAfter;     // the table's columns after it, when no sheet
    };
    const QStringList all = {"num", "cat", "txt", "when", "clock", "q", "flag"};
    const Case cases[] = {
        {{"num"}, "Define Missing Values...", "MissingValuesSheet", {}},
        {{"txt"}, "Recode Variable...", "RecodeVariableSheet", {}},
        {{"num"}, "New Indicator Variable...", "IndicatorVariableSheet", {}},
        {{"flag"}, "Edit Variable Definition...", "IndicatorVariableSheet", {}},
        {{"num", "q"}, "Standardize", nullptr, {"num", "std(num)", "cat", "txt", "when", "clock", "q", "std(q)", "flag"}},
        {{"num"}, "Take Leading Digit", nullptr, {"num", "digit1(num)", "cat", "txt", "when", "clock", "q", "flag"}},
        {{"num", "cat", "flag"}, "Sum Columns", nullptr,
         {"num", "cat", "txt", "when", "clock", "q", "flag", "num + cat + flag"}},
        {{"cat", "txt"}, "Compute Combinations", nullptr, {"num", "cat", "txt", "(cat, txt)", "when", "clock", "q", "flag"}},
        {{"cat", "when"}, "Delete Columns", nullptr, {"num", "txt", "clock", "q", "flag"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.command);
        reopen();
        ASSERT_EQ(columnNames(), all);
        select(columnsNamed(c.columns));
        chooseColumnCommand(QString::fromLatin1(c.command));
        if (c.sheet) {
            ASSERT_TRUE(document->attached_sheet());
            EXPECT_EQ(document->attached_sheet()->nibName(), QString::fromLatin1(c.sheet));
            document->attached_sheet()->closeSheet(nullptr);
            EXPECT_EQ(columnNames(), all);
        } else {
            EXPECT_FALSE(document->attached_sheet());
            EXPECT_EQ(columnNames(), c.columnsAfter);
        }
    }
}

TEST_F(ColumnMenuTest, StandardizedAndLeadingDigitColumnsFollowTheirInputsAndEndSelected)
{
    select({num, cat});
    chooseColumnCommand(QStringLiteral("Take Leading Digit"));
    const QStringList names = columnNames();
    ASSERT_GE(names.size(), 4);
    EXPECT_EQ(names.mid(0, 4), (QStringList{"num", "digit1(num)", "cat", "digit1(cat)"}));
    const QList<DSColumn *> selected = table->column_selection()->columns();
    ASSERT_EQ(selected.size(), 2);
    EXPECT_EQ(selected[0]->name(), QStringLiteral("digit1(num)"));
    EXPECT_EQ(selected[1]->name(), QStringLiteral("digit1(cat)"));
    EXPECT_EQ(values(selected[0]), (std::vector<double>{1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST_F(ColumnMenuTest, TreatAsOffersTitlesByKindWithMarksAndEnabling)
{
    table->setFrequency_weights_column(cat);
    table->setApply_frequency_weights(true);
    struct Item
    {
        const char *title;
        State state;
        bool enabled;
    };
    struct Case
    {
        QStringList columns;
        std::vector<Item> items;
    };
    DSColumn *flag2 = nullptr;
    {
        auto *second = document->managedObjectContext()->insertNewObject<DSIndicatorLocalColumn>(
            QStringLiteral("DSIndicatorLocalColumn"));
        second->setName(QStringLiteral("flag2"));
        second->setTable(table);
        second->setPredicate(columnAbove("num", 6));
        second->setTreat_as_categories(true);
        table->insertNewColumns({second}, table->columns().size());
        flag2 = second;
    }
    ASSERT_TRUE(flag2);
    const Case cases[] = {
        {{"flag", "flag2"},
         {{"Categories (True/False)", State::Mixed, true},
          {"Numbers (0/1)", State::Mixed, true},
          {"Row Counts", State::Off, false}}},
        {{"when"}, {{"Date/Time Data", State::On, true}, {"Survival Times", State::Off, true}}},
        {{"num", "txt"},
         {{"Categories", State::Mixed, true},
          {"Non-Category Data", State::Mixed, true},
          {"Survival Times", State::Off, false},
          {"Row Counts", State::Off, false}}},
        {{"num"},
         {{"Categories", State::Off, true},
          {"Numeric Data", State::On, true},
          {"Survival Times", State::Off, true},
          {"Row Counts", State::Off, true}}},
        {{"cat"},
         {{"Categories", State::On, true},
          {"Numeric Data", State::Off, true},
          {"Survival Times", State::Off, true},
          {"Row Counts", State::On, true}}},
        {{"cat", "num"},
         {{"Categories", State::Mixed, true},
          {"Numeric Data", State::Mixed, true},
          {"Survival Times", State::Off, true},
          {"Row Counts", State::Mixed, false}}},
        {{"txt"}, {{"Categories", State::On, true}, {"Text Data", State::Off, true}}},
        {{"when", "txt"},
         {{"Categories", State::Mixed, false}, {"Non-Category Data", State::Mixed, true},
          {"Survival Times", State::Off, false}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.columns.join(QStringLiteral(",")).toStdString());
        select(columnsNamed(c.columns));
        QMenu *menu = submenu(QStringLiteral("Treat Column Data As"));
        ASSERT_TRUE(menu);
        QStringList expectedTitles;
        for (const Item &i : c.items)
            expectedTitles << QString::fromUtf8(i.title);
        EXPECT_EQ(titles(menu), expectedTitles);
        for (const Item &i : c.items) {
            SCOPED_TRACE(i.title);
            QAction *action = item(menu, QString::fromUtf8(i.title));
            ASSERT_TRUE(action);
            EXPECT_EQ(DSStatDocumentMenuDelegate::stateOfItem(action), i.state);
            EXPECT_EQ(action->isChecked(), i.state == State::On);
            EXPECT_EQ(action->icon().isNull(), i.state != State::Mixed);
            EXPECT_EQ(action->isEnabled(), i.enabled);
        }
    }
    select({num, cat});
    keepPicture(submenu(QStringLiteral("Treat Column Data As")), QStringLiteral("treat_as_menu_mixed.png"));
}

TEST_F(ColumnMenuTest, TreatAsCommandsSetTheFlagsAndRowCountsTurnWeightingOnAndOff)
{
    select({num});
    item(submenu(QStringLiteral("Treat Column Data As")), QStringLiteral("Row Counts"))->trigger();
    EXPECT_EQ(table->frequency_weights_column(), num);
    EXPECT_TRUE(table->apply_frequency_weights());

    // Categories for the row-count column turns weighting off.
    item(submenu(QStringLiteral("Treat Column Data As")), QStringLiteral("Categories"))->trigger();
    EXPECT_TRUE(num->treat_as_categories());
    EXPECT_FALSE(table->apply_frequency_weights());
    EXPECT_EQ(table->frequency_weights_column(), nullptr);

    // Survival times over numeric and date columns; then plain data.
    select({num, when});
    item(submenu(QStringLiteral("Treat Column Data As")), QStringLiteral("Survival Times"))->trigger();
    EXPECT_TRUE(num->treat_as_survival_times());
    EXPECT_FALSE(num->treat_as_categories());
    EXPECT_TRUE(when->treat_as_survival_times());
    item(submenu(QStringLiteral("Treat Column Data As")), QStringLiteral("Non-Category Data"))->trigger();
    EXPECT_FALSE(num->treat_as_survival_times());
    EXPECT_FALSE(when->treat_as_survival_times());

    // A disabled categories item over a date changes nothing.
    QAction *categories = item(submenu(QStringLiteral("Treat Column Data As")), QStringLiteral("Categories"));
    ASSERT_TRUE(categories);
    EXPECT_FALSE(categories->isEnabled());
    categories->trigger();
    EXPECT_FALSE(num->treat_as_categories());
}

TEST_F(ColumnMenuTest, CopySubmenusListSourcesPerTableAndCopyOntoTheChosenColumns)
{
    QCborMap labels;
    labels.insert(1.0, QStringLiteral("one"));
    labels.insert(2.0, QStringLiteral("two"));
    cat->setCategory_labels(labels);
    select({txt});
    // One table: the active table's categorical columns only.
    QMenu *menu = submenu(QStringLiteral("Copy Category Labels"));
    ASSERT_TRUE(menu);
    EXPECT_EQ(titles(menu), (QStringList{"cat (2 labels)", "txt (0 labels)", "q (0 labels)"}));
    EXPECT_FALSE(item(menu, QStringLiteral("txt (0 labels)"))->isEnabled());
    const QList<QAction *> oneTable = menu->actions();
    EXPECT_TRUE(std::none_of(oneTable.cbegin(), oneTable.cend(),
                             [](QAction *a) { return a->isSeparator() || a->menu(); }));

    // Three tables: two table submenus and a separator first.
    DSTable *second = addTestTable(*document, QStringLiteral("Second"));
    DSNumericDataColumn *group = addNumericColumn(second, QStringLiteral("group"), {1, 2});
    group->setTreat_as_categories(true);
    QCborMap one;
    one.insert(1.0, QStringLiteral("single"));
    group->setCategory_labels(one);
    addTestTable(*document, QStringLiteral("Third"));
    document->refreshView(nullptr);
    menu = submenu(QStringLiteral("Copy Category Labels"));
    ASSERT_TRUE(menu);
    const QList<QAction *> actions = menu->actions();
    ASSERT_GE(actions.size(), 3);
    EXPECT_TRUE(actions[0]->menu() && actions[0]->text() == QStringLiteral("Second"));
    EXPECT_TRUE(actions[1]->menu() && actions[1]->text() == QStringLiteral("Third"));
    EXPECT_TRUE(actions[2]->isSeparator());
    open(actions[0]->menu());
    EXPECT_EQ(titles(actions[0]->menu()), QStringList{"group (1 label)"});
    keepPicture(menu, QStringLiteral("copy_category_labels_menu.png"));

    // Copying labels by name onto the text column and onto num.
    select({num});
    item(actions[0]->menu(), QStringLiteral("group (1 label)"))->trigger();
    EXPECT_EQ(num->category_labels(), one);

    // Missing values: the predicate only, the apply flag stays off.
    cat->setMissing_values_predicate(DSPredicate::fromString(u"value == 2"));
    cat->setApply_missing_values_predicate(true);
    num->setApply_missing_values_predicate(false);
    select({num});
    menu = submenu(QStringLiteral("Copy Missing Values"));
    ASSERT_TRUE(menu);
    const QString title = QStringLiteral("cat [%1]").arg(cat->missing_values_predicate()->toString());
    ASSERT_TRUE(item(menu, title)) << titles(menu).join(QStringLiteral("; ")).toStdString();
    item(menu, title)->trigger();
    ASSERT_TRUE(num->missing_values_predicate());
    EXPECT_EQ(num->missing_values_predicate()->toString(), cat->missing_values_predicate()->toString());
    EXPECT_FALSE(num->apply_missing_values_predicate());

    // Category order of one entry reads "(1 categories)".
    txt->setOrdered_values(QCborArray{QStringLiteral("b")});
    select({cat});
    menu = submenu(QStringLiteral("Copy Category Order"));
    ASSERT_TRUE(menu);
    EXPECT_TRUE(item(menu, QStringLiteral("txt (1 categories)")));
}

TEST_F(ColumnMenuTest, CopyMissingValuesOnOneTableNeedsAnAppliedPredicate)
{
    select({num});
    open(columnMenu());
    EXPECT_FALSE(item(columnMenu(), QStringLiteral("Copy Missing Values"))->isEnabled());
    cat->setMissing_values_predicate(DSPredicate::fromString(u"value == 2"));
    cat->setApply_missing_values_predicate(true);
    open(columnMenu());
    EXPECT_TRUE(item(columnMenu(), QStringLiteral("Copy Missing Values"))->isEnabled());
}

TEST_F(ColumnMenuTest, AHeaderMenuActsOnTheClickedColumnAndTheMenuBarOnTheSelection)
{
    DSRecordsTableHeaderView *header = nullptr;
    int section = -1;
    ASSERT_NO_FATAL_FAILURE(showRecordsWithNumSelected(&header, &section));

    // A right click on txt's header: the menu opens on txt.
    const QPoint at(header->sectionViewportPosition(section) + 4, header->height() / 2);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, header->mapToGlobal(at));
    QCoreApplication::sendEvent(header->viewport(), &event);
    QMenu *menu = columnMenu();
    ASSERT_TRUE(menu->isVisible());
    EXPECT_EQ(document->clickedOrSelectedColumns(), QList<DSColumn *>{txt});
    keepPicture(menu, QStringLiteral("column_menu_on_text_header.png"));
    menu->hide();
    // After the menu closed the chosen command still acts on txt...
    EXPECT_EQ(document->clickedOrSelectedColumns(), QList<DSColumn *>{txt});
    // ...and the next opening from the menu bar acts on the selection.
    open(menu);
    EXPECT_EQ(document->clickedOrSelectedColumns(), QList<DSColumn *>{num});
}

// A plain click on a header sorts by its column, and the Column menu then
// acts on that column, not on the one selected before the click.
TEST_F(ColumnMenuTest, AHeaderClickSortsAndTheColumnMenuActsOnTheClickedColumn)
{
    DSRecordsTableHeaderView *header = nullptr;
    int section = -1;
    ASSERT_NO_FATAL_FAILURE(showRecordsWithNumSelected(&header, &section));
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(section) + header->sectionSize(section) / 2,
                             header->height() / 2));
    QCoreApplication::processEvents();
    EXPECT_EQ(table->sort_by_column(), txt) << "the click sorts";
    EXPECT_EQ(document->clickedOrSelectedColumns(), QList<DSColumn *>{txt});
    chooseColumnCommand(QStringLiteral("Delete Column"));
    EXPECT_FALSE(columnNames().contains(QStringLiteral("txt"))) << "the clicked column goes";
    EXPECT_TRUE(columnNames().contains(QStringLiteral("num"))) << "the selected one stays";
}

TEST_F(ColumnMenuTest, DeletingTellsTheSummaryPaneTheIndexOfOneColumn)
{
    struct Case
    {
        QStringList columns;
        QStringList after;
    };
    const Case cases[] = {{{"txt"}, {"num", "cat", "when", "clock", "q", "flag"}},
                          // The quartiles of num and the indicator on num go with it.
                          {{"num", "clock"}, {"cat", "txt", "when"}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.columns.join(QStringLiteral(",")).toStdString());
        reopen();
        select(columnsNamed(c.columns));
        chooseColumnCommand(c.columns.size() == 1 ? QStringLiteral("Delete Column") : QStringLiteral("Delete Columns"));
        EXPECT_EQ(columnNames(), c.after);
        // The pane cleared the selection (one: the next row is selected).
        const QList<DSColumn *> selected = table->column_selection()->columns();
        if (c.columns.size() == 1)
            EXPECT_LE(selected.size(), 1);
        else
            EXPECT_TRUE(selected.isEmpty());
    }
}

// A column tried out, shown in the records grid, and taken back while the
// summary shows, then put out of reach of undo by a step that leaves the
// hidden grid as it was (Duplicate Table from the sidebar's context menu), which destroys the
// column at the end of the event: the grid has let go of it by then (it
// announced the column gone, hidden and unreloaded as it is), so that the
// window drawn, and the grid shown again, show the table's columns only. The same when the grid shows at the undo, and after Redo (the
// redone column stays).
TEST_F(ColumnMenuTest, AGridThatShowedAColumnNowOutOfReachOfUndoShowsOnlyTheTablesColumns)
{
    struct Case
    {
        const char *name;
        bool gridShownAtUndo;
        bool redo;
    };
    const Case cases[] = {{"grid hidden", false, false}, {"grid shown", true, false}, {"redone", false, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        reopen();
        const QStringList before = columnNames();
        select(columnsNamed({"num", "cat", "flag"}));
        chooseColumnCommand(QStringLiteral("Sum Columns"));
        QCoreApplication::processEvents();
        ASSERT_NO_FATAL_FAILURE(clickToolbarItem(document, QStringLiteral("raw_data")));
        auto *records = document->paneOf<DSRecordsViewDelegate>();
        ASSERT_TRUE(records && records->records_table());
        QHeaderView *header = records->records_table()->horizontalHeader();
        ASSERT_EQ(header->count(), before.size() + 2) << "the grid shows the new column";
        if (!c.gridShownAtUndo) {
            ASSERT_NO_FATAL_FAILURE(clickToolbarItem(document, QStringLiteral("summary")));
        }
        QMenu *edit = menuBarMenu(QStringLiteral("&Edit"));
        ASSERT_TRUE(edit);
        for (const QString &step : c.redo ? QStringList{"Undo Sum Columns", "Redo Sum Columns"}
                                          : QStringList{"Undo Sum Columns"}) {
            open(edit);
            QAction *action = item(edit, step);
            ASSERT_TRUE(action && action->isEnabled()) << step.toStdString();
            action->trigger();
            QCoreApplication::processEvents();
        }
        if (c.gridShownAtUndo) {
            ASSERT_NO_FATAL_FAILURE(clickToolbarItem(document, QStringLiteral("summary")));
        }
        const QStringList after = columnNames();
        ASSERT_EQ(after.size(), before.size() + (c.redo ? 1 : 0));
        // The new step: a column undone is now out of reach, and destroyed
        // at the end of the event.
        DSTableOutlineView *sidebar = document->tables_table();
        ASSERT_TRUE(sidebar);
        const QPoint at = sidebar->visualRect(sidebar->outlineDelegate()->indexOfItem(table)).center();
        QContextMenuEvent rightClick(QContextMenuEvent::Mouse, at, sidebar->viewport()->mapToGlobal(at));
        QApplication::sendEvent(sidebar->viewport(), &rightClick);
        QMenu *context = nullptr;
        ASSERT_TRUE(QTest::qWaitFor([&] { return (context = qobject_cast<QMenu *>(QApplication::activePopupWidget())); }));
        QAction *duplicate = item(context, QStringLiteral("Duplicate Table"));
        ASSERT_TRUE(duplicate && duplicate->isEnabled());
        QTest::mouseClick(context, Qt::LeftButton, {}, context->actionGeometry(duplicate).center());
        QCoreApplication::processEvents();
        EXPECT_EQ(document->data_root()->tables().size(), 2);
        // The hidden grid, not reloaded since, names no column that went.
        EXPECT_EQ(header->model()->columnCount(), after.size() + 1);
        document->document_window()->grab();
        ASSERT_NO_FATAL_FAILURE(clickToolbarItem(document, QStringLiteral("raw_data")));
        ASSERT_EQ(columnNames(), after);
        QStringList shown;
        for (int section = 1; section < header->count(); ++section)
            shown.append(header->model()->headerData(header->logicalIndex(section), Qt::Horizontal).toString());
        EXPECT_EQ(shown, after);
    }
}

// A column tried out and taken back, again and again (Sum Columns, then
// Edit ▸ Undo). The undo and redo stacks end each round as they began (one
// step to redo), and a new step drops the redo step of the round before, so
// nothing can bring that column back: the context destroys it, with its
// formatters, partitions and input links, at the end of that step's event,
// and what it held for the document (its values, the unsaved list's
// entries, its observers) goes with it. The heap then holds what the undo
// stack holds and no more: the bound is the allocator's own slack, against
// 3.9 KB a round when the objects and what they held were all kept, and
// 3.1 KB when only the objects were. Under a sanitizer, whose allocator
// counts exactly, fewer rounds show the same.
TEST_F(ColumnMenuTest, AColumnAddedAndUndoneOverAndOverGivesBackWhatItHeld)
{
    const QList<DSColumn *> inputs = columnsNamed({"num", "cat", "flag"});
    QMenu *edit = menuBarMenu(QStringLiteral("&Edit"));
    ASSERT_TRUE(edit);
    DSUndoManager *undo = document->managedObjectContext()->undoManager();
    const auto round = [&] {
        select(inputs);
        chooseColumnCommand(QStringLiteral("Sum Columns"));
        QCoreApplication::processEvents();
        ASSERT_EQ(columnNames().size(), 8);
        open(edit);
        QAction *undoItem = item(edit, QStringLiteral("Undo Sum Columns"));
        ASSERT_TRUE(undoItem && undoItem->isEnabled());
        undoItem->trigger();
        QCoreApplication::processEvents();
        ASSERT_EQ(columnNames().size(), 7);
    };
    constexpr int warmRounds = 20, rounds = ds_test_under_sanitizer ? 150 : 1000;
    for (int i = 0; i < warmRounds; ++i)
        ASSERT_NO_FATAL_FAILURE(round());
    const qint64 heldBefore = undo->heldBytes();
    const std::int64_t before = ds_live_heap_bytes();
    for (int i = 0; i < rounds; ++i)
        ASSERT_NO_FATAL_FAILURE(round());
    const std::int64_t grown = ds_live_heap_bytes() - before;
    EXPECT_EQ(undo->heldBytes(), heldBefore) << "the stacks hold the same steps";
    constexpr std::int64_t boundPerRound = 200;
    EXPECT_LT(grown, boundPerRound * rounds) << grown / rounds << " bytes a round";
    std::printf("[ heap     ] %lld bytes a round over %d rounds\n", static_cast<long long>(grown / rounds), rounds);
}

} // namespace
