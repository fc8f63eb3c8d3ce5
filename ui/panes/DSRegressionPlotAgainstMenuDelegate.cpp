/*
 * Chooses the x axis of the residual picture and can turn the chosen column into a model variable.
 * The choice lives in two model attributes: a scatterplot type, which is 0 for a column and
 * otherwise the negated tag of a fixed item, and the column used when the type is 0. The menu is
 * marked from them and plotResidualsAgainstColumn() writes them, while createExplanatoryVariable()
 * works from the pop-up's current selection.
 */
#include "ui/panes/DSRegressionPlotAgainstMenuDelegate.h"

#include "model/DSTable.h"
#include "model/DSTextColumn.h"
#include "regression/DSExplanatoryColumnVariable.h"
#include "regression/DSRegressionModel.h"
#include "ui/DSPopUpButton.h"
#include "ui/document/DSDocumentContext.h"
#include "ui/panes/DSModelViewDelegate.h"
#include "ui/pictures/DSResidualPictureView.h"
#include "ui/sheets/ds_column_popups.h"

DSExplanatoryColumnVariable *DSRegressionPlotAgainstMenuDelegate::variableForColumn(DSRegressionModel *model,
                                                                                    const DSColumn *column)
{
    if (!model || !column)
        return nullptr;
    for (DSExplanatoryVariable *variable : model->sortedExplanatoryVariables())
        if (auto *columnVariable = ds_object_cast<DSExplanatoryColumnVariable>(variable);
            columnVariable && columnVariable->column() == column)
            return columnVariable;
    return nullptr;
}

void DSRegressionPlotAgainstMenuDelegate::menuNeedsUpdate(DSPopUpButton *menu)
{
    if (!menu)
        return;
    DSRegressionModel *model = activeModel();
    const qint64 type = model ? model->residual_scatterplot_type() : 0;
    DSColumn *against = model ? model->plot_against_column() : nullptr;
    menu->removeAllItems();
    const std::pair<const char *, qint64> fixed[] = {
        {"Selected variable", SelectedVariable}, {"Predicted values", PredictedValues},
        {"Normal quantiles (Q-Q plot)", NormalQuantiles}};
    for (const auto &[title, tag] : fixed) {
        menu->addItemWithTag(QString::fromLatin1(title), tag);
        // Types are negated tags: "Predicted values" has tag -3, so it is on when the type is 3.
        menu->setItemOn(menu->count() - 1, type == -tag);
    }
    menu->addSeparatorWithTag(Separator);
    DSTable *table = activeTable();
    for (DSColumn *column : model && table ? table->sortedColumns() : QList<DSColumn *>()) {
        const bool text = ds_kind_cast<DSTextColumn>(column);
        if (text && !column->treat_as_categories() && !variableForColumn(model, column))
            continue;
        menu->addItemWithTag(ds_column_item_title(column), column->index());
        menu->setItemOn(menu->count() - 1, type == 0 && column == against);
    }
    // When the plotted column is null or has no item in the list, index -1 leaves the pop-up with
    // nothing selected.
    if (type != 0)
        menu->selectItemWithTag(-type);
    else if (!against || !menu->selectItemWithTag(against->index()))
        menu->setCurrentIndex(-1);
}

void DSRegressionPlotAgainstMenuDelegate::plotResidualsAgainstColumn(qint64 tag)
{
    DSRegressionModel *model = activeModel();
    if (!model || tag == Separator)
        return;
    if (tag == PredictedValues || tag == NormalQuantiles || tag == SelectedVariable) {
        // The stored column is left as it was; a type other than 0 overrides it. NormalQuantiles,
        // tag -2, is stored as 2.
        model->setResidual_scatterplot_type(-tag);
    } else {
        model->setPlot_against_column(columnForTag(tag));
        model->setResidual_scatterplot_type(0);
    }
    if (DSModelViewDelegate *pane = model_delegate()) {
        // The choice changes the x values and not the residuals, so y is not marked and no fit is
        // requested.
        if (DSResidualPictureView *picture = pane->residual_scatterplot())
            picture->setXNeedsUpdate();
        pane->refreshView(button());
    }
}

void DSRegressionPlotAgainstMenuDelegate::createExplanatoryVariable(QObject *sender)
{
    DSRegressionModel *model = activeModel();
    DSModelViewDelegate *pane = model_delegate();
    // The fixed items have negative tags, so columnForTag() gives null for them and the method
    // returns before touching the model.
    DSColumn *column = button() ? columnForTag(button()->selectedTag()) : nullptr;
    if (!model || !pane || !column)
        return;
    DSExplanatoryVariable *variable = variableForColumn(model, column);
    // A column already in the model is re-included through its existing variable, which avoids a
    // second variable on the same column.
    if (variable) {
        variable->setIs_included(true);
        model->setNeeds_regression(true);
    } else {
        variable = model->insertNewExplanatoryVariableWithColumn(column);
        pane->rebuildResultsTable();
    }
    model->setActive_explanatory_variable(variable);
    // Here y is marked, since a changed set of variables changes the residuals.
    if (DSResidualPictureView *picture = pane->residual_scatterplot())
        picture->setYNeedsUpdate();
    if (DSDocumentContext *window = document())
        window->refreshView(sender);
}
