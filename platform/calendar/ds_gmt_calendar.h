#pragma once

#include <cstdint>

// Gregorian calendar arithmetic in GMT on absolute times: seconds since
// 2001-01-01 00:00:00 GMT. Pure functions, no time zone but GMT, no locale.

// Seconds from the Unix epoch (1970) to the absolute-time epoch (2001).
inline constexpr double kDSUnixToAbsoluteTime = 978307200.0;

// The calendar's range: years -200,000,000 to 200,000,000 (proleptic
// Gregorian, year 0 being 1 BC). Every second of it is a whole number a
// double holds exactly, and every year fits an int.
inline constexpr int64_t kDSGMTYearLimit = 200000000;

// Whether a year lies in the calendar's range; false for NaN.
bool ds_gmt_year_in_range(double year);
// Whether an absolute time lies in the calendar's range; false for NaN.
bool ds_gmt_time_in_range(double time);

// The calendar fields of an absolute time. Months and days count from 1.
struct ds_gmt_date_s
{
    int64_t year = 2001;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    double second = 0;
};

// A calendar step: whole years, months, days, hours and minutes, and
// seconds.
struct ds_gmt_units_s
{
    int32_t years = 0;
    int32_t months = 0;
    int32_t days = 0;
    int32_t hours = 0;
    int32_t minutes = 0;
    double seconds = 0;
};

enum ds_gmt_unit
{
    DS_GMT_YEARS,
    DS_GMT_MONTHS,
    DS_GMT_DAYS,
    DS_GMT_HOURS,
    DS_GMT_MINUTES,
    DS_GMT_SECONDS,
};

// Days from 2001-01-01 to a proleptic Gregorian date, in 64-bit integers
// throughout (the 400-year cycle of 146,097 days), so no year of the
// calendar's range overflows. Month 1 to 12; the day carries over as
// ds_gmt_absolute_time's does (day 30 of February is a day in March).
constexpr int64_t ds_gmt_days_from_epoch(int64_t year, int64_t month, int64_t day)
{
    const int64_t y = year - (month <= 2 ? 1 : 0);
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 730,791: the count of 2001-01-01 from 0000-03-01, the cycle's start.
    return era * 146097 + doe - 730791;
}

// The days of month 1 to 12 of `year`: 28 to 31 (29 in February of a leap
// year of the proleptic calendar, year 0 among them).
constexpr int ds_gmt_days_in_month(int64_t year, int month)
{
    constexpr int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return lengths[month - 1] + (month == 2 && leap ? 1 : 0);
}

// Whether the fields name a day of the calendar: month 1 to 12, day 1 to
// the month's length (29 February only in a leap year). A date someone
// wrote is asked this before ds_gmt_absolute_time, which would carry
// 2023-02-29 over into 1 March.
constexpr bool ds_gmt_day_exists(int64_t year, int64_t month, int64_t day)
{
    return month >= 1 && month <= 12 && day >= 1 && day <= ds_gmt_days_in_month(year, int(month));
}

// The absolute time of `date`, exact to the second over the calendar's
// range. Fields outside their range carry over rather than fail: month 13
// is January of the next year, day 30 of February is a day in March, hour
// 25 a time on the next day. NaN when the year is outside the calendar's
// range, never a time of another year.
double ds_gmt_absolute_time(const ds_gmt_date_s &date);

// The fields of `time`, whose seconds keep the fraction. A time outside
// the calendar's range (see ds_gmt_time_in_range) gives the fields of the
// range's nearest end, NaN those of the epoch: callers that may hold such
// times check first.
ds_gmt_date_s ds_gmt_date(double time);

// The number of whole `unit`s from `start` to `end`: the largest n for which
// start advanced by n units does not pass end (its negative when end comes
// first). Months and years follow the calendar; days, hours and minutes are
// fixed lengths in GMT.
int64_t ds_gmt_units_between(double start, double end, ds_gmt_unit unit);

// Start of the GMT day holding `time` (rounding towards minus infinity).
double ds_gmt_day_start(double time);

// `time` advanced by `step`: years and months are added to the calendar
// fields first (a day past the end of the month carries into the next), then
// days, hours, minutes and seconds as fixed lengths. `time` must be finite.
double ds_gmt_add_units(double time, const ds_gmt_units_s &step);

// The hour of `time`, 0 to 23: ds_gmt_date(time).hour without the date.
int ds_gmt_hour(double time);

// The day of the week of `time`: 1 Monday to 7 Sunday.
int ds_gmt_day_of_week(double time);

// The ISO 8601 week of `time`: its week-year (the year of the week's
// Thursday, so 2021-01-01 lies in 2020) and its week number, 1 to 53.
void ds_gmt_iso_week(double time, int64_t *week_year, int *week);
