/*
 * Builds and draws the receiver operating characteristic curve of a binary outcome from its
 * regression's fitted values. An update gathers the included rows' fitted values, outcome classes
 * and weights into parallel lists, and curveForRows turns them into one point per cutoff. The
 * result stays in m_curve, which the drawing, its area legend and the exported table all read, so
 * an update has to come before drawing. Both rates count rows by their frequency weights.
 */
#include "charts/DSResidualROCCurvePainter.h"

#include "charts/DSLineStyle.h"
#include "charts/DSStyle.h"
#include "charts/DSTextStyle.h"
#include "model/DSColumn.h"
#include "model/DSColumnCategory.h"
#include "model/DSIndicatorColumn.h"
#include "model/util/ds_sort.h"
#include "model/util/ds_text_drawing.h"
#include "platform/graphics/DSGraphicsContext.h"
#include "regression/DSOutcomeVariable.h"
#include "regression/DSRegression.h"
#include "regression/DSRegressionModel.h"

#include <cmath>

namespace {

// Sorted fitted values closer than this belong to one cutoff.
constexpr double k_groupGap = 1e-9;

// Whether each table row is a positive outcome: the non-base category of a
// two-category outcome, or a set bit of an indicator column.
std::vector<uint8_t> positiveRows(DSOutcomeVariable *outcome, int64_t count)
{
    // Rows that nothing below reaches stay 0, which counts them as negative.
    std::vector<uint8_t> positive(size_t(count), 0);
    DSColumn *column = outcome->column();
    if (!column)
        return positive;
    if (outcome->treat_as_categories()) {
        const auto category = outcome->nonBaseCategory();
        const int32_t *indexes = nullptr;
        qint64 bins = 0;
        const qint64 rows = column->getIndexedValues(&indexes, &bins);
        // An outcome without exactly two categories leaves no positive row, so its curve has no
        // true positive rate.
        if (!category || outcome->category_count() != 2 || !indexes)
            return positive;
        for (int64_t r = 0; r < std::min<int64_t>(rows, count); ++r)
            positive[size_t(r)] = indexes[r] == category->index();
    } else if (auto *indicator = ds_object_cast<DSIndicatorColumn>(column)) {
        const uint8_t *values = nullptr;
        const qint64 bytes = indicator->getBytes(&values, nullptr);
        // The indicator packs eight rows a byte, lowest bit first: row 10 is bit 2 of byte 1. Rows
        // past the last byte stay negative.
        for (int64_t r = 0; r < count && values && (r >> 3) < bytes; ++r)
            positive[size_t(r)] = (values[r >> 3] >> (r & 7)) & 1;
    }
    return positive;
}

} // namespace

// Fitted values, outcome classes and the row filter all feed the same curve, so the three setters
// share one flag and a change to one rebuilds everything.
void DSResidualROCCurvePainter::setXNeedsUpdate()
{
    m_needsUpdate = true;
}

void DSResidualROCCurvePainter::setYNeedsUpdate()
{
    m_needsUpdate = true;
}

void DSResidualROCCurvePainter::setFilterNeedsUpdate()
{
    m_needsUpdate = true;
}

QString DSResidualROCCurvePainter::title() const
{
    return QStringLiteral("Receiver operating characteristic");
}

bool DSResidualROCCurvePainter::wantsToDrawOutcome(DSOutcomeVariable *outcome)
{
    return outcome && outcome->is_binary_response() && outcome->model()
           && outcome->model()->residual_binary_graph_type() == 12;
}

bool DSResidualROCCurvePainter::updateValuesIfNeededForOutcome(DSOutcomeVariable *outcome, const uint8_t *mask,
                                                               qint64 length)
{
    if (m_needsUpdate)
        updateValuesForOutcome(outcome, mask, length);
    return values_count() > 0;
}

double DSResidualROCCurvePainter::marginForXLabel() const
{
    return 44;
}

double DSResidualROCCurvePainter::marginForYLabel() const
{
    return 14;
}

QString DSResidualROCCurvePainter::XLabelForOutcome(DSOutcomeVariable *, const std::shared_ptr<DSColumnCategory> &)
{
    return QStringLiteral("False Positive Rate (1 \u2212 Specificity)");
}

QString DSResidualROCCurvePainter::YLabelForOutcome(DSOutcomeVariable *, const std::shared_ptr<DSColumnCategory> &)
{
    return QStringLiteral("True Positive Rate (Sensitivity)");
}

