// The command texts that fit a model's outcome in other statistics
// packages. They depend on the model codes, roles and options alone, never
// on a fit.
#include "regression/DSRegressionModel.h"

#include "model/DSColumn.h"
#include "derived/DSComputeTimeDifferenceColumn.h"
#include "model/DSColumnCategory.h"
#include "model/DSColumnCondition.h"
#include "model/DSColumnConditionBit.h"
#include "model/DSColumnConditionString.h"
#include "model/DSColumnConditionValue.h"
#include "model/ds_column_conditions.h"
#include "model/DSNumericColumn.h"
#include "model/DSNumericColumnCategory.h"
#include "model/DSTable.h"
#include "regression/DSExplanatoryColumnVariable.h"
#include "regression/DSExplanatoryInteractionVariable.h"
#include "regression/DSOutcomeVariable.h"

#include <QRegularExpression>
#include <QStringList>

namespace {

enum class Kind { Binary, Categorical, Cardinal };

// What every syntax reads of the model and its outcome.
struct CommandInputs {
    Kind kind = Kind::Cardinal;
    qint64 code = 0;
    QString outcome;
    QString table;
    QString baseValue;
    QString exposure; // empty unless the outcome applies one
    QString weight;   // empty unless the outcome applies analytic weights
    QString strata;   // empty unless the outcome stratifies
    QString frequency; // the table's frequency-weights column, when weighted
    QString cluster;  // the panel column, when the fit clusters
    QString panel;    // the panel column, when its panels are fixed effects
    // A Cox outcome's censoring: the conditions that mark a censored row,
    // joined by all (else any), and the default column whose values stand
    // in (censored) where the outcome is missing.
    struct Condition {
        QString column;
        qint64 op = ds_condition_equal;
        QString number;  // the right-hand side as a number; else text below
        QString text;
        bool isText = false;
    };
    QList<Condition> censoring;
    bool censoringByAll = true;
    QString defaultColumn;
    QString startTime, endTime; // the inputs of a time-difference outcome
    bool constant = true;
    bool oddsRatios = false;
    bool robust = false;
    // Included terms in order: a column variable (name, categorical) or an
    // interaction (both inputs).
    struct Term {
        QString name;
        bool categorical = false;
        bool interaction = false;
        QString second;
        bool secondCategorical = false;
        // The non-base categories of each input as literals of the
        // column's kind (numbers bare, texts quoted), for syntaxes that
        // need the dummies spelled out.
        QStringList levels, secondLevels;
    };
    QList<Term> terms;
};

QString nameOf(const DSColumn *column)
{
    return column ? column->name() : QString();
}

// The outcome's applied censoring conditions and censoring default.
void addCensoring(DSOutcomeVariable *outcome, CommandInputs *in)
{
    if (outcome->apply_right_censoring()) {
        in->censoringByAll = outcome->right_censoring_predicate_type() == 1;
        for (DSColumnCondition *condition : ds_objects_cast<DSColumnCondition>(outcome->sortedCensoringConditions())) {
            CommandInputs::Condition c;
            c.column = nameOf(condition->lhs_column());
            c.op = condition->operatorType();
            if (auto *value = dynamic_cast<DSColumnConditionValue *>(condition)) {
                c.number = QString::number(value->rhs_value(), 'g', 17);
            } else if (auto *bit = dynamic_cast<DSColumnConditionBit *>(condition)) {
                c.op = ds_condition_equal;
                c.number = bit->rhs_bit() ? QStringLiteral("1") : QStringLiteral("0");
            } else if (auto *text = dynamic_cast<DSColumnConditionString *>(condition)) {
                c.text = text->rhs_string();
                c.isText = true;
            } else {
                continue; // dates have no literal common to the four syntaxes
            }
            in->censoring << c;
        }
    }
    if (outcome->apply_default() && outcome->default_column() && outcome->default_is_censored())
        in->defaultColumn = nameOf(outcome->default_column());
}

// How one syntax writes a comparison and joins them: the symbols of
// operators 0 to 5, the templates of 8 (begins with), 9 (ends with) and 99
// (contains) with %1 the column and %2 the quoted text, the joints of all
// and any, and the test of a missing value of column %1.
struct ConditionSyntax {
    const char *symbols[6];
    const char *beginsWith, *endsWith, *contains;
    const char *all, *any, *missing;
};

const ConditionSyntax kRConditions = {{"<", "<=", ">", ">=", "==", "!="},
                                      "startsWith(%1, %2)", "endsWith(%1, %2)", "grepl(%2, %1, fixed = TRUE)",
                                      " & ", " | ", "is.na(%1)"};
const ConditionSyntax kStataConditions = {{"<", "<=", ">", ">=", "==", "!="},
                                          "strpos(%1, %2) == 1", "substr(%1, -ustrlen(%2), .) == %2",
                                          "strpos(%1, %2) > 0", " & ", " | ", "missing(%1)"};
const ConditionSyntax kSPSSConditions = {{"<", "<=", ">", ">=", "=", "~="},
                                         "index(%1, %2) = 1",
                                         "rindex(rtrim(%1), %2) = length(rtrim(%1)) - length(%2) + 1",
                                         "index(%1, %2) > 0", " and ", " or ", "missing(%1)"};
const ConditionSyntax kSASConditions = {{"<", "<=", ">", ">=", "=", "ne"},
                                        "index(%1, %2) = 1",
                                        "substr(strip(%1), length(strip(%1)) - length(%2) + 1) = %2",
                                        "index(%1, %2) > 0", " and ", " or ", "missing(%1)"};

QString conditionText(const CommandInputs::Condition &c, const ConditionSyntax &syntax)
{
    const QString literal = c.isText ? QStringLiteral("\"%1\"").arg(c.text) : c.number;
    if (c.op >= 0 && c.op <= 5)
        return QStringLiteral("%1 %2 %3").arg(c.column, QString::fromLatin1(syntax.symbols[c.op]), literal);
    const char *form = c.op == ds_condition_begins_with ? syntax.beginsWith
                       : c.op == ds_condition_ends_with ? syntax.endsWith
                                                        : syntax.contains;
    return QString::fromLatin1(form).arg(c.column, literal);
}

// The expression that is true on a censored row; empty without censoring.
QString censoredText(const CommandInputs &in, const ConditionSyntax &syntax)
{
    QStringList parts;
    for (const CommandInputs::Condition &c : in.censoring)
        parts << conditionText(c, syntax);
    QString censored = parts.join(QString::fromLatin1(in.censoringByAll ? syntax.all : syntax.any));
    if (!in.defaultColumn.isEmpty()) {
        const QString missing = QString::fromLatin1(syntax.missing).arg(in.outcome);
        censored = censored.isEmpty() ? missing
                                      : QStringLiteral("(%1)%2%3").arg(censored, QString::fromLatin1(syntax.any), missing);
    }
    return censored;
}

// The values of a categorical variable's coefficients (every category but
// the base), as literals; none for a variable without categories.
QStringList levelsOf(DSExplanatoryColumnVariable *variable)
{
    QStringList levels;
    if (!variable || !variable->hasCategories())
        return levels;
    const bool number = dynamic_cast<const DSNumericColumn *>(variable->column()) != nullptr;
    for (qint64 k = 0; k < variable->numberOfEstimatesExcluding(DSEstimateExcludeByDesign); ++k)
        if (const DSRegressionEstimate *e = variable->estimateAtIndex(k, DSEstimateExcludeByDesign))
            levels << (number ? e->value : QStringLiteral("\"%1\"").arg(e->value));
    return levels;
}

CommandInputs inputsFor(const DSRegressionModel *model, DSOutcomeVariable *outcome)
{
    CommandInputs in;
    // Only an outcome of categories reads them (its base value, whether it
    // is binary); a numeric outcome of a million values needs no scan.
    if (outcome->treat_as_categories())
        outcome->updateCategories();
    in.kind = outcome->is_binary_response() ? Kind::Binary
              : outcome->treat_as_categories() ? Kind::Categorical
                                               : Kind::Cardinal;
    in.code = outcome->selectedModelCode();
    in.outcome = nameOf(outcome->column());
    in.table = model->table() ? model->table()->name() : QString();
    // The value itself, as the other package reads the column: a user's
    // label is not a level there.
    if (const auto base = outcome->baseCategory()) {
        const auto *number = dynamic_cast<const DSNumericColumnCategory *>(base.get());
        in.baseValue = number ? QString::number(number->value(), 'g', 15) : base->longValue();
    }
    if (outcome->doExpose())
        in.exposure = nameOf(outcome->exposure_column());
    if (outcome->doWeight())
        in.weight = nameOf(outcome->weight_column());
    if (outcome->doStratify())
        in.strata = nameOf(outcome->stratification_column());
    if (outcome->doCensor())
        addCensoring(outcome, &in);
    if (auto *difference = dynamic_cast<const DSComputeTimeDifferenceColumn *>(outcome->column())) {
        in.startTime = nameOf(difference->start_time());
        in.endTime = nameOf(difference->end_time());
    }
    if (model->table() && model->table()->isFrequencyWeighted())
        in.frequency = nameOf(model->table()->frequency_weights_column());
    in.constant = model->include_constant();
    in.oddsRatios = model->report_odds_ratios();
    in.robust = model->robust_standard_errors();
    if (model->hasClusteredErrors())
        in.cluster = nameOf(model->panel_column());
    if (model->hasFixedEffects())
        in.panel = nameOf(model->panel_column());
    for (DSExplanatoryVariable *variable : model->sortedIncludedExplanatoryVariables()) {
        if (variable->isIncludedAsFixedEffects())
            continue;
        CommandInputs::Term term;
        if (auto *interaction = dynamic_cast<DSExplanatoryInteractionVariable *>(variable)) {
            if (!interaction->input1() || !interaction->input2())
                continue;
            term.interaction = true;
            term.name = nameOf(interaction->input1()->column());
            term.categorical = interaction->input1()->hasCategories();
            term.levels = levelsOf(interaction->input1());
            term.second = nameOf(interaction->input2()->column());
            term.secondCategorical = interaction->input2()->hasCategories();
            term.secondLevels = levelsOf(interaction->input2());
        } else if (auto *column = dynamic_cast<DSExplanatoryColumnVariable *>(variable)) {
            term.name = nameOf(column->column());
            term.categorical = column->hasCategories();
            term.levels = levelsOf(column);
        } else {
            continue;
        }
        in.terms << term;
    }
    return in;
}

// A column's name as a package reads it. R takes any name between
// backticks; Stata, SPSS and SAS names hold letters, digits and
// underscores only (SPSS also ".", "@", "#" and "$"), which their own
// importers make of other names by putting "_" for each other character.
QString rName(const QString &name)
{
    static const QRegularExpression syntactic(QStringLiteral("^((([A-Za-z]|[.][A-Za-z._])[A-Za-z0-9._]*)|[.])$"));
    static const QStringList reserved = {
        QStringLiteral("if"),       QStringLiteral("else"),         QStringLiteral("repeat"),
        QStringLiteral("while"),    QStringLiteral("function"),     QStringLiteral("for"),
        QStringLiteral("next"),     QStringLiteral("break"),        QStringLiteral("TRUE"),
        QStringLiteral("FALSE"),    QStringLiteral("NULL"),         QStringLiteral("Inf"),
        QStringLiteral("NaN"),      QStringLiteral("NA"),           QStringLiteral("NA_integer_"),
        QStringLiteral("NA_real_"), QStringLiteral("NA_character_"), QStringLiteral("in")};
    if (name.isEmpty() || (syntactic.match(name).hasMatch() && !reserved.contains(name)))
        return name;
    QString quoted = name;
    quoted.replace(u'\\', QStringLiteral("\\\\")).replace(u'`', QStringLiteral("\\`"));
    return QStringLiteral("`%1`").arg(quoted);
}

// Stata's and SAS's rule (SPSS's with its own characters): 32 characters
// at most (64 in SPSS), not starting with a digit, not one of the
// package's reserved words (which take a "_" after them).
QString validName(const QString &name, const QString &others, qsizetype longest, const QStringList &reserved = {})
{
    if (name.isEmpty())
        return name;
    QString valid;
    for (const QChar c : name)
        valid += (c.isLetterOrNumber() && c.unicode() < 128) || c == u'_' || others.contains(c) ? c : QChar(u'_');
    if (valid.front().isDigit() || others.contains(valid.front()))
        valid.prepend(u'_');
    valid.truncate(longest);
    if (reserved.contains(valid, Qt::CaseInsensitive))
        valid.append(u'_');
    return valid;
}

enum class Package { R, Stata, SPSS, SAS };

QString packageName(const QString &name, Package package)
{
    switch (package) {
    case Package::R:
        return rName(name);
    case Package::SPSS: {
        static const QStringList reserved = {
            QStringLiteral("all"), QStringLiteral("and"), QStringLiteral("by"), QStringLiteral("eq"),
            QStringLiteral("ge"),  QStringLiteral("gt"),  QStringLiteral("le"), QStringLiteral("lt"),
            QStringLiteral("ne"),  QStringLiteral("not"), QStringLiteral("or"), QStringLiteral("to"),
            QStringLiteral("with")};
        return validName(name, QStringLiteral(".@#$"), 64, reserved);
    }
    case Package::Stata: {
        static const QStringList reserved = {
            QStringLiteral("_all"),  QStringLiteral("_b"),     QStringLiteral("byte"),  QStringLiteral("_coef"),
            QStringLiteral("_cons"), QStringLiteral("double"), QStringLiteral("float"), QStringLiteral("if"),
            QStringLiteral("in"),    QStringLiteral("int"),    QStringLiteral("long"),  QStringLiteral("_n"),
            QStringLiteral("_pi"),   QStringLiteral("_pred"),  QStringLiteral("_rc"),   QStringLiteral("_skip"),
            QStringLiteral("strL"),  QStringLiteral("using"),  QStringLiteral("with")};
        return validName(name, QString(), 32, reserved);
    }
    case Package::SAS:
        return validName(name, QString(), 32);
    }
    return name;
}

// The inputs with every column named as the package reads it; the names
// that change are listed in renamed, as pairs (the column's name, the
// package's).
CommandInputs inPackage(CommandInputs in, Package package, QList<std::pair<QString, QString>> *renamed)
{
    auto name = [&](QString &field) {
        const QString original = field;
        field = packageName(field, package);
        if (field != original && !renamed->contains({original, field}))
            renamed->append({original, field});
    };
    for (QString *field : {&in.outcome, &in.exposure, &in.weight, &in.strata, &in.frequency, &in.cluster, &in.panel,
                           &in.defaultColumn, &in.startTime, &in.endTime})
        name(*field);
    for (CommandInputs::Condition &c : in.censoring)
        name(c.column);
    for (CommandInputs::Term &t : in.terms) {
        name(t.name);
        name(t.second);
    }
    // SAS's data set name follows the same rule; its text never names
    // the table otherwise.
    if (package == Package::SAS)
        in.table = validName(in.table, QString(), 32);
    return in;
}

// Lines that say which columns a package knows by another name: Stata and
// SPSS (whose importers rename them) in comments, SAS in a data step that
// renames them, reading the original names as name literals.
QString renamingLines(const QList<std::pair<QString, QString>> &renamed, Package package, const QString &table)
{
    QString text;
    if (renamed.isEmpty() || package == Package::R)
        return text;
    if (package == Package::SAS) {
        text = QStringLiteral("options validvarname=any;\ndata %1;\nset %1;\n").arg(table);
        for (const auto &[original, name] : renamed)
            text += QStringLiteral("rename '%1'n = %2;\n").arg(QString(original).replace(u'\'', QStringLiteral("''")), name);
        return text + QStringLiteral("run;\n\n");
    }
    for (const auto &[original, name] : renamed)
        text += package == Package::Stata ? QStringLiteral("* the column \"%1\" is %2 here\n").arg(original, name)
                                          : QStringLiteral("* the column \"%1\" is %2 here.\n").arg(original, name);
    return text;
}

// The Cox outcome's time in R: a time difference as the number of its
// days, a missing time from the default column.
QString rSurvivalTime(const CommandInputs &in)
{
    if (!in.startTime.isEmpty())
        return QStringLiteral("as.numeric(%1 - %2)").arg(in.endTime, in.startTime);
    if (!in.defaultColumn.isEmpty())
        return QStringLiteral("ifelse(is.na(%1), %2, %1)").arg(in.outcome, in.defaultColumn);
    return in.outcome;
}

// R's convergence stops its iterative fits about 1e-4 from the optimum;
// these tolerances bring them to where ours end.
const char *const kRGlmControl = "control = glm.control(epsilon = 1e-15, maxit = 100)";

// The fit's call in R, assigned to fit, and the line that prints its
// coefficients, standard errors and p-values as the model pane shows them.
struct RFit {
    QString libraries; // "library(...)\n" lines the call needs
    QString call;
    QString afterFit;  // lines between the fit and the table
    QString table;
};

// The table of a fit with the model's errors: classical from summary (or
// what the caller gives), robust and clustered through sandwich with the
// small-sample factors of our fits (HC1 and N / (N - k) for least squares,
// HC0 for likelihood models; clusters G / (G - 1), times (N - 1) / (N - k)
// for least squares, vcovCL's default).
QString rErrorsTable(const CommandInputs &in, bool leastSquares, const QString &classical)
{
    if (!in.robust)
        return classical;
    if (!in.cluster.isEmpty())
        return QStringLiteral("lmtest::coeftest(fit, vcov = sandwich::vcovCL(fit, cluster = %1))").arg(in.cluster);
    return QStringLiteral("lmtest::coeftest(fit, vcov = sandwich::vcovHC(fit, type = \"%1\"))")
        .arg(leastSquares ? QStringLiteral("HC1") : QStringLiteral("HC0"));
}

RFit rFit(const CommandInputs &in)
{
    auto factor = [](const QString &name, bool categorical) {
        return categorical ? QStringLiteral("as.factor(%1)").arg(name) : name;
    };
    const bool cox = in.kind == Kind::Cardinal && in.code == DSOutcomeModelCox;
    const bool ordered = in.kind == Kind::Categorical && in.code != DSOutcomeModelMultinomialLogit;
    // Fixed effects are one intercept a panel: a factor of the panel column
    // in place of the constant (the thresholds and the baseline hazard
    // already take one level's place in ordered and Cox fits).
    const bool fixedEffects = !in.panel.isEmpty();
    QStringList terms;
    if ((!in.constant || fixedEffects) && !cox && !ordered)
        terms << QStringLiteral("0");
    for (const CommandInputs::Term &t : in.terms)
        terms << (t.interaction ? QStringLiteral("%1*%2").arg(factor(t.name, t.categorical),
                                                             factor(t.second, t.secondCategorical))
                                : factor(t.name, t.categorical));
    if (fixedEffects)
        terms << QStringLiteral("factor(%1)").arg(in.panel);
    if (!in.exposure.isEmpty())
        terms << QStringLiteral("offset(log(%1))").arg(in.exposure);
    if (cox && !in.strata.isEmpty())
        terms << QStringLiteral("strata(%1)").arg(in.strata);
    const QString T = terms.join(QStringLiteral(" + "));
    const QString &N = in.outcome;
    // Frequency weights count rows and analytic weights (least squares
    // only) weigh them; with both, each row weighs their product.
    QStringList weighting;
    if (!in.weight.isEmpty())
        weighting << in.weight;
    if (!in.frequency.isEmpty())
        weighting << in.frequency;
    const QString W = weighting.isEmpty() ? QString()
                                          : QStringLiteral(", weights = %1").arg(weighting.join(QStringLiteral(" * ")));
    const QString glmControl = QStringLiteral(", ") + QString::fromLatin1(kRGlmControl);
    RFit fit;
    const QString summary = QStringLiteral("summary(fit)");
    auto leastSquares = [&](const QString &dependent) {
        fit.call = QStringLiteral("lm(%1 ~ %2%3)").arg(dependent, T, W);
        // lm counts its residual degrees of freedom in rows; a frequency
        // weight counts its row that many times.
        if (!in.frequency.isEmpty())
            fit.afterFit = in.weight.isEmpty()
                               ? QStringLiteral("fit$df.residual <- sum(weights(fit)) - fit$rank\n")
                               : QStringLiteral("fit$df.residual <- sum(%1[as.integer(names(residuals(fit)))]) - fit$rank\n")
                                     .arg(in.frequency);
        fit.table = rErrorsTable(in, true, summary);
    };
    if (in.kind == Kind::Binary) {
        if (in.code == DSOutcomeModelLogit || in.code == DSOutcomeModelProbit) {
            fit.call = QStringLiteral("glm(%1 ~ %2, family=binomial(link=\"%3\")%4%5)")
                           .arg(N, T, in.code == DSOutcomeModelLogit ? QStringLiteral("logit") : QStringLiteral("probit"),
                                W, glmControl);
            fit.table = rErrorsTable(in, false, summary);
        } else {
            leastSquares(N);
        }
        return fit;
    }
    // R's ordered and multinomial fits have no robust errors.
    const QString noRobust = in.robust ? QStringLiteral("# R has no robust errors for this model: the errors below are classical\n")
                                       : QString();
    if (in.kind == Kind::Categorical) {
        if (in.code == DSOutcomeModelMultinomialLogit) {
            // nnet's multinom takes the regressors as they are, one set per
            // category against the base; mlogit would read them as varying
            // by alternative, which wide data do not.
            fit.libraries = QStringLiteral("library(nnet)\n");
            fit.call = QStringLiteral("multinom(relevel(as.factor(%1), ref = \"%2\") ~ %3%4, "
                                      "reltol = 1e-15, maxit = 1000, trace = FALSE)")
                           .arg(N, in.baseValue, T, W);
            // summary gives no p-values: z tests, one row a category.
            fit.afterFit = QStringLiteral("s <- summary(fit)\n");
            fit.table = noRobust + QStringLiteral("list(Estimate = s$coefficients, `Std. Error` = s$standard.errors, "
                                                  "`Pr(>|z|)` = 2 * pnorm(-abs(s$coefficients / s$standard.errors)))");
            return fit;
        }
        // polr wants a factor response, and R calls the logit link
        // "logistic"; its summary shows no p-values.
        fit.libraries = QStringLiteral("library(MASS)\n");
        fit.call = QStringLiteral("polr(as.factor(%1) ~ %2, method = \"%3\"%4, control = list(reltol = 1e-15, maxit = 1000))")
                       .arg(N, T,
                            in.code == DSOutcomeModelOrderedProbit ? QStringLiteral("probit") : QStringLiteral("logistic"),
                            W);
        // polr's Hessian is a finite difference of its gradient, in steps
        // of 1e-3 that cost its errors three digits; from the optimum, in
        // steps of 1e-6.
        fit.afterFit = QStringLiteral("fit <- update(fit, start = c(coef(fit), fit$zeta), Hess = TRUE, control = list(reltol = 1e-15, "
                                      "maxit = 1000, ndeps = rep(1e-6, length(coef(fit)) + length(fit$zeta))))\n");
        fit.table = noRobust + QStringLiteral("lmtest::coeftest(fit, df = Inf)");
        return fit;
    }
    switch (in.code) {
    case DSOutcomeModelCox: {
        // Without censoring every row is a failure at its time.
        const QString censored = censoredText(in, kRConditions);
        const QString survival = censored.isEmpty()
                                     ? QStringLiteral("Surv(%1)").arg(rSurvivalTime(in))
                                     : QStringLiteral("Surv(%1, !(%2))").arg(rSurvivalTime(in), censored);
        // coxph's robust errors are the sandwich of its scores (HC0), by
        // row or by cluster.
        QString robust;
        if (in.robust)
            robust = in.cluster.isEmpty() ? QStringLiteral(", robust = TRUE") : QStringLiteral(", cluster = %1").arg(in.cluster);
        fit.libraries = QStringLiteral("library(survival)\n");
        fit.call = QStringLiteral("coxph(%1 ~ %2, ties = \"breslow\"%3%4, control = coxph.control(eps = 1e-10, iter.max = 100))")
                       .arg(survival, T, W, robust);
        fit.table = summary;
        return fit;
    }
    case DSOutcomeModelNegativeBinomial:
        fit.libraries = QStringLiteral("library(MASS)\n");
        fit.call = QStringLiteral("glm.nb(%1 ~ %2%3%4)").arg(N, T, W, glmControl);
        fit.table = rErrorsTable(in, false, summary);
        return fit;
    case DSOutcomeModelPoisson:
        fit.call = QStringLiteral("glm(%1 ~ %2, family=poisson%3%4)").arg(N, T, W, glmControl);
        fit.table = rErrorsTable(in, false, summary);
        return fit;
    case DSOutcomeModelGeometric:
        // The geometric model fixes the dispersion at 1; summary.glm would
        // estimate it.
        fit.libraries = QStringLiteral("library(MASS)\n");
        fit.call = QStringLiteral("glm(%1 ~ %2, family=negative.binomial(theta = 1)%3%4)").arg(N, T, W, glmControl);
        fit.table = rErrorsTable(in, false, QStringLiteral("summary(fit, dispersion = 1)"));
        return fit;
    default:
        leastSquares(in.code == DSOutcomeModelLogLinear ? QStringLiteral("log(%1)").arg(N) : N);
        return fit;
    }
}

// The fit, then its table of coefficients, errors and p-values.
QString rCommand(const CommandInputs &in)
{
    const RFit fit = rFit(in);
    return QStringLiteral("%1fit <- %2\n%3%4").arg(fit.libraries, fit.call, fit.afterFit, fit.table);
}

QString stataCommand(const CommandInputs &in)
{
    QStringList terms;
    for (const CommandInputs::Term &t : in.terms) {
        if (t.interaction)
            terms << QStringLiteral("%1.%2##%3.%4")
                         .arg(t.categorical ? QStringLiteral("i") : QStringLiteral("c"), t.name,
                              t.secondCategorical ? QStringLiteral("i") : QStringLiteral("c"), t.second);
        else
            terms << (t.categorical ? QStringLiteral("i.%1").arg(t.name) : t.name);
    }
    // Fixed effects: least squares absorbs the panels (areg) and Poisson
    // conditions on them (xtpoisson, fe), both the same slopes and errors as
    // one intercept a panel; every other model takes that intercept as a
    // factor of the panel column, as our fits do (a conditional logit would
    // give other numbers).
    const QString &P = in.panel;
    const bool absorbed = !P.isEmpty() && in.kind == Kind::Cardinal
                          && (in.code == DSOutcomeModelPoisson
                              || ((in.code == DSOutcomeModelLinear || in.code == DSOutcomeModelLogLinear)
                                  && in.cluster.isEmpty()));
    if (!P.isEmpty() && !absorbed)
        terms << QStringLiteral("i.%1").arg(P);
    const QString T = terms.join(u' ');
    const QString &N = in.outcome;
    QString text;
    QStringList options;
    const QString exposure = in.exposure.isEmpty() ? QString() : QStringLiteral("exposure(%1)").arg(in.exposure);
    const bool areg = absorbed && in.code != DSOutcomeModelPoisson;
    const QString leastSquares = areg ? QStringLiteral("areg") : QStringLiteral("regress");
    if (areg)
        options << QStringLiteral("absorb(%1)").arg(P);
    auto countOptions = [&] {
        if (!exposure.isEmpty())
            options << exposure;
        if (in.oddsRatios)
            options << QStringLiteral("irr");
    };
    if (in.kind == Kind::Binary) {
        if (in.code == DSOutcomeModelProbit) {
            text = QStringLiteral("probit %1 %2").arg(N, T);
        } else if (in.code == DSOutcomeModelLogit) {
            text = QStringLiteral("logistic %1 %2").arg(N, T);
            if (!in.oddsRatios)
                options << QStringLiteral("coef");
        } else {
            text = QStringLiteral("regress %1 %2").arg(N, T);
        }
    } else if (in.kind == Kind::Categorical) {
        if (in.code == DSOutcomeModelMultinomialLogit) {
            text = QStringLiteral("mlogit %1 %2").arg(N, T);
            options << QStringLiteral("baseoutcome(%1)").arg(in.baseValue);
            if (in.oddsRatios)
                options << QStringLiteral("rrr");
        } else if (in.code == DSOutcomeModelOrderedProbit) {
            text = QStringLiteral("oprobit %1 %2").arg(N, T);
        } else {
            text = QStringLiteral("ologit %1 %2").arg(N, T);
            if (in.oddsRatios)
                options << QStringLiteral("or");
        }
    } else {
        switch (in.code) {
        case DSOutcomeModelCox: {
            QString time = N;
            if (!in.startTime.isEmpty() || !in.defaultColumn.isEmpty()) {
                time = QStringLiteral("%1_time").arg(N);
                text += !in.startTime.isEmpty()
                            ? QStringLiteral("generate %1 = %2 - %3\n").arg(time, in.endTime, in.startTime)
                            : QStringLiteral("generate %1 = cond(missing(%2), %3, %2)\n").arg(time, N, in.defaultColumn);
            }
            const QString censored = censoredText(in, kStataConditions);
            if (censored.isEmpty()) {
                text += QStringLiteral("stset %1\nstcox %2").arg(time, T);
            } else {
                text += QStringLiteral("generate byte %1_event = !(%2)\nstset %3, failure(%1_event)\nstcox %4")
                            .arg(N, censored, time, T);
            }
            if (!in.strata.isEmpty())
                options << QStringLiteral("strata(%1)").arg(in.strata);
            if (!in.oddsRatios)
                options << QStringLiteral("nohr");
            break;
        }
        case DSOutcomeModelNegativeBinomial:
            text = QStringLiteral("nbreg %1 %2").arg(N, T);
            countOptions();
            break;
        case DSOutcomeModelPoisson:
            if (absorbed) {
                text = QStringLiteral("xtset %1\nxtpoisson %2 %3").arg(P, N, T);
                options << QStringLiteral("fe");
            } else {
                text = QStringLiteral("poisson %1 %2").arg(N, T);
            }
            countOptions();
            break;
        case DSOutcomeModelGeometric:
            // Stata has no geometric command: the negative binomial of
            // dispersion 1, whose exponentiated coefficients glm calls eform.
            text = QStringLiteral("glm %1 %2").arg(N, T);
            options << QStringLiteral("family(nbinomial 1)") << QStringLiteral("link(log)");
            if (!exposure.isEmpty())
                options << exposure;
            if (in.oddsRatios)
                options << QStringLiteral("eform");
            break;
        case DSOutcomeModelLogLinear:
            text = QStringLiteral("generate ln%1 = ln(%1)\n%2 ln%1 %3").arg(N, leastSquares, T);
            if (!exposure.isEmpty())
                options << exposure;
            break;
        default:
            text = QStringLiteral("%1 %2 %3").arg(leastSquares, N, T);
            if (!exposure.isEmpty())
                options << exposure;
            break;
        }
    }
    if (!in.weight.isEmpty())
        text += QStringLiteral(" [aweight=%1]").arg(in.weight);
    else if (!in.frequency.isEmpty())
        text += QStringLiteral(" [fweight=%1]").arg(in.frequency);
    if (in.robust)
        options << (in.cluster.isEmpty() ? QStringLiteral("vce(robust)") : QStringLiteral("vce(cluster %1)").arg(in.cluster));
    if (!in.constant && P.isEmpty())
        options << QStringLiteral("noconstant");
    if (!options.isEmpty())
        text += QStringLiteral(", %1").arg(options.join(u' '));
    return text;
}

// SPSS's REGRESSION reads every variable as a number: the dummies of the
// categories and the products of interactions are computed first, one
// "compute" line each, and entered in the model's order.
struct SpssRegressors {
    QString computes;
    QStringList names;
};

SpssRegressors spssRegressors(const CommandInputs &in)
{
    struct Column {
        QString name, expression;
    };
    auto expand = [](const QString &name, bool categorical, const QStringList &levels) {
        QList<Column> columns;
        if (!categorical)
            return QList<Column>{{name, name}};
        for (const QString &level : levels) {
            QString suffix = level;
            suffix.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]")), QStringLiteral("_"));
            columns << Column{QStringLiteral("%1_%2").arg(name, suffix), QStringLiteral("(%1 = %2)").arg(name, level)};
        }
        return columns;
    };
    SpssRegressors out;
    for (const CommandInputs::Term &t : in.terms) {
        QList<Column> columns = expand(t.name, t.categorical, t.levels);
        if (t.interaction) {
            QList<Column> products;
            for (const Column &a : columns)
                for (const Column &b : expand(t.second, t.secondCategorical, t.secondLevels))
                    products << Column{QStringLiteral("%1_by_%2").arg(a.name, b.name),
                                       QStringLiteral("%1 * %2").arg(a.expression, b.expression)};
            columns = products;
        }
        for (const Column &c : columns) {
            if (c.name != c.expression)
                out.computes += QStringLiteral("compute %1 = %2.\n").arg(c.name, c.expression);
            out.names << c.name;
        }
    }
    return out;
}

