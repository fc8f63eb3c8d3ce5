#pragma once

#include "ui/sheets/DSColumnDefinitionSheetDelegate.h"

// The sheet of any exponent ("PowerColumnSheet"), from the Raise to Power
// submenu's custom item. It shows the exponent of the one clicked or
// selected power column, else 2. Saving a number gives it to every clicked
// or selected power column and a new power column to every other numeric
// one (right after it), then selects them; a text that is not a number
// beeps and keeps the sheet up.
//
// Main thread only.
class DSPowerColumnSheetDelegate : public DSColumnDefinitionSheetDelegate
{
public:
    void showSheet(QWidget *window) override;
    void saveSheet(QObject *sender) override;
};
