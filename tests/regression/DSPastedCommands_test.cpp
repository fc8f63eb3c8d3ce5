// Every command text runs as pasted and prints the number it stands
// beside. A survey R wrote (fixtures/pasted/make_pasted.R: blank text cells,
// blank numbers, names with a space, a leading digit and an accent) is
// imported as the window imports it, from its CSV, its .sav and its .xlsx,
// and filtered to two of its regions and to magnitudes outside one interval
// of 0.2 (cut where the window's bins cut, 4.6 starting its bin); each
// bottom-line test and each model (plain, robust, clustered, weighted, of a
// text outcome) then gives its R text, which Rscript
// runs in a fresh folder holding only the source file (one Rscript for all
// of them), and its SPSS text, which PSPP runs the same way where it has the
// procedure. Both must print the window's numbers: R's to 1e-6 (relative),
// PSPP's at the digits it prints. An R file of date-times of a zone
// (zoned.rds), which the window holds on the zone's clock, gives a
// correlation and a fit on those times whose R texts must print the same.
#include "PastedTexts.h"
#include "RegressionTestSupport.h"

#include "tests/support/ds_test_pspp.h"
#include "../stats/fixture_lines.h"
#include "filter/DSTableFilter.h"
#include "filter/DSTableFilterSet.h"
#include "import/ds_register_importer_classes.h"
#include "model/DSColumnCategory.h"
#include "model/DSColumnCondition.h"
#include "model/DSColumnSummary.h"
#include "model/DSDataImporter.h"
#include "model/DSDataRoot.h"
#include "model/DSNumericDataColumn.h"
#include "model/DSNumericPartition.h"
#include "model/DSTableRowMasks.h"
#include "model/DSTextColumn.h"
#include "model/DSTimeColumn.h"
#include "model/DSTimePartition.h"
#include "platform/predicate/DSComparisonPredicate.h"
#include "platform/predicate/DSCompoundPredicate.h"
#include "platform/store/DSObjectPool.h"
#include "regression/DSRegression.h"
#include "stats/DSBottomLineReporter.h"
#include "stats/DSBottomLineReporterChain.h"
#include "stats/DSStatisticalTest.h"
#include "stats/DSStatisticalTestCorrelation.h"
#include "tests/support/ds_oracles.h"
#include "tests/varrow/vrw_test_support.h"

#include <QCborArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <string>

