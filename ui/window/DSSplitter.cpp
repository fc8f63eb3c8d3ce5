/*
 * A splitter that lets its delegate limit the divider, choose the side that stretches and say
 * which side may collapse. A drag goes from the handle through dragDivider() and
 * constrainedPosition() to moveSplitter(), whose signal then informs the delegate. Sizes set in
 * code send no such signal; the event filter on the sides catches those, so that controls in a
 * shut side still leave the focus chain.
 */
#include "ui/window/DSSplitter.h"

#include "ui/window/DSSplitViewDelegate.h"

#include <QChildEvent>
#include <QMouseEvent>
#include <QVariant>

namespace {

int pick(Qt::Orientation orientation, const QPoint &point)
{
    return orientation == Qt::Horizontal ? point.x() : point.y();
}

} // namespace

namespace {

// The focus policy a control had before its side was shut.
constexpr char k_openFocusPolicy[] = "ds_open_focus_policy";

// The saved property doubles as the mark of a side already shut: repeated calls do not overwrite
// the saved policy with NoFocus. Controls that took no focus to begin with get no property and
// stay that way on opening.
void setShut(QWidget *side, bool shut)
{
    QList<QWidget *> widgets = side->findChildren<QWidget *>();
    // findChildren() leaves out the side itself.
    widgets.prepend(side);
    for (QWidget *w : widgets) {
        const QVariant open = w->property(k_openFocusPolicy);
        if (shut && !open.isValid() && w->focusPolicy() != Qt::NoFocus) {
            w->setProperty(k_openFocusPolicy, int(w->focusPolicy()));
            w->setFocusPolicy(Qt::NoFocus);
        } else if (!shut && open.isValid()) {
            w->setFocusPolicy(Qt::FocusPolicy(open.toInt()));
            // An invalid QVariant removes the property, so the next shutting saves the policy
            // afresh.
            w->setProperty(k_openFocusPolicy, QVariant());
        }
    }
}

} // namespace

DSSplitter::DSSplitter(Qt::Orientation orientation, QWidget *parent) : QSplitter(orientation, parent)
{
    connect(this, &QSplitter::splitterMoved, this, [this] {
        if (m_delegate)
            m_delegate->splitViewDidResizeSubviews(this);
        keepShutSidesOutOfTheFocusChain();
    });
}

void DSSplitter::keepShutSidesOutOfTheFocusChain()
{
    // Before the splitter has laid its sides out they all have no room.
    if (!isVisible())
        return;
    // A collapsed side keeps its size but is moved out of sight: the
    // splitter's sizes say which sides have no room.
    const QList<int> room = sizes();
    for (int i = 0; i < count(); ++i)
        if (QWidget *side = widget(i); side && !side->isHidden())
            setShut(side, room.value(i) <= 0);
}

void DSSplitter::childEvent(QChildEvent *event)
{
    QSplitter::childEvent(event);
    // A side's room changes without the splitter's own (sizes set in code).
    if (event->added() && event->child()->isWidgetType() && !qobject_cast<QSplitterHandle *>(event->child()))
        event->child()->installEventFilter(this);
}

void DSSplitter::showEvent(QShowEvent *event)
{
    QSplitter::showEvent(event);
    // Sides collapsed while the splitter was hidden.
    keepShutSidesOutOfTheFocusChain();
}

bool DSSplitter::eventFilter(QObject *watched, QEvent *event)
{
    // Moves count as well as resizes, because a collapsing side may keep its size. The parent test
    // passes over a widget that has since gone to another parent but still carries this filter.
    if ((event->type() == QEvent::Resize || event->type() == QEvent::Move) && watched->parent() == this)
        keepShutSidesOutOfTheFocusChain();
    return QSplitter::eventFilter(watched, event);
}

void DSSplitter::setSplitDelegate(DSSplitViewDelegate *delegate)
{
    m_delegate = delegate;
    applyCollapsible();
}

