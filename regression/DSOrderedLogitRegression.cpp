#include "regression/DSOrderedLogitRegression.h"

#include "regression/DSOutcomeVariable.h"

DSModelKindInfo DSOrderedLogitRegression::modelKind()
{
    return {.code = DSOutcomeModelOrderedLogit,
            .title = "Ordered logit",
            .offeredFor = {DSOutcomeKind::Category},
            .make = ds_make_regression<DSOrderedLogitRegression>};
}
