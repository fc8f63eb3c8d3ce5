#include "filter/DSTableFilter.h"

#include "filter/DSDateComponentTests.h"
#include "filter/DSTableFilterSet.h"
#include "model/DSColumnCategory.h"
#include "model/DSColumnSummary.h"
#include "model/DSDateFormatter.h"
#include "model/DSDurationFormatter.h"
#include "model/DSIndicatorColumn.h"
#include "model/DSNumericColumn.h"
#include "model/DSNumericColumnCategory.h"
#include "model/DSNumericPartition.h"
#include "model/DSTextColumn.h"
#include "model/DSTextPartition.h"
#include "model/DSTimeColumn.h"
#include "model/DSTimeColumnCategory.h"
#include "model/ds_numeric_index.h"
#include "model/ds_row_mask.h"
#include "model/util/ds_histogram.h"
#include "model/util/ds_labels.h"
#include "platform/calendar/ds_gmt_calendar.h"

#include <QCborArray>
#include <QCborMap>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <memory>
#include <span>
#include <vector>

namespace {

// A run of consecutive indexes, first and last.
struct Run
{
    qint64 first, last;
};

std::vector<Run> runsOf(const DSIndexSet &set)
{
    std::vector<Run> runs;
    for (qint64 i : set) {
        if (!runs.empty() && runs.back().last + 1 == i)
            runs.back().last = i;
        else
            runs.push_back({i, i});
    }
    return runs;
}

// The run texts joined by "/": text(i) for a lone index, "a-b" of the ends
// for longer runs.
template <class Text>
QString joinRuns(const DSIndexSet &set, const Text &text)
{
    QStringList parts;
    for (const Run &run : runsOf(set))
        parts << (run.first == run.last ? text(run.first) : text(run.first) + u'-' + text(run.last));
    return parts.join(u'/');
}

// The indexes of set within [lo, hi].
DSIndexSet within(const DSIndexSet &set, qint64 lo, qint64 hi)
{
    return DSIndexSet(set.lower_bound(lo), set.upper_bound(hi));
}

double dayOf2001(int month, int day)
{
    ds_gmt_date_s date;
    date.month = month;
    date.day = day;
    return ds_gmt_absolute_time(date);
}

// The runs of a selection as numbers; a null text for nil.
QString numberRuns(const DSTableFilter::Selection &set)
{
    return set ? joinRuns(*set, [](qint64 i) { return QString::number(i); }) : QString();
}

// The runs of the indexes 1 to last of a selection as names: the date
// formatter's text of timeOf(index) in the full format when the selection
// has one index, else in the short one; a null text for nil.
template <class TimeOf>
QString dateNameRuns(const DSTableFilter::Selection &stored, qint64 last, const QString &full, const QString &brief,
                     const TimeOf &timeOf)
{
    if (!stored)
        return {};
    const DSIndexSet set = within(*stored, 1, last);
    DSDateFormatter formatter;
    const QString &format = set.size() == 1 ? full : brief;
    return joinRuns(set, [&](qint64 i) { return formatter.formattedStringForTimeFormat(timeOf(i), format); });
}

bool bitOf(const uint8_t *bits, int64_t length, int64_t row)
{
    return bits && row / 8 < length && ((bits[row / 8] >> (row % 8)) & 1);
}

using SummaryMember = std::shared_ptr<DSColumnSummary> DSTableFilter::*;
using SummaryOfMask = std::shared_ptr<DSColumnSummary> (DSTimeColumn::*)(const uint8_t *, qint64, double, DSColumn *);

// A component of a date-time filter: its flag, selection key and range;
// the flags of the mask the filter pane counts it under (the slot's own
// coarser selections apply), the summary that lists it and the finest
// time unit of a column whose values still have it (unit indexes: 5 hour,
// 9 day, 11 month); what its values are called.
struct DateComponent
{
    uint32_t flag;
    const char *key;
    int lo, hi;
    uint32_t countedUnder;
    SummaryMember summary;
    SummaryOfMask summaryOfMask;
    qint64 finestUnit;
    const char *plural, *unheld;
};

// In the order the mask applies them.
constexpr DateComponent k_dateComponents[] = {
    {ds_filter_exclude_year, "yearIndexSet", 0, 9999, ds_filter_exclude_everything, &DSTableFilter::year_summary,
     &DSTimeColumn::yearSummaryForMask, std::numeric_limits<qint64>::max(), "years",
     "a year none of its rows falls in"},
    {ds_filter_exclude_month, "monthIndexSet", 1, 12, 0x4E, &DSTableFilter::month_summary,
     &DSTimeColumn::monthSummaryForMask, 11, "months", "a month none of its rows falls in"},
    {ds_filter_exclude_day_of_month, "dayOfMonthIndexSet", 1, 31, 0x4C, &DSTableFilter::day_of_month_summary,
     &DSTimeColumn::dayOfMonthSummaryForMask, 9, "days of the month", "a day of the month none of its rows falls on"},
    {ds_filter_exclude_day_of_week, "dayOfWeekIndexSet", 1, 7, 0x48, &DSTableFilter::day_of_week_summary,
     &DSTimeColumn::dayOfWeekSummaryForMask, 9, "days of the week", "a day of the week none of its rows falls on"},
    {ds_filter_exclude_hour_of_day, "hourOfDayIndexSet", 0, 23, ds_filter_exclude_hour_of_day,
     &DSTableFilter::hour_of_day_summary, &DSTimeColumn::hourOfDaySummaryForMask, 5, "hours",
     "an hour none of its rows falls in"},
};

// The stored values a filter's selection is made of.
QStringList selectionKeys()
{
    QStringList keys{QStringLiteral("categoryIndexSet"), QStringLiteral("binBounds")};
    for (const DateComponent &component : k_dateComponents)
        keys << QLatin1String(component.key);
    return keys;
}

// Why the filter pane clears the component's stored selection of a time
// filter (DSTableFilter::invalidateBadSelections(), its summaries as the
// pane counted them), or an empty text when it keeps it: the column's
// values (of the finest unit) are coarser than the component, or the
// selection keeps a value the component's summary does not list.
QString whyCleared(const DSTableFilter &filter, const DateComponent &component, qint64 finest)
{
    const DSTableFilter::Selection set = filter.indexSetForKey(QLatin1String(component.key));
    if (!set)
        return {};
    if (finest > component.finestUnit)
        return QStringLiteral("it keeps %1, finer than its column's values").arg(QLatin1String(component.plural));
    if (!DSTableFilter::isValidIndexSet(set, (filter.*component.summary).get()))
        return QStringLiteral("it keeps %1").arg(QLatin1String(component.unheld));
    return {};
}


// Clears, in the first count records, those whose bin is not kept: a
// missing record (its bit in missing, or a bin outside keptBin) stays when
// keepMissing, any other when keptBin holds 1 at its bin.
void keepBins(uint8_t *mask, int64_t count, const int32_t *bins, const uint8_t *missing, int64_t missingLength,
              const std::vector<uint8_t> &keptBin, bool keepMissing)
{
    const int64_t numBins = int64_t(keptBin.size());
    ds_keep_rows(mask, count, [&](int64_t r) {
        const int32_t bin = bins[r];
        if (bin < 0 || bin >= numBins || bitOf(missing, missingLength, r))
            return keepMissing;
        return bool(keptBin[size_t(bin)]);
    });
}

constexpr double k_infinity = std::numeric_limits<double>::infinity();

// The range the bins at positions (index 0 the highest of cuts.size() + 1
// bins, u + 1 the missing rows) cover; none when they are no run of bins or
// the cut-offs do not ascend.
std::optional<DSTableFilter::BinBounds> boundsOfBins(const DSIndexSet &positions, const QList<double> &cuts,
                                                     double resolution)
{
    const qint64 u = cuts.size();
    DSTableFilter::BinBounds bounds;
    bounds.resolution = resolution;
    bounds.keepsMissing = positions.count(u + 1) > 0;
    const DSIndexSet bins = within(positions, 0, u);
    if (bins.empty()) {
        bounds.hasRange = false;
        return bounds;
    }
    if (!std::is_sorted(cuts.cbegin(), cuts.cend()) || *bins.rbegin() - *bins.begin() + 1 != qint64(bins.size()))
        return std::nullopt;
    const qint64 lowest = u - *bins.rbegin(), highest = u - *bins.begin();
    bounds.lower = lowest == 0 ? -k_infinity : cuts[lowest - 1];
    bounds.upper = highest == u ? k_infinity : cuts[highest];
    // Between a repeated cut-off: a bin without values, no range.
    if (bounds.lower >= bounds.upper)
        return std::nullopt;
    return bounds;
}

// How near a cut-off, in widths of its grid, a stored bound still is that
// cut-off: grid lines are the decimals their labels print, but a bound
// stored from another cut of the same grid may differ in its last digit.
constexpr double k_cutoffSlack = 1e-10;

// The position of the cut-off at value: equal to it, or within the slack of
// either width (NaN: none).
std::optional<qint64> cutoffAt(const QList<double> &cuts, double value, double width, double otherWidth)
{
    double slack = 0;
    for (double w : {width, otherWidth})
        if (std::isfinite(w))
            slack = std::max(slack, std::abs(w) * k_cutoffSlack);
    for (qint64 i = 0; i < cuts.size(); ++i)
        if (cuts[i] == value || std::abs(cuts[i] - value) <= slack)
            return i;
    return std::nullopt;
}

// The bins lowest to highest of cuts that make the range exactly, when they
// are a run a user can select in the filter pane (one bin, or a run
// reaching the lowest or the highest bin); none otherwise.
std::optional<std::pair<qint64, qint64>> binsOfRange(const DSTableFilter::BinBounds &bounds, const QList<double> &cuts,
                                                     double resolution)
{
    const qint64 u = cuts.size();
    qint64 lowest = 0, highest = u;
    if (std::isfinite(bounds.lower)) {
        const std::optional<qint64> at = cutoffAt(cuts, bounds.lower, resolution, bounds.resolution);
        if (!at)
            return std::nullopt;
        lowest = *at + 1;
    }
    if (std::isfinite(bounds.upper)) {
        const std::optional<qint64> at = cutoffAt(cuts, bounds.upper, resolution, bounds.resolution);
        if (!at)
            return std::nullopt;
        highest = *at;
    }
    if (lowest > highest || !(lowest == highest || lowest == 0 || highest == u))
        return std::nullopt;
    return std::pair{lowest, highest};
}

// The stored form of a range: open ends and no width are left out.
QCborValue encodedBounds(const std::optional<DSTableFilter::BinBounds> &bounds)
{
    if (!bounds)
        return QCborValue();
    QCborMap map;
    if (std::isfinite(bounds->lower))
        map.insert(QLatin1String("lower"), bounds->lower);
    if (std::isfinite(bounds->upper))
        map.insert(QLatin1String("upper"), bounds->upper);
    if (std::isfinite(bounds->resolution))
        map.insert(QLatin1String("resolution"), bounds->resolution);
    map.insert(QLatin1String("range"), bounds->hasRange);
    map.insert(QLatin1String("missing"), bounds->keepsMissing);
    return map;
}

// Why a stored "binBounds" is no range (from a lower end up to a higher
// one, each finite where it is stored, an open end left out, and no entry
// but those encodedBounds() writes), or an empty
// text when it is one; *bounds (when asked for) gets the range, none for
// nil or no range.
QString readBounds(const QCborValue &stored, std::optional<DSTableFilter::BinBounds> *bounds)
{
    if (bounds)
        *bounds = std::nullopt;
    if (stored.isUndefined() || stored.isNull())
        return {};
    const QString notNumbers = QStringLiteral("its range is not a range of numbers");
    if (!stored.isMap())
        return notNumbers;
    const QCborMap map = stored.toMap();
    // A key one byte off would read as an open end: the range would keep
    // other rows than the ones chosen.
    static const QStringList known = {QStringLiteral("lower"), QStringLiteral("upper"), QStringLiteral("resolution"),
                                      QStringLiteral("range"), QStringLiteral("missing")};
    for (auto it = map.constBegin(); it != map.constEnd(); ++it)
        if (!it.key().isString() || !known.contains(it.key().toString()))
            return QStringLiteral("its range holds an entry this version does not know");
    DSTableFilter::BinBounds read;
    const auto number = [&](const char *key, double *out) {
        const QCborValue value = map.value(QLatin1String(key));
        if (value.isUndefined())
            return true;
        *out = value.isDouble() || value.isInteger() ? value.toDouble() : k_infinity;
        return std::isfinite(*out);
    };
    const auto flag = [&](const char *key, bool *out) {
        const QCborValue value = map.value(QLatin1String(key));
        *out = value.isUndefined() ? *out : value.toBool();
        return value.isUndefined() || value.isBool();
    };
    if (!number("lower", &read.lower) || !number("upper", &read.upper) || !number("resolution", &read.resolution)
        || read.resolution < 0 || !flag("range", &read.hasRange) || !flag("missing", &read.keepsMissing))
        return notNumbers;
    if (read.hasRange && read.lower > read.upper)
        return QStringLiteral("its range ends below where it starts");
    // selectBins() keeps no range of bins without values.
    if (read.hasRange && read.lower == read.upper)
        return QStringLiteral("its range ends where it starts, and keeps no value");
    if (bounds)
        *bounds = read;
    return {};
}

// The reason given (why) when a stored index set ("categoryIndexSet", a
// time selection) is no list of whole numbers; an empty text when it is one
// (or nil). Whole numbers out of the column's reach are read as indexes
// that match no row; opening a document tells them
// (DSTableFilter::setAsideSelectionThatCannotHold(),
// DSTableFilter::setAsideTimeSelectionsThatCannotHold()).
QString readIndexes(const QCborValue &stored, const QString &why)
{
    if (stored.isUndefined() || stored.isNull())
        return {};
    const QCborArray indexes = stored.toArray();
    const bool sound = stored.isArray() && std::all_of(indexes.begin(), indexes.end(),
                                                       [](const QCborValue &i) { return i.isInteger(); });
    return sound ? QString() : why;
}

// One bit a position of an index of entries, set for the selected ones.
std::vector<uint8_t> selectedPositions(const DSIndexSet &selected, qint64 entries)
{
    std::vector<uint8_t> kept(size_t(entries / 8 + 1));
    for (qint64 i : within(selected, 0, entries - 1))
        kept[size_t(i / 8)] |= uint8_t(1u << (i % 8));
    return kept;
}

} // namespace

