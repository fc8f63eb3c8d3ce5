/*
 * Drives the records pane inside a shown document window with keys, clicks and model calls, then
 * checks the grid's texts, the stored values, the selection and the drawn pixels. A typical test
 * adds columns, calls show to bring the record count, the window and the pane into step, and reads
 * the result through the grid's model or from the columns. Typed edits go through the grid's own
 * editor, so opening, parsing and committing are exercised together. The mask test makes its own
 * window instead, because its filter has to be registered before the window exists.
 */
#include "../sheets/shown_document_support.h"

#include "model/DSDataTable.h"
#include "model/DSNumberFormatter.h"
#include "model/DSNumericDataColumn.h"
#include "model/DSTextDataColumn.h"
#include "model/DSTimeDataColumn.h"
#include "platform/store/DSEntityDescription.h"
#include "platform/store/DSManagedObjectContext.h"
#include "ui/panes/DSCreateDataColumnSheetDelegate.h"
#include "ui/panes/DSRecordsTableDelegate.h"
#include "ui/panes/DSRecordsTableHeaderView.h"
#include "ui/panes/DSRecordsTableView.h"
#include "ui/panes/DSRecordsViewDelegate.h"
#include "model/DSRowFilter.h"
#include "ui/window/DSStatDocumentWindow.h"
#include "tests/support/ds_model_tester.h"

#include <QApplication>
#include <QCborMap>
#include <QComboBox>
#include <QDialog>
#include <QPushButton>
#include <QDate>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolTip>
#include <QTemporaryDir>
#include <QHelpEvent>
#include <QFile>

#include <algorithm>
#include <cmath>

namespace {

// Counts and typed numbers as a user in the United States sees them,
// whatever the machine's locale.
class RecordsPaneTest : public ShownDocumentTest<>
{
protected:
    // A fatal assertion in the base SetUp returns from that function only, so the failure is
    // looked up before document is used. The pointers set here belong to the window and are only
    // borrowed.
    void SetUp() override
    {
        ShownDocumentTest::SetUp();
        if (HasFatalFailure())
            return;
        pane = document->paneOf<DSRecordsViewDelegate>();
        ASSERT_TRUE(pane) << "the window makes its records pane";
        grid = pane->records_table();
        model = pane->records_table_delegate();
    }

    DSNumericDataColumn *numbers(const QString &name, const std::vector<double> &values)
    {
        return addNumericColumn(table, name, values);
    }

    DSTextDataColumn *texts(const QString &name, const std::vector<const char *> &values)
    {
        return addTextColumn(table, name, values);
    }

    // Adds a time column after the existing ones, with the given number of missing values. A
    // relative unit of 1 makes it a time of day instead of a date. A caller passing 0 rows appends
    // its own values and calls saveAfterImport again.
    DSTimeDataColumn *times(const QString &name, qint64 rows, bool timeOfDay)
    {
        auto *column = context->insertNewObject<DSTimeDataColumn>(QStringLiteral("DSTimeDataColumn"));
        column->setName(name);
        if (timeOfDay)
            column->setRelative_time_unit(1);
        table->insertNewColumns({column}, table->columns().size());
        for (qint64 i = 0; i < rows; ++i)
            column->appendTimeValue(NAN, 0);
        column->saveAfterImport();
        return column;
    }

    // A new table is open for editing; a test that types opens it again.
    void show(qint64 records, bool editing = false)
    {
        // The lock and the count are set on the table first and pending changes processed, so the
        // window and the pane refresh from the final state. The count is the caller's to match to
        // the columns' lengths.
        table->setEdit_data_unlocked(editing);
        table->setNum_records(records);
        context->processPendingChanges();
        document->refreshView(nullptr);
        pane->rebuildRecordsTable();
        pane->refreshView(nullptr);
    }

    // The grid's open editor (closed ones linger hidden until deleted).
    QLineEdit *openEditor() const
    {
        for (auto *field : grid->viewport()->findChildren<QLineEdit *>())
            if (field->isVisible())
                return field;
        return nullptr;
    }

    // Grid column 0 is the record number, so the table's first column is grid column 1.
    QString cell(int row, int column) const { return model->index(row, column).data().toString(); }
    QString countLabel() const { return pane->outlets().numberOfRecordsLabel->text(); }

    // Types text into a cell through the grid's editor and ends with a key.
    void type(int row, int column, const QString &text, Qt::Key end = Qt::Key_Return)
    {
        // Return may have opened the cell below: leave it as it is.
        if (QLineEdit *open = openEditor()) {
            QTest::keyClick(open, Qt::Key_Escape);
            QApplication::processEvents();
        }
        // Goes through the view's editor and not the model, so a cell that cannot be edited fails
        // at the assertion below. That assertion leaves only this helper, and the calling test
        // goes on.
        grid->editCell(row, column);
        QLineEdit *field = openEditor();
        ASSERT_TRUE(field) << "an editor opened at " << row << ", " << column;
        // Selecting everything makes the typed text replace the old value instead of joining it.
        field->selectAll();
        QTest::keyClicks(field, text);
        QTest::keyClick(field, end);
        QApplication::processEvents();
    }

