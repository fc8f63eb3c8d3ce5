/*
 * Shows how the predicted outcome responds to the variable of the active assumption, and lets a
 * drag change that assumption. Measuring, drawing and titling start from activeAssumption, gather
 * the outcome's details in predictedOutcome and choose a painter through painterForOutcome.
 * Drawing keeps the painter's transform in m_transform, and the mouse code inverts it to turn a
 * view point into a value, so a drag has an effect only after a picture was drawn. The undo group
 * of a drag opens at its first point and closes in endDrag, which the release and the destructor
 * share.
 */
#include "ui/pictures/DSResponsePictureView.h"

#include "charts/DSPictureOwner.h"
#include "charts/DSResponseCategoryBarsPainter.h"
#include "charts/DSResponseIndicatorBarsPainter.h"
#include "charts/DSResponsePicturePainter.h"
#include "charts/DSResponseProportionsPainter.h"
#include "charts/DSResponseValueCurvePainter.h"
#include "charts/DSStyle.h"
#include "charts/DSTextStyle.h"
#include "model/DSColumnCategory.h"
#include "model/DSDurationFormatter.h"
#include "model/DSNumericColumn.h"
#include "model/DSTable.h"
#include "model/DSTimeColumn.h"
#include "platform/store/DSManagedObjectContext.h"
#include "platform/store/DSUndoManager.h"
#include "regression/DSExplanatoryColumnVariable.h"
#include "regression/DSOutcomeVariable.h"
#include "regression/DSPrediction.h"
#include "regression/DSPredictionAssumption.h"
#include "regression/DSRegressionModel.h"

#include <QMouseEvent>

#include <algorithm>

namespace {

// A zero determinant means the transform flattens the plane and has no inverse: the initial
// all-zero transform gives 0 * 0 - 0 * 0 = 0 and is refused. isfinite is needed as well, because
// NaN compares unequal to 0 and would pass the first test.
bool isInvertible(const DSAffineTransform &t)
{
    const double det = t.a * t.d - t.b * t.c;
    return det != 0 && std::isfinite(det);
}

// What the picture draws for the prediction: its outcome, the outcome's
// category at the prediction's outcome category, and their coefficient set
// and reference value.
struct PredictedOutcome
{
    // Null when the prediction has no outcome; the other fields then keep their defaults.
    DSOutcomeVariable *outcome = nullptr;
    std::shared_ptr<DSColumnCategory> category;
    qint64 coefficientSet = 0;
    double referenceValue = 0;
};

PredictedOutcome predictedOutcome(const DSPrediction &prediction)
{
    PredictedOutcome p;
    p.outcome = prediction.outcome_variable();
    if (!p.outcome)
        return p;
    // The category has to be looked up before the coefficient set, which may depend on it.
    p.category = p.outcome->categoryAtIndex(prediction.outcome_category());
    p.coefficientSet = DSResponsePictureView::coefficientSetForOutcome(p.outcome, p.category);
    p.referenceValue = DSResponsePictureView::referenceValueForOutcome(p.outcome);
    return p;
}

// The formatters the painters read from the style: the prediction's
// outcome's numbers ("BarChartValueNumberFormatter") or dates
// ("BarChartValueDateFormatter") and the assumed variable's numbers
// ("PredictionInputValueFormatter"), each its column's own; a key without
// such a column keeps the sheet's. Set on a pushed level of the style, for
// as long as the object lives.
class PredictionFormatters
{
public:
    PredictionFormatters(DSStyle *style, DSPredictionAssumption *assumption) : m_style(style)
    {
        // The formatters go on a level of their own, so the pop in the destructor takes them off
        // again and the sheet's own stay as they were.
        m_style->push();
        DSColumn *outcome = assumption->prediction()->outcome_variable()->column();
        if (auto *numbers = ds_object_cast<DSNumericColumn>(outcome)) {
            // The style is handed a bare pointer, so m_value keeps the formatter alive until the
            // level is popped; m_input does the same for the assumed variable.
            m_value = numbers->NSNumberFormatter();
            m_style->setNumberFormatter(m_value.get(), QStringLiteral("BarChartValueNumberFormatter"));
        } else if (auto *times = ds_object_cast<DSTimeColumn>(outcome)) {
            m_style->setDateFormatter(times->dateFormatter(), QStringLiteral("BarChartValueDateFormatter"));
        }
        DSExplanatoryColumnVariable *variable = assumption->explanatory_variable();
        if (auto *numbers = ds_object_cast<DSNumericColumn>(variable ? variable->column() : nullptr)) {
            m_input = numbers->NSNumberFormatter();
            m_style->setNumberFormatter(m_input.get(), QStringLiteral("PredictionInputValueFormatter"));
        }
    }
    // The body runs before the members are destroyed, so the level that refers to m_value and
    // m_input is gone before they are freed.
    ~PredictionFormatters() { m_style->pop(); }
    // A copy would pop the style a second time for a single push.
    PredictionFormatters(const PredictionFormatters &) = delete;
    PredictionFormatters &operator=(const PredictionFormatters &) = delete;

private:
    DSStyle *m_style;
    std::unique_ptr<DSDurationFormatter> m_value, m_input;
};

} // namespace