QList<double> DSTableFilter::numericCutoffs(DSNumericColumn *column, double *resolution)
{
    if (resolution)
        *resolution = std::numeric_limits<double>::quiet_NaN();
    auto *partition = ds_object_cast<DSNumericPartition>(column->filter_partition());
    if (!partition)
        return {};
    return partition->cutoffValuesOverColumn(column, resolution).value_or(QList<double>());
}

std::optional<DSTableFilter::BinBounds> DSTableFilter::binBounds() const
{
    std::optional<BinBounds> bounds;
    if (!selectionReadsAsNone())
        readBounds(propertyListForKey(QStringLiteral("binBounds")), &bounds);
    return bounds;
}

QString DSTableFilter::selectionDamage() const
{
    QString why = readBounds(propertyListForKey(QStringLiteral("binBounds")), nullptr);
    if (why.isEmpty())
        why = readIndexes(propertyListForKey(QStringLiteral("categoryIndexSet")),
                          QStringLiteral("its selection is not a list of positions"));
    for (const DateComponent &component : k_dateComponents)
        if (why.isEmpty())
            why = readIndexes(propertyListForKey(QLatin1String(component.key)),
                              QStringLiteral("its selection of %1 is not a list of %1")
                                  .arg(QLatin1String(component.plural)));
    return why;
}

