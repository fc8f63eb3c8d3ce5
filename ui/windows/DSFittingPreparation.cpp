#include "ui/windows/DSFittingPreparation.h"

#include "platform/dispatch/DSCommandWait.h"
#include "regression/ds_load_vrw_programs.h"
#include "ui/DSApplication.h"
#include "ui/ds_sheet_frame.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cassert>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

// Qt's own (QtGui), with which its test library types a key: the key's
// shortcut, when the window has one for it, instead of the key.
Q_GUI_EXPORT bool qt_sendShortcutOverrideEvent(QObject *o, ulong timestamp, int k, Qt::KeyboardModifiers mods,
                                               const QString &text, bool autorep, ushort count);

namespace {

// A preparation shorter than this (the kernels found in PoCL's cache: 0.2
// to 0.8 s measured, the longer on a machine at load 24) shows nothing.
int g_messageDelayMs = 2000;
// A fit shows that it runs after this: soon enough to be seen within half
// a second, late enough that the usual fit of a few thousand rows (tens of
// milliseconds) shows nothing.
int g_fitMessageDelayMs = 300;
// Within a fit the window's thread turns its event loop this long after the
// fit began, so that the windows paint within a frame or two; a fit shorter
// than it (a few thousand rows) keeps the thread waiting, turning nothing.
constexpr int kFitPaintDelayMs = 40;
// Outside a fit (the library's own preparation), where no rule holds the
// user's input, it turns only after this, so that a short preparation
// inside a command handles no event.
constexpr int kPaintDelayMs = 300;

// What a run on the worker is, for its message and for what the window's
// thread may handle meanwhile.
struct Work
{
    enum class Kind {
        Kernels,     // the steps of a preparation of the library, a bar of the steps done
        Computation, // an outcome's computation: touches only the library's record
        Preparation, // a fit's preparation: reads the model's objects
    };
    Kind kind;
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

// The running piece's progress and kind, null when none runs.
Progress *g_running = nullptr;
Work::Kind g_runningKind = Work::Kind::Kernels;
// Whether the window's thread is inside the running piece's turn of the
// event loop (events sent by the wait itself, such as the message
// window's, are not the loop's).
bool g_turning = false;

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

bool isMessageWindow(const QObject *receiver)
{
    const QWidget *message = messageWindow().widget;
    if (!message)
        return false;
    if (const auto *window = qobject_cast<const QWindow *>(receiver))
        return window == message->windowHandle();
    const auto *widget = qobject_cast<const QWidget *>(receiver);
    return widget && (widget == message || message->isAncestorOf(widget));
}

// A menu or another pop-up, as a widget or as its window.
bool isPopup(const QObject *receiver)
{
    if (const auto *window = qobject_cast<const QWindow *>(receiver))
        return window->type() == Qt::Popup;
    const auto *widget = qobject_cast<const QWidget *>(receiver);
    return widget && widget->isWindow() && widget->windowType() == Qt::Popup;
}

// The user's input, which a fit holds until it has ended (see the rule).
// Events sent by code on its own (a window closed by the program, a menu's
// own actions) are not the user's; a shortcut is, whoever sends it.
bool isUsersInput(const QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::Close:
        return event->spontaneous();
    case QEvent::Shortcut:
        return true;
    default:
        return false;
    }
}

// One fit's span: its clock, the user's input it holds and the layouts its
// preparation put off.
struct Span
{
    // Fits begun inside the span (another model's, asked for from an event
    // its wait handled) run within it.
    int depth = 0;
    bool open = false;
    QElapsedTimer clock;
    struct HeldEvent
    {
        QPointer<QObject> receiver;
        std::unique_ptr<QEvent> event;
    };
    std::vector<HeldEvent> input;
    // What the preparation put off: widgets to lay out and to draw again.
    QList<QPointer<QWidget>> layouts, paints;
};

Span &span()
{
    static Span s;
    return s;
}

// What the window's thread does with each event while a fit's span is
// open: the rule of DSFittingPreparation.h, in one place.
class SpanRule : public QObject
{
public:
    bool eventFilter(QObject *receiver, QEvent *event) override
    {
        Span &s = span();
        if (!s.open)
            return false;
        if (isUsersInput(event)) {
            // Qt closes an open menu as another window shows (this
            // message, say) until it has gone: a menu closes at once.
            if (event->type() == QEvent::Close && isPopup(receiver))
                return false;
            s.input.push_back({receiver, std::unique_ptr<QEvent>(event->clone())});
            // Not closed yet: whoever asked sees the window stay.
            if (event->type() == QEvent::Close)
                event->ignore();
            return true;
        }
        const bool preparing = g_turning && g_running && g_runningKind == Work::Kind::Preparation;
        if (!preparing || isMessageWindow(receiver) || DSApplication::mayRunBesideStatistics(receiver, event))
            return false;
        if (auto *widget = qobject_cast<QWidget *>(receiver)) {
            switch (event->type()) {
            case QEvent::LayoutRequest:
                // Asked again once the preparation has ended: a layout asks
                // its widgets' sizes, which may read what it writes.
                putOff(s.layouts, widget);
                return true;
            case QEvent::Paint:
                // Drawn again once it has ended; meanwhile the widget's
                // place shows what lies behind it.
                putOff(s.paints, widget);
                return true;
            case QEvent::Timer:
                // An item view's own timers (its delayed layout) fire
                // again until they have run.
                if (qobject_cast<QAbstractItemView *>(widget))
                    return true;
                break;
            default:
                break;
            }
        }
        return false;
    }

private:
    static void putOff(QList<QPointer<QWidget>> &widgets, QWidget *widget)
    {
        if (!widgets.contains(widget))
            widgets.append(widget);
    }
};

SpanRule &spanRule()
{
    static SpanRule rule;
    return rule;
}

// The message with its bar: the steps done of count, or busy.
void showProgress(const char *text, bool counted, int done, int count)
{
    MessageWindow &window = messageWindow();
    if (!window.widget) {
        // It shows beside the document window without taking its focus: a
        // focus moved away would end an edit in progress there. A fit
        // cannot be stopped, so it shows as a sheet with no button at all.
        auto *widget = new QWidget(QApplication::activeWindow(), Qt::Dialog | Qt::WindowDoesNotAcceptFocus);
        widget->setAttribute(Qt::WA_DeleteOnClose);
        widget->setAttribute(Qt::WA_ShowWithoutActivating);
        widget->setObjectName(QStringLiteral("fitting_preparation_window"));
        widget->setWindowTitle(QStringLiteral("Ostrel"));
        auto *layout = new QVBoxLayout(ds_make_sheet_frame(widget));
        window.label = new QLabel(widget);
        window.bar = new QProgressBar(widget);
        layout->addWidget(window.label);
        layout->addWidget(window.bar);
        widget->setMinimumWidth(360);
        window.widget = widget;
    }
    window.label->setText(QString::fromUtf8(text));
    window.bar->setRange(0, counted ? count : 0);
    window.bar->setValue(counted ? done : 0);
    if (!window.widget->isVisible())
        window.widget->show();
}

// The message the running piece shows after elapsed milliseconds of its
// own: within a fit the fit's once the span is old enough, the kernels'
// over it once their preparation runs long.
void showMessageFor(const Work &work, qint64 elapsed, int done, int count)
{
    const bool kernels = work.kind == Work::Kind::Kernels;
    const bool shown = messageWindow().widget != nullptr;
    if (kernels && (elapsed >= g_messageDelayMs || (shown && !span().open))) {
        showProgress(DSFittingPreparation::message, true, done, count);
        return;
    }
    if (!kernels || span().open) {
        const qint64 fitElapsed = span().open ? span().clock.elapsed() : elapsed;
        if (shown || fitElapsed >= g_fitMessageDelayMs)
            showProgress(DSFittingPreparation::fitMessage, false, 0, 0);
    }
}

// Closes the window at the next turn of the event loop unless another
// preparation or fit has begun by then.
void closeSoon()
{
    if (QWidget *widget = messageWindow().widget)
        QTimer::singleShot(0, widget, [] {
            if (!g_running && !span().open && messageWindow().widget)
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

bool onWindowThread()
{
    QCoreApplication *application = QCoreApplication::instance();
    return application && QThread::currentThread() == application->thread();
}

int runOnWorker(const Work &work, int count, const std::function<int(int)> &step)
{
    if (count <= 0)
        return 0;
    if (!onWindowThread())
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
    g_runningKind = work.kind;
    const auto steps = [&progress, &step, count] {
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
    };
    std::thread worker;
    try {
        worker = std::thread(steps);
    } catch (const std::system_error &) {
        // No thread could start (a limit on the user's threads): the steps
        // run on this thread, the window waiting for them.
        g_running = nullptr;
        steps();
        return progress.status;
    }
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
        const qint64 elapsed = clock.elapsed();
        const qint64 turnAfter = span().open ? kFitPaintDelayMs - span().clock.elapsed() : kPaintDelayMs;
        if (elapsed < turnAfter && !messageWindow().widget)
            continue;
        showMessageFor(work, elapsed, done, count);
        if (!busyCursor) {
            QApplication::setOverrideCursor(Qt::WaitCursor);
            busyCursor = true;
        }
        const DSCommandWait waiting;
        const bool turning = std::exchange(g_turning, true);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        g_turning = turning;
    }
    worker.join();
    g_running = nullptr;
    if (busyCursor)
        QApplication::restoreOverrideCursor();
    // The layouts and paints the preparation put off, now that they may
    // read.
    for (const QPointer<QWidget> &widget : std::exchange(span().layouts, {}))
        if (widget) {
            QEvent request(QEvent::LayoutRequest);
            QCoreApplication::sendEvent(widget, &request);
        }
    for (const QPointer<QWidget> &widget : std::exchange(span().paints, {}))
        if (widget)
            widget->update();
    // Outside a fit the piece's message shows it done until it goes; a
    // fit's stays for its next piece.
    if (messageWindow().widget && !span().open) {
        if (work.kind == Work::Kind::Kernels)
            messageWindow().bar->setValue(count);
        closeSoon();
    }
    return progress.status;
}

// The user's input the span held, handled in order once the command that
// asked for the fit has returned.
void replayHeldInput()
{
    std::vector<Span::HeldEvent> held = std::exchange(span().input, {});
    if (held.empty())
        return;
    auto events = std::make_shared<std::vector<Span::HeldEvent>>(std::move(held));
    DSCommandWait::invokeAfter(qApp, [events] {
        for (Span::HeldEvent &each : *events) {
            // Input held by a fit that the last replay's clicks began waits
            // for that fit in turn.
            if (span().open) {
                span().input.push_back(std::move(each));
                continue;
            }
            if (!each.receiver)
                continue;
            // A key goes to its shortcut first, as a key typed now does.
            if (each.event->type() == QEvent::KeyPress) {
                const auto *key = static_cast<const QKeyEvent *>(each.event.get());
                if (qt_sendShortcutOverrideEvent(each.receiver, key->timestamp(), key->key(), key->modifiers(),
                                                 key->text(), key->isAutoRepeat(), ushort(key->count())))
                    continue;
            }
            QCoreApplication::sendEvent(each.receiver, each.event.get());
        }
    });
}

// The application's fit runner: each piece and span through
// DSFittingPreparation.
class FitRunner : public DSFitRunner
{
public:
    int run(const std::function<int()> &fit) override { return DSFittingPreparation::runFit(fit); }
    int prepare(const std::function<int()> &work) override { return DSFittingPreparation::prepareFit(work); }
    void waitForLibrary() override { DSFittingPreparation::waitForLibrary(); }
    void beginFit() override { DSFittingPreparation::beginFit(); }
    void endFit() override { DSFittingPreparation::endFit(); }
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
    return runOnWorker({Work::Kind::Kernels}, count, step);
}

int DSFittingPreparation::runFit(const std::function<int()> &fit)
{
    return runOnWorker({Work::Kind::Computation}, 1, [&fit](int) { return fit(); });
}

int DSFittingPreparation::prepareFit(const std::function<int()> &work)
{
    return runOnWorker({Work::Kind::Preparation}, 1, [&work](int) { return work(); });
}

void DSFittingPreparation::beginFit()
{
    if (!onWindowThread())
        return;
    Span &s = span();
    if (s.depth++ > 0)
        return;
    assert(!s.open && s.input.empty() && s.layouts.isEmpty() && s.paints.isEmpty());
    s.open = true;
    s.clock.start();
    qApp->installEventFilter(&spanRule());
}

void DSFittingPreparation::endFit()
{
    Span &s = span();
    if (!onWindowThread() || s.depth == 0 || --s.depth > 0)
        return;
    assert(s.open && !g_running);
    s.open = false;
    qApp->removeEventFilter(&spanRule());
    if (messageWindow().widget)
        closeSoon();
    replayHeldInput();
}

bool DSFittingPreparation::fitting()
{
    return span().open;
}

void DSFittingPreparation::waitForLibrary()
{
    if (g_running && onWindowThread())
        g_running->waitUntilFinished();
}
