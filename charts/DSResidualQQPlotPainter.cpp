/*
 * Turns the residuals of an outcome's fit into normal quantile-quantile points and draws them. An
 * update selects the included rows, sorts each coefficient set's residuals with their weights and
 * reduces them to quantile points. Drawing then scales the stored points to the bounds and
 * computes no quantiles of the data itself, so an update has to come first. The sets share one
 * list of x values, and their y values lie one after another, m_buckets apart.
 */
#include "charts/DSResidualQQPlotPainter.h"

#include "charts/DSStyle.h"
#include "model/util/ds_qq_points.h"
#include "model/util/ds_sort.h"
#include "platform/graphics/DSGraphicsContext.h"
#include "platform/sterna/sterna.h"
#include "regression/DSOutcomeVariable.h"
#include "regression/DSRegression.h"
#include "regression/DSRegressionModel.h"

#include <algorithm>
#include <cmath>

bool DSResidualQQPlotPainter::wantsToDrawOutcome(DSOutcomeVariable *outcome)
{
    return outcome && outcome->model() && outcome->model()->residual_scatterplot_type() == 2;
}

QString DSResidualQQPlotPainter::XLabelForOutcome(DSOutcomeVariable *, const std::shared_ptr<DSColumnCategory> &)
{
    return QStringLiteral("normal quantiles");
}

QString DSResidualQQPlotPainter::YLabelForOutcome(DSOutcomeVariable *outcome,
                                                  const std::shared_ptr<DSColumnCategory> &category)
{
    return QStringLiteral("Residual %1 (quantiles)").arg(stringForOutcome(outcome, category));
}

// The x values follow from the number of points alone, so only new residuals or a new row filter
// make this cache stale, and setXNeedsUpdate is left to the base.
void DSResidualQQPlotPainter::setYNeedsUpdate()
{
    m_needsUpdate = true;
}

void DSResidualQQPlotPainter::setFilterNeedsUpdate()
{
    m_needsUpdate = true;
}

bool DSResidualQQPlotPainter::updateValuesIfNeededForOutcome(DSOutcomeVariable *outcome, const uint8_t *mask,
                                                             qint64 length)
{
    if (m_needsUpdate)
        updateValuesForOutcome(outcome, mask, length);
    return m_buckets > 0;
}

void DSResidualQQPlotPainter::updateValuesForOutcome(DSOutcomeVariable *outcome, const uint8_t *mask, qint64 length)
{
    DSRegression *fit = outcome ? outcome->temp_regression() : nullptr;
    const int64_t count = fit ? fit->residuals_count() : 0;
    const int64_t sets = fit ? residualSets(outcome, fit) : 0;
    // Residuals lie set after set, count values each: 2 sets over 50 rows need at least 100. A
    // shorter array would be read past its end below. The stale flag stays set on this return, so
    // the next request tries again.
    if (count == 0 || sets < 1 || int64_t(fit->residual_values().size()) < sets * count) {
        m_buckets = 0;
        return;
    }
    m_x.resize(size_t(ds_qq_max_points));
    // This is room for the largest number of points in each set; with fewer points the sets are
    // packed closer and the tail goes unused.
    m_y.resize(size_t(sets * ds_qq_max_points));
    const IncludedRows included = includedRows(outcome, count, mask, length);
    if (included.rows.empty()) {
        m_buckets = 0;
        return;
    }
    const double *residuals = fit->residual_values().data();
    std::vector<double> values;
    std::vector<int32_t> places, weights;
    for (int64_t s = 0; s < sets; ++s) {
        values.clear();
        places.clear();
        for (size_t k = 0; k < included.rows.size(); ++k) {
            const double r = residuals[s * count + included.rows[k]];
            // A row the fit left out has no residual to rank.
            if (std::isnan(r))
                continue;
            values.push_back(r);
            // This is the position in the included lists, not the table row, because the weights
            // are looked up by that position after sorting.
            places.push_back(int32_t(k));
        }
        // Each sorted value keeps its own row's weight.
        ds_sort(values.data(), places.data(), int64_t(values.size()));
        weights.resize(places.size());
        for (size_t i = 0; i < places.size(); ++i)
            weights[i] = included.weights[size_t(places[i])];
        double points[ds_qq_max_points];
        const int64_t n = ds_qq_points(values.data(), weights.data(), int64_t(values.size()), nullptr, points);
        // The first set fixes the number of points. Later sets copy at most that many, so none
        // runs into the next set's entries.
        if (s == 0)
            m_buckets = n;
        std::copy(points, points + std::min<int64_t>(n, m_buckets), m_y.begin() + s * m_buckets);
    }
    if (m_buckets == 0)
        return;
    ds_qq_normal_quantiles(m_buckets, m_x.data());
    m_needsUpdate = false;
}

