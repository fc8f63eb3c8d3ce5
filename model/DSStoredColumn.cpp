/*
 * Keeps a column's arrays deflated in the store and decoded in memory, and moves them between the
 * two. Reads go through ensureDecoded(), which compares the stored generations and the table's row
 * count with those noted at the last decode and decodes again on a mismatch. editCell() changes
 * the decoded arrays and sets m_dirty; prepareForSave() then deflates them and
 * commitSavePreparation() stores them. Imports fill buffers that save() deflates at once or,
 * outside a context, saveImported() keeps undeflated in m_held. A change of rows is bracketed by
 * beginRowChange() and finishRowChange().
 */
#include "model/DSStoredColumn.h"

#include "model/DSNumericColumn.h"
#include "model/DSTable.h"
#include "model/DSTextColumn.h"
#include "model/DSTimeColumn.h"
#include "model/ds_stored_arrays.h"
#include "platform/dispatch/ds_parallel_for.h"
#include "platform/store/DSAttributeDescription.h"
#include "platform/store/DSManagedObjectContext.h"
#include "platform/store/DSUndoManager.h"

#include <QScopedValueRollback>

#include <algorithm>
#include <cassert>
#include <cstring>
#include <new>
#include <utility>

// Only the address of keys is kept, so the list must outlive the column. Below, a key is an index
// into this list, and key 0 is the array that holds the rows.
template <class Base>
DSStoredColumn<Base>::DSStoredColumn(const std::vector<QString> &keys) : m_keys(&keys) {}

template <class Base>
typename DSStoredColumn<Base>::Rare &DSStoredColumn<Base>::rare() const
{
    // Made on first need. Methods that merely ask a question test m_rare first, so that asking
    // allocates nothing.
    if (!m_rare)
        m_rare = std::make_unique<Rare>(m_keys->size());
    return *m_rare;
}

template <class Base>
DSStoredColumnState DSStoredColumn<Base>::storedState() const
{
    using S = DSStoredColumnState;
    // The order decides when several conditions hold: a dirty column with a prepared array answers
    // Saving, and one inside editCell() answers Editing even if earlier edits made it dirty.
    if (m_rare && std::any_of(m_rare->prepared.begin(), m_rare->prepared.end(), [](const auto &p) { return p.has_value(); }))
        return S::Saving;
    if (m_inEdit)
        return S::Editing;
    if (m_dirty || holdsImportedValues())
        return S::Edited;
    // A buffer being filled, or no stored rows that saving could lose.
    if (m_loaded || storedArrayEmpty(0))
        return S::Importing;
    return m_decoded ? S::Decoded : S::Encoded;
}

template <class Base>
void DSStoredColumn<Base>::expectMove(DSStoredColumnMove move) const
{
    // Only a build with assertions asks for the state (it reads the store).
    assert(ds_stored_column_allows(storedState(), move) && "a stored column made a move its state does not allow");
    (void)move;
}

template <class Base>
QByteArray DSStoredColumn<Base>::storedArray(size_t key) const
{
    return this->dataForKey((*m_keys)[key]);
}

template <class Base>
quint64 DSStoredColumn<Base>::storedGeneration(size_t key) const
{
    return this->valueGeneration((*m_keys)[key]);
}

template <class Base>
bool DSStoredColumn<Base>::storedArrayEmpty(size_t key) const
{
    if (!this->isValueLoaded((*m_keys)[key])) {
        // releaseStoredArrays() notes the generation only of arrays it saw to be non-empty, so an
        // equal generation proves this one non-empty without reading it back.
        if (m_rare && m_rare->releasedAt[key] == storedGeneration(key))
            return false;
        // Still in the store: its size answers without reading it (a fault
        // of a column short of memory must not need its array).
        if (const qint64 bytes = this->binaryValueBytes((*m_keys)[key]); bytes >= 0)
            return bytes == 0;
    }
    // Reached for a value that is loaded, or one whose size came back negative: these are looked
    // at directly.
    return storedArray(key).isEmpty();
}

template <class Base>
bool DSStoredColumn<Base>::storedArraysEmpty() const
{
    for (size_t key = 0; key < m_keys->size(); ++key)
        if (!storedArrayEmpty(key))
            return false;
    return true;
}

