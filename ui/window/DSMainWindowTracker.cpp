#include "ui/window/DSMainWindowTracker.h"

#include "ui/window/DSStatDocumentWindow.h"

#include <QApplication>
#include <QWidget>
#include <QWindow>

#include <utility>

namespace {

// The document window the widget is, or null.
DSStatDocumentWindow *windowDocument(const QWidget *window)
{
    return window ? qobject_cast<DSStatDocumentWindow *>(window->property("ds_document").value<QObject *>())
                  : nullptr;
}

} // namespace

DSMainWindowTracker::DSMainWindowTracker(BecameMain becameMain, QObject *parent)
    : QObject(parent), m_becameMain(std::move(becameMain))
{
    // A window activated without a widget to focus changes the focus
    // window only; one with such a widget may move the widget focus first.
    m_focusObserver = connect(qApp, &QApplication::focusChanged, this, [this] { activeWindowChanged(); });
    m_focusWindowObserver =
        connect(qApp, &QGuiApplication::focusWindowChanged, this, [this] { activeWindowChanged(); });
}

DSMainWindowTracker::~DSMainWindowTracker()
{
    disconnect(m_focusObserver);
    disconnect(m_focusWindowObserver);
}

DSDocumentContext *DSMainWindowTracker::documentOfWindow(const QWidget *window)
{
    return windowDocument(window);
}

DSDocumentContext *DSMainWindowTracker::mainDocument() const
{
    return m_main && !m_main->is_closed() ? m_main.data() : nullptr;
}

void DSMainWindowTracker::activeWindowChanged()
{
    DSStatDocumentWindow *front = windowDocument(QApplication::activeWindow());
    if (!front || front->is_closed() || front == m_main)
        return;
    m_main = front;
    if (m_becameMain)
        m_becameMain(front);
}