DSResponsePictureView::DSResponsePictureView(QWidget *parent) : DSStatDocumentSubview(parent)
{
}

DSResponsePictureView::~DSResponsePictureView()
{
    endDrag();
}

// The order matters: painterForOutcome takes the first painter that accepts the pair, even if a
// later one would accept it too.
std::vector<DSStatDocumentSubview::PainterClass> DSResponsePictureView::painterClasses() const
{
    // Category bars, indicator bars, proportions and the value curve, asked
    // in that order.
    return {[] { return std::make_unique<DSResponseCategoryBarsPainter>(); },
            [] { return std::make_unique<DSResponseIndicatorBarsPainter>(); },
            [] { return std::make_unique<DSResponseProportionsPainter>(); },
            [] { return std::make_unique<DSResponseValueCurvePainter>(); }};
}

DSPrediction *DSResponsePictureView::activePrediction() const
{
    DSTable *table = active_table();
    DSRegressionModel *model = table ? table->active_model() : nullptr;
    return model ? ds_object_cast<DSPrediction>(model->active_prediction()) : nullptr;
}

DSPredictionAssumption *DSResponsePictureView::activeAssumption() const
{
    DSPrediction *prediction = activePrediction();
    DSPredictionAssumption *assumption = prediction ? prediction->active_assumption() : nullptr;
    // An assumption without a variable counts as none, so callers can pass explanatory_variable()
    // on without a test of their own.
    return assumption && assumption->explanatory_variable() ? assumption : nullptr;
}

DSResponsePicturePainter *DSResponsePictureView::painterForOutcome(DSOutcomeVariable *outcome,
                                                                   DSExplanatoryVariable *explanatory)
{
    // painters() makes the list at its first call and the view owns it, so the returned pointer
    // must not be deleted or outlive the view.
    for (const auto &made : painters())
        if (auto *painter = dynamic_cast<DSResponsePicturePainter *>(made.get());
            painter && painter->willDrawOutcome(outcome, explanatory))
            return painter;
    return nullptr;
}

qint64 DSResponsePictureView::coefficientSetForOutcome(DSOutcomeVariable *outcome,
                                                       const std::shared_ptr<DSColumnCategory> &category)
{
    // Both conditions are needed: without a category there is nothing to choose a set by, and the
    // offset serves even an outcome with several sets.
    if (outcome->hasMultipleCoefficientSets() && category)
        return outcome->coefficientSetForCategoryIndex(category->index());
    return outcome->coefficient_offset();
}

