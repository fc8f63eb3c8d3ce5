// The filter pane as the user meets it in the document window, offscreen:
// the slots' column pop-ups, tables with record counts, enable boxes and
// delete buttons, the selections they allow, and the filter-set popover
// opened from the pane's "Sets" button.

#include "filter_window_support.h"

#include "ui/filter/DSFilterSetTableDelegate.h"
#include "ui/filter/DSFilterTableDelegate.h"
#include "ui/filter/DSNumericPartitionViewDelegate.h"
#include "ui/filter/DSPartitionCutoffsTableDelegate.h"
#include "ui/filter/DSPartitionViewDelegate.h"
#include "filter/DSTableFilter.h"
#include "filter/DSTableFilterSet.h"
#include "ui/filter/DSTableFilterSetViewDelegate.h"
#include "ui/filter/DSTableFilterViewDelegate.h"
#include "ui/filter/DSTextPartitionViewDelegate.h"
#include "ui/filter/DSTimePartitionViewDelegate.h"
#include "model/DSColumnCategory.h"
#include "model/DSColumnSummary.h"
#include "model/DSDataTable.h"
#include "model/DSNumericDataColumn.h"
#include "model/DSNumericPartition.h"
#include "model/DSTextPartition.h"
#include "model/DSTimePartition.h"
#include "model/DSTableRowMasks.h"
#include "model/DSTextColumn.h"
#include "model/DSTextDataColumn.h"
#include "model/DSTimeDataColumn.h"
#include "model/DSStatisticsQueue.h"
#include "model/ds_row_mask.h"
#include "ui/pictures/DSStatPictureView.h"
#include "platform/graphics/DSRecordingContext.h"
#include "tests/model/ds_test_time.h"
#include "platform/store/DSManagedObjectContext.h"
#include "platform/store/DSUndoManager.h"
#include "ui/panes/DSRecordsTableDelegate.h"
#include "ui/panes/DSRecordsViewDelegate.h"
#include "ui/panes/DSStatsOutlineDelegate.h"
#include "ui/panes/DSSummaryViewDelegate.h"
#include "ui/window/DSStatDocumentWindow.h"
#include "ui/menus/DSTableMenuDelegate.h"
#include "tests/support/ds_differing_pixels.h"
#include "tests/support/ds_model_tester.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QLineEdit>
#include <QSlider>
#include <QApplication>
#include <QCheckBox>
#include <QAbstractItemView>
#include <QFile>
#include <QTemporaryDir>
#include <QToolBar>
#include <QComboBox>
#include <QLocale>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTableView>
#include <QTreeView>
#include <QTest>

#include <cmath>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace filter_pane_test {

using Rows = std::set<int>;

class FilterPaneTest : public FilterWindowTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(FilterWindowTest::SetUp());
        // 1,300 records: a fruit treated as categories (1,234 apples, 65
        // pears, one kiwi), a size 0 to 99 cut into five bins, and a visit
        // time on the hour in 2010 and 2011.
        fruit = context->insertNewObject<DSTextDataColumn>(QStringLiteral("DSTextDataColumn"));
        fruit->setName(QStringLiteral("fruit"));
        size = context->insertNewObject<DSNumericDataColumn>(QStringLiteral("DSNumericDataColumn"));
        size->setName(QStringLiteral("size"));
        visit = context->insertNewObject<DSTimeDataColumn>(QStringLiteral("DSTimeDataColumn"));
        visit->setName(QStringLiteral("visit"));
        table->insertNewColumns({fruit, size, visit}, 0);
        for (int i = 0; i < k_records; ++i) {
            fruit->appendTextValue(i < 1234 ? "apple" : i < 1299 ? "pear" : "kiwi");
            size->appendValue(double(i % 100));
            visit->appendTimeValue(ds_test_time(2010 + i % 2, 1 + i % 12, 1 + i % 28, i % 24), 60);
        }
        fruit->saveAfterImport();
        size->saveAfterImport();
        visit->saveAfterImport();
        fruit->setTreat_as_categories(true);
        auto *bins = ds_object_cast<DSNumericPartition>(size->filter_partition());
        ASSERT_TRUE(bins);
        bins->setPartition_type(2);
        bins->setCustom_interval_cutoffs({20, 40, 60, 80});
        table->setNum_records(k_records);
        set = ds_object_cast<DSTableFilterSet>(table->filterSetAtIndex(0));
        context->processPendingChanges();
        document->showPane(DSRecordsViewDelegate::paneId, nullptr);
        pressToolbarItem(QStringLiteral("filters"));
        document->refreshFiltersWithButtons(nullptr);
        document->refreshView(nullptr);
        ASSERT_TRUE(table->show_filters) << "the Filters button opens the pane";
        ASSERT_EQ(table->active_filter_set(), set);
    }

    DSTableFilterViewDelegate *slot(int i) const
    {
        return dynamic_cast<DSTableFilterViewDelegate *>(document->filterDelegateAtIndex(i));
    }

    // Chooses the column in the slot's pop-up as the user does.
    void chooseColumn(int i, const QString &title) { chooseWithTheMouse(slot(i)->filter_button(), title); }

    // Clicks a row of a slot table; with shift the run from the current row.
    void clickRow(QTableView *view, int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        view->scrollTo(view->model()->index(row, 0));
        const QRect cell = view->visualRect(view->model()->index(row, 0));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, modifiers, cell.center());
        QApplication::processEvents();
    }

    QString rowText(QTableView *view, int row) const { return view->model()->index(row, 0).data().toString(); }

    // Shows the summary pane and clicks the size column in its outline, as
    // a user does; answers the pane (null when it is missing).
    DSSummaryViewDelegate *showSizeInTheSummary()
    {
        document->showPane(DSSummaryViewDelegate::paneId, nullptr);
        auto *summary = document->paneOf<DSSummaryViewDelegate>();
        if (!summary)
            return nullptr;
        QTreeView *outline = summary->stats_table();
        const QModelIndex row =
            summary->stats_outline_delegate()->index(summary->stats_outline_delegate()->rowOfColumn(size), 0);
        EXPECT_TRUE(row.isValid());
        outline->scrollTo(row);
        QTest::mouseClick(outline->viewport(), Qt::LeftButton, {}, outline->visualRect(row).center());
        return summary;
    }

    qint64 keptRecords()
    {
        const DSRowMaskRef mask = document->getMask();
        const uint8_t *bits = ds_mask_data(mask);
        if (!bits)
            return k_records;
        qint64 kept = 0;
        for (int64_t r = 0; r < k_records; ++r)
            kept += ds_mask_test(bits, r);
        return kept;
    }

    static constexpr int k_records = 1300;
    DSTextDataColumn *fruit = nullptr;
    DSNumericDataColumn *size = nullptr;
    DSTimeDataColumn *visit = nullptr;
    DSTableFilterSet *set = nullptr;
};

