#pragma once

#include <QEvent>
#include <QObject>

#include <functional>

class QWidget;

// Runs an action once, at the next event of one type that a window receives
// (QEvent::WindowActivate: the platform's "became main"; QEvent::Show: the
// window shown), then deletes itself. The window owns it: a window closed
// before the event came takes the action with it, unrun.
//
// Main thread only.
class DSOnWindowEvent : public QObject
{
public:
    DSOnWindowEvent(QWidget *window, QEvent::Type type, std::function<void()> action);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QEvent::Type m_type;
    std::function<void()> m_action;
};
