#pragma once

#include "ui/sheets/DSColumnDefinitionSheetDelegate.h"

// The base of the sheets that multiply (scale up) or divide (scale down)
// columns by any constant, from the first items of the Multiply By and
// Divide By submenus. It shows the scalar of the one clicked or selected
// scaled column of its kind, else 100. Saving a number gives it to every
// clicked or selected scaled column of its kind and a new scaled column
// (with the input's number format) to every other numeric one, a scaled
// column of the other kind included; a text that is not a number beeps and
// keeps the sheet up.
//
// Main thread only.
class DSScaleColumnSheetDelegate : public DSColumnDefinitionSheetDelegate
{
public:
    void showSheet(QWidget *window) override;
    void saveSheet(QObject *sender) override;

protected:
    // NO: multiplies; YES: divides.
    virtual bool invert() const = 0;
};
