#pragma once

// How many more threads the process may start under the limit on the
// user's processes (RLIMIT_NPROC, `ulimit -u`), which counts every thread
// of every process the user runs, and the message of a step that a thread
// could not start for.
//
// A thread that cannot start fails alike for want of threads and of
// address space (pthread_create answers EAGAIN to both); the limit and the
// user's threads running tell which it was.

#include <QString>
#include <QtGlobal>

#include <algorithm>

struct ds_thread_room_s
{
    // The soft limit on the user's processes and threads; -1 when there is
    // none, or the user is not held to it (the superuser).
    qint64 limit = -1;
    // The threads of the user's processes running now (those this process
    // can see); -1 when not counted (no limit).
    qint64 running = -1;
    // limit - running (at least 0), or -1 without a limit.
    qint64 room() const { return limit < 0 ? -1 : std::max<qint64>(limit - running, 0); }
};

// The limit and the user's threads, read now.
ds_thread_room_s ds_thread_room();

// "There are not enough threads to STEP: this user may run 12 processes
// and threads at most (ulimit -u), and 12 are running." (step: "import
// “study.csv”").
QString ds_not_enough_threads(const QString &step, const ds_thread_room_s &room = ds_thread_room());

// The message of a step a thread could not start for: ds_not_enough_threads()
// when the limit leaves (all but) no thread to start, else
// ds_not_enough_memory().
QString ds_thread_could_not_start(const QString &step);
