// What a user waits for in the filter pane of a 1,000,000-record table: a
// click in a slot's table, from the click to the new row mask, the slots
// recounted under it and the pane and the records grid drawn again. The
// table is the one of tests/filter/DSFilterPaneMillion_test.cpp: a visit
// date (the year 2012 kept in slot 1), a region treated as categories
// (slot 2, where the clicks alternate between regions 3 and 5) and a
// measure.
//
// Run offscreen: QT_QPA_PLATFORM=offscreen build/test/bench/filter/filter_pane_bench
// Prints the load average: the machine is shared.

#include "../ds_bench_main.h"
#include "../ds_bench_window.h"
#include "../../tests/filter/filter_pane_table.h"
#include "ui/filter/DSTableFilterViewDelegate.h"
#include "model/DSDataTable.h"
#include "model/DSNumericDataColumn.h"
#include "model/DSTimeDataColumn.h"
#include "platform/calendar/ds_gmt_calendar.h"
#include "platform/store/DSManagedObjectContext.h"
#include "ui/panes/DSRecordsViewDelegate.h"
#include "ui/window/DSStatDocumentWindow.h"

#include <QApplication>
#include <QComboBox>
#include <QTableView>
#include <QTest>
#include <QToolBar>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

int rowStarting(QTableView *view, const QString &prefix)
{
    for (int row = 0; row < view->model()->rowCount(); ++row)
        if (view->model()->index(row, 0).data().toString().startsWith(prefix))
            return row;
    return -1;
}

struct Fixture
{
    Fixture()
    {
        ds_bench_window_application();
        DSTableFilterViewDelegate::registerFilterClass();
        document = ds_bench_shown_window(1200, 800);
        DSManagedObjectContext *context = document->managedObjectContext();
        auto *table = ds_object_cast<DSDataTable>(document->active_table());
        ds_fill_filter_pane_table(context, table);
        document->refreshFiltersWithButtons(nullptr);
        document->showPane(DSRecordsViewDelegate::paneId, nullptr);
        for (QAction *action : document->installedToolbar()->actions())
            if (action->objectName().startsWith(QLatin1String("filters")))
                action->trigger();
        QApplication::processEvents();
        dates = dynamic_cast<DSTableFilterViewDelegate *>(document->filterDelegateAtIndex(0));
        regions = dynamic_cast<DSTableFilterViewDelegate *>(document->filterDelegateAtIndex(1));
        choose(dates, QStringLiteral("visit"));
        choose(regions, QStringLiteral("region"));
        QTableView *years = dates->tableNamed(QStringLiteral("year"));
        click(years, rowStarting(years, QStringLiteral("2012")));
        codes = regions->tableNamed(QStringLiteral("filter"));
    }

    static void choose(DSTableFilterViewDelegate *slot, const QString &name)
    {
        QComboBox *popup = slot->filter_button();
        const int item = popup->findText(name);
        popup->setCurrentIndex(item);
        Q_EMIT popup->activated(item);
        QApplication::processEvents();
    }

    // A click on the row, the events it posts handled, and the window
    // (pane and grid) painted.
    void click(QTableView *view, int row)
    {
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(row, 0)).center());
        QApplication::processEvents();
        document->document_window()->repaint();
    }

    std::unique_ptr<DSStatDocumentWindow> document;
    DSTableFilterViewDelegate *dates = nullptr, *regions = nullptr;
    QTableView *codes = nullptr;
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

void BM_ClickInSlotToRedrawnWindow(benchmark::State &state)
{
    Fixture &f = fixture();
    const int rows[] = {rowStarting(f.codes, QStringLiteral("3 (")), rowStarting(f.codes, QStringLiteral("5 ("))};
    int i = 0;
    for (auto _ : state)
        f.click(f.codes, rows[i++ % 2]);
}
BENCHMARK(BM_ClickInSlotToRedrawnWindow)->Unit(benchmark::kMillisecond)->Iterations(15)->Repetitions(9)->ReportAggregatesOnly(false);

} // namespace

int main(int argc, char **argv)
{
    return ds_bench_main(argc, argv);
}
