/*
 * Keeps a column's texts as NUL-ended bytes back to back plus one 64-bit offset a row, and moves
 * the two arrays between deflated attributes, decoded arrays and import buffers. Readers call
 * ensureDecoded() first and then work on the decoded arrays. An import appends to the temp
 * buffers, or extends them and has ranges written in place, and ends in saveAfterImport(). Cell
 * edits change the decoded arrays, while row changes rewrite the stored offsets and leave the
 * texts alone.
 */
#include "model/DSTextDataColumn.h"

#include "model/DSImportScan.h"
#include "model/ds_compression.h"
#include "model/ds_row_mask.h"
#include "model/ds_stored_arrays.h"
#include "platform/dispatch/ds_parallel_for.h"
#include "platform/store/DSAttributeDescription.h"
#include "platform/store/DSEntityDescription.h"
#include "platform/store/DSUndoManager.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstring>
#include <string_view>
#include <unordered_set>

// The stored offsets are the machine's 64-bit integers as they are.
static_assert(std::endian::native == std::endian::little, "stored offsets are little-endian integers");

namespace {

const QString k_text_values = QStringLiteral("text_values");
const QString k_text_offsets = QStringLiteral("text_offsets");

// The stored attributes, one list for every column of the kind.
const std::vector<QString> &textStoredKeys()
{
    // The position in this list is the key number that importedArray(), takeImportedArray() and
    // editedArray() test: 0 is the offsets, 1 the texts.
    static const std::vector<QString> keys{k_text_offsets, k_text_values};
    return keys;
}

} // namespace

DSTextDataColumn::DSTextDataColumn() : DSStoredColumn(textStoredKeys()) {}

DSTextDataColumn::~DSTextDataColumn() = default;

void DSTextDataColumn::awakeFromInsert()
{
    DSTextColumn::awakeFromInsert();
    // Older store versions keep their texts otherwise (migration).
    for (const QString &key : {k_text_values, k_text_offsets})
        if (entity()->attributeNamed(key))
            setPrimitiveValue(QByteArray(""), key);
}

void DSTextDataColumn::decode()
{
    // Read whole and checked: damage never reads as other texts.
    const qint64 limit = storedRowLimit();
    // inflateForCheck() may have kept its inflated arrays already; taking them over spares a
    // second inflate of the same data.
    if (auto checked = takeCheckedInflate(limit)) {
        // Key order: the offsets, then the texts.
        decompressed_offsets = std::move((*checked)[0]);
        decompressed_text = std::move((*checked)[1]);
    } else if (isValueUnreadable(k_text_values) || isValueUnreadable(k_text_offsets)
               || !ds_inflate_stored_texts(text_values(), text_offsets(), limit, &decompressed_text,
                                           &decompressed_offsets)) {
        setDamaged();
        qWarning("The column “%s” is damaged: its stored texts do not read back whole", qPrintable(name()));
    }
    // Counts whole 8-byte integers, so 24 bytes give 3 rows. It has to be set before scanBlanks(),
    // which reads offsets only below it.
    m_offsetCount = decompressed_offsets.size() / qsizetype(sizeof(int64_t));
    scanBlanks();
}

// Tests the offsets of the rows below both k and the decoded row count, and marks the rest blank
// unread: with 10 rows and 6 offsets, rows 6 to 9 are blank.
void DSTextDataColumn::scanBlanks()
{
    const qint64 n = decodedRows();
    // The loop below only sets bits, so marks from earlier offsets or an earlier row count would
    // survive without this.
    m_missingRows.release();
    const qint64 stored = std::min(m_offsetCount, n);
    // A byte of the mask for 8 rows at a time, assembled whole without a
    // branch: most bytes have no blank row, and the first that has makes
    // the mask.
    for (qint64 r = 0; r < stored; r += 8) {
        // The last group may be short: 10 stored rows make one of 8 and one of 2.
        const qint64 rows = std::min<qint64>(8, stored - r);
        unsigned blank = 0;
        for (qint64 k = 0; k < rows; ++k)
            blank |= unsigned(!isTextOffset(storedOffset(r + k))) << k;
        if (blank == 0)
            continue;
        // Marking the first blank row makes the mask exist before its byte is written directly.
        // With r = 8 and bits 2 and 4 set in blank, row 10 is marked here and the OR into byte 1
        // adds row 12.
        ds_mark_nan_row(m_missingRows, n, r + std::countr_zero(blank));
        m_missingRows.data()[r / 8] |= uint8_t(blank);
    }
    ds_mark_nan_rows(m_missingRows, n, std::max<qint64>(stored, 0), n);
}

