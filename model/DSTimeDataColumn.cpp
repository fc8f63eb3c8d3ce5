#include "model/DSTimeDataColumn.h"

#include "model/DSDoublesImportScan.h"
#include "model/ds_compression.h"
#include "model/ds_row_mask.h"
#include "model/ds_stored_arrays.h"
#include "model/ds_time_units.h"
#include "platform/store/DSUndoManager.h"

#include <QScopedValueRollback>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <new>
#include <optional>
#include <utility>
#include <vector>

static_assert(std::endian::native == std::endian::little, "stored times are little-endian doubles");

namespace {

const QString k_values = QStringLiteral("time_values");
const QString k_intervals = QStringLiteral("time_intervals");

// The stored attributes, one list for every column of the kind.
const std::vector<QString> &timeStoredKeys()
{
    static const std::vector<QString> keys{k_values, k_intervals};
    return keys;
}

// Copies the first n of inflated doubles into the buffer. No memory for
// them throws std::bad_alloc.
void copyInto(const QByteArray &bytes, qint64 n, DSColumnBuffer<double> &buffer)
{
    buffer.release();
    if (!buffer.reserve(n))
        throw std::bad_alloc();
    std::memcpy(buffer.data(), bytes.constData(), size_t(n) * sizeof(double));
    buffer.setUsed(n);
}

// Whether inflated doubles can be read where they lie.
bool alignedForDoubles(const QByteArray &bytes)
{
    return reinterpret_cast<uintptr_t>(bytes.constData()) % alignof(double) == 0;
}

} // namespace

DSTimeDataColumn::DSTimeDataColumn() : DSStoredColumn(timeStoredKeys()) {}

DSTimeDataColumn::~DSTimeDataColumn() = default;

void DSTimeDataColumn::awakeFromInsert()
{
    DSTimeColumn::awakeFromInsert();
    setPrimitiveValue(QByteArray(""), k_values);
    setPrimitiveValue(QByteArray(""), k_intervals);
}

void DSTimeDataColumn::decode()
{
    // The arrays the open's check read whole are decoded as they are: that
    // check found them readable, and asking again would read both back from
    // the file before the column's first paint. Only arrays read here are
    // checked here.
    const qint64 limit = storedRowLimit();
    std::optional<std::vector<QByteArray>> arrays = takeCheckedInflate(limit);
    if (!arrays && !isValueUnreadable(k_values) && !isValueUnreadable(k_intervals)) {
        QByteArray values, intervals;
        if (ds_inflate_stored_doubles(time_values(), limit, &values) &&
            ds_inflate_stored_doubles(time_intervals(), limit, &intervals))
            arrays = std::vector<QByteArray>{std::move(values), std::move(intervals)};
    }
    const DSHeldScan *scan = nullptr;
    if (!arrays) {
        setDamaged();
        qWarning("The column “%s” is damaged: its stored times do not read back whole", qPrintable(name()));
        releaseDecoded();
    } else {
        scan = heldScanOf(*arrays, decodedRows());
        readDecoded(std::move(*arrays));
    }
    m_edited = false;
    markMissingRows(scan);
}

void DSTimeDataColumn::readDecoded(std::vector<QByteArray> arrays)
{
    releaseDecoded();
    // Rows without both a value and an interval read as missing.
    const qint64 n = std::min(arrays[0].size(), arrays[1].size()) / qsizetype(sizeof(double));
    if (n == 0)
        return;
    if (alignedForDoubles(arrays[0]) && alignedForDoubles(arrays[1])) {
        // Read where the import or the inflate left them (an imported
        // column's arrays are shared, not copied): a copy of both would
        // write 16 bytes a row to fresh memory before the first paint.
        m_readValues = reinterpret_cast<const double *>(arrays[0].constData());
        m_readIntervals = reinterpret_cast<const double *>(arrays[1].constData());
        m_readArrays = std::move(arrays);
    } else {
        copyInto(arrays[0], n, m_values);
        copyInto(arrays[1], n, m_intervals);
        m_readValues = m_values.data();
        m_readIntervals = m_intervals.data();
    }
    m_count = n;
}

bool DSTimeDataColumn::ownDecodedRows()
{
    if (m_readArrays.empty())
        return true;
    try {
        copyInto(m_readArrays[0], m_count, m_values);
        copyInto(m_readArrays[1], m_count, m_intervals);
    } catch (const std::bad_alloc &) {
        m_values.release();
        m_intervals.release();
        return false;
    }
    m_readArrays.clear();
    m_readValues = m_values.data();
    m_readIntervals = m_intervals.data();
    return true;
}

