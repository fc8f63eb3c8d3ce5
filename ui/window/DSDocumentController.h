#pragma once

#include "model/DSError.h"

#include <QFileDialog>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QUrl>

class DSDocumentWindowHost;
class DSStatDocumentWindow;
class QMenu;
class QMenuBar;
class QMessageBox;
class QWidget;

// The application's documents: opens files and new documents, one window
// each, and reviews unsaved changes when the application quits. It owns
// its documents; a document goes when its window closes.
//
// Main thread only.
class DSDocumentController : public QObject
{
    Q_OBJECT

public:
    // The host (not owned) must outlive the controller; it is handed to
    // every document.
    explicit DSDocumentController(DSDocumentWindowHost *host, QObject *parent = nullptr);
    ~DSDocumentController() override;

    // Opens the file (a package, or an importable file as an untitled
    // document) in a window of its own; a package already open only brings
    // its window forward. The document, or null with the error set (and
    // presented when no error was asked for); short of the memory a window
    // takes, "There is not enough memory to open “name”: it needs about …"
    // before the file is read.
    DSStatDocumentWindow *openDocumentWithContentsOfURL(const QUrl &url, DSError *error = nullptr);
    // A new empty document with one table, in its own window; null, with
    // "There is not enough memory to make a new document." presented, when
    // memory does not suffice for it.
    DSStatDocumentWindow *openUntitledDocument();
    // Runs the open panel (window-modal to nothing; it never enters a
    // package: choosing one opens it) and opens the choice.
    void openDocument();
    // The open panel, while it runs.
    QFileDialog *openPanel() const { return m_openPanel; }

    // Gives a window without a document (the welcome window) a menu bar,
    // "application_menu_bar", with what the application offers before any
    // document is open: File (New, Open…, Open Recent, Quit), Edit
    // (Preferences…) and Help, made by the code that makes a document window's menus. The
    // window's layout takes the menu bar; once per window.
    void installApplicationMenus(QWidget *window);
    // Files dropped anywhere on a window without a document (the welcome
    // window) open, each in a window of its own.
    void acceptFileDrops(QWidget *window);

    // Asks, in turn, every edited document whether to save ("Save" / "Don't
    // Save" / "Cancel"); a Cancel or a failed save stops there and nothing
    // closes. Otherwise every document closes and didTerminate() follows.
    void terminate();

    QList<DSStatDocumentWindow *> documents() const;

    // Shows an error as a window-modal alert on the window (application-
    // modal without one, and then written to standard error too, "ostrel:
    // …"), named "error_alert".
    static void presentError(QWidget *window, const DSError &error);

protected:
    // Notes the document window activated as the front one.
    bool eventFilter(QObject *watched, QEvent *event) override;

Q_SIGNALS:
    // Every document has closed after terminate(): the application quits.
    void didTerminate();

private:
    // A warning alert, window-modal on the window (application-modal
    // without one), named name; it deletes itself when closed. The same
    // text still showing on the window is answered instead of a second.
    static QMessageBox *presentWarning(QWidget *window, const QString &text, const QString &name);
    // Shows the window of a document taken in; a document opened with
    // damage then presents its one warning ("damage_alert") on it. A step
    // that runs out of memory part way deletes the document and its window
    // (no hidden document stays behind) and rethrows.
    DSStatDocumentWindow *adopt(DSStatDocumentWindow *document);
    // adopt() without the clean-up.
    DSStatDocumentWindow *install(DSStatDocumentWindow *document);
    // Whether a new document window fits in the memory available, with the
    // figures. Qt's own allocations while a window is built are not all
    // checked (one that fails ends the process), so a step that makes a
    // window is refused before it starts where the room is not there.
    static bool roomForWindow(qint64 *needed, qint64 *available);
    // Places a new document window on the screen of the front document
    // window, cascaded from it (at the screen's top left when it is the
    // first), and no larger than that screen; it is then the front one.
    void placeBesideFrontWindow(QWidget *window);
    // Places the window of a document where it was left (DSWindowFrames),
    // moved and shrunk onto the screen it was on (the primary screen when
    // that screen is gone); false, and nothing done, when none was noted.
    bool placeWhereLeft(QWidget *window, const QUrl &document);
    // Once the window has shown: a frame that the window manager gave it
    // and that reaches out of the screen's available area (a window placed
    // before any frame was known to measure, its title bar out of reach)
    // is brought within it; on an X display without a window manager,
    // which gives it no frame to drag or resize it by, it grows from where
    // it was placed to the far corner of that area: the whole area for a
    // first window, the only size the user can have there.
    static void fitToScreenOnceShown(QWidget *window);
    // The document window last brought forward or placed, other than
    // besides, that shows: windows opened together (files handed over at
    // once) cascade one from the other before any is activated, and
    // without a window manager, which activates none.
    const QWidget *frontWindow(const QWidget *besides) const;
    void noteFrontWindow(QWidget *window);
    void installMenus(DSStatDocumentWindow *document);
    // The menus the application's own items live in, each for a document
    // window's menu bar (document set) or a window without a document
    // (null). File: New, Open…, Open Recent, with a document its imports,
    // Close, Save, Save As… and Revert to Saved, then Quit. Edit: with a
    // document Undo and Redo, Cut, Copy, Paste and Select All
    // (DSEditMenuDelegate), then Preferences… (Ctrl+,).
    void addFileMenu(QMenuBar *bar, DSStatDocumentWindow *document);
    // File ▸ Open Recent: the recent documents and imported files
    // (DSRecentDocuments), each opening its file, and Clear Menu last.
    void addOpenRecentMenu(QMenu *file);
    void addEditMenu(QMenuBar *bar, DSStatDocumentWindow *document);
    // Help: the tutorial, the user guide, support, the feedback window and
    // About Ostrel; a tutorial that cannot start says why on the window.
    void addHelpMenu(QMenuBar *bar, QWidget *window);
    void reviewChanges(QList<QPointer<DSStatDocumentWindow>> pending);

    DSDocumentWindowHost *m_host;
    QList<QPointer<DSStatDocumentWindow>> m_documents;
    QPointer<QFileDialog> m_openPanel;
    // The document windows, the front one first (frontWindow()).
    QList<QPointer<QWidget>> m_frontWindows;
};
