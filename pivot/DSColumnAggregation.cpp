#include "pivot/DSColumnAggregation.h"

#include "model/DSColumnCategory.h"
#include "model/DSColumnSummary.h"
#include "model/DSDate.h"
#include "model/DSIndicatorColumn.h"
#include "model/DSNumberFormatter.h"
#include "model/DSNumericColumn.h"
#include "model/DSNumericDataColumn.h"
#include "model/DSTextColumn.h"
#include "model/DSTextDataColumn.h"
#include "model/DSTextFormatter.h"
#include "model/DSTimeColumn.h"
#include "model/DSTimeDataColumn.h"
#include "model/ds_time_units.h"
#include "model/util/ds_quantiles.h"
#include "model/util/ds_select.h"
#include "pivot/DSPercentileBrackets.h"
#include "pivot/DSPivot.h"
#include "platform/dispatch/DSChunkPartials.h"
#include "platform/dispatch/ds_parallel_for.h"
#include "platform/store/DSManagedObjectContext.h"

#include <QDebug>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <new>
#include <utility>

namespace {

bool isPercentile(int64_t tag)
{
    return tag > 100 && tag < 200;
}

// Mean, sum, variance, standard deviation.
bool isMoment(int64_t tag)
{
    return tag == 0 || tag == 1 || tag == 30 || tag == 31;
}

// Resizes v to n elements; false, logged, when memory runs out.
template <class T>
bool grow(std::vector<T> &v, int64_t n, const char *what)
{
    try {
        v.resize(size_t(n));
        return true;
    } catch (const std::bad_alloc &) {
        qWarning("Pivot aggregation: no memory for %lld %s", static_cast<long long>(n), what);
        return false;
    }
}

} // namespace

// What one accumulation reads of the records: which are taken, their group,
// weight, whether missing, and the column's values by kind. The missing
// mask is copied first, since a later value request may reuse its buffer.
struct DSColumnAggregation::Records
{
    enum Kind { None, Numeric, Time, Indicator, Text, Other };

    int64_t count = 0;  // records
    int64_t groups = 0;
    const int32_t *group = nullptr;
    const int32_t *weights = nullptr;
    const uint8_t *mask = nullptr;
    int64_t maskLength = 0;
    Kind kind = None;
    bool categories = false;
    std::vector<uint8_t> missing;
    const uint8_t *missingBits = nullptr;
    int64_t missingBytes = 0;
    const double *values = nullptr;  // numeric values or time starts
    int64_t valueCount = 0;
    std::vector<uint8_t> bits;  // indicator values
    const int32_t *indexes = nullptr;  // category or text index positions
    int64_t indexCount = 0;

    int32_t weight(int64_t i) const { return weights ? weights[i] : 1; }
    bool isMissing(int64_t i) const
    {
        if (i >> 3 < missingBytes && (missingBits[i >> 3] >> (i & 7)) & 1)
            return true;
        return (kind == Numeric || kind == Time) && i >= valueCount;
    }
    double value(int64_t i) const { return i < valueCount ? values[i] : NAN; }
    // A numeric value, or an indicator's as 0 or 1.
    double number(int64_t i) const { return kind == Indicator ? (bit(i) ? 1.0 : 0.0) : value(i); }
    bool bit(int64_t i) const
    {
        return i >> 3 < int64_t(bits.size()) && (bits[size_t(i >> 3)] >> (i & 7)) & 1;
    }
    // The record's index position, -1 without one.
    int32_t position(int64_t i) const { return i < indexCount ? indexes[i] : -1; }
    // Points the missing-row test at the copied mask.
    void takeMissing(const uint8_t *from, int64_t bytes)
    {
        if (from && bytes > 0)
            missing.assign(from, from + bytes);
        missingBits = missing.data();
        missingBytes = int64_t(missing.size());
    }

    // One past the last record a pass visits: a row past the mask's bytes
    // is not taken, whatever the length says.
    int64_t end() const { return mask ? std::min(count, std::max<int64_t>(maskLength, 0) * 8) : count; }
    // f(i, g) for every record taken by the mask whose group is valid.
    template <class F>
    void forEachTaken(const F &f) const
    {
        forEachTakenIn(0, end(), f);
    }
    // The same for the records of [first, last) (first a multiple of 8).
    template <class F>
    void forEachTakenIn(int64_t first, int64_t last, const F &f) const
    {
        for (int64_t i = first; i < last; ++i) {
            if (mask && !((mask[i >> 3] >> (i & 7)) & 1)) {
                // A clear byte skips eight records at once.
                if (!(i & 7) && !mask[i >> 3])
                    i += 7;
                continue;
            }
            const int32_t g = group[i];
            if (g >= 0 && g < groups)
                f(i, g);
        }
    }
    // The same for the records that are not missing.
    template <class F>
    void forEachPresent(const F &f) const
    {
        forEachPresentIn(0, end(), f);
    }
    // A run of records none of which is missing (the usual case) skips
    // testing each.
    template <class F>
    void forEachPresentIn(int64_t first, int64_t last, const F &f) const
    {
        const bool tested = !noneMissingIn(first, last);
        forEachTakenIn(first, last, [&](int64_t i, int32_t g) {
            if (!tested || !isMissing(i))
                f(i, g);
        });
    }
    // Whether no record of [first, last) is missing.
    bool noneMissingIn(int64_t first, int64_t last) const
    {
        if (first >= last)
            return true;
        if ((kind == Numeric || kind == Time) && last > valueCount)
            return false;
        const int64_t from = std::min(first >> 3, missingBytes), to = std::min((last + 7) >> 3, missingBytes);
        return std::all_of(missingBits + from, missingBits + to, [](uint8_t byte) { return byte == 0; });
    }

