// The outcome's result columns and result rows, kept apart from its
// set-up and data code.
#include "regression/DSOutcomeVariable.h"

#include "model/DSColumn.h"
#include "model/DSColumnCategory.h"
#include "model/DSNumberFormatter.h"
#include "model/DSDate.h"
#include "model/DSNumericDataColumn.h"
#include "model/DSTimeDataColumn.h"
#include "model/ds_time_units.h"
#include "model/ds_row_mask.h"
#include "platform/sterna/sterna.h"
#include "platform/store/DSManagedObjectContext.h"
#include "regression/DSCoxRegression.h"
#include "regression/DSRegression.h"
#include "regression/DSRegressionModel.h"

#include <algorithm>
#include <cmath>

namespace {

// Turns the outcome's last fit into stored table columns and into rows of values for display. The
// residual and prediction makers first ask successfulFit for a usable regression, then fetch an
// include mask, cut the regression's value arrays into blocks of one value a row, and pass a block
// at a time to a buffer writer that appends NaN outside the mask. The constant, dispersion and
// hazard rows read temp_regression directly and insert nothing into the store. Time results depend
// on temp_time_divisor as the last matrix write left it. The constant below is 23:59:59 in
// seconds, 24 * 3600 - 1.
constexpr double kLastSecondOfDay = 86399;

// A null regression gives an empty string, so column names can be built without a test.
QString regressionName(const DSRegression *regression)
{
    return regression ? regression->name() : QString();
}

// A successful fit's regression, of the model as it stands; none
// otherwise, so that nothing is made from a failed one or an older one.
const DSRegression *successfulFit(const DSOutcomeVariable *outcome)
{
    const DSRegression *r = outcome->currentRegression();
    // An error code of 0 is not enough: a fit without a post-estimator also counts as
    // unsuccessful.
    return r && r->error_code() == 0 && r->post_estimator() ? r : nullptr;
}

} // namespace

bool DSOutcomeVariable::hasSuccessfulFit() const
{
    // The same test the column makers use; they further need a model and a column, so true here
    // does not promise that they make anything.
    return successfulFit(this);
}

namespace {

bool inMask(const uint8_t *mask, qint64 length, qint64 i)
{
    // The length is in bytes, eight rows to a byte: length 1 covers rows 0 to 7, and row 8 is
    // outside. The length is tested first, so a null mask with length 0 is never read and leaves
    // every row out.
    return length > 0 && i / 8 < length && ds_mask_test(mask, i);
}

// A new stored column of the entity with its formatters made, so that the
// makers can set them before a table takes it; null without a context.
template <class T>
T *insertColumn(const DSOutcomeVariable *outcome, const QString &entity)
{
    DSManagedObjectContext *context = outcome->managedObjectContext();
    T *column = context ? context->insertNewObject<T>(entity) : nullptr;
    if (column)
        column->makeDependencies();
    return column;
}

// Model units times the divisor floored to the unit, as one time a row.
DSTimeDataColumn *insertTimes(const DSOutcomeVariable *outcome, const double *values, qint64 rows,
                              const uint8_t *mask, qint64 length, bool timeOfDay)
{
    auto *column = insertColumn<DSTimeDataColumn>(outcome, QStringLiteral("DSTimeDataColumn"));
    if (!column)
        return nullptr;
    if (timeOfDay)
        column->setRelative_time_unit(1);
    // One value is appended for each row, masked or not, so that position i in the new column
    // stays table row i.
    for (qint64 i = 0; i < rows; ++i) {
        double interval = 0;
        double time = NAN;
        if (inMask(mask, length, i)) {
            // The fit works in days or hours and the column in seconds: 1.5 days * 86400 = 129600,
            // which floors to 86400, the start of that day. For a time of day, 25.5 hours * 3600 =
            // 91800, which the clamp below brings to 86399.
            const double seconds = values[i] * outcome->temp_time_divisor();
            time = ds_time_floor(timeOfDay ? ds_time_unit_second : ds_time_unit_day, &interval, seconds);
            // A prediction past the end of the day is the day's last second.
            if (timeOfDay)
                time = std::clamp(time, 0.0, kLastSecondOfDay);
        }
        // A NaN time stands for an empty row and carries interval 0, also when the mask admits the
        // row but its value is NaN.
        column->appendTimeValue(time, std::isnan(time) ? 0 : interval);
    }
    column->save();
    return column;
}

} // namespace

