#include "regression/DSBinaryLinearRegression.h"

#include "platform/sterna/sterna.h"
#include "regression/DSOutcomeVariable.h"
#include "regression/ds_model_commands.h"

#include <cmath>

std::optional<DSRange> DSBinaryLinearRegression::predictedRange(const DSPredictionQuery &query,
                                                                double significance) const
{
    const double h = ds_critical_value_t(significance, df()) * std::sqrt(rowVariance(query));
    return numberRange(predictedValueAt(query, query.fitted - h), predictedValueAt(query, query.fitted + h));
}

// Least squares of the outcome's 0 and 1.
DSModelKindInfo DSBinaryLinearRegression::modelKind()
{
    return {.code = DSOutcomeModelLinearProbability,
            .title = "Linear probability",
            .offeredFor = {DSOutcomeKind::Binary},
            .abilities = {.baseCategory = true},
            .make = ds_make_regression<DSBinaryLinearRegression>,
            .r = ds_r_least_squares,
            .stata = ds_stata_least_squares,
            .spss = ds_spss_least_squares,
            .sas = ds_sas_least_squares};
}
