/*
 * Builds a working application object and document controller for each test and takes them down
 * again, with helpers that drive menus by title and a catcher for opened links. SetUp fixes the
 * locale and makes sure of the test application before the two objects are created and connected.
 * The menu helpers chain: menuBarMenu() finds a menu, item() finds an entry in it, and choose()
 * triggers that entry; the two lookups answer null for null, so only choose() has to assert.
 */
#include "aux_window_test_support.h"

#include "app/DSAppDelegate.h"
#include "app/MainMenu.h"
#include "model/DSUserDefaults.h"
#include "ui/window/DSDocumentController.h"
#include "ui/window/DSStatDocumentWindow.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QLocale>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

#include <utility>

namespace {

// TearDown removes these keys from the user defaults. A test that writes another key must add it
// here, or the value reaches later tests.
const char *const k_writtenDefaults[] = {"number_format_options", "significance_scheme", "the_bottom_line_style",
                                         "always_open_splash",    "did_finish_tutorial", "did_rate_in_app_store"};

} // namespace

void AuxWindowTest::SetUp()
{
    // Kernels the application object builds are cached in the build tree.
    if (qEnvironmentVariableIsEmpty("POCL_CACHE_DIR"))
        qputenv("POCL_CACHE_DIR", OSTREL_TEST_POCL_CACHE_DIR);
    // Set before the application object exists, so number formatting starts out with United States
    // conventions on any machine.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    ensureWindowTestApplication();
    app = std::make_unique<DSAppDelegate>();
    documents = std::make_unique<DSDocumentController>(app.get());
    MainMenu::connectDocuments(*app, *documents);
    app->configureNumberFormatters();
}

void AuxWindowTest::TearDown()
{
    // The controller was built with a pointer to the application object, so it goes first.
    documents.reset();
    app.reset();
    // Done after both objects are gone, so a default written during their destruction is removed
    // too.
    for (const char *key : k_writtenDefaults)
        DSUserDefaults::standardUserDefaults().removeObjectForKey(QString::fromLatin1(key));
    QLocale::setDefault(QLocale::system());
}

DSStatDocumentWindow *AuxWindowTest::openDocument()
{
    DSStatDocumentWindow *document = documents->openUntitledDocument();
    if (document) {
        document->document_window()->resize(1000, 640);
        document->document_window()->activateWindow();
    }
    return document;
}

QMenu *AuxWindowTest::menuBarMenu(DSStatDocumentWindow *document, const QString &title)
{
    return menuBarMenu(document->document_window()->menuBar(), title);
}

QMenu *AuxWindowTest::menuBarMenu(QMenuBar *bar, const QString &title)
{
    if (!bar)
        return nullptr;
    for (QAction *action : bar->actions())
        if (action->menu() && action->text() == title) {
            // The menu is not really shown here, so the signal is sent by hand to let its handlers
            // update the items before they are read.
            Q_EMIT action->menu()->aboutToShow();
            return action->menu();
        }
    return nullptr;
}

QAction *AuxWindowTest::item(QMenu *menu, const QString &title)
{
    if (!menu)
        return nullptr;
    for (QAction *action : menu->actions())
        if (action->text() == title)
            return action;
    return nullptr;
}

void AuxWindowTest::choose(DSStatDocumentWindow *document, const QString &menu, const QString &title)
{
    QAction *action = item(menuBarMenu(document, menu), title);
    ASSERT_TRUE(action) << menu.toStdString() << " > " << title.toStdString();
    ASSERT_TRUE(action->isEnabled()) << title.toStdString();
    action->trigger();
}

void LinkCatcher::catchLinks(std::initializer_list<const char *> schemes)
{
    for (const char *scheme : schemes) {
        m_schemes << QString::fromLatin1(scheme);
        // The handler is found by the slot's name, so renaming open() without changing this string
        // would break the delivery of links.
        QDesktopServices::setUrlHandler(m_schemes.last(), this, "open");
    }
}

void LinkCatcher::release()
{
    // The list is emptied as it is taken, so a second call, such as the destructor's after an
    // explicit release, has nothing left to unset.
    for (const QString &scheme : std::exchange(m_schemes, {}))
        QDesktopServices::unsetUrlHandler(scheme);
}
