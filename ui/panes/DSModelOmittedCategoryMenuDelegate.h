#pragma once

#include "ui/document/DSStatDocumentMenuDelegate.h"

// The "Set Omitted Category" submenu, rebuilt as it opens: with exactly one
// selected column variable with categories, one item per estimate (an
// estimate omitted for lack of data disabled with tag -1), the omitted
// category checked.
//
// Main thread only.
class DSModelOmittedCategoryMenuDelegate : public DSStatDocumentMenuDelegate
{
    Q_OBJECT

public:
    using DSStatDocumentMenuDelegate::DSStatDocumentMenuDelegate;

    void menuNeedsUpdate(QMenu *menu) override;
    bool validateItem(const QAction *) const override { return true; }
    // Stores the tag as the one selected variable's omitted category, then
    // asks for a new fit in every case.
    void setOmittedCategory(QAction *item);

protected:
    MenuLayout menuLayout() override;
};
