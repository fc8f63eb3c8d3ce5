/*
 * Groups a table's records into pivot rows and drives the aggregations over them. recomputePivot()
 * turns each participating input into labels and gives every record one 64-bit code that combines
 * its label positions, the leftmost input weighing most. recomputeValuesWithMask() then numbers
 * the distinct codes of the admitted records as rows in ascending code order, has the aggregations
 * accumulate by row, and finally ranks the rows. Codes must be current before the rows are built,
 * and rows before values and ranking. The label lookups reverse the code arithmetic through the
 * widths kept for each slot.
 */
#include "pivot/DSPivot.h"

#include "model/DSColumnCategory.h"
#include "model/DSColumnSummary.h"
#include "model/DSDataRoot.h"
#include "model/DSDataTable.h"
#include "model/DSDate.h"
#include "model/DSDateFormatter.h"
#include "model/DSDurationFormatter.h"
#include "model/DSIndicatorColumn.h"
#include "model/DSNumericColumn.h"
#include "model/DSNumericPartition.h"
#include "model/DSTextColumn.h"
#include "model/DSTextFormatter.h"
#include "model/DSTextPartition.h"
#include "model/DSTimeColumn.h"
#include "model/DSTimePartition.h"
#include "model/ds_time_units.h"
#include "model/util/ds_histogram.h"
#include "model/util/ds_labels.h"
#include "model/util/ds_row_weight.h"
#include "pivot/DSAggregation.h"
#include "pivot/DSAggregationInput.h"
#include "pivot/DSColumnAggregation.h"
#include "pivot/DSPivotInput.h"
#include "platform/dispatch/DSChunkPartials.h"
#include "platform/store/DSManagedObjectContext.h"

#include <QDebug>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <limits>
#include <new>
#include <numeric>

namespace {

const QString k_inputs = QStringLiteral("inputs");
const QString k_missing = QStringLiteral("Missing");

// The column's missing rows, copied: the column's next request may reuse
// the buffer it hands out.
std::vector<uint8_t> missingRows(DSColumn *column)
{
    const uint8_t *missing = nullptr;
    const int64_t bytes = column->getMissingMask(&missing);
    return missing && bytes > 0 ? std::vector<uint8_t>(missing, missing + bytes) : std::vector<uint8_t>();
}

// A label that is its own value (bins, text ranges, "Missing").
void appendLabel(QStringList &labels, QVariantList &values, const QString &label)
{
    labels << label;
    values << label;
}

// Bits run from the lowest of each byte, so row 10 is bit 2 of byte 1. A row past the end of the
// buffer reads as not set, which makes an empty buffer mean that nothing is missing.
bool bitOf(const std::vector<uint8_t> &bits, int64_t row)
{
    return row >> 3 < int64_t(bits.size()) && (bits[size_t(row >> 3)] >> (row & 7)) & 1;
}

// Open addressing from exact 64-bit codes to row numbers, sized once for
// at most `capacity` distinct codes.
class CodeTable
{
public:
    // Twice the capacity rounded up to a power of two leaves at least half the slots empty, so a
    // probe always reaches a free one, and lets a mask replace the modulo: capacity 5 gives 16
    // slots. More distinct codes than promised could fill the table and make rowFor() loop
    // forever.
    explicit CodeTable(int64_t capacity)
    {
        const uint64_t slots = std::bit_ceil(uint64_t(std::max<int64_t>(capacity, 1)) * 2);
        m_keys.assign(slots, 0);
        m_rows.assign(slots, -1);
        m_mask = slots - 1;
    }
    // The row of code, numbering a new code `next`.
    int32_t rowFor(int64_t code, int32_t next)
    {
        // Fibonacci hashing spreads consecutive codes over the slots.
        uint64_t slot = (uint64_t(code) * 0x9E3779B97F4A7C15ull) >> 20 & m_mask;
        // Occupancy is judged by the row, not the key, because 0 is a valid code. A collision
        // moves on to the next slot and wraps at the end.
        while (m_rows[slot] >= 0) {
            if (m_keys[slot] == code)
                return m_rows[slot];
            slot = (slot + 1) & m_mask;
        }
        m_keys[slot] = code;
        m_rows[slot] = next;
        return next;
    }

private:
    std::vector<int64_t> m_keys;
    std::vector<int32_t> m_rows;
    uint64_t m_mask = 0;
};

} // namespace

DSTable *DSPivot::owner() const
{
    return ds_object_cast<DSTable>(objectForKey(QStringLiteral("owner")));
}

void DSPivot::setOwner(DSTable *owner)
{
    setObject(owner, QStringLiteral("owner"));
}

DSAggregation *DSPivot::sort_by_aggregation() const
{
    return ds_object_cast<DSAggregation>(objectForKey(QStringLiteral("sort_by_aggregation")));
}

void DSPivot::setSort_by_aggregation(DSAggregation *aggregation)
{
    setObject(aggregation, QStringLiteral("sort_by_aggregation"));
}

void DSPivot::awakeFromInsert()
{
    DSManagedObject::awakeFromInsert();
    // With widths of 1 the label lookups can divide by a width even before the first
    // recomputation.
    m_widths.fill(1);
}

