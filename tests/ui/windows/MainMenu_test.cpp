// The welcome window of the real application object, offscreen: with no
// document window open it carries the application's own menus (the items a
// document window's menu bar offers for the application, made by the same
// code), each of them does what it says, and a launch that opens no
// document shows it even when the user turned it off.
#include "aux_window_test_support.h"

#include "app/DSAppDelegate.h"
#include "model/DSUserDefaults.h"
#include "ui/window/DSDocumentController.h"
#include "ui/window/DSStatDocumentWindow.h"
#include "ui/menus/DSColumnFormatDelegate.h"
#include "ui/windows/DSFeedbackDelegate.h"
#include "ui/windows/DSPreferencesDelegate.h"
#include "ui/windows/DSTutorialDelegate.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTest>

#include <functional>

namespace {

// Separators are left out and the order is kept, so comparing the result with a list checks both
// the set of items and their sequence. Texts are taken raw: a mnemonic stays in, so the expected
// title is "&File" and not "File".
QStringList titlesOf(const QList<QAction *> &actions)
{
    QStringList titles;
    for (const QAction *action : actions)
        if (!action->isSeparator())
            titles << action->text();
    return titles;
}

// Adds to the shared fixture a catcher for web links and shortcuts to the welcome window. Its
// two-argument choose() hides the base class's version, which takes a document window, so calls
// inside these tests go to the welcome window's own bar.
class WelcomeWindowTest : public AuxWindowTest
{
protected:
    void SetUp() override
    {
        AuxWindowTest::SetUp();
        links.catchLinks({"https", "http"});
    }
    void TearDown() override
    {
        // Link handlers are registered for the whole process, so they are given back before the
        // fixture's objects go away.
        links.release();
        AuxWindowTest::TearDown();
    }

    // Read from the application object at each call, so the tests see the current window. It can
    // be null, which menuBar() checks before searching.
    QWidget *splash() const { return app->splash_window; }
    QMenuBar *menuBar() const
    {
        // The bar is found by its object name, so renaming it in the application makes this return
        // null and the tests stop at their assertions.
        return splash() ? splash()->findChild<QMenuBar *>(QStringLiteral("application_menu_bar")) : nullptr;
    }
    // Chooses the item of the welcome window's menu, after opening the menu.
    void choose(const QString &menu, const QString &title)
    {
        // item() and menuBarMenu() pass a null on, so a missing bar, menu or item all end at the
        // first assertion below instead of a crash.
        QAction *action = item(menuBarMenu(menuBar(), menu), title);
        // A fatal assertion leaves only this helper. The calling test records the failure and goes
        // on with its next statement.
        ASSERT_TRUE(action) << menu.toStdString() << " > " << title.toStdString();
        ASSERT_TRUE(action->isEnabled()) << title.toStdString();
        action->trigger();
    }
    void closeEveryDocument()
    {
        for (DSStatDocumentWindow *document : documents->documents())
            document->document_window()->close();
        // Closing may finish only through later events, so the event loop runs until the
        // controller's list is empty. With nothing open the condition holds at once.
        EXPECT_TRUE(QTest::qWaitFor([this] { return documents->documents().isEmpty(); }));
    }