void DSSplitter::applyCollapsible()
{
    if (!m_delegate)
        return;
    // Works on the sides present now; one added later gets its setting at the next resize.
    for (int i = 0; i < count(); ++i)
        setCollapsible(i, m_delegate->canCollapseSubview(this, widget(i)));
}

// For a filter pane above the statistics in a height of 700 with a handle of 5, end is 695,
// minimum 98 and maximum 345. A proposed 60 gives 98, 40 (under 49) collapses to 0, and 400 gives
// 345.
int DSSplitter::constrainedPosition(int proposed, int divider) const
{
    if (!m_delegate)
        return proposed;
    const int extent = orientation() == Qt::Horizontal ? width() : height();
    const int end = extent - handleWidth();
    const int minimum = m_delegate->constrainMinCoordinate(this, 0, divider);
    const int maximum = m_delegate->constrainMaxCoordinate(this, end, divider);
    // Past half the room kept for a collapsible side, that side gives way.
    if (proposed < minimum) {
        const bool collapses = m_delegate->canCollapseSubview(this, widget(divider)) && proposed < minimum / 2;
        return collapses ? 0 : minimum;
    }
    // In a splitter too small for both rooms maximum falls below minimum; this branch is then
    // skipped and the last line returns minimum, so the first side's room wins.
    if (proposed > maximum && maximum >= minimum) {
        const bool collapses = m_delegate->canCollapseSubview(this, widget(divider + 1)) && proposed > (maximum + end) / 2;
        return collapses ? end : maximum;
    }
    return std::max(minimum, std::min(proposed, maximum));
}

void DSSplitter::dragDivider(int divider, int proposed)
{
    // QSplitter's handle 0 is the hidden one before the first side, so divider 0 is handle 1.
    moveSplitter(constrainedPosition(proposed, divider), divider + 1);
}

void DSSplitter::setFirstSize(int size)
{
    int total = 0;
    for (int each : sizes())
        total += each;
    // Before the first layout the sizes add up to nothing, so the splitter's own extent stands in.
    if (total <= 0)
        total = orientation() == Qt::Horizontal ? width() : height();
    // At least 1 goes to the second side, since a 0 could collapse it: 180 of 700 leaves 520, and
    // 800 of 700 leaves 1.
    setSizes({size, std::max(1, total - size)});
}

QSplitterHandle *DSSplitter::createHandle()
{
    return new DSSplitterHandle(orientation(), this);
}

void DSSplitter::resizeEvent(QResizeEvent *event)
{
    // The side that absorbs the change is decided by the sizes before it.
    if (m_delegate) {
        // Asked at each resize, since the answer turns with the current sizes.
        for (int i = 0; i < count(); ++i)
            setStretchFactor(i, m_delegate->shouldAdjustSizeOfSubview(this, widget(i)) ? 1 : 0);
        applyCollapsible();
    }
    QSplitter::resizeEvent(event);
}

DSSplitterHandle::DSSplitterHandle(Qt::Orientation orientation, DSSplitter *parent)
    : QSplitterHandle(orientation, parent)
{
}

void DSSplitterHandle::mousePressEvent(QMouseEvent *event)
{
    // Where in the handle the press fell. Taking it off later keeps the divider from jumping:
    // grabbed 3 pixels in, a pointer at 203 proposes 200.
    if (event->button() == Qt::LeftButton)
        m_offset = pick(orientation(), event->position().toPoint());
    QSplitterHandle::mousePressEvent(event);
}

void DSSplitterHandle::mouseMoveEvent(QMouseEvent *event)
{
    // The cast holds because the constructor accepts only a DSSplitter. The base handler is not
    // called, as it would move the divider without the delegate's limits.
    auto *owner = static_cast<DSSplitter *>(splitter());
    if (!(event->buttons() & Qt::LeftButton))
        return;
    const int position = pick(orientation(), owner->mapFromGlobal(event->globalPosition().toPoint())) - m_offset;
    owner->dragDivider(owner->indexOf(this) - 1, position);
}
