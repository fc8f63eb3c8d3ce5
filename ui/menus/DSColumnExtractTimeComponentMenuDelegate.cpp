/*
 * Offers the clock components of time columns, with the tag's magnitude naming the component and
 * its sign the fraction choice. Enabling and entity lookup drop the sign, and prepareColumn reads
 * it back when the new column is set up. A time of day is ranked by a stand-out coarse unit so
 * that the ordinary unit comparison rules it out.
 */
#include "ui/menus/DSColumnExtractTimeComponentMenuDelegate.h"

#include "derived/DSComputeTimeComponentColumn.h"
#include "model/DSTimeColumn.h"
#include "model/ds_time_units.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Values start at 1 because 0 has no negative to mark the variant with a fraction.
enum ClockComponent { HourOfDay = 1, HourOfWeek = 2, MinuteOfHour = 3, MinuteOfDay = 4, TimeOfDay = 5 };

// A time-of-day column counts as the coarsest unit of the scale.
constexpr int64_t k_timeOfDayUnit = ds_time_unit_millennium;

} // namespace

DSColumnExtractTimeComponentMenuDelegate::DSColumnExtractTimeComponentMenuDelegate(DSDocumentContext *document,
                                                                                   QObject *parent)
    : DSColumnExtractComponentMenuDelegate(document, tr("Extract Time Component"),
                                           QStringLiteral("extract_time_component_menu"), parent)
{
}

QList<DSColumnExtractComponentMenuDelegate::Item> DSColumnExtractTimeComponentMenuDelegate::items() const
{
    return {{QStringLiteral("Hour of Day"), HourOfDay},
            {QStringLiteral("Hour of Day with Fraction"), -HourOfDay},
            {QStringLiteral("Hour of Week"), HourOfWeek},
            {QStringLiteral("Minute of Hour"), MinuteOfHour},
            {QStringLiteral("Minute of Hour with Fraction"), -MinuteOfHour},
            {QStringLiteral("Minute of Day"), MinuteOfDay},
            {QStringLiteral("Time of Day"), TimeOfDay}};
}

bool DSColumnExtractTimeComponentMenuDelegate::enablesTag(int tag, const QList<DSColumn *> &columns) const
{
    // With no columns this stays 0, and each item is enabled.
    int64_t coarsest = 0;
    bool holdsTimeOfDay = false;
    for (DSColumn *column : columns) {
        auto *time = ds_kind_cast<DSTimeColumn>(column);
        if (!time || time->maximumTimeUnit() < 0)
            return false;
        holdsTimeOfDay = holdsTimeOfDay || time->isTimeOfDay();
        // One time of day is enough to lift the result to the millennium, even beside a column of
        // minute precision, so the hour and minute limits below both fail.
        coarsest = std::max<int64_t>(coarsest, time->isTimeOfDay() ? k_timeOfDayUnit : time->maximumTimeUnit());
    }
    switch (std::abs(tag)) {
    case HourOfDay:
        return coarsest <= ds_time_unit_hour;
    case HourOfWeek:
        return coarsest <= ds_time_unit_hour && !holdsTimeOfDay;
    case MinuteOfHour:
    case MinuteOfDay:
        return coarsest <= ds_time_unit_minute;
    case TimeOfDay:
        // The unit plays no part here; what rules the item out is a column that is already a time
        // of day.
        return !holdsTimeOfDay;
    default:
        return true;
    }
}

QString DSColumnExtractTimeComponentMenuDelegate::entityForTag(int tag) const
{
    // Tags 3 and -3 give the same entity; only prepareColumn tells them apart.
    switch (std::abs(tag)) {
    case HourOfDay:
        return QStringLiteral("DSComputeHourOfDayColumn");
    case HourOfWeek:
        return QStringLiteral("DSComputeHourOfWeekColumn");
    case MinuteOfHour:
        return QStringLiteral("DSComputeMinuteOfHourColumn");
    case MinuteOfDay:
        return QStringLiteral("DSComputeMinuteOfDayColumn");
    case TimeOfDay:
        return QStringLiteral("DSTimeOfDayColumn");
    default:
        return QString();
    }
}

void DSColumnExtractTimeComponentMenuDelegate::prepareColumn(DSColumn *column, int tag) const
{
    // Component columns of another class have no such setting and are left alone.
    if (auto *component = dynamic_cast<DSComputeTimeComponentColumn *>(column))
        component->setInclude_fraction(tag < 0);
}