    // The values (not NaN) of every step-th record (0, step, 2 step, ...)
    // that is taken, in a valid group and not missing, step chosen for some
    // k_samples in all, by group in record order: the sample that brackets
    // a percentile and centres the deviations of a one-pass sum. Chunks of
    // the sampled records (each a trip to memory) are read side by side.
    std::vector<std::vector<double>> sampledValues() const
    {
        const int64_t last = end(), step = std::max<int64_t>(1, last / k_samples), count = (last + step - 1) / step;
        std::vector<std::vector<std::vector<double>>> chunks(ds_row_chunks);
        ds_parallel_for(ds_row_chunks, uint64_t(count), [&](uint64_t chunk, int64_t first, int64_t end) {
            std::vector<std::vector<double>> &samples = chunks[size_t(chunk)];
            samples.resize(static_cast<size_t>(groups));
            for (int64_t i = first * step; i < std::min(end, count) * step; i += step) {
                if (mask && !((mask[i >> 3] >> (i & 7)) & 1))
                    continue;
                const int32_t g = group[i];
                const double x = g >= 0 && g < groups && !isMissing(i) ? value(i) : NAN;
                if (!std::isnan(x))
                    samples[size_t(g)].push_back(x);
            }
        });
        std::vector<std::vector<double>> samples(static_cast<size_t>(groups));
        for (const std::vector<std::vector<double>> &chunk : chunks)
            for (size_t g = 0; g < chunk.size(); ++g)
                samples[g].insert(samples[g].end(), chunk[g].begin(), chunk[g].end());
        return samples;
    }
    // Whether a sample gives each group enough values to judge by
    // (unweighted numbers, many records, groups few enough).
    bool sampleFits() const
    {
        return kind == Numeric && !categories && !weights && end() >= k_parallelRecords &&
               groups * k_leastSamplesPerGroup <= k_samples;
    }

    // How many chunks a pass that keeps `width` partial entries a chunk
    // runs in: side by side when the records are many and the partials few
    // beside them (a pivot of a million groups sums on one thread rather
    // than zero and merge 24 copies of them), else one.
    uint64_t chunksFor(int64_t width) const
    {
        const int64_t n = end();
        return n >= k_parallelRecords && width <= n / 64 ? ds_row_chunks : 1;
    }
    // The records of [0, end()) cut into `chunks` chunks (bounds multiples
    // of 8, so a chunk starts at a mask byte), pass(chunk, first, last) run
    // for each side by side.
    void inChunks(uint64_t chunks, ds_chunk_body pass) const
    {
        if (chunks <= 1)
            return pass(0, 0, end());
        ds_parallel_for_aligned(chunks, uint64_t(end()), 8, pass);
    }

    // A sum per group found side by side: visit(sums, first, last) adds
    // the records of [first, last) into a chunk's own zeroed partial sums
    // (width entries), and the partials are added into total in chunk
    // order. Integer sums come out exactly as one pass's; a chunk touches
    // only its own partials.
    template <class T, class Visit>
    void sumByChunks(std::vector<T> &total, int64_t width, const Visit &visit) const
    {
        const uint64_t chunks = chunksFor(width);
        DSChunkPartials<T> partials;
        if (chunks <= 1 || !partials.allocate(chunks, width))
            return visit(total.data(), int64_t(0), end());
        inChunks(chunks, [&](uint64_t chunk, int64_t first, int64_t last) {
            if (first < last)
                visit(partials.slice(chunk), first, last);
        });
        partials.addTo(total.data());
    }
    // The same for two sums of their own types in one pass:
    // visit(sumsA, sumsB, first, last).
    template <class A, class B, class Visit>
    void sumBothByChunks(std::vector<A> &totalA, int64_t widthA, std::vector<B> &totalB, int64_t widthB,
                         const Visit &visit) const
    {
        const uint64_t chunks = chunksFor(widthA + widthB);
        DSChunkPartials<A> partialsA;
        DSChunkPartials<B> partialsB;
        if (chunks <= 1 || !partialsA.allocate(chunks, widthA) || !partialsB.allocate(chunks, widthB))
            return visit(totalA.data(), totalB.data(), int64_t(0), end());
        inChunks(chunks, [&](uint64_t chunk, int64_t first, int64_t last) {
            if (first < last)
                visit(partialsA.slice(chunk), partialsB.slice(chunk), first, last);
        });
        partialsA.addTo(totalA.data());
        partialsB.addTo(totalB.data());
    }

    static constexpr int64_t k_parallelRecords = 65536;
    static constexpr int64_t k_samples = 1 << 17, k_leastSamplesPerGroup = 1024;
};

// One column's group counts and sums over the records of one pass, as the
// first aggregation that needed them found them.
struct DSColumnAggregation::SharedMoments
{
    const DSColumn *column = nullptr;
    const int32_t *group = nullptr;
    int64_t count = 0, groups = 0;
    const int32_t *weights = nullptr;
    const uint8_t *mask = nullptr;
    int64_t maskLength = 0;
    bool hasCounts = false, hasSums = false, hasDeviations = false;
    std::vector<int64_t> counts, counts2;  // weighted and plain present counts
    std::vector<double> sums;              // sum of w x
    std::vector<double> centres;           // what the deviations d are from
    std::vector<double> deviations;        // sum of w d at g, of w d^2 at groups + g
    std::vector<std::pair<int, std::vector<double>>> percentiles;  // percent, each group's

    bool matches(const DSColumn *c, const Records &r) const
    {
        return column == c && group == r.group && count == r.count && groups == r.groups && weights == r.weights &&
               mask == r.mask && maskLength == r.maskLength;
    }
};

namespace {

// Groups beyond which a pass keeps no shared copy: the copies (some 40
// bytes a group) would outweigh the passes they save.
constexpr int64_t k_mostSharedGroups = 1 << 20;

} // namespace

// The entries of one pass, the columns whose moments or percentiles its
// aggregations will ask for, and those percentiles (column, percent).
struct DSColumnAggregation::Pass
{
    std::vector<std::unique_ptr<SharedMoments>> entries;
    std::vector<const DSColumn *> summed;
    std::vector<std::pair<const DSColumn *, int>> percentiles;
    // setRecordCounts()'s records and their counts; none without a call.
    const int32_t *group = nullptr;
    int64_t count = 0;
    const uint8_t *mask = nullptr;
    int64_t maskLength = 0;
    std::vector<int64_t> recordCounts;

    // The record counts of these records, when known and unweighted.
    const std::vector<int64_t> *recordCountsOf(const Records &records) const
    {
        const bool same = group && group == records.group && count == records.count &&
                          int64_t(recordCounts.size()) == records.groups && mask == records.mask &&
                          maskLength == records.maskLength;
        return same && !records.weights ? &recordCounts : nullptr;
    }
};

