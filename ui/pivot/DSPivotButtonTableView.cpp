/*
 * Lets the delete and backspace keys of a table view click a button set from outside, so the
 * button's own connections do the deleting.
 */
#include "ui/pivot/DSPivotButtonTableView.h"

#include <QAbstractButton>
#include <QKeyEvent>

bool DSPivotButtonTableView::canDelete() const
{
    return m_deleteButton && m_deleteButton->isEnabled();
}

void DSPivotButtonTableView::deleteSelection()
{
    if (canDelete())
        m_deleteButton->click();
}

void DSPivotButtonTableView::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) {
        deleteSelection();
        // Accepted even when the button is disabled, so the key does not pass on to the parent
        // widget.
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}