namespace {

const QString kFixtures = ds_pasted_fixtures();

struct TestCase {
    const char *name;
    std::vector<const char *> columns, covariates;
    const char *flag; // a table flag the case sets, or null
    qint64 covariateGraph, pairedGraph;
    Compare compare;
    bool weighted = false; // by w
    bool pspp = false;     // PSPP has the procedure and prints the statistic's test
};

const TestCase kTests[] = {
    {"shapiro_wilk", {"plasma glucose"}, {}, nullptr, 0, 0, Compare::pOnly},
    {"ks_uniform", {"1st tax"}, {}, nullptr, 0, 0, Compare::same},
    {"anova_text", {"índice_masa"}, {"grupo"}, nullptr, 2, 0, Compare::same, false, true},
    {"kruskal_text", {"plasma glucose"}, {"grupo"}, nullptr, 3, 0, Compare::same, false, true},
    {"anova_recoded", {"y"}, {"1st tax"}, nullptr, 2, 0, Compare::same, false, true},
    {"kruskal_recoded", {"y"}, {"1st tax"}, nullptr, 3, 0, Compare::same, false, true},
    // (PSPP's GLM leaves out a factor of texts, which SPSS's takes.)
    {"two_way", {"y"}, {"grupo", "b"}, nullptr, 0, 0, Compare::same},
    {"columns_kruskal", {"a", "c", "índice_masa"}, {}, nullptr, 3, 0, Compare::same},
    {"columns_t", {"a", "c"}, {}, nullptr, 2, 0, Compare::absolute},
    {"columns_ks", {"a", "c"}, {}, nullptr, 0, 0, Compare::pOnly},
    {"paired_t", {"a", "c"}, {}, "show_paired_differences", 0, 2, Compare::absolute, false, true},
    {"paired_signed_rank", {"a", "c"}, {}, "show_paired_differences", 0, 3, Compare::pOnly},
    {"paired_shapiro_wilk", {"a", "c"}, {}, "show_paired_differences", 0, 8, Compare::pOnly},
    {"repeated_t", {"a", "c"}, {}, "repeated_measures", 2, 0, Compare::absolute, false, true},
    {"repeated_signed_rank", {"a", "c"}, {}, "repeated_measures", 0, 0, Compare::pOnly},
    {"correlation", {"y"}, {"índice_masa"}, nullptr, 1, 0, Compare::estimate},
    {"categories_alone", {"grupo"}, {}, nullptr, 0, 0, Compare::same, false, true},
    {"categories_covariate", {"grupo"}, {"región"}, nullptr, 0, 0, Compare::same, false, true},
    {"two_by_two", {"b"}, {"status"}, nullptr, 0, 0, Compare::root, false, true},
    {"categories_recoded", {"grupo"}, {"1st tax"}, nullptr, 0, 0, Compare::same, false, true},
    {"logrank", {"st"}, {"grupo"}, nullptr, 0, 0, Compare::same},
    {"ks_two_groups", {"y"}, {"b"}, nullptr, 0, 0, Compare::pOnly},
    {"mcnemar", {"b", "status"}, {}, "repeated_measures", 0, 0, Compare::root},
    {"weighted_anova_text", {"índice_masa"}, {"grupo"}, nullptr, 2, 0, Compare::same, true, true},
    {"weighted_categories_covariate", {"grupo"}, {"región"}, nullptr, 0, 0, Compare::same, true, true},
    {"weighted_paired_t", {"a", "c"}, {}, "show_paired_differences", 0, 2, Compare::absolute, true, true},
    {"weighted_paired_signed_rank", {"a", "c"}, {}, "show_paired_differences", 0, 3, Compare::same, true},
    {"weighted_repeated_signed_rank", {"a", "c"}, {}, "repeated_measures", 0, 0, Compare::same, true},
    {"weighted_correlation", {"y"}, {"índice_masa"}, nullptr, 1, 0, Compare::estimate, true},
    // A group column whose name has a space; names with a hyphen and a
    // reserved word; groups by the intervals of 0.2 of mag.
    {"logrank_spaced_name", {"st"}, {"sex g"}, nullptr, 0, 0, Compare::root},
    {"columns_t_odd_names", {"peso-kg", "if"}, {}, nullptr, 2, 0, Compare::absolute},
    {"paired_t_odd_names", {"peso-kg", "if"}, {}, "show_paired_differences", 0, 2, Compare::absolute, false, true},
    {"paired_signed_rank_odd_names", {"peso-kg", "if"}, {}, "show_paired_differences", 0, 3, Compare::pOnly},
    {"repeated_t_odd_names", {"peso-kg", "if"}, {}, "repeated_measures", 2, 0, Compare::absolute, false, true},
    // (Two groups: shown as Mann-Whitney's z, the root of the chi-square.)
    {"kruskal_odd_names", {"if"}, {"sex g"}, nullptr, 3, 0, Compare::root, false, true},
    {"correlation_odd_names", {"peso-kg"}, {"if"}, nullptr, 1, 0, Compare::estimate},
    {"two_way_odd_names", {"if"}, {"sex g", "grupo"}, nullptr, 0, 0, Compare::same},
    {"categories_spaced_name", {"sex g"}, {"estado"}, nullptr, 0, 0, Compare::root, false, true},
    // Groups by the quantiles of a column named by a reserved word.
    {"anova_quantiles_reserved", {"peso-kg"}, {"if"}, nullptr, 2, 0, Compare::same, false, true},
    {"anova_intervals", {"y"}, {"mag"}, nullptr, 2, 0, Compare::same, false, true},
    {"kruskal_intervals", {"peso-kg"}, {"mag"}, nullptr, 3, 0, Compare::same, false, true},
    {"categories_intervals", {"grupo"}, {"mag"}, nullptr, 0, 0, Compare::same, false, true},
};

enum class Errors { plain, robust, clustered, weighted };

struct ModelCase {
    const char *name;
    const char *outcome;
    qint64 code;
    bool categories; // the outcome is treated as categories
    Errors errors;
    bool pspp = false;
    double base = NAN; // the outcome's base category, when not the first
    bool reversed = false; // the outcome's categories in the reverse order
    const char *cause = nullptr; // a Cox outcome's cause column
    std::vector<const char *> inputs = {"plasma glucose", "1st tax", "índice_masa"};
    const char *factor = "grupo"; // a categorical input, or null
};

const ModelCase kModels[] = {
    {"linear", "y", DSOutcomeModelLinear, false, Errors::plain, true},
    {"linear_robust", "y", DSOutcomeModelLinear, false, Errors::robust},
    {"linear_clustered", "y", DSOutcomeModelLinear, false, Errors::clustered},
    {"linear_weighted", "y", DSOutcomeModelLinear, false, Errors::weighted, true},
    {"log_linear", "st", DSOutcomeModelLogLinear, false, Errors::plain},
    {"log_linear_robust", "st", DSOutcomeModelLogLinear, false, Errors::robust},
    {"logit", "b", DSOutcomeModelLogit, true, Errors::plain, true},
    {"logit_robust", "b", DSOutcomeModelLogit, true, Errors::robust},
    {"logit_clustered", "b", DSOutcomeModelLogit, true, Errors::clustered},
    {"logit_weighted", "b", DSOutcomeModelLogit, true, Errors::weighted},
    {"probit", "b", DSOutcomeModelProbit, true, Errors::plain},
    {"probit_robust", "b", DSOutcomeModelProbit, true, Errors::robust},
    {"probit_weighted", "b", DSOutcomeModelProbit, true, Errors::weighted},
    {"poisson", "cnt", DSOutcomeModelPoisson, false, Errors::plain},
    {"poisson_robust", "cnt", DSOutcomeModelPoisson, false, Errors::robust},
    {"poisson_clustered", "cnt", DSOutcomeModelPoisson, false, Errors::clustered},
    {"poisson_weighted", "cnt", DSOutcomeModelPoisson, false, Errors::weighted},
    {"negative_binomial", "cnt", DSOutcomeModelNegativeBinomial, false, Errors::plain},
    {"negative_binomial_weighted", "cnt", DSOutcomeModelNegativeBinomial, false, Errors::weighted},
    {"geometric", "cnt", DSOutcomeModelGeometric, false, Errors::plain},
    {"geometric_robust", "cnt", DSOutcomeModelGeometric, false, Errors::robust},
    {"ordered_logit_robust", "w", DSOutcomeModelOrderedLogit, true, Errors::robust},
    {"ordered_probit_clustered", "w", DSOutcomeModelOrderedProbit, true, Errors::clustered},
    // A text outcome of two words, the window modelling the chance of "D";
    // ordered levels of mixed case, in the window's order.
    {"logit_text", "estado", DSOutcomeModelLogit, true, Errors::plain, true},
    {"logit_text_weighted", "estado", DSOutcomeModelLogit, true, Errors::weighted, true},
    {"logit_text_robust", "estado", DSOutcomeModelLogit, true, Errors::robust},
    {"probit_text", "estado", DSOutcomeModelProbit, true, Errors::plain},
    {"linear_probability_text", "estado", DSOutcomeModelLinearProbability, true, Errors::plain, true},
    {"ordered_logit_text", "nivel", DSOutcomeModelOrderedLogit, true, Errors::plain},
    {"ordered_probit_reversed", "w", DSOutcomeModelOrderedProbit, true, Errors::plain, false, NAN, true},
    // Cox's hazards of all events, and of the cause "A" of estado alone
    // (the rows of "D" censored, those of no cause left out).
    {"cox", "st", DSOutcomeModelCox, false, Errors::plain},
    {"cox_cause", "st", DSOutcomeModelCox, false, Errors::plain, false, NAN, false, "estado"},
    // The base category "1": the event is b's 0.
    {"logit_event_zero", "b", DSOutcomeModelLogit, true, Errors::plain, true, 1},
};

// Where a case's text reads its table from: the survey, or the R file of
// zoned times.
enum class Source { csv, sav, xlsx, zoned };

const char *fileOf(Source source)
{
    switch (source) {
    case Source::csv:
        return "survey.csv";
    case Source::sav:
        return "survey.sav";
    case Source::xlsx:
        return "survey.xlsx";
    case Source::zoned:
        break;
    }
    return "zoned.rds";
}

// What a case's name ends in for its source.
std::string suffixOf(Source source)
{
    return source == Source::csv ? "" : source == Source::sav ? "_sav" : source == Source::xlsx ? "_xlsx" : "_rds";
}

// The zoned times' texts: a correlation of y with the times, and a fit of
// y on them (counted in days from the start of the earliest one's day).
const TestCase kZonedTest{"zoned_correlation", {"y"}, {"seen"}, nullptr, 1, 0, Compare::estimate};
const ModelCase kZonedModel{"zoned_linear", "y", DSOutcomeModelLinear, false, Errors::plain, false, NAN, false, nullptr,
                             {"seen"}, nullptr};

class PastedCommandsTest : public PastedTextsTest
{
protected:
    // The file imported as the window imports it: its importer's run and
    // its first table adopted by the document.
    DSTable *importFile(Source source)
    {
        DSTable *imported = importAsTheWindowDoes(document, kFixtures + QString::fromLatin1(fileOf(source)));
        if (!imported)
            return nullptr;
        return imported;
    }

    // The survey imported, then filtered to the regions North and South.
    DSTable *import(Source source)
    {
        DSTable *imported = importFile(source);
        if (!imported)
            return nullptr;
        auto *set = ds_object_cast<DSTableFilterSet>(imported->filterSetAtIndex(0));
        EXPECT_TRUE(set) << "the imported table's filter set";
        if (!set)
            return nullptr;
        imported->setActive_filter_set(set);
        imported->show_filters = true;
        DSColumn *region = column(imported, "región");
        region->setTreat_as_categories(true);
        // The filter's indexes are those of the column's categories.
        DSIndexSet kept;
        for (qint64 i = 0; i < 16; ++i)
            for (const auto &category : region->categoriesAtIndexes({i}))
                if (!category->is_missing() && (category->longValue() == u"North" || category->longValue() == u"South"))
                    kept.insert(i);
        EXPECT_EQ(kept.size(), 2u);
        set->replaceTableFilterAtIndex(0, region)->setIndexSet(kept, QStringLiteral("categoryIndexSet"));
        // mag in bins of 0.2 from 4 (the filter's and the covariate's), the
        // rows of [4.4, 4.6) left out: index u - b stands for bin b.
        DSColumn *mag = column(imported, "mag");
        for (DSManagedObject *bins : {mag->filter_partition(), mag->covariate_partition()}) {
            auto *fixed = dynamic_cast<DSNumericPartition *>(bins);
            fixed->setPartition_type(1);
            fixed->setFixed_width_resolution_level(2);
        }
        double step = 0;
        const QList<double> cuts = dynamic_cast<DSNumericPartition *>(mag->filter_partition())
                                       ->cutoffValuesOverColumn(dynamic_cast<DSNumericColumn *>(mag), &step)
                                       .value_or(QList<double>());
        EXPECT_EQ(step, 0.2);
        const qint64 u = cuts.size(), gap = cuts.indexOf(4.6);
        EXPECT_TRUE(gap > 0 && cuts[gap - 1] == 4.4) << "the bins' cut values are the decimals they print";
        DSIndexSet magnitudes;
        for (qint64 b = 0; b <= u; ++b)
            if (b != gap)
                magnitudes.insert(u - b);
        set->replaceTableFilterAtIndex(1, mag)->setIndexSet(magnitudes, QStringLiteral("categoryIndexSet"));
        // "if" in quartiles, cut at values of its own.
        auto *quartiles = dynamic_cast<DSNumericPartition *>(column(imported, "if")->covariate_partition());
        quartiles->setPartition_type(0);
        quartiles->setQuantile_count(4);
        for (const char *name : {"grupo", "b", "status", "p", "estado", "sex g", "nivel"})
            column(imported, name)->setTreat_as_categories(true);
        column(imported, "plasma glucose")->setContinuous_distribution(1);
        auto *partition = dynamic_cast<DSNumericPartition *>(column(imported, "1st tax")->covariate_partition());
        partition->setPartition_type(2);
        partition->setCustom_interval_cutoffs({3, 6});
        // st is censored where status is 0.
        DSColumn *st = column(imported, "st");
        st->setTreat_as_survival_times(true);
        st->setApply_right_censoring(true);
        st->setRight_censoring_predicate(DSCompoundPredicate::make(
            DSCompoundPredicateType(1),
            {DSComparisonPredicate::make(
                DSExpression::forConstantValue(DSPredicateValue::fromString(name(imported, "status"))),
                DSPredicateOperatorType(4), DSExpression::forConstantValue(DSPredicateValue::fromNumber(0)))}));
        imported->row_masks().invalidate();
        const DSRowMaskRef mask = imported->row_masks().tableMask();
        EXPECT_TRUE(mask && mask->count() > 0 && mask->count() < imported->num_records())
            << "the filter keeps some rows: " << (mask ? mask->count() : -1) << " of " << imported->num_records();
        if (!mask)
            return nullptr;
        return imported;
    }