std::vector<QCborValue> DSTableFilter::storedSelection() const
{
    std::vector<QCborValue> stored;
    for (const QString &key : selectionKeys())
        stored.push_back(propertyListForKey(key));
    return stored;
}

bool DSTableFilter::selectionReadsAsNone() const
{
    if (m_setAside && *m_setAside == storedSelection())
        return true;
    return !selectionDamage().isEmpty();
}

void DSTableFilter::replaceSelectionReadAsNone()
{
    if (!selectionReadsAsNone())
        return;
    for (const QString &key : selectionKeys())
        if (primitiveValueForKey(key).isValid())
            setPrimitiveValue(QVariant(), key);
}

QString DSTableFilter::setAsideSelectionThatCannotHold()
{
    // A slot without a column keeps every row whatever it stores.
    if (!column())
        return {};
    QString why = selectionDamage();
    if (why.isEmpty())
        why = positionsDamage();
    if (!why.isEmpty())
        m_setAside = storedSelection();
    return why;
}

QString DSTableFilter::setAsideTimeSelectionsThatCannotHold(const MaskExcludingThis &maskExcludingThis)
{
    auto *time = ds_object_cast<DSTimeColumn>(column());
    // Without a time selection nothing is counted: opening stays as quick.
    const bool selects = std::any_of(std::begin(k_dateComponents), std::end(k_dateComponents),
                                     [&](const DateComponent &c) { return bool(indexSetForKey(QLatin1String(c.key))); });
    if (!time || !selects)
        return {};
    refreshSummaries(maskExcludingThis);
    const qint64 finest = time->minimumTimeUnit();
    QString why;
    for (const DateComponent &component : k_dateComponents)
        if (why.isEmpty())
            why = whyCleared(*this, component, finest);
    // The pane counts its own when it shows them.
    resetSummaries();
    if (!why.isEmpty())
        m_setAside = storedSelection();
    return why;
}

