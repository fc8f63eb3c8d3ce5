#include "model/DSColumnBuffer.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

ds_column_allocator_s &ds_column_allocator()
{
    static ds_column_allocator_s allocator;
    return allocator;
}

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

void ds_prefault_pages(void *block, size_t bytes)
{
#ifdef MADV_POPULATE_WRITE
    static const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
    const uintptr_t start = (uintptr_t(block) + page - 1) & ~(page - 1);
    const uintptr_t end = (uintptr_t(block) + bytes) & ~(page - 1);
    if (block && end > start)
        madvise(reinterpret_cast<void *>(start), end - start, MADV_POPULATE_WRITE);
#else
    (void)block, (void)bytes;
#endif
}
