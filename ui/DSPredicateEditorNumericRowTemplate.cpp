#include "ui/DSPredicateEditorNumericRowTemplate.h"

std::optional<DSPredicateValue> DSPredicateEditorNumericRowTemplate::parse(const QString &text)
{
    // A code such as "n/a" in a numeric column stays a text and never
    // matches a number.
    double number = 0;
    if (ds_predicate_parse_number(QStringView(text).trimmed(), &number))
        return DSPredicateValue::fromNumber(number);
    return DSPredicateValue::fromString(text);
}

DSPredicateEditorRowTemplate DSPredicateEditorNumericRowTemplate::make(const QString &key,
                                                                      QList<DSPredicateOperatorType> operators)
{
    DSPredicateEditorRowTemplate made = DSPredicateEditorRowTemplate::typedValue(
        key, std::move(operators), DSPredicateEditorRowTemplate::StringAttributeType, parse);
    made.valueWidth = k_valueWidth;
    return made;
}