void DSPivot::awakeFromFetch()
{
    DSManagedObject::awakeFromFetch();
    m_widths.fill(1);
}

void DSPivot::didTurnIntoFault()
{
    for (int k = 0; k < k_slots; ++k) {
        m_labels[size_t(k)].clear();
        m_values[size_t(k)].clear();
    }
    // Swapping with an empty vector gives the memory back; clear() would keep the capacity of
    // these record-sized arrays.
    std::vector<int64_t>().swap(m_record2labelIndex);
    std::vector<int32_t>().swap(m_record2valueIndex);
    std::vector<int64_t>().swap(m_recordsOfRow);
    std::vector<int64_t>().swap(m_valueIndex2labelIndex);
    std::vector<ds_sortable_entry_s>().swap(m_sortedEntries);
    m_nonemptyCount = 0;
    DSManagedObject::didTurnIntoFault();
}

void DSPivot::prepareForDeletion()
{
    if (DSTable *table = owner()) {
        // The slot is emptied only while it still holds this pivot, so another pivot placed at the
        // same index keeps its place.
        if (table->pivotAtIndex(index()) == this)
            table->removePivotFromIndex(index());
        table->removeObject(this, QStringLiteral("pivots"));
    }
    DSManagedObject::prepareForDeletion();
}

DSObjectList DSPivot::managedObjectDependencies()
{
    DSObjectList dependencies = DSManagedObject::managedObjectDependencies();
    for (DSManagedObject *input : objectsForKey(k_inputs))
        dependencies += input->managedObjectDependencies();
    return dependencies;
}

QList<DSPivotInput *> DSPivot::sortedInputs() const
{
    const DSTable *table = owner();
    // The clamp to k_slots, with the range test below, is what lets recomputePivot() index its
    // per-slot arrays by an input's index unchecked. A pivot without a table shows no inputs.
    const int64_t shown = std::min<int64_t>(table ? table->integerForKey(QStringLiteral("pivot_input_count")) : 0,
                                            k_slots);
    QList<DSPivotInput *> inputs;
    for (DSPivotInput *input : ds_objects_cast<DSPivotInput>(objectsForKey(k_inputs)))
        if (input->index() >= 0 && input->index() < shown)
            inputs << input;
    // Slot order decides how codes are built, so the fold and the widths both depend on this sort.
    // Inputs sharing a slot keep their stored order.
    std::stable_sort(inputs.begin(), inputs.end(),
                     [](const DSPivotInput *a, const DSPivotInput *b) { return a->index() < b->index(); });
    return inputs;
}

DSPivotInput *DSPivot::inputAtIndex(qint64 slot) const
{
    for (DSPivotInput *input : ds_objects_cast<DSPivotInput>(objectsForKey(k_inputs)))
        if (input->index() == slot)
            return input;
    return nullptr;
}

DSPivotInput *DSPivot::addInput(qint64 slot, DSColumn *column)
{
    auto *input = ds_object_cast<DSPivotInput>(insertNewObjectOfEntity(QStringLiteral("DSPivotInput")));
    if (!input)
        return nullptr;
    input->setIndex(slot);
    input->setIs_enabled(true);
    input->setColumn(column);
    input->setOwner(this);
    return input;
}

DSPivotInput *DSPivot::firstEnabledInput() const
{
    for (DSPivotInput *input : sortedInputs())
        if (input->takesPart())
            return input;
    return nullptr;
}

int64_t DSPivot::numberOfEnabledInputs() const
{
    const QList<DSPivotInput *> inputs = sortedInputs();
    return std::count_if(inputs.begin(), inputs.end(), [](const DSPivotInput *input) { return input->takesPart(); });
}

int64_t DSPivot::widthForPivot(int64_t k) const
{
    // An unknown slot reads 1 rather than 0, since callers divide by the result.
    return k >= 0 && k < int64_t(m_widths.size()) ? m_widths[size_t(k)] : 1;
}

int64_t DSPivot::numberOfLabelsForPivot(int64_t k) const
{
    return k >= 0 && k < k_slots ? m_labels[size_t(k)].size() : 0;
}

int64_t DSPivot::strideForPivot(int64_t k) const
{
    return numberOfLabelsForPivot(k) * widthForPivot(k);
}

QString DSPivot::labelForPivot(int64_t k, int64_t j) const
{
    return j >= 0 && j < numberOfLabelsForPivot(k) ? m_labels[size_t(k)][j] : QString();
}

QVariant DSPivot::valueForPivot(int64_t k, int64_t j) const
{
    return k >= 0 && k < k_slots && j >= 0 && j < m_values[size_t(k)].size() ? m_values[size_t(k)][j] : QVariant();
}

QString DSPivot::stringValueForPivot(int64_t k, int64_t j) const
{
    return valueForPivot(k, j).toString();
}

std::optional<DSDate> DSPivot::dateValueForPivot(int64_t k, int64_t j) const
{
    const QVariant value = valueForPivot(k, j);
    // The exact type is tested as well, so a value that could merely be converted to a date is not
    // reported as one.
    return value.canConvert<DSDate>() && value.userType() == qMetaTypeId<DSDate>() ? std::optional(value.value<DSDate>())
                                                                                  : std::nullopt;
}

