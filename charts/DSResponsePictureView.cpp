#include "charts/DSResponsePictureView.h"

#include "charts/DSPictureOwner.h"
#include "charts/DSResponsePicturePainter.h"
#include "charts/DSStyle.h"
#include "charts/DSTextStyle.h"
#include "model/DSColumnCategory.h"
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

// The response chain's four places, in order: category bars, indicator
// bars, proportions and the value curve. Each holds the base painter, which
// accepts nothing, until its own painter is built.
constexpr int k_responsePainterCount = 4;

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
    p.category = p.outcome->categoryAtIndex(prediction.outcome_category());
    p.coefficientSet = DSResponsePictureView::coefficientSetForOutcome(p.outcome, p.category);
    p.referenceValue = DSResponsePictureView::referenceValueForOutcome(p.outcome);
    return p;
}

} // namespace

DSResponsePictureView::DSResponsePictureView(QWidget *parent) : DSStatDocumentSubview(parent)
{
}

DSResponsePictureView::~DSResponsePictureView()
{
    endDrag();
}

std::vector<DSStatDocumentSubview::PainterClass> DSResponsePictureView::painterClasses() const
{
    return std::vector<PainterClass>(k_responsePainterCount,
                                     [] { return std::make_unique<DSResponsePicturePainter>(); });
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
    return assumption && assumption->explanatory_variable() ? assumption : nullptr;
}

DSResponsePicturePainter *DSResponsePictureView::painterForOutcome(DSOutcomeVariable *outcome,
                                                                   DSExplanatoryVariable *explanatory)
{
    for (const auto &made : painters())
        if (auto *painter = dynamic_cast<DSResponsePicturePainter *>(made.get());
            painter && painter->willDrawOutcome(outcome, explanatory))
            return painter;
    return nullptr;
}

qint64 DSResponsePictureView::coefficientSetForOutcome(DSOutcomeVariable *outcome,
                                                       const std::shared_ptr<DSColumnCategory> &category)
{
    if (outcome->hasMultipleCoefficientSets() && category)
        return outcome->coefficientSetForCategoryIndex(category->index());
    return outcome->coefficient_offset();
}

double DSResponsePictureView::referenceValueForOutcome(DSOutcomeVariable *outcome)
{
    return dynamic_cast<DSTimeColumn *>(outcome->column()) ? outcome->temp_reference_date() : 0;
}

void DSResponsePictureView::calculateMinimumFrame(DSStyle *style)
{
    m_minSize = {};
    DSPredictionAssumption *assumption = activeAssumption();
    if (assumption && style) {
        const PredictedOutcome p = predictedOutcome(*assumption->prediction());
        if (DSResponsePicturePainter *painter = painterForOutcome(p.outcome, assumption->explanatory_variable())) {
            style->push();
            m_minSize = painter->minimumSizeForAssumption(assumption, p.coefficientSet, p.referenceValue, style,
                                                          bounds());
            style->pop();
        }
    }
    if (parentWidget())
        setFrame(frame());
}

void DSResponsePictureView::setFrame(const DSRect &frame)
{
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

    style->push();
    m_transform = painter ? painter->drawAssumption(assumption, p.coefficientSet, p.referenceValue, mask, length,
                                                    style, plot, context)
                          : DSAffineTransform{0, 0, 0, 0, 0, 0};
    const QString title = painter ? painter->titleForOutcome(p.outcome, p.category, explanatory) : QString();
    style->pop();
    const auto text = style->textStyleForKey(QStringLiteral("PredictionValueCurveTitleTextStyle"));
    if (!title.isNull() && text)
        drawTitleLine(title, *text, b, 20, plot.midX(), context);
}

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
    if (!m_isDragging) {
        m_isDragging = true;
        m_dragUndoManager = undoManager();
        if (m_dragUndoManager)
            m_dragUndoManager->beginUndoGrouping();
    }
    DSOutcomeVariable *outcome = assumption->prediction()->outcome_variable();
    DSResponsePicturePainter *painter = painterForOutcome(outcome, assumption->explanatory_variable());
    if (!painter || !isInvertible(m_transform))
        return;
    const DSRect plot = painter->innerBoundsForBounds(bounds());
    if (!plot.contains(point))
        point.x = std::clamp(point.x, plot.minX(), plot.maxX());
    painter->mouseDownAtValue(ds_point_apply(point, ds_affine_invert(m_transform)), assumption, owner());
    update();
}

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
    mouseDownAtPoint({event->position().x(), bounds().height() - event->position().y()});
    DSStatDocumentSubview::mousePressEvent(event);
}

void DSResponsePictureView::mouseMoveEvent(QMouseEvent *event)
{
    if (event->buttons() & Qt::LeftButton)
        mouseDownAtPoint({event->position().x(), bounds().height() - event->position().y()});
    DSStatDocumentSubview::mouseMoveEvent(event);
}

void DSResponsePictureView::mouseReleaseEvent(QMouseEvent *event)
{
    mouseUp();
    DSStatDocumentSubview::mouseReleaseEvent(event);
}
