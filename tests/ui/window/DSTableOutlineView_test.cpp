/*
 * Drives the sidebar of a document window and checks what clicks, keys, menus, drops and divider
 * drags do to the document behind it. One fixture builds a document, its window and a known tree
 * of tables and models; tests then act through the view or its outline delegate and read the
 * result back from the data root. Drops have two stages, a verdict from validateDrop and the
 * change from acceptDrop, and the dragged thing is named by a small text payload. The split view
 * tests reuse that fixture with the window shown, and must deliver layout requests before they
 * read pane sizes.
 */
#include "window_test_support.h"
#include "tests/support/ds_model_tester.h"

#include "model/DSDataRoot.h"
#include "model/DSColumnSelection.h"
#include "model/DSDataTable.h"
#include "model/DSTimeDataColumn.h"
#include "platform/store/DSManagedObjectContext.h"
#include "regression/DSOutcomeVariable.h"
#include "regression/DSRegressionModel.h"
#include "ui/window/DSStatDocumentWindow.h"
#include "ui/menus/DSModelMenuDelegate.h"
#include "ui/menus/DSTableMenuDelegate.h"
#include "ui/document/DSPopover.h"
#include "ui/document/DSSplitter.h"
#include "ui/window/DSTableOutlineView.h"

#include <QApplication>
#include <QCborArray>
#include <QCborMap>
#include <QCborValue>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QStyleOptionViewItem>
#include <QTest>

#include <functional>

namespace {

using Operation = DSTableOutlineDelegate::Operation;
using Source = DSTableOutlineDelegate::Source;

// Follows the root's sorted order and keeps repeated names, so one comparison checks order, count
// and duplicates together.
QStringList names(DSDataRoot *root)
{
    QStringList result;
    for (DSTable *table : root->sortedTables())
        result << table->name();
    return result;
}

// The objects a drop could add, counted.
qsizetype objectCount(const DSManagedObjectContext *context)
{
    qsizetype n = 0;
    // A name check on the tables cannot see a column, model or filter set that was inserted
    // without its table; counting these entities can.
    for (const char *entity : {"DSDataTable", "DSNumericDataColumn", "DSRegressionModel", "DSTableFilterSet"})
        n += context->objectsOfEntity(QString::fromLatin1(entity)).size();
    return n;
}

// The caller owns the result, and the tests put it into a unique_ptr. The type is one of the
// DSSidebarTypes strings, the value the payload in the form the sidebar reads.
QMimeData *mime(const char *type, const QByteArray &value)
{
    auto *data = new QMimeData;
    data->setData(QString::fromLatin1(type), value);
    return data;
}

// A document with its window and three tables "A" (active), "B" and "C",
// each with a numeric column; "B" has the models "m1" (one outcome, none
// active) and "m2".
class SidebarTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Comes before any window is built, because Qt aborts when a QWidget is made without a
        // QApplication.
        ensureWindowTestApplication();
        document = makeDocument(host);
        context = document->managedObjectContext();
        root = document->data_root();
        // Undo registration stays off while the tree is built. The pending changes are processed
        // before it is turned on again, so the fixture's own insertions are dealt with while
        // nothing is being registered.
        context->undoManager()->disableUndoRegistration();
        // A new document already has one active table. It becomes "A", which is why just "B" and
        // "C" are added.
        a = document->active_table();
        a->setName(QStringLiteral("A"));
        b = addTestTable(*document, QStringLiteral("B"));
        c = addTestTable(*document, QStringLiteral("C"));
        for (DSTable *table : {a, b, c})
            addTestColumn(table, table->name().toLower());
        m1 = addTestModel(b);
        m1->setName(QStringLiteral("m1"));
        // The outcome takes B's first column, so the loop that adds the columns has to run before
        // this. The link between outcome and model is set from both ends: the model's list gets
        // the outcome, and the outcome gets its model.
        auto *outcome = ds_object_cast<DSOutcomeVariable>(m1->insertNewObjectOfEntity(QStringLiteral("DSOutcomeVariable")));
        outcome->setColumn(b->columns().first());
        m1->insertOutcomeVariable(outcome, 0);
        outcome->setModel(m1);
        m2 = addTestModel(b);
        m2->setName(QStringLiteral("m2"));
        context->processPendingChanges();
        context->undoManager()->enableUndoRegistration();
        // The window is made after the tree is complete, and the sidebar and its delegate are
        // fetched from the document after that.
        ASSERT_TRUE(document->makeWindowControllers());
        sidebar = document->tables_table();
        ASSERT_TRUE(sidebar);
        outline = sidebar->outlineDelegate();
    }

    // Static and given its host, so that a test can make a second document with a host of its own.
    // The document keeps no claim on the host's lifetime: the caller must let the host outlive it.
    static std::unique_ptr<DSStatDocumentWindow> makeDocument(FakeHost &host)
    {
        auto result = std::make_unique<DSStatDocumentWindow>(&host);
        EXPECT_TRUE(result->initWithType(DSStatDocument::nativeType));
        return result;
    }

    // Clicks the row of the table or model as a user would.
    void click(DSManagedObject *item) { clickSidebarRow(document.get(), item); }

    // Looks the index up at the time of the call. A plain QModelIndex must not be kept over a
    // change of rows, so tests call this again after a reload, move or deletion.
    QModelIndex row(DSManagedObject *item) const { return outline->indexOfItem(item); }

    // Declared before the document, which was given its address: members are destroyed in reverse
    // order, so the host is still there while the document goes.
    FakeHost host;
    std::unique_ptr<DSStatDocumentWindow> document;
    // These pointers own nothing. They lead into the document and its window and must not be
    // followed after document.reset().
    DSManagedObjectContext *context = nullptr;
    DSDataRoot *root = nullptr;
    DSTable *a = nullptr, *b = nullptr, *c = nullptr;
    DSRegressionModel *m1 = nullptr, *m2 = nullptr;
    DSTableOutlineView *sidebar = nullptr;
    DSTableOutlineDelegate *outline = nullptr;
};

