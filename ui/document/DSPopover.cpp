/*
 * Places a popup beside a view and handles its closing and full-screen keys of control. The
 * requested edge is tried first, then the opposite one, and whatever still sticks out is pushed
 * back into the screen's available area.
 */
#include "ui/document/DSPopover.h"

#include <QKeyEvent>
#include <QScreen>

#include <algorithm>

DSPopover::DSPopover(QWidget *parent) : QFrame(parent, Qt::Popup)
{
    setFrameShape(QFrame::StyledPanel);
}

namespace {

// QRect's right() and bottom() are the last pixel inside, hence the + 1: a view at x 100, 50 wide,
// has right() 149 and the popover starts at 150. MaxYEdge is the top of the view, although screen
// y grows downward.
QPoint originAtEdge(const QRect &anchor, const QSize &size, int edge)
{
    switch (edge) {
    case DSPopover::MinXEdge:
        return {anchor.left() - size.width(), anchor.center().y() - size.height() / 2};
    case DSPopover::MaxXEdge:
        return {anchor.right() + 1, anchor.center().y() - size.height() / 2};
    case DSPopover::MaxYEdge:
        return {anchor.center().x() - size.width() / 2, anchor.top() - size.height()};
    default:
        return {anchor.center().x() - size.width() / 2, anchor.bottom() + 1};
    }
}

// The edge across the view from this one.
int oppositeEdge(int edge)
{
    // Works only while opposite edges are numbered two apart: 0 pairs with 2, and 1 with 3.
    return (edge + 2) % 4;
}

} // namespace

QPoint DSPopover::originBesideView(const QWidget *view, const QSize &size, int edge)
{
    const QRect anchor(view->mapToGlobal(QPoint(0, 0)), view->size());
    const QPoint origin = originAtEdge(anchor, size, edge);
    const QScreen *screen = view->screen();
    if (!screen)
        return origin;
    const QRect available = screen->availableGeometry();
    if (available.contains(QRect(origin, size)))
        return origin;
    // The flipped place is taken only if it fits entirely; otherwise the requested edge is kept
    // and corrected below.
    const QPoint flipped = originAtEdge(anchor, size, oppositeEdge(edge));
    QRect placed(available.contains(QRect(flipped, size)) ? flipped : origin, size);
    // Still out along the edge (a popover wider than the room beside a view
    // at the screen's side, say): moved in, its top-left corner kept on
    // screen when it is larger than the screen.
    placed.moveRight(std::min(placed.right(), available.right()));
    placed.moveBottom(std::min(placed.bottom(), available.bottom()));
    // Left and top come last so that they win. On a screen from 0 to 999, a popover 1200 wide at
    // 300 first moves to -200, then to 0.
    placed.moveLeft(std::max(placed.left(), available.left()));
    placed.moveTop(std::max(placed.top(), available.top()));
    return placed.topLeft();
}

void DSPopover::showRelativeToView(const QWidget *view, int edge)
{
    // The size must be settled first, since the origin is computed from it.
    adjustSize();
    setGeometry(QRect(originBesideView(view, size(), edge), size()));
    show();
}

void DSPopover::cancelOperation()
{
    close();
}

void DSPopover::toggleFullScreen()
{
    // A popup is its own window, so the state is toggled on the parent's window; the XOR leaves
    // its other state bits, such as maximized, alone.
    QWidget *window = parentWidget() ? parentWidget()->window() : nullptr;
    if (window)
        window->setWindowState(window->windowState() ^ Qt::WindowFullScreen);
}

void DSPopover::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        cancelOperation();
        return;
    }
    QFrame::keyPressEvent(event);
}
