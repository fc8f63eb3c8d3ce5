#pragma once

#include "ui/panes/DSRegressionMenuDelegate.h"

class DSExplanatoryColumnVariable;

// What the residual picture plots the residuals against: the selected
// explanatory variable, the predicted values, the normal quantiles (a Q-Q
// plot) or a column of the table (not a plain text column, unless the model
// already uses it). Choosing redraws the picture without a fit. The pane's
// add-to-model button puts the chosen column into the model
// (createExplanatoryVariable()).
//
// Main thread only.
class DSRegressionPlotAgainstMenuDelegate : public DSRegressionMenuDelegate
{
public:
    // The fixed items' tags; the separator after them is tagged -100.
    enum Tag : qint64 { SelectedVariable = -1, NormalQuantiles = -2, PredictedValues = -3, Separator = -100 };

    using DSRegressionMenuDelegate::DSRegressionMenuDelegate;

    void menuNeedsUpdate(DSPopUpButton *menu) override;
    void itemChosen(qint64 tag) override { plotResidualsAgainstColumn(tag); }
    void plotResidualsAgainstColumn(qint64 tag);
    // Includes the column chosen in the pop-up in the model (re-including
    // its excluded variable, or making one), makes that variable active and
    // refreshes the document; nothing without a chosen column.
    void createExplanatoryVariable(QObject *sender);

    // The model's first explanatory column variable on the column, or null.
    static DSExplanatoryColumnVariable *variableForColumn(DSRegressionModel *model, const DSColumn *column);
};
