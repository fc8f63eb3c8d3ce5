/*
 * Gives the residual painters neutral answers to override, and the helpers they share for labels,
 * coefficient sets and row selection. The neutral answers claim no outcome and report no values,
 * so a subclass has to override the claim, the value update and the drawing together. The row
 * helper turns a mask and the table's frequency weights into parallel lists, which painters index
 * by position, not by table row.
 */
#include "charts/DSResidualPicturePainter.h"

#include "model/DSColumn.h"
#include "model/DSColumnCategory.h"
#include "model/DSTable.h"
#include "model/util/ds_row_weight.h"
#include "regression/DSOutcomeVariable.h"
#include "regression/DSRegression.h"
#include "regression/DSRegressionModel.h"

bool DSResidualPicturePainter::wantsToDrawOutcome(DSOutcomeVariable *)
{
    return false;
}

bool DSResidualPicturePainter::shouldDrawAxes() const
{
    return false;
}

QString DSResidualPicturePainter::XLabelForOutcome(DSOutcomeVariable *, const std::shared_ptr<DSColumnCategory> &)
{
    return {};
}

QString DSResidualPicturePainter::YLabelForOutcome(DSOutcomeVariable *, const std::shared_ptr<DSColumnCategory> &)
{
    return {};
}

bool DSResidualPicturePainter::updateValuesIfNeededForOutcome(DSOutcomeVariable *, const uint8_t *, qint64)
{
    return false;
}

QString DSResidualPicturePainter::title() const
{
    return QStringLiteral("Model residuals");
}

DSAffineTransform DSResidualPicturePainter::drawOutcome(DSOutcomeVariable *, qint64, qint64, double, DSStyle *,
                                                        const DSRect &, const DSRect &, DSGraphicsContext *)
{
    return ds_affine_identity();
}

double DSResidualPicturePainter::marginForXLabel() const
{
    return 10;
}

double DSResidualPicturePainter::marginForYLabel() const
{
    return 10;
}

// The base caches nothing, so there is nothing to mark; a painter overrides those of the three
// that its own cache depends on.
void DSResidualPicturePainter::setXNeedsUpdate()
{
}

void DSResidualPicturePainter::setYNeedsUpdate()
{
}

void DSResidualPicturePainter::setFilterNeedsUpdate()
{
}

QList<QVariantList> DSResidualPicturePainter::residualInfoForOutcome(DSOutcomeVariable *, qint64, const uint8_t *,
                                                                     qint64)
{
    return {};
}

QString DSResidualPicturePainter::stringForOutcome(DSOutcomeVariable *outcome,
                                                   const std::shared_ptr<DSColumnCategory> &category)
{
    DSColumn *column = outcome ? outcome->column() : nullptr;
    if (!column)
        return {};
    if (category)
        return QStringLiteral("[%1 = %2]").arg(column->name(), category->formattedValue());
    return column->longName();
}

// Both pointers are dereferenced, so callers check the fit and the outcome first.
int64_t DSResidualPicturePainter::residualSets(DSOutcomeVariable *outcome, const DSRegression *fit)
{
    return outcome->hasMultipleCoefficientSets() ? fit->numberOfCoefficientSetsForOutcome(outcome) : 1;
}

// With rows 0 and 2 of three admitted and table weights 3, 5 and 2, the result is rows {0, 2},
// weights {3, 2} and total 5.
DSResidualPicturePainter::IncludedRows DSResidualPicturePainter::includedRows(DSOutcomeVariable *outcome,
                                                                             int64_t count, const uint8_t *mask,
                                                                             qint64 length)
{
    IncludedRows included;
    DSTable *table = outcome && outcome->model() ? outcome->model()->table() : nullptr;
    // These stay null and 0 for an unweighted table, which makes each row weigh 1.
    const int32_t *weights = nullptr;
    qint64 weightCount = 0;
    if (table && table->isFrequencyWeighted())
        weightCount = table->getFrequencyWeights(&weights);
    for (int64_t row = 0; row < count; ++row) {
        if (!ds_row_admitted(mask, length, row))
            continue;
        const int32_t w = ds_row_weight(row, weights, weightCount);
        included.rows.push_back(int32_t(row));
        included.weights.push_back(w);
        included.total += w;
    }
    return included;
}
