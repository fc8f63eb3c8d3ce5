/*
 * Builds the row templates of the predicate editor and tests whether one can show a stored
 * comparison. A typed template starts in typed(), which looks its kind up in a shared table of
 * factories; the built-in factories all end in typedValue(), which fills in the key, operators,
 * parser and formatter. registerTypedFactory() changes that table, so it affects just the
 * templates made afterwards. Pop-up templates bypass the table through popup().
 */
#include "ui/DSPredicateEditorRowTemplate.h"

#include "ui/DSPredicateEditorDurationRowTemplate.h"
#include "ui/DSPredicateEditorNumericRowTemplate.h"
#include "ui/DSPredicateEditorTimeOfDayRowTemplate.h"

#include <QDateTime>
#include <QHash>
#include <QTime>

namespace {

using Template = DSPredicateEditorRowTemplate;

std::optional<DSPredicateValue> parseText(const QString &text)
{
    return DSPredicateValue::fromString(text);
}

std::optional<DSPredicateValue> parseDate(const QString &text)
{
    QDateTime when = QDateTime::fromString(text.trimmed(), Qt::ISODate);
    if (!when.isValid())
        when = QDateTime(QDate::fromString(text.trimmed(), Qt::ISODate), QTime(0, 0), Qt::UTC);
    if (!when.isValid())
        return std::nullopt;
    // A text without an offset is read as local time; switching the spec keeps its clock reading,
    // so 09:30 becomes 09:30 UTC whatever the machine's zone. A text that states its own offset
    // keeps it.
    if (when.timeSpec() == Qt::LocalTime)
        when.setTimeSpec(Qt::UTC);
    return DSPredicateValue::fromVariant(when);
}

QHash<QString, Template::Factory> &factories()
{
    // Built on first use, so a registration made during another file's static initialisation still
    // finds the built-in kinds in place.
    static QHash<QString, Template::Factory> made{
        {QStringLiteral("string"),
         [](const QString &key, QList<DSPredicateOperatorType> ops) {
             return Template::typedValue(key, std::move(ops), Template::StringAttributeType, parseText);
         }},
        {QStringLiteral("numeric"), DSPredicateEditorNumericRowTemplate::make},
        {QStringLiteral("duration"), DSPredicateEditorDurationRowTemplate::make},
        {QStringLiteral("date"),
         [](const QString &key, QList<DSPredicateOperatorType> ops) {
             return Template::typedValue(key, std::move(ops), Template::DateAttributeType, parseDate);
         }},
        {QStringLiteral("time_of_day"), DSPredicateEditorTimeOfDayRowTemplate::make},
    };
    return made;
}

} // namespace

bool DSPredicateEditorRowTemplate::matches(const DSComparisonPredicate &comparison) const
{
    if (comparison.leftExpression().fieldName() != key || !operators.contains(comparison.predicateOperatorType()))
        return false;
    if (comparison.rightExpression().kind() != DSExpression::Kind::ConstantValue)
        return false;
    // A typed template takes any constant, whatever its kind: a text stored under a date key still
    // matches.
    return !isPopup() || popupValues.contains(comparison.rightExpression().constantValue());
}

std::shared_ptr<const DSComparisonPredicate> DSPredicateEditorRowTemplate::comparison(const QString &key,
                                                                                      DSPredicateOperatorType type,
                                                                                      const DSPredicateValue &value)
{
    return DSComparisonPredicate::make(DSExpression::forConstantValue(DSPredicateValue::fromString(key)), type,
                                       DSExpression::forConstantValue(value));
}

QString DSPredicateEditorRowTemplate::displayText(const DSPredicateValue &value)
{
    return value.toText();
}

DSPredicateEditorRowTemplate DSPredicateEditorRowTemplate::popup(const QString &key,
                                                                 QList<DSPredicateOperatorType> operators,
                                                                 QList<DSPredicateValue> values)
{
    // parse stays unset, as the constants are chosen and not typed; isPopup() looks at popupValues
    // alone, so an empty list makes the template count as typed.
    Template made;
    made.key = key;
    made.operators = std::move(operators);
    made.popupValues = std::move(values);
    made.format = displayText;
    return made;
}

DSPredicateEditorRowTemplate DSPredicateEditorRowTemplate::typed(const QString &kind, const QString &key,
                                                                 QList<DSPredicateOperatorType> operators)
{
    // The fallback is looked up at each call, so re-registering "string" also changes what unknown
    // kinds get.
    const Factory factory = factories().value(kind, factories().value(QStringLiteral("string")));
    return factory(key, std::move(operators));
}

void DSPredicateEditorRowTemplate::registerTypedFactory(const QString &kind, Factory factory)
{
    factories().insert(kind, std::move(factory));
}

DSPredicateEditorRowTemplate DSPredicateEditorRowTemplate::typedValue(
    const QString &key, QList<DSPredicateOperatorType> operators, AttributeType type,
    std::function<std::optional<DSPredicateValue>(const QString &)> parse,
    std::function<QString(const DSPredicateValue &)> format)
{
    // popupValues stays empty, which is what marks the template as typed.
    Template made;
    made.key = key;
    made.operators = std::move(operators);
    made.attributeType = type;
    made.parse = std::move(parse);
    made.format = std::move(format);
    return made;
}
