#include "regression/DSOrderedProbitRegression.h"

#include "regression/DSOutcomeVariable.h"

DSModelKindInfo DSOrderedProbitRegression::modelKind()
{
    return {.code = DSOutcomeModelOrderedProbit,
            .title = "Ordered probit",
            .offeredFor = {DSOutcomeKind::Category},
            .make = ds_make_regression<DSOrderedProbitRegression>};
}
