#pragma once

#include "ui/panes/DSCoxRegressionMenuDelegate.h"

// The column whose values stand in for the active proportional-hazards
// outcome's missing ones: a blank clearing item, then the columns of the
// outcome column's kind (numeric or time; none for other outcomes).
// Choosing one reloads the outcome's vectors and refits.
//
// Main thread only.
class DSRegressionDefaultColumnMenuDelegate : public DSCoxRegressionMenuDelegate
{
public:
    using DSCoxRegressionMenuDelegate::DSCoxRegressionMenuDelegate;

    void menuNeedsUpdate(DSPopUpButton *menu) override;
    void itemChosen(qint64 tag) override { selectDefaultColumn(tag); }
    void selectDefaultColumn(qint64 tag);
};