    // The sav names "plasma glucose", "1st tax", "sex g" and "peso-kg" as
    // SPSS takes them.
    static QString name(DSTable *table, const char *wanted)
    {
        static const std::map<std::string, QString> inSav = {{"plasma glucose", QStringLiteral("plasma_glucose")},
                                                             {"1st tax", QStringLiteral("tax_1st")},
                                                             {"sex g", QStringLiteral("sex_g")},
                                                             {"peso-kg", QStringLiteral("peso_kg")}};
        const auto renamed = inSav.find(wanted);
        for (DSColumn *c : table->sortedColumns()) {
            const QString n = c->name();
            if (n == QString::fromUtf8(wanted) || (renamed != inSav.end() && n == renamed->second))
                return n;
        }
        return QString::fromUtf8(wanted);
    }

    static DSColumn *column(DSTable *table, const char *wanted)
    {
        const QString n = name(table, wanted);
        for (DSColumn *c : table->sortedColumns())
            if (c->name() == n)
                return c;
        ADD_FAILURE() << "no column " << wanted;
        return nullptr;
    }

    static DSColumnSelection selection(DSTable *table, const std::vector<const char *> &names)
    {
        DSColumnSelection selection;
        for (const char *n : names)
            selection.addColumn(column(table, n), {});
        return selection;
    }

    Pasted testText(DSTable *table, const TestCase &c, Source source)
    {
        Pasted pasted;
        pasted.name = std::string(c.name) + suffixOf(source);
        pasted.file = QString::fromLatin1(fileOf(source));
        pasted.compare = c.compare;
        pasted.pspp = c.pspp && source != Source::xlsx;
        for (const char *flag : {"show_paired_differences", "repeated_measures"})
            table->setPrimitiveValue(c.flag && !strcmp(flag, c.flag), QString::fromLatin1(flag));
        table->setFrequency_weights_column(c.weighted ? column(table, "w") : nullptr);
        table->setApply_frequency_weights(c.weighted);
        table->setPrimitiveValue(qlonglong(c.covariateGraph), QStringLiteral("covariate_graph_type"));
        table->setPrimitiveValue(qlonglong(c.pairedGraph), QStringLiteral("paired_differences_graph_type"));
        const DSColumnSelection columns = selection(table, c.columns), covariates = selection(table, c.covariates);
        DSBottomLineReporterChain chain;
        DSBottomLineReporter *reporter = chain.reporterForColumns(&columns, &covariates);
        EXPECT_TRUE(reporter) << c.name;
        if (!reporter)
            return pasted;
        // The survey's filter keeps some regions; the zoned table has none.
        const DSRowMaskRef mask = table->row_masks().tableMask();
        EXPECT_TRUE(mask || source == Source::zoned) << "the filter keeps some regions";
        const auto result = reporter->resultForColumns(&columns, &covariates, ds_mask_data(mask), ds_mask_length(mask));
        EXPECT_TRUE(result) << c.name;
        if (!result)
            return pasted;
        const auto *correlation = dynamic_cast<const DSStatisticalTestCorrelation *>(result.get());
        pasted.numbers = {correlation ? correlation->correlation() : result->statisticValue(), result->p_value()};
        pasted.r = reporter->REstimationCommandForResult(result.get(), &columns, &covariates);
        pasted.spss = reporter->SPSSEstimationCommandForResult(result.get(), &columns, &covariates);
        return pasted;
    }

    Pasted modelText(DSTable *table, const ModelCase &c, Source source)
    {
        Pasted pasted;
        pasted.name = std::string(c.name) + suffixOf(source);
        pasted.file = QString::fromLatin1(fileOf(source));
        pasted.model = true;
        pasted.pspp = c.pspp && source != Source::xlsx;
        table->setFrequency_weights_column(c.errors == Errors::weighted ? column(table, "w") : nullptr);
        table->setApply_frequency_weights(c.errors == Errors::weighted);
        table->setPrimitiveValue(false, QStringLiteral("show_paired_differences"));
        table->setPrimitiveValue(false, QStringLiteral("repeated_measures"));
        auto *model = ds_object_cast<DSRegressionModel>(table->insertNewObjectOfEntity(QStringLiteral("DSRegressionModel")));
        model->setName(QString::fromLatin1(c.name));
        table->insertRegressionModel(model, table->sortedRegressionModels().size());
        model->setTable(table);
        QList<DSExplanatoryVariable *> variables;
        for (const char *n : c.inputs)
            variables << addVariable(model, column(table, n));
        if (c.factor)
            variables << addVariable(model, column(table, c.factor), true);
        DSOutcomeVariable *outcome = addOutcome(model, column(table, c.outcome));
        outcome->setTreat_as_categories(c.categories);
        if (!std::isnan(c.base))
            outcome->setBase_category(qint64(c.base));
        if (c.reversed)
            outcome->setOrdered_values(QCborArray{3, 2, 1});
        if (c.cause) {
            outcome->setCause_column(column(table, c.cause));
            outcome->setApply_cause(true);
        }
        outcome->setBinary_model(c.code);
        outcome->setCategory_model(c.code);
        outcome->setCardinal_model(c.code);
        model->setRobust_standard_errors(c.errors == Errors::robust || c.errors == Errors::clustered);
        if (c.errors == Errors::clustered) {
            model->setPanel_column(column(table, "p"));
            model->setClustered_standard_errors(true);
        }
        const DSRowMaskRef mask = table->row_masks().tableMask();
        DSError error;
        EXPECT_TRUE(model->runRegressionIfNeededForMask(ds_mask_data(mask), ds_mask_length(mask), vrw.get(), &error))
            << c.name << ": " << error.localizedDescription.toStdString();
        DSRegression *fit = outcome->temp_regression();
        EXPECT_TRUE(fit) << c.name;
        if (!fit)
            return pasted;
        pasted.numbers = modelNumbers(fit, outcome, variables, c.code == DSOutcomeModelCox);
        pasted.r = model->REstimationCommandForOutcome(outcome);
        pasted.spss = model->SPSSEstimationCommandForOutcome(outcome);
        pasted.classicalOnly = pasted.r.contains(QStringLiteral("the errors below are classical"));
        return pasted;
    }

