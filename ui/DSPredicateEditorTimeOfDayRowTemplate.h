#pragma once

#include "ui/DSPredicateEditorRowTemplate.h"

// The row template of times of day: picked as hour and minute and stored as
// seconds after midnight of the reference date.
class DSPredicateEditorTimeOfDayRowTemplate
{
public:
    static DSPredicateEditorRowTemplate make(const QString &key, QList<DSPredicateOperatorType> operators);
    // "13:05" or "13:05:30" as a time of day; none for another text.
    static std::optional<DSPredicateValue> parse(const QString &text);
    // "13:05:00"; a constant that is no time as its text.
    static QString format(const DSPredicateValue &value);
};
