#pragma once

#include "stats/DSBottomLineReporter.h"

// One survival-time column against one covariate: the k-sample log-rank
// test across the covariate's groups of its selected categories. The base
// sentence and label; the four packages' commands.
class DSBottomLineReporterSurvivalOneCovariate : public DSBottomLineReporter
{
public:
    bool hasResultForColumns(const DSColumnSelection *columns, const DSColumnSelection *covariates) override;
    // None when the statistic cannot be computed.
    Result resultForColumns(const DSColumnSelection *columns, const DSColumnSelection *covariates,
                            const uint8_t *mask, qint64 length) override;

    // Whatever the test, the covariate's recoding in the package's syntax
    // first. Every package is told the column's censoring, so that its
    // log-rank test is ours: R as survdiff's event indicator, SPSS and
    // Stata through an event variable (Stata's weights go to stset), SAS
    // through a censored flag made in a data step with the recoding.
    QString REstimationCommandForResult(const DSStatisticalTest *result, const DSColumnSelection *columns,
                                        const DSColumnSelection *covariates) override;
    QString SPSSEstimationCommandForResult(const DSStatisticalTest *result, const DSColumnSelection *columns,
                                           const DSColumnSelection *covariates) override;
    QString StataEstimationCommandForResult(const DSStatisticalTest *result, const DSColumnSelection *columns,
                                            const DSColumnSelection *covariates) override;
    QString SASEstimationCommandForResult(const DSStatisticalTest *result, const DSColumnSelection *columns,
                                          const DSColumnSelection *covariates) override;

private:
    // The covariate's recoding and the test's lines in the syntax (R's
    // with the library they need), before the weights (Stata's included).
    QString commandBody(qint64 syntax, const DSColumnSelection *columns, const DSColumnSelection *covariates);
};
