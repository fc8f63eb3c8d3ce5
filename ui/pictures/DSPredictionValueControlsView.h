#pragma once

#include "ui/pictures/DSStatDocumentSubview.h"

// The transparent container of the Predict view's value controls (sliders
// and pop-ups, one 40-point row per variable). It draws nothing; a click
// beside a control goes to the prediction equation, which picks its row.
class DSPredictionValueControlsView : public DSStatDocumentSubview
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit DSPredictionValueControlsView(QWidget *parent = nullptr);

    ds_rgba_s backgroundColor() const override;

protected:
    void mousePressEvent(QMouseEvent *event) override;
};
