#pragma once

#include "ui/sheets/DSColumnDefinitionSheetDelegate.h"

// The sheet of a new constant column ("ConstantColumnSheet"), from the
// Table menu: one line of text, read as a number, a duration, a time of
// day, a date or else a text (ds_insert_constant_column()). Saving puts the
// constant into the active table right after the one selected column, or
// last, and selects it; an empty line beeps and keeps the sheet up. The
// field keeps its text between uses.
//
// Main thread only.
class DSConstantColumnSheetDelegate : public DSColumnDefinitionSheetDelegate
{
public:
    void saveSheet(QObject *sender) override;
};
