#pragma once

#include <cstdint>
#include <vector>

// The records grid's map between its rows and the table's records: the
// records a row mask includes, in the order of a sort key, and back.
//
// The key of a record is what it sorts by: its number when the table has no
// sort column, a value (missing values as minus infinity), or a bin number.
// Ascending and descending orders are both stable: equal keys keep record
// order, so missing values come first ascending and last descending.
//
// The index holds what its order needs and no more: nothing when every
// record shows in record order (the grid of a table neither filtered nor
// sorted), the shown records (4 bytes each) when a mask leaves some out,
// and the way back (4 bytes a record) only when a sort moves them.
//
// Main thread only; the arrays belong to the index. A rebuild that runs out
// of memory throws std::bad_alloc and leaves the index as it was.
class DSRecordIndex
{
public:
    // Reads the keys of `count` records starting at `first` into keys[0..count).
    using KeyReader = void (*)(void *context, int64_t first, int64_t count, double *keys);

    // Rebuilds from a mask of maskBytes bytes (null or 0 bytes: every
    // record) over n records; keys from read (null: the record numbers).
    // Returns the number of rows. With no rows (an empty mask, no records)
    // there are no rows. Records past 2^31 - 1 are not shown (the sort
    // carries 32-bit companions).
    int64_t rebuild(const uint8_t *mask, int64_t maskBytes, int64_t n, bool ascending, KeyReader read,
                    void *context);

    int64_t rowCount() const { return m_rows; }
    // The record shown in a row, or -1 outside the rows of the last rebuild.
    int64_t recordAtRow(int64_t row) const;
    // The row showing a record, or -1 when it is not shown.
    int64_t rowOfRecord(int64_t record) const;

private:
    enum class Order {
        Records,   // every record, in record order: no arrays
        Masked,    // the shown records in record order: m_sortedRecords
        Sorted,    // by key: m_sortedRecords and m_record2row
    };
    Order m_order = Order::Records;
    std::vector<int32_t> m_sortedRecords;
    std::vector<int32_t> m_record2row;
    int64_t m_rows = 0;
};
