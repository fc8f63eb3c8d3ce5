/*
 * Counts the rows of time columns per period and shows the counts as one small timeline per cell.
 * The cells come either from one column split by a row index or from several columns, and in both
 * cases the bins are derived from statistics common to all the cells. That is what lets the legend
 * take its axis from a single object. The relative time unit is stored while the host measures the
 * height and read when the legend is drawn, so measuring has to come first.
 */
#include "charts/DSCovariateCellTimelinePainter.h"

#include "charts/DSStatTimelinePainter.h"
#include "charts/DSStyle.h"
#include "charts/DSTextStyle.h"
#include "model/DSColumnSelection.h"
#include "model/DSColumnSummary.h"
#include "model/DSDate.h"
#include "model/DSTable.h"
#include "model/DSTimeColumn.h"
#include "model/ds_time_stats.h"
#include "model/ds_time_units.h"

#include <algorithm>

namespace {

// A row outside the bins gives an empty map, which the info methods test for instead of checking
// the range themselves.
QVariantMap binAt(const QVariant &object, qint64 row)
{
    const QVariantList bins = object.toMap().value(QStringLiteral("bins")).toList();
    return row >= 0 && row < bins.size() ? bins[row].toMap() : QVariantMap();
}

// NaN never wins a comparison, so the first known value sets each field.
double earliest(double a, double b)
{
    return std::isnan(a) ? b : std::min(a, b);
}
double latest(double a, double b)
{
    return std::isnan(a) ? b : std::max(a, b);
}

} // namespace

bool DSCovariateCellTimelinePainter::willDrawColumns(const DSColumnSelection &columns)
{
    if (columns.count() == 0)
        return false;
    qsizetype timesOfDay = 0;
    for (DSColumn *column : columns.columns()) {
        auto *time = ds_object_cast<DSTimeColumn>(column);
        if (!time || time->treat_as_survival_times())
            return false;
        // Adds 1 for a time-of-day column and 0 for another.
        timesOfDay += time->isTimeOfDay();
    }
    // A mixture is refused because times of day count their seconds from midnight and other times
    // from the reference date, so they have no common axis.
    return timesOfDay == 0 || timesOfDay == columns.count();
}

double DSCovariateCellTimelinePainter::extraHeightForColumns(const DSColumnSelection &columns, DSStyle *,
                                                             const uint8_t *, qint64)
{
    // Measuring is used as the moment to store the unit; drawLegendForObjectArray gets no other
    // chance to learn it from this class.
    if (auto *time = ds_object_cast<DSTimeColumn>(columns.columnAtIndex(0)))
        temp_relative_time_unit = time->relativeTimeUnit();
    return 0;
}

QVariantList DSCovariateCellTimelinePainter::objectArrayForColumns(const DSColumnSelection &columns,
                                                                   const int32_t *byIndex, qint64 count, DSStyle *,
                                                                   const uint8_t *include, qint64 includeLength,
                                                                   const uint8_t *, qint64)
{
    // One column split into cells by the index. Without a summary there is no time unit to bin by,
    // so no cells are made.
    if (byIndex) {
        auto *time = ds_object_cast<DSTimeColumn>(columns.columnAtIndex(0));
        if (!time || !time->temp_summary())
            return {};
        // Taken over the included rows of all cells together, not per cell, so that the cells
        // share their bins.
        const ds_time_stats_s stats = time->calculateStatsForMask(include, includeLength, 1);
        return time->multipleBinsForMask(include, includeLength, byIndex, count, stats,
                                         time->temp_summary()->time_unit());
    }
    ds_time_stats_s common;
    // Has to start as NaN for earliest() to accept the first column's value; a start of 0 would
    // remain the minimum.
    common.min_interval = NAN;
    bool any = false;
    for (DSColumn *column : columns.columns()) {
        auto *time = ds_object_cast<DSTimeColumn>(column);
        if (!time)
            continue;
        const ds_time_stats_s s = time->calculateStatsForMask(include, includeLength, 1);
        // A column without a known start adds nothing to the common range, but it still gets its
        // object further down.
        if (std::isnan(s.min_start))
            continue;
        common.min_start = earliest(common.min_start, s.min_start);
        common.max_start = latest(common.max_start, s.max_start);
        common.max_end = latest(common.max_end, s.max_end);
        // A column can have a start and yet no known interval; earliest() then keeps the value
        // found so far, because a NaN second argument loses in std::min.
        common.min_interval = earliest(common.min_interval, s.min_interval);
        any = true;
    }
    if (!any) {
        // No column has a row: the cells are empty and not drawn.
        common = ds_time_stats_s();
    } else {
        // The common statistics carry only the range and the finest step.
        common.q1_start = common.med_start = common.q3_start = common.mad = 0;
        common.min_start_time_of_day = common.max_start_time_of_day = 0;
        common.max_interval = common.total_interval = 0;
    }
    const qint64 unit = ds_time_unit_for_summary(common);
    QVariantList objects;
    // One object per column, also for a column without bins: labels are matched to objects by
    // position, so leaving one out would shift the labels after it.
    for (DSColumn *column : columns.columns()) {
        auto *time = ds_object_cast<DSTimeColumn>(column);
        const QVariantList bins =
            time && any ? time->binsForMask(include, includeLength, common, unit).value_or(QVariantList()) : QVariantList();
        // The total is what willDrawCellForObject tests, so an object with empty bins gets 0 and
        // takes no room in the picture.
        double total = 0;
        for (const QVariant &bin : bins)
            total += bin.toMap().value(QStringLiteral("count")).toDouble();
        objects.append(QVariantMap{{QStringLiteral("bins"), bins},
                                   {QStringLiteral("count"), qlonglong(total)},
                                   {QStringLiteral("time_unit"), unit}});
    }
    return objects;
}

