// The database import sheet, driven offscreen from the document window's
// File menu against the throwaway servers: step 1 signs in and lists the
// databases, failures read as the connector's messages, Cancel lets go of a
// server that never answers; recent connections never hold a password, and
// passwords go to the keychain (an in-memory one, the desktop's secret
// service when the test runs under with_secret_service, or none at all).
#include "DatabaseSheetHarness.h"

#include "../ui/window/window_test_support.h"

#include "ui/database/DSDatabaseServerListDelegate.h"
#include "ui/database/DSHostnameTextField.h"
#include "model/DSUserDefaults.h"
#include "platform/keychain/DSMemoryKeychain.h"
#include "platform/keychain/DSSecretServiceKeychain.h"
#include "ui/sheets/DSDatabaseServerListMenuDelegate.h"
#include "ui/sheets/DSImportDatabaseSheetDelegate.h"
#include "ui/sheets/DSImportDatabaseStep1ViewDelegate.h"
#include "ui/sheets/DSImportDatabaseStep2ViewDelegate.h"
#include "ui/window/DSDocumentController.h"
#include "ui/window/DSStatDocumentWindow.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <optional>

#include "database/ds_database_timeout.h"

namespace {

class DatabaseSheetServerTest : public DialectTest
{
protected:
    void SetUp() override
    {
        DialectTest::SetUp();
        if (IsSkipped())
            return;
        // A connection succeeds only to a server with a database to list;
        // each case makes its own rather than count on another's.
        database = makeDatabase("sheet_listing", QStringLiteral("CREATE TABLE t (a int)"));
        DSKeychain::setStandardKeychain(std::make_unique<DSMemoryKeychain>());
        h.open();
    }
    void TearDown() override { h.close(); }

    int serverPort() const
    {
        return d() == PostgreSQL ? DatabaseServers::get().pgPort : DatabaseServers::get().myPort;
    }
    int tag() const { return d() == PostgreSQL ? 1 : 0; }

    QString database;
    SheetHarness h;
};

TEST_P(DatabaseSheetServerTest, WrongPasswordIsToldAndSuccessListsTheDatabases)
{
    h.chooseImportFromServer();
    const DatabaseServers &s = DatabaseServers::get();
    h.fill(tag(), serverPort(), s.user, QStringLiteral("not-the-password"));
    h.connectAndWait();
    EXPECT_EQ(h.errorShown(), QStringLiteral("Invalid password"));
    EXPECT_EQ(h.sheet->state(), DSImportDatabaseSheetDelegate::Step1);
    EXPECT_TRUE(h.step1->next_button()->isEnabled());
    keepPicture(h.sheet->sheet(), QStringLiteral("database_sheet_wrong_password_%1.png")
                                      .arg(QString::fromStdString(ds_dialect_name({d(), 0}))));

    // Editing a field clears the message.
    h.type(h.step1->secure_password_text_field(), s.password);
    EXPECT_EQ(h.errorShown(), QString());
    h.connectAndWait();
    EXPECT_EQ(h.errorShown(), QString());
    ASSERT_EQ(h.sheet->state(), DSImportDatabaseSheetDelegate::Step2);
    EXPECT_TRUE(h.sheet->server_databases().contains(database));
    EXPECT_FALSE(h.sheet->server_databases().contains(QStringLiteral("postgres")));
    QComboBox *names = h.sheet->step2_delegate()->database_name_button();
    EXPECT_TRUE(names->isVisibleTo(h.sheet->sheet()));
    QStringList listed;
    for (int i = 0; i < names->count(); ++i)
        listed << names->itemText(i);
    // An empty item first: no database chosen yet.
    EXPECT_EQ(listed, QStringList{QString()} + h.sheet->server_databases());
    EXPECT_FALSE(h.step1->step1_view()->isVisibleTo(h.sheet->sheet()));
    keepPicture(h.sheet->sheet(), QStringLiteral("database_sheet_step2_%1.png")
                                      .arg(QString::fromStdString(ds_dialect_name({d(), 0}))));

    // Back shows step 1 again with what was typed.
    QTest::mouseClick(h.sheet->step2_delegate()->outlets().backButton,
                      Qt::LeftButton);
    EXPECT_EQ(h.sheet->state(), DSImportDatabaseSheetDelegate::Step1);
    EXPECT_EQ(h.step1->username(), s.user);
}

INSTANTIATE_TEST_SUITE_P(Servers, DatabaseSheetServerTest, ::testing::Values(PostgreSQL, MySQL), ds_dialect_name);

class DatabaseSheetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        DSKeychain::setStandardKeychain(std::make_unique<DSMemoryKeychain>());
        h.open();
    }
    void TearDown() override { h.close(); }
    SheetHarness h;
};