    DSRecordsViewDelegate *pane = nullptr;
    DSRecordsTableView *grid = nullptr;
    DSRecordsTableDelegate *model = nullptr;
};

} // namespace

// One column of each kind, each with a missing value, since each kind shows a missing value in its
// own way or as an empty cell.
TEST_F(RecordsPaneTest, CellsShowValuesLabelsAndMissingByKind)
{
    DSNumericDataColumn *sex = numbers(QStringLiteral("sex"), {1, 2, NAN});
    QCborMap labels;
    // Only 1 gets a label, so the cell holding 2 shows that a value without one falls back to its
    // number.
    labels.insert(1.0, QStringLiteral("Male"));
    sex->setCategory_labels(labels);
    sex->setTreat_as_categories(true);
    texts(QStringLiteral("name"), {"Ann", "", "Bo"});
    times(QStringLiteral("when"), 3, false);
    table->setShow_category_labels(true);
    show(3);

    ASSERT_EQ(model->rowCount(), 3);
    // Three data columns and the record number column.
    ASSERT_EQ(model->columnCount(), 4);
    // The user role names columns from zero without counting the record number column, so grid
    // column 1 is "column0".
    EXPECT_EQ(model->headerData(1, Qt::Horizontal, Qt::UserRole).toString(), QStringLiteral("column0"));
    EXPECT_EQ(model->headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("name"));
    EXPECT_EQ(cell(0, 0), QStringLiteral("1."));
    EXPECT_EQ(cell(0, 1), QStringLiteral("Male")) << "labels on";
    EXPECT_EQ(cell(1, 1), QStringLiteral("2"));
    EXPECT_EQ(cell(2, 1), QStringLiteral("")) << "missing number";
    EXPECT_EQ(cell(1, 2), QStringLiteral("-")) << "missing text";
    EXPECT_EQ(cell(0, 3), QStringLiteral("")) << "missing time";
    EXPECT_EQ(countLabel(), QStringLiteral("3 records"));

    // Category labels stay switched on in the table; unlocking alone makes the cell show the
    // number behind the label.
    table->setEdit_data_unlocked(true);
    pane->refreshView(nullptr);
    EXPECT_EQ(cell(0, 1), QStringLiteral("1")) << "the number while the table is edited";
    EXPECT_TRUE(model->flags(model->index(0, 1)) & Qt::ItemIsEditable);
    EXPECT_FALSE(model->flags(model->index(0, 0)) & Qt::ItemIsEditable) << "record numbers are never edited";
}

namespace {

// The darkest pixel inside a cell of the grid as drawn: text in the normal
// colour is near black, grey text is not, an empty cell is the background.
int darkestInCell(DSRecordsTableView *grid, const QModelIndex &index)
{
    const QImage picture = grid->viewport()->grab().toImage();
    // The inset keeps the cell's border out of the measurement, and the intersection keeps the
    // loops inside the picture. A cell scrolled out of view gives an empty rectangle, so the
    // result stays 255, the value for pure white.
    const QRect cell = grid->visualRect(index).adjusted(1, 1, -1, -1) & picture.rect();
    int darkest = 255;
    for (int y = cell.top(); y <= cell.bottom(); ++y)
        for (int x = cell.left(); x <= cell.right(); ++x)
            darkest = std::min(darkest, qGray(picture.pixel(x, y)));
    return darkest;
}

} // namespace

// A column whose first value is missing greys that cell only: the rows
// below keep the normal colour, and their dates show.
TEST_F(RecordsPaneTest, OnlyTheMissingCellOfAColumnIsGrey)
{
    numbers(QStringLiteral("number"), {NAN, 1.5, 2.5});
    texts(QStringLiteral("text"), {"", "b", "c"});
    // Made with no rows, so the loop below decides the first value, which has to be the missing
    // one.
    DSTimeDataColumn *when = times(QStringLiteral("when"), 0, false);
    const double day = 86400;
    // Values are in seconds: days 700 and 701 are one day apart, so they must show as two
    // different dates.
    for (double t : {double(NAN), 700 * day, 701 * day})
        when->appendTimeValue(t, day);
    when->saveAfterImport();
    show(3);
    document->document_window()->resize(700, 400);
    QApplication::processEvents();

    struct Case
    {
        int column;
        const char *kind;
    };
    for (const Case c : {Case{1, "numeric"}, Case{2, "text"}, Case{3, "time"}}) {
        SCOPED_TRACE(c.kind);
        // A valid foreground means the model asks for a colour of its own; an invalid one leaves
        // the cell to the view's normal text colour.
        EXPECT_TRUE(model->index(0, c.column).data(Qt::ForegroundRole).isValid()) << "the missing cell is grey";
        for (int row : {1, 2}) {
            const QModelIndex index = model->index(row, c.column);
            EXPECT_FALSE(index.data(Qt::ForegroundRole).isValid()) << "row " << row << " in the normal colour";
            EXPECT_FALSE(index.data().toString().isEmpty()) << "row " << row << " shows its value";
            // qGray runs from 0 for black to 255 for white, so below 60 means that near-black text
            // was really drawn, not just that the model asked for no colour.
            EXPECT_LT(darkestInCell(grid, index), 60) << "row " << row << " drawn dark";
        }
    }
    EXPECT_EQ(cell(1, 1), QStringLiteral("1.5"));
    EXPECT_EQ(cell(0, 3), QString());
    EXPECT_NE(cell(1, 3), cell(2, 3)) << "two different dates";
    // Measured in the text column because a missing text is drawn as "-", while a missing number
    // or time leaves nothing in the cell to measure.
    EXPECT_GT(darkestInCell(grid, model->index(0, 2)), 60) << "the missing text is grey";
    keepPicture(document->document_window(), QStringLiteral("records_first_value_missing.png"));
}

