#include "ui/menus/DSColumnMenuDelegate.h"
#include "ui/menus/DSModelMenuDelegate.h"
#include "ui/menus/DSTableMenuDelegate.h"
#include "ui/menus/DSViewMenuDelegate.h"
#include "ui/window/DSDocumentController.h"
#include "ui/window/DSOnScreenKeeper.h"
#include "ui/window/DSUndoActionNamer.h"
#include "ui/window/DSWindowFrames.h"

#include "import/DSDataImporterMultiple.h"
#include "model/DSStatDocument.h"
#include "model/util/ds_memory.h"
#include "ui/document/DSDocumentWindowHost.h"
#include "ui/document/DSOnWindowEvent.h"
#include "ui/menus/DSEditMenuDelegate.h"
#include "ui/sheets/DSFileMenuDelegate.h"
#include "ui/window/DSFileDropTarget.h"
#include "ui/window/DSRecentDocuments.h"
#include "ui/window/DSStatDocumentNib.h"
#include "ui/window/DSStatDocumentWindow.h"
#include "ui/windows/DSAboutPanel.h"

#include <QAction>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLayout>
#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QSet>
#include <QTimer>

#include <cstdio>
#include <new>

namespace {

QString canonical(const QUrl &url)
{
    const QFileInfo info(url.toLocalFile());
    return info.canonicalFilePath().isEmpty() ? info.absoluteFilePath() : info.canonicalFilePath();
}

bool isPackage(const QString &path)
{
    return QFileInfo(path).isDir()
           && (path.endsWith(QStringLiteral(".") + DSStatDocument::packageExtension)
               || path.endsWith(QStringLiteral(".") + DSStatDocument::readOnlyPackageExtension));
}

// The open panel: a package is a folder, and choosing it, by name or by
// entering it, opens it instead of showing what is inside.
class PackageOpenPanel : public QFileDialog
{
public:
    PackageOpenPanel() : QFileDialog(nullptr, QStringLiteral("Open"))
    {
        connect(this, &QFileDialog::directoryEntered, this, [this](const QString &directory) {
            if (isPackage(directory))
                choosePackage(directory);
        });
    }

    QString package() const { return m_package; }

    void accept() override
    {
        const QStringList chosen = selectedFiles();
        if (chosen.size() == 1 && isPackage(chosen.first()))
            return choosePackage(chosen.first());
        QFileDialog::accept();
    }

private:
    void choosePackage(const QString &path)
    {
        m_package = path;
        QDialog::done(QDialog::Accepted);
    }

    QString m_package;
};

} // namespace

DSDocumentController::DSDocumentController(DSDocumentWindowHost *host, QObject *parent)
    : QObject(parent), m_host(host)
{
    DSStatDocumentNib::registerNib();
}

bool DSDocumentController::eventFilter(QObject *watched, QEvent *event)
{
    // A document window the user brings forward is the one the next window
    // cascades from.
    if (event->type() == QEvent::WindowActivate && watched->isWidgetType())
        noteFrontWindow(static_cast<QWidget *>(watched));
    return QObject::eventFilter(watched, event);
}

DSDocumentController::~DSDocumentController()
{
    for (const QPointer<DSStatDocumentWindow> &document : std::exchange(m_documents, {}))
        delete document.data();
}

QList<DSStatDocumentWindow *> DSDocumentController::documents() const
{
    QList<DSStatDocumentWindow *> open;
    for (const QPointer<DSStatDocumentWindow> &document : m_documents)
        if (document)
            open.append(document.data());
    return open;
}

