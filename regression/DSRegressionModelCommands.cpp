// The command texts that fit a model's outcome in other statistics
// packages. They follow the model codes, roles and options; of a fit they
// read only which regressors it could not estimate for lack of data, so
// that no text names a column or category the fit left out.
#include "regression/DSRegressionModel.h"

#include "derived/DSComputeTimeDifferenceColumn.h"
#include "model/DSColumn.h"
#include "model/DSColumnCategory.h"
#include "model/DSColumnCondition.h"
#include "model/DSNumericColumn.h"
#include "model/DSNumericColumnCategory.h"
#include "model/DSTable.h"
#include "model/DSTextColumn.h"
#include "model/DSTimeColumn.h"
#include "model/ds_time_units.h"
#include "regression/DSExplanatoryColumnVariable.h"
#include "regression/DSExplanatoryInteractionVariable.h"
#include "regression/DSOutcomeVariable.h"
#include "regression/DSRegression.h"
#include "stats/ds_censoring_commands.h"

#include <QLocale>
#include <QRegularExpression>
#include <QStringList>

#include <cmath>
#include <optional>

namespace {

enum class Kind { Binary, Categorical, Cardinal };

// A category of a categorical regressor: its value (a number, else a text)
// and its position among the column's values that are not missing.
struct Level {
    bool number = true;
    double value = NAN;
    QString text;
    qint64 position = 0;
};

// One column as a model's regressors take it: its value, its categories
// (the omitted one the reference), its powers, or a time counted in days
// (hours for a time of day) from the start of the day (hour) of the
// column's earliest time.
struct Input {
    QString name;          // the column's name, as the package reads it
    bool categorical = false;
    Level base;            // the omitted category
    QList<Level> levels;   // the other categories that enter the fit
    qint64 powers = 0;     // the terms beyond the linear one: x^2 ... x^(powers + 1)
    bool time = false;
    bool timeOfDay = false;
    bool dateOnly = false; // a time column of days, not of times of day
    double origin = 0;     // where the count starts, seconds since 2001 (of the day for a time of day)
    QString counted;       // the variable that holds the count, as the package names it
};

// An included term: a column variable, or the interaction of two.
struct Term {
    bool interaction = false;
    Input first, second;
    // The interaction's cells that enter the fit: a category of each
    // categorical input, none of a numeric one.
    QList<std::pair<std::optional<Level>, std::optional<Level>>> cells;
};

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
    // joined by all (else any), the columns they read, and the default
    // column whose values stand in (censored) where the outcome is missing.
    QList<DSColumnCondition *> censoring;
    bool censoringByAll = true;
    QStringList censoringColumns;
    QString defaultColumn;
    QString startTime, endTime; // the inputs of a time-difference outcome
    bool constant = true;
    bool oddsRatios = false;
    bool robust = false;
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
        in->censoring = ds_objects_cast<DSColumnCondition>(outcome->sortedCensoringConditions());
        for (const DSColumnCondition *condition : in->censoring)
            if (const DSColumn *column = condition->lhs_column(); column && !in->censoringColumns.contains(column->name()))
                in->censoringColumns << column->name();
    }
    if (outcome->apply_default() && outcome->default_column() && outcome->default_is_censored())
        in->defaultColumn = nameOf(outcome->default_column());
}

// The column's index entries as categories: none for the entry of its
// missing rows.
QList<std::optional<Level>> levelsOfColumn(DSColumn *column)
{
    QList<std::optional<Level>> levels;
    qint64 position = 0;
    if (auto *numeric = dynamic_cast<DSNumericColumn *>(column)) {
        const double *index = nullptr;
        const qint64 m = numeric->getIndex(&index);
        for (qint64 i = 0; i < m; ++i)
            levels << (std::isnan(index[i]) ? std::nullopt : std::optional<Level>(Level{true, index[i], {}, position++}));
    } else if (auto *text = dynamic_cast<DSTextColumn *>(column)) {
        const char *const *index = nullptr;
        const qint64 m = text->getIndex(&index);
        for (qint64 i = 0; i < m; ++i)
            levels << (index[i] ? std::optional<Level>(Level{false, NAN, QString::fromUtf8(index[i]), position++})
                                : std::nullopt);
    }
    return levels;
}