    // Every case's texts, on the CSV; a few on the .sav and the .xlsx.
    std::vector<Pasted> allTexts()
    {
        std::vector<Pasted> all;
        for (const Source source : {Source::csv, Source::sav, Source::xlsx}) {
            DSTable *table = import(source);
            if (!table)
                continue;
            for (const TestCase &c : kTests)
                if (source == Source::csv || !strcmp(c.name, "anova_text") || !strcmp(c.name, "categories_covariate"))
                    all.push_back(testText(table, c, source));
            for (const ModelCase &c : kModels)
                if (source == Source::csv || !strcmp(c.name, "logit") || !strcmp(c.name, "linear_weighted")
                    || !strcmp(c.name, "logit_text"))
                    all.push_back(modelText(table, c, source));
        }
        return all;
    }

};

TEST_F(PastedCommandsTest, TextsRunAsPastedPrintTheWindowsNumbers)
{
    const std::vector<Pasted> all = allTexts();
    ASSERT_FALSE(HasFailure());
    // The texts themselves: each reads its file and keeps the filter's rows.
    for (const Pasted &p : all) {
        SCOPED_TRACE(p.name);
        EXPECT_TRUE(p.r.contains(p.file)) << p.r.toStdString();
        EXPECT_TRUE(p.r.contains(QStringLiteral("\"North\", \"South\""))) << p.r.toStdString();
        // SPSS has no test of several columns but Friedman's.
        if (!p.spss.isEmpty()) {
            EXPECT_TRUE(p.spss.contains(p.file)) << p.spss.toStdString();
            EXPECT_TRUE(p.spss.contains(QStringLiteral("select if"))) << p.spss.toStdString();
        }
    }

    expectAsPastedInR(all);

    DS_FIND_ORACLE(pspp, "pspp");
    for (const Pasted &p : all) {
        if (!p.pspp)
            continue;
        SCOPED_TRACE(p.name);
        SCOPED_TRACE(p.spss.toStdString());
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(QFile::copy(kFixtures + p.file, folder.filePath(p.file)));
        const QString output = ds_test_run_pspp_pasted(pspp, folder.path(), p.spss);
        if (output.isNull())
            DS_ORACLE_FAILED("PSPP did not run " + p.name);
        EXPECT_FALSE(output.contains(QStringLiteral("error:"), Qt::CaseInsensitive)) << output.toStdString();
        expectPrintedByPspp(p, output);
    }
}

// The table as a user saves it for a package that has no reader for its
// file: a header of its columns' names, then its rows, the columns in the
// grid's order and blank cells where values are missing.
bool saveAsCSV(DSTable *table, const QString &path)
{
    const auto quoted = [](QString text) -> QString { return u'"' + text.replace(u'"', QStringLiteral("\"\"")) + u'"'; };
    const QList<DSColumn *> columns = table->sortedColumns();
    QStringList header;
    std::vector<QStringList> cells(size_t(table->num_records()));
    for (DSColumn *column : columns) {
        header << quoted(column->name());
        const double *numbers = nullptr;
        const char *const *texts = nullptr;
        auto *numeric = ds_kind_cast<DSNumericColumn>(column);
        auto *text = ds_kind_cast<DSTextColumn>(column);
        const qint64 m = numeric ? numeric->getValues(&numbers) : text ? text->getTextValues(&texts) : -1;
        if (m < 0)
            return false;
        for (qint64 i = 0; i < qint64(cells.size()); ++i)
            cells[size_t(i)] << (i >= m                  ? QString()
                                 : numbers               ? (std::isnan(numbers[i]) ? QString() : QString::number(numbers[i], 'g', 17))
                                 : texts[i] && *texts[i] ? quoted(QString::fromUtf8(texts[i]))
                                                         : QString());
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write((header.join(u',') + u'\n').toUtf8());
    for (const QStringList &row : cells)
        file.write((row.join(u',') + u'\n').toUtf8());
    return true;
}

// A test on a file in one of the shapes users' files take: one column's,
// or a number column's by a group's (PSPP prints those as the window
// does): its means (R and PSPP print F, the square of the window's t for
// two groups), ranks, distribution or correlation with a time column by
// the table's graph, or its hazards where it holds survival times.
struct Shape {
    const char *file, *column;
    const char *group = nullptr;
    bool pspp = false;
    Compare compare = Compare::same;
    // SPSS has no reader for the file: its text reads the window's table
    // saved as "<table>.csv", as its first line asks.
    bool saved = false;
    qint64 graph = 2; // the table's covariate_graph_type
    // A time group's periods this many units finer than the coarsest unit
    // that gives two periods (its partition's time_resolution_level).
    qint64 finer = 0;
};

const Shape kShapes[] = {
    // ";" between fields, decimal commas, R's NA in the text column.
    {"euro.csv", "mag"},
    {"euro.csv", "mag", "name", true, Compare::root},
    // Quoted thousands, accounting negatives, percents, currencies, "M:SS".
    {"forms.csv", "big"},
    {"forms.csv", "acct"},
    {"forms.csv", "pct"},
    {"forms.csv", "cur"},
    {"forms.csv", "dur"},
    {"forms.csv", "big", "sex", true, Compare::root},
    {"forms.csv", "acct", "sex", true, Compare::root},
    {"forms.csv", "pct", "sex", true, Compare::root},
    {"forms.csv", "cur", "sex", true, Compare::root},
    {"forms.csv", "dur", "sex", true, Compare::root},
    // R's objects: a time series, a vector, a matrix, a data frame with
    // row names and a list column.
    {"air.rds", "time"},
    {"air.rds", "air"},
    {"vec.rds", "vec"},
    {"mat.rds", "v"},
    {"named.rds", "score"},
    {"named.rds", "score", "grp", false, Compare::root},
    // "N/A" and "n/a" among a sheet's numbers (code is taken as categories).
    {"codes.xlsx", "code"},
    {"codes.xlsx", "val"},
    {"codes.xlsx", "val", "code"},
    // dBase numbers written with decimal commas.
    {"comma.dbf", "WEIGHT"},
    {"comma.dbf", "WEIGHT", "NAME", true, Compare::root, true},
    // More decimals after the comma than the field declares, and points
    // grouping thousands before it.
    {"decimals.dbf", "AMOUNT"},
    // Times of day, two of them date-times' (which keep their times of
    // day): a correlation, then tests across the groups the window forms
    // of them (half-days from midnight), not across each time.
    {"clock.xlsx", "y", "clock", false, Compare::estimate, false, 1},
    {"clock.xlsx", "y", "clock", false, Compare::root, false, 2},
    {"clock.xlsx", "y", "clock", false, Compare::root, false, 3},
    {"clock.xlsx", "y", "clock", false, Compare::pOnly, false, 0},
    // The same times of day (one blank), dates and date-times as a CSV
    // that PSPP reads: four-hour periods from 08:00 (one empty),
    // two-year periods and years, weeks from Monday and days.
    {"clock.csv", "y", "clock", true, Compare::same, false, 2, 1},
    {"clock.csv", "y", "clock", true, Compare::same, false, 3, 1},
    {"clock.csv", "y", "day", true, Compare::root, false, 2},
    {"clock.csv", "y", "day", true, Compare::same, false, 3, 1},
    {"clock.csv", "y", "stamp", true, Compare::root, false, 2},
    {"clock.csv", "y", "stamp", true, Compare::same, false, 2, 1},
    {"clock.csv", "st", "clock", false, Compare::same, false, 2, 1},
    {"clock.csv", "st", "stamp", false, Compare::root},
};

// Each file of fixtures/pasted/make_shapes.R and make_shapes.py is imported
// as the window imports it, its first column then moved to the end (the
// file's order is the importer's), and each test of kShapes gives its R
// text, which Rscript runs as pasted in a fresh folder holding only the
// file (one Rscript for all of them), and where PSPP can read the file its
// SPSS text, which PSPP runs in one folder holding the files (one PSPP
// for all of them): both print the window's statistic and p-value. A
// value typed into a column makes both texts say so first.
TEST_F(PastedCommandsTest, ReadLinesReadTheNumbersTheImporterRead)
{
    std::map<std::string, DSTable *> tables;
    for (const Shape &shape : kShapes) {
        if (tables.count(shape.file))
            continue;
        DSTable *table = importAsTheWindowDoes(document, kFixtures + QString::fromLatin1(shape.file));
        ASSERT_TRUE(table) << shape.file;
        // The grid's first column dragged to its end.
        const QList<DSColumn *> columns = table->sortedColumns();
        for (qsizetype i = 0; i < columns.size(); ++i)
            columns[i]->setIndex(i == 0 ? columns.size() - 1 : i - 1);
        tables[shape.file] = table;
    }
    column(tables["codes.xlsx"], "code")->setTreat_as_categories(true);
    column(tables["clock.csv"], "st")->setTreat_as_survival_times(true);

    std::vector<Pasted> all;
    for (const Shape &shape : kShapes) {
        DSTable *table = tables[shape.file];
        table->setPrimitiveValue(qlonglong(shape.graph), QStringLiteral("covariate_graph_type"));
        if (auto *times = shape.group ? ds_kind_cast<DSTimeColumn>(column(table, shape.group)) : nullptr)
            ds_object_cast<DSTimePartition>(times->covariate_partition())->setTime_resolution_level(shape.finer);
        const DSColumnSelection selection = this->selection(table, {shape.column});
        const DSColumnSelection covariates = this->selection(table, shape.group ? std::vector{shape.group}
                                                                                  : std::vector<const char *>{});
        const DSColumnSelection *by = shape.group ? &covariates : nullptr;
        DSBottomLineReporterChain chain;
        DSBottomLineReporter *reporter = chain.reporterForColumns(&selection, by);
        ASSERT_TRUE(reporter) << shape.file << " " << shape.column;
        const auto result = reporter->resultForColumns(&selection, by, nullptr, 0);
        ASSERT_TRUE(result) << shape.file << " " << shape.column;
        Pasted pasted;
        pasted.file = QString::fromLatin1(shape.file);
        pasted.name = std::string(shape.file) + "_" + shape.column + (shape.group ? std::string("_by_") + shape.group : "")
                      + "_graph" + std::to_string(shape.graph) + "_finer" + std::to_string(shape.finer);
        const auto *correlation = dynamic_cast<const DSStatisticalTestCorrelation *>(result.get());
        pasted.numbers = {correlation ? correlation->correlation() : result->statisticValue(), result->p_value()};
        pasted.compare = shape.compare;
        pasted.r = reporter->REstimationCommandForResult(result.get(), &selection, by);
        if (shape.pspp)
            pasted.spss = reporter->SPSSEstimationCommandForResult(result.get(), &selection, by);
        pasted.pspp = shape.pspp;
        EXPECT_FALSE(pasted.r.startsWith(u'#')) << pasted.r.toStdString();
        if (shape.saved)
            EXPECT_TRUE(pasted.spss.startsWith(QStringLiteral("* SPSS has no reader for \"%1\"").arg(pasted.file)));
        else
            EXPECT_FALSE(pasted.spss.startsWith(u'*')) << pasted.spss.toStdString();

        all.push_back(pasted);
    }
    {
        // A typed value: R and SPSS say so first.
        DSTable *table = tables["forms.csv"];
        auto *numbers = dynamic_cast<DSNumericDataColumn *>(column(table, "big"));
        ASSERT_TRUE(numbers && numbers->replaceNumericValueAtIndex(0, 1234.5));
        const DSColumnSelection selection = this->selection(table, {"big"});
        DSBottomLineReporterChain chain;
        DSBottomLineReporter *reporter = chain.reporterForColumns(&selection, nullptr);
        const auto result = reporter->resultForColumns(&selection, nullptr, nullptr, 0);
        EXPECT_TRUE(reporter->REstimationCommandForResult(result.get(), &selection, nullptr)
                        .startsWith(QStringLiteral("# The table holds values typed in the window")));
        EXPECT_TRUE(reporter->SPSSEstimationCommandForResult(result.get(), &selection, nullptr)
                        .startsWith(QStringLiteral("* The table holds values typed in the window")));
    }

    expectAsPastedInR(all);

    // PSPP: each text after a line that names it, in a folder whose path
    // has a space and an apostrophe.
    QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/pasted o'XXXXXX"));
    ASSERT_TRUE(folder.isValid());
    for (const Shape &shape : kShapes)
        if (shape.saved) {
            DSTable *table = tables[shape.file];
            ASSERT_TRUE(saveAsCSV(table, folder.filePath(table->name() + QStringLiteral(".csv"))));
        }
    for (const Pasted &p : all)
        if (p.pspp)
            QFile::copy(kFixtures + p.file, folder.filePath(p.file));
    expectAsPastedInPspp(all, folder.path());
}

// A date-time of a zone R keeps at its instant, and the window holds as
// the zone's clock showed it: the texts on a table of an R file must read
// it so too, across the night the clocks were turned back, or the fit's
// constant moves by the zone's offset and the correlation with it.
TEST_F(PastedCommandsTest, ZonedTimesOfAnRFileReadAsTheWindowHoldsThem)
{
    DSTable *table = importFile(Source::zoned);
    ASSERT_TRUE(table);
    const std::vector<Pasted> all{testText(table, kZonedTest, Source::zoned),
                                  modelText(table, kZonedModel, Source::zoned)};
    ASSERT_FALSE(HasFailure());
    expectAsPastedInR(all);
}

// The indexes of the column's categories of these values, as the filter
// pane lists them ("" the missing rows' category, as its summary counts it).
DSIndexSet categoryIndexes(DSColumn *column, const std::vector<const char *> &values)
{
    const std::shared_ptr<DSColumnSummary> summary = column->summaryWithSignificance(NAN);
    DSIndexSet indexes;
    for (qint64 i = 0; i < 64; ++i)
        for (const auto &category : column->categoriesAtIndexes({i}))
            for (const char *value : values) {
                const auto counted = summary->categoryAtIndex(i);
                if (counted && (counted->is_missing() ? !*value : category->longValue() == QString::fromUtf8(value)))
                    indexes.insert(i);
            }
    return indexes;
}

// A filter of the survey's regions by the categories it keeps ("" the
// blank cells', which the window reads as missing).
struct RegionFilter {
    const char *name;
    std::vector<const char *> kept;
    bool written; // it keeps some rows but not all, which the texts write
};

const RegionFilter kRegionFilters[] = {
    {"every_region_and_the_blank", {"North", "South", "East", ""}, false},
    {"north_and_the_blank", {"North", ""}, true},
    {"every_region", {"North", "South", "East"}, true},
};

// The survey's CSV filtered by its regions as each case keeps them: the
// analysis of variance of índice_masa by grupo writes the filter in every
// package where it keeps some rows (the blank cells as missing: PSPP's
// missing() takes no text, the SPSS text compares the words read as
// missing), and no line where it keeps every row; R and PSPP print the
// window's numbers.
TEST_F(PastedCommandsTest, AFilterWritesNoLineWhereItKeepsEveryRow)
{
    const TestCase &anova = *std::find_if(std::begin(kTests), std::end(kTests),
                                          [](const TestCase &c) { return !strcmp(c.name, "anova_text"); });
    std::vector<Pasted> all;
    for (const RegionFilter &f : kRegionFilters) {
        SCOPED_TRACE(f.name);
        DSTable *table = importFile(Source::csv);
        ASSERT_TRUE(table);
        auto *set = ds_object_cast<DSTableFilterSet>(table->filterSetAtIndex(0));
        ASSERT_TRUE(set);
        table->setActive_filter_set(set);
        table->show_filters = true;
        DSColumn *region = column(table, "región");
        region->setTreat_as_categories(true);
        column(table, "grupo")->setTreat_as_categories(true);
        const DSIndexSet kept = categoryIndexes(region, f.kept);
        ASSERT_EQ(kept.size(), f.kept.size());
        set->replaceTableFilterAtIndex(0, region)->setIndexSet(kept, QStringLiteral("categoryIndexSet"));
        table->row_masks().invalidate();
        Pasted pasted = testText(table, anova, Source::csv);
        pasted.name = f.name;
        ASSERT_EQ(pasted.numbers.size(), 2u);
        const DSColumnSelection columns = selection(table, anova.columns), covariates = selection(table, anova.covariates);
        DSBottomLineReporterChain chain;
        DSBottomLineReporter *reporter = chain.reporterForColumns(&columns, &covariates);
        const DSRowMaskRef mask = table->row_masks().tableMask();
        const auto result = reporter->resultForColumns(&columns, &covariates, ds_mask_data(mask), ds_mask_length(mask));
        ASSERT_TRUE(result);
        const QString stata = reporter->StataEstimationCommandForResult(result.get(), &columns, &covariates);
        const QString sas = reporter->SASEstimationCommandForResult(result.get(), &columns, &covariates);
        EXPECT_EQ(pasted.r.contains(QStringLiteral("subset(")), f.written) << pasted.r.toStdString();
        EXPECT_EQ(pasted.spss.contains(QStringLiteral("select if")), f.written) << pasted.spss.toStdString();
        EXPECT_EQ(stata.contains(QStringLiteral("keep if")), f.written) << stata.toStdString();
        EXPECT_EQ(sas.contains(QStringLiteral("  set ")), f.written) << sas.toStdString();
        all.push_back(pasted);
    }

    expectAsPastedInR(all);

    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    ASSERT_TRUE(QFile::copy(kFixtures + all.front().file, folder.filePath(all.front().file)));
    expectAsPastedInPspp(all, folder.path());
}

// A value of the text column g that every package's literal must hold
// whole: each is filtered on in turn, and is a category of a fit.
struct Awkward {
    const char *name;
    const char *value;
};

const Awkward kAwkward[] = {
    // A category whose line after its break is a command of SPSS, or runs
    // in Stata's shell.
    {"spss_host_command", "N\n.\nHOST COMMAND=['touch x'].\n*"},
    {"stata_shell", "T\n!touch x #"},
    {"two_lines", "two\nlines"},
    // R reads a carriage return in a quoted cell as a line feed.
    {"carriage_return", "carriage\rreturn"},
    {"crlf", "crlf\r\nbreak"},
    {"tab", "tab\there"},
    {"double_quotes", "say \"hi\""},
    {"apostrophe", "it's"},
    {"backslashes", "C:\\temp\\new"},
    {"compound_quotes", "`\"quoted\"'"},
    {"stata_macros", "$HOME and `x' \\$y"},
    {"sas_macros", "&sysdate %put 50%"},
};

// The names the files R wrote are read under: the .sav's holds a line
// break, quotes and a backslash; the CSV's Stata's and SAS's macro
// characters.
const char *const kAwkwardCsv = "odd $HOME `x' & %put.csv";
const char *const kAwkwardSav = "it's \"odd\" \\ name\nsecond line.sav";

// Where Stata would expand a macro in the text (a "$" before a name, or a
// "`" that opens no compound quote, neither after the backslash that
// escapes it), and what follows; empty where it would expand none.
QString stataMacroIn(const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar next = i + 1 < text.size() ? text[i + 1] : QChar();
        if (text[i] == u'\\' && (next == u'$' || next == u'`' || next == u'\\'))
            ++i;
        else if ((text[i] == u'$' && (next.isLetter() || next == u'_' || next == u'{'))
                 || (text[i] == u'`' && next != u'"'))
            return text.mid(i, 24);
    }
    return QString();
}

// Where SAS would resolve a macro in the text ("&" or "%" before a name,
// in code or in double quotes; not in single quotes nor in comments), and
// what follows; empty where it would resolve none.
QString sasMacroIn(const QString &text)
{
    enum class In { code, single, doubled, comment } in = In::code;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i], next = i + 1 < text.size() ? text[i + 1] : QChar();
        switch (in) {
        case In::comment:
            if (c == u'*' && next == u'/')
                in = In::code, ++i;
            continue;
        case In::single:
        case In::doubled: {
            const QChar quote = in == In::single ? u'\'' : u'"';
            if (c == quote)
                next == quote ? void(++i) : void(in = In::code);
            else if (in == In::doubled && (c == u'&' || c == u'%') && (next.isLetter() || next == u'_'))
                return text.mid(i, 24);
            continue;
        }
        case In::code:
            if (c == u'/' && next == u'*')
                in = In::comment, ++i;
            else if (c == u'\'' || c == u'"')
                in = c == u'\'' ? In::single : In::doubled;
            else if ((c == u'&' || c == u'%') && (next.isLetter() || next == u'_'))
                return text.mid(i, 24);
            continue;
        }
    }
    return QString();
}

