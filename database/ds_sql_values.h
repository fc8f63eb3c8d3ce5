#pragma once

#include <cstddef>
#include <cstdint>

// Conversions of the values database servers send into stored values.
// Times are absolute (seconds since 2001-01-01 00:00:00 GMT) or, for times
// of day, seconds since midnight. Every function reads at most `length`
// bytes (the texts need no terminating zero), allocates nothing, consults
// no locale, and answers NaN for text it does not read. Pure; any thread.

// A PostgreSQL number ("12", "-1.5e3", "NaN", "Infinity"): the whole text,
// of any length, read as the nearest double in the "C" locale.
double ds_pgsql_number_value(const char *text, size_t length);
// A PostgreSQL boolean: 1 for "t…", 0 for "f…".
double ds_pgsql_bool_value(const char *text, size_t length);
// A date "Y-M-D" (" BC" after it for years before 1): that day at 00:00:00
// GMT.
double ds_pgsql_date_value(const char *text, size_t length);
// A time of day "H:M:S[.fraction][zone]": seconds since midnight, the
// fraction cut off and a zone ignored (a time of day has no date to move).
double ds_pgsql_time_value(const char *text, size_t length);
// A timestamp "Y-M-D H:M:S[.fraction][±HH[:MM[:SS]]][ BC]": the instant to the
// whole second (fractions cut toward the past), a zone's offset taken off
// so a zoned timestamp keeps its instant.
double ds_pgsql_timestamp_value(const char *text, size_t length);
// An interval in the server's "postgres" style ("1 year 2 mons -3 days
// 04:05:06.5"): its length in seconds as the server's epoch of it counts
// them (a year of 365.25 days, a month of 30), the fraction kept.
double ds_pgsql_interval_value(const char *text, size_t length);
// An absolute time: seconds since 1970 as a number, floored to the second.
double ds_pgsql_abstime_value(const char *text, size_t length);

// How the text of a PostgreSQL field becomes a stored value, by the
// field's type: one dispatch for the rows of single-row results and those
// of COPY.
enum class ds_pgsql_read
{
    Text,       // as received (UTF-8, else Windows-1252)
    PaddedText, // character(n): the padding spaces cut off
    Bool,       // 16
    Number,     // 20, 21, 23, 700, 701, 1700
    Interval,   // 1186: seconds
    Date,       // 1082
    TimeOfDay,  // 1083, 1266
    Timestamp,  // 1114, 1184
    AbsTime,    // 702
};
ds_pgsql_read ds_pgsql_read_for_type(unsigned type);
// Of a type whose values are whole numbers a double may not hold, what the
// notes call them: bigint's "64-bit integers", numeric's "whole numbers"
// (those of its values written without decimals); null for other types.
const char *ds_pgsql_whole_numbers(unsigned type);
inline bool ds_pgsql_read_is_text(ds_pgsql_read read)
{
    return read == ds_pgsql_read::Text || read == ds_pgsql_read::PaddedText;
}
inline bool ds_pgsql_read_is_time(ds_pgsql_read read)
{
    return read >= ds_pgsql_read::Date;
}
// The value of a field's text for a read that is not text; for times
// *interval is set to the value's interval (0 with a NaN value), for the
// others left alone.
double ds_pgsql_read_value(ds_pgsql_read read, const char *text, size_t length, double *interval);
// Whether a field's text, read as value (ds_pgsql_read_value), is an
// infinity, which its column holds as missing and the notes name: a number
// read as one ("Infinity", "-Infinity", a numeric past a double's range),
// or an infinite date, timestamp or interval ("infinity", "-infinity"). A
// NaN is none: it is missing as the readers' NaN is.
bool ds_pgsql_read_is_infinite(ds_pgsql_read read, const char *text, size_t length, double value);

// A MySQL DECIMAL as the server writes it ("-12", "1212092628029698049"):
// the nearest double, as ds_pgsql_number_value reads it.
double ds_mysql_decimal_value(const char *text, size_t length);

// A MySQL BIT value: its bytes as one unsigned big-endian number (at most 8
// bytes; NaN for more).
double ds_mysql_bit_value(const unsigned char *bytes, size_t length);

// The fields of a MySQL date, time or date-and-time value, as the client
// library's time record holds them.
struct ds_mysql_time_s
{
    int time_type = 1; // 0 a date, 1 a date and time, 2 a time
    unsigned year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    bool neg = false;  // a negative time
    unsigned long second_part = 0; // microseconds
};
// The value and its interval, by time_type (which the caller takes from
// the field's server type, never from the record, which calls a midnight
// date-and-time a date and a zero time none): a time as the signed duration
// it is, in seconds (days folded into hours, the microseconds kept, interval
// 1: a TIME runs from -838:59:59 to 838:59:59, so it is no time of day), a
// date as its day's start (86400), a date and time to the whole second (1).
// NaN for a zero date, and for one whose day its month does not have
// (2023-02-30, which a server in ALLOW_INVALID_DATES mode keeps).
double ds_mysql_time_value(const ds_mysql_time_s &fields, double *interval);
// A YEAR: the start of 1 January, the interval reaching to the next
// 1 January (366 days in a leap year). NaN with interval 0 for a year
// below 1 or outside the calendar's range.
double ds_mysql_year_value(double year, double *interval);