void DSTimeDataColumn::scanMissingRows()
{
    markMissingRows(nullptr);
}

void DSTimeDataColumn::markMissingRows(const DSHeldScan *scan)
{
    const qint64 n = table() ? decodedRows() : m_count;
    const qint64 valued = std::min(m_count, n);
    if (scan && scan->rows == n && valued == n) {
        readMissingRows(*scan);
    } else {
        m_missingRows.release();
        ds_mark_nan_values(m_missingRows, n, m_readValues, valued);
        ds_mark_nan_rows(m_missingRows, n, valued, n);
    }
    // The calendar fields of the values are set up when first asked for
    // (getGregorianDates()), not for every column a document opens.
    temp_gregorian_dates.setUsed(0);
    temp_gregorian_intervals.setUsed(0);
}

qint64 DSTimeDataColumn::decodedBytesEstimate(qint64 rows) const
{
    // A value and an interval a row.
    return ds_inflated_bytes_estimate(rows, binaryValueBytes(k_values))
           + ds_inflated_bytes_estimate(rows, binaryValueBytes(k_intervals));
}

bool DSTimeDataColumn::inflateForCheck(qint64 maxRows, qint64 *rows) const
{
    QByteArray values, intervals;
    if (isValueUnreadable(k_values) || isValueUnreadable(k_intervals)
        || !ds_inflate_stored_doubles(time_values(), maxRows, &values)
        || !ds_inflate_stored_doubles(time_intervals(), maxRows, &intervals))
        return false;
    *rows = std::min(values.size(), intervals.size()) / qsizetype(sizeof(double));
    keepCheckedInflate(maxRows, {std::move(values), std::move(intervals)});
    return true;
}

void DSTimeDataColumn::releaseDecoded()
{
    m_readArrays.clear();
    m_readValues = nullptr;
    m_readIntervals = nullptr;
    m_values.release();
    m_intervals.release();
    m_count = 0;
    m_edited = false;
}

qint64 DSTimeDataColumn::getTimeValues(const double **values, const double **intervals)
{
    ensureDecoded();
    qint64 count = m_count;
    if (table())
        count = std::min(count, decodedRows());
    count = std::max<qint64>(count, 0);
    if (values)
        *values = count ? m_readValues : nullptr;
    if (intervals)
        *intervals = count ? m_readIntervals : nullptr;
    return count;
}

qint64 DSTimeDataColumn::getGregorianDates(const ds_gmt_date_s **dates, const ds_gmt_units_s **steps, qint64 offset,
                                           qint64 limit)
{
    const qint64 count = getTimeValues(nullptr, nullptr);
    if (temp_gregorian_dates.used() != count || temp_gregorian_intervals.used() != count)
        setupGregorianDatesForTimeValues(m_readValues, m_readIntervals, count);
    offset = std::max<qint64>(offset, 0);
    const qint64 answered = offset < count ? std::clamp<qint64>(limit, 0, count - offset) : 0;
    const ds_gmt_date_s *allDates = temp_gregorian_dates.data();
    const ds_gmt_units_s *allSteps = temp_gregorian_intervals.data();
    if (dates)
        *dates = answered && allDates ? allDates + offset : nullptr;
    if (steps)
        *steps = answered && allSteps ? allSteps + offset : nullptr;
    return answered;
}

namespace {

// A time of day's stored value: seconds since the start of its day.
double secondsIntoDay(double value)
{
    return value - ds_time_floor(ds_time_unit_day, nullptr, value);
}

} // namespace

double DSTimeDataColumn::storedValue(double value) const
{
    return isTimeOfDay() ? secondsIntoDay(value) : value;
}

bool DSTimeDataColumn::appendTimeValue(double value, double interval)
{
    // Both buffers grow in step: a row whose interval cannot be added loses
    // its value too.
    if (!ds_append_to_buffer(temp_time_values, storedValue(value)))
        return false;
    if (!ds_append_to_buffer(temp_time_intervals, interval)) {
        temp_time_values.setUsed(temp_time_values.used() - 1);
        return false;
    }
    noteFilled();
    return true;
}

bool DSTimeDataColumn::appendTimeValues(const double *values, const double *intervals, qint64 n)
{
    if (n <= 0)
        return true;
    const qint64 used = temp_time_values.used();
    if (!ds_grow_import_buffer(temp_time_values, used + n) || !ds_grow_import_buffer(temp_time_intervals, used + n))
        return false;
    writeTimeValues(used, values, intervals, n);
    temp_time_values.setUsed(used + n);
    temp_time_intervals.setUsed(used + n);
    noteFilled();
    return true;
}

