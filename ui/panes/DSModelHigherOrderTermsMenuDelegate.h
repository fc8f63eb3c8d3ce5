#pragma once

#include "ui/document/DSStatDocumentMenuDelegate.h"

// The "Higher Order Terms" submenu, rebuilt as it opens: with exactly one
// selected column variable, linear to quintic (tags 0 to 4), the variable's
// higher_order_terms checked.
//
// Main thread only.
class DSModelHigherOrderTermsMenuDelegate : public DSStatDocumentMenuDelegate
{
    Q_OBJECT

public:
    using DSStatDocumentMenuDelegate::DSStatDocumentMenuDelegate;

    void menuNeedsUpdate(QMenu *menu) override;
    bool validateItem(const QAction *) const override { return true; }
    // Stores the tag on the one selected column variable, then unloads the
    // model's data in every case.
    void setHigherOrderTerms(QAction *item);

protected:
    MenuLayout menuLayout() override;
};
