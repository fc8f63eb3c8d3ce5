#pragma once

#include <QtGlobal>

#include <cstdint>
#include <memory>
#include <vector>

// A column's pass over the rows it imported, which finishing the column
// reads (its missing rows, whether it makes categories), cut into row chunks
// so that the chunks of all of a table's columns run as one set of parallel
// tasks: a long column is not left to one thread, and no parallel loop runs
// inside another (ThreadSanitizer cannot follow oneTBB's waits for nested
// loops and reports a race that is none).
//
// Its life: made by the column (DSDataColumn::importScan()) with the rows
// to scan; every chunk scanned, in any order and side by side; finish()
// once, on the thread that made it, which hands the column what was found.
class DSImportScan
{
public:
    virtual ~DSImportScan() = default;

    // The rows [0, rows()) the chunks cover.
    virtual qint64 rows() const = 0;
    // Scans rows [first, end) as chunk `chunk` (below ds_row_chunks). The
    // chunks are those of ds_parallel_for_aligned() with ds_mask_alignment
    // (whole bytes of a row mask each); a chunk touches nothing another
    // chunk touches, except through the scan's own synchronised state.
    virtual void scanChunk(uint64_t chunk, int64_t first, int64_t end) = 0;
    // After every chunk: merges the chunks' findings and gives them to the
    // column. May throw std::bad_alloc (logged) when a mask could not be
    // made.
    virtual void finish() = 0;

    // Runs the scans (null ones skipped): all their chunks as one set of
    // parallel tasks, then each finish() in turn on this thread.
    static void runAll(const std::vector<std::unique_ptr<DSImportScan>> &scans);
    // Runs one scan so (a column finished without the import's scan).
    static void runAlone(std::unique_ptr<DSImportScan> scan);
};
