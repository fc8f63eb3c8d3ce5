#include "window_test_support.h"

#include "filter/DSTableFilterSet.h"
#include "model/DSDataRoot.h"
#include "model/DSDataTable.h"
#include "model/DSNumericDataColumn.h"
#include "model/DSStatisticsQueue.h"
#include "pivot/DSPivot.h"
#include "platform/store/DSManagedObjectContext.h"
#include "regression/DSRegressionModel.h"
#include "ui/panes/DSModelViewDelegate.h"
#include "ui/panes/DSPredictorViewDelegate.h"
#include "ui/panes/DSRecordsViewDelegate.h"
#include "ui/pictures/DSStatDocumentSubview.h"
#include "ui/document/DSStatDocumentViewDelegate.h"
#include "ui/window/DSStatDocumentWindow.h"
#include "ui/window/ds_change_ladder.h"

#include <QAbstractItemView>
#include <QAction>
#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <QSplitter>
#include <QTest>
#include <QThread>
#include <QToolBar>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <atomic>
#include <chrono>
#include <functional>
#include <semaphore>

namespace {

// A document with its window: "New Table" (active) and "Other", each with
// one numeric column, every change so far processed and not undoable.
class WindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ensureWindowTestApplication();
        document = std::make_unique<DSStatDocumentWindow>(&host);
        ASSERT_TRUE(document->initWithType(DSStatDocument::nativeType));
        context = document->managedObjectContext();
        context->undoManager()->disableUndoRegistration();
        active = document->active_table();
        other = newTable(QStringLiteral("Other"));
        addColumn(active, QStringLiteral("x"));
        addColumn(other, QStringLiteral("y"));
        context->processPendingChanges();
        context->undoManager()->enableUndoRegistration();
        ASSERT_TRUE(document->makeWindowControllers());
        ASSERT_EQ(document->active_table(), active);
        host.actions = 0;
    }

    DSTable *newTable(const QString &name) { return addTestTable(*document, name); }
    DSColumn *addColumn(DSTable *table, const QString &name) { return addTestColumn(table, name); }
    DSRegressionModel *addModel(DSTable *table) { return addTestModel(table); }

    QAction *toolbarItem(const QString &identifier) const
    {
        return document->document_window()->findChild<QAction *>(identifier);
    }

    FakeHost host;
    std::unique_ptr<DSStatDocumentWindow> document;
    DSManagedObjectContext *context = nullptr;
    DSTable *active = nullptr;
    DSTable *other = nullptr;
};

struct ViewState
{
    quint64 flags;
    bool show_filters, show_pivots, show_results;
    bool operator==(const ViewState &) const = default;
};

ViewState viewState(const DSTable *table)
{
    return {table->viewFlags(), table->show_filters, table->show_pivots, table->show_results};
}

