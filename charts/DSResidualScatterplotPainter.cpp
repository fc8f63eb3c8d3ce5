/*
 * Plots a fit's residuals against a column, an explanatory variable or the predicted values: as
 * circles for fewer rows, as a log-scaled density image from k_densityRows up. Weights, residuals
 * and x values are cached in m_weights, m_y and m_x, and each has its own stale flag. They refresh
 * in that order, because the residual step can mark x stale and the x step relies on the m_count
 * the earlier steps set. Drawing only reads these caches; drawPoints leaves the plotted range in
 * m_valueRect, from which the tick labels are then placed and formatted.
 */
#include "charts/DSResidualScatterplotPainter.h"

#include "charts/DSCovariateScatterplotPainter.h"
#include "charts/DSStyle.h"
#include "charts/DSTextStyle.h"
#include "charts/ds_default_style.h"
#include "model/DSColumnCategory.h"
#include "model/DSColumnSummary.h"
#include "model/DSDurationFormatter.h"
#include "model/DSIndicatorColumn.h"
#include "model/DSNumericColumn.h"
#include "model/DSTable.h"
#include "model/DSTextColumn.h"
#include "model/DSTimeColumn.h"
#include "model/util/ds_labels.h"
#include "model/util/ds_row_weight.h"
#include "model/util/ds_text_drawing.h"
#include "platform/dispatch/ds_parallel_for.h"
#include "platform/format/DSPlatformNumberFormatter.h"
#include "platform/graphics/DSGraphicsContext.h"
#include "regression/DSExplanatoryColumnVariable.h"
#include "regression/DSOutcomeVariable.h"
#include "regression/DSRegression.h"
#include "regression/DSRegressionEstimate.h"
#include "regression/DSRegressionModel.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace {

// The kernel reaches 3.5 pixels: d^2 below 12.25.
constexpr double k_kernelReach2 = 12.25;
// The density image takes the rows in blocks of this many, sorted by
// chunks into bands of this many image rows.
constexpr int64_t k_densityBlock = int64_t(1) << 19;
constexpr uint64_t k_densityChunks = 24;
constexpr int k_bandRows = 16;
// The formatter key of day-resolution dates.
constexpr qint64 k_dayUnit = 9;

// Without a model the answer is -1, which matches no plot type, so callers that switch or compare
// on it take their failing branch without a null check of their own.
qint64 plotType(DSOutcomeVariable *outcome)
{
    return outcome->model() ? outcome->model()->residual_scatterplot_type() : -1;
}

// Min and max of the non-NaN values of `blocks` blocks of `count` rows,
// only rows the mask admits (null: all); NaN and NaN when none.
void rangeOver(const std::vector<double> &values, int64_t count, int64_t blocks, const uint8_t *mask,
               qint64 length, ds_stats_s &stats)
{
    // The same mask applies to each block: it is indexed by the row r, not by the position b *
    // count + r in the values. The bounds start inverted, so lo <= hi stays false when no value
    // was admitted and the NaNs set here remain.
    stats.min = stats.max = NAN;
    double lo = INFINITY, hi = -INFINITY;
    for (int64_t b = 0; b < blocks; ++b)
        for (int64_t r = 0; r < count && size_t(b * count + r) < values.size(); ++r) {
            const double v = values[size_t(b * count + r)];
            if (std::isnan(v) || !ds_row_admitted(mask, length, r))
                continue;
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
    if (lo <= hi) {
        stats.min = lo;
        stats.max = hi;
    }
}

// The day formatter's texts of two times.
std::pair<QString, QString> dayTexts(DSTimeColumn *column, double from, double to)
{
    const auto formatter = column->formatterForTimeUnit(k_dayUnit);
    return {ds_format_time(formatter.get(), from), ds_format_time(formatter.get(), to)};
}

} // namespace

// What the x tick labels need: ready texts for categories and times, or a formatter for plain
// numbers. The formatter points either into owned or at an object of the style, so an XLabels must
// outlive the drawing that uses it. Returning it by value is fine, since moving owned does not
// move the object it holds.
struct DSResidualScatterplotPainter::XLabels
{
    // A null text means that the tick label falls back to formatting the number itself.
    QString min, max;
    const DSPlatformNumberFormatter *formatter = nullptr;
    std::unique_ptr<DSDurationFormatter> owned;
};

bool DSResidualScatterplotPainter::shouldDrawAxes() const
{
    return true;
}

