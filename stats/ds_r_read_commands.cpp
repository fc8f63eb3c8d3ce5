#include "stats/ds_r_read_commands.h"

#include "import/ds_text_decoding.h"
#include "import/ds_text_file.h"
#include "stats/DSCommandSource.h"
#include "stats/ds_command_names.h"
#include "stats/ds_command_syntax.h"
#include "stats/ds_csv_number_patterns.h"

#include "model/DSTableSource.h"
#include "model/ds_time_units.h"
#include "model/util/ds_parse.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <functional>
#include <optional>

namespace {

// R's functions that read a column of texts as the importer read its cells.

// A text read whole as the importer reads a number (ds_parse_number), a
// dBase field's after its commas and a SQLite column's text cells as they
// stand: as C's strtod reads it, a decimal or hexadecimal number (R reads a
// hexadecimal fraction only before its exponent) after any white space,
// then blanks and one "%" as its last character, which takes a hundredth;
// anything more after it (the "e" of a dangling exponent, which R's
// as.numeric would pass over; a comma, a tab), a character past ASCII, 200
// characters or more, or an infinity or NaN, missing.
QString rCNumber()
{
    return QStringLiteral(
               "cnumber <- function(x) {\n"
               "  form <- %1\n"
               "  number <- grepl(form, x, useBytes = TRUE) & nchar(x, \"bytes\") < 200\n"
               "  y <- sub(\"^([+-]?0[xX][^pP]*)$\", \"\\\\1p0\", sub(form, \"\\\\1\", x, useBytes = TRUE), useBytes = TRUE)\n"
               "  y <- suppressWarnings(as.numeric(ifelse(number, y, NA))) * ifelse(grepl(\"%$\", x, useBytes = TRUE), 0.01, 1)\n"
               "  replace(y, !is.finite(y), NA)\n"
               "}\n")
        .arg(ds_command_string_literal(ds_strtod_number_pattern(QStringLiteral("$")), ds_syntax_r));
}

// A delimited file's number cell as the importer reads it
// (ds_scan_csv_number, as ds_csv_number_patterns.h tells it), its
// separators by the decimal mark, comma or point: no number where it has
// 200 bytes or more or a separator groups no thousands, else without its
// currency symbols and separators, cut of its blanks, an accounting
// negative's parentheses taken off, and read as cnumber() reads it:
// "4.92e" and "1e+" are missing, "0x1.8" is 1.5, "-$ 1,234.50" -1234.5. A
// cell as.numeric reads as a finite number without an exponent, a
// hexadecimal "x" or a control character, as most cells of most files, is
// read so at once.
QString rNumber()
{
    return rCNumber() +
           QStringLiteral(
               "number <- function(x, comma = FALSE) {\n"
               "  y <- if (comma) rep(NA_real_, length(x)) else suppressWarnings(as.numeric(x))\n"
               "  k <- which(!is.finite(y) | nchar(x, \"bytes\") >= 200 | grepl(\"[eExX\\t\\n\\v\\f\\r]\", x, perl = TRUE, useBytes = TRUE))\n"
               "  s <- x[k]\n"
               "  s[nchar(s, \"bytes\") >= 200 | grepl(if (comma) %1 else %2, s, useBytes = TRUE)] <- NA\n"
               "  s <- gsub(%3, \"\", s, useBytes = TRUE)\n"
               "  s <- if (comma) chartr(\",\", \".\", gsub(\".\", \"\", s, fixed = TRUE)) else gsub(\",\", \"\", s, fixed = TRUE)\n"
               "  s <- sub(\" +$\", \"\", sub(\"^ *([+-]?) *\", \"\\\\1\", s))\n"
               "  minus <- grepl(\"^[(].*[)]$\", s)\n"
               "  y[k] <- cnumber(ifelse(minus, sub(\"^[(]([^ +-].*)[)]$\", \"\\\\1\", s), s)) * ifelse(minus, -1, 1)\n"
               "  y\n"
               "}\n")
               .arg(ds_command_string_literal(ds_csv_misgrouped_pattern(true), ds_syntax_r),
                    ds_command_string_literal(ds_csv_misgrouped_pattern(false), ds_syntax_r),
                    ds_command_string_literal(ds_csv_currency_pattern(), ds_syntax_r));
}

// Seconds of a duration written "M:SS" or "H:MM:SS".
const char *const k_rDuration =
    "duration <- function(x) vapply(strsplit(trimws(x), \":\", fixed = TRUE), function(p)\n"
    "  if (length(p) %in% 2:3 && all(grepl(\"^[0-9]+$\", p))) sum(as.numeric(p) * 60^((length(p) - 1):0)) else NA_real_, 0)\n";
// A time of day as the texts' "HH:MM:SS" (and the fraction of a second
// as written), read as ds_scan_time_of_day reads it: H:MM or H:MM:SS with
// up to nine decimals, an hour 0-23, or 1-12 before one blank and "AM" or
// "PM" in each spelling ("12:30 a.m." is half past midnight); minutes and
// seconds 00-59. Anything else is NA: "24:00", "1:05PM", "1:05 pm", "1:5".
// No strptime: its "%p" takes the session's locale's words (a Japanese or
// Spanish session reads no "PM"), and its "%H" any text that starts with
// an hour.
const char *const k_rClock =
    "clock <- function(x) {\n"
    "  r <- \"^([0-9]{1,2}):([0-9]{2})(:([0-9]{2})([.][0-9]{1,9})?)?( (AM|PM|A[.]M[.]|P[.]M[.]|a[.]m[.]|p[.]m[.]))?$\"\n"
    "  k <- grepl(r, x)\n"
    "  h <- as.integer(sub(r, \"\\\\1\", x[k]))\n"
    "  m <- as.integer(sub(r, \"\\\\2\", x[k]))\n"
    "  s <- as.integer(paste0(\"0\", sub(r, \"\\\\4\", x[k])))\n"
    "  half <- sub(r, \"\\\\7\", x[k])\n"
    "  ok <- m <= 59 & s <= 59 & ifelse(half == \"\", h <= 23, h >= 1 & h <= 12)\n"
    "  h <- ifelse(half == \"\", h, h %% 12 + 12 * grepl(\"^[Pp]\", half))\n"
    "  y <- rep(NA_character_, length(x))\n"
    "  y[k] <- ifelse(ok, sprintf(\"%02d:%02d:%02d%s\", h, m, s, sub(r, \"\\\\5\", x[k])), NA)\n"
    "  y\n"
    "}\n";

// The line of when() that puts a two-digit year y of an "M/D/Y" date in the
// century up to k_ds_last_two_digit_year, as the importer does.
QString rTwoDigitYears()
{
    const int last = k_ds_last_two_digit_year, century = last / 100 * 100;
    return QStringLiteral("  y <- ifelse(!iso & nchar(p(7)) == 2, ifelse(y <= %1, %2L, %3L) + y, y)\n")
        .arg(last % 100)
        .arg(century)
        .arg(century - 100);
}

// A date, alone or with its time ("T" or blanks between), "Y-M-D" or
// "M/D/Y", read whole as ds_scan_date reads it: a year 1000-2999, or two
// digits in the century up to k_ds_last_two_digit_year; a time as clock()
// reads it; a zone after an ISO date's 24-hour time ("Z", "+01:00",
// "-0530") taken off to reach GMT. Any other text is NA: a day its month
// does not have ("2023-02-29"), "1:05PM", "24:00", a time with more after
// it (strptime would read "2024-01-01 12:60" as the day and
// "1:05:30.5 PM" as 01:05). Its lines up to its two-digit years, which
// rTwoDigitYears() reads, then k_rWhenTail.
const char *const k_rWhenHead =
    "when <- function(x) {\n"
    "  r <- \"^(([0-9]{4})-([0-9]{1,2})-([0-9]{1,2})|([0-9]{1,2})/([0-9]{1,2})/([0-9]{4}|[0-9]{2}))(T| +)?(.*)$\"\n"
    "  z <- \"^(.*[0-9])(Z|([+-])([0-9]{2})(:?([0-9]{2}))?)$\"\n"
    "  k <- which(grepl(r, x))\n"
    "  p <- function(i) sub(r, paste0(\"\\\\\", i), x[k])\n"
    "  iso <- p(2) != \"\"\n"
    "  y <- as.integer(ifelse(iso, p(2), p(7)))\n";
const char *const k_rWhenTail =
    "  day <- as.Date(sprintf(\"%04d-%s-%s\", y, ifelse(iso, p(3), p(5)), ifelse(iso, p(4), p(6))), format = \"%Y-%m-%d\")\n"
    "  sep <- p(8)\n"
    "  rest <- p(9)\n"
    "  zoned <- iso & grepl(z, rest)\n"
    "  at <- ifelse(zoned, sub(z, \"\\\\1\", rest), rest)\n"
    "  s <- clock(at)\n"
    "  zh <- zm <- off <- numeric(length(k))\n"
    "  zk <- zoned & sub(z, \"\\\\2\", rest) != \"Z\"\n"
    "  zh[zk] <- as.numeric(sub(z, \"\\\\4\", rest[zk]))\n"
    "  zm[zk] <- as.numeric(paste0(\"0\", sub(z, \"\\\\6\", rest[zk])))\n"
    "  off[zk] <- ifelse(sub(z, \"\\\\3\", rest[zk]) == \"-\", -1, 1) * (zh[zk] * 3600 + zm[zk] * 60)\n"
    "  ok <- !is.na(day) & y >= 1000 & y <= 2999 & zh <= 23 & zm <= 59 &\n"
    "    ifelse(sep == \"\", rest == \"\", !is.na(s) & (!(sep == \"T\" | zoned) | iso & !grepl(\"[AaPp]\", at)))\n"
    "  s[is.na(s)] <- \"0:0:0\"\n"
    "  sec <- vapply(strsplit(s, \":\", fixed = TRUE), function(q) sum(as.numeric(q) * c(3600, 60, 1)), 0)\n"
    "  t <- rep(NA_real_, length(x))\n"
    "  t[k] <- ifelse(ok, as.numeric(day) * 86400 + sec - off, NA)\n"
    "  .POSIXct(t, tz = \"GMT\")\n"
    "}\n";

// The kind of each cell of a workbook's column as readxl's "list" gives it
// ("numeric", "character", "logical", "POSIXct"; "" for a blank).
const char *const k_rSheetKind =
    "xlkind <- function(x) vapply(x, function(v) if (length(v) == 1 && !is.na(v)) class(v)[1] else \"\", \"\")\n";

// The line that defines xlday(x, s): the day or time each number cell x
// of a workbook's column of dates or times of day (or of its text column's
// dates) stands for, as the importer reads it, from its serial day number
// s (readxl's "numeric" reading of the cell, whatever its format).
// readxl makes a date only of a cell whose format is numbered in its own
// list of dates, or from 164 with date characters: the date of another
// format (59; a custom one numbered 100, as some writers number theirs) is
// "numeric" there, and a day here as well, unless the column's numbers are
// not all days (`numbers` FALSE: the importer held some missing, a number
// in the General format among dates, say, or wrote it as its number in a
// text column; readxl's dates are then taken for the days). Nor does
// readxl read a date as the importer does: it takes date1904="true" for
// the 1900 system, and serial 60 (the nonexistent 1900-02-29) for no
// day. So a serial counts from 1899-12-30, serials 1 to 59 a day later
// (the nonexistent day took one from them), or from 1904-01-01, by the
// workbook's date system; to the millisecond (C's round) in seconds since
// 2001-01-01 GMT; then floored to the unit its format shows (the finest
// of the column's): `every` seconds from then (a week from a Monday), or
// `months` months from a year's start. The steps are the importer's
// (DSSpreadsheetColumns::timeOfCell), so that each second is its own to
// the last bit. NA outside 0 to 9999-12-31, and for a text, TRUE or FALSE.
QString rSheetDay(DSTableSource::DateSystem system)
{
    // A record stored before records kept the date system: readxl's own
    // dates, its numbers missing.
    if (system == DSTableSource::DateSystem::Unknown)
        return QStringLiteral("xlday <- function(x, s, ...)\n"
                              "  .POSIXct(vapply(x, function(v) if (inherits(v, \"POSIXct\")) as.numeric(v) else NA_real_, 0), "
                              "tz = \"GMT\")\n");
    const char *const days = system == DSTableSource::DateSystem::From1904
                                 ? "  t <- s * 86400 - 3061152000\n"
                                 : "  t <- (s + (s >= 1 & s < 60)) * 86400 - 3061152000 - 126316800\n";
    return QStringLiteral("xlday <- function(x, s, numbers = TRUE, every = 0, months = 0) {\n"
                          "  kind <- vapply(x, function(v) class(v)[1], \"\")\n"
                          "  s[!((kind == \"POSIXct\" | numbers & kind == \"numeric\") & !is.na(s) & s >= 0 & s < 2958466)] <- NA\n"
                          "%1"
                          "  t <- sign(t) * floor(abs(t) * 1000 + 0.5) / 1000\n"
                          "  if (every > 0) t <- floor(t / every) * every\n"
                          "  if (months > 0) {\n"
                          "    d <- as.POSIXlt(.POSIXct(t + 978307200, tz = \"GMT\"))\n"
                          "    m <- (d$year + 1900) * 12 + d$mon\n"
                          "    m <- m - m %% months\n"
                          "    t <- as.numeric(ISOdate(m %/% 12, m %% 12 + 1, 1, 0, tz = \"GMT\")) - 978307200\n"
                          "  }\n"
                          "  .POSIXct(t + 978307200, tz = \"GMT\")\n"
                          "}\n")
        .arg(QLatin1String(days));
}

// The arguments of xlday() that floor a workbook's days or times to the
// time unit (ds_time_units) the importer floored them to; none for none.
QStringList rSheetUnitArguments(int timeUnit)
{
    if (timeUnit < 0 || timeUnit >= ds_time_unit_count)
        return {};
    const ds_time_unit_s &unit = ds_time_units[timeUnit];
    const qint64 seconds = unit.base == ds_time_unit_minute ? 60
                           : unit.base == ds_time_unit_hour ? 3600
                           : unit.base == ds_time_unit_day  ? 86400
                                                            : 1;
    if (unit.base == ds_time_unit_month || unit.base == ds_time_unit_year)
        return {QStringLiteral("months = %1").arg(unit.multiplier * (unit.base == ds_time_unit_year ? 12 : 1))};
    return {QStringLiteral("every = %1").arg(unit.multiplier * seconds)};
}

// The arguments of xlday() beyond a column and its serials that read the
// field's number cells as the importer read them (its undated numbers, its
// time unit: the finest of them where they differ, so that each cell that
// holds a whole one of its own reads as the importer's); none for the
// defaults.
QString rSheetDayArguments(const DSSourceColumn &read)
{
    QStringList arguments;
    if (read.forms & DSSourceColumn::UndatedNumbers)
        arguments << QStringLiteral("numbers = FALSE");
    return (arguments + rSheetUnitArguments(read.timeUnit)).join(QStringLiteral(", "));
}

// The strftime pattern of a date (clock: of a time of day) that a
// workbook's text column holds at a time unit, as the importer writes it
// (ds_iso_time_string, ds_iso_clock_string at the unit's length); empty for
// a quarter or a half-year, which no workbook's format shows.
QString rShownPattern(int timeUnit, bool clock)
{
    const int64_t seconds = ds_time_units[timeUnit].nominal_seconds;
    const QString time = seconds >= 3600 ? QStringLiteral("%H:00")
                         : seconds >= 60 ? QStringLiteral("%H:%M")
                                         : QStringLiteral("%H:%M:%S");
    if (clock)
        return time;
    if (seconds >= 31536000)
        return QStringLiteral("%Y");
    if (seconds >= 7776000)
        return QString();
    if (seconds >= 2419200)
        return QStringLiteral("%Y-%m");
    if (seconds >= 604800)
        return QStringLiteral("%G-W%V");
    if (seconds >= 86400)
        return QStringLiteral("%Y-%m-%d");
    return QStringLiteral("%Y-%m-%dT") + time;
}

// The arguments of xltext() that write a text field's number cells as the
// importer wrote them: which are dates or times of day (each of readxl's
// dates and, where the field wrote no number cell as its number, each of
// its numbers too), floored as the importer floored them, and the pattern
// they were written in where they were all dates or all times of day of
// one unit (else xlshown() guesses each one's unit, and whether it is a
// time of day where some were). A record stored before records kept the
// date system: readxl's own dates.
QString rSheetTextArguments(const DSSourceColumn &read, DSTableSource::DateSystem system)
{
    if (system == DSTableSource::DateSystem::Unknown)
        return QStringLiteral("dates = TRUE");
    const unsigned dates = read.forms & (DSSourceColumn::DatedNumbers | DSSourceColumn::ClockNumbers);
    if (!dates || read.timeUnit < 0 || read.timeUnit >= ds_time_unit_count)
        return QString();
    const bool both = dates == (DSSourceColumn::DatedNumbers | DSSourceColumn::ClockNumbers);
    const bool clocks = dates == DSSourceColumn::ClockNumbers;
    const QString pattern = rShownPattern(read.timeUnit, clocks);
    QStringList arguments{QStringLiteral("dates = TRUE")};
    if (!both && !(read.forms & DSSourceColumn::MixedUnits) && !pattern.isEmpty())
        arguments << QStringLiteral("shows = %1").arg(ds_command_string_literal(pattern, ds_syntax_r));
    else if (!both)
        arguments << QStringLiteral("clocks = %1").arg(clocks ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
    if (const QString day = rSheetDayArguments(read); !day.isEmpty())
        arguments << day;
    return arguments.join(QStringLiteral(", "));
}

// A workbook's cells as a text column holds them: a number with the
// shortest digits that read back as it, in the decimal notation from 1e-4
// up to 1e16 and with C's exponent outside (ds_number_digits_text);
// readxl's "text" would write another number of digits for it by the kind
// of file (every digit of an .xls cell's binary value,
// "0.29999999999999999"). TRUE or FALSE. A number cell that is a date
// (`dates`: xlday() given its serial and the arguments) as its day, its
// month or its minute, by the pattern `shows`, else by xlshown(): its day
// where it holds a whole one, else with its minute or second, and the
// time of day alone of a time of day (`clocks`; NA: one before serial 1,
// the first day the date system counts); a date outside the calendar as
// its number. A number cell's serial is its number, one of readxl's dates'
// is in s (read only for a column that holds one).
QString rSheetText(DSTableSource::DateSystem system)
{
    return QStringLiteral(
    "xlnumber <- function(x) {\n"
    "  p <- rep(17L, length(x))\n"
    "  for (d in 16:1) p[as.numeric(sprintf(\"%.*e\", d - 1L, x)) == x] <- d\n"
    "  e <- sprintf(\"%.*e\", p - 1L, x)\n"
    "  y <- ifelse(abs(x) >= 1e-4 & abs(x) < 1e16, sprintf(\"%.*f\", pmax(0L, p - 1L - as.integer(sub(\".*e\", \"\", e))), x), e)\n"
    "  replace(y, x == 0, \"0\")\n"
    "}\n"
    "xlshown <- function(t, clocks) {\n"
    "  u <- as.numeric(t)\n"
    "  day <- if (is.na(clocks)) u >= %1 else !clocks\n"
    "  f <- ifelse(day & u %% 86400 == 0, \"%Y-%m-%d\",\n"
    "    paste0(ifelse(day, \"%Y-%m-%dT\", \"\"), ifelse(u %% 60 == 0, \"%H:%M\", \"%H:%M:%S\")))\n"
    "  vapply(seq_along(u), function(i) format(t[i], f[i], tz = \"GMT\"), \"\")\n"
    "}\n"
    "xltext <- function(x, s, dates = FALSE, shows = \"\", clocks = NA, ...) {\n"
    "  kind <- xlkind(x)\n"
    "  n <- rep(NA_real_, length(x))\n"
    "  k <- kind == \"numeric\"; n[k] <- unlist(x[k])\n"
    "  k <- kind == \"POSIXct\"; if (any(k)) n[k] <- s[k]\n"
    "  t <- if (dates) xlday(x, n, ...) else rep(NA, length(x))\n"
    "  y <- rep(NA_character_, length(x))\n"
    "  k <- kind == \"character\"; y[k] <- as.character(unlist(x[k]))\n"
    "  k <- kind == \"logical\"; y[k] <- ifelse(unlist(x[k]), \"TRUE\", \"FALSE\")\n"
    "  k <- !is.na(n) & is.na(t); if (any(k)) y[k] <- xlnumber(n[k])\n"
    "  k <- !is.na(t); if (any(k)) y[k] <- if (nzchar(shows)) format(t[k], shows, tz = \"GMT\") else xlshown(t[k], clocks)\n"
    "  y\n"
    "}\n")
        // 1904-01-02 or 1900-01-01 GMT, in R's seconds since 1970.
        .arg(system == DSTableSource::DateSystem::From1904 ? QLatin1String("-2082758400") : QLatin1String("-2208988800"));
}

// A workbook's column of numbers whose date and time-of-day cells the
// importer held missing: readxl's dates NA, every other cell its number.
// Not a column of durations: readxl takes "h:mm:ss", "[h]:mm:ss" and the
// like for dates, so that its dates are not told from its durations.
const char *const k_rSheetValue = "xlvalue <- function(x, s) replace(s, xlkind(x) == \"POSIXct\", NA)\n";

// A workbook's column of dates as the importer reads it: its number cells'
// days and times (xlday, given the cells' serials s and its arguments),
// and a date typed in as text read as when() reads it (readxl's "date"
// makes every text missing). readxl reads a time of day or a duration as
// a date of the first day the date system counts, which the importer held
// missing: where it held such a cell (`times`), each of readxl's dates
// before serial 1 is NA (a date of that first day too, which no one
// types).
const char *const k_rSheetWhen =
    "xlwhen <- function(x, s, times = FALSE, ...) {\n"
    "  y <- xlday(x, s, ...)\n"
    "  kind <- xlkind(x)\n"
    "  if (times) y[which(kind == \"POSIXct\" & s < 1)] <- NA\n"
    "  k <- kind == \"character\"; if (any(k)) y[k] <- when(unlist(x[k]))\n"
    "  y\n"
    "}\n";

// A workbook's column of times of day as the texts' clock: its number
// cells' times of day (xlday), and a time typed in as text read as clock()
// reads it. readxl reads a date, a date-time and a duration alike, which
// the importer held missing where its format showed no time of day (a
// date alone, a duration of a day or more): where it held such a cell
// (`days`), each of readxl's dates of serial 1 or more is NA; where it
// also kept a date-time's time of day (`datetimes`), only those of a whole
// day, as a date typed in is (a date-time at midnight too).
const char *const k_rSheetClock =
    "xlclock <- function(x, s, days = FALSE, datetimes = FALSE, ...) {\n"
    "  y <- format(xlday(x, s, ...), \"%H:%M:%S\", tz = \"GMT\")\n"
    "  kind <- xlkind(x)\n"
    "  if (days) y[which(kind == \"POSIXct\" & s >= 1 & (!datetimes | s == floor(s)))] <- NA\n"
    "  k <- kind == \"character\"; if (any(k)) y[k] <- clock(unlist(x[k]))\n"
    "  y\n"
    "}\n";

// The arguments of xlwhen() or xlclock() that read the field's cells as
// the importer read them: those that hold missing the dates readxl made of
// cells the importer held missing for what their formats showed, as far as
// their serials tell them (a time without a day among dates; a day without
// its time among times of day, and whether a date-time was kept there),
// then xlday()'s; none for the defaults.
QString rSheetColumnArguments(const DSSourceColumn &read)
{
    QStringList arguments;
    if (read.kind == DSSourceColumn::Kind::Time && (read.forms & DSSourceColumn::ClockNumbers))
        arguments << QStringLiteral("times = TRUE");
    if (read.kind == DSSourceColumn::Kind::TimeOfDay && (read.forms & DSSourceColumn::DatedNumbers)) {
        arguments << QStringLiteral("days = TRUE");
        if (read.forms & DSSourceColumn::ClockNumbers)
            arguments << QStringLiteral("datetimes = TRUE");
    }
    if (const QString day = rSheetDayArguments(read); !day.isEmpty())
        arguments << day;
    return arguments.join(QStringLiteral(", "));
}

// The lines that note the rows of df, as readxl first read the sheet,
// whose cells are all NA: readxl reads a row that holds no cell so, of
// which the importer read no record; but its first reading also makes NA
// a text in a column it reads as numbers (a word among numbers, a date
// typed among dates), whose row the importer read a record of, so such
// rows are read again as texts, each cell as it stands. Neither reading
// tells an error cell from a blank one. `read`: the R expression of the
// reading as texts.
QString rSheetBlankRows(const QString &read)
{
    return QStringLiteral("blank <- which(rowSums(!is.na(df)) == 0)\n"
                          "if (length(blank)) blank <- blank[rowSums(!is.na(as.data.frame(%1)[blank, , drop = FALSE])) == 0]\n")
        .arg(read);
}

// df as the importer's records of the sheet, `records` of them (NA where
// the record does not say). readxl reads a row of blank cells as a row of
// NA whatever made it blank, where the importer read a record of some such
// rows and none of others: none of a row that holds no cell; one of a row
// of error cells and, in an Excel 97-2003 sheet, of any other cell (a
// formula of an empty text); in an Excel 2007 sheet (`ends`) one of a row
// of empty texts or of styled cells alone, but only before a later record
// (readxl reads formulas of an empty text dragged down past the data). R
// cannot tell these rows apart, so df leaves out the rows of the first
// choice that leaves the importer's count: every row of blank cells, those
// after the last row with a value (`ends` only), none, or those before
// it; with a warning where no choice does, or two leave out other rows.
const char *const k_rSheetRecords =
    "xlrecords <- function(df, blank, records, ends) {\n"
    "  n <- nrow(df)\n"
    "  end <- blank[blank > max(0, setdiff(seq_len(n), blank))]\n"
    "  inner <- setdiff(blank, end)\n"
    "  choices <- if (ends) list(blank, end, integer(0), inner) else list(inner, integer(0))\n"
    "  if (is.na(records)) records <- n - length(choices[[1]])\n"
    "  fits <- unique(Filter(function(drop) n - length(drop) == records, choices))\n"
    "  if (length(fits) != 1)\n"
    "    warning(sprintf(\"R read %d rows where the window read %d records: which of the %d rows of blank cells "
    "the window read as records R cannot tell\", n, records, length(blank)), call. = FALSE)\n"
    "  if (length(fits) && length(fits[[1]])) {\n"
    "    df <- df[-fits[[1]], , drop = FALSE]\n"
    "    rownames(df) <- NULL\n"
    "  }\n"
    "  df\n"
    "}\n";

// The lines that make df the importer's records (xlrecords), `records` of
// them (-1 where the record does not say), of an Excel 2007 sheet or not.
QString rSheetRecords(qint64 records, bool excel2007)
{
    return QLatin1String(k_rSheetRecords) +
           QStringLiteral("df <- xlrecords(df, blank, %1, %2)\n")
               .arg(records >= 0 ? QString::number(records) : QStringLiteral("NA"),
                    excel2007 ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
}

// The lines that read a workbook's columns cell by cell (f "xltext",
// "xlvalue", "xlwhen" or "xlclock"), each from the list of its cells in df
// and its serials in `serial`, grouped by the arguments f reads them by.
QString rSheetCells(const QList<QPair<QString, QString>> &columns, const QString &f)
{
    QStringList arguments;
    QHash<QString, QStringList> at;
    for (const auto &[position, argument] : columns) {
        if (!at.contains(argument))
            arguments << argument;
        at[argument] << position;
    }
    QString lines;
    for (const QString &argument : arguments) {
        const QString list = at[argument].join(QStringLiteral(", "));
        const QString more = argument.isEmpty() ? QString() : QStringLiteral(", MoreArgs = list(%1)").arg(argument);
        lines += QStringLiteral("df[c(%1)] <- Map(%2, df[c(%1)], serial[c(%1)]%3)\n").arg(list, f, more);
    }
    return lines;
}

// The functions that read texts of dates (when) and of times of day
// (clock) as the importer reads them; when() reads its times by clock().
QString rTimeReaders(bool dates, bool clocks)
{
    if (!dates && !clocks)
        return QString();
    return QLatin1String(k_rClock)
           + (dates ? QLatin1String(k_rWhenHead) + rTwoDigitYears() + QLatin1String(k_rWhenTail) : QString());
}

// "df[c(2, 5)] <- lapply(df[c(2, 5)], f)" for the 1-based columns of df.
QString rApply(const QStringList &columns, const QString &f)
{
    const QString list = columns.join(QStringLiteral(", "));
    return columns.isEmpty() ? QString() : QStringLiteral("df[c(%1)] <- lapply(df[c(%1)], %2)\n").arg(list, f);
}

// The control character that stands in for a carriage return of a quoted
// cell while R reads a delimited file: one that no text of the table holds,
// nor a tab or a line break. None where no text holds a carriage return; a
// null character where every one is held.
std::optional<QChar> carriageReturnStandIn(const DSCommandSource &source)
{
    const quint32 held = source.controlsInTexts();
    if (!(held & (quint32(1) << '\r')))
        return std::nullopt;
    for (char16_t c = 1; c < 32; ++c)
        if (c != u'\t' && c != u'\n' && c != u'\r' && !(held & (quint32(1) << c)))
            return QChar(c);
    return QChar();
}

// R's codes of Windows-1252's characters, byte by byte from 0: "c(0:127,
// 8364, NA, ..., 160:255)", NA for the bytes it leaves undefined.
QString rWindows1252Codes()
{
    QStringList codes;
    for (int byte = 0; byte < 256;) {
        const char16_t code = ds_windows1252_code_point(uchar(byte));
        int last = byte;
        while (code == byte && last < 255 && ds_windows1252_code_point(uchar(last + 1)) == last + 1)
            ++last;
        codes << (code == 0 && byte > 0 ? QStringLiteral("NA")
                  : last > byte         ? QStringLiteral("%1:%2").arg(byte).arg(last)
                                        : QString::number(code));
        byte = last + 1;
    }
    return QStringLiteral("c(%1)").arg(codes.join(QStringLiteral(", ")));
}

// The lines that read a file the importer read cell by cell
// (k_text_file_cell_by_cell), its cells read as their bytes: each cell as
// UTF-8 where it is, else as Windows-1252, as the importer reads its text
// cells; a text with a byte Windows-1252 leaves undefined, and a cell of
// values that is not UTF-8 (no number, date or time of the importer's
// is), missing. texts: the 1-based places of df's text columns.
QString rCellByCell(const QStringList &texts)
{
    return QStringLiteral("w1252 <- function(x, text) {\n"
                          "  k <- which(!validUTF8(x))\n"
                          "  code <- %1\n"
                          "  x[k] <- if (text) vapply(x[k], function(v) {\n"
                          "    u <- code[as.integer(charToRaw(v)) + 1L]\n"
                          "    if (anyNA(u)) NA_character_ else intToUtf8(u)\n"
                          "  }, \"\", USE.NAMES = FALSE) else NA\n"
                          "  x\n"
                          "}\n"
                          "df[] <- lapply(seq_along(df), function(j) w1252(df[[j]], j %in% c(%2)))\n")
        .arg(rWindows1252Codes(), texts.join(QStringLiteral(", ")));
}

// The lines that set `at` to the last byte of the file's bytes b before
// its header's line, past its first `lines` lines, each ended by a line
// feed, a carriage return alone or both; none for none.
QString rLinesBefore(qint64 lines)
{
    if (lines <= 0)
        return QString();
    return QStringLiteral("  at <- 0L\n"
                          "  for (i in seq_len(%1)) {\n"
                          "    at <- grepRaw(\"[\\r\\n]\", b, offset = at + 1L)\n"
                          "    if (b[at] == as.raw(13) && isTRUE(b[at + 1L] == as.raw(10))) at <- at + 1L\n"
                          "  }\n"
                          "  r <- r[r > at]\n"
                          "  quotes <- quotes[quotes > at]\n")
        .arg(lines);
}

// The R expression that reads a delimited file (the expression `file`)
// into df, given options beyond those it chose (", fileEncoding = ...").
using RReading = std::function<QString(const QString &file, const QString &options)>;

// The lines that read the delimited file into df by `reading`, then
// `framed` (the lines that make what it read the table's frame), as the
// importer read its encoding (empty: UTF-8): converted whole from another
// encoding, or cell by cell (rCellByCell). texts: the 1-based places of
// df's text columns. R reads a carriage return in a quoted cell as a line
// feed: where the table's texts hold one, the file's bytes are read whole,
// each carriage return after an odd number of quotes since the header's
// line (inside a quoted cell: a doubled quote counts two; a quote in a
// comment line before the header counts none) made a stand-in that no text
// holds, and made a carriage return again in the text columns: a few
// passes over the bytes, which are read from a file of the session's own
// as they are (a text connection would write each byte that is no UTF-8
// as its code, "<e9>", and read more slowly).
QString rReadCsv(const DSCommandSource &source, const QString &file, const RReading &reading, const QString &framed,
                 const QString &encoding, const QStringList &texts)
{
    const bool cellByCell = encoding == QLatin1String(k_text_file_cell_by_cell);
    const QString converted = cellByCell ? QString() : encoding;
    const std::optional<QChar> standIn = carriageReturnStandIn(source);
    QString text;
    if (!standIn || standIn->isNull()) {
        const QString options = converted.isEmpty()
                                    ? QString()
                                    : QStringLiteral(", fileEncoding = %1").arg(ds_command_string_literal(converted, ds_syntax_r));
        text = QStringLiteral("df <- %1\n").arg(reading(file, options));
    } else {
        text = QStringLiteral("df <- local({\n"
                              "  b <- readBin(%1, \"raw\", file.size(%1))\n"
                              "%2"
                              "  if (length(b) >= 3 && all(b[1:3] == as.raw(c(0xef, 0xbb, 0xbf)))) b <- b[-(1:3)]\n"
                              "  r <- grepRaw(as.raw(13), b, fixed = TRUE, all = TRUE)\n"
                              "  quotes <- grepRaw(as.raw(34), b, fixed = TRUE, all = TRUE)\n"
                              "%3"
                              "  b[r[findInterval(r, quotes) %% 2 == 1]] <- as.raw(%4)\n"
                              "  f <- tempfile(fileext = \".csv\")\n"
                              "  writeBin(b, f)\n"
                              "  df <- %5\n"
                              "  unlink(f)\n"
                              "  df\n"
                              "})\n")
                   .arg(file,
                        converted.isEmpty() ? QString()
                                            : QStringLiteral("  b <- iconv(list(b), %1, \"UTF-8\", toRaw = TRUE)[[1]]\n")
                                                  .arg(ds_command_string_literal(converted, ds_syntax_r)),
                        rLinesBefore(source.source().headerLine), QString::number(standIn->unicode()),
                        reading(QStringLiteral("f"), cellByCell ? QString() : QStringLiteral(", encoding = \"UTF-8\"")));
    }
    text += framed;
    if (cellByCell)
        text += rCellByCell(texts);
    if (standIn && !standIn->isNull())
        text += QStringLiteral("df[c(%1)] <- lapply(df[c(%1)], gsub, pattern = %2, replacement = \"\\r\", fixed = TRUE)\n")
                    .arg(texts.join(QStringLiteral(", ")), ds_command_string_literal(QString(*standIn), ds_syntax_r));
    return text;
}

// Every field read as text by its place, as the window laid the fields
// out, then each column of values read as the importer read its cells,
// under the texts' names. scan() reads the file from the header's line
// (the lines before it skipped, which read.csv would take for the header),
// the header's row then dropped: read.csv would read the header by R's own
// rules, taking a record's first field for the row's name where one of the
// first five records holds one field more than the header (and a header
// one name short of every record: the window's first column), and stop
// where a record past them holds more fields than those. Each record is
// filled with blanks to the fields the table holds, and read no further
// (flush): a field past them is one the window took no column of, for it
// holds no cell; so is a field of NULL, which scan() passes over, as it
// does a field no longer in the table. The fields are named V1, V2, ... by
// their places, then take the texts' names, which may be longer than R's
// names of variables (10,000 bytes).
QString rDelimited(const DSCommandSource &source, const QString &file)
{
    QStringList what, names, texts, dots, commas, durations, times, clocks;
    for (const DSCommandSource::Field *field : source.fieldsByPosition()) {
        const QString place = QStringLiteral("V%1").arg(what.size() + 1);
        if (!field || field->column < 0) {
            what << place + QStringLiteral(" = NULL");
            continue;
        }
        what << place + QStringLiteral(" = \"\"");
        names << ds_command_string_literal(ds_command_r_name_text(source.fieldName(*field, ds_syntax_r)), ds_syntax_r);
        const QString at = QString::number(names.size());
        switch (field->read.kind) {
        case DSSourceColumn::Kind::Number:
            (field->read.forms & DSSourceColumn::DecimalComma ? commas : dots) << at;
            break;
        case DSSourceColumn::Kind::Duration:
            durations << at;
            break;
        case DSSourceColumn::Kind::Time:
            times << at;
            break;
        case DSSourceColumn::Kind::TimeOfDay:
            clocks << at;
            break;
        case DSSourceColumn::Kind::Text:
            texts << at;
            break;
        }
    }
    if (what.isEmpty())
        what << QStringLiteral("V1 = NULL");
    const char delimiter = source.source().delimiter ? source.source().delimiter : ',';
    const QString sep = delimiter == '\t' ? QStringLiteral("\"\\t\"")
                                          : ds_command_string_literal(QString(QLatin1Char(delimiter)), ds_syntax_r);
    const RReading scan = [&](const QString &from, const QString &options) {
        return QStringLiteral("scan(%1, what = list(%2), sep = %3, quote = \"\\\"\", skip = %4, fill = TRUE, flush = TRUE, "
                              "multi.line = FALSE, strip.white = TRUE, na.strings = c(\"NA\", \"\"), quiet = TRUE%5)")
            .arg(from, what.join(QStringLiteral(", ")), sep, QString::number(source.source().headerLine), options);
    };
    const QString framed = QStringLiteral("df <- as.data.frame(lapply(Filter(Negate(is.null), df), \"[\", -1L), "
                                          "stringsAsFactors = FALSE)\n"
                                          "names(df) <- c(%1)\n")
                               .arg(names.join(QStringLiteral(", ")));
    QString text = rReadCsv(source, file, scan, framed, source.source().encoding, texts);
    if (!dots.isEmpty() || !commas.isEmpty())
        text += rNumber() + rApply(dots, QStringLiteral("number"))
                + rApply(commas, QStringLiteral("number, comma = TRUE"));
    if (!durations.isEmpty())
        text += QLatin1String(k_rDuration) + rApply(durations, QStringLiteral("duration"));
    text += rTimeReaders(!times.isEmpty(), !clocks.isEmpty()) + rApply(times, QStringLiteral("when"))
            + rApply(clocks, QStringLiteral("clock"));
    return text;
}

// The lines that read the serials of those of a workbook's text columns
// (the 1-based columns of df) that hold one of readxl's dates (readxl
// reads such a cell as an instant, which is not the importer's where it
// took the date system for another; it warns at each text it reads as a
// number, slowly: columns of texts and numbers alone are not read so).
// readSerials reads the columns `dated` as numbers.
QString rSheetTextSerials(const QList<QPair<QString, QString>> &texts, const QString &readSerials)
{
    QStringList at;
    for (const auto &[position, arguments] : texts)
        at << position;
    return QStringLiteral("dated <- c(%1)[vapply(df[c(%1)], function(x) any(xlkind(x) == \"POSIXct\"), TRUE)]\n"
                          "if (length(dated)) serial[dated] <- suppressWarnings(%2)\n")
        .arg(at.join(QStringLiteral(", ")), readSerials);
}

// The sheet's rows below its header, its columns from A on each read as the
// kind the importer read it (a number column's texts are missing, a text
// column keeps its numbers, booleans and dates as the importer wrote
// them, a date or time-of-day column reads its number cells and its texts
// as the importer does); durations in seconds and times of day as the
// texts' clock. A date or time-of-day column and a number column whose
// dates the importer held missing are read as numbers first (the serials
// xlday() reads), then cell by cell; a text column cell by cell, and the
// serials of its dates as numbers. Its rows are then the importer's
// records: readxl's rows of blank cells, of which the importer read none,
// left out (xlrecords). The header is not read: readxl would name a
// column by its header cell as it writes it (a date by its serial, a
// number by all its digits) and repair the names (a blank or repeated one
// numbered by its place, "x...3" so too), where the columns take the
// texts' names, each column by its place.
QString rWorkbook(const DSCommandSource &source, const QString &file)
{
    const DSTableSource::DateSystem system = source.source().dateSystem;
    const QList<const DSCommandSource::Field *> byPosition = source.fieldsByPosition();
    QStringList types, durations, names;
    QList<QPair<QString, QString>> texts, values, whens, clocks;
    QSet<qsizetype> cellByCell;
    bool days = false;
    for (qsizetype p = 0; p < byPosition.size(); ++p) {
        const DSCommandSource::Field *field = byPosition[p];
        if (!field || field->column < 0) {
            types << QStringLiteral("\"guess\"");
            continue;
        }
        const QString at = QString::number(p + 1);
        types << (field->read.kind == DSSourceColumn::Kind::Text ? QStringLiteral("\"list\"")
                                                                 : QStringLiteral("\"numeric\""));
        switch (field->read.kind) {
        case DSSourceColumn::Kind::Text:
            texts << qMakePair(at, rSheetTextArguments(field->read, system));
            days = days || !texts.last().second.isEmpty();
            cellByCell << p;
            break;
        case DSSourceColumn::Kind::Time:
            whens << qMakePair(at, rSheetColumnArguments(field->read));
            days = true;
            cellByCell << p;
            break;
        case DSSourceColumn::Kind::TimeOfDay:
            clocks << qMakePair(at, rSheetColumnArguments(field->read));
            days = true;
            cellByCell << p;
            break;
        case DSSourceColumn::Kind::Duration:
            durations << at;
            break;
        case DSSourceColumn::Kind::Number:
            if (field->read.forms & DSSourceColumn::DatedNumbers) {
                values << qMakePair(at, QString());
                cellByCell << p;
            }
            break;
        }
    }
    if (types.isEmpty())
        types << QStringLiteral("\"guess\"");
    for (qsizetype p = 0; p < types.size(); ++p)
        names << ds_command_string_literal(ds_command_r_name_text(source.nameAt(p, ds_syntax_r)), ds_syntax_r);
    // readxl warns at each cell of a number column that holds a text.
    // columnTypes: the R expression of the types of all columns; options:
    // readxl's further arguments (", trim_ws = FALSE").
    const auto read = [&](const QString &columnTypes, const QString &options = QString()) {
        return QStringLiteral("readxl::read_excel(%1, sheet = %2, range = readxl::cell_limits(c(%3, 1), c(NA, %4)), "
                              "col_names = FALSE, .name_repair = \"minimal\", col_types = %5%6)")
            .arg(file, ds_command_string_literal(source.source().part, ds_syntax_r),
                 QString::number(source.source().headerRow + 2), QString::number(types.size()), columnTypes, options);
    };
    const QString uncut = QStringLiteral(", trim_ws = FALSE");
    const auto listOf = [](const QStringList &columnTypes) {
        return QStringLiteral("c(%1)").arg(columnTypes.join(QStringLiteral(", ")));
    };
    QStringList lists, listed;
    for (qsizetype p = 0; p < types.size(); ++p) {
        if (cellByCell.contains(p))
            lists << QString::number(p + 1);
        listed << (cellByCell.contains(p) ? QStringLiteral("\"list\"") : QStringLiteral("\"skip\""));
    }
    QString text = QStringLiteral("df <- as.data.frame(suppressWarnings(%1))\n").arg(read(listOf(types)))
                   + rSheetBlankRows(read(QStringLiteral("\"text\""), uncut + QStringLiteral(", na = character()")));
    // readxl cuts the blanks around a text cell, where the importer keeps
    // them (a time typed with a blank after it is no time); it cuts them
    // rightly around a number typed as text and in the header, so the
    // columns read cell by cell are read again, uncut. It warns of each
    // date cell of serial 60 ("impossible 1900-02-29"), which xlday() reads.
    if (!lists.isEmpty()) {
        text += QStringLiteral("serial <- df\n");
        text += QStringLiteral("df[c(%1)] <- suppressWarnings(%2)\n")
                    .arg(lists.join(QStringLiteral(", ")), read(listOf(listed), uncut));
        text += QLatin1String(k_rSheetKind);
    }
    text += rTimeReaders(!whens.isEmpty(), !clocks.isEmpty());
    if (days)
        text += rSheetDay(system);
    if (!texts.isEmpty())
        text += rSheetTextSerials(texts, read(QStringLiteral("replace(rep(\"skip\", %1), dated, \"numeric\")")
                                                   .arg(types.size())))
                + rSheetText(system) + rSheetCells(texts, QStringLiteral("xltext"));
    if (!values.isEmpty())
        text += QLatin1String(k_rSheetValue) + rSheetCells(values, QStringLiteral("xlvalue"));
    if (!whens.isEmpty())
        text += QLatin1String(k_rSheetWhen) + rSheetCells(whens, QStringLiteral("xlwhen"));
    text += rApply(durations, QStringLiteral("function(x) x * 86400"));
    if (!clocks.isEmpty())
        text += QLatin1String(k_rSheetClock) + rSheetCells(clocks, QStringLiteral("xlclock"));
    text += QStringLiteral("names(df) <- c(%1)\n").arg(names.join(QStringLiteral(", ")));
    return text + rSheetRecords(source.source().rows, source.reader() == DSCommandSource::Reader::Workbook);
}

// A dBase number field's text as the importer reads it (ds_dbf_number.h),
// by the decimals its field declares: a byte past ASCII missing, blanks
// around it cut, a currency sign dropped, then the blanks it stood before;
// a comma the decimal mark where no more digits follow it than declared
// (points before it grouping thousands in threes), else a thousands mark
// where it can be one, else the decimal mark after all; any other text
// with a comma missing. What is left reads as cnumber() reads it.
const char *const k_rDbfNumber =
    "dbfnumber <- function(x, decimals) {\n"
    "  x[grepl(\"[^ -~\\t\\n\\v\\f\\r]\", x, useBytes = TRUE)] <- NA\n"
    "  x <- gsub(\"^[ \\t\\n\\v\\f\\r]+|[ \\t\\n\\v\\f\\r]+$\", \"\", x)\n"
    "  x <- gsub(\"^ +| +$\", \"\", gsub(\"$\", \"\", x, fixed = TRUE))\n"
    "  decimal <- grepl(\"^[+-]?([0-9]*|[0-9]{1,3}([.][0-9]{3})+),[0-9]*$\", x) & grepl(\"[0-9]\", x)\n"
    "  thousands <- grepl(\"^[+-]?[1-9][0-9]{0,2}(,[0-9]{3})+([.][0-9]*)?$\", x)\n"
    "  decimal <- decimal & (nchar(sub(\"^[^,]*,\", \"\", x)) <= decimals | !thousands)\n"
    "  cnumber(ifelse(decimal, sub(\",\", \".\", gsub(\".\", \"\", x, fixed = TRUE), fixed = TRUE),\n"
    "    ifelse(thousands, gsub(\",\", \"\", x, fixed = TRUE), ifelse(grepl(\",\", x, fixed = TRUE), NA, x))))\n"
    "}\n";

// A dBase number field's whole numbers as the importer keeps them when a
// double cannot hold one: every number as written, blanks cut, an infinity
// too ("inf", "-Infinity", "1e400", which dbfnumber makes NA; R's
// as.numeric reads them as strtod does once a currency sign, the blanks
// around and a final percent are off); what is no number missing.
const char *const k_rDbfDigits =
    "dbfdigits <- function(x, decimals) {\n"
    "  x <- gsub(\"^[ \\t\\n\\v\\f\\r]+|[ \\t\\n\\v\\f\\r]+$\", \"\", x, useBytes = TRUE)\n"
    "  y <- sub(\" *%$\", \"\", gsub(\"^ +| +$\", \"\", gsub(\"$\", \"\", x, fixed = TRUE)))\n"
    "  infinite <- is.infinite(suppressWarnings(as.numeric(y)))\n"
    "  replace(x, is.na(dbfnumber(x, decimals)) & !infinite, NA)\n"
    "}\n";

// foreign::read.dbf reads a number field by C's atof, which stops at a
// comma or a percent sign, passes over a dangling exponent and reads a word
// as 0: each number field whose numbers are written as text (N, F) is read
// as text (its type in a copy of the header made C), then as the importer
// reads it (dbfnumber), by the decimals the field declares. Which of the
// window's number fields those are (not a logical field, nor Visual
// FoxPro's binary numbers) the file's header says. So is a field of whole
// numbers past what a double holds, which the importer keeps as text,
// every digit (dbfdigits).
QString rDbf(const DSCommandSource &source, const QString &file)
{
    QStringList numbers, digits;
    for (const DSCommandSource::Field &field : source.fields()) {
        if (field.column < 0)
            continue;
        const QString at = QString::number(field.read.position + 1);
        if (field.read.kind == DSSourceColumn::Kind::Number)
            numbers << at;
        else if (field.read.kind == DSSourceColumn::Kind::Text && (field.read.forms & DSSourceColumn::Digits))
            digits << at;
    }
    const QString blanks =
        QStringLiteral("df[] <- lapply(df, function(x) if (is.character(x)) replace(x, x == \"\", NA) else x)\n");
    if (numbers.isEmpty() && digits.isEmpty())
        return QStringLiteral("df <- foreign::read.dbf(%1, as.is = TRUE)\n").arg(file) + blanks;
    QString read = QStringLiteral("  b <- readBin(%1, \"raw\", file.size(%1))\n").arg(file);
    QString convert;
    if (!numbers.isEmpty()) {
        read += QStringLiteral("  numbers <- c(%1)\n"
                               "  numbers <- numbers[b[32 * numbers + 12] %in% charToRaw(\"NF\")]\n")
                    .arg(numbers.join(QStringLiteral(", ")));
        convert += QStringLiteral(
            "  df[numbers] <- lapply(numbers, function(j) dbfnumber(df[[j]], as.integer(b[32 * j + 18])))\n");
    }
    if (!digits.isEmpty()) {
        read += QStringLiteral("  digits <- c(%1)\n").arg(digits.join(QStringLiteral(", ")));
        convert += QStringLiteral(
            "  df[digits] <- lapply(digits, function(j) dbfdigits(df[[j]], as.integer(b[32 * j + 18])))\n");
    }
    const QString fields = numbers.isEmpty() ? QStringLiteral("digits")
                           : digits.isEmpty() ? QStringLiteral("numbers")
                                              : QStringLiteral("c(numbers, digits)");
    return rCNumber() + QLatin1String(k_rDbfNumber) + (digits.isEmpty() ? QString() : QLatin1String(k_rDbfDigits)) +
           QStringLiteral("df <- local({\n") + read +
           QStringLiteral("  b[32 * %1 + 12] <- charToRaw(\"C\")\n"
                          "  f <- tempfile(fileext = \".dbf\")\n"
                          "  writeBin(b, f)\n"
                          "  df <- foreign::read.dbf(f, as.is = TRUE)\n")
               .arg(fields) +
           convert + QStringLiteral("  df\n})\n") + blanks;
}

// An R object as the importer makes its table: after what names its rows
// (row names, a time series' times, a zoo series' index), a data frame's
// columns (those the table holds, by their place among the frame's), a
// vector's values or a matrix's columns; the columns then take the
// window's names, whatever R would call them.
QString rObject(const DSCommandSource &source, const QString &object)
{
    QStringList before, names, kept;
    bool skips = false, zoo = false;
    qsizetype values = 0;
    for (const DSCommandSource::Field &field : source.fields()) {
        switch (field.read.role) {
        case DSSourceColumn::Role::RowNames:
            before << QStringLiteral("if (is.null(dim(x))) names(x) else rownames(x)");
            break;
        case DSSourceColumn::Role::SeriesTimes:
            before << QStringLiteral("as.numeric(time(x))");
            break;
        case DSSourceColumn::Role::SeriesIndex:
            before << QStringLiteral("zoo::index(x)");
            zoo = true;
            break;
        case DSSourceColumn::Role::Values:
            ++values;
            if (field.column < 0) {
                skips = true;
                continue;
            }
            kept << QString::number(values);
            break;
        }
        if (field.column >= 0)
            names << ds_command_string_literal(ds_command_r_name_text(source.fieldName(field, ds_syntax_r)), ds_syntax_r);
    }
    const QString x = zoo ? QStringLiteral("zoo::coredata(x)") : QStringLiteral("x");
    before << QStringLiteral("if (is.data.frame(%1) || !is.null(dim(%1))) as.data.frame(unclass(%1)) else c(%1)").arg(x);
    QString lines = QStringLiteral("df <- local({\n  x <- %1\n").arg(object);
    if (skips)
        lines += QStringLiteral("  x <- x[c(%1)]\n").arg(kept.join(QStringLiteral(", ")));
    return lines + QStringLiteral("  data.frame(%1, check.names = FALSE)\n})\nnames(df) <- c(%2)\n")
                       .arg(before.join(QStringLiteral(", ")), names.join(QStringLiteral(", ")));
}

// R keeps a date-time of a named zone at its instant and prints it on the
// zone's clock; the table holds it as that clock showed it, on the GMT
// clock (the R importer), and the texts read every time in GMT. The line
// moves such date-times by the offsets R's own zone rules give; none where
// the table holds no times.
QString rZoneClocks(const DSCommandSource &source)
{
    const QList<DSCommandSource::Column> &columns = source.columns();
    const bool times = std::any_of(columns.cbegin(), columns.cend(), [](const DSCommandSource::Column &c) {
        return c.field >= 0 && (c.kind == DSCommandSource::Kind::Date || c.kind == DSCommandSource::Kind::DateTime);
    });
    if (!times)
        return QString();
    return QStringLiteral("# date-times of a named zone as its clocks showed them, as the window holds them\n"
                          "df[] <- lapply(df, function(x) if (inherits(x, \"POSIXct\") && "
                          "isTRUE(nzchar(attr(x, \"tzone\")[1], keepNA = TRUE))) "
                          ".POSIXct(unclass(x) + as.POSIXlt(x)$gmtoff, tz = \"GMT\") else x)\n");
}

// The file of the window's columns (DSCommandSource::savedAs()), its text
// columns read as texts, named: read.csv would make a column of digits
// (ids, codes, "007") numbers, and ids past 2^53 one number each. A number
// column the table's file held is read as texts too, then each cell as the
// importer read a text there (cnumber: "12%" a hundredth of 12, "1.5e",
// every infinity and any other text missing): a file its source's own
// program wrote holds its cells as they stand there, where read.csv would
// read "1.5e" as 1.5 and make a column with one "n/a" texts.
QString rSaved(const DSCommandSource &source, const QString &file)
{
    // The columns read as texts by their names, or, where the header names
    // columns alike or not at all, by their places.
    QStringList named, placed, numbers, texts, renamed, to;
    QSet<QString> names;
    bool characters = false;
    for (const DSCommandSource::Field &field : source.fields()) {
        const QString at = QString::number(field.read.position + 1);
        if (field.read.kind == DSSourceColumn::Kind::Text)
            texts << at;
        if (field.fileCells)
            numbers << at;
        const bool character = field.read.kind == DSSourceColumn::Kind::Text || field.fileCells;
        placed << (character ? QStringLiteral("\"character\"") : QStringLiteral("NA"));
        if (character)
            named << ds_command_string_literal(field.read.name, ds_syntax_r) + QStringLiteral(" = \"character\"");
        characters = characters || character;
        names.insert(field.read.name);
        if (const QString name = ds_command_r_name_text(source.fieldName(field, ds_syntax_r)); field.read.name != name) {
            renamed << at;
            to << ds_command_string_literal(name, ds_syntax_r);
        }
    }
    const bool byName = renamed.isEmpty() && names.size() == source.fields().size();
    const QString colClasses = characters ? QStringLiteral(", colClasses = c(%1)")
                                                .arg((byName ? named : placed).join(QStringLiteral(", ")))
                                          : QString();
    const RReading readCsv = [&](const QString &from, const QString &options) {
        return QStringLiteral("read.csv(%1, check.names = FALSE%2, na.strings = c(\"NA\", \"\")%3)")
            .arg(from, colClasses, options);
    };
    QString text = rReadCsv(source, file, readCsv, QString(), QString(), texts);
    if (!numbers.isEmpty())
        text += QStringLiteral("# numbers as the window reads them; other texts and infinities (\"n/a\", \"Inf\") among "
                               "them, which the window holds as missing, NA\n")
                + rCNumber() + rApply(numbers, QStringLiteral("cnumber"));
    if (!renamed.isEmpty())
        text += QStringLiteral("names(df)[c(%1)] <- c(%2)\n").arg(renamed.join(QStringLiteral(", ")), to.join(QStringLiteral(", ")));
    return text;
}

} // namespace

// R reads every kind into the data frame df; blank texts are missing, as
// they are here (read.csv's na.strings; haven keeps them as "").
QString ds_r_read_lines(const DSCommandSource &source)
{
    const QString file = ds_command_string_literal(source.fileName(), ds_syntax_r);
    const QString part = ds_command_string_literal(source.source().part, ds_syntax_r);
    const QString blanks =
        QStringLiteral("df[] <- lapply(df, function(x) if (is.character(x)) replace(x, x == \"\", NA) else x)\n");
    // haven takes a text of a line break for the data themselves: such a
    // name goes as a connection.
    const QString havenFile = source.fileName().contains(u'\n') ? QStringLiteral("file(%1)").arg(file) : file;
    switch (source.reader()) {
    case DSCommandSource::Reader::Workbook:
    case DSCommandSource::Reader::OldWorkbook:
        return rWorkbook(source, file);
    case DSCommandSource::Reader::Sav:
        return QStringLiteral("df <- as.data.frame(haven::zap_labels(haven::read_sav(%1)))\n").arg(havenFile) + blanks;
    case DSCommandSource::Reader::Por:
        return QStringLiteral("df <- as.data.frame(haven::zap_labels(haven::read_por(%1)))\n").arg(havenFile) + blanks;
    case DSCommandSource::Reader::Dta:
        return QStringLiteral("df <- as.data.frame(haven::zap_labels(haven::read_dta(%1)))\n").arg(havenFile) + blanks;
    case DSCommandSource::Reader::SasData:
        return QStringLiteral("df <- as.data.frame(haven::zap_labels(haven::read_sas(%1)))\n").arg(havenFile) + blanks;
    case DSCommandSource::Reader::RData:
        return rObject(source, QStringLiteral("local({ load(%1); get(%2) })").arg(file, part)) + rZoneClocks(source);
    case DSCommandSource::Reader::Rds:
        return rObject(source, QStringLiteral("readRDS(%1)").arg(file)) + rZoneClocks(source);
    case DSCommandSource::Reader::Dbf:
        return rDbf(source, file);
    case DSCommandSource::Reader::Delimited:
    case DSCommandSource::Reader::None:
        break;
    }
    return source.isSaved() ? rSaved(source, file) : rDelimited(source, file);
}

bool ds_r_reads_texts_as_held(const DSCommandSource &source)
{
    const std::optional<QChar> standIn = carriageReturnStandIn(source);
    return !standIn || !standIn->isNull();
}