TEST_F(SidebarTest, RowsAreTheTablesWithTheirModelsBelow)
{
    ASSERT_EQ(outline->rowCount(), 3);
    EXPECT_EQ(outline->index(1, 0).data().toString(), QStringLiteral("B"));
    const QModelIndex bRow = row(b);
    // The two models are children 0 and 1 of B's row, in the order in which the fixture added
    // them.
    ASSERT_EQ(outline->rowCount(bRow), 2);
    EXPECT_EQ(outline->index(1, 0, bRow).data().toString(), QStringLiteral("m2"));
    EXPECT_EQ(outline->parent(row(m2)), bRow);
    EXPECT_TRUE(sidebar->isExpanded(bRow));
    EXPECT_FALSE(outline->index(0, 0, bRow).data(Qt::DecorationRole).value<QIcon>().isNull());

    // A table the user collapsed stays collapsed through a reload; the
    // selection stays on its row.
    sidebar->collapse(bRow);
    // The row is looked up again after the refresh, since the index held from before may no longer
    // be valid.
    document->refreshView(nullptr);
    EXPECT_FALSE(sidebar->isExpanded(row(b)));
    EXPECT_EQ(sidebar->selectedItem(), a);

    // Renaming stores the name as typed, empty included.
    EXPECT_TRUE(outline->setData(row(c), QString(), Qt::EditRole));
    EXPECT_EQ(c->name(), QString());
}

TEST_F(SidebarTest, TheTableAJoinedColumnLooksUpIsTinted)
{
    DSColumn *joined = a->columns().first();
    // The condition ties two columns together: its owner is the joined column in A, its foreign
    // column lies in C. C is therefore the table to be tinted, once the owner is the selected
    // column of the active table.
    DSManagedObject *condition = context->insertNewObject(QStringLiteral("DSJoinColumnCondition"));
    condition->setObject(joined, QStringLiteral("owner"));
    condition->setObject(c->columns().first(), QStringLiteral("foreign_column"));
    context->processPendingChanges();
    // An invalid variant for the background role tells the view to paint the row as usual, so
    // validity alone answers whether the row is tinted.
    auto tinted = [&](DSTable *table) { return row(table).data(Qt::BackgroundRole).isValid(); };
    EXPECT_FALSE(tinted(c)) << "no active column yet";
    a->column_selection()->resetWithColumn(joined);
    EXPECT_TRUE(tinted(c));
    EXPECT_FALSE(tinted(a));
    EXPECT_FALSE(tinted(b));
    EXPECT_EQ(row(c).data(Qt::BackgroundRole).value<QColor>().name(), QStringLiteral("#afe2ed"));
    keepPicture(sidebar, QStringLiteral("sidebar_joined_table.png"));
}

TEST_F(SidebarTest, SelectingATableOrAModelActivatesIt)
{
    // The flags are lowered first, so that finding them raised below can be put down to the click.
    // Both models belong to B, yet a click on C raises them.
    for (DSRegressionModel *model : {m1, m2}) {
        model->setNeeds_regression(false);
        model->setNeeds_panels_rebuilt(false);
    }
    click(c);
    EXPECT_EQ(document->active_table(), c);
    EXPECT_TRUE(c->showTable());
    for (DSRegressionModel *model : {m1, m2}) {
        EXPECT_TRUE(model->needs_regression());
        EXPECT_TRUE(model->needs_panels_rebuilt());
    }
    EXPECT_EQ(sidebar->selectedItem(), c);

    // The model has an outcome but no active one. Selecting the model must pick the outcome at
    // index 0 as well as switch its table to the model side.
    ASSERT_EQ(m1->active_outcome(), nullptr);
    click(m1);
    EXPECT_EQ(document->active_table(), b);
    EXPECT_TRUE(b->showModel());
    EXPECT_EQ(b->active_model(), m1);
    EXPECT_EQ(m1->active_outcome(), m1->outcomeVariableAtIndex(0));
    EXPECT_EQ(sidebar->selectedItem(), m1);
}

// The window of a closed document lingers until deleted later; its sidebar
// holds no row then, so the view's delayed scroll to the row just clicked
// reads none of the objects that went with the document.
TEST_F(SidebarTest, AClosedDocumentsSidebarHoldsNoRow)
{
    click(c);
    // A QPointer turns null when its widget is destroyed, so the check after close() proves that
    // closing alone leaves the view alive, with an emptied model.
    const QPointer<DSTableOutlineView> lingering = sidebar;
    document->close();
    ASSERT_TRUE(lingering);
    EXPECT_EQ(lingering->model()->rowCount(), 0);
    document.reset();
    // The item view delays its scroll to a pressed row by the double-click interval. Waiting 200
    // ms longer lets that timer fire after the document has gone, which is the moment under test.
    QTest::qWait(QApplication::doubleClickInterval() + 200);
}