template <class Base>
void DSStoredColumn<Base>::releaseStoredArrays() const
{
    // Only a loaded array is examined, as looking at another would read it just to let it go. The
    // generation is noted only if the release took place.
    for (size_t key = 0; key < m_keys->size(); ++key)
        if (this->isValueLoaded((*m_keys)[key]) && !storedArray(key).isEmpty() && this->releaseStoredValue((*m_keys)[key]))
            rare().releasedAt[key] = storedGeneration(key);
}

template <class Base>
void DSStoredColumn<Base>::didTurnIntoFault()
{
    expectMove(DSStoredColumnMove::Fault);
    // Unsaved edits go with the document's other unsaved changes; held
    // arrays stay, as stored ones would.
    m_dirty = false;
    discardSavePreparation();
    // m_dirty has to be false by now, because teardown() keeps the decoded arrays of a dirty
    // column.
    teardown();
    releaseImportBuffers();
    m_loaded = false;
    Base::didTurnIntoFault();
}

template <class Base>
void DSStoredColumn<Base>::fetchStoredArrays() const
{
    for (const QString &key : *m_keys)
        this->isValueUnreadable(key);
}

template <class Base>
bool DSStoredColumn<Base>::checkStoredArrays(qint64 maxRows, qint64 *rows) const
{
    // An earlier failure is forgotten first, so a check that passes leaves no verdict behind.
    if (m_rare)
        m_rare->failedCheckOf.clear();
    if (inflateForCheck(maxRows, rows))
        return true;
    // The failure is tied to the generations it was found at; isKnownDamaged() ignores it as soon
    // as one of them differs.
    for (size_t key = 0; key < m_keys->size(); ++key)
        rare().failedCheckOf.push_back(storedGeneration(key));
    return false;
}

template <class Base>
bool DSStoredColumn<Base>::isKnownDamaged() const
{
    // A decoded column answers from its own decode, any other from the last failed check. Nothing
    // is decoded to find out, so false may also mean that nothing is known yet.
    if (m_decoded)
        return m_damaged;
    if (!m_rare || m_rare->failedCheckOf.size() != m_keys->size())
        return false;
    for (size_t key = 0; key < m_keys->size(); ++key)
        if (storedGeneration(key) != m_rare->failedCheckOf[key])
            return false;
    return true;
}

template <class Base>
void DSStoredColumn<Base>::keepCheckedInflate(qint64 limit, std::vector<QByteArray> inflated) const
{
    assert(inflated.size() == m_keys->size());
    Rare &kept = rare();
    kept.checkedFrom.resize(m_keys->size());
    for (size_t key = 0; key < m_keys->size(); ++key)
        kept.checkedFrom[key] = storedGeneration(key);
    kept.checkedInflate = std::move(inflated);
    kept.checkedLimit = limit;
    // The inflated copies can now serve the next decode, so the stored arrays need not stay in
    // memory beside them.
    releaseStoredArrays();
}

template <class Base>
void DSStoredColumn<Base>::dropCheckedInflate() const
{
    if (!m_rare)
        return;
    m_rare->checkedFrom.clear();
    m_rare->checkedInflate.clear();
    // A negative limit marks that nothing is kept; takeCheckedInflate() refuses it whatever limit
    // it is asked for.
    m_rare->checkedLimit = -1;
}

// Hands over arrays that need no inflating: the held ones or those a check left behind. Held
// arrays stay in m_held, while checked ones are moved out and forgotten even when they turn out
// not to fit, so they serve one call at most.
template <class Base>
std::optional<std::vector<QByteArray>> DSStoredColumn<Base>::takeCheckedInflate(qint64 limit)
{
    if (holdsImportedValues()) {
        // Held arrays count only while the store has nothing for the column. One non-empty stored
        // array is enough for the stored data to win, and the held arrays go with their scan.
        if (storedArraysEmpty()) {
            dropCheckedInflate();
            return m_held;
        }
        m_held.clear();
        m_heldScan.reset();
    }
    if (!m_rare)
        return std::nullopt;
    const qint64 kept = m_rare->checkedLimit;
    const std::vector<quint64> from = std::move(m_rare->checkedFrom);
    std::vector<QByteArray> inflated = std::move(m_rare->checkedInflate);
    dropCheckedInflate();
    // The limit must match exactly: copies kept under a limit of 1000 are refused for 500 and for
    // 2000 alike.
    if (kept < 0 || kept != limit || from.size() != m_keys->size())
        return std::nullopt;
    // The same stored arrays, unchanged since the check, as the
    // decoded-from check of ensureDecoded() compares.
    for (size_t key = 0; key < m_keys->size(); ++key)
        if (storedGeneration(key) != from[key])
            return std::nullopt;
    return inflated;
}