// GENLIN's errors: robust ones are the sandwich of the scores (HC0, as our
// likelihood fits have them); its clusters come through /repeated, which
// leaves out our small-sample factor G / (G - 1).
QString spssGenlinErrors(const CommandInputs &in)
{
    if (!in.robust)
        return QString();
    if (!in.cluster.isEmpty())
        return QStringLiteral(" /repeated subject=%1 corrtype=independent").arg(in.cluster);
    return QStringLiteral(" /criteria covb=robust");
}

// A comment line for errors that the procedure cannot give as we do.
QString spssErrorsComment(const CommandInputs &in, bool clustersOnly)
{
    if (!in.robust || (clustersOnly && in.cluster.isEmpty()))
        return QString();
    return in.cluster.isEmpty()
               ? QStringLiteral("* SPSS has no robust errors for this model: the errors below are classical.\n")
               : QStringLiteral("* SPSS gives clustered errors without the factor G / (G - 1) that ours carry.\n");
}

// Categorical regressors enter every procedure as their dummies, computed
// first, so that the first category is the reference as in our fits (SPSS
// factors take the last); the panels of fixed effects enter as a factor,
// whose own intercepts are not reported.
QString spssCommand(const CommandInputs &in)
{
    const SpssRegressors regressors = spssRegressors(in);
    const QString R = regressors.names.join(u' ');
    const QString &P = in.panel;
    const QString &N = in.outcome;
    QString text;
    if (!in.frequency.isEmpty())
        text += QStringLiteral("weight by %1.\n").arg(in.frequency);
    text += regressors.computes;
    auto with = [](const QString &names) {
        return names.isEmpty() ? QString() : QStringLiteral(" with %1").arg(names);
    };
    auto by = [&] {
        return P.isEmpty() ? QString() : QStringLiteral(" by %1").arg(P);
    };
    const QString modelTerms = P.isEmpty() ? R : QStringLiteral("%1 %2").arg(R, P).trimmed();
    // A generalised linear model of the outcome, for what the other
    // procedures cannot fit: robust errors, fixed effects of a probit.
    auto genlin = [&](const QString &dependent, const QString &distribution, const QString &link) -> QString {
        QString model = QStringLiteral("genlin %1%2%3 /model %4").arg(dependent, by(), with(R), modelTerms);
        if (!in.exposure.isEmpty())
            model += QStringLiteral(" offset=ln%1").arg(in.exposure);
        if (!in.constant || !P.isEmpty())
            model += QStringLiteral(" intercept=no");
        model += QStringLiteral(" distribution=%1 link=%2").arg(distribution, link);
        model += spssGenlinErrors(in);
        if (in.oddsRatios)
            model += QStringLiteral(" /print solution (exponentiated)");
        return model + u'.';
    };
    auto origin = [&] {
        return in.constant ? QString() : QStringLiteral(" /origin");
    };
    if (in.kind == Kind::Binary && (in.code == DSOutcomeModelLogit || in.code == DSOutcomeModelProbit)) {
        const QString link = in.code == DSOutcomeModelLogit ? QStringLiteral("logit") : QStringLiteral("probit");
        // GENLIN models the chance of the outcome's last value (1) with
        // its first as the reference.
        if (in.robust || (in.code == DSOutcomeModelProbit && !P.isEmpty()))
            return text + genlin(QStringLiteral("%1 (reference=first)").arg(N), QStringLiteral("binomial"), link);
        if (in.code == DSOutcomeModelLogit) {
            text += QStringLiteral("logistic regression %1%2").arg(N, with(modelTerms));
            if (!P.isEmpty())
                text += QStringLiteral(" /categorical = %1").arg(P);
            return text + origin() + u'.';
        }
        return text + QStringLiteral("compute subject = 1.\nprobit %1 of subject%2 /model=probit").arg(N, with(R))
               + origin() + u'.';
    }
    if (in.kind == Kind::Categorical) {
        text += spssErrorsComment(in, false);
        if (in.code == DSOutcomeModelMultinomialLogit)
            text += QStringLiteral("nomreg %1 (base=%2)%3%4").arg(N, in.baseValue, by(), with(R));
        else
            text += QStringLiteral("plum %1%2%3 /link=%4")
                        .arg(N, by(), with(R),
                             in.code == DSOutcomeModelOrderedProbit ? QStringLiteral("probit") : QStringLiteral("logit"));
        return text + u'.';
    }
    if (in.kind == Kind::Cardinal && in.code == DSOutcomeModelCox) {
        text += spssErrorsComment(in, false);
        const QString censored = censoredText(in, kSPSSConditions);
        QString time = N;
        if (!in.startTime.isEmpty()) {
            time = QStringLiteral("%1_time").arg(N);
            text += QStringLiteral("compute %1 = %2 - %3.\n").arg(time, in.endTime, in.startTime);
        } else if (!in.defaultColumn.isEmpty()) {
            time = QStringLiteral("%1_time").arg(N);
            text += QStringLiteral("compute %1 = %2.\nif (missing(%2)) %1 = %3.\n").arg(time, N, in.defaultColumn);
        }
        text += QStringLiteral("compute censored = %1.\ncoxreg variables = %2%3 /status censored(0)")
                    .arg(censored.isEmpty() ? QStringLiteral("0") : QStringLiteral("(%1)").arg(censored), time,
                         with(modelTerms));
        if (!P.isEmpty())
            text += QStringLiteral(" /categorical = %1").arg(P);
        if (!in.strata.isEmpty())
            text += QStringLiteral(" /strata = %1").arg(in.strata);
        return text + u'.';
    }
    if (in.kind == Kind::Cardinal
        && (in.code == DSOutcomeModelPoisson || in.code == DSOutcomeModelGeometric
            || in.code == DSOutcomeModelNegativeBinomial)) {
        if (!in.exposure.isEmpty())
            text += QStringLiteral("compute ln%1 = ln(%1).\n").arg(in.exposure);
        // The geometric model is the negative binomial of dispersion 1.
        const QString distribution = in.code == DSOutcomeModelNegativeBinomial ? QStringLiteral("negbin(MLE)")
                                     : in.code == DSOutcomeModelGeometric      ? QStringLiteral("negbin(1)")
                                                                               : QStringLiteral("poisson");
        if (!in.cluster.isEmpty())
            text += spssErrorsComment(in, true);
        return text + genlin(N, distribution, QStringLiteral("log"));
    }
    // Least squares.
    QString dependent = N;
    if (in.kind == Kind::Cardinal && in.code == DSOutcomeModelLogLinear) {
        text += QStringLiteral("compute ln%1 = ln(%1).\n").arg(N);
        dependent = QStringLiteral("ln%1").arg(N);
    }
    const QString regwgt = in.weight.isEmpty() ? QString() : QStringLiteral(" /regwgt=%1").arg(in.weight);
    if (!in.robust && P.isEmpty())
        return text + QStringLiteral("regression /dependent %1 /method = enter %2").arg(dependent, R) + regwgt + origin()
               + u'.';
    // UNIANOVA takes the panels as a factor and gives HC1 errors.
    if (!in.cluster.isEmpty())
        text += QStringLiteral("* SPSS has no clustered errors for least squares: the errors below are robust (HC1).\n");
    text += QStringLiteral("unianova %1%2%3").arg(dependent, by(), with(R));
    if (!in.weight.isEmpty())
        text += QStringLiteral(" /regwgt=%1").arg(in.weight);
    if (!in.constant || !P.isEmpty())
        text += QStringLiteral(" /intercept=exclude");
    if (in.robust)
        text += QStringLiteral(" /robust=hc1");
    return text + QStringLiteral(" /print parameter /design = %1.").arg(modelTerms);
}