// Qt's model tester watches the sidebar through an edit, an insertion, a
// move, a removal and the reset of a closing document; the selected table
// keeps its row, and an open table stays open, through all but the last.
TEST_F(SidebarTest, TheSidebarAnnouncesWhatChangedUnderQtsModelTester)
{
    // C is the selected table because the steps below rename, move and delete A and duplicate a
    // model of B, but leave C itself alone.
    click(c);
    DSModelTesterScope tester(outline);
    // Takes a pointer to the counter that the step should have raised, so one check serves four
    // kinds of change. A reset would also refresh the view, but it would lose selection and
    // expansion, hence the demand for zero resets. The counters are cleared at the end so that the
    // next step starts from nothing.
    const auto expectAnnounced = [&](const char *what, int DSModelTesterScope::Announced::*count) {
        SCOPED_TRACE(what);
        EXPECT_GE(tester.announced().*count, 1);
        EXPECT_EQ(tester.announced().resets, 0);
        EXPECT_EQ(sidebar->selectedItem(), c);
        EXPECT_TRUE(sidebar->isExpanded(row(b)));
        tester.clear();
    };

    ASSERT_TRUE(outline->setData(row(a), QStringLiteral("Aye"), Qt::EditRole));
    document->refreshView(nullptr);
    EXPECT_EQ(row(a).data().toString(), QStringLiteral("Aye"));
    expectAnnounced("renamed", &DSModelTesterScope::Announced::changed);

    std::unique_ptr<QMenu> menu(sidebar->contextMenuForRow(row(m1)));
    // Actions are taken by position: 0 duplicates and 1 deletes. The context menu test checks this
    // order.
    menu->actions()[0]->trigger();
    ASSERT_EQ(outline->rowCount(row(b)), 3);
    expectAnnounced("a model duplicated", &DSModelTesterScope::Announced::inserted);

    // A model's row the view holds follows its table up.
    const QPersistentModelIndex model(row(m1));
    // The payload is the table's index, 0 for "Aye". Gap 2 is the one before C, so the table lands
    // between B and C.
    std::unique_ptr<QMimeData> data(mime(DSSidebarTypes::tableIndex, QByteArray::number(0)));
    ASSERT_TRUE(outline->acceptDrop(data.get(), Source::ThisSidebar, {}, 2));
    EXPECT_EQ(names(root), (QStringList{"B", "Aye", "C"}));
    // A persistent index follows its row only if the model announces the move properly. Should B's
    // children be rebuilt instead, this index would no longer equal a fresh lookup.
    EXPECT_EQ(QModelIndex(model), row(m1));
    EXPECT_EQ(model.parent(), row(b));
    // An accepted table drop activates the moved table, so C is selected again before the shared
    // check, which expects it.
    click(c);
    expectAnnounced("a table moved", &DSModelTesterScope::Announced::moved);

    menu.reset(sidebar->contextMenuForRow(row(a)));
    menu->actions()[1]->trigger();
    EXPECT_EQ(names(root), (QStringList{"B", "C"}));
    expectAnnounced("a table deleted", &DSModelTesterScope::Announced::removed);
    // The menu goes before the window does. Left to the end of the test, it would be destroyed
    // after document.reset().
    menu.reset();

    const QPointer<DSTableOutlineView> lingering = sidebar;
    document->close();
    ASSERT_TRUE(lingering);
    EXPECT_EQ(lingering->model()->rowCount(), 0);
    // Closing is the one step that may reset the model, and it does so once: the counters were
    // cleared after the deletion.
    EXPECT_EQ(tester.announced().resets, 1);
    EXPECT_TRUE(tester.failures().isEmpty()) << tester.failureText();
    document.reset();
    QTest::qWait(QApplication::doubleClickInterval() + 200);
}