// Accepts plot types 0, 1 and 3. An outcome with several coefficient sets also needs an active
// category with a nonzero count, and one with several prediction sets needs an active category
// when the x axis shows predicted values.
bool DSResidualScatterplotPainter::wantsToDrawOutcome(DSOutcomeVariable *outcome)
{
    if (!outcome || !outcome->model())
        return false;
    const auto &category = outcome->active_category();
    if (outcome->hasMultipleCoefficientSets() && (!category || category->count() == 0))
        return false;
    const qint64 type = plotType(outcome);
    if (outcome->hasMultiplePredictionSets() && type == 3)
        return category != nullptr;
    return type == 0 || type == 1 || type == 3;
}

QString DSResidualScatterplotPainter::XLabelForOutcome(DSOutcomeVariable *outcome,
                                                       const std::shared_ptr<DSColumnCategory> &category)
{
    DSRegressionModel *model = outcome ? outcome->model() : nullptr;
    if (!model)
        return {};
    switch (model->residual_scatterplot_type()) {
    case 0:
        return model->plot_against_column() ? model->plot_against_column()->longName() : QString();
    case 1:
        return model->active_explanatory_variable() ? model->active_explanatory_variable()->longName() : QString();
    case 3:
        return QStringLiteral("Predicted %1").arg(stringForOutcome(outcome, category));
    default:
        return {};
    }
}

// The category is passed on only when the outcome has several coefficient sets; otherwise the
// residuals belong to the outcome as a whole and it is left out.
QString DSResidualScatterplotPainter::YLabelForOutcome(DSOutcomeVariable *outcome,
                                                       const std::shared_ptr<DSColumnCategory> &category)
{
    return QStringLiteral("Residual %1")
        .arg(stringForOutcome(outcome, outcome && outcome->hasMultipleCoefficientSets() ? category : nullptr));
}

void DSResidualScatterplotPainter::setXNeedsUpdate()
{
    m_xNeedsUpdate = true;
}

void DSResidualScatterplotPainter::setYNeedsUpdate()
{
    m_yNeedsUpdate = true;
}

// A filter change marks only the weights stale: rows outside the mask get weight 0 there, so the
// residuals and x values need not be copied again.
void DSResidualScatterplotPainter::setFilterNeedsUpdate()
{
    m_wNeedsUpdate = true;
}

// The x flag must be tested last, because updateYValuesForOutcome raises it when x holds predicted
// values. All three steps run even if an earlier one fails. Each clears its flag before it can
// fail, so a failure is reported once and not retried until the flag is raised again; with nothing
// stale the answer is true.
bool DSResidualScatterplotPainter::updateValuesIfNeededForOutcome(DSOutcomeVariable *outcome, const uint8_t *mask,
                                                                  qint64 length)
{
    bool answer = true;
    if (m_wNeedsUpdate)
        answer = updateWeightValuesForOutcome(outcome, mask, length);
    if (m_yNeedsUpdate && !updateYValuesForOutcome(outcome, mask, length))
        answer = false;
    if (m_xNeedsUpdate && !updateXValuesForOutcome(outcome))
        answer = false;
    return answer;
}

// Gives each row of the fit its row weight times the weight column's value: row weight 3 and
// column value 0.5 make 1.5. Rows the mask excludes keep the 0 from the assign, and rows past the
// end of the weight column use a factor of 1.
bool DSResidualScatterplotPainter::updateWeightValuesForOutcome(DSOutcomeVariable *outcome, const uint8_t *mask,
                                                                qint64 length)
{
    DSRegression *fit = outcome ? outcome->temp_regression() : nullptr;
    m_count = fit ? fit->residuals_count() : 0;
    m_wNeedsUpdate = false;
    if (m_count == 0)
        return false;
    DSTable *table = outcome->model() ? outcome->model()->table() : nullptr;
    const int32_t *frequency = nullptr;
    qint64 frequencyCount = 0;
    if (table && table->isFrequencyWeighted())
        frequencyCount = table->getFrequencyWeights(&frequency);
    const double *analytic = nullptr;
    qint64 analyticCount = 0;
    if (outcome->doWeight() && outcome->weight_column())
        analyticCount = outcome->weight_column()->getValues(&analytic);
    m_weights.assign(size_t(m_count), 0.0f);
    for (int64_t r = 0; r < m_count; ++r) {
        if (!ds_row_admitted(mask, length, r))
            continue;
        const double factor = analytic && r < analyticCount ? analytic[r] : 1.0;
        m_weights[size_t(r)] = float(double(ds_row_weight(r, frequency, frequencyCount)) * factor);
    }
    return true;
}