// A text value that parses as a number, such as "12", yields that number; other text and positions
// out of range yield NaN.
double DSPivot::doubleValueForPivot(int64_t k, int64_t j) const
{
    bool ok = false;
    const double x = valueForPivot(k, j).toDouble(&ok);
    return ok ? x : NAN;
}

int64_t DSPivot::labelPositionForRow(int64_t k, int64_t r) const
{
    // Undoes the fold for one slot. With 3 labels in slot 0 and 4 in slot 1 the widths are 4 and
    // 1, so code 7 gives (7 % 12) / 4 = 1 for slot 0 and (7 % 4) / 1 = 3 for slot 1. A slot
    // without labels has stride 0 and answers 0 instead of dividing by it.
    const int64_t stride = strideForPivot(k);
    return stride > 0 ? (convertRowToLabelIndex(r) % stride) / widthForPivot(k) : 0;
}

int64_t DSPivot::convertRowToValueIndex(int64_t r) const
{
    // Ranked rows are looked up and answer -1 out of range; without a ranking the row is already
    // the value index and passes through unchecked.
    if (isRanked())
        return r >= 0 && r < int64_t(m_sortedEntries.size()) ? m_sortedEntries[size_t(r)].value_index : -1;
    return r;
}

int64_t DSPivot::convertRowToLabelIndex(int64_t r) const
{
    if (isRanked())
        return r >= 0 && r < int64_t(m_sortedEntries.size()) ? m_sortedEntries[size_t(r)].label_index : 0;
    // A row out of range answers 0, which is also a real code, so callers that must tell the two
    // apart have to check the row first.
    return r >= 0 && r < int64_t(m_valueIndex2labelIndex.size()) ? m_valueIndex2labelIndex[size_t(r)] : 0;
}

int64_t DSPivot::recordCount() const
{
    const DSTable *table = owner();
    return table ? std::max<qint64>(table->num_records(), 0) : 0;
}

// Rebuilds the labels, widths and codes from the columns. It looks at every record regardless of
// any mask, so a label can exist that no row of the current selection uses.
void DSPivot::recomputePivot()
{
    const int64_t n = recordCount();
    m_overflowMessage.clear();
    m_codeSpace = 1;
    m_widths.fill(1);
    // Left as they are: the first fold writes every code without reading it.
    try {
        m_record2labelIndex.resize(size_t(n));
    } catch (const std::bad_alloc &) {
        qWarning("Pivot: no memory for the codes of %lld records", static_cast<long long>(n));
        m_record2labelIndex.clear();
        m_overflowMessage = QStringLiteral("Not enough memory for the pivot's rows.");
        return;
    }
    for (DSPivotInput *input : sortedInputs()) {
        if (!input->takesPart())
            continue;
        const int64_t k = input->index();
        QStringList &labels = m_labels[size_t(k)];
        QVariantList &values = m_values[size_t(k)];
        labels.clear();
        values.clear();
        DSColumn *column = input->column();
        int64_t count = 0;
        // Treatment as categories wins over the column's kind: a numeric column treated that way
        // gets one label for each category instead of bins.
        if (column->treat_as_categories() || ds_object_cast<DSIndicatorColumn>(column))
            count = recomputePivotForCategoryColumn(column, labels, values);
        else if (ds_object_cast<DSNumericColumn>(column))
            count = recomputePivotForNumericColumn(column, labels, values);
        else if (ds_object_cast<DSTextColumn>(column))
            count = recomputePivotForTextColumn(column, labels, values);
        else if (ds_object_cast<DSTimeColumn>(column))
            count = recomputePivotForTimeColumn(column, labels, values);
        // After an overflow the codes are only partly combined. The message stays set, and
        // recomputeNonEmptyRowsWithMask() makes no rows while it is.
        if (!m_overflowMessage.isNull())
            return;
        // A slot's width is the product of the label counts to its right: counts 3, 4 and 2 end as
        // widths 8, 2 and 1. An input with no labels is skipped here just as foldCodes() skips it,
        // which keeps widths and codes in step.
        for (int64_t j = 0; j < k && count > 0; ++j)
            m_widths[size_t(j)] *= count;
    }
    // No fold (no inputs) left the codes unwritten; a fold into a space of
    // one wrote its zeros.
    if (m_codeSpace == 1)
        std::fill(m_record2labelIndex.begin(), m_record2labelIndex.end(), 0);
}