TEST_F(SidebarTest, DropsAreValidatedByTheirSourceAndTarget)
{
    DSTable *d = addTestTable(*document, QStringLiteral("D"));
    addTestColumn(d, QStringLiteral("d"));
    // E's first column is a time column: columns cannot be joined onto it.
    DSTable *e = addTestTable(*document, QStringLiteral("E"));
    auto *time = context->insertNewObject<DSTimeDataColumn>(QStringLiteral("DSTimeDataColumn"));
    e->insertNewColumns({time}, 0);
    addTestColumn(e, QStringLiteral("e"));
    context->processPendingChanges();
    document->refreshView(nullptr);

    QTemporaryDir dir;
    // Builds URLs without writing any file, so the verdicts must come from the names. "a.csv" and
    // "B.CSV" pass, "a.Csv" does not, and a single refused name refuses the whole drop.
    auto files = [&](QStringList fileNames) {
        auto *data = new QMimeData;
        QList<QUrl> urls;
        for (const QString &name : fileNames)
            urls << QUrl::fromLocalFile(dir.filePath(name));
        data->setUrls(urls);
        return data;
    };
    struct Case
    {
        const char *what;
        // Data and parent are functions, so they are evaluated when the case runs: the data is
        // made fresh and then freed, and the index comes from the model as it stands at that
        // moment.
        std::function<QMimeData *()> data;
        Source source;
        std::function<QModelIndex()> parent;
        // Follows Qt's drop convention. With -1 the drop is on the parent item itself; from 0 up
        // it is in the gap before that child. With an invalid parent the gap lies between tables,
        // so 4 here means between D and E.
        int row;
        Operation expected;
    };
    const auto none = [] { return QModelIndex(); };
    // A is the active table throughout these cases. A table payload "1" means B, a model payload
    // "1-1" means model 1 of table 1, m2, and "0" is the first column, record or outcome of the
    // dragging view. The payload "x" is no archive, yet it gets a verdict: for those types
    // validation looks at the format and the source, and the content is judged on acceptance.
    const std::vector<Case> cases{
        {"a table between tables", [] { return mime(DSSidebarTypes::tableIndex, "1"); }, Source::ThisSidebar, none, 4,
         Operation::Every},
        {"a table onto a table", [] { return mime(DSSidebarTypes::tableIndex, "1"); }, Source::ThisSidebar,
         [&] { return row(c); }, -1, Operation::None},
        {"a model into its own table's gap", [] { return mime(DSSidebarTypes::modelIndex, "1-1"); },
         Source::ThisSidebar, [&] { return row(b); }, 0, Operation::Every},
        {"a model into another table's gap", [] { return mime(DSSidebarTypes::modelIndex, "1-1"); },
         Source::ThisSidebar, [&] { return row(c); }, 0, Operation::None},
        {"a model between tables", [] { return mime(DSSidebarTypes::modelIndex, "1-1"); }, Source::ThisSidebar,
         none, 1, Operation::None},
        {"columns onto the active table", [] { return mime(DSSidebarTypes::columnsIndex, "0"); },
         Source::StatsOutline, [&] { return row(a); }, -1, Operation::None},
        {"columns onto a table whose first column is a time", [] { return mime(DSSidebarTypes::columnsIndex, "0"); },
         Source::StatsOutline, [&] { return row(e); }, -1, Operation::None},
        {"columns from another view", [] { return mime(DSSidebarTypes::columnsIndex, "0"); }, Source::Other,
         [&] { return row(m1); }, -1, Operation::None},
        {"a record onto a model of another table", [] { return mime(DSSidebarTypes::recordsIndex, "0"); },
         Source::RecordsGrid, [&] { return row(m1); }, -1, Operation::None},
        {"a record onto the active table", [] { return mime(DSSidebarTypes::recordsIndex, "0"); },
         Source::RecordsGrid, [&] { return row(a); }, -1, Operation::None},
        {"outcomes onto the active table", [] { return mime(DSSidebarTypes::outcomesIndex, "0"); },
         Source::OutcomeOutline, [&] { return row(a); }, -1, Operation::Copy},
        {"outcomes onto another table", [] { return mime(DSSidebarTypes::outcomesIndex, "0"); },
         Source::OutcomeOutline, [&] { return row(c); }, -1, Operation::None},
        {"outcomes between tables", [] { return mime(DSSidebarTypes::outcomesIndex, "0"); }, Source::OutcomeOutline,
         none, 1, Operation::None},
        {"outcomes from another view", [] { return mime(DSSidebarTypes::outcomesIndex, "0"); }, Source::Other,
         [&] { return row(a); }, -1, Operation::None},
        {"files of two cases of one extension", [&] { return files({"a.csv", "B.CSV"}); }, Source::Other, none, 2,
         Operation::Copy},
        {"an extension in mixed case", [&] { return files({"a.Csv"}); }, Source::Other, none, 2, Operation::None},
        {"one unknown extension refuses all", [&] { return files({"a.csv", "c.foo"}); }, Source::Other, none, 2,
         Operation::None},
        {"files onto a table", [&] { return files({"a.csv"}); }, Source::Other, [&] { return row(c); }, -1,
         Operation::None},
        {"a sibling's fields", [] { return mime(DSSidebarTypes::fields, "x"); }, Source::Other, none, 0,
         Operation::Copy},
        {"a table archive from another sidebar", [] { return mime(DSSidebarTypes::table, "x"); },
         Source::OtherSidebar, none, 0, Operation::Every},
        {"a table archive from elsewhere", [] { return mime(DSSidebarTypes::table, "x"); }, Source::Other, none, 0,
         Operation::Copy},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        std::unique_ptr<QMimeData> data(k.data());
        EXPECT_EQ(outline->validateDrop(data.get(), k.source, k.parent(), k.row), k.expected);
    }

    // With the model's table active, columns go onto its model, and onto
    // another table of numbers or texts (the joined-column sheet); records
    // onto its models, outcomes onto it.
    click(b);
    std::unique_ptr<QMimeData> columns(mime(DSSidebarTypes::columnsIndex, "0"));
    EXPECT_EQ(outline->validateDrop(columns.get(), Source::StatsOutline, row(m1), -1), Operation::Every);
    EXPECT_EQ(outline->validateDrop(columns.get(), Source::StatsOutline, row(c), -1), Operation::Every);
    std::unique_ptr<QMimeData> records(mime(DSSidebarTypes::recordsIndex, "0"));
    for (DSRegressionModel *model : {m1, m2})
        EXPECT_EQ(outline->validateDrop(records.get(), Source::RecordsGrid, row(model), -1), Operation::Every);
    // Row 0 under B is the gap before m1. The same parent with -1 would be B itself.
    EXPECT_EQ(outline->validateDrop(records.get(), Source::RecordsGrid, row(b), 0), Operation::None)
        << "beside a model, not on it";
    std::unique_ptr<QMimeData> outcomes(mime(DSSidebarTypes::outcomesIndex, "0"));
    EXPECT_EQ(outline->validateDrop(outcomes.get(), Source::OutcomeOutline, row(b), -1), Operation::Copy);
    // Outcomes go onto the active table's row, not onto one of its models, even though the table
    // is now the right one.
    EXPECT_EQ(outline->validateDrop(outcomes.get(), Source::OutcomeOutline, row(m1), -1), Operation::None);
}

TEST_F(SidebarTest, TablesAndModelsMoveByTheGapRule)
{
    addTestTable(*document, QStringLiteral("D"));
    addTestTable(*document, QStringLiteral("E"));
    context->processPendingChanges();
    document->refreshView(nullptr);
    struct Case
    {
        int from, gap;
        QStringList expected;
    };
    // The gap is counted before the table is taken out. In the first case B leaves index 1 for gap
    // 4, the one before E; its removal shifts E to 3, so B ends at index 3. The cases build on one
    // another: the second takes B from 3 back to the top, and in the third B is dropped into the
    // gap just behind itself, which leaves the order as it was.
    const Case cases[] = {
        {1, 4, {"A", "C", "D", "B", "E"}},
        {3, 0, {"B", "A", "C", "D", "E"}},
        {0, 1, {"B", "A", "C", "D", "E"}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.gap);
        // The name is read before the drop, because afterwards the index belongs to another table:
        // once B has left index 1, C is there.
        const QString moved = root->tableAtIndex(k.from)->name();
        std::unique_ptr<QMimeData> data(mime(DSSidebarTypes::tableIndex, QByteArray::number(k.from)));
        ASSERT_TRUE(outline->acceptDrop(data.get(), Source::ThisSidebar, {}, k.gap));
        EXPECT_EQ(names(root), k.expected);
        EXPECT_EQ(document->active_table()->name(), moved);
        EXPECT_EQ(sidebar->selectedItem(), document->active_table());
    }

    // m2 (model 1 of B) into the gap before model 0.
    std::unique_ptr<QMimeData> model(mime(DSSidebarTypes::modelIndex, QStringLiteral("%1-1").arg(b->index()).toLatin1()));
    // B stands at index 0 after the moves above, so the payload reads "0-1". The parent row is B's
    // own, as a model may be moved just within its table.
    ASSERT_TRUE(outline->acceptDrop(model.get(), Source::ThisSidebar, row(b), 0));
    EXPECT_EQ(b->regressionModelAtIndex(0), m2);
    EXPECT_EQ(b->active_model(), m2);
    EXPECT_EQ(sidebar->selectedItem(), m2);
}

