/*
 * Draws the picture of a regression model's coefficients and passes clicks on it to a painter.
 * Drawing and clicking both gather the active outcome, the active variable and the selected
 * estimates, and painterFor finds the painter that wants that combination. refreshView has the
 * owner fit the model, and drawRect stays blank while a regression is still needed. In drawRect a
 * special title replaces the whole picture; otherwise curves, legend, title and weights note
 * follow one another and share the bounds. Coordinates count y upwards from the bottom edge.
 */
#include "ui/pictures/DSCoefficientPictureView.h"

#include "charts/DSCoefficientErrorPainter.h"
#include "charts/DSCoefficientEstimatePainter.h"
#include "charts/DSCoefficientJointSignificancePainter.h"
#include "charts/DSCoefficientMultipleEstimatePainter.h"
#include "charts/DSCoefficientPictureOwner.h"
#include "charts/DSPictureOwner.h"
#include "charts/DSStyle.h"
#include "model/DSColumnCategory.h"
#include "model/DSError.h"
#include "model/DSTable.h"
#include "model/util/ds_colors.h"
#include "model/util/ds_text_drawing.h"
#include "platform/graphics/DSGraphicsContext.h"
#include "regression/DSExplanatoryVariable.h"
#include "regression/DSOutcomeVariable.h"
#include "regression/DSRegressionModel.h"

#include <QMouseEvent>

#include <algorithm>
#include <cmath>

namespace {

// The room the painters leave above their curves' peaks, and the gap kept
// between the legend's lowest row and a curve.
constexpr double kCurveTopRoom = 39.5;
constexpr double kLegendGap = 4;

ds_rgba_s hslColor(double hue, double saturation, double lightness)
{
    ds_rgba_s color;
    ds_hsl_to_rgb(&color, hue, saturation, lightness);
    return color;
}

// The omission titles of one estimate, the first flag that is set deciding.
QString omissionTitle(const DSRegressionEstimate &estimate)
{
    const QString name = estimate.name();
    if (estimate.is_omitted_due_to_lack_of_data)
        return QStringLiteral("%1 omitted. Too much data was missing to estimate the effect.").arg(name);
    if (estimate.is_omitted_constant)
        return QStringLiteral("%1 omitted. The intercept term is constrained to zero.").arg(name);
    if (estimate.is_omitted_category)
        return QStringLiteral("%1 omitted. Other estimates are relative to this category.").arg(name);
    if (estimate.is_omitted_interaction)
        return QStringLiteral("%1 omitted.").arg(name);
    if (estimate.is_omitted_due_to_fixed_effects)
        return QStringLiteral("%1 omitted due to the presence of fixed effects.").arg(name);
    // Null rather than empty text, since drawRect tests isNull to decide whether to ask the
    // painter for a title.
    return {};
}

// Whether the active coefficient set is the base outcome of a categorical
// outcome. The lookup holds one value per category of the outcome, while the
// set counts model-wide from the outcome's offset: the active category's
// value is at set - offset, and a set outside the outcome's categories has
// no base.
bool isBaseOutcome(const DSOutcomeVariable &outcome)
{
    if (!outcome.treat_as_categories())
        return false;
    // With an offset of 3, sets 3 and 4 read values 0 and 1 of the lookup. Set 2 gives -1, which
    // must fail the test for negatives before the cast to size_t makes it a huge index.
    const qint64 i = outcome.active_coefficient_set() - outcome.coefficient_offset();
    const std::vector<double> &lookup = outcome.category_lookup();
    return i >= 0 && size_t(i) < lookup.size() && lookup[size_t(i)] == double(outcome.base_category());
}

} // namespace

DSCoefficientPictureView::DSCoefficientPictureView(QWidget *parent) : DSStatDocumentSubview(parent)
{
}

