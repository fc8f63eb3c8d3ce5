// The pieces the kinds' command writers share: names as each package
// reads them, the terms of each package, and each package's frame around a
// kind's own call.
#include "regression/ds_model_commands.h"

#include "stats/ds_censoring_commands.h"
#include "stats/ds_command_names.h"
#include "stats/ds_command_syntax.h"

#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <tuple>

namespace {

using Level = DSCommandLevel;
using Input = DSCommandInput;
using Term = DSCommandTerm;
using CommandInputs = DSModelCommandInputs;
using Package = DSCommandPackage;

} // namespace

// The estimation-command window's code of the package.
qint64 ds_command_syntax(DSCommandPackage package)
{
    switch (package) {
    case Package::SAS:
        return 2;
    case Package::SPSS:
        return 3;
    case Package::Stata:
        return 4;
    default:
        return 1;
    }
}

QString ds_command_package_name(const QString &name, DSCommandPackage package)
{
    return ds_command_name(name, ds_command_syntax(package));
}

QString ds_command_level_literal(const DSCommandLevel &level, DSCommandPackage package)
{
    return level.number ? QString::number(level.value, 'g', QLocale::FloatingPointShortest)
                        : ds_command_string_literal(level.text, ds_command_syntax(package));
}

// The inputs with every column named as name says. A time's count is
// named after its column.
CommandInputs ds_command_inputs_in_package(CommandInputs in, DSCommandPackage package, const DSCommandNamer &name)
{
    for (QString *field : {&in.outcome, &in.exposure, &in.weight, &in.strata, &in.frequency, &in.cluster, &in.panel,
                           &in.defaultColumn, &in.startTime, &in.endTime, &in.cause})
        if (!field->isEmpty())
            *field = name(*field);
    for (QString &column : in.censoringColumns)
        column = name(column);
    QMap<QString, QStringList> texts;
    for (auto it = in.groupTexts.cbegin(); it != in.groupTexts.cend(); ++it)
        texts.insert(name(it.key()), it.value());
    in.groupTexts = texts;
    for (Term &t : in.terms)
        for (Input *input : {&t.first, &t.second}) {
            // The count is named after its column, as the package names it.
            const QString suffix = input->counted.mid(input->name.size());
            if (!input->name.isEmpty())
                input->name = name(input->name);
            if (!suffix.isEmpty())
                input->counted = ds_command_derived_name(input->name, suffix, ds_command_syntax(package));
        }
    in.name = name;
    return in;
}

namespace {

QString shortest(double x)
{
    return QString::number(x, 'g', QLocale::FloatingPointShortest);
}

// A number as R's as.character writes it, which is how factor() names a
// level: the fewest significant digits, up to 15, that give the number to
// 15 digits, in fixed notation unless scientific notation is narrower.
QString rNumberText(double v)
{
    const double target = QString::asprintf("%.14e", v).toDouble();
    int digits = 1;
    while (digits < 15 && QString::asprintf("%.*e", digits - 1, v).toDouble() != target)
        ++digits;
    const QString scientific = QString::asprintf("%.*e", digits - 1, v);
    const int exponent = scientific.mid(scientific.indexOf(u'e') + 1).toInt();
    const QString fixed = QString::asprintf("%.*f", std::max(0, digits - 1 - exponent), v);
    return fixed.size() <= scientific.size() ? fixed : scientific;
}

// The name a category's dummy takes after its column's: the value's
// letters and digits, others as "_".
QString levelSuffix(const Level &level)
{
    QString suffix = level.number ? shortest(level.value) : level.text;
    suffix.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]")), QStringLiteral("_"));
    return suffix;
}

// Whether the outcome of categories is numbered first: its levels are
// texts, or numbers in another order than theirs.
bool outcomeCoded(const CommandInputs &in)
{
    if (in.family != DSModelFamily::Category)
        return false;
    for (qsizetype k = 0; k < in.outcomeLevels.size(); ++k)
        if (!in.outcomeLevels[k].number || (k > 0 && !(in.outcomeLevels[k - 1].value < in.outcomeLevels[k].value)))
            return true;
    return false;
}

// Whether each text level is one string of the package, which its lists
// of values take (ds_command_literal_is_one_string).
bool allOneString(const QList<Level> &levels, DSCommandPackage package)
{
    return std::all_of(levels.begin(), levels.end(), [package](const Level &level) {
        return level.number || ds_command_literal_is_one_string(level.text, ds_command_syntax(package));
    });
}

// Stata's codes 1 and up of the texts of column, into coded, each by a
// comparison with its literal; missing elsewhere.
QString comparedCodes(const QString &column, const QList<Level> &levels, const QString &coded)
{
    QString lines = QStringLiteral("generate long %1 = .\n").arg(coded);
    for (qsizetype k = 0; k < levels.size(); ++k)
        lines += QStringLiteral("replace %1 = %2 if %3 == %4\n")
                     .arg(coded)
                     .arg(k + 1)
                     .arg(column, ds_command_level_literal(levels[k], DSCommandPackage::Stata));
    return lines;
}

// The lines that give the levels (texts, or numbers) of column the codes 1
// and up in their order, into coded; missing elsewhere.
QString codingLines(const QString &column, const QList<Level> &levels, const QString &coded, const QString &table,
                    DSCommandPackage package)
{
    QStringList pairs;
    for (qsizetype k = 0; k < levels.size(); ++k) {
        const QString value = ds_command_level_literal(levels[k], package);
        switch (package) {
        case Package::Stata:
            pairs << (levels[k].number ? QStringLiteral("(%1=%2)").arg(value, QString::number(k + 1))
                                       : QStringLiteral("%1 %2").arg(k + 1).arg(value));
            break;
        case Package::SPSS:
            pairs << QStringLiteral("(%1=%2)").arg(value, QString::number(k + 1));
            break;
        default:
            pairs << QStringLiteral("  when (%1) %2 = %3;\n").arg(value, coded, QString::number(k + 1));
            break;
        }
    }
    switch (package) {
    case Package::Stata:
        // A text's codes by a value label (encode takes numbers only from
        // one), a number's by recode; a text no label can hold (a line
        // break) by comparisons.
        if (!levels.isEmpty() && !levels.first().number && !allOneString(levels, package))
            return comparedCodes(column, levels, coded);
        if (!levels.isEmpty() && !levels.first().number)
            return QStringLiteral("label define %1 %2\nencode %3, generate(%1) label(%1) noextend\n")
                .arg(coded, pairs.join(u' '), column);
        return QStringLiteral("recode %1 %2, generate(%3)\n").arg(column, pairs.join(u' '), coded);
    case Package::SPSS:
        return QStringLiteral("recode %1 %2 into %3.\n").arg(column, pairs.join(u' '), coded);
    default:
        return QStringLiteral("data %1;\nset %1;\nselect (%2);\n%3  otherwise %4 = .;\nend;\nrun;\n\n")
            .arg(table, column, pairs.join(QString()), coded);
    }
}

