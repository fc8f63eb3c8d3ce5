/*
 * Drives the summary pane of a real document window with synthetic clicks and keys, then checks
 * its column list, option controls, bottom-line sentence, picture and model controls. The fixture
 * opens a window on a fake host and borrows the document's table, pane and outline. A test adds
 * columns, calls show() so that the outline lists them, clicks rows and reads the widgets or the
 * table back. Row filters, the set of rejected rows, the user defaults and the default locale are
 * process-wide, so TearDown puts them back. The README picture at the end builds its own window
 * without the fixture.
 */
#include "../sheets/sheet_test_support.h"

#include "charts/DSStatHistogramPainter.h"
#include "ui/pictures/DSStatPictureView.h"
#include "charts/DSStatPieChartPainter.h"
#include "charts/DSStatSurvivalCurvePainter.h"
#include "charts/DSStatTimelinePainter.h"
#include "charts/DSStatValueCountPainter.h"
#include "ui/pictures/DSStatisticalTestView.h"
#include "model/DSColumnCategory.h"
#include "platform/graphics/DSRecordingContext.h"
#include "charts/DSStyle.h"
#include "filter/DSTableFilterSet.h"
#include "model/DSDataTable.h"
#include "model/DSNumericDataColumn.h"
#include "model/DSRowFilter.h"
#include "model/DSTextDataColumn.h"
#include "model/DSTimeDataColumn.h"
#include "model/DSUserDefaults.h"
#include "platform/predicate/DSComparisonPredicate.h"
#include "platform/store/DSManagedObjectContext.h"
#include "regression/DSRegressionModel.h"
#include "stats/DSBottomLineReporterChain.h"
#include "stats/DSStatisticalTestCorrelation.h"
#include "stats/DSStatisticalTestKruskalWallis.h"
#include "ui/DSElidingLabel.h"
#include "ui/panes/DSBottomLineViewDelegate.h"
#include "ui/panes/DSCovariateViewDelegate.h"
#include "ui/panes/DSRecordsTableDelegate.h"
#include "ui/panes/DSRecordsViewDelegate.h"
#include "ui/panes/DSStatsOutlineDelegate.h"
#include "ui/panes/DSSummaryViewDelegate.h"
#include "ui/document/DSPopover.h"
#include "ui/pivot/DSPivotViewDelegate.h"
#include "ui/window/DSStatDocumentWindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QScrollArea>
#include <QCheckBox>
#include <QImage>
#include <QComboBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QHelpEvent>
#include <QToolTip>
#include <QStyleOptionViewItem>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMainWindow>
#include <QScreen>
#include <QSlider>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numeric>
#include <iostream>
#include <set>

namespace {

// The tooltip shown where the pointer rests on the widget, as Qt asks for
// it (empty when none shows).
QString restingTip(QWidget *widget)
{
    // Dismisses a tip that an earlier call may have left, so that it is not taken for this
    // widget's.
    QToolTip::hideText();
    const QPoint inside(4, widget->height() / 2);
    // The event carries the same point twice, in widget and in screen coordinates. Four pixels
    // from the left edge at half height lies inside even a narrow label.
    QHelpEvent rest(QEvent::ToolTip, inside, widget->mapToGlobal(inside));
    QApplication::sendEvent(widget, &rest);
    // sendEvent delivers the event before it returns, so the answer can be read at once, with no
    // hover delay to wait for.
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

// Rows the filter pane rejects while a test sets them.
std::set<int64_t> g_rejected;

// Holds no rows itself but reads g_rejected at each call. One shared instance can therefore serve
// every filter slot, and a test changes the outcome by changing the set.
class RejectingFilter : public DSRowFilter
{
public:
    // With an empty set the filter reports that it has nothing to clear, which is the state a test
    // starts in.
    bool willClearBits(bool, uint32_t) const override { return !g_rejected.empty(); }
    void clearUnmatchingBitsFromMask(uint8_t *mask, int64_t length, bool, uint32_t) const override
    {
        // Row r is bit r % 8 of byte r / 8: row 10 clears the bit 0x04 of byte 1. The length
        // counts bytes, so a row beyond the mask is skipped rather than written past its end.
        for (int64_t row : g_rejected)
            if (row / 8 < length)
                mask[row / 8] &= uint8_t(~(1u << (row % 8)));
    }
};

// Counts the estimation-command window's refreshes.
class CountingHost : public FakeHost
{
public:
    void refreshEstimationCommandForDocument(DSStatDocument *document) override
    {
        // The count runs on from the making of the window, so a test compares it with a value
        // taken just before its own action.
        ++commandRefreshes;
        lastDocument = document;
    }
    int commandRefreshes = 0;
    DSStatDocument *lastDocument = nullptr;
};

// A pivot pane with a selection of its own.
class FakePivotPane : public DSStatDocumentViewDelegate
{
public:
    // Answers for clicked or selected columns alone. selectedColumns() is left to the base class,
    // which the selection services test relies on when it expects none from this pane.
    QList<DSColumn *> clickedOrSelectedColumns() const override { return columns; }
    QList<DSColumn *> columns;
};

// The raw pointers are borrowed from the document and go stale when TearDown destroys it. A test
// that loops over several documents calls TearDown() and SetUp() itself and must fetch any other
// pointer again afterwards.
class SummaryPaneTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Set before the window is made, so that texts formatted with the default locale read the
        // same on any machine.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // Every slot's filter rejects the rows.
        static const RejectingFilter rejecting;
        // The registry gets six pointers to one object. The object is static so that it outlives
        // the test, and the registration is emptied again in TearDown.
        registerTestRowFilters(std::vector<const DSRowFilter *>(6, &rejecting));
        document = showNewDocumentWindow(&host);
        ASSERT_TRUE(document);
        context = document->managedObjectContext();
        // The later tests use the table without checking it, so a new document must open on a data
        // table.
        table = ds_object_cast<DSDataTable>(document->active_table());
        pane = document->paneOf<DSSummaryViewDelegate>();
        ASSERT_TRUE(pane) << "the window makes its summary pane";
        bottomLine = pane->the_bottom_line_delegate();
        outline = pane->stats_table();
        // The synthetic clicks need real geometry: the window gets a fixed size and the summary
        // pane is brought forward before a test asks where a row lies.
        document->document_window()->resize(1100, 700);
        document->showPane(DSSummaryViewDelegate::paneId, nullptr);
    }

    void TearDown() override
    {
        // The document goes first, while the filters it was opened with are still registered. The
        // borrowed pointers are not reset, so nothing may use them until SetUp has run again.
        document.reset();
        g_rejected.clear();
        registerTestRowFilters({});
        // The popover test leaves this default at 2, which hides both sentences. Without the reset
        // the tests that run after it would start in that style.
        DSUserDefaults::standardUserDefaults().setInteger(0, QStringLiteral("the_bottom_line_style"));
        QLocale::setDefault(QLocale::system());
    }

    // The cubes of 0 to 29: far from any distribution the pane tests for.
    static std::vector<double> cubes()
    {
        // The values run from 0 to 29 cubed, 24389: crowded at the low end with a long upper tail.
        std::vector<double> x;
        for (int i = 0; i < 30; ++i)
            x.push_back(std::pow(i, 3));
        return x;
    }

    // The table grows to the longest column first, so that no column is cut.
    DSNumericDataColumn *numbers(const QString &name, const std::vector<double> &values)
    {
        grow(qint64(values.size()));
        return addNumericColumn(table, name, values);
    }

    DSTextDataColumn *texts(const QString &name, const std::vector<const char *> &values)
    {
        grow(qint64(values.size()));
        return addTextColumn(table, name, values);
    }

    // Days from the epoch, each row one day long.
    DSTimeDataColumn *days(const QString &name, qint64 rows)
    {
        // The object is made inside the document's context, which keeps it. The returned pointer
        // is borrowed like those of the fixture.
        auto *column = context->insertNewObject<DSTimeDataColumn>(QStringLiteral("DSTimeDataColumn"));
        column->setName(name);
        // An insertion position equal to the present column count puts the new column last.
        table->insertNewColumns({column}, table->columns().size());
        for (qint64 i = 0; i < rows; ++i)
            column->appendTimeValue(double(i) * 86400, 86400);
        // Times are in seconds: row 3 starts at 3 * 86400 = 259200 and lasts 86400. The table is
        // grown before the import is closed, so that the column ends with as many rows as it was
        // given.
        grow(rows);
        column->saveAfterImport();
        return column;
    }

    void grow(qint64 rows)
    {
        // Grows and does not shrink: after a column of 50 rows, one of 2 rows leaves the table at
        // 50.
        if (rows > table->num_records())
            table->setNum_records(rows);
    }

    void show()
    {
        // Pending insertions are worked off before the refresh, so that the outline is rebuilt
        // from the columns just added. A test calls this between adding a column and clicking it.
        context->processPendingChanges();
        document->refreshView(nullptr);
    }

    QModelIndex rowOf(DSColumn *column) const
    {
        // Gives the index in the first section, which is enough to click the row or to compare row
        // numbers. A search can hide a column, so click() checks the index before using it.
        return pane->stats_outline_delegate()->index(pane->stats_outline_delegate()->rowOfColumn(column), 0);
    }

    // Clicks the column's row; with control held the row joins the selection.
    void click(DSColumn *column, Qt::KeyboardModifiers modifiers = {})
    {
        const QModelIndex index = rowOf(column);
        // A fatal assertion here leaves click() and not the calling test, which goes on with the
        // selection it had.
        ASSERT_TRUE(index.isValid()) << column->name().toStdString();
        // The row is scrolled into view before its rectangle is asked for, since a click at a
        // place outside the viewport would not reach the row.
        outline->scrollTo(index);
        QTest::mouseClick(outline->viewport(), Qt::LeftButton, modifiers, outline->visualRect(index).center());
    }

    void search(const QString &text)
    {
        // The text goes in by key presses, so the pane hears of it as it would from a user.
        // Select-all with Backspace empties the field first, and an empty argument therefore just
        // clears the search.
        auto *field = ui().columnFilterField;
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, text);
    }

    // The names come in the order of the selection, not of the table, so comparisons with a list
    // also check the order.
    QStringList selectedNames() const { return table->column_selection()->columnNames(); }
    QString sentence() const { return bottomLine->outlets().theBottomLineFriendlyText->text(); }
    QString info() const { return bottomLine->outlets().theBottomLineInfo->text(); }
    const DSSummaryNib::Outlets &ui() const { return pane->outlets(); }
    // Asks whether the view would show if the summary view did. The answer does not depend on
    // whether the window itself is on screen.
    bool visible(const QWidget *view) const { return view->isVisibleTo(pane->summary_view()); }

    // Declared before the document, so it is destroyed after it: the window holds the host's
    // address for as long as it lives.
    CountingHost host;
    // The owner of what the pointers below refer to.
    std::unique_ptr<DSStatDocumentWindow> document;
    DSManagedObjectContext *context = nullptr;
    DSDataTable *table = nullptr;
    DSSummaryViewDelegate *pane = nullptr;
    DSBottomLineViewDelegate *bottomLine = nullptr;
    QTreeView *outline = nullptr;
};

