#include "regression/DSOrderedLogitRegression.h"

#include "regression/DSOutcomeVariable.h"
#include "regression/ds_model_commands.h"

namespace {

QString orderedLogitR(const DSModelCommandInputs &in)
{
    return ds_r_ordered(in, QStringLiteral("logistic"));
}

QString orderedLogitStata(const DSModelCommandInputs &in)
{
    return ds_stata_ordered(in, false);
}

QString orderedLogitSpss(const DSModelCommandInputs &in)
{
    return ds_spss_ordered(in, QStringLiteral("logit"));
}

QString orderedLogitSas(const DSModelCommandInputs &in)
{
    return ds_sas_ordered(in, false);
}

} // namespace

DSModelKindInfo DSOrderedLogitRegression::modelKind()
{
    return {.code = DSOutcomeModelOrderedLogit,
            .title = "Ordered logit",
            .offeredFor = {DSOutcomeKind::Category},
            .abilities = {.orderedCategories = true},
            .make = ds_make_regression<DSOrderedLogitRegression>,
            .r = orderedLogitR,
            .stata = orderedLogitStata,
            .spss = orderedLogitSpss,
            .sas = orderedLogitSas};
}
