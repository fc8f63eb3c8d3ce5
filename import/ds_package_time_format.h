#pragma once

#include <cstdint>

// What the display format of a Stata, SPSS or SAS variable says its numbers
// are: plain numbers, or times counted in some unit from the file kind's
// epoch, or durations. Each package's formats are read from one table.

// How a number in a time format counts.
enum ds_package_time_kind {
    ds_not_time = 0,
    // Since the epoch: Stata's %tc and %tC, SPSS's and SAS's date-times
    // (seconds), Stata's %td and SAS's dates (days).
    ds_milliseconds = 1,
    ds_milliseconds_with_leap_seconds = 2,
    ds_seconds = 3,
    ds_days = 5,
    // Stata's %tw: 52 weeks a year from 1 January, the last of 8 or 9 days.
    ds_stata_weeks = 6,
    ds_months = 7,
    ds_quarters = 8,
    ds_half_years = 9,
    // Stata's %ty: the calendar year itself.
    ds_years = 10,
    // Seconds of elapsed time (SPSS's TIME and DTIME, SAS's TIME, HHMM,
    // TOD and the other time formats): kept whole as a duration, since a
    // time value may pass 24 hours or fall below 0.
    ds_duration_seconds = 12,
};

// A format's reading: its kind, and the time unit (an index of
// ds_time_units) of the finest calendar field it shows, to which its times
// are floored.
struct ds_package_time_format_s
{
    ds_package_time_kind kind = ds_not_time;
    int64_t unit = 0;
};

// Stata: "%t" and a letter (c C s d w m q h y), then an optional picture;
// a "-" after the "%" only aligns left; the older "%d" reads as "%td".
// Anything else, or null, is no time.
ds_package_time_format_s ds_stata_time_format(const char *format);
// SPSS: DATE, ADATE, EDATE, SDATE, JDATE, WKYR, MOYR, QYR, DATETIME,
// YMDHMS (seconds since 1582-10-14), TIME and DTIME (durations); a width
// may follow the name.
ds_package_time_format_s ds_spss_time_format(const char *format);
// SAS, by family: the dates (days since 1960), the date-times (seconds
// since 1960) and the times (durations), with a separator letter (B C D N
// P S) after the families that take one (DDMMYYS, MMDDYYD, YYMMDDN, MMYYC,
// YYQRP, ...), the ISO 8601 forms (E8601DA, B8601DT, E8601TM, ...) and the
// national-language ones (NLDATE..., NLDATM..., NLTIME...); case is ignored
// and a width and decimals may follow ("DDMMYYS10.", "E8601DT19.3").
ds_package_time_format_s ds_sas_time_format(const char *format);
// Whether a SAS format is one of SAS's own (a time format, BEST, COMMA,
// DOLLAR, ...), which the library reports where a value-label set would
// stand; only a user's format names labels.
bool ds_sas_is_own_format(const char *format);
