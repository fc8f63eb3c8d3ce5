#pragma once

#include "ui/document/DSDocumentContextPointer.h"

#include <QObject>

#include <functional>
#include <utility>

class DSDocumentContext;
class QAction;
class QMenu;
class QWidget;

// The base of a document window's menu controllers: it builds its menu
// from titled commands and validates every item each time the menu opens.
// Items are recognised by their titles, compared by titleKey().
//
// Main thread only. The document is not owned; without one (the window has
// gone) every item is disabled and every command does nothing.
class DSStatDocumentMenuDelegate : public QObject
{
    Q_OBJECT

public:
    explicit DSStatDocumentMenuDelegate(DSDocumentContext *document, QObject *parent = nullptr);

    DSDocumentContext *document() const;

    // A new menu of the controller's commands, validated as it opens; the
    // caller owns it.
    QMenu *makeMenu(QWidget *parent);
    // A new menu with the source menu's title, name and items in its order
    // (separators kept), each running this controller's command of the
    // same title; a source item it has no command for is left out rather
    // than shown doing nothing. Validated as it opens; the caller owns it.
    QMenu *copyMenu(const QMenu *source, QWidget *parent);
    // Enables each item of the menu that is not a separator by
    // validateItem(); a menu that builds or checks its items as it opens
    // overrides it.
    virtual void menuNeedsUpdate(QMenu *menu);
    virtual bool validateItem(const QAction *item) const = 0;

    // Removes every item of the menu, deleting the submenus it made.
    static void clearMenu(QMenu *menu);

    // The title as items are compared: lower case, without the '&' of a
    // mnemonic, with an ellipsis character read as "...".
    static QString titleKey(const QString &title);
    // The item's title compared with that key (lower case, "...").
    static bool hasTitle(const QAction *item, const char *key);

    // The check state of an item: the platform menus have no mixed check,
    // so a mixed item carries the state as a property and a dash as its
    // mark.
    enum ItemState { Off = 0, On = 1, Mixed = -1 };
    static void setItemState(QAction *item, ItemState state);
    // The state last given to the item (Off for one never given one).
    static ItemState stateOfItem(const QAction *item);
    // On when all of count are, Off when none is, else Mixed.
    static ItemState stateOfCount(qsizetype matching, qsizetype count);

protected:
    // The menu's title, object name and commands (a title, then the action).
    struct MenuLayout
    {
        QString title, name;
        QList<std::pair<QString, std::function<void()>>> items;
    };
    virtual MenuLayout menuLayout() = 0;

private:
    // An empty menu of that title and object name, validated as it opens.
    QMenu *newMenu(const QString &title, const QString &name, QWidget *parent);

    DSDocumentContextPointer m_document;
};
