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
    DSPredicateEditorRowTemplate made;
    made.key = key;
    made.operators = std::move(operators);
    made.attributeType = DSPredicateEditorRowTemplate::StringAttributeType;
    made.parse = parse;
    made.format = DSPredicateEditorRowTemplate::displayText;
    made.valueWidth = k_valueWidth;
    return made;
}