void DSResidualROCCurvePainter::updateValuesForOutcome(DSOutcomeVariable *outcome, const uint8_t *mask,
                                                       qint64 length)
{
    DSRegression *fit = outcome ? outcome->temp_regression() : nullptr;
    const int64_t count = fit ? fit->residuals_count() : 0;
    // The predicted values have to cover all the fit's rows, because they are indexed by table row
    // below. A fit that fails these tests is treated like one without included rows.
    const IncludedRows included = count > 0 && !fit->residual_values().empty()
                                      && int64_t(fit->predicted_values().size()) >= count
                                      ? includedRows(outcome, count, mask, length)
                                      : IncludedRows{};
    // The curve is emptied but the flag stays set, so a later request computes again once there is
    // a fit or a row to use.
    if (included.rows.empty()) {
        m_curve.x.clear();
        m_curve.y.clear();
        return;
    }
    const std::vector<uint8_t> positiveRow = positiveRows(outcome, count);
    const double *predicted = fit->predicted_values().data();
    std::vector<double> fitted(included.rows.size());
    std::vector<uint8_t> positive(included.rows.size());
    // Moves from table rows to positions in the included list, so that all three lists passed on
    // share one index.
    for (size_t k = 0; k < included.rows.size(); ++k) {
        fitted[k] = predicted[included.rows[k]];
        positive[k] = positiveRow[size_t(included.rows[k])];
    }
    m_curve = curveForRows(std::move(fitted), positive, included.weights);
    m_needsUpdate = false;
}

// Takes fitted by value because it is sorted here, while positive and weights keep their order and
// are reached through places. Example with unit weights: fitted 0.2, 0.4, 0.4, 0.9 and classes 0,
// 0, 1, 1 give the points (0.5, 1), (0, 0.5) and (0, 0), with group ends 0, 2 and 3.
DSResidualROCCurvePainter::Curve DSResidualROCCurvePainter::curveForRows(std::vector<double> fitted,
                                                                         const std::vector<uint8_t> &positive,
                                                                         const std::vector<int32_t> &weights)
{
    Curve curve;
    std::vector<int32_t> places(fitted.size());
    for (size_t k = 0; k < fitted.size(); ++k) {
        places[k] = int32_t(k);
        (positive[k] ? curve.positive : curve.negative) += weights[k];
    }
    ds_sort(fitted.data(), places.data(), int64_t(fitted.size()));
    // Walking up the cutoffs, each row leaves the called-positive side.
    double tp = curve.positive, fp = curve.negative;
    const size_t n = fitted.size();
    for (size_t l = 0; l < n; ++l) {
        const size_t k = size_t(places[l]);
        (positive[k] ? tp : fp) -= weights[k];
        // A point is stored only when a group of tied values ends, so the order of ties does not
        // matter. The gap is measured between neighbours, so a chain of close values forms one
        // group. Testing for the last row first keeps fitted[l + 1] in range and closes the final
        // group.
        if (l + 1 == n || fitted[l + 1] - fitted[l] > k_groupGap) {
            // A class of zero total weight makes its rate 0/0, which is NaN; areaUnderCurve tests
            // both totals before it uses the points.
            curve.y.push_back(tp / curve.positive);
            curve.x.push_back(fp / curve.negative);
            // The group's last sorted index gives its largest fitted value, the cutoff above which
            // rows still count as called positive.
            curve.groupEnds.push_back(int64_t(l));
        }
    }
    curve.fitted = std::move(fitted);
    return curve;
}

double DSResidualROCCurvePainter::areaUnderCurve(const Curve &curve)
{
    if (curve.x.empty() || !(curve.positive > 0 && curve.negative > 0))
        return NAN;
    // Sums trapezoids from (1, 1), which the curve does not store, towards x = 0. The points (0.5,
    // 1), (0, 0.5) and (0, 0) add 0.5, 0.375 and 0, an area of 0.875.
    double sum = 0, px = 1, py = 1;
    for (size_t j = 0; j < curve.x.size(); ++j) {
        sum += (px - curve.x[j]) * (py + curve.y[j]) / 2;
        px = curve.x[j];
        py = curve.y[j];
    }
    // A curve from curveForRows ends at x = 0, so this closing term then adds nothing.
    return sum + px * (py + 1) / 2;
}

