/*
 * Switches the explanatory table between plain coefficients and ratios. The two items must exist
 * already, coefficients at position 0 with tag 0 and ratios at position 1 with tag 1; they are
 * marked and the second is retitled, but the list is not rebuilt.
 */
#include "ui/panes/DSRegressionOddsRatioMenuDelegate.h"

#include "regression/DSOutcomeVariable.h"
#include "regression/DSRegressionModel.h"
#include "ui/DSPopUpButton.h"
#include "ui/panes/DSModelViewDelegate.h"

QString DSRegressionOddsRatioMenuDelegate::ratioTitleForOutcome(const DSOutcomeVariable *outcome)
{
    // The order matters: a binary response that is also treated as categories gets the odds title.
    // A null outcome falls through to the last title.
    if (outcome && outcome->is_binary_response())
        return QStringLiteral("Odds Ratios");
    if (outcome && outcome->treat_as_categories())
        return QStringLiteral("Relative Risk Ratios");
    if (outcome && outcome->hasPredictionDistribution())
        return QStringLiteral("Hazard Ratios");
    return QStringLiteral("Incidence Risk Ratios");
}

void DSRegressionOddsRatioMenuDelegate::menuNeedsUpdate(DSPopUpButton *menu)
{
    if (!menu || menu->count() < 2)
        return;
    menu->setItemText(1, ratioTitleForOutcome(activeOutcome()));
    DSRegressionModel *model = activeModel();
    const bool ratios = model && model->report_odds_ratios();
    menu->setItemOn(0, !ratios);
    menu->setItemOn(1, ratios);
    menu->selectItemWithTag(ratios ? 1 : 0);
}

void DSRegressionOddsRatioMenuDelegate::selectReportingMethod(qint64 tag)
{
    DSRegressionModel *model = activeModel();
    if (!model)
        return;
    model->setReport_odds_ratios(tag == 1);
    if (DSModelViewDelegate *pane = model_delegate())
        pane->refreshExplanatoryView(button());
}
