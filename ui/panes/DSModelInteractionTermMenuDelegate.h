#pragma once

#include "ui/document/DSStatDocumentMenuDelegate.h"

// The "Interact With Variable" submenu, rebuilt as it opens: with exactly
// one selected column variable, one item per other column variable of the
// model in its order, included or not.
//
// Main thread only.
class DSModelInteractionTermMenuDelegate : public DSStatDocumentMenuDelegate
{
    Q_OBJECT

public:
    using DSStatDocumentMenuDelegate::DSStatDocumentMenuDelegate;

    void menuNeedsUpdate(QMenu *menu) override;
    bool validateItem(const QAction *) const override { return true; }
    // An interaction of each selected column variable with the variable at
    // the tag, listed right after it; the last one made becomes active.
    void createInteractionTerm(QAction *item);

protected:
    MenuLayout menuLayout() override;
};
