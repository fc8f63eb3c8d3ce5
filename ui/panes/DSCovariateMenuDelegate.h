#pragma once

#include "ui/document/DSStatDocumentMenuDelegate.h"

#include <QList>

class DSColumn;
class DSCovariateViewDelegate;

// The covariate outline's context menu: "Treat as Categories", "Define
// Missing Values...", "Swap Selection" and "Deselect", acting on the
// covariates of the row the menu was opened on (or the selection) in the
// document's covariate pane.
//
// Main thread only. The document is not owned.
class DSCovariateMenuDelegate : public DSStatDocumentMenuDelegate
{
    Q_OBJECT

public:
    using DSStatDocumentMenuDelegate::DSStatDocumentMenuDelegate;

    // The state an item shows while the menu is open: "Treat as Categories"
    // is on when every covariate is, mixed when some are (the "state"
    // property of the item: 1 on, -1 mixed, 0 off).
    void menuNeedsUpdate(QMenu *menu) override;
    bool validateItem(const QAction *item) const override;

    // Actions.
    void setTreatAsCategories();
    void defineMissingValues();
    // The column and covariate selections change places, and so do their
    // search texts; twice restores both.
    void swapSelection();
    void deselect();

    // Whether the columns are all of one kind the missing-values sheet
    // edits together: numbers, texts, dates or times of day.
    static bool areOfOneMissingValuesKind(const QList<DSColumn *> &columns);

protected:
    MenuLayout menuLayout() override;

private:
    DSCovariateViewDelegate *covariatePane() const;
    QList<DSColumn *> covariates() const;
};
