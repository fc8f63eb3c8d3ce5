/*
 * Extends the numeric template so that a number typed in a chosen unit is stored in seconds, with
 * toShownUnit() and fromShownUnit() as inverse steps that both name a unit by its position in
 * units().
 */
#include "ui/DSPredicateEditorDurationRowTemplate.h"

#include "ui/DSPredicateEditorNumericRowTemplate.h"

#include <cmath>

const QList<DSPredicateEditorRowTemplate::Unit> &DSPredicateEditorDurationRowTemplate::units()
{
    // Largest unit first, because toShownUnit() takes the first one that divides the number;
    // seconds must stay last, as the fallback position is the list's end.
    static const QList<DSPredicateEditorRowTemplate::Unit> list{
        {QStringLiteral("weeks"), 4096, 604800}, {QStringLiteral("days"), 16, 86400},
        {QStringLiteral("hours"), 32, 3600},     {QStringLiteral("minutes"), 64, 60},
        {QStringLiteral("seconds"), 128, 1},
    };
    return list;
}

std::pair<DSPredicateValue, int> DSPredicateEditorDurationRowTemplate::toShownUnit(const DSPredicateValue &stored)
{
    const int seconds = int(units().size()) - 1;
    if (stored.kind() != DSPredicateValue::Kind::Number)
        return {stored, seconds};
    const double c = stored.numberValue();
    // Negated so that NaN is caught too; zero, negative, fractional and infinite numbers also stay
    // in seconds.
    if (!(c > 0) || c != std::floor(c) || !std::isfinite(c))
        return {stored, seconds};
    // 5400 leaves a remainder for weeks, days and hours, then gives 90 at position 3, minutes.
    for (int i = 0; i < seconds; ++i)
        if (std::fmod(c, units()[i].seconds) == 0)
            return {DSPredicateValue::fromNumber(c / units()[i].seconds), i};
    return {stored, seconds};
}

DSPredicateValue DSPredicateEditorDurationRowTemplate::fromShownUnit(const DSPredicateValue &shown, int unit)
{
    if (shown.kind() != DSPredicateValue::Kind::Number || unit < 0 || unit >= units().size())
        return shown;
    return DSPredicateValue::fromNumber(shown.numberValue() * units()[unit].seconds);
}

DSPredicateEditorRowTemplate DSPredicateEditorDurationRowTemplate::make(const QString &key,
                                                                       QList<DSPredicateOperatorType> operators)
{
    DSPredicateEditorRowTemplate made = DSPredicateEditorNumericRowTemplate::make(key, std::move(operators));
    made.units = units();
    made.toShownUnit = toShownUnit;
    made.fromShownUnit = fromShownUnit;
    return made;
}
