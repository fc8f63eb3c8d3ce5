#pragma once

#include <QMetaObject>
#include <QObject>

#include <memory>
#include <utility>

// Marks the posting of a queued call from a worker thread for the thread
// sanitizer (nothing in other builds); see ds_invoke_queued.cpp.
class ds_queued_post_scope
{
public:
    ds_queued_post_scope();
    ~ds_queued_post_scope();
    ds_queued_post_scope(const ds_queued_post_scope &) = delete;
    ds_queued_post_scope &operator=(const ds_queued_post_scope &) = delete;
};

// Tells the thread sanitizer that what the posting thread did before the
// post happens before the queued call (nothing in other builds). Qt's queue
// hands the call over under a lock built on a futex, which the sanitizer
// does not see: without this, the main thread's reading of what a worker
// wrote before posting looked like a race whenever the main thread found
// the event without first waking on the dispatcher's file descriptor.
class ds_queued_handoff
{
public:
    // Marks the posting thread's accesses so far as released.
    ds_queued_handoff();
    // Called on the receiving thread before the queued call.
    void acquire() const;

private:
#if defined(__SANITIZE_THREAD__)
    std::shared_ptr<char> m_key; // one synchronisation address per post
#endif
};

// Queues function (a callable taking nothing) to run on the thread of
// context (a document's main thread), from any thread, and returns at once:
// Qt posts it as an event and drops it, uncalled, once context is destroyed.
// The callable is moved into the event and destroyed on context's thread.
template <class Function>
void ds_invoke_queued(QObject *context, Function &&function)
{
    const ds_queued_handoff handoff;
    const ds_queued_post_scope scope;
    QMetaObject::invokeMethod(
        context,
        [handoff, function = std::forward<Function>(function)]() mutable {
            handoff.acquire();
            function();
        },
        Qt::QueuedConnection);
}