QString DSTableFilter::positionsDamage() const
{
    const Selection stored = categoryIndexSet();
    DSColumn *filtered = column();
    if (!filtered || !stored || stored->empty())
        return {};
    const qint64 first = *stored->begin(), last = *stored->rbegin();
    if (ds_object_cast<DSIndicatorColumn>(filtered))
        return first < 0 || last > 2 ? QStringLiteral("it keeps a value other than false, true and missing")
                                     : QString();
    if (grouping() == Grouping::Categories)
        return first < 0 || last >= filtered->numberOfBins()
                   ? QStringLiteral("it keeps a category its column does not have")
                   : QString();
    // Bins: the positions over the current cut, or those of the stored
    // range. The filter pane lists a bin a row, then the missing rows where
    // there are any, then a range of another cut; a selection beyond those
    // rows it drops.
    const std::optional<BinCounts> bins = binCounts(nullptr, 0);
    if (!bins || bins->kept)
        return {};
    const DSIndexSet &selected = bins->selection ? bins->selection->selected : *stored;
    if (selected.empty())
        return {};
    const qint64 missingPosition = qint64(bins->counts.size()), highest = *selected.rbegin();
    if (*selected.begin() < 0 || highest > missingPosition)
        return QStringLiteral("it keeps a bin its column's partition does not have");
    if (highest == missingPosition && !bins->hasMissing)
        return QStringLiteral("it keeps the missing values of a column that has none");
    return {};
}

void DSTableFilter::setBinBounds(const std::optional<BinBounds> &bounds)
{
    replaceSelectionReadAsNone();
    const QCborValue encoded = encodedBounds(bounds);
    setPrimitiveValue(encoded.isMap() ? QVariant::fromValue(encoded) : QVariant(), QStringLiteral("binBounds"));
}

void DSTableFilter::selectBins(const Selection &positions)
{
    std::optional<BinBounds> bounds;
    if (positions && grouping() == Grouping::NumericBins) {
        double resolution = 0;
        const QList<double> cuts = numericCutoffs(ds_kind_cast<DSNumericColumn>(column()), &resolution);
        bounds = boundsOfBins(*positions, cuts, resolution);
    }
    // The same positions may name other bins now: the range is compared
    // on its own.
    if (categoryIndexSet() != positions)
        setIndexSet(positions, QStringLiteral("categoryIndexSet"));
    if (propertyListForKey(QStringLiteral("binBounds")) != encodedBounds(bounds))
        setBinBounds(bounds);
}

std::optional<DSTableFilter::BinSelection> DSTableFilter::binSelection() const
{
    auto *numeric = ds_kind_cast<DSNumericColumn>(column());
    if (!numeric || grouping() != Grouping::NumericBins || !categoryIndexSet())
        return std::nullopt;
    double resolution = 0;
    const QList<double> cuts = numericCutoffs(numeric, &resolution);
    return binSelectionOver(cuts, resolution);
}

std::optional<DSTableFilter::BinSelection> DSTableFilter::binSelectionOver(const QList<double> &cutoffs,
                                                                           double resolution) const
{
    const Selection stored = categoryIndexSet();
    if (!stored || grouping() != Grouping::NumericBins)
        return std::nullopt;
    BinSelection selection{cutoffs, resolution, *stored, true};
    const std::optional<BinBounds> bounds = binBounds();
    if (!bounds)
        return selection;
    const qint64 u = cutoffs.size();
    selection.selected.clear();
    if (bounds->keepsMissing)
        selection.selected.insert(u + 1);
    if (!bounds->hasRange)
        return selection;
    if (const auto bins = binsOfRange(*bounds, cutoffs, resolution)) {
        for (qint64 b = bins->first; b <= bins->second; ++b)
            selection.selected.insert(u - b);
        return selection;
    }
    // None of the bins: the range cut at its own finite ends, the range
    // being the upper bin when its lower end is finite.
    QList<double> ends;
    for (double end : {bounds->lower, bounds->upper})
        if (std::isfinite(end))
            ends << end;
    const qint64 v = ends.size();
    selection = BinSelection{ends, bounds->resolution, {v - (std::isfinite(bounds->lower) ? 1 : 0)}, false};
    if (bounds->keepsMissing)
        selection.selected.insert(v + 1);
    return selection;
}

DSTableFilter::Grouping DSTableFilter::grouping() const
{
    DSColumn *filtered = column();
    if (!filtered)
        return Grouping::None;
    if (ds_kind_cast<DSTimeColumn>(filtered))
        return Grouping::Periods;
    if (filtered->treat_as_categories())
        return Grouping::Categories;
    if (ds_kind_cast<DSNumericColumn>(filtered))
        return Grouping::NumericBins;
    if (ds_kind_cast<DSTextColumn>(filtered))
        return Grouping::TextBins;
    return Grouping::None;
}

std::optional<DSTableFilter::BinCounts> DSTableFilter::binCounts(const uint8_t *mask, int64_t length) const
{
    switch (grouping()) {
    case Grouping::NumericBins:
        return numericBinCounts(mask, length);
    case Grouping::TextBins:
        return textBinCounts(mask, length);
    case Grouping::None:
    case Grouping::Periods:
    case Grouping::Categories:
        break;
    }
    return std::nullopt;
}

std::optional<DSTableFilter::BinCounts> DSTableFilter::numericBinCounts(const uint8_t *mask, int64_t length) const
{
    auto *numeric = ds_kind_cast<DSNumericColumn>(column());
    auto *partition = ds_object_cast<DSNumericPartition>(numeric->filter_partition());
    if (!partition)
        return std::nullopt;
    BinCounts bins;
    const ds_stats_s stats = numeric->calculateStatsWithMask(nullptr, 0, 1);
    bins.min = stats.min;
    bins.max = stats.max;
    bins.cutoffs = numericCutoffs(numeric, &bins.resolution);
    bins.counts.assign(size_t(bins.cutoffs.size() + 1), 0);
    partition->populateCounts(bins.counts.data(), bins.cutoffs, mask, length, &bins.missingCount, &bins.hasMissing);
    bins.selection = binSelectionOver(bins.cutoffs, bins.resolution);
    const BinSelection *chosen = bins.selection ? &*bins.selection : nullptr;
    if (!chosen)
        return bins;
    const qint64 u = chosen->cutoffs.size();
    if (!chosen->isCurrentCut) {
        // The range counted over its own ends.
        std::vector<qint64> counts(size_t(u + 1), 0);
        qint64 missing = 0;
        partition->populateCounts(counts.data(), chosen->cutoffs, mask, length, &missing, nullptr);
        BinCounts::KeptRange kept;
        kept.keepsMissing = chosen->selected.count(u + 1) > 0;
        const DSIndexSet bin = within(chosen->selected, 0, u);
        kept.bin = bin.empty() ? -1 : int32_t(u - *bin.begin());
        kept.count = (kept.bin >= 0 ? counts[size_t(kept.bin)] : 0) + (kept.keepsMissing ? missing : 0);
        bins.kept = kept;
    } else if (chosen->selected == DSIndexSet{u + 1} && !bins.hasMissing) {
        // The missing rows of a column that has none now: no row of the
        // pane's shows them.
        bins.kept = BinCounts::KeptRange{-1, true, 0};
    }
    return bins;
}