// Copies the residuals set after set, m_count values each, so row r of coefficient set s is at s *
// m_count + r. Fewer values than the sets call for are copied as they are; drawPoints and
// residualInfoForOutcome check the size before they read a block.
bool DSResidualScatterplotPainter::updateYValuesForOutcome(DSOutcomeVariable *outcome, const uint8_t *mask,
                                                           qint64 length)
{
    DSRegression *fit = outcome ? outcome->temp_regression() : nullptr;
    m_count = fit ? fit->residuals_count() : 0;
    m_yNeedsUpdate = false;
    if (m_count == 0 || fit->residual_values().empty())
        return false;
    const int64_t sets = residualSets(outcome, fit);
    const auto &residuals = fit->residual_values();
    m_y.assign(residuals.begin(), residuals.begin() + std::min<int64_t>(sets * m_count, int64_t(residuals.size())));
    // Predicted values change with the fit.
    if (plotType(outcome) == 3)
        m_xNeedsUpdate = true;
    updateYStatsForOutcome(mask, length);
    return true;
}

// One range covers all coefficient sets, so their plots share a y scale. The block count follows
// from the size of m_y, with a guard against dividing by an m_count of 0.
void DSResidualScatterplotPainter::updateYStatsForOutcome(const uint8_t *mask, qint64 length)
{
    rangeOver(m_y, m_count, m_count ? int64_t(m_y.size()) / m_count : 0, mask, length, m_yStats);
}

void DSResidualScatterplotPainter::updateXStatsForOutcome(DSOutcomeVariable *outcome, int64_t blocks)
{
    // The range spans every row of the fit, whatever the current filter.
    const uint8_t *fitRows = nullptr;
    const qint64 length = outcome->getModelMask(&fitRows, nullptr, 0);
    rangeOver(m_x, m_count, blocks, fitRows, length, m_xStats);
}

// Fills m_x for the current plot type: one block of m_count values for types 0 and 1, one block
// per prediction set for type 3. It reads m_count but does not set it, so the weights or the
// residuals must have been updated first.
bool DSResidualScatterplotPainter::updateXValuesForOutcome(DSOutcomeVariable *outcome)
{
    // Dropped before anything can fail, so that the labels never take category names from a column
    // plotted earlier.
    m_summary.reset();
    m_xNeedsUpdate = false;
    DSRegression *fit = outcome ? outcome->temp_regression() : nullptr;
    if (!fit || fit->observation_count() == 0 || m_count == 0)
        return false;
    DSRegressionModel *model = outcome->model();
    const size_t rows = size_t(m_count);
    switch (plotType(outcome)) {
    case 0: {
        DSColumn *column = model->plot_against_column();
        if (!column)
            return false;
        // Rows past the end of a shorter column keep NaN, which leaves them out of the range and
        // undrawn.
        m_x.assign(rows, NAN);
        if (column->treat_as_categories() || ds_object_cast<DSTextColumn>(column)) {
            // The plotted value of a categorical column is its category index. The summary is kept
            // because xLabelsForOutcome turns the smallest and largest index back into names with
            // it.
            m_summary = column->summaryForMask(nullptr, 0, NAN);
            const int32_t *indexes = nullptr;
            qint64 bins = 0;
            const qint64 n = column->getIndexedValues(&indexes, &bins);
            for (size_t r = 0; indexes && r < std::min(rows, size_t(n)); ++r)
                m_x[r] = indexes[r];
        } else if (auto *numeric = ds_object_cast<DSNumericColumn>(column)) {
            const double *values = nullptr;
            const qint64 n = numeric->getValues(&values);
            std::copy(values, values + std::min(rows, size_t(values ? n : 0)), m_x.begin());
        } else if (auto *times = ds_object_cast<DSTimeColumn>(column)) {
            const double *values = nullptr;
            const qint64 n = times->getTimeValues(&values, nullptr);
            std::copy(values, values + std::min(rows, size_t(values ? n : 0)), m_x.begin());
        } else if (auto *indicator = ds_object_cast<DSIndicatorColumn>(column)) {
            const uint8_t *bits = nullptr;
            const qint64 bytes = indicator->getBytes(&bits, nullptr);
            // The indicator's bits are packed eight to a byte, lowest bit first: row 10 is bit 2
            // of byte 1. Unlike the other columns, rows past the last byte become 0, not NaN.
            for (size_t r = 0; r < rows; ++r)
                m_x[r] = bits && qint64(r >> 3) < bytes && (bits[r >> 3] >> (r & 7)) & 1 ? 1 : 0;
        }
        break;
    }
    case 1: {
        DSExplanatoryVariable *variable = model->active_explanatory_variable();
        m_x.assign(rows, NAN);
        if (!variable || !variable->addDataToVector(m_x.data(), qint64(rows)))
            return false;
        break;
    }
    case 3: {
        const int64_t sets = fit->numberOfPredictedValueSetsForOutcome(outcome);
        const auto &predicted = fit->predicted_values();
        m_x.assign(predicted.begin(), predicted.begin() + std::min<int64_t>(sets * m_count, int64_t(predicted.size())));
        // The range spans all prediction sets, so the plots of different sets share one x scale.
        updateXStatsForOutcome(outcome, int64_t(m_x.size()) / m_count);
        return true;
    }
    default:
        return false;
    }
    updateXStatsForOutcome(outcome, 1);
    return true;
}

