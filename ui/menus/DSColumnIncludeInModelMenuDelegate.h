#pragma once

#include "ui/document/DSStatDocumentMenuDelegate.h"

// The Column menu's "Include in Model" submenu, rebuilt as it opens: one
// item per model of the active table. Choosing one includes the clicked or
// selected columns in that model as explanatory variables.
//
// Main thread only.
class DSColumnIncludeInModelMenuDelegate : public DSStatDocumentMenuDelegate
{
    Q_OBJECT

public:
    using DSStatDocumentMenuDelegate::DSStatDocumentMenuDelegate;

    void menuNeedsUpdate(QMenu *menu) override;
    bool validateItem(const QAction *) const override { return true; }
    // The model at the tag includes the acted-on columns; then a refresh.
    void addColumnsToModel(QAction *item);

protected:
    MenuLayout menuLayout() override;
};
