// Every command text runs as pasted and prints the number it stands
// beside. A survey R wrote (fixtures/pasted/make_pasted.R: blank text cells,
// blank numbers, names with a space, a leading digit and an accent) is
// imported as the window imports it, from its CSV, its .sav and its .xlsx,
// and filtered to two of its regions; each bottom-line test and each model
// (plain, robust, clustered, weighted) then gives its R text, which Rscript
// runs in a fresh folder holding only the source file (one Rscript for all
// of them), and its SPSS text, which PSPP runs the same way where it has the
// procedure. Both must print the window's numbers: R's to 1e-6 (relative),
// PSPP's at the digits it prints. An R file of date-times of a zone
// (zoned.rds), which the window holds on the zone's clock, gives a
// correlation and a fit on those times whose R texts must print the same.
#include "RegressionTestSupport.h"

#include "../model/ds_test_pspp.h"
#include "../stats/fixture_lines.h"
#include "filter/DSTableFilter.h"
#include "filter/DSTableFilterSet.h"
#include "import/ds_register_importer_classes.h"
#include "model/DSColumnCategory.h"
#include "model/DSColumnCondition.h"
#include "model/DSDataImporter.h"
#include "model/DSDataRoot.h"
#include "model/DSNumericPartition.h"
#include "model/DSTableRowMasks.h"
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

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <cstring>
#include <map>
#include <string>

namespace {

const QString kFixtures = QStringLiteral(OSTREL_TEST_SOURCE_DIR "/fixtures/pasted/");

// How our statistic stands to the one the text prints: the same, |t| (R's
// t of an analysis of variance of one degree of freedom), the square root
// (a chi-square of one degree of freedom), a correlation's estimate, or
// another statistic of the same test (the p-value alone then).
enum class Compare { same, absolute, root, estimate, pOnly };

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
};

enum class Errors { plain, robust, clustered, weighted };

struct ModelCase {
    const char *name;
    const char *outcome;
    qint64 code;
    bool categories; // the outcome is treated as categories
    Errors errors;
    bool pspp = false;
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
const ModelCase kZonedModel{"zoned_linear", "y", DSOutcomeModelLinear, false, Errors::plain, false, {"seen"}, nullptr};

// One text to run: its case, the file it reads and the text, and the
// numbers the window shows beside it.
struct Pasted {
    std::string name;
    Source source = Source::csv;
    QString r, spss;
    std::vector<double> numbers; // statistic and p; or estimates then errors
    Compare compare = Compare::same;
    bool pspp = false;
    bool model = false;
    bool classicalOnly = false; // the R text says its errors are classical
};

class PastedCommandsTest : public RegressionTest
{
protected:
    void SetUp() override
    {
        RegressionTest::SetUp();
        // The importers make the application's stored columns, not the
        // tests' own.
        testColumns.reset();
        ds_register_importer_classes();
        DSTableFilterSet::registerRowFilters();
        vrw.reset(vrw_test_context(0));
        ASSERT_TRUE(vrw);
    }

    void TearDown() override { DSTableRowMasks::registerFilterSource(nullptr); }

