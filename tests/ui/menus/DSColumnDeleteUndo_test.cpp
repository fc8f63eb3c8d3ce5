// Column ▸ Delete Columns on a block of an imported table with filters in
// force, then Edit ▸ Undo and Redo: each step leaves the window's table,
// its filters and the document it saves as the step before made them.
#include "../sheets/derived_column_test_support.h"

#include "filter/DSTableFilter.h"
#include "filter/DSTableFilterSet.h"
#include "model/DSColumn.h"
#include "model/DSRowMask.h"
#include "model/DSTable.h"
#include "model/ds_row_mask.h"
#include "ui/filter/DSTableFilterViewDelegate.h"
#include "ui/panes/DSSummaryViewDelegate.h"
#include "ui/window/DSStatDocumentWindow.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeySequence>
#include <QTemporaryDir>

namespace {

// What a user sees of the active table: its columns in order with their
// values, the filters of each set in slot order, and the rows kept.
QStringList shown(DSStatDocumentWindow *document)
{
    DSTable *table = document->active_table();
    if (!table)
        return {QStringLiteral("no table")};
    QStringList lines;
    for (DSColumn *column : table->sortedColumns()) {
        QStringList values;
        for (qint64 row = 0; row < table->num_records(); ++row)
            values << column->valueText(row);
        lines << QStringLiteral("%1 %2: %3").arg(column->index()).arg(column->name(), values.join(QLatin1Char('|')));
    }
    for (qint64 s = 0; DSManagedObject *object = table->filterSetAtIndex(s); ++s)
        if (auto *set = ds_object_cast<DSTableFilterSet>(object))
            for (DSTableFilter *filter : set->sortedFilters())
                lines << QStringLiteral("set %1 filter %2 (%3): %4 %5")
                             .arg(s)
                             .arg(filter->index())
                             .arg(filter->is_enabled() ? QStringLiteral("on") : QStringLiteral("off"),
                                  filter->column() ? filter->column()->name() : QStringLiteral("-"),
                                  filter->stringConditionsArray().join(QLatin1Char(';')));
    const DSRowMaskRef mask = document->getMask();
    qint64 kept = 0;
    for (qint64 row = 0; row < table->num_records(); ++row)
        kept += !ds_mask_data(mask) || ds_mask_test(ds_mask_data(mask), row);
    lines << QStringLiteral("rows kept: %1").arg(kept);
    return lines;
}

class ColumnDeleteUndoTest : public DerivedColumnWindowTest
{
protected:
    // The document saved into a new package, a copy of that package opened
    // as the application opens a file (the saved one is the document's own
    // now), and what its window shows.
    QStringList shownWhenSavedAndOpened(const QString &name)
    {
        const QString saved = scratch.filePath(name);
        DSError error;
        EXPECT_TRUE(document->writeSafelyToURL(QUrl::fromLocalFile(saved), DSStatDocument::nativeType,
                                               DSSaveOperation::SaveAs, &error))
            << error.localizedDescription.toStdString();
        const QString copy = scratch.filePath(QStringLiteral("copy of ") + name);
        QDir().mkpath(copy);
        for (const QString &file : QDir(saved).entryList(QDir::Files))
            EXPECT_TRUE(QFile::copy(QDir(saved).filePath(file), QDir(copy).filePath(file)));
        DSStatDocumentWindow *opened = openTestDocument(*controller, copy);
        if (!opened || opened == document)
            return {QStringLiteral("not opened")};
        const QStringList lines = shown(opened);
        opened->close();
        QApplication::processEvents();
        return lines;
    }
    // The slot's pop-up set to the column with the mouse.
    DSTableFilterViewDelegate *filterOn(int slot, const QString &column)
    {
        auto *filter = dynamic_cast<DSTableFilterViewDelegate *>(document->filterDelegateAtIndex(slot));
        EXPECT_TRUE(filter);
        if (filter)
            chooseWithTheMouse(filter->filter_button(), column);
        QApplication::processEvents();
        return filter;
    }

    DSColumn *columnNamed(const QString &name) const
    {
        for (DSColumn *column : document->active_table()->sortedColumns())
            if (column->name() == name)
                return column;
        return nullptr;
    }

    RegisteredFilterPane filterPane;
    QTemporaryDir scratch;
};

TEST_F(ColumnDeleteUndoTest, UndoAndRedoOfABlockDeletedLeaveTableFiltersAndSavedDocumentAsTheStepBefore)
{
    document->document_window()->resize(1280, 860);
    DSTable *data = importTestCSVFile(document, QStringLiteral(OSTREL_MENU_TEST_FIXTURES "/delete_block.csv"));
    ASSERT_TRUE(data);
    ASSERT_EQ(data->num_records(), 8);
    QApplication::processEvents();

    // A filter on a column of the block and one keeping a city's rows.
    ASSERT_NO_FATAL_FAILURE(clickToolbarItem(document, QStringLiteral("filters")));
    ASSERT_TRUE(filterOn(0, QStringLiteral("x2")));
    DSTableFilterViewDelegate *cities = filterOn(1, QStringLiteral("city"));
    ASSERT_TRUE(cities);
    ASSERT_NO_FATAL_FAILURE(clickFilterValue(cities, QStringLiteral("Oslo (")));

    const QStringList before = shown(document);
    ASSERT_TRUE(before.contains(QStringLiteral("rows kept: 4"))) << before.join(QLatin1Char('\n')).toStdString();
    const QStringList savedBefore = shownWhenSavedAndOpened(QStringLiteral("before.ostrel"));
    EXPECT_EQ(savedBefore, before);

    // The block group .. label chosen in the summary list, then deleted.
    ASSERT_NO_FATAL_FAILURE(clickToolbarItem(document, QStringLiteral("summary")));
    auto *summary = document->paneOf<DSSummaryViewDelegate>();
    ASSERT_TRUE(summary);
    const QStringList block{"group", "x1", "x2", "x3", "label"};
    for (const QString &name : block)
        clickColumnInSummary(summary, columnNamed(name), name == block.first() ? Qt::NoModifier : Qt::ControlModifier);
    ASSERT_EQ(document->clickedOrSelectedColumns().size(), block.size());
    chooseColumnCommand(QStringLiteral("Delete Columns"));
    QApplication::processEvents();
    EXPECT_EQ(columnNames(), (QStringList{"id", "city", "score", "weight"}));
    const QStringList after = shown(document);
    keepPicture(document->document_window(), QStringLiteral("column_block_deleted.png"));
    const QStringList savedAfter = shownWhenSavedAndOpened(QStringLiteral("after.ostrel"));
    EXPECT_EQ(savedAfter, after);

    pressShortcut(document->document_window(), QKeySequence::Undo);
    EXPECT_EQ(shown(document), before);
    EXPECT_EQ(shownWhenSavedAndOpened(QStringLiteral("undone.ostrel")), savedBefore);
    keepPicture(document->document_window(), QStringLiteral("column_block_undone.png"));

    pressShortcut(document->document_window(), QKeySequence::Redo);
    EXPECT_EQ(shown(document), after);
    EXPECT_EQ(shownWhenSavedAndOpened(QStringLiteral("redone.ostrel")), savedAfter);
}

} // namespace