double DSResponsePictureView::referenceValueForOutcome(DSOutcomeVariable *outcome)
{
    const DSColumn *column = outcome->column();
    return column && column->isTime() ? outcome->temp_reference_date() : 0;
}

void DSResponsePictureView::calculateMinimumFrame(DSStyle *style)
{
    // Cleared first, so that a picture which lost its assumption or its painter does not keep the
    // height of the earlier one.
    m_minSize = {};
    DSPredictionAssumption *assumption = activeAssumption();
    if (assumption && style) {
        const PredictedOutcome p = predictedOutcome(*assumption->prediction());
        if (DSResponsePicturePainter *painter = painterForOutcome(p.outcome, assumption->explanatory_variable())) {
            // Measuring needs the same formatters as drawing, so that the painter sizes the
            // picture for the number formats it will be drawn with.
            const PredictionFormatters formatters(style, assumption);
            m_minSize = painter->minimumSizeForAssumption(assumption, p.coefficientSet, p.referenceValue, style,
                                                          bounds());
        }
    }
    // Passing the current frame through setFrame again applies the new m_minSize. A view without a
    // parent, such as a fresh export copy, keeps the frame it was given.
    if (parentWidget())
        setFrame(frame());
}

void DSResponsePictureView::setFrame(const DSRect &frame)
{
    // With the width kept, only the minimum's height counts. A minimum height of 500 in a parent
    // 300 high gives 500; in a parent 600 high it gives 600, whatever height was requested.
    DSStatDocumentSubview::setFrame(frameFillingEnclosingView(frame, m_minSize, true));
}

QString DSResponsePictureView::suggestedFileName() const
{
    DSPrediction *prediction = activePrediction();
    DSOutcomeVariable *outcome = prediction ? prediction->outcome_variable() : nullptr;
    DSColumn *column = outcome ? outcome->column() : nullptr;
    return column ? QStringLiteral("predicted %1").arg(column->name()) : QString();
}

void DSResponsePictureView::drawRect(const DSRect &, DSStyle *style, bool, DSGraphicsContext *context)
{
    DSPredictionAssumption *assumption = activeAssumption();
    if (!assumption || !style)
        return;
    const PredictedOutcome p = predictedOutcome(*assumption->prediction());
    if (!p.outcome)
        return;
    const uint8_t *mask = nullptr;
    const qint64 length = p.outcome->getModelMask(&mask, nullptr, 0);
    DSExplanatoryVariable *explanatory = assumption->explanatory_variable();
    DSResponsePicturePainter *painter = painterForOutcome(p.outcome, explanatory);
    const DSRect b = bounds();
    const DSRect plot = painter ? painter->innerBoundsForBounds(b) : DSRect{};

    {
        // The block ends the pushed style level before title() runs, which pushes a level of its
        // own.
        const PredictionFormatters formatters(style, assumption);
        // Kept for mouseDownAtPoint. Without a painter it becomes all zeros, which isInvertible
        // refuses, so a transform left by an earlier painter cannot steer a drag.
        m_transform = painter ? painter->drawAssumption(assumption, p.coefficientSet, p.referenceValue, mask, length,
                                                        style, plot, context)
                              : DSAffineTransform{0, 0, 0, 0, 0, 0};
    }
    // A null string means that there is no painter and so no title; the test below is for null,
    // not for empty.
    const QString line = title(style);
    const auto text = style->textStyleForKey(QStringLiteral("PredictionValueCurveTitleTextStyle"));
    if (!line.isNull() && text)
        drawTitleLine(line, *text, b, 20, plot.midX(), context);
}

QString DSResponsePictureView::title(DSStyle *style)
{
    DSPredictionAssumption *assumption = activeAssumption();
    if (!assumption || !style)
        return {};
    const PredictedOutcome p = predictedOutcome(*assumption->prediction());
    DSExplanatoryVariable *explanatory = assumption->explanatory_variable();
    DSResponsePicturePainter *painter = p.outcome ? painterForOutcome(p.outcome, explanatory) : nullptr;
    const PredictionFormatters formatters(style, assumption);
    return painter ? painter->titleForOutcome(p.outcome, p.category, explanatory) : QString();
}

