#pragma once

#include "ui/panes/DSRegressionMenuDelegate.h"

// The exposure column of the active (count) outcome: "Constant" (on while
// there is none) and a separator, then the numeric columns that are not
// categorical. Choosing one reloads the outcome's vectors and refits.
//
// Main thread only.
class DSRegressionCountExposureMenuDelegate : public DSRegressionMenuDelegate
{
public:
    using DSRegressionMenuDelegate::DSRegressionMenuDelegate;

    void menuNeedsUpdate(DSPopUpButton *menu) override;
    void itemChosen(qint64 tag) override { selectExposureVariable(tag); }
    void selectExposureVariable(qint64 tag);
};
