/*
 * Evaluates a set of stored conditions on columns of a table into one bit per row, and converts
 * those conditions to and from a predicate. setPredicate replaces the stored conditions with new
 * ones made from comparisons, and predicate() rebuilds comparisons from them, naming columns by
 * their long names. getBytes lets each condition edit the value bits in turn, then merges the
 * missing masks of the columns they test. The definition observer runs from awakening until fault
 * or destruction, watching the conditions and predicate_type.
 */
#include "derived/DSIndicatorLocalColumn.h"

#include "model/DSColumnCondition.h"
#include "model/DSTable.h"
#include "platform/predicate/DSComparisonPredicate.h"
#include "platform/predicate/DSCompoundPredicate.h"
#include "platform/store/DSManagedObjectContext.h"

#include <algorithm>
#include <cstring>

namespace {

// The comparison of a column's long name with a value.
DSPredicatePtr comparisonOf(const DSColumn *column, qint64 code, const DSExpression &value)
{
    // EqualTo is the starting value, so it stands if the conversion does not set type.
    DSPredicateOperatorType type = DSPredicateOperatorType::EqualTo;
    DSComparisonPredicate::operatorTypeFromCode(code, &type);
    return DSComparisonPredicate::make(DSExpression::forConstantValue(DSPredicateValue::fromString(column->longName())),
                                       type, value);
}

} // namespace

DSIndicatorLocalColumn::~DSIndicatorLocalColumn()
{
    m_definition.stop();
}

QList<DSColumnCondition *> DSIndicatorLocalColumn::sortedConditions() const
{
    QList<DSColumnCondition *> conditions;
    for (DSManagedObject *object : objectsForKey(QStringLiteral("conditions")))
        if (auto *condition = dynamic_cast<DSColumnCondition *>(object))
            conditions << condition;
    // The order comes from each condition's stored index; the stable sort keeps conditions with
    // equal indexes in the order the relationship gave them.
    std::stable_sort(conditions.begin(), conditions.end(),
                     [](const DSColumnCondition *a, const DSColumnCondition *b) { return a->index() < b->index(); });
    return conditions;
}

DSPredicatePtr DSIndicatorLocalColumn::predicate() const
{
    std::vector<DSPredicatePtr> comparisons;
    const QList<DSColumnCondition *> conditions = sortedConditions();
    for (const DSColumnCondition *condition : conditions) {
        const DSColumn *column = condition->lhs_column();
        const std::optional<DSExpression> value = condition->expressionForValue();
        // A condition that has lost its column or has no value expression is left out of the
        // predicate, though it still counts as a condition below.
        if (column && value)
            comparisons.push_back(comparisonOf(column, condition->operatorType(), *value));
    }
    // The default column supplies a starting "equals its default value" comparison only while no
    // condition is stored. Conditions that merely failed to yield a comparison do not bring it in.
    if (conditions.isEmpty() && m_defaultColumn)
        if (const std::optional<DSExpression> value = m_defaultColumn->defaultValueExpression())
            comparisons.push_back(comparisonOf(m_defaultColumn, qint64(DSPredicateOperatorType::EqualTo), *value));
    return predicate_type() == 2 ? DSCompoundPredicate::orPredicate(std::move(comparisons))
                                 : DSCompoundPredicate::andPredicate(std::move(comparisons));
}

// Replaces the whole definition. A null predicate leaves no conditions and keeps the present
// predicate_type.
void DSIndicatorLocalColumn::setPredicate(const DSPredicatePtr &predicate)
{
    DSManagedObjectContext *context = managedObjectContext();
    // The loop walks its own sorted list, so removing objects from the relationship does not
    // disturb the iteration.
    for (DSColumnCondition *condition : sortedConditions()) {
        removeObject(condition, QStringLiteral("conditions"));
        if (context)
            context->deleteObject(condition);
    }
    // Only direct comparisons become conditions: a compound nested in a compound is skipped, as is
    // a comparison that conditionForComparisonPredicate cannot resolve.
    const auto add = [this](const DSPredicatePtr &member) {
        if (const DSComparisonPredicate *comparison = member ? member->asComparison() : nullptr)
            if (DSColumnCondition *condition = conditionForComparisonPredicate(*comparison))
                addObject(condition, QStringLiteral("conditions"));
    };
    if (const DSCompoundPredicate *compound = predicate ? predicate->asCompound() : nullptr) {
        for (const DSPredicatePtr &member : compound->subpredicates())
            add(member);
        setPredicate_type(qint64(compound->compoundPredicateType()));
    } else if (predicate && predicate->asComparison()) {
        add(predicate);
        // A lone comparison is stored as an AND of one member, the type that getBytes tests for.
        setPredicate_type(1);
    }
    // Comes last, when the conditions and their type are both in place, so that pending changes
    // are not processed for a half-replaced definition.
    if (context)
        context->processPendingChanges();
}

