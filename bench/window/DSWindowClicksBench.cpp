// What a user waits for after each ordinary click on a large table: the
// delimited-text file OSTREL_CLICKS_BENCH_CSV (tests/import/fread_oracle.R's
// numbers, dates, date-times and texts) imported into a new window as the
// window imports it, then one session of clicks, each a benchmark of one
// iteration, in this order:
//
//   summary pane shown (the first statistics of every listed column),
//   a numeric column chosen, a categorical one, each again, a covariate
//   chosen, the filter pane shown, a filter put on the categorical column,
//   one of its categories kept, "All values" again, the pane hidden, the
//   records pane and back, a date column chosen.
//
// Each click is a mouse click (QTest) on the widget a user clicks, then the
// event loop is run until the window has painted and no statistic it asked
// for is still being computed; between events the loop sleeps, as the
// program's does. Time is wall time; CPU is the process's CPU time over the
// click (every thread). Counters: first_paint_ms, the wall
// time until the window first painted after the click; blocked_ms, the
// longest stretch the window's thread spent away from its event loop
// (the click itself or one turn of the loop), so how late a repaint could
// come meanwhile.
//
//   QT_QPA_PLATFORM=offscreen OSTREL_CLICKS_BENCH_CSV=/tmp/mixed-1000000.csv window_clicks_bench
//
// tests/import/fread_oracle.R writes such files (1,000,000 or 10,000,000
// rows); figures are the minimum of a few fresh processes, with the load
// average beside them.

#include "../ds_bench_main.h"
#include "../ds_bench_window.h"
#include "import/DSDataImporterCSV.h"
#include "model/DSColumn.h"
#include "model/DSStatisticsQueue.h"
#include "model/DSTable.h"
#include "ui/DSPopUpButton.h"
#include "ui/filter/DSTableFilterViewDelegate.h"
#include "ui/panes/DSCovariateOutlineDelegate.h"
#include "ui/panes/DSCovariateViewDelegate.h"
#include "ui/panes/DSStatsOutlineDelegate.h"
#include "ui/panes/DSSummaryViewDelegate.h"
#include "ui/window/DSStatDocumentWindow.h"

#include <QAbstractEventDispatcher>
#include <QAbstractItemModel>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>

namespace {

// Counts the paints of the window's widgets.
class PaintWatcher : public QObject
{
public:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
    qint64 paints = 0;
};

// The time the window's thread has slept in its event loop, waiting for
// an event (between the dispatcher's aboutToBlock and awake).
class SleepWatcher
{
public:
    SleepWatcher()
    {
        QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance();
        QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, [this] {
            m_since = m_clock.nsecsElapsed();
        });
        QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, [this] {
            if (m_since >= 0)
                m_slept += m_clock.nsecsElapsed() - std::exchange(m_since, -1);
        });
        m_clock.start();
    }
    qint64 slept() const { return m_slept; }

private:
    QElapsedTimer m_clock;
    qint64 m_since = -1;
    qint64 m_slept = 0;
};

struct Session
{
    Session()
    {
        ds_bench_window_application();
        // As the program runs them: the panes' long statistics off the
        // window's thread.
        DSStatisticsQueue::setAsynchronous(true);
        DSTableFilterViewDelegate::registerFilterClass();
        const char *path = std::getenv("OSTREL_CLICKS_BENCH_CSV");
        if (!path)
            return;
        document = ds_bench_shown_window(1400, 900);
        QApplication::processEvents();
        document->beginImport(std::make_shared<DSDataImporterCSV>(QList<QUrl>{QUrl::fromLocalFile(QString::fromLocal8Bit(path))}), 0);
        document->waitForBackgroundRuns();
        QCoreApplication::sendPostedEvents();
        QApplication::processEvents();
        table = document->active_table();
        QApplication::instance()->installEventFilter(&watcher);
        sleeps = std::make_unique<SleepWatcher>();
    }

    DSColumn *column(const QString &name) const
    {
        if (table)
            for (DSColumn *each : table->sortedColumns())
                if (each->name() == name)
                    return each;
        return nullptr;
    }

    DSSummaryViewDelegate *summary() const
    {
        return document->paneOf<DSSummaryViewDelegate>();
    }

    // Runs the click, then the event loop until the window has painted and
    // nothing it asked for is still computed; the counters of the state.
    void time(benchmark::State &state, const std::function<void()> &click)
    {
        if (!table) {
            state.SkipWithError("set OSTREL_CLICKS_BENCH_CSV to a delimited-text file");
            return;
        }
        QElapsedTimer clock;
        double firstPaint = -1, blocked = 0;
        for (auto _ : state) {
            clock.start();
            const qint64 paints = watcher.paints;
            // The benchmark's own look-ups are the window's thread's work
            // too: no job runs beside them.
            DSStatisticsQueue::hold();
            click();
            DSStatisticsQueue::release();
            blocked = double(clock.nsecsElapsed()) / 1e6;
            // The loop sleeps until an event comes, as the program's does:
            // a job's completion or a paint wakes it, the timer at the
            // latest. A turn's time less its sleep is time away from the
            // loop.
            QTimer wake;
            wake.start(5);
            for (;;) {
                const qint64 before = clock.nsecsElapsed(), sleptBefore = sleeps->slept();
                QApplication::processEvents(QEventLoop::WaitForMoreEvents);
                const qint64 after = clock.nsecsElapsed();
                blocked = std::max(blocked, double(after - before - (sleeps->slept() - sleptBefore)) / 1e6);
                if (watcher.paints > paints && firstPaint < 0)
                    firstPaint = double(after) / 1e6;
                if (firstPaint >= 0 && !DSStatisticsQueue::pending())
                    break;
                if (after > qint64(120) * 1000000000)
                    break;
            }
            wake.stop();
            // What arrived last is painted.
            QApplication::processEvents(QEventLoop::AllEvents);
        }
        state.counters["first_paint_ms"] = firstPaint;
        state.counters["blocked_ms"] = blocked;
    }