DSColumnAggregation::Pass *&DSColumnAggregation::currentPass()
{
    thread_local Pass *pass = nullptr;
    return pass;
}

DSColumnAggregation::SharedPass::SharedPass(const QList<DSColumnAggregation *> &aggregations)
{
    Q_ASSERT(!currentPass());
    auto pass = std::make_unique<Pass>();
    // Each entry once, in the aggregations' order.
    const auto add = [](auto &list, const auto &entry) {
        if (std::find(list.begin(), list.end(), entry) == list.end())
            list.push_back(entry);
    };
    for (const DSColumnAggregation *aggregation : aggregations) {
        const DSColumn *column = aggregation ? aggregation->column() : nullptr;
        const int64_t t = column ? aggregation->tag() : -1;
        if (isMoment(t) || isPercentile(t))
            add(pass->summed, column);
        if (isPercentile(t))
            add(pass->percentiles, std::pair<const DSColumn *, int>(column, int(t - 100)));
    }
    currentPass() = pass.release();
}

void DSColumnAggregation::SharedPass::setRecordCounts(const int32_t *group, int64_t count, const uint8_t *mask,
                                                       int64_t length, std::vector<int64_t> counts)
{
    Pass *pass = currentPass();
    pass->group = group;
    pass->count = count;
    pass->mask = mask;
    pass->maskLength = length;
    pass->recordCounts = std::move(counts);
}

DSColumnAggregation::SharedPass::~SharedPass()
{
    delete currentPass();
    currentPass() = nullptr;
}

