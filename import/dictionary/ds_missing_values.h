#pragma once

#include <QList>
#include <QMap>
#include <QString>

#include "platform/predicate/DSPredicate.h"

#include <cstdint>
#include <set>

class DSColumn;

// One value or range that a command file declares missing for a variable.
struct ds_missing_value_s {
    bool is_text = false;
    double low = 0;  // numbers: the range low ... high, both included
    double high = 0;
    QString text;    // texts: the value, trailing blanks cut
};

// The declarations by variable name, in the order written.
using ds_missing_values = QMap<QString, QList<ds_missing_value_s>>;

// on_missing_value handler of sps_parse_missing_values; `context` is a
// ds_missing_values. Type 0 forgets the variable's earlier declarations.
// Returns 0.
int missing_values_add(const char *name, int32_t type, const void *low, const void *high, void *context);

// Whether a number or a text (trailing blanks cut) is declared missing by
// the list. A NaN is never a declared value: it is missing anyway.
bool ds_is_declared_missing(const QList<ds_missing_value_s> &declared, double x);
bool ds_is_declared_missing(const QList<ds_missing_value_s> &declared, const char *text);

// The predicate that marks the declared values missing in a column that
// keeps them: one "value ==" comparison for each value or text, one "<="
// or ">=" for a range open at one end, and for a range closed at both,
// which one comparison of a stored predicate cannot state, one "==" for
// each of its values the column holds (`held`). None for no declarations.
DSPredicatePtr ds_missing_values_predicate(const QList<ds_missing_value_s> &declared, const std::set<double> &held);

// Gives the column the predicate of what was declared missing and applies
// it, so that the values stay as the file holds them and count as missing
// (as the package that wrote them counts them), and the user can see and
// lift the declaration.
void ds_keep_declared_missing(DSColumn *column, const QList<ds_missing_value_s> &declared, const std::set<double> &held);
