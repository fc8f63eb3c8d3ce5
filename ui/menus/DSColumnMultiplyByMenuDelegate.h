#pragma once

#include "ui/menus/DSColumnOperandMenuDelegate.h"

// The Multiply By submenu: by 100, by 1,000, by any constant (the scale-up
// sheet), or by any column of the active table that is not a text column
// (numeric, indicator and time columns).
//
// Main thread only.
class DSColumnMultiplyByMenuDelegate : public DSColumnOperandMenuDelegate
{
    Q_OBJECT

public:
    explicit DSColumnMultiplyByMenuDelegate(DSDocumentContext *document, QObject *parent = nullptr);

protected:
    bool offersOperand(const DSColumn *column) const override;
    DSColumn *newOperandColumn(DSColumn *input, DSColumn *operand) override;
    bool invert() const override { return false; }
    QString sheetProperty() const override { return QStringLiteral("scale_up_column_sheet_delegate"); }
};
