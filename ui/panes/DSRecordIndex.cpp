/*
 * Rebuilds and answers a two-way map between grid rows and table records. A rebuild counts the
 * records the mask lets through, collects them in record order, and sorts them by key only when a
 * key reader or descending order asks for it. The lookups then follow the order and row count
 * which that rebuild left, so rows from an earlier rebuild mean nothing to them.
 */
#include "ui/panes/DSRecordIndex.h"

#include "model/util/ds_sort.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

namespace {

bool included(const uint8_t *mask, int64_t maskBytes, int64_t record)
{
    // Record 10 is bit 2 of byte 1, counting from the lowest bit. Records past the mask's end
    // count as left out.
    return !mask || (record >> 3 < maskBytes && (mask[record >> 3] >> (record & 7) & 1));
}

int64_t countIncluded(const uint8_t *mask, int64_t maskBytes, int64_t n)
{
    if (!mask)
        return n;
    int64_t count = 0;
    for (int64_t i = 0; i < maskBytes; ++i)
        count += std::popcount(mask[i]);
    return count;
}

} // namespace

int64_t DSRecordIndex::rebuild(const uint8_t *mask, int64_t maskBytes, int64_t n, bool ascending, KeyReader read,
                               void *context)
{
    if (maskBytes <= 0)
        mask = nullptr;
    n = std::min<int64_t>(n, std::numeric_limits<int32_t>::max());
    const int64_t m = std::min(countIncluded(mask, maskBytes, n), n);
    if (m <= 0 || n <= 0) {
        *this = DSRecordIndex();
        return 0;
    }
    // Descending order without a reader still sorts, on the record numbers themselves.
    const bool sorted = read || !ascending;
    if (!sorted && m == n) {
        // Every record in record order: rows are records.
        *this = DSRecordIndex();
        return m_rows = n;
    }

    // Built aside, so that running out of memory leaves the index as it was.
    std::vector<int32_t> records(static_cast<size_t>(m));
    std::vector<double> keys(sorted ? static_cast<size_t>(m) : 0);
    // Keys are read in blocks so that a column's values stream past once.
    constexpr int64_t block = 65536;
    std::vector<double> blockKeys(read ? size_t(std::min(block, n)) : 0);
    int64_t j = 0;
    // The test on m ends the reading once the last counted record is found, and keeps the writes
    // inside the arrays.
    for (int64_t first = 0; first < n && j < m; first += block) {
        const int64_t count = std::min(block, n - first);
        if (read)
            read(context, first, count, blockKeys.data());
        for (int64_t k = 0; k < count && j < m; ++k) {
            const int64_t record = first + k;
            if (!included(mask, maskBytes, record))
                continue;
            if (sorted) {
                double key = read ? blockKeys[size_t(k)] : double(record);
                if (std::isnan(key))
                    key = -std::numeric_limits<double>::infinity();
                // Negated keys let one ascending sort serve both directions: keys 3, 5, 5 of
                // records 0, 1, 2 become -3, -5, -5, which shows records 1, 2, 0.
                keys[size_t(j)] = ascending ? key : -key;
            }
            records[size_t(j)] = int32_t(record);
            ++j;
        }
    }
    records.resize(size_t(j));
    std::vector<int32_t> record2row;
    if (sorted) {
        ds_sort(keys.data(), records.data(), j);
        keys = {};
        record2row.assign(size_t(n), -1);
        for (int64_t row = 0; row < j; ++row)
            record2row[size_t(records[size_t(row)])] = int32_t(row);
    }
    // Nothing from here on allocates, so the members change together or not at all.
    m_order = sorted ? Order::Sorted : Order::Masked;
    m_sortedRecords = std::move(records);
    m_record2row = std::move(record2row);
    return m_rows = j;
}

int64_t DSRecordIndex::recordAtRow(int64_t row) const
{
    if (row < 0 || row >= m_rows)
        return -1;
    return m_order == Order::Records ? row : m_sortedRecords[size_t(row)];
}

int64_t DSRecordIndex::rowOfRecord(int64_t record) const
{
    if (record < 0)
        return -1;
    switch (m_order) {
    case Order::Records:
        return record < m_rows ? record : -1;
    case Order::Masked: {
        // The shown records are in record order.
        const auto end = m_sortedRecords.begin() + m_rows;
        // With records 2, 5 and 9 shown, record 5 is row 1, while 6 lands on 9 and gives -1.
        const auto at = std::lower_bound(m_sortedRecords.begin(), end, record);
        return at != end && *at == record ? int64_t(at - m_sortedRecords.begin()) : -1;
    }
    case Order::Sorted:
        if (record >= int64_t(m_record2row.size()))
            return -1;
        const int64_t row = m_record2row[size_t(record)];
        // A left-out record's stored -1 passes this test and comes back as it is.
        return row < m_rows ? row : -1;
    }
    return -1;
}
