#pragma once

#include "ui/document/DSStatDocumentMenuDelegate.h"

class DSColumn;

// The Column menu's "Treat Column Data As" submenu: how the clicked or
// selected columns are analysed. As it opens it is rebuilt: a categories
// item and a plain item titled after the columns' kinds, "Survival Times"
// when a numeric or time column is among them, and on a stored table
// "Row Counts" (the table's frequency weights); each marked on, off or
// mixed over the columns.
//
// Main thread only.
class DSColumnTreatAsMenuDelegate : public DSStatDocumentMenuDelegate
{
    Q_OBJECT

public:
    using DSStatDocumentMenuDelegate::DSStatDocumentMenuDelegate;

    void menuNeedsUpdate(QMenu *menu) override;
    bool validateItem(const QAction *) const override { return true; }

    // Each column that can be becomes categorical (and no survival times).
    void treatAsCategories(QObject *sender);
    // Each column that can be becomes survival times (and no categories).
    void treatAsSurvivalTimes(QObject *sender);
    // Each column becomes plain data.
    void treatAsOther(QObject *sender);
    // The one column becomes its table's row counts, applied.
    void treatAsRowCounts(QObject *sender);

protected:
    MenuLayout menuLayout() override;

private:
    // Applies the change to every clicked or selected column; a column that
    // was its table's row counts stops being them. Then a refresh.
    void treatAs(QObject *sender, void (*change)(DSColumn *));
};