// A level as its code: its place among levels, from 1.
Level codeOf(const Level &level, const QList<Level> &levels)
{
    const auto same = [&level](const Level &other) {
        return other.number == level.number && (level.number ? other.value == level.value : other.text == level.text);
    };
    qsizetype k = 0;
    while (k < levels.size() && !same(levels[k]))
        ++k;
    return {true, double(k + 1), {}, k};
}

// Whether SAS's class statement names the reference of each categorical
// input of the column.
bool sasNamesReference(const CommandInputs &in, const QString &column)
{
    for (const Term &t : in.terms)
        for (const Input *x : {&t.first, &t.second})
            if (x->categorical && x->name == column && !x->base.number
                && !ds_command_literal_is_one_string(x->base.text, ds_command_syntax(Package::SAS)))
                return false;
    return true;
}

// A column's texts as levels, in their order.
QList<Level> textLevels(const QStringList &texts)
{
    QList<Level> levels;
    for (qsizetype k = 0; k < texts.size(); ++k)
        levels << Level{false, NAN, texts[k], k};
    return levels;
}

} // namespace

DSModelCommandInputs ds_command_prepared_inputs(CommandInputs in, DSCommandPackage package, QString *lines)
{
    const qint64 syntax = ds_command_syntax(package);
    // An outcome of categories in the order the fit takes them (the R
    // factor's levels keep it).
    if (package != Package::R && outcomeCoded(in)) {
        const QString coded = ds_command_derived_name(in.outcome, QStringLiteral("_n"), syntax);
        *lines += codingLines(in.outcome, in.outcomeLevels, coded, in.table, package);
        in.base = codeOf(in.base, in.outcomeLevels);
        for (Level &level : in.outcomeLevels)
            level = codeOf(level, in.outcomeLevels);
        in.outcome = coded;
    }
    // Stata's factor variables, strata and clusters take numbers; so does a
    // SAS class variable whose reference its class statement cannot name
    // (its ref= takes one string: a text of a line break is none).
    QStringList columns;
    for (const QString &column : in.groupTexts.keys())
        if (package == Package::Stata || (package == Package::SAS && !sasNamesReference(in, column)))
            columns << column;
    for (const QString &column : columns) {
        const QString coded = ds_command_derived_name(column, QStringLiteral("_n"), syntax);
        const QList<Level> levels = textLevels(in.groupTexts.value(column));
        *lines += codingLines(column, levels, coded, in.table, package);
        for (Term &t : in.terms)
            for (Input *x : {&t.first, &t.second}) {
                if (!x->categorical || x->name != column)
                    continue;
                x->name = coded;
                x->base = codeOf(x->base, levels);
                for (Level &level : x->levels)
                    level = codeOf(level, levels);
                for (auto &cell : t.cells)
                    if (std::optional<Level> &level = x == &t.first ? cell.first : cell.second)
                        *level = codeOf(*level, levels);
            }
        for (QString *field : {&in.panel, &in.cluster, &in.strata})
            if (*field == column)
                *field = coded;
    }
    if (in.family != DSModelFamily::Binary || !in.event)
        return in;
    // The binary outcome as the indicator of its event.
    const QString literal = ds_command_level_literal(*in.event, package);
    if (package == Package::R) {
        in.outcome = QStringLiteral("as.numeric(%1 == %2)").arg(in.outcome, literal);
        return in;
    }
    const QString event = ds_command_derived_name(in.outcome, u'_' + levelSuffix(*in.event), syntax);
    switch (package) {
    case Package::Stata:
        *lines += QStringLiteral("generate byte %1 = %2 == %3 if !missing(%2)\n").arg(event, in.outcome, literal);
        break;
    case Package::SPSS:
        // RECODE's keyword takes a text's missing values where PSPP's
        // missing() takes none.
        *lines += QStringLiteral("recode %2 (%3=1) (missing=sysmis) (else=0) into %1.\n").arg(event, in.outcome, literal);
        break;
    default:
        *lines += QStringLiteral("data %1;\nset %1;\n%2 = ifn(missing(%3), ., %3 = %4);\nrun;\n\n")
                      .arg(in.table, event, in.outcome, literal);
        break;
    }
    in.outcome = event;
    return in;
}

QString ds_r_level_name(const DSCommandLevel &level)
{
    return ds_command_string_literal(level.number ? rNumberText(level.value) : level.text, 1);
}

QString ds_r_outcome_factor(const CommandInputs &in)
{
    if (!outcomeCoded(in))
        return QStringLiteral("as.factor(%1)").arg(in.outcome);
    QStringList levels;
    for (const Level &level : in.outcomeLevels)
        levels << ds_command_level_literal(level, Package::R);
    return QStringLiteral("factor(%1, levels = c(%2))").arg(in.outcome, levels.join(QStringLiteral(", ")));
}

// The expression true on a censored row of the Cox outcome, in the
// package's syntax; empty without censoring. A default column stands in
// where the outcome is missing, and such rows are censored; with causes,
// so are the rows of the causes not fitted.
QString ds_command_censored_text(const CommandInputs &in, DSCommandPackage package)
{
    QString censored;
    if (!in.censoring.isEmpty())
        censored = ds_censored_expression(in.censoring, in.censoringByAll, ds_command_syntax(package),
                                          in.name ? in.name : DSCommandNamer([package](const QString &name) {
                                              return ds_command_package_name(name, package);
                                          }));
    static const char *const either[] = {" | ", " | ", " or ", " or "};
    const auto orElse = [&](const QString &more) {
        return censored.isEmpty() ? more : QStringLiteral("(%1)%2%3").arg(censored, QLatin1String(either[int(package)]), more);
    };
    if (!in.defaultColumn.isEmpty()) {
        static const char *const missing[] = {"is.na(%1)", "missing(%1)", "missing(%1)", "missing(%1)"};
        censored = orElse(QString::fromLatin1(missing[int(package)]).arg(in.outcome));
    }
    if (in.cause.isEmpty() || !in.causeLevel)
        return censored;
    static const char *const differs[] = {"%1 != %2", "%1 != %2", "%1 ~= %2", "%1 ne %2"};
    censored = orElse(QString::fromLatin1(differs[int(package)]).arg(in.cause, ds_command_level_literal(*in.causeLevel, package)));
    return package == Package::R ? QStringLiteral("ifelse(is.na(%1), NA, %2)").arg(in.cause, censored) : censored;
}