bool DSTextDataColumn::inflateForCheck(qint64 maxRows, qint64 *rows) const
{
    QByteArray texts, offsets;
    if (isValueUnreadable(k_text_values) || isValueUnreadable(k_text_offsets)
        || !ds_inflate_stored_texts(text_values(), text_offsets(), maxRows, &texts, &offsets))
        return false;
    *rows = offsets.size() / qsizetype(sizeof(int64_t));
    // The row count is read before this move empties offsets, and the two arrays go in the order
    // in which decode() takes them out.
    keepCheckedInflate(maxRows, {std::move(offsets), std::move(texts)});
    return true;
}

qint64 DSTextDataColumn::decodedBytesEstimate(qint64 rows) const
{
    // Texts inflate to at least their stream's length.
    return ds_inflated_bytes_estimate(rows, binaryValueBytes(k_text_offsets))
           + std::max<qint64>(binaryValueBytes(k_text_values), 0);
}

void DSTextDataColumn::releaseDecoded()
{
    // The edited flag has to fall together with the texts: left set, editedArray() would hand out
    // an empty array as the edited texts.
    decompressed_text = QByteArray();
    decompressed_offsets = QByteArray();
    m_offsetCount = 0;
    m_textsEdited = false;
}

// The pointers lead into decompressed_text and their list lies in temp_pointers, so a result holds
// only until the texts change or are released, or until the list is reused by the next call.
qint64 DSTextDataColumn::getTextValues(const char *const **out, qint64 offset, qint64 limit)
{
    ensureDecoded();
    const qint64 n = decodedRows();
    offset = std::max<qint64>(offset, 0);
    if (offset >= n || decompressed_text.isEmpty()) {
        if (out)
            *out = nullptr;
        return 0;
    }
    // With n = 10 and offset = 4, a limit of 3 gives 3 rows, while 0, a negative limit or 20 gives
    // the remaining 6. Comparing with n - offset avoids a sum that a huge limit could overflow.
    const qint64 c = limit > 0 && limit < n - offset ? limit : n - offset;
    const char **pointers = temp_pointers.reserve(c);
    if (!pointers) {
        qCritical("Error in malloc()");
        if (out)
            *out = nullptr;
        return 0;
    }
    // QByteArray keeps a NUL after its last byte, so even damaged texts end.
    const char *text = decompressed_text.constData();
    const qint64 textBytes = decompressed_text.size();
    // Each i writes only its own slot of pointers and the decoded arrays are just read, so the
    // chunks need no lock.
    ds_parallel_for(ds_row_chunks, uint64_t(c), [&](uint64_t, int64_t first, int64_t end) {
        for (int64_t i = first; i < end; ++i) {
            const qint64 row = offset + i;
            const int64_t at = row < m_offsetCount ? storedOffset(row) : -1;
            pointers[i] = at >= 0 && at < textBytes ? text + at : nullptr;
        }
    });
    temp_pointers.setUsed(c);
    if (out)
        *out = pointers;
    return c;
}

qint64 DSTextDataColumn::textRows(ds_text_rows_view *out)
{
    ensureDecoded();
    const qint64 n = decodedRows();
    // The view spans all k stored offsets; only the returned count is cut to the table's row
    // count, when that is above 0 and smaller.
    const qint64 limit = tableRowCount();
    if (n <= 0 || decompressed_text.isEmpty()) {
        *out = ds_text_rows_view();
        return 0;
    }
    *out = ds_text_rows_view(decompressed_text.constData(), decompressed_text.size(), decompressed_offsets.constData(),
                             m_offsetCount);
    return limit > 0 && limit < n ? limit : n;
}