    // A mouse click in the middle of the cell.
    static void clickCell(QAbstractItemView *view, const QModelIndex &cell)
    {
        view->scrollTo(cell);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(cell).center());
    }

    // A click on the name of the column in the statistics outline.
    void chooseColumn(const QString &name)
    {
        DSStatsOutlineDelegate *outline = summary()->stats_outline_delegate();
        const QModelIndex row = outline->itemOfColumn(column(name));
        clickCell(summary()->stats_table(), row.siblingAtColumn(outline->sectionOfIdentifier(QStringLiteral("name"))));
    }

    void chooseCovariate(const QString &name)
    {
        DSCovariateViewDelegate *pane = summary()->covariate_delegate();
        DSCovariateOutlineDelegate *outline = pane->outline_delegate();
        const QModelIndex row = outline->itemOfColumn(column(name));
        clickCell(pane->covariates_table(), row.siblingAtColumn(outline->sectionOfIdentifier(QStringLiteral("name"))));
    }

    // A click on the toolbar's button of the action whose name begins so.
    void clickToolbar(const QString &base)
    {
        QToolBar *toolbar = document->installedToolbar();
        for (QAction *action : toolbar->actions())
            if (action->objectName().startsWith(base))
                if (QWidget *button = toolbar->widgetForAction(action)) {
                    QTest::mouseClick(button, Qt::LeftButton);
                    return;
                }
    }

    DSTableFilterViewDelegate *firstSlot() const
    {
        return dynamic_cast<DSTableFilterViewDelegate *>(document->filterDelegateAtIndex(0));
    }

    // The column chosen in the first slot's pop-up, as a user picks it: the
    // list, filled when the user opens it, is filled first.
    void chooseFilterColumn(const QString &name)
    {
        QComboBox *popup = firstSlot()->filter_button();
        if (auto *button = qobject_cast<DSPopUpButton *>(popup))
            button->menuNeedsUpdate();
        const int item = popup->findText(name);
        if (item < 0)
            qFatal("the filter pop-up lists no column %s", qPrintable(name));
        popup->setCurrentIndex(item);
        Q_EMIT popup->activated(item);
    }

    // A click on the first slot's row whose text begins so.
    void clickFilterRow(const QString &prefix)
    {
        QTableView *view = firstSlot()->tableNamed(QStringLiteral("filter"));
        for (int row = 0; row < view->model()->rowCount(); ++row)
            if (view->model()->index(row, 0).data().toString().startsWith(prefix)) {
                clickCell(view, view->model()->index(row, 0));
                return;
            }
        // Nothing to click: the click would never paint.
        qFatal("no filter row begins with %s", qPrintable(prefix));
    }

    PaintWatcher watcher;
    std::unique_ptr<SleepWatcher> sleeps;
    std::unique_ptr<DSStatDocumentWindow> document;
    DSTable *table = nullptr;
};

Session &session()
{
    static Session s;
    return s;
}

#define DS_CLICK(NAME, ...)                                                                                            \
    void NAME(benchmark::State &state)                                                                                 \
    {                                                                                                                  \
        Session &s = session();                                                                                        \
        s.time(state, [&s] { __VA_ARGS__; });                                                                          \
    }                                                                                                                  \
    BENCHMARK(NAME)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime()->MeasureProcessCPUTime()

DS_CLICK(BM_01_ShowSummaryPane, s.clickToolbar(QStringLiteral("summary")));
DS_CLICK(BM_02_ChooseNumericColumn, s.chooseColumn(QStringLiteral("x")));
DS_CLICK(BM_03_ChooseCategoricalColumn, s.chooseColumn(QStringLiteral("name")));
DS_CLICK(BM_04_ChooseNumericColumnAgain, s.chooseColumn(QStringLiteral("x")));
DS_CLICK(BM_05_ChooseCategoricalColumnAgain, s.chooseColumn(QStringLiteral("name")));
DS_CLICK(BM_06_ChooseNumericColumnThirdTime, s.chooseColumn(QStringLiteral("x")));
DS_CLICK(BM_07_ChooseCovariate, s.chooseCovariate(QStringLiteral("price")));
DS_CLICK(BM_08_ChooseOtherCovariate, s.chooseCovariate(QStringLiteral("count")));
DS_CLICK(BM_09_ShowFilterPane, s.clickToolbar(QStringLiteral("filters")));
DS_CLICK(BM_10_FilterOnColumn, s.chooseFilterColumn(QStringLiteral("name")));
DS_CLICK(BM_11_KeepOneCategory, s.clickFilterRow(QStringLiteral("alpha")));
DS_CLICK(BM_12_KeepAnotherCategory, s.clickFilterRow(QStringLiteral("beta")));
DS_CLICK(BM_13_AllValuesAgain, s.clickFilterRow(QStringLiteral("All values")));
DS_CLICK(BM_14_HideFilterPane, s.clickToolbar(QStringLiteral("filters")));
DS_CLICK(BM_15_ShowRecordsPane, s.clickToolbar(QStringLiteral("raw_data")));
DS_CLICK(BM_16_ShowSummaryPaneAgain, s.clickToolbar(QStringLiteral("summary")));
DS_CLICK(BM_17_ChooseDateColumn, s.chooseColumn(QStringLiteral("day")));
DS_CLICK(BM_18_ChooseNumericColumnAgain, s.chooseColumn(QStringLiteral("x")));

} // namespace

int main(int argc, char **argv)
{
    return ds_bench_main(argc, argv);
}