DSStatDocumentWindow *DSDocumentController::openDocumentWithContentsOfURL(const QUrl &url, DSError *error)
{
    for (DSStatDocumentWindow *document : documents())
        if (!document->fileURL().isEmpty() && canonical(document->fileURL()) == canonical(url)) {
            document->document_window()->raise();
            document->document_window()->activateWindow();
            return document;
        }
    DSError failure;
    qint64 needed = 0, available = 0;
    if (!roomForWindow(&needed, &available)) {
        failure = ds_make_error(
            1, ds_not_enough_memory(QStringLiteral("open “%1”").arg(QFileInfo(url.toLocalFile()).fileName()), needed,
                                    available));
        if (error)
            *error = failure;
        else
            presentError(nullptr, failure);
        return nullptr;
    }
    auto document = std::make_unique<DSStatDocumentWindow>(m_host);
    const QString type = DSStatDocument::typeForURL(url);
    if (!document->readFromURL(url, type, &failure)) {
        if (failure.localizedDescription.isEmpty())
            failure = ds_make_error(1, QStringLiteral("The document “%1” could not be opened.")
                                           .arg(QFileInfo(url.toLocalFile()).fileName()));
        if (error)
            *error = failure;
        else
            presentError(nullptr, failure);
        return nullptr;
    }
    return adopt(document.release());
}

bool DSDocumentController::roomForWindow(qint64 *needed, qint64 *available)
{
    // A new window's widgets take some 7 MB of address space, its first
    // paint a backing store of its size.
    *needed = qint64(32) << 20;
    return ds_memory_suffices(*needed, available);
}

DSStatDocumentWindow *DSDocumentController::openUntitledDocument()
{
    qint64 needed = 0, available = 0;
    if (!roomForWindow(&needed, &available)) {
        presentError(nullptr, DSStatDocument::newDocumentMemoryError(needed, available));
        return nullptr;
    }
    DSError failure;
    try {
        auto document = std::make_unique<DSStatDocumentWindow>(m_host);
        if (document->initWithType(DSStatDocument::nativeType, &failure))
            return adopt(document.release());
    } catch (const std::bad_alloc &) {
        failure = DSStatDocument::newDocumentMemoryError();
    }
    presentError(nullptr, failure);
    return nullptr;
}

DSStatDocumentWindow *DSDocumentController::adopt(DSStatDocumentWindow *document)
{
    try {
        return install(document);
    } catch (...) {
        m_documents.removeAll(document);
        delete document;
        throw;
    }
}

DSStatDocumentWindow *DSDocumentController::install(DSStatDocumentWindow *document)
{
    document->setParent(this);
    // Untitled documents are numbered as the desktop numbers them, the
    // lowest number no open untitled document has, so two windows (and
    // the questions asked when they close) never share a name.
    if (document->fileURL().isEmpty()) {
        QSet<int> taken;
        for (const QPointer<DSStatDocumentWindow> &open : m_documents)
            if (open && open->fileURL().isEmpty())
                taken.insert(open->untitledNumber());
        int number = 1;
        while (taken.contains(number))
            ++number;
        document->setUntitledNumber(number);
    }
    connect(document, &DSStatDocument::errorPresented, document,
            [document](const DSError &error) { presentError(document->document_window(), error); });
    connect(document, &DSStatDocument::noticePresented, document, [document](const QString &text) {
        presentWarning(document->document_window(), text, QStringLiteral("import_notice_alert"));
    });
    if (!document->makeWindowControllers()) {
        delete document;
        return nullptr;
    }
    m_documents.append(document);
    connect(document, &DSStatDocumentWindow::closed, this, [this, document] {
        m_documents.removeAll(document);
        document->deleteLater();
        m_host->hideFormattingOptions(nullptr);
        // The estimation-command window may have shown this document: it
        // reads the front one again, or says there is none.
        m_host->refreshEstimationCommandForDocument(nullptr);
    });
    // The inspector follows what a refresh of the document shows.
    connect(document, &DSStatDocumentWindow::refreshed, this,
            [this, document] { m_host->refreshFormattingOptionsForDocument(document); });
    // Open Recent lists the documents opened or saved here; imported files
    // enter it as their imports land.
    const auto noteDocument = [document, noted = std::make_shared<QUrl>()] {
        if (!document->fileURL().isEmpty() && document->fileURL() != *noted) {
            *noted = document->fileURL();
            DSRecentDocuments::shared().noteURL(*noted);
        }
    };
    noteDocument();
    connect(document, &DSStatDocument::documentEditedChanged, this, noteDocument);
    // Files dropped anywhere on the window: documents open in windows of
    // their own, the others are imported into this document.
    DSFileDropTarget::install(document->document_window(), [this, document](const QList<QUrl> &files) {
        QList<QUrl> imports;
        for (const QUrl &file : files) {
            if (DSFileDropTarget::isDocumentPackage(file))
                openDocumentWithContentsOfURL(file);
            else
                imports << file;
        }
        if (!imports.isEmpty())
            document->beginImport(std::make_shared<DSDataImporterMultiple>(imports), 0);
    });
    installMenus(document);
    // Every window of the application stays on the screen from the first
    // document window on.
    DSOnScreenKeeper::install();
    if (!placeWhereLeft(document->document_window(), document->fileURL()))
        placeBesideFrontWindow(document->document_window());
    fitToScreenOnceShown(document->document_window());
    document->document_window()->installEventFilter(this);
    document->document_window()->show();
    if (!document->damageReport().isEmpty())
        presentWarning(document->document_window(), document->damageReport(), QStringLiteral("damage_alert"));
    return document;
}

