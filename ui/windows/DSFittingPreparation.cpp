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

#include <algorithm>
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
// A fit shows that it runs after this: soon enough to be seen within half
// a second, late enough that the usual fit of a few thousand rows (tens of
// milliseconds) shows nothing.
int g_fitMessageDelayMs = 300;
// Any run turns the event loop after this, with the busy cursor, so that
// the windows paint and show that the application works, also while a
// preparation has not shown its message yet.
constexpr int kPaintDelayMs = 300;

// What a run on the worker is, for its message: the steps of a preparation
// show a bar of the steps done, a fit a busy bar.
struct Work
{
    const char *message;
    int delayMs;
    bool counted;
};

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
    QLabel *label = nullptr;
    QProgressBar *bar = nullptr;
};

MessageWindow &messageWindow()
{
    static MessageWindow window;
    return window;
}

// The message of the work with its bar: the steps done of count, or busy.
void showProgress(const Work &work, int done, int count)
{
    MessageWindow &window = messageWindow();
    if (!window.widget) {
        auto *widget = new QWidget(QApplication::activeWindow(), Qt::Dialog | Qt::WindowTitleHint);
        widget->setAttribute(Qt::WA_DeleteOnClose);
        widget->setObjectName(QStringLiteral("fitting_preparation_window"));
        widget->setWindowTitle(QStringLiteral("Ostrel"));
        auto *layout = new QVBoxLayout(widget);
        window.label = new QLabel(widget);
        window.bar = new QProgressBar(widget);
        layout->addWidget(window.label);
        layout->addWidget(window.bar);
        widget->setMinimumWidth(360);
        window.widget = widget;
    }
    window.label->setText(QString::fromUtf8(work.message));
    window.bar->setRange(0, work.counted ? count : 0);
    window.bar->setValue(work.counted ? done : 0);
    if (!window.widget->isVisible())
        window.widget->show();
}

// Closes the window at the next turn of the event loop unless another
// preparation or fit has begun by then.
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

int runOnWorker(const Work &work, int count, const std::function<int(int)> &step)
{
    if (count <= 0)
        return 0;
    QCoreApplication *application = QCoreApplication::instance();
    if (!application || QThread::currentThread() != application->thread())
        return runHere(count, step);
    if (g_running) {
        // Asked for from an event handled while a preparation or a fit
        // waits: that one first, then these steps here (each preparation
        // step skips what the other has done).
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
    bool busyCursor = false;
    for (;;) {
        int done = 0;
        {
            std::unique_lock lock(progress.mutex);
            progress.changed.wait_for(lock, std::chrono::milliseconds(20), [&progress] { return progress.finished; });
            if (progress.finished)
                break;
            done = progress.done;
        }
        // A short run (the kernels found in the cache, a fit of a few
        // thousand rows) keeps the window's thread waiting: events handled
        // inside a command would run code that expects the command to have
        // finished (the naming of its undo step, a refresh).
        const qint64 elapsed = clock.elapsed();
        if (elapsed < std::min(kPaintDelayMs, work.delayMs) && !messageWindow().widget)
            continue;
        if (elapsed >= work.delayMs || messageWindow().widget)
            showProgress(work, done, count);
        if (!busyCursor) {
            QApplication::setOverrideCursor(Qt::WaitCursor);
            busyCursor = true;
        }
        const DSCommandWait waiting;
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    worker.join();
    g_running = nullptr;
    if (busyCursor)
        QApplication::restoreOverrideCursor();
    if (messageWindow().widget) {
        showProgress(work, count, count);
        closeSoon();
    }
    return progress.status;
}

// The application's fit runner: each fit through runFit().
class FitRunner : public DSFitRunner
{
public:
    int run(const std::function<int()> &fit) override { return DSFittingPreparation::runFit(fit); }
    void waitForLibrary() override { DSFittingPreparation::waitForLibrary(); }
};

} // namespace

const char *const DSFittingPreparation::message = "Preparing the model-fitting kernels\u2026";
const char *const DSFittingPreparation::fitMessage = "Fitting the model\u2026";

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
    static FitRunner fits;
    ds_set_fitting_step_runner(&DSFittingPreparation::run);
    ds_set_fit_runner(&fits);
}

int DSFittingPreparation::fitMessageDelay()
{
    return g_fitMessageDelayMs;
}

void DSFittingPreparation::setFitMessageDelay(int milliseconds)
{
    g_fitMessageDelayMs = milliseconds;
}

int DSFittingPreparation::run(int count, const std::function<int(int)> &step)
{
    return runOnWorker({message, g_messageDelayMs, true}, count, step);
}

int DSFittingPreparation::runFit(const std::function<int()> &fit)
{
    return runOnWorker({fitMessage, g_fitMessageDelayMs, false}, 1, [&fit](int) { return fit(); });
}

void DSFittingPreparation::waitForLibrary()
{
    QCoreApplication *application = QCoreApplication::instance();
    if (g_running && application && QThread::currentThread() == application->thread())
        g_running->waitUntilFinished();
}