bool DSCovariateCellTimelinePainter::willDrawCellForObject(const QVariant &object)
{
    return object.toMap().value(QStringLiteral("count")).toLongLong() > 0;
}

DSRect DSCovariateCellTimelinePainter::innerBoundsForCellBounds(const DSRect &bounds)
{
    // The legend takes its left edge and width from here too, so its ticks stay under the bars. A
    // cell 400 wide leaves 350 for the timeline.
    return ds_rect_make(bounds.minX() + 25, bounds.minY(), bounds.width() - 50, 36);
}

void DSCovariateCellTimelinePainter::drawCellForObject(const QVariant &object, DSColumn *column, DSStyle *style,
                                                       const DSRect &bounds, bool, DSGraphicsContext *context)
{
    const DSTable *table = column ? column->table() : nullptr;
    // The chance left outside the bounds: a level of 0.95 gives 0.05. NaN asks for plain bars.
    const double significance = table && table->integerForKey(QStringLiteral("bar_chart_type")) == 2
                                    ? 1 - table->confidence_level()
                                    : NAN;
    style->push();
    style->setTextStyle(nullptr, QStringLiteral("TimelineCountTextStyle"));
    DSStatTimelinePainter::drawTimeline(object.toMap().value(QStringLiteral("bins")).toList(), -1, -1, significance,
                                        QString(), style, bounds, context);
    style->pop();
}

QVariant DSCovariateCellTimelinePainter::drawLegendForObjectArray(const QVariantList &objects,
                                                                  const DSColumnSelection &, DSStyle *style,
                                                                  const DSRect &bounds, const DSRect &, bool,
                                                                  DSGraphicsContext *context)
{
    if (objects.isEmpty())
        return {};
    // Any object would do for the range, as the cells share their bins; with no bins in the last
    // one no axis is drawn.
    const QVariantMap last = objects.last().toMap();
    const QVariantList bins = last.value(QStringLiteral("bins")).toList();
    if (bins.isEmpty())
        return {};
    const DSRect inner = innerBoundsForCellBounds(bounds);
    // A line without height at the top of the legend area, directly below the last cell. Only the
    // left edge and the width of the inner bounds matter here.
    const DSRect axis = ds_rect_make(inner.minX(), bounds.maxY(), inner.width(), 0);
    const double from = bins.first().toMap().value(QStringLiteral("lower")).toDouble();
    const double to = bins.last().toMap().value(QStringLiteral("upper")).toDouble();
    DSStatTimelinePainter::layoutAndDrawTimelineLabelsWithLines(
        from, to, DSStatTimelinePainter::transformForTimeline(bins, axis),
        last.value(QStringLiteral("time_unit")).toLongLong(), temp_relative_time_unit, style, context);
    return {};
}

qint64 DSCovariateCellTimelinePainter::numberOfInfoRowsForObject(const QVariant &object, DSColumn *)
{
    // The export takes its row count from the first object and asks the other objects for the same
    // rows.
    return object.toMap().value(QStringLiteral("bins")).toList().size();
}

QVariant DSCovariateCellTimelinePainter::infoLabelForObject(const QVariant &object, qint64 row, DSColumn *column)
{
    const QVariantMap bin = binAt(object, row);
    if (bin.isEmpty())
        return {};
    const double lower = bin.value(QStringLiteral("lower")).toDouble();
    // A bin from 3600 to 7200 becomes a date that starts at 3600 and lasts 3600 seconds.
    const double duration = bin.value(QStringLiteral("upper")).toDouble() - lower;
    const auto *time = ds_object_cast<DSTimeColumn>(column);
    return QVariant::fromValue(time && time->isTimeOfDay()
                                   ? DSDate::dateWithTimeIntervalSinceMidnight(lower, duration)
                                   : DSDate::dateWithTimeIntervalSinceReferenceDate(lower, duration));
}

QVariant DSCovariateCellTimelinePainter::infoValueForObject(const QVariant &object, qint64 row, DSColumn *)
{
    const QVariantMap bin = binAt(object, row);
    // A row that does not exist gives an empty value, which stays distinct from a bin that counted
    // 0.
    return bin.isEmpty() ? QVariant() : bin.value(QStringLiteral("count"));
}
