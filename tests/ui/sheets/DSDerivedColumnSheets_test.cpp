// The constant, recode, indicator and joined-column sheets, opened from the
// menu bar (and the sidebar's drop) of a real document window offscreen:
// what each makes, checked against R and pandas where a computation is
// involved; that cancelling any sheet leaves the saved document
// byte-identical; and that a second sheet beeps and changes nothing.
#include "derived_column_test_support.h"

#include "derived/DSIndicatorLocalColumn.h"
#include "derived/DSNumericConstantColumn.h"
#include "derived/DSNumericRecodeColumn.h"
#include "model/DSNumericColumn.h"
#include "derived/DSTextConstantColumn.h"
#include "derived/DSTimeConstantColumn.h"
#include "model/DSColumnSelection.h"
#include "model/DSDataRoot.h"
#include "model/DSDataTable.h"
#include "model/DSNumberFormatter.h"
#include "model/DSNumericDataColumn.h"
#include "model/DSTextDataColumn.h"
#include "model/DSTextColumn.h"
#include "platform/predicate/DSCompoundPredicate.h"
#include "ui/DSPredicateEditor.h"
#include "ui/panes/DSStatsOutlineDelegate.h"
#include "ui/panes/DSSummaryViewDelegate.h"
#include "ui/sheets/DSIndicatorVariableSheetDelegate.h"
#include "ui/sheets/DSRecodeVariableSheetDelegate.h"
#include "platform/store/DSManagedObjectContext.h"
#include "ui/sheets/DSStatDocumentSheetDelegate.h"
#include "ui/window/DSStatDocumentWindow.h"
#include "ui/window/DSTableOutlineDelegate.h"
#include "ui/window/DSTableOutlineView.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QDateTime>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QTableWidget>
#include <QTest>
#include <QTreeView>

#include <cmath>
#include <functional>

