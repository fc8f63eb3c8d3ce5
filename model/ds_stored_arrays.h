#pragma once

// What the stored column classes share in filling their import buffers and
// in keeping the mask of their NaN rows.

#include "model/DSColumnBuffer.h"
#include "model/ds_value_range.h"

#include <QByteArray>
#include <QtGlobal>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>

// Grows an import buffer to hold `needed` entries: a first block of 4,
// doubled until it holds them. The first block is small because a file of
// 100,000 columns and one row has as many buffers (64 entries each were 53 MB
// of the import's peak): a long column costs a few more doublings, where it
// is not reserved at once, and the copies of all doublings together stay
// under the column's final size. Import buffers are written once, side by
// side, as soon as they are made: ds_fresh_block_pages(). False on
// allocation failure ("Error in malloc()" or "Error in realloc()" logged),
// the buffer as it was.
template <class T>
bool ds_grow_import_buffer(DSColumnBuffer<T> &buffer, qint64 needed)
{
    qint64 capacity = buffer.isEmpty() ? 4 : buffer.capacity();
    while (capacity < needed)
        capacity *= 2;
    if (buffer.isEmpty()) {
        if (!buffer.reserve(capacity, ds_fresh_block_pages())) {
            qCritical("Error in malloc()");
            return false;
        }
        buffer.setUsed(0);
    } else if (capacity > buffer.capacity() && !buffer.reallocate(capacity, ds_fresh_block_pages())) {
        qCritical("Error in realloc()");
        return false;
    }
    return true;
}

// Makes an import buffer hold at least n entries, growing it to exactly n
// when it must grow (its entries kept). False on allocation failure
// (logged as above), the buffer as it was.
template <class T>
bool ds_reserve_import_buffer(DSColumnBuffer<T> &buffer, qint64 n)
{
    if (!buffer.isEmpty() && n <= buffer.capacity())
        return true;
    if (buffer.isEmpty()) {
        if (!buffer.reserve(n, ds_fresh_block_pages())) {
            qCritical("Error in malloc()");
            return false;
        }
        buffer.setUsed(0);
    } else if (!buffer.reallocate(n, ds_fresh_block_pages())) {
        qCritical("Error in realloc()");
        return false;
    }
    return true;
}

// Appends the n entries at values to an import buffer grown as above.
// False on allocation failure, nothing added.
template <class T>
bool ds_append_to_buffer(DSColumnBuffer<T> &buffer, const T *values, qint64 n)
{
    if (n <= 0)
        return true;
    if (!ds_grow_import_buffer(buffer, buffer.used() + n))
        return false;
    std::memcpy(static_cast<void *>(buffer.data() + buffer.used()), values, size_t(n) * sizeof(T));
    buffer.setUsed(buffer.used() + n);
    return true;
}

// Appends x to an import buffer grown as above. False on allocation
// failure, the value not added and the buffer as it was. Inline: an import
// appends every cell through it, and a buffer with room takes x at once.
template <class T>
inline bool ds_append_to_buffer(DSColumnBuffer<T> &buffer, T x)
{
    const qint64 used = buffer.used();
    if (used >= buffer.capacity() || buffer.isEmpty()) [[unlikely]] {
        if (!ds_grow_import_buffer(buffer, used + 1))
            return false;
    }
    buffer.data()[used] = x;
    buffer.setUsed(used + 1);
    return true;
}

// About the bytes an array of `entries` 8-byte entries takes once its
// stored stream of storedBytes is inflated: the entries' bytes, but never
// more than the stream can inflate to (deflate gives at most about 1032
// bytes a byte), so that a damaged row count of billions asks for no more
// than its stream holds. A negative storedBytes (not known) leaves the
// entries' bytes.
qint64 ds_inflated_bytes_estimate(qint64 entries, qint64 storedBytes);

// A stored array's zlib stream of the bytes (zlibDeflateOrStore()): "" for
// none (how an empty array is stored), none when deflating fails.
std::optional<QByteArray> ds_deflate_stored_array(const QByteArray &bytes);

// Sets the bit of row in a NaN mask over rows rows, allocating the mask
// zeroed at its first bit (so a column without missing rows has none).
// When that allocation fails it logs "Error in malloc()" and throws
// std::bad_alloc: a mask short of its rows would read them as values.
void ds_mark_nan_row(DSColumnBuffer<uint8_t> &mask, qint64 rows, qint64 row);

