#pragma once

// The database import sheet reached from a document window's File menu,
// as the offscreen tests drive it: a user's settings in a temporary
// folder, one saved server (127.0.0.1), and helpers that type and click as
// a user does.
#include "tests/support/ds_scratch_user_defaults.h"
#include "DatabaseServers.h"

#include "../ui/window/window_test_support.h"

#include "ui/database/DSDatabaseServerListDelegate.h"
#include "database/ds_database_timeout.h"
#include "model/DSUserDefaults.h"
#include "platform/keychain/DSKeychain.h"
#include "platform/keychain/DSMemoryKeychain.h"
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
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <memory>

// The application's side with the saved-servers window.
class ServersHost : public FakeHost
{
public:
    DSDatabaseServerListDelegate *server_delegate() const override { return servers; }
    DSDatabaseServerListDelegate *servers = nullptr;
};

class SheetHarness
{
public:
    void open()
    {
        ensureWindowTestApplication();
        settings = std::make_unique<DSScratchUserDefaults>();
        DSDatabaseServerListDelegate::setServerArray({QVariantMap{{"hostname", "127.0.0.1"}}});
        ds_database_connect_timeout() = 10;
        servers = std::make_unique<DSDatabaseServerListDelegate>();
        servers->awakeFromNib();
        host.servers = servers.get();
        document = controller.openUntitledDocument();
        ASSERT_TRUE(document);
        sheet = dynamic_cast<DSImportDatabaseSheetDelegate *>(
            document->sheetDelegate(QStringLiteral("import_database_sheet_delegate")));
        ASSERT_TRUE(sheet);
    }
    void close()
    {
        if (sheet && sheet->isShown())
            sheet->closeSheet(nullptr);
        if (document)
            document->close();
        if (servers)
            servers->teardown();
        DSKeychain::setStandardKeychain(nullptr);
    }

    QMenu *fileMenu() const
    {
        for (QAction *action : document->document_window()->menuBar()->actions())
            if (action->menu() && action->text() == QLatin1String("&File"))
                return action->menu();
        return nullptr;
    }
    QAction *fileItem(const char *name) const
    {
        for (QAction *action : fileMenu()->actions())
            if (action->objectName() == QLatin1String(name))
                return action;
        return nullptr;
    }
    // File > Import From Server..., as the user chooses it.
    void chooseImportFromServer()
    {
        Q_EMIT fileMenu()->aboutToShow();
        QAction *item = fileItem("importDatabase");
        ASSERT_TRUE(item);
        ASSERT_TRUE(item->isEnabled());
        item->trigger();
        ASSERT_TRUE(sheet->isShown());
        step1 = sheet->step1_delegate();
    }
    // The recent-connections submenu's items, rebuilt as when it opens.
    QList<QAction *> recentItems() const
    {
        auto *menu = fileMenu()->findChild<QMenu *>(QStringLiteral("recent_database_menu"));
        Q_EMIT menu->aboutToShow();
        return menu->actions();
    }

