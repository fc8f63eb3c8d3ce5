// The filter a query carries, as the tests build it: a column's name
// compared with a constant.
#pragma once

#include "platform/predicate/DSComparisonPredicate.h"

#include <QString>

inline DSPredicatePtr columnCmp(const QString &column, DSPredicateOperatorType op,
                                                const DSPredicateValue &value)
{
    return DSComparisonPredicate::make(DSExpression::forConstantValue(DSPredicateValue::fromString(column)), op,
                                       DSExpression::forConstantValue(value));
}