TEST_F(DatabaseSheetTest, TheFileMenuOpensStep1WithItsDefaults)
{
    DSDatabaseServerListDelegate::setServerArray(
        {QVariantMap{{"hostname", "db1.example.com"}}, QVariantMap{{"hostname", "db2.example.com"}}});
    h.chooseImportFromServer();
    EXPECT_EQ(h.step1->selectedProtocolTag(), 1);
    EXPECT_EQ(h.step1->server_index(), 0);
    EXPECT_EQ(h.step1->hostname(), QStringLiteral("db1.example.com"));
    EXPECT_EQ(h.step1->username(), QString());
    EXPECT_EQ(h.step1->port(), 5432);
    EXPECT_FALSE(h.step1->port_text_field()->isEnabled());
    // A second sheet on the same window is refused with a beep.
    const int beeps = h.host.beeps;
    h.sheet->showSheet(h.document->windowForSheet());
    EXPECT_EQ(h.host.beeps, beeps + 1);
    keepPicture(h.sheet->sheet(), QStringLiteral("database_sheet_step1.png"));

    // The port field's value counts only when it is a positive number.
    struct Case
    {
        int tag;
        bool nonstandard;
        const char *typed;
        qint64 port;
    };
    const Case cases[] = {{0, false, "3307", 3306}, {0, true, "3307", 3307}, {1, true, "0", 5432},
                          {1, true, "-5", 5432},    {1, true, "abc", 5432},  {0, true, "", 3306}};
    for (const Case &c : cases) {
        h.step1->outlets().protocolMatrix->button(c.tag)->click();
        if (h.step1->outlets().nonstandardPortCheckbox->isChecked() != c.nonstandard)
            h.step1->outlets().nonstandardPortCheckbox->click();
        h.step1->port_text_field()->setText(QString::fromLatin1(c.typed));
        EXPECT_EQ(h.step1->port(), c.port) << c.typed;
    }
    // Show password moves the typing to the other field, with the same text.
    h.step1->outlets().nonstandardPortCheckbox->click();
    h.type(h.step1->secure_password_text_field(), QStringLiteral("s3cret"));
    h.step1->outlets().showPasswordCheckbox->click();
    EXPECT_EQ(h.step1->insecure_password_text_field()->text(), QStringLiteral("s3cret"));
    EXPECT_TRUE(h.step1->insecure_password_text_field()->isVisibleTo(h.sheet->sheet()));
    EXPECT_FALSE(h.step1->secure_password_text_field()->isVisibleTo(h.sheet->sheet()));
    EXPECT_EQ(h.step1->password(), QStringLiteral("s3cret"));
}

// A server that asks for the password as it is on a link without TLS (a
// fake, as a server whose offer of TLS someone stripped on the way): step 1
// says why it stopped, and the fake received nothing after its request.
TEST_F(DatabaseSheetTest, APasswordAskedForInClearIsNotSent)
{
    h.chooseImportFromServer();
    for (const Dialect dialect : {PostgreSQL, MySQL}) {
        CleartextServer server(dialect, CleartextServer::ClearPassword, false);
        ASSERT_EQ(server.missing, QString());
        h.fill(dialect == PostgreSQL ? 1 : 0, server.port, QStringLiteral("ostrel"), QStringLiteral("s3cret-pw"));
        h.connectAndWait();
        EXPECT_EQ(h.errorShown(), QStringLiteral("The server asked for the password without encryption; it was not sent."));
        EXPECT_EQ(h.sheet->state(), DSImportDatabaseSheetDelegate::Step1);
        const QList<CleartextServer::Received> received = server.received(1);
        ASSERT_EQ(received.size(), 1);
        EXPECT_EQ(received[0].bytes, QByteArray());
        keepPicture(h.sheet->sheet(), QStringLiteral("database_sheet_cleartext_refused_%1.png")
                                          .arg(QString::fromStdString(ds_dialect_name({dialect, 0}))));
    }
}