std::optional<DSTableFilter::BinCounts> DSTableFilter::textBinCounts(const uint8_t *mask, int64_t length) const
{
    auto *partition = ds_object_cast<DSTextPartition>(column()->filter_partition());
    if (!partition)
        return std::nullopt;
    BinCounts bins;
    const QList<qint64> positions = partition->indexCutoffValues(&bins.hasMissing).value_or(QList<qint64>());
    bins.ranges = partition->displayableTextRangesForIndexCutoffValues(positions);
    bins.counts.assign(size_t(positions.size() + 1), 0);
    partition->populateCounts(bins.counts.data(), positions, mask, length, &bins.missingCount);
    return bins;
}

DSColumn *DSTableFilter::column() const
{
    return ds_object_cast<DSColumn>(objectForKey(QStringLiteral("column")));
}

void DSTableFilter::setColumn(DSColumn *column)
{
    setObject(column, QStringLiteral("column"));
}

DSTableFilterSet *DSTableFilter::owner() const
{
    return ds_object_cast<DSTableFilterSet>(objectForKey(QStringLiteral("owner")));
}

DSTableFilter::Selection DSTableFilter::indexSetForKey(const QString &key) const
{
    if (selectionReadsAsNone())
        return std::nullopt;
    const QCborValue stored = propertyListForKey(key);
    if (!stored.isArray())
        return std::nullopt;
    DSIndexSet set;
    for (const QCborValue &value : stored.toArray())
        if (value.isInteger())
            set.insert(value.toInteger());
    return set;
}

void DSTableFilter::setIndexSet(const Selection &set, const QString &key)
{
    replaceSelectionReadAsNone();
    // Positions written alone name bins of no known range.
    if (key == u"categoryIndexSet" && primitiveValueForKey(QStringLiteral("binBounds")).isValid())
        setBinBounds(std::nullopt);
    if (!set) {
        setPrimitiveValue(QVariant(), key);
        return;
    }
    QCborArray array;
    for (qint64 i : *set)
        array.append(i);
    setPrimitiveValue(QVariant::fromValue(QCborValue(array)), key);
}

bool DSTableFilter::willClearBits(bool excluded, uint32_t flags) const
{
    DSColumn *filtered = column();
    if (!filtered)
        return false;
    if (auto *time = ds_object_cast<DSTimeColumn>(filtered)) {
        if (time->isTimeOfDay())
            return hourOfDayIndexSet() && !excluded;
        for (const DateComponent &component : k_dateComponents)
            if (indexSetForKey(QLatin1String(component.key)) && (!excluded || !(flags & component.flag)))
                return true;
        return false;
    }
    return categoryIndexSet() && !excluded;
}

uint64_t DSTableFilter::valuesVersion() const
{
    const DSColumn *filtered = column();
    return filtered ? filtered->dataVersion() : 0;
}

DSRowFilterCondition DSTableFilter::commandCondition() const
{
    using State = DSRowFilterCondition::State;
    DSRowFilterCondition condition;
    DSColumn *filtered = column();
    if (!filtered || !is_enabled() || !willClearBits(false, ds_filter_exclude_everything)) {
        condition.state = State::KeepsEveryRow;
        return condition;
    }
    condition.column = filtered->name();
    const Selection selected = categoryIndexSet();
    const Grouping kind = grouping();
    if (!selected || ds_kind_cast<DSIndicatorColumn>(filtered)
        || (kind != Grouping::Categories && kind != Grouping::NumericBins))
        return condition;
    if (kind == Grouping::Categories) {
        // The categories carry values; which is the missing one (blank cells,
        // the missing words) only a summary counted over the rows tells.
        const std::shared_ptr<DSColumnSummary> counted = filtered->summaryWithSignificance(std::numeric_limits<double>::quiet_NaN());
        const auto missing = [&](const DSColumnCategory &category) {
            const auto same = counted ? counted->categoryAtIndex(category.index()) : nullptr;
            return category.is_missing() || (same && same->is_missing());
        };
        for (const auto &category : filtered->categoriesAtIndexes(*selected)) {
            if (missing(*category))
                condition.keepsMissing = true;
            else if (const auto *number = ds_kind_cast<DSNumericColumnCategory>(category.get()))
                condition.numbers << number->value();
            else if (category->kind() == DSColumnKind::Text)
                condition.texts << category->longValue();
            else
                return condition;
        }
        condition.state = State::Written;
        return condition;
    }
    // Bins: index u - b stands for bin b, [c(b - 1), c(b)) with open ends;
    // u + 1 for the missing rows. Neighbouring bins make one range.
    const std::optional<BinSelection> chosen = binSelection();
    if (!chosen)
        return condition;
    const QList<double> &cuts = chosen->cutoffs;
    const qint64 u = cuts.size();
    const double infinity = std::numeric_limits<double>::infinity();
    for (qint64 b = 0; b <= u; ++b) {
        if (!chosen->selected.contains(u - b))
            continue;
        const double low = b == 0 ? -infinity : cuts[b - 1], high = b == u ? infinity : cuts[b];
        if (!condition.ranges.isEmpty() && condition.ranges.last().second == low)
            condition.ranges.last().second = high;
        else
            condition.ranges.append({low, high});
    }
    condition.keepsMissing = chosen->selected.contains(u + 1);
    condition.state = State::Written;
    return condition;
}