// The procedure SAS fits a model with, and what it adds to its statements.
struct SasProcedure {
    QString name;
    QString dataOptions;      // after data=table
    QString procedureOptions; // after the data option
    QStringList classes;      // names of the class statement
    QStringList options;      // of the model statement
    QStringList statements;   // after the model statement
    bool freq = true;         // takes a freq statement
};

// Categorical regressors take the first category as the reference, as our
// fits do (SAS's default is the last). Least squares (REG, GLM, SURVEYREG)
// take no reference option: there the data step computes the dummies and
// the products, as for SPSS. The panels of fixed effects are a class
// variable whose own intercepts are not reported. Robust and clustered
// errors: SURVEYREG for least squares (HC1 by row; G / (G - 1) times
// (N - 1) / (N - k) by cluster, as ours), GENMOD's repeated statement for
// the likelihood models that LOGISTIC fits, PHREG's sandwich for Cox.
QString sasCommand(const CommandInputs &in)
{
    const bool cox = in.kind == Kind::Cardinal && in.code == DSOutcomeModelCox;
    const bool counts = in.kind == Kind::Cardinal
                        && (in.code == DSOutcomeModelPoisson || in.code == DSOutcomeModelNegativeBinomial
                            || in.code == DSOutcomeModelGeometric);
    const bool choice = in.kind != Kind::Cardinal
                        && !(in.kind == Kind::Binary && in.code != DSOutcomeModelLogit && in.code != DSOutcomeModelProbit);
    const bool leastSquares = !cox && !counts && !choice;
    const QString &P = in.panel;
    QStringList steps; // lines of the data step, when one is needed
    QStringList terms, classes;
    if (leastSquares) {
        const SpssRegressors regressors = spssRegressors(in);
        for (const QString &line : regressors.computes.split(u'\n', Qt::SkipEmptyParts))
            steps << QString(line).remove(0, int(strlen("compute "))).replace(QRegularExpression(QStringLiteral("\\.$")),
                                                                               QStringLiteral(";"));
        terms = regressors.names;
    } else {
        for (const CommandInputs::Term &t : in.terms) {
            terms << (t.interaction ? QStringLiteral("%1*%2").arg(t.name, t.second) : t.name);
            if (!t.interaction && t.categorical)
                classes << t.name;
            // A categorical input of an interaction is a class variable too.
            if (t.interaction && t.categorical && !classes.contains(t.name))
                classes << t.name;
            if (t.interaction && t.secondCategorical && !classes.contains(t.second))
                classes << t.second;
        }
    }
    if (!P.isEmpty())
        terms << P;
    QString dependent = in.outcome;
    SasProcedure proc;
    if (!in.exposure.isEmpty()) {
        steps << QStringLiteral("log%1 = log(%1);").arg(in.exposure);
        proc.options << QStringLiteral("offset=log%1").arg(in.exposure);
    }
    if (in.kind == Kind::Cardinal && in.code == DSOutcomeModelLogLinear) {
        steps << QStringLiteral("log%1 = log(%1);").arg(in.outcome);
        dependent = QStringLiteral("log%1").arg(in.outcome);
    }
    // Robust errors by row in GENMOD need a subject a row.
    const bool genmodRobust = in.robust && (counts || (choice && in.kind == Kind::Binary));
    if (genmodRobust && in.cluster.isEmpty())
        steps << QStringLiteral("obs = _n_;");
    QString comment;
    if (leastSquares) {
        if (in.robust) {
            proc.name = QStringLiteral("surveyreg");
            proc.options << QStringLiteral("solution");
            if (!in.cluster.isEmpty())
                proc.statements << QStringLiteral("cluster %1").arg(in.cluster);
            // SURVEYREG weighs by sampling weights and counts no rows twice.
            proc.freq = false;
            if (!in.frequency.isEmpty())
                comment += QStringLiteral("/* SURVEYREG has no freq statement: the rows are counted once each. */\n");
        } else if (!P.isEmpty()) {
            proc.name = QStringLiteral("glm");
            proc.options << QStringLiteral("solution");
        } else {
            proc.name = QStringLiteral("reg");
        }
        if (!P.isEmpty())
            proc.classes << P;
    } else if (cox) {
        proc.name = QStringLiteral("phreg");
        const QString censored = censoredText(in, kSASConditions);
        if (!in.startTime.isEmpty())
            steps << QStringLiteral("%1_time = %2 - %3;").arg(in.outcome, in.endTime, in.startTime);
        else if (!in.defaultColumn.isEmpty())
            steps << QStringLiteral("%1_time = coalesce(%1, %2);").arg(in.outcome, in.defaultColumn);
        if (!in.startTime.isEmpty() || !in.defaultColumn.isEmpty())
            dependent = QStringLiteral("%1_time").arg(in.outcome);
        if (!censored.isEmpty()) {
            steps << QStringLiteral("censored = (%1);").arg(censored);
            dependent += QStringLiteral("*censored(1)");
        }
        if (!in.strata.isEmpty())
            proc.statements << QStringLiteral("strata %1").arg(in.strata);
        if (in.robust) {
            proc.procedureOptions = QStringLiteral(" covs(aggregate)");
            if (!in.cluster.isEmpty())
                proc.statements << QStringLiteral("id %1").arg(in.cluster);
        }
        proc.classes = classes;
        if (!P.isEmpty())
            proc.classes << P;
    } else if (counts || genmodRobust) {
        proc.name = QStringLiteral("genmod");
        if (counts) {
            proc.options.prepend(in.code == DSOutcomeModelPoisson ? QStringLiteral("dist=poisson") : QStringLiteral("dist=negbin"));
            // The geometric model is the negative binomial of dispersion 1.
            if (in.code == DSOutcomeModelGeometric)
                proc.options << QStringLiteral("scale=1") << QStringLiteral("noscale");
        } else {
            proc.dataOptions = QStringLiteral(" descending");
            proc.options << QStringLiteral("dist=binomial")
                         << (in.code == DSOutcomeModelProbit ? QStringLiteral("link=probit") : QStringLiteral("link=logit"));
        }
        proc.classes = classes;
        if (!P.isEmpty())
            proc.classes << P;
        if (in.robust) {
            const QString subject = in.cluster.isEmpty() ? QStringLiteral("obs") : in.cluster;
            if (!proc.classes.contains(subject))
                proc.classes << subject;
            proc.statements << QStringLiteral("repeated subject=%1 / type=ind").arg(subject);
            if (!in.cluster.isEmpty())
                comment += QStringLiteral("/* GENMOD's empirical errors leave out the factor G / (G - 1) that ours carry. */\n");
        }
    } else {
        proc.name = QStringLiteral("logistic");
        proc.classes = classes;
        if (!P.isEmpty())
            proc.classes << P;
        if (in.kind == Kind::Binary) {
            // The chance of the outcome's higher value, 1.
            proc.dataOptions = QStringLiteral(" descending");
            if (in.code == DSOutcomeModelProbit)
                proc.options << QStringLiteral("link=probit");
            else if (in.oddsRatios)
                proc.options << QStringLiteral("expb");
        } else if (in.code == DSOutcomeModelMultinomialLogit) {
            // Each category against the outcome's base, as ours.
            dependent = QStringLiteral("%1(ref=\"%2\")").arg(in.outcome, in.baseValue);
            proc.options << QStringLiteral("link=glogit");
            if (in.oddsRatios)
                proc.options << QStringLiteral("expb");
        } else {
            // Descending: the chance of the higher categories rises with
            // the linear predictor, the sign of our coefficients.
            proc.dataOptions = QStringLiteral(" descending");
            if (in.code == DSOutcomeModelOrderedProbit)
                proc.options << QStringLiteral("link=normit");
        }
        if (in.robust)
            comment += QStringLiteral("/* LOGISTIC has no robust errors for this model: the errors below are classical. */\n");
    }
    if (!in.constant && P.isEmpty() && !cox)
        proc.options << QStringLiteral("noint");
    QString text;
    if (!steps.isEmpty())
        text += QStringLiteral("data %1;\nset %1;\n%2\nrun;\n\n").arg(in.table, steps.join(u'\n'));
    text += comment;
    text += QStringLiteral("proc %1 data=%2%3%4;\n").arg(proc.name, in.table, proc.dataOptions, proc.procedureOptions);
    // One class statement; the likelihood procedures take the reference
    // option, GLM and SURVEYREG list the panels alone.
    if (!proc.classes.isEmpty())
        text += QStringLiteral("  class %1%2;\n")
                    .arg(proc.classes.join(u' '), leastSquares ? QString() : QStringLiteral(" / param=ref ref=first"));
    text += QStringLiteral("  model %1 = %2").arg(dependent, terms.join(u' '));
    if (!proc.options.isEmpty())
        text += QStringLiteral(" / %1").arg(proc.options.join(u' '));
    text += QStringLiteral(";\n");
    for (const QString &statement : proc.statements)
        text += QStringLiteral("  %1;\n").arg(statement);
    if (!in.weight.isEmpty())
        text += QStringLiteral("  weight %1;\n").arg(in.weight);
    if (!in.frequency.isEmpty() && proc.freq)
        text += QStringLiteral("  freq %1;\n").arg(in.frequency);
    return text + QStringLiteral("run;\n");
}