void DSDocumentController::placeBesideFrontWindow(QWidget *window)
{
    const QWidget *front = frontWindow(window);
    QScreen *screen = front ? front->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // The new window will have the frame the front one has.
    const QRect frontFrame = front ? front->frameGeometry() : QRect();
    const QPoint inset = front ? front->geometry().topLeft() - frontFrame.topLeft() : QPoint();
    const QSize frameExtra = front ? frontFrame.size() - front->geometry().size() : QSize(0, 0);
    const QRect available = screen->availableGeometry();
    QSize size = window->size().boundedTo(available.size() - frameExtra).expandedTo(window->minimumSize());
    QPoint origin = front ? DSOnScreenKeeper::cascadedOrigin(frontFrame, size + frameExtra, available)
                          : available.topLeft();
    // A front window that fills the screen (a small screen, a scale of 2)
    // would have the new one start again exactly on top of it: it steps
    // down and right all the same, a step smaller, while it keeps its least
    // size.
    if (front && origin == frontFrame.topLeft()) {
        const QPoint step = DSOnScreenKeeper::cascadedOrigin(frontFrame, QSize(1, 1), available);
        const QSize room = QSize(available.right() - step.x() + 1, available.bottom() - step.y() + 1) - frameExtra;
        if (step != frontFrame.topLeft() && room.width() >= window->minimumSize().width()
            && room.height() >= window->minimumSize().height()) {
            size = size.boundedTo(room);
            origin = step;
        }
    }
    window->setGeometry(QRect(origin + inset, size));
    noteFrontWindow(window);
}