TEST_F(SidebarTest, FilesDroppedBetweenTablesAreImportedAtTheGap)
{
    QTemporaryDir dir;
    QList<QUrl> urls;
    for (const char *name : {"a.csv", "B.CSV"}) {
        QFile file(dir.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // One heading line and two data lines, hence the two records expected below.
        file.write("x,y\n1,2\n3,4\n");
        file.close();
        urls << QUrl::fromLocalFile(file.fileName());
    }
    QMimeData data;
    data.setUrls(urls);
    ASSERT_EQ(outline->validateDrop(&data, Source::Other, {}, 1), Operation::Copy);
    ASSERT_TRUE(outline->acceptDrop(&data, Source::Other, {}, 1));
    // The files are read in the background. The runs must finish first, and then the events they
    // posted have to be delivered, before the new tables can be looked for in the root.
    document->waitForBackgroundRuns();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    // Both files land in gap 1 in the order of the URLs and are named after the file without its
    // extension. The imported "B" stands beside the table already called "B"; names need not be
    // unique.
    EXPECT_EQ(names(root), (QStringList{"A", "a", "B", "B", "C"}));
    ASSERT_TRUE(root->tableAtIndex(1));
    EXPECT_EQ(root->tableAtIndex(1)->num_records(), 2);
}

TEST_F(SidebarTest, ATableDraggedToAnotherWindowIsCopiedThere)
{
    // Declared before the target document, so that it is destroyed after it.
    FakeHost otherHost;
    std::unique_ptr<DSStatDocumentWindow> target = makeDocument(otherHost);
    target->active_table()->setName(QStringLiteral("T0"));
    addTestTable(*target, QStringLiteral("T1"));
    target->managedObjectContext()->processPendingChanges();
    ASSERT_TRUE(target->makeWindowControllers());
    DSTableOutlineDelegate *targetOutline = target->tables_table()->outlineDelegate();

    // The data comes from the source sidebar itself, so this covers the packing of a row into an
    // archive as well as its unpacking in the other document.
    std::unique_ptr<QMimeData> data(outline->mimeData({row(b)}));
    ASSERT_TRUE(data);
    EXPECT_TRUE(data->hasFormat(QString::fromLatin1(DSSidebarTypes::table)));
    ASSERT_EQ(targetOutline->validateDrop(data.get(), Source::OtherSidebar, {}, 1), Operation::Every);
    ASSERT_TRUE(targetOutline->acceptDrop(data.get(), Source::OtherSidebar, {}, 1));

    DSDataRoot *targetRoot = target->data_root();
    EXPECT_EQ(names(targetRoot), (QStringList{"T0", "B", "T1"}));
    DSTable *copy = targetRoot->tableAtIndex(1);
    EXPECT_EQ(target->active_table(), copy);
    EXPECT_EQ(copy->columns().size(), 1);
    EXPECT_EQ(copy->sortedRegressionModels().size(), 2);
    // The verdict allowed more than a copy, yet the source must keep its table, its models and its
    // column: between windows nothing is moved.
    EXPECT_EQ(names(root), (QStringList{"A", "B", "C"}));
    EXPECT_EQ(b->sortedRegressionModels().size(), 2);
    EXPECT_EQ(b->columns().first()->table(), b);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("copy.ostrel"));
    // Written to a file and read back by a separate document, the table must still bring its
    // column and both models. A copy that leaned on objects of the source document would come up
    // short here.
    ASSERT_TRUE(target->writeSafelyToURL(QUrl::fromLocalFile(path), DSStatDocument::nativeType, DSSaveOperation::SaveAs));
    DSStatDocument reopened;
    ASSERT_TRUE(reopened.readFromURL(QUrl::fromLocalFile(path), DSStatDocument::nativeType));
    DSTable *saved = reopened.data_root()->tableAtIndex(1);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->name(), QStringLiteral("B"));
    EXPECT_EQ(saved->columns().size(), 1);
    EXPECT_EQ(saved->sortedRegressionModels().size(), 2);

    // The copy is one step to undo.
    target->undo();
    // One undo takes away the table with its column and models, while T1, added before the drop,
    // stays.
    EXPECT_EQ(names(targetRoot), (QStringList{"T0", "T1"}));
    target->close();
}

