/*
 * Turns cut values, time spans and digit options into display text. A period is tried against
 * whole lengths from years down to minutes, and the first listed length decides the wording; hours
 * and minutes go on to the clock label. Spans are half-open, so their printed end is taken one
 * second before the real end. The number and time helpers accept a missing formatter, while the
 * span labels call theirs directly and need one.
 */
#include "model/util/ds_labels.h"

#include "model/DSDateFormatter.h"
#include "model/util/ds_decimal.h"
#include "platform/calendar/ds_gmt_calendar.h"
#include "platform/format/DSPlatformNumberFormatter.h"

#include <cmath>
#include <initializer_list>

namespace {

// The lengths must ascend, as the search stops at the first larger one: 3 in {1, 2, 4, 12} ends at
// 4.
bool isOneOf(int64_t n, std::initializer_list<int64_t> lengths)
{
    for (int64_t length : lengths) {
        if (length == n)
            return true;
        if (length > n)
            return false;
    }
    return false;
}

QString joined(const QString &a, const QString &b)
{
    return a + QStringLiteral(" - ") + b;
}

} // namespace

QString ds_format_number(const DSPlatformNumberFormatter *formatter, double value)
{
    return formatter ? formatter->stringFromNumber(value) : QString();
}

QString ds_format_time(const DSPlatformDateFormatter *formatter, double time)
{
    return formatter ? formatter->stringFromTime(time) : QString();
}

QString ds_bin_label(int32_t i, std::span<const double> cuts, const QString &name,
                     const DSPlatformNumberFormatter *formatter, double lo, double hi, double width)
{
    const auto f = [formatter](double x) {
        return formatter ? formatter->stringFromNumber(x) : QString::number(x);
    };
    const auto below = [&](double a, double b) -> QString { return f(a) + u" \u2264 " + name + u" < " + f(b); };
    const auto within = [&](double a, double b) -> QString { return f(a) + u" \u2264 " + name + u" \u2264 " + f(b); };
    const auto equal = [&](double a) -> QString { return name + u" = " + f(a); };
    const auto k = int64_t(cuts.size());
    // Without cuts there is a single bin, whatever i is.
    if (k == 0)
        return lo == hi ? equal(lo) : within(lo, hi);
    if (i < 0 || i > k)
        return QString();
    // A lone cut ignores the width and takes its ends from lo and hi.
    const bool useWidth = k >= 2 && !std::isnan(width);
    if (i == 0) {
        // Cuts 10 and 20 with width 10 start the first bin at 0 and end the last at 30, whatever
        // lo and hi are.
        if (useWidth)
            return below(ds_grid_value(cuts[0] - width, width), cuts[0]);
        // Nothing lies between lo and the first cut when they are equal, so the label is left open
        // below, as for an infinite lo.
        if (lo == cuts[0] || std::isinf(lo))
            return name + u" < " + f(cuts[0]);
        return below(lo, cuts[0]);
    }
    if (i < k)
        return below(cuts[i - 1], cuts[i]);
    const double last = cuts[k - 1];
    if (useWidth)
        return within(last, ds_grid_value(last + width, width));
    // The last bin includes its upper end, so a maximum on the last cut leaves just that value.
    if (last == hi)
        return equal(last);
    if (!std::isinf(hi))
        return within(last, hi);
    return f(last) + u" \u2264 " + name;
}

