#include "regression/DSLogisticRegression.h"

#include "regression/DSOutcomeVariable.h"
#include "regression/ds_model_commands.h"

namespace {

QString logitR(const DSModelCommandInputs &in)
{
    return ds_r_binomial(in, QStringLiteral("logit"));
}

QString logitStata(const DSModelCommandInputs &in)
{
    DSStataCommand command = ds_stata_start(in);
    command.text += QStringLiteral("logistic %1 %2").arg(in.outcome, command.terms);
    if (!in.oddsRatios)
        command.options << QStringLiteral("coef");
    return ds_stata_finish(in, command);
}

// GENLIN models the chance of the outcome's last value (1) with its first
// as the reference.
QString logitSpss(const DSModelCommandInputs &in)
{
    const DSSpssCommand command(in, true);
    if (in.robust)
        return command.text + command.genlin(QStringLiteral("%1 (reference=first)").arg(in.outcome),
                                             QStringLiteral("binomial"), QStringLiteral("logit"));
    QString text = command.text
                   + QStringLiteral("logistic regression %1%2").arg(in.outcome, DSSpssCommand::with(command.modelTerms));
    if (!in.panel.isEmpty())
        text += QStringLiteral(" /categorical = %1").arg(in.panel);
    return text + command.origin() + u'.';
}

QString logitSas(const DSModelCommandInputs &in)
{
    return ds_sas_binomial(in, false);
}

} // namespace

DSModelKindInfo DSLogisticRegression::modelKind()
{
    return {.code = DSOutcomeModelLogit,
            .title = "Logit",
            .offeredFor = {DSOutcomeKind::Binary},
            .abilities = {.baseCategory = true, .nameWithRatios = "logistic"},
            .make = ds_make_regression<DSLogisticRegression>,
            .r = logitR,
            .stata = logitStata,
            .spss = logitSpss,
            .sas = logitSas};
}
