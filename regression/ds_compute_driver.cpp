#include "regression/ds_compute_driver.h"

#include "model/util/ds_memory.h"
#include "model/util/ds_thread_room.h"
#include "platform/dispatch/ds_blas_threads.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>
#include <QThread>

#include <pthread.h>
#include <sys/sysinfo.h>
#include <unistd.h>

#include <algorithm>
#include <string>

namespace {

// The driver's worker threads: PoCL 3 reads the first, later versions the
// second.
constexpr const char *k_threadVariables[] = {"POCL_MAX_PTHREAD_COUNT", "POCL_CPU_MAX_CU_COUNT"};
constexpr char k_linker[] = "ld";
// The folders the driver's compiler searches before PATH.
constexpr char k_compilerPath[] = "COMPILER_PATH";

QStringList folders(const QByteArray &path)
{
    return QString::fromLocal8Bit(path).split(QDir::listSeparator(), Qt::SkipEmptyParts);
}

// The system's default path (/bin:/usr/bin on glibc), where the linker of
// the system's compilers lives.
QStringList systemFolders()
{
    const size_t length = confstr(_CS_PATH, nullptr, 0);
    if (length == 0)
        return {};
    std::string path(length, '\0');
    confstr(_CS_PATH, path.data(), length);
    return folders(QByteArray(path.c_str()));
}

constexpr qint64 k_mb = 1024 * 1024;
// What the driver maps when its platform is first queried: its libraries
// and its compiler's (measured: 233 MB of PoCL 3.1 with LLVM 15).
constexpr qint64 k_driverLibraries = 240 * k_mb;
// Besides its stack, each worker thread of the driver allocates its printf
// buffer (16 MB) and its local memory (512 KB) as it starts.
constexpr qint64 k_driverThreadBuffers = 17 * k_mb;
// Each thread of the linear algebra maps a work buffer as it starts.
constexpr qint64 k_blasThreadBuffer = 128 * k_mb;

// The stack a thread started without attributes gets: the process's stack
// limit, or the thread library's default without one.
qint64 threadStackBytes()
{
    pthread_attr_t attributes;
    size_t bytes = 0;
    if (pthread_getattr_default_np(&attributes) == 0) {
        pthread_attr_getstacksize(&attributes, &bytes);
        pthread_attr_destroy(&attributes);
    }
    return bytes > 0 ? qint64(bytes) : 8 * k_mb;
}

bool linkerFound()
{
    return !QStandardPaths::findExecutable(QString::fromLatin1(k_linker)).isEmpty()
           || !QStandardPaths::findExecutable(QString::fromLatin1(k_linker), folders(qgetenv(k_compilerPath)))
                   .isEmpty();
}

} // namespace

void ds_size_compute_driver(int threads)
{
    for (const char *variable : k_threadVariables)
        if (!qEnvironmentVariableIsSet(variable))
            qputenv(variable, QByteArray::number(std::max(threads, 1)));
}

int ds_compute_driver_threads()
{
    bool valid = false;
    const int threads = qEnvironmentVariableIntValue(k_threadVariables[0], &valid);
    return valid && threads > 0 ? threads : std::max(get_nprocs(), 1);
}

void ds_reach_compute_driver_linker()
{
    if (linkerFound())
        return;
    const QString linker = QStandardPaths::findExecutable(QString::fromLatin1(k_linker), systemFolders());
    if (linker.isEmpty())
        return;
    QByteArray path = qgetenv(k_compilerPath);
    if (!path.isEmpty())
        path += QDir::listSeparator().toLatin1();
    qputenv(k_compilerPath, path + QFile::encodeName(QFileInfo(linker).path()));
}

QString ds_compute_driver_shortage(bool started)
{
    // Short enough to show whole where the model's coefficients would be.
    if (!linkerFound())
        return QStringLiteral("the OpenCL driver cannot build its kernels: no folder of PATH holds the linker “%1”")
            .arg(QString::fromLatin1(k_linker));
    const ds_thread_room_s room = ds_thread_room();
    if (room.limit < 0)
        return QString();
    // The fit's own thread and the linker's process, and with the driver
    // its threads and the linear algebra's, which its first fit starts.
    qint64 needed = 2;
    if (!started)
        needed += ds_compute_driver_threads() + ds_blas_threads_to_start();
    if (room.room() >= needed)
        return QString();
    return QStringLiteral("the OpenCL driver needs more threads than ulimit -u leaves (%1 for this user, %2 running)")
        .arg(room.limit)
        .arg(room.running);
}

qint64 ds_fitting_libraries_room()
{
    return 128 * k_mb + 128 * k_mb + qint64(std::max(QThread::idealThreadCount(), 1)) * 4 * k_mb;
}

ds_first_fit_plan_s ds_plan_first_fit(qint64 room, int driverThreads, int blasThreads, qint64 stackBytes)
{
    const qint64 driverThread = stackBytes + k_driverThreadBuffers, blasThread = stackBytes + k_blasThreadBuffer;
    ds_first_fit_plan_s plan;
    // The preparation's thread, which queries the platform.
    plan.needed = k_driverLibraries + driverThread + stackBytes + ds_fitting_libraries_room();
    if (room < plan.needed)
        return plan;
    qint64 share = (room - plan.needed) / 2;
    const qint64 furtherDriverThreads = std::min<qint64>(std::max(driverThreads - 1, 0), share / driverThread);
    plan.driverThreads = int(1 + furtherDriverThreads);
    share -= furtherDriverThreads * driverThread;
    plan.blasThreads = int(std::min<qint64>(std::max(blasThreads, 0), share / blasThread));
    return plan;
}

void ds_name_compute_driver_threads()
{
    if (ds_address_space_room() >= 0)
        ds_size_compute_driver(ds_compute_driver_threads());
}

QString ds_fit_compute_driver_to_address_space()
{
    const qint64 room = ds_address_space_room();
    if (room < 0)
        return QString();
    const int driverThreads = ds_compute_driver_threads(), blasThreads = ds_blas_threads_to_start();
    const ds_first_fit_plan_s plan = ds_plan_first_fit(room, driverThreads, blasThreads, threadStackBytes());
    if (plan.driverThreads == 0)
        return QStringLiteral("the OpenCL driver and the fit need about %1 of address space, and the limit "
                              "(ulimit -v) leaves %2")
            .arg(ds_memory_size_text(plan.needed), ds_memory_size_text(room));
    if (plan.driverThreads < driverThreads) {
        // Replaced in place: the variables were named at launch.
        for (const char *variable : k_threadVariables)
            qputenv(variable, QByteArray::number(plan.driverThreads));
        qWarning("The OpenCL driver runs %d of its %d threads: the address-space limit (ulimit -v) leaves %s",
                 plan.driverThreads, driverThreads, qPrintable(ds_memory_size_text(room)));
    }
    if (plan.blasThreads < blasThreads)
        ds_limit_blas_threads(plan.blasThreads + 1);
    return QString();
}