// Draws the points, then the tick labels. With a focused category of an explanatory variable it
// draws twice: first all points faintly, then those of the focused category at full strength on
// top.
DSAffineTransform DSResidualScatterplotPainter::drawOutcome(DSOutcomeVariable *outcome, qint64 coefficientSet,
                                                            qint64 predictionSet, double, DSStyle *style,
                                                            const DSRect &bounds, const DSRect &,
                                                            DSGraphicsContext *context)
{
    // Cleared so that labels cannot be placed by the rectangle of an earlier draw when drawPoints
    // returns before setting it.
    m_valueRect = DSRect();
    DSAffineTransform transform = ds_affine_identity();
    const qint64 type = plotType(outcome);
    // Only predicted values come in several x blocks; for the other types m_x has a single block,
    // whatever prediction set is asked for.
    const qint64 xBlock = type == 3 ? predictionSet : 0;
    double focus = NAN;
    DSExplanatoryVariable *variable = outcome->model()->active_explanatory_variable();
    if (type == 1 && variable && variable->hasCategories() && variable->active_estimate()
        && variable->active_estimate()->index)
        focus = double(*variable->active_estimate()->index);
    if (!std::isnan(focus)) {
        // The layer makes the 0.2 apply to the finished group of points, so overlapping circles do
        // not add up to a darker tone in the faint pass.
        context->saveGState();
        context->setAlpha(0.2);
        context->beginTransparencyLayer();
        drawPoints(coefficientSet, xBlock, NAN, 60, style, bounds, context);
        context->endTransparencyLayer();
        context->restoreGState();
    }
    transform = drawPoints(coefficientSet, xBlock, focus, 60, style, bounds, context);

    const XLabels labels = xLabelsForOutcome(outcome, style);
    // With no value in the x or y range the rectangle holds NaN, and there is nothing to label.
    if (std::isfinite(m_valueRect.minX()) && std::isfinite(m_valueRect.minY())) {
        style->push();
        // Lent to the style under the key that drawTickLabelsForRect looks up, and withdrawn by
        // pop while labels still keeps the formatter alive.
        style->setNumberFormatter(labels.formatter, QStringLiteral("ResidualXValueFormatter"));
        drawTickLabelsForRect(m_valueRect, labels.min, labels.max, style, bounds, context);
        style->pop();
    }
    return transform;
}

