#pragma once

#include "ui/panes/DSPictureMenuDelegate.h"

// The context menu of the Predict view's distribution picture: the
// picture's export menu, whose items are enabled exactly while the active
// table shows its model side and the active outcome has a prediction
// distribution (a proportional-hazards outcome that is not categorical),
// and the picture draws it.
//
// Main thread only.
class DSModelPredictionDistributionMenuDelegate : public DSPictureMenuDelegate
{
    Q_OBJECT

public:
    using DSPictureMenuDelegate::DSPictureMenuDelegate;

    // Whether the active table shows its model side and the active model's
    // active outcome has a prediction distribution.
    bool showsPredictionDistribution() const;
    bool validateItem(const QAction *item) const override;
};