TEST_F(WindowTest, TheChangeLadderDecidesThePaneOfEachChange)
{
    DSColumn *x = active->columns().first();
    DSManagedObject *filterPartition = context->insertNewObject(QStringLiteral("DSNumericPartition"));
    x->setObject(filterPartition, QStringLiteral("filter_partition"));
    filterPartition->setObject(x, QStringLiteral("column"));
    DSManagedObject *covariatePartition = context->insertNewObject(QStringLiteral("DSNumericPartition"));
    x->setObject(covariatePartition, QStringLiteral("covariate_partition"));
    covariatePartition->setObject(x, QStringLiteral("column"));
    DSManagedObject *pivotPartition = context->insertNewObject(QStringLiteral("DSNumericPartition"));
    x->setObject(pivotPartition, QStringLiteral("pivot_partition"));
    pivotPartition->setObject(x, QStringLiteral("column"));
    context->processPendingChanges();

    const ViewState base{0x10101, false, false, false};
    struct Case
    {
        const char *what;
        std::function<void()> change;
        int rule;
        ViewState expected;
        quint64 start = 0x10101;
    };
    const std::vector<Case> cases{
        {"columns into another table and the active one: rule 1 wins",
         [&] {
             addColumn(other, QStringLiteral("y2"));
             addColumn(active, QStringLiteral("x2"));
         },
         1, base},
        {"a column into the active table shows the data side",
         [&] { addColumn(active, QStringLiteral("x3")); }, 3, {0x10101, false, false, false}, 0x10102},
        {"deleting the active table's pivot: pivot pane and its list",
         [&] { context->deleteObject(active->pivotAtIndex(0)); }, 4, {0x10401, false, true, false}},
        {"a filter into the active table's filter set",
         [&] {
             DSManagedObject *filter = context->insertNewObject(QStringLiteral("DSTableFilter"));
             filter->setObject(active->filterSetAtIndex(0), QStringLiteral("owner"));
         },
         6, {0x10101, true, false, false}},
        {"a filter into another table's filter set",
         [&] {
             DSManagedObject *filter = context->insertNewObject(QStringLiteral("DSTableFilter"));
             filter->setObject(other->filterSetAtIndex(0), QStringLiteral("owner"));
         },
         1, base},
        {"a model of the active table", [&] { addModel(active); }, 7, base},
        {"updating a filter partition changes nothing",
         [&] { filterPartition->setValue(qlonglong(3), QStringLiteral("quantile_count")); }, 14, base},
        {"updating a covariate partition shows the summary",
         [&] { covariatePartition->setValue(qlonglong(3), QStringLiteral("quantile_count")); }, 15,
         {0x10201, false, false, false}},
        {"updating a pivot partition shows the pivot pane",
         [&] { pivotPartition->setValue(qlonglong(3), QStringLiteral("quantile_count")); }, 16,
         {0x10401, false, false, false}},
        {"renaming the active table", [&] { active->setName(QStringLiteral("Renamed")); }, 12, base},
        {"a column renamed is nothing the ladder names", [&] { x->setName(QStringLiteral("x!")); }, 17, base},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        active->setViewFlags(c.start);
        active->show_filters = active->show_pivots = active->show_results = false;
        QList<DSObjectsDidChange> notes;
        const auto spy = QObject::connect(context, &DSManagedObjectContext::objectsDidChange,
                                          [&](const DSObjectsDidChange &n) { notes.append(n); });
        const int actionsBefore = host.actions;
        c.change();
        context->processPendingChanges();
        QObject::disconnect(spy);
        ASSERT_EQ(notes.size(), 1);
        EXPECT_EQ(ds_change_ladder(notes[0], active).rule, c.rule);
        EXPECT_TRUE(viewState(active) == c.expected)
            << std::hex << "flags 0x" << active->viewFlags() << " filters " << active->show_filters << " pivots "
            << active->show_pivots;
        EXPECT_EQ(host.actions, actionsBefore + 1) << "one user action per notification";
    }
}

TEST_F(WindowTest, UndoingTheOnlyModelFallsBackToTheDataSide)
{
    DSRegressionModel *otherModel = addModel(other);
    context->processPendingChanges();
    otherModel->setNeeds_regression(false);
    otherModel->setNeeds_panels_rebuilt(false);

    context->undoManager()->beginUndoGrouping();
    DSRegressionModel *model = addModel(active);
    context->undoManager()->endUndoGrouping();
    document->showPane(DSModelViewDelegate::paneId, nullptr);
    ASSERT_EQ(active->active_model(), model) << "the model side picks the first model";
    ASSERT_TRUE(active->showModel());
    EXPECT_TRUE(document->outlet(QStringLiteral("model_pane"))->isVisibleTo(document->document_window()));

    QSignalSpy refreshes(document.get(), &DSStatDocumentWindow::refreshed);
    document->undo();
    EXPECT_TRUE(model->isFault());
    EXPECT_EQ(active->active_model(), nullptr);
    EXPECT_TRUE(otherModel->needs_regression());
    EXPECT_TRUE(otherModel->needs_panels_rebuilt());
    EXPECT_TRUE(active->showTable()) << "no model left: the data side";
    EXPECT_EQ(active->viewFlags(), 0x10101u);
    EXPECT_GE(refreshes.size(), 1);
    EXPECT_FALSE(document->is_updating());
    EXPECT_FALSE(document->outlet(QStringLiteral("model_pane"))->isVisibleTo(document->document_window()));
    EXPECT_TRUE(document->outlet(QStringLiteral("records_view"))->isVisibleTo(document->document_window()));
}

// A pane that calls back into the document from its own refresh.
class ReentrantPane : public DSStatDocumentViewDelegate
{
public:
    void refreshView(QObject *) override
    {
        ++refreshes;
        document()->refreshView(this);
    }
    int refreshes = 0;
};

