/*
 * Sets the tree up for whole-row selection and for moving rows by drag, and turns the delete keys
 * and the right click into calls on the subclass's command and the installed menu.
 */
#include "ui/panes/DSModelOutlineView.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>

DSModelOutlineView::DSModelOutlineView(QWidget *parent) : QTreeView(parent)
{
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setUniformRowHeights(true);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::MoveAction);
}

void DSModelOutlineView::keyPressEvent(QKeyEvent *event)
{
    // While the command does not apply, the key goes on to the tree like any other.
    if ((event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) && respondsToDelete()) {
        delete_();
        return;
    }
    QTreeView::keyPressEvent(event);
}

void DSModelOutlineView::contextMenuEvent(QContextMenuEvent *event)
{
    if (!m_menu) {
        QTreeView::contextMenuEvent(event);
        return;
    }
    const QModelIndex clicked = indexAt(event->pos());
    // A click on a row already selected keeps a selection of several rows for the menu.
    if (clicked.isValid() && !selectionModel()->isRowSelected(clicked.row(), clicked.parent()))
        selectionModel()->select(clicked, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_menu->exec(event->globalPos());
}