// Appends one input to every record's code as the next digit of a mixed-radix number: a record
// with code 1 that takes position 2 of 4 gets 1 * 4 + 2 = 6. It returns the label count, or 0 when
// nothing was folded. Positions must lie in 0 to count - 1, or codes of different label
// combinations would collide.
int64_t DSPivot::foldCodes(int64_t count, PositionFill fill)
{
    if (count <= 0)
        return 0;
    // Dividing the limit instead of multiplying the counts keeps the test itself from overflowing.
    // It runs before any code is touched.
    if (m_codeSpace > std::numeric_limits<int64_t>::max() / count) {
        m_overflowMessage = QStringLiteral("The inputs have too many labels to combine: remove an input or "
                                           "use coarser groups.");
        qWarning("Pivot: the label counts multiply past 2^63 - 1; no rows");
        return 0;
    }
    // While the space is one code every code is 0: the first fold writes
    // the positions over codes it never reads (left unwritten before it).
    const bool fresh = m_codeSpace == 1;
    m_codeSpace *= count;
    int64_t *codes = m_record2labelIndex.data();
    // Blocks small enough for the stack, so no array of every record's
    // position is written and read back.
    constexpr int64_t block = 4096;
    // Chunks write separate ranges of the codes and need no lock, but fill runs on several threads
    // at once and must only read what it shares.
    ds_parallel_for(ds_row_chunks, uint64_t(m_record2labelIndex.size()), [&](uint64_t, int64_t first, int64_t end) {
        int32_t positions[block];
        for (int64_t at = first; at < end; at += block) {
            const int64_t last = std::min(end, at + block);
            fill(positions, at, last);
            // The first fold copies because the resized codes may still hold values of an earlier
            // recomputation.
            if (fresh)
                std::copy(positions, positions + (last - at), codes + at);
            else
                for (int64_t i = at; i < last; ++i)
                    codes[i] = codes[i] * count + positions[i - at];
        }
    });
    return count;
}

int64_t DSPivot::foldCodes(const std::vector<int32_t> &positions, int64_t count)
{
    // Records beyond the end of positions take position 0.
    return foldCodes(count, [&](int32_t *out, int64_t first, int64_t last) {
        for (int64_t i = first; i < last; ++i)
            out[i - first] = i < int64_t(positions.size()) ? positions[size_t(i)] : 0;
    });
}

int64_t DSPivot::recomputePivotForCategoryColumn(DSColumn *column, QStringList &labels, QVariantList &values)
{
    const std::shared_ptr<DSColumnSummary> summary = column->summaryWithSignificance(NAN);
    if (!summary)
        return 0;
    // Maps a category's index to its label position, with -1 for a category that gets no label. If
    // categories 0 and 2 are in use and 3 is the missing one, the map reads 0, -1, 1, 2.
    std::vector<int32_t> positionOf(size_t(summary->numberOfCategories()), -1);
    std::shared_ptr<DSColumnCategory> missing;
    for (const auto &category : summary->nonempty_categories()) {
        if (category->is_missing()) {
            // Held back so that its label comes last, wherever the summary lists it.
            missing = category;
            continue;
        }
        if (category->index() >= 0 && category->index() < int64_t(positionOf.size()))
            positionOf[size_t(category->index())] = int32_t(labels.size());
        labels << category->longValue();
        // Keeps the category's typed value where it has one, so numbers and dates stay usable as
        // such; the label text stands in otherwise.
        const QCborValue value = DSAggregationInput::valueOfCategory(*category);
        values << (value.isUndefined() ? QVariant(category->longValue()) : value.toVariant());
    }
    const int32_t missingPosition = int32_t(labels.size());
    if (missing) {
        if (missing->index() >= 0 && missing->index() < int64_t(positionOf.size()))
            positionOf[size_t(missing->index())] = missingPosition;
        labels << k_missing;
        // The missing label's value follows the column's kind: NaN for numbers, a null string for
        // the rest.
        values << (ds_object_cast<DSNumericColumn>(column) ? QVariant(double(NAN)) : QVariant(QString()));
    }
    const int32_t *indexes = nullptr;
    qint64 bins = 0;
    const int64_t indexed = column->getIndexedValues(&indexes, &bins);
    // Records without a category, or whose category has no label, go to the missing label, or to
    // position 0 when there is none. Either way the position stays below the label count the fold
    // relies on.
    const int32_t otherwise = missing ? missingPosition : 0;
    const int32_t categories = int32_t(positionOf.size());
    return foldCodes(labels.size(), [&](int32_t *positions, int64_t first, int64_t last) {
        for (int64_t i = first; i < last; ++i) {
            const int32_t c = i < indexed ? indexes[i] : -1;
            const int32_t position = c >= 0 && c < categories ? positionOf[size_t(c)] : -1;
            positions[i - first] = position >= 0 ? position : otherwise;
        }
    });
}

