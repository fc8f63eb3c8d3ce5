#pragma once

#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <functional>

class DSDocumentContext;
class QWidget;

// Which document window is the application's main window: the document
// window that was active last, while it is open. A panel or inspector
// that takes the focus leaves it as it was, as the main window stays main
// while a panel is key. The owner hears each time another document window
// becomes main.
//
// Main thread only.
class DSMainWindowTracker : public QObject
{
public:
    using BecameMain = std::function<void(DSDocumentContext *document)>;

    explicit DSMainWindowTracker(BecameMain becameMain, QObject *parent = nullptr);
    ~DSMainWindowTracker() override;

    // The main document window, or null when none is open.
    DSDocumentContext *mainDocument() const;

    // The document window the widget is (a document window marks itself
    // with the property "ds_document"), or null.
    static DSDocumentContext *documentOfWindow(const QWidget *window);

private:
    void activeWindowChanged();

    BecameMain m_becameMain;
    // The main window's document, valid while its object lives.
    DSDocumentContext *m_main = nullptr;
    QPointer<QObject> m_mainObject;
    QMetaObject::Connection m_focusObserver, m_focusWindowObserver;
};
