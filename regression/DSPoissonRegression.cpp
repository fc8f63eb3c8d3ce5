#include "regression/DSPoissonRegression.h"

#include "regression/DSOutcomeVariable.h"

DSModelKindInfo DSPoissonRegression::modelKind()
{
    return {.code = DSOutcomeModelPoisson,
            .title = "Poisson",
            .offeredFor = {DSOutcomeKind::CardinalNonTime},
            .make = ds_make_regression<DSPoissonRegression>};
}