DSResidualScatterplotPainter::XLabels DSResidualScatterplotPainter::xLabelsForOutcome(DSOutcomeVariable *outcome,
                                                                                      DSStyle *style) const
{
    XLabels labels;
    DSRegressionModel *model = outcome->model();
    const double lo = m_xStats.min, hi = m_xStats.max;
    const auto numberFormatter = [&](DSColumn *column) {
        if (auto *numeric = ds_object_cast<DSNumericColumn>(column)) {
            labels.owned = numeric->NSNumberFormatter();
            labels.formatter = labels.owned.get();
        }
    };
    // Answers false for a column that is not a time column, which lets the predicted-value case go
    // on to the number formatter.
    const auto timeLabels = [&](DSColumn *column) {
        auto *times = ds_object_cast<DSTimeColumn>(column);
        if (!times)
            return false;
        std::tie(labels.min, labels.max) = dayTexts(times, lo, hi);
        return true;
    };
    switch (model->residual_scatterplot_type()) {
    case 0: {
        DSColumn *column = model->plot_against_column();
        numberFormatter(column);
        if (m_summary && !std::isnan(lo)) {
            const auto &categories = m_summary->categories();
            // The range holds category indexes as doubles: with four categories, lo 0 and hi 3
            // name the first and the last. The bounds test keeps an index outside the list from
            // being looked up, leaving that text null.
            if (lo >= 0 && lo < double(categories.size()))
                labels.min = categories[qsizetype(lo)]->longValue();
            if (hi >= 0 && hi < double(categories.size()))
                labels.max = categories[qsizetype(hi)]->longValue();
        } else {
            timeLabels(column);
        }
        break;
    }
    case 1: {
        DSExplanatoryVariable *variable = model->active_explanatory_variable();
        if (!variable)
            break;
        if (variable->hasCategories()) {
            if (!std::isnan(lo)) {
                if (const DSRegressionEstimate *e = variable->estimateAtIndex(qint64(lo)))
                    labels.min = e->longValue();
                if (const DSRegressionEstimate *e = variable->estimateAtIndex(qint64(hi)))
                    labels.max = e->longValue();
            }
        } else if (auto *columnVariable = dynamic_cast<DSExplanatoryColumnVariable *>(variable)) {
            numberFormatter(columnVariable->column());
            timeLabels(columnVariable->column());
        }
        break;
    }
    case 3:
        if (outcome->treat_as_categories())
            labels.formatter = style->numberFormatterForKey(QStringLiteral("ResidualPercentageFormatter"));
        else if (!timeLabels(outcome->column()))
            numberFormatter(outcome->column());
        break;
    default:
        break;
    }
    return labels;
}

// Sets m_valueRect and returns the transform from values to pixels, with a margin of m on each
// side. A focus other than NaN limits the drawing to rows whose x equals it, but not the scale, so
// the faint and the focused pass line up.
DSAffineTransform DSResidualScatterplotPainter::drawPoints(qint64 coefficientSet, qint64 predictionSet, double focus,
                                                           double m, DSStyle *style, const DSRect &bounds,
                                                           DSGraphicsContext *context)
{
    const int64_t n = m_count;
    // A block that does not fit entirely in the cached values counts as missing, and nothing is
    // drawn.
    const double *x = size_t((predictionSet + 1) * n) <= m_x.size() ? m_x.data() + predictionSet * n : nullptr;
    const double *y = size_t((coefficientSet + 1) * n) <= m_y.size() ? m_y.data() + coefficientSet * n : nullptr;
    if (n <= 0 || !x || !y || m_weights.size() < size_t(n))
        return ds_affine_identity();
    const double ymin = m_yStats.min, ymax = m_yStats.max;
    // Centres the y axis on zero by taking the larger magnitude for both ends: residuals from -2
    // to 5 give -5 to 5, and from -4 to 3 give -4 to 4.
    const double ylo = std::fabs(ymax) > std::fabs(ymin) ? -ymax : ymin;
    const double yhi = std::fabs(ymax) > std::fabs(ymin) ? ymax : std::fabs(ymin);
    m_valueRect = ds_rect_make(m_xStats.min, ylo, m_xStats.max - m_xStats.min, yhi - ylo);
    // With bounds 620 wide, m 60 and x from 0 to 10, a unit is 50 pixels: 0 lands at 60 and 10 at
    // 560, 60 short of the right edge.
    const double sx = (bounds.width() - 2 * m) / m_valueRect.width();
    const double sy = (bounds.height() - 2 * m) / m_valueRect.height();
    const DSAffineTransform t{sx, 0, 0, sy, m - m_valueRect.minX() * sx, m - ylo * sy};
    const ds_rgba_s fill = style->colorForKey(QStringLiteral("ResidualFillColor")).value_or(ds_rgba_s{0, 0, 0, 1});

    if (n >= k_densityRows) {
        // The image is 3 pixels larger than the plot area on each side, so that the blot of a row
        // at the edge of the range is not cut off. The same 3 goes in as the image's margin, and
        // the inset below matches it.
        const QSize size(int(bounds.width() - 2 * m + 6), int(bounds.height() - 2 * m + 6));
        const QImage image = scatterplotForXValues(x, y, m_weights.data(), n, m_valueRect, focus, size, 3);
        if (!image.isNull())
            context->drawImage(bounds.insetBy(m - 3, m - 3), image);
        return t;
    }
    double r = style->doubleValueForKey(QStringLiteral("ResidualCircleRadius"));
    // Shrinks the circles so that their total area stays about the same beyond 1000 rows: four
    // times the rows would halve the radius.
    if (n >= 1001)
        r *= std::sqrt(1000.0 / double(n));
    // Rows without an x or outside the focus stay NaN instead of being dropped, because the points
    // must keep the same index as their weights.
    std::vector<ds_point_s> points(size_t(n), ds_point_s{NAN, NAN});
    for (int64_t i = 0; i < n; ++i)
        if (!std::isnan(x[i]) && (std::isnan(focus) || x[i] == focus))
            points[size_t(i)] = {float(x[i]), float(y[i])};
    style->push();
    style->setColor(fill, QStringLiteral("ScatterplotFillColor"));
    style->setDoubleValue(r, QStringLiteral("ScatterplotDefaultRadius"));
    DSCovariateScatterplotPainter::drawCircularPoints(points.data(), m_weights.data(), n, style, t, bounds, context);
    style->pop();
    return t;
}