TEST_F(FilterPaneTest, AllowedSelectionsFollowTheRules)
{
    struct Case
    {
        const char *name;
        Rows previous, proposed;
        int binRows;
        Rows expected;
    };
    const Case cases[] = {
        {"rows 1 to 3 of five bins: the highest three", {1}, {1, 2, 3}, 5, {1, 2, 3}},
        {"rows 3 to 5: the lowest three", {3}, {3, 4, 5}, 5, {3, 4, 5}},
        {"rows 2 to 3 collapse to the clicked row", {2}, {2, 3}, 5, {3}},
        {"the lowest two and Missing: the newly added row", {4, 5}, {4, 5, 6}, 5, {6}},
        {"a single bin", {0}, {4}, 5, {4}},
        {"all values and bins", {0}, {0, 1}, 5, {1}},
        {"a category while all values were selected drops row 0", {0}, {0, 2}, 0, {2}},
        {"all values while categories were selected", {2, 3}, {0, 2, 3}, 0, {0}},
        {"several categories", {2}, {2, 5}, 0, {2, 5}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DSFilterTableDelegate::allowedSelection(c.previous, c.proposed, c.binRows), c.expected) << c.name;
}

TEST_F(FilterPaneTest, SlotTablesCountUnderTheOtherFiltersAndSelect)
{
    chooseColumn(0, QStringLiteral("fruit"));
    chooseColumn(1, QStringLiteral("size"));
    ASSERT_TRUE(set->tableFilterColumnAtIndex(0) == fruit && set->tableFilterColumnAtIndex(1) == size);
    QTableView *fruits = slot(0)->tableNamed(QStringLiteral("filter"));
    QTableView *sizes = slot(1)->tableNamed(QStringLiteral("filter"));
    ASSERT_TRUE(fruits->isVisible() && sizes->isVisible());

    ASSERT_EQ(fruits->model()->rowCount(), 4);
    EXPECT_EQ(rowText(fruits, 0), QStringLiteral("All values"));
    EXPECT_EQ(rowText(fruits, 1), QStringLiteral("apple (1,234 records)"));
    EXPECT_EQ(rowText(fruits, 2), QStringLiteral("kiwi (1 record)"));
    EXPECT_EQ(rowText(fruits, 3), QStringLiteral("pear (65 records)"));
    // Five bins, highest first, and no Missing row.
    ASSERT_EQ(sizes->model()->rowCount(), 6);
    EXPECT_EQ(rowText(sizes, 1), QStringLiteral("80 \u2264 size \u2264 99 (260 records)"));
    EXPECT_EQ(rowText(sizes, 5), QStringLiteral("0 \u2264 size < 20 (260 records)"));

    // Pears only: 65 records; the size table counts them, the fruit table
    // still counts every size.
    clickRow(fruits, 3);
    EXPECT_EQ(set->tableFilterAtIndex(0)->categoryIndexSet(), (DSIndexSet{2}));
    EXPECT_EQ(keptRecords(), 65);
    EXPECT_EQ(rowText(sizes, 1), QStringLiteral("80 \u2264 size \u2264 99 (19 records)"));

    // The two highest bins, then a shift-click that would make rows 2 to 3.
    clickRow(sizes, 1);
    clickRow(sizes, 2, Qt::ShiftModifier);

    EXPECT_EQ(set->tableFilterAtIndex(1)->categoryIndexSet(), (DSIndexSet{0, 1})) << "size >= 60";
    // Pears are records 1234..1298: sizes 34..99 and 0..98 of the next run.
    qint64 expected = 0;
    for (int i = 1234; i < 1299; ++i)
        expected += i % 100 >= 60;
    EXPECT_EQ(keptRecords(), expected);
    // Apples of size 60 or more: 40 in each of the twelve full hundreds.
    EXPECT_EQ(rowText(fruits, 1), QStringLiteral("apple (480 records)"));
    EXPECT_EQ(document->activeConditionString(), QStringLiteral("fruit = pear and size \u2265 60"));

    clickRow(sizes, 2);
    clickRow(sizes, 3, Qt::ShiftModifier);
    EXPECT_EQ(slot(1)->tableNamed(QStringLiteral("filter"))->selectionModel()->selectedRows().size(), 1)
        << "rows 2 to 3 collapse to the clicked row";
    EXPECT_EQ(set->tableFilterAtIndex(1)->categoryIndexSet(), (DSIndexSet{2}));

    // The records grid shows exactly the kept records.
    auto *records = document->paneOf<DSRecordsViewDelegate>();
    ASSERT_TRUE(records);
    EXPECT_EQ(records->records_table_delegate()->rowCount(), keptRecords());

    // Switching the fruit filter off brings the apples back.
    slot(0)->enable_checkbox()->click();
    QApplication::processEvents();
    EXPECT_FALSE(set->tableFilterAtIndex(0)->is_enabled());
    EXPECT_FALSE(fruits->isEnabled()) << "a disabled filter greys its table";
    EXPECT_EQ(set->tableFilterAtIndex(0)->categoryIndexSet(), (DSIndexSet{2})) << "and keeps its selection";
    EXPECT_EQ(keptRecords(), 260);
    keepPicture(document->document_window(), QStringLiteral("filter_pane_slots.png"));
}

TEST_F(FilterPaneTest, TheSummaryPictureNamesTheFiltersCondition)
{
    chooseColumn(0, QStringLiteral("fruit"));
    chooseColumn(1, QStringLiteral("size"));
    clickRow(slot(0)->tableNamed(QStringLiteral("filter")), 3);
    clickRow(slot(1)->tableNamed(QStringLiteral("filter")), 1);
    clickRow(slot(1)->tableNamed(QStringLiteral("filter")), 2, Qt::ShiftModifier);
    const QString condition = QStringLiteral("fruit = pear and size \u2265 60");
    ASSERT_EQ(document->activeConditionString(), condition);

    // The summary pane with the size column clicked in its outline.
    DSSummaryViewDelegate *summary = showSizeInTheSummary();
    ASSERT_TRUE(summary);
    ASSERT_EQ(table->active_column(), size);
    DSStatPictureView *picture = summary->stat_picture();
    ASSERT_TRUE(picture);

    // The title is drawn last, over the histogram, with the condition
    // exactly as the filter pane words it.
    struct Case
    {
        const char *name;
        bool filters;
        QString title;
    };
    const Case cases[] = {
        {"filters shown", true, QStringLiteral("Distribution of size [%1]").arg(condition)},
        {"filters hidden", false, QStringLiteral("Distribution of size")},
    };
    for (const Case &c : cases) {
        if (table->show_filters != c.filters) {
            pressToolbarItem(QStringLiteral("filters"));
            document->refreshView(nullptr);
        }
        ASSERT_EQ(table->show_filters, c.filters) << c.name;
        DSRecordingContext drawn;
        picture->drawRect(picture->bounds(), summary->style(), false, &drawn);
        const auto all = drawn.primitives();
        ASSERT_FALSE(all.empty()) << c.name;
        EXPECT_EQ(all.back().kind, DSRecordedPrimitive::Text) << c.name;
        EXPECT_EQ(all.back().text, c.title) << c.name;
        if (c.filters) {
            // The histogram counts the kept records alone.
            const DSRowMaskRef mask = picture->owner()->pictureMask();
            ASSERT_TRUE(ds_mask_data(mask)) << c.name;
            qint64 kept = 0;
            for (int64_t r = 0; r < k_records; ++r)
                kept += ds_mask_test(ds_mask_data(mask), r);
            EXPECT_EQ(kept, keptRecords()) << c.name;
            EXPECT_LT(kept, k_records) << c.name;
            keepPicture(picture, QStringLiteral("summary_picture_filtered.png"));
        }
    }
}

// Drawn off the window's thread, as a large table's pictures are, the
// summary picture shows the filters' condition as it is drawn at once:
// after the condition changes and after the filters are hidden and shown
// again (a paint, which runs beside the jobs, reads the condition only as a
// render's start last read it).
TEST_F(FilterPaneTest, ARenderedSummaryPictureFollowsTheFiltersCondition)
{
    chooseColumn(0, QStringLiteral("fruit"));
    clickRow(slot(0)->tableNamed(QStringLiteral("filter")), 3);
    DSSummaryViewDelegate *summary = showSizeInTheSummary();
    ASSERT_TRUE(summary);
    ASSERT_EQ(table->active_column(), size);
    DSStatPictureView *picture = summary->stat_picture();
    ASSERT_TRUE(picture);
    QWidget *window = document->document_window();
    const qint64 atOnce = DSStatDocumentSubview::rowsDrawnAtOnce();
    const std::shared_ptr<void> restore(nullptr, [atOnce](void *) {
        DSStatisticsQueue::waitForIdle();
        DSStatisticsQueue::setAsynchronous(false);
        DSStatDocumentSubview::setRowsDrawnAtOnce(atOnce);
    });
    // The picture drawn at once, then rendered in the background once the
    // paints have asked for it and its render has arrived.
    const auto drawnBothWays = [&] {
        DSStatisticsQueue::setAsynchronous(false);
        DSStatDocumentSubview::setRowsDrawnAtOnce(atOnce);
        window->grab();
        const QImage expected = picture->grab().toImage();
        DSStatisticsQueue::setAsynchronous(true);
        DSStatDocumentSubview::setRowsDrawnAtOnce(0);
        for (int turn = 0; turn < 20; ++turn) {
            window->grab();
            QApplication::processEvents();
            DSStatisticsQueue::waitForIdle();
        }
        return std::pair{expected, picture->grab().toImage()};
    };
    const struct
    {
        const char *name;
        std::function<void()> change;
        QString condition;
    } cases[] = {
        {"one fruit", [] {}, QStringLiteral("fruit = pear")},
        {"another fruit", [&] { clickRow(slot(0)->tableNamed(QStringLiteral("filter")), 1); },
         QString()},
        {"filters hidden", [&] { pressToolbarItem(QStringLiteral("filters")); }, QString()},
        {"filters shown", [&] { pressToolbarItem(QStringLiteral("filters")); }, QString()},
    };
    QStringList conditions;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        c.change();
        if (!c.condition.isEmpty()) {
            EXPECT_EQ(document->activeConditionString(), c.condition);
        }
        conditions << document->activeConditionString();
        const auto [expected, rendered] = drawnBothWays();
        EXPECT_EQ(ds_differing_pixels(rendered, expected), 0);
    }
    // Each change moved the condition the title shows.
    EXPECT_NE(conditions[1], conditions[0]);
    EXPECT_EQ(conditions[2], QString());
    EXPECT_EQ(conditions[3], conditions[1]);
    keepPicture(picture, QStringLiteral("summary_picture_rendered_filtered.png"));
}

