#include "stats/ds_time_group_commands.h"

#include "model/DSTimeColumn.h"
#include "model/ds_time_units.h"
#include "platform/calendar/ds_gmt_calendar.h"
#include "stats/ds_censoring_commands.h"
#include "stats/ds_command_syntax.h"

#include <QStringList>

#include <cmath>

namespace {

// Whether the texts read the column as dates alone (Stata's and SAS's days),
// as DSCommandSource takes it.
bool readAsDates(DSTimeColumn *column)
{
    return !column->isTimeOfDay() && column->minimumTimeUnit() >= ds_time_unit_day;
}

QString two(int n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

// A limit of a time-of-day column in the syntax: R's "HH:MM:SS" text (read
// by ds_r_time_number), SPSS's and Stata's hms (seconds, and milliseconds on
// 01jan1960, as the texts read a time of day), SAS's time literal. Limits
// fall on whole minutes.
QString clockLiteral(double seconds, qint64 syntax)
{
    const int s = int(std::lround(seconds)), h = s / 3600, m = s / 60 % 60, rest = s % 60;
    switch (syntax) {
    case ds_syntax_spss:
        return QStringLiteral("time.hms(%1, %2, %3)").arg(h).arg(m).arg(rest);
    case ds_syntax_stata:
        return QStringLiteral("hms(%1, %2, %3)").arg(h).arg(m).arg(rest);
    case ds_syntax_sas:
        return QStringLiteral("'%1:%2:%3't").arg(two(h), two(m), two(rest));
    default:
        return QStringLiteral("\"%1:%2:%3\"").arg(two(h), two(m), two(rest));
    }
}

// A limit of a date or date-time column in R, in GMT.
QString rStamp(double time, bool dates)
{
    const ds_gmt_date_s d = ds_gmt_date(time);
    const QString day = QStringLiteral("%1-%2-%3").arg(d.year, 4, 10, QLatin1Char('0')).arg(two(d.month), two(d.day));
    return dates ? QStringLiteral("\"%1\"").arg(day)
                 : QStringLiteral("\"%1 %2:%3:%4\"").arg(day, two(d.hour), two(d.minute), two(int(d.second)));
}

// The limit in the syntax. A column of dates holds midnights, so a limit
// within a day (a partition finer than days) parts its values where the
// next midnight does: that midnight is written, a date in every package.
QString limitLiteral(double limit, bool timeOfDay, bool dates, qint64 syntax)
{
    if (timeOfDay)
        return clockLiteral(limit, syntax);
    if (dates && ds_gmt_day_start(limit) < limit)
        limit = ds_gmt_day_start(limit) + 86400;
    return syntax == ds_syntax_r ? rStamp(limit, dates) : ds_command_time_literal(limit, syntax, dates);
}

// The limits between the periods: all but the first and the last.
QList<double> between(const QList<double> &limits)
{
    return limits.size() > 2 ? limits.mid(1, limits.size() - 2) : QList<double>();
}

} // namespace

QString ds_r_time_number(const DSTimeColumn *column, const QString &x)
{
    return column->isTimeOfDay()
               ? QStringLiteral("as.numeric(as.difftime(as.character(%1), format = \"%H:%M:%OS\", units = \"secs\"))").arg(x)
               : QStringLiteral("as.numeric(as.POSIXct(%1, tz = \"GMT\"))").arg(x);
}

QList<double> ds_time_group_cutoffs(DSTimeColumn *column)
{
    return between(column->covariateLimits());
}

QString ds_time_group_lines(DSTimeColumn *column, const QString &x, const QString &variable, qint64 syntax)
{
    const QList<double> limits = column->covariateLimits();
    if (limits.isEmpty())
        return QString();
    const bool timeOfDay = column->isTimeOfDay(), dates = readAsDates(column);
    QStringList literals;
    for (double limit : between(limits))
        literals << limitLiteral(limit, timeOfDay, dates, syntax);
    if (syntax == ds_syntax_r) {
        // findInterval counts the limits at or below each value, NA for NA.
        const QString limits = literals.isEmpty()
                                   ? QStringLiteral("numeric(0)")
                                   : ds_r_time_number(column, QStringLiteral("c(%1)").arg(literals.join(QStringLiteral(", "))));
        return QStringLiteral("%1 <- findInterval(%2, %3)\n").arg(variable, ds_r_time_number(column, x), limits);
    }
    // The other packages count the limits passed the same way; a missing
    // value, which Stata orders past every number and SAS before, stays
    // missing.
    QStringList passed;
    for (const QString &literal : literals)
        passed << QStringLiteral("(%1 >= %2)").arg(x, literal);
    const QString number = passed.isEmpty() ? QStringLiteral("0") : passed.join(QStringLiteral(" + "));
    switch (syntax) {
    case ds_syntax_spss:
        return QStringLiteral("if (not missing(%1)) %2 = %3.\n").arg(x, variable, number);
    case ds_syntax_stata:
        return QStringLiteral("generate %1 = %2 if !missing(%3)\n").arg(variable, number, x);
    case ds_syntax_sas:
        return QStringLiteral("if not missing(%1) then %2 = %3;\n").arg(x, variable, number);
    default:
        return QString();
    }
}