// The text of one package, its columns named as it reads them.
QString commandInPackage(const CommandInputs &in, Package package)
{
    QList<std::pair<QString, QString>> renamed;
    const CommandInputs named = inPackage(in, package, &renamed);
    QString text;
    switch (package) {
    case Package::R:
        text = rCommand(named);
        break;
    case Package::Stata:
        text = stataCommand(named);
        break;
    case Package::SPSS:
        text = spssCommand(named);
        break;
    case Package::SAS:
        text = sasCommand(named);
        break;
    }
    return renamingLines(renamed, package, named.table) + text;
}

} // namespace

QString DSRegressionModel::REstimationCommandForOutcome(DSOutcomeVariable *outcome) const
{
    return commandInPackage(inputsFor(this, outcome), Package::R);
}

QString DSRegressionModel::StataEstimationCommandForOutcome(DSOutcomeVariable *outcome) const
{
    return commandInPackage(inputsFor(this, outcome), Package::Stata);
}

QString DSRegressionModel::SPSSEstimationCommandForOutcome(DSOutcomeVariable *outcome) const
{
    return commandInPackage(inputsFor(this, outcome), Package::SPSS);
}

QString DSRegressionModel::SASEstimationCommandForOutcome(DSOutcomeVariable *outcome) const
{
    return commandInPackage(inputsFor(this, outcome), Package::SAS);
}
