/*
 * Checks how split views share out, limit and collapse the room of their sides, and how the
 * keyboard treats a side that has no room. The table-driven tests build a fresh SplitWindow per
 * row, which joins one set of rules to a splitter with one or two marker views, then set sizes or
 * drag the handle and compare sizes(). Pending layout requests are delivered by hand after a
 * resize, so sizes are read only once they are current. The later tests tie the rules to a
 * document: a drag there must also change the table's flags and refresh the pane. The last one
 * uses bare splitters with no rules set.
 */
#include "window_test_support.h"

#include "../sheets/sheet_test_support.h"
#include "model/DSDataTable.h"
#include "regression/DSRegressionModel.h"
#include "ui/panes/DSSummaryViewDelegate.h"
#include "ui/document/DSModelSplitViewDelegate.h"
#include "ui/document/DSPivotSplitViewDelegate.h"
#include "ui/document/DSSplitter.h"
#include "ui/document/DSStatDocumentViewDelegate.h"
#include "ui/window/DSStatDocumentWindow.h"
#include "ui/document/DSSummarySplitViewDelegate.h"
#include "ui/document/ds_pane_views.h"

#include <QApplication>
#include <QCoreApplication>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QMainWindow>
#include <QVBoxLayout>

#include <functional>
#include <memory>