// The line of the text that is a line of the value after a line break,
// where one is: the rest of the value read as a command.
QString valueLineIn(const QString &text, const QString &value)
{
    const QStringList parts = value.split(u'\n').mid(1);
    for (const QString &line : text.split(u'\n'))
        for (const QString &part : parts)
            if (part.size() > 2 ? line.startsWith(part) : line == part)
                return line;
    return QString();
}

// A value of each of kAwkward, and the files R wrote under kAwkwardCsv and
// kAwkwardSav: the table read from each as the window reads it, filtered to
// the rows of the value and of "plain", gives the means of x by g2 and a
// fit of x on g (its reference "plain"). Each text names the value by one
// literal of its package: R prints the window's numbers on both files and
// PSPP on the .sav (a line break, a quote and a backslash in its name);
// the SPSS and SAS texts on the CSV begin by saying that they read each of
// its lines as a row (the value's second line a row of its own), the
// Stata texts on the .sav that Stata cannot name the file. No line of any
// text is a line of the value after its break, Stata would expand no macro
// and SAS resolve none.
TEST_F(PastedCommandsTest, AwkwardValuesAndFileNamesAreEachOneLiteral)
{
    DS_FIND_ORACLE(rscript, "Rscript");
    QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/awkward o'XXXXXX"));
    ASSERT_TRUE(folder.isValid());
    QFile values(folder.filePath(QStringLiteral("values.txt")));
    ASSERT_TRUE(values.open(QIODevice::WriteOnly));
    for (const Awkward &a : kAwkward)
        values.write(QUrl::toPercentEncoding(QString::fromUtf8(a.value)) + '\n');
    values.close();
    QString error;
    if (ds_run_fixture_script(rscript, kFixtures + QStringLiteral("make_awkward.R"), &error, {folder.path()}).isEmpty())
        DS_ORACLE_FAILED("R did not write the files: " + error.toStdString());
    const QString csv = folder.filePath(QString::fromUtf8(kAwkwardCsv)), sav = folder.filePath(QString::fromUtf8(kAwkwardSav));
    ASSERT_TRUE(QFile::rename(folder.filePath(QStringLiteral("awkward.csv")), csv));
    ASSERT_TRUE(QFile::rename(folder.filePath(QStringLiteral("awkward.sav")), sav));

    std::vector<Pasted> all;
    for (const QString &path : {csv, sav}) {
        const bool isSav = path == sav;
        DSTable *table = importAsTheWindowDoes(document, path);
        ASSERT_TRUE(table);
        auto *set = ds_object_cast<DSTableFilterSet>(table->filterSetAtIndex(0));
        ASSERT_TRUE(set);
        table->setActive_filter_set(set);
        table->show_filters = true;
        table->setPrimitiveValue(qlonglong(2), QStringLiteral("covariate_graph_type"));
        DSColumn *g = column(table, "g");
        g->setTreat_as_categories(true);
        column(table, "g2")->setTreat_as_categories(true);
        const auto indexOf = [&](const char *value) -> qint64 {
            const DSIndexSet found = categoryIndexes(g, {value});
            EXPECT_EQ(found.size(), 1u) << "the category " << value;
            return found.empty() ? -1 : *found.begin();
        };
        for (const Awkward &a : kAwkward) {
            SCOPED_TRACE(std::string(a.name) + (isSav ? " in the .sav" : " in the CSV"));
            set->replaceTableFilterAtIndex(0, g)->setIndexSet(DSIndexSet{indexOf(a.value), indexOf("plain")},
                                                              QStringLiteral("categoryIndexSet"));
            table->row_masks().invalidate();
            const DSRowMaskRef mask = table->row_masks().tableMask();
            ASSERT_TRUE(mask && mask->count() == 24) << (mask ? mask->count() : -1);

            const DSColumnSelection columns = selection(table, {"x"}), covariates = selection(table, {"g2"});
            DSBottomLineReporterChain chain;
            DSBottomLineReporter *reporter = chain.reporterForColumns(&columns, &covariates);
            ASSERT_TRUE(reporter);
            const auto result = reporter->resultForColumns(&columns, &covariates, ds_mask_data(mask), ds_mask_length(mask));
            ASSERT_TRUE(result);
            Pasted means;
            means.name = std::string(a.name) + (isSav ? "_sav" : "_csv") + "_means";
            means.file = path;
            means.numbers = {result->statisticValue(), result->p_value()};
            means.compare = result->shortStatisticName() == u"t" ? Compare::root : Compare::same;
            means.pspp = isSav;
            means.r = reporter->REstimationCommandForResult(result.get(), &columns, &covariates);
            means.spss = reporter->SPSSEstimationCommandForResult(result.get(), &columns, &covariates);
            QStringList others = {reporter->StataEstimationCommandForResult(result.get(), &columns, &covariates),
                                  reporter->SASEstimationCommandForResult(result.get(), &columns, &covariates)};

            auto *model = ds_object_cast<DSRegressionModel>(table->insertNewObjectOfEntity(QStringLiteral("DSRegressionModel")));
            table->insertRegressionModel(model, table->sortedRegressionModels().size());
            model->setTable(table);
            DSExplanatoryColumnVariable *byG = addVariable(model, g, true);
            byG->setOmitted_category(indexOf("plain"));
            DSOutcomeVariable *outcome = addOutcome(model, column(table, "x"));
            outcome->setCardinal_model(DSOutcomeModelLinear);
            DSError fitError;
            ASSERT_TRUE(model->runRegressionIfNeededForMask(ds_mask_data(mask), ds_mask_length(mask), vrw.get(), &fitError))
                << fitError.localizedDescription.toStdString();
            ASSERT_TRUE(outcome->temp_regression());
            Pasted fit = means;
            fit.name = std::string(a.name) + (isSav ? "_sav" : "_csv") + "_fit";
            fit.model = true;
            fit.compare = Compare::same;
            fit.numbers = modelNumbers(outcome->temp_regression(), outcome, {byG}, false);
            ASSERT_EQ(fit.numbers.size(), 4u) << "the constant and the value's dummy";
            fit.r = model->REstimationCommandForOutcome(outcome);
            fit.spss = model->SPSSEstimationCommandForOutcome(outcome);
            others << model->StataEstimationCommandForOutcome(outcome) << model->SASEstimationCommandForOutcome(outcome);

            const QString value = QString::fromUtf8(a.value);
            for (const Pasted *p : {&means, &fit}) {
                SCOPED_TRACE(p->name);
                EXPECT_FALSE(p->r.startsWith(u'#')) << p->r.toStdString();
                if (isSav)
                    EXPECT_FALSE(p->spss.startsWith(u'*')) << p->spss.toStdString();
                else
                    EXPECT_TRUE(p->spss.startsWith(QStringLiteral("* SPSS reads each line of"))) << p->spss.toStdString();
            }
            for (const QString &stata : {others[0], others[2]})
                EXPECT_EQ(stata.startsWith(QStringLiteral("* Stata cannot write the name of")), isSav) << stata.toStdString();
            for (const QString &sas : {others[1], others[3]})
                EXPECT_EQ(sas.startsWith(QStringLiteral("/* SAS reads each line of")), !isSav) << sas.toStdString();
            for (const QString &text : {means.r, means.spss, fit.r, fit.spss, others[0], others[1], others[2], others[3]}) {
                EXPECT_EQ(valueLineIn(text, value), QString()) << text.toStdString();
                EXPECT_EQ(valueLineIn(text, QString::fromUtf8(kAwkwardSav)), QString()) << text.toStdString();
            }
            for (const QString &stata : {others[0], others[2]})
                EXPECT_EQ(stataMacroIn(stata), QString()) << stata.toStdString();
            for (const QString &sas : {others[1], others[3]})
                EXPECT_EQ(sasMacroIn(sas), QString()) << sas.toStdString();
            all.push_back(means);
            all.push_back(fit);
        }
    }
    ASSERT_FALSE(HasFailure());

    expectAsPastedInR(all);
    expectAsPastedInPspp(all, folder.path());
}