int64_t DSPivot::recomputePivotForNumericColumn(DSColumn *column, QStringList &labels, QVariantList &values)
{
    // The cast is unchecked: recomputePivot() has already tested the column's kind before calling.
    auto *numeric = static_cast<DSNumericColumn *>(column);
    const std::vector<uint8_t> missing = missingRows(numeric);
    const ds_stats_s stats = numeric->calculateStatsWithMask(nullptr, 0, ds_stats_extremes);
    double resolution = NAN;
    QList<double> cuts;
    // Without a numeric partition, or when it gives no cutoffs, the list stays empty and the
    // values share a single bin.
    if (auto *partition = ds_object_cast<DSNumericPartition>(numeric->pivot_partition()))
        cuts = partition->cutoffValuesFromValue(stats.min, stats.max, &resolution).value_or(QList<double>());
    // When the smallest and largest value are equal, cutoffs could only add empty bins, so one bin
    // remains. NaN extremes count as spread and keep the cutoffs.
    const bool spread = stats.min != stats.max || std::isnan(stats.min) || std::isnan(stats.max);
    if (!spread)
        cuts.clear();
    const int64_t bins = cuts.size() + 1;

    const int64_t n = int64_t(m_record2labelIndex.size());
    const double *x = nullptr;
    const int64_t count = std::min<int64_t>(numeric->getValues(&x), n);
    // Bin number bins lies one past the last real bin and stands for missing, so records beyond
    // the column's values count as missing without a separate step.
    std::vector<int32_t> bin(static_cast<size_t>(n), int32_t(bins));
    if (count > 0)
        ds_index_by_double_cutoffs(x, bin.data(), count, nullptr, 0, cuts.constData(), cuts.size());
    bool anyMissing = false;
    std::vector<int32_t> positions(static_cast<size_t>(n));
    for (int64_t i = 0; i < n; ++i) {
        const int32_t b = bin[size_t(i)];
        if (b < 0 || b >= bins || bitOf(missing, i)) {
            anyMissing = true;
            positions[size_t(i)] = int32_t(bins);
        } else {
            // Bins are listed from highest to lowest. With two cutoffs there are three bins: bin 2
            // takes position 0, bin 0 takes position 2 and missing takes 3. The label loop below
            // must run in the same descending order, or records would show under the wrong label.
            positions[size_t(i)] = int32_t(bins - 1 - b);
        }
    }
    const std::unique_ptr<DSDurationFormatter> formatter = numeric->NSNumberFormatter();
    for (int64_t b = bins - 1; b >= 0; --b) {
        appendLabel(labels, values,
                    ds_bin_label(int32_t(b), std::span<const double>(cuts.constData(), size_t(cuts.size())),
                                 numeric->name(), formatter.get(), stats.min, stats.max, resolution));
    }
    // Added only when some record needs it; otherwise no record holds position bins, so the
    // positions still fit the label count.
    if (anyMissing)
        appendLabel(labels, values, k_missing);
    return foldCodes(positions, labels.size());
}

int64_t DSPivot::recomputePivotForTextColumn(DSColumn *column, QStringList &labels, QVariantList &values)
{
    auto *text = static_cast<DSTextColumn *>(column);
    const std::vector<uint8_t> missing = missingRows(text);
    auto *partition = ds_object_cast<DSTextPartition>(text->pivot_partition());
    bool anyMissing = false;
    const QList<qint64> cuts = partition ? partition->indexCutoffValues(&anyMissing).value_or(QList<qint64>())
                                         : QList<qint64>();
    const QList<DSRange> ranges = partition ? partition->displayableTextRangesForIndexCutoffValues(cuts)
                                            : QList<DSRange>();
    auto *formatter = ds_object_cast<DSTextFormatter>(text->text_formatter());
    // A list of cutoffs splits the entries into one more range than it has members, hence the
    // inclusive bound. Should ranges be shorter, value(j) gives a default range instead of reading
    // past the end.
    for (qsizetype j = 0; j <= cuts.size(); ++j) {
        const DSRange range = ranges.value(j);
        if (formatter)
            appendLabel(labels, values, formatter->formatAndTruncateRange(range));
        else
            appendLabel(labels, values,
                        range.firstValue() == range.lastValue()
                            ? range.firstValue().toString()
                            : range.firstValue().toString() + QStringLiteral(" \u2014 ") + range.lastValue().toString());
    }
    const int64_t n = int64_t(m_record2labelIndex.size());
    const std::vector<int32_t> intCuts(cuts.begin(), cuts.end());
    const int32_t *indexes = nullptr;
    qint64 entries = 0;
    const int64_t count = std::min<int64_t>(text->getIndexedValues(&indexes, &entries), n);
    // Follows the last range: two cutoffs give ranges 0 to 2 and missing at 3. Filling with it
    // first makes records beyond the column's values missing.
    const int32_t missingPosition = int32_t(cuts.size() + 1);
    std::vector<int32_t> positions(static_cast<size_t>(n), missingPosition);
    if (count > 0)
        ds_index_by_int_cutoffs(indexes, positions.data(), count, nullptr, 0, intCuts.data(), int64_t(intCuts.size()));
    for (int64_t i = 0; i < n; ++i) {
        int32_t &position = positions[size_t(i)];
        // An entry index that fell outside the ranges is treated like a missing value, so a stray
        // position never reaches the fold.
        if (bitOf(missing, i) || position < 0 || position > missingPosition)
            position = missingPosition;
        // Added to what the partition call left in the flag, so the label can appear even if no
        // record holds this position.
        anyMissing |= position == missingPosition;
    }
    if (anyMissing)
        appendLabel(labels, values, k_missing);
    return foldCodes(positions, labels.size());
}

