#include "model/DSNanMaskScan.h"

#include "model/ds_row_mask.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

DSNanMaskScan::DSNanMaskScan(DSColumnBuffer<uint8_t> &mask, qint64 rows, const double *values, double *writable,
                             qint64 valued, bool fractions)
    : m_mask(mask), m_rows(rows), m_values(values), m_writable(writable),
      m_valued(std::clamp<qint64>(valued, 0, rows)), m_fractions(fractions)
{
    Q_ASSERT(!writable || writable == values);
    m_mask.release();
}

namespace {

// DSNumericColumn::isWhole() for a value that is not NaN, in operations
// that run on several values at once: below 2^52 adding and taking away
// 2^52 rounds a number to a whole one (to nearest: whichever way, a whole
// number stays and any other changes); from 2^52 on every double is whole,
// up to the 2^63 the integer conversion stops at.
inline bool wholeNumber(double x)
{
    constexpr double k_unit = 0x1p52;
    const double a = std::fabs(x);
    return a < k_unit ? (a + k_unit) - k_unit == a : a < 0x1p63;
}

// Bit k set when values[k] (k < 8) is NaN or infinite.
inline unsigned nonFinite8(const double *values)
{
    unsigned bits = 0;
    for (int k = 0; k < 8; ++k)
        bits |= unsigned(!(std::fabs(values[k]) <= std::numeric_limits<double>::max())) << k;
    return bits;
}

// Takes the 8 finite values into range, side by side.
inline void range8(const double *values, ds_value_range &range)
{
    double low = values[0], high = values[0];
    for (int k = 1; k < 8; ++k) {
        low = std::min(low, values[k]);
        high = std::max(high, values[k]);
    }
    range.add(low);
    range.add(high);
}

// Whether a value of the 8 finite values is not whole.
inline bool fraction8(const double *values)
{
    bool fraction = false;
    for (int k = 0; k < 8; ++k)
        fraction |= !wholeNumber(values[k]);
    return fraction;
}

} // namespace

void DSNanMaskScan::scanChunk(uint64_t chunk, int64_t first, int64_t end)
{
    Q_ASSERT(chunk < ds_row_chunks);
    Q_ASSERT(first >= end || first % 8 == 0);
    end = std::min<int64_t>(end, m_valued);
    bool anyFraction = !m_fractions;
    ds_value_range range;
    for (int64_t r = first; r < end; r += 8) {
        const double *v = m_values + r;
        const int64_t n = std::min<int64_t>(8, end - r);
        // Whole runs of 8 finite values, by far the most, take no branch
        // per value; past the chunk's first fraction no value needs that
        // test.
        if (n == 8 && nonFinite8(v) == 0) {
            if (!anyFraction)
                anyFraction = fraction8(v);
            range8(v, range);
            continue;
        }
        // Each byte of the mask assembled whole, then written once.
        unsigned byte = 0;
        for (int64_t k = 0; k < n; ++k) {
            if (m_writable && std::isinf(v[k]))
                m_writable[r + k] = double(NAN);
            const bool nan = std::isnan(v[k]);
            byte |= unsigned(nan) << k;
            if (!nan)
                range.add(v[k]);
            if (!anyFraction)
                anyFraction = !nan && !wholeNumber(v[k]);
        }
        if (byte == 0)
            continue;
        std::call_once(m_made, [&] {
            if ((m_bits = m_mask.reserve(ds_mask_bytes(m_rows))))
                std::memset(m_bits, 0, size_t(ds_mask_bytes(m_rows)));
            else
                m_failed = true;
        });
        if (m_bits)
            m_bits[r >> 3] = uint8_t(byte);
    }
    m_fractionIn[chunk] = m_fractions && anyFraction;
    m_rangeIn[chunk] = range;
}

ds_value_range DSNanMaskScan::range() const
{
    ds_value_range all;
    for (const ds_value_range &chunk : m_rangeIn)
        all.merge(chunk);
    return all;
}

bool DSNanMaskScan::finish()
{
    if (m_failed) {
        qCritical("Error in malloc()");
        throw std::bad_alloc();
    }
    if (m_bits)
        m_mask.setUsed(ds_mask_bytes(m_rows));
    return std::any_of(m_fractionIn.begin(), m_fractionIn.end(), [](char f) { return f; });
}
