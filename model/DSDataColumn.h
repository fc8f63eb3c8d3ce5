#pragma once

#include "model/DSImportScan.h"

#include <QList>

#include <memory>

// The import protocol of the stored columns (numeric, text, time): a reader
// appends one value per row in row order (each kind has its own append),
// sets the table's row count and then finishes every column with
// saveAfterImport(); table copies, pivot exports and residual columns
// append and call save() themselves.
//
// Appending and finishing touch nothing but the column and read its table's
// row count, so an importer's thread may fill columns of a pool, and
// several columns may be finished at once.
class DSDataColumn
{
public:
    virtual ~DSDataColumn() = default;

    // Appends a missing row. False when memory runs out (nothing appended).
    virtual bool appendEmptyValue() = 0;
    // Makes room for `rows` rows in all, so that appending up to them moves
    // no values. False when memory runs out (nothing changed).
    virtual bool reserveRows(qint64 rows) = 0;
    // Filling rows side by side: extendRows() makes the column `rows` rows
    // long, the new rows undefined until written; writeEmptyRows() and the
    // kinds' writes fill rows inside them, each touching only its rows, so
    // writes of disjoint rows may run at once. Every new row is to be
    // written before the column is finished. False when memory runs out
    // (nothing changed).
    virtual bool extendRows(qint64 rows) = 0;
    virtual void writeEmptyRows(qint64 at, qint64 n) = 0;
    // Decides whether the column is treated as categories, fills it up to
    // the table's row count with missing rows and saves it: in a context it
    // is stored at once; in a pool its values are held plain, and the
    // document's save deflates them (DSStoredColumn). False when filling or
    // saving failed; what was appended is saved when it can be.
    virtual bool saveAfterImport() = 0;
    // The pass over the appended rows that saveAfterImport() reads, to run
    // (DSImportScan::runAll()) before it, after the last append and with
    // the table's row count set: saveAfterImport() then takes what it found
    // instead of reading the rows again. Null when the column reads none.
    // A column finished without it scans its rows itself.
    virtual std::unique_ptr<DSImportScan> importScan() { return nullptr; }
    // Writes the appended values as the stored ones and empties the buffer.
    // False, keeping the buffer, when they cannot be written.
    virtual bool save() = 0;
    // Releases the decoded values and purges the caches.
    virtual void teardown() = 0;
    // Lets go of the rows appended so far and the buffers that held them,
    // for a reader that reads its file again into new columns: the column
    // holds no rows, as made. (teardown() keeps them: they are the import's
    // values until they are saved.)
    virtual void discardAppended() = 0;
    // How many cell edits stand since the column was made, and how many
    // times rows were added or dropped (in memory only): an undone cell
    // edit takes its count back, its redo counts again; an undone row
    // change still counts. A column read from a file still holds what was
    // read while this is 0.
    virtual quint64 valueEdits() const = 0;
    // Reads the stored arrays in from the document's file; several columns
    // may read side by side while their store allows concurrent reads
    // (DSPersistentStore::beginConcurrentReads()).
    virtual void fetchStoredArrays() const = 0;
    // Reads the stored arrays back whole, as a reader does, against maxRows
    // rows: false when they are damaged, else true with the rows they hold
    // in *rows. The table's check of its row count uses it, which must not
    // decode the column (decoding reads that count); what it inflated is
    // kept for the first decode of the same bytes under the same limit, so
    // opening a document inflates each array once. Touches nothing but the
    // column once its arrays are fetched.
    virtual bool checkStoredArrays(qint64 maxRows, qint64 *rows) const = 0;
    // About the bytes the column holds once its stored arrays of `rows`
    // rows are read back, told before reading them (an open's estimate of
    // what it needs): its kind's bytes a row (no more than its stored
    // streams can inflate to), and a text column's texts at least as long
    // as their stored stream.
    virtual qint64 decodedBytesEstimate(qint64 rows) const = 0;

    // saveAfterImport() of every column: for columns of a pool (an
    // import's), their scans first, the row chunks of all of them side by
    // side, then each column on this thread (a wide table's a few hundred
    // columns at a time); one by one on this thread,
    // each scanning for itself, when any belongs to a context. Each
    // column's stored bytes are the same either way. True when every column
    // succeeded.
    static bool saveAfterImport(const QList<DSDataColumn *> &columns);
};
