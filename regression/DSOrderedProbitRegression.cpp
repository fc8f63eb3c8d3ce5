#include "regression/DSOrderedProbitRegression.h"

#include "regression/DSOutcomeVariable.h"
#include "regression/ds_model_commands.h"

namespace {

QString orderedProbitR(const DSModelCommandInputs &in)
{
    return ds_r_ordered(in, QStringLiteral("probit"));
}

QString orderedProbitStata(const DSModelCommandInputs &in)
{
    return ds_stata_ordered(in, true);
}

QString orderedProbitSpss(const DSModelCommandInputs &in)
{
    return ds_spss_ordered(in, QStringLiteral("probit"));
}

QString orderedProbitSas(const DSModelCommandInputs &in)
{
    return ds_sas_ordered(in, true);
}

} // namespace

DSModelKindInfo DSOrderedProbitRegression::modelKind()
{
    return {.code = DSOutcomeModelOrderedProbit,
            .title = "Ordered probit",
            .offeredFor = {DSOutcomeKind::Category},
            .abilities = {.orderedCategories = true},
            .make = ds_make_regression<DSOrderedProbitRegression>,
            .r = orderedProbitR,
            .stata = orderedProbitStata,
            .spss = orderedProbitSpss,
            .sas = orderedProbitSas};
}
