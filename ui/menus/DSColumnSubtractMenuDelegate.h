#pragma once

#include "ui/menus/DSStatDocumentMenuDelegate.h"

// The Subtract submenu, rebuilt as it opens. While every clicked or
// selected column is numeric it lists the numeric columns of the active
// table: choosing one makes "c − s" after each clicked or selected column
// c. Mixed kinds list nothing. (The instant columns join the list with
// the time-difference sheet they open.)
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

protected:
    MenuLayout menuLayout() override;
};
