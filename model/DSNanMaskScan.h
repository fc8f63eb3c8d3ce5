#pragma once

#include "model/DSColumnBuffer.h"
#include "model/ds_value_range.h"
#include "platform/dispatch/ds_parallel_for.h"

#include <QtGlobal>

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>

// The NaN mask over `rows` rows of the first `valued` of an array of doubles
// (the rows past them left unmarked), made chunk by chunk: the chunks, of
// whole mask bytes (ds_parallel_for_aligned() with ds_mask_alignment cuts
// them so), may run in any order and side by side, each writing only its own
// bytes. The first chunk to meet a NaN makes the mask, zeroed, so a column
// without missing rows never has one (not even for a moment: an open near its
// memory's end must not fail for it).
//
// With a writable array (the values themselves) every infinity is made NaN
// first; with fractions, whether some value is neither NaN nor whole
// (as DSNumericColumn::isWhole() tells) is noted as well.
class DSNanMaskScan
{
public:
    // mask: released now, made by the first NaN; it must outlive the scan.
    // writable: null, or values themselves.
    DSNanMaskScan(DSColumnBuffer<uint8_t> &mask, qint64 rows, const double *values, double *writable, qint64 valued,
                  bool fractions);

    // The rows the chunks cover: [0, valued).
    qint64 valued() const { return m_valued; }
    // Scans rows [first, end) as chunk number `chunk` (below ds_row_chunks);
    // first is a multiple of 8 and no other chunk covers those rows' bytes.
    void scanChunk(uint64_t chunk, int64_t first, int64_t end);
    // Once every chunk has run: whether some value is a fraction (false when
    // fractions were not asked for), the mask's bytes in use when it was
    // made. Memory for the mask running out logs "Error in malloc()" and
    // throws std::bad_alloc: a mask short of its rows would read them as
    // values.
    bool finish();
    // Once every chunk has run: the least and greatest of the values not
    // marked (after infinities were made NaN, with a writable array).
    ds_value_range range() const;

private:
    DSColumnBuffer<uint8_t> &m_mask;
    const qint64 m_rows;
    const double *const m_values;
    double *const m_writable;
    const qint64 m_valued;
    const bool m_fractions;
    std::once_flag m_made;
    uint8_t *m_bits = nullptr;
    std::atomic<bool> m_failed{false};
    // Per chunk: it met a fraction; the range of its values not marked.
    std::array<char, ds_row_chunks> m_fractionIn{};
    std::array<ds_value_range, ds_row_chunks> m_rangeIn{};
};
