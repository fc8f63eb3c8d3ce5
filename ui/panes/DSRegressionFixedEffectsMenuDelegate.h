#pragma once

#include "ui/panes/DSRegressionMenuDelegate.h"

// The fixed-effects (panel) column of the active model: a blank clearing
// item, then the categorical columns. Choosing one rebuilds the panels and
// refits; the pop-up keeps its selection when no panel column is set.
//
// Main thread only.
class DSRegressionFixedEffectsMenuDelegate : public DSRegressionMenuDelegate
{
public:
    using DSRegressionMenuDelegate::DSRegressionMenuDelegate;

    void menuNeedsUpdate(DSPopUpButton *menu) override;
    void itemChosen(qint64 tag) override { selectFixedEffectsVariable(tag); }
    void selectFixedEffectsVariable(qint64 tag);
};
