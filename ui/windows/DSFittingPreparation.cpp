#include "ui/windows/DSFittingPreparation.h"

#include "platform/dispatch/DSCommandWait.h"
#include "regression/ds_load_vrw_programs.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <new>
#include <thread>

namespace {

// A preparation shorter than this (the kernels found in PoCL's cache: 0.2
// to 0.8 s measured, the longer on a machine at load 24) shows nothing.
int g_messageDelayMs = 2000;

// The steps of the running preparation, shared between the window's thread
// and the worker, which the window's thread always joins.
struct Progress
{
    std::mutex mutex;
    std::condition_variable changed;
    int done = 0;
    bool finished = false;
    int status = 0;

    void waitUntilFinished()
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [this] { return finished; });
    }
};

// The running preparation's progress, null when none runs.
Progress *g_running = nullptr;

struct MessageWindow
{
    QPointer<QWidget> widget;
    QProgressBar *bar = nullptr;
};

MessageWindow &messageWindow()
{
    static MessageWindow window;
    return window;
}

void showProgress(int done, int count)
{
    MessageWindow &window = messageWindow();
    if (!window.widget) {
        auto *widget = new QWidget(QApplication::activeWindow(), Qt::Dialog | Qt::WindowTitleHint);
        widget->setAttribute(Qt::WA_DeleteOnClose);
        widget->setObjectName(QStringLiteral("fitting_preparation_window"));
        widget->setWindowTitle(QStringLiteral("Ostrel"));
        auto *layout = new QVBoxLayout(widget);
        auto *label = new QLabel(QString::fromUtf8(DSFittingPreparation::message), widget);
        window.bar = new QProgressBar(widget);
        layout->addWidget(label);
        layout->addWidget(window.bar);
        widget->setMinimumWidth(360);
        window.widget = widget;
    }
    window.bar->setRange(0, count);
    window.bar->setValue(done);
    if (!window.widget->isVisible())
        window.widget->show();
}

// Closes the window at the next turn of the event loop unless another
// preparation has begun by then.
void closeSoon()
{
    QTimer::singleShot(0, qApp, [] {
        if (!g_running && messageWindow().widget)
            messageWindow().widget->close();
    });
}

int runHere(int count, const std::function<int(int)> &step)
{
    for (int i = 0; i < count; ++i)
        if (const int status = step(i); status != 0)
            return status;
    return 0;
}

} // namespace

const char *const DSFittingPreparation::message = "Preparing the model-fitting kernels\u2026";

QWidget *DSFittingPreparation::window()
{
    return messageWindow().widget;
}

int DSFittingPreparation::messageDelay()
{
    return g_messageDelayMs;
}

void DSFittingPreparation::setMessageDelay(int milliseconds)
{
    g_messageDelayMs = milliseconds;
}

void DSFittingPreparation::install()
{
    ds_set_fitting_step_runner(&DSFittingPreparation::run);
}

int DSFittingPreparation::run(int count, const std::function<int(int)> &step)
{
    if (count <= 0)
        return 0;
    QCoreApplication *application = QCoreApplication::instance();
    if (!application || QThread::currentThread() != application->thread())
        return runHere(count, step);
    if (g_running) {
        // Asked for from an event handled while a preparation waits: that
        // one first, then these steps here (each step skips what the other
        // has done).
        g_running->waitUntilFinished();
        return runHere(count, step);
    }
    Progress progress;
    g_running = &progress;
    std::thread worker([&progress, &step, count] {
        int status = 0;
        for (int i = 0; i < count && status == 0; ++i) {
            try {
                status = step(i);
            } catch (const std::bad_alloc &) {
                // The library's own status for memory that ran out.
                status = -6;
            }
            const std::lock_guard lock(progress.mutex);
            progress.done = i + 1;
        }
        {
            const std::lock_guard lock(progress.mutex);
            progress.status = status;
            progress.finished = true;
        }
        progress.changed.notify_all();
    });
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        int done = 0;
        {
            std::unique_lock lock(progress.mutex);
            progress.changed.wait_for(lock, std::chrono::milliseconds(20), [&progress] { return progress.finished; });
            if (progress.finished)
                break;
            done = progress.done;
        }
        // A short preparation (the kernels found in the cache) keeps the
        // window's thread waiting, as the fit's own computation does: events
        // handled inside a command would run code that expects the command
        // to have finished (the naming of its undo step, a refresh).
        if (clock.elapsed() < g_messageDelayMs && !messageWindow().widget)
            continue;
        showProgress(done, count);
        const DSCommandWait waiting;
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    worker.join();
    g_running = nullptr;
    if (messageWindow().widget) {
        showProgress(count, count);
        closeSoon();
    }
    return progress.status;
}