TEST_F(FilterPaneTest, DateTablesCountEachComponentUnderTheCoarserOnes)
{
    chooseColumn(2, QStringLiteral("visit"));
    DSTableFilterViewDelegate *dates = slot(2);
    ASSERT_TRUE(dates->date_view()->isVisible());
    EXPECT_FALSE(dates->category_view()->isVisible());
    EXPECT_TRUE(dates->hour_table_view()->isVisible()) << "hourly times show the hour table";
    QTableView *years = dates->tableNamed(QStringLiteral("year"));
    QTableView *months = dates->tableNamed(QStringLiteral("month"));
    ASSERT_EQ(years->model()->rowCount(), 3);
    EXPECT_EQ(rowText(years, 0), QStringLiteral("All"));
    EXPECT_EQ(rowText(years, 1), QStringLiteral("2010"));
    EXPECT_EQ(rowText(months, 0), QStringLiteral("All months"));
    ASSERT_EQ(months->model()->rowCount(), 13);

    clickRow(years, 2);
    EXPECT_EQ(set->tableFilterAtIndex(2)->yearIndexSet(), (DSIndexSet{2011}));
    EXPECT_EQ(keptRecords(), k_records / 2);
    // 2011 holds the odd records: months 2, 4, ..., 12 only; the others grey.
    const auto *source = dates->dataSourceNamed(QStringLiteral("month"));
    EXPECT_EQ(source->categoryOfRow(1)->count(), 0);
    EXPECT_GT(source->categoryOfRow(2)->count(), 0);
    EXPECT_EQ(months->model()->index(1, 0).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::lightGray));

    clickRow(months, 2);
    EXPECT_EQ(set->tableFilterAtIndex(2)->monthIndexSet(), (DSIndexSet{2}));
    qint64 expected = 0;
    for (int i = 0; i < k_records; ++i)
        expected += i % 2 == 1 && 1 + i % 12 == 2;
    EXPECT_EQ(keptRecords(), expected);

    // Whole dates have no hour.
    set->replaceTableFilterAtIndex(2, nullptr);
    auto *days = context->insertNewObject<DSTimeDataColumn>(QStringLiteral("DSTimeDataColumn"));
    days->setName(QStringLiteral("day"));
    table->insertNewColumns({days}, 3);
    for (int i = 0; i < k_records; ++i)
        days->appendTimeValue(ds_test_time(2010, 1 + i % 12, 1 + i % 28, 0), 86400);
    days->saveAfterImport();
    context->processPendingChanges();
    document->refreshFiltersWithButtons(nullptr);
    chooseColumn(2, QStringLiteral("day"));
    EXPECT_FALSE(dates->hour_table_view()->isVisible());
    keepPicture(document->document_window(), QStringLiteral("filter_pane_dates.png"));
}

TEST_F(FilterPaneTest, EmptyExtraSlotsOfferDeletingAndTheRestMoveLeft)
{
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(slot(i)->delete_button()->isVisible()) << "three slots never show a delete button";
    auto *add = qobject_cast<QPushButton *>(document->outlet(QStringLiteral("filter_add_button")));
    ASSERT_TRUE(add);
    add->click();
    add->click();
    QApplication::processEvents();
    ASSERT_EQ(set->filter_count, 5);
    chooseColumn(0, QStringLiteral("fruit"));
    chooseColumn(2, QStringLiteral("size"));
    chooseColumn(3, QStringLiteral("visit"));
    EXPECT_TRUE(slot(1)->delete_button()->isVisible()) << "an empty slot of five";
    EXPECT_FALSE(slot(1)->configure_button()->isVisible());
    EXPECT_FALSE(slot(0)->delete_button()->isVisible());
    EXPECT_TRUE(slot(4)->filter_view()->isVisible());
    EXPECT_FALSE(slot(5)->filter_view()->isVisible());

    slot(1)->delete_button()->click();
    QApplication::processEvents();
    EXPECT_EQ(set->filter_count, 4);
    EXPECT_EQ(set->tableFilterColumnAtIndex(0), fruit);
    EXPECT_EQ(set->tableFilterColumnAtIndex(1), size);
    EXPECT_EQ(set->tableFilterColumnAtIndex(2), visit);
    EXPECT_EQ(slot(1)->filter_button()->currentText(), QStringLiteral("size"));
    EXPECT_FALSE(slot(4)->filter_view()->isVisible());
}

