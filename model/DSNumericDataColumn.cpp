/*
 * Keeps a numeric column's doubles in one of two places and moves them between the two. Stored
 * bytes are inflated by decode(), scanned once for NaN, fractions and range, and then read through
 * m_values. The first cell edit copies them into temp_values, and m_values points there from then
 * on. Import fills temp_values too, and saveAfterImport() scans, pads and saves it; row changes
 * rebuild it whole through loadEditBuffer(). m_editable tells whether temp_values is the decoded
 * array, so code that releases or reallocates either must keep that flag, m_values and m_count in
 * step.
 */
#include "model/DSNumericDataColumn.h"

#include "model/DSDoublesImportScan.h"
#include "model/ds_compression.h"
#include "model/ds_row_mask.h"
#include "model/ds_stored_arrays.h"
#include "platform/dispatch/ds_parallel_for.h"
#include "platform/store/DSUndoManager.h"

#include <QScopedValueRollback>

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

// The stored array is the machine's doubles as they are.
static_assert(std::endian::native == std::endian::little, "stored values are little-endian doubles");

namespace {

const QString k_values = QStringLiteral("values");

// The stored attributes, one list for every column of the kind.
const std::vector<QString> &numericStoredKeys()
{
    static const std::vector<QString> keys{k_values};
    return keys;
}

// Writes NaN into count doubles.
void fillMissing(double *to, qint64 count)
{
    // Callers pass differences such as n - m_count, which are negative when the array shrinks: 3
    // wanted rows with 5 held gives -2, and nothing is written.
    std::fill_n(to, std::max<qint64>(count, 0), double(NAN));
}

} // namespace

DSNumericDataColumn::DSNumericDataColumn() : DSStoredColumn(numericStoredKeys()) {}

DSNumericDataColumn::~DSNumericDataColumn() = default;

void DSNumericDataColumn::awakeFromInsert()
{
    DSNumericColumn::awakeFromInsert();
    setPrimitiveValue(QByteArray(""), k_values);
}

void DSNumericDataColumn::decode()
{
    // Read whole and checked: damage never reads as other numbers, and a
    // small stream that would inflate to gigabytes costs no more than the
    // table's rows.
    const qint64 limit = storedRowLimit();
    const DSHeldScan *scan = nullptr;
    if (auto checked = takeCheckedInflate(limit)) {
        // The scan is looked up while the checked arrays are still whole; the next line moves the
        // bytes out of them.
        scan = heldScanOf(*checked, decodedRows());
        m_decompressed = std::move(checked->front());
    } else if (isValueUnreadable(k_values) || !ds_inflate_stored_doubles(values(), limit, &m_decompressed)) {
        setDamaged();
        qWarning("The column “%s” is damaged: its stored values do not read back whole", qPrintable(name()));
    }
    m_count = m_decompressed.size() / qsizetype(sizeof(double));
    m_values = reinterpret_cast<const double *>(m_decompressed.constData());
    if (m_count > 0 && reinterpret_cast<uintptr_t>(m_values) % alignof(double) != 0) {
        // The inflated bytes are read in place; only a block that is not
        // aligned for doubles is copied once.
        double *aligned = m_alignedValues.reserve(m_count);
        if (!aligned)
            throw std::bad_alloc();
        std::memcpy(aligned, m_decompressed.constData(), size_t(m_count) * sizeof(double));
        m_values = aligned;
    }
    m_editable = false;
    // A scan counts only if it covers exactly the decoded rows. Otherwise null makes scanDecoded()
    // walk the values itself.
    scanDecoded(scan && scan->rows == m_count ? scan : nullptr);
}

bool DSNumericDataColumn::inflateForCheck(qint64 maxRows, qint64 *rows) const
{
    QByteArray inflated;
    if (isValueUnreadable(k_values) || !ds_inflate_stored_doubles(values(), maxRows, &inflated))
        return false;
    *rows = inflated.size() / qsizetype(sizeof(double));
    // The row count is read before this call because the bytes are moved away here. They are kept
    // so that decode() can take them over instead of inflating a second time.
    keepCheckedInflate(maxRows, {std::move(inflated)});
    return true;
}

