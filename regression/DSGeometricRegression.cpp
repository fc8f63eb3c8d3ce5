#include "regression/DSGeometricRegression.h"

#include "regression/DSOutcomeVariable.h"

DSModelKindInfo DSGeometricRegression::modelKind()
{
    return {.code = DSOutcomeModelGeometric,
            .title = "Geometric",
            .offeredFor = {DSOutcomeKind::CardinalNonTime},
            .make = ds_make_regression<DSGeometricRegression>};
}
