// The stacked-table sheet of a real document window offscreen, opened from
// the Table menu: how it matches columns by name and kind, the rows of the
// table it makes checked against pandas.concat, and that Cancel leaves the
// saved document byte-identical.
#include "time_column_test_support.h"

#include "derived/DSComputeLogarithmColumn.h"
#include "derived/DSStackedTable.h"
#include "platform/store/DSManagedObjectContext.h"
#include "model/DSDataRoot.h"
#include "model/DSDataTable.h"
#include "model/DSNumericDataColumn.h"
#include "model/DSTextColumn.h"
#include "model/DSTextDataColumn.h"
#include "model/DSTimeDataColumn.h"
#include "ui/sheets/DSStackedTableSheetDelegate.h"
#include "ui/window/DSStatDocumentWindow.h"

#include "../../support/ds_oracles.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardItemModel>
#include <QTableWidget>
#include <QTest>

#include <cmath>

namespace {

// Fixture with four tables of 3, 2, 1 and 2 records, so stacking all of them gives 8 rows. B, C
// and D each differ from the active table in one way of matching: another name of the same kind,
// the same names of other kinds, or a text where a number of another name is wanted. Changing a
// column or a record count here changes the totals and the matches the tests below expect.
class StackedTableSheetTest : public TimeColumnWindowTest
{
protected:
    void SetUp() override
    {
        // Has to run first, because the inherited document and table are used by every line that
        // follows.
        TimeColumnWindowTest::SetUp();
        // The active table: a number, a text and dates.
        addNumericColumn(table, QStringLiteral("Mass"), {60.5, 72, NAN});
        addTextColumn(table, QStringLiteral("Name"), {"ann", "bob", "cy"});
        addTimeColumn(table, QStringLiteral("Visit"),
                      {since2001(2020, 1, 2), since2001(2020, 5, 6), since2001(1999, 12, 31)}, 86400);
        // The record count is set separately from the columns and equals their length, three
        // values each; the other tables do the same.
        table->setNum_records(3);
        // B has Weight for Mass and the same Name and Visit.
        b = ds_object_cast<DSDataTable>(addTestTable(*document, QStringLiteral("B")));
        addNumericColumn(b, QStringLiteral("Weight"), {80, 55.25});
        addTextColumn(b, QStringLiteral("Name"), {"dee", "eve"});
        addTimeColumn(b, QStringLiteral("Visit"), {since2001(2021, 3, 4), since2001(2022, 7, 8)}, 86400);
        b->setNum_records(2);
        // C's Name is a number and its Visit a time of day: neither fits.
        c = ds_object_cast<DSDataTable>(addTestTable(*document, QStringLiteral("C")));
        addNumericColumn(c, QStringLiteral("Weight"), {90});
        addNumericColumn(c, QStringLiteral("Name"), {7});
        // 3600 is one hour counted from midnight, not an instant on a calendar, which is why it
        // must not be stacked with the dates of the other Visit columns.
        addTimeColumn(c, QStringLiteral("Visit"), {3600}, 60, true);
        c->setNum_records(1);
        // D's Weight is a text; it has a Mass of its own.
        d = ds_object_cast<DSDataTable>(addTestTable(*document, QStringLiteral("D")));
        addTextColumn(d, QStringLiteral("Weight"), {"heavy", "light"});
        addNumericColumn(d, QStringLiteral("Mass"), {50, 51});
        d->setNum_records(2);
        // The sheet takes its pop-up columns from the active table, so the one with Mass, Name and
        // Visit has to be active, whichever table the additions above left so.
        document->setActive_table(table);
        document->refreshView(nullptr);
    }