TEST_F(SidebarTest, AHostileArchiveChangesNothing)
{
    const QByteArray archive = DSDataRoot::archivedManagedObjectDependencies(b);
    const QCborArray valid = QCborValue::fromCbor(archive).toArray();
    // Starts from the valid archive and spoils one thing in its first object, the table's map with
    // "class", "name" and "columns". QCborArray::at and toMap give a copy, so the edited map has
    // to be put back into the array; without that the archive would stay valid.
    auto edited = [&](const std::function<void(QCborMap &)> &edit) {
        QCborArray graph = valid;
        QCborMap first = graph.at(0).toMap();
        edit(first);
        graph[0] = first;
        return QCborValue(graph).toCbor();
    };
    // The cases fail at different depths: bytes that are no archive, an object of an unknown
    // class, a value of the wrong type, and a reference to an object that is not in the graph. The
    // first gives its length, 9, because the zero byte would otherwise end the string early.
    const std::pair<const char *, QByteArray> cases[] = {
        {"not an archive", QByteArray("\xff\x00garbage", 9)},
        {"an unknown entity", edited([](QCborMap &t) { t.insert(QStringLiteral("class"), QStringLiteral("DSEvil")); })},
        {"a wrong type", edited([](QCborMap &t) { t.insert(QStringLiteral("name"), QCborArray{1, 2}); })},
        {"a dangling reference",
         edited([](QCborMap &t) {
             t.insert(QStringLiteral("columns"), QCborArray{QStringLiteral("x-ostrel://nowhere/DSNumericDataColumn/p9")});
         })},
    };
    // Taken before the first case and compared after each one, so objects left over from a
    // half-read archive would show even if they never reached the list of tables.
    const qsizetype objects = objectCount(context);
    QSignalSpy shown(document.get(), &DSStatDocument::errorPresented);
    for (const auto &[what, bytes] : cases) {
        SCOPED_TRACE(what);
        // The spy is emptied for each case, so a size of 1 means that this one drop presented one
        // error.
        shown.clear();
        std::unique_ptr<QMimeData> data(mime(DSSidebarTypes::table, bytes));
        EXPECT_FALSE(outline->acceptDrop(data.get(), Source::OtherSidebar, {}, 0));
        EXPECT_FALSE(outline->lastError().isEmpty());
        EXPECT_EQ(shown.size(), 1);
        EXPECT_EQ(names(root), (QStringList{"A", "B", "C"}));
        EXPECT_EQ(objectCount(context), objects);
        EXPECT_EQ(document->active_table(), a);
    }
}

TEST_F(SidebarTest, DeleteActivatesTheNeighbour)
{
    // Nothing selected: a beep and no change.
    sidebar->selectItem(nullptr);
    sidebar->setFocus();
    QTest::keyClick(sidebar, Qt::Key_Delete);
    EXPECT_EQ(host.beeps, 1);
    EXPECT_EQ(names(root), (QStringList{"A", "B", "C"}));
    // A is still the active table here, yet it is not deleted: the key acts on the sidebar's
    // selection, not on the active table.
    EXPECT_EQ(document->active_table(), a);

    // The only model of a table... first delete m2, then m1.
    click(m2);
    QTest::keyClick(sidebar, Qt::Key_Delete);
    // m2 was the last model, so the one before it takes over and is selected. The next key press
    // needs no click for that reason, and it deletes m1.
    EXPECT_EQ(b->active_model(), m1);
    EXPECT_EQ(sidebar->selectedItem(), m1);
    QTest::keyClick(sidebar, Qt::Key_Delete);
    EXPECT_EQ(document->active_table(), b);
    EXPECT_EQ(b->active_model(), nullptr);
    // With no model left the table switches to its table side, and the selection moves up to the
    // table's own row.
    EXPECT_TRUE(b->showTable());
    EXPECT_EQ(sidebar->selectedItem(), b);

    // The last table activates the one before it.
    click(c);
    QTest::keyClick(sidebar, Qt::Key_Delete);
    EXPECT_EQ(names(root), (QStringList{"A", "B"}));
    EXPECT_EQ(document->active_table(), b);

    // The only table leaves the import message.
    click(a);
    QTest::keyClick(sidebar, Qt::Key_Delete);
    // The first press removed A and left B selected in its place, so this second one removes the
    // last table.
    QTest::keyClick(sidebar, Qt::Key_Delete);
    EXPECT_TRUE(root->tables().isEmpty());
    EXPECT_EQ(document->active_table(), nullptr);
    EXPECT_FALSE(document->outlets().importDataMessage->isHidden());
    // Still the one beep from the start: none of the deletions in between beeped.
    EXPECT_EQ(host.beeps, 1);
}

TEST_F(SidebarTest, TheContextMenuDuplicatesAndDeletes)
{
    struct Case
    {
        const char *what;
        std::function<QModelIndex()> row;
        QStringList titles;
        bool enabled;
    };
    // Empty space gives an invalid index. The menu then keeps the table titles but disables both
    // actions, instead of coming up empty.
    const Case cases[] = {
        {"empty space", [] { return QModelIndex(); }, {"Duplicate Table", "Delete Table"}, false},
        {"a table", [&] { return row(c); }, {"Duplicate Table", "Delete Table"}, true},
        {"a model", [&] { return row(m1); }, {"Duplicate Model", "Delete Model"}, true},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        std::unique_ptr<QMenu> menu(sidebar->contextMenuForRow(k.row()));
        const QList<QAction *> actions = menu->actions();
        ASSERT_EQ(actions.size(), 2);
        EXPECT_EQ(actions[0]->text(), k.titles[0]);
        EXPECT_EQ(actions[1]->text(), k.titles[1]);
        EXPECT_EQ(actions[0]->isEnabled(), k.enabled);
        EXPECT_EQ(actions[1]->isEnabled(), k.enabled);
    }

    // Duplicating from the sidebar keeps the active table.
    std::unique_ptr<QMenu> menu(sidebar->contextMenuForRow(row(b)));
    menu->actions()[0]->trigger();
    EXPECT_EQ(names(root), (QStringList{"A", "B", "B", "C"}));
    // The copy stands right behind its original, at index 2, and brings copies of both models.
    EXPECT_EQ(root->tableAtIndex(2)->sortedRegressionModels().size(), 2);
    EXPECT_EQ(document->active_table(), a);

    menu.reset(sidebar->contextMenuForRow(row(m1)));
    menu->actions()[0]->trigger();
    EXPECT_EQ(b->sortedRegressionModels().size(), 3);
    // The copy of m1 goes in at index 1 and carries the same name, so m2 moves on to index 2.
    EXPECT_EQ(b->regressionModelAtIndex(0), m1);
    EXPECT_EQ(ds_object_cast<DSRegressionModel>(b->regressionModelAtIndex(1))->name(), QStringLiteral("m1"));

    // Deleting the active table from the menu activates the one now at its index.
    menu.reset(sidebar->contextMenuForRow(row(a)));
    menu->actions()[1]->trigger();
    EXPECT_EQ(names(root), (QStringList{"B", "B", "C"}));
    // A was at index 0, where the original B now stands. The comparison is by pointer, so the
    // equally named copy at index 1 would not pass.
    EXPECT_EQ(document->active_table(), b);
}

