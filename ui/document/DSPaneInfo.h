#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class DSStatDocumentViewDelegate;
class DSTable;
class DSTutorialDelegate;

// What the document window knows of a pane it makes: its id, titles,
// placeholder, where the table's view flags keep its choice, what it needs
// of the document, and how to make it. Each pane describes itself beside its
// class and is registered once, in order, by ds_register_panes()
// (ui/panes/); the pane switcher, the window's interface file and the View
// menu read the registry, so none of them names a pane.
//
// The registry is filled before the first window is built and read on the
// main thread only. Every field has a default, so a pane's description
// names only what it sets.
struct DSPaneInfo
{
    // The side of the window the pane shows on: the data side (the table's
    // view-flag byte 1) or the model side (byte 2).
    enum class Side { Data = 1, Model = 2 };
    // What the pane needs of the document before it can be chosen.
    enum class Needs { ActiveTable, Models };

    // The pane's id for DSDocumentContext::showPane() and pane(); also the
    // base identifier of its toolbar items ("summary" names "summary1", ...).
    QString id{};
    // Its View menu item, and its toolbar item's label.
    QString title{}, toolbarLabel{};
    // The placeholder view the pane's view replaces, under the same name.
    QString view{};
    Side side = Side::Data;
    // The pane's bit in its side's byte of the table's view flags.
    quint64 flag = 0;
    Needs needs = Needs::ActiveTable;
    // The id of the pane whose view holds this pane's placeholder; empty
    // when the window holds it (the stat pane, or the model pane for the
    // model side).
    QString host{};
    // For a host: the parts of its own view shown only while it is chosen;
    // its view stays up while a pane it holds is chosen.
    QStringList ownParts{};
    // Whether the pane's item is on the window's second toolbar (the one
    // of a table without models).
    bool onToolbarWithoutModels = true;
    // Whether menus and sheets act on the pane's selectedColumns() (the
    // pivot's selection is its inputs: only its context menus act on it).
    bool offersSelectedColumns = true;

    std::function<std::unique_ptr<DSStatDocumentViewDelegate>()> make{};
    // Registers the pane's interface files; may be null.
    std::function<void()> registerNibs{};
    // What else choosing the pane sets, once its flags are set; may be null.
    std::function<void(DSTable *)> didChoose{};
    // Moves the tutorial running on the document before the pane shows;
    // may be null.
    std::function<void(DSTutorialDelegate *)> tutorialWillShow{};

    // Whether the table shows this pane (its side and its flag).
    bool isChosenBy(const DSTable *table) const;
    // The table shows this pane: its side and flag, then didChoose.
    void choose(DSTable *table) const;
    // Whether the pane can be chosen for the table (null: none).
    bool isAvailableFor(const DSTable *table) const;

    // Adds the pane after those registered (its interface files too); a
    // second registration of an id replaces the first in its place.
    static void registerPane(DSPaneInfo info);
    // Forgets the pane of that id (a test's own pane).
    static void unregisterPane(const QString &id);
    // The registered panes in registration order, the order they are made
    // in and listed by the toolbars and the View menu.
    static const std::vector<DSPaneInfo> &registered();
    // The registered panes of the side, in registration order. The toolbars
    // and the View menu list the data side's panes before the model side's.
    static std::vector<const DSPaneInfo *> ofSide(Side side);
    // The registered pane of that id, or null.
    static const DSPaneInfo *find(const QString &id);
    // The pane of the side whose bit the table's flags hold, whether or not
    // the side shows (one pane a side: the first registered); null when
    // none does.
    static const DSPaneInfo *flaggedPane(const DSTable *table, Side side);
    // The pane the side shows for the table: flaggedPane(), else the side's
    // first registered pane; null when no pane of the side is registered.
    static const DSPaneInfo *shownPane(const DSTable *table, Side side);
};