qint64 DSNumericDataColumn::decodedBytesEstimate(qint64 rows) const
{
    return ds_inflated_bytes_estimate(rows, binaryValueBytes(k_values));
}

void DSNumericDataColumn::scanDecoded(const DSHeldScan *scan)
{
    const qint64 n = decodedRows();
    m_integersStale = false;
    m_rangeKnown = true;
    if (scan) {
        readMissingRows(*scan);
        m_onlyIntegers = scan->onlyIntegers;
        m_range = scan->range;
        return;
    }
    m_missingRows.release();
    // With 3 stored values and 5 table rows, valued is 3: rows 0 to 2 are tested for NaN, and rows
    // 3 and 4 are marked missing by the last call.
    const qint64 valued = std::max<qint64>(std::min(m_count, n), 0);
    bool fraction = false;
    ds_mark_nan_values(m_missingRows, n, m_values, valued, &fraction, &m_range);
    m_onlyIntegers = !fraction;
    ds_mark_nan_rows(m_missingRows, n, valued, n);
}

std::optional<DSHeldScan> DSNumericDataColumn::scanHeldArrays(const std::vector<QByteArray> &held) const
{
    const QByteArray &values = held.front();
    const qint64 rows = values.size() / qsizetype(sizeof(double));
    if (std::optional<DSHeldScan> scan = ds_import_scan_of(m_importScan, values, rows))
        return scan;
    // The bytes cannot be read in place as doubles, so no scan is given; decode() makes its own
    // when it has none.
    if (reinterpret_cast<uintptr_t>(values.constData()) % alignof(double) != 0)
        return std::nullopt;
    return ds_scan_held_doubles(values, rows, true);
}

void DSNumericDataColumn::releaseDecoded()
{
    // When the column is not editable, temp_values may hold imported rows or a rebuilt row buffer,
    // which are not decoded data and must survive this call.
    if (m_editable)
        temp_values.release();
    m_editable = false;
    m_decompressed = QByteArray();
    m_alignedValues.release();
    m_values = nullptr;
    m_count = 0;
    m_onlyIntegers = false;
    m_rangeKnown = false;
}

qint64 DSNumericDataColumn::getValues(const double **out)
{
    ensureDecoded();
    qint64 count = m_count;
    if (table())
        count = std::min(count, decodedRows());
    if (out)
        *out = count > 0 ? m_values : nullptr;
    return std::max<qint64>(count, 0);
}

bool DSNumericDataColumn::containsOnlyIntegers()
{
    ensureDecoded();
    // Replacing a fraction only marks the flag stale, so many edits in a row cost one pass here,
    // at the next question.
    if (m_integersStale) {
        const qint64 valued = std::min(m_count, decodedRows());
        // NaN passes the test, so missing rows do not count against the column: 1, NaN, 3 answers
        // true and 1, 2.5 answers false.
        m_onlyIntegers = std::all_of(m_values, m_values + std::max<qint64>(valued, 0),
                                     [](double x) { return std::isnan(x) || isWhole(x); });
        m_integersStale = false;
    }
    return m_onlyIntegers;
}

qint64 DSNumericDataColumn::getIndex(const double **out)
{
    // Decoding first: new stored data purges what was kept.
    getValues(nullptr);
    if (temp_index.used() == 0)
        return DSNumericColumn::getIndex(out);
    if (out)
        *out = temp_index.data();
    return temp_index.used();
}

