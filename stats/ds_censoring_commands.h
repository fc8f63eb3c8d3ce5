#pragma once
// Right censoring, and the times it compares with, written for the other
// packages' commands. Syntax codes are those of the estimation-command
// window: 1 R, 2 SAS, 3 SPSS, 4 Stata.

#include <QList>
#include <QString>

#include <functional>

class DSColumn;
class DSColumnCondition;

// A column's name as the package reads it, from the key by which a text's
// inputs know it (DSCommandTable::key); the name itself when none is given.
using DSCommandNamer = std::function<QString(const QString &)>;

// The expression, in the syntax's own language, that is true on exactly the
// rows the conditions censor, combined as the censoring combines them (all
// must hold, else any), each comparison written so that a missing value
// matches as in our censoring mask (never, except a number's "not equal").
// Conditions that change no bit of the mask drop out as they do there; when
// every condition drops out, all rows are censored (all) or none (any).
// Empty when no row is censored; the syntax's "true" ("TRUE" in R, "1"
// elsewhere) when every row is.
QString ds_censored_expression(const QList<DSColumnCondition *> &conditions, bool all, qint64 syntax,
                               const DSCommandNamer &name = {});

// The R event indicator of a survival column: "1" when no censoring
// applies (censoring off or no conditions), "0" when every row is censored,
// else the negation of ds_censored_expression of its conditions.
QString ds_censoring_r_event(DSColumn *column, const DSCommandNamer &name = {});

// The column's censoring in the syntax (as ds_censored_expression); empty
// when censoring is off, has no conditions or censors no row.
QString ds_column_censored_expression(DSColumn *column, qint64 syntax, const DSCommandNamer &name = {});

// A time (seconds since 2001-01-01 GMT) as a literal of the syntax: the day
// alone when dateOnly (a date in SAS and Stata, whose dates count days),
// else the date and time (a datetime in SAS and Stata, which count seconds
// and milliseconds); SPSS counts seconds either way, R compares
// POSIXct times in GMT.
QString ds_command_time_literal(double time, qint64 syntax, bool dateOnly);