    QTableWidget *view() const { return control<QTableWidget>("tables_table"); }
    // The stacked-table sheet's controller.
    DSStackedTableSheetDelegate *stackedSheet() const
    {
        // Null both when no sheet is up and when the one up is of another class, so
        // ASSERT_TRUE(stackedSheet()) checks for the right sheet as well as for an open one.
        return dynamic_cast<DSStackedTableSheetDelegate *>(sheetUp());
    }
    // Lets the sheet rebuild its view after a change.
    static void settle() { QCoreApplication::processEvents(); }
    // Finds the row by the text in column 0 and gives -1 for an unknown name. tick() and ticked()
    // use the result unchecked, and item() is null for row -1, so they need a table the sheet
    // lists.
    int rowOf(const QString &tableName) const
    {
        for (int row = 0; row < view()->rowCount(); ++row)
            if (view()->item(row, 0)->text() == tableName)
                return row;
        return -1;
    }
    // Searches the header texts from the left and gives -1 when none is equal. Columns 0 and 1 are
    // "Table" and "Stack"; the pop-up columns come after them.
    int columnOf(const QString &header) const
    {
        for (int column = 0; column < view()->columnCount(); ++column)
            if (view()->horizontalHeaderItem(column)->text() == header)
                return column;
        return -1;
    }
    // Fetches the pop-up by the view's own row and column numbers, the two leading columns
    // included. Fetch it again after settle() rather than keeping the pointer, since the sheet may
    // have rebuilt its cells.
    QComboBox *cell(const QString &tableName, const QString &header) const
    {
        return stackedSheet()->popupAt(rowOf(tableName), columnOf(header));
    }
    // The column the cell's pop-up shows ("" for none).
    QString shown(const QString &tableName, const QString &header) const
    {
        QComboBox *popup = cell(tableName, header);
        // The placeholder keeps a cell without a pop-up apart from one whose pop-up shows nothing:
        // a test expecting QString() passes for the second and fails for the first.
        return popup ? popup->currentText() : QStringLiteral("<no pop-up>");
    }
    void tick(const QString &tableName, bool on) const
    {
        // Sets the item's check state, which makes the table widget report a changed item, then
        // lets the events run so that the next read sees the sheet's answer.
        view()->item(rowOf(tableName), 1)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
        settle();
    }
    bool ticked(const QString &tableName) const
    {
        return view()->item(rowOf(tableName), 1)->checkState() == Qt::Checked;
    }
    // Chooses the item in the cell's pop-up as a click does.
    void chooseIn(const QString &tableName, const QString &header, const QString &title) const
    {
        QComboBox *popup = cell(tableName, header);
        // A failed ASSERT in this helper returns from the helper alone; the calling test goes on
        // and fails at its next expectation.
        ASSERT_TRUE(popup);
        const int at = popup->findText(title);
        ASSERT_GE(at, 0) << title.toStdString();
        popup->setCurrentIndex(at);
        // QComboBox emits activated only for a choice made by the user, not for setCurrentIndex(),
        // so the signal is sent by hand after the index is set.
        Q_EMIT popup->activated(at);
        settle();
    }

