#pragma once

#include "ui/document/DSStatDocumentMenuDelegate.h"

class DSRegressionModel;

// The Model menu of a document window: duplicate and delete models, the
// active model's residuals and predicted values copied into its table as new
// columns, a new prediction shown in the Predict view, delete the active
// prediction, and
// the outcome and explanatory variable menus of the model pane's outlines as
// submenus. An item is enabled only while the active table shows its model
// side, and never when its tag is -1; the two copying commands only while
// the model is still to be fitted or has a successful fit to copy from.
//
// Main thread only.
class DSModelMenuDelegate : public DSStatDocumentMenuDelegate
{
    Q_OBJECT

public:
    using DSStatDocumentMenuDelegate::DSStatDocumentMenuDelegate;

    // The menu with its commands and the two variable submenus.
    QMenu *makeModelMenu(QWidget *parent);
    bool validateItem(const QAction *item) const override;

    // A copy of the active model just after it, made active.
    void duplicateModel(QObject *sender);
    // Deletes the active model (the sidebar's deletion).
    void deleteModel(QObject *sender);
    // Deletes the active prediction through the model pane's predictions
    // table (which beeps when it is the only one).
    void deletePrediction(QObject *sender);
    // The active model's residuals (of the rows the filters keep), or its
    // predicted values, appended to its table as new columns; one undo step.
    void copyResidualsToTable(QObject *sender);
    void copyPredictedValuesToTable(QObject *sender);
    // A new prediction of the active model (of its active outcome, or of
    // its first, which becomes active) at the end of its predictions, made
    // active and shown in the Predict view.
    void createPrediction(QObject *sender);

protected:
    MenuLayout menuLayout() override;

private:
    static bool canCopyResults(const DSRegressionModel *model);
};