qint64 DSTextDataColumn::getIndex(const char *const **out)
{
    ensureDecoded();
    return DSTextColumn::getIndex(out);
}

qint64 DSTextDataColumn::getIndexedValues(const int32_t **out, qint64 *bins)
{
    ensureDecoded();
    return DSTextColumn::getIndexedValues(out, bins);
}

bool DSTextDataColumn::appendTextValue(const char *text)
{
    const qint64 length = text ? qint64(std::strlen(text)) : 0;
    // Room in both buffers is secured before a used count moves, so a failure in either leaves the
    // rows and texts as they were.
    if (!ds_grow_import_buffer(temp_offsets, temp_offsets.used() + 1))
        return false;
    int64_t offset = -1;
    if (length > 0) {
        if (!ds_grow_import_buffer(temp_text, temp_text.used() + length + 1))
            return false;
        // With 6 bytes used, "abc" gets offset 6, its NUL lands at byte 9 and 10 bytes are used
        // afterwards.
        offset = temp_text.used();
        std::memcpy(temp_text.data() + offset, text, size_t(length) + 1);
        temp_text.setUsed(offset + length + 1);
    }
    temp_offsets.data()[temp_offsets.used()] = offset;
    temp_offsets.setUsed(temp_offsets.used() + 1);
    noteFilled();
    return true;
}

bool DSTextDataColumn::appendTextValues(const int64_t *offsets, qint64 n, const char *texts, qint64 bytes)
{
    if (n <= 0)
        return true;
    const qint64 base = temp_text.used(), at = temp_offsets.used();
    if (!ds_grow_import_buffer(temp_offsets, at + n) || (bytes > 0 && !ds_grow_import_buffer(temp_text, base + bytes)))
        return false;
    // The used counts move only after the write, and base is what the incoming offsets are shifted
    // by.
    writeTextValues(at, offsets, n, base, texts, bytes);
    temp_offsets.setUsed(at + n);
    temp_text.setUsed(base + std::max<qint64>(bytes, 0));
    noteFilled();
    return true;
}

// No offsets are written here: the new rows still have to be filled through writeEmptyRows() or
// writeTextValues(). A count below the rows already there shortens nothing.
bool DSTextDataColumn::extendRows(qint64 rows)
{
    if (!reserveRows(rows))
        return false;
    temp_offsets.setUsed(std::max(temp_offsets.used(), rows));
    noteFilled();
    return true;
}

bool DSTextDataColumn::extendTexts(qint64 bytes)
{
    if (bytes <= temp_text.used())
        return true;
    if (!ds_reserve_import_buffer(temp_text, bytes))
        return false;
    temp_text.setUsed(bytes);
    return true;
}

// The rows must lie within what extendRows() made, as no bound is checked and the used count stays
// as it is.
void DSTextDataColumn::writeEmptyRows(qint64 at, qint64 n)
{
    std::fill_n(temp_offsets.data() + at, n, int64_t(-1));
}

void DSTextDataColumn::writeTextValues(qint64 at, const int64_t *offsets, qint64 n, qint64 textAt, const char *texts,
                                       qint64 bytes)
{
    int64_t *out = temp_offsets.data() + at;
    // With textAt = 10, the offsets 0, -1, 4 become 10, -1, 14. Each slot depends only on the
    // input at its own index, which is why offsets may be the very rows being written.
    for (qint64 i = 0; i < n; ++i)
        out[i] = offsets[i] < 0 ? -1 : offsets[i] + textAt;
    if (bytes > 0)
        std::memcpy(temp_text.data() + textAt, texts, size_t(bytes));
}

bool DSTextDataColumn::reserveRows(qint64 rows)
{
    return ds_reserve_import_buffer(temp_offsets, rows);
}