DSAffineTransform DSResidualQQPlotPainter::drawOutcome(DSOutcomeVariable *, qint64 coefficientSet, qint64,
                                                       double margin, DSStyle *style, const DSRect &bounds,
                                                       const DSRect &, DSGraphicsContext *context)
{
    const qint64 n = m_buckets;
    // A coefficient set beyond the stored values is refused here, before its entries are
    // addressed.
    if (n <= 0 || size_t((coefficientSet + 1) * n) > m_y.size())
        return ds_affine_identity();
    const double r = style->doubleValueForKey(QStringLiteral("ResidualCircleRadius"));
    int fault = 0;
    // The x axis runs between the normal quantiles of 1/(n+1) and n/(n+1). For n = 99 these are
    // about -2.326 and 2.326; with a width of 200 and a margin of 10 they land at 10 and 190.
    const double lo = ppnd(1.0 / double(n + 1), &fault), hi = ppnd(double(n) / double(n + 1), &fault);
    const double *y = m_y.data() + coefficientSet * n;
    const double ylo = y[0], yhi = y[n - 1];
    // One point, or residuals that are all equal, makes a range 0 and its scale infinite; the
    // finite checks in the loop catch the coordinates that result.
    const double sx = (bounds.width() - 2 * margin) / (hi - lo), sy = (bounds.height() - 2 * margin) / (yhi - ylo);
    const double tx = margin - lo * sx, ty = margin - ylo * sy;
    context->saveGState();
    context->setFillColor(style->colorForKey(QStringLiteral("ResidualFillColor")).value_or(ds_rgba_s{0, 0, 0, 1}));
    for (qint64 i = 0; i < n; ++i) {
        double X = sx * m_x[size_t(i)] + tx, Y = sy * y[i] + ty;
        if (!std::isfinite(X))
            X = bounds.midX();
        if (!std::isfinite(Y))
            Y = bounds.midY();
        const DSRect mark = ds_rect_make(X - r, Y - r, 2 * r, 2 * r);
        if (r <= 0.5)
            context->fillRect(mark);
        else
            context->fillEllipseInRect(mark);
    }
    context->restoreGState();
    return DSAffineTransform{sx, 0, 0, sy, tx, ty};
}

QList<QVariantList> DSResidualQQPlotPainter::residualInfoForOutcome(DSOutcomeVariable *outcome,
                                                                     qint64 coefficientSet, const uint8_t *mask,
                                                                     qint64 length)
{
    // Recomputes whatever the stale flag says, so the rows follow the mask passed here. The cache
    // used for drawing is replaced as well.
    updateValuesForOutcome(outcome, mask, length);
    if (m_buckets <= 0 || size_t((coefficientSet + 1) * m_buckets) > m_y.size())
        return {};
    QList<QVariantList> rows{{QStringLiteral("normal quantile"), QStringLiteral("residual quantile")}};
    for (qint64 i = 0; i < m_buckets; ++i)
        rows.push_back({m_x[size_t(i)], m_y[size_t(coefficientSet * m_buckets + i)]});
    return rows;
}