bool DSDocumentController::placeWhereLeft(QWidget *window, const QUrl &document)
{
    const std::optional<QRect> left = DSWindowFrames::frameForURL(document);
    if (!left)
        return false;
    QScreen *screen = QGuiApplication::screenAt(left->center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return false;
    // The frame the window manager will add is the front window's, if one
    // shows; none before any has.
    const QWidget *front = frontWindow(window);
    const QMargins frame = front ? DSOnScreenKeeper::frameMarginsOf(front) : QMargins();
    const QRect fitted = DSOnScreenKeeper::fittedFrame(left->marginsAdded(frame), screen->availableGeometry(),
                                                       window->minimumSize().grownBy(frame));
    window->setGeometry(fitted.marginsRemoved(frame));
    noteFrontWindow(window);
    return true;
}

void DSDocumentController::fitToScreenOnceShown(QWidget *window)
{
    // A window manager has framed the window by its first paint (it frames
    // a window before it maps it).
    new DSOnWindowEvent(window, QEvent::Paint, [window = QPointer<QWidget>(window)] {
        QTimer::singleShot(0, window, [window] {
            if (!window)
                return;
            const QScreen *screen = window->screen();
            if (!screen)
                return;
            if (window->frameGeometry() != window->geometry()) {
                DSOnScreenKeeper::keepOnScreen(window);
                return;
            }
            // No frame on X: from where it was placed (a window cascaded
            // from another leaves that one's edge in sight) to the area's
            // far corner.
            if (QGuiApplication::platformName() == QLatin1String("xcb"))
                window->setGeometry(QRect(window->geometry().topLeft(), screen->availableGeometry().bottomRight()));
        });
    });
}

const QWidget *DSDocumentController::frontWindow(const QWidget *besides) const
{
    for (const QPointer<QWidget> &window : m_frontWindows)
        if (window && window != besides && window->isVisible())
            return window;
    return nullptr;
}

void DSDocumentController::noteFrontWindow(QWidget *window)
{
    m_frontWindows.removeIf([window](const QPointer<QWidget> &each) { return !each || each == window; });
    m_frontWindows.prepend(window);
}

void DSDocumentController::installMenus(DSStatDocumentWindow *document)
{
    QMainWindow *window = document->document_window();
    QMenuBar *bar = window->menuBar();
    addFileMenu(bar, document);
    addEditMenu(bar, document);
    bar->addMenu((new DSViewMenuDelegate(document, window))->makeViewMenu(window));
    bar->addMenu((new DSTableMenuDelegate(document, window))->makeTableMenu(window));
    bar->addMenu((new DSColumnMenuDelegate(document, window))->makeColumnMenu(window));
    bar->addMenu((new DSModelMenuDelegate(document, window))->makeModelMenu(window));
    addHelpMenu(bar, window);
    // Each undo step is named after the menu item that made it ("Paste"
    // too; Undo and Redo themselves make none).
    auto *namer = new DSUndoActionNamer(document);
    for (QAction *item : bar->actions())
        namer->watchMenu(item->menu());
    namer->titleEditItems(bar->findChild<QAction *>(QStringLiteral("undo_item")),
                          bar->findChild<QAction *>(QStringLiteral("redo_item")));
}

void DSDocumentController::installApplicationMenus(QWidget *window)
{
    if (!window || !window->layout() || window->findChild<QMenuBar *>(QStringLiteral("application_menu_bar")))
        return;
    auto *bar = new QMenuBar(window);
    bar->setObjectName(QStringLiteral("application_menu_bar"));
    window->layout()->setMenuBar(bar);
    addFileMenu(bar, nullptr);
    addEditMenu(bar, nullptr);
    addHelpMenu(bar, window);
}

void DSDocumentController::acceptFileDrops(QWidget *window)
{
    DSFileDropTarget::install(window, [this](const QList<QUrl> &files) {
        for (const QUrl &file : files)
            openDocumentWithContentsOfURL(file);
    });
}

void DSDocumentController::addFileMenu(QMenuBar *bar, DSStatDocumentWindow *document)
{
    QMenu *file = bar->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("file_menu"));
    file->addAction(QStringLiteral("New"), QKeySequence::New, this, [this] { openUntitledDocument(); });
    file->addAction(QStringLiteral("Open…"), QKeySequence::Open, this, [this] { openDocument(); });
    addOpenRecentMenu(file);
    if (document) {
        auto *imports = new DSFileMenuDelegate(document);
        imports->setObjectName(QStringLiteral("file_menu_delegate"));
        imports->setDocument(document);
        imports->addImportItems(file);
        file->addSeparator();
        file->addAction(QStringLiteral("Close"), QKeySequence::Close, document->document_window(), &QWidget::close);
        file->addAction(QStringLiteral("Save"), QKeySequence::Save, document, &DSStatDocumentWindow::saveDocument);
        file->addAction(QStringLiteral("Save As…"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S), document,
                        &DSStatDocumentWindow::saveDocumentAs);
        QAction *revert =
            file->addAction(QStringLiteral("Revert to Saved"), document, &DSStatDocumentWindow::askToRevertToSaved);
        // Only a saved document with changes has anything to revert to.
        connect(file, &QMenu::aboutToShow, revert, [document, revert] {
            revert->setEnabled(!document->fileURL().isEmpty() && document->isDocumentEdited());
        });
    }
    file->addSeparator();
    QAction *quit = file->addAction(QStringLiteral("Quit Ostrel"), this, &DSDocumentController::terminate);
    // Desktops quit with Ctrl+Q, also where the platform names no quit key
    // (its generic key bindings have none).
    QList<QKeySequence> quitKeys = QKeySequence::keyBindings(QKeySequence::Quit);
    if (quitKeys.isEmpty())
        quitKeys << QKeySequence(Qt::CTRL | Qt::Key_Q);
    quit->setShortcuts(quitKeys);
}

