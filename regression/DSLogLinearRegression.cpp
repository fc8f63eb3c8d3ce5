#include "regression/DSLogLinearRegression.h"

#include "regression/DSOutcomeVariable.h"
#include "regression/ds_model_commands.h"

namespace {

QString logLinearR(const DSModelCommandInputs &in)
{
    return ds_r_least_squares(in, QStringLiteral("log(%1)").arg(in.outcome));
}

QString logLinearStata(const DSModelCommandInputs &in)
{
    return ds_stata_least_squares(in, true, true);
}

QString logLinearSpss(const DSModelCommandInputs &in)
{
    return ds_spss_least_squares(in, true);
}

QString logLinearSas(const DSModelCommandInputs &in)
{
    return ds_sas_least_squares(in, true);
}

} // namespace

DSModelKindInfo DSLogLinearRegression::modelKind()
{
    return {.code = DSOutcomeModelLogLinear,
            .title = "Log-linear",
            .offeredFor = {DSOutcomeKind::CardinalNonTime, DSOutcomeKind::CardinalTime},
            .abilities = {.analyticWeights = true, .logOutcome = true},
            .make = ds_make_regression<DSLogLinearRegression>,
            .r = logLinearR,
            .stata = logLinearStata,
            .spss = logLinearSpss,
            .sas = logLinearSas};
}
