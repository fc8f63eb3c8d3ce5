#pragma once

#include "ui/menus/DSColumnOperandMenuDelegate.h"

// The Divide By submenu: by 100, by 1,000, by any constant (the scale-down
// sheet), or by a numeric column of the active table. A column divided by
// a column keeps its survival-time flag and number format.
//
// Main thread only.
class DSColumnDivideByMenuDelegate : public DSColumnOperandMenuDelegate
{
    Q_OBJECT

public:
    explicit DSColumnDivideByMenuDelegate(DSDocumentContext *document, QObject *parent = nullptr);

protected:
    bool offersOperand(const DSColumn *column) const override;
    DSColumn *newOperandColumn(DSColumn *input, DSColumn *operand) override;
    bool invert() const override { return true; }
    QString sheetProperty() const override { return QStringLiteral("scale_down_column_sheet_delegate"); }
};