// Covers the three forms of the label: a grouped count with a selection, the plain plural left to
// other tests, and the singular.
TEST_F(RecordsPaneTest, TheCountLabelNamesRecordsAndTheSelection)
{
    numbers(QStringLiteral("x"), std::vector<double>(1234, 1.0));
    show(1234);
    grid->selectRow(0);
    // Select without Clear adds the whole of row 5 to the row already selected, which makes two.
    grid->selectionModel()->select(model->index(5, 0),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
    model->reload();
    EXPECT_EQ(countLabel(), QStringLiteral("1,234 records (2 selected)"));
    // Dropping three of 1,234 records leaves 1,231, the count handed to show.
    table->dropRows({0, 1, 2});
    show(1231);
    table->setNum_records(1);
    model->reload();
    // The exact text also proves that the selection part is gone, along with the plural "s".
    EXPECT_EQ(countLabel(), QStringLiteral("1 record"));
}

// The same gesture, typing into a cell, has to give a date, a time of day or a number depending on
// the column it lands in.
TEST_F(RecordsPaneTest, TypedValuesAreParsedByTheColumnsKind)
{
    DSTimeDataColumn *day = times(QStringLiteral("day"), 2, false);
    DSTimeDataColumn *clock = times(QStringLiteral("clock"), 2, true);
    DSNumericDataColumn *x = numbers(QStringLiteral("x"), {1, 2});
    show(2, true);

    // Grid columns follow the order in which the columns were added: 1 is the date, 2 the time of
    // day, 3 the number.
    type(0, 1, QStringLiteral("12/25/24"));
    type(0, 2, QStringLiteral("3:15 PM"));
    type(0, 3, QStringLiteral("abc"));
    type(1, 3, QStringLiteral("2.5"));

    const double *value = nullptr, *interval = nullptr;
    ASSERT_EQ(day->getTimeValues(&value, &interval, 0, 1), 1);
    // A date is held as seconds since 1 January 2001, and its interval tells how exact it is:
    // 86,400 seconds for a whole day, against 60 for the time typed to the minute below.
    EXPECT_EQ(*value, double(QDate(2001, 1, 1).daysTo(QDate(2024, 12, 25))) * 86400);
    EXPECT_EQ(*interval, 86400);
    ASSERT_EQ(clock->getTimeValues(&value, &interval, 0, 1), 1);
    EXPECT_EQ(*value, 15 * 3600 + 15 * 60) << "15:15 is 54,900 seconds after midnight";
    EXPECT_EQ(*interval, 60);
    const double *numbersRead = nullptr;
    ASSERT_EQ(x->getValues(&numbersRead, 0, 2), 2);
    EXPECT_TRUE(std::isnan(numbersRead[0])) << "text no rule reads is missing";
    EXPECT_EQ(numbersRead[1], 2.5);
}

// A date typed into a time column's cell is a cell edit held until the
// document saves, as typed numbers and texts are, and the window's undo
// takes back that cell alone.
TEST_F(RecordsPaneTest, ATypedTimeWaitsForTheSaveAndUndoesByTheCell)
{
    DSTimeDataColumn *day = times(QStringLiteral("day"), 3, false);
    show(3, true);
    // Taken before any typing, to compare with the stored array once the edits are made.
    const QByteArray stored = day->time_values();

    type(1, 1, QStringLiteral("12/25/24"));
    type(2, 1, QStringLiteral("1/2/03"));
    const double christmas = double(QDate(2001, 1, 1).daysTo(QDate(2024, 12, 25))) * 86400;
    const double *value = nullptr, *interval = nullptr;
    // getTimeValues already sees the typed date although time_values does not change until a save,
    // so the two must not be used in place of each other.
    ASSERT_EQ(day->getTimeValues(&value, &interval), 3);
    EXPECT_EQ(value[1], christmas);
    EXPECT_EQ(interval[1], 86400);
    EXPECT_FALSE(cell(1, 1).isEmpty());
    EXPECT_TRUE(day->hasUnsavedEdits());
    EXPECT_EQ(day->time_values(), stored) << "the stored array waits for the save";

    // Pending changes are processed before undo is asked for, so both edits are complete by then
    // and a single undo takes back only the later one.
    context->processPendingChanges();
    document->undo();
    // The values are fetched again after the undo instead of reading through the earlier pointers.
    ASSERT_EQ(day->getTimeValues(&value, &interval), 3);
    EXPECT_EQ(value[1], christmas) << "the first edit stays";
    EXPECT_TRUE(std::isnan(value[2])) << "the second edit is undone";
    EXPECT_TRUE(cell(2, 1).isEmpty());
    EXPECT_FALSE(cell(1, 1).isEmpty());
    keepPicture(document->document_window(), QStringLiteral("records_time_edited.png"));
}

// Filling in a table by keyboard must not stop at its end: Tab in the last cell makes the next
// record and goes on there.
TEST_F(RecordsPaneTest, TabAtTheLastCellAddsARecordAndEditsItsFirstCell)
{
    numbers(QStringLiteral("a"), {1, 2});
    numbers(QStringLiteral("b"), {3, 4});
    show(2, true);

    // Row 1, column 2 is the bottom right cell of two records by two columns. The typed 7 must be
    // kept as well as the new record made.
    type(1, 2, QStringLiteral("7"), Qt::Key_Tab);
    EXPECT_EQ(table->num_records(), 3);
    EXPECT_EQ(model->rowCount(), 3);
    EXPECT_EQ(grid->currentIndex().row(), 2);
    EXPECT_EQ(grid->currentIndex().column(), 1) << "the first editable column";
    EXPECT_TRUE(openEditor()) << "editing the new cell";
    EXPECT_EQ(cell(1, 2), QStringLiteral("7"));
    keepPicture(document->document_window(), QStringLiteral("records_grid_editing.png"));
}

// Selection belongs to records and not to rows, so it has to be carried over each time the order
// changes.
TEST_F(RecordsPaneTest, SortingKeepsTheSelectedRecordsSelected)
{
    numbers(QStringLiteral("x"), {5, NAN, 1, 5, 3, 2});
    texts(QStringLiteral("t"), {"b", "a", "c", "a", "b", "c"});
    show(6);
    pane->selectRecords({0, 2, 4});
    EXPECT_EQ(pane->selectedRecords(), (DSIndexSet{0, 2, 4}));

    model->sort(1, Qt::DescendingOrder);
    EXPECT_EQ(table->sort_by_column(), table->columnAtIndex(0));
    std::vector<qint64> order;
    for (int row = 0; row < 6; ++row)
        order.push_back(pane->convertRowToIndex(row));
    // Records 0 and 3 share the value 5 and keep their order even though the sort is descending;
    // then come 3, 2 and 1, and the missing value of record 1.
    EXPECT_EQ(order, (std::vector<qint64>{0, 3, 4, 5, 2, 1})) << "ties in record order, missing last";
    // Records 0, 4 and 2 now stand in rows 0, 2 and 4, the same rows that were selected before the
    // sort.
    EXPECT_EQ(pane->selectedRecords(), (DSIndexSet{0, 2, 4}));
    EXPECT_EQ(pane->selectedColumns(), QList<DSColumn *>{table->columnAtIndex(0)}) << "the sort column";

    model->sort(2, Qt::AscendingOrder);
    order.clear();
    for (int row = 0; row < 6; ++row)
        order.push_back(pane->convertRowToIndex(row));
    // "a" is held by records 1 and 3, "b" by 0 and 4, "c" by 2 and 5. The selected records move to
    // rows 2, 4 and 3, so here keeping the records differs from keeping the rows.
    EXPECT_EQ(order, (std::vector<qint64>{1, 3, 0, 4, 2, 5})) << "text by bin, ties in record order";
    EXPECT_EQ(pane->selectedRecords(), (DSIndexSet{0, 2, 4}));
    keepPicture(document->document_window(), QStringLiteral("records_grid_sorted.png"));
}

// The search hides columns in the view only; the grid column numbers used here stay the same while
// it is on.
TEST_F(RecordsPaneTest, TheColumnSearchHidesOtherColumns)
{
    numbers(QStringLiteral("height"), {1});
    numbers(QStringLiteral("weight"), {2});
    show(1);
    pane->updateFilter(QStringLiteral("height"));
    EXPECT_FALSE(grid->isColumnHidden(1));
    EXPECT_TRUE(grid->isColumnHidden(2));
    pane->updateFilter(QStringLiteral("   "));
    EXPECT_FALSE(grid->isColumnHidden(2)) << "blanks only show every column";
}

// Each pass goes from opening the sheet to an open editor in the new column, for one kind of
// column at a time.
TEST_F(RecordsPaneTest, TheAddColumnSheetAppendsAnEmptyColumnOfTheChosenKind)
{
    numbers(QStringLiteral("x"), {1, 2, 3, 4, 5});
    show(5, true);
    // A search that matches only x would hide the new column, so saving the sheet has to clear it.
    table->column_filter_records = QStringLiteral("x");
    DSCreateDataColumnSheetDelegate *sheet = pane->create_column_sheet_delegate();
    ASSERT_TRUE(sheet);
    auto *kind = sheet->outlets().typeButton;
    auto *name = sheet->outlets().nameField;

    struct Case
    {
        int kind;
        const char *entity;
        bool timeOfDay;
    };
    for (const Case &c : {Case{DSCreateDataColumnSheetDelegate::TimeOfDay, "DSTimeDataColumn", true},
                          Case{DSCreateDataColumnSheetDelegate::DateAndTime, "DSTimeDataColumn", false},
                          Case{DSCreateDataColumnSheetDelegate::Duration, "DSNumericDataColumn", false},
                          Case{DSCreateDataColumnSheetDelegate::Text, "DSTextDataColumn", false}}) {
        pane->addColumn();
        ASSERT_TRUE(sheet->isShown());
        ASSERT_TRUE(QTest::qWaitForWindowActive(sheet->sheet())) << "the user sees the sheet";
        kind->setCurrentIndex(kind->findData(c.kind));
        // isVisibleTo asks whether the options would show within the sheet, so the answer does not
        // depend on the sheet's own state on screen.
        EXPECT_EQ(sheet->outlets().durationOptions->isVisibleTo(sheet->sheet()),
                  c.kind == DSCreateDataColumnSheetDelegate::Duration);
        name->setText(QStringLiteral("new %1").arg(c.kind));
        QTest::mouseClick(sheet->outlets().saveButton, Qt::LeftButton);
        // The editor need not be open as soon as the click returns, so the test runs the event
        // loop until it appears, for one second at most.
        EXPECT_TRUE(QTest::qWaitFor([&] { return openEditor() != nullptr; }, 1000)) << "editing the new column";

        DSColumn *added = table->sortedColumns().last();
        EXPECT_EQ(added->entity()->name(), QString::fromLatin1(c.entity));
        EXPECT_EQ(added->name(), QStringLiteral("new %1").arg(c.kind));
        // The casts pick the checks that fit: a time column is asked for its kind, a numeric one
        // for its style and values, and a text column goes through neither.
        if (auto *time = ds_object_cast<DSTimeColumn>(added)) {
            EXPECT_EQ(time->isTimeOfDay(), c.timeOfDay);
        }
        if (auto *number = ds_object_cast<DSNumericDataColumn>(added)) {
            EXPECT_EQ(number->number_formatter()->number_style(), 500) << "a duration";
            const double *values = nullptr;
            // The new column must already have a value for each of the five records, all missing,
            // and not start out empty.
            ASSERT_EQ(number->getValues(&values, 0, 5), 5);
            for (int i = 0; i < 5; ++i)
                EXPECT_TRUE(std::isnan(values[i]));
        }
        EXPECT_EQ(table->column_filter_records, QString()) << "the search is cleared";
        const int gridColumn = model->gridColumnOfColumn(added);
        EXPECT_FALSE(grid->isColumnHidden(gridColumn));
        EXPECT_EQ(grid->currentIndex(), model->index(0, gridColumn)) << "editing its first cell";
        ASSERT_TRUE(openEditor());
        // Closes the editor before the next pass; otherwise the wait for an open editor would be
        // met at once by this one.
        QTest::keyClick(openEditor(), Qt::Key_Escape);
    }
    keepPicture(document->document_window(), QStringLiteral("records_added_columns.png"));

    const qsizetype before = table->columns().size();
    pane->addColumn();
    QTest::mouseClick(sheet->outlets().cancelButton, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(table->columns().size(), before) << "cancel changes nothing";
}

// Qt's model tester watches the grid through a user's edits: a typed
// cell is announced as changed, an added, deleted or dragged column as
// inserted, removed or moved, a record added or dropped as a row inserted
// or removed; the column the user works in keeps its place in the view
// throughout, and only another table resets the grid.
TEST_F(RecordsPaneTest, TheGridAnnouncesEachEditAndResetsOnlyForAnotherTable)
{
    using Announced = DSModelTesterScope::Announced;
    DSNumericDataColumn *a = numbers(QStringLiteral("a"), {1, 2, 3});
    DSNumericDataColumn *b = numbers(QStringLiteral("b"), {4, 5, 6});
    DSNumericDataColumn *c = numbers(QStringLiteral("c"), {7, 8, 9});
    show(3, true);
    // Made after show, so the changes that set up the grid are not taken for the first step.
    DSModelTesterScope tester(model);
    // The cell the user works in, as the view holds it.
    const QPersistentModelIndex held = model->index(1, model->gridColumnOfColumn(c));
    // Checks one step: the tester must have seen the announcement that kind points to, the grid
    // must have the given size, and the held index must still be row 1 of column c wherever that
    // column has moved.
    const auto expectStep = [&](const char *what, int Announced::*kind, int rows, int gridColumns) {
        tester.expectStep(what, kind);
        EXPECT_EQ(model->rowCount(), rows) << what;
        EXPECT_EQ(model->columnCount(), gridColumns) << what;
        EXPECT_EQ(model->columnAtGridColumn(held.column()), c) << what;
        EXPECT_EQ(held.row(), 1) << what;
    };

    // Typed into b, beside the held cell in c, so the change must leave the held index alone.
    type(1, model->gridColumnOfColumn(b), QStringLiteral("50"));
    EXPECT_EQ(cell(1, model->gridColumnOfColumn(b)), QStringLiteral("50"));
    expectStep("a cell typed", &Announced::changed, 3, 4);

    // Return opened the cell below: the user leaves it first.
    if (QLineEdit *open = openEditor())
        QTest::keyClick(open, Qt::Key_Escape);
    // a chosen (in the summary, say), then Delete in the grid.
    pane->revealColumns({a});
    QTest::keyClick(grid, Qt::Key_Delete);
    ASSERT_EQ(table->columns().size(), 2);
    // With a gone, b takes over grid column 1, and c, which the held index follows, moves from 3
    // to 2.
    EXPECT_EQ(model->columnAtGridColumn(1), b);
    expectStep("a column deleted", &Announced::columnsRemoved, 3, 3);

    // The user drags b's header after c's.
    grid->horizontalHeader()->moveSection(1, 2);
    // Dragging a header section moves it in the view, and the table's own column order has to
    // follow. The model then puts c at grid column 1.
    EXPECT_EQ(table->sortedColumns(), (QList<DSColumn *>{c, b}));
    EXPECT_EQ(model->columnAtGridColumn(1), c);
    expectStep("a column dragged", &Announced::moved, 3, 3);

    DSCreateDataColumnSheetDelegate *sheet = pane->create_column_sheet_delegate();
    ASSERT_TRUE(sheet);
    pane->addColumn();
    ASSERT_TRUE(QTest::qWaitForWindowActive(sheet->sheet()));
    sheet->outlets().nameField->setText(QStringLiteral("d"));
    QTest::mouseClick(sheet->outlets().saveButton, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return openEditor() != nullptr; }, 1000));
    QTest::keyClick(openEditor(), Qt::Key_Escape);
    // Grid columns are now the record number, c, b and d, so the new column is number 3.
    EXPECT_EQ(model->columnAtGridColumn(3), table->sortedColumns().last());
    expectStep("a column added", &Announced::columnsInserted, 3, 4);

    // Row 2 in the last column is the final cell of three records, so Tab adds the fourth.
    type(2, model->columnCount() - 1, QStringLiteral("1"), Qt::Key_Tab);
    EXPECT_EQ(table->num_records(), 4);
    expectStep("a record added", &Announced::inserted, 4, 4);

    // Record 3 is the one just added, so dropping it leaves the held row 1 untouched.
    pane->selectRecords({3});
    QTest::mouseClick(pane->outlets().dropRowsButton, Qt::LeftButton);
    EXPECT_EQ(table->num_records(), 3);
    expectStep("a record dropped", &Announced::removed, 3, 4);
    keepPicture(document->document_window(), QStringLiteral("records_grid_after_announced_edits.png"));

    DSTable *other = addTestTable(*document, QStringLiteral("Other"));
    context->processPendingChanges();
    document->setActive_table(other);
    document->refreshView(nullptr);
    // The other table has no columns yet, which leaves only the record number column.
    EXPECT_EQ(model->columnCount(), 1);
    // A reset invalidates persistent indexes. The last step therefore asks the tester directly,
    // since the lambda would look up the column of the held index.
    EXPECT_FALSE(held.isValid());
    tester.expectStep("another table", &Announced::resets);
}