// Follows one selected column through searches that keep it, hide it and match nothing. A column
// that a search hides must leave the selection too, or the bottom line would describe something
// the list does not show.
TEST_F(SummaryPaneTest, SearchListsMatchingColumnsAndDropsHiddenOnesFromTheSelection)
{
    DSColumn *height = numbers(QStringLiteral("height"), {1, 2, 3});
    numbers(QStringLiteral("weight"), {4, 5, 6});
    numbers(QStringLiteral("age"), {7, 8, 9});
    show();
    ASSERT_EQ(outline->model()->rowCount(), 3);

    click(height);
    EXPECT_EQ(selectedNames(), QStringList{QStringLiteral("height")});

    search(QStringLiteral("  "));
    EXPECT_EQ(outline->model()->rowCount(), 3) << "white space lists every column";
    EXPECT_EQ(selectedNames(), QStringList{QStringLiteral("height")});

    // "wei" occurs in weight and not in height or age, so the selected height is the one that
    // drops out.
    search(QStringLiteral("wei"));
    EXPECT_EQ(outline->model()->rowCount(), 1);
    EXPECT_TRUE(selectedNames().isEmpty()) << "the hidden column leaves the selection at the reload";
    EXPECT_EQ(sentence(), QStringLiteral("0 columns selected")) << "the bottom line sees no selection";

    // The search is cleared first because height must be listed again before it can be clicked.
    search(QString());
    click(height);
    QStringList words;
    for (int i = 0; i < 33; ++i)
        words << QStringLiteral("h");
    // The letter h occurs in both height and weight, so the words themselves would match. The
    // empty list comes from their number, 33, and not from their text.
    search(words.join(QLatin1Char(' ')));
    EXPECT_EQ(outline->model()->rowCount(), 0) << "33 words list nothing";
    EXPECT_TRUE(selectedNames().isEmpty());
    EXPECT_EQ(ui().numberOfColumnsLabel->text(), QStringLiteral("0 columns"));
}

// Runs a table of selections against the three alternative views and the pop-up, then changes the
// settings through the widgets and reads them back from the table and its columns.
TEST_F(SummaryPaneTest, TreatAsControlsFollowTheSelection)
{
    DSColumn *weights = numbers(QStringLiteral("count"), {1, 2, 3, 4});
    DSColumn *values = numbers(QStringLiteral("value"), {5, 6, 7, 8});
    DSColumn *grouped = numbers(QStringLiteral("group"), {1, 2, 3, 1});
    DSColumn *times = numbers(QStringLiteral("time"), {3, 4, 5, 9});
    DSColumn *labels = texts(QStringLiteral("label"), {"a", "b", "a", "b"});
    DSColumn *when = days(QStringLiteral("when"), 4);
    grouped->setTreat_as_categories(true);
    times->setTreat_as_survival_times(true);
    // Naming a weights column and applying the weights are separate settings. The pop-up is
    // expected to show tag 2 when both hold.
    table->setFrequency_weights_column(weights);
    table->setApply_frequency_weights(true);
    show();
    auto *categories = ui().treatAsCategoriesButton;
    auto *popUp = ui().treatAsPopupButton;
    // The combo box has no call that tells whether a single entry is enabled. Its item model does,
    // which the row-count check below needs.
    auto *items = qobject_cast<QStandardItemModel *>(popUp->model());
    // Returns the object name of the first of the three views that shows, or an empty string when
    // none does, so a failure names the view that appeared instead.
    auto shownView = [this] {
        for (const QWidget *view : {ui().treatAsCategoriesView, ui().treatAsSurvivalTimesView, ui().treatAsButtonView})
            if (visible(view))
                return view->objectName();
        return QString();
    };

    // The tag is the data of the pop-up's current entry, not its position. By the cases below 0
    // stands for categories, 1 for plain numbers, 2 for the applied weights and 3 for survival
    // times.
    struct Case
    {
        const char *name;
        QList<DSColumn *> selection;
        const char *view;
        bool categoriesEnabled;
        int tag;
    };
    const Case cases[] = {
        {"nothing selected", {}, "treat_as_categories_view", false, 0},
        {"the applied weights column", {weights}, "treat_as_button_view", true, 2},
        {"plain values", {values}, "treat_as_button_view", true, 1},
        {"numbers treated as categories", {grouped}, "treat_as_button_view", true, 0},
        {"survival times", {times}, "treat_as_button_view", true, 3},
        {"numbers of two kinds", {values, grouped}, "treat_as_button_view", true, 1},
        {"a text column", {labels}, "treat_as_categories_view", true, 0},
        {"numbers and text", {values, labels}, "treat_as_categories_view", true, 1},
        {"a time column", {when}, "treat_as_survival_times_view", false, 1},
    };
    for (const Case &c : cases) {
        // The selection is set directly rather than by clicks, which also allows an empty one. The
        // controls are then brought up to date by the explicit refresh.
        document->selectExistingColumns(c.selection);
        pane->refreshView(nullptr);
        EXPECT_EQ(shownView(), QString::fromLatin1(c.view)) << c.name;
        EXPECT_EQ(categories->isEnabled(), c.categoriesEnabled) << c.name;
        EXPECT_EQ(popUp->currentData().toInt(), c.tag) << c.name;
        // The third entry must be enabled for exactly one selected column: off for none, on for
        // one, off for two.
        EXPECT_EQ(items->item(2)->isEnabled(), c.selection.size() == 1) << c.name << ": row counts for one column";
    }

    // Tag 1 for the weights column, by the keyboard: the weights go and the
    // whole document refreshes.
    click(weights);
    // The spy is made after the click, so refreshes caused by selecting the column are not
    // counted.
    QSignalSpy refreshes(document.get(), &DSStatDocumentWindow::refreshed);
    popUp->setFocus();
    // One step up goes from tag 2 to tag 1. A key press makes the combo box report a choice by the
    // user, which setting the index from code would not do.
    QTest::keyClick(popUp, Qt::Key_Up);
    EXPECT_EQ(popUp->currentData().toInt(), 1);
    EXPECT_EQ(table->frequency_weights_column(), nullptr);
    // Both settings must go: a table without a weights column may not stay marked as weighted.
    EXPECT_FALSE(table->apply_frequency_weights());
    EXPECT_GE(refreshes.count(), 1);

    // A mix of a treated and an untreated column: all treated, then none.
    labels->setTreat_as_categories(false);
    click(grouped);
    // Now group is treated as categories and label is not. The first click has to bring both to
    // one state instead of flipping each, which would merely swap them.
    click(labels, Qt::ControlModifier);
    ASSERT_EQ(selectedNames(), (QStringList{QStringLiteral("group"), QStringLiteral("label")}));
    QTest::mouseClick(categories, Qt::LeftButton);
    EXPECT_TRUE(grouped->treat_as_categories());
    EXPECT_TRUE(labels->treat_as_categories());
    QTest::mouseClick(categories, Qt::LeftButton);
    EXPECT_FALSE(grouped->treat_as_categories());
    EXPECT_FALSE(labels->treat_as_categories());

    // A column that cannot be treated as categories is off after every toggle.
    click(when, Qt::ControlModifier);
    // Two clicks cover both directions, switching on and switching off, with the time column in
    // the selection along with the other two.
    for (int i = 0; i < 2; ++i) {
        QTest::mouseClick(categories, Qt::LeftButton);
        EXPECT_FALSE(when->treat_as_categories()) << i;
    }
    // A plain click replaces the three selected columns with this one, so that the survival times
    // option is offered.
    click(when);
    QTest::mouseClick(ui().treatAsSurvivalTimesButton, Qt::LeftButton);
    EXPECT_TRUE(when->treat_as_survival_times());
    EXPECT_TRUE(visible(ui().survivalOptionsView));
}

// Each row of the column spans a whole day, so units finer than a day mean nothing for it. The
// test checks which entries of the unit pop-up remain and that choosing one is stored in the
// column.
TEST_F(SummaryPaneTest, ADayColumnHidesAndDisablesTheFinerTimeUnits)
{
    DSColumn *when = days(QStringLiteral("when"), 10);
    show();
    click(when);
    EXPECT_TRUE(visible(ui().timeOptionsView));
    auto *popUp = ui().timeResolutionButton;
    auto *items = qobject_cast<QStandardItemModel *>(popUp->model());
    // A combo box hides entries through its list view and disables them through its item model.
    // The two states are independent, so both objects are needed.
    auto *list = qobject_cast<QListView *>(popUp->view());
    ASSERT_TRUE(items && list);
    EXPECT_EQ(popUp->currentData().toInt(), -1) << "automatic while no unit is fixed";
    for (int i = 0; i < popUp->count(); ++i) {
        const int tag = popUp->itemData(i).toInt();
        // Tag 5 must be hidden and disabled, tag 10 shown and enabled. An entry without a numeric
        // tag reads as 0 and is expected to be shown but disabled.
        const bool hidden = (tag >= 1 && tag <= 8) || tag == -5 || tag == -9;
        const bool enabled = tag == -1 || tag >= 9;
        EXPECT_EQ(list->isRowHidden(i), hidden) << "tag " << tag;
        EXPECT_EQ(items->item(i)->isEnabled(), enabled) << "tag " << tag;
    }

    // Choosing a week fixes the unit.
    popUp->setCurrentIndex(popUp->findData(10));
    // Setting the index from code does not emit activated, the signal that stands for a choice by
    // the user, so the test emits it.
    Q_EMIT popUp->activated(popUp->currentIndex());
    auto *column = dynamic_cast<DSTimeDataColumn *>(when);
    EXPECT_TRUE(column->do_fix_time_unit());
    EXPECT_EQ(column->fixed_time_unit(), 10);
}