void DSDocumentController::addEditMenu(QMenuBar *bar, DSStatDocumentWindow *document)
{
    QMenu *edit = bar->addMenu(QStringLiteral("&Edit"));
    edit->setObjectName(QStringLiteral("edit_menu"));
    if (document) {
        // Titled with the step they take back ("Undo Delete Column") by the
        // document's undo-step namer.
        edit->addAction(QStringLiteral("Undo"), QKeySequence::Undo, document, &DSStatDocumentWindow::undo)
            ->setObjectName(QStringLiteral("undo_item"));
        edit->addAction(QStringLiteral("Redo"), QKeySequence::Redo, document, &DSStatDocumentWindow::redo)
            ->setObjectName(QStringLiteral("redo_item"));
        edit->addSeparator();
        (new DSEditMenuDelegate(document->document_window(), edit))->addClipboardItems(edit);
        edit->addSeparator();
    }
    QAction *preferences =
        edit->addAction(QStringLiteral("Preferences…"), this, [this] { m_host->showPreferences(nullptr); });
    preferences->setObjectName(QStringLiteral("preferences_item"));
    // Ctrl+, as most desktops' programs have it, and the desktop's own
    // binding where it has one.
    QList<QKeySequence> keys{QKeySequence(Qt::CTRL | Qt::Key_Comma)};
    for (const QKeySequence &key : QKeySequence::keyBindings(QKeySequence::Preferences))
        if (!keys.contains(key))
            keys << key;
    preferences->setShortcuts(keys);
    preferences->setMenuRole(QAction::PreferencesRole);
}

void DSDocumentController::addHelpMenu(QMenuBar *bar, QWidget *window)
{
    QMenu *help = bar->addMenu(QStringLiteral("&Help"));
    help->setObjectName(QStringLiteral("help_menu"));
    QPointer<QWidget> alertWindow(window);
    help->addAction(QStringLiteral("Ostrel Tutorial"), this, [this, alertWindow] {
        DSError error;
        if (!m_host->beginTutorial(nullptr, &error))
            presentError(alertWindow, error);
    });
    // A page that nothing opened is said so: the item never seems to do nothing.
    const auto opened = [alertWindow](bool done, const QString &page) {
        if (!done)
            presentError(alertWindow, ds_make_error(1, QStringLiteral("%1 could not be opened: no application on this "
                                                                      "computer opens web pages.")
                                                           .arg(page)));
    };
    help->addAction(QStringLiteral("Ostrel User Guide"), this, [this, opened] {
        opened(m_host->openUserManualPDF(nullptr), QStringLiteral("The user guide"));
    });
    help->addAction(QStringLiteral("Ostrel Support"), this, [this, opened] {
        opened(m_host->openSupportURL(nullptr), QStringLiteral("The support page"));
    });
    help->addSeparator();
    help->addAction(QStringLiteral("Send Feedback…"), this, [this] { m_host->openFeedbackURL(nullptr); });
    help->addSeparator();
    QAction *about = help->addAction(QStringLiteral("About Ostrel"), this,
                                     [alertWindow] { DSAboutPanel::show(alertWindow); });
    about->setObjectName(QStringLiteral("about_item"));
    about->setMenuRole(QAction::AboutRole);
}