qint64 DSNumericDataColumn::getIndexedValues(const int32_t **out, qint64 *bins)
{
    const double *values = nullptr;
    const qint64 count = getValues(&values);
    // One pass builds both arrays only when neither is kept. If the index exists but the positions
    // do not, the base class answers below.
    if (count > 0 && temp_indexed_values.used() != count && temp_index.used() == 0) {
        if (int32_t *positions = temp_indexed_values.reserve(count)) {
            const qint64 length = ds_numeric_index_build(values, count, [this](int64_t n) { return reserveIndex(n); },
                                                         positions);
            temp_index.setUsed(length);
            // A build of length 0 leaves the positions marked unused, so the check below falls
            // back to the base class and no half-built result is served.
            temp_indexed_values.setUsed(length ? count : 0);
            temp_indexed_values_bins = length;
        }
    }
    if (count == 0 || temp_indexed_values.used() != count)
        return DSNumericColumn::getIndexedValues(out, bins);
    if (out)
        *out = temp_indexed_values.data();
    if (bins)
        *bins = temp_indexed_values_bins;
    return count;
}

bool DSNumericDataColumn::locatesIndexedValues()
{
    // Decoding comes first, since it may purge the kept positions that the next line asks about.
    const qint64 count = getValues(nullptr);
    return count <= 0 || temp_indexed_values.used() != count;
}

bool DSNumericDataColumn::appendValues(const double *values, qint64 n)
{
    if (n <= 0)
        return true;
    const qint64 at = temp_values.used();
    // Growing comes before any write, and used() moves only after the values are in, so a failure
    // leaves the buffer's row count as it was.
    if (!ds_grow_import_buffer(temp_values, at + n))
        return false;
    writeValues(at, values, n);
    temp_values.setUsed(at + n);
    noteFilled();
    return true;
}

bool DSNumericDataColumn::extendRows(qint64 rows)
{
    if (!ds_reserve_import_buffer(temp_values, rows))
        return false;
    // rows is the total wanted, not an increment, and a smaller number never shrinks the buffer.
    // Nothing is written to the new rows here: the caller must fill them through writeValues(),
    // writeEmptyRows() or extendedRows().
    temp_values.setUsed(std::max(temp_values.used(), rows));
    noteFilled();
    return true;
}

void DSNumericDataColumn::writeEmptyRows(qint64 at, qint64 n)
{
    std::fill_n(temp_values.data() + at, n, double(NAN));
}

void DSNumericDataColumn::writeValues(qint64 at, const double *values, qint64 n)
{
    // There is no bounds check: at + n must fit the buffer already reserved. appendValues() writes
    // here before it raises used(), so capacity is the limit, not used().
    double *out = temp_values.data() + at;
    for (qint64 i = 0; i < n; ++i)
        out[i] = std::isinf(values[i]) ? double(NAN) : values[i];
}

bool DSNumericDataColumn::reserveRows(qint64 rows)
{
    return ds_reserve_import_buffer(temp_values, rows);
}

std::unique_ptr<DSImportScan> DSNumericDataColumn::importScan()
{
    // The pass gets the buffer's address and length as they are now, so the buffer must not be
    // appended to or moved until the pass has run.
    return std::make_unique<DSDoublesImportScan>(m_importFindings, temp_values.data(), temp_values.used(),
                                                 tableRowCount(),
                                                 treat_as_categories() ? DSDoublesImportScan::Numbers
                                                                       : DSDoublesImportScan::NumbersOrCategories);
}

bool DSNumericDataColumn::saveAfterImport()
{
    // One pass over the imported values before anything reads them (the
    // import's, or one now): an infinity becomes NaN (a reader that parsed
    // into the rows in place left them), and the missing rows and fractions
    // are noted for the first read, over the rows the filling below makes.
    if (!m_importFindings || !m_importFindings->cover(temp_values.data(), temp_values.used(), tableRowCount()))
        DSImportScan::runAlone(importScan());
    const std::unique_ptr<DSImportFindings> found = std::move(m_importFindings);
    // m_importScan points at this local during the save. It is declared before the rollback guard,
    // so the guard resets the pointer before the local is destroyed.
    const DSHeldScan importScan = found->heldScan();
    // At most two distinct non-missing values (or none) make categories;
    // decided before the filling rows exist.
    if (!treat_as_categories() && found->fewValues)
        setTreat_as_categories(true);
    bool filled = true;
    while (temp_values.used() < tableRowCount())
        if (!appendEmptyValue()) {
            filled = false;
            break;
        }
    // Read by scanHeldArrays() from within the save.
    const QScopedValueRollback<const DSHeldScan *> scanned(m_importScan, &importScan);
    // The save comes first in the condition so that it runs even when the filling stopped early;
    // the answer is then still false.
    return saveImported() && filled;
}