// Checks the censoring text first as a plain function of the fraction, then through the label on
// real rows, and last that the bin size of a histogram ignores the filter.
TEST_F(SummaryPaneTest, CensoringAndBinSizeLabels)
{
    struct Case
    {
        double fraction;
        const char *text;
        bool grey;
    };
    // A share above zero but under one per cent must not read as 0%: 0.004 gives "< 1%", while
    // 0.124 is rounded to 12%. Grey is kept for no censoring at all.
    for (const Case &c : {Case{0, "0 censored", true}, Case{0.004, "< 1% censored", false},
                          Case{0.124, "12% censored", false}, Case{0.5, "50% censored", false}}) {
        bool grey = false;
        EXPECT_EQ(DSSummaryViewDelegate::censoringText(c.fraction, &grey), QString::fromLatin1(c.text));
        EXPECT_EQ(grey, c.grey) << c.text;
    }

    // 1,000 survival times, censored where their status is 1: none, 4 (0.4 %)
    // and 124 (12.4 %) of them.
    std::vector<double> times(1000), status(1000, 0);
    // The times repeat 1 to 17. Their values do not matter to the label, which depends on how many
    // rows are censored.
    for (int i = 0; i < 1000; ++i)
        times[size_t(i)] = 1 + i % 17;
    DSColumn *t = numbers(QStringLiteral("t"), times);
    DSNumericDataColumn *censored = numbers(QStringLiteral("status"), status);
    t->setTreat_as_survival_times(true);
    t->setApply_right_censoring(true);
    // The left side is a constant holding the column's name, the right side the number 1: a row
    // counts as censored where status equals 1.
    t->setRight_censoring_predicate(DSComparisonPredicate::make(
        DSExpression::forConstantValue(DSPredicateValue::fromString(QStringLiteral("status"))),
        DSPredicateOperatorType::EqualTo, DSExpression::forConstantValue(DSPredicateValue::fromNumber(1))));
    show();
    click(t);
    EXPECT_TRUE(visible(ui().survivalOptionsView));
    auto *censoring = ui().censoringLabel;
    // Here the first member is a number of rows and not a fraction. Of 1000 rows, 4 give 0.004 and
    // 124 give 0.124, the shares tried above.
    for (const Case &c : {Case{0, "0 censored", true}, Case{4, "< 1% censored", false},
                          Case{124, "12% censored", false}}) {
        for (int i = 0; i < 1000; ++i)
            ASSERT_TRUE(censored->replaceNumericValueAtIndex(i, i < c.fraction ? 1 : 0));
        // The edits go to status while the label describes t, so what t has cached is dropped
        // explicitly before the label is refreshed.
        t->recursivePurge();
        pane->refreshCensoringLabel(nullptr);
        EXPECT_EQ(censoring->text(), QString::fromLatin1(c.text));
        EXPECT_EQ(censoring->palette().color(QPalette::WindowText), QColor(c.grey ? Qt::gray : Qt::black)) << c.text;
    }

    // 101 values from 0 to 100, for which a bin size of 10 is expected.
    std::vector<double> values;
    for (int i = 0; i <= 100; ++i)
        values.push_back(i);
    DSColumn *x = numbers(QStringLiteral("x"), values);
    show();
    click(x);
    EXPECT_TRUE(visible(ui().continuousOptionsView));
    const QString whole = ui().histogramBinSizeLabel->text();
    EXPECT_EQ(whole, QStringLiteral("10"));
    // A filter that keeps rows 0 to 9 only leaves the bin size as it was.
    for (int row = 10; row <= 100; ++row)
        g_rejected.insert(row);
    // The set of rejected rows takes effect once the filter pane is shown, a filter set is active
    // and the filter has been created from it. The refresh then brings the pane up to date.
    table->show_filters = true;
    table->setActive_filter_set(ds_object_cast<DSTableFilterSet>(table->filterSetAtIndex(0)));
    document->createFilter(nullptr);
    document->refreshView(nullptr);
    // Makes sure a mask exists. Without it the unchanged label would prove nothing, since no row
    // might have been left out.
    ASSERT_GT(ds_mask_length(document->getMask()), 0) << "the filter narrows the rows";
    EXPECT_EQ(ui().histogramBinSizeLabel->text(), whole);
}

// Covers the two selections for which the bottom line gives a bare statement instead of a test
// result: three columns at once, and the column used as frequency weight.
TEST_F(SummaryPaneTest, BottomLineSentences)
{
    DSColumn *n = numbers(QStringLiteral("n"), {1, 2, 3, 4});
    DSColumn *t = texts(QStringLiteral("t"), {"a", "b", "c", "d"});
    DSColumn *d = days(QStringLiteral("d"), 4);
    DSColumn *w = numbers(QStringLiteral("w"), {1, 1, 2, 2});
    show();
    click(n);
    click(t, Qt::ControlModifier);
    click(d, Qt::ControlModifier);
    EXPECT_EQ(sentence(), QStringLiteral("3 columns selected"));
    EXPECT_TRUE(info().isEmpty());

    table->setFrequency_weights_column(w);
    table->setApply_frequency_weights(true);
    click(w);
    EXPECT_EQ(sentence(), QStringLiteral("w is the frequency weight"));
    EXPECT_TRUE(info().isEmpty());
    // A test shown earlier may not stay in the picture beside a sentence that reports none.
    EXPECT_EQ(bottomLine->visualization_view()->test(), nullptr) << "the picture is cleared";
    EXPECT_FALSE(bottomLine->outlets().theBottomLineInfoButton->isVisibleTo(
        bottomLine->the_bottom_line_view()));
}

