#pragma once

#include "ui/sheets/DSScaleColumnSheetDelegate.h"

// The sheet that divides columns by any constant ("ScaleDownColumnSheet").
//
// Main thread only.
class DSScaleDownColumnSheetDelegate : public DSScaleColumnSheetDelegate
{
protected:
    bool invert() const override { return true; }
};
