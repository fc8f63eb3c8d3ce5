/*
 * Packs and unpacks a column's stored arrays and builds the bit masks of its missing rows. Both
 * row-marking functions go through one allocation step, so a mask stays empty until a row is
 * missing. Scans of doubles gather the mask, the value range and the fraction flag in a
 * DSHeldScan, tied to its array by address. Inflating checks sizes, the closing NUL and each
 * offset before the outputs receive any data.
 */
#include "model/ds_stored_arrays.h"

#include "model/DSNanMaskScan.h"
#include "model/ds_compression.h"
#include "model/ds_row_mask.h"
#include "platform/dispatch/ds_parallel_for.h"

#include <QtGlobal>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <optional>
#include <vector>

std::optional<QByteArray> ds_deflate_stored_array(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return QByteArray("");
    return zlibDeflateOrStore(bytes);
}

qint64 ds_inflated_bytes_estimate(qint64 entries, qint64 storedBytes)
{
    constexpr qint64 mostInflation = 1032;
    const qint64 bytes = std::max<qint64>(entries, 0) * qint64(sizeof(double));
    // One million entries claimed by a stream of 100 bytes give min(8,000,000, 103,200), so
    // 103,200.
    return storedBytes < 0 ? bytes : std::min(bytes, storedBytes * mostInflation);
}

void ds_mark_nan_row(DSColumnBuffer<uint8_t> &mask, qint64 rows, qint64 row)
{
    // The row must lie in [0, rows): the block is sized from rows, 2 bytes for 10 rows, and the
    // row is not checked against it.
    if (mask.isEmpty()) {
        const qint64 bytes = ds_mask_bytes(rows);
        if (!mask.reserve(bytes)) {
            qCritical("Error in malloc()");
            throw std::bad_alloc();
        }
        std::memset(mask.data(), 0, size_t(bytes));
        mask.setUsed(bytes);
    }
    ds_mask_set(mask.data(), row);
}

namespace {

// ds_mark_nan_values(), the rows side by side or on the calling thread
// alone.
void markNanValues(DSColumnBuffer<uint8_t> &mask, qint64 rows, const double *values, qint64 valued, bool *fraction,
                   ds_value_range *range, bool sideBySide)
{
    DSNanMaskScan scan(mask, rows, values, nullptr, valued, fraction != nullptr);
    const auto chunk = [&](uint64_t i, int64_t first, int64_t end) { scan.scanChunk(i, first, end); };
    if (sideBySide)
        ds_parallel_for_aligned(ds_row_chunks, uint64_t(scan.valued()), ds_mask_alignment, chunk);
    else
        chunk(0, 0, scan.valued());
    // Has to follow the last chunk, since the fraction answer covers all of them.
    const bool anyFraction = scan.finish();
    if (fraction)
        *fraction = anyFraction;
    if (range)
        *range = scan.range();
}

} // namespace

void ds_mark_nan_values(DSColumnBuffer<uint8_t> &mask, qint64 rows, const double *values, qint64 valued,
                        bool *fraction, ds_value_range *range)
{
    markNanValues(mask, rows, values, valued, fraction, range, true);
}

DSHeldScan DSImportFindings::heldScan()
{
    // With 5 rows appended in a table of 8 this marks rows 5 to 7. It comes before takeBytes(),
    // which gives the mask away.
    ds_mark_nan_rows(missing, rows, imported, rows);
    // The mask's block handed over as it is, not copied.
    return DSHeldScan{nullptr, rows, missing.takeBytes(), !fraction, range};
}

std::optional<DSHeldScan> ds_import_scan_of(const DSHeldScan *importScan, const QByteArray &values, qint64 rows)
{
    if (!importScan || importScan->rows != rows)
        return std::nullopt;
    // Copying shares the mask's bytes, as QByteArray does, so only the address below is particular
    // to this array.
    DSHeldScan scan = *importScan;
    scan.of = values.constData();
    return scan;
}

