#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class DSStatDocumentWindow;
class QAbstractButton;
class QAction;
class QEvent;
class QMenu;

// Names each undo step of a document after the menu command that made it,
// and keeps the Edit menu's Undo and Redo items titled with those names
// ("Undo Delete Column", "Redo Delete Column").
//
// When an item of one of the document window's menus is chosen (a click,
// the keyboard or its shortcut), the step that began since the command
// started takes the item's title without its mnemonic and ellipsis: the
// open group of a sheet the command showed, or the change it made. An item
// of a submenu is named with the submenu's title before its own ("Round to
// Integer Floor"). "Since the command started" is the undo manager's
// serial as it stood when the event loop last came round, since a menu
// tells of its item before or after the command runs, as the command was
// connected; the naming itself waits until the event loop comes round,
// once the context has taken the command's changes in. A command that turns
// the event loop while it waits (DSCommandWait) has not come round: both
// wait until it has returned.
//
// The panes' command buttons (Add Column…, Add Row, Drop Rows, Build
// Model) name their steps with their titles in the same way.
//
// The menu bar's menus are watched as they are handed over; context menus
// and command buttons of the window as they first show (through an
// application event filter).
// One per document window, a child of the document; main thread.
class DSUndoActionNamer : public QObject
{
public:
    explicit DSUndoActionNamer(DSStatDocumentWindow *document);
    ~DSUndoActionNamer() override;

    // Names the steps that the menu's items and its submenus' items make.
    void watchMenu(QMenu *menu);
    // Keeps the two items' titles ("Undo", "Undo <name>") and enabled
    // states in step with the undo manager.
    void titleEditItems(QAction *undo, QAction *redo);

    // The name a chosen item gives its step: its title, prefixed with its
    // submenu's, each without '&' mnemonics and a trailing ellipsis.
    static QString stepName(const QAction *item);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void watchButton(QAbstractButton *button);
    void itemChosen(QAction *item);
    // Names the step that the command of that name makes.
    void commandChosen(const QString &name);
    void noteStepsChanged();
    void refreshEditItems();

    QPointer<DSStatDocumentWindow> m_document;
    QPointer<QAction> m_undoItem;
    QPointer<QAction> m_redoItem;
    // The undo manager's serial when the event loop last came round.
    quint64 m_settledSerial = 0;
    bool m_settling = false;
};
