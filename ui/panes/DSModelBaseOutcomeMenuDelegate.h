#pragma once

#include "ui/document/DSStatDocumentMenuDelegate.h"

// The "Base Outcome" submenu, rebuilt as it opens: with exactly one
// selected categorical outcome, one item per category tagged with the
// value the fit compares base_category with, the base checked.
//
// Main thread only.
class DSModelBaseOutcomeMenuDelegate : public DSStatDocumentMenuDelegate
{
    Q_OBJECT

public:
    using DSStatDocumentMenuDelegate::DSStatDocumentMenuDelegate;

    void menuNeedsUpdate(QMenu *menu) override;
    bool validateItem(const QAction *) const override { return true; }
    // Stores the tag as the one selected outcome's base category, then asks
    // for a new fit in every case.
    void setOmittedOutcome(QAction *item);

protected:
    MenuLayout menuLayout() override;
};
