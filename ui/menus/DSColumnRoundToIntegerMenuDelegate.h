#pragma once

#include "ui/menus/DSColumnParameterMenuDelegate.h"

// The Round to Integer submenu. A tag is the rounding method: -2 truncate,
// -1 floor, 0 round, 1 ceiling.
//
// Main thread only.
class DSColumnRoundToIntegerMenuDelegate : public DSColumnParameterMenuDelegate
{
    Q_OBJECT

public:
    explicit DSColumnRoundToIntegerMenuDelegate(DSDocumentContext *document, QObject *parent = nullptr);

protected:
    QList<Item> items() const override;
    bool isOfMenuClass(const DSColumn *column) const override;
    bool matchesTag(const DSColumn *column, int tag) const override;
    void setParameter(DSColumn *column, int tag) override;
    DSColumn *newColumn(DSColumn *input, int tag) override;
};
