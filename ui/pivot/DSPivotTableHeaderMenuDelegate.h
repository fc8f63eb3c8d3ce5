#pragma once

#include <QObject>
#include <QPointer>

class DSPivotViewDelegate;
class QAction;
class QMenu;

// The pivot grid's header menu: "Treat as Categories" on an input column;
// on an aggregation (or one category of it) the function list's menu of
// functions and computed aggregations.
//
// Main thread only. The pane is not owned.
class DSPivotTableHeaderMenuDelegate : public QObject
{
public:
    explicit DSPivotTableHeaderMenuDelegate(DSPivotViewDelegate *pane);

    int clickedColumn() const { return m_clickedColumn; }
    // Fills the menu for the grid's section (-1: none, leaving it empty).
    void menuNeedsUpdate(QMenu *menu, int clickedColumn);
    // The column at the item's tag flips its category treatment; its
    // statistics are purged and the pane refreshes.
    void treatPivotColumnAsCategories(QAction *item);

private:
    QPointer<DSPivotViewDelegate> m_pane;
    int m_clickedColumn = -1;
};
