#include "regression/DSProbitRegression.h"

#include "regression/DSOutcomeVariable.h"

DSModelKindInfo DSProbitRegression::modelKind()
{
    return {.code = DSOutcomeModelProbit,
            .title = "Probit",
            .offeredFor = {DSOutcomeKind::Binary},
            .make = ds_make_regression<DSProbitRegression>};
}