TEST_F(FilterPaneTest, FilterSetPopoverCreatesRenamesReordersAndDeletes)
{
    chooseColumn(0, QStringLiteral("fruit"));
    auto *button = qobject_cast<QPushButton *>(document->outlet(QStringLiteral("filter_set_button")));
    ASSERT_TRUE(button);
    button->click();
    QApplication::processEvents();
    auto *popover = dynamic_cast<DSTableFilterSetViewDelegate *>(document->filter_set_delegate());
    ASSERT_TRUE(popover);
    ASSERT_TRUE(popover->popover()->isVisible());
    QTableView *sets = popover->filter_set_table();
    ASSERT_EQ(sets->model()->rowCount(), 1);
    EXPECT_EQ(rowText(sets, 0), QStringLiteral("fruit"));
    EXPECT_FALSE(popover->delete_button()->isEnabled()) << "the only set cannot go";
    // Qt's model tester watches the table from here on; each step is
    // announced as what it is, never as a reset.
    DSModelTesterScope tester(sets->model());
    const auto announced = [&tester](int DSModelTesterScope::Announced::*count) {
        const bool seen = tester.announced().*count > 0 && tester.announced().resets == 0;
        tester.clear();
        return seen;
    };

    popover->add_button()->click();
    popover->add_button()->click();
    ASSERT_EQ(sets->model()->rowCount(), 3);
    EXPECT_TRUE(announced(&DSModelTesterScope::Announced::inserted));
    EXPECT_EQ(rowText(sets, 1), QStringLiteral("(Empty Filter Set)"));
    EXPECT_EQ(table->active_filter_set()->index(), 2);
    EXPECT_EQ(keptRecords(), k_records);
    EXPECT_TRUE(popover->delete_button()->isEnabled());

    // A new set goes after the active one: choosing set 1 and adding.
    sets->selectRow(0);
    QApplication::processEvents();
    EXPECT_EQ(table->active_filter_set(), set);
    popover->add_button()->click();
    EXPECT_EQ(table->active_filter_set()->index(), 1);
    EXPECT_EQ(set->index(), 0);

    // Renaming, and an empty name bringing the suggestion back.
    ASSERT_TRUE(sets->model()->setData(sets->model()->index(0, 0), QStringLiteral("Pears"), Qt::EditRole));
    EXPECT_EQ(set->name(), QStringLiteral("Pears"));
    sets->model()->setData(sets->model()->index(0, 0), QString(), Qt::EditRole);
    EXPECT_EQ(rowText(sets, 0), QStringLiteral("fruit"));
    EXPECT_TRUE(announced(&DSModelTesterScope::Announced::changed));

    // Dragging set 1 below the others.
    auto *source = popover->dataSource();
    QMimeData *drag = source->mimeData({source->index(0, 0)});
    ASSERT_TRUE(source->dropMimeData(drag, Qt::MoveAction, 4, 0, {}));
    delete drag;
    EXPECT_EQ(set->index(), 3);
    EXPECT_EQ(rowText(sets, 3), QStringLiteral("fruit"));
    EXPECT_TRUE(announced(&DSModelTesterScope::Announced::moved));

    // Deleting the active set (the last one) makes the one before active.
    sets->selectRow(3);
    QApplication::processEvents();
    keepPicture(popover->popover(), QStringLiteral("filter_set_popover.png"));
    popover->delete_button()->click();
    QApplication::processEvents();
    EXPECT_EQ(sets->model()->rowCount(), 3);
    ASSERT_TRUE(table->active_filter_set());
    EXPECT_EQ(table->active_filter_set()->index(), 2);
    EXPECT_TRUE(announced(&DSModelTesterScope::Announced::removed));

    // Another table's sets are rows made afresh.
    DSTableMenuDelegate tables(document.get());
    std::unique_ptr<QMenu> menu(tables.makeTableMenu(nullptr));
    tables.menuNeedsUpdate(menu.get());
    for (QAction *item : menu->actions())
        if (item->text() == QStringLiteral("New Empty Table"))
            item->trigger();
    QApplication::processEvents();
    ASSERT_NE(document->active_table(), table);
    EXPECT_EQ(tester.announced().resets, 1);
    EXPECT_EQ(sets->model()->rowCount(), document->active_table()->objectsForKey(QStringLiteral("filter_sets")).size());
    EXPECT_TRUE(tester.failures().isEmpty()) << tester.failureText();
}

// Types into a popover's field and presses Return, as the user adds a
// cut-off.
void typeCutoff(QLineEdit *field, const QString &text)
{
    field->clear();
    QTest::keyClicks(field, text);
    QTest::keyClick(field, Qt::Key_Return);
    QApplication::processEvents();
}

QStringList cutoffColumn(const DSPartitionCutoffsTableDelegate *source, int column)
{
    QStringList texts;
    for (int r = 0; r < source->rowCount(); ++r)
        texts << source->index(r, column).data().toString();
    return texts;
}

