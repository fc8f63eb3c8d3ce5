#include "regression/DSLogLinearRegression.h"

#include "regression/DSOutcomeVariable.h"

DSModelKindInfo DSLogLinearRegression::modelKind()
{
    return {.code = DSOutcomeModelLogLinear,
            .title = "Log-linear",
            .offeredFor = {DSOutcomeKind::CardinalNonTime, DSOutcomeKind::CardinalTime},
            .make = ds_make_regression<DSLogLinearRegression>};
}
