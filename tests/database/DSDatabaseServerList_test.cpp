// The saved servers: their window (dragging, deleting, renaming, adding
// through the add-server sheet), the server pop-up of the import sheet's
// step 1, and the host-name field's reachability check with a fake
// resolver that records when it is asked.
#include "tests/support/ds_model_tester.h"
#include "tests/support/ds_scratch_user_defaults.h"
#include "../ui/window/window_test_support.h"

#include "ui/database/DSAddDatabaseServerSheetDelegate.h"
#include "ui/database/DSDatabaseServerListDelegate.h"
#include "database/DSHostInfoResolver.h"
#include "ui/database/DSHostnameTextField.h"
#include "database/DSReachabilityDelegate.h"
#include "model/DSUserDefaults.h"
#include "platform/keychain/DSMemoryKeychain.h"
#include "ui/sheets/DSDatabaseServerListMenuDelegate.h"
#include "ui/sheets/DSImportDatabaseSheetDelegate.h"
#include "ui/sheets/DSImportDatabaseStep1ViewDelegate.h"
#include "ui/window/DSDocumentController.h"
#include "ui/window/DSStatDocumentWindow.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMimeData>
#include <QScreen>
#include <QTableView>
#include <QTest>
#include <QTimer>

namespace {

// Reads the saved list and not the table on the screen, so the tests that use it check what was
// really stored.
QStringList hostnames()
{
    QStringList names;
    for (const QVariant &entry : DSDatabaseServerListDelegate::serverArray())
        names << entry.toMap().value(QStringLiteral("hostname")).toString();
    return names;
}

// The entries have a host name and no display name, the simplest form that a saved server takes in
// these tests.
QVariantList servers(const QStringList &names)
{
    QVariantList list;
    for (const QString &name : names)
        list << QVariantMap{{QStringLiteral("hostname"), name}};
    return list;
}

// Qt promises no order for selected rows, so they are sorted to make comparisons independent of
// the order of selection.
QList<int> selectedRows(QTableView *table)
{
    QList<int> rows;
    for (const QModelIndex &index : table->selectionModel()->selectedRows())
        rows << index.row();
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Answers every resolution on the next turn of the event loop with the
// scripted outcome, and records when each was asked for.
class FakeResolver : public DSHostResolver
{
public:
    int startResolution(const QString &host, Done done) override
    {
        // The request is recorded at once, before any answer, so a test can tell that a check has
        // begun even if it is cancelled later.
        asked << host;
        askedAt << clock.elapsed();
        const int id = ++lastId;
        // The delay puts the answer after this function has returned, so the caller already holds
        // the id it needs for cancelling. The outcome is read when the timer fires, not when the
        // host was asked for; a test may set it as late as that.
        QTimer::singleShot(0, [this, id, done] {
            // Cancelling does not stop the timer. The id is looked up when it fires, and a
            // cancelled request then ends without calling back.
            if (!cancelled.contains(id))
                done(outcome);
        });
        return id;
    }
    void cancelResolution(int id) override { cancelled << id; }

    // Started in SetUp and read by the keystroke test as well, so the times of keys and of
    // requests lie on one scale.
    QElapsedTimer clock;
    QStringList asked;
    // Milliseconds on the clock, one entry for each host in asked; the two lists have to be
    // cleared together.
    QList<qint64> askedAt;
    QList<int> cancelled;
    DSHostReachability outcome = DSHostReachability::Reachable;
    int lastId = 0;
};

// Keeps each reported state in order, repeats included, so a test can check the whole sequence and
// not just the final state.
class StateRecorder : public DSReachabilityDelegate
{
public:
    void setHostnameState(int state) override { states << state; }
    QList<int> states;
};

class ServerListTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ensureWindowTestApplication();
        settings = std::make_unique<DSScratchUserDefaults>();
        auto fake = std::make_unique<FakeResolver>();
        // The pointer is taken before ownership moves to DSHostResolver. It is for use by the test
        // body, until TearDown replaces the resolver.
        resolver = fake.get();
        // A QElapsedTimer has no meaningful elapsed time until it is started, so this comes before
        // any request can reach the resolver.
        resolver->clock.start();
        DSHostResolver::setStandardResolver(std::move(fake));
        list = std::make_unique<DSDatabaseServerListDelegate>();
        list->awakeFromNib();
        ASSERT_TRUE(list->table());
    }
    void TearDown() override
    {
        // The list and its sheet are shut down while the fake resolver is still installed, so that
        // stopping a check still finds the resolver it was started with.
        list->teardown();
        DSHostResolver::setStandardResolver(nullptr);
    }

