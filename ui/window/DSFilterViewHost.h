#pragma once

#include "model/DSRowMask.h"

#include <QList>
#include <QSet>
#include <QObject>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>

class DSFilterViewDelegate;
class DSManagedObject;
class DSStatDocumentPopoverViewDelegate;
class QWidget;
class DSStatDocumentWindow;
class DSTable;
class QObject;

// The document's side of the filter pane: the six filter views, in the
// order they apply. The rows they reject are the active table's own row
// masks (DSTableRowMasks); the host only names the slot a leave-one-out
// button stands for.
//
// Main thread only.
class DSFilterViewHost
{
public:
    static constexpr int maxFilters = 6;

    // The document (not owned) outlives the host.
    explicit DSFilterViewHost(DSStatDocumentWindow *document);
    ~DSFilterViewHost();

    // The slot of the filter view that owns the button, or -1 for none.
    int slotOfButton(const QObject *button) const;

    // The active table's row masks (DSTableRowMasks), null for every row.
    DSRowMaskRef tableMask() const;
    // The table mask narrowed by the outcome (a DSOutcomeVariable, or none).
    DSRowMaskRef outcomeMask(QObject *outcome) const;
    // The leave-one-out mask of the slot whose view owns the button.
    DSRowMaskRef maskExcluding(const QObject *button, uint32_t flags) const;
    bool isEveryRowExcluding(const QObject *button, uint32_t flags) const;
    DSRowMaskRef zoomMask() const;
    // Whether the active table's next mask is built afresh (true without one).
    bool tableMaskNeedsUpdate() const;

    // Connects the pane's add and zoom buttons; the caller keeps the
    // connections to cut them at close.
    QList<QMetaObject::Connection> connectButtons();
    // The table's zoom flag follows the button's check state; then the
    // document refreshes.
    void setZoomToFilteredValues(QObject *button);
    // Refreshes the shown filter views and the add and zoom buttons; the
    // column pop-ups too when another table is active than the one they
    // were filled for.
    void refreshFilterViews(QObject *sender);

    // Makes the six filter views afresh from the registered filter class;
    // none while no class is registered.
    void rebuildFilterViews();
    void teardownFilterViews();
    // Shows the registered partition popover for the partition at the
    // view's edge; nothing without one.
    void showPopoverForPartition(DSManagedObject *partition, bool filtered, QWidget *view, int edge);
    DSFilterViewDelegate *filterDelegateAtIndex(int index) const;
    // The filters the pane shows: the active filter set's count, 3 without.
    int numberOfFilters() const;
    // One more filter shown, up to six; false (nothing changed) at six or
    // without an active filter set.
    bool createFilter();
    void refreshFilterButtons();
    // The objects about to be destroyed: a freed table is no longer the
    // pop-ups' (another may take its address), so the next refresh brings
    // the active table's columns in.
    void forgetFreedObjects(const QSet<const DSManagedObject *> &freed);
    // For a table of a document just opened: the filter sets show a slot
    // for each filter they hold, and the filter pane and the active set are
    // as they were saved (recordFilters()), so the document shows the
    // statistics it was saved with. A table saved before they were recorded
    // falls back to showFiltersInForce().
    static void restoreFilters(DSTable *table);
    // The first set whose filters select rows becomes the active set with
    // the filter pane open, so filters saved in force are in force again,
    // and in sight.
    static void showFiltersInForce(DSTable *table);
    // Writes the table's filter pane state (shown or hidden, the active
    // set) into its stored attributes, as saving does; no undo step.
    static void recordFilters(DSTable *table);
    void updateFilterSelections();
    // The conditions of the shown filters joined by " and ", empty while
    // the filter pane is hidden.
    QString activeConditionString() const;

private:
    DSTable *activeTable() const;

    DSStatDocumentWindow *m_document;
    std::unique_ptr<DSStatDocumentPopoverViewDelegate> m_filterSet;
    std::array<std::unique_ptr<DSFilterViewDelegate>, maxFilters> m_filterDelegates;
    // The table whose columns the pop-ups list (compared, never read).
    const DSTable *m_buttonsTable = nullptr;
};
