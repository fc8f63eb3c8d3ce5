#pragma once

#include "model/DSStatDocument.h"
#include "ui/document/DSDocumentContext.h"

#include <QPointer>

// A controller's pointer to its document context that turns null once the
// context's object is destroyed, as a QPointer does: a controller may
// outlive its window for the length of a queued call.
class DSDocumentContextPointer
{
public:
    DSDocumentContextPointer() = default;
    DSDocumentContextPointer(DSDocumentContext *context) { *this = context; }
    DSDocumentContextPointer &operator=(DSDocumentContext *context)
    {
        m_context = context;
        m_object = context ? context->statDocument() : nullptr;
        return *this;
    }
    // The context, or null when none was set or its object is gone.
    DSDocumentContext *get() const { return m_object ? m_context : nullptr; }
    operator DSDocumentContext *() const { return get(); }
    DSDocumentContext *operator->() const { return get(); }

private:
    DSDocumentContext *m_context = nullptr;
    QPointer<QObject> m_object;
};