void DSDocumentController::addOpenRecentMenu(QMenu *file)
{
    QMenu *recent = file->addMenu(QStringLiteral("Open &Recent"));
    recent->setObjectName(QStringLiteral("open_recent_menu"));
    // The list is the application's, and the menu may outlive this
    // controller (a window closing after it); its items then open nothing.
    const auto fill = [controller = QPointer<DSDocumentController>(this), recent] {
        recent->clear();
        const QList<QUrl> urls = controller ? DSRecentDocuments::shared().urls() : QList<QUrl>();
        for (const QUrl &url : urls) {
            QAction *item = recent->addAction(QFileInfo(url.toLocalFile()).fileName());
            item->setToolTip(url.toLocalFile());
            item->setStatusTip(url.toLocalFile());
            connect(item, &QAction::triggered, controller,
                    [controller, url] { controller->openDocumentWithContentsOfURL(url); });
        }
        recent->addSeparator();
        QAction *clear = recent->addAction(QStringLiteral("Clear Menu"), &DSRecentDocuments::shared(),
                                           &DSRecentDocuments::clear);
        clear->setObjectName(QStringLiteral("clear_recent_item"));
        clear->setEnabled(!urls.isEmpty());
    };
    fill();
    connect(&DSRecentDocuments::shared(), &DSRecentDocuments::changed, recent, fill);
    // A file moved or deleted since leaves the list when the menu opens.
    connect(recent, &QMenu::aboutToShow, recent, fill);
}

void DSDocumentController::openDocument()
{
    if (m_openPanel) {
        m_openPanel->raise();
        return;
    }
    auto *panel = new PackageOpenPanel;
    m_openPanel = panel;
    panel->setObjectName(QStringLiteral("open_panel"));
    panel->setOption(QFileDialog::DontUseNativeDialog);
    panel->setFileMode(QFileDialog::ExistingFile);
    panel->setNameFilters(DSFileMenuDelegate::nameFiltersForTypes(
        QStringList{DSStatDocument::packageExtension, DSStatDocument::readOnlyPackageExtension}
        + DSFileMenuDelegate::allSupportedFileExtensions()));
    panel->setAttribute(Qt::WA_DeleteOnClose);
    connect(panel, &QFileDialog::finished, this, [this, panel](int result) {
        if (result != QDialog::Accepted)
            return;
        const QString package = panel->package();
        const QList<QUrl> chosen = panel->selectedUrls();
        if (!package.isEmpty())
            openDocumentWithContentsOfURL(QUrl::fromLocalFile(package));
        else if (!chosen.isEmpty())
            openDocumentWithContentsOfURL(chosen.first());
    });
    panel->open();
}

void DSDocumentController::terminate()
{
    reviewChanges(m_documents);
}

void DSDocumentController::reviewChanges(QList<QPointer<DSStatDocumentWindow>> pending)
{
    while (!pending.isEmpty() && (!pending.first() || !pending.first()->isDocumentEdited()))
        pending.removeFirst();
    if (pending.isEmpty()) {
        for (DSStatDocumentWindow *document : documents())
            document->close();
        Q_EMIT didTerminate();
        return;
    }
    DSStatDocumentWindow *document = pending.takeFirst();
    document->canCloseDocument([this, pending](bool ok) {
        if (ok)
            reviewChanges(pending);
    });
}

void DSDocumentController::presentError(QWidget *window, const DSError &error)
{
    // Without a window to show it on (a file given at launch that could not
    // open), the message may show nowhere a user looks: it goes to the
    // terminal the application was started from as well.
    if (!window)
        std::fprintf(stderr, "ostrel: %s\n", qPrintable(error.localizedDescription));
    presentWarning(window, error.localizedDescription, QStringLiteral("error_alert"));
}

QMessageBox *DSDocumentController::presentWarning(QWidget *window, const QString &text, const QString &name)
{
    // The same message still showing is not shown twice (a step that keeps
    // failing, such as a paint short of memory, would stack them).
    if (window)
        for (QMessageBox *shown : window->findChildren<QMessageBox *>(name, Qt::FindDirectChildrenOnly))
            if (shown->isVisible() && shown->text() == text)
                return shown;
    auto *alert = new QMessageBox(QMessageBox::Warning, QString(), text, QMessageBox::Ok, window);
    alert->setObjectName(name);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    alert->open();
    return alert;
}
