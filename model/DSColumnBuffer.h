#pragma once

#include "platform/store/ds_fresh_pages.h"

#include <QByteArray>
#include <QtGlobal>

#include <cstdlib>
#include <cstring>
#include <type_traits>

// How column buffers, the zlib streams that store their arrays, and the
// import's data-dictionary records get memory (blocks are freed with
// std::free). Tests swap these to make an
// allocation fail; nothing else changes them, and never while a column is in
// use.
struct ds_column_allocator_s
{
    void *(*allocate)(size_t bytes) = std::malloc;
    void *(*reallocate)(void *block, size_t bytes) = std::realloc;
};
ds_column_allocator_s &ds_column_allocator();

// Column blocks: memory from ds_column_allocator() with room before it for
// the header of a QByteArray, so that a filled block can become a
// QByteArray's own storage without a copy (ds_column_block_adopt). Each
// answers the block's first byte (aligned for any column element), null
// when memory runs out.
void *ds_column_block_allocate(size_t bytes);
// Grows or shrinks a block (null: a new one), keeping its first
// min(old, bytes) bytes; null when memory runs out, the block then as it
// was.
void *ds_column_block_reallocate(void *block, size_t bytes);
// Frees a block (null: nothing).
void ds_column_block_free(void *block);
// The block as the storage of a QByteArray of its first `used` bytes, of
// `capacity` bytes in all (used <= capacity); the array owns the block from
// then on (its last copy frees it). No bytes are copied.
QByteArray ds_column_block_adopt(void *block, qsizetype used, qsizetype capacity);

// The pages a new block is backed with. Huge pages fault a large array in
// with fewer faults, but on a machine whose memory is fragmented each one
// may first have the kernel compact memory, in the faulting thread: where
// fresh blocks are written once side by side (an import filling its
// columns), that costs more than the faults it saves.
enum class DSBlockPages { Huge, Small };

// The pages for fresh buffers written once, side by side (an import's
// columns): huge while ds_huge_pages_are_free(), else small.
DSBlockPages ds_fresh_block_pages();

// Asks the kernel to back the whole pages inside [block, block + bytes)
// now, in one call, where writing them would fault once a page. Nothing
// where the kernel declines; the contents are unchanged.
void ds_prefault_pages(void *block, size_t bytes);

// One transient array owned by a column (its value buffer, masks, indexes
// and sorted values): a block of `capacity` elements of which the first
// `used` are meaningful.
//
// Blocks that a column hands out grow with reserve(), which never frees the
// block it replaces at once: that block is kept until the buffer grows again
// or is released. A pointer handed out by one request therefore stays
// readable through the column's next request, so x / x (one column read
// twice, one request after the other) never reads freed memory. Private
// blocks (an import buffer) grow in place with reallocate().
template <class T>
class DSColumnBuffer
{
    static_assert(std::is_trivially_copyable_v<T>, "column buffers hold plain values");

public:
    DSColumnBuffer() = default;
    ~DSColumnBuffer() { release(); }
    DSColumnBuffer(const DSColumnBuffer &) = delete;
    DSColumnBuffer &operator=(const DSColumnBuffer &) = delete;

    T *data() const { return m_data; }
    qint64 capacity() const { return m_capacity; }
    qint64 used() const { return m_used; }
    void setUsed(qint64 used) { m_used = used; }
    bool isEmpty() const { return m_data == nullptr; }

    // Room for at least n elements. The first `used` elements move along
    // when the block is replaced; the rest is uninitialised. Answers the
    // block, or null when memory runs out (the buffer is then unchanged).
    T *reserve(qint64 n, DSBlockPages pages = DSBlockPages::Huge)
    {
        if (n <= m_capacity && m_data)
            return m_data;
        T *block = static_cast<T *>(ds_column_block_allocate(bytes(n)));
        if (!block)
            return nullptr;
        if (pages == DSBlockPages::Huge)
            ds_advise_huge_pages(block, bytes(n));
        if (m_data && m_used > 0)
            std::memcpy(static_cast<void *>(block), m_data, bytes(qMin(m_used, n)));
        ds_column_block_free(m_retired);
        m_retired = m_data;
        m_data = block;
        m_capacity = qMax<qint64>(n, 1);
        return m_data;
    }

    // Grows or shrinks the block in place to exactly n elements (contents
    // kept up to n). Answers false when memory runs out, leaving the buffer
    // as it was.
    bool reallocate(qint64 n, DSBlockPages pages = DSBlockPages::Huge)
    {
        void *block = ds_column_block_reallocate(m_data, bytes(n));
        if (!block)
            return false;
        if (pages == DSBlockPages::Huge)
            ds_advise_huge_pages(block, bytes(n));
        m_data = static_cast<T *>(block);
        m_capacity = qMax<qint64>(n, 1);
        m_used = qMin(m_used, m_capacity);
        return true;
    }

    // Backs the first n elements' pages (at most the capacity) at once, for
    // a buffer about to be written that far.
    void prefault(qint64 n) { ds_prefault_pages(m_data, m_data ? size_t(qMin(n, m_capacity)) * sizeof(T) : 0); }

    // Frees both blocks; the buffer is empty again.
    void release()
    {
        ds_column_block_free(m_data);
        ds_column_block_free(m_retired);
        m_data = m_retired = nullptr;
        m_capacity = m_used = 0;
    }

    // Hands the used elements over as the bytes of a QByteArray that owns
    // the block from then on (no copy; spare room past them is given back
    // where the block can shrink in place). The buffer is empty afterwards;
    // an empty buffer gives an empty array.
    QByteArray takeBytes()
    {
        if (!m_data || m_used <= 0) {
            release();
            return QByteArray();
        }
        if (m_used < m_capacity)
            reallocate(m_used);
        const QByteArray bytes = ds_column_block_adopt(m_data, qsizetype(m_used) * qsizetype(sizeof(T)),
                                                       qsizetype(m_capacity) * qsizetype(sizeof(T)));
        m_data = nullptr;
        release();
        return bytes;
    }

private:
    static size_t bytes(qint64 n) { return size_t(qMax<qint64>(n, 1)) * sizeof(T); }

    T *m_data = nullptr;
    T *m_retired = nullptr;
    qint64 m_capacity = 0;
    qint64 m_used = 0;
};
