#pragma once

#include "ui/menus/DSColumnParameterMenuDelegate.h"

// The Take Logarithm submenu. A tag t is the base t with its last digit
// dropped (0 the natural logarithm) and the increment t mod 10 (1: of
// 1 + x): 0 ln(x), 1 ln(1+x), 10 log10(x), 11 log10(1+x).
//
// Main thread only.
class DSColumnTakeLogarithmMenuDelegate : public DSColumnParameterMenuDelegate
{
    Q_OBJECT

public:
    explicit DSColumnTakeLogarithmMenuDelegate(DSDocumentContext *document, QObject *parent = nullptr);

protected:
    QList<Item> items() const override;
    bool isOfMenuClass(const DSColumn *column) const override;
    bool matchesTag(const DSColumn *column, int tag) const override;
    void setParameter(DSColumn *column, int tag) override;
    DSColumn *newColumn(DSColumn *input, int tag) override;
};
