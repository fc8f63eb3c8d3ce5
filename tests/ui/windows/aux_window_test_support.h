#pragma once

#include "../window/window_test_support.h"

#include "ui/window/DSDocumentController.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <initializer_list>

#include <memory>

class DSAppDelegate;
class DSStatDocumentWindow;
class QAction;
class QMenu;
class QMenuBar;

// Takes the links the desktop is asked to open, for the schemes given,
// until released.
class LinkCatcher : public QObject
{
    Q_OBJECT

public:
    ~LinkCatcher() override { release(); }
    void catchLinks(std::initializer_list<const char *> schemes);
    void release();

    QList<QUrl> opened;

public Q_SLOTS:
    void open(const QUrl &url) { opened.append(url); }

private:
    QStringList m_schemes;
};

// The application object itself (its auxiliary-window controllers, its
// shared result formatters) with the document machinery, as main() joins
// them, in the offscreen test application; numbers as a user in the United
// States sees them. The user defaults the windows write are put back after
// each test.
class AuxWindowTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A new document window with its menus, shown, with its first table
    // active; its table holds no rows until the test adds them.
    DSStatDocumentWindow *openDocument();
    // The menu of the window's menu bar with that title ("&View"), opened
    // as a user opens it (its items revalidated); null when there is none.
    static QMenu *menuBarMenu(DSStatDocumentWindow *document, const QString &title);
    static QMenu *menuBarMenu(QMenuBar *bar, const QString &title);
    // The item of the menu with that title, or null.
    static QAction *item(QMenu *menu, const QString &title);
    // Chooses the item of the menu bar's menu, after opening the menu.
    static void choose(DSStatDocumentWindow *document, const QString &menu, const QString &title);

    std::unique_ptr<DSAppDelegate> app;
    std::unique_ptr<DSDocumentController> documents;
};
