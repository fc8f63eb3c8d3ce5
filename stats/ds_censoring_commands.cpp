#include "stats/ds_censoring_commands.h"

#include "model/DSColumn.h"
#include "model/DSColumnConditionBit.h"
#include "model/DSColumnConditionInterval.h"
#include "model/DSColumnConditionString.h"
#include "model/DSColumnConditionValue.h"
#include "model/DSTimeColumn.h"
#include "model/ds_column_conditions.h"
#include "model/ds_time_units.h"
#include "platform/calendar/ds_gmt_calendar.h"
#include "stats/DSCommandTable.h"
#include "stats/ds_command_syntax.h"

#include <QLocale>

#include <cmath>

namespace {

constexpr qint64 kR = 1, kSAS = 2, kSPSS = 3, kStata = 4;

QString number(double x)
{
    return QString::number(x, 'g', QLocale::FloatingPointShortest);
}

// How a syntax writes the parts of a comparison: the symbols of operators 0
// to 5, the test that a value is present (%1 the column), the joints of
// all and any, its "true", and the upper-case form of a text (%1).
struct Spelling {
    const char *symbols[6];
    const char *present, *absent;
    const char *both, *either;
    const char *truth;
    const char *upper;
};

const Spelling &spelling(qint64 syntax)
{
    static const Spelling r = {{"<", "<=", ">", ">=", "==", "!="}, "!is.na(%1)", "is.na(%1)", " & ", " | ", "TRUE",
                               "toupper(%1)"};
    static const Spelling stata = {{"<", "<=", ">", ">=", "==", "!="}, "!missing(%1)", "missing(%1)", " & ", " | ",
                                   "1", "strupper(%1)"};
    static const Spelling spss = {{"<", "<=", ">", ">=", "=", "~="}, "~missing(%1)", "missing(%1)", " and ", " or ",
                                  "1", "upcase(%1)"};
    static const Spelling sas = {{"<", "<=", ">", ">=", "=", "ne"}, "not missing(%1)", "missing(%1)", " and ", " or ",
                                 "1", "upcase(%1)"};
    switch (syntax) {
    case kStata:
        return stata;
    case kSPSS:
        return spss;
    case kSAS:
        return sas;
    default:
        return r;
    }
}

QString form(const char *pattern, const QString &a)
{
    return QString::fromLatin1(pattern).arg(a);
}

// x op r for the order operators 0-5, a missing x matching only "not
// equal"; null for other operators.
QString ordered(const QString &x, qint64 op, const QString &r, const Spelling &s, const QString &column)
{
    if (op < 0 || op > 5)
        return QString();
    const QString test = QStringLiteral("%1 %2 %3").arg(x, QLatin1String(s.symbols[op]), r);
    if (op == ds_condition_not_equal)
        return QStringLiteral("(%1%2%3)").arg(form(s.absent, column), QLatin1String(s.either), test);
    return QStringLiteral("(%1%2%3)").arg(form(s.present, column), QLatin1String(s.both), test);
}

// A text condition: compared in upper case, as ours ignores the case of
// ASCII letters; a missing text matches nothing.
QString textCondition(const QString &x, qint64 op, const QString &text, qint64 syntax)
{
    const Spelling &s = spelling(syntax);
    const QString upper = form(s.upper, x), r = ds_command_string_literal(text.toUpper(), syntax);
    QString test;
    switch (op) {
    case ds_condition_equal:
    case ds_condition_not_equal:
        test = QStringLiteral("%1 %2 %3").arg(upper, QLatin1String(s.symbols[op]), r);
        break;
    case ds_condition_begins_with:
        test = syntax == kR       ? QStringLiteral("startsWith(%1, %2)").arg(upper, r)
               : syntax == kStata ? QStringLiteral("strpos(%1, %2) == 1").arg(upper, r)
                                  : QStringLiteral("index(%1, %2) = 1").arg(upper, r);
        break;
    case ds_condition_ends_with:
        // SPSS and SAS pad their texts with blanks.
        test = syntax == kR       ? QStringLiteral("endsWith(%1, %2)").arg(upper, r)
               : syntax == kStata ? QStringLiteral("substr(%1, -strlen(%2), .) == %2").arg(upper, r)
               : syntax == kSPSS
                   ? QStringLiteral("rindex(rtrim(%1), %2) = length(rtrim(%1)) - length(%2) + 1").arg(upper, r)
                   : QStringLiteral("substr(trim(%1), max(1, length(trim(%1)) - length(%2) + 1)) = %2").arg(upper, r);
        break;
    case ds_condition_contains:
        test = syntax == kR       ? QStringLiteral("grepl(%1, %2, fixed = TRUE)").arg(r, upper)
               : syntax == kStata ? QStringLiteral("strpos(%1, %2) > 0").arg(upper, r)
                                  : QStringLiteral("index(%1, %2) > 0").arg(upper, r);
        break;
    default:
        return QString();
    }
    // Stata and SAS read a missing text as an empty one, which no test of
    // a non-empty text matches, SPSS has no missing texts, R's NA needs
    // excluding.
    return QStringLiteral("(%1%2%3)").arg(form(s.present, x), QLatin1String(s.both), test);
}

// The condition in the syntax; null when it changes no bit.
QString conditionText(const DSColumnCondition *condition, qint64 syntax, const DSCommandNamer &name)
{
    const DSColumn *lhs = condition->lhs_column();
    if (!lhs)
        return QString();
    // By its key, which the namer tells from another column of its name.
    const QString x = name ? name(DSCommandTable::key(lhs)) : lhs->name();
    const qint64 op = condition->operatorType();
    const Spelling &s = spelling(syntax);
    if (auto *value = dynamic_cast<const DSColumnConditionValue *>(condition))
        return std::isnan(value->rhs_value()) ? QString() : ordered(x, op, number(value->rhs_value()), s, x);
    if (auto *interval = dynamic_cast<const DSColumnConditionInterval *>(condition)) {
        if (std::isnan(interval->rhs_date()))
            return QString();
        auto *times = dynamic_cast<DSTimeColumn *>(const_cast<DSColumn *>(lhs));
        const bool dateOnly = times && !times->isTimeOfDay() && times->minimumTimeUnit() >= ds_time_unit_day;
        // R compares times as POSIXct, whatever class the column has.
        const QString lhsTime = syntax == kR ? QStringLiteral("as.POSIXct(%1, tz = \"GMT\")").arg(x) : x;
        return ordered(lhsTime, op, ds_command_time_literal(interval->rhs_date(), syntax, dateOnly), s, x);
    }
    if (auto *bit = dynamic_cast<const DSColumnConditionBit *>(condition)) {
        const QString truth = syntax == kR ? (bit->rhs_bit() ? QStringLiteral("TRUE") : QStringLiteral("FALSE"))
                                           : (bit->rhs_bit() ? QStringLiteral("1") : QStringLiteral("0"));
        return ordered(x, ds_condition_equal, truth, s, x);
    }
    if (auto *string = dynamic_cast<const DSColumnConditionString *>(condition))
        return string->rhs_string().isNull() ? QString() : textCondition(x, op, string->rhs_string(), syntax);
    return QString();
}

} // namespace

