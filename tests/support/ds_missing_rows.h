#pragma once
// Which rows a column counts missing, as a reader of a test sees them.

#include "model/DSColumn.h"
#include "model/DSTable.h"

#include <vector>

// Per row of the column's table: whether the column counts it missing (an
// empty cell, or a value its applied missing-values predicate names).
inline std::vector<bool> ds_missing_rows(DSColumn *column)
{
    const qint64 rows = column->table() ? column->table()->num_records() : 0;
    const uint8_t *mask = nullptr;
    const qint64 length = column->getMissingMask(&mask, 0, rows);
    std::vector<bool> missing(size_t(rows), false);
    for (qint64 r = 0; r < rows && mask; ++r)
        missing[size_t(r)] = r / 8 < length && (mask[r / 8] >> (r % 8) & 1);
    return missing;
}
