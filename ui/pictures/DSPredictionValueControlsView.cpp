#include "ui/pictures/DSPredictionValueControlsView.h"

#include "charts/DSPictureOwner.h"
#include "charts/DSPredictionPictureOwner.h"

#include <QMouseEvent>

DSPredictionValueControlsView::DSPredictionValueControlsView(QWidget *parent) : DSStatDocumentSubview(parent)
{
}

ds_rgba_s DSPredictionValueControlsView::backgroundColor() const
{
    return {0, 0, 0, 0};
}

void DSPredictionValueControlsView::mousePressEvent(QMouseEvent *event)
{
    if (auto *pane = dynamic_cast<DSPredictionPictureOwner *>(owner()))
        pane->predictionEquationMouseDown(event);
    else
        DSStatDocumentSubview::mousePressEvent(event);
}
