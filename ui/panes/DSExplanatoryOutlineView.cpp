/*
 * Routes the Delete command and check box clicks to the outline's model, which is looked up afresh
 * on each call, so the view holds no pointer that a model change could leave stale.
 */
#include "ui/panes/DSExplanatoryOutlineView.h"

#include "ui/panes/DSExplanatoryOutlineDelegate.h"

#include <QMouseEvent>

DSExplanatoryOutlineDelegate *DSExplanatoryOutlineView::outlineDelegate() const
{
    // Null also when the model is of another type, so callers test the result.
    return dynamic_cast<DSExplanatoryOutlineDelegate *>(model());
}

bool DSExplanatoryOutlineView::respondsToDelete() const
{
    const DSExplanatoryOutlineDelegate *delegate = outlineDelegate();
    return delegate && delegate->selectedRowIsVariable();
}

void DSExplanatoryOutlineView::delete_()
{
    if (DSExplanatoryOutlineDelegate *delegate = outlineDelegate())
        delegate->deleteSelectedVariable();
}

void DSExplanatoryOutlineView::mousePressEvent(QMouseEvent *event)
{
    const QModelIndex cell = indexAt(event->position().toPoint());
    if (cell.isValid() && cell.column() == 0 && event->button() == Qt::LeftButton) {
        // The check box takes the click; the selection stays as it is.
        if (cell.flags() & Qt::ItemIsUserCheckable) {
            const QVariant state = cell.data(Qt::CheckStateRole);
            // A partly checked box becomes checked, as does an unchecked one.
            model()->setData(cell, state.toInt() == Qt::Checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
        }
        // Left presses on first-column cells without a check box end here too.
        return;
    }
    DSModelOutlineView::mousePressEvent(event);
}
