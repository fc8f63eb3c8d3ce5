#pragma once

#include "model/DSColumnBuffer.h"
#include "model/DSDataColumn.h"
#include "model/DSStoredColumnState.h"
#include "model/ds_stored_arrays.h"
#include "platform/store/DSManagedObject.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class DSAttributeDescription;
class DSUndoManager;

// The life cycle every column whose values are stored in the document goes
// through, written once for the kinds of column it stores (Base: numeric,
// time or text): decoding the stored arrays for readers, cell edits held in
// memory until the document saves, the save of an import's buffers, and a
// fault. Its states are DSStoredColumnState; each move asserts the state it
// starts in (see DSStoredColumnState.h for the moves allowed).
//
// A column kind says how its arrays are laid out: it names its stored
// attributes (the first holds one entry a row, so an empty one means no
// stored rows), inflates them in decode(), fills its import buffers and
// writes its cells; this class decides when to decode, keeps what was
// decoded from (a change of the stored data from elsewhere, such as undo,
// redo or a decoded copy, is noticed by the next reader, which decodes the
// new data), holds the missing-row mask, deflates edited arrays for the
// document's save and registers a cell's undo.
//
// What the column decoded (or its check inflated) from stored arrays that
// the store holds as they are (read from the document's file and unchanged
// since) stands for them: their deflated bytes are left in the store, read
// again only when the column decodes anew, is copied or saved elsewhere.
// The column tells whether what it decoded is still its data by the
// arrays' value generations, not by holding them.
//
// Teardown releases what was decoded unless cell edits wait in memory: the
// edited arrays are then the column's data and only what derives from them
// goes. A fault drops them with the document's other unsaved changes.
//
// An import's column is not deflated when the import ends: filled outside a
// document (in the import's pool) it holds its arrays plain, its stored
// attributes empty, and the document adopts the column with them as they
// are (a copy takes them over: takeHeldValuesFrom()). The document's save
// deflates them, the
// columns side by side; until then they are the column's data, read in
// place by every decode, kept through teardown and faults (undo of the
// import and its redo bring back the same values).
template <class Base>
class DSStoredColumn : public Base, public DSDataColumn
{
public:
    using Base::getMissingMask;

    bool isStored() const final { return true; }
    DSDataColumn *storedData() final { return this; }

    // Where the column is in its life cycle.
    DSStoredColumnState storedState() const;
    // Whether the stored data is decoded.
    bool isDecoded() const { return m_decoded; }
    // The attributes that hold the stored rows.
    const std::vector<QString> &storedAttributeKeys() const { return *m_keys; }
    // Whether cell edits wait in memory for the next save.
    bool hasUnsavedEdits() const { return m_dirty; }
    quint64 valueEdits() const override { return m_valueEdits; }
    // Whether the column holds an import's arrays plain for the next save.
    bool holdsImportedValues() const { return !m_held.empty(); }

    // Drops unsaved edits and import buffers, tears down, then the base.
    void didTurnIntoFault() override;
    // Decodes first; a damaged column reads as no values, every row missing.
    bool isDamaged() override;
    void teardown() override;
    void discardAppended() override;
    // Deflates the import buffers into the stored attributes, empties the
    // buffers and tears down. False when deflating fails: the buffers are
    // kept and nothing is stored.
    bool save() override;

    // Saving an edited column: deflates the edited arrays side by side
    // (false when that fails, the edits kept), stores them without an undo
    // step, or drops them.
    bool prepareForSave() override;
    bool needsSavePreparation() const override { return m_dirty || holdsImportedValues(); }
    // The stored form of an edited or held array, so a copy never misses
    // the edits or an import's values.
    QVariant encodedValueOfAttribute(const DSAttributeDescription *attribute) const override;
    // The stored attributes of a column that holds an import's arrays.
    bool holdsValueOfAttribute(const DSAttributeDescription *attribute) const override;
    // Holds the arrays the source would store (its held arrays, shared, with
    // its edits copied in), unless the source holds none.
    void takeHeldValuesFrom(const DSManagedObject *source) override;
    // An import's column joining the document as it is: its held arrays
    // count as an unsaved edit, as a copy's do.
    void awakeFromAdoption() override;
    void commitSavePreparation() override;
    void discardSavePreparation() override;

