/*
 * Reads and writes a time of day as a date constant that counts seconds after midnight, with
 * parse() and format() as the two directions that make() joins to the hour-and-minute picker.
 */
#include "ui/DSPredicateEditorTimeOfDayRowTemplate.h"

#include <QTime>

std::optional<DSPredicateValue> DSPredicateEditorTimeOfDayRowTemplate::parse(const QString &text)
{
    // A text with seconds fails the second pattern and one without them the first; "13:05" gives
    // 47100000 ms, stored as 47100.0.
    for (const QString &pattern : {QStringLiteral("H:mm:ss"), QStringLiteral("H:mm")})
        if (const QTime time = QTime::fromString(text.trimmed(), pattern); time.isValid())
            return DSPredicateValue::fromDate(time.msecsSinceStartOfDay() / 1000.0);
    return std::nullopt;
}

QString DSPredicateEditorTimeOfDayRowTemplate::format(const DSPredicateValue &value)
{
    // Covers a constant of another kind, which matches() still lets this template show.
    if (value.kind() != DSPredicateValue::Kind::Date)
        return DSPredicateEditorRowTemplate::displayText(value);
    return QTime::fromMSecsSinceStartOfDay(int(value.dateValue() * 1000) % 86400000).toString(QStringLiteral("H:mm:ss"));
}

DSPredicateEditorRowTemplate DSPredicateEditorTimeOfDayRowTemplate::make(const QString &key,
                                                                        QList<DSPredicateOperatorType> operators)
{
    DSPredicateEditorRowTemplate made = DSPredicateEditorRowTemplate::typedValue(
        key, std::move(operators), DSPredicateEditorRowTemplate::DateAttributeType, parse, format);
    made.timeOfDayPicker = true;
    return made;
}
