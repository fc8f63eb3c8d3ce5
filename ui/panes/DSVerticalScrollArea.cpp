#include "ui/panes/DSVerticalScrollArea.h"

#include <QEvent>
#include <QScrollBar>
#include <QWidget>

DSVerticalScrollArea::DSVerticalScrollArea(QWidget *contents, QWidget *parent) : QScrollArea(parent)
{
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::NoFocus);
    setWidget(contents);
}

QSize DSVerticalScrollArea::minimumSizeHint() const
{
    QSize least = QScrollArea::minimumSizeHint();
    // Room for the scroll bar whether or not it shows: the column keeps its
    // width when the window is made low enough for the bar to appear.
    if (const QWidget *contents = widget())
        least.setWidth(contents->minimumSizeHint().width() + verticalScrollBar()->sizeHint().width()
                       + 2 * frameWidth());
    return least;
}

bool DSVerticalScrollArea::event(QEvent *event)
{
    // The column's least width changed (a control shown or retitled): the
    // layout holding this area hears of it too.
    if (event->type() == QEvent::LayoutRequest)
        updateGeometry();
    return QScrollArea::event(event);
}