// Calls the decoration directly with hand-made results, so each combination of significance,
// covariate and kind of test can be tried without finding data for it.
TEST_F(SummaryPaneTest, BottomLineDecoratesSignificantResultsWithCovariates)
{
    DSColumn *x = numbers(QStringLiteral("x"), {1, 2});
    DSColumn *y = numbers(QStringLiteral("y"), {1, 2});
    // x is passed as the active column, so the first selection holds the column itself, the second
    // a different one and the third nothing.
    DSColumnSelection itself(table), other(table), none(table);
    itself.addColumn(x);
    other.addColumn(y);
    // The two correlations differ in strength alone: 0.9 is significant at the 0.05 passed below
    // and 0.01 is not.
    const DSStatisticalTestCorrelation strong(0.9, 50), weak(0.01, 50);
    const DSStatisticalTestKruskalWallis groups(30, 2);
    ASSERT_TRUE(strong.canBeObvious());
    ASSERT_FALSE(groups.canBeObvious());
    struct Case
    {
        const char *name;
        const DSStatisticalTest *result;
        const DSColumnSelection *covariates;
        const char *expected;
    };
    // The light bulb needs a significant result and a covariate other than the active column.
    // "(obviously)" needs a significant result, the column as its own covariate and a test that
    // can be obvious. In the remaining cases the sentence comes back unchanged.
    const Case cases[] = {
        {"significant, the active column a covariate, can be obvious", &strong, &itself, "S (obviously)"},
        {"significant, the active column a covariate, cannot be obvious", &groups, &itself, "S"},
        {"significant, another covariate", &strong, &other, "💡 S"},
        {"significant, another covariate, cannot be obvious", &groups, &other, "💡 S"},
        {"not significant", &weak, &other, "S"},
        {"no covariate", &strong, &none, "S"},
        {"no covariates at all", &strong, nullptr, "S"},
        {"no result", nullptr, &other, "S"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DSBottomLineViewDelegate::decoratedString(QStringLiteral("S"), c.result, x, c.covariates, 0.05),
                  QString::fromUtf8(c.expected))
            << c.name;
    // This result and covariate would earn the light bulb, but an empty sentence stays empty, so
    // no lone symbol appears.
    EXPECT_EQ(DSBottomLineViewDelegate::decoratedString(QString(), &strong, x, &other, 0.05), QString());
}

// Rows whose weights are not whole numbers count 0 in the test: its
// sentence says how many there are.
TEST_F(SummaryPaneTest, BottomLineSaysWhichWeightsAreNotWholeNumbers)
{
    // All weights are 1 but two: 0.5 in row 3 and -2 in row 7. These are the 2 rows the sentence
    // is expected to count.
    std::vector<double> weights(30, 1);
    weights[3] = 0.5;
    weights[7] = -2;
    DSColumn *x = numbers(QStringLiteral("x"), cubes());
    DSColumn *w = numbers(QStringLiteral("w"), weights);
    // The window at its least width with the sentence of the unweighted
    // test: the long sentence that follows must not widen it, and shows
    // cut, whole in its tooltip.
    QWidget *window = document->document_window();
    show();
    click(x);
    // The layouts are settled before the minimum width is read and again after the resize, because
    // a pending layout could still change either.
    settleLayouts();
    window->resize(window->minimumSizeHint().width(), 600);
    settleLayouts();
    // Read back from the window instead of reusing the requested width, so the later comparison
    // starts from the size it really took.
    const int least = window->width();
    table->setFrequency_weights_column(w);
    table->setApply_frequency_weights(true);
    show();
    // Clicking another column and then x again has the bottom line make its sentence anew, now
    // with the weights applied.
    click(w);
    click(x);
    settleLayouts();
    EXPECT_TRUE(sentence().endsWith(QStringLiteral(". 2 rows have weights that are not whole numbers; they count as 0")))
        << sentence().toStdString();
    EXPECT_EQ(window->width(), least) << "the sentence widened the window";
    // The minimum is compared as well as the actual width: a grown minimum would widen the window
    // at a later layout even if this one had not.
    EXPECT_EQ(window->minimumSizeHint().width(), least);
    keepPicture(window, QStringLiteral("bottom_line_weights_not_whole_narrow.png"));
    // The outlet is typed as a more general label. text() keeps the whole sentence, while
    // shownText() gives what is painted, with the ellipsis when it is cut.
    auto *line = static_cast<DSElidingLabel *>(bottomLine->outlets().theBottomLineFriendlyText);
    EXPECT_TRUE(line->shownText().endsWith(QStringLiteral("…"))) << line->shownText().toStdString();
    EXPECT_LE(line->geometry().right(), line->parentWidget()->width());
    EXPECT_EQ(restingTip(line), sentence());

    // Whole weights: the sentence alone.
    weights[3] = 2;
    // Zero is a whole number, so a row weighted 0 must not be counted among the faulty ones.
    weights[7] = 0;
    // The corrected weights go into a new column, which replaces w as the table's weights.
    DSColumn *whole = numbers(QStringLiteral("whole"), weights);
    table->setFrequency_weights_column(whole);
    show();
    click(w);
    click(x);
    EXPECT_FALSE(sentence().contains(QStringLiteral("whole numbers"))) << sentence().toStdString();
    window->resize(800, 600);
    settleLayouts();
    keepPicture(window, QStringLiteral("bottom_line_weights_whole.png"));
    EXPECT_EQ(line->shownText(), sentence()) << "a sentence with room shows whole";
    // A tip appears just for a cut sentence: where all of it can be read, the tip would repeat it.
    EXPECT_TRUE(restingTip(line).isEmpty());
}

// Goes through the pane instead of calling the decoration directly: the covariate is set on the
// table, the bottom line refreshed, and the sentence compared with the one shown without a
// covariate.
TEST_F(SummaryPaneTest, BottomLineShowsTheDecorationOfTheReportersResult)
{
    std::vector<double> x, y;
    for (int i = 0; i < 40; ++i) {
        x.push_back(i);
        // y stays within 1 of x, so the two rise together and the result across groups is
        // significant.
        y.push_back(i + std::sin(i * 1.7));
    }
    DSColumn *cx = numbers(QStringLiteral("x"), x);
    DSColumn *cy = numbers(QStringLiteral("y"), y);
    show();
    click(cx);
    // Taken before any covariate is chosen. It is the sentence that must return once the covariate
    // is ignored.
    const QString plain = sentence();
    ASSERT_FALSE(plain.isEmpty());
    // Kruskal-Wallis across the groups of the covariate.
    table->setPrimitiveValue(qlonglong(3), QStringLiteral("covariate_graph_type"));
    table->covariate_selection()->resetWithColumn(cy);
    // The settings above are written straight to the table, so the bottom line is refreshed by
    // hand before it is read.
    pane->refreshTheBottomLine(nullptr);
    EXPECT_TRUE(sentence().startsWith(QStringLiteral("💡 "))) << sentence().toStdString();
    keepPicture(bottomLine->the_bottom_line_view(), QStringLiteral("bottom_line_light_bulb.png"));
    // The same covariate with the summary charts hidden is ignored.
    table->setShowSummaryCharts(false);
    pane->refreshTheBottomLine(nullptr);
    EXPECT_EQ(sentence(), plain);
    table->setShowSummaryCharts(true);
    table->covariate_selection()->resetWithColumn(cx);
    pane->refreshTheBottomLine(nullptr);
    EXPECT_FALSE(sentence().startsWith(QStringLiteral("💡"))) << "the column itself is no new insight";
    EXPECT_FALSE(sentence().endsWith(QStringLiteral("(obviously)"))) << "a rank test cannot be obvious";

    // Categories against themselves: a test that can be obvious.
    std::vector<const char *> g;
    // Of the 40 rows, the 14 whose number is divisible by 3 become "b" and the other 26 become
    // "a".
    for (int i = 0; i < 40; ++i)
        g.push_back(i % 3 ? "a" : "b");
    DSColumn *cg = texts(QStringLiteral("g"), g);
    show();
    click(cg);
    table->covariate_selection()->resetWithColumn(cg);
    pane->refreshTheBottomLine(nullptr);
    EXPECT_TRUE(sentence().endsWith(QStringLiteral(" (obviously)"))) << sentence().toStdString();
}

// Opens the popover from its button, compares its fields and the picture with the shown test,
// closes it again, and then steps through the three styles of the bottom line.
TEST_F(SummaryPaneTest, BottomLinePopoverAndStyles)
{
    DSColumn *cx = numbers(QStringLiteral("x"), cubes());
    show();
    // The labels give the complement of the level: a confidence of 0.9 must read as "Critical
    // value @ 10%".
    table->setConfidence_level(0.9);
    click(cx);
    ASSERT_TRUE(bottomLine->result());
    EXPECT_TRUE(info().startsWith(QLatin1Char('('))) << info().toStdString();
    auto *button = bottomLine->outlets().theBottomLineInfoButton;
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(bottomLine->diagnostics_popover()->isVisible());
    EXPECT_EQ(bottomLine->outlets().criticalValueLabel->text(), QStringLiteral("Critical value @ 10%:"));
    EXPECT_TRUE(bottomLine->outlets().criticalValueField->text().startsWith(QStringLiteral("C = ")));
    EXPECT_EQ(bottomLine->outlets().isSignificantField->text(), QStringLiteral("yes"));
    EXPECT_TRUE(bottomLine->outlets().pValueField->text().size() > 0);
    keepPicture(bottomLine->diagnostics_popover(), QStringLiteral("bottom_line_diagnostics.png"));
    // The test picture draws the shown test's density with the pane's style:
    // some of its pixels are in the density's colour.
    DSStatisticalTestView *picture = bottomLine->visualization_view();
    ASSERT_TRUE(picture->test());
    const QImage image = picture->renderImage(false);
    // The colour is taken from the bottom line's own style, so the check follows a change to the
    // style sheet.
    const QColor density = bottomLine->style()->NSColorForKey(QStringLiteral("HypothesisFillColor"));
    qint64 shaded = 0;
    // Masking with 0xffffff drops the alpha byte, so the comparison is of red, green and blue.
    // More than 100 exact matches are asked for, not a fixed number, since pixels blended at the
    // edges differ from the pure colour.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            shaded += (image.pixelColor(x, y).rgb() & 0xffffff) == (density.rgb() & 0xffffff);
    EXPECT_GT(shaded, 100);
    // The same call that opens the popover closes it when it is open, and the button must not stay
    // pressed afterwards.
    bottomLine->showDiagnostics(button);
    EXPECT_FALSE(bottomLine->diagnostics_popover()->isVisible());
    EXPECT_FALSE(button->isChecked());

    struct Case
    {
        qint64 style;
        bool friendly, neutral;
    };
    // Style 0 shows the friendly sentence, 1 the neutral one and 2 neither. The two must not show
    // together.
    for (const Case &c : {Case{0, true, false}, Case{1, false, true}, Case{2, false, false}}) {
        DSUserDefaults::standardUserDefaults().setInteger(c.style, QStringLiteral("the_bottom_line_style"));
        pane->refreshTheBottomLine(nullptr);
        QWidget *view = bottomLine->the_bottom_line_view();
        EXPECT_EQ(bottomLine->outlets().theBottomLineFriendlyText->isVisibleTo(view), c.friendly) << c.style;
        EXPECT_EQ(bottomLine->outlets().theBottomLineNeutralText->isVisibleTo(view), c.neutral) << c.style;
    }
}

// The summary pane formatting through the application's result formatters
// (the panes take them when they are made).
class FormattedSummaryPaneTest : public SummaryPaneTest
{
protected:
    // Built with the test object, hence before SetUp makes the window, so the formatters are in
    // place when the panes pick them up.
    const ResultFormattersHost application;
};

// The p-value reads "p < 0.001" or "p = 0.027", in the line and in its
// popover alike, through the application's p-value formatter.
TEST_F(FormattedSummaryPaneTest, PValuesReadInOneOfTwoForms)
{
    struct Case
    {
        double p;
        const char *text;
    };
    // The limit applies to the value and not to its rounded text: 0.00099 would round to 0.001 yet
    // reads "p < 0.001", while exactly 0.001 gets the equals form. Larger values keep three
    // decimals, so 0.5 reads 0.500.
    const Case cases[] = {{0, "p < 0.001"},        {1e-300, "p < 0.001"},   {0.0004, "p < 0.001"},
                          {0.00099, "p < 0.001"},  {0.001, "p = 0.001"},    {0.027, "p = 0.027"},
                          {0.0274, "p = 0.027"},   {0.5, "p = 0.500"},      {1, "p = 1.000"}};
    for (const Case &c : cases)
        EXPECT_EQ(bottomLine->pValueText(c.p), QString::fromLatin1(c.text)) << c.p;

    // The cubes of 0 to 29 are far from normal.
    DSColumn *cx = numbers(QStringLiteral("x"), cubes());
    show();
    click(cx);
    ASSERT_TRUE(bottomLine->result());
    // The texts below are right just for a p-value under the limit, so that is established first.
    ASSERT_LT(bottomLine->result()->p_value(), 0.001);
    EXPECT_TRUE(info().endsWith(QStringLiteral(", p < 0.001)"))) << info().toStdString();
    EXPECT_EQ(bottomLine->outlets().pValueField->text(), QStringLiteral("p < 0.001"));
}

// Header titles and cell texts of a tree view that its columns cut short:
// "title" for a header, "title: text" for a cell, measured with the view's
// own delegate and font (shown rows only; pictures left out).
QStringList elidedTexts(QTreeView *view)
{
    // Collects the cut header titles first and then the cut cells from the top row down. An empty
    // list means that nothing is cut short.
    QStringList elided;
    QAbstractItemModel *model = view->model();
    QHeaderView *header = view->header();
    // Held in a std::function because the lambda calls itself for child rows, and a plain lambda
    // has no name to call within its own body.
    std::function<void(const QModelIndex &)> rowsOf = [&](const QModelIndex &parent) {
        for (int row = 0; row < model->rowCount(parent); ++row) {
            for (int section = 0; section < header->count(); ++section) {
                const QModelIndex cell = model->index(row, section, parent);
                const QString text = cell.data(Qt::DisplayRole).toString();
                // A hidden section has no width to compare, and an empty cell has no text to cut.
                if (header->isSectionHidden(section) || text.isEmpty())
                    continue;
                QStyleOptionViewItem option;
                option.initFrom(view);
                option.font = view->font();
                option.rect = view->visualRect(cell);
                // Sets the width the delegate asks for against the rectangle the view gives the
                // cell. In the tree column that rectangle leaves out the indentation, so a nested
                // row has less room than its parent.
                const int needed = view->itemDelegateForIndex(cell)->sizeHint(option, cell).width();
                if (needed > option.rect.width())
                    elided << model->headerData(section, Qt::Horizontal).toString() + QStringLiteral(": ") + text;
            }
            // Children of a collapsed row are not laid out, so the walk goes down into expanded
            // rows only.
            if (view->isExpanded(model->index(row, 0, parent)))
                rowsOf(model->index(row, 0, parent));
        }
    };
    // A title is cut when its section is narrower than the size the header itself asks for.
    for (int section = 0; section < header->count(); ++section)
        if (!header->isSectionHidden(section) && header->sectionSizeHint(section) > header->sectionSize(section))
            elided << model->headerData(section, Qt::Horizontal).toString();
    rowsOf(QModelIndex());
    return elided;
}

// The statistics outline and the covariate outline, every statistic shown,
// cut no title and no cell short at the widths they open with, on MASS's
// birth weights and the survival package's veteran data, each imported as a
// user imports it, with each column selected in turn.
TEST_F(FormattedSummaryPaneTest, TheOutlinesShowEveryTitleAndCellWholeOnRealData)
{
    const char *const files[] = {OSTREL_TEST_SOURCE_DIR "/../../filter/fixtures/birthwt.csv",
                                 OSTREL_TEST_SOURCE_DIR "/fixtures/model_outlines_veteran.csv"};
    // Lets the first file use the window SetUp has already made. The exchange yields true once and
    // false from then on, so the second file gets a fresh window with its opening widths.
    bool first = true;
    for (const char *file : files) {
        SCOPED_TRACE(file);
        if (!std::exchange(first, false)) {
            TearDown();
            SetUp();
        }
        DSTable *imported = importTestCSVFile(document.get(), QString::fromLatin1(file));
        ASSERT_TRUE(imported);
        // Every statistic shown, as chosen from the headers' menus.
        imported->setPrimitiveValue(qint64(0xFFFF), QStringLiteral("summary_table_column_mask"));
        // 31 sets the five lowest bits, one for each covariate statistic. Both masks are stored
        // before show(), so the columns are already chosen when the outlines are refreshed and
        // measured.
        imported->setPrimitiveValue(qint64(31), QStringLiteral("covariate_table_column_mask"));
        document->document_window()->resize(1280, 860);
        show();
        clickToolbarItem(document.get(), QStringLiteral("summary"));
        // Fetched inside the loop because the pane was replaced along with the window for the
        // second file.
        QTreeView *covariates = pane->covariate_delegate()->covariates_table();
        for (DSColumn *column : imported->sortedColumns()) {
            SCOPED_TRACE(column->name().toStdString());
            click(column);
            // Nested rows are measured only when expanded, and selecting a column can change the
            // rows, so both trees are opened again for each column.
            outline->expandAll();
            covariates->expandAll();
            QApplication::processEvents();
            const QStringList cut = elidedTexts(outline) + elidedTexts(covariates);
            EXPECT_TRUE(cut.isEmpty()) << cut.join(QStringLiteral("\n")).toStdString();
        }
        keepPicture(document->document_window(), QStringLiteral("summary_pane_%1.png").arg(QFileInfo(file).baseName()));
        // Two columns selected: the pane shows their test.
        click(imported->sortedColumns().at(1));
        // The second and third columns are used, so each file must have at least three.
        click(imported->sortedColumns().at(2), Qt::ControlModifier);
        QApplication::processEvents();
        keepPicture(document->document_window(), QStringLiteral("summary_pane_%1_two_columns.png").arg(QFileInfo(file).baseName()));
    }
}

// Two columns selected have no one distribution to draw: the summary
// picture shows the test the bottom line states for them (its reference
// distribution, the observed statistic and the critical value), and one
// column selected again brings its own distribution back.
TEST_F(SummaryPaneTest, TwoSelectedColumnsShowTheirTestInThePicture)
{
    DSTable *imported =
        importTestCSVFile(document.get(), QStringLiteral(OSTREL_TEST_SOURCE_DIR "/../../filter/fixtures/birthwt.csv"));
    ASSERT_TRUE(imported);
    document->document_window()->resize(1280, 860);
    show();
    clickToolbarItem(document.get(), QStringLiteral("summary"));
    // Returns null for an unknown name. The assertion on both columns turns a changed fixture file
    // into a clear failure.
    const auto named = [&](const QString &name) -> DSColumn * {
        for (DSColumn *column : imported->sortedColumns())
            if (column->name() == name)
                return column;
        return nullptr;
    };
    DSColumn *age = named(QStringLiteral("age"));
    DSColumn *lwt = named(QStringLiteral("lwt"));
    ASSERT_TRUE(age && lwt);
    DSStatPictureView *picture = pane->stat_picture();
    ASSERT_TRUE(picture);
    // Draws the picture into a recorder instead of onto a screen, so labels can be compared as
    // text, whatever the font or platform renders. A new recorder for each call keeps the texts of
    // two drawings apart.
    const auto textsDrawn = [&] {
        DSRecordingContext context;
        picture->drawRect(picture->bounds(), pane->style(), false, &context);
        QStringList texts;
        for (const auto &drawn : context.primitives(DSRecordedPrimitive::Text))
            texts << drawn.text;
        return texts;
    };

    click(age);
    click(lwt, Qt::ControlModifier);
    QApplication::processEvents();
    ASSERT_EQ(imported->column_selection()->count(), 2);
    // The expected texts are built from this result, so the picture is held to the test that the
    // bottom line reports and not to a fixed one.
    const auto test = bottomLine->result();
    ASSERT_TRUE(test);
    const QStringList texts = textsDrawn();
    const QString statistic = test->shortStatisticName();
    EXPECT_TRUE(texts.contains(QStringLiteral("Distribution of %1 under the null").arg(statistic)))
        << texts.join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("C @ 5%"))) << texts.join(QStringLiteral(" | ")).toStdString();
    // The label may be drawn as a single word containing the statistic's name or as the name
    // followed by an arrow. Barring spaces in the first form keeps the title, which also contains
    // the name, from passing for it.
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(),
                            [&](const QString &text) { return text.contains(statistic) && !text.contains(' '); }) ||
                texts.contains(QStringLiteral("%1 →").arg(statistic)))
        << "the observed statistic is labelled: " << texts.join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(picture->hasDrawing()) << "the picture can be exported";
    EXPECT_EQ(picture->suggestedFileName(), QStringLiteral("2 column %1").arg(test->shortName()));
    // On screen: the shaded density is there, not an empty white area.
    const QImage image = picture->grab().toImage();
    // Samples every second pixel in both directions, a quarter of the image. For 400 by 200 pixels
    // that is 20000 samples, of which more than 1000 must be darker than the near-white limit.
    int inked = 0;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            inked += image.pixelColor(x, y).lightness() < 235;
    EXPECT_GT(inked, image.width() * image.height() / 4 / 20) << "at least a twentieth of the picture drawn";
    keepPicture(document->document_window(), QStringLiteral("summary_pane_two_columns_test.png"));

    click(age);
    QApplication::processEvents();
    const QStringList single = textsDrawn();
    // The title for two columns must be gone once one is selected, which shows that the picture
    // did not keep the earlier test.
    EXPECT_FALSE(single.contains(QStringLiteral("Distribution of %1 under the null").arg(statistic)))
        << single.join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(picture->suggestedFileName(), QStringLiteral("age summary"));
}