// Tests the same text, text style and bounds that drawRect uses, so the whole title is offered
// just when the drawn one is shortened.
QStringList DSResponsePictureView::cutTitleLines(DSStyle *style)
{
    const auto text = style ? style->textStyleForKey(QStringLiteral("PredictionValueCurveTitleTextStyle")) : nullptr;
    const QString line = title(style);
    if (!text || line.isNull() || !isTitleLineCut(line, *text, bounds()))
        return {};
    return {line};
}

// Null without a table or a store; a drag then still changes the assumption but opens no group.
DSUndoManager *DSResponsePictureView::undoManager() const
{
    DSTable *table = active_table();
    DSManagedObjectContext *store = table ? table->managedObjectContext() : nullptr;
    return store ? store->undoManager() : nullptr;
}

void DSResponsePictureView::mouseDownAtPoint(DSPoint point)
{
    DSPredictionAssumption *assumption = activeAssumption();
    if (!assumption)
        return;
    // Press and move both come here. The flag lets only the first of them open a group, so that
    // endDrag has exactly one to close.
    if (!m_isDragging) {
        m_isDragging = true;
        // Remembered for the whole drag, so the group is closed on the manager that opened it even
        // if another table becomes active meanwhile.
        m_dragUndoManager = undoManager();
        if (m_dragUndoManager)
            m_dragUndoManager->beginUndoGrouping();
    }
    DSOutcomeVariable *outcome = assumption->prediction()->outcome_variable();
    // Looked up anew at every point; the group is already open here, and a return below leaves it
    // for endDrag to close.
    DSResponsePicturePainter *painter = painterForOutcome(outcome, assumption->explanatory_variable());
    if (!painter || !isInvertible(m_transform))
        return;
    const DSRect plot = painter->innerBoundsForBounds(bounds());
    // Only x is moved. With a plot from x 40 to 340, a point at 400 counts as 340, while a point
    // above or below the plot keeps both its coordinates.
    if (!plot.contains(point))
        point.x = std::clamp(point.x, plot.minX(), plot.maxX());
    // m_transform leads from values to view points, so its inverse leads from the pointer back to
    // the value under it.
    painter->mouseDownAtValue(ds_point_apply(point, ds_affine_invert(m_transform)), assumption, owner());
    update();
}

// May be called repeatedly: once the flag is down nothing more is closed. If the manager was
// destroyed during the drag, the QPointer reads null and there is no group left to end.
void DSResponsePictureView::endDrag()
{
    if (m_isDragging && m_dragUndoManager)
        m_dragUndoManager->endUndoGrouping();
    m_dragUndoManager = nullptr;
    m_isDragging = false;
}

void DSResponsePictureView::mouseUp()
{
    endDrag();
}

void DSResponsePictureView::mousePressEvent(QMouseEvent *event)
{
    // Qt counts y downwards and the picture upwards: in a view 300 high, an event at y 40 becomes
    // 260. Other buttons do not get here, as the base class's event() accepts their presses first.
    mouseDownAtPoint({event->position().x(), bounds().height() - event->position().y()});
    DSStatDocumentSubview::mousePressEvent(event);
}

void DSResponsePictureView::mouseMoveEvent(QMouseEvent *event)
{
    // A move event has no button of its own, so the held buttons are tested.
    if (event->buttons() & Qt::LeftButton)
        mouseDownAtPoint({event->position().x(), bounds().height() - event->position().y()});
    DSStatDocumentSubview::mouseMoveEvent(event);
}

void DSResponsePictureView::mouseReleaseEvent(QMouseEvent *event)
{
    // The undo group is closed before the base class calls the owner.
    mouseUp();
    DSStatDocumentSubview::mouseReleaseEvent(event);
}