    std::unique_ptr<DSScratchUserDefaults> settings;
    FakeResolver *resolver = nullptr;
    // Declared after the settings and therefore destroyed before them.
    std::unique_ptr<DSDatabaseServerListDelegate> list;
};

// The dragged rows leave their places and go in together, in list order, above the drop row. Rows
// 0 and 2 dropped at row 4 give h1, h3, then h0, h2, then h4; the two now occupy rows 2 and 3.
TEST_F(ServerListTest, DraggingRowsMovesThemAboveTheDropRow)
{
    struct Case
    {
        QList<int> dragged;
        // Counted in the list as it was before the drag. With no parent index, -1 means a drop
        // below the last row, as in Qt's own convention, so rows 0 and 4 end up last.
        int row;
        QStringList order;
        QList<int> selected;
    };
    const Case cases[] = {
        {{0, 2}, 4, {"h1", "h3", "h0", "h2", "h4"}, {2, 3}},
        {{3}, 1, {"h0", "h3", "h1", "h2", "h4"}, {1}},
        {{1, 2}, 2, {"h0", "h1", "h2", "h3", "h4"}, {1}},
        {{4, 0}, -1, {"h1", "h2", "h3", "h0", "h4"}, {3, 4}},
    };
    for (const Case &c : cases) {
        DSDatabaseServerListDelegate::setServerArray(servers({"h0", "h1", "h2", "h3", "h4"}));
        list->refreshView(nullptr);
        DSDatabaseServerListModel *model = list->model();
        QModelIndexList indexes;
        for (int row : c.dragged)
            indexes << model->index(row, 0);
        // mimeData hands over a new object that the caller owns.
        std::unique_ptr<QMimeData> data(model->mimeData(indexes));
        // The drag data holds the row numbers in ascending order joined by hyphens, so dragging 4
        // and then 0 still gives "0-4". That is why the order of picking rows does not affect the
        // result.
        QList<int> sorted = c.dragged;
        std::sort(sorted.begin(), sorted.end());
        QStringList pieces;
        for (int row : sorted)
            pieces << QString::number(row);
        EXPECT_EQ(QString::fromUtf8(data->data(DSDatabaseServerListDelegate::pasteboardType)), pieces.join('-'));
        // A drop onto a row is refused.
        EXPECT_FALSE(model->canDropMimeData(data.get(), Qt::MoveAction, -1, -1, model->index(1, 0)));
        ASSERT_TRUE(model->dropMimeData(data.get(), Qt::MoveAction, c.row, 0, QModelIndex()));
        EXPECT_EQ(hostnames(), c.order);
        EXPECT_EQ(selectedRows(list->table()), c.selected);
    }
    // Pieces that are not indexes move nothing.
    QMimeData junk;
    // Splits into "x", which is no number, "99", which is past the end of the list, and an empty
    // piece. The drop is still reported as accepted, but the saved order has to stay as it was.
    junk.setData(DSDatabaseServerListDelegate::pasteboardType, "x-99-");
    DSDatabaseServerListDelegate::setServerArray(servers({"h0", "h1"}));
    EXPECT_TRUE(list->model()->dropMimeData(&junk, Qt::MoveAction, 0, 0, QModelIndex()));
    EXPECT_EQ(hostnames(), (QStringList{"h0", "h1"}));
}

