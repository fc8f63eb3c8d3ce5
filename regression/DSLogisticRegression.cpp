#include "regression/DSLogisticRegression.h"

#include "regression/DSOutcomeVariable.h"

DSModelKindInfo DSLogisticRegression::modelKind()
{
    return {.code = DSOutcomeModelLogit,
            .title = "Logit",
            .offeredFor = {DSOutcomeKind::Binary},
            .make = ds_make_regression<DSLogisticRegression>};
}
