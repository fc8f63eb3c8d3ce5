/*
 * Counts whole units from a start to an end time, row by row. sideValues turns each side into a
 * plain array with NaN for every absent time, and computeValues replaces NaN with the current
 * wall-clock time. Years and months follow the calendar through wholeMonths; the shorter units
 * divide elapsed seconds. The clock is a process-wide function pointer that setClock can replace,
 * so results with an absent side depend on when they are computed.
 */
#include "derived/DSComputeTimeDifferenceColumn.h"

#include "model/DSTimeColumn.h"
#include "platform/calendar/ds_gmt_calendar.h"
#include "platform/calendar/ds_local_time_zone.h"
#include "platform/dispatch/ds_parallel_for.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

double systemClock()
{
    // Milliseconds since 1970 become seconds, then move to the epoch of the time columns.
    return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0 - kDSUnixToAbsoluteTime;
}

DSComputeTimeDifferenceColumn::Clock g_clock = systemClock;

// start moved by n calendar months, its day cut to the last of the target
// month (January 31 plus one month is February 28 or 29), its clock kept.
double addMonths(const ds_gmt_date_s &start, int64_t n)
{
    ds_gmt_date_s moved = start;
    // Months are numbered in one sequence so that adding n carries across years: January 31, 2001
    // plus 1 gives 24013, which splits into year 2001 and month 2, and the day is cut to 28.
    const int64_t month = start.year * 12 + (start.month - 1) + n;
    // Rounds down for negative numbers as well, where plain division would round toward zero: -1
    // gives year -1 and month 12.
    moved.year = month >= 0 ? month / 12 : -((-month + 11) / 12);
    moved.month = int(month - moved.year * 12) + 1;
    moved.day = std::min(start.day, ds_gmt_days_in_month(moved.year, moved.month));
    return ds_gmt_absolute_time(moved);
}

// The whole calendar months from start to end counted from start: the n
// of largest magnitude, with the sign of end - start, for which start moved
// by n months does not pass end.
int64_t wholeMonths(double start, double end)
{
    const ds_gmt_date_s a = ds_gmt_date(start), b = ds_gmt_date(end);
    // A first estimate that ignores day and clock, then pulled toward zero until the moved start
    // no longer passes the end. January 31 to March 1 starts at 2, but March 31 is too late, so
    // the result is 1.
    int64_t n = (b.year - a.year) * 12 + (b.month - a.month);
    if (end >= start) {
        while (n > 0 && addMonths(a, n) > end)
            --n;
    } else {
        while (n < 0 && addMonths(a, n) < end)
            ++n;
    }
    return n;
}

} // namespace

void DSComputeTimeDifferenceColumn::setClock(Clock clock)
{
    // Null brings back the system clock, so g_clock can be called without a check.
    g_clock = clock ? clock : systemClock;
}

double DSComputeTimeDifferenceColumn::currentWallClockTime()
{
    const double now = g_clock();
    // Shifts the instant so that its GMT fields show local time: with an offset of 7200 seconds,
    // 12:00 GMT becomes 14:00.
    return now + ds_local_time_zone_offset(now);
}

QString DSComputeTimeDifferenceColumn::suggestedName() const
{
    const qint64 count = gregorian_unit_count();
    const char *word = "years";
    switch (gregorian_unit()) {
    case Seconds:
        word = isDuration() ? "duration" : "seconds";
        break;
    case Minutes:
        word = "minutes";
        break;
    case Hours:
        word = "hours";
        break;
    case Days:
        // Only a count of exactly 7 is named weeks; 14 is still named days.
        word = count == 7 ? "weeks" : "days";
        break;
    case Months:
        word = count == 3 ? "quarters" : "months";
        break;
    }
    const auto sideName = [](const DSColumn *column) {
        return column ? column->name() : QStringLiteral("TODAY");
    };
    return QString::fromLatin1(word) + QLatin1Char('(') + sideName(start_time()) + QStringLiteral(", ") +
           sideName(end_time()) + QLatin1Char(')');
}

void DSComputeTimeDifferenceColumn::sideValues(DSColumn *column, qint64 offset, qint64 count,
                                               std::vector<double> &side)
{
    // Filled with NaN first, so a side without a time column, rows past the delivered values and
    // masked rows all end up absent without further handling.
    side.assign(size_t(count), std::numeric_limits<double>::quiet_NaN());
    auto *time = dynamic_cast<DSTimeColumn *>(column);
    if (!time)
        return;
    const uint8_t *mask = nullptr;
    const qint64 length = time->getMissingMask(&mask, offset, count);
    const double *t = nullptr;
    const qint64 c = std::min(time->getTimeValues(&t, nullptr, offset, count), count);
    for (qint64 i = 0; t && i < c; ++i)
        if (!(mask && (offset + i) / 8 < length && ds_mask_test(mask, offset + i)))
            side[size_t(i)] = t[i];
}

qint64 DSComputeTimeDifferenceColumn::computeValues(const double **out, qint64 offset, qint64 count)
{
    double *y = reserveValues(count);
    if (!y)
        return handOut(out, nullptr, 0);
    DSColumn *startColumn = start_time(), *endColumn = end_time();
    // With neither side set, each difference would be now minus now, so zeros are returned without
    // reading the clock.
    if (!startColumn && !endColumn) {
        std::fill(y, y + count, 0.0);
        return handOut(out, y, count);
    }
    // Read once for the whole request, so all rows share one present moment and a row lacking both
    // times gives exactly 0.
    const double now = currentWallClockTime();
    std::vector<double> start, end;
    sideValues(startColumn, offset, count, start);
    sideValues(endColumn, offset, count, end);
    const qint64 unit = gregorian_unit();
    // A count below 1 is taken as 1, which also keeps the divisions below away from zero.
    const int64_t steps = std::max<qint64>(gregorian_unit_count(), 1);
    ds_parallel_for(ds_row_chunks, uint64_t(count), [&](uint64_t, int64_t first, int64_t last) {
        for (int64_t i = first; i < last; ++i) {
            const double e = std::isnan(end[size_t(i)]) ? now : end[size_t(i)];
            const double s = std::isnan(start[size_t(i)]) ? now : start[size_t(i)];
            // Drops the fraction of a second, then divides toward zero: 200000 seconds are 2 days
            // and -200000 are -2. A count of 7 divides by 604800 and gives 0.
            const auto seconds = [&](int64_t length) { return double(int64_t(e - s) / (length * steps)); };
            switch (unit) {
            case Years:
                // Both divisions truncate toward zero: 30 months are 2 years, or 1 step with a
                // count of 2, and -11 months are 0.
                y[i] = double(wholeMonths(s, e) / 12 / steps);
                break;
            case Months:
                y[i] = double(wholeMonths(s, e) / steps);
                break;
            case Days:
                y[i] = seconds(86400);
                break;
            case Hours:
                y[i] = seconds(3600);
                break;
            case Minutes:
                y[i] = seconds(60);
                break;
            case Seconds:
                y[i] = seconds(1);
                break;
            default:
                y[i] = 0;
            }
        }
    });
    return handOut(out, y, count);
}
