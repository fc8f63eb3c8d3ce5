// A million records filtered from the real window, offscreen: the user
// opens the filter pane, puts the visit date in one slot and the region in
// another, picks the year 2012 and regions 3 and 5 with the mouse, and sees
// R's count (fixtures/make_filter_pane.R, the same formulas) in the records
// grid and R's mean and standard deviation in the summary pane.

#include "filter_window_support.h"
#include "filter_pane_table.h"

#include "filter/DSTableFilter.h"
#include "filter/DSTableFilterSet.h"
#include "ui/filter/DSTableFilterViewDelegate.h"
#include "model/DSDataTable.h"
#include "model/DSNumericDataColumn.h"
#include "model/DSTableRowMasks.h"
#include "model/DSTimeDataColumn.h"
#include "model/ds_row_mask.h"
#include "platform/calendar/ds_gmt_calendar.h"
#include "platform/store/DSManagedObjectContext.h"
#include "ui/panes/DSRecordsTableDelegate.h"
#include "ui/panes/DSRecordsViewDelegate.h"
#include "ui/panes/DSStatsOutlineDelegate.h"
#include "ui/panes/DSSummaryViewDelegate.h"
#include "ui/window/DSStatDocumentWindow.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLocale>
#include <QTableView>
#include <QTest>
#include <QToolBar>
#include <QTreeView>

#include <bit>
#include <cmath>

namespace filter_pane_million_test {

KeptRowsOracle rOracle()
{
    return readKeptRowsOracle(QStringLiteral(OSTREL_TEST_SOURCE_DIR "/fixtures/filter_pane.csv"));
}

void clickRow(QTableView *view, int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    view->scrollTo(view->model()->index(row, 0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, modifiers,
                      view->visualRect(view->model()->index(row, 0)).center());
    QApplication::processEvents();
}

// The row whose text starts with the prefix, or -1.
int rowStarting(QTableView *view, const QString &prefix)
{
    for (int row = 0; row < view->model()->rowCount(); ++row)
        if (view->model()->index(row, 0).data().toString().startsWith(prefix))
            return row;
    return -1;
}

using FilterPaneMillion = FilterWindowTest;

TEST_F(FilterPaneMillion, YearAndTwoRegionsGiveRsCountAndStatistics)
{
    const KeptRowsOracle oracle = rOracle();
    if (oracle.count < 0)
        GTEST_SKIP() << "fixtures/filter_pane.csv missing: run make_filter_pane.R";
    ds_fill_filter_pane_table(context, table);
    auto *x = ds_object_cast<DSNumericDataColumn>(table->columnAtIndex(2));
    ASSERT_TRUE(x);
    document->refreshFiltersWithButtons(nullptr);
    document->showPane(DSRecordsViewDelegate::paneId, nullptr);
    pressToolbarItem(QStringLiteral("filters"));
    ASSERT_TRUE(table->show_filters);

    auto *dates = dynamic_cast<DSTableFilterViewDelegate *>(document->filterDelegateAtIndex(0));
    auto *regions = dynamic_cast<DSTableFilterViewDelegate *>(document->filterDelegateAtIndex(1));
    ASSERT_TRUE(dates && regions);
    for (auto [slot, name] : {std::pair{dates, QStringLiteral("visit")}, std::pair{regions, QStringLiteral("region")}})
        ASSERT_NO_FATAL_FAILURE(chooseWithTheMouse(slot->filter_button(), name));
    QTableView *years = dates->tableNamed(QStringLiteral("year"));
    const int year2012 = rowStarting(years, QStringLiteral("2012"));
    ASSERT_GT(year2012, 0);
    clickRow(years, year2012);
    QTableView *codes = regions->tableNamed(QStringLiteral("filter"));
    const int three = rowStarting(codes, QStringLiteral("3 (")), five = rowStarting(codes, QStringLiteral("5 ("));
    ASSERT_GT(three, 0);
    ASSERT_GT(five, 0);
    clickRow(codes, three);
    clickRow(codes, five, Qt::ControlModifier);

    const DSRowMaskRef mask = document->getMask();
    ASSERT_TRUE(mask);
    int64_t kept = 0;
    for (int64_t b = 0; b < ds_mask_length(mask); ++b)
        kept += std::popcount(ds_mask_data(mask)[b]);
    EXPECT_EQ(kept, oracle.count);
    EXPECT_EQ(document->activeConditionString(), QStringLiteral("visit = 2012 and region \u2208 {3, 5}"));

    auto *records = document->paneOf<DSRecordsViewDelegate>();
    ASSERT_TRUE(records);
    EXPECT_EQ(records->records_table_delegate()->rowCount(), oracle.count) << "the grid shows exactly those records";
    keepPicture(document->document_window(), QStringLiteral("filter_pane_million_records.png"));

    pressToolbarItem(QStringLiteral("summary"));
    auto *summary = document->paneOf<DSSummaryViewDelegate>();
    ASSERT_TRUE(summary);
    table->setPrimitiveValue(qlonglong(1 | 8 | 16 | 32), QStringLiteral("summary_table_column_mask"));
    document->refreshView(nullptr);
    QApplication::processEvents();
    DSStatsOutlineDelegate *outline = summary->stats_outline_delegate();
    const QModelIndex item = outline->itemOfColumn(x);
    const auto number = [&](const char *identifier) {
        // A statistic is computed when its cell is painted.
        const QModelIndex cell = item.siblingAtColumn(outline->sectionOfIdentifier(QLatin1String(identifier)));
        summary->stats_table()->scrollTo(cell);
        summary->stats_table()->grab();
        const QString text = outline->data(item.siblingAtColumn(outline->sectionOfIdentifier(QLatin1String(identifier))),
                                           Qt::DisplayRole).toString();
        // The standard deviation shows in parentheses.
        QString bare = text;
        bare.remove(u'(').remove(u')');
        return QLocale(QLocale::English, QLocale::UnitedStates).toDouble(bare);
    };
    EXPECT_EQ(number("count"), double(oracle.count));
    // The summary shows a few significant digits: within half a unit of
    // the last one shown.
    EXPECT_NEAR(number("mean"), oracle.mean, 0.05);
    EXPECT_NEAR(number("stddev"), oracle.sd, 0.05);
    keepPicture(document->document_window(), QStringLiteral("filter_pane_million_summary.png"));
}

} // namespace filter_pane_million_test