// On a maximised window the information button sits at the bottom of the
// screen: the popover opens above it, wholly on screen.
TEST_F(SummaryPaneTest, ThePopoverOfAMaximisedWindowLiesOnScreen)
{
    DSColumn *cx = numbers(QStringLiteral("x"), cubes());
    show();
    QMainWindow *window = document->document_window();
    window->showMaximized();
    // Maximising is carried out by the window system in its own time, so positions are read after
    // the window has been exposed.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    QApplication::processEvents();
    click(cx);
    auto *button = bottomLine->outlets().theBottomLineInfoButton;
    ASSERT_TRUE(button && button->isVisible());
    // The available area leaves out task bars and docks, so the popover may not lie beneath one of
    // them either.
    const QRect screen = button->screen()->availableGeometry();
    // Turned into screen coordinates, because the popover is a window of its own and its frame is
    // given in them.
    const QRect anchor(button->mapToGlobal(QPoint(0, 0)), button->size());
    QTest::mouseClick(button, Qt::LeftButton);
    DSPopover *popover = bottomLine->diagnostics_popover();
    ASSERT_TRUE(popover->isVisible());
    EXPECT_TRUE(screen.contains(popover->frameGeometry()))
        << "popover " << popover->frameGeometry().y() << "+" << popover->height() << ", screen bottom "
        << screen.bottom();
    EXPECT_LE(popover->frameGeometry().bottom(), anchor.top()) << "above its button";
    keepPicture(popover, QStringLiteral("bottom_line_popover_maximised.png"));
    keepPicture(window, QStringLiteral("bottom_line_maximised_window.png"));
    popover->close();
}

// Ties the estimation-command window to the test on show: it is refreshed on a selection and is
// given the bottom line's result, and no test at all while a model is being set up.
TEST_F(SummaryPaneTest, TheCommandWindowReadsTheShownTest)
{
    std::vector<double> x;
    for (int i = 0; i < 20; ++i)
        x.push_back(i % 3 + i * 0.5);
    DSColumn *cx = numbers(QStringLiteral("x"), x);
    show();
    // Making the window and adding the column may already have refreshed it, so only the growth
    // after this point counts.
    const int before = host.commandRefreshes;
    click(cx);
    EXPECT_GT(host.commandRefreshes, before);
    EXPECT_EQ(host.lastDocument, document.get());
    ASSERT_TRUE(bottomLine->shownTest());
    // Compares identity: the command window must read the very result the bottom line reports, not
    // a second computation of it.
    EXPECT_EQ(bottomLine->shownTest(), bottomLine->result());
    EXPECT_TRUE(bottomLine->reporterForColumns(table->column_selection(), nullptr));

    // The padlock open: the bottom line gives way to the instructions and
    // the picture forgets its test.
    QTest::mouseClick(ui().buildModelLockButton, Qt::LeftButton);
    EXPECT_TRUE(table->build_model_unlocked());
    EXPECT_FALSE(bottomLine->the_bottom_line_view()->isVisibleTo(pane->summary_view()));
    EXPECT_TRUE(visible(ui().buildModelInstructions));
    EXPECT_TRUE(ui().buildModelButton->isEnabled());
    ASSERT_TRUE(ui().buildModelHelpButton);
    EXPECT_FALSE(visible(ui().buildModelHelpButton)) << "no help to open, so no button that does nothing";
    // The third step's number stands right before the button it numbers.
    ASSERT_TRUE(visible(ui().buildModelNumber3Label));
    // geometry() is relative to the parent, so the two rectangles can be compared directly as long
    // as label and button share one.
    const QRect step = ui().buildModelNumber3Label->geometry();
    const QRect button = ui().buildModelButton->geometry();
    EXPECT_LE(step.right(), button.left());
    EXPECT_LT(button.left() - step.right(), 24);
    // Together with the next check this says that the two vertical extents overlap, so number and
    // button stand on one line. The checks before it keep the gap between them under 24 pixels.
    EXPECT_GE(step.bottom(), button.top());
    EXPECT_LE(step.top(), button.bottom());
    EXPECT_EQ(bottomLine->shownTest(), nullptr);
    // The second click closes the padlock, and each change made by the first must be undone.
    QTest::mouseClick(ui().buildModelLockButton, Qt::LeftButton);
    EXPECT_TRUE(bottomLine->the_bottom_line_view()->isVisibleTo(pane->summary_view()));
    EXPECT_FALSE(visible(ui().buildModelInstructions));
    EXPECT_FALSE(ui().buildModelButton->isEnabled());
}

// Build Model builds on its first click whatever came just before it: the
// padlock just opened (it keeps the focus), a preference changed (its
// refresh queued, not yet run), a description being typed in the outline
// (the click ends the edit), a covariate just clicked in its list.
TEST_F(SummaryPaneTest, BuildModelBuildsOnTheFirstClickAfterEachState)
{
    std::vector<double> x, y;
    // y is three times x plus a remainder from 0 to 3, so there is a clear relation for a model to
    // fit.
    for (int i = 0; i < 24; ++i) {
        x.push_back(i % 5 + 0.25 * i);
        y.push_back(3 * x.back() + (i % 4));
    }
    DSColumn *cx = numbers(QStringLiteral("x"), x);
    DSColumn *cy = numbers(QStringLiteral("y"), y);
    show();
    auto *covariates = document->document_window()->findChild<QTreeView *>(QStringLiteral("covariates_table"));
    ASSERT_TRUE(covariates);
    const auto clickCovariate = [&] {
        // The search for the name begins in the second section of the list. Exact matching limited
        // to one hit keeps a longer name that contains the letter from being clicked.
        const QModelIndexList found = covariates->model()->match(covariates->model()->index(0, 1), Qt::DisplayRole,
                                                                 QStringLiteral("x"), 1, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1);
        QTest::mouseClick(covariates->viewport(), Qt::LeftButton, {}, covariates->visualRect(found[0]).center());
    };
    // A click toggles the padlock, so one that an earlier case left open must not be clicked
    // again.
    const auto openPadlock = [&] {
        if (!table->build_model_unlocked())
            QTest::mouseClick(ui().buildModelLockButton, Qt::LeftButton);
    };
    // Each entry brings the window into one state and the loop then does the same thing for all.
    // The first entry clicks the padlock without looking, so it has to run while the padlock is
    // still closed.
    const struct
    {
        const char *state;
        std::function<void()> before;
    } cases[] = {
        {"the padlock just opened", [&] { QTest::mouseClick(ui().buildModelLockButton, Qt::LeftButton); }},
        {"a refresh queued",
         [&] {
             openPadlock();
             DSUserDefaults &defaults = DSUserDefaults::standardUserDefaults();
             // 1 minus the stored value turns 0 into 1 and 1 into 0, so the preference really
             // changes whatever it was and a refresh is queued.
             defaults.setInteger(1 - defaults.integerForKey(QStringLiteral("significance_scheme")),
                                 QStringLiteral("significance_scheme"));
         }},
        {"a description being typed",
         [&] {
             openPadlock();
             const int title = pane->stats_outline_delegate()->sectionOfIdentifier(QStringLiteral("title"));
             ASSERT_GE(title, 0);
             const QModelIndex cell = rowOf(cy).siblingAtColumn(title);
             outline->scrollTo(cell);
             const QPoint at = outline->visualRect(cell).center();
             // The first click makes the cell current and the double click opens its editor.
             QTest::mouseClick(outline->viewport(), Qt::LeftButton, {}, at);
             QTest::mouseDClick(outline->viewport(), Qt::LeftButton, {}, at);
             QLineEdit *editor = nullptr;
             // Editors left from earlier edits may still exist as children of the viewport, so the
             // visible one is picked.
             for (QLineEdit *open : outline->viewport()->findChildren<QLineEdit *>())
                 if (open->isVisible())
                     editor = open;
             ASSERT_TRUE(editor) << "an editor on the description";
             // Enter is not pressed: the edit must still be open when the Build Model button is
             // clicked.
             QTest::keyClicks(editor, QStringLiteral("in kg"));
         }},
        {"a covariate just clicked",
         [&] {
             openPadlock();
             clickCovariate();
         }},
    };
    for (const auto &c : cases) {
        // A case may end on another pane once its model is built, so each one starts by returning
        // to the summary.
        document->showPane(DSSummaryViewDelegate::paneId, nullptr);
        click(cy);
        // An assertion inside the lambda leaves just the lambda. This wrapper ends the whole test
        // when the state could not be reached.
        ASSERT_NO_FATAL_FAILURE(c.before()) << c.state;
        // Counted after the state is set up, so that the difference of one belongs to the click on
        // the button.
        const qsizetype models = table->sortedRegressionModels().size();
        ASSERT_TRUE(ui().buildModelButton->isVisible() && ui().buildModelButton->isEnabled()) << c.state;
        QTest::mouseClick(ui().buildModelButton, Qt::LeftButton);
        QCoreApplication::processEvents();
        EXPECT_EQ(table->sortedRegressionModels().size(), models + 1) << c.state << ": one click builds";
    }
    (void)cx;
    // The preference is shared by the process, so the value written above is removed for the tests
    // that follow.
    DSUserDefaults::standardUserDefaults().removeObjectForKey(QStringLiteral("significance_scheme"));
}