QString ds_censored_expression(const QList<DSColumnCondition *> &conditions, bool all, qint64 syntax,
                               const DSCommandNamer &name)
{
    QStringList tests;
    for (const DSColumnCondition *condition : conditions)
        if (const QString test = conditionText(condition, syntax, name); !test.isNull())
            tests.append(test);
    const Spelling &s = spelling(syntax);
    // A condition that changes no bit keeps every row when all must hold and
    // adds none when any may.
    if (tests.isEmpty())
        return all ? QString::fromLatin1(s.truth) : QString();
    return tests.join(QLatin1String(all ? s.both : s.either));
}

QString ds_column_censored_expression(DSColumn *column, qint64 syntax, const DSCommandNamer &name)
{
    const QList<DSColumnCondition *> conditions = column->sortedCensoringConditions();
    if (!column->apply_right_censoring() || conditions.isEmpty())
        return QString();
    return ds_censored_expression(conditions, column->right_censoring_predicate_type() == 1, syntax, name);
}

QString ds_censoring_r_event(DSColumn *column, const DSCommandNamer &name)
{
    const QList<DSColumnCondition *> conditions = column->sortedCensoringConditions();
    if (!column->apply_right_censoring() || conditions.isEmpty())
        return QStringLiteral("1");
    const QString censored = ds_column_censored_expression(column, kR, name);
    if (censored.isEmpty())
        return QStringLiteral("1");
    if (censored == QLatin1String(spelling(kR).truth))
        return QStringLiteral("0");
    return QStringLiteral("!(%1)").arg(censored);
}

QString ds_command_time_literal(double time, qint64 syntax, bool dateOnly)
{
    static const char *const months[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                         "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    const ds_gmt_date_s d = ds_gmt_date(time);
    const QString year = QString::number(d.year);
    const auto two = [](int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };
    const QString clock = QStringLiteral("%1:%2:%3").arg(two(d.hour), two(d.minute), number(d.second).rightJustified(2, QLatin1Char('0')));
    const QString day = two(d.day) + QLatin1String(months[d.month - 1]) + year;
    switch (syntax) {
    case kSAS:
        return dateOnly ? QStringLiteral("'%1'd").arg(day) : QStringLiteral("'%1:%2'dt").arg(day, clock);
    case kSPSS: {
        const QString date = QStringLiteral("date.dmy(%1, %2, %3)").arg(d.day).arg(d.month).arg(year);
        return dateOnly || (d.hour == 0 && d.minute == 0 && d.second == 0)
                   ? date
                   : QStringLiteral("(%1 + time.hms(%2, %3, %4))").arg(date).arg(d.hour).arg(d.minute).arg(number(d.second));
    }
    case kStata:
        return dateOnly ? QStringLiteral("td(%1)").arg(day.toLower()) : QStringLiteral("tc(%1 %2)").arg(day.toLower(), clock);
    default: {
        const QString iso = QStringLiteral("%1-%2-%3").arg(year, two(d.month), two(d.day));
        return dateOnly ? QStringLiteral("as.POSIXct(\"%1\", tz = \"GMT\")").arg(iso)
                        : QStringLiteral("as.POSIXct(\"%1 %2\", tz = \"GMT\")").arg(iso, clock);
    }
    }
}