std::vector<DSStatDocumentSubview::PainterClass> DSCoefficientPictureView::painterClasses() const
{
    return {painterClass<DSCoefficientErrorPainter>(), painterClass<DSCoefficientJointSignificancePainter>(),
            painterClass<DSCoefficientEstimatePainter>(), painterClass<DSCoefficientMultipleEstimatePainter>()};
}

// Null when the owner is missing or is not a coefficient owner, so callers test the result.
DSCoefficientPictureOwner *DSCoefficientPictureView::coefficientOwner() const
{
    return dynamic_cast<DSCoefficientPictureOwner *>(owner());
}

DSRegressionModel *DSCoefficientPictureView::activeModel() const
{
    DSTable *table = active_table();
    return table ? table->active_model() : nullptr;
}

DSOutcomeVariable *DSCoefficientPictureView::activeOutcome() const
{
    DSRegressionModel *model = activeModel();
    return model ? model->active_outcome() : nullptr;
}

DSExplanatoryVariable *DSCoefficientPictureView::activeVariable() const
{
    DSRegressionModel *model = activeModel();
    return model ? model->active_explanatory_variable() : nullptr;
}

void DSCoefficientPictureView::refreshView()
{
    DSRegressionModel *model = activeModel();
    // The fit comes before the repaint, so that drawRect finds fresh estimates. The repaint is
    // asked for even without a model or after a failed fit, so the old picture does not stay up.
    if (DSPictureOwner *pane = owner(); model && pane) {
        DSError error;
        if (!pane->fitPictureModel(model, &error))
            pane->presentPictureError(error);
    }
    update();
}

// Works in two passes over the selected rows: first the estimates selected themselves, then those
// that a selected variable stands for. Variables included as fixed effects add nothing in the
// second pass.
DSEstimateList DSCoefficientPictureView::selectedEstimates() const
{
    DSEstimateList estimates;
    const DSCoefficientPictureOwner *pane = coefficientOwner();
    if (!pane)
        return estimates;
    const QList<DSExplanatoryOutlineItem> items = pane->selectedExplanatoryItems();
    for (const DSExplanatoryOutlineItem &item : items)
        if (item.estimate)
            estimates.append(item.estimate);
    for (const DSExplanatoryOutlineItem &item : items) {
        DSExplanatoryVariable *variable = item.variable;
        if (!variable || variable->isIncludedAsFixedEffects())
            continue;
        // The count and the lookups in the categories branch use the same exclusion value, so
        // indexes 0 to n - 1 run over the same estimates.
        const qint64 n = variable->numberOfEstimatesExcluding(255);
        if (variable->hasOnlyOneMeaningfulEstimate()) {
            if (const DSRegressionEstimate *estimate = variable->estimateAtIndex(0, DSEstimateExcludeByDesign))
                estimates.append(estimate);
        } else if (variable->hasCategories()) {
            if (n < 1)
                continue;
            // If one of a variable's three categories is already in the list, the list keeps just
            // that one; if none is, all three are added. This also keeps the variable's estimates
            // from being listed twice.
            bool listed = false;
            for (qint64 i = 0; i < n && !listed; ++i)
                listed = estimates.contains(variable->estimateAtIndex(i, 255));
            if (listed)
                continue;
            for (qint64 i = 0; i < n; ++i)
                estimates.append(variable->estimateAtIndex(i, 255));
        } else if (const DSRegressionEstimate *estimate = variable->estimateAtIndex(0, 255)) {
            estimates.append(estimate);
        }
    }
    return estimates;
}

// Prefers the variable's active estimate, and otherwise takes one only where a single estimate can
// stand for the variable: a variable with several meaningful categories answers null.
const DSRegressionEstimate *DSCoefficientPictureView::estimateForVariable(DSExplanatoryVariable *variable) const
{
    if (!variable)
        return nullptr;
    // Matched by index and not by pointer, so the answer is an entry of the variable's present
    // list. If no entry has that index, the rules below decide.
    if (const auto &active = variable->active_estimate())
        for (const DSExplanatoryVariable::EstimateRef &estimate : variable->estimates())
            if (estimate->index == active->index)
                return estimate.get();
    if (variable->hasCategories())
        return variable->hasOnlyOneMeaningfulEstimate() ? variable->estimateAtIndex(0, DSEstimateExcludeByDesign)
                                                        : nullptr;
    return variable->estimateAtIndex(0);
}