namespace {

// A first filter that keeps records 3 and 7 only.
class KeepThreeAndSeven : public DSRowFilter
{
public:
    // Acts only in the pass for included records; with excluded set it reports nothing to clear
    // and leaves the mask as it is.
    bool willClearBits(bool excluded, uint32_t) const override { return !excluded; }
    void clearUnmatchingBitsFromMask(uint8_t *mask, int64_t length, bool excluded, uint32_t flags) const override
    {
        // Byte 0 is cut down to bits 3 and 7, and the bytes after it to nothing. And-ing can only
        // clear bits, so a record that is already out stays out.
        if (willClearBits(excluded, flags))
            for (int64_t byte = 0; byte < length; ++byte)
                mask[byte] &= byte == 0 ? uint8_t(1u << 3 | 1u << 7) : 0;
    }
};

} // namespace

// Follows a filter's result from the window's mask to the pane's rows and its selection.
TEST(RecordsPaneMaskTest, OnlyTheRecordsTheMaskKeepsAreRowsAndCanBeSelected)
{
    // Registered by address, so it is static and outlives the window that uses it.
    static const KeepThreeAndSeven keep;
    // Comes before the window is made, so the window finds the filter when it builds its filter
    // views.
    registerTestRowFilters({&keep});
    FakeHost host;
    std::unique_ptr<DSStatDocumentWindow> document = showNewDocumentWindow(&host);
    ASSERT_TRUE(document);
    auto *table = ds_object_cast<DSDataTable>(document->active_table());
    auto *column = document->managedObjectContext()->insertNewObject<DSNumericDataColumn>(
        QStringLiteral("DSNumericDataColumn"));
    table->insertNewColumns({column}, 0);
    for (int i = 0; i < 10; ++i)
        column->appendValue(i);
    column->saveAfterImport();
    table->setNum_records(10);
    // The filters are shown and their views rebuilt before the refresh, so that the mask the pane
    // reads includes this filter.
    table->show_filters = true;
    document->managedObjectContext()->processPendingChanges();
    document->rebuildFilterViews();
    document->refreshView(nullptr);
    auto *pane = document->paneOf<DSRecordsViewDelegate>();
    ASSERT_TRUE(pane);
    pane->refreshView(nullptr);

    ASSERT_EQ(pane->records_table_delegate()->rowCount(), 2);
    EXPECT_EQ(pane->convertRowToIndex(0), 3);
    EXPECT_EQ(pane->convertRowToIndex(1), 7);
    // Record 1 has no row under the mask, so asking for it is ignored and only record 3 is
    // selected.
    pane->selectRecords({1, 3});
    EXPECT_EQ(pane->selectedRecords(), DSIndexSet{3});
    EXPECT_EQ(pane->numberOfSelectedRecords(), 1);
    // The window goes first, while its filter is still registered; then the list is emptied so
    // that later tests do not meet it.
    document.reset();
    registerTestRowFilters({});
}