    LinkCatcher links;
};

TEST_F(WelcomeWindowTest, CarriesTheApplicationsOwnMenus)
{
    app->applicationDidFinishLaunching();
    ASSERT_TRUE(splash() && splash()->isVisible());
    QMenuBar *bar = menuBar();
    ASSERT_TRUE(bar);
    EXPECT_TRUE(bar->isVisible());
    // The lists are compared element by element, so an extra, missing or moved menu fails as well.
    EXPECT_EQ(titlesOf(bar->actions()), (QStringList{"&File", "&Edit", "&Help"}));
    const struct
    {
        const char *menu;
        QStringList items;
    } menus[] = {
        {"&File", {"New", "Open…", "Open &Recent", "Quit Ostrel"}},
        {"&Edit", {"Preferences…"}},
        {"&Help", {"Ostrel Tutorial", "Ostrel User Guide", "Ostrel Support", "Send Feedback…", "About Ostrel"}},
    };
    for (const auto &m : menus) {
        // menuBarMenu() announces the menu as about to show before returning it, so the items
        // compared are those a user would see after opening it.
        QMenu *menu = menuBarMenu(bar, QString::fromLatin1(m.menu));
        ASSERT_TRUE(menu) << m.menu;
        EXPECT_EQ(titlesOf(menu->actions()), m.items) << m.menu;
    }

    splash()->resize(420, 260);
    keepPicture(splash(), QStringLiteral("welcome_window.png"));
    const QImage picture = splash()->grab().toImage();
    // bottom() is the last row inside the bar: for a bar at the top with height 22 it is 21, and
    // the pixel tested is in row 25, clear of the bar's edge.
    EXPECT_EQ(picture.pixelColor(3, bar->geometry().bottom() + 4), QColor(Qt::white)) << "below the menu bar";
    QMenu *file = menuBarMenu(bar, QStringLiteral("&File"));
    // popup() returns at once, so the picture has to wait until the menu is exposed.
    file->popup(splash()->mapToGlobal(QPoint(0, bar->height())));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(file));
    keepPicture(file, QStringLiteral("welcome_file_menu.png"));
    file->hide();