// A pane makes its style once and keeps it, and two panes do not share one. The value count
// formatter must be the document's own decimal formatter, and an unknown key gives null.
TEST_F(SummaryPaneTest, PanesHaveStyleSheetsOfTheirOwn)
{
    DSStyle *style = pane->style();
    EXPECT_EQ(pane->style(), style) << "made once";
    EXPECT_NE(bottomLine->style(), style);
    for (const char *key : {"BottomLineTestStatisticFormatter", "BottomLineCriticalValueFormatter",
                            "BottomLinePValueFormatter", "ValueCountFormatter"})
        EXPECT_TRUE(style->numberFormatterForKey(QString::fromLatin1(key))) << key;
    EXPECT_EQ(style->numberFormatterForKey(QStringLiteral("ValueCountFormatter")), document->decimal_formatter());
    EXPECT_EQ(style->numberFormatterForKey(QStringLiteral("NoSuchFormatter")), nullptr);
}

// Collapsing the graphics is also stored in the table, so pane and table are checked together in
// both directions. The slider part then follows one key press through to the table and the label.
TEST_F(SummaryPaneTest, GraphicsPaneAndConfidence)
{
    DSColumn *x = numbers(QStringLiteral("x"), {1, 2, 3, 4, 5});
    show();
    click(x);
    ASSERT_FALSE(pane->graphicsPaneCollapsed());
    pane->showHideSummaryGraphics(nullptr);
    EXPECT_TRUE(pane->graphicsPaneCollapsed());
    EXPECT_FALSE(table->showSummaryCharts());
    EXPECT_TRUE(visible(ui().summaryGraphicsButtonView));
    EXPECT_FALSE(visible(ui().buildModelView));
    // This button is on show only while the graphics are collapsed. It is the way back, so
    // clicking it must also hide it.
    QTest::mouseClick(ui().summaryGraphicsButton, Qt::LeftButton);
    EXPECT_FALSE(pane->graphicsPaneCollapsed());
    EXPECT_TRUE(table->showSummaryCharts());
    EXPECT_FALSE(visible(ui().summaryGraphicsButtonView));

    auto *slider = ui().confidenceSlider;
    EXPECT_EQ(slider->value(), 95);
    // The slider counts whole per cent: one step left takes 95 to 94, stored in the table as 0.94.
    QTest::keyClick(slider, Qt::Key_Left);
    EXPECT_DOUBLE_EQ(table->confidence_level(), 0.94);
    EXPECT_EQ(ui().confidenceLabel->text(), QStringLiteral("94%"));
}

// The same two columns can be read as paired, repeated or independent samples. The table's
// settings must decide which reporter speaks for them.
TEST_F(SummaryPaneTest, TwoNumericColumnsGoToTheReporterOfTheirTable)
{
    DSColumn *a = numbers(QStringLiteral("a"), {1, 2, 3, 4, 5});
    DSColumn *b = numbers(QStringLiteral("b"), {2, 3, 5, 4, 6});
    show();
    click(a);
    click(b, Qt::ControlModifier);
    struct Case
    {
        bool paired, repeated;
        qsizetype reporter;
    };
    // The numbers are positions in the reporter chain: 5 for paired, 6 for repeated, 4 for
    // neither. Adding or moving a reporter ahead of these shifts them, and this table has to
    // follow.
    for (const Case &c : {Case{true, false, 5}, Case{false, true, 6}, Case{false, false, 4}}) {
        table->setPrimitiveValue(c.paired, QStringLiteral("show_paired_differences"));
        table->setPrimitiveValue(c.repeated, QStringLiteral("repeated_measures"));
        pane->refreshTheBottomLine(nullptr);
        DSBottomLineReporter *reporter = bottomLine->reporterForColumns(table->column_selection(), nullptr);
        EXPECT_EQ(bottomLine->reporters()->positionOf(reporter), c.reporter);
        EXPECT_FALSE(sentence().isEmpty()) << c.reporter;
    }
}

// Asks the document, not the pane, for the selected columns while different panes are in front,
// then checks that selecting existing and new columns works whatever their order or the current
// search.
TEST_F(SummaryPaneTest, SelectionServicesAskTheVisiblePane)
{
    DSColumn *a = numbers(QStringLiteral("a"), {1, 2});
    DSColumn *b = numbers(QStringLiteral("b"), {3, 4});
    DSColumn *c = numbers(QStringLiteral("c"), {5, 6});
    show();
    click(b);
    EXPECT_EQ(document->clickedOrSelectedColumns(), QList<DSColumn *>{b});
    EXPECT_EQ(document->selectedColumns(), QList<DSColumn *>{b});
    // Indices start at 0, so 2 is the last of three columns and 3 is past the end, which gives
    // null instead of a failure.
    EXPECT_EQ(document->columnAtIndex(2), c);
    EXPECT_EQ(document->columnAtIndex(3), nullptr);

    FakePivotPane pivot;
    pivot.columns = {a, c};
    // Registers an object that lives on this function's stack. It is taken out again below,
    // because the document is destroyed in TearDown, after the object has gone.
    document->setPane(DSPivotViewDelegate::paneId, &pivot);
    table->setShowPivot(true);
    EXPECT_EQ(document->clickedOrSelectedColumns(), (QList<DSColumn *>{a, c}));
    EXPECT_TRUE(document->selectedColumns().isEmpty()) << "the pivot pane has no selected columns";
    table->setShowModel(true);
    EXPECT_TRUE(document->clickedOrSelectedColumns().isEmpty()) << "none on the model side";
    document->setPane(DSPivotViewDelegate::paneId, nullptr);
    // Back to the summary pane, which the selection checks below work on.
    table->setShowTable(true);
    table->setShowSummary(true);

    // c comes before a, against the order of the table, so that a reload which sorted the
    // selection would be noticed.
    document->selectExistingColumns({c, a});
    EXPECT_EQ(selectedNames(), (QStringList{QStringLiteral("c"), QStringLiteral("a")}));
    pane->refreshView(nullptr);
    EXPECT_EQ(selectedNames(), (QStringList{QStringLiteral("c"), QStringLiteral("a")}))
        << "a reload keeps listed columns in any order";

    // New columns are found whatever the search said.
    search(QStringLiteral("a"));
    DSColumn *added = numbers(QStringLiteral("added"), {7, 8});
    // The new column must have been taken into the table before the document can be asked to
    // select it.
    context->processPendingChanges();
    document->selectNewColumns({added});
    // The search is emptied although "added" would have matched "a": selecting new columns clears
    // the filter in table and field alike, and all four columns are listed again.
    EXPECT_TRUE(table->column_filter_summary.isEmpty());
    EXPECT_EQ(ui().columnFilterField->text(), QString());
    EXPECT_EQ(outline->model()->rowCount(), 4);
    EXPECT_EQ(selectedNames(), QStringList{QStringLiteral("added")});
}

// Needs no column: a line edit is passed directly, while a label and a check box sit in a plain
// widget that is passed in their place.
TEST_F(SummaryPaneTest, EnablingControlsReachesIntoContainers)
{
    QWidget box;
    auto *field = new QLineEdit(&box);
    auto *inner = new QWidget(&box);
    auto *label = new QLabel(QStringLiteral("label"), inner);
    auto *check = new QCheckBox(inner);
    // Disabling comes first, so the second round also shows that enabling restores both state and
    // colour.
    for (bool enabled : {false, true}) {
        DSStatDocumentWindow::setEnabledForControls(enabled, {field, inner});
        EXPECT_EQ(field->isEnabled(), enabled);
        EXPECT_EQ(label->isEnabled(), enabled);
        EXPECT_EQ(check->isEnabled(), enabled);
        EXPECT_TRUE(inner->isEnabled()) << "a container passes the flag on";
        const QColor text = enabled ? Qt::black : Qt::gray;
        // A line edit paints its text with the Text role and a label with WindowText, so the
        // colour is looked up in a different place for each.
        EXPECT_EQ(field->palette().color(QPalette::Text), text);
        EXPECT_EQ(label->palette().color(QPalette::WindowText), text);
    }
}

// Two text columns carry a cached mini chart, and just the one having a category with the
// recoloured label may lose it.
TEST_F(SummaryPaneTest, ALabelColourDropsTheMiniChartsThatShowIt)
{
    DSColumn *colours = texts(QStringLiteral("colour"), {"red", "blue"});
    DSColumn *shapes = texts(QStringLiteral("shape"), {"round", "square"});
    show();
    // Its pixels do not matter. The checks compare pointers, so both columns can share it.
    const auto image = std::make_shared<const QImage>(4, 4, QImage::Format_ARGB32);
    for (DSColumn *column : {colours, shapes}) {
        // The summary is stored beside the image so that each column has its categories at hand
        // when the label is looked up.
        column->setTemp_summary(column->summaryForMask(nullptr, 0, NAN));
        column->setTemp_image(image);
    }
    document->purgeImagesForColumsDisplayingLabel(QStringLiteral("red"));
    EXPECT_EQ(colours->temp_image(), nullptr);
    EXPECT_EQ(colours->last_image(), image) << "kept for the redraw";
    EXPECT_EQ(shapes->temp_image(), image) << "no category of it shows the label";
}

