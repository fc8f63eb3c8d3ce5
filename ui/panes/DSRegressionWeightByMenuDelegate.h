#pragma once

#include "ui/panes/DSRegressionMenuDelegate.h"

// The weight column of the active outcome: a blank clearing item, then the
// numeric columns that are not categorical. Choosing one reloads the
// outcome's vectors and refits.
//
// Main thread only.
class DSRegressionWeightByMenuDelegate : public DSRegressionMenuDelegate
{
public:
    using DSRegressionMenuDelegate::DSRegressionMenuDelegate;

    void menuNeedsUpdate(DSPopUpButton *menu) override;
    void itemChosen(qint64 tag) override { selectWeightByVariable(tag); }
    void selectWeightByVariable(qint64 tag);
};