    // A document window's menus hold the same items, with the same keys.
    DSStatDocumentWindow *document = openDocument();
    ASSERT_TRUE(document);
    EXPECT_FALSE(splash()->isVisible()) << "the welcome window goes when a document window opens";
    for (const auto &m : menus) {
        // The welcome window is only hidden by now, not destroyed, so its bar and menus can still
        // be read.
        QMenu *welcome = menuBarMenu(bar, QString::fromLatin1(m.menu));
        QMenu *ofDocument = menuBarMenu(document, QString::fromLatin1(m.menu));
        ASSERT_TRUE(ofDocument) << m.menu;
        // The comparison goes one way: a document window's menu may hold more items, but it must
        // have these.
        for (const QString &title : m.items) {
            QAction *there = item(ofDocument, title);
            ASSERT_TRUE(there) << m.menu << " > " << title.toStdString();
            // Two items without a shortcut count as equal, since both sequences are empty.
            EXPECT_EQ(there->shortcut(), item(welcome, title)->shortcut()) << title.toStdString();
        }
    }
    QMenu *documentFile = menuBarMenu(document, QStringLiteral("&File"));
    documentFile->popup(document->document_window()->mapToGlobal(QPoint(0, 24)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(documentFile));
    keepPicture(documentFile, QStringLiteral("document_file_menu.png"));
    documentFile->hide();
}

// Every item of the welcome window's menus does what it says.
// The application's own windows name every control for a screen reader:
// the welcome window, the preferences, the column-format inspector, the
// feedback window and the tutorial.
TEST_F(WelcomeWindowTest, EveryControlOfTheApplicationsWindowsHasAnAccessibleName)
{
    app->applicationDidFinishLaunching();
    const std::pair<const char *, QWidget *> windows[] = {
        {"welcome", splash()},
        {"preferences", app->preferences_delegate()->window()},
        {"column format", app->format_delegate()->window()},
        {"feedback", app->feedback_delegate()->window()},
        {"tutorial", app->tutorial_delegate()->window()},
    };
    for (const auto &[name, window] : windows) {
        ASSERT_TRUE(window) << name;
        // The names are gathered into one message, and the check is not fatal, so one run reports
        // the unnamed controls of all five windows.
        const QStringList unnamed = unnamedControls(window);
        EXPECT_TRUE(unnamed.isEmpty()) << name << ":\n" << unnamed.join('\n').toStdString();
    }
}

TEST_F(WelcomeWindowTest, EachItemDoesWhatItSays)
{
    app->applicationDidFinishLaunching();
    ASSERT_TRUE(menuBar());
    // The condition "happened" is used twice: it must be false before the item is chosen and
    // become true afterwards. cleanUp then undoes the effect, so the next case starts from the
    // same state.
    const struct
    {
        const char *menu, *item;
        std::function<bool()> happened;
        std::function<void()> cleanUp;
    } cases[] = {
        {"&File", "New",
         [this] {
             // A new document has no file yet, hence the empty URL, and its window takes the place
             // of the welcome window.
             const QList<DSStatDocumentWindow *> open = documents->documents();
             return open.size() == 1 && open.first()->fileURL().isEmpty() && !splash()->isVisible();
         },
         [this] { closeEveryDocument(); }},
        {"&File", "Open…", [this] { return documents->openPanel() && documents->openPanel()->isVisible(); },
         [this] { documents->openPanel()->reject(); }},
        {"&Edit", "Preferences…", [this] { return app->preferences_delegate()->window()->isVisible(); },
         [this] { app->preferences_delegate()->window()->hide(); }},
        {"&Help", "Ostrel Tutorial",
         [this] {
             const QList<DSStatDocumentWindow *> open = documents->documents();
             return open.size() == 1 && app->tutorialRunsOn(open.first())
                    && app->tutorial_delegate()->tutorial_window()->isVisible();
         },
         [this] {
             app->tutorial_delegate()->tutorial_window()->hide();
             closeEveryDocument();
         }},
        {"&Help", "Ostrel User Guide",
         [this] { return links.opened == QList<QUrl>{DSAppDelegate::userManualURL}; }, [this] { links.opened.clear(); }},
        {"&Help", "Ostrel Support", [this] { return links.opened == QList<QUrl>{DSAppDelegate::supportURL}; },
         [this] { links.opened.clear(); }},
        {"&Help", "Send Feedback…", [this] { return app->feedback_delegate()->window()->isVisible(); },
         [this] { app->feedback_delegate()->window()->hide(); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.item);
        // The previous case may have hidden the welcome window, as "New" does. Its cleanup has
        // closed the documents, so the argument is false here and the call must bring the window
        // back.
        app->applicationShouldHandleReopen(!documents->documents().isEmpty());
        ASSERT_TRUE(splash()->isVisible());
        ASSERT_FALSE(c.happened());
        // The item titles need UTF-8 because of the ellipsis in "Open…"; the menu titles are plain
        // ASCII.
        choose(QString::fromLatin1(c.menu), QString::fromUtf8(c.item));
        EXPECT_TRUE(QTest::qWaitFor(c.happened, 2000));
        c.cleanUp();
    }

    // Quitting comes after the table because the cases before it still need the running
    // application. The spy must exist before the item is chosen, or the signal would be missed.
    QSignalSpy quitting(documents.get(), &DSDocumentController::didTerminate);
    choose(QStringLiteral("&File"), QStringLiteral("Quit Ostrel"));
    EXPECT_EQ(quitting.size(), 1);
}

// A launch that opens no document ends with the welcome window, whatever the
// preference says: without it there would be no window and no menu to reach
// anything from. A document window keeps it away.
TEST_F(WelcomeWindowTest, ALaunchWithoutADocumentShowsTheWelcomeWindow)
{
    // In each row the expected result is the opposite of withDocument; the preference changes
    // nothing.
    const struct
    {
        const char *what;
        bool preference, withDocument, shown;
    } cases[] = {
        {"turned on, no document", true, false, true},
        {"turned off, no document", false, false, true},
        {"turned on, a document", true, true, false},
        {"turned off, a document", false, true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Hidden first, so that a visible window can only come from this row's launch and not from
        // the one before.
        splash()->hide();
        DSUserDefaults::standardUserDefaults().setBool(c.preference, QStringLiteral("always_open_splash"));
        if (c.withDocument) {
            // The document has to be open before the launch is reported, since that call decides
            // whether the welcome window appears.
            ASSERT_TRUE(openDocument());
        }
        app->applicationDidFinishLaunching();
        EXPECT_EQ(splash()->isVisible(), c.shown);
        if (c.shown) {
            EXPECT_TRUE(menuBar() && menuBar()->isVisible());
        }
        closeEveryDocument();
    }
}

} // namespace
