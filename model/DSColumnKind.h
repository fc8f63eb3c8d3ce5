#pragma once

#include "model/util/ds_checked_downcast.h"

// The four kinds of values a column holds. Every column class is of one (its
// kind class is DSNumericColumn, DSTextColumn, DSTimeColumn or
// DSIndicatorColumn; a bare DSColumn is of none), and so is every category
// class (DSNumericColumnCategory, DSTextColumnCategory, DSTimeColumnCategory).
enum class DSColumnKind : unsigned char { None, Numeric, Text, Time, Indicator };

// The definitions a sheet edits after the column is made, one sheet each: a
// recode, a local indicator, a join (one definition whatever the column's
// kind), a time composed of parts, a time difference. Every other column
// (stored, or derived with its definition fixed at its making) has none.
enum class DSColumnDefinition : unsigned char { None, Recode, Indicator, Joined, TimeComposition, TimeDifference };

// The object (a column or a category) as its kind class T, or null when it is
// null or of another kind: the one checked cast from a column or a category
// to its kind. T must be complete where this is used and carry its kind as
// T::Kind; the object answers its kind by kind().
template <class T, class Base>
T *ds_kind_cast(Base *object)
{
    return ds_checked_downcast<T>(object, object && object->kind() == T::Kind);
}

template <class T, class Base>
const T *ds_kind_cast(const Base *object)
{
    return ds_kind_cast<T>(const_cast<Base *>(object));
}

// The column as the class whose definition a sheet edits, or null when it
// is null or has another definition: the one checked cast from a column to
// its definition class. T must be complete where this is used and carry its
// definition as T::Definition; the column answers it by definition().
template <class T, class Base>
T *ds_definition_cast(Base *column)
{
    return ds_checked_downcast<T>(column, column && column->definition() == T::Definition);
}