bool DSTimeDataColumn::extendRows(qint64 rows)
{
    if (!reserveRows(rows))
        return false;
    temp_time_values.setUsed(std::max(temp_time_values.used(), rows));
    temp_time_intervals.setUsed(temp_time_values.used());
    noteFilled();
    return true;
}

void DSTimeDataColumn::writeEmptyRows(qint64 at, qint64 n)
{
    std::fill_n(temp_time_values.data() + at, n, double(NAN));
    std::fill_n(temp_time_intervals.data() + at, n, 0.0);
}

void DSTimeDataColumn::writeTimeValues(qint64 at, const double *values, const double *intervals, qint64 n)
{
    double *out = temp_time_values.data() + at;
    // The unit is one stored attribute: read once for the rows, not once a
    // value.
    if (isTimeOfDay()) {
        for (qint64 i = 0; i < n; ++i)
            out[i] = secondsIntoDay(values[i]);
    } else if (out != values) {
        std::memcpy(out, values, size_t(n) * sizeof(double));
    }
    if (double *to = temp_time_intervals.data() + at; to != intervals)
        std::memcpy(to, intervals, size_t(n) * sizeof(double));
}

bool DSTimeDataColumn::reserveRows(qint64 rows)
{
    return ds_reserve_import_buffer(temp_time_values, rows) && ds_reserve_import_buffer(temp_time_intervals, rows);
}

std::unique_ptr<DSImportScan> DSTimeDataColumn::importScan()
{
    // Rows without both a value and an interval are not stored.
    return std::make_unique<DSDoublesImportScan>(m_importFindings, temp_time_values.data(),
                                                 std::min(temp_time_values.used(), temp_time_intervals.used()),
                                                 tableRowCount(), DSDoublesImportScan::Times);
}

bool DSTimeDataColumn::saveAfterImport()
{
    // The missing rows of the times as appended (the import's scan, else
    // one now) and the filling rows: the held arrays' mask, read at the
    // first decode instead of a pass on the window's thread.
    const qint64 appended = std::min(temp_time_values.used(), temp_time_intervals.used());
    if (!m_importFindings || !m_importFindings->cover(temp_time_values.data(), appended, tableRowCount()))
        DSImportScan::runAlone(importScan());
    const std::unique_ptr<DSImportFindings> found = std::move(m_importFindings);
    bool filled = true;
    while (temp_time_values.used() < tableRowCount())
        if (!appendEmptyValue()) {
            filled = false;
            break;
        }
    std::optional<DSHeldScan> importScan;
    if (std::min(temp_time_values.used(), temp_time_intervals.used()) == found->rows)
        importScan = found->heldScan();
    // Read by scanHeldArrays() from within the save.
    const QScopedValueRollback<const DSHeldScan *> scanned(m_importScan, importScan ? &*importScan : nullptr);
    return saveImported() && filled;
}

bool DSTimeDataColumn::loadEditBuffers(qint64 n)
{
    if (!beginRowChange())
        return false;
    temp_time_values.release();
    temp_time_intervals.release();
    double *values = temp_time_values.reserve(n);
    double *intervals = temp_time_intervals.reserve(n);
    if (!values || !intervals) {
        qCritical("Error in malloc()");
        temp_time_values.release();
        temp_time_intervals.release();
        return false;
    }
    const qint64 stored = std::clamp<qint64>(std::min(m_count, decodedRows()), 0, n);
    if (stored > 0) {
        std::memcpy(values, m_readValues, size_t(stored) * sizeof(double));
        std::memcpy(intervals, m_readIntervals, size_t(stored) * sizeof(double));
    }
    std::fill(values + stored, values + n, double(NAN));
    std::fill(intervals + stored, intervals + n, 0.0);
    temp_time_values.setUsed(n);
    temp_time_intervals.setUsed(n);
    noteFilled();
    return true;
}

void DSTimeDataColumn::dropRows(const DSIndexSet &rows)
{
    const qint64 n = tableRowCount();
    if (!takesEdits() || !loadEditBuffers(n))
        return;
    qint64 kept = 0;
    double *values = temp_time_values.data(), *intervals = temp_time_intervals.data();
    for (qint64 row = 0; row < n; ++row) {
        if (rows.count(row))
            continue;
        values[kept] = values[row];
        intervals[kept++] = intervals[row];
    }
    temp_time_values.setUsed(kept);
    temp_time_intervals.setUsed(kept);
    finishRowChange();
}

