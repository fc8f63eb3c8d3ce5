#include "ui/DSApplication.h"

#include "model/DSError.h"
#include "model/DSStatDocument.h"
#include "model/DSStatisticsQueue.h"
#include "model/util/ds_memory.h"
#include "model/util/ds_thread_room.h"
#include "platform/dispatch/ds_blas_threads.h"
#include "platform/dispatch/ds_parallel_for.h"
#include "platform/store/DSManagedObjectModel.h"
#include "regression/ds_compute_driver.h"

#include <QAbstractItemView>
#include <QByteArray>
#include <QCheckBox>
#include <QChildEvent>
#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVariantAnimation>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <typeindex>
#include <typeinfo>
#include <utility>

#include <malloc.h>
#include <sys/resource.h>

namespace {

// The message showing, so that failures in a row show one.
QPointer<QMessageBox> &shownMessage()
{
    static QPointer<QMessageBox> shown;
    return shown;
}

// Main thread only, as the message boxes.
DSApplication::DocumentMessagePresenter &documentMessagePresenter()
{
    static DSApplication::DocumentMessagePresenter presenter = nullptr;
    return presenter;
}

QWidget *windowOf(QObject *receiver)
{
    for (QObject *object = receiver; object; object = object->parent())
        if (auto *widget = qobject_cast<QWidget *>(object))
            return widget->window();
    return QApplication::activeWindow();
}

// Qt's raster engine and image conversions cut large fills into pieces run
// on the global pool, which starts its threads on demand and waits for each
// piece; a thread the system cannot start then (address space used up)
// leaves the piece unrun and the window waiting for ever. The pool's threads
// are started here once and kept, so painting never starts one. The pieces
// are short loops over pixels: a small stack serves them.
void startImageWorkers()
{
    constexpr uint k_stackBytes = 512 * 1024;
    QThreadPool *pool = QThreadPool::globalInstance();
    pool->setStackSize(k_stackBytes);
    pool->setExpiryTimeout(-1);
    const int threads = pool->maxThreadCount();
    // Shared with the tasks, which may outlive the wait below on a busy
    // machine.
    struct Start
    {
        std::mutex mutex;
        std::condition_variable arrived;
        int running = 0;
        QSemaphore done;
        std::chrono::steady_clock::time_point deadline;
    };
    auto start = std::make_shared<Start>();
    start->deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    // One task a thread, each held (asleep, not spinning: a busy machine
    // schedules the last threads late) until all run, so that the pool
    // starts every thread it may have.
    for (int i = 0; i < threads; ++i)
        pool->start([start, threads] {
            {
                std::unique_lock lock(start->mutex);
                if (++start->running == threads)
                    start->arrived.notify_all();
                else
                    start->arrived.wait_until(lock, start->deadline, [&] { return start->running == threads; });
            }
            start->done.release();
        });
    start->done.tryAcquire(threads, 1000);
}

// The allocator gives each thread that allocates while the others do an
// arena of its own, up to eight a core, and each arena reserves 64 MB of
// address space: with the worker pool, the painting pool and the libraries'
// threads some 15 of them, about 1 GB, which an address-space limit
// (ulimit -v) counts as used. Four serve the threads that allocate at once.
// Under an address-space limit their reservations take at most an eighth
// of it, down to the main arena alone: a few hundred megabytes left room
// for the window only when no other arena took its 64 MB first, which
// depended on the threads' timing, and a paint or a thread's start short
// of the room ended the launch.
// Set before the first thread starts: the allocator fixes its bound when it
// first needs more arenas. A bound given to the process (MALLOC_ARENA_MAX,
// or glibc.malloc.arena_max in GLIBC_TUNABLES) is the user's and stands.
void capArenas()
{
    if (qEnvironmentVariableIsSet("MALLOC_ARENA_MAX") || qgetenv("GLIBC_TUNABLES").contains("glibc.malloc.arena_max="))
        return;
    constexpr qint64 k_arenaBytes = qint64(64) << 20;
    int arenas = 4;
    if (rlimit limit{}; getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        arenas = int(std::clamp<qint64>(qint64(limit.rlim_cur) / 8 / k_arenaBytes, 1, arenas));
    mallopt(M_ARENA_MAX, arenas);
}

// The threads a launch needs past those running: the window system's
// event thread, a painting thread and an import's thread, and one for the
// statistics queue.
constexpr qint64 k_threadsToStart = 4;

// Where a limit on the user's processes (ulimit -u) leaves less room than a
// thread a core for every pool, the room is shared out before any pool
// starts a thread: each library's pool would end the process, or leave a
// paint waiting for ever, at the first thread it cannot start. Kept free:
// an import's thread and its reader's, the statistics queue's and the first
// fit's preparation, and `coming` threads about to start. The share of
// each pool before its bounds, or -1 without a limit.
qint64 threadShare(qint64 coming)
{
    const qint64 room = ds_thread_room().room();
    return room < 0 ? -1 : std::max<qint64>(room - coming - 4, 0) / 4;
}

int cores()
{
    return std::max(QThread::idealThreadCount(), 1);
}

void shareOutThreads()
{
    const qint64 share = threadShare(0);
    if (share < 0)
        return;
    QThreadPool::globalInstance()->setMaxThreadCount(int(std::clamp<qint64>(share, 1, cores())));
    ds_limit_workers(int(std::clamp<qint64>(share + 1, 1, cores())));
    ds_limit_blas_threads(int(std::clamp<qint64>(share, 1, cores())));
}

// What is set while the process runs one thread, before the base starts
// its own (the window system's event reader, counted here): the
// allocator's arenas and the environment the compute driver reads, since
// adding a variable may move the environment under another thread's
// getenv. The driver's threads take their share of a limit on threads
// (started by the first fit), are named under an address-space limit (so
// that the first fit can lower them in place), and its linker's folder is
// named where PATH lacks it. Returns argc, so that it runs before the base.
int &prepareProcess(int &argc)
{
    capArenas();
    if (const qint64 share = threadShare(1); share >= 0)
        ds_size_compute_driver(int(std::clamp<qint64>(share, 1, cores())));
    ds_reach_compute_driver_linker();
    ds_name_compute_driver_threads();
    return argc;
}

} // namespace

QString DSApplication::threadShortage()
{
    const ds_thread_room_s room = ds_thread_room();
    if (room.limit < 0 || room.room() >= k_threadsToStart)
        return QString();
    return ds_not_enough_threads(QStringLiteral("start Ostrel"), room);
}

DSApplication::DSApplication(int &argc, char **argv) : QApplication(prepareProcess(argc), argv)
{
    // Before the pools' threads start.
    shareOutThreads();
    // While memory is plentiful: a worker the pool failed to start later,
    // short of memory, would end the process with the user's work, and a
    // painting thread would leave the window waiting for ever.
    ds_start_workers();
    startImageWorkers();
    // The documents' entity model, read once for the process: a File ▸ New
    // short of memory then needs no read of it.
    DSManagedObjectModel::modelNamed(DSStatDocument::storeModels().last());
}

namespace {

// One of Qt's own animations that ended and deletes itself.
bool isEndedAnimation(const QObject *receiver)
{
    return typeid(*receiver) == typeid(QPropertyAnimation) || typeid(*receiver) == typeid(QVariantAnimation);
}

// The animation whose deletion is being handled, if any.
const QObject *&animationBeingDeleted()
{
    static const QObject *animation = nullptr;
    return animation;
}

// The widgets whose layout requests came while a statistics job ran. A
// layout asks its widgets' sizes, which may read what the job reads, so it
// waits for the job; but not in the window's way: the window paints as it
// was laid out meanwhile, and the widgets are asked again once the job ends.
QList<QPointer<QWidget>> &deferredLayouts()
{
    static QList<QPointer<QWidget>> widgets;
    return widgets;
}

// Holds the statistics queue for the event, and answers true; or, for a
// widget's layout request while a job runs, keeps it for later and answers
// false.
bool holdOrDefer(QObject *receiver, const QEvent *event)
{
    auto *widget = event->type() == QEvent::LayoutRequest ? qobject_cast<QWidget *>(receiver) : nullptr;
    if (!widget)
        DSStatisticsQueue::hold();
    else if (!DSStatisticsQueue::tryHold()) {
        if (!deferredLayouts().contains(widget))
            deferredLayouts().append(widget);
        return false;
    }
    // No job runs: the layouts that waited for the last one are done
    // before the event, which came after them (a render it begins takes
    // the laid-out size).
    for (const QPointer<QWidget> &each : std::exchange(deferredLayouts(), {}))
        if (each) {
            QEvent request(QEvent::LayoutRequest);
            QCoreApplication::sendEvent(each, &request);
        }
    return true;
}

} // namespace

bool DSApplication::notify(QObject *receiver, QEvent *event)
{
    const bool held = !mayRunBesideStatistics(receiver, event);
    if (held && !holdOrDefer(receiver, event))
        return true;
    const bool deletesAnimation = event->type() == QEvent::DeferredDelete && isEndedAnimation(receiver);
    const QObject *const deletedBefore = animationBeingDeleted();
    if (deletesAnimation)
        animationBeingDeleted() = receiver;
    bool handled = false;
    try {
        handled = QApplication::notify(receiver, event);
    } catch (const std::bad_alloc &) {
        presentOutOfMemory(receiver, ds_not_enough_memory(QStringLiteral("finish this step")));
    }
    animationBeingDeleted() = deletedBefore;
    if (held)
        DSStatisticsQueue::release();
    return handled;
}

namespace {

const char k_paintsFromCaches[] = "ds_paints_from_caches";

// Qt's own widgets whose painting reads no model of ours, by exact class (a
// subclass of ours may compute in its paint).
bool isPlainQtWidget(const QWidget *widget)
{
    static const std::type_index plain[] = {
        typeid(QWidget),       typeid(QFrame),         typeid(QLabel),       typeid(QPushButton),
        typeid(QToolButton),   typeid(QCheckBox),      typeid(QRadioButton), typeid(QScrollBar),
        typeid(QSplitter),     typeid(QSplitterHandle), typeid(QToolBar),    typeid(QMainWindow),
        typeid(QProgressBar),  typeid(QLineEdit),      typeid(QComboBox),    typeid(QSlider),
        typeid(QStackedWidget), typeid(QGroupBox),     typeid(QTabBar),      typeid(QMenuBar),
        typeid(QStatusBar),    typeid(QScrollArea),    typeid(QDialog),      typeid(QMenu)};
    const std::type_index type(typeid(*widget));
    return std::find(std::begin(plain), std::end(plain), type) != std::end(plain);
}

bool paintsFromCaches(const QWidget *widget)
{
    if (widget->property(k_paintsFromCaches).toBool())
        return true;
    // A scroll area's viewport paints for its area (an item view its cells);
    // the holders of its scroll bars, Qt's own, only their background.
    if (const auto *area = qobject_cast<const QAbstractScrollArea *>(widget->parentWidget())) {
        if (area->viewport() == widget)
            return paintsFromCaches(area);
        const QString name = widget->objectName();
        if (name == QLatin1String("qt_scrollarea_hcontainer") || name == QLatin1String("qt_scrollarea_vcontainer"))
            return true;
    }
    return isPlainQtWidget(widget);
}

// Qt's animation driver, whose timer and calls advance Qt's own animations
// (a busy bar, a main window's toolbars): what they change on a widget
// reaches it as the widget's own events, each judged on its own.
bool isAnimationDriver(const QObject *receiver)
{
    const char *name = receiver->metaObject()->className();
    for (const char *driver : {"QDefaultAnimationDriver", "QUnifiedTimer", "QAnimationTimer"})
        if (std::strcmp(name, driver) == 0)
            return true;
    return false;
}

} // namespace

bool DSApplication::mayRunBesideStatistics(QObject *receiver, const QEvent *event)
{
    switch (event->type()) {
    case QEvent::UpdateRequest:
    case QEvent::UpdateLater:
        return true;
    case QEvent::Paint:
        if (const auto *widget = qobject_cast<const QWidget *>(receiver))
            return paintsFromCaches(widget);
        // A window's paint only sends its widgets theirs, each judged here.
        return qobject_cast<const QWindow *>(receiver) != nullptr;
    case QEvent::Timer:
        // An item view's own timers (its delayed layout, its column sizes)
        // read what its paint reads.
        if (const auto *view = qobject_cast<const QAbstractItemView *>(receiver))
            return paintsFromCaches(view);
        return isAnimationDriver(receiver);
    case QEvent::MetaCall:
        return isAnimationDriver(receiver);
    case QEvent::ChildRemoved:
        // That animation leaving the widget it moved, which learns nothing
        // else of it.
        return static_cast<const QChildEvent *>(event)->child() == animationBeingDeleted();
    case QEvent::DeferredDelete:
        return isEndedAnimation(receiver);
    default:
        return false;
    }
}

void DSApplication::markPaintsFromCaches(QWidget *widget)
{
    widget->setProperty(k_paintsFromCaches, true);
    if (auto *view = qobject_cast<QAbstractItemView *>(widget)) {
        view->viewport()->setProperty(k_paintsFromCaches, true);
        if (auto *tree = qobject_cast<QTreeView *>(view)) {
            tree->header()->setProperty(k_paintsFromCaches, true);
            tree->header()->viewport()->setProperty(k_paintsFromCaches, true);
        }
    }
}

void DSApplication::setDocumentMessagePresenter(DocumentMessagePresenter presenter)
{
    documentMessagePresenter() = presenter;
}

void DSApplication::presentOutOfMemory(QObject *receiver, const QString &message)
{
    qWarning("%s", qPrintable(message));
    if (shownMessage())
        return;
    QWidget *window = windowOf(receiver);
    // The document presents it as every other error of its own.
    if (documentMessagePresenter() && documentMessagePresenter()(window, message))
        return;
    auto *alert = new QMessageBox(QMessageBox::Warning, QString(), message, QMessageBox::Ok, window);
    alert->setObjectName(QStringLiteral("error_alert"));
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    shownMessage() = alert;
    alert->open();
}