// Adds a small Gaussian blot per row, scaled by its weight, to a grid of floats, then turns the
// logarithm of each sum into the opacity of a black pixel. The image is null for an empty size or
// when no row adds any weight.
QImage DSResidualScatterplotPainter::scatterplotForXValues(const double *x, const double *y, const float *weights,
                                                           int64_t count, const DSRect &valueBounds, double focus,
                                                           QSize size, int margin)
{
    const int W = size.width(), H = size.height();
    if (W <= 0 || H <= 0)
        return {};
    // Entry i holds exp(-d2 / 2) for d2 = i / 1000 * 12.25, which spares an exp per pixel. A
    // squared distance of 4 reads entry 326, about 0.136.
    static const std::array<float, 1000> kernel = [] {
        std::array<float, 1000> table{};
        for (size_t i = 0; i < table.size(); ++i)
            table[i] = float(std::exp(-(double(i) / 1000) * k_kernelReach2 / 2));
        return table;
    }();
    const double xmin = valueBounds.minX(), ymin = valueBounds.minY();
    const double sx = double(W - 1 - 2 * margin) / valueBounds.width();
    const double sy = double(H - 1 - 2 * margin) / valueBounds.height();

    // One grid, cut into bands of image rows that stay in cache while a
    // worker adds the rows reaching them. The rows go block by block: each
    // row's pixel position is sorted into the bands it reaches (in row
    // order, so that every pixel sums its rows in the same order on any
    // number of cores), then the bands are summed in parallel.
    std::vector<float> grid(size_t(W) * size_t(H), 1.0f);
    // Rounded up, so the last band may be shorter: 100 image rows make 7 bands, the last of 4
    // rows.
    const int bands = (H + k_bandRows - 1) / k_bandRows;
    const auto bandOf = [](int imageRow) { return imageRow / k_bandRows; };
    struct Spot
    {
        double px, py;
        float w;
    };
    // The image rows a pixel position reaches, top down: [first, last].
    const auto reach = [&](double py, int &first, int &last) {
        // A blot covers two pixel rows either side of the nearest one, and image rows count from
        // the top. With H 100 and py 50.3, cy is 50 and the image rows are 47 to 51, which touch
        // bands 2 and 3.
        const int cy = int(py + 0.5);
        first = H - 1 - std::min(cy + 2, H - 1);
        last = H - 1 - std::max(cy - 2, 0);
    };
    const auto place = [&](int64_t i, Spot &spot) {
        const float w = weights[i];
        // Written as a negated test so that a NaN weight is rejected along with zero and negative
        // ones.
        if (!(w > 0) || std::isnan(x[i]) || (!std::isnan(focus) && x[i] != focus))
            return false;
        spot = {(x[i] - xmin) * sx + margin, (y[i] - ymin) * sy + margin, w};
        // A row with no place (NaN residual, a range of no width, far
        // outside) adds nowhere.
        return std::isfinite(spot.px) && std::isfinite(spot.py) && spot.px > -3 && spot.py > -3
               && spot.px < W + 3 && spot.py < H + 3;
    };
    // One counter per chunk and band. The first pass counts spots in it; the loop over the bands
    // then turns the counts into the positions at which the second pass writes.
    std::vector<int64_t> counts(size_t(k_densityChunks) * size_t(bands));
    // Calls visit(the chunk's counters, band, spot) for every band each
    // placed row of the block reaches, chunk by chunk in parallel, rows in
    // order within a chunk.
    const auto forEachBandReached = [&](int64_t block, int64_t rows, auto visit) {
        ds_parallel_for(k_densityChunks, uint64_t(rows), [&](uint64_t chunk, int64_t first, int64_t end) {
            // Each chunk touches only its own stretch of counters, so no locking is needed. Both
            // passes must split the rows into the same chunks, since the second fills exactly the
            // slots the first one counted.
            int64_t *mine = counts.data() + chunk * uint64_t(bands);
            Spot spot;
            int top, bottom;
            for (int64_t i = first; i < end; ++i) {
                if (!place(block + i, spot))
                    continue;
                reach(spot.py, top, bottom);
                // A position just beyond the top edge can give top 0 and bottom -1. Integer
                // division puts -1 in band 0 as well, so without the test of top against bottom
                // the row would be filed in a band it does not reach.
                for (int b = bandOf(top); top <= bottom && b <= bandOf(bottom); ++b)
                    visit(mine, b, spot);
            }
        });
    };
    std::vector<Spot> spots;
    std::vector<int64_t> starts(size_t(bands) + 1);
    // Working in blocks limits the size of spots: a blot spans at most five image rows and so at
    // most two bands, which makes no more than two spots for each row of a block.
    for (int64_t block = 0; block < count; block += k_densityBlock) {
        const int64_t rows = std::min(k_densityBlock, count - block);
        std::fill(counts.begin(), counts.end(), 0);
        forEachBandReached(block, rows, [&](int64_t *mine, int band, const Spot &) { ++mine[band]; });
        // Band b's spots start at starts[b], chunk by chunk.
        starts[0] = 0;
        // If band 0 has 2 spots from chunk 0 and 3 from chunk 1, their write positions become 0
        // and 2, and band 1 starts at 5.
        for (int b = 0; b < bands; ++b) {
            int64_t total = 0;
            for (uint64_t c = 0; c < k_densityChunks; ++c) {
                const int64_t n = counts[c * uint64_t(bands) + uint64_t(b)];
                counts[c * uint64_t(bands) + uint64_t(b)] = starts[size_t(b)] + total;
                total += n;
            }
            starts[size_t(b) + 1] = starts[size_t(b)] + total;
        }
        spots.resize(size_t(starts[size_t(bands)]));
        forEachBandReached(block, rows,
                           [&](int64_t *next, int band, const Spot &spot) { spots[size_t(next[band]++)] = spot; });
        // The bands share no image rows, so workers can add to the grid at the same time without
        // locking.
        ds_dispatch_apply(uint64_t(bands), [&](uint64_t band) {
            const int firstRow = int(band) * k_bandRows, lastRow = std::min(firstRow + k_bandRows, H) - 1;
            for (int64_t s = starts[band]; s < starts[band + 1]; ++s) {
                const Spot &spot = spots[size_t(s)];
                const int cx = int(spot.px + 0.5), cy = int(spot.py + 0.5);
                // Pixel row j (from the bottom) is image row H - 1 - j.
                const int jlo = std::max({cy - 2, 0, H - 1 - lastRow});
                const int jhi = std::min({cy + 2, H - 1, H - 1 - firstRow});
                // Each band adds only the pixel rows it owns, so a blot across a border is summed
                // once in total. With H 100 and cy 50, band 2 adds j 52 and band 3 adds j 48 to
                // 51.
                for (int j = jlo; j <= jhi; ++j) {
                    float *line = grid.data() + size_t(H - 1 - j) * size_t(W);
                    const double dy2 = (spot.py - j) * (spot.py - j);
                    for (int k = std::max(cx - 2, 0); k <= std::min(cx + 2, W - 1); ++k) {
                        const double d2 = (spot.px - k) * (spot.px - k) + dy2;
                        // The corners of the 5 by 5 square can lie beyond the kernel's reach. The
                        // test also guards the lookup, as a d2 of 12.25 would index one past the
                        // table's end.
                        if (d2 < k_kernelReach2)
                            line[k] += kernel[size_t(d2 * 1000 / k_kernelReach2)] * spot.w;
                    }
                }
            }
        });
    }
    spots = {};

    std::vector<float> peaks(size_t(bands), 1.0f);
    ds_dispatch_apply(uint64_t(bands), [&](uint64_t band) {
        const size_t first = band * size_t(k_bandRows) * size_t(W);
        const size_t end = std::min(first + size_t(k_bandRows) * size_t(W), grid.size());
        peaks[band] = *std::max_element(grid.begin() + ptrdiff_t(first), grid.begin() + ptrdiff_t(end));
    });
    const float top = *std::max_element(peaks.begin(), peaks.end());
    // Without weight every pixel is 1: the scale would be 0 / 0.
    if (!(top > 1.0f))
        return {};
    QImage image(W, H, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return {};
    // Maps the highest sum to opacity 255 and an untouched pixel, whose value is 1, to 0. With a
    // top of 100, a pixel of 10 gets about half opacity.
    const double scale = 255 / std::log(double(top));
    ds_parallel_for(k_densityChunks, uint64_t(H), [&](uint64_t, int64_t first, int64_t end) {
        for (int64_t row = first; row < end; ++row) {
            // The image has no other reference here, so scanLine does not detach it; with a copy
            // in existence the workers would set off a detach from several threads.
            auto *line = reinterpret_cast<QRgb *>(image.scanLine(int(row)));
            const float *values = grid.data() + size_t(row) * size_t(W);
            // Black stays 0, 0, 0 at any opacity, so these values are already valid in the
            // premultiplied format.
            for (int c = 0; c < W; ++c)
                line[c] = qRgba(0, 0, 0, int(std::lround(std::log(double(values[c])) * scale)));
        }
    });
    return image;
}

void DSResidualScatterplotPainter::drawTickLabelsForRect(const DSRect &rect, const QString &minLabel,
                                                         const QString &maxLabel, DSStyle *style,
                                                         const DSRect &bounds, DSGraphicsContext *context)
{
    const auto text = style->textStyleForKey(QStringLiteral("ResidualTickLabelTextStyle"));
    if (!text)
        return;
    const double bw = bounds.width(), bh = bounds.height();
    const auto draw = [&](const QString &s, double x, double y) {
        if (!s.isEmpty())
            ds_draw_text_line(s, DSTextAlignCenter, text->font(), &text->color(), context, x, y, ds_affine_identity());
    };
    // A null label means that the value is to be formatted; an empty one that is not null is kept
    // and then not drawn. Without a formatter the text is empty too.
    const auto formatted = [&](const char *key, const QString &label, double value) {
        if (!label.isNull())
            return label;
        const DSPlatformNumberFormatter *formatter = style->numberFormatterForKey(QString::fromLatin1(key));
        return formatter ? formatter->stringFromNumber(value) : QString();
    };
    context->saveGState();
    // False for a range of no height and for NaN, in which case the two y labels are left out. The
    // x labels below have the same test on the width.
    if (rect.height() > 0) {
        const double cx = std::floor(bw / 2) + 0.5;
        draw(formatted("ResidualYValueFormatter", QString(), rect.maxY()), cx, bh - 50);
        draw(formatted("ResidualYValueFormatter", QString(), rect.minY()), cx, 50 - k_ds_small_font_size);
    }
    if (rect.width() > 0) {
        const double cy = std::floor(bh / 2) + 0.5;
        // After the quarter turn a point (a, b) lands at (-b, a), so drawing at (cy, -50) puts the
        // text 50 pixels from the left edge at mid-height, running along the edge.
        context->rotateCTM(std::numbers::pi / 2);
        draw(formatted("ResidualXValueFormatter", minLabel, rect.minX()), cy, -50);
        // Adds to the first turn, for three quarters in all: (a, b) now lands at (b, -a), so (-cy,
        // bw - 50) is mid-height, 50 pixels from the right edge.
        context->rotateCTM(std::numbers::pi);
        draw(formatted("ResidualXValueFormatter", maxLabel, rect.maxX()), -cy, bw - 50);
    }
    context->restoreGState();
}

// Recomputes the residuals and x values whatever their flags say, residuals first because they set
// m_count. The mask affects only the y range updated on the way; the table lists every row of the
// fit, excluded ones too.
QList<QVariantList> DSResidualScatterplotPainter::residualInfoForOutcome(DSOutcomeVariable *outcome,
                                                                          qint64 coefficientSet, const uint8_t *mask,
                                                                          qint64 length)
{
    const bool y = updateYValuesForOutcome(outcome, mask, length);
    const bool x = updateXValuesForOutcome(outcome);
    // A successful x update proves that the type is 0, 1 or 3 and that its column or variable
    // exists, so the headings below can use those pointers unchecked.
    if (!x || !y || size_t((coefficientSet + 1) * m_count) > m_y.size())
        return {};
    DSRegressionModel *model = outcome->model();
    QString heading;
    switch (model->residual_scatterplot_type()) {
    case 1:
        heading = model->active_explanatory_variable()->name();
        break;
    case 3:
        heading = QStringLiteral("predicted");
        break;
    default:
        heading = model->plot_against_column()->name();
        break;
    }
    QList<QVariantList> rows{{heading, QStringLiteral("residual")}};
    for (int64_t r = 0; r < m_count; ++r)
        rows.push_back({m_x[size_t(r)], m_y[size_t(coefficientSet * m_count + r)]});
    return rows;
}
