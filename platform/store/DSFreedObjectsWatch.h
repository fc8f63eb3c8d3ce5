#pragma once

#include <QMetaObject>
#include <QPointer>
#include <QSet>

#include <functional>

class DSManagedObject;
class DSManagedObjectContext;
class QObject;

// Hands the objects a context is about to destroy (its objectsWillBeFreed())
// to one holder of raw pointers to its objects, as a set to look pointers up
// in: the holder lets go of those while they can still be read (a model
// announces the rows that go). It follows one context at a time: watch()
// with another one moves the connection there. The handler runs on the
// receiver's thread, in the receiver's lifetime only.
//
// Main thread only.
class DSFreedObjectsWatch
{
public:
    using Freed = QSet<const DSManagedObject *>;
    using Handler = std::function<void(const Freed &)>;

    // The receiver (not owned) owns the watch or outlives it.
    DSFreedObjectsWatch(QObject *receiver, Handler handler);
    ~DSFreedObjectsWatch();
    DSFreedObjectsWatch(const DSFreedObjectsWatch &) = delete;
    DSFreedObjectsWatch &operator=(const DSFreedObjectsWatch &) = delete;

    // Follows the context's frees from now on (none: no longer any);
    // nothing when it is the one followed already.
    void watch(DSManagedObjectContext *context);

private:
    QObject *m_receiver;
    Handler m_handler;
    QPointer<DSManagedObjectContext> m_context;
    QMetaObject::Connection m_connection;
};