DSColumnCondition *DSIndicatorLocalColumn::conditionForComparisonPredicate(const DSComparisonPredicate &comparison)
{
    const DSPredicateValue &name = comparison.leftExpression().constantValue();
    const DSPredicateValue &value = comparison.rightExpression().constantValue();
    DSColumn *column = nullptr;
    // The left side must hold a column's long name as a string, the form comparisonOf writes. If
    // several columns share that name, the last one in the table's order is taken.
    if (DSTable *owner = table(); owner && name.kind() == DSPredicateValue::Kind::String)
        for (DSColumn *candidate : owner->columns())
            if (candidate->longName() == name.stringValue())
                column = candidate;
    if (!column || value.kind() == DSPredicateValue::Kind::None)
        return nullptr;
    DSColumnCondition *condition =
        DSColumnCondition::insertNewConditionForColumn(column, value, managedObjectContext());
    if (condition) {
        // The condition is not yet in the relationship, so the present size is the next free index
        // after setPredicate has emptied it: 0, then 1, then 2. Adding it before this line would
        // shift the numbering, and a skipped member uses up no index.
        condition->setIndex(objectsForKey(QStringLiteral("conditions")).size());
        condition->setOperatorType(qint64(comparison.predicateOperatorType()));
    }
    return condition;
}

qint64 DSIndicatorLocalColumn::getBytes(const uint8_t **values, const uint8_t **missing, qint64 offset,
                                        qint64 limit)
{
    offset = std::max<qint64>(offset, 0);
    const qint64 n = rowsInRange(offset, limit);
    // The mask is set up first because its byte length also sizes the value bits; if either is
    // unavailable, both outputs are null and the answer is 0.
    const qint64 length = n > 0 ? setupMissingMask(offset, n) : 0;
    uint8_t *bits = length > 0 ? temp_bytes.reserve(length) : nullptr;
    if (!bits) {
        if (values)
            *values = nullptr;
        if (missing)
            *missing = nullptr;
        return 0;
    }
    temp_bytes.setUsed(length);
    const QList<DSColumnCondition *> conditions = sortedConditions();
    const bool all = predicate_type() == 1;
    // For AND, all bits start set and each condition clears the rows it does not match; otherwise
    // they start clear and each condition sets its matches. Without conditions, type 1 therefore
    // gives TRUE for the range and any other type FALSE.
    std::memset(bits, all ? 0xFF : 0x00, size_t(length));
    for (DSColumnCondition *condition : conditions) {
        if (all)
            condition->clearUnmatchingBits(bits, offset, n);
        else
            condition->setMatchingBits(bits, offset, n);
    }
    // Rows past the table in the last byte read FALSE.
    if (const qint64 end = offset + n; end % 8)
        bits[end / 8] &= uint8_t((1u << (end % 8)) - 1);
    uint8_t *mask = sharedMissingMask();
    for (DSColumnCondition *condition : conditions) {
        DSColumn *column = condition->lhs_column();
        const uint8_t *columnMask = nullptr;
        const qint64 columnLength = column ? column->getMissingMask(&columnMask) : 0;
        // Merging goes by whole bytes, bounded by both masks. With offset 10 and n 5 the last row
        // is 14, so stop is at most 2 and only byte 1 is merged; bits of neighbouring rows 8, 9
        // and 15 come along with it.
        const qint64 stop = std::min({(offset + n - 1) / 8 + 1, columnLength, length});
        for (qint64 b = offset / 8; columnMask && b < stop; ++b)
            mask[b] |= columnMask[b];
    }
    if (values)
        *values = bits;
    if (missing)
        *missing = missingMask();
    return length;
}

QString DSIndicatorLocalColumn::highlightKeyForInput(const DSColumn *column, bool) const
{
    // Only columns tested by a stored condition are highlighted; the default column is not
    // considered.
    for (DSColumnCondition *condition : sortedConditions())
        if (condition->lhs_column() == column)
            return QStringLiteral("ColumnJoinConditionHighlightColor");
    return {};
}

QString DSIndicatorLocalColumn::suggestedName() const
{
    QStringList texts;
    for (const DSColumnCondition *condition : sortedConditions())
        texts << condition->stringValue();
    // Two conditions read "[a OR b]" under type 2 and "[a, b]" otherwise; with none the name is
    // "[]".
    return QLatin1Char('[') + texts.join(predicate_type() == 2 ? QStringLiteral(" OR ") : QStringLiteral(", "))
           + QLatin1Char(']');
}

DSObjectList DSIndicatorLocalColumn::managedObjectDependencies()
{
    DSObjectList dependencies = DSIndicatorColumn::managedObjectDependencies();
    for (DSColumnCondition *condition : sortedConditions())
        for (DSManagedObject *object : condition->managedObjectDependencies())
            if (!dependencies.contains(object))
                dependencies << object;
    return dependencies;
}

void DSIndicatorLocalColumn::awakeFromInsert()
{
    DSIndicatorColumn::awakeFromInsert();
    // The same keys are watched here and in awakeFromFetch, so new and loaded columns react alike;
    // a further stored parameter that affects the bits has to be added in both places.
    m_definition.start(this, {QStringLiteral("conditions"), QStringLiteral("predicate_type")});
}

void DSIndicatorLocalColumn::awakeFromFetch()
{
    DSIndicatorColumn::awakeFromFetch();
    m_definition.start(this, {QStringLiteral("conditions"), QStringLiteral("predicate_type")});
}

void DSIndicatorLocalColumn::didTurnIntoFault()
{
    // Observation ends before the base class handles the fault, so nothing it does there is taken
    // for a change of definition.
    m_definition.stop();
    DSIndicatorColumn::didTurnIntoFault();
}
