#pragma once

#include <QObject>

#include <functional>

// Where the panes' statistics are computed when they take longer than a
// frame: off the window's thread, one job after the other, so that the
// window answers and repaints meanwhile and each result is shown when it
// arrives.
//
// A job is work run on the queue's own thread, which answers a completion
// run afterwards on the window's thread (it stores what the work computed
// and has the cells that show it redrawn). The work may read the document's
// objects (columns, tables, selections) but writes nothing the window's
// thread reads; the completion may do anything.
//
// Jobs never run beside the window's thread's own work: the application
// holds the queue (hold()) while it handles any event but the paints of
// widgets that only show what is computed already, so a job begins only
// while the window's thread is out of every event handler, and an event
// that comes while a job runs waits for that job to end (one job at most).
// Whatever the window's thread changes between two jobs, a job reads its
// own inputs; a job's inputs are captured when it is submitted.
//
// Synchronous mode (the default, and the tests'): submit() runs the work and
// its completion at once on the calling thread. The application turns on
// the asynchronous mode (DSApplication), where the gate above is in place.
//
// Receivers: every job belongs to a receiver (a QObject of the window's
// thread), which cancels its jobs when their inputs go (a reload, a store
// change, its destruction); a completion whose receiver is gone is dropped.
//
// Everything here but the work is called on the window's thread.
class DSStatisticsQueue
{
public:
    using Completion = std::function<void()>;
    using Work = std::function<Completion()>;

    // Runs work for the receiver (not null): at once in synchronous mode,
    // else behind the jobs queued before it. A work that throws
    // std::bad_alloc has no completion.
    static void submit(QObject *receiver, Work work);
    // Runs the call on the window's thread as soon as no job runs: after
    // the running job, if any, and ahead of the jobs that wait (in
    // synchronous mode, a turn of the event loop later). For the window's
    // own work that may read what a job reads (a view's sizes, a picture's
    // masks), which a plain queued call would make wait for the running
    // job in the window's way. Dropped if the receiver goes first.
    static void callWhenFree(QObject *receiver, Completion call);
    // Drops the receiver's jobs that have not begun (not its calls); the
    // completion of one running still runs.
    static void cancel(const QObject *receiver);
    // Whether a job waits, runs, or has a completion not yet run.
    static bool pending();
    // Runs the window's thread's events until no job is pending (the tests',
    // the benchmarks' and a closing document's wait).
    static void waitForIdle();

    // Turning the asynchronous mode on starts the queue's thread; when it
    // cannot start, the queue stays synchronous and the answer is false.
    static bool setAsynchronous(bool on);
    static bool isAsynchronous();

    // The gate (see above): hold() waits for the running job, if any, to
    // end; no job begins until every hold is released. Holds nest.
    static void hold();
    static void release();
    // Holds the queue unless a job runs (then answers false and holds
    // nothing): for work that can wait for the job instead of the window.
    static bool tryHold();
};
