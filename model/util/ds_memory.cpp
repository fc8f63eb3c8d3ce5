/*
 * Estimates the memory the process can still take, from the system's figure and the address-space
 * limit, and words the message for a step that does not fit. Throughout, -1 stands for an unknown
 * figure, and an unknown figure never refuses a step.
 */
#include "model/util/ds_memory.h"

#include <QFile>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// MemAvailable of /proc/meminfo in bytes, or -1.
qint64 systemAvailable()
{
    std::FILE *meminfo = std::fopen("/proc/meminfo", "r");
    if (!meminfo)
        return -1;
    char line[256];
    qint64 kilobytes = -1;
    // Lines with another label fail on the literal text and convert nothing, so the loop reads on
    // to the matching one.
    while (std::fgets(line, sizeof line, meminfo))
        if (long long kb = 0; std::sscanf(line, "MemAvailable: %lld kB", &kb) == 1) {
            kilobytes = kb;
            break;
        }
    std::fclose(meminfo);
    return kilobytes < 0 ? -1 : kilobytes * 1024;
}

} // namespace

// The size mapped is the first field of /proc/self/statm.
qint64 ds_address_space_room()
{
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return -1;
    std::FILE *statm = std::fopen("/proc/self/statm", "r");
    if (!statm)
        return -1;
    long long pages = -1;
    const bool read = std::fscanf(statm, "%lld", &pages) == 1;
    std::fclose(statm);
    if (!read || pages < 0)
        return -1;
    const qint64 mapped = pages * qint64(sysconf(_SC_PAGESIZE));
    // Held at 0, since a negative result would read as unknown and let any step through.
    return std::max<qint64>(qint64(limit.rlim_cur) - mapped, 0);
}

qint64 ds_available_memory()
{
    const qint64 system = systemAvailable(), room = ds_address_space_room();
    // With one figure unknown, the larger is the known one: -1 and 500 give 500. Two unknowns stay
    // -1.
    if (system < 0 || room < 0)
        return std::max(system, room);
    return std::min(system, room);
}

bool ds_memory_suffices(qint64 needed, qint64 *available)
{
    const qint64 have = ds_available_memory();
    if (available)
        *available = have;
    return have < 0 || needed <= have;
}

QString ds_memory_size_text(qint64 bytes)
{
    constexpr double mb = 1024.0 * 1024.0, gb = 1024.0 * mb;
    if (bytes >= qint64(gb))
        return QStringLiteral("%1 GB").arg(double(bytes) / gb, 0, 'f', 1);
    // Rounded to the nearest megabyte but at least 1, so a small size is not shown as "0 MB".
    return QStringLiteral("%1 MB").arg(std::max<qint64>(qint64(double(bytes) / mb + 0.5), 1));
}

QString ds_not_enough_memory(const QString &step, qint64 needed, qint64 available)
{
    // Figures that do not show a shortage are left out, as when an allocation failed although the
    // estimate fitted.
    if (needed < 0 || available < 0 || needed <= available)
        return QStringLiteral("There is not enough memory to %1.").arg(step);
    // All three texts go into one arg call, so a "%2" inside the step's own text is not taken for
    // a place to fill.
    return QStringLiteral("There is not enough memory to %1: it needs about %2, and %3 is available.")
        .arg(step, ds_memory_size_text(needed), ds_memory_size_text(available));
}