    // The file imported as the window imports it: its importer's run and
    // its first table adopted by the document.
    DSTable *importFile(Source source)
    {
        const QUrl url = QUrl::fromLocalFile(kFixtures + QString::fromLatin1(fileOf(source)));
        std::unique_ptr<DSDataImporter> importer =
            DSDataImporter::importerForType(DSStatDocument::typeForURL(url), url);
        EXPECT_TRUE(importer);
        if (!importer)
            return nullptr;
        importer->asyncParse(document.managedObjectModel());
        const std::shared_ptr<DSObjectPool> pool = importer->asyncResult();
        EXPECT_TRUE(pool) << fileOf(source) << ": "
                          << (importer->asyncError() ? importer->asyncError()->localizedDescription.toStdString() : "");
        if (!pool)
            return nullptr;
        const QList<DSTable *> tables = ds_objects_cast<DSTable>(pool->objectsOfEntity(QStringLiteral("DSTable")));
        EXPECT_EQ(tables.size(), 1);
        DSDataRoot *root = document.data_root();
        const qint64 index = root->sortedTables().size();
        tables.first()->setIndex(index);
        tables.first()->makeTableDependencies();
        DSError error;
        auto *imported = ds_object_cast<DSTable>(root->adoptManagedObject(*pool, tables.first(), &error));
        EXPECT_TRUE(imported) << error.localizedDescription.toStdString();
        root->insertTable(imported, index);
        imported->setData_root(root);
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
        for (const char *name : {"grupo", "b", "status", "p"})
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

    // The sav names "plasma glucose" and "1st tax" as SPSS takes them.
    static QString name(DSTable *table, const char *wanted)
    {
        for (DSColumn *c : table->sortedColumns()) {
            const QString n = c->name();
            if (n == QString::fromUtf8(wanted) || (!strcmp(wanted, "plasma glucose") && n == u"plasma_glucose")
                || (!strcmp(wanted, "1st tax") && n == u"tax_1st"))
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
        pasted.source = source;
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
        pasted.source = source;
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
        for (const bool errors : {false, true}) {
            // An ordered fit's thresholds stand in for its constant.
            if (model->hasConstantTerm() && fit->threshold_estimates().empty())
                pasted.numbers.push_back(errors ? fit->constantStandardErrorAtIndex(0) : fit->constantCoefficientAtIndex(0));
            for (DSExplanatoryVariable *variable : variables)
                for (qint64 k = 0; k < variable->numberOfEstimatesExcluding(DSEstimateExcludeByDesign); ++k) {
                    const DSRegressionEstimate *e = variable->estimateAtIndex(k, DSEstimateExcludeByDesign);
                    // The blank category's: its rows leave every fit.
                    if (e->is_omitted_due_to_lack_of_data)
                        continue;
                    pasted.numbers.push_back(errors ? e->standardErrorForCoefficientSet(outcome->coefficient_offset())
                                                    : e->coefficientForCoefficientSet(outcome->coefficient_offset()));
                }
            // An ordered fit's thresholds follow its slopes, as in R's table.
            for (const DSRegressionEstimate &t : fit->threshold_estimates())
                pasted.numbers.push_back(errors ? t.standardErrorForCoefficientSet(outcome->coefficient_offset())
                                                : t.coefficientForCoefficientSet(outcome->coefficient_offset()));
        }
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
                if (source == Source::csv || !strcmp(c.name, "logit") || !strcmp(c.name, "linear_weighted"))
                    all.push_back(modelText(table, c, source));
        }
        return all;
    }

    std::unique_ptr<VRWContext_s, VRWContextFree> vrw;
};

// R's numbers beside ours.
void expectR(const Pasted &p, const std::vector<double> &theirs)
{
    if (p.model) {
        ASSERT_EQ(theirs.size(), p.numbers.size());
        const size_t half = theirs.size() / 2;
        for (size_t i = 0; i < theirs.size(); ++i) {
            if (i >= half && p.classicalOnly)
                break;
            EXPECT_NEAR(p.numbers[i], theirs[i], 1e-6 * std::fabs(theirs[i]) + 1e-12)
                << (i < half ? "estimate " : "error ") << i % half;
        }
        return;
    }
    ASSERT_EQ(theirs.size(), 2u);
    const double statistic = theirs[0], pValue = theirs[1];
    switch (p.compare) {
    case Compare::same:
    case Compare::estimate:
        EXPECT_NEAR(p.numbers[0], statistic, 1e-6 * std::fabs(statistic));
        break;
    case Compare::absolute:
        EXPECT_NEAR(p.numbers[0], std::fabs(statistic), 1e-6 * std::fabs(statistic));
        break;
    case Compare::root:
        EXPECT_NEAR(p.numbers[0] * p.numbers[0], statistic, 1e-6 * statistic);
        break;
    case Compare::pOnly:
        break;
    }
    EXPECT_NEAR(p.numbers[1], pValue, 1e-6 * pValue + 1e-14) << "R's p " << pValue;
}

// Runs every R text as pasted (one Rscript for all) and expects each to
// print our numbers.
void expectRPrintsOurs(const std::vector<Pasted> &all)
{
    DS_FIND_ORACLE(rscript, "Rscript");
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    QFile commands(scratch.filePath(QStringLiteral("commands.txt")));
    ASSERT_TRUE(commands.open(QIODevice::WriteOnly));
    for (const Pasted &p : all)
        commands.write((QString::fromStdString(p.name) + u';' + QString::fromLatin1(fileOf(p.source)) + u';'
                        + QString(p.r).replace(u'\n', QStringLiteral("\\n")) + u'\n')
                           .toUtf8());
    commands.close();
    QString error;
    const QByteArray answers =
        ds_run_fixture_script(rscript, kFixtures + QStringLiteral("make_pasted.R"), &error, {commands.fileName()});
    if (answers.isEmpty())
        DS_ORACLE_FAILED("R did not run the texts: " + error.toStdString());
    std::map<std::string, std::string> byCase;
    for (const auto &fields : ds_fixture_text_lines(answers.toStdString()))
        if (fields.size() >= 2)
            byCase[fields[0]] = fields[1];
    for (const Pasted &p : all) {
        SCOPED_TRACE(p.name);
        ASSERT_TRUE(byCase.count(p.name));
        const std::string &answer = byCase.at(p.name);
        ASSERT_NE(answer.rfind("error", 0), 0u) << answer << "\n" << p.r.toStdString();
        SCOPED_TRACE(p.r.toStdString());
        expectR(p, ds_fixture_list<double>(answer));
    }
}

// Whether PSPP's output holds the number at the digits it prints: some
// cell of its CSV, read as a number, within half a unit of its last digit.
bool printedBy(const QString &output, double number)
{
    for (const QString &line : output.split(u'\n'))
        for (QString cell : line.split(u',')) {
            cell = cell.trimmed().remove(u'"');
            bool ok = false;
            const double shown = cell.toDouble(&ok);
            if (ok && cell.contains(u'.') && std::fabs(std::fabs(shown) - std::fabs(number)) <= ds_test_printed_half_unit(cell))
                return true;
        }
    return false;
}

TEST_F(PastedCommandsTest, TextsRunAsPastedPrintTheWindowsNumbers)
{
    const std::vector<Pasted> all = allTexts();
    ASSERT_FALSE(HasFailure());
    // The texts themselves: each reads its file and keeps the filter's rows.
    for (const Pasted &p : all) {
        SCOPED_TRACE(p.name);
        EXPECT_TRUE(p.r.contains(QString::fromLatin1(fileOf(p.source)))) << p.r.toStdString();
        EXPECT_TRUE(p.r.contains(QStringLiteral("\"North\", \"South\""))) << p.r.toStdString();
        // SPSS has no test of several columns but Friedman's.
        if (!p.spss.isEmpty()) {
            EXPECT_TRUE(p.spss.contains(QString::fromLatin1(fileOf(p.source)))) << p.spss.toStdString();
            EXPECT_TRUE(p.spss.contains(QStringLiteral("select if"))) << p.spss.toStdString();
        }
    }

    expectRPrintsOurs(all);

    DS_FIND_ORACLE(pspp, "pspp");
    for (const Pasted &p : all) {
        if (!p.pspp)
            continue;
        SCOPED_TRACE(p.name);
        SCOPED_TRACE(p.spss.toStdString());
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(QFile::copy(kFixtures + QString::fromLatin1(fileOf(p.source)), folder.filePath(QString::fromLatin1(fileOf(p.source)))));
        const QString output = ds_test_run_pspp_pasted(pspp, folder.path(), p.spss);
        if (output.isNull())
            DS_ORACLE_FAILED("PSPP did not run " + p.name);
        EXPECT_FALSE(output.contains(QStringLiteral("error:"), Qt::CaseInsensitive)) << output.toStdString();
        if (p.model) {
            // The estimates and their errors.
            for (double number : p.numbers)
                EXPECT_TRUE(printedBy(output, number)) << number << "\n" << output.toStdString();
            continue;
        }
        if (p.compare != Compare::pOnly) {
            EXPECT_TRUE(printedBy(output, p.compare == Compare::root ? p.numbers[0] * p.numbers[0] : p.numbers[0]))
                << p.numbers[0] << "\n" << output.toStdString();
        }
        if (p.compare != Compare::estimate) {
            EXPECT_TRUE(printedBy(output, p.numbers[1])) << p.numbers[1] << "\n" << output.toStdString();
        }
    }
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
    expectRPrintsOurs(all);
}

} // namespace