DSNumericDataColumn *DSOutcomeVariable::insertNumericColumnFromBuffer(const double *values, qint64 rows,
                                                                      const uint8_t *mask, qint64 length)
{
    auto *column = insertColumn<DSNumericDataColumn>(this, QStringLiteral("DSNumericDataColumn"));
    if (!column)
        return nullptr;
    // Rows outside the mask get NaN rather than being skipped, which keeps the column as long as
    // the table.
    for (qint64 i = 0; i < rows; ++i)
        column->appendValue(inMask(mask, length, i) ? values[i] : NAN);
    column->save();
    return column;
}

DSTimeDataColumn *DSOutcomeVariable::insertDateColumnFromBuffer(const double *values, qint64 rows,
                                                                const uint8_t *mask, qint64 length)
{
    return insertTimes(this, values, rows, mask, length, false);
}

DSTimeDataColumn *DSOutcomeVariable::insertTimeOfDayColumnFromBuffer(const double *values, qint64 rows,
                                                                     const uint8_t *mask, qint64 length)
{
    return insertTimes(this, values, rows, mask, length, true);
}

QList<DSNumericDataColumn *> DSOutcomeVariable::insertColumnsFromResidualsForMask(const uint8_t *mask, qint64 length)
{
    const DSRegression *r = successfulFit(this);
    DSRegressionModel *owner = model();
    if (!r || !owner || !column())
        return {};
    const qint64 n = r->residuals_count();
    const uint8_t *modelMask = nullptr;
    // modelMask points into the outcome's single mask buffer. Calling getModelMask or
    // getPredictionMask again before the last column is made would change the rows under it.
    const qint64 bytes = getModelMask(&modelMask, mask, length);
    const QString columnName = column()->name();
    QList<DSNumericDataColumn *> made;
    // Residuals lie block after block, n values each, so block b starts at b * n. With n = 100,
    // block 2 needs at least 300 values; a shorter array makes no column for that block.
    auto make = [&](qint64 block, const QString &name) {
        if (int64_t(r->residual_values().size()) < (block + 1) * n)
            return;
        if (DSNumericDataColumn *c = insertNumericColumnFromBuffer(r->residual_values().data() + block * n, n,
                                                                   modelMask, bytes)) {
            c->setName(name);
            made << c;
        }
    };
    // With a single coefficient set there is one block. A binary response is named by its non-base
    // category, and by the column alone when there is no such category.
    if (!hasMultipleCoefficientSets()) {
        const CategoryRef other = is_binary_response() ? nonBaseCategory() : nullptr;
        make(0, other ? QStringLiteral("residual %1 = %2 (%3)").arg(columnName, other->longValue(), regressionName(r))
                      : QStringLiteral("residual %1 (%2)").arg(columnName, regressionName(r)));
        return made;
    }
    // With several sets, block i belongs to own category i. When causes apply, the label is shown
    // as a value of the cause column instead of the outcome column.
    for (qint64 i = 0; i < category_count(); ++i) {
        const QString label = categoryAtIndex(i)->longValue();
        make(i, doCause() ? QStringLiteral("residual %1 [%2 = %3] (%4)")
                                .arg(columnName, cause_column()->name(), label, regressionName(r))
                          : QStringLiteral("residual %1 = %2 (%3)").arg(columnName, label, regressionName(r)));
    }
    return made;
}

