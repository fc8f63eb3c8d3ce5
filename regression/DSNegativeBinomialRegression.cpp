#include "regression/DSNegativeBinomialRegression.h"

#include "regression/DSOutcomeVariable.h"

DSModelKindInfo DSNegativeBinomialRegression::modelKind()
{
    return {.code = DSOutcomeModelNegativeBinomial,
            .title = "Negative binomial",
            .offeredFor = {DSOutcomeKind::CardinalNonTime},
            .make = ds_make_regression<DSNegativeBinomialRegression>};
}