TEST_F(WindowTest, RefreshesAreGuardedAndFlagChangesCoalesce)
{
    ReentrantPane pane;
    pane.setDocument(document.get());
    document->setPane(DSRecordsViewDelegate::paneId, &pane);
    QSignalSpy refreshes(document.get(), &DSStatDocumentWindow::refreshed);
    document->refreshView(nullptr);
    EXPECT_EQ(pane.refreshes, 1);
    EXPECT_EQ(refreshes.size(), 1);
    EXPECT_FALSE(document->is_refreshing());

    // Five changes that each switch a flag, processed in one event: the
    // notifications queue one refresh, run when the event loop turns.
    refreshes.clear();
    pane.refreshes = 0;
    for (int i = 0; i < 5; ++i) {
        active->setViewFlags(0x10102);
        addColumn(active, QStringLiteral("c%1").arg(i));
        context->processPendingChanges();
    }
    EXPECT_EQ(refreshes.size(), 0) << "the notification never refreshes by itself";
    EXPECT_EQ(host.actions, 5);
    QCoreApplication::processEvents();
    EXPECT_EQ(refreshes.size(), 1);
    EXPECT_EQ(pane.refreshes, 1);
    document->setPane(DSRecordsViewDelegate::paneId, nullptr);
}

TEST_F(WindowTest, ToolbarsFollowTheTableAndItsPane)
{
    ASSERT_EQ(document->toolbars().size(), 3);
    document->document_window()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(document->document_window()));
    QToolBar *noModel = document->toolbars()[1];
    EXPECT_EQ(document->installedToolbar(), noModel);
    EXPECT_TRUE(toolbarItem(QStringLiteral("raw_data2"))->isChecked()) << "a new table shows its records";
    EXPECT_FALSE(toolbarItem(QStringLiteral("model2"))->isEnabled()) << "no model to show";
    EXPECT_TRUE(toolbarItem(QStringLiteral("pivot2"))->isEnabled());

    // The user picks the summary in the toolbar.
    QSignalSpy summaryTriggered(toolbarItem(QStringLiteral("summary2")), &QAction::triggered);
    toolbarItem(QStringLiteral("summary2"))->trigger();
    EXPECT_EQ(summaryTriggered.size(), 1);
    EXPECT_TRUE(active->showSummary());
    EXPECT_TRUE(toolbarItem(QStringLiteral("summary2"))->isChecked());
    EXPECT_FALSE(toolbarItem(QStringLiteral("raw_data2"))->isChecked());

    addModel(active);
    context->processPendingChanges();
    document->refreshView(nullptr);
    EXPECT_EQ(document->installedToolbar(), document->toolbars()[0]);
    EXPECT_TRUE(toolbarItem(QStringLiteral("summary1"))->isChecked());

    document->showPane(DSPredictorViewDelegate::paneId, nullptr);
    EXPECT_EQ(document->installedToolbar(), document->toolbars()[2]);
    EXPECT_TRUE(toolbarItem(QStringLiteral("predict3"))->isChecked());
    // Showing or hiding instruments does nothing at all: no toolbar offers
    // it, though an item of that name would be validated as one.
    EXPECT_EQ(toolbarItem(QStringLiteral("instruments3")), nullptr);
    QAction instruments;
    instruments.setObjectName(QStringLiteral("instruments3"));
    EXPECT_TRUE(document->validateToolbarItem(&instruments));
    EXPECT_TRUE(document->outlet(QStringLiteral("predictor_view"))->isVisibleTo(document->document_window()));
    EXPECT_FALSE(document->outlet(QStringLiteral("model_splitter"))->isVisibleTo(document->document_window()))
        << "the Predict view takes the place of the model's outlines";
    keepPicture(document->document_window(), QStringLiteral("document_window_predict.png"));

    document->showPane(DSRecordsViewDelegate::paneId, nullptr);
    EXPECT_EQ(active->viewFlags(), 0x20101u) << "the model side keeps the predict view";
    EXPECT_TRUE(toolbarItem(QStringLiteral("raw_data1"))->isChecked());
    EXPECT_FALSE(document->validateToolbarItem(&instruments)) << "only on the model side";

    // No table at all: the no-model toolbar, nothing selected, table items off.
    document->setActive_table(nullptr);
    document->refreshView(nullptr);
    EXPECT_EQ(document->installedToolbar(), noModel);
    for (const char *id : {"raw_data2", "summary2", "pivot2", "filters2"})
        EXPECT_FALSE(toolbarItem(QString::fromLatin1(id))->isEnabled()) << id;
    EXPECT_FALSE(toolbarItem(QStringLiteral("summary2"))->isChecked());
    EXPECT_TRUE(document->outlets().importDataMessage->isVisibleTo(document->document_window()));
    EXPECT_FALSE(document->outlet(QStringLiteral("stat_view"))->isVisibleTo(document->document_window()));
    keepPicture(document->document_window(), QStringLiteral("document_window_no_table.png"));
    document->document_window()->hide();
}