namespace {

// Each time input once, in term order.
QList<Input> timeInputs(const CommandInputs &in)
{
    QList<Input> times;
    QStringList seen;
    for (const Term &t : in.terms)
        for (const Input *input : {&t.first, &t.second})
            if (input->time && !seen.contains(input->counted)) {
                seen << input->counted;
                times << *input;
            }
    return times;
}

// The hours from midnight at which a time of day's count starts.
QString originHours(const Input &time)
{
    return shortest(time.origin / 3600);
}

// The lines, before the fit, that count each time input's days (hours for
// a time of day) from the start of the day (hour) of its earliest time,
// as the fit counts them; R reads the column as POSIXct times in GMT (a
// time of day as its clock text).
QString rTimeLines(const CommandInputs &in)
{
    QString lines;
    for (const Input &time : timeInputs(in))
        lines += time.timeOfDay
                     ? QStringLiteral("%1 <- as.numeric(as.difftime(as.character(%2), format = \"%H:%M:%OS\", "
                                      "units = \"hours\")) - %3\n")
                           .arg(time.counted, time.name, originHours(time))
                     : QStringLiteral("%1 <- as.numeric(difftime(as.POSIXct(%2, tz = \"GMT\"), %3, units = \"days\"))\n")
                           .arg(time.counted, time.name, ds_command_time_literal(time.origin, 1, time.dateOnly));
    return lines;
}

// The values a numeric or time input enters with: itself, or its count.
QString valueOf(const Input &x)
{
    return x.time ? x.counted : x.name;
}

// A categorical input as an R factor whose reference is the omitted
// category: as.factor when that is the first value of a column of numbers;
// otherwise relevel names it (a text column's levels follow R's collation,
// not necessarily our byte order).
QString rFactor(const Input &x)
{
    if (x.base.number && x.base.position == 0)
        return QStringLiteral("as.factor(%1)").arg(x.name);
    const QString level = x.base.number ? rNumberText(x.base.value) : x.base.text;
    return QStringLiteral("relevel(factor(%1), ref = %2)").arg(x.name, ds_command_string_literal(level, 1));
}

// A category's dummy in R, as a number.
QString rDummy(const Input &x, const Level &level)
{
    return QStringLiteral("as.numeric(%1 == %2)").arg(x.name, ds_command_level_literal(level, Package::R));
}

// A numeric input's terms: its values, then their powers.
QStringList rPowers(const Input &x)
{
    QStringList terms = {valueOf(x)};
    for (qint64 k = 2; k <= x.powers + 1; ++k)
        terms << QStringLiteral("I(%1^%2)").arg(valueOf(x), QString::number(k));
    return terms;
}

// A term in R. With an intercept (or the panels' dummies standing in for
// it) R codes factors and their interactions as our fits do: the
// reference left out where the other regressors span it. Without one R
// would give the first factor all its levels: the dummies are then spelled
// out, one a category or cell that enters the fit.
QStringList rTerm(const Term &t, bool explicitDummies)
{
    if (!t.interaction) {
        if (!t.first.categorical)
            return rPowers(t.first);
        if (!explicitDummies)
            return {rFactor(t.first)};
        QStringList dummies;
        for (const Level &level : t.first.levels)
            dummies << QStringLiteral("I(%1)").arg(rDummy(t.first, level));
        return dummies;
    }
    if (!explicitDummies) {
        auto part = [](const Input &x) { return x.categorical ? rFactor(x) : valueOf(x); };
        return {QStringLiteral("%1:%2").arg(part(t.first), part(t.second))};
    }
    QStringList products;
    for (const auto &[a, b] : t.cells)
        products << QStringLiteral("I(%1 * %2)")
                        .arg(a ? rDummy(t.first, *a) : valueOf(t.first), b ? rDummy(t.second, *b) : valueOf(t.second));
    return products;
}

// R's convergence stops its iterative fits about 1e-4 from the optimum;
// these tolerances bring them to where ours end.
const char *const kRGlmControl = "control = glm.control(epsilon = 1e-15, maxit = 100)";

} // namespace

// Fixed effects are one intercept a panel: a factor of the panel column in
// place of the constant, first, so that it takes every level and the other
// factors their contrasts (the thresholds and the baseline hazard already
// take one level's place in ordered and Cox fits).
DSRFormula ds_r_formula(const CommandInputs &in, bool intercepts, bool strata)
{
    const bool fixedEffects = !in.panel.isEmpty();
    QStringList terms;
    if (intercepts && fixedEffects)
        terms << QStringLiteral("0") << QStringLiteral("factor(%1)").arg(in.panel);
    else if (intercepts && !in.constant)
        terms << QStringLiteral("0");
    const bool explicitDummies = intercepts && !in.constant && !fixedEffects;
    for (const Term &t : in.terms)
        terms << rTerm(t, explicitDummies);
    if (fixedEffects && !intercepts)
        terms << QStringLiteral("factor(%1)").arg(in.panel);
    if (!in.exposure.isEmpty())
        terms << QStringLiteral("offset(log(%1))").arg(in.exposure);
    if (strata && !in.strata.isEmpty())
        terms << QStringLiteral("strata(%1)").arg(in.strata);
    DSRFormula formula;
    // A model of the constant alone.
    formula.terms = terms.isEmpty() ? QStringLiteral("1") : terms.join(QStringLiteral(" + "));
    // Frequency weights count rows and analytic weights (least squares
    // only) weigh them; with both, each row weighs their product.
    QStringList weighting;
    if (!in.weight.isEmpty())
        weighting << in.weight;
    if (!in.frequency.isEmpty())
        weighting << in.frequency;
    formula.weights = weighting.isEmpty() ? QString()
                                          : QStringLiteral(", weights = %1").arg(weighting.join(QStringLiteral(" * ")));
    formula.glmControl = QStringLiteral(", ") + QString::fromLatin1(kRGlmControl);
    return formula;
}