namespace {

enum class Rules { window, summary, model, pivot };

// The result is held by the base class, so callers that need a setter of one particular set have
// to cast it. Rules::window has no case of its own and lands in the default, because the base
// class itself carries the rules of that set.
std::unique_ptr<DSSplitViewDelegate> makeRules(Rules rules)
{
    switch (rules) {
    case Rules::summary:
        return std::make_unique<DSSummarySplitViewDelegate>();
    case Rules::model:
        return std::make_unique<DSModelSplitViewDelegate>();
    case Rules::pivot:
        return std::make_unique<DSPivotSplitViewDelegate>();
    default:
        return std::make_unique<DSSplitViewDelegate>();
    }
}

using MakeView = std::function<QWidget *()>;
// Gives a factory instead of a widget, so that a table row can be written before any window exists
// and each SplitWindow gets its own new view. The view has no parent when made; the splitter it is
// added to becomes its owner.
template <class T>
MakeView view()
{
    return [] { return new T; };
}

void applyLayouts()
{
    // The null receiver means every object with a pending layout request gets it now. Without this
    // a resize would only be queued, and sizes() could still answer with the values from before
    // it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

// A split view of two sides in its own window, with the rules.
struct SplitWindow
{
    // The second factory may be empty, which leaves a splitter with a single side; the first is
    // called unchecked and must be set. The rules are built in the initializer list, before the
    // splitter that will point to them.
    SplitWindow(Rules kind, Qt::Orientation orientation, const MakeView &first, const MakeView &second)
        : rules(makeRules(kind))
    {
        auto *layout = new QVBoxLayout(&window);
        // With no margins the splitter fills the window, so a window grown by 40 gives the
        // splitter exactly 40 more.
        layout->setContentsMargins(0, 0, 0, 0);
        splitter = new DSSplitter(orientation);
        splitter->addWidget(first());
        if (second)
            splitter->addWidget(second());
        splitter->setSplitDelegate(rules.get());
        layout->addWidget(splitter);
        window.resize(1200, 900);
        window.show();
        applyLayouts();
    }

    // The length along the split, handle included. The two sides share this less handleWidth(),
    // which is why the tests subtract it before they work out sizes or drag positions.
    int extent() const { return splitter->orientation() == Qt::Horizontal ? splitter->width() : splitter->height(); }
    // Grows the window along the split by delta and answers the new sizes.
    QList<int> grow(int delta)
    {
        const bool across = splitter->orientation() == Qt::Horizontal;
        // Only the dimension along the split changes: with a delta of 40 a horizontal split goes
        // from 1200 by 900 to 1240 by 900, a vertical one to 1200 by 940. A negative delta shrinks
        // the window.
        window.resize(window.width() + (across ? delta : 0), window.height() + (across ? 0 : delta));
        applyLayouts();
        return splitter->sizes();
    }

    // Declared before the window so that it is destroyed after it. The splitter, a child of the
    // window, holds only a raw pointer to the rules, and they must outlive it.
    std::unique_ptr<DSSplitViewDelegate> rules;
    QWidget window;
    DSSplitter *splitter = nullptr;
};

class SplitRulesTest : public ::testing::Test
{
protected:
    // Qt needs an application object before the first widget is constructed, and each test body
    // builds widgets straight away.
    void SetUp() override { ensureWindowTestApplication(); }
};

// Which side absorbs a resize, row by row of the rules: the measured side
// is set just above and at or below its limit, the window grows by 40 and
// only the absorbing side takes it.
TEST_F(SplitRulesTest, OneSideAbsorbsAResizeByTheMeasuredSidesSize)
{
    struct Case
    {
        const char *name;
        Rules rules;
        Qt::Orientation orientation;
        MakeView first, second;
        int measured;  // the side measured
        int size;      // its size before the resize
        int absorbs;   // the side that takes the change
    };
    const auto H = Qt::Horizontal, V = Qt::Vertical;
    // Neighbouring rows bracket a limit. With the main pane at 631 side 1 takes the 40, at 630
    // side 0 does, so 630 itself already counts as short. Where the sizes lie further apart, as
    // with 600 and 590 for the picture, the rows only show that the limit falls between them.
    const Case cases[] = {
        {"main pane 700", Rules::window, H, view<DSSidebarPaneView>(), view<DSMainPaneView>(), 1, 700, 1},
        {"main pane 631", Rules::window, H, view<DSSidebarPaneView>(), view<DSMainPaneView>(), 1, 631, 1},
        {"main pane 630", Rules::window, H, view<DSSidebarPaneView>(), view<DSMainPaneView>(), 1, 630, 0},
        {"main pane 600", Rules::window, H, view<DSSidebarPaneView>(), view<DSMainPaneView>(), 1, 600, 0},
        {"stat pane 400", Rules::window, V, view<DSFilterPaneView>(), view<DSStatPaneView>(), 1, 400, 1},
        // The window's growth goes to the panes even while they are short.
        {"stat pane 380", Rules::window, V, view<DSFilterPaneView>(), view<DSStatPaneView>(), 1, 380, 1},
        {"picture 600", Rules::summary, H, view<DSStatPreviewPaneView>(), view<DSStatPicturePaneView>(), 1, 600, 1},
        {"picture 590", Rules::summary, H, view<DSStatPreviewPaneView>(), view<DSStatPicturePaneView>(), 1, 590, 0},
        {"stat table 331", Rules::summary, V, view<DSStatTablePaneView>(), view<QWidget>(), 0, 331, 0},
        {"model 340", Rules::model, V, view<DSModelAndPredictPaneView>(), view<DSResultPaneView>(), 0, 340, 0},
        {"model 330", Rules::model, V, view<DSModelAndPredictPaneView>(), view<DSResultPaneView>(), 0, 330, 1},
        {"explanatory 181", Rules::model, V, view<DSExplanatoryTablePaneView>(), view<DSExplanatoryHypothesisPaneView>(), 0, 181, 0},
        {"explanatory 180", Rules::model, V, view<DSExplanatoryTablePaneView>(), view<DSExplanatoryHypothesisPaneView>(), 0, 180, 1},
        {"pivot 540", Rules::pivot, H, view<DSPivotAggregationPaneView>(), view<DSPivotPaneView>(), 1, 540, 1},
        {"pivot 530", Rules::pivot, H, view<DSPivotAggregationPaneView>(), view<DSPivotPaneView>(), 1, 530, 0},
        {"aggregation list 131", Rules::pivot, V, view<DSPivotAggregationSearchPaneView>(), view<DSPivotAggregationListPaneView>(), 1, 131, 1},
        {"aggregation list 130", Rules::pivot, V, view<DSPivotAggregationSearchPaneView>(), view<DSPivotAggregationListPaneView>(), 1, 130, 0},
        {"pivot table 331", Rules::pivot, V, view<DSPivotTablePaneView>(), view<DSPivotListPaneView>(), 0, 331, 0},
        {"pivot table 330", Rules::pivot, V, view<DSPivotTablePaneView>(), view<DSPivotListPaneView>(), 0, 330, 1},
    };
    for (const Case &c : cases) {
        // Adds the row's name to each failure reported in this pass, since the checks below are
        // the same lines for all rows.
        SCOPED_TRACE(c.name);
        SplitWindow split(c.rules, c.orientation, c.first, c.second);
        const int room = split.extent() - split.splitter->handleWidth();
        // The two sizes have to add up to the room exactly. QSplitter spreads any surplus or
        // shortfall over both sides, and the measured side would then miss the size under test by
        // some pixels.
        const int measuredOther = room - c.size;
        split.splitter->setSizes(c.measured == 0 ? QList<int>{c.size, measuredOther} : QList<int>{measuredOther, c.size});
        const QList<int> before = split.splitter->sizes();
        // Makes sure the requested size was really taken, since a row one pixel off its limit
        // would test the wrong side of it. A failure here ends the whole test, not just this row.
        ASSERT_EQ(before[c.measured], c.size);
        const QList<int> after = split.grow(40);
        EXPECT_EQ(after[c.absorbs], before[c.absorbs] + 40);
        // 1 - absorbs is the other side of the two: 0 gives 1 and 1 gives 0. It must keep its size
        // to the pixel.
        EXPECT_EQ(after[1 - c.absorbs], before[1 - c.absorbs]);
    }
    // Shrinking, the filter pane gives way while the panes below are short,
    // and keeps its height while they are tall.
    for (const auto &[statPane, absorbs] : {std::pair{380, 0}, std::pair{400, 1}}) {
        SCOPED_TRACE(statPane);
        SplitWindow split(Rules::window, Qt::Vertical, view<DSFilterPaneView>(), view<DSStatPaneView>());
        const int room = split.extent() - split.splitter->handleWidth();
        split.splitter->setSizes({room - statPane, statPane});
        const QList<int> before = split.splitter->sizes();
        const QList<int> after = split.grow(-40);
        // At 380 the filter pane loses the 40 and the panes below stay at 380; at 400 the panes
        // below go down to 360. The direction matters, for the table above has the 380 row growing
        // on side 1.
        EXPECT_EQ(after[absorbs], before[absorbs] - 40);
        EXPECT_EQ(after[1 - absorbs], before[1 - absorbs]);
    }
}

// With a single side there is no neighbour to trade room with and a resize would show nothing, so
// the rules are asked directly whether that side may be adjusted.
TEST_F(SplitRulesTest, WithoutTheMeasuredSideTheRowGivesItsOwnAnswer)
{
    struct Case
    {
        const char *name;
        Rules rules;
        MakeView only;
        bool adjusts;
    };
    const Case cases[] = {
        {"main pane alone", Rules::window, view<DSMainPaneView>(), false},
        {"sidebar alone", Rules::window, view<DSSidebarPaneView>(), true},
        {"picture alone", Rules::summary, view<DSStatPicturePaneView>(), false},
        {"preview alone", Rules::summary, view<DSStatPreviewPaneView>(), true},
        {"result alone", Rules::model, view<DSResultPaneView>(), false},
        {"pivot list alone", Rules::pivot, view<DSPivotListPaneView>(), false},
        {"aggregation search alone", Rules::pivot, view<DSPivotAggregationSearchPaneView>(), true},
        {"a plain view", Rules::pivot, view<QWidget>(), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The empty braces become an empty factory, so no second widget is added.
        SplitWindow split(c.rules, Qt::Horizontal, c.only, {});
        EXPECT_EQ(split.rules->shouldAdjustSizeOfSubview(split.splitter, split.splitter->widget(0)), c.adjusts);
    }
    // The size rules take the exact class: a subclass of a marker is none.
    class Wider : public DSMainPaneView
    {
    };
    SplitWindow split(Rules::window, Qt::Horizontal, view<DSSidebarPaneView>(), [] { return new Wider; });
    // Makes the second side far wider than 630, where the first test has a real main pane absorb
    // the change. The false answer below therefore comes from the class of the view and not from
    // its size.
    split.splitter->setSizes({100, 1000});
    EXPECT_FALSE(split.rules->shouldAdjustSizeOfSubview(split.splitter, split.splitter->widget(1)));
}

// Divider 0 stops short of both ends by the amounts of its row, dragged
// with the mouse; a side matching on its own is enough, divider 1 is free.
TEST_F(SplitRulesTest, TheDividerKeepsTheRoomOfItsRowForEachSide)
{
    struct Case
    {
        const char *name;
        Rules rules;
        MakeView first, second;
        // The room kept at each end: divider 0 may stand anywhere from minPlus up to the end less
        // maxMinus. For the sidebar row that is 150 up to end - 600.
        int maxMinus, minPlus;
    };
    const Case cases[] = {
        {"sidebar", Rules::window, view<DSSidebarPaneView>(), view<DSMainPaneView>(), 600, 150},
        {"filters", Rules::window, view<DSFilterPaneView>(), view<DSStatPaneView>(), 350, 98},
        {"preview", Rules::summary, view<DSStatPreviewPaneView>(), view<DSStatPicturePaneView>(), 560, 176},
        {"univariate", Rules::summary, view<DSStatUnivariatePicturePaneView>(), view<DSCovariatePaneView>(), 200, 180},
        {"bivariate", Rules::summary, view<DSStatBivariatePicturePaneView>(), view<DSCovariateTablePaneView>(), 238, 300},
        {"outcomes", Rules::model, view<DSOutcomePaneView>(), view<DSExplanatoryPaneView>(), 440, 280},
        {"explanatory", Rules::model, view<DSExplanatoryTablePaneView>(), view<DSExplanatoryHypothesisPaneView>(), 150, 150},
        {"outcome table", Rules::model, view<DSOutcomeTablePaneView>(), view<DSOutcomeScatterplotPaneView>(), 240, 80},
        {"model and predict", Rules::model, view<DSModelAndPredictPaneView>(), view<DSResultPaneView>(), 75, 300},
        {"pivot table", Rules::pivot, view<DSPivotTablePaneView>(), view<DSPivotListPaneView>(), 100, 300},
        {"aggregations", Rules::pivot, view<DSPivotAggregationPaneView>(), view<DSPivotPaneView>(), 500, 190},
        {"aggregation search", Rules::pivot, view<DSPivotAggregationSearchPaneView>(), view<DSPivotAggregationListPaneView>(), 100, 140},
        {"sidebar beside a plain view", Rules::window, view<DSSidebarPaneView>(), view<QWidget>(), 600, 150},
        {"a plain view beside the main pane", Rules::window, view<QWidget>(), view<DSMainPaneView>(), 600, 150},
        {"no row", Rules::model, view<DSSidebarPaneView>(), view<DSMainPaneView>(), 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SplitWindow split(c.rules, Qt::Horizontal, c.first, c.second);
        // The furthest position of the handle. Its position equals the size of side 0, so at end
        // side 1 has nothing left.
        const int end = split.extent() - split.splitter->handleWidth();
        // Starts in the middle, so that the first drag is a real move. Subtracting end / 2 instead
        // of halving twice keeps the sum right for an odd end: 1199 gives 599 and 600.
        split.splitter->setSizes({end / 2, end - end / 2});
        // Just short of the kept room: no side gives way yet.
        dragSplitterHandle(split.splitter, c.minPlus - 1);
        // A drag to 149 in the sidebar row has to stop at 150. The row without limits drags to -1
        // and has to stop at 0.
        EXPECT_EQ(split.splitter->sizes()[0], std::max(c.minPlus, 0));
        // One pixel past the limit is enough to show the stop. A drag much further would pass half
        // the kept room, where a collapsible side shuts instead of holding its limit.
        dragSplitterHandle(split.splitter, end - c.maxMinus + 1);
        EXPECT_EQ(split.splitter->sizes()[0], end - c.maxMinus);
        // 400 is free in each row: it is above the largest minPlus, 300, and below end - 600,
        // which is a little under 600 in a window 1200 wide.
        dragSplitterHandle(split.splitter, 400);
        EXPECT_EQ(split.splitter->sizes()[0], 400);
        // Called directly, because a splitter with two sides has no second divider to drag.
        // Getting the proposed coordinate back unchanged means that no limit was applied.
        EXPECT_EQ(split.rules->constrainMinCoordinate(split.splitter, 7, 1), 7) << "only divider 0";
        EXPECT_EQ(split.rules->constrainMaxCoordinate(split.splitter, 900, 1), 900);
    }
}

// Only one side of each split view collapses, dragged past half its room.
TEST_F(SplitRulesTest, OnlyTheCollapsibleSideCollapses)
{
    struct Case
    {
        const char *name;
        Rules rules;
        MakeView first, second;
        int collapses;  // the side that can, -1 for none
    };
    const Case cases[] = {
        {"filters", Rules::window, view<DSFilterPaneView>(), view<DSStatPaneView>(), 0},
        {"sidebar", Rules::window, view<DSSidebarPaneView>(), view<DSMainPaneView>(), -1},
        {"pictures", Rules::summary, view<DSStatPreviewPaneView>(), view<DSStatPicturePaneView>(), 1},
        {"results", Rules::model, view<DSModelAndPredictPaneView>(), view<DSResultPaneView>(), 1},
        {"pivot list", Rules::pivot, view<DSPivotTablePaneView>(), view<DSPivotListPaneView>(), 1},
        {"aggregations", Rules::pivot, view<DSPivotAggregationPaneView>(), view<DSPivotPaneView>(), -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SplitWindow split(c.rules, Qt::Horizontal, c.first, c.second);
        const int end = split.extent() - split.splitter->handleWidth();
        split.splitter->setSizes({end / 2, end - end / 2});
        // Two pixels from the edge is far beyond half the kept room: the filters keep 98, so they
        // shut below about 49, while the sidebar does not collapse and holds its 150.
        dragSplitterHandle(split.splitter, 2);
        // Comparing two truth values tests both directions at once: the side must shut if the row
        // names it and must stay open if not. With -1 both this check and the one for side 1
        // expect an open side.
        EXPECT_EQ(split.splitter->sizes()[0] == 0, c.collapses == 0);
        // Opens side 0 again if it has shut, so that the other end is tried from the same middle
        // position.
        dragSplitterHandle(split.splitter, end / 2);
        dragSplitterHandle(split.splitter, end - 2);
        EXPECT_EQ(split.splitter->sizes()[1] == 0, c.collapses == 1);
    }
}

// A pane that counts its refreshes.
class CountingPane : public DSStatDocumentViewDelegate
{
public:
    // Counts the call and does no refreshing of its own, so the test can tell one refresh from two
    // and see who asked for it.
    void refreshView(QObject *sender) override
    {
        ++refreshes;
        lastSender = sender;
    }
    int refreshes = 0;
    QObject *lastSender = nullptr;
};

// The flags of the model and pivot panes follow a drag only while the
// table shows that pane; the model pane refreshes, then the predict view.
TEST_F(SplitRulesTest, TheFlagOfTheCollapsedSideFollowsADragWhileItsPaneShows)
{
    // The host is declared first and so outlives the document that is given its address. The pane
    // in turn goes before the document it is set on, and each row's split window before the pane.
    FakeHost host;
    DSStatDocumentWindow document(&host);
    ASSERT_TRUE(document.initWithType(DSStatDocument::nativeType));
    DSTable *table = document.active_table();
    ASSERT_TRUE(table);
    CountingPane pane;
    pane.setDocument(&document);

    struct Case
    {
        const char *name;
        Rules rules;
        MakeView first, second;
        quint64 viewFlags;
        bool acts;
        // A pointer to member lets one loop set and read a different flag for each row, through
        // table->*c.flag.
        bool DSTable::*flag;
    };
    // Rows for the same flag share their rules and views and differ in viewFlags alone, so whether
    // the drag acts can only depend on what the table is showing.
    const Case cases[] = {
        {"results on the model side", Rules::model, view<DSModelAndPredictPaneView>(), view<DSResultPaneView>(), 0x10102, true, &DSTable::show_results},
        {"results on the data side", Rules::model, view<DSModelAndPredictPaneView>(), view<DSResultPaneView>(), 0x10101, false, &DSTable::show_results},
        {"pivots on the pivot pane", Rules::pivot, view<DSPivotTablePaneView>(), view<DSPivotListPaneView>(), 0x10401, true, &DSTable::show_pivots},
        {"pivots on the summary", Rules::pivot, view<DSPivotTablePaneView>(), view<DSPivotListPaneView>(), 0x10201, false, &DSTable::show_pivots},
        {"pivots on the model side", Rules::pivot, view<DSPivotTablePaneView>(), view<DSPivotListPaneView>(), 0x10402, false, &DSTable::show_pivots},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SplitWindow split(c.rules, Qt::Horizontal, c.first, c.second);
        // The setters for the pane belong to the derived rules, which the base pointer hides. A
        // cast that does not fit gives null and is skipped.
        if (auto *model = dynamic_cast<DSModelSplitViewDelegate *>(split.rules.get()))
            model->setModel_delegate(&pane);
        if (auto *pivot = dynamic_cast<DSPivotSplitViewDelegate *>(split.rules.get()))
            pivot->setPivot_delegate(&pane);
        table->setViewFlags(c.viewFlags);
        // The table and the pane are shared by all rows, so the flag and the count are put back
        // each time. The flag starts true, which lets a collapse show as a change.
        table->*c.flag = true;
        pane.refreshes = 0;
        const int end = split.extent() - split.splitter->handleWidth();
        split.splitter->setSizes({end / 2, end - end / 2});

        dragSplitterHandle(split.splitter, end - 2);
        ASSERT_EQ(split.splitter->sizes()[1], 0);
        // The side shuts in each row, as the check before this demands, but the flag is cleared
        // only where the row acts; elsewhere it keeps the true set above.
        EXPECT_EQ(table->*c.flag, !c.acts);
        EXPECT_EQ(pane.refreshes, c.acts ? 1 : 0);
        if (c.acts) {
            EXPECT_EQ(pane.lastSender, split.splitter) << "the split view sends the refresh";
        }
        // A move that leaves the side as the flag says does nothing.
        dragSplitterHandle(split.splitter, end - 1);
        EXPECT_EQ(pane.refreshes, c.acts ? 1 : 0);

        // Opening the side again sets the flag back and refreshes a second time, hence 2. In rows
        // that do not act the flag was never cleared, so it is true here as well.
        dragSplitterHandle(split.splitter, 400);
        EXPECT_TRUE(table->*c.flag);
        EXPECT_EQ(pane.refreshes, c.acts ? 2 : 0);
    }
}

// The summary pane of a real window: its pictures collapse by a drag,
// which turns showSummaryCharts off and refreshes the pane, but not while
// the tutorial runs on the document.
TEST_F(SplitRulesTest, TheSummaryPicturesCollapseByADragExceptDuringTheTutorial)
{
    FakeHost host;
    std::unique_ptr<DSStatDocumentWindow> document = showNewDocumentWindow(&host);
    ASSERT_TRUE(document);
    document->document_window()->resize(1300, 800);
    document->showPane(DSSummaryViewDelegate::paneId, nullptr);
    // The pane has just been shown, and its splitter's width is read below to work out the drag
    // positions, so the layout has to be settled first.
    applyLayouts();
    auto *pane = document->paneOf<DSSummaryViewDelegate>();
    ASSERT_TRUE(pane);
    auto *splitter = pane->outlets().summarySplitter;
    ASSERT_TRUE(splitter);
    ASSERT_TRUE(dynamic_cast<DSSummarySplitViewDelegate *>(splitter->splitDelegate())) << "the pane's own rules";
    DSTable *table = document->active_table();
    // The flag has to be on at the start, or finding it off after the collapse would prove
    // nothing.
    ASSERT_TRUE(table->showSummaryCharts());
    const int end = splitter->width() - splitter->handleWidth();

    // While the host names this document as the tutorial's, the drag stops at the 560 that the
    // preview row of the divider test also keeps for the pictures.
    host.tutorialDocument = document.get();
    dragSplitterHandle(splitter, end - 2);
    EXPECT_EQ(splitter->sizes()[0], end - 560) << "the pictures keep their room";
    EXPECT_TRUE(table->showSummaryCharts());

    // The same drag is repeated with only the tutorial taken away, so the different outcome is due
    // to that alone.
    host.tutorialDocument = nullptr;
    dragSplitterHandle(splitter, end - 2);
    EXPECT_EQ(splitter->sizes()[1], 0);
    EXPECT_FALSE(table->showSummaryCharts());
    EXPECT_TRUE(pane->graphicsPaneCollapsed());
    keepPicture(document->document_window(), QStringLiteral("summary_pictures_collapsed.png"));

    dragSplitterHandle(splitter, 300);
    EXPECT_EQ(splitter->sizes()[0], 300);
    EXPECT_TRUE(table->showSummaryCharts());
    // After the reopening the pane remembers the new width of its pictures, here end - 300, and
    // not the zero they had while shut.
    EXPECT_EQ(pane->lastGraphicsPaneWidth(), splitter->sizes()[1]);
}

// The names of the controls Tab reaches from start, pressed as a user
// does until it comes round.
QStringList tabStops(QWidget *start)
{
    start->setFocus(Qt::TabFocusReason);
    QStringList reached;
    // The limit of 20 presses ends the loop even if the focus runs round a ring that does not
    // contain start.
    for (int press = 0; press < 20; ++press) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget *now = QApplication::focusWidget();
        // Start itself is not listed, so an empty answer means the first Tab led to no other
        // control. The null check also protects the next press and the objectName() call, which
        // both need a widget.
        if (!now || now == start)
            break;
        reached << now->objectName();
    }
    return reached;
}

// A list that takes whatever room its side gives.
QListWidget *field(const char *name, QWidget *parent = nullptr)
{
    auto *made = new QListWidget(parent);
    // The name is what tabStops() reports and what findChild() looks up, so it has to be unique
    // within the window.
    made->setObjectName(QLatin1String(name));
    return made;
}

// Tab reaches no control of a side with no room, however it got there: an
// inner split view's side shut before its window first shows (as the pivot
// list is), the outer side around it shut and opened again, a control made
// inside the shut side afterwards; opened, the side's controls take the
// keyboard again; a side that shuts with the focus inside gives it up.
TEST_F(SplitRulesTest, TabReachesNoControlOfASideWithNoRoom)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    // The outer splitter holds left beside inner, and inner holds top above the list that contains
    // bottom. No delegate is set on either, so what is tested belongs to the splitter class
    // itself.
    auto *outer = new DSSplitter(Qt::Horizontal);
    outer->addWidget(field("left"));
    auto *inner = new DSSplitter(Qt::Vertical);
    inner->addWidget(field("top"));
    auto *list = new QWidget;
    (new QVBoxLayout(list))->addWidget(field("bottom"));
    inner->addWidget(list);
    outer->addWidget(inner);
    layout->addWidget(outer);
    // Set before the window is shown, so the lower side starts with no room and no drag has ever
    // shut it.
    inner->setSizes({1, 0});
    window.resize(800, 600);
    window.show();
    window.activateWindow();
    // Keyboard focus exists only in an active window. Without the wait focusWidget() could be null
    // and the Tab presses would have no target.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    applyLayouts();
    QWidget *left = window.findChild<QWidget *>(QStringLiteral("left"));
    ASSERT_EQ(inner->sizes()[1], 0);
    EXPECT_EQ(tabStops(left), QStringList{QStringLiteral("top")}) << "shut before the window showed";

    const int end = outer->width() - outer->handleWidth();
    dragSplitterHandle(outer, end);
    ASSERT_EQ(outer->sizes()[1], 0);
    EXPECT_EQ(tabStops(left), QStringList{}) << "the outer side shut";
    dragSplitterHandle(outer, end / 2);
    ASSERT_GT(outer->sizes()[1], 0);
    EXPECT_EQ(tabStops(left), QStringList{QStringLiteral("top")}) << "the outer side opened, the inner one still shut";

    // The button is a child of the shut list from its construction on, so the splitter has to keep
    // Tab away from a control that was not there when the side shut.
    auto *later = new QPushButton(QStringLiteral("Later"), list);
    later->setObjectName(QStringLiteral("later"));
    list->layout()->addWidget(later);
    later->show();
    applyLayouts();
    EXPECT_EQ(tabStops(left), QStringList{QStringLiteral("top")}) << "a control made inside the shut side";

    dragSplitterHandle(inner, inner->height() / 2);
    ASSERT_GT(inner->sizes()[1], 0);
    // Both controls come back in the order they were made, including the button that was added
    // while the side was shut.
    EXPECT_EQ(tabStops(left), (QStringList{QStringLiteral("top"), QStringLiteral("bottom"), QStringLiteral("later")}));

    QWidget *bottom = window.findChild<QWidget *>(QStringLiteral("bottom"));
    bottom->setFocus(Qt::MouseFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), bottom);
    // The full height lies beyond the handle's last position, which is the height less the handle,
    // so the lower side shuts with the focus still inside it.
    dragSplitterHandle(inner, inner->height());
    ASSERT_EQ(inner->sizes()[1], 0);
    // Where the focus goes is left open, and it may be nowhere. It only must not stay in the shut
    // side, neither on the control that had it nor on its neighbour.
    EXPECT_NE(QApplication::focusWidget(), bottom) << "typing would go to a control no one sees";
    EXPECT_NE(QApplication::focusWidget(), later);
}

} // namespace