// Fits of the separated sets (../make_separated_models.R), each file
// imported as the window imports it: a multinomial category set apart, an
// ordered outcome whose order a dummy or a regressor predicts, a Cox fit
// whose events one group makes. The window refuses them with the reason,
// and every package's text says so in its first line; R runs the text as
// pasted to the end of its fit (where it prints numbers of no meaning, or
// warns) or stops in it, never at the first line. Near such a set the
// window fits the model, and R's text prints its numbers.
struct SeparatedCase {
    const char *name, *file, *outcome;
    qint64 code;
    std::vector<const char *> numbers, categories;
    const char *events = nullptr;  // the column whose 0 censors a Cox fit's row
    const char *message = nullptr; // the reason the window gives, where it refuses
};

const SeparatedCase kSeparated[] = {
    {"multinomial_separated", "edge_separated_levels.csv", "m", DSOutcomeModelMultinomialLogit, {"x", "z"}, {},
     nullptr, "x predicts category 3 of m perfectly"},
    {"ordered_logit_separated_by_a_dummy", "edge_separated_levels.csv", "o", DSOutcomeModelOrderedLogit, {"z"},
     {"g"}, nullptr, "[g = 4] predicts the order of o perfectly"},
    {"ordered_probit_sorted", "edge_separated_levels.csv", "os", DSOutcomeModelOrderedProbit, {"x", "z"}, {},
     nullptr, "x predicts the order of os perfectly"},
    {"cox_separated", "edge_separated_events.csv", "t", DSOutcomeModelCox, {"h", "z"}, {}, "ev",
     "[h = 1] predicts the events of t perfectly"},
    {"multinomial_nearly_separated", "edge_separated_levels.csv", "mn", DSOutcomeModelMultinomialLogit,
     {"x", "z"}, {}},
    {"ordered_logit_nearly_separated", "edge_separated_levels.csv", "on", DSOutcomeModelOrderedLogit, {"z"},
     {"g"}},
    {"cox_nearly_separated", "edge_separated_events.csv", "t", DSOutcomeModelCox, {"h", "z"}, {}, "en"},
};

