#include "platform/store/DSFreedObjectsWatch.h"

#include "platform/store/DSManagedObjectContext.h"

#include <utility>

DSFreedObjectsWatch::DSFreedObjectsWatch(QObject *receiver, Handler handler)
    : m_receiver(receiver), m_handler(std::move(handler))
{
}

DSFreedObjectsWatch::~DSFreedObjectsWatch()
{
    QObject::disconnect(m_connection);
}

void DSFreedObjectsWatch::watch(DSManagedObjectContext *context)
{
    if (context == m_context && (m_connection || !context))
        return;
    QObject::disconnect(m_connection);
    m_connection = {};
    m_context = context;
    if (!context)
        return;
    m_connection = QObject::connect(context, &DSManagedObjectContext::objectsWillBeFreed, m_receiver,
                                    [this](const DSObjectList &objects) {
                                        m_handler(Freed(objects.cbegin(), objects.cend()));
                                    });
}