// The text column's count of distinct texts over its appended rows, blank
// ones (and the rows still to fill up to the table's row count) as one
// entry: whether it stays under the limit, the length the saved column's
// index would have, counted only up to the limit. Each chunk gathers its
// own distinct texts and stops once they reach the limit; their union is
// the column's. A column of few texts is read on every core, one of many
// stops early.
class DSTextDataColumn::ImportScan final : public DSImportScan
{
public:
    ImportScan(DSTextDataColumn &column, qint64 limit)
        : m_column(column), m_limit(limit),
          m_count{column.temp_offsets.data(), column.temp_offsets.used(), column.tableRowCount(), false},
          m_rows(std::min(m_count.appended, m_count.tableRows)), m_padded(m_rows < m_count.tableRows)
    {
        // An earlier count is dropped at once, so that a scan that never reaches finish() leaves
        // none behind.
        m_column.m_importCount.reset();
    }

    qint64 rows() const override { return m_rows; }

    void scanChunk(uint64_t chunk, int64_t first, int64_t end) override
    {
        // The views collected here point into temp_text, which must not grow or be released until
        // finish() has joined the sets.
        std::unordered_set<std::string_view> &seen = m_texts[chunk];
        const int64_t *offsets = m_count.of;
        const char *text = m_column.temp_text.data();
        bool blank = false;
        // insert() looks for the text before it makes a node; emplace()
        // would make one (an allocation) for every row.
        for (int64_t row = first; row < end; ++row) {
            const int64_t offset = offsets[row];
            if (offset < 0 || text[offset] == '\0')
                blank = true;
            else
                seen.insert(std::string_view(text + offset));
            // With a limit of 151, 150 distinct texts and a blank entry already reach it. One
            // chunk's count is enough to decide, since the union can only be larger.
            if (qint64(seen.size()) + (blank || m_padded ? 1 : 0) >= m_limit) {
                m_enough = true;
                break;
            }
            // Looked at once in 4,096 rows to keep the loop cheap. Relaxed order will do, because
            // seeing the flag late costs only some more rows.
            if ((row & 4095) == 0 && m_enough.load(std::memory_order_relaxed))
                break;
        }
        m_blanks[chunk] = blank;
    }

    void finish() override
    {
        // Once m_enough is set, chunks may have stopped early with partial sets, so the union is
        // made only without it.
        m_count.fewTexts = !m_enough && fewTexts();
        m_column.m_importCount = m_count;
    }

private:
    // The chunks' texts together, below the limit.
    bool fewTexts()
    {
        std::unordered_set<std::string_view> all = std::move(m_texts[0]);
        bool blank = m_padded;
        // Starts at chunk 0 for its blank flag, although its texts were moved into the union
        // already.
        for (uint64_t chunk = 0; chunk < ds_row_chunks; ++chunk) {
            blank = blank || m_blanks[chunk];
            if (chunk > 0)
                all.insert(m_texts[chunk].begin(), m_texts[chunk].end());
        }
        // Chunks holding {a, b} and {b, c} with a blank row in either count as 3 + 1 = 4 entries.
        return qint64(all.size()) + (blank ? 1 : 0) < m_limit;
    }

    DSTextDataColumn &m_column;
    const qint64 m_limit;
    // Must stay declared before m_rows, and m_rows before m_padded: members are initialised in
    // this order and each is computed from the ones above it.
    ImportCount m_count;
    const qint64 m_rows;
    const bool m_padded;
    std::array<std::unordered_set<std::string_view>, ds_row_chunks> m_texts;
    // One char a chunk rather than packed bits, so that chunks running at once write separate
    // memory locations.
    std::array<char, ds_row_chunks> m_blanks{};
    std::atomic<bool> m_enough{false};
};

std::unique_ptr<DSImportScan> DSTextDataColumn::importScan()
{
    // Fewer than 151 entries make categories.
    return treat_as_categories() ? nullptr : std::make_unique<ImportScan>(*this, 151);
}