DSAffineTransform DSResidualROCCurvePainter::drawOutcome(DSOutcomeVariable *, qint64, qint64, double m,
                                                         DSStyle *style, const DSRect &bounds, const DSRect &,
                                                         DSGraphicsContext *context)
{
    DSRect plot = bounds.insetBy(m + 0.5, m + 0.5);
    // Takes 20 points off the height for the numbers and the legend. Bounds of 300 by 300 from the
    // origin with m = 44 leave a plot 211 wide and 191 high, at (44.5, 64.5).
    plot = ds_rect_make(plot.minX(), plot.minY() + 20, plot.width(), plot.height() - 20);
    const double W = plot.width(), H = plot.height();
    const DSAffineTransform t{W, 0, 0, H, m, m + 20};
    const auto at = [&](double x, double y) { return ds_point_apply({x, y}, t); };
    const auto grid = style->lineStyleForKey(QStringLiteral("ROCCurveGridLine"));
    for (int i = 1; i <= 9; ++i)
        DSLineStyle::strokeLines(grid.get(), {at(i / 10.0, 0), at(i / 10.0, 1)}, context);
    for (int i = 1; i <= 9; ++i)
        DSLineStyle::strokeLines(grid.get(), {at(0, i / 10.0), at(1, i / 10.0)}, context);

    const ds_rgba_s fill = style->colorForKey(QStringLiteral("ROCCurveFillColor")).value_or(ds_rgba_s{0, 0, 0, 0.2});
    // The area, the curve line and the legend depend on this test; the grid, frame, diagonal and
    // axis numbers are drawn regardless.
    const bool curve = hasBothClasses();
    // The line starts at (1, 1), where every row is called positive, because the stored points
    // begin after the first group has left.
    std::vector<DSPoint> points{at(1, 1)};
    for (size_t j = 0; j < m_curve.x.size(); ++j)
        points.push_back(at(m_curve.x[j], m_curve.y[j]));
    if (curve) {
        std::vector<DSPoint> area = points;
        // The curve ends at (0, 0), so adding the corner (1, 0) closes the region beneath it.
        area.push_back(at(1, 0));
        context->saveGState();
        context->setFillColor(fill);
        context->beginPath();
        context->addLines(area);
        context->closePath();
        context->fillPath();
        context->restoreGState();
    }
    // The frame and the curve are stroked within one saved state, so the outline style applies to
    // both and does not leak into later drawing.
    context->saveGState();
    if (const auto line = style->lineStyleForKey(QStringLiteral("ROCCurveGridOutline")))
        line->configureContext(context);
    context->strokeRect(plot);
    if (curve) {
        context->beginPath();
        context->addLines(points);
        context->strokePath();
    }
    context->restoreGState();
    // The diagonal marks equal true and false positive rates, the line of a model that does not
    // discriminate, with an area of 0.5.
    DSLineStyle::strokeLines(style->lineStyleForKey(QStringLiteral("ROCCurveNoDiscriminationLine")).get(),
                             {{plot.minX(), plot.minY()}, {plot.maxX(), plot.maxY()}}, context);

    if (const auto numbers = style->textStyleForKey(QStringLiteral("ROCCurveNumberTextStyle"))) {
        const auto text = [&](const char *s, int align, double x, double y) {
            ds_draw_text_line(QString::fromLatin1(s), align, numbers->font(), &numbers->color(), context, x, y,
                              ds_affine_identity());
        };
        text("0", DSTextAlignCenter, plot.minX(), plot.minY() - 15);
        text("1.0", DSTextAlignCenter, plot.maxX(), plot.minY() - 15);
        text("0", DSTextAlignRight, plot.minX() - 6, plot.minY() - 4);
        text("1.0", DSTextAlignRight, plot.minX() - 6, plot.maxY() - 4);
    }
    if (curve) {
        // The legend's square repeats the fill of the area, so it reads as a key to the shaded
        // region.
        const DSRect square = ds_rect_make(plot.minX(), 14.5, 12, 12);
        context->saveGState();
        context->setFillColor(fill);
        context->fillRect(square);
        if (const auto line = style->lineStyleForKey(QStringLiteral("ROCCurveLegendLine")))
            line->configureContext(context);
        context->strokeRect(square);
        context->restoreGState();
        if (const auto legend = style->textStyleForKey(QStringLiteral("ROCCurveAUCTextStyle")))
            ds_draw_text_line(QString::asprintf("Area Under Curve = %.4f", areaUnderCurve(m_curve)), DSTextAlignLeft,
                              legend->font(), &legend->color(), context, square.maxX() + 6, square.minY() + 1,
                              ds_affine_identity());
    }
    return t;
}

QList<QVariantList> DSResidualROCCurvePainter::residualInfoForOutcome(DSOutcomeVariable *outcome, qint64,
                                                                       const uint8_t *mask, qint64 length)
{
    // Recomputes even when the cache is fresh, since the mask given here may differ from the one
    // last drawn; the drawing's curve changes with it.
    updateValuesForOutcome(outcome, mask, length);
    if (m_curve.x.empty())
        return {};
    QList<QVariantList> rows{{QStringLiteral("cutoff"), QStringLiteral("sensitivity"), QStringLiteral("specificity")}};
    // The x values hold the false positive rate, so specificity is 1 - x: the point (0.5, 1) at
    // cutoff 0.2 becomes the row 0.2, 1, 0.5.
    for (size_t j = 0; j < m_curve.x.size(); ++j)
        rows.push_back({m_curve.fitted[size_t(m_curve.groupEnds[j])], m_curve.y[j], 1 - m_curve.x[j]});
    return rows;
}