// May decode and so may throw std::bad_alloc; isKnownDamaged() is the question that does neither.
template <class Base>
bool DSStoredColumn<Base>::isDamaged()
{
    ensureDecoded();
    return m_damaged;
}

template <class Base>
void DSStoredColumn<Base>::teardown()
{
    dropCheckedInflate();
    // Unsaved edits exist only in the decoded arrays, so a dirty column keeps them. The index and
    // statistics can be computed again and go in either case.
    if (!m_dirty) {
        releaseDecoded();
        m_decoded = false;
        m_damaged = false;
        m_missingRows.release();
    }
    this->purgeIndex();
    this->purgeStats();
}

template <class Base>
void DSStoredColumn<Base>::discardAppended()
{
    releaseImportBuffers();
    m_loaded = false;
    teardown();
}

template <class Base>
void DSStoredColumn<Base>::decodeStored()
{
    Rare &state = rare();
    for (size_t key = 0; key < m_keys->size(); ++key)
        state.decodedFrom[key] = storedGeneration(key);
    // Set before decode() runs, because markMissing() ignores rows at or past this count.
    m_decodedRows = this->tableRowCount();
    m_damaged = false;
    m_missingRows.release();
    try {
        decode();
    } catch (const std::bad_alloc &) {
        // Short of memory the column stays undecoded and sound: the next
        // read decodes it again from the stored arrays.
        releaseDecoded();
        m_missingRows.release();
        throw;
    }
    m_decoded = true;
    // The stored arrays are let go only when sound decoded data stands in for them. Their
    // generations, noted above, still tell when they change.
    if (!m_damaged && !m_dirty)
        releaseStoredArrays();
}

template <class Base>
void DSStoredColumn<Base>::ensureDecoded()
{
    // Current means that every stored array has the generation noted in decodedFrom and that the
    // row count is the same. decodeStored() makes m_rare before it sets m_decoded, so it needs no
    // test here.
    if (m_decoded) {
        bool same = true;
        for (size_t key = 0; key < m_keys->size() && same; ++key)
            same = storedGeneration(key) == m_rare->decodedFrom[key];
        if (same) {
            const qint64 rows = this->tableRowCount();
            if (rows == m_decodedRows)
                return;
            if (followsRowCount()) {
                // The edited arrays are the data: only the rows they cover moved.
                m_decodedRows = rows;
                // With 100 rows decoded and 120 now in the table, the edits stay, while the index,
                // the statistics and the missing rows, all derived for 100 rows, are renewed.
                this->purgeIndex();
                this->purgeStats();
                scanMissingRows();
                return;
            }
        }
        // Undo, redo or a decoded copy replaced the data, or the table's rows
        // changed: what was decoded describes the old state (edits included:
        // they were made on data that is no longer the column's).
        m_dirty = false;
        teardown();
    }
    decodeStored();
}

template <class Base>
void DSStoredColumn<Base>::markMissing(qint64 row, bool missing)
{
    if (row >= m_decodedRows)
        return;
    // Row 10 is bit 2 of byte 1, so clearing it ands that byte with 0xFB. An empty mask already
    // means that no row is missing, and nothing is allocated just to clear a bit.
    if (missing)
        ds_mark_nan_row(m_missingRows, m_decodedRows, row);
    else if (!m_missingRows.isEmpty())
        m_missingRows.data()[row / 8] &= uint8_t(~(1u << (row % 8)));
}

