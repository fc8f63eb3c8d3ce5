#include "ui/document/DSMainWindowTracker.h"

#include "ui/document/DSDocumentContext.h"

#include <QApplication>
#include <QWidget>
#include <QWindow>

#include <utility>

namespace {

// The document window the widget is, or null.
DSDocumentContext *windowDocument(const QWidget *window)
{
    return window ? dynamic_cast<DSDocumentContext *>(window->property("ds_document").value<QObject *>()) : nullptr;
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
    return m_mainObject && !m_main->is_closed() ? m_main : nullptr;
}

void DSMainWindowTracker::activeWindowChanged()
{
    const QWidget *window = QApplication::activeWindow();
    DSDocumentContext *front = windowDocument(window);
    if (!front || front->is_closed() || (m_mainObject && front == m_main))
        return;
    m_main = front;
    m_mainObject = window->property("ds_document").value<QObject *>();
    if (m_becameMain)
        m_becameMain(front);
}
