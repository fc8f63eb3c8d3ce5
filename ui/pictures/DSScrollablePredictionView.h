#pragma once

#include "ui/pictures/DSStatDocumentSubview.h"

class DSPredictionEquationView;
class DSPredictionValueControlsView;

// The scrolling container of the prediction equation, the coefficient
// picture over its rows and the value controls, side by side: never shorter than its rows need
// (min_height) nor than the view that encloses it, its top pinned to the
// enclosing view's top, and the row of the prediction's active variable
// highlighted behind the equation. Main thread only.
class DSScrollablePredictionView : public DSStatDocumentSubview
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit DSScrollablePredictionView(QWidget *parent = nullptr);

    double min_height() const { return m_minHeight; }
    void setMin_height(double height) { m_minHeight = height; }
    ds_rgba_s highlightColor() const { return {1, 1, 0.7, 1}; }

    // Sets min_height to 40 as a freshly loaded container has.
    void awakeFromNib() override;
    // Keeps the requested x and width; the height is the larger of
    // min_height and the enclosing view's, the top at the enclosing view's.
    void setFrame(const DSRect &frame) override;
    void drawRect(const DSRect &dirtyRect, DSStyle *style, bool screen, DSGraphicsContext *context) override;

    // The two halves it lays out, found among its children.
    DSPredictionEquationView *equationView() const;
    DSPredictionValueControlsView *controlsView() const;
    // Lays its children out side by side: the equation takes half the
    // width, or the least width at which its numbers show whole when that
    // is more; the coefficient picture and the controls share the rest, 18
    // to 32, as at half. Sent at each resize, and by the owner when the
    // equation's texts change.
    void tileSubviews();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    double m_minHeight = 40;
};