// The outcome must not be null; drawRect has tested it before the call. A title about the active
// category comes before one about fixed effects.
QString DSCoefficientPictureView::specialTitleForOutcome(DSOutcomeVariable *outcome,
                                                         DSExplanatoryVariable *variable) const
{
    if (outcome->hasMultipleCoefficientSets() && outcome->active_category()) {
        const DSColumnCategory &category = *outcome->active_category();
        QString title;
        if (category.count() == 0)
            title = QStringLiteral("[%1 = %2] omitted. Not enough data to include in the model.")
                        .arg(outcome->name(), category.longValue());
        // Comes second so that it replaces the title above when the base category is also empty.
        if (isBaseOutcome(*outcome))
            title = QStringLiteral("[%1 = %2] is the base outcome. All coefficients are zero.")
                        .arg(outcome->name(), category.longValue());
        if (!title.isNull())
            return title;
    }
    if (variable && variable->isIncludedAsFixedEffects())
        return QStringLiteral("%1 included as fixed effects.").arg(variable->name());
    return {};
}

QString DSCoefficientPictureView::specialTitleForEstimates(const DSEstimateList &estimates) const
{
    // An omission is told only for a single estimate; with several, the result is null and the
    // painter's title is used.
    return estimates.size() == 1 ? omissionTitle(*estimates.first()) : QString();
}

void DSCoefficientPictureView::drawTitle(const QString &title, DSStyle *style, const DSRect &bounds,
                                         DSGraphicsContext *context, int maxLines)
{
    const auto text = style->textStyleForKey(QStringLiteral("HypothesisTitleTextStyle"));
    if (!text)
        return;
    // The text keeps 10 points from the left, 14 from the right and 10 from the top: in bounds 300
    // wide it runs from 10 to 286. As y grows upwards, taking 10 off the height lowers the top
    // edge.
    ds_draw_text_in_rect(title, maxLines, DSTextAlignLeft, text->font(), &text->color(), context,
                         ds_rect_make(bounds.minX() + 10, bounds.minY(), bounds.width() - 24, bounds.height() - 10));
}

void DSCoefficientPictureView::drawLegend(const DSCoefficientPictureLegend &legend, const DSRect &bounds,
                                          DSStyle *style, DSGraphicsContext *context)
{
    const auto &entries = legend.entries();
    if (entries.empty())
        return;
    const auto left = style->textStyleForKey(QStringLiteral("HypothesisLegendLHSTextStyle"));
    const auto right = style->textStyleForKey(QStringLiteral("HypothesisLegendRHSTextStyle"));
    const double L = legend.left_size().width;
    // The two text columns meet at X: left strings end there and right strings begin there, with 4
    // points kept to the right edge. The colour box or line sample starts L to the left of it.
    const double X = bounds.maxX() - 4 - legend.right_size().width;
    // The first entry is the highest and each turn steps down 20, so three entries stand 40, 20
    // and 0 above the last row's line. legendDepth relies on where that last row lies.
    double y = bounds.maxY() - 4 - legend.right_size().height + 20 * double(entries.size() - 1);
    for (const DSCoefficientPictureLegendEntry &entry : entries) {
        // Saved for each entry so that its fill colour or line style does not carry over to the
        // texts or the next entry.
        context->saveGState();
        if (entry.box_color) {
            context->setFillColor(*entry.box_color);
            context->fillRect(ds_rect_make(X - L, y, 10, 10));
        } else if (entry.line_style) {
            entry.line_style->configureContext(context);
            // The line is 18 long and centred on the place of the 10-point box, reaching 4 points
            // past it on both sides.
            context->strokeLineSegments({{X - L - 4, y + 4.5}, {X - L + 14, y + 4.5}});
        }
        context->restoreGState();
        if (left)
            ds_draw_text_line(entry.left_string, DSTextAlignRight, left->font(), &left->color(), context, X, y,
                              ds_affine_identity());
        if (right)
            ds_draw_text_line(entry.right_string, DSTextAlignLeft, right->font(), &right->color(), context, X, y,
                              ds_affine_identity());
        y -= 20;
    }
}