void DSTableFilter::clearUnmatchingBitsFromMask(uint8_t *mask, int64_t length, bool excluded, uint32_t flags) const
{
    DSColumn *filtered = column();
    if (!mask || length <= 0 || !filtered || !is_enabled())
        return;
    if (grouping() == Grouping::Periods) {
        clearTimeBits(mask, length, excluded, flags);
        return;
    }
    const Selection selected = categoryIndexSet();
    if (excluded || !selected)
        return;
    if (selected->empty()) {
        std::memset(mask, 0, size_t(length));
        return;
    }
    clearCategoryBits(mask, length, *selected);
}

void DSTableFilter::clearTimeBits(uint8_t *mask, int64_t length, bool excluded, uint32_t flags) const
{
    auto *time = ds_object_cast<DSTimeColumn>(column());
    // A time of day is tested by its hour alone, and not when excluded.
    const bool timeOfDay = time->isTimeOfDay();
    DSDateComponentTests tests;
    for (const DateComponent &component : k_dateComponents) {
        const Selection selected = indexSetForKey(QLatin1String(component.key));
        if (!selected || (excluded && (timeOfDay || (flags & component.flag)))
            || (timeOfDay && component.flag != ds_filter_exclude_hour_of_day))
            continue;
        std::vector<uint8_t> marked(size_t(component.hi) + 1);
        for (qint64 i : within(*selected, component.lo, component.hi))
            marked[size_t(i)] = 1;
        tests.add(component.flag, component.lo, component.hi, std::move(marked));
    }
    if (tests.empty())
        return;
    // Copied: the column's later requests may reuse its missing buffer. The
    // values are asked last, so theirs is the buffer they point at.
    const uint8_t *missingBits = nullptr;
    const int64_t missingLength = time->getMissingMask(&missingBits);
    const std::vector<uint8_t> missing(missingBits, missingBits ? missingBits + missingLength : missingBits);
    const double *values = nullptr, *intervals = nullptr;
    const int64_t n = std::min<int64_t>(time->getTimeValues(&values, timeOfDay ? nullptr : &intervals), length * 8);
    if (n <= 0 || !values)
        return;
    const auto finite = std::find_if(values, values + n, [](double v) { return std::isfinite(v); });
    tests.prepare(finite < values + n ? *finite : std::numeric_limits<double>::quiet_NaN());
    ds_keep_rows(mask, n, [&](int64_t r) {
        return !bitOf(missing.data(), int64_t(missing.size()), r)
               && tests.passes(values[r], intervals ? intervals[r] : std::numeric_limits<double>::quiet_NaN());
    });
}

void DSTableFilter::clearCategoryBits(uint8_t *mask, int64_t length, const DSIndexSet &selected) const
{
    DSColumn *filtered = column();
    if (auto *indicator = ds_object_cast<DSIndicatorColumn>(filtered)) {
        const uint8_t *values = nullptr, *missing = nullptr;
        const int64_t bytes = std::min<int64_t>(indicator->getBytes(&values, &missing), length);
        for (int64_t i = 0; i < bytes; ++i) {
            const uint8_t value = values ? values[i] : 0, gone = missing ? missing[i] : 0;
            uint8_t allowed = 0;
            for (qint64 s : selected)
                allowed |= s == 2 ? gone : s == 1 ? uint8_t(value & ~gone) : s == 0 ? uint8_t(~(value | gone)) : 0;
            mask[i] &= allowed;
        }
        return;
    }
    const int64_t rows = length * 8;
    if (filtered->treat_as_categories()) {
        auto *numeric = ds_object_cast<DSNumericColumn>(filtered);
        if (numeric && numeric->locatesIndexedValues()) {
            clearNumericCategoryBits(mask, length, numeric, selected);
            return;
        }
        const int32_t *indexes = nullptr;
        qint64 bins = 0;
        const int64_t n = std::min<int64_t>(filtered->getIndexedValues(&indexes, &bins), rows);
        const std::vector<uint8_t> kept = selectedPositions(selected, bins);
        ds_keep_rows(mask, n, [&](int64_t r) { return bitOf(kept.data(), int64_t(kept.size()), indexes[r]); });
        return;
    }
    const uint8_t *missing = nullptr;
    // Every entry is written by the indexing below: left unfilled, its
    // pages are first touched by the indexing's own threads rather than
    // zeroed here one after another.
    std::unique_ptr<int32_t[]> bins;
    std::vector<uint8_t> keptBin;
    bool keepMissing = false;
    int64_t n = 0;
    if (auto *text = ds_object_cast<DSTextColumn>(filtered)) {
        auto *partition = ds_object_cast<DSTextPartition>(text->filter_partition());
        const QList<qint64> positions =
            partition ? partition->indexCutoffValues(nullptr).value_or(QList<qint64>()) : QList<qint64>();
        const std::vector<int32_t> cuts(positions.begin(), positions.end());
        const int32_t *sorted = nullptr;
        qint64 entries = 0;
        n = std::min<int64_t>(text->getIndexedValues(&sorted, &entries), rows);
        bins = std::make_unique_for_overwrite<int32_t[]>(size_t(std::max<int64_t>(n, 1)));
        ds_index_by_int_cutoffs(sorted, bins.get(), n, nullptr, 0, cuts.data(), int64_t(cuts.size()));
        const int64_t m = int64_t(cuts.size());
        keptBin.assign(size_t(m + 1), 0);
        for (qint64 s : within(selected, 0, m))
            keptBin[size_t(s)] = 1;
        keepMissing = selected.count(m + 1);
    } else if (auto *numeric = ds_object_cast<DSNumericColumn>(filtered)) {
        if (const std::optional<BinSelection> chosen = binSelection())
            clearNumericBinBits(mask, length, numeric, *chosen);
        return;
    } else {
        return;
    }
    const int64_t missingLength = filtered->getMissingMask(&missing);
    keepBins(mask, n, bins.get(), missing, missingLength, keptBin, keepMissing);
}

