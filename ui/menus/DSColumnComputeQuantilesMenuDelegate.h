#pragma once

#include "ui/menus/DSColumnParameterMenuDelegate.h"

// The Compute Quantiles submenu. A tag is the number of groups; a new
// quantile column is treated as categories, and every column chosen gets
// the labels of its groups.
//
// Main thread only.
class DSColumnComputeQuantilesMenuDelegate : public DSColumnParameterMenuDelegate
{
    Q_OBJECT

public:
    explicit DSColumnComputeQuantilesMenuDelegate(DSDocumentContext *document, QObject *parent = nullptr);

protected:
    QList<Item> items() const override;
    bool isOfMenuClass(const DSColumn *column) const override;
    bool matchesTag(const DSColumn *column, int tag) const override;
    void setParameter(DSColumn *column, int tag) override;
    DSColumn *newColumn(DSColumn *input, int tag) override;
};
