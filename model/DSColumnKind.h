#pragma once

#include <cassert>

// The four kinds of values a column holds. Every column class is of one (its
// kind class is DSNumericColumn, DSTextColumn, DSTimeColumn or
// DSIndicatorColumn; a bare DSColumn is of none), and so is every category
// class (DSNumericColumnCategory, DSTextColumnCategory, DSTimeColumnCategory).
enum class DSColumnKind : unsigned char { None, Numeric, Text, Time, Indicator };

// The object (a column or a category) as its kind class T, or null when it is
// null or of another kind: the one checked cast from a column or a category
// to its kind. T must be complete where this is used and carry its kind as
// T::Kind; the object answers its kind by kind().
template <class T, class Base>
T *ds_kind_cast(Base *object)
{
    if (!object || object->kind() != T::Kind)
        return nullptr;
    assert(dynamic_cast<T *>(object));
    return static_cast<T *>(object);
}

template <class T, class Base>
const T *ds_kind_cast(const Base *object)
{
    return ds_kind_cast<T>(const_cast<Base *>(object));
}