int64_t DSPivot::recomputePivotForTimeColumn(DSColumn *column, QStringList &labels, QVariantList &values)
{
    auto *time = static_cast<DSTimeColumn *>(column);
    const std::vector<uint8_t> missing = missingRows(time);
    const ds_time_stats_s stats = time->calculateStatsForMask(nullptr, 0, 1);
    QList<double> cuts;
    if (auto *partition = ds_object_cast<DSTimePartition>(time->pivot_partition()))
        cuts = partition->cutoffsForStats(stats, nullptr);
    // These cutoffs include both outer edges, unlike those of a numeric column: four cutoffs make
    // three spans, and fewer than two make none, which turns every record into a missing one.
    const int64_t spans = std::max<int64_t>(cuts.size() - 1, 0);
    const bool timeOfDay = time->isTimeOfDay();
    DSDateFormatter formatter;
    for (int64_t j = 0; j < spans; ++j) {
        const double start = cuts[j], end = cuts[j + 1];
        QString label = ds_time_span_label(&formatter, timeOfDay, start, end);
        // A span without a label of its own is named by its start alone, as a time for times of
        // day and as a date with time otherwise.
        if (label.isNull())
            label = formatter.formattedStringForTimeTemplate(start, timeOfDay ? QStringLiteral("jmm")
                                                                              : QStringLiteral("yMdjmm"));
        // The text is for display; the value beside it keeps the span's start and length.
        labels << label;
        values << QVariant::fromValue(timeOfDay ? DSDate::dateWithTimeIntervalSinceMidnight(start, end - start)
                                                : DSDate::dateWithTimeIntervalSinceReferenceDate(start, end - start));
    }
    const int64_t n = int64_t(m_record2labelIndex.size());
    const double *starts = nullptr;
    const int64_t count = std::min<int64_t>(time->getTimeValues(&starts, nullptr), n);
    std::vector<int32_t> positions(static_cast<size_t>(n), int32_t(spans));
    if (count > 0 && spans > 0)
        ds_bin_times(starts, positions.data(), count, nullptr, 0, cuts.constData(), cuts.size());
    bool anyMissing = false;
    // Catches masked records and those the binning placed before the first edge or after the last
    // one, so the positions stay within the labels.
    for (int64_t i = 0; i < n; ++i)
        if (bitOf(missing, i) || positions[size_t(i)] < 0 || positions[size_t(i)] >= spans) {
            positions[size_t(i)] = int32_t(spans);
            anyMissing = true;
        }
    if (anyMissing) {
        labels << k_missing;
        // A date at NaN keeps the values of this slot of one type, so dateValueForPivot() also
        // answers for the missing label.
        values << QVariant::fromValue(DSDate::dateWithTimeIntervalSinceReferenceDate(NAN, 0));
    }
    return foldCodes(positions, labels.size());
}

// Numbers the rows of the admitted records. Afterwards m_record2valueIndex holds each record's
// row, or -1 outside the mask, and m_valueIndex2labelIndex each row's code in ascending order.
// Both ways of finding the rows give the same numbering; they differ in memory and speed.
void DSPivot::recomputeNonEmptyRowsWithMask(const uint8_t *mask, int64_t length)
{
    const int64_t n = int64_t(m_record2labelIndex.size());
    m_nonemptyCount = 0;
    m_valueIndex2labelIndex.clear();
    m_recordsOfRow.clear();
    m_sortedEntries.clear();
    try {
        // Counting needs one slot a code: worth it while the codes are not
        // much sparser than the records (and each fits a row number). It
        // writes every record's row itself.
        const bool counting = m_overflowMessage.isNull() && m_codeSpace <= std::max<int64_t>(2 * n, 1 << 16) &&
                              m_codeSpace <= std::numeric_limits<int32_t>::max();
        // Filling with -1 first would be wasted here, while the hashing way skips excluded records
        // and relies on that fill.
        if (counting)
            m_record2valueIndex.resize(size_t(n));
        else
            m_record2valueIndex.assign(size_t(n), -1);
        // Leaves after the fill, so an overflowed pivot has no rows and every record reads -1.
        if (!m_overflowMessage.isNull())
            return;
        if (counting)
            rowsByCounting(mask, length);
        else
            rowsByHashing(mask, length);
    } catch (const std::bad_alloc &) {
        qWarning("Pivot: no memory for the rows of %lld records", static_cast<long long>(n));
        // Rows may be half built at this point; dropping them and detaching the records leaves a
        // consistent pivot without rows.
        m_nonemptyCount = 0;
        m_valueIndex2labelIndex.clear();
        m_recordsOfRow.clear();
        std::fill(m_record2valueIndex.begin(), m_record2valueIndex.end(), -1);
    }
}