bool DSNumericDataColumn::loadEditBuffer(qint64 n)
{
    if (!beginRowChange())
        return false;
    if (m_editable) {
        // The edited array becomes the buffer; what reads it decodes again.
        if (n > temp_values.capacity() && !temp_values.reallocate(n)) {
            qCritical("Error in realloc()");
            return false;
        }
        // With 5 values held and n = 8, rows 5 to 7 become NaN. With n = 3 nothing is filled, and
        // setting the used count cuts the array.
        fillMissing(temp_values.data() + std::min(m_count, n), n - m_count);
        temp_values.setUsed(n);
        // Cleared before teardown(), because releaseDecoded() frees temp_values while the flag is
        // set, and the buffer just prepared would be lost.
        m_editable = false;
        teardown();
        noteFilled();
        return true;
    }
    temp_values.release();
    double *buffer = temp_values.reserve(n);
    if (!buffer) {
        qCritical("Error in malloc()");
        return false;
    }
    // The cut to decodedRows() matters when rows are added: stored values beyond the table's
    // present end would otherwise show up in the new rows instead of NaN.
    const qint64 stored = std::clamp<qint64>(std::min(m_count, decodedRows()), 0, n);
    if (stored > 0)
        std::memcpy(buffer, m_values, size_t(stored) * sizeof(double));
    fillMissing(buffer + stored, n - stored);
    temp_values.setUsed(n);
    noteFilled();
    return true;
}

void DSNumericDataColumn::dropRows(const DSIndexSet &rows)
{
    if (!takesEdits())
        return;
    const qint64 n = tableRowCount();
    if (!loadEditBuffer(n))
        return;
    // Compacts in place: the kept rows move down over the dropped ones.
    double *buffer = temp_values.data();
    // kept is the next place to write and from the next row to read. Dropping rows 1 and 3 of 6
    // moves row 0 to 0, row 2 to 1, then rows 4 and 5 to 2 and 3, leaving 4 values.
    qint64 kept = 0, from = 0;
    for (qint64 row : rows) {
        // Skips rows outside the table. The loop relies on the set giving its rows in ascending
        // order, as a row below from is passed over.
        if (row < from || row >= n)
            continue;
        std::memmove(buffer + kept, buffer + from, size_t(row - from) * sizeof(double));
        kept += row - from;
        from = row + 1;
    }
    std::memmove(buffer + kept, buffer + from, size_t(n - from) * sizeof(double));
    temp_values.setUsed(kept + (n - from));
    finishRowChange();
}

void DSNumericDataColumn::addRows(qint64 n)
{
    // A negative n counts as 0. loadEditBuffer() has already put NaN in the added rows, so only
    // the finish is left to do.
    if (!takesEdits() || !loadEditBuffer(tableRowCount() + std::max<qint64>(n, 0)))
        return;
    finishRowChange();
}

bool DSNumericDataColumn::replaceTypedValueAtIndex(qint64 row, const DSTypedValue &value)
{
    return replaceNumericValueAtIndex(row, value.number);
}

bool DSNumericDataColumn::replaceNumericValueAtIndex(qint64 row, double x)
{
    if (row < 0 || row >= tableRowCount() || !takesEdits())
        return false;
    return editCell(row, x);
}