// A number too large for its digits to mean anything shows with an
// exponent: a typed −1e300 is "-1E300", not three hundred digits; numbers
// of ordinary size keep their digits.
TEST_F(RecordsPaneTest, HugeNumbersShowWithAnExponent)
{
    // One record for each case below; the starting values are overwritten.
    numbers(QStringLiteral("x"), {1, 2, 3, 4, 5, 6});
    show(6, true);
    // The 18-digit number comes back rounded to 15 significant digits, 1.23456789012346, while the
    // 12-digit one is shown in full with separators.
    const struct
    {
        const char *typed, *shown;
    } cases[] = {
        {"-1e300", "-1E300"}, {"1e300", "1E300"}, {"1.5e20", "1.5E20"}, {"-123456789012345678", "-1.23456789012346E17"},
        {"123456789012", "123,456,789,012"}, {"0.125", "0.125"},
    };
    int row = 0;
    for (const auto &c : cases)
        type(row++, 1, QString::fromLatin1(c.typed));
    // The expected texts are those of a locked table, so the typed values are read back only after
    // locking and refreshing.
    table->setEdit_data_unlocked(false);
    pane->refreshView(nullptr);
    row = 0;
    for (const auto &c : cases)
        EXPECT_EQ(cell(row++, 1), QString::fromLatin1(c.shown)) << c.typed;
}

