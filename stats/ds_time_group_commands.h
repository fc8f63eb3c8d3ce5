#pragma once
// How the command texts of other packages read a time column's values and
// name the groups the window puts its rows in when the column groups the
// rows of a test (DSTimeColumn::covariateLimits: the periods of its
// covariate partition's unit, such as twelve-hour periods or years), so
// that a text groups its rows as the window does, not by each distinct
// time. Syntax codes are those of the estimation-command window: 1 R,
// 2 SAS, 3 SPSS, 4 Stata.

#include <QList>
#include <QString>

class DSTimeColumn;

// R's number for the time column's value `x` (an R expression of its
// column, or of a vector of literals as ds_time_group_lines writes them):
// the seconds since midnight of a time of day (from the "HH:MM:SS" text,
// its fraction of a second too, or the hms that R's readers make), else the seconds of a date or date-time
// since 1970 in GMT.
QString ds_r_time_number(const DSTimeColumn *column, const QString &x);

// The limits between the column's groups in the window's order, L1 to
// L(m-1) of its m periods: a group is numbered by the limits its value is
// at or past (0 to their count), as the window bins it. Empty with one
// period or none.
QList<double> ds_time_group_cutoffs(DSTimeColumn *column);

// The lines that make `variable` the number of the group holding the value
// of `x` (the column's name in the syntax), missing where the value is, in
// the syntax: in R an assignment among df's columns, in SPSS a
// transformation, in Stata a generate, in SAS the statements of a data
// step (the caller writes the step). Empty when the column has no values.
QString ds_time_group_lines(DSTimeColumn *column, const QString &x, const QString &variable, qint64 syntax);