TEST_F(ServerListTest, DeleteRenameAndAddThroughTheWindow)
{
    DSDatabaseServerListDelegate::setServerArray(servers({"h0", "h1", "h2", "h3", "h4"}));
    list->showWindow();
    list->refreshView(nullptr);
    auto *remove = list->outlets().deleteButton;
    EXPECT_FALSE(remove->isEnabled());
    QTableView *table = list->table();
    // Select without Clear adds to the selection. Rows 1 and 3 are deleted together, which shows
    // that the second index is not thrown off by the first removal: it must take h3 and not h4.
    table->selectionModel()->select(list->model()->index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    table->selectionModel()->select(list->model()->index(3, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    EXPECT_TRUE(remove->isEnabled());
    QTest::mouseClick(remove, Qt::LeftButton);
    EXPECT_EQ(hostnames(), (QStringList{"h0", "h2", "h4"}));
    // The deleted rows take the selection with them, and the button follows the selection.
    EXPECT_FALSE(remove->isEnabled());

    // Renaming keeps the display name.
    QVariantList entries = DSDatabaseServerListDelegate::serverArray();
    // Gives h2 a display name, so that the rename below can show that just the host name of the
    // entry is replaced.
    entries[1] = QVariantMap{{"hostname", "h2"}, {"nicename", "Sales"}};
    DSDatabaseServerListDelegate::setServerArray(entries);
    list->model()->setData(list->model()->index(1, 0), QStringLiteral("sales.example.com"), Qt::EditRole);
    EXPECT_EQ(DSDatabaseServerListDelegate::serverArray()[1].toMap(),
              (QVariantMap{{"hostname", "sales.example.com"}, {"nicename", "Sales"}}));

    // Add Server... shows the sheet; Save adds, selects and reveals the host.
    QTest::mouseClick(list->outlets().addButton, Qt::LeftButton);
    DSAddDatabaseServerSheetDelegate *sheet = list->sheet_delegate();
    ASSERT_TRUE(sheet->isShown());
    // Checking starts as the sheet appears, before anything is typed.
    EXPECT_TRUE(sheet->outlets().hostnameTextField->isChecking());
    QTest::keyClicks(sheet->outlets().hostnameTextField, QStringLiteral("db.example.com"));
    // Setting this after the typing is early enough: the check waits a second after the last key,
    // and the fake reads the outcome when it answers.
    resolver->outcome = DSHostReachability::NotReachable;
    // State 5 means the host was not reachable. The long timeout allows for the second's wait and
    // for a slow machine.
    QTRY_COMPARE_WITH_TIMEOUT(sheet->state(), 5, 20000);
    // Visibility is asked relative to the sheet, so the answer concerns this view's own state and
    // not whether the sheet is on the screen.
    EXPECT_TRUE(sheet->outlets().didCheckView->isVisibleTo(sheet->sheet()));
    EXPECT_EQ(list->outlets().addServerSheet.didCheckTextField->text(), QStringLiteral("Unreachable host"));
    keepPicture(sheet->sheet(), QStringLiteral("database_add_server_sheet.png"));
    // The check informs but does not block: an unreachable host can still be saved.
    QTest::mouseClick(list->outlets().addServerSheet.saveButton, Qt::LeftButton);
    EXPECT_FALSE(sheet->isShown());
    EXPECT_FALSE(sheet->outlets().hostnameTextField->isChecking());
    EXPECT_EQ(hostnames().last(), QStringLiteral("db.example.com"));
    // Three servers were left after the deletion, so the added one is row 3.
    EXPECT_EQ(selectedRows(table), QList<int>{3});
    keepPicture(list->window(), QStringLiteral("database_server_list.png"));
    list->closeWindow(nullptr);
    EXPECT_FALSE(list->window()->isVisible());
}

// The saved servers under Qt's model tester through a user's steps in the
// window: each is announced as what it is, and only a list with none of
// the shown servers (saved by another window) resets the table.
TEST_F(ServerListTest, TheListAnnouncesEachStepOfTheWindow)
{
    using Announced = DSModelTesterScope::Announced;
    DSDatabaseServerListDelegate::setServerArray(servers({"h0", "h1", "h2", "h3", "h4"}));
    list->showWindow();
    list->refreshView(nullptr);
    DSDatabaseServerListModel *model = list->model();
    QTableView *table = list->table();
    // The steps share one model and run in this order, each starting from the list the previous
    // one left. The member pointer at the end of a step names the kind of announcement expected
    // from it.
    expectModelSteps(model, {
        {"a server renamed",
         [&] {
             // A fatal assertion returns from the enclosing function, which must therefore return
             // void; in these lambdas it ends just the step.
             ASSERT_TRUE(model->setData(model->index(1, 0), QStringLiteral("h1.example.com"), Qt::EditRole));
             EXPECT_EQ(hostnames()[1], QStringLiteral("h1.example.com"));
             EXPECT_EQ(model->index(1, 0).data().toString(), QStringLiteral("h1.example.com"));
         },
         &Announced::changed},
        {"two servers deleted",
         [&] {
             // The first call clears whatever selection was there and the second adds to it, so
             // exactly rows 1 and 3 are deleted.
             table->selectionModel()->select(model->index(1, 0), QItemSelectionModel::ClearAndSelect
                                                                     | QItemSelectionModel::Rows);
             table->selectionModel()->select(model->index(3, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
             QTest::mouseClick(list->outlets().deleteButton, Qt::LeftButton);
             EXPECT_EQ(hostnames(), (QStringList{"h0", "h2", "h4"}));
         },
         &Announced::removed},
        {"a server dragged down",
         [&] {
             std::unique_ptr<QMimeData> data(model->mimeData({model->index(0, 0)}));
             // Row 0 dropped above row 2 of h0, h2, h4 lands between h2 and h4. This must be
             // announced as a move and not as a removal with an insertion.
             ASSERT_TRUE(model->dropMimeData(data.get(), Qt::MoveAction, 2, 0, QModelIndex()));
             EXPECT_EQ(hostnames(), (QStringList{"h2", "h0", "h4"}));
         },
         &Announced::moved},
        {"a server added",
         [&] {
             QTest::mouseClick(list->outlets().addButton, Qt::LeftButton);
             DSAddDatabaseServerSheetDelegate *sheet = list->sheet_delegate();
             ASSERT_TRUE(sheet->isShown());
             QTest::keyClicks(sheet->outlets().hostnameTextField, QStringLiteral("db.example.com"));
             resolver->outcome = DSHostReachability::NotReachable;
             QTRY_COMPARE_WITH_TIMEOUT(sheet->state(), 5, 20000);
             QTest::mouseClick(list->outlets().addServerSheet.saveButton, Qt::LeftButton);
             EXPECT_EQ(hostnames(), (QStringList{"h2", "h0", "h4", "db.example.com"}));
         },
         &Announced::inserted},
        {"a list saved by another window",
         [&] {
             // Neither host occurs in the list shown so far, so there is no row that could be
             // kept, moved or renamed.
             DSDatabaseServerListDelegate::setServerArray(servers({"x0", "x1"}));
             list->refreshView(nullptr);
             EXPECT_EQ(model->rowCount(), 2);
         },
         &Announced::resets},
    });
    list->closeWindow(nullptr);
}

// Each keystroke restarts a one-second wait, and just the last wait may lead to a check. The test
// measures both bounds: no request before the second has passed, and exactly one by the time it
// has.
TEST_F(ServerListTest, ThreeKeystrokesGiveOneCheckASecondAfterTheLast)
{
    DSHostnameTextField field;
    StateRecorder recorder;
    field.setReachability_delegate(&recorder);
    field.show();
    // The keystrokes come 150 ms apart, so each restarts the second's wait.
    // A machine that stalls for a second between two of them makes the
    // field check in between, rightly: that typing shows nothing, and is
    // typed again. A check in between without such a stall is a fault.
    // Times are read just before the step that (re)starts the wait, so that
    // the wait is known to end no earlier than a second after them.
    qint64 lastKey = -1;
    for (int attempt = 0; attempt < 3 && lastKey < 0; ++attempt) {
        // Stopping and clearing come before the records are emptied, so nothing these two steps
        // report can count towards the attempt.
        field.stopCheckingReachability();
        field.clear();
        recorder.states.clear();
        resolver->asked.clear();
        resolver->askedAt.clear();
        qint64 waitStarted = resolver->clock.elapsed();
        field.startCheckingReachability();
        qint64 longestWait = 0;
        for (const char *key : {"d", "b", "1"}) {
            if (key[0] != 'd')
                QTest::qWait(150);
            // Read before the key is sent, so the field's wait cannot have started earlier than
            // this time.
            lastKey = resolver->clock.elapsed();
            // Keeps the longest gap between two starts of the wait. A request during the typing is
            // excused just when this gap reached about a second.
            longestWait = std::max(longestWait, lastKey - waitStarted);
            QTest::keyClicks(&field, QString::fromLatin1(key));
            waitStarted = lastKey;
        }
        if (!resolver->asked.isEmpty()) {
            ASSERT_GE(longestWait, 999) << "a check came while typing, with keystrokes at most " << longestWait
                                        << " ms apart";
            // Putting back -1 sends the loop into another attempt, and after the third it makes
            // the assertion below fail.
            lastKey = -1;
        }
    }
    ASSERT_GE(lastKey, 0) << "the machine stalled for a second between keystrokes three times over";
    // A timer of the same second started just after the last keystroke:
    // the field's own wait began earlier, so its check must have come by
    // the time this fires, however late a loaded machine runs both.
    bool secondPassed = false;
    qsizetype askedWithinTheSecond = -1;
    QTimer::singleShot(1000, Qt::PreciseTimer, [&] {
        secondPassed = true;
        // Counted inside the timer, because the waiting loop around it may return later, when a
        // late request could already have arrived.
        askedWithinTheSecond = resolver->asked.size();
    });
    QTRY_VERIFY_WITH_TIMEOUT(secondPassed, 20000);
    EXPECT_EQ(askedWithinTheSecond, 1);
    ASSERT_EQ(resolver->asked.size(), 1);
    EXPECT_EQ(resolver->asked.front(), QStringLiteral("db1"));
    // Precise timers never fire early; whole milliseconds on the clock
    // allow one of rounding.
    EXPECT_GE(resolver->askedAt.front() - lastKey, 999);
    QTRY_COMPARE(recorder.states.last(), 4);
    // The empty field gives 0 at the start, each of the three keys gives 1, the beginning check
    // gives 2, and the answer Reachable gives 4.
    EXPECT_EQ(recorder.states, (QList<int>{0, 1, 1, 1, 2, 4}));
    QTest::qWait(300);
    EXPECT_EQ(resolver->asked.size(), 1) << "the next check waits 10 seconds";

    // Outcomes and texts that make no check.
    struct Case
    {
        const char *text;
        DSHostReachability outcome;
        // The four outcomes map to 4, 5, 6 and 7. The last two rows script Reachable and still
        // expect 3 for a malformed name and 0 for an empty one, which shows that the text is
        // judged before any outcome counts.
        int state;
    };
    const Case cases[] = {{"db1", DSHostReachability::Reachable, 4},   {"db1", DSHostReachability::NotReachable, 5},
                          {"db1", DSHostReachability::Local, 6},       {"nowhere", DSHostReachability::Error, 7},
                          {"bad host/name", DSHostReachability::Reachable, 3}, {"", DSHostReachability::Reachable, 0}};
    for (const Case &c : cases) {
        field.setText(QString::fromLatin1(c.text));
        resolver->outcome = c.outcome;
        field.updateHostname();
        QTRY_COMPARE(recorder.states.last(), c.state);
    }
    // Stopped, a running resolution answers nothing.
    field.setText(QStringLiteral("db1"));
    field.updateHostname();
    // Taken after the check has begun, so the states it reported at its start are included and
    // just a later answer would raise the number. The fake answers on the next turn of the event
    // loop, well within the 50 ms.
    const qsizetype heard = recorder.states.size();
    field.stopCheckingReachability();
    QTest::qWait(50);
    EXPECT_EQ(recorder.states.size(), heard);
    // The recorder is declared after the field and so is destroyed first; the field must not keep
    // a pointer to it.
    field.setReachability_delegate(nullptr);
}

TEST(HostInfoResolver, LoopbackIsLocalAndNoAddressIsAnError)
{
    EXPECT_EQ(DSHostInfoResolver::reachabilityOfAddresses({QHostAddress(QHostAddress::LocalHost)}),
              DSHostReachability::Local);
    // The IPv6 loopback address has to count as local just as the IPv4 one does.
    EXPECT_EQ(DSHostInfoResolver::reachabilityOfAddresses({QHostAddress(QHostAddress::LocalHostIPv6)}),
              DSHostReachability::Local);
    // A lookup that yields no address is an error, not an unreachable host.
    EXPECT_EQ(DSHostInfoResolver::reachabilityOfAddresses({}), DSHostReachability::Error);
    EXPECT_TRUE(DSHostResolver::isHostName(QStringLiteral("db.example.com")));
    // A numeric address is accepted as a host name, which the pop-up test relies on when it adds
    // 10.1.2.3.
    EXPECT_TRUE(DSHostResolver::isHostName(QStringLiteral("10.0.0.1")));
    EXPECT_FALSE(DSHostResolver::isHostName(QStringLiteral("bad host")));
    EXPECT_FALSE(DSHostResolver::isHostName(QString()));
}

// Step 1's server pop-up, adding a server there, and the saved-servers
// window reached from it.
class ServerPopupTest : public ServerListTest
{
protected:
    class Host : public FakeHost
    {
    public:
        // Hands out the fixture's own list, so that the pop-up and the saved-servers window work
        // on the same object the test inspects.
        DSDatabaseServerListDelegate *server_delegate() const override { return servers; }
        DSDatabaseServerListDelegate *servers = nullptr;
    };
    void SetUp() override
    {
        // The base fixture goes first, because it creates the list that the host is given below.
        ServerListTest::SetUp();
        // Replaced before the controller opens a document, so whatever the document does with the
        // keychain reaches this one.
        DSKeychain::setStandardKeychain(std::make_unique<DSMemoryKeychain>());
        host.servers = list.get();
        controller = std::make_unique<DSDocumentController>(&host);
        document = controller->openUntitledDocument();
        ASSERT_TRUE(document);
        // The delegate is looked up by name, and the cast gives null if it is of another type,
        // which the assertion then catches.
        sheet = dynamic_cast<DSImportDatabaseSheetDelegate *>(
            document->sheetDelegate(QStringLiteral("import_database_sheet_delegate")));
        ASSERT_TRUE(sheet);
    }
    void TearDown() override
    {
        // The sheet is null if SetUp stopped before finding it, as TearDown runs even then. An
        // open sheet is closed before the document it belongs to.
        if (sheet && sheet->isShown())
            sheet->closeSheet(nullptr);
        document->close();
        controller.reset();
        DSKeychain::setStandardKeychain(nullptr);
        ServerListTest::TearDown();
    }
    QStringList titles()
    {
        QComboBox *popup = sheet->step1_delegate()->host_button();
        QStringList texts;
        for (int i = 0; i < popup->count(); ++i)
            texts << popup->itemText(i);
        return texts;
    }

    Host host;
    std::unique_ptr<DSDocumentController> controller;
    DSStatDocumentWindow *document = nullptr;
    DSImportDatabaseSheetDelegate *sheet = nullptr;
};

TEST_F(ServerPopupTest, TitlesAddingAndManagingServers)
{
    // Asked for at run time, since the title depends on the computer the test runs on.
    const QString computer = DSDatabaseServerListMenuDelegate::machineName();
    // These follow the servers in each case. The last two are reached below by counting from the
    // end, which works for any number of servers.
    const QStringList fixed{QString(), QStringLiteral("Add Server..."), QStringLiteral("Edit Server List...")};
    struct Case
    {
        QVariantList servers;
        QStringList titles;
    };
    // An empty list offers this computer alone, and a saved localhost shows the computer's name
    // with the host in brackets. A display name is treated the same way, and a server without one
    // appears as its bare host name.
    const Case cases[] = {
        {{}, QStringList{computer} + fixed},
        {{QVariantMap{{"hostname", "localhost"}}}, QStringList{computer + " (localhost)"} + fixed},
        {{QVariantMap{{"hostname", "db1"}, {"nicename", "Sales"}}, QVariantMap{{"hostname", "db2"}}},
         QStringList{"Sales (db1)", "db2"} + fixed},
    };
    for (const Case &c : cases) {
        DSDatabaseServerListDelegate::setServerArray(c.servers);
        // The sheet is shown again for each case so that the titles are read after the new list
        // was saved.
        sheet->showSheet(document->windowForSheet());
        EXPECT_EQ(titles(), c.titles);
        sheet->closeSheet(nullptr);
    }

    // Choosing a server; a server index past the list falls back to 0.
    sheet->showSheet(document->windowForSheet());
    DSImportDatabaseStep1ViewDelegate *step1 = sheet->step1_delegate();
    QComboBox *popup = step1->host_button();
    Q_EMIT popup->activated(1);
    // The signal is emitted by hand because QComboBox sends activated for a user's choice, not for
    // an index set in code. The servers are those of the last case, so index 1 is db2.
    EXPECT_EQ(step1->server_index(), 1);
    EXPECT_EQ(step1->hostname(), QStringLiteral("db2"));
    step1->setServer_index(7);
    step1->updateServerList(nullptr);
    EXPECT_EQ(step1->server_index(), 0);

    // Add Server... in the pop-up: the host-name field with its check.
    Q_EMIT popup->activated(popup->count() - 2);
    EXPECT_TRUE(step1->adding_server());
    EXPECT_TRUE(step1->host_text_field()->isVisibleTo(sheet->sheet()));
    // Choosing the entry also starts the check, as showing the add-server sheet does.
    EXPECT_TRUE(step1->host_text_field()->isChecking());
    // An empty name adds nothing but ends the adding.
    QTest::mouseClick(step1->outlets().saveServerButton, Qt::LeftButton);
    EXPECT_FALSE(step1->adding_server());
    // Still the two servers of the last case: the empty name was not stored.
    EXPECT_EQ(hostnames().size(), 2);
    Q_EMIT popup->activated(popup->count() - 2);
    QTest::keyClicks(step1->host_text_field(), QStringLiteral("10.1.2.3"));
    resolver->outcome = DSHostReachability::NotReachable;
    QTRY_COMPARE_WITH_TIMEOUT(step1->reachability_state(), 5, 20000);
    EXPECT_TRUE(step1->outlets().hostUnreachableView->isVisibleTo(sheet->sheet()));
    keepPicture(sheet->sheet(), QStringLiteral("database_sheet_adding_server.png"));
    QTest::mouseClick(step1->outlets().saveServerButton, Qt::LeftButton);
    EXPECT_FALSE(step1->adding_server());
    EXPECT_FALSE(step1->host_text_field()->isChecking());
    EXPECT_EQ(hostnames(), (QStringList{"db1", "db2", "10.1.2.3"}));
    // The new server is appended after db1 and db2 and becomes the chosen one, so index and host
    // name change together.
    EXPECT_EQ(step1->server_index(), 2);
    EXPECT_EQ(step1->hostname(), QStringLiteral("10.1.2.3"));
    // The sheet makes room again for what it shows after the save: every
    // button (Cancel and Next among them) lies whole inside it, and the
    // sheet on the screen.
    QCoreApplication::processEvents();
    // Hidden buttons are passed over, as the layout does not keep their positions up to date.
    for (const QAbstractButton *button : sheet->sheet()->findChildren<QAbstractButton *>())
        if (button->isVisibleTo(sheet->sheet())) {
            // A button may lie inside a nested view, so its corner is converted to the sheet's
            // coordinates before the comparison.
            EXPECT_TRUE(sheet->sheet()->rect().contains(QRect(button->mapTo(sheet->sheet(), QPoint()), button->size())))
                << button->objectName().toStdString() << " " << button->text().toStdString();
        }
    // frameGeometry includes the window frame, and availableGeometry leaves out areas the desktop
    // reserves, so the sheet has to fit with its border.
    EXPECT_TRUE(sheet->sheet()->screen()->availableGeometry().contains(sheet->sheet()->frameGeometry()));
    keepPicture(sheet->sheet(), QStringLiteral("database_sheet_server_saved.png"));

    // Edit Server List... brings the window with the chosen server selected.
    Q_EMIT popup->activated(popup->count() - 1);
    EXPECT_TRUE(list->window()->isVisible());
    // Row 2 is the server just added and chosen in the pop-up; the window takes its selection from
    // there.
    EXPECT_EQ(selectedRows(list->table()), QList<int>{2});
}

} // namespace