void DSTimeDataColumn::addRows(qint64 n)
{
    if (takesEdits() && loadEditBuffers(tableRowCount() + std::max<qint64>(n, 0)))
        finishRowChange();
}

bool DSTimeDataColumn::replaceTypedValueAtIndex(qint64 row, const DSTypedValue &value)
{
    return replaceTimeValueAtIndex(row, value.number, value.interval);
}

bool DSTimeDataColumn::replaceTimeValueAtIndex(qint64 row, double value, double interval)
{
    if (row < 0 || row >= tableRowCount() || !takesEdits())
        return false;
    return editCell(row, storedValue(value), interval);
}

bool DSTimeDataColumn::coverRows(qint64 n)
{
    // Arrays read in place are the import's or the store's: an edit writes
    // copies of its own.
    if (!ownDecodedRows()) {
        qCritical("Error in malloc()");
        return false;
    }
    if (n <= m_count)
        return true;
    // Both arrays grow in step, the rows past the stored ones empty.
    if (!m_values.reserve(n) || !m_intervals.reserve(n)) {
        qCritical("Error in malloc()");
        return false;
    }
    std::fill(m_values.data() + m_count, m_values.data() + n, double(NAN));
    std::fill(m_intervals.data() + m_count, m_intervals.data() + n, 0.0);
    m_values.setUsed(n);
    m_intervals.setUsed(n);
    m_readValues = m_values.data();
    m_readIntervals = m_intervals.data();
    m_count = n;
    return true;
}

bool DSTimeDataColumn::editCell(qint64 row, double value, double interval)
{
    double oldValue = NAN, oldInterval = 0;
    const auto set = [this, row](double v, double d) {
        m_values.data()[row] = v;
        m_intervals.data()[row] = d;
        markMissing(row, std::isnan(v));
        updateGregorianDate(row, v, d);
    };
    const auto write = [&] {
        ensureDecoded();
        if (!coverRows(std::max(decodedRows(), row + 1)))
            return false;
        oldValue = m_readValues[row];
        oldInterval = m_readIntervals[row];
        set(value, interval);
        m_edited = true;
        return true;
    };
    return DSStoredColumn::editCell(write, [&] { set(oldValue, oldInterval); }, [&](DSUndoManager *undo) {
        undo->registerUndo([this, row, oldValue, oldInterval] { editCell(row, oldValue, oldInterval); },
                           qint64(sizeof row + sizeof oldValue + sizeof oldInterval));
    });
}

QByteArray DSTimeDataColumn::importedArray(size_t key) const
{
    // Rows without both a value and an interval are not stored.
    const qint64 n = std::min(temp_time_values.used(), temp_time_intervals.used());
    const double *data = key == 0 ? temp_time_values.data() : temp_time_intervals.data();
    return QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(n) * qsizetype(sizeof(double)));
}

QByteArray DSTimeDataColumn::takeImportedArray(size_t key)
{
    if (key != 0)
        return temp_time_intervals.takeBytes();
    // As importedArray(): the rows that have both a value and an interval,
    // both arrays cut before the first is taken.
    const qint64 n = std::min(temp_time_values.used(), temp_time_intervals.used());
    temp_time_values.setUsed(n);
    temp_time_intervals.setUsed(n);
    return temp_time_values.takeBytes();
}

void DSTimeDataColumn::releaseImportBuffers()
{
    temp_time_values.release();
    temp_time_intervals.release();
}

std::optional<DSHeldScan> DSTimeDataColumn::scanHeldArrays(const std::vector<QByteArray> &held) const
{
    // A row is missing when its value is NaN, or it has no interval (rows
    // past the shorter array).
    const QByteArray &values = held[0];
    const qint64 rows = std::min(values.size(), held[1].size()) / qsizetype(sizeof(double));
    if (std::optional<DSHeldScan> scan = ds_import_scan_of(m_importScan, values, rows))
        return scan;
    if (reinterpret_cast<uintptr_t>(values.constData()) % alignof(double) != 0)
        return std::nullopt;
    return ds_scan_held_doubles(values, rows, false);
}

std::optional<QByteArray> DSTimeDataColumn::editedArray(size_t key) const
{
    const double *data = key == 0 ? m_readValues : m_readIntervals;
    return QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(m_count) * qsizetype(sizeof(double)));
}