double DSCoefficientPictureView::legendDepth(const DSCoefficientPictureLegend &legend, DSStyle *style)
{
    if (legend.entries().empty())
        return 0;
    double descent = 0;
    for (const char *key : {"HypothesisLegendLHSTextStyle", "HypothesisLegendRHSTextStyle"})
        if (const auto text = style->textStyleForKey(QString::fromLatin1(key)))
            descent = std::max(descent, text->font().descent());
    // The lowest row is drawn 4 plus the right column's height below the top, and the larger
    // descent of the two fonts adds the letters' tails. A change to the placing in drawLegend must
    // be made here too.
    return 4 + legend.right_size().height + descent;
}

bool DSCoefficientPictureView::isDimmedByTutorial() const
{
    const qint64 step = owner() ? owner()->pictureTutorialStep() : 0;
    return step >= 34 && step <= 36;
}

// Named after the active variable, or after the model when no variable is active; empty without a
// model.
QString DSCoefficientPictureView::suggestedFileName() const
{
    if (const DSExplanatoryVariable *variable = activeVariable())
        return variable->name();
    const DSRegressionModel *model = activeModel();
    return model ? model->name() : QString();
}

// The first painter that wants the combination wins. Null means that none does: drawRect then
// draws no curves, legend or painter's title, and a click only refreshes the pane.
DSCoefficientPicturePainter *DSCoefficientPictureView::painterFor(DSOutcomeVariable *outcome,
                                                                 DSExplanatoryVariable *variable,
                                                                 const DSEstimateList &estimates)
{
    for (const auto &made : painters())
        if (auto *painter = dynamic_cast<DSCoefficientPicturePainter *>(made.get());
            painter && painter->wantsToDrawOutcome(outcome, variable, estimates))
            return painter;
    return nullptr;
}