void DSTableFilter::clearNumericCategoryBits(uint8_t *mask, int64_t length, DSNumericColumn *numeric,
                                             const DSIndexSet &selected) const
{
    // Every row's position, kept, would cost a pass writing an array as long
    // as the column (on fresh pages) and one reading it back; found as the
    // rows are tested, it is found only for the rows the earlier filters
    // kept. The index is asked first: the values asked last are the ones
    // the pointer holds.
    const double *index = nullptr;
    const qint64 entries = numeric->getIndex(&index);
    const double *values = nullptr;
    const int64_t n = std::min<int64_t>(numeric->getValues(&values), length * 8);
    if (entries <= 0 || n <= 0 || !index || !values)
        return;
    const std::vector<uint8_t> kept = selectedPositions(selected, entries);
    const ds_numeric_index_locator locate(index, entries);
    ds_keep_rows(mask, n, [&](int64_t r) { return bitOf(kept.data(), int64_t(kept.size()), locate(values[r])); });
}

void DSTableFilter::clearNumericBinBits(uint8_t *mask, int64_t length, DSNumericColumn *numeric,
                                        const BinSelection &chosen) const
{
    const QList<double> &cuts = chosen.cutoffs;
    const DSIndexSet &selected = chosen.selected;
    const double *values = nullptr;
    const int64_t n = std::min<int64_t>(numeric->getValues(&values), length * 8);
    const int64_t u = cuts.size();
    // Index 0 is the highest bin.
    std::vector<uint8_t> keptBin(size_t(u + 1), 0);
    for (qint64 s : within(selected, 0, u))
        keptBin[size_t(u - s)] = 1;
    const bool keepMissing = selected.count(u + 1);
    const uint8_t *missing = nullptr;
    const int64_t missingLength = numeric->getMissingMask(&missing);
    const ds_double_cutoff_bins binOf(cuts.constData(), u);
    // The kept bins in one pass over the values, each tested where it is
    // read: kept bins without a gap (x >= 60: the upper bins) are one
    // interval of values, two comparisons a row.
    const auto first = std::find(keptBin.begin(), keptBin.end(), 1);
    const auto last = std::find(keptBin.rbegin(), keptBin.rend(), 1);
    const bool oneRun = first != keptBin.end() && std::all_of(first, last.base(), [](uint8_t k) { return k == 1; })
                        && std::is_sorted(cuts.cbegin(), cuts.cend());
    if (oneRun) {
        const auto interval =
            binOf.interval_of(int32_t(first - keptBin.begin()), int32_t(keptBin.rend() - last - 1));
        ds_keep_rows(mask, n, [&](int64_t r) {
            if (bitOf(missing, missingLength, r) || std::isnan(values[r]))
                return keepMissing;
            return interval.holds(values[r]);
        });
        return;
    }
    ds_keep_rows(mask, n, [&](int64_t r) {
        const int32_t bin = binOf(values[r]);
        if (bin > u || bitOf(missing, missingLength, r))
            return keepMissing;
        return bool(keptBin[size_t(bin)]);
    });
}

QString DSTableFilter::stringForYearIndexSet() const
{
    return numberRuns(yearIndexSet());
}

QString DSTableFilter::stringForDayOfMonthIndexSet() const
{
    return numberRuns(dayOfMonthIndexSet());
}

QString DSTableFilter::stringForMonthIndexSet() const
{
    return dateNameRuns(monthIndexSet(), 12, QStringLiteral("MMMM"), QStringLiteral("MMM"),
                        [](qint64 month) { return dayOf2001(int(month), 1); });
}

QString DSTableFilter::stringForDayOfWeekIndexSet() const
{
    // 2001-01-01 was a Monday.
    return dateNameRuns(dayOfWeekIndexSet(), 7, QStringLiteral("EEEE"), QStringLiteral("EEE"),
                        [](qint64 day) { return dayOf2001(1, int(day)); });
}

QString DSTableFilter::stringForHourOfDayIndexSet() const
{
    const Selection stored = hourOfDayIndexSet();
    if (!stored)
        return {};
    DSDateFormatter formatter;
    QStringList parts;
    for (const Run &run : runsOf(within(*stored, 0, 23)))
        parts << formatter.formattedStringForTimeTemplate(double(run.first) * 3600, QStringLiteral("jmm")) + u'-' +
                     formatter.formattedStringForTimeTemplate(double(run.last + 1) * 3600 - 1, QStringLiteral("jmm"));
    return parts.join(u'/');
}

QStringList DSTableFilter::stringConditionsArray() const
{
    DSColumn *filtered = column();
    if (!filtered)
        return {};
    if (ds_object_cast<DSTimeColumn>(filtered))
        return timeConditions();
    QString condition;
    if (ds_object_cast<DSIndicatorColumn>(filtered) || filtered->treat_as_categories())
        condition = categoryCondition();
    else if (ds_object_cast<DSNumericColumn>(filtered))
        condition = binCondition();
    return condition.isEmpty() ? QStringList() : QStringList{condition};
}