template <class Base>
qint64 DSStoredColumn<Base>::getMissingMask(const uint8_t **out, qint64 offset, qint64 limit)
{
    ensureDecoded();
    // With no predicate in force the column's own mask is handed out directly, and offset and
    // limit play no part. Otherwise the answer is built in the shared mask for the range asked
    // for.
    if (!this->apply_missing_values_predicate() || !this->missing_values_predicate()) {
        if (out)
            *out = m_missingRows.data();
        return m_missingRows.used();
    }
    offset = std::max<qint64>(offset, 0);
    const qint64 length = this->setupMissingMask(offset, limit);
    uint8_t *mask = this->sharedMissingMask();
    // Comes after setupMissingMask(), since the column's own missing rows are added to the mask
    // prepared there.
    ds_or_nan_mask(mask, m_missingRows, offset, length);
    if (out)
        *out = length ? mask : nullptr;
    return length;
}

template <class Base>
bool DSStoredColumn<Base>::save()
{
    expectMove(DSStoredColumnMove::Save);
    // The arrays deflate side by side: a text or time column's two take
    // the time of the larger.
    std::vector<std::optional<QByteArray>> stored(m_keys->size());
    ds_dispatch_apply(m_keys->size(), [&](uint64_t key) { stored[key] = ds_deflate_stored_array(importedArray(key)); });
    // Every array is deflated before the first is stored, so a failure leaves the store untouched.
    // The filled buffers remain, and the caller decides about them.
    if (std::any_of(stored.begin(), stored.end(), [](const auto &stream) { return !stream; }))
        return false;
    // The attribute holding the rows last: whatever notices its change finds
    // the others stored.
    for (size_t key = m_keys->size(); key-- > 0;)
        this->setPrimitiveValue(*stored[key], (*m_keys)[key]);
    releaseImportBuffers();
    m_loaded = false;
    teardown();
    return true;
}

template <class Base>
bool DSStoredColumn<Base>::saveImported()
{
    // Outside a context the arrays are held as they are; deflating waits until prepareForSave() or
    // encodedValueOfAttribute() needs a stream.
    if (this->managedObjectContext())
        return save();
    expectMove(DSStoredColumnMove::Save);
    // The filled buffers are the arrays: a copy would write every value to
    // fresh memory once more.
    std::vector<QByteArray> held(m_keys->size());
    for (size_t key = 0; key < m_keys->size(); ++key)
        held[key] = takeImportedArray(key);
    m_held = std::move(held);
    m_heldScan = scanHeldArrays(m_held);
    releaseImportBuffers();
    m_loaded = false;
    teardown();
    return true;
}

// The scan is recognised by address: the first array passed in must be the very buffer that was
// scanned, and m_held must still have it. Copies of a QByteArray share their data, so the arrays
// takeCheckedInflate() returns from m_held still match, while a detached copy does not.
template <class Base>
const DSHeldScan *DSStoredColumn<Base>::heldScanOf(const std::vector<QByteArray> &arrays, qint64 rows) const
{
    if (!m_heldScan || arrays.empty() || m_held.empty() || m_heldScan->rows != rows)
        return nullptr;
    const char *of = m_heldScan->of;
    return arrays[0].constData() == of && m_held[0].constData() == of ? &*m_heldScan : nullptr;
}

template <class Base>
void DSStoredColumn<Base>::readMissingRows(const DSHeldScan &scan)
{
    m_missingRows.release();
    const qint64 bytes = scan.missing.size();
    if (bytes == 0)
        return;
    uint8_t *mask = m_missingRows.reserve(bytes);
    // decodeStored() answers this exception by leaving the column undecoded, so a shortage of
    // memory is not taken for damage.
    if (!mask) {
        qCritical("Error in malloc()");
        throw std::bad_alloc();
    }
    std::memcpy(mask, scan.missing.constData(), size_t(bytes));
    m_missingRows.setUsed(bytes);
}

template <class Base>
bool DSStoredColumn<Base>::holdsValueOfAttribute(const DSAttributeDescription *attribute) const
{
    return holdsImportedValues() && std::find(m_keys->begin(), m_keys->end(), attribute->name()) != m_keys->end();
}