TEST_F(SidebarTest, TheTableAndModelMenusDuplicateAndDelete)
{
    // The delegates are declared before the menus made from them, so the menus are destroyed
    // first.
    DSTableMenuDelegate tables(document.get());
    DSModelMenuDelegate models(document.get());
    std::unique_ptr<QMenu> tableMenu(tables.makeTableMenu(nullptr));
    std::unique_ptr<QMenu> modelMenu(models.makeMenu(nullptr));
    // Lists in menu order what the user could choose now, leaving out separators and submenus.
    // Comparing the whole list also catches an item that is enabled but should not be.
    auto enabled = [](QMenu *menu) {
        QStringList titles;
        for (QAction *item : menu->actions())
            if (item->isEnabled() && !item->isSeparator() && !item->menu())
                titles << item->text();
        return titles;
    };
    // Answers the first item with that title, or null if there is none. The cast gives both
    // returns one type, which a lambda without a stated return type needs.
    auto command = [](QMenu *menu, const QString &title) {
        for (QAction *item : menu->actions())
            if (item->text() == title)
                return item;
        return static_cast<QAction *>(nullptr);
    };

    // From the table menu the copy becomes the active table. The table
    // has columns but no dates: nothing to calculate with dates; its pivot
    // makes a table.
    tables.menuNeedsUpdate(tableMenu.get());
    EXPECT_EQ(enabled(tableMenu.get()),
              (QStringList{"New Empty Table", "Duplicate Table", "Duplicate Table Data", "New Table From Pivot",
                           "Delete Table", "New Stacked Table...", "Apply Frequency Weights",
                           "New Constant Column...", "New Date Column...", "New Time Column..."}));
    command(tableMenu.get(), QStringLiteral("Duplicate Table"))->trigger();
    EXPECT_EQ(names(root), (QStringList{"A", "A", "B", "C"}));
    EXPECT_EQ(document->active_table(), root->tableAtIndex(1));
    EXPECT_EQ(sidebar->selectedItem(), root->tableAtIndex(1));

    // The model menu acts only on the model side.
    models.menuNeedsUpdate(modelMenu.get());
    // The active table, the copy of A, shows its table side, so no model command applies.
    EXPECT_EQ(enabled(modelMenu.get()), QStringList());
    click(m2);
    models.menuNeedsUpdate(modelMenu.get());
    // A model without outcomes, fitted already, has no residuals or
    // predicted values to copy.
    EXPECT_EQ(enabled(modelMenu.get()), (QStringList{"Duplicate Model", "Delete Model", "New Prediction"}));
    modelMenu->actions()[0]->trigger();
    ASSERT_EQ(b->sortedRegressionModels().size(), 3);
    // m2 was at index 1, so its copy comes at index 2 and becomes the active model, unlike a copy
    // made from the sidebar's context menu.
    EXPECT_EQ(b->active_model(), b->regressionModelAtIndex(2));
    // The first deletion removes the copy at index 2 and makes m2 active again; the second removes
    // m2 and leaves m1.
    modelMenu->actions()[1]->trigger();
    modelMenu->actions()[1]->trigger();
    EXPECT_EQ(b->active_model(), m1);

    // "Delete Table" deletes the active table even while its model is selected.
    command(tableMenu.get(), QStringLiteral("Delete Table"))->trigger();
    EXPECT_EQ(names(root), (QStringList{"A", "A", "C"}));

    for (DSTable *table : root->sortedTables())
        sidebar->deleteItem(table);
    ASSERT_EQ(document->active_table(), nullptr);
    tables.menuNeedsUpdate(tableMenu.get());
    // Without a table, making a new one is all that remains. The new table comes unlocked for
    // editing, and the import message is hidden again.
    EXPECT_EQ(enabled(tableMenu.get()), QStringList{"New Empty Table"});
    command(tableMenu.get(), QStringLiteral("New Empty Table"))->trigger();
    ASSERT_TRUE(document->active_table());
    EXPECT_EQ(document->active_table()->name(), QStringLiteral("New Table"));
    EXPECT_TRUE(document->active_table()->edit_data_unlocked());
    EXPECT_TRUE(document->outlets().importDataMessage->isHidden());
}

// The window's split views under the offscreen platform.
class SplitTest : public SidebarTest
{
protected:
    // The base fixture must run first, as the window and its splitters come from the document it
    // builds. The splitters are found by object name, so renaming those objects breaks these tests
    // here.
    void SetUp() override
    {
        SidebarTest::SetUp();
        window = document->document_window();
        main = window->findChild<DSSplitter *>(QStringLiteral("main_splitter"));
        filters = window->findChild<DSSplitter *>(QStringLiteral("filters_splitter"));
        ASSERT_TRUE(main && filters);
        window->show();
        settle();
    }

    // Delivers the pending layout requests of all objects and no other kind of event. Sizes read
    // without it could still be those from before a resize.
    void settle() const { QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest); }

    // Resizes the window by dx and answers the sizes of the sidebar and the main pane.
    QList<int> widen(int dx)
    {
        window->resize(window->width() + dx, window->height());
        settle();
        return main->sizes();
    }

    QMainWindow *window = nullptr;
    DSSplitter *main = nullptr;
    DSSplitter *filters = nullptr;
};

