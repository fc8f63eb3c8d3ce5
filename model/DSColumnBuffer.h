#pragma once

#include "platform/store/ds_fresh_pages.h"

#include <QByteArray>
#include <QtGlobal>

#include <cstdlib>
#include <cstring>
#include <new>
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
// columns), that costs more than the faults it saves. Under a hypervisor,
// first touching a fresh huge page also cost several times the small pages
// it spares (120 MB: 100 to 350 ms of CPU time against 40 ms), so blocks a
// request makes afresh (a column's sorted values, covariate groups) take
// small pages.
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
//
// An empty buffer is one null pointer: a column holds a dozen buffers, most
// of them never used, and a wide table holds hundreds of thousands of
// columns. What a used buffer keeps (its blocks and counts) is a small
// record made at its first block (or count) and freed by release().
template <class T>
class DSColumnBuffer
{
    static_assert(std::is_trivially_copyable_v<T>, "column buffers hold plain values");

public:
    DSColumnBuffer() = default;
    ~DSColumnBuffer() { release(); }
    DSColumnBuffer(const DSColumnBuffer &) = delete;
    DSColumnBuffer &operator=(const DSColumnBuffer &) = delete;

    T *data() const { return m_state ? m_state->data : nullptr; }
    qint64 capacity() const { return m_state ? m_state->capacity : 0; }
    qint64 used() const { return m_state ? m_state->used : 0; }
    // Setting a count on a buffer without a block makes its state; should
    // memory for that run out, std::bad_alloc is thrown.
    void setUsed(qint64 used)
    {
        if (m_state)
            m_state->used = used;
        else if (used != 0)
            (m_state = new State)->used = used;
    }
    bool isEmpty() const { return data() == nullptr; }

    // Room for at least n elements. The first `used` elements move along
    // when the block is replaced; the rest is uninitialised. Answers the
    // block, or null when memory runs out (the buffer is then unchanged).
    T *reserve(qint64 n, DSBlockPages pages = DSBlockPages::Huge)
    {
        if (m_state && m_state->data && n <= m_state->capacity)
            return m_state->data;
        if (!madeState())
            return nullptr;
        State &s = *m_state;
        T *block = static_cast<T *>(ds_column_block_allocate(bytes(n)));
        if (!block) {
            dropUnusedState();
            return nullptr;
        }
        if (pages == DSBlockPages::Huge)
            ds_advise_huge_pages(block, bytes(n));
        if (s.data && s.used > 0)
            std::memcpy(static_cast<void *>(block), s.data, bytes(qMin(s.used, n)));
        ds_column_block_free(s.retired);
        s.retired = s.data;
        s.data = block;
        s.capacity = qMax<qint64>(n, 1);
        return s.data;
    }

    // Grows or shrinks the block in place to exactly n elements (contents
    // kept up to n). Answers false when memory runs out, leaving the buffer
    // as it was.
    bool reallocate(qint64 n, DSBlockPages pages = DSBlockPages::Huge)
    {
        if (!madeState())
            return false;
        State &s = *m_state;
        void *block = ds_column_block_reallocate(s.data, bytes(n));
        if (!block) {
            dropUnusedState();
            return false;
        }
        if (pages == DSBlockPages::Huge)
            ds_advise_huge_pages(block, bytes(n));
        s.data = static_cast<T *>(block);
        s.capacity = qMax<qint64>(n, 1);
        s.used = qMin(s.used, s.capacity);
        return true;
    }

    // Backs the first n elements' pages (at most the capacity) at once, for
    // a buffer about to be written that far.
    void prefault(qint64 n) { ds_prefault_pages(data(), data() ? size_t(qMin(n, capacity())) * sizeof(T) : 0); }

    // Frees both blocks; the buffer is empty again.
    void release()
    {
        if (!m_state)
            return;
        ds_column_block_free(m_state->data);
        ds_column_block_free(m_state->retired);
        delete m_state;
        m_state = nullptr;
    }

    // Hands the used elements over as the bytes of a QByteArray that owns
    // the block from then on (no copy; spare room past them is given back
    // where the block can shrink in place). The buffer is empty afterwards;
    // an empty buffer gives an empty array.
    QByteArray takeBytes()
    {
        if (!data() || used() <= 0) {
            release();
            return QByteArray();
        }
        if (used() < capacity())
            reallocate(used());
        const QByteArray bytes = ds_column_block_adopt(m_state->data, qsizetype(used()) * qsizetype(sizeof(T)),
                                                       qsizetype(capacity()) * qsizetype(sizeof(T)));
        m_state->data = nullptr;
        release();
        return bytes;
    }

private:
    struct State
    {
        T *data = nullptr;
        T *retired = nullptr;
        qint64 capacity = 0;
        qint64 used = 0;
    };

    static size_t bytes(qint64 n) { return size_t(qMax<qint64>(n, 1)) * sizeof(T); }
    // The state, made when there is none; false when memory runs out.
    bool madeState()
    {
        if (!m_state)
            m_state = new (std::nothrow) State;
        return m_state != nullptr;
    }
    // A state made for a block that could not be had goes again, so that a
    // failed request leaves an empty buffer as it found it.
    void dropUnusedState()
    {
        if (m_state && !m_state->data && !m_state->retired && m_state->used == 0) {
            delete m_state;
            m_state = nullptr;
        }
    }

    State *m_state = nullptr;
};
