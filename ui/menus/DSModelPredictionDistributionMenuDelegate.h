#pragma once

#include "ui/menus/DSStatDocumentMenuDelegate.h"

// The export menu of the prediction distribution picture: every item is
// enabled exactly while the active table shows its model side and the
// active outcome has a prediction distribution (a proportional-hazards
// outcome that is not categorical).
//
// Main thread only.
class DSModelPredictionDistributionMenuDelegate : public DSStatDocumentMenuDelegate
{
    Q_OBJECT

public:
    using DSStatDocumentMenuDelegate::DSStatDocumentMenuDelegate;

    bool validateItem(const QAction *item) const override;

protected:
    MenuLayout menuLayout() override;
};
