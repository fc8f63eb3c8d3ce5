/*
 * Header view that has its menu source fill one reused menu for the section under the pointer,
 * opens it only when something was put in, and swallows tool tip events.
 */
#include "ui/pivot/DSPivotTableHeaderView.h"

#include <QContextMenuEvent>
#include <QMenu>

DSPivotTableHeaderView::DSPivotTableHeaderView(QWidget *parent)
    : QHeaderView(Qt::Horizontal, parent), m_menu(new QMenu(this))
{
}

QMenu *DSPivotTableHeaderView::menuForSection(int section)
{
    // Cleared first, so that without a source the menu does not keep the last click's items.
    m_menu->clear();
    if (m_source)
        m_source(m_menu, section);
    return m_menu;
}

void DSPivotTableHeaderView::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *menu = menuForSection(logicalIndexAt(event->pos()));
    if (!menu->isEmpty())
        menu->exec(event->globalPos());
    event->accept();
}

bool DSPivotTableHeaderView::viewportEvent(QEvent *event)
{
    // Wide grids have many sections; their headers explain nothing a tip
    // would add.
    if (event->type() == QEvent::ToolTip)
        return true;
    return QHeaderView::viewportEvent(event);
}
