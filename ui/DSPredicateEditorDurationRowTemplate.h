#pragma once

#include "ui/DSPredicateEditorRowTemplate.h"

#include <utility>

// The row template of durations: a number typed in weeks, days, hours,
// minutes or seconds (a pop-up after the field, tagged with the duration
// unit codes of the number formatter) and stored in seconds. A stored whole
// positive number of seconds shows in the largest unit that divides it; any
// other constant in seconds.
class DSPredicateEditorDurationRowTemplate
{
public:
    static DSPredicateEditorRowTemplate make(const QString &key, QList<DSPredicateOperatorType> operators);

    // The pop-up's units: weeks (4096), days (16), hours (32), minutes (64),
    // seconds (128).
    static const QList<DSPredicateEditorRowTemplate::Unit> &units();
    // The stored constant as the number shown and the unit's position; a
    // constant that is no number shows unchanged in seconds.
    static std::pair<DSPredicateValue, int> toShownUnit(const DSPredicateValue &stored);
    // The shown number in seconds; a text passes unchanged.
    static DSPredicateValue fromShownUnit(const DSPredicateValue &shown, int unit);
};