namespace {

// A layout that counts the times it lays its widget out.
class CountingLayout : public QVBoxLayout
{
public:
    using QVBoxLayout::QVBoxLayout;
    void setGeometry(const QRect &rect) override
    {
        ++laidOut;
        QVBoxLayout::setGeometry(rect);
    }
    int laidOut = 0;
};

} // namespace

// While a statistic is computed off the window's thread, the window
// repaints what it shows already: its panes, splitters and sidebar paint
// beside the job instead of waiting for it to end, and a layout waits for
// the job without holding the window's paints.
TEST_F(WindowTest, TheWindowRepaintsWhileAStatisticIsComputed)
{
    document->document_window()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(document->document_window()));
    clickToolbarItem(document.get(), QStringLiteral("summary"));
    ASSERT_TRUE(active->showSummary());

    // A job that computes until the test lets it end (or 30 s pass). The
    // guard below lets it end and waits for it before these go.
    std::binary_semaphore started(0), finish(0);
    std::atomic<bool> ended = false;
    QObject receiver;
    // As the application draws the pictures of a large table: off the
    // window's thread (a small table's pictures compute as they paint).
    const qint64 rowsDrawnAtOnce = DSStatDocumentSubview::rowsDrawnAtOnce();
    DSStatDocumentSubview::setRowsDrawnAtOnce(0);
    DSStatisticsQueue::setAsynchronous(true);
    const std::shared_ptr<void> synchronousAgain(nullptr, [&finish, rowsDrawnAtOnce](void *) {
        finish.release();
        DSStatisticsQueue::waitForIdle();
        DSStatisticsQueue::setAsynchronous(false);
        DSStatDocumentSubview::setRowsDrawnAtOnce(rowsDrawnAtOnce);
    });
    // A widget laid out by a layout of its own, and an animation that will
    // move it, made before the job: making them sends their events at once.
    QWidget holder;
    auto *layout = new CountingLayout(&holder);
    layout->addWidget(new QLabel(QStringLiteral("Sizes"), &holder));
    holder.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&holder));
    QPointer<QVariantAnimation> moving = new QVariantAnimation(&holder);
    moving->setStartValue(0.0);
    moving->setEndValue(1.0);
    moving->setDuration(1);
    // The pictures drawn as they are now, the toolbar's change settled.
    DSStatisticsQueue::waitForIdle();
    QTest::qWait(500);
    DSStatisticsQueue::submit(&receiver, [&] {
        started.release();
        (void)finish.try_acquire_for(std::chrono::seconds(30));
        ended = true;
        return DSStatisticsQueue::Completion();
    });
    ASSERT_TRUE(started.try_acquire_for(std::chrono::seconds(30)));

    document->document_window()->repaint();
    EXPECT_FALSE(ended) << "a paint waited for the statistic";

    // Qt's animations move on meanwhile (a busy bar's).
    QVariantAnimation animation;
    animation.setStartValue(0.0);
    animation.setEndValue(1.0);
    animation.setDuration(60000);
    animation.start();
    EXPECT_TRUE(QTest::qWaitFor([&] { return animation.currentTime() > 0 || ended; }, 10000));
    EXPECT_FALSE(ended) << "an animation's step waited for the statistic";

    // The statistics outline lays its rows out again, as its model's reset
    // makes it: the layout reads what its paint reads.
    auto *outline = document->document_window()->findChild<QAbstractItemView *>(QStringLiteral("stats_table"));
    ASSERT_NE(outline, nullptr);
    outline->reset();
    QTest::qWait(50);
    EXPECT_FALSE(ended) << "the outline's layout waited for the statistic";

    // A layout asked meanwhile waits for the job, not in the window's way.
    const int laidOut = layout->laidOut;
    layout->invalidate();
    QTest::qWait(50);
    EXPECT_FALSE(ended) << "a layout held the window until the statistic ended";
    EXPECT_EQ(layout->laidOut, laidOut) << "a layout ran beside the statistic";

    // An ended animation leaves the widget it moved meanwhile.
    moving->start(QAbstractAnimation::DeleteWhenStopped);
    EXPECT_TRUE(QTest::qWaitFor([&] { return moving.isNull() || ended; }, 10000));
    EXPECT_FALSE(ended) << "an ended animation's leaving waited for the statistic";

    // A call of the window's that may read what the job reads (a view's
    // sizes) runs once the job has ended, ahead of the jobs that wait.
    std::atomic<bool> nextBegan = false;
    bool calledAfterTheJob = false, calledBeforeTheNext = false;
    DSStatisticsQueue::submit(&receiver, [&] {
        nextBegan = true;
        return DSStatisticsQueue::Completion();
    });
    DSStatisticsQueue::callWhenFree(&receiver, [&] {
        calledAfterTheJob = ended;
        calledBeforeTheNext = !nextBegan;
    });
    QTest::qWait(50);
    EXPECT_FALSE(ended) << "a call held the window until the statistic ended";

    // Once the statistic has ended, the layout that waited is done.
    finish.release();
    DSStatisticsQueue::waitForIdle();
    EXPECT_GT(layout->laidOut, laidOut);
    EXPECT_TRUE(calledAfterTheJob);
    EXPECT_TRUE(calledBeforeTheNext);
}