QString ds_time_span_label(DSDateFormatter *formatter, bool timeOfDay, double start, double end)
{
    const auto F = [formatter](double t, const char *tmpl) {
        return formatter->formattedStringForTimeTemplate(t, QString::fromLatin1(tmpl));
    };
    // The last second inside the span: one ending as 1995 begins prints 1994 as its last year.
    const double last = end - 1;
    if (!timeOfDay) {
        // Longer units go first, so that a whole year is labelled as a year before its months or
        // days are looked at.
        const int64_t years = ds_gmt_units_between(start, end, DS_GMT_YEARS);
        if (isOneOf(years, {1, 2, 5, 10, 25, 50, 100, 250, 500})) {
            const QString s = F(start, "y");
            if (years == 1)
                return s;
            // Ten years from 1990 read "1990s"; the start year is printed as it is, not rounded to
            // a decade.
            if (years == 10 || years == 100)
                return s + u's';
            return joined(s, F(last, "y"));
        }
        const int64_t months = ds_gmt_units_between(start, end, DS_GMT_MONTHS);
        if (isOneOf(months, {1, 3, 6}))
            return months == 1 ? F(start, "MMMMy") : joined(F(start, "LLL"), F(last, "MMMy"));
        const int64_t days = ds_gmt_units_between(start, end, DS_GMT_DAYS);
        if (isOneOf(days, {1, 7})) {
            if (days == 1)
                return F(start, "dMMMy");
            // The first day carries its year only when the week runs into another year, as from
            // Dec 29 to Jan 4.
            const bool sameYear = ds_gmt_date(start).year == ds_gmt_date(last).year;
            return joined(F(start, sameYear ? "dMMM" : "dMMMy"), F(last, "dMMMy"));
        }
    }
    const int64_t hours = ds_gmt_units_between(start, end, DS_GMT_HOURS);
    if (isOneOf(hours, {1, 2, 4, 12}))
        return ds_clock_span_label(!timeOfDay, formatter, hours * 60, start, end);
    const int64_t minutes = ds_gmt_units_between(start, end, DS_GMT_MINUTES);
    if (isOneOf(minutes, {1, 5, 15, 30}))
        return ds_clock_span_label(!timeOfDay, formatter, minutes, start, end);
    return QString();
}

QString ds_clock_span_label(bool withDate, DSDateFormatter *formatter, int64_t minutes, double start, double end)
{
    const auto F = [formatter](double t, const char *tmpl) {
        return formatter->formattedStringForTimeTemplate(t, QString::fromLatin1(tmpl));
    };
    // Start and last second share this minute, so one clock time is enough.
    if (minutes == 1)
        return F(start, withDate ? "yMMMdjmm" : "jmm");
    const double last = end - 1;
    const double since = start - ds_gmt_day_start(start);
    // Measured from the midnight of the last second's day, so that an end at midnight counts as
    // 86400 and not 0, and 12:00 to 24:00 stays in the second half.
    const double until = end - ds_gmt_day_start(last);
    constexpr double kHalfDay = 43200;
    // 8:00 to 12:00 gives 28800 and 43200, one half; 10:00 to 14:00 gives 36000 and 50400, which
    // cross noon, so both ends keep their marker.
    const bool oneHalf = (since < kHalfDay && until <= kHalfDay) || (since >= kHalfDay && until >= kHalfDay);
    const char *startTemplate = oneHalf ? "Jmm" : "jmm";
    if (!withDate)
        return joined(F(start, startTemplate), F(last, "jmm"));
    // Compared by the last second, so a span ending exactly at midnight still has one date.
    if (ds_gmt_day_start(start) == ds_gmt_day_start(last))
        return F(start, "dMMMy") + u' ' + joined(F(start, startTemplate), F(last, "jmm"));
    return F(start, "dMMMy") + u' ' + joined(F(start, "jmm"), F(last, "dMMMy")) + u' ' + F(last, "jmm");
}

QString ds_number_pattern(const QVariantMap &options)
{
    // Missing entries read as 0 or false, which leaves the bare whole-number pattern. Minimum 2
    // and maximum 4 give "#,##0.00##" when applied and "#,##0.####" when not. A minimum above the
    // maximum wins, as the second loop then adds nothing.
    const int minimum = options.value(QStringLiteral("minimum_decimal_digits")).toInt();
    const int maximum = options.value(QStringLiteral("maximum_decimal_digits")).toInt();
    const bool apply = options.value(QStringLiteral("apply_minimum_decimal_digits")).toBool();
    QString fraction;
    for (int i = 0; i < minimum; ++i)
        fraction += apply ? u'0' : u'#';
    for (int i = minimum; i < maximum; ++i)
        fraction += u'#';
    const QString whole = QStringLiteral("#,##0");
    return fraction.isEmpty() ? whole : whole + u'.' + fraction;
}

QString ds_escape_quotes_backslash(const QString &text)
{
    QString escaped = text;
    return escaped.replace(QLatin1Char('"'), QLatin1String("\\\""));
}

QString ds_escape_quotes_doubled(const QString &text)
{
    // Returns an empty string that is not null, so the result never tests as null.
    if (text.isNull())
        return QStringLiteral("");
    QString escaped = text;
    return escaped.replace(QLatin1Char('"'), QLatin1String("\"\""));
}