template <class Base>
void DSStoredColumn<Base>::takeHeldValuesFrom(const DSManagedObject *source)
{
    const auto *from = dynamic_cast<const DSStoredColumn *>(source);
    // The arrays are matched by index, so both key lists must name the same attributes in the same
    // order. Any other source leaves this column as it is.
    if (!from || !from->holdsImportedValues() || *from->m_keys != *m_keys)
        return;
    std::vector<QByteArray> held(m_keys->size());
    for (size_t key = 0; key < m_keys->size(); ++key) {
        QByteArray array = from->unsavedArray(key).value_or(QByteArray());
        // An edited array may lie over the source's buffers: it is copied.
        held[key] = from->m_dirty ? QByteArray(array.constData(), array.size()) : array;
    }
    // Arrays of a source without edits are shared rather than copied, so the address heldScanOf()
    // compares still fits the scan taken along.
    m_held = std::move(held);
    // The scan is of the source's held arrays, which edits no longer are.
    m_heldScan = from->m_dirty ? std::nullopt : from->m_heldScan;
    teardown();
    this->markUnsavedEdit();
}

template <class Base>
void DSStoredColumn<Base>::awakeFromAdoption()
{
    Base::awakeFromAdoption();
    // Held arrays are not in the store of the context that adopted the column, so they have to be
    // marked as unsaved there.
    if (holdsImportedValues())
        this->markUnsavedEdit();
}

template <class Base>
std::optional<QByteArray> DSStoredColumn<Base>::unsavedArray(size_t key) const
{
    // Edits come before held arrays, being the newer data. Where editedArray() has nothing for a
    // key, the held array answers, and nullopt means that the stored array is current.
    std::optional<QByteArray> edited = m_dirty ? editedArray(key) : std::nullopt;
    if (!edited && holdsImportedValues())
        edited = m_held[key];
    return edited;
}

// Makes one cell edit through the caller's functions. False means that the cell keeps its old
// value: either write() refused, or the edit could not be stored and unwrite() took it back.
template <class Base>
bool DSStoredColumn<Base>::editCell(const std::function<bool()> &write, const std::function<void()> &unwrite,
                                    const std::function<void(DSUndoManager *)> &registerUndo)
{
    expectMove(DSStoredColumnMove::BeginEdit);
    // Restores the flag on every way out, a throw included, so the state does not stay at Editing.
    const QScopedValueRollback<bool> editing(m_inEdit, true);
    if (!write())
        return false;
    const bool wasDirty = std::exchange(m_dirty, true);
    DSManagedObjectContext *context = this->managedObjectContext();
    // Without a context the edit is stored at once. m_dirty is already set by then because
    // unsavedArray() offers edits only of a dirty column; on failure the flag returns to its
    // former value along with the cell.
    if (!context && !storeEditsWithoutUndo()) {
        unwrite();
        m_dirty = wasDirty;
        return false;
    }
    if (context)
        this->markUnsavedEdit();
    // Null without a context, in which case the edit counts up and no undo is registered. Undoing
    // the last of three edits takes m_valueEdits from 3 to 2, and the test against 0 keeps it from
    // going negative.
    DSUndoManager *undo = context ? context->undoManager() : nullptr;
    // An edit undone takes its count back: a column whose edits are all
    // undone holds what was read again.
    if (undo && undo->isUndoing() && m_valueEdits > 0)
        --m_valueEdits;
    else
        ++m_valueEdits;
    noteEditInTable();
    this->recursivePurge();
    // Registered last, when no step can take the edit back any more.
    if (undo)
        registerUndo(undo);
    return true;
}

template <class Base>
bool DSStoredColumn<Base>::storeEditsWithoutUndo()
{
    if (this->storeSavePreparationWithoutUndo())
        return true;
    qCritical("Error compressing data");
    return false;
}

template <class Base>
bool DSStoredColumn<Base>::beginRowChange()
{
    // Pending data must reach the store first: finishRowChange() stores the new arrays through
    // save(), whose teardown() would keep the decoded arrays of a column still dirty. If storing
    // fails, the row change does not begin.
    if (needsSavePreparation() && !storeEditsWithoutUndo())
        return false;
    ensureDecoded();
    ++m_valueEdits;
    noteEditInTable();
    return true;
}

template <class Base>
void DSStoredColumn<Base>::noteEditInTable()
{
    if (DSTable *table = this->table())
        table->noteColumnEdited(this);
}