DSColumnAggregation::SharedMoments *DSColumnAggregation::sharedMoments(const Records &records) const
{
    const DSColumn *own = column();
    Pass *pass = currentPass();
    if (!pass || !own || records.groups > k_mostSharedGroups)
        return nullptr;
    for (const auto &entry : pass->entries)
        if (entry->matches(own, records))
            return entry.get();
    try {
        auto entry = std::make_unique<SharedMoments>();
        entry->column = own;
        entry->group = records.group;
        entry->count = records.count;
        entry->groups = records.groups;
        entry->weights = records.weights;
        entry->mask = records.mask;
        entry->maskLength = records.maskLength;
        pass->entries.push_back(std::move(entry));
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
    return pass->entries.back().get();
}

void DSColumnAggregation::setTag(qint64 tag)
{
    setPrimitiveValue(qlonglong(tag), QStringLiteral("tag"));
    DSNumberFormatter *own = number_formatter();
    if (!own)
        return;
    if ((tag >= 20 && tag <= 25) || tag == 30)
        own->setNumber_style(1);
    if (tag == 0 && column() && column()->treat_as_categories())
        own->setNumber_style(3);
}

DSColumn *DSColumnAggregation::column() const
{
    return ds_object_cast<DSColumn>(objectForKey(QStringLiteral("column")));
}

void DSColumnAggregation::setColumn(DSColumn *column)
{
    setObject(column, QStringLiteral("column"));
    auto *numeric = ds_object_cast<DSNumericColumn>(column);
    if (numeric && !numeric->treat_as_categories() && numeric->number_formatter() && number_formatter())
        number_formatter()->decodeAttributes(numeric->number_formatter()->encodedManagedObject());
}

QString DSColumnAggregation::functionSymbol() const
{
    const int64_t t = tag();
    switch (t) {
    case 0: return QStringLiteral("mean");
    case 1: return QStringLiteral("sum");
    case 10: return QStringLiteral("min");
    case 11: return QStringLiteral("max");
    case 20:
    case 21: return QStringLiteral("count");
    case 22: return QStringLiteral("distinct");
    case 23: return QStringLiteral("count0");
    case 24: return QStringLiteral("count+");
    case 25: return QStringLiteral("count-");
    case 30: return QStringLiteral("var");
    case 31: return QStringLiteral("stdev");
    case 125: return QStringLiteral("q1");
    case 150: return QStringLiteral("median");
    case 175: return QStringLiteral("q3");
    default:
        return isPercentile(t) ? QStringLiteral("p%1").arg(t - 100, 2, 10, QLatin1Char('0')) : QString();
    }
}

bool DSColumnAggregation::useColumnFormatter() const
{
    const int64_t t = tag();
    return t == 1 || t == 10 || t == 11 || t > 100;
}

void DSColumnAggregation::didTurnIntoFault()
{
    for (auto *v : {&m_counts, &m_counts2, &m_categoryCounts})
        std::vector<int64_t>().swap(*v);
    std::vector<double>().swap(m_values);
    std::vector<double>().swap(m_values2);
    std::vector<int32_t>().swap(m_indexedValues);
    m_groups = 0;
    DSAggregation::didTurnIntoFault();
}

bool DSColumnAggregation::resizeArrays(int64_t groups, int64_t categories)
{
    m_groups = 0;
    if (groups < 0 || categories < 0 ||
        (categories > 0 && groups > std::numeric_limits<int64_t>::max() / int64_t(sizeof(int64_t)) / categories)) {
        qWarning("Pivot aggregation: %lld groups of %lld categories are too many", static_cast<long long>(groups),
                 static_cast<long long>(categories));
        return false;
    }
    if (!grow(m_counts, groups, "counts") || !grow(m_counts2, groups, "counts") || !grow(m_values, groups, "values") ||
        !grow(m_values2, groups, "values") || !grow(m_indexedValues, groups, "categories") ||
        !grow(m_categoryCounts, groups * categories, "category counts"))
        return false;
    m_groups = groups;
    return true;
}

bool DSColumnAggregation::isTimeColumn() const
{
    return ds_object_cast<DSTimeColumn>(column()) != nullptr;
}

void DSColumnAggregation::recomputeValuesByIndex(const int32_t *record2valueIndex, int64_t indexCount,
                                                 int64_t resultCount, const int32_t *weights, const uint8_t *mask,
                                                 int64_t length)
{
    Records records;
    records.count = record2valueIndex ? std::max<int64_t>(indexCount, 0) : 0;
    records.groups = resultCount;
    records.group = record2valueIndex;
    records.weights = weights;
    records.mask = mask;
    records.maskLength = length;
    m_categoryCount = 1;
    setTemp_summary(nullptr);

    DSColumn *source = column();
    int64_t categories = 1;
    if (source) {
        records.categories = source->treat_as_categories();
        const uint8_t *missing = nullptr;
        if (auto *indicator = ds_object_cast<DSIndicatorColumn>(source)) {
            records.kind = Records::Indicator;
            const uint8_t *bits = nullptr;
            const int64_t bytes = indicator->getBytes(&bits, &missing);
            if (bits)
                records.bits.assign(bits, bits + bytes);
            records.takeMissing(missing, bytes);
        } else {
            // The mask first: the order a call's arguments are evaluated in
            // is the compiler's to choose.
            const int64_t bytes = source->getMissingMask(&missing);
            records.takeMissing(missing, bytes);
            if (auto *numeric = ds_object_cast<DSNumericColumn>(source)) {
                records.kind = Records::Numeric;
                records.valueCount = numeric->getValues(&records.values);
            } else if (auto *time = ds_object_cast<DSTimeColumn>(source)) {
                records.kind = Records::Time;
                records.valueCount = time->getTimeValues(&records.values, nullptr);
            } else {
                records.kind = ds_object_cast<DSTextColumn>(source) ? Records::Text : Records::Other;
            }
        }
        if (records.categories) {
            setTemp_summary(source->summaryForMask(mask, length, NAN));
            categories = temp_summary() ? temp_summary()->numberOfCategories() : 0;
        } else if (records.kind == Records::Text) {
            categories = source->numberOfBins();
        }
        if (records.categories || records.kind == Records::Text) {
            qint64 bins = 0;
            records.indexCount = source->getIndexedValues(&records.indexes, &bins);
        }
    }
    if (!resizeArrays(resultCount, categories))
        return;
    m_categoryCount = categories;

    const int64_t t = tag();
    if (t == 10 || t == 11)
        accumulateExtremes(records);
    else
        accumulateCounts(records);
}

void DSColumnAggregation::accumulateExtremes(const Records &records)
{
    std::fill(m_values.begin(), m_values.end(), NAN);
    std::fill(m_indexedValues.begin(), m_indexedValues.end(), -1);
    const bool smallest = tag() == 10;
    const auto better = [smallest](double x, double current) {
        return std::isnan(current) || (smallest ? x < current : x > current);
    };
    if (records.categories) {
        const int64_t k = m_categoryCount;
        records.forEachPresent([&](int64_t i, int32_t g) {
            const int32_t c = records.position(i);
            int32_t &current = m_indexedValues[size_t(g)];
            if (c >= 0 && c < k && (current == -1 || (smallest ? c < current : c > current)))
                current = c;
        });
        return;
    }
    if (records.kind == Records::Numeric || records.kind == Records::Time) {
        records.forEachPresent([&](int64_t i, int32_t g) {
            const double x = records.value(i);
            if (!std::isnan(x) && better(x, m_values[size_t(g)]))
                m_values[size_t(g)] = x;
        });
    } else if (records.kind == Records::Indicator) {
        records.forEachPresent([&](int64_t i, int32_t g) {
            const double x = records.bit(i) ? 1 : 0;
            if (better(x, m_values[size_t(g)]))
                m_values[size_t(g)] = x;
        });
    }
}

void DSColumnAggregation::accumulateCounts(const Records &records)
{
    std::fill(m_counts.begin(), m_counts.end(), 0);
    std::fill(m_counts2.begin(), m_counts2.end(), 0);
    std::fill(m_categoryCounts.begin(), m_categoryCounts.end(), 0);
    const int64_t t = tag();
    const bool numeric = records.kind == Records::Numeric, indicator = records.kind == Records::Indicator;
    // Counts of the records whose value passes a test, missing ones left out.
    const auto countWhere = [&](const auto &passes) {
        records.sumByChunks(m_counts, m_groups, [&](int64_t *counts, int64_t first, int64_t last) {
            records.forEachPresentIn(first, last, [&](int64_t i, int32_t g) {
                if (passes(i))
                    counts[g] += records.weight(i);
            });
        });
    };
    switch (t) {
    case 20:
        if (const Pass *pass = currentPass())
            if (const std::vector<int64_t> *known = pass->recordCountsOf(records)) {
                std::copy(known->begin(), known->end(), m_counts.begin());
                return;
            }
        records.sumByChunks(m_counts, m_groups, [&](int64_t *counts, int64_t first, int64_t last) {
            records.forEachTakenIn(first, last, [&](int64_t i, int32_t g) { counts[g] += records.weight(i); });
        });
        return;
    case 23:
        if (numeric)
            countWhere([&](int64_t i) { return records.value(i) == 0; });
        else if (indicator)
            countWhere([&](int64_t i) { return !records.bit(i); });
        return;
    case 24:
        if (numeric)
            countWhere([&](int64_t i) { return records.value(i) > 0; });
        else if (indicator)
            countWhere([&](int64_t i) { return records.bit(i); });
        return;
    case 25:
        if (numeric)
            countWhere([&](int64_t i) { return records.value(i) < 0; });
        return;
    default:
        break;
    }
    const bool moments = isMoment(t);
    // Whether m_values holds the sums of w x, found with the counts.
    bool summed = false;
    SharedMoments *shared = sharedMoments(records);
    if (shared && !shared->hasCounts)
        accumulateInOnePass(records, *shared);
    if (shared && shared->hasCounts) {
        m_counts = shared->counts;
        m_counts2 = shared->counts2;
    } else {
        // The weighted and the plain counts in one pass: weighted at g,
        // plain at groups + g; with them the sums a mean needs.
        std::vector<int64_t> both;
        if (!grow(both, 2 * m_groups, "counts")) {
            m_groups = 0;
            return;
        }
        const int64_t groups = m_groups;
        const auto count = [&](int64_t *counts, int64_t i, int32_t g) {
            counts[g] += records.weight(i);
            counts[groups + g] += 1;
        };
        if (moments && (numeric || indicator)) {
            std::fill(m_values.begin(), m_values.end(), 0);
            records.sumBothByChunks(both, 2 * groups, m_values, groups,
                                    [&](int64_t *counts, double *sums, int64_t first, int64_t last) {
                records.forEachPresentIn(first, last, [&](int64_t i, int32_t g) {
                    count(counts, i, g);
                    sums[g] += records.number(i) * records.weight(i);
                });
            });
            summed = true;
        } else {
            records.sumByChunks(both, 2 * groups, [&](int64_t *counts, int64_t first, int64_t last) {
                records.forEachPresentIn(first, last, [&](int64_t i, int32_t g) { count(counts, i, g); });
            });
        }
        std::copy_n(both.begin(), groups, m_counts.begin());
        std::copy_n(both.begin() + groups, groups, m_counts2.begin());
        if (shared) {
            try {
                shared->counts = m_counts;
                shared->counts2 = m_counts2;
                shared->hasCounts = true;
            } catch (const std::bad_alloc &) {
                shared = nullptr;
            }
        }
    }
    const int64_t k = m_categoryCount;
    if (records.categories || records.kind == Records::Text)
        records.sumByChunks(m_categoryCounts, m_groups * k, [&](int64_t *counts, int64_t first, int64_t last) {
            records.forEachPresentIn(first, last, [&](int64_t i, int32_t g) {
                const int32_t c = records.position(i);
                if (c >= 0 && c < k)
                    counts[g * k + c] += records.weight(i);
            });
        });
    if (t == 22) {
        for (int64_t g = 0; g < m_groups; ++g) {
            int64_t present = 0;
            for (int64_t c = 0; c < k; ++c)
                present += m_categoryCounts[size_t(g * k + c)] > 0;
            m_counts[size_t(g)] = present;
        }
    } else if (moments) {
        accumulateMoments(records, summed);
    } else if (isPercentile(t)) {
        accumulatePercentiles(records);
    }
}

// Sums in two passes: the plain weighted sums give each group's mean, then
// the deviations from that mean are summed (and their squares). The sum of
// the deviations corrects the mean's rounding, so data far from zero
// (1e9 + U(0, 1)) keeps its variance: M2 = sum w d^2 - (sum w d)^2 / n.
// Each pass sums in chunks side by side, merged in chunk order.
void DSColumnAggregation::accumulateMoments(const Records &records, bool summed)
{
    if (!summed)
        std::fill(m_values.begin(), m_values.end(), 0);
    std::fill(m_values2.begin(), m_values2.end(), 0);
    SharedMoments *shared = sharedMoments(records);
    if (records.kind == Records::Numeric)
        accumulateMoments(records, [&](int64_t i) { return records.value(i); }, summed, shared);
    else if (records.kind == Records::Indicator)
        accumulateMoments(records, [&](int64_t i) { return records.bit(i) ? 1.0 : 0.0; }, summed, shared);
}

template <class Value>
void DSColumnAggregation::accumulateMoments(const Records &records, const Value &x, bool summed,
                                            SharedMoments *shared)
{
    // A copy into the pass's entry that fails only costs the sharing.
    const auto keep = [&](auto &to, const auto &from, bool &has) {
        try {
            to = from;
            has = true;
        } catch (const std::bad_alloc &) {
            shared = nullptr;
        }
    };
    if (summed) {
        if (shared)
            keep(shared->sums, m_values, shared->hasSums);
    } else if (shared && shared->hasSums) {
        m_values = shared->sums;
    } else {
        records.sumByChunks(m_values, m_groups, [&](double *sums, int64_t first, int64_t last) {
            records.forEachPresentIn(first, last, [&](int64_t i, int32_t g) { sums[g] += x(i) * records.weight(i); });
        });
        if (shared)
            keep(shared->sums, m_values, shared->hasSums);
    }
    if (tag() == 1)
        return;
    // Each group's mean, then the deviations from it at g and their squares
    // at groups + g; or the pass's, from the centres it chose.
    std::vector<double> centre, deviations;
    if (shared && shared->hasDeviations) {
        centre = shared->centres;
        deviations = shared->deviations;
    } else {
        if (!grow(centre, m_groups, "means") || !grow(deviations, 2 * m_groups, "deviations")) {
            m_groups = 0;
            return;
        }
        for (int64_t g = 0; g < m_groups; ++g)
            centre[size_t(g)] = m_counts[size_t(g)] > 0 ? m_values[size_t(g)] / double(m_counts[size_t(g)]) : 0;
        const int64_t groups = m_groups;
        records.sumByChunks(deviations, 2 * groups, [&](double *sums, int64_t first, int64_t last) {
            records.forEachPresentIn(first, last, [&](int64_t i, int32_t g) {
                const double w = records.weight(i), d = x(i) - centre[size_t(g)];
                sums[g] += w * d;
                sums[groups + g] += w * d * d;
            });
        });
        if (shared) {
            try {
                shared->centres = centre;
                shared->deviations = deviations;
                shared->hasDeviations = true;
            } catch (const std::bad_alloc &) {
                shared->hasDeviations = false;
            }
        }
    }
    for (int64_t g = 0; g < m_groups; ++g) {
        const double n = double(m_counts[size_t(g)]);
        if (n <= 0)
            continue;
        const double sd = deviations[size_t(g)];
        m_values[size_t(g)] = n * centre[size_t(g)] + sd;
        m_values2[size_t(g)] = std::max(0.0, deviations[size_t(m_groups + g)] - sd * sd / n);
    }
}

namespace {

// One chunk's share of a one-pass accumulation: its counts, its sums of
// the deviations d from each group's centre and of their squares, and its
// tallies of the percentiles.
struct OnePassChunk
{
    const double *centre;
    int64_t *counts;
    double *deviations, *squares;
    DSPercentileBrackets::Tally *const *tallies;
    size_t tallyCount;

    void take(int32_t g, double x) const
    {
        const double d = x - centre[g];
        ++counts[g];
        deviations[g] += d;
        squares[g] += d * d;
        if (!std::isnan(x))
            for (size_t j = 0; j < tallyCount; ++j)
                tallies[j]->add(g, x);
    }
};

} // namespace

// One read of the records for a column's counts, moments and percentiles.
// The deviations are taken from a centre the sample gives each group, not
// from the mean (unknown until the records are read): M2 = S2 - S1^2 / n
// about any centre c, with S1 = sum (x - c) and S2 = sum (x - c)^2, and
// the subtraction loses the digits of S2 in the ratio n (mean - c)^2 / M2.
// Kept only while that is under 1% (a centre within a tenth of a standard
// deviation, where a sample of a thousand values or more puts its mean some
// three times nearer or better); past it, or for a group the sample missed,
// the pass keeps its counts and sums and the deviations are summed again
// from the mean, as without the sample.
bool DSColumnAggregation::accumulateInOnePass(const Records &records, SharedMoments &shared)
{
    const int64_t groups = m_groups;
    const uint64_t chunks = records.chunksFor(3 * groups);
    const std::vector<const DSColumn *> &summed = currentPass()->summed;
    if (!records.sampleFits() || chunks <= 1 || std::find(summed.begin(), summed.end(), column()) == summed.end())
        return false;
    try {
        std::vector<std::vector<double>> samples = records.sampledValues();
        std::vector<double> centre(static_cast<size_t>(groups), 0.0);
        for (int64_t g = 0; g < groups; ++g) {
            const std::vector<double> &sample = samples[size_t(g)];
            double sum = 0;
            for (double x : sample)
                sum += x;
            if (!sample.empty())
                centre[size_t(g)] = sum / double(sample.size());
        }
        std::vector<DSPercentileBrackets> brackets;
        for (const auto &[column, percent] : currentPass()->percentiles)
            if (column == this->column()) {
                std::vector<std::vector<double>> reordered = samples;
                brackets.emplace_back(groups, percent);
                brackets.back().chooseBrackets(reordered);
            }
        std::vector<std::vector<DSPercentileBrackets::Tally>> tallies;
        for (const DSPercentileBrackets &bracket : brackets)
            tallies.emplace_back(static_cast<size_t>(chunks), DSPercentileBrackets::Tally(bracket));
        DSChunkPartials<int64_t> counts;
        DSChunkPartials<double> sums;
        if (!counts.allocate(chunks, groups) || !sums.allocate(chunks, 2 * groups))
            return false;
        records.inChunks(chunks, [&](uint64_t chunk, int64_t first, int64_t last) {
            std::vector<DSPercentileBrackets::Tally *> own;
            for (auto &tally : tallies)
                own.push_back(&tally[size_t(chunk)]);
            const OnePassChunk pass {centre.data(), counts.slice(chunk), sums.slice(chunk), sums.slice(chunk) + groups,
                                     own.data(), own.size()};
            // Every record taken and present (the usual case): only the
            // group is tested.
            if (!records.mask && records.noneMissingIn(first, last)) {
                for (int64_t i = first; i < last; ++i) {
                    const int32_t g = records.group[i];
                    if (g >= 0 && g < groups)
                        pass.take(g, records.values[i]);
                }
                return;
            }
            records.forEachPresentIn(first, last, [&](int64_t i, int32_t g) { pass.take(g, records.value(i)); });
        });
        std::vector<int64_t> total(static_cast<size_t>(groups), 0);
        std::vector<double> deviations(static_cast<size_t>(2 * groups), 0.0), sum(static_cast<size_t>(groups), 0.0);
        counts.addTo(total.data());
        sums.addTo(deviations.data());
        bool centred = true;
        for (int64_t g = 0; g < groups; ++g) {
            const double n = double(total[size_t(g)]), s1 = deviations[size_t(g)];
            if (n <= 0)
                continue;
            sum[size_t(g)] = n * centre[size_t(g)] + s1;
            const double m2 = deviations[size_t(groups + g)] - s1 * s1 / n;
            centred = centred && s1 * s1 <= 0.01 * n * m2;
        }
        std::vector<std::pair<int, std::vector<double>>> percentiles;
        for (size_t j = 0; j < brackets.size(); ++j) {
            std::vector<double> results(static_cast<size_t>(groups));
            if (brackets[j].finish(tallies[j], results.data()))
                percentiles.emplace_back(brackets[j].percent(), std::move(results));
        }
        shared.counts = total;
        shared.counts2 = std::move(total);
        shared.sums = std::move(sum);
        shared.percentiles = std::move(percentiles);
        if (centred) {
            shared.centres = std::move(centre);
            shared.deviations = std::move(deviations);
        }
        shared.hasDeviations = centred;
    } catch (const std::bad_alloc &) {
        return false;
    }
    shared.hasCounts = shared.hasSums = true;
    return true;
}

// Each group's values are copied into its own slice of one scratch array
// (slices laid out by prefix sums of the group counts, records in record
// order) and selected there, never sorted. Records of weight 0 are left out
// of the slices: they are never a percentile.
void DSColumnAggregation::accumulatePercentiles(const Records &records)
{
    const int64_t p = tag() - 100;
    const double f = double(p) / 100;
    std::fill(m_values.begin(), m_values.end(), NAN);
    std::fill(m_indexedValues.begin(), m_indexedValues.end(), -1);

    if (!records.categories && records.kind == Records::Indicator) {
        std::vector<int64_t> trues;
        if (!grow(trues, m_groups, "true counts")) {
            m_groups = 0;
            return;
        }
        records.forEachPresent([&](int64_t i, int32_t g) {
            if (records.bit(i))
                trues[size_t(g)] += records.weight(i);
        });
        for (int64_t g = 0; g < m_groups; ++g) {
            const int64_t w = m_counts[size_t(g)];
            if (w <= 0)
                continue;
            // Whole numbers: A > B exactly when more than (100 - p)% are true.
            const int64_t a = trues[size_t(g)] * 100, b = w * (100 - p);
            m_values[size_t(g)] = a > b ? 1 : a < b ? 0 : 0.5;
        }
        return;
    }
    const bool numbers = records.kind == Records::Numeric || records.kind == Records::Time;
    if (!records.categories && !numbers)
        return;
    if (!records.categories && records.kind == Records::Time)
        m_timeUnit = static_cast<DSTimeColumn *>(column())->minimumTimeUnit();

    if (!records.categories) {
        if (const SharedMoments *shared = sharedMoments(records))
            for (const auto &[percent, results] : shared->percentiles)
                if (percent == p) {
                    std::copy(results.begin(), results.end(), m_values.begin());
                    return;
                }
        if (accumulatePercentilesInBrackets(records, int(p)))
            return;
    }

    const int64_t k = m_categoryCount;
    const auto valueOf = [&](int64_t i) {
        if (!records.categories)
            return records.value(i);
        const int32_t c = records.position(i);
        return c >= 0 && c < k ? double(c) : NAN;
    };
    // Slices sized by the unweighted counts; records of weight 0 leave
    // their places unused at the end of their slice.
    std::vector<int64_t> offset, next;
    if (!grow(offset, m_groups + 1, "slice offsets")) {
        m_groups = 0;
        return;
    }
    for (int64_t g = 0; g < m_groups; ++g)
        offset[size_t(g) + 1] = offset[size_t(g)] + m_counts2[size_t(g)];
    const int64_t total = offset[size_t(m_groups)];
    // Left unwritten until the fill: the chunks that fill them touch their
    // pages first, side by side.
    const std::unique_ptr<double[]> scratch(new (std::nothrow) double[size_t(std::max<int64_t>(total, 1))]);
    const std::unique_ptr<int32_t[]> scratchWeights(
        records.weights ? new (std::nothrow) int32_t[size_t(std::max<int64_t>(total, 1))] : nullptr);
    if (!scratch || (records.weights && !scratchWeights) || !grow(next, m_groups, "slice ends")) {
        qWarning("Pivot aggregation: no memory for %lld percentile values", static_cast<long long>(total));
        m_groups = 0;
        return;
    }
    // Each chunk of records fills its own run of every group's slice, the
    // runs in chunk order (found by counting first), so a slice holds its
    // records in record order as one pass would write them.
    const auto fillIn = [&](int64_t first, int64_t last, int64_t *at) {
        records.forEachPresentIn(first, last, [&](int64_t i, int32_t g) {
            const double x = valueOf(i);
            const int32_t w = records.weight(i);
            if (w <= 0 || std::isnan(x))
                return;
            const int64_t place = at[g]++;
            scratch[size_t(place)] = x;
            if (records.weights)
                scratchWeights[size_t(place)] = w;
        });
    };
    const uint64_t chunks = records.chunksFor(m_groups);
    std::vector<int64_t> runs;
    if (chunks > 1 && grow(runs, int64_t(chunks) * m_groups, "percentile runs")) {
        records.inChunks(chunks, [&](uint64_t chunk, int64_t first, int64_t last) {
            int64_t *counts = runs.data() + chunk * uint64_t(m_groups);
            records.forEachPresentIn(first, last, [&](int64_t i, int32_t g) {
                if (records.weight(i) > 0 && !std::isnan(valueOf(i)))
                    ++counts[g];
            });
        });
        for (int64_t g = 0; g < m_groups; ++g) {
            int64_t at = offset[size_t(g)];
            for (uint64_t chunk = 0; chunk < chunks; ++chunk) {
                int64_t &run = runs[size_t(chunk * uint64_t(m_groups) + uint64_t(g))];
                at += std::exchange(run, at);
            }
            next[size_t(g)] = at;
        }
        records.inChunks(chunks, [&](uint64_t chunk, int64_t first, int64_t last) {
            if (first < last)
                fillIn(first, last, runs.data() + chunk * uint64_t(m_groups));
        });
    } else {
        std::copy(offset.begin(), offset.end() - 1, next.begin());
        fillIn(0, records.end(), next.data());
    }
    // Each group selects in its own slice and writes only its own result:
    // the groups run side by side when the slices are large.
    const auto selectGroup = [&](uint64_t group) {
        const int64_t g = int64_t(group);
        const int64_t n = next[size_t(g)] - offset[size_t(g)];
        int64_t w = 0;
        double *slice = scratch.get() + offset[size_t(g)];
        int32_t *weights = records.weights ? scratchWeights.get() + offset[size_t(g)] : nullptr;
        if (weights)
            for (int64_t j = 0; j < n; ++j)
                w += weights[j];
        else
            w = n;
        if (w <= 0)
            return;
        double result;
        if (p == 50 && !records.categories) {
            double cut[3];
            ds_quantiles(slice, weights, n, cut, 2, true);
            result = cut[1];
        } else {
            const int64_t rank = int64_t(double(w) * f);
            result = weights ? ds_weighted_quickselect(rank, slice, n, weights, w, nullptr, nullptr)
                             : ds_quickselect_range(rank, slice, n);
        }
        if (records.categories)
            m_indexedValues[size_t(g)] = int32_t(result);
        else
            m_values[size_t(g)] = result;
    };
    if (m_groups > 1 && total >= Records::k_parallelRecords)
        ds_dispatch_apply(uint64_t(m_groups), selectGroup);
    else
        for (int64_t g = 0; g < m_groups; ++g)
            selectGroup(uint64_t(g));
}

// A sample of every step-th record gives each group some k_samples / groups
// values to bracket its percentile by; groups too many for that copy their
// values whole. So do weighted records, whose positions a count of records
// cannot bracket.
bool DSColumnAggregation::accumulatePercentilesInBrackets(const Records &records, int percent)
{
    if (records.weights || records.end() < Records::k_parallelRecords ||
        m_groups * Records::k_leastSamplesPerGroup > Records::k_samples)
        return false;
    try {
        DSPercentileBrackets brackets(m_groups, percent);
        std::vector<std::vector<double>> samples = records.sampledValues();
        brackets.chooseBrackets(samples);
        const uint64_t chunks = records.chunksFor(4 * m_groups);
        const DSPercentileBrackets::Tally empty(brackets);
        std::vector<DSPercentileBrackets::Tally> tallies(static_cast<size_t>(chunks), empty);
        records.inChunks(chunks, [&](uint64_t chunk, int64_t first, int64_t end) {
            DSPercentileBrackets::Tally &tally = tallies[size_t(chunk)];
            records.forEachPresentIn(first, end, [&](int64_t i, int32_t g) {
                const double x = records.value(i);
                if (!std::isnan(x))
                    tally.add(g, x);
            });
        });
        std::vector<double> results(static_cast<size_t>(m_groups));
        if (!brackets.finish(tallies, results.data()))
            return false;
        std::copy(results.begin(), results.end(), m_values.begin());
        return true;
    } catch (const std::bad_alloc &) {
        return false;
    }
}

double DSColumnAggregation::doubleValueAtIndex(int64_t g, int64_t c)
{
    if (g < 0 || g >= m_groups)
        return NAN;
    const double n = double(m_counts[size_t(g)]), s = m_values[size_t(g)];
    const int64_t k = m_categoryCount;
    const auto categoryCount = [&]() {
        return c >= 0 && c < k ? double(m_categoryCounts[size_t(g * k + c)]) : NAN;
    };
    const int64_t t = tag();
    switch (t) {
    case 20:
    case 22:
    case 23:
    case 24:
    case 25: return n;
    case 21: return c == -1 ? n : categoryCount();
    case 1: return s;
    case 0:
        if (n == 0)
            return NAN;
        return c == -1 ? s / n : categoryCount() / n;
    case 30: return n < 2 ? NAN : m_values2[size_t(g)] / (n - 1);
    case 31: return n < 2 ? NAN : std::sqrt(m_values2[size_t(g)] / (n - 1));
    case 10:
    case 11: return s;
    default: return isPercentile(t) ? s : NAN;
    }
}

bool DSColumnAggregation::hasMultipleHeadings()
{
    DSColumn *source = column();
    return source && source->treat_as_categories() && (tag() == 21 || tag() == 0);
}

QString DSColumnAggregation::columnName() const
{
    DSColumn *source = column();
    return source ? source->name() : QStringLiteral("All");
}

QString DSColumnAggregation::name() const
{
    if (tag() == 20)
        return QStringLiteral("count");
    const QString symbol = functionSymbol();
    return symbol.isNull() ? QString() : symbol + u'(' + columnName() + u')';
}

DSNumberFormatter *DSColumnAggregation::numberFormatter()
{
    if (!hasNumberFormatter())
        return nullptr;
    if (auto *numeric = ds_object_cast<DSNumericColumn>(column()); numeric && useColumnFormatter())
        return numeric->number_formatter();
    return DSAggregation::numberFormatter();
}

DSTextFormatter *DSColumnAggregation::textFormatter() const
{
    DSColumn *source = column();
    return source ? ds_object_cast<DSTextFormatter>(source->text_formatter()) : nullptr;
}

int64_t DSColumnAggregation::ExcelFormatCode()
{
    if (hasMultipleHeadings() && tag() == 0)
        return 10;
    if (hasDateValue()) {
        if (static_cast<DSTimeColumn *>(column())->isTimeOfDay())
            return 18;
        return timeUnit() < 9 ? 22 : 14;
    }
    return DSAggregation::ExcelFormatCode();
}

bool DSColumnAggregation::hasStringValue()
{
    DSColumn *source = column();
    const int64_t t = tag();
    return source && source->treat_as_categories() && (t == 10 || t == 11 || t > 100);
}

QString DSColumnAggregation::stringValueAtIndex(int64_t g)
{
    if (!hasStringValue() || g < 0 || g >= m_groups || !temp_summary())
        return QString();
    const int32_t c = m_indexedValues[size_t(g)];
    if (c < 0 || c >= temp_summary()->numberOfCategories())
        return QString();
    return temp_summary()->categoryAtIndex(c)->longValue();
}

QString DSColumnAggregation::headerNameForCategory(const DSColumnCategory &category) const
{
    if (!category.label().isEmpty())
        return category.label();
    DSColumn *source = column();
    if (ds_object_cast<DSTextColumn>(source))
        return category.longValue();
    return columnName() + QStringLiteral(" = ") + category.longValue();
}

QString DSColumnAggregation::symbolicNameForCategory(const DSColumnCategory &category) const
{
    return functionSymbol() + u'(' + category.longValue() + u')';
}

bool DSColumnAggregation::hasDateValue()
{
    const int64_t t = tag();
    return isTimeColumn() && (t == 10 || t == 11 || isPercentile(t));
}

std::optional<DSDate> DSColumnAggregation::dateValueAtIndex(int64_t g)
{
    if (!hasDateValue())
        return std::nullopt;
    double length = NAN;
    const double start = ds_time_floor(m_timeUnit, &length, doubleValueAtIndex(g));
    if (static_cast<DSTimeColumn *>(column())->isTimeOfDay())
        return DSDate::dateWithTimeIntervalSinceMidnight(start, length);
    return DSDate::dateWithTimeIntervalSinceReferenceDate(start, length);
}

QList<DSColumn *> DSColumnAggregation::insertDataTablesForPivot(DSPivot *pivot, DSManagedObjectContext *context)
{
    const int64_t rows = pivot->numberOfRows();
    if (hasMultipleHeadings()) {
        QList<DSColumn *> columns;
        if (!temp_summary())
            return columns;
        for (const auto &category : temp_summary()->nonempty_categories()) {
            if (category->is_missing())
                continue;
            const int64_t c = category->index();
            DSColumn *exported = exportNumbers(pivot, context, headerNameForCategory(*category),
                                               [&](int64_t v) { return doubleValueAtIndex(v, c); });
            if (!exported)
                continue;
            exported->makeDependencies();
            auto *numeric = ds_object_cast<DSNumericDataColumn>(exported);
            if (tag() == 0 && numeric && numeric->number_formatter())
                numeric->number_formatter()->setNumber_style(3);
            columns << exported;
        }
        return columns;
    }
    if (hasStringValue()) {
        auto *text = context->insertNewObject<DSTextDataColumn>(QStringLiteral("DSTextDataColumn"));
        if (!text)
            return {};
        for (int64_t r = 0; r < rows; ++r)
            text->appendTextValue(stringValueAtIndex(pivot->convertRowToValueIndex(r)).toUtf8().constData());
        text->save();
        text->setName(name());
        return {text};
    }
    if (hasDateValue()) {
        auto *time = context->insertNewObject<DSTimeDataColumn>(QStringLiteral("DSTimeDataColumn"));
        if (!time)
            return {};
        for (int64_t r = 0; r < rows; ++r) {
            double length = NAN;
            const double start = ds_time_floor(m_timeUnit, &length, doubleValueAtIndex(pivot->convertRowToValueIndex(r)));
            time->appendTimeValue(start, length);
        }
        time->save();
        time->setName(name());
        time->setRelative_time_unit(static_cast<DSTimeColumn *>(column())->relativeTimeUnit());
        return {time};
    }
    DSColumn *exported = exportNumbers(pivot, context, name(), [this](int64_t v) { return doubleValueAtIndex(v); });
    if (!exported)
        return {};
    takeNumberFormat(exported);
    return {exported};
}