bool DSTextDataColumn::saveAfterImport()
{
    // Decided on the rows to be saved, the filling blanks counting as one
    // entry, as they would in the saved column's index: counted before the
    // filling (the import's count, else one now), which they would join as
    // that one entry.
    bool categories = treat_as_categories();
    if (!categories) {
        // A kept count serves only while the buffer address, the appended rows and the table's row
        // count are those it was made from; otherwise the texts are counted again here.
        const ImportCount *count = m_importCount ? &*m_importCount : nullptr;
        if (!count || count->of != temp_offsets.data() || count->appended != temp_offsets.used() ||
            count->tableRows != tableRowCount())
            DSImportScan::runAlone(importScan());
        // Relies on finish() having set the count. importScan() cannot have returned null, as
        // treat_as_categories() was false on entering this branch.
        categories = m_importCount->fewTexts;
        m_importCount.reset();
    }
    bool filled = true;
    while (temp_offsets.used() < tableRowCount())
        if (!appendEmptyValue()) {
            // The rows filled so far are still saved below; the failure shows only in the returned
            // value.
            filled = false;
            break;
        }
    if (!saveImported())
        return false;
    // Set only after the save has succeeded, and a column already marked as categories keeps its
    // mark.
    if (!treat_as_categories())
        setTreat_as_categories(categories);
    return filled;
}

// Wraps the import buffers without copying, so the result holds only while they are neither grown
// nor released.
QByteArray DSTextDataColumn::importedArray(size_t key) const
{
    if (key == 0)
        return QByteArray::fromRawData(reinterpret_cast<const char *>(temp_offsets.data()),
                                       qsizetype(temp_offsets.used()) * qsizetype(sizeof(int64_t)));
    return QByteArray::fromRawData(temp_text.data(), qsizetype(temp_text.used()));
}

QByteArray DSTextDataColumn::takeImportedArray(size_t key)
{
    return key == 0 ? temp_offsets.takeBytes() : temp_text.takeBytes();
}

void DSTextDataColumn::releaseImportBuffers()
{
    temp_text.release();
    temp_offsets.release();
}

std::optional<QByteArray> DSTextDataColumn::editedArray(size_t key) const
{
    if (key == 0)
        return decompressed_offsets;
    // No value tells the caller that the texts are unchanged, as after an edit that only made a
    // row blank.
    return m_textsEdited ? std::optional<QByteArray>(decompressed_text) : std::nullopt;
}

std::optional<std::vector<int64_t>> DSTextDataColumn::loadOffsets(qint64 n)
{
    if (!beginRowChange())
        return std::nullopt;
    std::vector<int64_t> offsets;
    try {
        // Filling with -1 first makes the rows past k blank: n = 5 with 3 stored offsets ends in
        // two -1.
        offsets.resize(size_t(std::max<qint64>(n, 0)), -1);
    } catch (const std::bad_alloc &) {
        qCritical("Error in malloc()");
        return std::nullopt;
    }
    // When n is below k, the offsets past n are left out.
    const qint64 stored = std::min(m_offsetCount, qint64(offsets.size()));
    if (stored > 0)
        std::memcpy(offsets.data(), decompressed_offsets.constData(), size_t(stored) * sizeof(int64_t));
    return offsets;
}

bool DSTextDataColumn::storeOffsets(const std::vector<int64_t> &offsets)
{
    const std::optional<QByteArray> stored =
        ds_deflate_stored_array(QByteArray::fromRawData(reinterpret_cast<const char *>(offsets.data()),
                                                        qsizetype(offsets.size() * sizeof(int64_t))));
    if (!stored) {
        qCritical("Error compressing data");
        return false;
    }
    setPrimitiveValue(*stored, k_text_offsets);
    // Comes after the new value is set, so that the next decode reads the new offsets rather than
    // the ones dropped here.
    teardown();
    recursivePurge();
    return true;
}

