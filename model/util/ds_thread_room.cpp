#include "model/util/ds_thread_room.h"

#include "model/util/ds_memory.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <dirent.h>

namespace {

// The real user and the thread count of a process, from its status file;
// false when it is gone or unreadable.
bool readStatus(const char *pid, uid_t *uid, qint64 *threads)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%s/status", pid);
    std::FILE *status = std::fopen(path, "re");
    if (!status)
        return false;
    bool haveUid = false, haveThreads = false;
    char line[256];
    while ((!haveUid || !haveThreads) && std::fgets(line, sizeof line, status)) {
        unsigned long value = 0;
        long long count = 0;
        if (std::sscanf(line, "Uid: %lu", &value) == 1) {
            *uid = uid_t(value);
            haveUid = true;
        } else if (std::sscanf(line, "Threads: %lld", &count) == 1) {
            *threads = count;
            haveThreads = true;
        }
    }
    std::fclose(status);
    return haveUid && haveThreads;
}

// The threads of every process whose real user is uid.
qint64 threadsOfUser(uid_t uid)
{
    DIR *proc = opendir("/proc");
    if (!proc)
        return -1;
    qint64 total = 0;
    while (const dirent *entry = readdir(proc)) {
        if (!std::isdigit(static_cast<unsigned char>(entry->d_name[0])))
            continue;
        uid_t owner = 0;
        qint64 threads = 0;
        if (readStatus(entry->d_name, &owner, &threads) && owner == uid)
            total += threads;
    }
    closedir(proc);
    return total;
}

} // namespace

ds_thread_room_s ds_thread_room()
{
    ds_thread_room_s room;
    rlimit limit{};
    // The kernel does not hold the superuser to the limit.
    if (getuid() == 0 || getrlimit(RLIMIT_NPROC, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return room;
    const qint64 running = threadsOfUser(getuid());
    if (running < 0)
        return room;
    room.limit = qint64(limit.rlim_cur);
    room.running = running;
    return room;
}

QString ds_not_enough_threads(const QString &step, const ds_thread_room_s &room)
{
    if (room.limit < 0)
        return QStringLiteral("There are not enough threads to %1.").arg(step);
    return QStringLiteral("There are not enough threads to %1: this user may run %2 processes and threads at most "
                          "(ulimit -u), and %3 are running.")
        .arg(step)
        .arg(room.limit)
        .arg(room.running);
}

QString ds_thread_could_not_start(const QString &step)
{
    // The thread that failed is not counted: one more start may be left.
    const ds_thread_room_s room = ds_thread_room();
    return room.limit >= 0 && room.room() <= 1 ? ds_not_enough_threads(step, room) : ds_not_enough_memory(step);
}
