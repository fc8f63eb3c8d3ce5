#include "ui/document/DSOnWindowEvent.h"

#include <QWidget>

#include <utility>

DSOnWindowEvent::DSOnWindowEvent(QWidget *window, QEvent::Type type, std::function<void()> action)
    : QObject(window), m_type(type), m_action(std::move(action))
{
    window->installEventFilter(this);
}

bool DSOnWindowEvent::eventFilter(QObject *, QEvent *event)
{
    if (event->type() == m_type) {
        deleteLater();
        // Taken first: the action may start an event loop that brings the
        // same event again.
        if (m_action)
            std::exchange(m_action, nullptr)();
    }
    return false;
}