// One column of a predicted-value block in the outcome column's kind: its
// times, or numbers in its number format.
DSColumn *DSOutcomeVariable::insertPredictedColumn(const double *values, qint64 rows, const uint8_t *mask,
                                                   qint64 length)
{
    // The column's kind is tested at run time: time columns go to the writer for their kind, and
    // anything else becomes a numeric column.
    if (auto *times = dynamic_cast<DSTimeColumn *>(column()))
        return times->isTimeOfDay() ? insertTimeOfDayColumnFromBuffer(values, rows, mask, length)
                                    : insertDateColumnFromBuffer(values, rows, mask, length);
    DSNumericDataColumn *made = insertNumericColumnFromBuffer(values, rows, mask, length);
    const auto *numbers = dynamic_cast<DSNumericColumn *>(column());
    // The attributes are copied into the new column's own formatter, so the two columns do not
    // share one formatter object.
    if (made && numbers && numbers->number_formatter() && made->number_formatter())
        made->number_formatter()->decodeAttributes(numbers->number_formatter()->encodedManagedObject());
    return made;
}

QList<DSColumn *> DSOutcomeVariable::insertColumnsFromPredictedValuesForMask(const uint8_t *mask, qint64 length)
{
    const DSRegression *r = successfulFit(this);
    if (!r || !model() || !column())
        return {};
    const qint64 n = r->residuals_count();
    const uint8_t *predictionMask = nullptr;
    const qint64 bytes = getPredictionMask(&predictionMask, mask, length);
    const QString columnName = column()->name();
    QList<DSColumn *> made;
    // Gives the start of block b, or null when the array is too short to hold all its n values, in
    // which case the callers make no column.
    auto block = [&](qint64 b) -> const double * {
        return int64_t(r->predicted_values().size()) < (b + 1) * n ? nullptr : r->predicted_values().data() + b * n;
    };
    auto make = [&](qint64 b, const QString &name) {
        DSColumn *c = block(b) ? insertPredictedColumn(block(b), n, predictionMask, bytes) : nullptr;
        if (c) {
            c->setName(name);
            made << c;
        }
    };
    if (treat_as_categories()) {
        // k counts blocks and i counts categories. They part only for two categories, where the
        // base one is skipped and the other takes block 0.
        qint64 k = 0;
        for (qint64 i = 0; i < category_count(); ++i) {
            // Of two categories only the non-base one's chance is modelled.
            if (category_count() == 2 && category_lookup()[size_t(i)] == double(base_category()))
                continue;
            DSNumericDataColumn *c = block(k) ? insertNumericColumnFromBuffer(block(k), n, predictionMask, bytes)
                                              : nullptr;
            // Advances even when no column was made, so that later categories still read their own
            // blocks.
            ++k;
            if (!c)
                continue;
            c->setName(QStringLiteral("predicted chance %1 = %2 (%3)")
                           .arg(columnName, categoryAtIndex(i)->longValue(), regressionName(r)));
            made << c;
            if (DSNumberFormatter *formatter = c->number_formatter()) {
                formatter->setNumber_style(3);
                // Maximum and minimum are both 1, which asks for one decimal throughout the
                // column.
                formatter->setMaximum_fractional_digits(1);
                formatter->setMinimum_fractional_digits(1);
                formatter->setApply_minimum_fractional_digits(true);
            }
        }
        return made;
    }
    if (!doCause()) {
        make(0, QStringLiteral("predicted %1 (%2)").arg(columnName, regressionName(r)));
        return made;
    }
    // With causes there is one block of predictions per own category, in category order.
    for (qint64 i = 0; i < category_count(); ++i)
        make(i, QStringLiteral("predicted %1 [%2 = %3] (%4)")
                    .arg(columnName, cause_column()->name(), categoryAtIndex(i)->longValue(), regressionName(r)));
    return made;
}