TEST_F(SplitTest, TheMainPaneAbsorbsResizesAboveItsLimitAndTheSidebarBelow)
{
    window->resize(1000, 600);
    settle();
    // The width the two panes share in a window of 1000, without the divider. The sizes below are
    // worked out from it, so they do not depend on the style's divider width.
    const int total = main->sizes()[0] + main->sizes()[1];
    main->setSizes({total - 700, 700});
    QList<int> sizes = widen(100);
    EXPECT_EQ(sizes[0], total - 700);
    EXPECT_EQ(sizes[1], 800);

    // The window is now 1100 wide, so the panes share total + 100. With the main pane at its limit
    // of 600, narrowing by 50 comes wholly out of the sidebar, and widening by 80 goes wholly back
    // to it.
    main->setSizes({total + 100 - 600, 600});
    sizes = widen(-50);
    EXPECT_EQ(sizes[0], total + 100 - 600 - 50);
    EXPECT_EQ(sizes[1], 600);
    sizes = widen(80);
    EXPECT_EQ(sizes[1], 600);
}

TEST_F(SplitTest, TheSidebarDividerStopsShortOfBothEdges)
{
    window->resize(1000, 600);
    settle();
    // The room for both panes is the splitter's width less the divider. Dragging to 40 stops at
    // the sidebar's minimum of 150; dragging to room - 100 stops where the main pane still has
    // 600; 300 lies between the two and is taken as it is.
    const int room = main->width() - main->handleWidth();
    dragSplitterHandle(main, 40);
    EXPECT_EQ(main->sizes()[0], 150);
    dragSplitterHandle(main, room - 100);
    EXPECT_EQ(main->sizes()[0], room - 600);
    dragSplitterHandle(main, 300);
    EXPECT_EQ(main->sizes()[0], 300);
    keepPicture(window, QStringLiteral("sidebar_window.png"));
}

// A narrow window leaves the sidebar wide enough for a table's name; a name
// longer than that keeps its start and end, and its tip shows it whole.
TEST_F(SplitTest, TableNamesReadWholeOrElidedInTheMiddle)
{
    b->setName(QStringLiteral("birthwt"));
    const QString longName = QStringLiteral("Birth weights of 189 infants at Baystate Medical Center, 1986");
    c->setName(longName);
    context->processPendingChanges();
    sidebar->reloadData();
    // 700 is less than the 150 and 600 that the two panes hold out for in the divider test, and
    // the sidebar must still get its 150.
    window->resize(700, 600);
    settle();
    EXPECT_GE(main->sizes()[0], 150);
    // Compares the width the item's delegate asks for with the width of its row rectangle. The
    // option takes font and style from the sidebar, so the text is measured as it would be
    // painted.
    const auto fits = [&](DSManagedObject *item) {
        QStyleOptionViewItem option;
        option.initFrom(sidebar);
        option.rect = sidebar->visualRect(row(item));
        return sidebar->itemDelegateForIndex(row(item))->sizeHint(option, row(item)).width() <= option.rect.width();
    };
    EXPECT_TRUE(fits(b)) << "birthwt";
    EXPECT_FALSE(fits(c));
    EXPECT_EQ(sidebar->textElideMode(), Qt::ElideMiddle);
    EXPECT_EQ(row(c).data(Qt::ToolTipRole).toString(), longName);
    keepPicture(window, QStringLiteral("sidebar_narrow_window.png"));
}

TEST_F(SplitTest, DraggingTheFilterPaneShutOrOpenKeepsShowFiltersInStep)
{
    // show_filters is a plain field, and setting it tells nobody, so the view has to be refreshed
    // before the pane opens.
    a->show_filters = true;
    document->refreshView(nullptr);
    settle();
    ASSERT_GT(filters->sizes()[0], 0);
    for (DSRegressionModel *model : {m1, m2})
        model->setNeeds_regression(false);
    click(b);
    // Lowered again because selecting a table raises these flags, as the activation test shows.
    // Otherwise the check after the drag could pass without the drag having done anything.
    for (DSRegressionModel *model : {m1, m2})
        model->setNeeds_regression(false);
    b->show_filters = true;
    document->refreshView(nullptr);
    settle();

    // A drag to 20 snaps the pane shut, and the flag on the active table follows. Both models need
    // a new fit, not just the active one.
    dragSplitterHandle(filters, 20);
    EXPECT_EQ(filters->sizes()[0], 0);
    EXPECT_FALSE(b->show_filters);
    EXPECT_TRUE(m1->needs_regression() && m2->needs_regression());

    for (DSRegressionModel *model : {m1, m2})
        model->setNeeds_regression(false);
    // Opening from shut works by the same divider and must take the dragged size as it is, set the
    // flag again and ask for new fits once more.
    dragSplitterHandle(filters, 200);
    EXPECT_EQ(filters->sizes()[0], 200);
    EXPECT_TRUE(b->show_filters);
    EXPECT_TRUE(m1->needs_regression() && m2->needs_regression());

    // Short of half the kept room the pane stops at its minimum.
    dragSplitterHandle(filters, 60);
    EXPECT_EQ(filters->sizes()[0], 98);
}

TEST_F(SplitTest, APopoverShowsBesideItsAnchorAndEscapeClosesIt)
{
    DSPopover popover(window);
    auto *layout = new QVBoxLayout(&popover);
    layout->addWidget(new QLabel(QStringLiteral("Filters")));
    popover.showRelativeToView(sidebar, DSPopover::MaxXEdge);
    ASSERT_TRUE(popover.isVisible());
    const QPoint anchor = sidebar->mapToGlobal(QPoint(0, 0));
    // The popover begins where the sidebar ends: the sidebar's left edge on screen plus its width.
    EXPECT_EQ(popover.geometry().left(), anchor.x() + sidebar->width());
    // QRect::center rounds to whole pixels, so two rectangles whose heights differ by an odd
    // number can be centred on each other and still differ by one.
    EXPECT_NEAR(popover.geometry().center().y(), QRect(anchor, sidebar->size()).center().y(), 1);
    QTest::keyClick(&popover, Qt::Key_Escape);
    EXPECT_FALSE(popover.isVisible());
}

} // namespace