// Whether a fit of the outcome ran and left the estimate out for want of
// data; the texts leave such regressors out, as the fit did.
bool lacksData(const DSRegressionEstimate *estimate, bool fitted)
{
    return fitted && estimate->is_omitted_due_to_lack_of_data;
}

Input inputOf(DSExplanatoryColumnVariable *variable, bool fitted)
{
    Input input;
    DSColumn *column = variable->column();
    input.name = nameOf(column);
    switch (variable->kind()) {
    case DSExplanatoryColumnVariable::Kind::Categorical: {
        input.categorical = true;
        const QList<std::optional<Level>> all = levelsOfColumn(column);
        if (variable->omitted_category() >= 0 && variable->omitted_category() < all.size()
            && all[variable->omitted_category()])
            input.base = *all[variable->omitted_category()];
        for (qint64 k = 0; k < variable->numberOfEstimatesExcluding(DSEstimateExcludeByDesign); ++k) {
            const DSRegressionEstimate *e = variable->estimateAtIndex(k, DSEstimateExcludeByDesign);
            // The missing rows' entry never enters: those rows leave the fit.
            if (e && e->index && *e->index < all.size() && all[*e->index] && !lacksData(e, fitted))
                input.levels << *all[*e->index];
        }
        break;
    }
    case DSExplanatoryColumnVariable::Kind::Time: {
        auto *times = static_cast<DSTimeColumn *>(column);
        input.time = true;
        input.timeOfDay = times->isTimeOfDay();
        input.dateOnly = !input.timeOfDay && times->minimumTimeUnit() >= ds_time_unit_day;
        const double unit = input.timeOfDay ? 3600 : 86400;
        input.origin = std::round(-variable->matrixValueOfTime(0) * unit);
        input.counted = input.name + (input.timeOfDay ? QStringLiteral("_hours") : QStringLiteral("_days"));
        input.powers = variable->numberOfHigherOrderTerms();
        break;
    }
    case DSExplanatoryColumnVariable::Kind::Numeric:
        input.powers = variable->numberOfHigherOrderTerms();
        break;
    default:
        break;
    }
    return input;
}

// Whether a column variable enters the fit with a regressor at least: not
// a column of one category, nor one whose every regressor lacked data.
bool entersFit(DSExplanatoryColumnVariable *variable, const Input &input, bool fitted)
{
    if (input.categorical)
        return !input.levels.isEmpty();
    const qint64 n = variable->numberOfEstimatesExcluding(DSEstimateExcludeByDesign);
    for (qint64 k = 0; k < n; ++k)
        if (const DSRegressionEstimate *e = variable->estimateAtIndex(k, DSEstimateExcludeByDesign); e && !lacksData(e, fitted))
            return true;
    return false;
}