QStringList DSTableFilter::timeConditions() const
{
    const QString year = stringForYearIndexSet(), month = stringForMonthIndexSet(), day = stringForDayOfMonthIndexSet(),
                  weekday = stringForDayOfWeekIndexSet(), hour = stringForHourOfDayIndexSet();
    QString tmpl;
    if (!year.isNull())
        tmpl += u'y';
    if (!month.isNull())
        tmpl += day.isNull() ? QStringLiteral("MMM") : QStringLiteral("MMMd");
    if (!hour.isNull())
        tmpl += u'H';
    QString pattern;
    if (!tmpl.isEmpty())
        pattern = DSDateFormatter().formatForTemplate(tmpl);
    if (pattern.toUtf8().size() > 63)
        pattern.clear();
    QString result;
    for (qsizetype i = 0; i < pattern.size();) {
        const QChar c = pattern[i];
        qsizetype end = i + 1;
        const auto runOf = [&](QLatin1Char a, QLatin1Char b) {
            while (end < pattern.size() && (pattern[end] == a || pattern[end] == b))
                ++end;
        };
        if (c == u'H' || c == u'k') {
            runOf(QLatin1Char('H'), QLatin1Char('k'));
            result += hour;
        } else if (c == u'L' || c == u'M') {
            runOf(QLatin1Char('L'), QLatin1Char('M'));
            result += month;
        } else if (c == u'd') {
            result += day;
        } else if (c == u'y') {
            result += year;
        } else {
            result += c;
        }
        i = end;
    }
    if (!weekday.isNull())
        result = result.isEmpty() ? weekday : result + u" (" + weekday + u')';
    const QString name = column()->name();
    QStringList conditions;
    if (!result.isEmpty())
        conditions << name + u" = " + result;
    if (!day.isNull() && month.isNull())
        conditions << name + u".day = " + day;
    return conditions;
}

QString DSTableFilter::categoryCondition() const
{
    const Selection selected = categoryIndexSet();
    if (!selected)
        return {};
    DSColumn *filtered = column();
    QStringList values;
    for (const auto &category : filtered->categoriesAtIndexes(*selected))
        values << category->formattedValue();
    if (values.isEmpty())
        return {};
    if (selected->size() == 1)
        return filtered->name() + u" = " + values.first();
    return filtered->name() + u" \u2208 {" + values.join(QStringLiteral(", ")) + u'}';
}

QString DSTableFilter::binCondition() const
{
    const std::optional<BinSelection> chosen = binSelection();
    auto *numeric = ds_object_cast<DSNumericColumn>(column());
    if (!chosen || chosen->selected.empty() || !numeric)
        return {};
    const DSIndexSet *selected = &chosen->selected;
    const QList<double> &cuts = chosen->cutoffs;
    const std::unique_ptr<DSDurationFormatter> formatter = numeric->NSNumberFormatter();
    const auto f = [&](double x) { return formatter ? formatter->stringFromNumber(x) : QString::number(x); };
    const QString name = numeric->name();
    const qint64 u = cuts.size(), k = qint64(selected->size()), first = *selected->begin(),
                 last = *selected->rbegin();
    const double infinity = std::numeric_limits<double>::infinity();
    if (k == 1 && first == u + 1)
        return name + u" = Missing";
    if (k == 1)
        return ds_bin_label(int32_t(u - first), std::span<const double>(cuts.constData(), size_t(u)), name,
                            formatter.get(), -infinity, infinity, std::numeric_limits<double>::quiet_NaN());
    if (k == u + 1)
        return name + u" \u2260 Missing";
    if (first > 0) {
        const qint64 j = u - first;
        return j >= 0 && j < u ? name + u" < " + f(cuts[j]) : QString();
    }
    const qint64 j = u - last;
    return j >= 1 && j <= u ? name + u" \u2265 " + f(cuts[j - 1]) : QString();
}

std::optional<qint64> DSTableFilter::integerValueOfCategory(const DSColumnCategory &category)
{
    if (category.is_missing())
        return std::nullopt;
    // A calendar category's value is the start of its period; the year,
    // month, day or hour it stands for is its integer value.
    if (const auto *time = dynamic_cast<const DSTimeColumnCategory *>(&category))
        return time->hasValue() ? std::optional<qint64>(time->integerValue()) : std::nullopt;
    if (const auto *number = dynamic_cast<const DSNumericColumnCategory *>(&category))
        if (std::isfinite(number->value()))
            return qint64(number->value());
    return std::nullopt;
}

bool DSTableFilter::isValidIndexSet(const Selection &set, const DSColumnSummary *summary)
{
    if (!set || !summary)
        return false;
    DSIndexSet values;
    for (const auto &category : summary->categories())
        if (const std::optional<qint64> value = integerValueOfCategory(*category))
            values.insert(*value);
    return std::all_of(set->begin(), set->end(), [&](qint64 i) { return values.count(i) > 0; });
}

qint64 DSTableFilter::invalidateBadSelections()
{
    auto *time = ds_object_cast<DSTimeColumn>(column());
    if (!time)
        return -1;
    const qint64 finest = time->minimumTimeUnit();
    for (const DateComponent &component : k_dateComponents)
        if (!whyCleared(*this, component, finest).isEmpty())
            setIndexSet(std::nullopt, QLatin1String(component.key));
    return finest;
}

void DSTableFilter::refreshSummaries(const MaskExcludingThis &maskExcludingThis)
{
    resetSummaries();
    DSColumn *filtered = column();
    if (!filtered)
        return;
    const double noSignificance = std::numeric_limits<double>::quiet_NaN();
    if (filtered->treat_as_categories()) {
        const DSRowMaskRef mask = maskExcludingThis(ds_filter_exclude_everything);
        summary = filtered->summaryForMask(ds_mask_data(mask), ds_mask_length(mask), noSignificance);
        return;
    }
    auto *time = ds_kind_cast<DSTimeColumn>(filtered);
    if (!time)
        return;
    // Each component under its coarser selections; a time of day has only
    // its hours, counted under every other filter.
    for (const DateComponent &component : k_dateComponents) {
        if (time->isTimeOfDay() && component.flag != ds_filter_exclude_hour_of_day)
            continue;
        const DSRowMaskRef mask =
            maskExcludingThis(time->isTimeOfDay() ? ds_filter_exclude_everything : component.countedUnder);
        this->*component.summary =
            (time->*component.summaryOfMask)(ds_mask_data(mask), ds_mask_length(mask), noSignificance, nullptr);
    }
}

void DSTableFilter::resetSummaries()
{
    summary.reset();
    year_summary.reset();
    month_summary.reset();
    day_of_month_summary.reset();
    day_of_week_summary.reset();
    hour_of_day_summary.reset();
}

void DSTableFilter::didTurnIntoFault()
{
    resetSummaries();
    DSManagedObject::didTurnIntoFault();
}
