#pragma once

#include "platform/dispatch/ds_invoke_queued.h"

#include <QCoreApplication>
#include <QPointer>
#include <QtGlobal>

#include <exception>
#include <system_error>
#include <thread>
#include <utility>

// Runs work on a thread of its own that nobody joins, then queues done on
// the main thread, unless context has been destroyed by then. For work that
// may wait on a server that never answers: neither a window nor the
// application waits for it. An exception that work lets out is logged
// ("Exception: ...") and done still runs. What work writes before it ends
// is visible to done. False, and neither work nor done run, when no thread
// could start (memory short): the caller says so.
template <class Work, class Done>
[[nodiscard]] bool ds_run_detached(QObject *context, Work work, Done done)
{
    try {
        std::thread([context = QPointer<QObject>(context), work = std::move(work), done = std::move(done)]() mutable {
            try {
                work();
            } catch (const std::exception &exception) {
                qWarning("Exception: %s", exception.what());
            }
            ds_invoke_queued(QCoreApplication::instance(), [context, done = std::move(done)]() mutable {
                if (context)
                    done();
            });
        }).detach();
    } catch (const std::system_error &) {
        return false;
    }
    return true;
}