TEST_F(FilterPaneTest, NumericPartitionPopoverAddsSuggestsRefusesAndDeletesCutoffs)
{
    chooseColumn(1, QStringLiteral("size"));
    QPushButton *configure = slot(1)->configure_button();
    ASSERT_TRUE(configure->isVisible() && configure->isEnabled()) << "a popover is registered: the button shows";
    configure->click();
    auto *popover = dynamic_cast<DSNumericPartitionViewDelegate *>(
        DSPartitionViewDelegate::controllerForPartition(document.get(), size->filter_partition()));
    ASSERT_TRUE(popover);
    ASSERT_TRUE(popover->popover()->isVisible());
    EXPECT_EQ(popover->partition(), size->filter_partition());
    EXPECT_FALSE(popover->mask()) << "the filter pane counts every record";
    const DSPartitionCutoffsTableDelegate *source = popover->cutoffsSource();

    // Custom cut-offs 20, 40, 60, 80: five intervals, highest first, 260
    // records each; the minimum (no cut-off) is grey.
    ASSERT_EQ(source->rowCount(), 5);
    EXPECT_EQ(cutoffColumn(source, 2), QStringList(5, QStringLiteral("260")));
    EXPECT_EQ(source->rows().first().upper, QStringLiteral("99"));
    EXPECT_EQ(source->rows().last().lower, QStringLiteral("0"));
    EXPECT_EQ(source->rows().last().blackLength, 0);

    // Quantiles: four groups holding every record.
    popover->typeGroup()->button(0)->click();
    EXPECT_EQ(ds_object_cast<DSNumericPartition>(size->filter_partition())->partition_type(), 0);
    ASSERT_EQ(source->rowCount(), 4);
    qint64 total = 0;
    for (const QString &count : cutoffColumn(source, 2))
        total += QLocale().toLongLong(count);
    EXPECT_EQ(total, k_records);

    // Back to custom; everything above the lowest row goes.
    popover->typeGroup()->button(2)->click();
    ASSERT_EQ(source->rowCount(), 5);
    popover->cutoffs_table()->selectRow(4);
    EXPECT_FALSE(popover->custom_intervals_delete_button()->isEnabled()) << "the lowest row alone has no cut-off";
    popover->cutoffs_table()->selectAll();
    ASSERT_TRUE(popover->custom_intervals_delete_button()->isEnabled());
    popover->custom_intervals_delete_button()->click();
    EXPECT_TRUE(ds_object_cast<DSNumericPartition>(size->filter_partition())->custom_interval_cutoffs().isEmpty());
    EXPECT_EQ(source->rowCount(), 1);

    // 10 then 20 suggests 30; adding 30 suggests 40.
    QLineEdit *field = popover->custom_intervals_text_field();
    typeCutoff(field, QStringLiteral("10"));
    EXPECT_TRUE(field->text().isEmpty());
    typeCutoff(field, QStringLiteral("20"));
    EXPECT_EQ(field->text(), QStringLiteral("30"));
    popover->custom_intervals_add_button()->click();
    EXPECT_EQ(field->text(), QStringLiteral("40"));
    auto *bins = ds_object_cast<DSNumericPartition>(size->filter_partition());
    EXPECT_EQ(bins->custom_interval_cutoffs(), (QList<double>{10, 20, 30}));

    // The minimum, the maximum and no number beep and change nothing; an
    // existing cut-off stays one.
    struct Refused
    {
        const char *typed;
        bool beeps;
    };
    const Refused entries[] = {{"0", true}, {"99", true}, {"-5", true}, {"150", true}, {"pear", true}, {"20", false}};
    for (const Refused &entry : entries) {
        const int before = host.beeps;
        typeCutoff(field, QString::fromUtf8(entry.typed));
        EXPECT_EQ(host.beeps - before, entry.beeps ? 1 : 0) << entry.typed;
        EXPECT_EQ(bins->custom_interval_cutoffs(), (QList<double>{10, 20, 30})) << entry.typed;
    }
    ASSERT_EQ(source->rowCount(), 4);
    qint64 above30 = 0;
    for (int i = 0; i < k_records; ++i)
        above30 += i % 100 >= 30;
    EXPECT_EQ(source->index(0, 2).data().toString(), QLocale().toString(above30));
    // The slot's table follows the popover.
    EXPECT_EQ(slot(1)->tableNamed(QStringLiteral("filter"))->model()->rowCount(), 5);

    // The highest and the lowest row selected: only the highest's cut-off goes.
    popover->cutoffs_table()->selectRow(0);
    popover->cutoffs_table()->selectionModel()->select(source->index(3, 0),
                                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
    keepPicture(popover->popover(), QStringLiteral("numeric_partition_popover.png"));
    popover->custom_intervals_delete_button()->click();
    EXPECT_EQ(bins->custom_interval_cutoffs(), (QList<double>{10, 20}));

    // The button again closes the popover, which forgets the partition.
    configure->click();
    EXPECT_FALSE(popover->popover()->isVisible());
    EXPECT_EQ(popover->partition(), nullptr);
}

// A column of values below 2e-5 cut at a fixed width (5E-6) in the
// popover: the lowest interval starts at 0, in the popover's cut-offs and
// in the slot's bins, never at the rounding's 8.47E-22.
TEST_F(FilterPaneTest, FixedWidthIntervalsOfTinyValuesStartAtZero)
{
    auto *tiny = context->insertNewObject<DSNumericDataColumn>(QStringLiteral("DSNumericDataColumn"));
    tiny->setName(QStringLiteral("tiny"));
    table->insertNewColumns({tiny}, 3);
    for (int i = 0; i < k_records; ++i)
        tiny->appendValue((i % 39 + 1) * 5e-7);
    tiny->saveAfterImport();
    context->processPendingChanges();
    document->refreshView(nullptr);
    chooseColumn(1, QStringLiteral("tiny"));
    slot(1)->configure_button()->click();
    auto *popover = dynamic_cast<DSNumericPartitionViewDelegate *>(
        DSPartitionViewDelegate::controllerForPartition(document.get(), tiny->filter_partition()));
    ASSERT_TRUE(popover && popover->popover()->isVisible());
    popover->typeGroup()->button(1)->click();
    ASSERT_EQ(popover->fixed_width_label()->text(), QStringLiteral("5E-6"));
    const DSPartitionCutoffsTableDelegate *source = popover->cutoffsSource();
    ASSERT_EQ(source->rowCount(), 4);
    EXPECT_EQ(source->rows().last().lower, QStringLiteral("0"));
    EXPECT_EQ(source->rows().last().upper, QStringLiteral("5E-6"));
    EXPECT_EQ(source->rows().first().upper, QStringLiteral("2E-5"));
    keepPicture(popover->popover(), QStringLiteral("numeric_partition_popover_tiny.png"));
    slot(1)->configure_button()->click();
    QTableView *bins = slot(1)->tableNamed(QStringLiteral("filter"));
    ASSERT_EQ(bins->model()->rowCount(), 5) << "all values, then four intervals";
    EXPECT_TRUE(rowText(bins, 4).startsWith(QStringLiteral("0 \u2264 tiny < 5E-6 (")))
        << rowText(bins, 4).toStdString();
    EXPECT_TRUE(rowText(bins, 1).startsWith(QStringLiteral("1.5E-5 \u2264 tiny \u2264 2E-5 (")))
        << rowText(bins, 1).toStdString();
}

// A slot's table under Qt's model tester: counts that change under another
// filter are announced as changed cells, and the bins of another column as
// a reset (its rows are new).
TEST_F(FilterPaneTest, ASlotTableAnnouncesNewCountsAndResetsForAnotherColumn)
{
    using Announced = DSModelTesterScope::Announced;
    chooseColumn(0, QStringLiteral("fruit"));
    chooseColumn(1, QStringLiteral("size"));
    QTableView *fruits = slot(0)->tableNamed(QStringLiteral("filter"));
    QTableView *second = slot(1)->tableNamed(QStringLiteral("filter"));
    expectModelSteps(second->model(), {
        {"pears chosen in the other slot",
         [&] {
             clickRow(fruits, 3);
             EXPECT_EQ(rowText(second, 1), QStringLiteral("80 \u2264 size \u2264 99 (19 records)"));
         },
         &Announced::changed},
        {"another column in the slot",
         [&] {
             chooseColumn(1, QStringLiteral("fruit"));
             // Under the pears of the first slot, the fruits are pears alone.
             ASSERT_EQ(second->model()->rowCount(), 2);
             EXPECT_EQ(rowText(second, 1), QStringLiteral("pear (65 records)"));
         },
         &Announced::resets},
    });
}

// The cut-offs of a numeric partition under Qt's model tester: a cut-off
// typed is a row inserted, one deleted a row removed, another kind of
// partition rows that changed; none resets the table while a row stays.
TEST_F(FilterPaneTest, CutoffRowsAnnounceTypedAndDeletedCutoffs)
{
    using Announced = DSModelTesterScope::Announced;
    chooseColumn(1, QStringLiteral("size"));
    slot(1)->configure_button()->click();
    auto *popover = dynamic_cast<DSNumericPartitionViewDelegate *>(
        DSPartitionViewDelegate::controllerForPartition(document.get(), size->filter_partition()));
    ASSERT_TRUE(popover);
    DSPartitionCutoffsTableDelegate *source = popover->cutoffsSource();
    expectModelSteps(source, {
        {"a cut-off typed",
         [&] {
             typeCutoff(popover->custom_intervals_text_field(), QStringLiteral("90"));
             ASSERT_EQ(source->rowCount(), 6);
             EXPECT_EQ(source->rows().first().lower, QStringLiteral("90"));
         },
         &Announced::inserted},
        {"the highest cut-off deleted",
         [&] {
             popover->cutoffs_table()->selectRow(0);
             popover->custom_intervals_delete_button()->click();
             ASSERT_EQ(source->rowCount(), 5);
             EXPECT_EQ(source->rows().first().lower, QStringLiteral("80"));
         },
         &Announced::removed},
        {"quantiles instead",
         [&] {
             popover->typeGroup()->button(0)->click();
             EXPECT_EQ(source->rowCount(), 4);
         },
         &Announced::changed},
    });
    slot(1)->configure_button()->click();
}

TEST_F(FilterPaneTest, TextCutoffsSortBetweenTheEndsAsTypedOrCapitalised)
{
    struct Case
    {
        const char *typed, *first, *last, *accepted;  // null: refused
    };
    const Case cases[] = {
        {"kiwi", "apple", "pear", "kiwi"},      {"zebra", "apple", "pear", nullptr},
        {"kiwi", "Apple", "Pear", "Kiwi"},      {"kiwi fruit", "Apple", "Pear", "Kiwi Fruit"},
        {"Kiwi", "Apple", "Pear", "Kiwi"},      {"aardvark", "apple", "pear", nullptr},
        {"anything", nullptr, nullptr, "anything"},
    };
    for (const Case &c : cases) {
        const QString accepted = DSTextPartitionViewDelegate::acceptedCutoff(
            QString::fromUtf8(c.typed), c.first ? QString::fromUtf8(c.first) : QString(),
            c.last ? QString::fromUtf8(c.last) : QString());
        EXPECT_EQ(accepted.isNull(), c.accepted == nullptr) << c.typed << " in " << (c.first ? c.first : "-");
        if (c.accepted) {
            EXPECT_EQ(accepted, QString::fromUtf8(c.accepted)) << c.typed;
        }
    }
}

TEST_F(FilterPaneTest, TextPartitionPopoverStoresCapitalisedCutoffsAndGreysUncomparedCharacters)
{
    auto *name = context->insertNewObject<DSTextDataColumn>(QStringLiteral("DSTextDataColumn"));
    name->setName(QStringLiteral("name"));
    table->insertNewColumns({name}, 3);
    const char *names[] = {"Apple", "Banana", "Cherry", "Pear"};
    for (int i = 0; i < k_records; ++i)
        name->appendTextValue(names[i % 4]);
    name->saveAfterImport();
    name->setTreat_as_categories(false);
    context->processPendingChanges();
    document->refreshFiltersWithButtons(nullptr);
    chooseColumn(0, QStringLiteral("name"));
    ASSERT_TRUE(slot(0)->configure_button()->isVisible() && slot(0)->configure_button()->isEnabled());
    slot(0)->configure_button()->click();
    auto *popover = dynamic_cast<DSTextPartitionViewDelegate *>(
        DSPartitionViewDelegate::controllerForPartition(document.get(), name->filter_partition()));
    ASSERT_TRUE(popover);
    ASSERT_TRUE(popover->popover()->isVisible());
    const DSPartitionCutoffsTableDelegate *source = popover->cutoffsSource();
    auto *groups = ds_object_cast<DSTextPartition>(name->filter_partition());

    popover->typeGroup()->button(2)->click();
    ASSERT_EQ(source->rowCount(), 1);
    EXPECT_EQ(popover->firstValue(), QStringLiteral("Apple"));
    EXPECT_EQ(popover->lastValue(), QStringLiteral("Pear"));
    QLineEdit *field = popover->custom_cutoffs_text_field();
    typeCutoff(field, QStringLiteral("kiwi"));
    EXPECT_EQ(groups->custom_text_cutoffs(), QStringList{QStringLiteral("Kiwi")});
    EXPECT_TRUE(field->text().isEmpty());
    const int before = host.beeps;
    typeCutoff(field, QStringLiteral("zebra"));
    EXPECT_EQ(host.beeps, before + 1);
    typeCutoff(field, QStringLiteral("kiwi"));
    typeCutoff(field, QStringLiteral("banana"));
    EXPECT_EQ(groups->custom_text_cutoffs(), (QStringList{QStringLiteral("Banana"), QStringLiteral("Kiwi")}));
    // Apple | Banana, Cherry | Pear, each a quarter of the records but the
    // middle one.
    ASSERT_EQ(source->rowCount(), 3);
    EXPECT_EQ(cutoffColumn(source, 0), (QStringList{QStringLiteral("Apple"), QStringLiteral("Banana"), QStringLiteral("Kiwi")}));
    EXPECT_EQ(cutoffColumn(source, 1), (QStringList{QStringLiteral("Apple"), QStringLiteral("Cherry"), QStringLiteral("Pear")}));
    EXPECT_EQ(cutoffColumn(source, 2), (QStringList{QStringLiteral("325"), QStringLiteral("650"), QStringLiteral("325")}));
    EXPECT_EQ(source->rows().first().blackLength, 0) << "row 0 starts at no cut-off";
    popover->cutoffs_table()->selectRow(0);
    EXPECT_FALSE(popover->custom_cutoffs_delete_button()->isEnabled());
    popover->cutoffs_table()->selectRow(2);
    ASSERT_TRUE(popover->custom_cutoffs_delete_button()->isEnabled());
    popover->custom_cutoffs_delete_button()->click();
    EXPECT_EQ(groups->custom_text_cutoffs(), QStringList{QStringLiteral("Banana")});

    // Common prefixes of two characters: the rest of each text grey.
    popover->typeGroup()->button(3)->click();
    popover->common_prefix_slider()->setValue(2);
    EXPECT_EQ(groups->common_prefix_length(), 2);
    ASSERT_EQ(source->rowCount(), 4);
    for (int r = 0; r < source->rowCount(); ++r)
        EXPECT_EQ(source->index(r, 0).data(DSPartitionCutoffsTableDelegate::BlackLengthRole).toLongLong(), 2);
    EXPECT_TRUE(popover->common_prefix_label()->text().startsWith(QStringLiteral("Ab<span")))
        << popover->common_prefix_label()->text().toStdString();
    keepPicture(popover->popover(), QStringLiteral("text_partition_popover.png"));
    EXPECT_EQ(slot(0)->tableNamed(QStringLiteral("filter"))->model()->rowCount(), 5) << "All values and four groups";
}

TEST_F(FilterPaneTest, TimePartitionPopoverNamesItsPeriods)
{
    struct Case
    {
        qint64 unit;
        const char *label;
    };
    const Case cases[] = {{1, "1 minute"}, {3, "15 minutes"}, {5, "1 hour"},   {8, "12 hours"},    {9, "1 day"},
                          {10, "7 days"},  {12, "3 months"},  {17, "10 years"}, {23, "1000 years"}, {14, "1 year"}};
    for (const Case &c : cases)
        EXPECT_EQ(DSTimePartitionViewDelegate::labelForTimeUnit(c.unit), QString::fromUtf8(c.label)) << c.unit;

    // Visits in 2010 and 2011: two years; each step of the slider one
    // unit finer.
    QWidget *anchor = slot(0)->filter_view();
    document->showPopoverForPartition(visit->pivot_partition(), false, anchor, 1);
    auto *popover = dynamic_cast<DSTimePartitionViewDelegate *>(
        DSPartitionViewDelegate::controllerForPartition(document.get(), visit->pivot_partition()));
    ASSERT_TRUE(popover);
    ASSERT_TRUE(popover->popover()->isVisible());
    EXPECT_EQ(popover->interval_text_field()->text(), QStringLiteral("1 year"));
    popover->interval_slider()->setValue(1);
    EXPECT_EQ(ds_object_cast<DSTimePartition>(visit->pivot_partition())->time_resolution_level(), 1);
    EXPECT_EQ(popover->interval_text_field()->text(), QStringLiteral("6 months"));
    popover->interval_slider()->setValue(2);
    EXPECT_EQ(popover->interval_text_field()->text(), QStringLiteral("3 months"));
    keepPicture(popover->popover(), QStringLiteral("time_partition_popover.png"));
    document->showPopoverForPartition(visit->pivot_partition(), false, anchor, 1);
    EXPECT_FALSE(popover->popover()->isVisible());

    // Counted under the filters: 2011 alone spans two half-years.
    chooseColumn(2, QStringLiteral("visit"));
    clickRow(slot(2)->tableNamed(QStringLiteral("year")), 2);
    ds_object_cast<DSTimePartition>(visit->pivot_partition())->setTime_resolution_level(0);
    document->showPopoverForPartition(visit->pivot_partition(), true, anchor, 1);
    ASSERT_TRUE(popover->mask());
    EXPECT_EQ(popover->interval_text_field()->text(), QStringLiteral("6 months"));
}

// The user's path from a CSV file to rows kept, and back from disk: the
// file imported as File ▸ Import imports it, the filter pane shown from
// the toolbar, the slot's pop-up opened with the mouse (it lists the
// imported columns), a column chosen there and a value in its table; the
// rows kept are R's (fixtures/make_birthwt_filter.R). Saved and opened
// again, the document keeps the filter in force and shows it.
class FilterImportTest : public FilterWindowTest
{
protected:
    // The document saved in folder, closed, and opened again in a shown
    // window of 1280 × 860; null, with a failure, when a step fails.
    std::unique_ptr<DSStatDocumentWindow> savedAndOpenedAgain(const QTemporaryDir &folder)
    {
        const QUrl package = QUrl::fromLocalFile(folder.filePath(QStringLiteral("births.ostrel")));
        DSError error;
        if (!document->writeSafelyToURL(package, DSStatDocument::nativeType, DSSaveOperation::SaveAs, &error)) {
            ADD_FAILURE() << error.localizedDescription.toStdString();
            return nullptr;
        }
        document.reset();
        auto reopened = std::make_unique<DSStatDocumentWindow>(&host);
        if (!reopened->readFromURL(package, DSStatDocument::nativeType) || !reopened->makeWindowControllers()) {
            ADD_FAILURE() << "the saved document does not open";
            return nullptr;
        }
        reopened->document_window()->resize(1280, 860);
        reopened->document_window()->show();
        if (!QTest::qWaitForWindowExposed(reopened->document_window())) {
            ADD_FAILURE() << "the window does not show";
            return nullptr;
        }
        QApplication::processEvents();
        return reopened;
    }
};

// The rows the window keeps, and the mean and standard deviation of the
// column's values over them.
struct Kept
{
    qint64 count = 0;
    double mean = NAN, sd = NAN;
};

Kept keptRows(DSStatDocumentWindow *document, DSNumericDataColumn *column)
{
    const DSRowMaskRef mask = document->getMask();
    const double *values = nullptr;
    const qint64 n = column->getValues(&values);
    Kept kept;
    double sum = 0, squares = 0;
    for (qint64 r = 0; r < n; ++r)
        if (!ds_mask_data(mask) || ds_mask_test(ds_mask_data(mask), r)) {
            ++kept.count;
            sum += values[r];
        }
    kept.mean = sum / double(kept.count);
    for (qint64 r = 0; r < n; ++r)
        if (!ds_mask_data(mask) || ds_mask_test(ds_mask_data(mask), r))
            squares += (values[r] - kept.mean) * (values[r] - kept.mean);
    kept.sd = std::sqrt(squares / double(kept.count - 1));
    return kept;
}

DSColumn *columnNamed(DSTable *table, const QString &name)
{
    for (DSColumn *column : table->sortedColumns())
        if (column->name() == name)
            return column;
    return nullptr;
}

QStringList entries(const QComboBox *popup)
{
    QStringList titles;
    for (int i = 0; i < popup->count(); ++i)
        titles << popup->itemText(i);
    return titles;
}

TEST_F(FilterImportTest, AnImportedTableIsFilteredFromThePopUpAndStaysFilteredWhenOpenedAgain)
{
    const KeptRowsOracle oracle = readKeptRowsOracle(QStringLiteral(OSTREL_TEST_SOURCE_DIR "/fixtures/birthwt_filter.csv"));
    if (oracle.count < 0)
        GTEST_SKIP() << "fixtures/birthwt_filter.csv is missing (run make_birthwt_filter.R)";
    document->document_window()->resize(1280, 860);
    DSTable *births = importTestCSVFile(document.get(), QStringLiteral(OSTREL_TEST_SOURCE_DIR "/fixtures/birthwt.csv"));
    ASSERT_TRUE(births);
    ASSERT_EQ(births->num_records(), 189);
    auto *race = ds_object_cast<DSTextColumn>(columnNamed(births, QStringLiteral("race")));
    auto *bwt = ds_object_cast<DSNumericDataColumn>(columnNamed(births, QStringLiteral("bwt")));
    ASSERT_TRUE(race && bwt);
    if (!race->treat_as_categories()) {
        // The user treats the words as categories in the summary pane.
        ASSERT_NO_FATAL_FAILURE(clickToolbarItem(document.get(), QStringLiteral("summary")));
        auto *summary = document->paneOf<DSSummaryViewDelegate>();
        DSStatsOutlineDelegate *outline = summary->stats_outline_delegate();
        const QModelIndex row = outline->index(outline->rowOfColumn(race), 0);
        QTest::mouseClick(summary->stats_table()->viewport(), Qt::LeftButton, {},
                          summary->stats_table()->visualRect(row).center());
        QTest::mouseClick(summary->outlets().treatAsCategoriesButton, Qt::LeftButton);
        ASSERT_TRUE(race->treat_as_categories());
    }
    ASSERT_NO_FATAL_FAILURE(clickToolbarItem(document.get(), QStringLiteral("raw_data")));
    ASSERT_NO_FATAL_FAILURE(clickToolbarItem(document.get(), QStringLiteral("filters")));
    ASSERT_TRUE(births->show_filters);

    auto *slot = dynamic_cast<DSTableFilterViewDelegate *>(document->filterDelegateAtIndex(0));
    ASSERT_TRUE(slot);
    QComboBox *popup = slot->filter_button();
    ASSERT_TRUE(popup->isVisible());
    // A wide table's every column in every slot, made again at each change
    // of the columns, cost more than the table itself.
    EXPECT_EQ(entries(popup), QStringList{QString()}) << "the pop-up holds only the item it shows until it opens";
    QTest::mouseClick(popup, Qt::LeftButton);
    QAbstractItemView *list = popup->view();
    ASSERT_TRUE(list->isVisible()) << "the pop-up opens";
    const QStringList columns{QString(), QStringLiteral("low"), QStringLiteral("age"), QStringLiteral("lwt"),
                              QStringLiteral("race"), QStringLiteral("smoke"), QStringLiteral("ptl"),
                              QStringLiteral("ht"), QStringLiteral("ui"), QStringLiteral("ftv"), QStringLiteral("bwt")};
    EXPECT_EQ(entries(popup), columns) << "the pop-up lists the imported table's columns";
    keepPictureWithPopup(document->document_window(), list->window(), QStringLiteral("filter_popup_imported.png"));
    const QModelIndex raceItem = popup->model()->index(int(columns.indexOf(QStringLiteral("race"))), 0);
    // The list takes the entry under the pointer, as the mouse moves there.
    QTest::mouseMove(list->viewport(), list->visualRect(raceItem).intersected(list->viewport()->rect()).center());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(raceItem).intersected(list->viewport()->rect()).center());
    QApplication::processEvents();
    ASSERT_EQ(slot->selectedColumn(), race);

    ASSERT_NO_FATAL_FAILURE(clickFilterValue(slot, QStringLiteral("black (")));
    const Kept kept = keptRows(document.get(), bwt);
    EXPECT_EQ(kept.count, oracle.count);
    EXPECT_NEAR(kept.mean, oracle.mean, 1e-9);
    EXPECT_NEAR(kept.sd, oracle.sd, 1e-9);
    auto *records = document->paneOf<DSRecordsViewDelegate>();
    EXPECT_EQ(records->records_table_delegate()->rowCount(), oracle.count) << "the grid shows those rows";

    // Saved and opened again: the filter is in force and in sight.
    QTemporaryDir folder;
    const std::unique_ptr<DSStatDocumentWindow> reopened = savedAndOpenedAgain(folder);
    ASSERT_TRUE(reopened);
    DSTable *again = reopened->active_table();
    ASSERT_TRUE(again && again->show_filters) << "the filter pane is open";
    EXPECT_TRUE(reopened->outlet(QStringLiteral("filters_pane"))->isVisible());
    EXPECT_GT(reopened->outlet(QStringLiteral("filters_pane"))->height(), 0);
    auto *slotAgain = dynamic_cast<DSTableFilterViewDelegate *>(reopened->filterDelegateAtIndex(0));
    ASSERT_TRUE(slotAgain);
    QComboBox *popupAgain = slotAgain->filter_button();
    EXPECT_EQ(popupAgain->currentText(), QStringLiteral("race"));
    EXPECT_EQ(entries(popupAgain), (QStringList{QString(), QStringLiteral("race")})) << "only what it shows, unopened";
    QTest::mouseClick(popupAgain, Qt::LeftButton);
    ASSERT_TRUE(popupAgain->view()->isVisible());
    EXPECT_EQ(entries(popupAgain), columns);
    EXPECT_EQ(popupAgain->currentText(), QStringLiteral("race"));
    popupAgain->hidePopup();
    const Kept keptAgain =
        keptRows(reopened.get(), ds_object_cast<DSNumericDataColumn>(columnNamed(again, QStringLiteral("bwt"))));
    EXPECT_EQ(keptAgain.count, oracle.count);
    EXPECT_NEAR(keptAgain.mean, oracle.mean, 1e-9);
    keepPicture(reopened->document_window(), QStringLiteral("filter_reopened_window.png"));

    // The keys of a closed pop-up never opened walk the whole list.
    auto *second = dynamic_cast<DSTableFilterViewDelegate *>(reopened->filterDelegateAtIndex(1));
    ASSERT_TRUE(second);
    QComboBox *unopened = second->filter_button();
    ASSERT_EQ(entries(unopened), QStringList{QString()});
    unopened->setFocus();
    for (const char *expected : {"low", "age"}) {
        QTest::keyClick(unopened, Qt::Key_Down);
        QApplication::processEvents();
        EXPECT_EQ(second->selectedColumn(), columnNamed(again, QLatin1String(expected)));
        EXPECT_EQ(unopened->currentText(), QLatin1String(expected));
    }
    EXPECT_EQ(entries(unopened), columns);
    reopened->close();
}