void DSTextDataColumn::dropRows(const DSIndexSet &rows)
{
    if (!takesEdits())
        return;
    const qint64 n = tableRowCount();
    std::optional<std::vector<int64_t>> offsets = loadOffsets(n);
    if (!offsets)
        return;
    // Dropping row 1 from the offsets 0, 4, -1, 9 leaves 0, -1, 9. The text at byte 4 stays in the
    // texts, so the other offsets remain right.
    std::vector<int64_t> kept;
    kept.reserve(offsets->size());
    for (qint64 row = 0; row < n; ++row)
        if (!rows.count(row))
            kept.push_back((*offsets)[size_t(row)]);
    storeOffsets(kept);
}

void DSTextDataColumn::addRows(qint64 n)
{
    if (!takesEdits())
        return;
    // The added rows need no step of their own, since loadOffsets() fills what it has no stored
    // offset for with -1. A negative n adds none.
    if (std::optional<std::vector<int64_t>> offsets = loadOffsets(tableRowCount() + std::max<qint64>(n, 0)))
        storeOffsets(*offsets);
}

bool DSTextDataColumn::replaceTypedValueAtIndex(qint64 row, const DSTypedValue &value)
{
    return replaceTextValueAtIndex(row, value.text.constData());
}

bool DSTextDataColumn::replaceTextValueAtIndex(qint64 row, const char *text)
{
    if (row < 0 || row >= tableRowCount() || !takesEdits())
        return false;
    if (ds_text_blank(text))
        return editOffset(row, -1);
    // The old texts stay: other rows, and undo, still point into them.
    const qsizetype at = decompressed_text.size();
    try {
        decompressed_text.append(text, qsizetype(std::strlen(text)) + 1);
    } catch (const std::bad_alloc &) {
        qCritical("Error in realloc()");
        return false;
    }
    // The flag is raised before editOffset(), since the arrays may be stored during that call and
    // editedArray() gives the texts only when it is set. The former value is kept because an
    // earlier edit's text may still wait for the save.
    const bool textsEdited = m_textsEdited;
    m_textsEdited = true;
    if (editOffset(row, at))
        return true;
    decompressed_text.truncate(at);
    m_textsEdited = textsEdited;
    return false;
}

bool DSTextDataColumn::editOffset(qint64 row, int64_t offset)
{
    int64_t old = -1;
    // The blank test compares with the length of the decoded texts, so a new text has to be
    // appended before its offset is set.
    const auto set = [this, row](int64_t value) {
        std::memcpy(decompressed_offsets.data() + row * qsizetype(sizeof value), &value, sizeof value);
        markMissing(row, !isTextOffset(value));
    };
    const auto write = [&] {
        ensureDecoded();
        // With 3 offsets, 10 decoded rows and an edit of row 5, the array grows to 10 offsets,
        // rows 3 to 9 are filled with -1 and row 5 is then set.
        if (row >= m_offsetCount) {
            // An edit past the stored rows: the rows up to it are blank.
            const qint64 n = std::max(decodedRows(), row + 1);
            try {
                decompressed_offsets.resize(qsizetype(n) * qsizetype(sizeof(int64_t)));
            } catch (const std::bad_alloc &) {
                qCritical("Error in realloc()");
                return false;
            }
            std::fill_n(reinterpret_cast<int64_t *>(decompressed_offsets.data()) + m_offsetCount, n - m_offsetCount,
                        int64_t(-1));
            m_offsetCount = n;
        }
        // Read before the cell is overwritten, since both the rollback and the undo put this value
        // back; a row that was only just added gives -1.
        std::memcpy(&old, decompressed_offsets.constData() + row * qsizetype(sizeof old), sizeof old);
        set(offset);
        return true;
    };
    // The undo block copies row and old because it runs after this call has returned. It goes
    // through editOffset() again, so undoing is itself an edit that can be undone.
    return DSStoredColumn::editCell(write, [&] { set(old); }, [&](DSUndoManager *undo) {
        undo->registerUndo([this, row, old] { editOffset(row, old); }, qint64(sizeof row + sizeof old));
    });
}
