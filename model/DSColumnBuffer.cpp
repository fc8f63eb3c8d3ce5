#include "model/DSColumnBuffer.h"

#include <QArrayData>

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

ds_column_allocator_s &ds_column_allocator()
{
    static ds_column_allocator_s allocator;
    return allocator;
}

namespace {

using ByteData = QTypedArrayData<char>;

// Where a QByteArray's bytes start behind its header, for a header at the
// allocation's start: every column block keeps that much room in front.
size_t headerRoom()
{
    static const size_t room = size_t(
        reinterpret_cast<char *>(ByteData::dataStart(reinterpret_cast<QArrayData *>(alignof(std::max_align_t)),
                                                     alignof(ByteData::AlignmentDummy)))
        - reinterpret_cast<char *>(alignof(std::max_align_t)));
    return room;
}

char *blockStart(void *block)
{
    return static_cast<char *>(block) - headerRoom();
}

// Qt keeps room for a NUL of its widest text (a char16_t) past the
// capacity of every block it allocates: every column block has it too.
size_t allocation(size_t bytes)
{
    return headerRoom() + bytes + sizeof(char16_t);
}

} // namespace

void *ds_column_block_allocate(size_t bytes)
{
    char *start = static_cast<char *>(ds_column_allocator().allocate(allocation(bytes)));
    return start ? start + headerRoom() : nullptr;
}

void *ds_column_block_reallocate(void *block, size_t bytes)
{
    if (!block)
        return ds_column_block_allocate(bytes);
    char *start = static_cast<char *>(ds_column_allocator().reallocate(blockStart(block), allocation(bytes)));
    return start ? start + headerRoom() : nullptr;
}

void ds_column_block_free(void *block)
{
    if (block)
        std::free(blockStart(block));
}

QByteArray ds_column_block_adopt(void *block, qsizetype used, qsizetype capacity)
{
    Q_ASSERT(block && used >= 0 && used <= capacity);
    // The header Qt's own allocation would have written: one owner, no
    // options, the capacity in bytes. Qt frees the block from its start
    // with free(), as the column allocator's blocks are freed.
    auto *header = new (blockStart(block)) ByteData;
    header->ref_.storeRelaxed(1);
    header->flags = {};
    header->alloc = capacity;
    char *bytes = static_cast<char *>(block);
    Q_ASSERT(bytes == ByteData::dataStart(header, alignof(ByteData::AlignmentDummy)));
    bytes[used] = '\0';
    return QByteArray(QByteArray::DataPointer(header, bytes, used));
}

DSBlockPages ds_fresh_block_pages()
{
    return ds_huge_pages_are_free() ? DSBlockPages::Huge : DSBlockPages::Small;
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