namespace {

using Op = DSPredicateOperatorType;

// Fixture for tests that drive a sheet as a user would. The helpers hold no pointers: each call
// looks the attached sheet up again through the document and finds its widgets by object name, so
// they follow whichever sheet is up. Renaming a widget in a sheet breaks them at run time, not at
// compile time.
class DerivedColumnSheetsTest : public DerivedColumnWindowTest
{
protected:
    // Serves as both accessor and question: it is null when no sheet is attached, so the tests
    // assert on it before a click to prove the sheet opened and after a save to prove it closed.
    DSStatDocumentSheetDelegate *sheetUp() const { return document->attached_sheet(); }
    // Null without a sheet or without a text_field in it. Callers dereference the result directly,
    // so the right sheet has to be up first.
    QLineEdit *field() const
    {
        return sheetUp() ? sheetUp()->sheet()->findChild<QLineEdit *>(QStringLiteral("text_field")) : nullptr;
    }
    // The assertions here end only this helper, not the test that called it, so callers check the
    // state the click should have led to, usually whether the sheet is still up.
    void clickButton(const char *name) const
    {
        ASSERT_TRUE(sheetUp());
        auto *button = sheetUp()->sheet()->findChild<QAbstractButton *>(QString::fromLatin1(name));
        ASSERT_TRUE(button) << name;
        QTest::mouseClick(button, Qt::LeftButton);
    }
    QTableWidget *recodeTable() const
    {
        return sheetUp() ? sheetUp()->sheet()->findChild<QTableWidget *>(QStringLiteral("table")) : nullptr;
    }
    // Reads a row's cells from left to right: the input value comes first, the new code is in
    // column 2 and its label in column 3. Every cell must already hold an item and the row must
    // exist, since neither is checked.
    QStringList recodeRow(int row) const
    {
        QStringList texts;
        for (int c = 0; c < recodeTable()->columnCount(); ++c)
            texts << recodeTable()->item(row, c)->text();
        return texts;
    }
    // The cell editors open in the recode table.
    int openEditors() const
    {
        // Qt item views dispose of a closed editor with deleteLater, so it can remain a child of
        // the viewport for a while. Flushing the deferred deletes first keeps finished editors out
        // of the count; the visibility test below leaves out hidden ones.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        int open = 0;
        for (QLineEdit *editor : recodeTable()->viewport()->findChildren<QLineEdit *>())
            open += editor->isVisible() ? 1 : 0;
        return open;
    }
    // Drops the active table's columns at the positions onto the table in
    // the sidebar, as a drag from the summary outline ends.
    bool dropColumns(const QList<qint64> &positions, DSTable *onto) const
    {
        QByteArray indexes;
        // The positions are joined with hyphens, with none before the first: {1, 2, 3} becomes
        // "1-2-3".
        for (qint64 i : positions)
            indexes += (indexes.isEmpty() ? "" : "-") + QByteArray::number(i);
        QMimeData data;
        data.setData(QString::fromLatin1(DSSidebarTypes::columnsIndex), indexes);
        DSTableOutlineDelegate *outline = document->tables_table()->outlineDelegate();
        return outline->acceptDrop(&data, DSTableOutlineDelegate::Source::StatsOutline, outline->indexOfItem(onto), -1);
    }
};

// Seconds from the start of 2001 to the start of the given day, the scale on which the time
// constants are compared. Both ends are in UTC, so no daylight saving shift gets in: 14 March 2015
// is 5185 days on, which is 5185 * 86400 = 447984000.
double dateSince2001(int year, int month, int day)
{
    const QDateTime reference(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
    return double(reference.secsTo(QDateTime(QDate(year, month, day), QTime(0, 0), Qt::UTC)));
}

TEST_F(DerivedColumnSheetsTest, TheConstantSheetReadsNumbersDurationsTimesDatesAndTexts)
{
    addNumericColumn(table, QStringLiteral("a"), {1, 2, 3, 4});
    DSColumn *b = addNumericColumn(table, QStringLiteral("b"), {1, 2, 3, 4});
    table->setNum_records(4);
    // One typed text and the check to run on the column it makes. The type of that column is part
    // of what is checked, so each check starts with a dynamic_cast to the class expected for the
    // text.
    struct Case
    {
        const char *typed;
        std::function<void(DSColumn *)> check;
    };
    const Case cases[] = {
        {"3.5",
         [](DSColumn *c) {
             auto *n = dynamic_cast<DSNumericConstantColumn *>(c);
             ASSERT_TRUE(n);
             EXPECT_EQ(n->value(), 3.5);
             EXPECT_FALSE(n->containsOnlyIntegers());
             EXPECT_EQ(n->name(), QStringLiteral("3.5"));
         }},
        {"42",
         [](DSColumn *c) {
             auto *n = dynamic_cast<DSNumericConstantColumn *>(c);
             ASSERT_TRUE(n);
             EXPECT_TRUE(n->containsOnlyIntegers());
         }},
        {"2h 30m",
         [](DSColumn *c) {
             auto *n = dynamic_cast<DSNumericConstantColumn *>(c);
             ASSERT_TRUE(n);
             // Durations are held in seconds: 2 * 3600 + 30 * 60 = 9000. The value repeats on each
             // of the table's four records.
             EXPECT_EQ(n->value(), 9000);
             ASSERT_TRUE(n->number_formatter());
             EXPECT_EQ(n->number_formatter()->number_style(), 500);
             EXPECT_EQ(values(n), (std::vector<double>{9000, 9000, 9000, 9000}));
         }},
        {"7:45 PM",
         [](DSColumn *c) {
             auto *t = dynamic_cast<DSTimeConstantColumn *>(c);
             ASSERT_TRUE(t);
             // Seconds since midnight: 19 * 3600 + 45 * 60 = 71100. The interval of 60 is one
             // minute in the same unit, where the plain date below has 86400, one day.
             EXPECT_EQ(t->value(), 71100);
             EXPECT_EQ(t->interval(), 60);
             EXPECT_TRUE(t->isTimeOfDay());
         }},
        {"3/14/2015",
         [](DSColumn *c) {
             auto *t = dynamic_cast<DSTimeConstantColumn *>(c);
             ASSERT_TRUE(t);
             EXPECT_EQ(t->value(), dateSince2001(2015, 3, 14));
             EXPECT_EQ(t->interval(), 86400);
             EXPECT_FALSE(t->isTimeOfDay());
         }},
        // A day its month does not have is no date: the text as typed,
        // never the day it would carry over to; a leap year's 29 February
        // is a date.
        {"2/29/2024",
         [](DSColumn *c) {
             auto *t = dynamic_cast<DSTimeConstantColumn *>(c);
             ASSERT_TRUE(t);
             EXPECT_EQ(t->value(), dateSince2001(2024, 2, 29));
         }},
        {"2/29/2023 10:00",
         [](DSColumn *c) {
             // The valid time of day does not rescue the impossible date: the whole string, 10:00
             // included, becomes a text constant instead of a time column.
             auto *t = dynamic_cast<DSTextConstantColumn *>(c);
             ASSERT_TRUE(t);
             EXPECT_EQ(t->value(), QStringLiteral("2/29/2023 10:00"));
         }},
        {"hello",
         [](DSColumn *c) {
             auto *t = dynamic_cast<DSTextConstantColumn *>(c);
             ASSERT_TRUE(t);
             EXPECT_EQ(t->value(), QStringLiteral("hello"));
             EXPECT_EQ(t->name(), QStringLiteral("hello"));
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        // With b selected the constant follows it; then it is selected, so
        // the next one follows it in turn.
        select({b});
        chooseTableCommand(QStringLiteral("New Constant Column..."));
        ASSERT_TRUE(sheetUp());
        EXPECT_EQ(sheetUp()->nibName(), QStringLiteral("ConstantColumnSheet"));
        field()->setText(QString::fromUtf8(c.typed));
        if (QString::fromUtf8(c.typed) == QLatin1String("7:45 PM"))
            keepPicture(sheetUp()->sheet(), QStringLiteral("constant_column_sheet.png"));
        clickButton("save_button");
        ASSERT_FALSE(sheetUp());
        // b sits at position 1, so a column placed right after the selection is at position 2.
        DSColumn *made = table->columnAtIndex(2);
        ASSERT_TRUE(made);
        c.check(made);
        EXPECT_EQ(table->column_selection()->columns(), QList<DSColumn *>{made});
        // Puts the table back to a and b, so that the next case again finds its column at position
        // 2. The removed column goes to the context for deletion, and made is not used after this.
        document->managedObjectContext()->deleteObject(table->removeColumnFromIndex(2));
    }

    // With no column selected it goes last; the field kept its text; an
    // empty text beeps and keeps the sheet up.
    select({});
    chooseTableCommand(QStringLiteral("New Constant Column..."));
    // This relies on "hello" being the last entry of the cases above. A case added after it
    // changes the text expected here.
    EXPECT_EQ(field()->text(), QStringLiteral("hello"));
    field()->clear();
    // Beeps are counted from this point, so the check does not depend on how many the host has
    // already recorded.
    const int beeps = host.beeps;
    clickButton("save_button");
    EXPECT_EQ(host.beeps, beeps + 1);
    ASSERT_TRUE(sheetUp());
    field()->setText(QStringLiteral("1"));
    clickButton("save_button");
    EXPECT_EQ(columnNames(), (QStringList{"a", "b", "1"}));
}

TEST_F(DerivedColumnSheetsTest, SmartRecodeNumbersTheTextsAndAnUnmappedValueIsMissing)
{
    // Five rows but three distinct texts, deliberately out of order, so the sheet's three rows
    // show that it lists each text once and sorts them.
    DSColumn *x = addTextColumn(table, QStringLiteral("x"), {"b", "a", "c", "a", "c"});
    table->setNum_records(5);
    select({x});
    chooseColumnCommand(QStringLiteral("Recode Variable..."));
    ASSERT_TRUE(sheetUp());
    EXPECT_EQ(sheetUp()->nibName(), QStringLiteral("RecodeVariableSheet"));
    ASSERT_TRUE(recodeTable());
    ASSERT_EQ(recodeTable()->rowCount(), 3);
    EXPECT_EQ(recodeRow(0), (QStringList{"a", "", "", ""}));
    // Smart recode numbers the sorted texts from 1 and takes each text as its code's label: a
    // becomes 1, b becomes 2 and c becomes 3. Column 1 stays empty.
    clickButton("smart_recode_button");
    EXPECT_EQ(recodeRow(0), (QStringList{"a", "", "1", "a"}));
    EXPECT_EQ(recodeRow(2), (QStringList{"c", "", "3", "c"}));
    keepPicture(sheetUp()->sheet(), QStringLiteral("recode_sheet.png"));
    clickButton("save_button");
    ASSERT_FALSE(sheetUp());
    // The number in the name fits the count of distinct codes, not of mapped texts: three here,
    // and one after the edit below gives a and b the same code.
    ASSERT_EQ(columnNames(), (QStringList{"x", "recode3(x)"}));
    DSColumn *recode = table->columnAtIndex(1);
    EXPECT_TRUE(recode->treat_as_categories());
    EXPECT_EQ(recode->longName(), QStringLiteral("New Recode of x"));
    // The rows b, a, c, a, c read through a=1, b=2, c=3.
    EXPECT_EQ(values(recode), (std::vector<double>{2, 1, 3, 1, 3}));
    auto *summary = document->paneOf<DSSummaryViewDelegate>();
    ASSERT_TRUE(summary && summary->stats_table());
    EXPECT_TRUE(summary->stats_table()->isExpanded(summary->stats_outline_delegate()->itemOfColumn(recode)));

    // Editing it: clear, then type codes for a and b only, as a user types
    // them: a's code, Tab to its new label (which the code made editable),
    // the label, Return; then b's code and Return, which moves the editor
    // down the column.
    select({recode});
    chooseColumnCommand(QStringLiteral("Edit Variable Definition..."));
    ASSERT_TRUE(sheetUp());
    clickButton("clear_button");
    EXPECT_EQ(recodeRow(1), (QStringList{"b", "", "", ""}));
    QTableWidget *grid = recodeTable();
    // Types a text into one cell and ends with the given key. It goes through the real editors
    // instead of setting the item's text, because where Tab and Return take the editor is part of
    // what is tested.
    const auto typeInto = [&](int row, int column, const QString &text, Qt::Key end) {
        // The mouse is used only when no editor is open on the wanted cell. After Tab from the
        // code, the editor is already open on the label, and typing straight into it proves that
        // the user needs no further click.
        if (grid->currentRow() != row || grid->currentColumn() != column || openEditors() == 0) {
            const QPoint at = grid->visualItemRect(grid->item(row, column)).center();
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
        }
        // Clears away editors that are closed but not yet deleted, so that the search below
        // settles on the one now open.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QLineEdit *editor = nullptr;
        for (QLineEdit *open : grid->viewport()->findChildren<QLineEdit *>())
            if (open->isVisible())
                editor = open;
        // A fatal failure leaves only this lambda. The calls are therefore wrapped in
        // ASSERT_NO_FATAL_FAILURE, which stops the test before it checks cells that were never
        // typed into.
        ASSERT_TRUE(editor) << row << "," << column;
        editor->selectAll();
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, end);
        // Lets work queued by the end key run, so that the current cell and the open editors are
        // settled when the caller looks at them.
        QCoreApplication::processEvents();
    };
    ASSERT_NO_FATAL_FAILURE(typeInto(0, 2, QStringLiteral("10"), Qt::Key_Tab));
    EXPECT_EQ(grid->currentRow(), 0);
    EXPECT_EQ(grid->currentColumn(), 3) << "Tab goes on to the code's label";
    EXPECT_EQ(openEditors(), 1);
    ASSERT_NO_FATAL_FAILURE(typeInto(0, 3, QStringLiteral("a or b"), Qt::Key_Return));
    EXPECT_EQ(recodeRow(0), (QStringList{"a", "", "10", "a or b"})) << "the label typed after Tab stays";
    ASSERT_NO_FATAL_FAILURE(typeInto(1, 2, QStringLiteral("10"), Qt::Key_Return));
    EXPECT_EQ(grid->currentRow(), 2);
    EXPECT_EQ(grid->currentColumn(), 2) << "Return goes down the column";
    EXPECT_EQ(openEditors(), 1);
    // Return left an editor open on c's code. Escape closes it without entering anything, so c
    // stays unmapped when the sheet is saved.
    for (QLineEdit *open : grid->viewport()->findChildren<QLineEdit *>())
        if (open->isVisible())
            QTest::keyClick(open, Qt::Key_Escape);
    clickButton("save_button");
    EXPECT_EQ(DSNumericColumn::labelOf(recode->category_labels(), 10), QStringLiteral("a or b"));
    // The same column object now holds the edited recode. Rows 0 and 1 were b and a, which share
    // the code 10; rows 2 and 4 were c, which has no code and so is missing.
    const std::vector<double> recoded = values(recode);
    ASSERT_EQ(recoded.size(), 5U);
    EXPECT_EQ(recoded[0], 10);
    EXPECT_EQ(recoded[1], 10);
    EXPECT_TRUE(std::isnan(recoded[2]));
    EXPECT_TRUE(std::isnan(recoded[4]));
    EXPECT_EQ(recode->name(), QStringLiteral("recode1(x)"));
    const double *index = nullptr;
    // The index holds each distinct result once: 10, shared by a and b, and then NaN for the
    // unmapped c. That makes two entries, although the sheet listed three texts.
    ASSERT_EQ(dynamic_cast<DSNumericRecodeColumn *>(recode)->getIndex(&index), 2);
    EXPECT_EQ(index[0], 10);
    EXPECT_TRUE(std::isnan(index[1]));
}

TEST_F(DerivedColumnSheetsTest, ACodeForTheMissingRowOfANumericInputAppliesToItsMissingRows)
{
    // Two distinct numbers and two missing rows give three rows in the sheet: 1, 2 and then
    // Missing, which comes last instead of being sorted among the numbers.
    DSColumn *n = addNumericColumn(table, QStringLiteral("n"), {2, NAN, 1, 2, NAN});
    table->setNum_records(5);
    select({n});
    chooseColumnCommand(QStringLiteral("Recode Variable..."));
    ASSERT_TRUE(recodeTable());
    ASSERT_EQ(recodeTable()->rowCount(), 3);
    EXPECT_EQ(recodeRow(0).first(), QStringLiteral("1"));
    EXPECT_EQ(recodeRow(2).first(), QStringLiteral("Missing"));
    // Setting the item's text skips the cell editor but still reaches the sheet's handling of a
    // changed cell, as the beep for "two" below shows.
    recodeTable()->item(2, 2)->setText(QStringLiteral("-9"));
    recodeTable()->item(0, 2)->setText(QStringLiteral("5"));
    // A text that is no number beeps and maps nothing.
    const int beeps = host.beeps;
    recodeTable()->item(1, 2)->setText(QStringLiteral("two"));
    EXPECT_EQ(host.beeps, beeps + 1);
    EXPECT_EQ(recodeRow(1)[2], QString());
    clickButton("save_button");
    // Row by row, 2, NaN, 1, 2, NaN should become NaN, -9, 5, NaN, -9. The value 2 has no code
    // because its only entry was refused, while the missing rows do get one.
    const std::vector<double> recoded = values(table->columnAtIndex(1));
    ASSERT_EQ(recoded.size(), 5U);
    EXPECT_TRUE(std::isnan(recoded[0]));
    EXPECT_EQ(recoded[1], -9);
    EXPECT_EQ(recoded[2], 5);
    EXPECT_EQ(recoded[4], -9);
}

TEST_F(DerivedColumnSheetsTest, TheIndicatorSheetAgreesWithR)
{
    const CsvFile fixture = readFixture(QStringLiteral("indicator.csv"));
    // Without the R results there is nothing to compare with, so the test skips itself instead of
    // failing.
    if (fixture.rows.empty())
        GTEST_SKIP() << "indicator.csv is missing: run fixtures/make_indicator.R";
    std::vector<double> a, w;
    for (size_t i = 0; i < fixture.rows.size(); ++i) {
        a.push_back(fixture.number(i, QStringLiteral("A")));
        w.push_back(fixture.number(i, QStringLiteral("W")));
    }
    table->setNum_records(qint64(a.size()));
    DSColumn *columnA = addNumericColumn(table, QStringLiteral("A"), a);
    addNumericColumn(table, QStringLiteral("W"), w);
    // The contents of this text column do not matter. It is there so that the editor has a text
    // key to list after the two numeric ones.
    addTextColumn(table, QStringLiteral("note"), std::vector<const char *>(a.size(), "x"));

    select({columnA});
    chooseColumnCommand(QStringLiteral("New Indicator Variable..."));
    auto *sheet = dynamic_cast<DSIndicatorVariableSheetDelegate *>(sheetUp());
    ASSERT_TRUE(sheet);
    DSPredicateEditor *editor = sheet->predicate_editor();
    // Numbers first, then texts; the new column starts from "A is 0".
    ASSERT_EQ(editor->rowTemplates().size(), 3);
    EXPECT_EQ(editor->rowTemplates()[2].key, QStringLiteral("note"));
    ASSERT_EQ(editor->rowCount(), 1);
    EXPECT_EQ(editor->rowText(0), QStringLiteral("A is 0"));
    EXPECT_EQ(editor->rowKeys(0), (QStringList{"A", "W", "note"}));

    editor->setObjectValue(DSCompoundPredicate::orPredicate(
        {DSPredicateEditorRowTemplate::comparison(QStringLiteral("A"), Op::GreaterThanOrEqualTo,
                                                  DSPredicateValue::fromNumber(18)),
         DSPredicateEditorRowTemplate::comparison(QStringLiteral("W"), Op::LessThan, DSPredicateValue::fromNumber(80))}));
    // The popup is set after the predicate because it settles how the comparisons are combined:
    // index 0 gives the comma-joined name expected below, and index 1, chosen on the second visit,
    // gives the OR name.
    sheet->compound_popup()->setCurrentIndex(0);
    keepPicture(sheet->sheet(), QStringLiteral("indicator_sheet.png"));
    clickButton("save_button");
    ASSERT_FALSE(sheetUp());

    ASSERT_EQ(columnNames(), (QStringList{"A", "[A ≥ 18, W < 80]", "W", "note"}));
    auto *indicator = dynamic_cast<DSIndicatorLocalColumn *>(table->columnAtIndex(1));
    ASSERT_TRUE(indicator);
    // Two bitmaps with one bit per row, lowest bit first: row 10 is bit 2 of byte 1, from 10 / 8
    // and 10 % 8. The loop reads a null missing bitmap as no missing rows.
    const uint8_t *bits = nullptr, *missing = nullptr;
    ASSERT_GT(indicator->getBytes(&bits, &missing), 0);
    for (size_t i = 0; i < fixture.rows.size(); ++i) {
        SCOPED_TRACE(i);
        const double expected = fixture.number(i, QStringLiteral("expected"));
        const bool isMissing = missing && (missing[i / 8] >> (i % 8) & 1);
        EXPECT_EQ(isMissing, std::isnan(expected));
        // A missing row has no meaningful true or false, so its value bit is compared only where R
        // gives a result.
        if (!std::isnan(expected)) {
            EXPECT_EQ(bool(bits[i / 8] >> (i % 8) & 1), expected == 1);
        }
    }

    // Reopened, it shows its comparisons; OR is kept.
    select({indicator});
    // The sheet and editor pointers from the first visit are used again here, so this part depends
    // on the document reusing the same sheet delegate and editor each time.
    chooseColumnCommand(QStringLiteral("Edit Variable Definition..."));
    ASSERT_TRUE(sheetUp());
    EXPECT_EQ(editor->rowCount(), 2);
    EXPECT_EQ(editor->rowText(1), QStringLiteral("W is less than 80"));
    sheet->compound_popup()->setCurrentIndex(1);
    clickButton("save_button");
    EXPECT_EQ(indicator->predicate_type(), 2);
    // The edit changes the existing column in place: the pointer taken before the sheet was
    // reopened now reports the new name.
    EXPECT_EQ(indicator->name(), QStringLiteral("[A ≥ 18 OR W < 80]"));
}

// Checks a left join of sales figures onto stores against the result pandas gives for the same
// files, and then that the join conditions belong to each column separately.
TEST_F(DerivedColumnSheetsTest, DroppingThreeSalesColumnsOnStoresJoinsThemAsPandasMerges)
{
    const CsvFile stores = readFixture(QStringLiteral("stores.csv"));
    const CsvFile sales = readFixture(QStringLiteral("sales.csv"));
    const CsvFile joined = readFixture(QStringLiteral("joined.csv"));
    if (stores.rows.empty() || sales.rows.empty() || joined.rows.empty())
        GTEST_SKIP() << "the join fixtures are missing: run fixtures/make_join.py";
    // Stores: the window's table; Sales: a second table, made active.
    auto texts = [](const CsvFile &csv, const QString &name) {
        std::vector<QByteArray> held;
        for (const QStringList &row : csv.rows)
            held.push_back(row.value(csv.column(name)).toUtf8());
        return held;
    };
    auto pointers = [](const std::vector<QByteArray> &held) {
        std::vector<const char *> out;
        for (const QByteArray &text : held)
            out.push_back(text.constData());
        return out;
    };
    table->setName(QStringLiteral("Stores"));
    table->setNum_records(qint64(stores.rows.size()));
    const auto storeKeys = texts(stores, QStringLiteral("Store")), cities = texts(stores, QStringLiteral("City"));
    addTextColumn(table, QStringLiteral("Store"), pointers(storeKeys));
    addTextColumn(table, QStringLiteral("City"), pointers(cities));
    auto *salesTable = ds_object_cast<DSDataTable>(addTestTable(*document, QStringLiteral("Sales")));
    salesTable->setNum_records(qint64(sales.rows.size()));
    const auto salesKeys = texts(sales, QStringLiteral("Store")), regions = texts(sales, QStringLiteral("Region"));
    std::vector<double> revenue, units;
    for (size_t i = 0; i < sales.rows.size(); ++i) {
        revenue.push_back(sales.number(i, QStringLiteral("Revenue")));
        units.push_back(sales.number(i, QStringLiteral("Units")));
    }
    addTextColumn(salesTable, QStringLiteral("Store"), pointers(salesKeys));
    addNumericColumn(salesTable, QStringLiteral("Revenue"), revenue);
    addTextColumn(salesTable, QStringLiteral("Region"), pointers(regions));
    addNumericColumn(salesTable, QStringLiteral("Units"), units);
    // Sales has to be active before the drop, because the dropped positions are counted in the
    // active table while the target is passed separately.
    document->setActive_table(salesTable);
    salesTable->setShowSummary(true);
    document->refreshView(nullptr);

    // The Join to Table submenu offers the other table.
    select({salesTable->columnAtIndex(1)});
    EXPECT_EQ(titles(openSubmenu(QStringLiteral("join_to_table_menu"))), QStringList{"Stores..."});

    // Positions 1 to 3 are Revenue, Region and Units. The key column Store, at 0, is left out, and
    // the sheet still proposes it as the join key because both tables have a column of that name.
    ASSERT_TRUE(dropColumns({1, 2, 3}, table));
    ASSERT_TRUE(sheetUp());
    EXPECT_EQ(sheetUp()->nibName(), QStringLiteral("JoinedColumnSheet"));
    auto *editor = sheetUp()->sheet()->findChild<DSPredicateEditor *>(QStringLiteral("predicate_editor"));
    ASSERT_TRUE(editor);
    ASSERT_EQ(editor->rowCount(), 1);
    EXPECT_EQ(editor->rowText(0), QStringLiteral("Store (Stores) is Store (Sales)"));
    EXPECT_EQ(editor->rowKeys(0), (QStringList{"Store (Stores)", "City (Stores)"}));
    keepPicture(sheetUp()->sheet(), QStringLiteral("joined_column_sheet.png"));
    clickButton("save_button");
    ASSERT_FALSE(sheetUp());

    EXPECT_EQ(document->active_table(), table);
    // The three columns arrive in the order they were dropped, ahead of the table's own columns,
    // and they are left selected together.
    ASSERT_EQ(columnNames(), (QStringList{"Revenue", "Region", "Units", "Store", "City"}));
    EXPECT_EQ(table->column_selection()->columns(),
              (QList<DSColumn *>{table->columnAtIndex(0), table->columnAtIndex(1), table->columnAtIndex(2)}));
    const std::vector<double> joinedRevenue = values(table->columnAtIndex(0));
    const std::vector<double> joinedUnits = values(table->columnAtIndex(2));
    auto *region = dynamic_cast<DSTextColumn *>(table->columnAtIndex(1));
    ASSERT_TRUE(region);
    const char *const *regionTexts = nullptr;
    ASSERT_EQ(region->getTextValues(&regionTexts, 0, qint64(joined.rows.size())), qint64(joined.rows.size()));
    ASSERT_EQ(joinedRevenue.size(), joined.rows.size());
    for (size_t i = 0; i < joined.rows.size(); ++i) {
        SCOPED_TRACE(joined.rows[i].join(QLatin1Char(',')).toStdString());
        const double r = joined.number(i, QStringLiteral("Revenue"));
        const double u = joined.number(i, QStringLiteral("Units"));
        // A store without a match has to be missing on both sides; comparing NaN with a tolerance
        // would never succeed. Revenue is allowed rounding up to 1e-12, while Units must be equal.
        EXPECT_TRUE(std::isnan(r) ? std::isnan(joinedRevenue[i]) : std::abs(joinedRevenue[i] - r) <= 1e-12);
        EXPECT_TRUE(std::isnan(u) ? std::isnan(joinedUnits[i]) : joinedUnits[i] == u);
        // A null pointer marks a missing text and is turned into an empty string, which is also
        // how the CSV shows it. This comparison therefore cannot tell a missing region from an
        // empty one.
        const QString text = regionTexts[i] ? QString::fromUtf8(regionTexts[i]) : QString();
        EXPECT_EQ(text, joined.rows[i].value(joined.column(QStringLiteral("Region"))));
    }
    keepPicture(document->document_window(), QStringLiteral("joined_columns_window.png"));

    // Editing a joined column shows its conditions; a second key pair saved
    // there applies to it alone.
    select({table->columnAtIndex(2)});
    chooseColumnCommand(QStringLiteral("Edit Variable Definition..."));
    ASSERT_TRUE(sheetUp());
    ASSERT_EQ(editor->rowCount(), 1);
    EXPECT_EQ(editor->rowText(0), QStringLiteral("Store (Stores) is Store (Sales)"));
    // The right-hand column of each pair is passed as a string naming it, table included, and not
    // as a value to compare with.
    editor->setObjectValue(DSCompoundPredicate::orPredicate(
        {DSPredicateEditorRowTemplate::comparison(QStringLiteral("Store (Stores)"), Op::EqualTo,
                                                  DSPredicateValue::fromString(QStringLiteral("Store (Sales)"))),
         DSPredicateEditorRowTemplate::comparison(QStringLiteral("City (Stores)"), Op::EqualTo,
                                                  DSPredicateValue::fromString(QStringLiteral("Region (Sales)")))}));
    clickButton("save_button");
    // One sheet made all three columns, yet each has conditions of its own: Units now has two and
    // Revenue keeps its one. The Store pair still matches, so the missing values below show that
    // both pairs have to hold.
    EXPECT_EQ(table->columnAtIndex(2)->sortedJoinConditions().size(), 2);
    EXPECT_EQ(table->columnAtIndex(0)->sortedJoinConditions().size(), 1);
    // No store's city is a region: every row of the edited column is missing.
    for (double u : values(table->columnAtIndex(2)))
        EXPECT_TRUE(std::isnan(u));
}

// Opens each kind of sheet, changes something where the case has an edit, cancels, and compares a
// fresh save with one made before any sheet was opened. The cases share one document, so a trace
// left by one also shows in those after it.
TEST_F(DerivedColumnSheetsTest, CancellingAnySheetLeavesTheSavedDocumentByteIdentical)
{
    DSColumn *x = addNumericColumn(table, QStringLiteral("x"), {1, 2, 2, 3});
    DSColumn *t = addTextColumn(table, QStringLiteral("t"), {"a", "b", "a", "c"});
    table->setNum_records(4);
    // A second table gives the join submenu an entry to choose; without it the joined case would
    // have no sheet to open.
    DSTable *other = addTestTable(*document, QStringLiteral("Other"));
    addTextColumn(other, QStringLiteral("t"), {"a", "b"});
    document->refreshView(nullptr);

    // Opening and editing are separate steps so that the loop can check that the sheet is up in
    // between. An empty edit cancels the sheet just as it opened.
    struct Case
    {
        const char *what;
        std::function<void()> open;
        std::function<void()> edit;
    };
    const Case cases[] = {
        {"constant", [&] { chooseTableCommand(QStringLiteral("New Constant Column...")); },
         [&] { field()->setText(QStringLiteral("7")); }},
        {"recode",
         [&] {
             select({t});
             chooseColumnCommand(QStringLiteral("Recode Variable..."));
         },
         [&] {
             clickButton("smart_recode_button");
             recodeTable()->item(0, 1)->setText(QStringLiteral("Alpha"));
         }},
        {"indicator",
         [&] {
             select({x});
             chooseColumnCommand(QStringLiteral("New Indicator Variable..."));
         },
         [] {}},
        {"power",
         [&] {
             select({x});
             // This title ends in a single ellipsis character, unlike the three dots of the other
             // commands, and has to be given exactly so to be found. The local name hides the
             // table called other.
             QAction *other = item(openSubmenu(QStringLiteral("raise_to_power_menu")), QStringLiteral("Other Exponent…"));
             other->trigger();
         },
         [&] { field()->setText(QStringLiteral("3")); }},
        {"joined",
         [&] {
             select({t});
             item(openSubmenu(QStringLiteral("join_to_table_menu")), QStringLiteral("Other..."))->trigger();
         },
         [] {}},
    };
    // The first save of an untitled document builds the file's schema
    // statement by statement (SQLite's schema cookie counts them); every
    // later save copies it whole. The second save is what a cancelled
    // sheet must leave.
    ASSERT_FALSE(savedBytes(QStringLiteral("first.ostrel")).empty());
    const auto before = savedBytes(QStringLiteral("before.ostrel"));
    int package = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        c.open();
        DSStatDocumentSheetDelegate *up = sheetUp();
        ASSERT_TRUE(up);
        c.edit();
        // A second sheet beeps and changes nothing.
        const int beeps = host.beeps;
        // With a sheet already up, the command must be refused: exactly one more beep, and the
        // same delegate still attached.
        chooseTableCommand(QStringLiteral("New Constant Column..."));
        EXPECT_EQ(host.beeps, beeps + 1);
        EXPECT_EQ(sheetUp(), up);
        clickButton("cancel_button");
        ASSERT_FALSE(sheetUp());
        // Each save gets a new file name, so none is written over an earlier one and the saves can
        // be compared after a failure.
        const auto after = savedBytes(QStringLiteral("after%1.ostrel").arg(++package));
        // This has to be a fatal check, because the loop uses the same index into before and would
        // run past its end if a save had more files.
        ASSERT_EQ(after.size(), before.size());
        for (size_t f = 0; f < after.size(); ++f) {
            EXPECT_EQ(after[f].first, before[f].first);
            // Compared inside EXPECT_TRUE so that a failure prints the name of the differing file
            // and not its contents.
            EXPECT_TRUE(after[f].second == before[f].second) << after[f].first.toStdString() << " differs";
        }
        // The bytes cover what is saved; this checks that the open document's columns are
        // unchanged as well.
        EXPECT_EQ(columnNames(), (QStringList{"x", "t"}));
    }
}

} // namespace
