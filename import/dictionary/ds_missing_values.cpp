/*
 * Collects the values a command file declares missing and turns them into a predicate that a
 * column can apply. Declarations arrive one at a time through missing_values_add, which files them
 * in a map of lists by variable name. Such a list can then be tested against one number or text,
 * or passed with the column's held values to ds_keep_declared_missing, which builds the predicate
 * and switches it on.
 */
#include "import/dictionary/ds_missing_values.h"

#include "model/DSColumn.h"
#include "platform/predicate/DSComparisonPredicate.h"
#include "platform/predicate/DSCompoundPredicate.h"

#include <cmath>
#include <limits>
#include <vector>

int missing_values_add(const char *name, int32_t type, const void *low, const void *high, void *context)
{
    // The lookup creates the list for a new name, so type 0 leaves an empty list under that name,
    // not an absent key.
    QList<ds_missing_value_s> &declared = (*static_cast<ds_missing_values *>(context))[QString::fromUtf8(name)];
    ds_missing_value_s value;
    if (type == 0) {
        declared.clear();
        return 0;
    }
    // For type 1, `low` is NUL-terminated text and `high` is not read; otherwise both point to
    // doubles.
    if (type == 1) {
        value.is_text = true;
        QByteArray text(static_cast<const char *>(low));
        while (text.endsWith(' '))
            text.chop(1);
        value.text = QString::fromUtf8(text);
    } else {
        value.low = *static_cast<const double *>(low);
        value.high = *static_cast<const double *>(high);
    }
    declared.append(value);
    return 0;
}

bool ds_is_declared_missing(const QList<ds_missing_value_s> &declared, double x)
{
    for (const ds_missing_value_s &value : declared)
        if (!value.is_text && value.low <= x && x <= value.high)
            return true;
    return false;
}

bool ds_is_declared_missing(const QList<ds_missing_value_s> &declared, const char *text)
{
    const QString value = QString::fromUtf8(text);
    // The argument is compared as given: only the declared side was trimmed, so "NA " does not
    // match a declared "NA".
    for (const ds_missing_value_s &missing : declared)
        if (missing.is_text && missing.text == value)
            return true;
    return false;
}

DSPredicatePtr ds_missing_values_predicate(const QList<ds_missing_value_s> &declared, const std::set<double> &held)
{
    std::vector<DSPredicatePtr> comparisons;
    std::set<double> equal;
    const auto valueIs = [&](DSPredicateOperatorType type, const DSPredicateValue &operand) {
        comparisons.push_back(DSComparisonPredicate::make(
            DSExpression::forConstantValue(DSPredicateValue::fromString(QStringLiteral("value"))), type,
            DSExpression::forConstantValue(operand)));
    };
    // SPSS writes an open end as the lowest or highest double.
    constexpr double lowest = std::numeric_limits<double>::lowest(), highest = std::numeric_limits<double>::max();
    for (const ds_missing_value_s &value : declared) {
        if (value.is_text) {
            valueIs(DSPredicateOperatorType::EqualTo, DSPredicateValue::fromString(value.text));
        } else if (std::isnan(value.low) || std::isnan(value.high)) {
            // A NaN has no place in the order std::set relies on, so it must not reach `equal`.
            continue;
        } else if (value.low == value.high) {
            equal.insert(value.low);
        } else if (value.low <= lowest) {
            valueIs(DSPredicateOperatorType::LessThanOrEqualTo, DSPredicateValue::fromNumber(value.high));
        } else if (value.high >= highest) {
            valueIs(DSPredicateOperatorType::GreaterThanOrEqualTo, DSPredicateValue::fromNumber(value.low));
        } else {
            // With 9 and the range 7 to 9 declared and 1, 7, 8 and 9 held, `equal` ends as 7, 8,
            // 9: the set drops the second 9. A range with low above high adds nothing.
            for (auto x = held.lower_bound(value.low); x != held.end() && *x <= value.high; ++x)
                equal.insert(*x);
        }
    }
    for (double x : equal)
        valueIs(DSPredicateOperatorType::EqualTo, DSPredicateValue::fromNumber(x));
    return comparisons.empty() ? nullptr : DSCompoundPredicate::orPredicate(std::move(comparisons));
}

void ds_keep_declared_missing(DSColumn *column, const QList<ds_missing_value_s> &declared, const std::set<double> &held)
{
    const DSPredicatePtr predicate = ds_missing_values_predicate(declared, held);
    // With nothing to compare, the column keeps whatever predicate it already had.
    if (!column || !predicate)
        return;
    column->setMissing_values_predicate(predicate);
    column->setApply_missing_values_predicate(true);
}