// Robust and clustered errors go through sandwich with the small-sample
// factors of our fits (HC1 and N / (N - k) for least squares, HC0 for
// likelihood models; clusters G / (G - 1), times (N - 1) / (N - k) for
// least squares, vcovCL's default).
QString ds_r_errors_table(const CommandInputs &in, bool leastSquares, const QString &classical)
{
    if (!in.robust)
        return classical;
    if (!in.cluster.isEmpty())
        return QStringLiteral("lmtest::coeftest(fit, vcov = sandwich::vcovCL(fit, cluster = %1))").arg(in.cluster);
    return QStringLiteral("lmtest::coeftest(fit, vcov = sandwich::vcovHC(fit, type = \"%1\"))")
        .arg(leastSquares ? QStringLiteral("HC1") : QStringLiteral("HC0"));
}

void ds_r_keep_informative_panels(const CommandInputs &in, DSRInformativePanels kind, DSRFit *fit)
{
    if (in.panel.isEmpty() || !in.robust || in.cluster.isEmpty())
        return;
    const QString informative = kind == DSRInformativePanels::varying ? QStringLiteral("length(unique(v)) > 1")
                                                                       : QStringLiteral("any(v != 0)");
    fit->afterFit +=
        QStringLiteral("# the window leaves out the panels whose outcome %1 among the rows fitted: they carry no "
                       "information (their intercepts run off to infinity), nor count as clusters\n"
                       "rows <- as.integer(names(fit$y))\n"
                       "informative <- ave(fit$y, %2[rows], FUN = function(v) %3) == 1\n"
                       "kept <- seq_along(%2) %in% rows[informative]\n"
                       "fit <- update(fit, subset = kept)\n")
            .arg(kind == DSRInformativePanels::varying ? QStringLiteral("does not vary")
                                                       : QStringLiteral("is 0 throughout"),
                 in.panel, informative);
    CommandInputs kept = in;
    kept.cluster = QStringLiteral("%1[kept]").arg(in.cluster);
    fit->table = ds_r_errors_table(kept, false);
}

QString ds_r_no_robust_errors(const CommandInputs &in)
{
    return in.robust ? QStringLiteral("# R has no robust errors for this model: the errors below are classical\n")
                     : QString();
}

QString ds_r_command(const CommandInputs &in, const DSRFit &fit)
{
    return QStringLiteral("%1%2fit <- %3\n%4%5").arg(fit.libraries, rTimeLines(in), fit.call, fit.afterFit, fit.table);
}

QString ds_r_least_squares(const CommandInputs &in, const QString &dependent)
{
    const DSRFormula formula = ds_r_formula(in);
    DSRFit fit;
    fit.call = QStringLiteral("lm(%1 ~ %2%3)").arg(dependent, formula.terms, formula.weights);
    // lm counts its residual degrees of freedom in rows; a frequency
    // weight counts its row that many times.
    if (!in.frequency.isEmpty())
        fit.afterFit = in.weight.isEmpty()
                           ? QStringLiteral("fit$df.residual <- sum(weights(fit)) - fit$rank\n")
                           : QStringLiteral("fit$df.residual <- sum(%1[as.integer(names(residuals(fit)))]) - fit$rank\n")
                                 .arg(in.frequency);
    fit.table = ds_r_errors_table(in, true);
    return ds_r_command(in, fit);
}

QString ds_r_binomial(const CommandInputs &in, const QString &link)
{
    const DSRFormula formula = ds_r_formula(in);
    DSRFit fit;
    fit.call = QStringLiteral("glm(%1 ~ %2, family=binomial(link=\"%3\")%4%5)")
                   .arg(in.outcome, formula.terms, link, formula.weights, formula.glmControl);
    fit.table = ds_r_errors_table(in, false);
    ds_r_keep_informative_panels(in, DSRInformativePanels::varying, &fit);
    return ds_r_command(in, fit);
}

// polr wants a factor response (its levels in the outcome's order), and R
// calls the logit link "logistic"; its summary shows no p-values.
QString ds_r_ordered(const CommandInputs &in, const QString &method)
{
    const DSRFormula formula = ds_r_formula(in, false);
    DSRFit fit;
    fit.libraries = QStringLiteral("library(MASS)\n");
    fit.call = QStringLiteral("polr(%1 ~ %2, method = \"%3\"%4, control = list(reltol = 1e-15, maxit = 1000))")
                   .arg(ds_r_outcome_factor(in), formula.terms, method, formula.weights);
    // polr's Hessian is a finite difference of its gradient, in steps of
    // 1e-3 that cost its errors three digits; from the optimum, in steps
    // of 1e-6. Its optimiser stops where the log likelihood changes by a
    // part in 1e15, some slopes a part in 1e6 short of the optimum: from
    // there it goes on while it finds any rise (reltol 0).
    fit.afterFit = QStringLiteral("fit <- update(fit, start = c(coef(fit), fit$zeta), Hess = TRUE, control = list(reltol = 0, "
                                  "maxit = 1000, ndeps = rep(1e-6, length(coef(fit)) + length(fit$zeta))))\n"
                                  "s <- coef(summary(fit))\n");
    // The slopes, then the thresholds ("1|2", ...) as the model pane shows
    // them, each with its z test. Robust errors are sandwich's of the fit
    // (its variance of the slopes and thresholds in that order): the plain
    // sandwich, or by cluster with G / (G - 1), as ours.
    if (!in.robust) {
        fit.table = QStringLiteral("cbind(s, `Pr(>|z|)` = 2 * pnorm(-abs(s[, \"t value\"])))");
        return ds_r_command(in, fit);
    }
    const QString variance = in.cluster.isEmpty()
                                 ? QStringLiteral("sandwich::sandwich(fit)")
                                 : QStringLiteral("sandwich::vcovCL(fit, cluster = %1)").arg(in.cluster);
    fit.table = QStringLiteral("b <- c(coef(fit), fit$zeta)\n"
                               "se <- sqrt(diag(%1))\n"
                               "cbind(Estimate = b, `Std. Error` = se, `z value` = b / se, `Pr(>|z|)` = 2 * pnorm(-abs(b / se)))")
                    .arg(variance);
    return ds_r_command(in, fit);
}

