/*
 * Runs the chunks of several columns' scans as one parallel set, then finishes the scans one after
 * another on the calling thread.
 */
#include "model/DSImportScan.h"

#include "platform/dispatch/ds_parallel_for.h"

#include <algorithm>

void DSImportScan::runAll(const std::vector<std::unique_ptr<DSImportScan>> &scans)
{
    // A null scan keeps its place with zero rows, so that an index into `rows` also names the
    // right entry of `scans`.
    std::vector<uint64_t> rows(scans.size(), 0);
    for (size_t i = 0; i < scans.size(); ++i)
        rows[i] = scans[i] ? uint64_t(std::max<qint64>(scans[i]->rows(), 0)) : 0;
    ds_parallel_for_ranges_aligned(rows.data(), rows.size(), ds_row_chunks, ds_mask_alignment,
                                   [&](uint64_t scan, uint64_t chunk, int64_t first, int64_t end) {
                                       scans[scan]->scanChunk(chunk, first, end);
                                   });
    for (const std::unique_ptr<DSImportScan> &scan : scans)
        if (scan)
            scan->finish();
}

void DSImportScan::runAlone(std::unique_ptr<DSImportScan> scan)
{
    std::vector<std::unique_ptr<DSImportScan>> scans;
    scans.push_back(std::move(scan));
    runAll(scans);
}
