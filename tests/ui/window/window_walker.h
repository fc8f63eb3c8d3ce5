#pragma once
// The window walker: drives, as a user's mouse and keyboard would, every
// control a document window offers in each of its panes: every enabled
// button, check box, radio button, combo-box entry, slider and text field
// (a value typed and left with Tab, then emptied) of the window,
// of the popovers and sheets they open, and every enabled item of the
// window's menus. Sheets are walked and then cancelled (their accepting
// buttons are only checked, never pressed), panels and alerts are answered
// with their cancelling button, and after each step the document is undone
// back to where the pane's walk began and the pane shown again, so each
// control meets the pane as the walk found it.
//
// The walk notes what it drove (by pane), every enabled control or menu
// item that nothing receives (a dead control), and every control deleted
// while its own event was being delivered; a hook sees each window the
// walk opens while it shows. Qt's messages are recorded meanwhile
// (QtMessageRecorder).
#include "window_test_support.h"

#include "tests/varrow/vrw_test_support.h"
#include "ui/window/DSDocumentController.h"

#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

class DSColumn;
class DSStatDocumentWindow;
class DSTable;
class QAction;
class QMenu;
class QWidget;

// What walks found.
struct WindowWalkReport
{
    // The controls driven, by "document/pane", each once in the order driven.
    std::map<QString, QStringList> driven;
    // Enabled controls and menu items that nothing receives.
    QStringList dead;
    // Controls deleted while their own event (a click, a key) was being
    // delivered to them.
    QStringList deletedUnderItsEvent;
    // The texts of the alerts the walk answered (an error a window presents
    // is also logged as a warning: these are the expected warnings).
    QStringList alerts;
};

class WindowWalker
{
public:
    // Called for each window the walk opens while it shows: the document
    // window as each pane's walk starts, a popover, sheet, menu, alert or
    // panel; where is "document/pane: control" of the step that opened it.
    using OpenedHook = std::function<void(QWidget *opened, const QString &where)>;

    // The panes, as the toolbar names them.
    enum class Pane { Records, Summary, Pivot, Modeler, Predictor };
    static QString paneName(Pane pane);

    // The document (shown, with its menu bar) outlives the walker.
    explicit WindowWalker(DSStatDocumentWindow *document, WindowWalkReport *report);
    ~WindowWalker();

    void setOpenedHook(OpenedHook hook) { m_hook = std::move(hook); }

    // Walks each pane the active table offers (the model side only with a
    // model), the window's controls first, then its menus, and the summary
    // pane once more with each column selected; documentName prefixes the
    // report's keys.
    void walkEveryPane(const QString &documentName);
    // Walks one pane; false (a test failure) when the toolbar cannot show it.
    bool walkPane(const QString &documentName, Pane pane);

private:
    struct Step;
    // Shows the pane through its toolbar item; whether it is shown.
    bool showPane(Pane pane);
    bool paneShown(Pane pane) const;
    // Drives every control of root (the window, a popover, a sheet) once,
    // by the first control not yet driven each time; restore runs after
    // each step.
    void walkControls(QWidget *root, const QString &where, bool inSheet, int depth,
                      const std::function<void()> &restore);
    // Every menu of the menu bar, or only the one of that title.
    void walkMenus(const QString &only, const std::function<void()> &restore);
    // The summary pane with each column selected in turn (a click on its
    // row): the pane's controls, and the Column menu for the first column
    // of each kind.
    void walkEachColumn();
    static QString kindOf(const DSColumn *column);
    // Every item of the menu and its submenus, each reached by opening the
    // menus on its path as a user does; restore runs after each item.
    void walkMenu(const std::function<QMenu *()> &openTop, const QString &where,
                  const std::function<void()> &restore);
    // The first control of root not done yet (a combo box's entries one by
    // one); a sheet's accepting buttons are checked for a receiver and
    // marked done instead.
    bool nextStep(QWidget *root, bool inSheet, QSet<QString> &done, Step *step);
    void drive(const Step &step, const QString &where, int depth, bool inSheet);
    // Runs the action with a watch for windows that block it (panels,
    // modal alerts, menus shown with exec()), which are answered as they
    // show; then answers the windows it left open.
    void withOpenedWindows(const std::function<void()> &action, const QString &where, int depth);
    void answer(QWidget *opened, const QString &where, int depth);
    // The document back where its pane's walk began.
    void restorePane(Pane pane);
    void noteDriven(const QString &what);
    QString describe(const QWidget *widget) const;

    DSStatDocumentWindow *m_document;
    WindowWalkReport *m_report;
    OpenedHook m_hook;
    QString m_key;        // "document/pane" of the walk under way
    DSTable *m_table = nullptr;  // the active table as the pane's walk began
    quint64 m_startMark = 0;
    QSet<QWidget *> m_answered;
    bool m_delivering = false;  // while a step's mouse or key events are sent
};

// While it lives, the warnings, criticals and fatals Qt reports (Qt's own
// and qWarning() alike), each as "type: text"; the previous handler still
// prints them.
class QtMessageRecorder
{
public:
    QtMessageRecorder();
    ~QtMessageRecorder();
    QStringList messages() const;
    // The messages that are no alert's text, nor the offscreen platform's
    // notes of what it cannot do.
    QStringList unexpected(const QStringList &alerts) const;
};

// The application's side of the walked windows: the result formatters and
// a fitting context.
class WalkHost : public ResultFormattersHost
{
public:
    VRWContext_s *varrow_context() const override { return context; }
    VRWContext_s *context = nullptr;
};

// The three documents the walks open, made once per process and saved as
// packages in a scratch folder: "measures" (numeric and categorical
// columns, text and dates), "survival" (survival times censored by a
// numeric status column, a group, visit dates) and "model" (a fitted linear model
// and a pivot grouped by a category). Each is opened as File ▸ Open opens
// it, by a controller that gives its window the menu bar, on a host with a
// fitting context; every table is small, so a walk under AddressSanitizer
// stays short.
class WalkedDocumentsTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    static QStringList documentNames();
    // Opens the named document, its window shown at a desktop's size; null
    // (a test failure) when it cannot be.
    DSStatDocumentWindow *openDocument(const QString &name);
    // Opens each document in turn, walks every pane it offers and closes
    // it; the hook sees every window the walks open.
    void walkDocuments(WindowWalkReport *report, const WindowWalker::OpenedHook &hook = {});

    WalkHost host;
    std::unique_ptr<VRWContext_s, VRWContextFree> vrw;
    std::unique_ptr<DSDocumentController> controller;

private:
    // The packages, made at the first use.
    static QString packagePath(const QString &name);
    void makePackages();
};
