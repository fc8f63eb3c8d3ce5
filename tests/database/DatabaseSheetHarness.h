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
#include "ui/sheets/DSImportDatabaseSheetDelegate.h"
#include "ui/sheets/DSImportDatabaseStep1ViewDelegate.h"
#include "ui/window/DSDocumentController.h"
#include "ui/window/DSStatDocumentWindow.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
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