// What a statistic's arrival posts (the layouts and repaints of what it
// stored) is handled before the next statistic begins: begun at once, the
// next would hold those events until it ended.
TEST_F(WindowTest, WhatAStatisticsArrivalPostsRunsBeforeTheNextStatisticBegins)
{
    constexpr int posted = 40;
    std::atomic<int> handled = 0, handledWhenTheSecondBegan = -1;
    QObject receiver;
    DSStatisticsQueue::setAsynchronous(true);
    const std::shared_ptr<void> synchronousAgain(nullptr, [](void *) {
        DSStatisticsQueue::waitForIdle();
        DSStatisticsQueue::setAsynchronous(false);
    });
    DSStatisticsQueue::submit(&receiver, [&] {
        return DSStatisticsQueue::Completion([&] {
            for (int i = 0; i < posted; ++i)
                QMetaObject::invokeMethod(
                    &receiver,
                    [&] {
                        QThread::msleep(1);
                        ++handled;
                    },
                    Qt::QueuedConnection);
        });
    });
    DSStatisticsQueue::submit(&receiver, [&] {
        handledWhenTheSecondBegan = handled.load();
        return DSStatisticsQueue::Completion();
    });
    DSStatisticsQueue::waitForIdle();
    EXPECT_EQ(handledWhenTheSecondBegan, posted);
}

TEST_F(WindowTest, TheFilterPaneReopensAtItsLastHeight)
{
    QMainWindow *window = document->document_window();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    QSplitter *splitter = document->outlets().filtersSplitter;
    EXPECT_EQ(splitter->sizes().value(0), 0) << "collapsed after set-up";
    EXPECT_EQ(document->lastFiltersPaneHeight(), 180);

    // Refreshes with the pane hidden must not forget the height.
    document->refreshView(nullptr);
    toolbarItem(QStringLiteral("filters2"))->trigger();
    EXPECT_EQ(splitter->sizes().value(0), 180);
    EXPECT_EQ(active->active_filter_set(), active->filterSetAtIndex(0));

    const int total = splitter->sizes().value(0) + splitter->sizes().value(1);
    splitter->setSizes({120, total - 120});
    document->hideFiltersPane();
    EXPECT_EQ(splitter->sizes().value(0), 0);
    EXPECT_EQ(document->lastFiltersPaneHeight(), 120);
    document->showFiltersPane();
    EXPECT_EQ(splitter->sizes().value(0), 120);

    active->show_filters = true;
    addColumn(active, QStringLiteral("z"));
    context->processPendingChanges();
    document->refreshView(nullptr);
    QCoreApplication::processEvents();
    keepPicture(window, QStringLiteral("document_window.png"));
    window->hide();
}

TEST_F(WindowTest, SwitchingTablesUnloadsThePreviousModel)
{
    // The hook in the setters stands for the key-path observer: switching
    // tables, or models, reaches the window with the model shown before.
    DSRegressionModel *model = addModel(active);
    context->processPendingChanges();
    std::vector<DSRegressionModel *> seen;
    document->data_root()->setActiveModelObserver([&](DSRegressionModel *previous) { seen.push_back(previous); });
    active->setActive_model(model);
    document->setActive_table(other);
    active->setActive_model(nullptr);  // not the shown table: no call
    EXPECT_EQ(seen, (std::vector<DSRegressionModel *>{nullptr, model}));
}

} // namespace
