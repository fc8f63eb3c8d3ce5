/*
 * Lays out the equation, the coefficient picture and the value controls side by side and paints
 * the active variable's row behind them. A resize leads to tileSubviews, which finds the children
 * by type and gives each the full height. drawRect counts rows down from the top, so the highlight
 * meets the right row only while the equation lists the same variables in the same order at
 * rowHeight each.
 */
#include "ui/pictures/DSScrollablePredictionView.h"

#include "ui/pictures/DSPredictionCoefficientHypothesisView.h"
#include "ui/pictures/DSPredictionEquationView.h"
#include "ui/pictures/DSPredictionValueControlsView.h"
#include "model/DSTable.h"
#include "platform/graphics/DSGraphicsContext.h"
#include "regression/DSPrediction.h"
#include "regression/DSRegressionModel.h"

#include <QResizeEvent>

#include <algorithm>
#include <cmath>

DSScrollablePredictionView::DSScrollablePredictionView(QWidget *parent) : DSStatDocumentSubview(parent)
{
}

void DSScrollablePredictionView::awakeFromNib()
{
    m_minHeight = DSPredictionEquationView::rowHeight;
}

void DSScrollablePredictionView::setFrame(const DSRect &frame)
{
    DSStatDocumentSubview::setFrame(frameFillingEnclosingView(frame, {0, m_minHeight}, true));
}

DSPredictionEquationView *DSScrollablePredictionView::equationView() const
{
    // Searches direct children only, and gives null while there is none, which tileSubviews allows
    // for.
    return findChild<DSPredictionEquationView *>(QString(), Qt::FindDirectChildrenOnly);
}

DSPredictionValueControlsView *DSScrollablePredictionView::controlsView() const
{
    return findChild<DSPredictionValueControlsView *>(QString(), Qt::FindDirectChildrenOnly);
}

void DSScrollablePredictionView::resizeEvent(QResizeEvent *event)
{
    DSStatDocumentSubview::resizeEvent(event);
    tileSubviews();
}

void DSScrollablePredictionView::tileSubviews()
{
    const DSRect b = bounds();
    // The equation, the coefficient picture over its rows, the controls.
    DSPredictionEquationView *equation = equationView();
    // At width 1000 and a least width of 400, the equation gets 500, the picture floor(500 * 0.36)
    // = 180 and the controls 320. A least width of 620 leaves 380, split into 136 and 244.
    const double equationWidth =
        std::max(std::floor(b.width() * 0.5), equation ? std::ceil(equation->leastWidth()) : 0.0);
    // Stops at 0 when the equation needs more than the whole width, so the other two never get a
    // negative width.
    const double rest = std::max(0.0, b.width() - equationWidth), pictureWidth = std::floor(rest * 0.36);
    if (equation)
        equation->setFrame(ds_rect_make(0, 0, equationWidth, b.height()));
    if (auto *picture = findChild<DSPredictionCoefficientHypothesisView *>(QString(), Qt::FindDirectChildrenOnly))
        picture->setFrame(ds_rect_make(equationWidth, 0, pictureWidth, b.height()));
    if (DSPredictionValueControlsView *controls = controlsView())
        controls->setFrame(ds_rect_make(equationWidth + pictureWidth, 0, rest - pictureWidth, b.height()));
}

void DSScrollablePredictionView::drawRect(const DSRect &, DSStyle *, bool, DSGraphicsContext *context)
{
    DSTable *table = active_table();
    DSRegressionModel *model = table ? table->active_model() : nullptr;
    auto *prediction = model ? ds_object_cast<DSPrediction>(model->active_prediction()) : nullptr;
    DSExplanatoryVariable *active = prediction ? prediction->active_explanatory() : nullptr;
    if (!active)
        return;
    const DSRect b = bounds();
    const double row = DSPredictionEquationView::rowHeight;
    // y grows upwards, so the first row hangs from maxY and the third begins two rows lower. An
    // active variable that is not among the included ones gets no highlight.
    double top = b.maxY();
    for (DSExplanatoryVariable *variable : model->sortedIncludedExplanatoryVariables()) {
        if (variable == active) {
            context->saveGState();
            context->setFillColor(highlightColor());
            context->fillRect(ds_rect_make(1, top - row, b.width() - 2, row));
            context->restoreGState();
            return;
        }
        top -= row;
    }
}
