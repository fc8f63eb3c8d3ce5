#include "model/DSStatisticsQueue.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cassert>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#include <pthread.h>

namespace {

// The queue's state, shared by the window's thread and the queue's thread.
// The states of the queue's thread: idle (no job), running one job, then
// waiting until its completion has run on the window's thread, and the
// events the completion posted after it:
//
//   idle --(a job queued, no hold, nothing undelivered)--> running
//   running --(work done)--> undelivered --(completion, then what it posted, run)--> idle
//
// A hold taken while a job runs waits for it to reach undelivered.
class Engine
{
public:
    static Engine &shared()
    {
        // Never destroyed: the thread may still wait at exit.
        static Engine *engine = new Engine;
        return *engine;
    }

    // Starts the queue's thread unless it runs; false when no thread could
    // start (the process's threads or its address space used up).
    bool startThread()
    {
        const std::lock_guard lock(m_mutex);
        if (m_thread.joinable())
            return true;
        try {
            m_thread = std::thread([this] { run(); });
        } catch (const std::system_error &) {
            return false;
        }
        return true;
    }

    void submit(QObject *receiver, DSStatisticsQueue::Work work)
    {
        enqueue(Job{QPointer<QObject>(receiver), receiver, std::move(work), false});
    }

    // A call is an empty job whose completion is the call, queued behind
    // the calls before it but ahead of every job.
    void call(QObject *receiver, DSStatisticsQueue::Completion call)
    {
        enqueue(Job{QPointer<QObject>(receiver), receiver, [call = std::move(call)] { return call; }, true});
    }

    void cancel(const QObject *receiver)
    {
        const std::lock_guard lock(m_mutex);
        std::erase_if(m_jobs, [receiver](const Job &job) { return job.key == receiver && !job.isCall; });
    }

    bool pending()
    {
        const std::lock_guard lock(m_mutex);
        return !m_jobs.empty() || m_running || m_undelivered > 0;
    }

    void hold()
    {
        std::unique_lock lock(m_mutex);
        if (m_holds++ == 0)
            m_changed.wait(lock, [this] { return !m_running; });
    }

    bool tryHold()
    {
        const std::lock_guard lock(m_mutex);
        if (m_holds == 0 && m_running)
            return false;
        ++m_holds;
        return true;
    }

    void release()
    {
        {
            const std::lock_guard lock(m_mutex);
            assert(m_holds > 0);
            if (--m_holds > 0)
                return;
        }
        m_changed.notify_all();
    }

    bool asynchronous = false;

private:
    struct Job
    {
        QPointer<QObject> receiver;
        const QObject *key;
        DSStatisticsQueue::Work work;
        bool isCall;
    };

    void enqueue(Job job)
    {
        assert(job.key);
        {
            const std::lock_guard lock(m_mutex);
            const auto at = job.isCall ? std::find_if(m_jobs.begin(), m_jobs.end(), [](const Job &queued) { return !queued.isCall; })
                                       : m_jobs.end();
            m_jobs.insert(at, std::move(job));
        }
        m_changed.notify_all();
    }

    void run()
    {
        // Named for profilers and debuggers.
        pthread_setname_np(pthread_self(), "ds-statistics");
        for (;;) {
            Job job;
            {
                std::unique_lock lock(m_mutex);
                m_changed.wait(lock, [this] { return !m_jobs.empty() && m_holds == 0 && m_undelivered == 0; });
                job = std::move(m_jobs.front());
                m_jobs.pop_front();
                m_running = true;
            }
            DSStatisticsQueue::Completion done;
            try {
                done = job.work();
            } catch (const std::bad_alloc &) {
                done = nullptr;
            }
            {
                const std::lock_guard lock(m_mutex);
                m_running = false;
                ++m_undelivered;
            }
            m_changed.notify_all();
            deliver(job.receiver, std::move(done));
        }
    }

    // Runs the completion on the window's thread (the receiver's), then
    // lets the next job begin once the window's thread has handled what the
    // completion posted (the layouts and repaints of what it stored): begun
    // at once, the next job would hold those events until it ended.
    void deliver(QPointer<QObject> receiver, DSStatisticsQueue::Completion done)
    {
        QObject *context = QCoreApplication::instance();
        const auto delivered = [this] {
            {
                const std::lock_guard lock(m_mutex);
                --m_undelivered;
            }
            m_changed.notify_all();
        };
        const auto finish = [context, receiver, done = std::move(done), delivered] {
            if (receiver && done)
                done();
            // Posted after what the completion posted, so handled after it.
            if (!QMetaObject::invokeMethod(context, delivered, Qt::QueuedConnection))
                delivered();
        };
        if (!context || !QMetaObject::invokeMethod(context, finish, Qt::QueuedConnection))
            delivered();
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Job> m_jobs;
    bool m_running = false;
    int m_undelivered = 0;
    int m_holds = 0;
    std::thread m_thread;
};

} // namespace

void DSStatisticsQueue::submit(QObject *receiver, Work work)
{
    Engine &engine = Engine::shared();
    if (!engine.asynchronous) {
        Completion done;
        try {
            done = work();
        } catch (const std::bad_alloc &) {
            return;
        }
        if (done)
            done();
        return;
    }
    engine.submit(receiver, std::move(work));
}

void DSStatisticsQueue::cancel(const QObject *receiver)
{
    Engine::shared().cancel(receiver);
}

bool DSStatisticsQueue::pending()
{
    return Engine::shared().pending();
}

void DSStatisticsQueue::waitForIdle()
{
    if (!pending())
        return;
    // Sleeps until an event comes rather than polling, which would take a
    // processor from the job it waits for: each completion posts events,
    // and the timer bounds a sleep.
    QTimer wake;
    wake.start(10);
    while (pending())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

bool DSStatisticsQueue::setAsynchronous(bool on)
{
    Engine &engine = Engine::shared();
    // The thread starts here, not at the first job: a job is submitted from
    // a paint, where a thread that cannot start has no one to tell.
    engine.asynchronous = on && engine.startThread();
    return engine.asynchronous == on;
}

bool DSStatisticsQueue::isAsynchronous()
{
    return Engine::shared().asynchronous;
}

void DSStatisticsQueue::hold()
{
    Engine::shared().hold();
}

void DSStatisticsQueue::release()
{
    Engine::shared().release();
}

void DSStatisticsQueue::callWhenFree(QObject *receiver, Completion call)
{
    Engine &engine = Engine::shared();
    if (!engine.asynchronous) {
        QTimer::singleShot(0, receiver, std::move(call));
        return;
    }
    engine.call(receiver, std::move(call));
}

bool DSStatisticsQueue::tryHold()
{
    return Engine::shared().tryHold();
}