TEST_F(DatabaseSheetTest, CancelLetsGoOfAServerThatNeverAnswers)
{
    SilentServer silent;
    ASSERT_TRUE(silent.listening);
    QList<QTcpSocket *> &accepted = silent.accepted;
    h.chooseImportFromServer();
    h.fill(1, silent.server.serverPort(), QStringLiteral("ostrel"), QStringLiteral("pw"));
    QTest::mouseClick(h.step1->next_button(), Qt::LeftButton);
    EXPECT_EQ(h.step1->state(), DSImportDatabaseStep1ViewDelegate::Connecting);
    EXPECT_EQ(h.step1->connection_progress_text_field()->text(), QStringLiteral("Connecting..."));
    EXPECT_FALSE(h.step1->next_button()->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(!accepted.isEmpty(), 5000);

    // A second's timer started just before the click: the sheet must be
    // idle again by the time it fires, however late a loaded machine runs
    // both. (Its own wait starts later and is shorter.)
    std::optional<DSImportDatabaseStep1ViewDelegate::State> stateAfterASecond;
    QTimer::singleShot(1000, Qt::PreciseTimer, [&] { stateAfterASecond = h.step1->state(); });
    QTest::mouseClick(h.step1->outlets().cancelButton, Qt::LeftButton);
    EXPECT_EQ(h.step1->state(), DSImportDatabaseStep1ViewDelegate::Cancelling);
    EXPECT_EQ(h.step1->connection_progress_text_field()->text(), QStringLiteral("Cancelling..."));
    EXPECT_TRUE(h.step1->outlets().connectionProgressView->isVisibleTo(h.sheet->sheet()));
    EXPECT_FALSE(h.step1->next_button()->isEnabled());
    keepPicture(h.sheet->sheet(), QStringLiteral("database_sheet_cancelling.png"));
    QTRY_VERIFY_WITH_TIMEOUT(stateAfterASecond.has_value(), 20000);
    EXPECT_EQ(*stateAfterASecond, DSImportDatabaseStep1ViewDelegate::Idle);
    EXPECT_TRUE(h.sheet->isShown());
    EXPECT_EQ(h.sheet->state(), DSImportDatabaseSheetDelegate::Step1);
    EXPECT_EQ(h.errorShown(), QString());
    EXPECT_TRUE(h.step1->next_button()->isEnabled());

    // The let-go attempt ends when the server goes; its answer changes nothing.
    silent.server.close();
    for (QTcpSocket *socket : accepted)
        socket->abort();
    QTest::qWait(600);
    EXPECT_EQ(h.errorShown(), QString());
    EXPECT_EQ(h.sheet->state(), DSImportDatabaseSheetDelegate::Step1);
}

TEST_F(DatabaseSheetTest, RecentConnectionsHoldNoPasswordAndReopenTheSheet)
{
    h.chooseImportFromServer();
    // Twelve connections: the list keeps the newest 11.
    for (int i = 0; i < 12; ++i) {
        h.fill(0, 3307, QStringLiteral("u%1").arg(i), QStringLiteral("pw-%1-secret").arg(i));
        h.sheet->addBaseURLToRecents();
    }
    const QVariantList recents =
        DSUserDefaults::standardUserDefaults().arrayForKey(QStringLiteral("recent_database_urls")).value_or(QVariantList());
    QStringList stored;
    for (const QVariant &entry : recents)
        stored << entry.toString();
    ASSERT_EQ(stored.size(), 11);
    EXPECT_EQ(stored.front(), QStringLiteral("mysql://u11:@127.0.0.1:3307/"));
    EXPECT_EQ(stored.back(), QStringLiteral("mysql://u1:@127.0.0.1:3307/"));
    // A reused connection moves to the head.
    h.fill(0, 3307, QStringLiteral("u5"), QStringLiteral("pw-5-secret"));
    h.sheet->addBaseURLToRecents();
    const QVariantList after =
        DSUserDefaults::standardUserDefaults().arrayForKey(QStringLiteral("recent_database_urls")).value_or(QVariantList());
    ASSERT_EQ(after.size(), 11);
    EXPECT_EQ(after.front().toString(), QStringLiteral("mysql://u5:@127.0.0.1:3307/"));
    EXPECT_EQ(after.count(QVariant(QStringLiteral("mysql://u5:@127.0.0.1:3307/"))), 1);
    // No password reaches the settings file.
    const QString settings = h.settingsText();
    EXPECT_TRUE(settings.contains(QStringLiteral("u5")));
    EXPECT_FALSE(settings.contains(QStringLiteral("secret")));
    h.sheet->closeSheet(nullptr);

    // The File menu's recent connections, titled and reopening the sheet.
    const QList<QAction *> items = h.recentItems();
    ASSERT_EQ(items.size(), 13);
    EXPECT_EQ(items[0]->text(), QStringLiteral("u5@127.0.0.1:3307 (MySQL)"));
    EXPECT_TRUE(items[11]->isSeparator());
    EXPECT_EQ(items[12]->text(), QStringLiteral("Clear Menu"));
    EXPECT_TRUE(items[12]->isEnabled());
    DSUserDefaults::standardUserDefaults().setObject(
        QVariantList{QStringLiteral("mysql://ann:@db9.example.com:3307/")}, QStringLiteral("recent_database_urls"));
    h.recentItems().front()->trigger();
    ASSERT_TRUE(h.sheet->isShown());
    DSImportDatabaseStep1ViewDelegate *step1 = h.sheet->step1_delegate();
    EXPECT_EQ(step1->selectedProtocolTag(), 0);
    EXPECT_TRUE(step1->server_has_nonstandard_port());
    EXPECT_EQ(step1->port_text_field()->text(), QStringLiteral("3307"));
    EXPECT_EQ(step1->username(), QStringLiteral("ann"));
    // A host not yet saved is added to the saved servers and chosen.
    const QVariantList servers = DSDatabaseServerListDelegate::serverArray();
    ASSERT_EQ(servers.size(), 2);
    EXPECT_EQ(servers[1].toMap().value("hostname"), QStringLiteral("db9.example.com"));
    EXPECT_EQ(step1->hostname(), QStringLiteral("db9.example.com"));
    h.sheet->closeSheet(nullptr);

    // A user name holding "@" and ":" comes back whole, the host with it.
    h.chooseImportFromServer();
    h.fill(1, 5433, QStringLiteral("ann@corp:x"), QStringLiteral("pw"));
    h.sheet->addBaseURLToRecents();
    h.sheet->closeSheet(nullptr);
    ASSERT_FALSE(h.recentItems().isEmpty());
    EXPECT_EQ(h.recentItems().front()->text(), QStringLiteral("ann@corp:x@127.0.0.1:5433 (PostgreSQL)"));
    h.recentItems().front()->trigger();
    ASSERT_TRUE(h.sheet->isShown());
    EXPECT_EQ(step1->username(), QStringLiteral("ann@corp:x"));
    EXPECT_EQ(step1->hostname(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(step1->port(), 5433);
    h.sheet->closeSheet(nullptr);
    // Clear Menu empties the list; the menu then holds only it, disabled.
    h.recentItems().last()->trigger();
    const QList<QAction *> cleared = h.recentItems();
    ASSERT_EQ(cleared.size(), 1);
    EXPECT_FALSE(cleared[0]->isEnabled());
}

TEST_P(DatabaseSheetServerTest, ASavedPasswordRefillsARecentConnection)
{
    auto memory = std::make_unique<DSMemoryKeychain>();
    DSMemoryKeychain *keychain = memory.get();
    DSKeychain::setStandardKeychain(std::move(memory));
    const DatabaseServers &s = DatabaseServers::get();
    h.chooseImportFromServer();
    h.fill(tag(), serverPort(), s.user, QStringLiteral("wrong"));
    h.step1->outlets().savePasswordCheckbox->click();
    h.connectAndWait();
    EXPECT_EQ(keychain->count(), 0) << "a failed connection saves nothing";
    h.type(h.step1->secure_password_text_field(), s.password);
    h.connectAndWait();
    ASSERT_EQ(h.sheet->state(), DSImportDatabaseSheetDelegate::Step2);
    QTRY_COMPARE(keychain->count(), 1);
    const DSKeychainItem item{d() == PostgreSQL ? 0x70677371u : 0x6D797371u, QStringLiteral("127.0.0.1"),
                              serverPort(), s.user};
    EXPECT_EQ(keychain->passwordForItem(item), s.password);
    h.sheet->addBaseURLToRecents();
    h.sheet->closeSheet(nullptr);
    EXPECT_FALSE(h.settingsText().contains(s.password));

    h.recentItems().front()->trigger();
    ASSERT_TRUE(h.sheet->isShown());
    QTRY_COMPARE(h.step1->secure_password_text_field()->text(), s.password);
    EXPECT_EQ(h.step1->insecure_password_text_field()->text(), s.password);
}

// Under tests/database/with_secret_service: a throwaway secret service on a
// private session bus.
TEST_P(DatabaseSheetServerTest, SecretServiceKeepsThePassword)
{
    if (qEnvironmentVariableIsEmpty("OSTREL_TEST_SECRET_SERVICE"))
        GTEST_SKIP() << "no secret service: this case runs under tests/database/with_secret_service";
    DSKeychain::setStandardKeychain(nullptr);
    const DatabaseServers &s = DatabaseServers::get();
    h.chooseImportFromServer();
    h.fill(tag(), serverPort(), s.user, s.password);
    h.step1->outlets().savePasswordCheckbox->click();
    h.connectAndWait();
    ASSERT_EQ(h.sheet->state(), DSImportDatabaseSheetDelegate::Step2) << h.errorShown().toStdString();
    const DSKeychainItem item{d() == PostgreSQL ? 0x70677371u : 0x6D797371u, QStringLiteral("127.0.0.1"),
                              serverPort(), s.user};
    QString found;
    QElapsedTimer wait;
    wait.start();
    while (found.isEmpty() && wait.elapsed() < 10000) {
        QTest::qWait(100);
        QProcess lookup;
        lookup.start(QStringLiteral("secret-tool"), {QStringLiteral("lookup"), QStringLiteral("server"),
                                                      DSSecretServiceKeychain::serviceName, QStringLiteral("user"),
                                                      item.key()});
        lookup.waitForFinished(5000);
        found = QString::fromUtf8(lookup.readAllStandardOutput());
    }
    EXPECT_EQ(found, s.password);
    // The keyring's manager lists the item by its server's address.
    QProcess search;
    search.start(QStringLiteral("secret-tool"), {QStringLiteral("search"), QStringLiteral("server"),
                                                  DSSecretServiceKeychain::serviceName, QStringLiteral("user"),
                                                  item.key()});
    search.waitForFinished(5000);
    const QString scheme = d() == PostgreSQL ? QStringLiteral("pgsql") : QStringLiteral("mysql");
    EXPECT_TRUE(QString::fromUtf8(search.readAllStandardOutput())
                    .contains(QStringLiteral("label = Ostrel: %1://%2@127.0.0.1:%3\n")
                                  .arg(scheme, s.user)
                                  .arg(serverPort())))
        << search.readAllStandardError().toStdString();
    EXPECT_EQ(h.sheet->keychainNote(), QString());
    h.sheet->addBaseURLToRecents();
    h.sheet->closeSheet(nullptr);
    EXPECT_FALSE(h.settingsText().contains(s.password));
    h.recentItems().front()->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(h.step1->secure_password_text_field()->text(), s.password, 10000);
}

// Under tests/database/with_secret_service --silent: a secret service that
// never answers, as a keyring with no prompter does. Saving the password
// gives up within the keychain's time limit, keeps it for the session and
// says so, as when no keychain runs.
TEST_P(DatabaseSheetServerTest, SilentSecretServiceTimesOut)
{
    if (qEnvironmentVariableIsEmpty("OSTREL_TEST_SILENT_SECRET_SERVICE"))
        GTEST_SKIP() << "runs under tests/database/with_secret_service --silent";
    if (d() != PostgreSQL)
        GTEST_SKIP() << "the keychain waits the same for every dialect";
    DSKeychain::setStandardKeychain(nullptr);
    const DatabaseServers &s = DatabaseServers::get();
    h.chooseImportFromServer();
    h.fill(tag(), serverPort(), s.user, s.password);
    h.step1->outlets().savePasswordCheckbox->click();
    QElapsedTimer saving;
    saving.start();
    h.connectAndWait();
    ASSERT_EQ(h.sheet->state(), DSImportDatabaseSheetDelegate::Step2) << h.errorShown().toStdString();
    QTRY_VERIFY_WITH_TIMEOUT(h.sheet->keychainNote().contains(QStringLiteral("not saved")), 20000);
    EXPECT_LE(saving.elapsed(), DSSecretServiceKeychain::requestTimeoutMs + 2000);
    h.sheet->addBaseURLToRecents();
    h.sheet->closeSheet(nullptr);
    EXPECT_FALSE(h.settingsText().contains(s.password));
    // Kept for the session: the recent connection is refilled at once.
    h.recentItems().front()->trigger();
    QTRY_COMPARE(h.step1->secure_password_text_field()->text(), s.password);
}

// With no secret service the password is kept for the session only, the
// sheet says so, and nothing reaches a file.
TEST_P(DatabaseSheetServerTest, WithoutAKeyringNothingReachesDisk)
{
    if (!qEnvironmentVariableIsEmpty("OSTREL_TEST_SECRET_SERVICE"))
        GTEST_SKIP() << "a secret service runs";
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/ostrel-test-bus");
    QTemporaryDir home;
    const QByteArray oldHome = qgetenv("HOME");
    qputenv("HOME", home.path().toUtf8());
    DSKeychain::setStandardKeychain(nullptr);
    const DatabaseServers &s = DatabaseServers::get();
    h.chooseImportFromServer();
    h.fill(tag(), serverPort(), s.user, s.password);
    h.step1->outlets().savePasswordCheckbox->click();
    h.connectAndWait();
    ASSERT_EQ(h.sheet->state(), DSImportDatabaseSheetDelegate::Step2) << h.errorShown().toStdString();
    QTRY_VERIFY_WITH_TIMEOUT(h.sheet->keychainNote().contains(QStringLiteral("not saved")), 10000);
    keepPicture(h.sheet->sheet(), QStringLiteral("database_sheet_not_saved_%1.png")
                                      .arg(QString::fromStdString(ds_dialect_name({d(), 0}))));
    h.sheet->addBaseURLToRecents();
    h.sheet->closeSheet(nullptr);
    EXPECT_FALSE(h.settingsText().contains(s.password));
    for (QDirIterator files(home.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); files.hasNext();) {
        QFile file(files.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_FALSE(file.readAll().contains(s.password.toUtf8())) << file.fileName().toStdString();
    }
    // Kept for the session: the recent connection is refilled.
    h.recentItems().front()->trigger();
    QTRY_COMPARE(h.step1->secure_password_text_field()->text(), s.password);
    qputenv("HOME", oldHome);
}

} // namespace


// While a connection runs nothing in step 1 takes typing (the fields are
// disabled, not only read-only), and a server that accepts and never
// answers ends the attempt after the connect timeout with "Server timeout"
// from either kind of server.
TEST_F(DatabaseSheetTest, WhileConnectingNothingTakesTypingAndASilentServerTimesOut)
{
    const int saved = ds_database_connect_timeout().exchange(2);
    for (const int tag : {0, 1}) {
        SCOPED_TRACE(tag == 0 ? "MySQL" : "PostgreSQL");
        SilentServer silent;
        ASSERT_TRUE(silent.listening);
        if (!h.sheet->isShown())
            h.chooseImportFromServer();
        h.fill(tag, silent.server.serverPort(), QStringLiteral("ostrel"), QStringLiteral("pw"));
        QTest::mouseClick(h.step1->next_button(), Qt::LeftButton);
        ASSERT_EQ(h.step1->state(), DSImportDatabaseStep1ViewDelegate::Connecting);
        const QList<QLineEdit *> inputs = {h.step1->username_text_field(), h.step1->secure_password_text_field(),
                                           h.step1->port_text_field()};
        for (QLineEdit *field : inputs) {
            EXPECT_FALSE(field->isEnabled()) << field->objectName().toStdString();
            QTest::keyClicks(field, QStringLiteral("zz"));
        }
        EXPECT_EQ(h.step1->username(), QStringLiteral("ostrel"));
        EXPECT_EQ(h.step1->port_text_field()->text(), QString::number(silent.server.serverPort()));
        if (tag == 0)
            keepPicture(h.sheet->sheet(), QStringLiteral("database_sheet_connecting.png"));
        QTRY_VERIFY_WITH_TIMEOUT(h.step1->state() == DSImportDatabaseStep1ViewDelegate::Idle, 8000);
        EXPECT_EQ(h.errorShown(), QStringLiteral("Server timeout"));
        for (QLineEdit *field : inputs)
            EXPECT_TRUE(field->isEnabled()) << field->objectName().toStdString();
        if (tag == 0)
            keepPicture(h.sheet->sheet(), QStringLiteral("database_sheet_timeout_MySQL.png"));
    }
    ds_database_connect_timeout() = saved;
}