bool DSNumericDataColumn::makeEditable(qint64 n)
{
    ensureDecoded();
    if (m_editable) {
        if (m_count >= n)
            return true;
        if (n > temp_values.capacity() && !temp_values.reallocate(n)) {
            qCritical("Error in realloc()");
            return false;
        }
    } else {
        temp_values.release();
        // If this fails, m_values still points at the untouched decoded data, so the column goes
        // on reading as before.
        if (!temp_values.reserve(n)) {
            qCritical("Error in malloc()");
            return false;
        }
        const qint64 stored = std::clamp<qint64>(m_count, 0, n);
        if (stored > 0)
            std::memcpy(temp_values.data(), m_values, size_t(stored) * sizeof(double));
        m_count = stored;
        // Released only after the copy, since m_values points into this array or the aligned one.
        // It dangles until it is set again below.
        m_decompressed = QByteArray();
        m_alignedValues.release();
    }
    fillMissing(temp_values.data() + m_count, n - m_count);
    temp_values.setUsed(n);
    // Needed in both branches, as a reallocation may have moved the buffer.
    m_values = temp_values.data();
    m_count = n;
    m_editable = true;
    return true;
}

std::optional<ds_value_range> DSNumericDataColumn::knownExtremes()
{
    // The rows first: reading them decodes the values, which scans them.
    const ds_numeric_rows_s rows = numericRows();
    const bool byValue = apply_missing_values_predicate() && missing_values_predicate();
    // m_range describes the plain stored values, so it is withheld when weights or a
    // missing-values rule on values apply, and after an edit.
    if (!m_rangeKnown || m_editable || rows.weights || byValue || m_range.empty())
        return std::nullopt;
    return m_range;
}

bool DSNumericDataColumn::editCell(qint64 row, double x)
{
    double old = NAN;
    const auto write = [&] {
        // Undo calls editCell() directly, without the row check of replaceNumericValueAtIndex(),
        // so the array is made long enough for the row whatever the table's row count is by then.
        if (!makeEditable(std::max(tableRowCount(), row + 1)))
            return false;
        double &cell = temp_values.data()[row];
        old = cell;
        cell = x;
        m_rangeKnown = false;
        markMissing(row, std::isnan(x));
        if (row < decodedRows()) {
            // Writing 2.5 settles the flag as false at once. Writing 3 over 2.5 cannot settle it,
            // because another fraction may remain, so it is only marked stale.
            if (!std::isnan(x) && !isWhole(x))
                m_onlyIntegers = false;
            else if (!m_onlyIntegers && !std::isnan(old) && !isWhole(old))
                m_integersStale = true;  // the replaced value may have been the only fraction
        }
        return true;
    };
    const auto unwrite = [&] {
        // The write has also changed the mask, the range state and perhaps the whole-number flag,
        // so putting the old value back is followed by a full rescan.
        temp_values.data()[row] = old;
        scanDecoded();
    };
    return DSStoredColumn::editCell(write, unwrite, [&](DSUndoManager *undo) {
        // The row and old value are captured by copy because these locals are gone when the undo
        // runs. The undo goes through editCell() and so registers its own reverse.
        undo->registerUndo([this, row, old] { editCell(row, old); }, qint64(sizeof row + sizeof old));
    });
}

QByteArray DSNumericDataColumn::importedArray(size_t) const
{
    // A view without a copy: the result is valid only while temp_values is neither moved, changed
    // nor released.
    return QByteArray::fromRawData(reinterpret_cast<const char *>(temp_values.data()),
                                   qsizetype(temp_values.used()) * qsizetype(sizeof(double)));
}

std::optional<QByteArray> DSNumericDataColumn::editedArray(size_t) const
{
    // Also a view, over the decoded array, so it must be used before the next edit or release.
    return QByteArray::fromRawData(reinterpret_cast<const char *>(m_values), qsizetype(m_count) * qsizetype(sizeof(double)));
}