void DSCoefficientPictureView::drawRect(const DSRect &, DSStyle *style, bool, DSGraphicsContext *context)
{
    DSRegressionModel *model = activeModel();
    DSOutcomeVariable *outcome = activeOutcome();
    // The model needs no null test of its own, because activeOutcome answers an outcome only when
    // there is an active model.
    if (!style || !outcome || model->needs_regression())
        return;
    DSExplanatoryVariable *variable = activeVariable();
    const DSEstimateList estimates = selectedEstimates();
    DSCoefficientPicturePainter *painter = painterFor(outcome, variable, estimates);
    const DSRect b = bounds();
    // Decided before the test for an included variable, so a base outcome or fixed effects are
    // still explained when the variable is not included.
    if (const QString special = specialTitleForOutcome(outcome, variable); !special.isNull()) {
        drawTitle(special, style, b, context);
        return;
    }
    // A variable left out of the model leaves the picture blank, while having no active variable
    // at all does not.
    if (variable && !variable->is_included())
        return;

    // The colours set below belong to this drawing alone, so every path from here must reach the
    // pop.
    style->push();
    // A single estimate of a categorical variable is drawn in its own hue, with a plain shade for
    // the fill and a dark one for the outer fill.
    if (estimates.size() == 1 && variable && variable->hasCategories()) {
        const double hue = estimates.first()->hue();
        style->setColor(hslColor(hue, kDSPlainSaturation, kDSPlainLightness), QStringLiteral("HypothesisFillColor"));
        style->setColor(hslColor(hue, kDSDarkSaturation, kDSDarkLightness),
                        QStringLiteral("HypothesisOuterFillColor"));
    }
    DSRect titleRect = b;
    if (painter) {
        const auto legend = painter->legendForOutcome(outcome, variable, estimates, style);
        // The painters keep their curves kCurveTopRoom below the top of
        // their bounds, room for the title; a legend reaching deeper than
        // that lowers their top so that no curve runs under it.
        DSRect curves = b;
        // A legend 55 deep lowers the curves' top by 55 + 4 - 39.5 = 19.5 points; one 20 deep fits
        // in the room already there, and the maximum with 0 keeps the curves from growing.
        if (legend)
            curves.size.height -= std::max(0.0, legendDepth(*legend, style) + kLegendGap - kCurveTopRoom);
        painter->drawOutcome(outcome, variable, estimates, style, curves, context);
        if (legend) {
            // Drawn after the curves and in the full bounds, not the lowered ones, so it stays in
            // the top right corner. The title then gives up the legend's width and 4 points so as
            // not to run into it.
            drawLegend(*legend, b, style, context);
            titleRect.size.width -= legend->width() + 4;
        }
    }
    style->pop();

    // An omission title takes precedence over the painter's, and it is shown without the
    // condition.
    QString title = specialTitleForEstimates(estimates);
    if (title.isNull() && painter) {
        title = painter->titleForOutcome(outcome, variable, estimates);
        const QString condition = owner() ? owner()->pictureConditionString() : QString();
        // The condition follows in brackets, so a title "A" under the condition "B" reads "A [B]".
        // A painter without a title gets no lone condition.
        if (!title.isNull() && !condition.isEmpty())
            title = QStringLiteral("%1 [%2]").arg(title, condition);
    }
    if (!title.isNull())
        drawTitle(title, style, titleRect, context);
    // The fit counts rows whose weights are not whole numbers as 0: a line
    // under the title says so.
    DSTable *table = outcome->model() ? outcome->model()->table() : nullptr;
    if (const QString note = table ? table->notWholeWeightsNote() : QString(); !note.isNull()) {
        const auto text = style->textStyleForKey(QStringLiteral("HypothesisTitleTextStyle"));
        DSRect below = titleRect;
        // One line is taken as 1.3 times the font size: at size 11 that is 14.3, rounded up to 15,
        // and the note's top moves down by that much. Without a title the note takes the title's
        // own place.
        below.size.height -= title.isNull() || !text ? 0 : std::ceil(text->font().size() * 1.3);
        drawTitle(note, style, below, context, 2);
    }
}

// Expects a point with y counted from the bottom. It picks the painter from the same three values
// as drawRect, so the click reaches the one whose curves are on screen.
void DSCoefficientPictureView::mouseDownAtPoint(DSPoint point)
{
    DSOutcomeVariable *outcome = activeOutcome();
    if (!outcome)
        return;
    DSExplanatoryVariable *variable = activeVariable();
    const DSEstimateList estimates = selectedEstimates();
    if (DSCoefficientPicturePainter *painter = painterFor(outcome, variable, estimates))
        painter->mouseDownAtPoint(point, outcome, variable, estimates);
    // Refreshed after the painter has handled the click, so that the explanatory view can show
    // what the click changed; this happens even when no painter took it.
    if (DSCoefficientPictureOwner *pane = coefficientOwner())
        pane->refreshExplanatoryView(this);
}

void DSCoefficientPictureView::mousePressEvent(QMouseEvent *event)
{
    const QPointF at = event->position();
    // Qt counts y from the top and the painters from the bottom: in a view 200 high, a press 30
    // below the top becomes y 170.
    mouseDownAtPoint({at.x(), bounds().height() - at.y()});
    DSStatDocumentSubview::mousePressEvent(event);
}