// One pass marks the codes the records use and writes each record its
// code (-1 outside the mask); the codes are numbered in code order, and a
// second pass renumbers the records only when some code went unused. Both
// run in chunks side by side. Few codes are counted, each chunk its own,
// which also gives every row its number of records; many are marked (a
// mark is only ever set to 1, and read before it is written, so a code
// many records share costs no traffic between cores).
void DSPivot::rowsByCounting(const uint8_t *mask, int64_t length)
{
    const int64_t n = int64_t(m_record2labelIndex.size());
    // Serves two purposes in turn: first a mark for each used code, later that code's row number.
    // The pointer marks refers to the same array throughout.
    std::vector<int32_t> rowOfCode(size_t(m_codeSpace), 0);
    const int64_t *codes = m_record2labelIndex.data();
    int32_t *marks = rowOfCode.data();
    int32_t *rowOf = m_record2valueIndex.data();
    DSChunkPartials<int64_t> counts;
    // Each chunk needs a counter for every code, so this is limited to one code per 64 records:
    // 640,000 records allow up to 10,000 codes. If the counters cannot be allocated, marking takes
    // over and only the row counts are lost.
    const bool counting = m_codeSpace <= std::max<int64_t>(n / 64, 1) && counts.allocate(ds_row_chunks, m_codeSpace);
    ds_parallel_for_aligned(ds_row_chunks, uint64_t(n), 8, [&](uint64_t chunk, int64_t first, int64_t end) {
        int64_t *own = counting ? counts.slice(chunk) : nullptr;
        for (int64_t i = first; i < end; ++i) {
            if (!ds_row_admitted(mask, length, i)) {
                rowOf[i] = -1;
                continue;
            }
            const int64_t code = codes[i];
            rowOf[i] = int32_t(code);
            if (own) {
                ++own[code];
                continue;
            }
            // Several chunks may mark the same code at once, so the access must be atomic. Relaxed
            // order is enough, as they all write 1 and the marks are read only after the loop has
            // finished.
            std::atomic_ref<int32_t> mark(marks[code]);
            if (!mark.load(std::memory_order_relaxed))
                mark.store(1, std::memory_order_relaxed);
        }
    });
    std::vector<int64_t> recordsOfCode;
    if (counting) {
        recordsOfCode.assign(size_t(m_codeSpace), 0);
        counts.addTo(recordsOfCode.data());
        // Reduces the totals to the same 0 or 1 the marking way leaves, so one numbering loop
        // serves both.
        for (int64_t code = 0; code < m_codeSpace; ++code)
            marks[code] = recordsOfCode[size_t(code)] > 0;
    }
    int32_t rows = 0;
    // Walking the codes upwards is what puts the rows in ascending code order. If codes 0, 2 and 5
    // are in use they become rows 0, 1 and 2, and m_valueIndex2labelIndex reads 0, 2, 5.
    for (int64_t code = 0; code < m_codeSpace; ++code)
        if (rowOfCode[size_t(code)]) {
            rowOfCode[size_t(code)] = rows++;
            m_valueIndex2labelIndex.push_back(code);
            // Without counting this list stays empty, which tells recomputeValuesWithMask() that
            // it has no record counts to hand on.
            if (counting)
                m_recordsOfRow.push_back(recordsOfCode[size_t(code)]);
        }
    m_nonemptyCount = rows;
    // With every code in use each row number equals its code, so the records are already right.
    if (rows == m_codeSpace)
        return;
    ds_parallel_for_aligned(ds_row_chunks, uint64_t(n), 8, [&](uint64_t, int64_t first, int64_t end) {
        for (int64_t i = first; i < end; ++i)
            if (rowOf[i] >= 0)
                rowOf[i] = marks[rowOf[i]];
    });
}

// Numbers the distinct codes in order of first appearance through a hash
// table, sorts only the distinct codes, then renumbers the records: rows
// come out in ascending code order without sorting the records.
void DSPivot::rowsByHashing(const uint8_t *mask, int64_t length)
{
    const int64_t n = int64_t(m_record2labelIndex.size());
    // There can be no more distinct codes than records or than codes in the space, so the smaller
    // of the two is a sufficient capacity.
    CodeTable table(std::min(n, m_codeSpace));
    std::vector<int64_t> codes;
    for (int64_t i = 0; i < n; ++i) {
        if (!ds_row_admitted(mask, length, i))
            continue;
        const int64_t code = m_record2labelIndex[size_t(i)];
        const int32_t row = table.rowFor(code, int32_t(codes.size()));
        // A row equal to the current size means that rowFor() has just given out that number, so
        // the code is new. It must be stored before the next lookup, or the next new code would
        // get the same number.
        if (row == int32_t(codes.size()))
            codes.push_back(code);
        m_record2valueIndex[size_t(i)] = row;
    }
    // For record codes 40, 7, 40, 12 the first numbering is 0, 1, 0, 2. Sorting the distinct codes
    // gives order 1, 2, 0 and so rank 2, 0, 1, and the records end as rows 2, 0, 2, 1 with codes
    // 7, 12, 40.
    std::vector<int32_t> order(codes.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](int32_t a, int32_t b) { return codes[size_t(a)] < codes[size_t(b)]; });
    std::vector<int32_t> rank(codes.size());
    m_valueIndex2labelIndex.resize(codes.size());
    for (size_t r = 0; r < order.size(); ++r) {
        rank[size_t(order[r])] = int32_t(r);
        m_valueIndex2labelIndex[r] = codes[size_t(order[r])];
    }
    for (int32_t &row : m_record2valueIndex)
        if (row >= 0)
            row = rank[size_t(row)];
    m_nonemptyCount = int64_t(codes.size());
}

