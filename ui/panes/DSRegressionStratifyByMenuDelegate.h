#pragma once

#include "ui/panes/DSCoxRegressionMenuDelegate.h"

// The stratification column of the active proportional-hazards outcome: a
// blank clearing item, then the indicator and categorical columns. Choosing
// one reloads the outcome's vectors and refits.
//
// Main thread only.
class DSRegressionStratifyByMenuDelegate : public DSCoxRegressionMenuDelegate
{
public:
    using DSCoxRegressionMenuDelegate::DSCoxRegressionMenuDelegate;

    void menuNeedsUpdate(DSPopUpButton *menu) override;
    void itemChosen(qint64 tag) override { selectStratifyByVariable(tag); }
    void selectStratifyByVariable(qint64 tag);
};