    void type(QLineEdit *field, const QString &text)
    {
        field->setFocus();
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Delete);
        QTest::keyClicks(field, text);
    }
    // Fills step 1 as a user would: protocol, port, user and password.
    void fill(int protocolTag, int port, const QString &user, const QString &password)
    {
        step1->outlets().protocolMatrix->button(protocolTag)->click();
        auto *nonstandard = step1->outlets().nonstandardPortCheckbox;
        if (!nonstandard->isChecked())
            nonstandard->click();
        type(step1->port_text_field(), QString::number(port));
        type(step1->username_text_field(), user);
        type(step1->secure_password_text_field(), password);
    }
    // Next, then waits until the attempt has ended.
    void connectAndWait()
    {
        QTest::mouseClick(step1->next_button(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(step1->state() == DSImportDatabaseStep1ViewDelegate::Idle, 20000);
    }
    QString errorShown() const
    {
        auto *view = step1->outlets().connectionErrorView;
        return view->isVisibleTo(sheet->sheet()) ? step1->connection_error_text_field()->text() : QString();
    }
    QString settingsText() const
    {
        DSUserDefaults::standardUserDefaults().synchronize();
        QFile file(settings->filePath());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    std::unique_ptr<DSScratchUserDefaults> settings;
    ServersHost host;
    DSDocumentController controller{&host};
    std::unique_ptr<DSDatabaseServerListDelegate> servers;
    DSStatDocumentWindow *document = nullptr;
    DSImportDatabaseSheetDelegate *sheet = nullptr;
    DSImportDatabaseStep1ViewDelegate *step1 = nullptr;
};

// The sheet against one of the throwaway servers, once per server: a
// database of its own made afresh, the password in a keychain in memory,
// the sheet's document open.
class ServerSheetTest : public DialectTest
{
protected:
    // Makes the database, named after base, with the SQL, and opens the
    // document; skipped where the server is missing. Not under
    // ThreadSanitizer: the imported text columns are read by the records
    // pane through oneTBB loops, whose hand-off to their workers it still
    // reports; the import path runs under AddressSanitizer and in the
    // plain build.
    void openWithDatabase(const char *base, const QString &setup)
    {
#if defined(__SANITIZE_THREAD__)
        GTEST_SKIP() << "the records pane's parallel text loops are reported by ThreadSanitizer";
#endif
        DialectTest::SetUp();
        if (IsSkipped())
            return;
        database = makeDatabase(base, setup);
        DSKeychain::setStandardKeychain(std::make_unique<DSMemoryKeychain>());
        h.open();
    }
    void TearDown() override
    {
        if (h.document)
            h.document->waitForBackgroundRuns();
        h.close();
    }

    // File > Import From Server..., signed in, the database chosen and its
    // tables listed.
    void reachStep2()
    {
        const DatabaseServers &s = DatabaseServers::get();
        h.chooseImportFromServer();
        h.fill(d() == PostgreSQL ? 1 : 0, d() == PostgreSQL ? s.pgPort : s.myPort, s.user, s.password);
        h.connectAndWait();
        ASSERT_EQ(h.sheet->state(), DSImportDatabaseSheetDelegate::Step2);
        step2 = h.sheet->step2_delegate();
        QComboBox *databases = step2->database_name_button();
        const int chosen = databases->findText(database);
        ASSERT_GE(chosen, 0) << database.toStdString();
        databases->setCurrentIndex(chosen);
        Q_EMIT databases->activated(chosen);
        QTRY_VERIFY_WITH_TIMEOUT(step2->state() == DSImportDatabaseStep2ViewDelegate::Idle, 20000);
        ASSERT_EQ(step2->loading_error_string(), QString());
    }
    QString errorShown() const
    {
        return step2->outlets().loadingErrorView->isVisibleTo(h.sheet->sheet())
                   ? step2->loading_error_text_field()->text()
                   : QString();
    }
    // Import, then waits until the tables have landed.
    void importAndWait()
    {
        QTest::mouseClick(step2->import_button(), Qt::LeftButton);
        ASSERT_FALSE(h.sheet->isShown()) << errorShown().toStdString();
        h.document->waitForBackgroundRuns();
        QTRY_VERIFY_WITH_TIMEOUT(!h.document->isImporting(), 20000);
        QCoreApplication::sendPostedEvents();
    }

    QString database;
    SheetHarness h;
    DSImportDatabaseStep2ViewDelegate *step2 = nullptr;
};

// A server on a loopback port that accepts and never says a word; the
// accepted connections are kept until it goes.
struct SilentServer
{
    SilentServer()
    {
        listening = server.listen(QHostAddress::LocalHost);
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket *socket = server.nextPendingConnection())
                accepted << socket;
        });
    }
    ~SilentServer() { qDeleteAll(accepted); }

    QTcpServer server;
    QList<QTcpSocket *> accepted;
    bool listening = false;
};
