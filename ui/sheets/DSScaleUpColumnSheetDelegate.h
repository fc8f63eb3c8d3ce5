#pragma once

#include "ui/sheets/DSScaleColumnSheetDelegate.h"

// The sheet that multiplies columns by any constant ("ScaleUpColumnSheet").
//
// Main thread only.
class DSScaleUpColumnSheetDelegate : public DSScaleColumnSheetDelegate
{
protected:
    bool invert() const override { return false; }
};