std::optional<DSHeldScan> ds_scan_held_doubles(const QByteArray &values, qint64 rows, bool fractions)
{
    // Dividing the size, rather than multiplying rows by 8, keeps a huge row count from
    // overflowing.
    if (rows < 0 || values.size() / qsizetype(sizeof(double)) < rows)
        return std::nullopt;
    DSHeldScan scan;
    scan.of = values.constData();
    scan.rows = rows;
    bool fraction = false;
    try {
        DSColumnBuffer<uint8_t> mask;
        markNanValues(mask, rows, reinterpret_cast<const double *>(values.constData()), rows,
                      fractions ? &fraction : nullptr, &scan.range, false);
        if (!mask.isEmpty())
            scan.missing = QByteArray(reinterpret_cast<const char *>(mask.data()), qsizetype(mask.used()));
    } catch (const std::bad_alloc &) {
        // The column's first read scans instead.
        return std::nullopt;
    }
    scan.onlyIntegers = !fraction;
    return scan;
}

void ds_or_nan_mask(uint8_t *shared, const DSColumnBuffer<uint8_t> &mask, qint64 offset, qint64 length)
{
    const uint8_t *missing = mask.data();
    // Offset counts rows but length counts bytes. Whole bytes are merged: offset 12 starts at byte
    // 1, so the bits of rows 8 to 11 are taken too.
    for (qint64 b = offset / 8, end = std::min(length, mask.used()); missing && b < end; ++b)
        shared[b] |= missing[b];
}

void ds_mark_nan_rows(DSColumnBuffer<uint8_t> &mask, qint64 rows, qint64 from, qint64 to)
{
    from = std::max<qint64>(from, 0);
    to = std::min(to, rows);
    if (from >= to)
        return;
    // Marking the first row this way allocates the mask when there is none, so it must come before
    // data() is read.
    ds_mark_nan_row(mask, rows, from);
    uint8_t *bits = mask.data();
    // Partial bytes at either end bit by bit, whole bytes between by memset.
    qint64 row = from;
    for (; row < to && row % 8 != 0; ++row)
        ds_mask_set(bits, row);
    // For rows 5 to 29 (to is 30) the loop above sets 5 to 7, wholeEnd is 8 + 22 / 8 * 8 = 24, two
    // bytes are filled, and 24 to 29 are left for the last loop.
    const qint64 wholeEnd = row + (to - row) / 8 * 8;
    if (wholeEnd > row)
        std::memset(bits + row / 8, 0xff, size_t((wholeEnd - row) / 8));
    for (row = wholeEnd; row < to; ++row)
        ds_mask_set(bits, row);
}

namespace {

constexpr qint64 k_entry = 8;

// The byte limit of maxRows entries, kept clear of overflow.
qsizetype entryBytes(qint64 maxRows)
{
    const qint64 most = std::numeric_limits<qsizetype>::max() / k_entry;
    return qsizetype(std::clamp<qint64>(maxRows, 0, most) * k_entry);
}

} // namespace

bool ds_inflate_stored_doubles(const QByteArray &stored, qint64 maxRows, QByteArray *out)
{
    // The result is held locally, so an exception thrown here leaves out untouched.
    std::optional<QByteArray> bytes = zlibInflate(stored, entryBytes(maxRows));
    if (!bytes || bytes->size() % k_entry != 0) {
        *out = QByteArray();
        return false;
    }
    *out = std::move(*bytes);
    return true;
}

bool ds_inflate_stored_texts(const QByteArray &storedTexts, const QByteArray &storedOffsets, qint64 maxRows,
                             QByteArray *texts, QByteArray *offsets)
{
    // Empties both outputs together, so a failure in one array never leaves the other usable on
    // its own.
    const auto damaged = [&] {
        *texts = QByteArray();
        *offsets = QByteArray();
        return false;
    };
    QByteArray inflatedOffsets;
    if (!ds_inflate_stored_doubles(storedOffsets, maxRows, &inflatedOffsets))
        return damaged();
    // Texts are as long as the rows' texts together: no limit but their own.
    std::optional<QByteArray> inflated = zlibInflate(storedTexts);
    // With a NUL as the last byte, a text read from any offset inside the array ends within it.
    if (!inflated || (!inflated->isEmpty() && inflated->back() != '\0'))
        return damaged();
    const qint64 size = inflated->size();
    const qint64 count = inflatedOffsets.size() / k_entry;
    for (qint64 i = 0; i < count; ++i) {
        int64_t at;
        std::memcpy(&at, inflatedOffsets.constData() + i * k_entry, sizeof at);
        // For 6 bytes of texts, offsets 0, 3 and -1 pass while 6 is damage; with no texts at all
        // only -1 passes.
        if (at != -1 && (at < 0 || at >= size))
            return damaged();
    }
    *texts = std::move(*inflated);
    *offsets = std::move(inflatedOffsets);
    return true;
}
