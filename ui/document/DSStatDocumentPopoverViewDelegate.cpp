/*
 * Shows a popup widget beside the view that called for it, and watches it through an event filter.
 * When the popup is hidden, the filter leads to popoverWillClose(), which unchecks the calling
 * button and forgets it. The document is the object's own or, failing that, its owner's.
 */
#include "ui/document/DSStatDocumentPopoverViewDelegate.h"

#include "ui/document/DSPopover.h"

#include <QAbstractButton>
#include <QEvent>
#include <QWidget>

DSDocumentContext *DSStatDocumentPopoverViewDelegate::document() const
{
    if (DSDocumentContext *own = DSStatDocumentViewDelegate::document())
        return own;
    return m_owner ? m_owner->document() : nullptr;
}

void DSStatDocumentPopoverViewDelegate::setPopover(QWidget *popover)
{
    // The filter moves with the popover, so hiding a replaced one no longer resets the calling
    // view.
    if (m_popover)
        m_popover->removeEventFilter(this);
    m_popover = popover;
    if (m_popover) {
        m_popover->setWindowFlag(Qt::Popup);
        m_popover->installEventFilter(this);
    }
}

void DSStatDocumentPopoverViewDelegate::showPopoverRelativeToView(QWidget *view, int edge)
{
    m_callingView = view;
    if (m_popover) {
        // A call while the popover is open closes it, provided popoverShouldClose() agrees.
        if (m_popover->isVisible()) {
            if (popoverShouldClose())
                m_popover->close();
        } else if (view) {
            popoverWillShow();
            // The size is settled first, since the origin is worked out from it.
            m_popover->adjustSize();
            m_popover->setGeometry(QRect(DSPopover::originBesideView(view, m_popover->size(), edge), m_popover->size()));
            m_popover->show();
        }
    }
    refreshView(view);
}

void DSStatDocumentPopoverViewDelegate::closePopover(QObject *)
{
    if (m_popover && m_popover->isVisible())
        m_popover->close();
}

void DSStatDocumentPopoverViewDelegate::teardown()
{
    for (const QMetaObject::Connection &connection : m_viewConnections)
        QObject::disconnect(connection);
    m_viewConnections.clear();
    if (QWidget *shown = m_popover)
        delete shown;
    DSStatDocumentViewDelegate::teardown();
}

void DSStatDocumentPopoverViewDelegate::popoverWillClose()
{
    if (auto *button = qobject_cast<QAbstractButton *>(m_callingView.data()))
        button->setChecked(false);
    m_callingView = nullptr;
}

bool DSStatDocumentPopoverViewDelegate::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_popover && event->type() == QEvent::Hide)
        popoverWillClose();
    return DSStatDocumentViewDelegate::eventFilter(watched, event);
}
