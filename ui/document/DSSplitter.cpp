#include "ui/document/DSSplitter.h"

#include "ui/DSApplication.h"
#include "ui/document/DSSplitViewDelegate.h"

#include <QApplication>
#include <QChildEvent>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QVariant>

namespace {

int pick(Qt::Orientation orientation, const QPoint &point)
{
    return orientation == Qt::Horizontal ? point.x() : point.y();
}

// The focus policy a control had before a side around it was shut.
constexpr char k_openFocusPolicy[] = "ds_open_focus_policy";
// Set on a side a split view has shut (given no room).
constexpr char k_shutSide[] = "ds_shut_side";

// Whether w lies in a side some split view has shut, w itself included:
// split views nest, and an outer side opening must not give the keyboard
// back to an inner side that stays shut.
bool insideAShutSide(const QWidget *w)
{
    for (; w; w = w->parentWidget())
        if (w->property(k_shutSide).toBool())
            return true;
    return false;
}

// w and every control inside it.
QList<QWidget *> withEverythingInside(QWidget *w)
{
    QList<QWidget *> widgets = w->findChildren<QWidget *>();
    widgets.prepend(w);
    return widgets;
}

// Takes w and every control inside it out of the Tab chain, each keeping
// the policy it had; watcher hears of controls put inside later.
void takeOutOfTheFocusChain(QWidget *w, QObject *watcher)
{
    for (QWidget *each : withEverythingInside(w)) {
        each->installEventFilter(watcher);
        if (!each->property(k_openFocusPolicy).isValid() && each->focusPolicy() != Qt::NoFocus) {
            each->setProperty(k_openFocusPolicy, int(each->focusPolicy()));
            each->setFocusPolicy(Qt::NoFocus);
        }
    }
}

// Gives the controls inside an opened side their focus policies back,
// except where another shut side still holds them.
void giveBackTheFocusChain(QWidget *side, QObject *watcher)
{
    for (QWidget *each : withEverythingInside(side)) {
        // The side itself stays watched: its resizes say when it shuts.
        if (each != side)
            each->removeEventFilter(watcher);
        const QVariant open = each->property(k_openFocusPolicy);
        if (open.isValid() && !insideAShutSide(each)) {
            each->setFocusPolicy(Qt::FocusPolicy(open.toInt()));
            each->setProperty(k_openFocusPolicy, QVariant());
        }
    }
}

// The keyboard focus leaves a side that shuts for the next control Tab
// reaches (or none): typing must not go to a control no one sees.
void moveTheFocusOutOf(QWidget *side)
{
    QWidget *focus = QApplication::focusWidget();
    if (!focus || !(focus == side || side->isAncestorOf(focus)))
        return;
    for (QWidget *next = focus->nextInFocusChain(); next && next != focus; next = next->nextInFocusChain())
        if (next->window() == focus->window() && !next->isWindow() && (next->focusPolicy() & Qt::TabFocus)
            && next->isVisible() && next->isEnabled() && !insideAShutSide(next)) {
            next->setFocus(Qt::TabFocusReason);
            return;
        }
    focus->clearFocus();
}

// Marks a side shut or open and moves its controls out of or back into the
// Tab chain.
void setShut(QWidget *side, bool shut, QObject *watcher)
{
    if (side->property(k_shutSide).toBool() == shut)
        return;
    side->setProperty(k_shutSide, shut);
    if (shut) {
        takeOutOfTheFocusChain(side, watcher);
        moveTheFocusOutOf(side);
    } else {
        giveBackTheFocusChain(side, watcher);
    }
}

} // namespace

DSSplitter::DSSplitter(Qt::Orientation orientation, QWidget *parent) : QSplitter(orientation, parent)
{
    // It paints its background, its dividers their grip: both repaint
    // while a statistic is computed.
    DSApplication::markPaintsFromCaches(this);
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
            setShut(side, room.value(i) <= 0, this);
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
    if ((event->type() == QEvent::Resize || event->type() == QEvent::Move) && watched->parent() == this)
        keepShutSidesOutOfTheFocusChain();
    // A control made (or moved) inside a shut side after it shut; sent once
    // the control is built and its own policy set.
    if (event->type() == QEvent::ChildPolished && watched->isWidgetType()
        && insideAShutSide(static_cast<QWidget *>(watched)))
        if (QObject *child = static_cast<QChildEvent *>(event)->child(); child && child->isWidgetType())
            takeOutOfTheFocusChain(static_cast<QWidget *>(child), this);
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
    for (int i = 0; i < count(); ++i)
        setCollapsible(i, m_delegate->canCollapseSubview(this, widget(i)));
}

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
    if (proposed > maximum && maximum >= minimum) {
        const bool collapses = m_delegate->canCollapseSubview(this, widget(divider + 1)) && proposed > (maximum + end) / 2;
        return collapses ? end : maximum;
    }
    return std::max(minimum, std::min(proposed, maximum));
}

void DSSplitter::dragDivider(int divider, int proposed)
{
    moveSplitter(constrainedPosition(proposed, divider), divider + 1);
}

void DSSplitter::setFirstSize(int size)
{
    int total = 0;
    for (int each : sizes())
        total += each;
    if (total <= 0)
        total = orientation() == Qt::Horizontal ? width() : height();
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
        const bool growing = orientation() == Qt::Horizontal ? event->size().width() > event->oldSize().width()
                                                             : event->size().height() > event->oldSize().height();
        for (int i = 0; i < count(); ++i)
            setStretchFactor(i, m_delegate->shouldAdjustSizeOfSubview(this, widget(i), growing) ? 1 : 0);
        applyCollapsible();
    }
    QSplitter::resizeEvent(event);
}

DSSplitterHandle::DSSplitterHandle(Qt::Orientation orientation, DSSplitter *parent)
    : QSplitterHandle(orientation, parent)
{
    DSApplication::markPaintsFromCaches(this);
}

void DSSplitterHandle::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_offset = pick(orientation(), event->position().toPoint());
    QSplitterHandle::mousePressEvent(event);
}

void DSSplitterHandle::mouseMoveEvent(QMouseEvent *event)
{
    auto *owner = static_cast<DSSplitter *>(splitter());
    if (!(event->buttons() & Qt::LeftButton))
        return;
    const int position = pick(orientation(), owner->mapFromGlobal(event->globalPosition().toPoint())) - m_offset;
    owner->dragDivider(owner->indexOf(this) - 1, position);
}