// Three models are made with indices 0, 1 and 2. Activating the last at place 0 puts it first, and
// the other two move from 0 to 1 and from 1 to 2.
TEST_F(SummaryPaneTest, ActivatingAModelMovesTheOthersUp)
{
    DSRegressionModel *first = addTestModel(table);
    DSRegressionModel *second = addTestModel(table);
    DSRegressionModel *added = addTestModel(table);
    ASSERT_EQ(second->index(), 1);
    document->activateModel(added, 0);
    EXPECT_EQ(added->index(), 0);
    EXPECT_EQ(first->index(), 1);
    EXPECT_EQ(second->index(), 2);
}

// Works through deletions with and without a search and checks what the pane selects next. Each
// step starts from the columns the one before has left.
TEST_F(SummaryPaneTest, DeletingAColumnSelectsItsNeighbour)
{
    DSColumn *a = numbers(QStringLiteral("a"), {1});
    numbers(QStringLiteral("b"), {2});
    DSColumn *c = numbers(QStringLiteral("c"), {3});
    DSColumn *last = numbers(QStringLiteral("zzz"), {4});
    show();
    auto remove = [this](DSColumn *column) {
        // The index is read before the deletion, while the column still has one. The pane is told
        // after the change has been processed, when the following columns have moved up.
        const qint64 index = column->index();
        context->deleteObject(column);
        context->processPendingChanges();
        pane->didDeleteColumnAtIndex(index);
        return selectedNames();
    };
    click(c);
    // c stood at index 2 after a and b. Once it is gone zzz has index 2, so it is the one
    // selected.
    EXPECT_EQ(remove(c), QStringList{QStringLiteral("zzz")}) << "the column that moved into its place";
    search(QStringLiteral("zzz"));
    EXPECT_EQ(remove(last), QStringList{}) << "the only listed column leaves nothing to select";
    search(QStringLiteral("b"));
    // The search leaves b as the only listed column, so filtered index 0 is b although a still
    // precedes it in the table.
    click(pane->columnAtFilteredIndex(0));
    // A column deleted while the search hides it has no place in the list.
    EXPECT_EQ(remove(a), QStringList{});
    EXPECT_EQ(outline->model()->rowCount(), 1);
    click(pane->columnAtFilteredIndex(0));
    // An index of -1 names no column, and the selection is cleared in the table as well as in the
    // outline.
    pane->didDeleteColumnAtIndex(-1);
    EXPECT_TRUE(selectedNames().isEmpty());
    EXPECT_TRUE(outline->selectionModel()->selectedRows().isEmpty());
}

// Deleting index 2 of three leaves nothing at that place. The selection falls back to the new last
// column, b at index 1.
TEST_F(SummaryPaneTest, DeletingTheLastListedColumnSelectsTheNewLast)
{
    numbers(QStringLiteral("a"), {1});
    numbers(QStringLiteral("b"), {2});
    DSColumn *c = numbers(QStringLiteral("c"), {3});
    show();
    click(c);
    const qint64 index = c->index();
    context->deleteObject(c);
    context->processPendingChanges();
    pane->didDeleteColumnAtIndex(index);
    EXPECT_EQ(selectedNames(), QStringList{QStringLiteral("b")});
}

// A value typed on the records pane purges the statistics of its column
// alone: back on the summary pane the other columns are read from their
// caches (a spy value planted in each cached mean survives), while the
// edited column shows its new mean. Whatever else may reach every column
// (other rows under the filter, a stored setting, frequency weights)
// recomputes them all.
TEST_F(SummaryPaneTest, AnEditRecomputesOnlyTheEditedColumn)
{
    constexpr int kColumns = 8, kRows = 200, kEdited = 3;
    // A value no column can have as its mean, since the data lie between 0 and 100. Finding it
    // again later proves that the cached statistics were not computed anew.
    constexpr double kSpy = -123456.5;
    struct Case
    {
        const char *what;
        bool weighted;
        // Runs after the edit, before the summary pane comes back.
        std::function<void(DSDataTable *)> between;
        // What the case expects: true when the change must reach the statistics of each column,
        // false when it stays with the edited one.
        bool everyColumn;
    };
    const Case cases[] = {
        {"a typed value alone", false, [](DSDataTable *) {}, false},
        {"a typed value and other rows under the filter", false, [](DSDataTable *) { g_rejected.insert(7); }, true},
        {"a typed value and a new confidence level", false, [](DSDataTable *t) { t->setConfidence_level(0.9); },
         true},
        {"a typed value in a weighted table", true, [](DSDataTable *) {}, true},
    };
    bool first = true;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each further case gets a new document, and TearDown also empties the rejected rows, so
        // nothing of one case reaches the next.
        if (!std::exchange(first, false)) {
            TearDown();
            SetUp();
        }
        QList<DSNumericDataColumn *> columns;
        for (int k = 0; k < kColumns; ++k) {
            // Whole numbers from 0 to 100, shifted from column to column: row 3 of x0 is 111 % 101
            // = 10.
            std::vector<double> values(kRows);
            for (int r = 0; r < kRows; ++r)
                values[size_t(r)] = (r * 37 + k * 11) % 101;
            columns.append(numbers(QStringLiteral("x%1").arg(k), values));
        }
        // Every statistic but the picture, no mini charts.
        table->setPrimitiveValue(qint64(0xFFFF & ~4), QStringLiteral("summary_table_column_mask"));
        table->setShowSummaryCharts(false);
        if (c.weighted) {
            table->setFrequency_weights_column(columns.first());
            table->setApply_frequency_weights(true);
        }
        // A filter that rejects no row until a case says so.
        table->show_filters = true;
        table->setActive_filter_set(ds_object_cast<DSTableFilterSet>(table->filterSetAtIndex(0)));
        document->createFilter(nullptr);
        // Tall enough for all eight rows to be on view. A row outside the viewport would not be
        // drawn, and its statistics would not be computed.
        document->document_window()->resize(1100, 900);
        show();
        // Grabbing paints the outline at once, without waiting for the event loop, and the
        // painting fills the cached moments read below.
        outline->grab();
        for (DSColumn *column : columns) {
            ds_stats_s moments = column->temp_stats_moments();
            // A count of zero or more marks moments that have been computed. Planting the spy in
            // an empty cache would prove nothing.
            ASSERT_GE(moments.count, 0) << column->name().toStdString() << " was drawn";
            moments.avg = kSpy;
            column->setTemp_stats_moments(moments);
        }

        // The user types 1000 into the first cell of x3 on the records pane.
        document->showPane(DSRecordsViewDelegate::paneId, nullptr);
        auto *records = document->paneOf<DSRecordsViewDelegate>();
        ASSERT_TRUE(records);
        // The data are unlocked before the grid is rebuilt and edited, as a typed value is
        // accepted in an editable table.
        table->setEdit_data_unlocked(true);
        records->rebuildRecordsTable();
        records->refreshView(nullptr);
        DSRecordsTableDelegate *grid = records->records_table_delegate();
        // Finds the edited column by its title, so the test does not depend on which position the
        // grid gives it. -1 remains if no title matches.
        int gridColumn = -1;
        for (int g = 0; g < grid->columnCount(); ++g)
            if (grid->headerData(g, Qt::Horizontal, Qt::DisplayRole).toString() == columns[kEdited]->name())
                gridColumn = g;
        ASSERT_GE(gridColumn, 0);
        // Sets the cell through the model's edit role, the way a closing editor hands over its
        // text. The first value of x3 was 33 and becomes 1000.
        ASSERT_TRUE(grid->setData(grid->index(0, gridColumn), QStringLiteral("1000"), Qt::EditRole));
        c.between(table);
        context->processPendingChanges();
        document->showPane(DSSummaryViewDelegate::paneId, nullptr);
        // Painted a second time, so that any statistics purged in between are computed now.
        outline->grab();

        for (int k = 0; k < kColumns; ++k) {
            const ds_stats_s moments = columns[k]->temp_stats_moments();
            ASSERT_GE(moments.count, 0) << "x" << k << " is drawn";
            // Exact comparison is right here: the spy is either still the stored number or has
            // been replaced, with no arithmetic in between.
            const bool recomputed = moments.avg != kSpy;
            EXPECT_EQ(recomputed, c.everyColumn || k == kEdited) << "x" << k;
        }
        const double *values = nullptr;
        ASSERT_EQ(columns[kEdited]->getValues(&values, 0, kRows), kRows);
        // The rows that pass the filter, for the expected mean: all 200, or 199 in the case that
        // rejects row 7.
        std::vector<double> kept;
        for (int r = 0; r < kRows; ++r)
            if (!g_rejected.count(r))
                kept.push_back(values[r]);
        EXPECT_EQ(values[0], 1000);
        // The plain mean computed here leaves weights out, so the weighted case checks just that
        // the statistics were renewed.
        if (!c.weighted) {
            EXPECT_NEAR(columns[kEdited]->temp_stats_moments().avg,
                        std::accumulate(kept.begin(), kept.end(), 0.0) / double(kept.size()), 1e-12);
        }
    }
}

// Takes one picture of the whole pane and, on the way, changes the distribution of the selected
// column from the keyboard.
TEST_F(SummaryPaneTest, PictureOfThePaneWithAColumnSelected)
{
    std::vector<double> x, y;
    for (int i = 0; i < 50; ++i) {
        x.push_back(std::sqrt(i) * 3);
        y.push_back(i % 5);
    }
    DSColumn *height = numbers(QStringLiteral("height"), x);
    numbers(QStringLiteral("grade"), y);
    texts(QStringLiteral("name"), {"Ann", "Bo"});
    show();
    click(height);
    EXPECT_TRUE(visible(ui().continuousOptionsView));
    auto *distribution = ui().continuousDistributionButton;
    EXPECT_EQ(distribution->currentData().toInt(), 0) << "the column's own distribution, uniform";
    EXPECT_TRUE(sentence().contains(QStringLiteral("uniform"))) << sentence().toStdString();
    // Normal by the keyboard: the column keeps it and the bottom line follows.
    distribution->setFocus();
    // One step up leads from the entry with tag 0 to the one with tag 1, which the column must
    // store and the bottom line must test for.
    QTest::keyClick(distribution, Qt::Key_Up);
    EXPECT_EQ(height->continuous_distribution(), 1);
    // The first letter is left out so that the word matches with or without a capital.
    EXPECT_TRUE(sentence().contains(QStringLiteral("ormal"))) << sentence().toStdString();
    keepPicture(document->document_window(), QStringLiteral("summary_pane.png"));
}

