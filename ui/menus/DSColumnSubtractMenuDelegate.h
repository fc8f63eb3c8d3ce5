#pragma once

#include "ui/document/DSStatDocumentMenuDelegate.h"

// The Subtract submenu, rebuilt as it opens. While every clicked or
// selected column is numeric it lists the numeric columns of the active
// table: choosing one makes "c − s" after each clicked or selected column
// c. While exactly one date column is clicked or selected it lists the
// date columns: choosing one opens the time-difference sheet on a new
// column from the chosen date to the selected one. Mixed kinds list
// nothing.
//
// Main thread only.
class DSColumnSubtractMenuDelegate : public DSStatDocumentMenuDelegate
{
    Q_OBJECT

public:
    using DSStatDocumentMenuDelegate::DSStatDocumentMenuDelegate;

    void menuNeedsUpdate(QMenu *menu) override;
    bool validateItem(const QAction *) const override { return true; }

    // The difference of each clicked or selected numeric column and the
    // active table's column at the index.
    void createComputeDifferenceColumn(qint64 index);
    // The time-difference sheet on a new column from the active table's
    // column at the index to the one clicked or selected column.
    void performDateCalculation(qint64 index);

protected:
    MenuLayout menuLayout() override;
};