    // Loads each stored attribute from the store.
    void fetchStoredArrays() const override;
    // The check of the kind's inflateForCheck(); a failure is remembered
    // against the stored arrays it read, for isKnownDamaged().
    bool checkStoredArrays(qint64 maxRows, qint64 *rows) const override;
    // Whether the column is known to be damaged without decoding it: its
    // decode found it so, or (not decoded) the open's check failed on the
    // stored arrays it still has. A column neither decoded nor checked
    // counts as sound; an edit decodes it and is refused if it is not.
    bool isKnownDamaged() const;

    // Without the predicate applied: the whole column's missing-row mask
    // whatever the range, null and 0 when no row is missing. With it: the
    // shared mask of the range with the missing rows ORed in, and its length.
    qint64 getMissingMask(const uint8_t **out, qint64 offset, qint64 limit) override;

protected:
    // keys: the stored attributes, the one holding an entry a row first;
    // the kind's own list, which outlives every column of the kind (a wide
    // table's columns share it instead of holding a copy each).
    explicit DSStoredColumn(const std::vector<QString> &keys);
    DSStoredColumn(std::vector<QString> &&) = delete;

    // What a column kind supplies.
    // Inflates the stored arrays for decodedRows() rows, marks the missing
    // rows in m_missingRows and calls setDamaged() when they do not read
    // back whole.
    virtual void decode() = 0;
    // Frees what decode() and the edits made (the edited arrays included).
    virtual void releaseDecoded() = 0;
    // Whether what is decoded stays the column's data when the table's row
    // count changes while the stored data does not (edited arrays); the
    // missing rows are then marked again by scanMissingRows().
    virtual bool followsRowCount() const = 0;
    virtual void scanMissingRows() = 0;
    // The import buffer of a key's array, as raw bytes over the buffer.
    virtual QByteArray importedArray(size_t key) const = 0;
    // The same bytes handed over: the array owns the buffer's block from
    // then on and the buffer is empty (no copy).
    virtual QByteArray takeImportedArray(size_t key) = 0;
    virtual void releaseImportBuffers() = 0;
    // The edited array of a key, as raw bytes over it; none when edits left
    // that key's stored array as it is.
    virtual std::optional<QByteArray> editedArray(size_t key) const = 0;
    // After the edits were stored by a save.
    virtual void didStoreEdits() {}
    // Scans the arrays saveImported() holds, on the import's thread (the
    // columns side by side), so that the first read of the column, on the
    // window's thread, need not; none by default.
    virtual std::optional<DSHeldScan> scanHeldArrays(const std::vector<QByteArray> &) const { return std::nullopt; }
    // That scan, when the arrays a decode read (takeCheckedInflate()) are
    // the held ones it was made of and it covers rows rows; null otherwise.
    const DSHeldScan *heldScanOf(const std::vector<QByteArray> &arrays, qint64 rows) const;
    // Makes a held scan's NaN mask the decoded one (a copy of its bytes).
    void readMissingRows(const DSHeldScan &scan);
    // Inflates the stored arrays whole against maxRows rows, as a decode
    // would: false when they are damaged, else true with the rows they
    // hold in *rows, what was inflated kept by keepCheckedInflate().
    virtual bool inflateForCheck(qint64 maxRows, qint64 *rows) const = 0;

    // What checkStoredArrays() inflated, a block per stored attribute in
    // key order, kept against the stored arrays it came from and the row
    // limit it read them under. Const as the check is; the first decode
    // takes it, and a fault or teardown drops it.
    void keepCheckedInflate(qint64 limit, std::vector<QByteArray> inflated) const;
    // The held arrays (shared, still held) while the stored arrays are
    // empty; else the kept blocks when the stored arrays are still the ones
    // they came from and limit is the one they were read under, handed over
    // (nothing is kept afterwards); none otherwise. Stored data that came
    // while arrays were held replaces them: they are dropped.
    std::optional<std::vector<QByteArray>> takeCheckedInflate(qint64 limit);

    // Decodes unless what is decoded is that of the stored data and rows.
    void ensureDecoded();
    // The table's row count when the data was decoded.
    qint64 decodedRows() const { return m_decodedRows; }
    void setDamaged() { m_damaged = true; }
    // Rows were written into the import buffers for save().
    void noteFilled() { m_loaded = true; }
    // The end of an import: in a document, save(); outside one (an import's
    // pool), the import buffers become the held arrays as they are (their
    // blocks handed over, not copied) and are emptied. False only when a
    // save in a document fails.
    bool saveImported();
    // Marks a decoded row missing or present in m_missingRows (rows at or
    // past decodedRows() are left alone).
    void markMissing(qint64 row, bool missing);