QList<QVariantList> DSOutcomeVariable::constantInfoForCoefficientSet(qint64 set, const QString &outcomeName,
                                                                     qint64 distribution, qint64 df) const
{
    const DSRegression *r = temp_regression();
    // The constants are indexed within this outcome, while set is numbered across the model: with
    // offset 3, set 4 is constant 1. The thresholds below take the model's number unchanged.
    const qint64 relative = set - coefficient_offset();
    const auto row = [&](const QString &name, double b, double se) {
        // z and p are worked out before any exponentiation, so they test a coefficient of 0, which
        // is an odds ratio of 1.
        const double z = b / se;
        // The t bit is tested before the normal one; with neither set, p is NaN.
        const double p = distribution & DSCoefficientDistributionT        ? ds_p_value_t(z, df, 0)
                         : distribution & DSCoefficientDistributionNormal ? ds_p_value_normal(z, 0)
                                                                          : NAN;
        if (distribution & DSCoefficientDistributionOddsRatios) {
            // The standard error is scaled by the new b (the delta method), so b must be
            // exponentiated first. A coefficient of 0.693 with error 0.1 becomes about 2.0 with
            // error 0.2, while z stays 6.93.
            b = std::exp(b);
            se *= b;
        }
        return QVariantList{outcomeName, name, b, se, z, p};
    };
    // An ordered model's intercepts are its thresholds, one row each.
    if (r && !r->threshold_estimates().empty()) {
        QList<QVariantList> rows;
        for (const DSRegressionEstimate &threshold : r->threshold_estimates())
            rows << row(threshold.label, threshold.coefficientForCoefficientSet(set),
                        threshold.standardErrorForCoefficientSet(set));
        return rows;
    }
    // Without a fit the row is still returned, with NaN for the coefficient and its error, so the
    // caller gets one row either way.
    return {row(QStringLiteral("constant"), r ? r->constantCoefficientAtIndex(relative) : NAN,
                r ? r->constantStandardErrorAtIndex(relative) : NAN)};
}

QList<QVariantList> DSOutcomeVariable::nuisanceInfoForCoefficientSet(qint64, const QString &outcomeName, qint64,
                                                                     qint64) const
{
    const DSRegression *r = temp_regression();
    if (!r || !abilities().dispersion)
        return {};
    // The dispersion is not tested against anything, so z and p are NaN; the row keeps the
    // six-value layout of the constant rows.
    return {QVariantList{outcomeName, QStringLiteral("dispersion"), r->nuisanceCoefficientAtIndex(0),
                         r->nuisanceStandardErrorAtIndex(0), double(NAN), double(NAN)}};
}

DSDate DSOutcomeVariable::failureDate(double t, bool timeOfDay) const
{
    double interval = 0;
    // Times of day are floored to the minute here, not to the second as in the result columns:
    // 9.51 hours is 34236 seconds, which floors to 34200, or 9:30. The interval set by the floor
    // goes into the date with its start.
    const double start = ds_time_floor(timeOfDay ? ds_time_unit_minute : ds_time_unit_day, &interval,
                                       t * temp_time_divisor());
    return timeOfDay ? DSDate::dateWithTimeIntervalSinceMidnight(start, interval)
                     : DSDate::dateWithTimeIntervalSinceReferenceDate(start, interval);
}

QList<QVariantList> DSOutcomeVariable::predictionDistributionInfoForFittedValue(double x, qint64 stratum,
                                                                                qint64 cause) const
{
    // The cast also fails on null, so an outcome without a fit and one with another kind of model
    // both give an empty list, without the header row.
    const auto *cox = dynamic_cast<const DSCoxRegression *>(temp_regression());
    if (!cox || !column())
        return {};
    QList<QVariantList> rows{
        {column()->name(), QStringLiteral("cumulative baseline hazard rate"), QStringLiteral("survival rate")}};
    const double *times = nullptr;
    const double *hazard = nullptr;
    const int64_t count = cox->getFailureTimes(&times, stratum, cause);
    // Times and hazards are read in parallel up to the count of times, so both calls must name the
    // same stratum and cause.
    cox->getHazardFunction(&hazard, stratum, cause);
    const auto *timeColumn = dynamic_cast<const DSTimeColumn *>(column());
    for (int64_t i = 0; i < count; ++i) {
        const QVariant t = timeColumn ? QVariant::fromValue(failureDate(times[i], timeColumn->isTimeOfDay()))
                                      : QVariant(times[i]);
        // The survival rate scales the baseline hazard by exp(x): with H = 0.5, x = 0 gives
        // exp(-0.5), about 0.607, and x = 0.693 doubles the hazard and gives exp(-1), about 0.368.
        rows << QVariantList{t, hazard[i], std::exp(-std::exp(x) * hazard[i])};
    }
    return rows;
}
