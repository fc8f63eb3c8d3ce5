#pragma once

#include "ui/document/DSStatDocumentPopoverViewDelegate.h"
#include "ui/document/DSStatDocumentViewDelegate.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QToolBar>

#include <memory>
#include <utility>
#include <vector>

class DSStatDocumentWindow;
class DSTable;
class DSTutorialDelegate;
class QAction;
class QObject;
class QSplitter;

// Which pane of a document's window shows, and its toolbar: the pane
// controllers (made from the registered panes, DSPaneInfo), the switches
// between the panes, the filter pane's divider and the three toolbars with
// their selected item.
//
// The panes are those registered with DSPaneInfo (ds_register_panes()), as
// interface files register their builders, so the window names no concrete
// pane.
//
// Main thread only. The document (not owned) outlives the switcher; the
// pane controllers it made are its own.
class DSPaneSwitcher
{
public:
    explicit DSPaneSwitcher(DSStatDocumentWindow *document);
    ~DSPaneSwitcher();

    // Builds each registered pane and puts its view in place of the
    // window's placeholder; a pane whose view or placeholder is missing is
    // torn down and left out.
    void setupPanes();
    // Tears every pane down and forgets them.
    void teardownPanes();

    // The installed pane of that id (DSPaneInfo::id), or null: a missing
    // pane makes the steps that use it do nothing.
    DSStatDocumentViewDelegate *pane(const QString &id) const;
    // Hands in a pane (not owned; null for none) in the place of the one
    // made under that id.
    void setPane(const QString &id, DSStatDocumentViewDelegate *pane);
    DSStatDocumentPopoverViewDelegate *filter_set_delegate() const { return m_filterSet; }
    void setFilter_set_delegate(DSStatDocumentPopoverViewDelegate *d) { m_filterSet = d; }
    // The installed panes in registration order.
    QList<DSStatDocumentViewDelegate *> installedPanes() const;
    // The installed data pane whose flag the table holds, or null.
    DSStatDocumentViewDelegate *visibleDataPane(const DSTable *table) const;

    // The registered pane of that id becomes the active table's (the
    // tutorial moved first); then closePopovers() and the document's
    // refreshView(sender). An id nobody registered does nothing.
    void showPane(const QString &id, QObject *sender);
    void showHideFilters(QObject *sender);
    void showFiltersPane();
    void hideFiltersPane();
    void closePopovers(QObject *sender);
    // Toggles the filter-set popover at the anchor (the button pressed),
    // above it.
    void showFilterSetPopover(QWidget *anchor);
    void setPaneVisible(const QString &name, bool visible);
    double lastFiltersPaneHeight() const { return m_lastFiltersPaneHeight; }
    // Collapses the filter pane at its default height and follows the
    // heights the user drags it to (the window's set-up); the caller keeps
    // the connections to cut them at close.
    QList<QMetaObject::Connection> setupFiltersPane();

    // Takes the window's three toolbars out of it and connects their items.
    void setupToolbars();
    // Chooses the window's toolbar and its selected item.
    void rebuildToolbar();
    // Whether a toolbar item (an action named by identifier) is enabled.
    bool validateToolbarItem(const QAction *item);
    QToolBar *installedToolbar() const { return m_installedToolbar; }
    const QList<QToolBar *> &toolbars() const { return m_toolbars; }

private:
    // The tutorial running on the document, or null.
    DSTutorialDelegate *tutorial() const;
    bool installPane(std::unique_ptr<DSStatDocumentViewDelegate> pane, const QString &viewName);
    void installToolbar(QToolBar *toolbar);
    bool filtersPaneCollapsed() const;
    void moveFiltersDivider(int position);
    // The filter pane opened before its window showed takes its height again
    // once the window has shown.
    void moveFiltersDividerOnceShown();
    // The filter pane's controls shown while it is open, hidden while shut.
    void showFiltersContent(bool shown);
    QSplitter *filtersSplitter() const;

    DSStatDocumentWindow *m_document;
    // The installed panes by id, in registration order, until torn down.
    std::vector<std::pair<QString, QPointer<DSStatDocumentViewDelegate>>> m_installed;
    QPointer<DSStatDocumentPopoverViewDelegate> m_filterSet;
    std::vector<std::unique_ptr<DSStatDocumentViewDelegate>> m_ownedPanes;
    QList<QToolBar *> m_toolbars;
    QPointer<QToolBar> m_installedToolbar;
    double m_lastFiltersPaneHeight = 180;
    bool m_dividerAwaitsShow = false;
};