// The interaction's cells that enter the fit, by the categories of its
// inputs' index entries.
QList<std::pair<std::optional<Level>, std::optional<Level>>> cellsOf(DSExplanatoryInteractionVariable *interaction,
                                                                     bool fitted)
{
    QList<std::pair<std::optional<Level>, std::optional<Level>>> cells;
    DSExplanatoryColumnVariable *a = interaction->input1(), *b = interaction->input2();
    const QList<std::optional<Level>> first = a->hasCategories() ? levelsOfColumn(a->column()) : QList<std::optional<Level>>();
    const QList<std::optional<Level>> second = b->hasCategories() ? levelsOfColumn(b->column()) : QList<std::optional<Level>>();
    for (qint64 k = 0; k < interaction->numberOfEstimatesExcluding(DSEstimateExcludeByDesign); ++k) {
        const DSRegressionEstimate *e = interaction->estimateAtIndex(k, DSEstimateExcludeByDesign);
        if (!e || lacksData(e, fitted))
            continue;
        const qint64 index = e->index.value_or(0);
        const qint64 j = a->hasCategories() ? index / e->lda : 0, m = b->hasCategories() ? index % e->lda : 0;
        std::pair<std::optional<Level>, std::optional<Level>> cell;
        if (a->hasCategories()) {
            if (j >= first.size() || !first[j])
                continue;
            cell.first = first[j];
        }
        if (b->hasCategories()) {
            if (m >= second.size() || !second[m])
                continue;
            cell.second = second[m];
        }
        cells << cell;
    }
    return cells;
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
    // A fit that ran says which regressors had no data to estimate them.
    const bool fitted = outcome->temp_regression() && outcome->temp_regression()->error_code() == 0;
    for (DSExplanatoryVariable *variable : model->sortedIncludedExplanatoryVariables()) {
        if (variable->isIncludedAsFixedEffects())
            continue;
        Term term;
        if (auto *interaction = ds_explanatory_cast<DSExplanatoryInteractionVariable>(variable)) {
            if (!interaction->input1() || !interaction->input2())
                continue;
            term.interaction = true;
            term.first = inputOf(interaction->input1(), fitted);
            term.second = inputOf(interaction->input2(), fitted);
            term.cells = cellsOf(interaction, fitted);
            if (term.cells.isEmpty())
                continue;
        } else if (auto *column = ds_explanatory_cast<DSExplanatoryColumnVariable>(variable)) {
            term.first = inputOf(column, fitted);
            if (!entersFit(column, term.first, fitted))
                continue;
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

// The estimation-command window's code of the package.
qint64 syntaxOf(Package package)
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
// package's). A time's count is named after its column.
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
    for (QString &column : in.censoringColumns)
        name(column);
    for (Term &t : in.terms)
        for (Input *input : {&t.first, &t.second}) {
            name(input->name);
            input->counted = packageName(input->counted, package);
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

// A category as a literal that a comparison with its column reads: a
// number bare, a text quoted.
QString levelLiteral(const Level &level, Package package)
{
    return level.number ? shortest(level.value) : ds_command_string_literal(level.text, syntaxOf(package));
}

// The name a category's dummy takes after its column's: the value's
// letters and digits, others as "_".
QString levelSuffix(const Level &level)
{
    QString suffix = level.number ? shortest(level.value) : level.text;
    suffix.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]")), QStringLiteral("_"));
    return suffix;
}

// The expression true on a censored row of the Cox outcome, in the
// package's syntax; empty without censoring. A default column stands in
// where the outcome is missing, and such rows are censored.
QString censoredText(const CommandInputs &in, Package package)
{
    QString censored;
    if (!in.censoring.isEmpty())
        censored = ds_censored_expression(in.censoring, in.censoringByAll, syntaxOf(package),
                                          [package](const QString &name) { return packageName(name, package); });
    if (in.defaultColumn.isEmpty())
        return censored;
    static const char *const missing[] = {"is.na(%1)", "missing(%1)", "missing(%1)", "missing(%1)"};
    static const char *const either[] = {" | ", " | ", " or ", " or "};
    const QString absent = QString::fromLatin1(missing[int(package)]).arg(in.outcome);
    return censored.isEmpty() ? absent
                              : QStringLiteral("(%1)%2%3").arg(censored, QLatin1String(either[int(package)]), absent);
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
                     ? QStringLiteral("%1 <- as.numeric(as.difftime(as.character(%2), format = \"%H:%M:%S\", "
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
    return QStringLiteral("as.numeric(%1 == %2)").arg(x.name, levelLiteral(level, Package::R));
}

// A numeric input's terms: its values, then their powers.
QStringList rPowers(const Input &x)
{
    QStringList terms = {valueOf(x)};
    for (qint64 k = 2; k <= x.powers + 1; ++k)
        terms << QStringLiteral("I(%1^%2)").arg(valueOf(x)).arg(k);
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
    const bool cox = in.kind == Kind::Cardinal && in.code == DSOutcomeModelCox;
    const bool ordered = in.kind == Kind::Categorical && in.code != DSOutcomeModelMultinomialLogit;
    // Fixed effects are one intercept a panel: a factor of the panel column
    // in place of the constant, first, so that it takes every level and the
    // other factors their contrasts (the thresholds and the baseline hazard
    // already take one level's place in ordered and Cox fits).
    const bool fixedEffects = !in.panel.isEmpty();
    const bool intercepts = !cox && !ordered;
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
    if (cox && !in.strata.isEmpty())
        terms << QStringLiteral("strata(%1)").arg(in.strata);
    // A model of the constant alone.
    const QString T = terms.isEmpty() ? QStringLiteral("1") : terms.join(QStringLiteral(" + "));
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
                                      "maxit = 1000, ndeps = rep(1e-6, length(coef(fit)) + length(fit$zeta))))\n"
                                      "s <- coef(summary(fit))\n");
        // The slopes, then the thresholds ("1|2", ...) as the model pane
        // shows them, each with its z test.
        fit.table = noRobust + QStringLiteral("cbind(s, `Pr(>|z|)` = 2 * pnorm(-abs(s[, \"t value\"])))");
        return fit;
    }
    switch (in.code) {
    case DSOutcomeModelCox: {
        // Without censoring every row is a failure at its time.
        const QString censored = censoredText(in, Package::R);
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

// The counts of time inputs, the fit, then its table of coefficients,
// errors and p-values.
QString rCommand(const CommandInputs &in)
{
    const RFit fit = rFit(in);
    return QStringLiteral("%1%2fit <- %3\n%4%5").arg(fit.libraries, rTimeLines(in), fit.call, fit.afterFit, fit.table);
}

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

QString stataCommand(const CommandInputs &in)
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
    // Fixed effects: least squares absorbs the panels (areg) and Poisson
    // conditions on them (xtpoisson, fe), both the same slopes and errors as
    // one intercept a panel (xtpoisson's robust errors are clustered by
    // panel, so robust errors by row take the intercepts instead); every
    // other model takes that intercept as a factor of the panel column, as
    // our fits do (a conditional logit would give other numbers).
    const QString &P = in.panel;
    const bool absorbed = !P.isEmpty() && in.kind == Kind::Cardinal
                          && ((in.code == DSOutcomeModelPoisson && (!in.robust || !in.cluster.isEmpty()))
                              || ((in.code == DSOutcomeModelLinear || in.code == DSOutcomeModelLogLinear)
                                  && in.cluster.isEmpty()));
    if (!P.isEmpty() && !absorbed)
        terms << QStringLiteral("i.%1").arg(P);
    const QString T = terms.join(u' ');
    const QString &N = in.outcome;
    QString text = stataTimeLines(in);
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
    // Whether the fit is one of maximum likelihood, whose robust errors
    // Stata scales by N / (N - 1).
    bool likelihood = true;
    if (in.kind == Kind::Binary) {
        if (in.code == DSOutcomeModelProbit) {
            text += QStringLiteral("probit %1 %2").arg(N, T);
        } else if (in.code == DSOutcomeModelLogit) {
            text += QStringLiteral("logistic %1 %2").arg(N, T);
            if (!in.oddsRatios)
                options << QStringLiteral("coef");
        } else {
            text += QStringLiteral("regress %1 %2").arg(N, T);
            likelihood = false;
        }
    } else if (in.kind == Kind::Categorical) {
        if (in.code == DSOutcomeModelMultinomialLogit) {
            text += QStringLiteral("mlogit %1 %2").arg(N, T);
            options << QStringLiteral("baseoutcome(%1)").arg(in.baseValue);
            if (in.oddsRatios)
                options << QStringLiteral("rrr");
        } else if (in.code == DSOutcomeModelOrderedProbit) {
            text += QStringLiteral("oprobit %1 %2").arg(N, T);
        } else {
            text += QStringLiteral("ologit %1 %2").arg(N, T);
            if (in.oddsRatios)
                options << QStringLiteral("or");
        }
    } else {
        switch (in.code) {
        case DSOutcomeModelCox: {
            likelihood = false;
            QString time = N;
            if (!in.startTime.isEmpty() || !in.defaultColumn.isEmpty()) {
                time = QStringLiteral("%1_time").arg(N);
                text += !in.startTime.isEmpty()
                            ? QStringLiteral("generate %1 = %2 - %3\n").arg(time, in.endTime, in.startTime)
                            : QStringLiteral("generate %1 = cond(missing(%2), %3, %2)\n").arg(time, N, in.defaultColumn);
            }
            const QString censored = censoredText(in, Package::Stata);
            // Stata's survival commands take their weights through stset.
            const QString weighting = in.frequency.isEmpty() ? QString() : QStringLiteral(" [fweight=%1]").arg(in.frequency);
            if (censored.isEmpty()) {
                text += QStringLiteral("stset %1%2\nstcox %3").arg(time, weighting, T);
            } else {
                text += QStringLiteral("generate byte %1_event = !(%2)\nstset %3%4, failure(%1_event)\nstcox %5")
                            .arg(N, censored, time, weighting, T);
            }
            if (!in.strata.isEmpty())
                options << QStringLiteral("strata(%1)").arg(in.strata);
            if (!in.oddsRatios)
                options << QStringLiteral("nohr");
            break;
        }
        case DSOutcomeModelNegativeBinomial:
            text += QStringLiteral("nbreg %1 %2").arg(N, T);
            countOptions();
            break;
        case DSOutcomeModelPoisson:
            if (absorbed) {
                text += QStringLiteral("xtset %1\nxtpoisson %2 %3").arg(P, N, T);
                options << QStringLiteral("fe");
            } else {
                text += QStringLiteral("poisson %1 %2").arg(N, T);
            }
            countOptions();
            break;
        case DSOutcomeModelGeometric:
            // Stata has no geometric command: the negative binomial of
            // dispersion 1, whose exponentiated coefficients glm calls eform.
            text += QStringLiteral("glm %1 %2").arg(N, T);
            options << QStringLiteral("family(nbinomial 1)") << QStringLiteral("link(log)");
            if (!exposure.isEmpty())
                options << exposure;
            if (in.oddsRatios)
                options << QStringLiteral("eform");
            break;
        case DSOutcomeModelLogLinear:
            likelihood = false;
            text += QStringLiteral("generate ln%1 = ln(%1)\n%2 ln%1 %3").arg(N, leastSquares, T);
            if (!exposure.isEmpty())
                options << exposure;
            break;
        default:
            likelihood = false;
            text += QStringLiteral("%1 %2 %3").arg(leastSquares, N, T);
            if (!exposure.isEmpty())
                options << exposure;
            break;
        }
    }
    const bool survival = in.kind == Kind::Cardinal && in.code == DSOutcomeModelCox;
    if (!in.weight.isEmpty() && !survival)
        text += QStringLiteral(" [aweight=%1]").arg(in.weight);
    else if (!in.frequency.isEmpty() && !survival)
        text += QStringLiteral(" [fweight=%1]").arg(in.frequency);
    if (in.robust)
        options << (in.cluster.isEmpty() ? QStringLiteral("vce(robust)") : QStringLiteral("vce(cluster %1)").arg(in.cluster));
    if (!in.constant && P.isEmpty())
        options << QStringLiteral("noconstant");
    if (!options.isEmpty())
        text += QStringLiteral(", %1").arg(options.join(u' '));
    // Our robust errors of a likelihood fit are the plain sandwich (HC0):
    // the errors without Stata's factor, from its variance.
    if (in.robust && in.cluster.isEmpty() && likelihood)
        text += QStringLiteral("\n* vce(robust) multiplies the variance by N/(N-1); without that factor the errors are:\n"
                               "mata: sqrt(diagonal(st_matrix(\"e(V)\")) :* (st_numscalar(\"e(N)\") - 1) / "
                               "st_numscalar(\"e(N)\"))'");
    return text;
}

// The count of a time input as an expression of SPSS (whose dates and
// times count seconds) or SAS (whose dates count days, its datetimes and
// times seconds).
QString countExpression(const Input &time, Package package)
{
    if (time.timeOfDay)
        return QStringLiteral("%1 / 3600 - %2").arg(time.name, originHours(time));
    const QString origin = ds_command_time_literal(time.origin, syntaxOf(package), time.dateOnly);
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
struct NumericRegressors {
    QStringList assignments;
    QStringList names;
};

NumericRegressors numericRegressors(const CommandInputs &in, Package package)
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
        return std::pair<QString, QString>{QStringLiteral("%1_%2").arg(x.name, levelSuffix(level)),
                                           QStringLiteral("(%1 = %2)").arg(x.name, levelLiteral(level, package))};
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
                add(QStringLiteral("%1_%2").arg(valueOf(t.first)).arg(k),
                    QStringLiteral("%1 ** %2").arg(valueOf(t.first)).arg(k));
            continue;
        }
        for (const auto &[a, b] : t.cells) {
            const auto first = a ? dummy(t.first, *a) : std::pair<QString, QString>{valueOf(t.first), valueOf(t.first)};
            const auto second = b ? dummy(t.second, *b) : std::pair<QString, QString>{valueOf(t.second), valueOf(t.second)};
            add(QStringLiteral("%1_by_%2").arg(first.first, second.first),
                QStringLiteral("%1 * %2").arg(first.second, second.second));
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
// first, so that the omitted category is the reference as in our fits
// (SPSS factors take the last); the panels of fixed effects enter as a
// factor, whose own intercepts are not reported.
QString spssCommand(const CommandInputs &in)
{
    NumericRegressors regressors = numericRegressors(in, Package::SPSS);
    const QString &P = in.panel;
    const QString &N = in.outcome;
    // REGRESSION and LOGISTIC REGRESSION take a regressor at least: the
    // constant alone is a column of ones through the origin.
    const bool constantAlone = regressors.names.isEmpty() && P.isEmpty() && in.constant;
    const bool leastSquares = in.kind == Kind::Binary ? in.code != DSOutcomeModelLogit && in.code != DSOutcomeModelProbit
                              : in.kind == Kind::Cardinal && in.code != DSOutcomeModelCox && in.code != DSOutcomeModelPoisson
                                    && in.code != DSOutcomeModelGeometric && in.code != DSOutcomeModelNegativeBinomial;
    const bool throughOnes = constantAlone && !in.robust
                             && (leastSquares || (in.kind == Kind::Binary && in.code == DSOutcomeModelLogit));
    if (throughOnes) {
        regressors.assignments << QStringLiteral("intercept = 1");
        regressors.names << QStringLiteral("intercept");
    }
    const QString R = regressors.names.join(u' ');
    QString text;
    if (!in.frequency.isEmpty())
        text += QStringLiteral("weight by %1.\n").arg(in.frequency);
    for (const QString &assignment : regressors.assignments)
        text += QStringLiteral("compute %1.\n").arg(assignment);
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
        return in.constant && !throughOnes ? QString() : QStringLiteral(" /origin");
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
        const QString censored = censoredText(in, Package::SPSS);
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
                    x.base.number ? shortest(x.base.value) : x.base.text, syntaxOf(Package::SAS)));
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
        const QString censored = censoredText(in, Package::SAS);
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