// Gives the picture one column of each kind and checks which painter draws it, then selects
// categories of the pie with the mouse by click, by drag and by a click beside it.
TEST_F(SummaryPaneTest, ASelectedColumnShowsItsDistributionInThePicture)
{
    std::vector<double> x, grades, months;
    for (int i = 0; i < 40; ++i) {
        x.push_back(std::sqrt(i) * 3);
        // Gives four categories: i % 3 makes 1 to 3, and each seventh row adds one, so row 14
        // becomes 1 + 2 + 1 = 4.
        grades.push_back(1 + i % 3 + (i % 7 == 0));
        months.push_back(1 + (i * 7) % 23);
    }
    DSColumn *height = numbers(QStringLiteral("height"), x);
    DSColumn *grade = numbers(QStringLiteral("grade"), grades);
    grade->setTreat_as_categories(true);
    DSColumn *when = days(QStringLiteral("when"), 40);
    DSColumn *survival = numbers(QStringLiteral("months"), months);
    survival->setTreat_as_survival_times(true);
    std::vector<const char *> cities;
    // Oslo is tested first, so row 12, divisible by both 4 and 3, is Oslo and not Lima.
    for (int i = 0; i < 40; ++i)
        cities.push_back(i % 4 == 0 ? "Oslo" : i % 3 == 0 ? "Lima" : "Pune");
    DSTextDataColumn *city = texts(QStringLiteral("city"), cities);
    // As categories the text column would be drawn as a pie like grade. Switched off, it goes to
    // the value count painter.
    city->setTreat_as_categories(false);
    show();
    DSStatPictureView *picture = pane->stat_picture();
    ASSERT_TRUE(picture) << "the summary pane shows its picture";
    EXPECT_EQ(picture->owner(), static_cast<DSPictureOwner *>(pane));

    struct Case
    {
        DSColumn *column;
        const std::type_info &painter;
        // A null title means that no particular title is expected, as for the timeline.
        QString title;
        const char *png;
    };
    const Case cases[] = {
        {height, typeid(DSStatHistogramPainter), QStringLiteral("Distribution of height"), "summary_picture_histogram.png"},
        {grade, typeid(DSStatPieChartPainter), QStringLiteral("Distribution of grade"), "summary_picture_pie.png"},
        {when, typeid(DSStatTimelinePainter), QString(), "summary_picture_timeline.png"},
        {survival, typeid(DSStatSurvivalCurvePainter), QStringLiteral("Survival function for months"),
         "summary_picture_survival.png"},
        {city, typeid(DSStatValueCountPainter), QStringLiteral("Distribution of city"),
         "summary_picture_value_count.png"},
    };
    for (const Case &c : cases) {
        click(c.column);
        ASSERT_EQ(table->active_column(), c.column);
        EXPECT_TRUE(picture->isVisibleTo(pane->summary_view()));
        DSStatPicturePainter *painter = picture->painterForColumn(c.column);
        ASSERT_TRUE(painter);
        // typeid on the dereferenced pointer gives the painter's actual class, not the base class
        // it is returned as.
        EXPECT_EQ(typeid(*painter), c.painter) << c.png;
        DSRecordingContext context;
        picture->drawRect(picture->bounds(), pane->style(), false, &context);
        const auto drawn = context.primitives(DSRecordedPrimitive::Text);
        ASSERT_FALSE(drawn.empty()) << c.png;
        // No filter pane: the title has no brackets.
        if (!c.title.isNull()) {
            // The title is the text drawn last, hence the look at the end of the list.
            EXPECT_EQ(drawn.back().text, c.title);
        }
        EXPECT_FALSE(drawn.back().text.contains(QLatin1Char('['))) << drawn.back().text.toStdString();
        // The picture is drawn on screen: some pixels are neither white
        // nor transparent.
        const QImage image = picture->grab().toImage();
        // A sample of every second pixel in both directions. A blank picture would have none dark
        // enough, and axes or shapes alone give well over 50.
        int inked = 0;
        for (int y = 0; y < image.height(); y += 2)
            for (int x = 0; x < image.width(); x += 2)
                inked += qGray(image.pixel(x, y)) < 200;
        EXPECT_GT(inked, 50) << c.png;
        keepPicture(picture, QString::fromLatin1(c.png));
    }

    // A click on a wedge of the pie selects its category; the outline keeps
    // the column selected.
    click(grade);
    DSRecordingContext layout;
    // Drawn once before the search for wedges, so that the painter's hit test works on the layout
    // for this size.
    picture->drawRect(picture->bounds(), pane->style(), false, &layout);
    DSStatPicturePainter *pie = picture->painterForColumn(grade);
    // A pixel of the observed pie's wedge of the value (the painter's own
    // hit test, which its tests check against the wedges).
    const auto wedgeOf = [&](const QString &value) {
        // Probes a grid of points 5 pixels apart and returns the first hit in widget coordinates.
        // The painter measures y from the bottom, so widget row 0 is passed as the full height. A
        // wedge too thin for the grid gives (-1, -1).
        for (int y = 0; y < picture->height(); y += 5)
            for (int x = 0; x < picture->width(); x += 5)
                if (const auto found = pie->mouseDownAtPoint({double(x), picture->bounds().height() - y}, grade,
                                                             picture->bounds());
                    found && found->longValue() == value)
                    return QPoint(x, y);
        return QPoint(-1, -1);
    };
    const QPoint wedge = wedgeOf(QStringLiteral("2"));
    ASSERT_NE(wedge, QPoint(-1, -1));
    QTest::mouseClick(picture, Qt::LeftButton, {}, wedge);
    // Index 0 is the first selected column, here grade, the only one.
    const auto selected = table->column_selection()->categoriesAtIndex(0);
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected.first()->longValue(), QStringLiteral("2"));
    EXPECT_EQ(table->active_column(), grade);
    EXPECT_EQ(outline->selectionModel()->selectedRows().size(), 1);
    // Picking a category must not move the highlight: the outline still has its one row, the row
    // of grade.
    EXPECT_EQ(outline->selectionModel()->selectedRows().value(0).row(), rowOf(grade).row());
    keepPicture(picture, QStringLiteral("summary_picture_pie_selected.png"));

    // A drag keeps the pressed category while it is shorter than 3 points,
    // then the selection follows the pointer to the wedge under it.
    const QPoint other = wedgeOf(QStringLiteral("3"));
    ASSERT_NE(other, QPoint(-1, -1));
    // An empty string stands for no category or for several, so the comparisons below also hold
    // the selection to exactly one.
    const auto selectedValue = [&] {
        const auto categories = table->column_selection()->categoriesAtIndex(0);
        return categories.size() == 1 ? categories.first()->longValue() : QString();
    };
    QTest::mousePress(picture, Qt::LeftButton, {}, wedge);
    // The move by (2, 2) is about 2.83 points long, just under the limit of 3, so it does not yet
    // count as a drag.
    QTest::mouseMove(picture, wedge + QPoint(2, 2));
    EXPECT_FALSE(picture->is_dragging());
    EXPECT_EQ(selectedValue(), QStringLiteral("2"));
    // This point is far enough from the press to start the drag, and the selection changes at
    // once, before the button is released.
    QTest::mouseMove(picture, other);
    EXPECT_TRUE(picture->is_dragging());
    EXPECT_EQ(selectedValue(), QStringLiteral("3"));
    QTest::mouseRelease(picture, Qt::LeftButton, {}, other);
    EXPECT_FALSE(picture->is_dragging());
    EXPECT_EQ(table->active_column(), grade);

    // A click beside the pies clears the category.
    QTest::mouseClick(picture, Qt::LeftButton, {}, QPoint(3, 3));
    // The category goes but the column stays active, so the pie remains on show.
    EXPECT_TRUE(table->column_selection()->categoriesAtIndex(0).isEmpty());
    EXPECT_EQ(table->active_column(), grade);
}

} // namespace

namespace {

// The README's picture: MASS's birth weights (fixtures/birthwt.csv of the
// menu tests, written by R's write.csv) imported as File ▸ Import does,
// the Summary item clicked in the toolbar and the birth weight in the
// outline, so the pane shows a distribution, its statistics and the bottom
// line's test. The picture goes beside the test program, never into the
// checkout: scripts/readme-picture runs this case and copies it to
// doc/summary-pane.png, so the README shows the pane as it now is.
TEST(ReadmePicture, SummaryPaneOfBirthWeights)
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // Made before the window, which it must outlive and which takes its formatters from it.
    ResultFormattersHost host;
    std::unique_ptr<DSStatDocumentWindow> document = showNewDocumentWindow(&host);
    ASSERT_TRUE(document);
    document->document_window()->resize(1440, 900);
    DSTable *table = importTestCSVFile(document.get(), QStringLiteral(OSTREL_TEST_SOURCE_DIR "/../menus/fixtures/birthwt.csv"));
    ASSERT_TRUE(table);
    // The toolbar's Summary item, as a user shows the pane.
    QWidget *summaryItem = nullptr;
    // An item may appear in more than one toolbar, so just those on show are considered. The
    // widget of the action is needed because the click goes to a real button.
    for (QToolBar *toolbar : document->document_window()->findChildren<QToolBar *>())
        for (QAction *action : toolbar->actions())
            if (toolbar->isVisible() && action->objectName().startsWith(QStringLiteral("summary")))
                summaryItem = toolbar->widgetForAction(action);
    ASSERT_TRUE(summaryItem);
    QTest::mouseClick(summaryItem, Qt::LeftButton);
    auto *pane = document->paneOf<DSSummaryViewDelegate>();
    ASSERT_TRUE(pane);
    QTreeView *outline = pane->stats_table();
    // Does what the fixture's click() does, but looks the column up by name among the imported
    // ones. A failed assertion leaves the lambda only, so the selection is checked separately
    // after the call.
    const auto click = [&](const QString &name, Qt::KeyboardModifiers modifiers) {
        const QList<DSColumn *> columns = table->columns();
        const auto found = std::find_if(columns.begin(), columns.end(), [&](DSColumn *c) { return c->name() == name; });
        ASSERT_NE(found, columns.end()) << name.toStdString();
        DSColumn *column = *found;
        const QModelIndex index = pane->stats_outline_delegate()->index(pane->stats_outline_delegate()->rowOfColumn(column), 0);
        ASSERT_TRUE(index.isValid()) << name.toStdString();
        outline->scrollTo(index);
        QTest::mouseClick(outline->viewport(), Qt::LeftButton, modifiers, outline->visualRect(index).center());
    };
    click(QStringLiteral("bwt"), {});
    EXPECT_EQ(table->column_selection()->columnNames(), QStringList{QStringLiteral("bwt")});
    EXPECT_FALSE(pane->the_bottom_line_delegate()->outlets().theBottomLineFriendlyText->text().isEmpty());

    // Laying out one widget can post a request to its parent, so a single pass may settle just one
    // level of nesting. Eight passes let a change inside travel outwards to the window.
    for (int level = 0; level < 8; ++level)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // The Q-Q plot fills the room its scroll area gives it, after the
    // window and the option panel below it have settled.
    auto *scroll = document->document_window()->findChild<QScrollArea *>(QStringLiteral("covariate_picture_scroll"));
    ASSERT_TRUE(scroll && scroll->widget());
    // Equal sizes mean that the plot fills the visible area with neither scroll bars nor an empty
    // margin, which the picture in the README should show.
    EXPECT_EQ(scroll->widget()->size(), scroll->viewport()->size());
    keepPicture(document->document_window(), QStringLiteral("summary-pane.png"));
}

}
