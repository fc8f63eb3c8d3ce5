#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

// Calls visit(first, end) for the rows of each panel of a data matrix in
// its row order, the panels' sizes given (rows past the matrix's end cut
// off); all rows as one group when there are no panels.
template <typename Visit>
void ds_for_each_panel(size_t rows, const std::vector<int32_t> &panelSizes, Visit visit)
{
    if (panelSizes.empty()) {
        visit(size_t(0), rows);
        return;
    }
    size_t first = 0;
    for (const int32_t size : panelSizes) {
        const size_t end = std::min(rows, first + size_t(std::max<int32_t>(size, 0)));
        visit(first, end);
        first = end;
    }
}