// An imported column holds no formatter or partition of its own: it
// answers stand-ins holding the defaults, and looking (the filter slot's
// partition popover opened and closed) changes nothing in the document.
// The popover's first change makes the partition the column's own within
// that change: one step of Undo leaves the column as imported, Redo brings
// the change back, and saved and opened again the column keeps it while
// the columns nobody changed still hold none.
TEST_F(FilterImportTest, AnImportedColumnsPartitionIsMadeAtItsFirstChangeAsOneUndoStep)
{
    document->document_window()->resize(1280, 860);
    DSTable *births = importTestCSVFile(document.get(), QStringLiteral(OSTREL_TEST_SOURCE_DIR "/fixtures/birthwt.csv"));
    ASSERT_TRUE(births);
    DSManagedObjectContext *context = document->managedObjectContext();
    const auto ownedBy = [](DSManagedObjectContext *in, const char *entity) {
        return in->objectsOfEntity(QString::fromLatin1(entity)).size();
    };
    EXPECT_EQ(ownedBy(context, "DSPartition"), 0) << "the import makes no partitions";
    EXPECT_EQ(ownedBy(context, "DSTextFormatter"), 0) << "nor text formatters";
    auto *bwt = ds_object_cast<DSNumericDataColumn>(columnNamed(births, QStringLiteral("bwt")));
    ASSERT_TRUE(bwt);
    EXPECT_FALSE(bwt->objectForKey(QStringLiteral("number_formatter"))) << "nor number formatters";
    ASSERT_NO_FATAL_FAILURE(clickToolbarItem(document.get(), QStringLiteral("filters")));
    auto *slot = dynamic_cast<DSTableFilterViewDelegate *>(document->filterDelegateAtIndex(0));
    ASSERT_TRUE(slot);
    ASSERT_NO_FATAL_FAILURE(chooseWithTheMouse(slot->filter_button(), QStringLiteral("bwt")));
    ASSERT_EQ(slot->selectedColumn(), bwt);
    DSUndoManager *undo = context->undoManager();
    ASSERT_TRUE(undo);
    QApplication::processEvents();
    const quint64 chosen = undo->stateMark();
    QPushButton *configure = slot->configure_button();
    ASSERT_TRUE(configure->isVisible() && configure->isEnabled());
    QTest::mouseClick(configure, Qt::LeftButton);
    DSManagedObject *standIn = bwt->filter_partition();
    auto *popover = dynamic_cast<DSNumericPartitionViewDelegate *>(
        DSPartitionViewDelegate::controllerForPartition(document.get(), standIn));
    ASSERT_TRUE(popover && popover->popover()->isVisible());
    ASSERT_EQ(popover->partition(), standIn);
    EXPECT_TRUE(standIn->isStandIn());
    EXPECT_EQ(popover->num_partition()->partition_type(), 0) << "quantiles, as a new partition";
    EXPECT_GT(popover->cutoffsSource()->rowCount(), 1) << "the stand-in cuts the column's values";
    keepPicture(popover->popover(), QStringLiteral("stand_in_partition_popover.png"));
    QApplication::processEvents();
    EXPECT_EQ(undo->stateMark(), chosen) << "looking is no step";
    EXPECT_EQ(ownedBy(context, "DSPartition"), 0);

    // The first change: fixed-width intervals.
    popover->typeGroup()->button(1)->click();
    QApplication::processEvents();
    EXPECT_EQ(bwt->objectForKey(QStringLiteral("filter_partition")), standIn) << "the column's own now";
    EXPECT_FALSE(standIn->isStandIn());
    EXPECT_EQ(standIn->managedObjectContext(), context);
    EXPECT_EQ(ds_object_cast<DSNumericPartition>(standIn)->column(), bwt);
    EXPECT_EQ(ds_object_cast<DSNumericPartition>(bwt->filter_partition())->partition_type(), 1);
    EXPECT_EQ(ownedBy(context, "DSPartition"), 1);
    EXPECT_NE(undo->stateMark(), chosen);
    QTest::mouseClick(configure, Qt::LeftButton);
    EXPECT_FALSE(popover->popover()->isVisible());

    // One step back (Edit ▸ Undo): as imported.
    document->undo();
    QApplication::processEvents();
    EXPECT_EQ(undo->stateMark(), chosen);
    EXPECT_FALSE(bwt->objectForKey(QStringLiteral("filter_partition")));
    ASSERT_TRUE(bwt->filter_partition());
    EXPECT_TRUE(bwt->filter_partition()->isStandIn());
    EXPECT_EQ(ds_object_cast<DSNumericPartition>(bwt->filter_partition())->partition_type(), 0);
    EXPECT_EQ(ownedBy(context, "DSPartition"), 0);
    document->redo();
    QApplication::processEvents();
    EXPECT_EQ(bwt->objectForKey(QStringLiteral("filter_partition")), standIn);
    EXPECT_EQ(ds_object_cast<DSNumericPartition>(bwt->filter_partition())->partition_type(), 1);

    // Saved and opened again.
    QTemporaryDir folder;
    const std::unique_ptr<DSStatDocumentWindow> reopened = savedAndOpenedAgain(folder);
    ASSERT_TRUE(reopened);
    DSTable *again = reopened->active_table();
    ASSERT_TRUE(again);
    auto *bwtAgain = ds_object_cast<DSNumericDataColumn>(columnNamed(again, QStringLiteral("bwt")));
    DSColumn *ageAgain = columnNamed(again, QStringLiteral("age"));
    ASSERT_TRUE(bwtAgain && ageAgain);
    auto *kept = ds_object_cast<DSNumericPartition>(bwtAgain->objectForKey(QStringLiteral("filter_partition")));
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->partition_type(), 1);
    EXPECT_EQ(kept->column(), bwtAgain);
    EXPECT_EQ(ownedBy(reopened->managedObjectContext(), "DSPartition"), 1) << "the others still hold none";
    EXPECT_FALSE(ageAgain->objectForKey(QStringLiteral("filter_partition")));
    EXPECT_TRUE(ageAgain->filter_partition() && ageAgain->filter_partition()->isStandIn());
    EXPECT_FALSE(reopened->isDocumentEdited()) << "opening makes nothing";
    reopened->close();
}

} // namespace filter_pane_test
