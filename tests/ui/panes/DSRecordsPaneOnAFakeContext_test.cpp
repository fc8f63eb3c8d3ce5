// The records pane against a fake document context instead of a window: it
// shows the rows of the mask its document hands it, and a click on its
// buttons asks its document for exactly the rungs the window answers.

#include "../sheets/sheet_test_support.h"
#include "../window/fake_document_context.h"

#include "model/DSDataTable.h"
#include "model/DSNumericDataColumn.h"
#include "platform/store/DSManagedObjectContext.h"
#include "ui/panes/DSRecordsTableDelegate.h"
#include "ui/panes/DSRecordsTableView.h"
#include "ui/panes/DSRecordsViewDelegate.h"

#include <QAbstractButton>
#include <QItemSelectionModel>
#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QWidget>

#include <memory>

#include <gtest/gtest.h>

namespace {

// Holds the pane and the fake document it talks to. The context is declared before the pane, so it
// is destroyed after it, and the pane's pointer to it stays good through teardown.
class RecordsPaneOnAFakeContextTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Has to come before the context is made, which is why the context is a pointer filled
        // here and not a plain member.
        ensureWindowTestApplication();
        context = std::make_unique<FakeDocumentContext>();
        table = ds_object_cast<DSDataTable>(context->active_table());
        ASSERT_TRUE(table);
        addNumericColumn(table, QStringLiteral("x"), {1, 2, 3, 4, 5});
        table->setNum_records(5);
        context->managedObjectContext()->processPendingChanges();
        // The pane gets its document before it is woken, and its outlets are read only after that.
        pane.setDocument(context.get());
        pane.awakeFromNib();
        view = pane.outlets().recordsView;
        ASSERT_TRUE(view);
        view->resize(600, 400);
        view->show();
        refresh();
        // Drops whatever setting up made the pane ask for, so a test compares only the calls it
        // causes itself.
        context->calls.clear();
    }

    void TearDown() override { pane.teardown(); }

    // What the window's refresh does to a shown records pane.
    void refresh()
    {
        pane.rebuildRecordsTable();
        pane.refreshView(nullptr);
        QApplication::processEvents();
    }

    // The texts of one grid column from top to bottom, as displayed. Column 1 is x, the first data
    // column.
    QStringList column(int c) const
    {
        QStringList values;
        const DSRecordsTableDelegate *model = pane.records_table_delegate();
        for (int r = 0; r < model->rowCount(); ++r)
            values << model->index(r, c).data().toString();
        return values;
    }

    // Made once the entity classes are registered.
    std::unique_ptr<FakeDocumentContext> context;
    DSRecordsViewDelegate pane;
    DSDataTable *table = nullptr;
    QWidget *view = nullptr;
};

} // namespace

TEST_F(RecordsPaneOnAFakeContextTest, TheGridShowsTheRowsOfTheDocumentsMask)
{
    ASSERT_EQ(column(1), QStringList({"1", "2", "3", "4", "5"})) << "no mask: every row";
    // The lowest bit is record 0, so this keeps records 0, 2 and 4, whose values are 1, 3 and 5.
    // One byte is enough for five records.
    const uint8_t oddRows = 0b10101;
    context->mask = ds_row_mask_copy(&oddRows, 1, 5);
    refresh();
    EXPECT_EQ(column(1), QStringList({"1", "3", "5"}));
    keepPicture(view, QStringLiteral("records_on_a_fake_context.png"));
    context->mask = nullptr;
    refresh();
    EXPECT_EQ(column(1), QStringList({"1", "2", "3", "4", "5"}));
    EXPECT_TRUE(context->calls.isEmpty()) << "showing rows asks the document for nothing but them: "
                                         << context->calls.join(", ").toStdString();
}

TEST_F(RecordsPaneOnAFakeContextTest, AddingARowHidesTheFiltersAndRefreshesTheDocument)
{
    ASSERT_TRUE(table->edit_data_unlocked()) << "a new table is open for editing";
    auto *add = pane.outlets().addRowsButton;
    ASSERT_TRUE(add);
    ASSERT_TRUE(add->isEnabled());
    QTest::mouseClick(add, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(table->num_records(), 6);
    // Comparing the whole list fixes the order of the two calls and rules out a third.
    EXPECT_EQ(context->calls, QStringList({"hideFiltersPane", "refreshView"}));
    EXPECT_EQ(pane.records_table_delegate()->rowCount(), 6);
    // Rows count from 0, so the sixth record is row 5.
    EXPECT_TRUE(pane.records_table()->selectionModel()->isRowSelected(5)) << "the new record is selected";
}