// A column narrower than its name shows the name's start and an ellipsis,
// never a middle cut at both ends.
TEST_F(RecordsPaneTest, ANarrowColumnShowsTheStartOfItsName)
{
    numbers(QStringLiteral("plasma glucose"), {148, 85});
    show(2);
    // The cast is unchecked and relies on the grid having a DSRecordsTableHeaderView as its
    // horizontal header.
    auto *header = static_cast<DSRecordsTableHeaderView *>(grid->horizontalHeader());
    header->resizeSection(1, 60);
    const QString narrow = header->shownTitle(1);
    EXPECT_TRUE(narrow.startsWith(QStringLiteral("pla")) && narrow.endsWith(QStringLiteral("…")))
        << narrow.toStdString();
    header->resizeSection(1, 300);
    EXPECT_EQ(header->shownTitle(1), QStringLiteral("plasma glucose"));
}

// The grid's columns open as wide as their header and first values need,
// up to 40 average characters: "North Carolina" and "North Dakota" show
// whole, and only a longer text is cut, showing whole where the pointer
// rests. A column the user narrows keeps the two told apart, cut in their
// middle, and each shows whole where the pointer rests.
TEST_F(RecordsPaneTest, CellsShowTheirWholeTextOrAreToldApartWithATooltip)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("states.csv"));
    // Contains commas, so it is quoted in the file below, and is far longer than 40 characters, so
    // its column must cut it.
    const QString note = QStringLiteral("surveyed twice, the second time by telephone after the county office "
                                        "closed for the season, with the answers of the first visit kept");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QStringLiteral("state,note,n\nNorth Carolina,\"%1\",12\nSouth Dakota,none,7\nNorth Dakota,none,9\n")
                   .arg(note)
                   .toUtf8());
    // Closing writes out the buffered text before the import reads the file by its path.
    file.close();
    ASSERT_TRUE(importTestCSVFile(document.get(), path));
    clickToolbarItem(document.get(), QStringLiteral("raw_data"));
    QApplication::processEvents();
    ASSERT_TRUE(grid->isVisible());
    grid->clearSelection();
    // Finds a grid column by its title, starting after the record number. It gives -1 when there
    // is none, which the checks for more than 0 catch.
    const auto columnNamed = [&](const QString &name) {
        for (int c = 1; c < model->columnCount(); ++c)
            if (model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString() == name)
                return c;
        return -1;
    };
    const int state = columnNamed(QStringLiteral("state")), notes = columnNamed(QStringLiteral("note"));
    ASSERT_GT(state, 0);
    ASSERT_GT(notes, 0);
    ASSERT_EQ(cell(0, state), QStringLiteral("North Carolina"));
    ASSERT_EQ(cell(2, state), QStringLiteral("North Dakota"));
    // The tooltip where the pointer rests on the cell, or none.
    // (A tooltip hides a moment after it is told to: one of the test's own
    // shows first, and stays unless the cell shows another.)
    const auto tooltipAt = [&](int row, int column) {
        // visualRect is in viewport coordinates, which the help event needs as well as the global
        // position. sendEvent delivers at once, so the tooltip can be read on the next line.
        const QPoint at = grid->visualRect(model->index(row, column)).center();
        const QString none = QStringLiteral("no tooltip");
        QToolTip::showText(grid->viewport()->mapToGlobal(at), none, grid->viewport());
        QHelpEvent help(QEvent::ToolTip, at, grid->viewport()->mapToGlobal(at));
        QApplication::sendEvent(grid->viewport(), &help);
        return QToolTip::isVisible() && QToolTip::text() != none ? QToolTip::text() : QString();
    };
    const QFontMetrics metrics = grid->fontMetrics();
    // At least as wide as the longest state name, which is why its cell needs no tooltip.
    EXPECT_GE(grid->columnWidth(state), metrics.horizontalAdvance(QStringLiteral("North Carolina")));
    EXPECT_TRUE(tooltipAt(0, state).isEmpty()) << "shown whole";
    EXPECT_LE(grid->columnWidth(notes), 40 * metrics.averageCharWidth());
    // The tooltip holds the note escaped for HTML, so characters such as < in a cell would show as
    // typed.
    EXPECT_EQ(tooltipAt(0, notes), note.toHtmlEscaped());
    keepPicture(grid->window(), QStringLiteral("records_grid_fitted.png"));

    // Narrowed by the user to some three quarters of the name, dragging
    // the column's right edge.
    QHeaderView *header = grid->horizontalHeader();
    // The last pixel inside the section, where a press takes hold of its right edge.
    const int edge = header->sectionViewportPosition(state) + header->sectionSize(state) - 1;
    // Moves the edge left by the width beyond three quarters of the name. With a section of 120
    // and a name of 100 pixels it moves 45 and leaves 75.
    const int to = edge - (header->sectionSize(state) - metrics.horizontalAdvance(QStringLiteral("North Carolina")) * 3 / 4);
    const int middle = header->height() / 2;
    QTest::mousePress(header->viewport(), Qt::LeftButton, {}, QPoint(edge, middle));
    QTest::mouseMove(header->viewport(), QPoint(to, middle));
    QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, QPoint(to, middle));
    ASSERT_LT(grid->columnWidth(state), metrics.horizontalAdvance(QStringLiteral("North Carolina")));
    grid->clearSelection();
    QApplication::processEvents();
    const QImage shown = grid->viewport()->grab().toImage();
    const auto picture = [&](int row) {
        const QRect cellRect = grid->visualRect(model->index(row, state));
        // The grabbed image is in device pixels and visualRect in logical ones, so position and
        // size are both scaled before cutting out the cell.
        return shown.copy(QRect(cellRect.topLeft() * shown.devicePixelRatio(), cellRect.size() * shown.devicePixelRatio()));
    };
    // Both names begin with "North " and end in "a", so a cut that kept too little of either end
    // could make the two cells look the same.
    EXPECT_NE(picture(0), picture(2)) << "the two states told apart";
    EXPECT_EQ(tooltipAt(0, state), QStringLiteral("North Carolina"));
    EXPECT_EQ(tooltipAt(2, state), QStringLiteral("North Dakota"));
    keepPicture(grid->window(), QStringLiteral("records_grid_narrowed.png"));
    // A tooltip is a window of its own and would otherwise stay up after the test.
    QToolTip::hideText();
}