TEST_F(PastedCommandsTest, SeparatedFitsTextsSayWhyFirst)
{
    const QString folder = QStringLiteral(OSTREL_TEST_SOURCE_DIR "/fixtures/");
    std::vector<Pasted> all, refused;
    for (const SeparatedCase &c : kSeparated) {
        SCOPED_TRACE(c.name);
        DSTable *table = importAsTheWindowDoes(document, folder + QString::fromLatin1(c.file));
        ASSERT_TRUE(table);
        auto *model = ds_object_cast<DSRegressionModel>(table->insertNewObjectOfEntity(QStringLiteral("DSRegressionModel")));
        table->insertRegressionModel(model, 0);
        model->setTable(table);
        QList<DSExplanatoryVariable *> variables;
        for (const char *n : c.numbers)
            variables << addVariable(model, column(table, n));
        for (const char *n : c.categories)
            variables << addVariable(model, column(table, n), true);
        DSOutcomeVariable *outcome = addOutcome(model, column(table, c.outcome));
        outcome->setTreat_as_categories(c.code != DSOutcomeModelCox);
        outcome->setCategory_model(c.code);
        outcome->setCardinal_model(c.code);
        if (c.events) {
            outcome->setApply_right_censoring(true);
            outcome->setRight_censoring_predicate(DSCompoundPredicate::make(
                DSCompoundPredicateType(1),
                {DSComparisonPredicate::make(
                    DSExpression::forConstantValue(DSPredicateValue::fromString(QString::fromLatin1(c.events))),
                    DSPredicateOperatorType(4), DSExpression::forConstantValue(DSPredicateValue::fromNumber(0)))}));
        }
        DSError error;
        model->runRegressionIfNeededForMask(nullptr, 0, vrw.get(), &error);
        const DSRegression *fit = outcome->temp_regression();
        ASSERT_TRUE(fit);
        Pasted pasted;
        pasted.name = c.name;
        pasted.file = folder + QString::fromLatin1(c.file);
        pasted.model = true;
        pasted.r = model->REstimationCommandForOutcome(outcome);
        if (!c.message) {
            ASSERT_EQ(fit->error_code(), 0) << error.localizedDescription.toStdString();
            pasted.numbers = modelNumbers(fit, outcome, variables, c.code == DSOutcomeModelCox);
            all.push_back(pasted);
            continue;
        }
        EXPECT_EQ(fit->error_code(), DSRegressionErrorSeparation) << fit->error_message().toStdString();
        EXPECT_TRUE(fit->error_message().startsWith(QString::fromLatin1(c.message))) << fit->error_message().toStdString();
        const QString why = QStringLiteral("The window could not fit this model (%1").arg(fit->error_message());
        const QString texts[] = {pasted.r, model->StataEstimationCommandForOutcome(outcome),
                                 model->SPSSEstimationCommandForOutcome(outcome),
                                 model->SASEstimationCommandForOutcome(outcome)};
        for (const QString &text : texts)
            EXPECT_TRUE(text.section(u'\n', 0, 0).contains(why)) << text.toStdString();
        refused.push_back(pasted);
    }

    DS_FIND_ORACLE(rscript, "Rscript");
    std::vector<Pasted> run = all;
    run.insert(run.end(), refused.begin(), refused.end());
    QString error;
    const std::map<std::string, std::string> byCase = answersOfR(rscript, run, &error);
    if (byCase.empty())
        DS_ORACLE_FAILED("R did not run the texts: " + error.toStdString());
    expectAnswersOfR(all, byCase);
    // Past the first line, in the fit itself: multinom prints estimates of
    // some 80 with errors of some 300, polr an error of 1.6e-7 or an error
    // of its own, coxph an error of some 22,000.
    for (const Pasted &p : refused) {
        SCOPED_TRACE(p.name);
        ASSERT_TRUE(byCase.count(p.name));
        EXPECT_EQ(byCase.at(p.name).find("unexpected"), std::string::npos) << byCase.at(p.name);
    }
}