// Recomputes rows, aggregations and ranking for one mask, using the codes recomputePivot() left. A
// change of mask or weights needs only this call, not new labels.
void DSPivot::recomputeValuesWithMask(const uint8_t *mask, int64_t length)
{
    DSTable *table = owner();
    if (!table)
        return;
    const int64_t n = int64_t(m_record2labelIndex.size());
    const int32_t *weights = nullptr;
    const int64_t weighted = table->getFrequencyWeights(&weights);
    // Weights that do not reach every record are ignored altogether, so the aggregations never
    // read past their end.
    if (weighted < n)
        weights = nullptr;
    recomputeNonEmptyRowsWithMask(mask, length);
    // The aggregations of one column (mean, sum, deviation, median) count
    // and sum its records once between them.
    DSColumnAggregation::SharedPass shared(ds_objects_cast<DSColumnAggregation>(table->sortedColumnAggregations()));
    // The counts describe exactly this grouping and mask, which is why they are passed together
    // with both.
    if (!m_recordsOfRow.empty())
        shared.setRecordCounts(m_record2valueIndex.data(), n, mask, length, m_recordsOfRow);
    // Column aggregations go first because the computed ones resolve their inputs' categories in
    // the summaries those have just rebuilt.
    for (const QString &kind : {QStringLiteral("column"), QStringLiteral("computed")}) {
        const DSObjectList aggregations =
            kind == QLatin1String("column") ? table->sortedColumnAggregations() : table->sortedComputedAggregations();
        for (DSAggregation *aggregation : ds_objects_cast<DSAggregation>(aggregations))
            aggregation->recomputeValuesByIndex(m_record2valueIndex.data(), n, m_nonemptyCount, weights, mask, length);
    }
    // Comes last, since it sorts by values the loop above has only now brought up to date.
    recomputeRanking();
}

void DSPivot::recomputeRanking()
{
    // An empty list of entries means that rows stay in code order, so clearing it before the early
    // return also removes an earlier ranking.
    m_sortedEntries.clear();
    DSAggregation *ranker = sort_by_aggregation();
    if (!ranker || m_nonemptyCount <= 0)
        return;
    const int64_t category = sort_aggregation_category();
    DSPivotInput *first = firstEnabledInput();
    // Dividing a code by the first input's width leaves that input's position: with 3 and 4 labels
    // the width is 4, and code 7 belongs to group 7 / 4 = 1.
    const int64_t divisor = first ? std::max<int64_t>(widthForPivot(first->index()), 1) : 1;
    // Grouping keeps the rows of one label of the first input together and ranks within them. It
    // takes a second input to have anything to rank inside a group.
    const bool grouping = numberOfEnabledInputs() >= 2 && fixed_input_count() > 0;
    m_sortedEntries.resize(size_t(m_nonemptyCount));
    for (int64_t i = 0; i < m_nonemptyCount; ++i) {
        const int64_t code = m_valueIndex2labelIndex[size_t(i)];
        const double value = ranker->doubleValueAtIndex(i, category);
        // NaN compares false with everything and would break the ordering the sort requires. As
        // minus infinity such rows come first when ascending and last when descending, within
        // their group.
        m_sortedEntries[size_t(i)] = {code, i, grouping ? code / divisor : 0,
                                      std::isnan(value) ? -std::numeric_limits<double>::infinity() : value};
    }
    const bool ascending = sort_aggregation_ascending();
    // Stable, so rows of equal value keep their code order.
    std::stable_sort(m_sortedEntries.begin(), m_sortedEntries.end(),
                     [ascending](const ds_sortable_entry_s &a, const ds_sortable_entry_s &b) {
                         // Groups ascend whatever the direction of the ranking; only the values
                         // within them follow it.
                         if (a.group != b.group)
                             return a.group < b.group;
                         return ascending ? a.value < b.value : a.value > b.value;
                     });
}

bool DSPivot::wantsDittoMarksForPivot(int64_t k) const
{
    // In code order equal labels of the leading inputs stand next to each other, so repeats can be
    // abbreviated. Ranking by value breaks up such runs except for the first input while its
    // groups are held together.
    if (!sort_by_aggregation())
        return true;
    if (fixed_input_count() <= 0)
        return false;
    const DSPivotInput *first = firstEnabledInput();
    return first && first->index() == k;
}

DSDataTable *DSPivot::insertDataTableInManagedObjectContext(DSManagedObjectContext *context)
{
    DSTable *source = owner();
    if (!source || !context)
        return nullptr;
    auto *table = context->insertNewObject<DSDataTable>(QStringLiteral("DSDataTable"));
    if (!table)
        return nullptr;
    // Starts from the source's attributes; the setters below come afterwards so that their values
    // replace the copied ones.
    table->decodeAttributes(source->encodedManagedObject());
    DSDataRoot *root = source->data_root();
    // Read before the new table is attached to the root, so with three tables present the new one
    // gets index 3.
    table->setIndex(root ? root->tables().size() : 0);
    table->setName(source->name() + QStringLiteral(" Pivot"));
    // Each pivot row becomes one record of the new table, so the exported columns have to supply
    // one value per row.
    table->setNum_records(numberOfRows());
    table->setData_root(root);
    table->setShowRecords(true);
    table->makeDependencies();
    context->processPendingChanges();

    // Input columns are gathered in slot order and aggregation results after them, then inserted
    // in one call to keep that order. An input that yields no column is left out.
    QList<DSColumn *> columns;
    for (DSPivotInput *input : sortedInputs())
        if (input->takesPart())
            if (DSColumn *column = input->insertDataColumnInManagedObjectContext(context))
                columns << column;
    for (DSAggregation *aggregation : ds_objects_cast<DSAggregation>(source->sortedAggregations()))
        if (aggregation->is_enabled())
            columns += aggregation->insertDataTablesForPivot(this, context);
    table->insertNewColumns(columns, 0);
    context->processPendingChanges();
    return table;
}
