/*
 * Chooses the formatter of a predicted or assumed value by the kind of column behind it, falling
 * back on the style's formatters. Those are cloned, so a caller may change its formatter without
 * changing the style. For a time outcome the number formatter is null and
 * ds_date_formatter_for_prediction supplies one instead, so the two functions complement each
 * other.
 */
#include "ui/panes/ds_prediction_formatters.h"

#include "charts/DSStyle.h"
#include "model/DSDurationFormatter.h"
#include "model/DSIndicatorColumn.h"
#include "model/DSNumericColumn.h"
#include "model/DSTimeColumn.h"
#include "regression/DSExplanatoryColumnVariable.h"
#include "regression/DSOutcomeVariable.h"
#include "regression/DSPrediction.h"
#include "regression/DSPredictionAssumption.h"

namespace {

// A copy of the style's formatter of that key; null without one.
std::unique_ptr<DSPlatformNumberFormatter> styleFormatter(const DSStyle *style, const char *key)
{
    const DSPlatformNumberFormatter *formatter = style ? style->numberFormatterForKey(QString::fromLatin1(key)) : nullptr;
    return formatter ? formatter->clone() : nullptr;
}

} // namespace

std::unique_ptr<DSPlatformNumberFormatter> ds_number_formatter_for_prediction(const DSPrediction *prediction,
                                                                               const DSStyle *style)
{
    const DSOutcomeVariable *outcome = prediction ? prediction->outcome_variable() : nullptr;
    DSColumn *column = outcome ? outcome->column() : nullptr;
    // Tested before the numeric case, because a numeric column treated as categories must take
    // this formatter and not its own.
    if (outcome && (outcome->treat_as_categories() || ds_kind_cast<DSIndicatorColumn>(column)))
        return styleFormatter(style, "PredictionChanceFormatter");
    if (auto *numeric = ds_kind_cast<DSNumericColumn>(column)) {
        std::unique_ptr<DSPlatformNumberFormatter> own = numeric->NSNumberFormatter();
        // Only the fraction digits come from the style; the rest of the column's format stays. If
        // the style has no such formatter, the column's digits stay too.
        if (const std::unique_ptr<DSPlatformNumberFormatter> digits = styleFormatter(style, "PredictionDefaultFormatter");
            own && digits) {
            own->setMinimumFractionDigits(digits->minimumFractionDigits());
            own->setMaximumFractionDigits(digits->maximumFractionDigits());
        }
        return own;
    }
    // Without this case a time outcome would fall through to the default number formatter.
    if (ds_kind_cast<DSTimeColumn>(column))
        return nullptr;
    return styleFormatter(style, "PredictionDefaultFormatter");
}

std::shared_ptr<DSPlatformDateFormatter> ds_date_formatter_for_prediction(const DSPrediction *prediction)
{
    const DSOutcomeVariable *outcome = prediction ? prediction->outcome_variable() : nullptr;
    auto *time = outcome ? ds_kind_cast<DSTimeColumn>(outcome->column()) : nullptr;
    return time ? time->formatterForTimeUnit(9) : nullptr;
}

std::unique_ptr<DSPlatformNumberFormatter> ds_number_formatter_for_assumption(const DSPredictionAssumption *assumption,
                                                                               const DSStyle *style)
{
    const DSExplanatoryColumnVariable *variable = assumption ? assumption->explanatory_variable() : nullptr;
    // Unlike for a prediction, the column's formatter keeps its own fraction digits here, and a
    // numeric column that yields no formatter falls back on the style's default instead of
    // answering null.
    if (auto *numeric = variable ? ds_kind_cast<DSNumericColumn>(variable->column()) : nullptr)
        if (std::unique_ptr<DSPlatformNumberFormatter> own = numeric->NSNumberFormatter())
            return own;
    return styleFormatter(style, "PredictionDefaultFormatter");
}
