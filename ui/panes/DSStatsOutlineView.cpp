/*
 * Turns edits, key presses and drags in the outline into calls on its model, when that model is a
 * DSStatsOutlineDelegate. The item delegate records how an edit is ending before the base class
 * commits the text, and closeEditor() then keeps the base from moving on to another cell. The drag
 * handlers keep a flag and a pointer position in the same model, set before the base handler runs.
 * Without such a model these calls are skipped and the plain tree behaviour remains.
 */
#include "ui/panes/DSStatsOutlineView.h"

#include "ui/panes/DSStatsOutlineDelegate.h"

#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QStyledItemDelegate>

namespace {

// The cell editor of the outline: records how each edit ends in the data
// source before the base commits the edit, so the data source's setData()
// knows whether Return ended it.
class StatsCellEditor : public QStyledItemDelegate
{
public:
    explicit StatsCellEditor(DSStatsOutlineView *view) : QStyledItemDelegate(view), m_view(view) {}

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
        // The cell may draw in grey or a highlight; the typed text does not.
        if (editor) {
            QPalette palette = editor->palette();
            palette.setColor(QPalette::Text, QPalette().color(QPalette::Text));
            editor->setPalette(palette);
        }
        // Each edit starts from the neutral value; otherwise a Return left over from the previous
        // edit would still stand when this one is committed some other way.
        if (DSStatsOutlineDelegate *outline = m_view->outlineDelegate())
            outline->setText_movement(DSStatsOutlineDelegate::k_otherTextMovement);
        return editor;
    }

protected:
    bool eventFilter(QObject *editor, QEvent *event) override
    {
        DSStatsOutlineDelegate *outline = m_view->outlineDelegate();
        if (outline && event->type() == QEvent::KeyPress) {
            switch (static_cast<QKeyEvent *>(event)->key()) {
            case Qt::Key_Return:
            case Qt::Key_Enter:
                outline->setText_movement(DSStatsOutlineDelegate::k_returnTextMovement);
                break;
            case Qt::Key_Tab:
                outline->setText_movement(DSStatsOutlineDelegate::k_tabTextMovement);
                break;
            case Qt::Key_Backtab:
                outline->setText_movement(DSStatsOutlineDelegate::k_backtabTextMovement);
                break;
            case Qt::Key_Escape:
                outline->setText_movement(DSStatsOutlineDelegate::k_cancelTextMovement);
                break;
            default:
                break;
            }
        } else if (outline && event->type() == QEvent::FocusOut) {
            outline->setText_movement(DSStatsOutlineDelegate::k_otherTextMovement);
        }
        // Must come last: on Tab the base commits the text inside this call, so a movement
        // recorded afterwards would reach setData() too late.
        return QStyledItemDelegate::eventFilter(editor, event);
    }

private:
    DSStatsOutlineView *m_view;
};

} // namespace

DSStatsOutlineView::DSStatsOutlineView(QWidget *parent) : QTreeView(parent)
{
    setItemDelegate(new StatsCellEditor(this));
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setUniformRowHeights(true);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    // When a drag ends as a move, the base view removes the dragged rows itself; copy as the
    // default leaves them in place.
    setDefaultDropAction(Qt::CopyAction);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    // The outline draws no focus ring.
    setAttribute(Qt::WA_MacShowFocusRect, false);
    setFrameShape(QFrame::NoFrame);
    // The header's menu chooses the columns shown: the window's summary
    // column-visibility menu.
    header()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(header(), &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        if (QMenu *menu = window()->findChild<QMenu *>(QStringLiteral("summary_table_column_menu")))
            menu->popup(header()->mapToGlobal(at));
    });
}

DSStatsOutlineDelegate *DSStatsOutlineView::outlineDelegate() const
{
    // Null without a model and also with a model of another class, such as a proxy put in between,
    // so callers test the result.
    return dynamic_cast<DSStatsOutlineDelegate *>(model());
}

void DSStatsOutlineView::delete_()
{
    if (DSStatsOutlineDelegate *outline = outlineDelegate())
        outline->deleteSelectedColumns();
}

void DSStatsOutlineView::closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint)
{
    // Tab arrives here as EditNextItem, which would open the next cell's editor at once; NoHint
    // just closes this one. Other hints, such as RevertModelCache after Escape, pass unchanged.
    const bool moves = hint == QAbstractItemDelegate::EditNextItem || hint == QAbstractItemDelegate::EditPreviousItem;
    QTreeView::closeEditor(editor, moves ? QAbstractItemDelegate::NoHint : hint);
}

void DSStatsOutlineView::contextMenuEvent(QContextMenuEvent *event)
{
    if (QMenu *menu = window()->findChild<QMenu *>(QStringLiteral("column_menu")))
        menu->popup(event->globalPos());
}

void DSStatsOutlineView::keyPressEvent(QKeyEvent *event)
{
    // During an edit these keys belong to the text, so they go on to the base. Backspace is tested
    // as well because the Mac's main delete key reports it.
    if (state() != EditingState && (event->matches(QKeySequence::Delete) || event->key() == Qt::Key_Backspace)) {
        delete_();
        event->accept();
        return;
    }
    QTreeView::keyPressEvent(event);
}

void DSStatsOutlineView::dragEnterEvent(QDragEnterEvent *event)
{
    if (DSStatsOutlineDelegate *outline = outlineDelegate()) {
        outline->setIs_dragging(true);
        // In viewport coordinates, as indexAt() expects them.
        outline->setDropPoint(event->position().toPoint());
    }
    QTreeView::dragEnterEvent(event);
}

void DSStatsOutlineView::dragMoveEvent(QDragMoveEvent *event)
{
    if (DSStatsOutlineDelegate *outline = outlineDelegate())
        outline->setDropPoint(event->position().toPoint());
    QTreeView::dragMoveEvent(event);
}

void DSStatsOutlineView::dragLeaveEvent(QDragLeaveEvent *event)
{
    if (DSStatsOutlineDelegate *outline = outlineDelegate())
        outline->setIs_dragging(false);
    QTreeView::dragLeaveEvent(event);
}

void DSStatsOutlineView::dropEvent(QDropEvent *event)
{
    // The base handler hands the drop to the model, so the point must be current before it runs,
    // and the dragging flag is cleared only once it has returned.
    if (DSStatsOutlineDelegate *outline = outlineDelegate())
        outline->setDropPoint(event->position().toPoint());
    QTreeView::dropEvent(event);
    if (DSStatsOutlineDelegate *outline = outlineDelegate())
        outline->setIs_dragging(false);
}
