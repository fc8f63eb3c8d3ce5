#include "regression/DSBinaryLinearRegression.h"

#include "platform/sterna/sterna.h"
#include "regression/DSOutcomeVariable.h"

#include <cmath>

std::optional<DSRange> DSBinaryLinearRegression::predictedRange(const DSPredictionQuery &query,
                                                                double significance) const
{
    const double h = ds_critical_value_t(significance, df()) * std::sqrt(rowVariance(query));
    return numberRange(predictedValueAt(query, query.fitted - h), predictedValueAt(query, query.fitted + h));
}

DSModelKindInfo DSBinaryLinearRegression::modelKind()
{
    return {.code = DSOutcomeModelLinearProbability,
            .title = "Linear probability",
            .offeredFor = {DSOutcomeKind::Binary},
            .make = ds_make_regression<DSBinaryLinearRegression>};
}