// A survey's export names columns alike, or not at all
// (tests/import/fixtures/csv/ordinary/survey.csv: a question asked twice,
// "Comments" twice, blank header cells). A fit of the second of each,
// found by its place as the window shows it, names that column in every
// text, R's and SPSS's as pasted printing the window's estimates and
// errors, never the first column of its name.
TEST_F(PastedCommandsTest, TextsOfAColumnNamedAsAnotherReadThatColumn)
{
    const QString folder = QStringLiteral(OSTREL_TEST_SOURCE_DIR "/../import/fixtures/csv/ordinary/");
    DSTable *table = importAsTheWindowDoes(document, folder + QStringLiteral("survey.csv"));
    ASSERT_TRUE(table);
    const QList<DSColumn *> columns = table->sortedColumns();
    ASSERT_GE(columns.size(), 8);
    // The outcome (a 1-10 answer), the second blank-named column (numbers)
    // and the question asked the second time (a text of two answers).
    DSColumn *answer = columns[3], *blank = columns[4], *again = columns[7];
    ASSERT_TRUE(blank->name().isEmpty() && columns[2]->name().isEmpty());
    ASSERT_EQ(again->name(), columns[1]->name());
    auto *model = ds_object_cast<DSRegressionModel>(table->insertNewObjectOfEntity(QStringLiteral("DSRegressionModel")));
    table->insertRegressionModel(model, 0);
    model->setTable(table);
    const QList<DSExplanatoryVariable *> variables{addVariable(model, blank), addVariable(model, again, true)};
    DSOutcomeVariable *outcome = addOutcome(model, answer);
    DSError error;
    model->runRegressionIfNeededForMask(nullptr, 0, vrw.get(), &error);
    const DSRegression *fit = outcome->temp_regression();
    ASSERT_TRUE(fit && fit->error_code() == 0) << error.localizedDescription.toStdString();
    Pasted pasted;
    pasted.name = "repeated_names";
    pasted.file = folder + QStringLiteral("survey.csv");
    pasted.model = true;
    pasted.pspp = true;
    pasted.r = model->REstimationCommandForOutcome(outcome);
    pasted.spss = model->SPSSEstimationCommandForOutcome(outcome);
    pasted.numbers = modelNumbers(fit, outcome, variables, false);
    expectAsPastedInR({pasted});
    // PSPP in a folder of its own that holds the file alone.
    QTemporaryDir alone;
    ASSERT_TRUE(QFile::copy(pasted.file, alone.filePath(QStringLiteral("survey.csv"))));
    expectAsPastedInPspp({pasted}, alone.path());
}

// A Cox fit censors the rows of the column its condition was set on, and
// keeps doing so when another column is renamed after it: R's text as
// pasted censors by that column, the file's second "en" once "ev" before
// it is named "en" too, and prints the window's estimates.
TEST_F(PastedCommandsTest, ACensoringConditionNamesItsOwnColumnWhereAnotherHasItsName)
{
    const QString file = QStringLiteral(OSTREL_TEST_SOURCE_DIR "/fixtures/edge_separated_events.csv");
    DSTable *table = importAsTheWindowDoes(document, file);
    ASSERT_TRUE(table);
    auto *model = ds_object_cast<DSRegressionModel>(table->insertNewObjectOfEntity(QStringLiteral("DSRegressionModel")));
    table->insertRegressionModel(model, 0);
    model->setTable(table);
    const QList<DSExplanatoryVariable *> variables{addVariable(model, column(table, "z"))};
    DSOutcomeVariable *outcome = addOutcome(model, column(table, "t"));
    outcome->setTreat_as_categories(false);
    outcome->setCardinal_model(DSOutcomeModelCox);
    outcome->setApply_right_censoring(true);
    outcome->setRight_censoring_predicate(DSCompoundPredicate::make(
        DSCompoundPredicateType(1),
        {DSComparisonPredicate::make(DSExpression::forConstantValue(DSPredicateValue::fromString(QStringLiteral("en"))),
                                     DSPredicateOperatorType(4),
                                     DSExpression::forConstantValue(DSPredicateValue::fromNumber(0)))}));
    column(table, "ev")->setName(QStringLiteral("en"));
    DSError error;
    model->runRegressionIfNeededForMask(nullptr, 0, vrw.get(), &error);
    const DSRegression *fit = outcome->temp_regression();
    ASSERT_TRUE(fit && fit->error_code() == 0) << error.localizedDescription.toStdString();
    Pasted pasted;
    pasted.name = "censored_by_a_renamed_twin";
    pasted.file = file;
    pasted.model = true;
    pasted.r = model->REstimationCommandForOutcome(outcome);
    pasted.numbers = modelNumbers(fit, outcome, variables, true);
    expectAsPastedInR({pasted});
}

} // namespace