    // One cell edit: write() changes the decoded data in memory (false when
    // memory runs out, having changed nothing). In a context the column
    // then counts as unsaved and registerUndo() registers the cell's undo
    // with the undo manager; outside one the edit is stored at once, and
    // unwrite() puts the old cell back when that fails (false). Purges the
    // column and everything derived from it.
    bool editCell(const std::function<bool()> &write, const std::function<void()> &unwrite,
                  const std::function<void(DSUndoManager *)> &registerUndo);
    // Stores held edits as the attributes without an undo step (before a
    // row change, whose undo must give the edited values back). False when
    // deflating fails ("Error compressing data" logged), changing nothing.
    bool storeEditsWithoutUndo();
    // A row change starts: held edits are stored, the data decoded. False
    // when the edits cannot be stored.
    bool beginRowChange();
    // A row change that filled the import buffers ends: save() and the
    // purges. False when saving failed: the buffers are dropped, the stored
    // data is the old one and nothing is purged.
    bool finishRowChange();

    // Rows that are missing (NaN, blank) or lie past the stored ones; empty
    // when none is.
    DSColumnBuffer<uint8_t> m_missingRows;

private:
    // Tells the table its values changed since they were read, which its
    // import record keeps for the next save (DSTable::noteColumnEdited()).
    void noteEditInTable();
    void expectMove(DSStoredColumnMove move) const;
    void dropCheckedInflate() const;
    QByteArray storedArray(size_t key) const;
    // The stored array's value generation (DSManagedObject::valueGeneration).
    quint64 storedGeneration(size_t key) const;
    // Whether the key's stored array is empty; one this column left in the
    // store is not (and is not read in to tell).
    bool storedArrayEmpty(size_t key) const;
    bool storedArraysEmpty() const;
    // Leaves the stored arrays in the store where it holds them as they are
    // (what was decoded or checked from them stands for them), noting each
    // one left there.
    void releaseStoredArrays() const;
    void decodeStored();
    // The plain array a save would deflate for a key: the edited one, else
    // the held one; none when the save leaves the key's stored array alone.
    std::optional<QByteArray> unsavedArray(size_t key) const;

    // What the column keeps only while it is decoded, checked, released to
    // the store or saving: most columns of a wide table are never any of
    // these, so it is one record, made when first needed (rare()) and kept
    // while the column lives. Each vector holds a key's entry in key order.
    struct Rare
    {
        explicit Rare(size_t keys) : decodedFrom(keys), prepared(keys), releasedAt(keys) {}
        // What was decoded: the stored arrays' generations.
        std::vector<quint64> decodedFrom;
        // What prepareForSave() deflated (none for a key not edited).
        std::vector<std::optional<QByteArray>> prepared;
        // keepCheckedInflate(): the stored arrays' generations, their
        // inflated blocks and the row limit (-1: nothing kept).
        std::vector<quint64> checkedFrom;
        std::vector<QByteArray> checkedInflate;
        qint64 checkedLimit = -1;
        // The stored arrays' generations when checkStoredArrays() last
        // failed on them (empty: no failure).
        std::vector<quint64> failedCheckOf;
        // The generation of each stored array when this column left it (non-
        // empty) in the store; none for a key it never left there.
        std::vector<std::optional<quint64>> releasedAt;
    };
    Rare &rare() const;

    const std::vector<QString> *m_keys;
    // The table's row count when the data was decoded.
    qint64 m_decodedRows = 0;
    // An import's arrays, plain, a key each (empty when none is held), and
    // what scanHeldArrays() found in them.
    std::vector<QByteArray> m_held;
    std::optional<DSHeldScan> m_heldScan;
    // Null until rare() makes it.
    mutable std::unique_ptr<Rare> m_rare;
    bool m_decoded = false;
    // The stored data did not read back whole.
    bool m_damaged = false;
    // Cell edits wait in memory.
    bool m_dirty = false;
    quint64 m_valueEdits = 0;
    // A cell edit is under way.
    bool m_inEdit = false;
    // The import buffers hold rows for save().
    bool m_loaded = false;
};
