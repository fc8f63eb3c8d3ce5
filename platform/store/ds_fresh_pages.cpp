#include "platform/store/ds_fresh_pages.h"

#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>

void ds_advise_huge_pages(void *block, size_t bytes)
{
    constexpr uintptr_t huge = uintptr_t(2) << 20;
    if (!block || bytes < 2 * huge)
        return;
    const uintptr_t start = (uintptr_t(block) + huge - 1) & ~(huge - 1);
    const uintptr_t end = (uintptr_t(block) + bytes) & ~(huge - 1);
    if (end > start)
        madvise(reinterpret_cast<void *>(start), end - start, MADV_HUGEPAGE);
}

namespace {

// The bytes the kernel holds free in blocks of 2 MB or more, summed over
// its zones; -1 when /proc/buddyinfo cannot be read. Its lines read
// "Node 0, zone Normal c0 c1 ... c10", ck the free blocks of 2^k pages.
int64_t freeHugeBytes()
{
    FILE *file = std::fopen("/proc/buddyinfo", "re");
    if (!file)
        return -1;
    static const int64_t page = int64_t(sysconf(_SC_PAGESIZE));
    const int hugeOrder = page == 4096 ? 9 : 0;
    int64_t bytes = 0;
    char zone[64];
    int node = 0;
    while (std::fscanf(file, " Node %d, zone %63s", &node, zone) == 2) {
        long long count = 0;
        for (int order = 0; std::fscanf(file, "%lld", &count) == 1; ++order)
            if (order >= hugeOrder)
                bytes += int64_t(count) * (page << order);
    }
    std::fclose(file);
    return bytes;
}

} // namespace

bool ds_huge_pages_are_free()
{
    constexpr int64_t k_spare = int64_t(1) << 30;
    static std::atomic<int64_t> checkedAt{-1};  // ms on the steady clock, -1 never
    static std::atomic<bool> spare{false};
    const int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now().time_since_epoch())
                            .count();
    int64_t last = checkedAt.load(std::memory_order_relaxed);
    // One caller looks; the others answer the last look meanwhile.
    if ((last < 0 || now - last >= 1000) && checkedAt.compare_exchange_strong(last, now))
        spare.store(freeHugeBytes() >= k_spare, std::memory_order_relaxed);
    return spare.load(std::memory_order_relaxed);
}

void ds_advise_fresh_pages(void *block, size_t bytes)
{
    if (ds_huge_pages_are_free())
        ds_advise_huge_pages(block, bytes);
}