namespace {

// A categorical input's factor-variable prefix in Stata: i. when the
// omitted category is the first value; else ib with that value (a whole
// number of 0 or more, as Stata's factor variables are) or with its
// position.
QString stataFactor(const Input &x)
{
    if (x.base.position == 0)
        return QStringLiteral("i.%1").arg(x.name);
    if (x.base.number && x.base.value >= 0 && std::trunc(x.base.value) == x.base.value && x.base.value < 1e9)
        return QStringLiteral("ib%1.%2").arg(shortest(x.base.value), x.name);
    return QStringLiteral("ib(#%1).%2").arg(x.base.position + 1).arg(x.name);
}

// A numeric input's terms in Stata: its values, then their powers as
// products of the variable with itself.
QStringList stataPowers(const Input &x)
{
    QStringList terms = {valueOf(x)};
    for (qint64 k = 2; k <= x.powers + 1; ++k) {
        QStringList factors;
        for (qint64 i = 0; i < k; ++i)
            factors << QStringLiteral("c.%1").arg(valueOf(x));
        terms << factors.join(u'#');
    }
    return terms;
}

// Stata's lines that count each time input's days (hours) as the fit
// does: a date column (%td, days) less its first day, a datetime (%tc,
// milliseconds) from the start of that day in days, a time of day (%tc
// on 1 January 1960) in hours less the first hour.
QString stataTimeLines(const CommandInputs &in)
{
    QString lines;
    for (const Input &time : timeInputs(in)) {
        if (time.timeOfDay)
            lines += QStringLiteral("generate double %1 = %2 / 3600000 - %3\n").arg(time.counted, time.name, originHours(time));
        else if (time.dateOnly)
            lines += QStringLiteral("generate double %1 = %2 - %3\n")
                         .arg(time.counted, time.name, ds_command_time_literal(time.origin, 4, true));
        else
            lines += QStringLiteral("generate double %1 = (%2 - %3) / 86400000\n")
                         .arg(time.counted, time.name, ds_command_time_literal(time.origin, 4, false));
    }
    return lines;
}

} // namespace

void DSStataCommand::addCountOptions(const CommandInputs &in)
{
    if (!exposure.isEmpty())
        options << exposure;
    if (in.oddsRatios)
        options << QStringLiteral("irr");
}

// Fixed effects that the kind's command does not absorb take an intercept
// a panel, a factor of the panel column, as our fits do (a conditional
// logit would give other numbers).
DSStataCommand ds_stata_start(const CommandInputs &in, bool absorbed)
{
    QStringList terms;
    for (const Term &t : in.terms) {
        if (!t.interaction) {
            terms << (t.first.categorical ? QStringList{stataFactor(t.first)} : stataPowers(t.first));
            continue;
        }
        // One "#": the inputs' own terms enter only where the model
        // includes them.
        auto part = [](const Input &x) { return x.categorical ? stataFactor(x) : QStringLiteral("c.%1").arg(valueOf(x)); };
        terms << QStringLiteral("%1#%2").arg(part(t.first), part(t.second));
    }
    if (!in.panel.isEmpty() && !absorbed)
        terms << QStringLiteral("i.%1").arg(in.panel);
    DSStataCommand command;
    command.terms = terms.join(u' ');
    command.text = stataTimeLines(in);
    if (!in.exposure.isEmpty())
        command.exposure = QStringLiteral("exposure(%1)").arg(in.exposure);
    return command;
}

QString ds_stata_finish(const CommandInputs &in, const DSStataCommand &command)
{
    QString text = command.text;
    QStringList options = command.options;
    if (!in.weight.isEmpty() && !command.survival)
        text += QStringLiteral(" [aweight=%1]").arg(in.weight);
    else if (!in.frequency.isEmpty() && !command.survival)
        text += QStringLiteral(" [fweight=%1]").arg(in.frequency);
    if (in.robust)
        options << (in.cluster.isEmpty() ? QStringLiteral("vce(robust)") : QStringLiteral("vce(cluster %1)").arg(in.cluster));
    if (!in.constant && in.panel.isEmpty())
        options << QStringLiteral("noconstant");
    if (!options.isEmpty())
        text += QStringLiteral(", %1").arg(options.join(u' '));
    // Our robust errors of a likelihood fit are the plain sandwich (HC0):
    // the errors without Stata's factor, from its variance.
    if (in.robust && in.cluster.isEmpty() && command.likelihood)
        text += QStringLiteral("\n* vce(robust) multiplies the variance by N/(N-1); without that factor the errors are:\n"
                               "mata: sqrt(diagonal(st_matrix(\"e(V)\")) :* (st_numscalar(\"e(N)\") - 1) / "
                               "st_numscalar(\"e(N)\"))'");
    return text;
}

// areg absorbs the panels, the same slopes and errors as one intercept a
// panel; clustered errors take the intercepts instead.
QString ds_stata_least_squares(const CommandInputs &in, bool logOutcome, bool absorbs)
{
    const bool areg = absorbs && !in.panel.isEmpty() && in.cluster.isEmpty();
    DSStataCommand command = ds_stata_start(in, areg);
    command.likelihood = false;
    const QString leastSquares = areg ? QStringLiteral("areg") : QStringLiteral("regress");
    if (areg)
        command.options << QStringLiteral("absorb(%1)").arg(in.panel);
    const QString &N = in.outcome;
    if (logOutcome)
        command.text += QStringLiteral("generate ln%1 = ln(%1)\n%2 ln%1 %3").arg(N, leastSquares, command.terms);
    else
        command.text += QStringLiteral("%1 %2 %3").arg(leastSquares, N, command.terms);
    if (!command.exposure.isEmpty())
        command.options << command.exposure;
    return ds_stata_finish(in, command);
}