// Makes the NaN mask over rows rows of the first `valued` of values (the
// rows past them left unmarked), the rows side by side; none (the mask
// released) when no value is NaN, so a column without missing rows has
// none. With fraction, also tells whether any of those values is neither
// NaN nor a whole number (DSNumericColumn::isWhole()), and with range the
// least and greatest of those that are not NaN. Memory for the mask
// running out logs "Error in malloc()" and throws std::bad_alloc, as
// ds_mark_nan_row() does.
void ds_mark_nan_values(DSColumnBuffer<uint8_t> &mask, qint64 rows, const double *values, qint64 valued,
                        bool *fraction = nullptr, ds_value_range *range = nullptr);

// What a scan of an import's array of doubles found: the NaN mask over its
// rows (empty when none is NaN), whether every value is NaN or whole, and
// the least and greatest of the values that are not NaN.
// `of` is the array's first byte, which tells whether a later read is of
// the same array.
struct DSHeldScan
{
    const char *of = nullptr;
    qint64 rows = 0;
    QByteArray missing;
    bool onlyIntegers = true;
    ds_value_range range;
};

// What the import's scan of a column's buffer of doubles found (its NaN
// mask, DSNanMaskScan), held from the scan until the column is finished.
struct DSImportFindings
{
    // The buffer and its appended rows when scanned.
    const double *of = nullptr;
    qint64 imported = 0;
    // The rows the mask covers: the appended ones and the table's rows past
    // them, which finishing fills as missing.
    qint64 rows = 0;
    DSColumnBuffer<uint8_t> missing;
    bool fraction = false;
    ds_value_range range;
    // At most two distinct non-missing values (none included), where asked.
    bool fewValues = false;

    // Whether they are of the buffer at `buffer` as it is: `imported` rows
    // appended, in a table of tableRows rows.
    bool cover(const double *buffer, qint64 appended, qint64 tableRows) const
    {
        return of == buffer && imported == appended && rows == std::max(appended, tableRows);
    }
    // The scan of the held array they make once the rows past the appended
    // ones are filled as missing (marked here), taking the mask over; `of`
    // left for the held array. Memory for the mask running out throws as
    // ds_mark_nan_row().
    DSHeldScan heldScan();
};

// A copy of the import's scan (null: none) for the held array values of
// rows rows, when it is over as many rows.
std::optional<DSHeldScan> ds_import_scan_of(const DSHeldScan *importScan, const QByteArray &values, qint64 rows);

// Scans the first rows doubles of values (aligned for doubles) on the
// calling thread, telling fractions only when asked (else onlyIntegers
// stays true); none when values holds fewer or memory for the mask runs
// out.
std::optional<DSHeldScan> ds_scan_held_doubles(const QByteArray &values, qint64 rows, bool fractions);

// ORs the bytes of a NaN mask from byte offset / 8 up to length into the
// shared missing mask.
void ds_or_nan_mask(uint8_t *shared, const DSColumnBuffer<uint8_t> &mask, qint64 offset, qint64 length);

// Sets the bits of rows [from, to) in a NaN mask over rows rows, a byte at
// a time (a damaged row count of two billion costs one memset, not two
// billion calls); the mask is allocated zeroed when the range is not empty
// and there is none yet, failing as ds_mark_nan_row() does.
void ds_mark_nan_rows(DSColumnBuffer<uint8_t> &mask, qint64 rows, qint64 from, qint64 to);

// Reading a stored array back. A stored array is checked whole before any
// of it is used: a column whose array fails is damaged and reads as
// missing, never as other values. Each answers true with the inflated
// bytes in out (empty for empty stored data), or false, out empty, when
// the array is damaged: its stream does not inflate to its checksum, bytes
// follow the stream, it holds more than maxRows entries (inflating stops
// there, so a small stream claiming gigabytes costs no more than the
// rows), or it is not a whole number of 8-byte entries. Memory running
// out is no damage: it throws std::bad_alloc, out as it was. Pure functions
// of their arguments: they may run on any thread.
bool ds_inflate_stored_doubles(const QByteArray &stored, qint64 maxRows, QByteArray *out);
// A text column's two arrays: the offsets as above, and the texts, which
// must end in a NUL when there are any; every offset must be -1 (blank) or
// lie inside the texts.
bool ds_inflate_stored_texts(const QByteArray &storedTexts, const QByteArray &storedOffsets, qint64 maxRows,
                             QByteArray *texts, QByteArray *offsets);
