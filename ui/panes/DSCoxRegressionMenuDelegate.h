#pragma once

#include "ui/panes/DSCoxModelOptionsViewDelegate.h"
#include "ui/panes/DSRegressionMenuDelegate.h"


// The base of the proportional-hazards options' column menus: as the model
// pane's menus, with the document reached through the options controller's
// owner.
//
// Main thread only. The options controller is not owned.
class DSCoxRegressionMenuDelegate : public DSRegressionMenuDelegate
{
public:
    using DSRegressionMenuDelegate::DSRegressionMenuDelegate;

    DSCoxModelOptionsViewDelegate *cox_model_delegate() const { return m_coxModelDelegate; }
    void setCox_model_delegate(DSCoxModelOptionsViewDelegate *delegate) { m_coxModelDelegate = delegate; }
    // The document of the options controller's owner.
    DSDocumentContext *document() const override;

private:
    QPointer<DSCoxModelOptionsViewDelegate> m_coxModelDelegate;
};