    // Plain pointers to tables made in the document; the fixture never deletes them. The fourth
    // table, shown as "Data", is the inherited one.
    DSDataTable *b = nullptr, *c = nullptr, *d = nullptr;
};

// Follows one stacked table through its life: matched in the sheet, saved, compared row by row
// with pandas, then edited from the menu and from the records pane. Each stage builds on the table
// the one before it left, so the order matters.
TEST_F(StackedTableSheetTest, ColumnsAreMatchedByNameAndKindAndTheRowsEqualPandasConcat)
{
    DS_SKIP_ORACLE_UNDER_THREAD_SANITIZER();
    DS_FIND_ORACLE(python, "/usr/bin/python3");
    chooseTableCommand(QStringLiteral("New Stacked Table..."));
    ASSERT_TRUE(stackedSheet());
    EXPECT_EQ(sheetUp()->nibName(), QStringLiteral("StackedTableSheet"));
    EXPECT_TRUE(stackedSheet()->table_is_new());
    // A row per table; a pop-up column per column of the active table.
    ASSERT_EQ(view()->rowCount(), 4);
    QStringList headers;
    for (int column = 0; column < view()->columnCount(); ++column)
        headers << view()->horizontalHeaderItem(column)->text();
    EXPECT_EQ(headers, (QStringList{"Table", "Stack", "Mass", "Name", "Visit"}));
    // A new stacked table starts with the active table alone, its columns feeding the stacked
    // columns of the same names.
    EXPECT_TRUE(ticked(QStringLiteral("Data")));
    EXPECT_FALSE(ticked(QStringLiteral("B")));
    EXPECT_EQ(shown("Data", "Mass"), QStringLiteral("Mass"));
    EXPECT_EQ(shown("Data", "Visit"), QStringLiteral("Visit"));

    // Ticked tables feed the stacked columns their columns of the same
    // name and kind.
    tick(QStringLiteral("B"), true);
    tick(QStringLiteral("C"), true);
    tick(QStringLiteral("D"), true);
    // B is ticked but has no column called Mass. Its Weight is a number too, yet being of the
    // right kind is not enough for a match, so the choice is left to the user.
    EXPECT_EQ(shown("B", "Mass"), QString());
    EXPECT_EQ(shown("B", "Name"), QStringLiteral("Name"));
    EXPECT_EQ(shown("B", "Visit"), QStringLiteral("Visit"));
    EXPECT_EQ(shown("C", "Name"), QString()) << "a numeric Name cannot feed a text";
    EXPECT_EQ(shown("C", "Visit"), QString()) << "a time of day cannot feed dates";
    EXPECT_EQ(shown("D", "Mass"), QStringLiteral("Mass"));
    // D's text Weight cannot be chosen for Mass.
    QComboBox *dMass = cell(QStringLiteral("D"), QStringLiteral("Mass"));
    // The default model of a QComboBox is a QStandardItemModel, whose items can be disabled one by
    // one. A column of the wrong kind therefore stays in the list, where findText() still finds
    // it, but cannot be picked.
    auto *items = qobject_cast<QStandardItemModel *>(dMass->model());
    EXPECT_FALSE(items->item(dMass->findText(QStringLiteral("Weight")))->isEnabled());
    EXPECT_TRUE(items->item(dMass->findText(QStringLiteral("Mass")))->isEnabled());

    // Weight for B's Mass fills C's Mass by name; D keeps its own.
    chooseIn(QStringLiteral("B"), QStringLiteral("Mass"), QStringLiteral("Weight"));
    EXPECT_EQ(shown("B", "Mass"), QStringLiteral("Weight"));
    EXPECT_EQ(shown("C", "Mass"), QStringLiteral("Weight"));
    EXPECT_EQ(shown("D", "Mass"), QStringLiteral("Mass"));
    keepPicture(sheetUp()->sheet(), QStringLiteral("stacked_table_sheet.png"));
    // Counted while the sheet is still up. The table being made is not yet among the data root's
    // tables, so saving must raise the count by exactly one.
    const qint64 tablesBefore = document->data_root()->tables().size();
    clickButton("save_button");
    ASSERT_FALSE(sheetUp());

    // The new table is last, active, and starts with the source columns.
    auto *stacked = dynamic_cast<DSStackedTable *>(document->active_table());
    ASSERT_TRUE(stacked);
    EXPECT_EQ(stacked->name(), QStringLiteral("New Stacked Table"));
    EXPECT_EQ(document->data_root()->tables().size(), tablesBefore + 1);
    EXPECT_EQ(document->data_root()->sortedTables().last(), stacked);
    // The two source columns come first and the stacked ones follow in the order of the sheet's
    // headers. The reads by index 0 to 4 further down rely on this order.
    EXPECT_EQ(columnNames(), (QStringList{"source table", "source index", "Mass", "Name", "Visit"}));

    // pandas.concat of the inputs as the sheet matched them.
    const auto numbers = [](DSColumn *column) {
        // JSON has no NaN, so a missing number is written as null: Mass of the active table
        // becomes [60.5, 72, null].
        QJsonArray out;
        for (double x : values(column))
            out.append(std::isnan(x) ? QJsonValue() : QJsonValue(x));
        return out;
    };
    const auto texts = [](DSColumn *column) {
        QJsonArray out;
        const char *const *t = nullptr;
        // The column must be a text column, as the cast is not checked. The call returns the count
        // and points t at the strings; a null pointer among them is a missing text and becomes
        // null in the JSON.
        const qint64 n = dynamic_cast<DSTextColumn *>(column)->getTextValues(&t);
        for (qint64 i = 0; i < n; ++i)
            out.append(t[i] ? QJsonValue(QString::fromUtf8(t[i])) : QJsonValue());
        return out;
    };
    const auto times = [](DSColumn *column) {
        QJsonArray out;
        for (double x : timeValues(column))
            out.append(std::isnan(x) ? QJsonValue() : QJsonValue(x));
        return out;
    };
    const auto of = [](DSTable *t, const char *name) {
        for (DSColumn *column : t->sortedColumns())
            if (column->name() == QLatin1String(name))
                return column;
        // The cast gives both returns the type DSColumn *, without which the lambda's return type
        // could not be deduced.
        return static_cast<DSColumn *>(nullptr);
    };
    QJsonArray inputs;
    inputs.append(QJsonObject{{"name", "Data"},
                              {"rows", 3},
                              {"columns", QJsonObject{{"Mass", numbers(of(table, "Mass"))},
                                                      {"Name", texts(of(table, "Name"))},
                                                      {"Visit", times(of(table, "Visit"))}}}});
    // B's Weight is passed under the key Mass. The matching is done here, by hand, so pandas only
    // has to join columns of equal names and its answer does not depend on the sheet's rules.
    inputs.append(QJsonObject{{"name", "B"},
                              {"rows", 2},
                              {"columns", QJsonObject{{"Mass", numbers(of(b, "Weight"))},
                                                      {"Name", texts(of(b, "Name"))},
                                                      {"Visit", times(of(b, "Visit"))}}}});
    // C gives no Name and no Visit, as the sheet left both cells empty; pandas then leaves those
    // fields blank in C's row.
    inputs.append(QJsonObject{{"name", "C"}, {"rows", 1}, {"columns", QJsonObject{{"Mass", numbers(of(c, "Weight"))}}}});
    inputs.append(QJsonObject{{"name", "D"}, {"rows", 2}, {"columns", QJsonObject{{"Mass", numbers(of(d, "Mass"))}}}});
    QString error;
    const auto output = runOracle(python, {oracleScript("stacked_rows.py")}, QJsonDocument(inputs).toJson(), &error);
    if (!output)
        DS_ORACLE_FAILED("pandas failed: " << error.toStdString());
    // Trimming drops the final line break, which would otherwise add an empty last row to the
    // split.
    QList<QByteArray> lines = output->trimmed().split('\n');
    // takeFirst() also removes the header, and the macro evaluates it once, so the lines left are
    // the data rows: 3 + 2 + 1 + 2 = 8.
    ASSERT_EQ(lines.takeFirst(), QByteArray("source,index,Mass,Name,Visit"));
    ASSERT_EQ(lines.size(), stacked->num_records());
    const QJsonArray sources = texts(stacked->columnAtIndex(0));
    const std::vector<double> index = values(stacked->columnAtIndex(1));
    const std::vector<double> mass = values(stacked->columnAtIndex(2));
    const QJsonArray names = texts(stacked->columnAtIndex(3));
    const std::vector<double> visit = timeValues(stacked->columnAtIndex(4));
    // An empty field is a missing value and is read as NaN, the same mark the stacked columns use.
    const auto number = [](const QByteArray &field) { return field.isEmpty() ? NAN : field.toDouble(); };
    for (qsizetype row = 0; row < lines.size(); ++row) {
        SCOPED_TRACE(lines[row].toStdString());
        const QList<QByteArray> f = lines[row].split(',');
        // split() keeps empty parts, so a row that ends in "90,," still has five fields.
        ASSERT_EQ(f.size(), 5);
        EXPECT_EQ(sources[row].toString(), QString::fromUtf8(f[0]));
        EXPECT_EQ(index[size_t(row)], number(f[1]));
        const double m = number(f[2]);
        // NaN is unequal even to itself, so a missing value needs a test of its own. Present
        // values are compared exactly, with no tolerance, because stacking must copy them
        // unchanged.
        EXPECT_TRUE(std::isnan(m) ? std::isnan(mass[size_t(row)]) : mass[size_t(row)] == m) << mass[size_t(row)];
        // A missing name is a JSON null here, whose toString() is empty and so equals the blank
        // field.
        EXPECT_EQ(names[row].toString(), QString::fromUtf8(f[3]));
        const double v = number(f[4]);
        EXPECT_TRUE(std::isnan(v) ? std::isnan(visit[size_t(row)]) : visit[size_t(row)] == v) << visit[size_t(row)];
    }

    // The Table menu now edits it, and makes no stacked table of it.
    QMenu *tableMenu = menuBarMenu(QStringLiteral("&Table"));
    open(tableMenu);
    EXPECT_TRUE(item(tableMenu, QStringLiteral("Edit Stacked Table..."))->isEnabled());
    EXPECT_FALSE(item(tableMenu, QStringLiteral("New Stacked Table..."))->isEnabled());
    chooseTableCommand(QStringLiteral("Edit Stacked Table..."));
    ASSERT_TRUE(stackedSheet());
    EXPECT_FALSE(stackedSheet()->table_is_new());
    EXPECT_EQ(view()->rowCount(), 4) << "stacked tables are no rows";
    // Reopening the sheet has to bring back the choice stored in the table: C has no Mass, so
    // matching by name alone would leave this cell empty.
    EXPECT_EQ(shown("C", "Mass"), QStringLiteral("Weight"));
    // Unticking a table removes its inputs from every stacked column.
    tick(QStringLiteral("B"), false);
    EXPECT_EQ(shown("B", "Name"), QString());
    // The cell keeps its pop-up when the table is unticked; it is emptied and disabled, not
    // removed.
    EXPECT_FALSE(cell(QStringLiteral("B"), QStringLiteral("Name"))->isEnabled());
    clickButton("save_button");
    // B's two rows are gone: 3 + 1 + 2 = 6.
    EXPECT_EQ(stacked->num_records(), 6);

    // The records pane's edit button of a stacked table edits its inputs.
    stacked->setShowRecords(true);
    // The records pane has to be on view before its edit button is looked up and clicked.
    document->refreshView(nullptr);
    auto *edit = document->document_window()->findChild<QAbstractButton *>(QStringLiteral("edit_table_button"));
    ASSERT_TRUE(edit);
    QTest::mouseClick(edit, Qt::LeftButton);
    ASSERT_TRUE(stackedSheet());
    EXPECT_EQ(stackedSheet()->stacked_table(), stacked);
    // Clicking must open the sheet without leaving the button pressed in.
    EXPECT_FALSE(edit->isChecked());
    clickButton("cancel_button");
}

// A derived column stores no name of its own (it shows the one its
// definition suggests): its stacked column takes that name, in the sheet's
// header and in the table made.
TEST_F(StackedTableSheetTest, AStackedDerivedColumnTakesItsSourcesName)
{
    auto *logarithm = document->managedObjectContext()->insertNewObject<DSComputeLogarithmColumn>(
        QStringLiteral("DSComputeLogarithmColumn"));
    logarithm->setInput(table->columnAtIndex(0));
    // Added after the last column, so the stacked column made from it is also expected last.
    table->insertNewColumns({logarithm}, table->columns().size());
    document->managedObjectContext()->processPendingChanges();
    document->refreshView(nullptr);
    // Confirms the suggested name before the sheet opens, so that a failure further down points at
    // the stacking and not at the logarithm column.
    ASSERT_EQ(logarithm->name(), QStringLiteral("ln(Mass)"));

    chooseTableCommand(QStringLiteral("New Stacked Table..."));
    ASSERT_TRUE(stackedSheet());
    // columnOf() gives -1 when no header carries the name, for instance if the header were left
    // blank.
    EXPECT_GE(columnOf(QStringLiteral("ln(Mass)")), 0) << "the sheet's header names the stacked column";
    EXPECT_EQ(shown("Data", "ln(Mass)"), QStringLiteral("ln(Mass)"));
    clickButton("save_button");
    ASSERT_FALSE(sheetUp());
    EXPECT_EQ(columnNames(), (QStringList{"source table", "source index", "Mass", "Name", "Visit", "ln(Mass)"}));
}

TEST_F(StackedTableSheetTest, SelectAllAndDeselectAllTickEveryTable)
{
    chooseTableCommand(QStringLiteral("New Stacked Table..."));
    ASSERT_TRUE(stackedSheet());
    clickButton("select_all_button");
    settle();
    for (const char *name : {"Data", "B", "C", "D"})
        EXPECT_TRUE(ticked(QString::fromLatin1(name))) << name;
    // Ticking all tables at once must match columns just as ticking them one at a time does.
    EXPECT_EQ(shown("B", "Name"), QStringLiteral("Name"));
    // The sheet works on a live table: its count follows the ticks before anything is saved, 8
    // rows with all four tables and 0 with none, the active table included.
    EXPECT_EQ(stackedSheet()->stacked_table()->num_records(), 8);
    clickButton("deselect_all_button");
    settle();
    for (const char *name : {"Data", "B", "C", "D"})
        EXPECT_FALSE(ticked(QString::fromLatin1(name))) << name;
    EXPECT_EQ(stackedSheet()->stacked_table()->num_records(), 0);
    clickButton("cancel_button");
    // Cancelling drops the table the sheet was working on, leaving the fixture's four.
    EXPECT_EQ(document->data_root()->tables().size(), 4);
}

TEST_F(StackedTableSheetTest, CancellingANewOrAnEditedStackedTableLeavesTheSavedDocumentByteIdentical)
{
    const auto expectSame = [](const auto &after, const auto &before) {
        // Sizes are compared first, since the loop indexes both lists by the length of one; on a
        // mismatch the lambda returns at once.
        ASSERT_EQ(after.size(), before.size());
        for (size_t f = 0; f < after.size(); ++f) {
            EXPECT_EQ(after[f].first, before[f].first);
            // Compared inside EXPECT_TRUE so that a failure prints the name of the entry and not
            // its whole contents.
            EXPECT_TRUE(after[f].second == before[f].second) << after[f].first.toStdString() << " differs";
        }
    };
    // The first save builds the schema statement by statement; the second
    // is what a cancelled sheet must leave.
    ASSERT_FALSE(savedBytes(QStringLiteral("first.ostrel")).empty());
    const auto before = savedBytes(QStringLiteral("before.ostrel"));
    chooseTableCommand(QStringLiteral("New Stacked Table..."));
    tick(QStringLiteral("B"), true);
    chooseIn(QStringLiteral("B"), QStringLiteral("Mass"), QStringLiteral("Weight"));
    clickButton("cancel_button");
    ASSERT_FALSE(sheetUp());
    EXPECT_EQ(document->data_root()->tables().size(), 4);
    expectSame(savedBytes(QStringLiteral("after_new.ostrel")), before);

    // An edited one: saved first, then changed and cancelled.
    chooseTableCommand(QStringLiteral("New Stacked Table..."));
    tick(QStringLiteral("B"), true);
    clickButton("save_button");
    auto *stacked = dynamic_cast<DSStackedTable *>(document->active_table());
    ASSERT_TRUE(stacked);
    ASSERT_FALSE(savedBytes(QStringLiteral("stacked1.ostrel")).empty());
    // Saved twice again, so that the baseline is a repeated save of the stacked table and not the
    // first one to contain it.
    const auto saved = savedBytes(QStringLiteral("stacked2.ostrel"));
    chooseTableCommand(QStringLiteral("Edit Stacked Table..."));
    // Three kinds of change to be undone together: a table added, a column chosen for a cell left
    // empty at the save, and an input removed.
    tick(QStringLiteral("D"), true);
    chooseIn(QStringLiteral("B"), QStringLiteral("Mass"), QStringLiteral("Weight"));
    tick(QStringLiteral("Data"), false);
    clickButton("cancel_button");
    // The inputs must return in their old order as well as in number; their rows are 3 + 2 = 5.
    EXPECT_EQ(stacked->sortedInputTables(), (QList<DSTable *>{table, b}));
    EXPECT_EQ(stacked->num_records(), 5);
    expectSame(savedBytes(QStringLiteral("stacked3.ostrel")), saved);
}

} // namespace