namespace {
// The count of a time input as an expression of SPSS (whose dates and
// times count seconds) or SAS (whose dates count days, its datetimes and
// times seconds).
QString countExpression(const Input &time, DSCommandPackage package)
{
    if (time.timeOfDay)
        return QStringLiteral("%1 / 3600 - %2").arg(time.name, originHours(time));
    const QString origin = ds_command_time_literal(time.origin, ds_command_syntax(package), time.dateOnly);
    if (package == Package::SAS && time.dateOnly)
        return QStringLiteral("%1 - %2").arg(time.name, origin);
    return QStringLiteral("(%1 - %2) / 86400").arg(time.name, origin);
}

// The regressors as numeric variables, for procedures that read every
// variable as a number (SPSS's REGRESSION and the others after it, SAS's
// least squares): the counts of times, the dummies of the categories that
// enter the fit, the powers and the products of the interactions' cells,
// each computed first as "name = expression" (SPSS and SAS read the same
// expressions), and the regressors' names in the model's order.
//
// A missing value leaves the row out of the fit, so a dummy or product of
// it is missing too. SAS, whose comparisons of a missing value are false,
// is told so. SPSS compares a text's missing words (its blank, R's NA) as
// values, and its missing() takes no text: a text's dummy is recoded as
// the outcome's indicator is, RECODE's keyword reading the missing values
// declared; and its product is 0 where a factor is 0 whatever the other,
// missing or not: a product of a missing factor is made missing.
struct NumericRegressors {
    QStringList recodes;     // SPSS: the lines that make the dummies of texts
    QStringList assignments;
    QStringList names;
    // SPSS: each product and its two factors.
    QList<std::tuple<QString, QString, QString>> products;
};

NumericRegressors numericRegressors(const CommandInputs &in, DSCommandPackage package)
{
    NumericRegressors out;
    for (const Input &time : timeInputs(in))
        out.assignments << QStringLiteral("%1 = %2").arg(time.counted, countExpression(time, package));
    auto add = [&](const QString &name, const QString &expression) {
        const QString assignment = QStringLiteral("%1 = %2").arg(name, expression);
        if (name != expression && !out.assignments.contains(assignment))
            out.assignments << assignment;
        out.names << name;
    };
    auto dummy = [&](const Input &x, const Level &level) {
        const QString name = ds_command_derived_name(x.name, u'_' + levelSuffix(level), ds_command_syntax(package));
        const QString literal = ds_command_level_literal(level, package);
        if (package == Package::SPSS && !level.number) {
            const QString recode =
                QStringLiteral("recode %1 (%2=1) (missing=sysmis) (else=0) into %3.").arg(x.name, literal, name);
            if (!out.recodes.contains(recode))
                out.recodes << recode;
            return std::pair<QString, QString>{name, name};
        }
        const QString test = QStringLiteral("(%1 = %2)").arg(x.name, literal);
        return std::pair<QString, QString>{
            name, package == Package::SAS ? QStringLiteral("ifn(missing(%1), ., %2)").arg(x.name, test) : test};
    };
    for (const Term &t : in.terms) {
        if (!t.interaction) {
            if (t.first.categorical) {
                for (const Level &level : t.first.levels) {
                    const auto [name, expression] = dummy(t.first, level);
                    add(name, expression);
                }
                continue;
            }
            add(valueOf(t.first), valueOf(t.first));
            for (qint64 k = 2; k <= t.first.powers + 1; ++k)
                add(ds_command_derived_name(valueOf(t.first), QStringLiteral("_%1").arg(k), ds_command_syntax(package)),
                    QStringLiteral("%1 ** %2").arg(valueOf(t.first)).arg(k));
            continue;
        }
        for (const auto &[a, b] : t.cells) {
            const auto first = a ? dummy(t.first, *a) : std::pair<QString, QString>{valueOf(t.first), valueOf(t.first)};
            const auto second = b ? dummy(t.second, *b) : std::pair<QString, QString>{valueOf(t.second), valueOf(t.second)};
            const QString product = QStringLiteral("%1_by_%2").arg(first.first, second.first);
            add(product, QStringLiteral("%1 * %2").arg(first.second, second.second));
            if (package == Package::SPSS)
                out.products.append({product, first.second, second.second});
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

} // namespace

QString ds_stata_ordered(const CommandInputs &in, bool probit)
{
    DSStataCommand command = ds_stata_start(in);
    if (probit) {
        command.text += QStringLiteral("oprobit %1 %2").arg(in.outcome, command.terms);
    } else {
        command.text += QStringLiteral("ologit %1 %2").arg(in.outcome, command.terms);
        if (in.oddsRatios)
            command.options << QStringLiteral("or");
    }
    return ds_stata_finish(in, command);
}

// Categorical regressors enter every procedure as their dummies, computed
// first, so that the omitted category is the reference as in our fits
// (SPSS factors take the last); the panels of fixed effects enter as a
// factor, whose own intercepts are not reported. REGRESSION and LOGISTIC
// REGRESSION take a regressor at least: the constant alone is a column of
// ones through the origin.
DSSpssCommand::DSSpssCommand(const CommandInputs &in, bool onesForConstant) : m_in(in)
{
    NumericRegressors numeric = numericRegressors(in, Package::SPSS);
    const bool constantAlone = numeric.names.isEmpty() && in.panel.isEmpty() && in.constant;
    m_throughOnes = constantAlone && !in.robust && onesForConstant;
    if (m_throughOnes) {
        numeric.assignments << QStringLiteral("intercept = 1");
        numeric.names << QStringLiteral("intercept");
    }
    regressors = numeric.names.join(u' ');
    if (!in.frequency.isEmpty())
        text += QStringLiteral("weight by %1.\n").arg(in.frequency);
    for (const QString &recode : numeric.recodes)
        text += recode + u'\n';
    for (const QString &assignment : numeric.assignments)
        text += QStringLiteral("compute %1.\n").arg(assignment);
    for (const auto &[product, first, second] : numeric.products)
        text += QStringLiteral("if (missing(%1) or missing(%2)) %3 = $sysmis.\n").arg(first, second, product);
    modelTerms = in.panel.isEmpty() ? regressors : QStringLiteral("%1 %2").arg(regressors, in.panel).trimmed();
}

QString DSSpssCommand::with(const QString &names)
{
    return names.isEmpty() ? QString() : QStringLiteral(" with %1").arg(names);
}

QString DSSpssCommand::by() const
{
    return m_in.panel.isEmpty() ? QString() : QStringLiteral(" by %1").arg(m_in.panel);
}

QString DSSpssCommand::origin() const
{
    return m_in.constant && !m_throughOnes ? QString() : QStringLiteral(" /origin");
}

// For what the other procedures cannot fit: robust errors, fixed effects
// of a probit.
QString DSSpssCommand::genlin(const QString &dependent, const QString &distribution, const QString &link) const
{
    QString model = QStringLiteral("genlin %1%2%3 /model %4").arg(dependent, by(), with(regressors), modelTerms);
    if (!m_in.exposure.isEmpty())
        model += QStringLiteral(" offset=ln%1").arg(m_in.exposure);
    if (!m_in.constant || !m_in.panel.isEmpty())
        model += QStringLiteral(" intercept=no");
    model += QStringLiteral(" distribution=%1 link=%2").arg(distribution, link);
    model += spssGenlinErrors(m_in);
    if (m_in.oddsRatios)
        model += QStringLiteral(" /print solution (exponentiated)");
    return model + u'.';
}

QString ds_spss_errors_comment(const CommandInputs &in, bool clustersOnly)
{
    if (!in.robust || (clustersOnly && in.cluster.isEmpty()))
        return QString();
    return in.cluster.isEmpty()
               ? QStringLiteral("* SPSS has no robust errors for this model: the errors below are classical.\n")
               : QStringLiteral("* SPSS gives clustered errors without the factor G / (G - 1) that ours carry.\n");
}

// UNIANOVA takes the panels as a factor and gives HC1 errors.
QString ds_spss_least_squares(const CommandInputs &in, bool logOutcome)
{
    const DSSpssCommand command(in, true);
    QString text = command.text;
    QString dependent = in.outcome;
    if (logOutcome) {
        text += QStringLiteral("compute ln%1 = ln(%1).\n").arg(in.outcome);
        dependent = QStringLiteral("ln%1").arg(in.outcome);
    }
    const QString &R = command.regressors;
    const QString regwgt = in.weight.isEmpty() ? QString() : QStringLiteral(" /regwgt=%1").arg(in.weight);
    if (!in.robust && in.panel.isEmpty())
        return text + QStringLiteral("regression /dependent %1 /method = enter %2").arg(dependent, R) + regwgt
               + command.origin() + u'.';
    if (!in.cluster.isEmpty())
        text += QStringLiteral("* SPSS has no clustered errors for least squares: the errors below are robust (HC1).\n");
    text += QStringLiteral("unianova %1%2%3").arg(dependent, command.by(), DSSpssCommand::with(R));
    if (!in.weight.isEmpty())
        text += QStringLiteral(" /regwgt=%1").arg(in.weight);
    if (!in.constant || !in.panel.isEmpty())
        text += QStringLiteral(" /intercept=exclude");
    if (in.robust)
        text += QStringLiteral(" /robust=hc1");
    return text + QStringLiteral(" /print parameter /design = %1.").arg(command.modelTerms);
}

QString ds_spss_counts(const CommandInputs &in, const QString &distribution)
{
    const DSSpssCommand command(in, false);
    QString text = command.text;
    if (!in.exposure.isEmpty())
        text += QStringLiteral("compute ln%1 = ln(%1).\n").arg(in.exposure);
    if (!in.cluster.isEmpty())
        text += ds_spss_errors_comment(in, true);
    return text + command.genlin(in.outcome, distribution, QStringLiteral("log"));
}

QString ds_spss_ordered(const CommandInputs &in, const QString &link)
{
    const DSSpssCommand command(in, false);
    return command.text + ds_spss_errors_comment(in, false)
           + QStringLiteral("plum %1%2%3 /link=%4.").arg(in.outcome, command.by(), DSSpssCommand::with(command.regressors), link);
}

// Categorical regressors take the first category as the reference, as our
// fits do (SAS's default is the last). Least squares (REG, GLM, SURVEYREG)
// take no reference option: there the data step computes the dummies and
// the products, as for SPSS. The panels of fixed effects are a class
// variable whose own intercepts are not reported.
DSSasCommand ds_sas_start(const CommandInputs &in, bool leastSquares)
{
    DSSasCommand command;
    command.leastSquares = leastSquares;
    QStringList &steps = command.steps, &terms = command.terms, &classes = command.classes;
    if (leastSquares) {
        const NumericRegressors regressors = numericRegressors(in, Package::SAS);
        for (const QString &assignment : regressors.assignments)
            steps << assignment + u';';
        terms = regressors.names;
    } else {
        for (const Input &time : timeInputs(in))
            steps << QStringLiteral("%1 = %2;").arg(time.counted, countExpression(time, Package::SAS));
        // A class variable takes its reference by value where it is not
        // the first (a text's always: SAS's order of texts need not be ours).
        auto classOf = [&](const Input &x) {
            QString entry = x.name;
            if (x.base.position != 0 || !x.base.number)
                entry += QStringLiteral("(ref=%1)").arg(ds_command_string_literal(
                    x.base.number ? shortest(x.base.value) : x.base.text, ds_command_syntax(Package::SAS)));
            if (!classes.contains(entry))
                classes << entry;
        };
        for (const Term &t : in.terms) {
            if (!t.interaction) {
                if (t.first.categorical) {
                    terms << t.first.name;
                    classOf(t.first);
                    continue;
                }
                QString power = valueOf(t.first);
                terms << power;
                for (qint64 k = 2; k <= t.first.powers + 1; ++k)
                    terms << (power += u'*' + valueOf(t.first));
                continue;
            }
            // A categorical input of an interaction is a class variable too.
            terms << QStringLiteral("%1*%2").arg(t.first.categorical ? t.first.name : valueOf(t.first),
                                                 t.second.categorical ? t.second.name : valueOf(t.second));
            for (const Input *x : {&t.first, &t.second})
                if (x->categorical)
                    classOf(*x);
        }
    }
    if (!in.panel.isEmpty())
        terms << in.panel;
    command.dependent = in.outcome;
    if (!in.exposure.isEmpty()) {
        steps << QStringLiteral("log%1 = log(%1);").arg(in.exposure);
        command.proc.options << QStringLiteral("offset=log%1").arg(in.exposure);
    }
    return command;
}

QString ds_sas_finish(const CommandInputs &in, const DSSasCommand &command)
{
    const DSSasProcedure &proc = command.proc;
    QStringList options = proc.options;
    if (!in.constant && in.panel.isEmpty() && command.intercepts)
        options << QStringLiteral("noint");
    QString text;
    if (!command.steps.isEmpty())
        text += QStringLiteral("data %1;\nset %1;\n%2\nrun;\n\n").arg(in.table, command.steps.join(u'\n'));
    text += command.comment;
    text += QStringLiteral("proc %1 data=%2%3%4;\n").arg(proc.name, in.table, proc.dataOptions, proc.procedureOptions);
    // One class statement; the likelihood procedures take the reference
    // option, GLM and SURVEYREG list the panels alone.
    if (!proc.classes.isEmpty())
        text += QStringLiteral("  class %1%2;\n")
                    .arg(proc.classes.join(u' '), command.leastSquares ? QString() : QStringLiteral(" / param=ref ref=first"));
    text += QStringLiteral("  model %1 = %2").arg(command.dependent, command.terms.join(u' '));
    if (!options.isEmpty())
        text += QStringLiteral(" / %1").arg(options.join(u' '));
    text += QStringLiteral(";\n");
    for (const QString &statement : proc.statements)
        text += QStringLiteral("  %1;\n").arg(statement);
    if (!in.weight.isEmpty())
        text += QStringLiteral("  weight %1;\n").arg(in.weight);
    if (!in.frequency.isEmpty() && proc.freq)
        text += QStringLiteral("  freq %1;\n").arg(in.frequency);
    return text + QStringLiteral("run;\n");
}

// Robust and clustered errors through SURVEYREG: HC1 by row; G / (G - 1)
// times (N - 1) / (N - k) by cluster, as ours.
QString ds_sas_least_squares(const CommandInputs &in, bool logOutcome)
{
    DSSasCommand command = ds_sas_start(in, true);
    DSSasProcedure &proc = command.proc;
    if (logOutcome) {
        command.steps << QStringLiteral("log%1 = log(%1);").arg(in.outcome);
        command.dependent = QStringLiteral("log%1").arg(in.outcome);
    }
    if (in.robust) {
        proc.name = QStringLiteral("surveyreg");
        proc.options << QStringLiteral("solution");
        if (!in.cluster.isEmpty())
            proc.statements << QStringLiteral("cluster %1").arg(in.cluster);
        // SURVEYREG weighs by sampling weights and counts no rows twice.
        proc.freq = false;
        if (!in.frequency.isEmpty())
            command.comment += QStringLiteral("/* SURVEYREG has no freq statement: the rows are counted once each. */\n");
    } else if (!in.panel.isEmpty()) {
        proc.name = QStringLiteral("glm");
        proc.options << QStringLiteral("solution");
    } else {
        proc.name = QStringLiteral("reg");
    }
    if (!in.panel.isEmpty())
        proc.classes << in.panel;
    return ds_sas_finish(in, command);
}

// Robust and clustered errors come through the repeated statement, a
// subject a row (or a cluster).
void ds_sas_genmod(const CommandInputs &in, DSSasCommand &command)
{
    DSSasProcedure &proc = command.proc;
    if (in.robust && in.cluster.isEmpty())
        command.steps << QStringLiteral("obs = _n_;");
    proc.name = QStringLiteral("genmod");
    proc.classes = command.classes;
    if (!in.panel.isEmpty())
        proc.classes << in.panel;
    if (in.robust) {
        const QString subject = in.cluster.isEmpty() ? QStringLiteral("obs") : in.cluster;
        if (!proc.classes.contains(subject))
            proc.classes << subject;
        proc.statements << QStringLiteral("repeated subject=%1 / type=ind").arg(subject);
        if (!in.cluster.isEmpty())
            command.comment += QStringLiteral("/* GENMOD's empirical errors leave out the factor G / (G - 1) that ours carry. */\n");
    }
}

void ds_sas_logistic(const CommandInputs &in, DSSasCommand &command)
{
    DSSasProcedure &proc = command.proc;
    proc.name = QStringLiteral("logistic");
    proc.classes = command.classes;
    if (!in.panel.isEmpty())
        proc.classes << in.panel;
    if (in.robust)
        command.comment += QStringLiteral("/* LOGISTIC has no robust errors for this model: the errors below are classical. */\n");
}

// options: after the distribution's and the exposure's.
QString ds_sas_counts(const CommandInputs &in, const QString &distribution, const QStringList &options)
{
    DSSasCommand command = ds_sas_start(in, false);
    command.proc.options.prepend(distribution);
    command.proc.options << options;
    ds_sas_genmod(in, command);
    return ds_sas_finish(in, command);
}

// The chance of the outcome's higher value, 1.
QString ds_sas_binomial(const CommandInputs &in, bool probit)
{
    DSSasCommand command = ds_sas_start(in, false);
    command.proc.dataOptions = QStringLiteral(" descending");
    if (in.robust) {
        command.proc.options << QStringLiteral("dist=binomial")
                             << (probit ? QStringLiteral("link=probit") : QStringLiteral("link=logit"));
        ds_sas_genmod(in, command);
        return ds_sas_finish(in, command);
    }
    ds_sas_logistic(in, command);
    if (probit)
        command.proc.options << QStringLiteral("link=probit");
    else if (in.oddsRatios)
        command.proc.options << QStringLiteral("expb");
    return ds_sas_finish(in, command);
}

// Descending: the chance of the higher categories rises with the linear
// predictor, the sign of our coefficients.
QString ds_sas_ordered(const CommandInputs &in, bool probit)
{
    DSSasCommand command = ds_sas_start(in, false);
    ds_sas_logistic(in, command);
    command.proc.dataOptions = QStringLiteral(" descending");
    if (probit)
        command.proc.options << QStringLiteral("link=normit");
    return ds_sas_finish(in, command);
}

QString ds_r_least_squares(const CommandInputs &in)
{
    return ds_r_least_squares(in, in.outcome);
}

QString ds_stata_least_squares(const CommandInputs &in)
{
    return ds_stata_least_squares(in, false, false);
}

QString ds_spss_least_squares(const CommandInputs &in)
{
    return ds_spss_least_squares(in, false);
}

QString ds_sas_least_squares(const CommandInputs &in)
{
    return ds_sas_least_squares(in, false);
}

namespace {

QString unclaimedR(const CommandInputs &in)
{
    return in.family == DSModelFamily::Category ? ds_r_ordered(in, QStringLiteral("logistic")) : ds_r_least_squares(in);
}

QString unclaimedStata(const CommandInputs &in)
{
    return in.family == DSModelFamily::Category ? ds_stata_ordered(in, false) : ds_stata_least_squares(in);
}

QString unclaimedSpss(const CommandInputs &in)
{
    return in.family == DSModelFamily::Category ? ds_spss_ordered(in, QStringLiteral("logit")) : ds_spss_least_squares(in);
}

QString unclaimedSas(const CommandInputs &in)
{
    return in.family == DSModelFamily::Category ? ds_sas_ordered(in, false) : ds_sas_least_squares(in);
}

} // namespace

DSModelCommandWriter ds_unclaimed_code_writer(DSCommandPackage package)
{
    switch (package) {
    case DSCommandPackage::R:
        return unclaimedR;
    case DSCommandPackage::Stata:
        return unclaimedStata;
    case DSCommandPackage::SPSS:
        return unclaimedSpss;
    case DSCommandPackage::SAS:
        return unclaimedSas;
    }
    return nullptr;
}