template <class Base>
bool DSStoredColumn<Base>::finishRowChange()
{
    if (!save()) {
        // The change goes whole: the stored data, and what was decoded from
        // it, are still the old values, and no buffer is left for a later
        // save to store.
        qCritical("Error compressing data");
        releaseImportBuffers();
        m_loaded = false;
        return false;
    }
    // Purged only once the new arrays are stored; after a failed change, whatever depends on the
    // column still matches its old values.
    this->recursivePurge();
    return true;
}

template <class Base>
QVariant DSStoredColumn<Base>::encodedValueOfAttribute(const DSAttributeDescription *attribute) const
{
    const auto key = std::find(m_keys->begin(), m_keys->end(), attribute->name());
    const std::optional<QByteArray> edited = key != m_keys->end() ? unsavedArray(size_t(key - m_keys->begin())) : std::nullopt;
    // Attributes without unsaved data are left to DSManagedObject. For the others a stream is
    // deflated for this call alone, changing neither the store nor m_dirty, and a failure answers
    // an invalid QVariant instead of the outdated stored value.
    if (!edited)
        return DSManagedObject::encodedValueOfAttribute(attribute);
    const std::optional<QByteArray> stored = ds_deflate_stored_array(*edited);
    if (!stored)
        qCritical("Error compressing data");
    return stored ? QVariant(*stored) : QVariant();
}

template <class Base>
bool DSStoredColumn<Base>::prepareForSave()
{
    expectMove(DSStoredColumnMove::PrepareSave);
    // Streams of an earlier preparation may predate later edits, so each preparation starts from
    // none.
    discardSavePreparation();
    if (!needsSavePreparation())
        return true;
    std::vector<std::optional<QByteArray>> edited(m_keys->size());
    // Holds the indices of arrays with unsaved data. If only array 1 of two was edited, keys is
    // {1}, task 0 fills prepared[1], and prepared[0] stays empty, so the commit leaves array 0
    // alone.
    std::vector<size_t> keys;
    for (size_t key = 0; key < m_keys->size(); ++key)
        if ((edited[key] = unsavedArray(key)))
            keys.push_back(key);
    // The arrays deflate side by side: a save of one edited column waits for
    // the longest of them only.
    std::vector<std::optional<QByteArray>> &prepared = rare().prepared;
    ds_dispatch_apply(keys.size(), [&](uint64_t i) { prepared[keys[i]] = ds_deflate_stored_array(*edited[keys[i]]); });
    if (std::all_of(keys.begin(), keys.end(), [&](size_t key) { return prepared[key].has_value(); }))
        return true;
    // One array that fails to deflate drops them all, so that a commit cannot store half a column.
    discardSavePreparation();
    return false;
}

template <class Base>
void DSStoredColumn<Base>::commitSavePreparation()
{
    expectMove(DSStoredColumnMove::FinishSave);
    // With nothing prepared the column keeps its state, m_dirty and held arrays included.
    if (!m_rare || std::none_of(m_rare->prepared.begin(), m_rare->prepared.end(), [](const auto &p) { return p.has_value(); }))
        return;
    // As in save(), key 0 is stored last. The test reads key before decrementing it, so the
    // unsigned counter visits 1 and then 0 for two arrays and stops.
    for (size_t key = m_keys->size(); key-- > 0;)
        if (m_rare->prepared[key])
            this->setPrimitiveValue(*m_rare->prepared[key], (*m_keys)[key]);
    discardSavePreparation();
    m_held.clear();
    m_heldScan.reset();
    // The edited arrays stay the decoded data of what is now stored.
    for (size_t key = 0; key < m_keys->size(); ++key)
        m_rare->decodedFrom[key] = storedGeneration(key);
    // The generations noted above keep ensureDecoded() from taking the column's own save for a
    // replacement of its data, which would discard the decoded arrays.
    m_dirty = false;
    didStoreEdits();
}

template <class Base>
void DSStoredColumn<Base>::discardSavePreparation()
{
    expectMove(DSStoredColumnMove::FinishSave);
    // The slots are emptied but not removed, because prepareForSave() writes them by index.
    if (m_rare)
        std::fill(m_rare->prepared.begin(), m_rare->prepared.end(), std::nullopt);
}

// The member functions are defined in this source file, so each class used as Base is instantiated
// here for other sources to link against.
template class DSStoredColumn<DSNumericColumn>;
template class DSStoredColumn<DSTimeColumn>;
template class DSStoredColumn<DSTextColumn>;
