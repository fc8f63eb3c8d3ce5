/*
 * Scans a column's doubles in chunks, each filling its own slot of m_few, and merges those slots
 * in finish(), which then moves the findings into the column's slot. Until then that slot stays
 * empty.
 */
#include "model/DSDoublesImportScan.h"

#include <algorithm>
#include <cmath>

namespace {

std::unique_ptr<DSImportFindings> findingsOf(const double *values, qint64 appended, qint64 tableRows)
{
    auto found = std::make_unique<DSImportFindings>();
    found->of = values;
    found->imported = appended;
    found->rows = std::max(appended, tableRows);
    return found;
}

} // namespace

// m_nan is built from members of m_found, so m_found must be declared, and thus initialised,
// first.
DSDoublesImportScan::DSDoublesImportScan(std::unique_ptr<DSImportFindings> &into, double *values, qint64 appended,
                                         qint64 tableRows, Kind kind)
    : m_into(into), m_found(findingsOf(values, appended, tableRows)), m_kind(kind),
      m_nan(m_found->missing, m_found->rows, values, kind == Times ? nullptr : values, appended, kind != Times)
{
    m_into.reset();
}

void DSDoublesImportScan::scanChunk(uint64_t chunk, int64_t first, int64_t end)
{
    m_nan.scanChunk(chunk, first, end);
    if (m_kind != NumbersOrCategories)
        return;
    // After the NaN pass over the same rows: an infinity is missing here too.
    FewValues &few = m_few[chunk];
    // A third distinct value settles the answer, so the rest of the chunk is skipped.
    for (int64_t i = first; i < end && !few.third; ++i)
        few.add(m_found->of[i]);
}

void DSDoublesImportScan::finish()
{
    m_found->fraction = m_nan.finish();
    m_found->range = m_nan.range();
    FewValues all;
    for (const FewValues &few : m_few)
        all.merge(few);
    m_found->fewValues = m_kind == NumbersOrCategories && !all.third;
    m_into = std::move(m_found);
}

void DSDoublesImportScan::FewValues::add(double x)
{
    if (third || std::isnan(x) || x == first || x == second)
        return;
    if (std::isnan(first))
        first = x;
    else if (std::isnan(second))
        second = x;
    else
        third = true;
}

// Unused places hold NaN, which add() ignores. Merging {1, 2} with {2, 5} drops the repeated 2,
// and 5 then sets `third`.
void DSDoublesImportScan::FewValues::merge(const FewValues &other)
{
    third = third || other.third;
    add(other.first);
    add(other.second);
}
