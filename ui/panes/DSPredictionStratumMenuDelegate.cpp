#include "ui/panes/DSPredictionStratumMenuDelegate.h"

#include "regression/DSExplanatoryColumnVariable.h"
#include "regression/DSOutcomeVariable.h"
#include "regression/DSPrediction.h"
#include "regression/DSRegressionModel.h"
#include "ui/document/DSDocumentContext.h"
#include "ui/panes/ds_model_menu_support.h"

#include <QAction>
#include <QMenu>
#include <QPushButton>

namespace {

DSPrediction *activePrediction(DSDocumentContext *document)
{
    DSRegressionModel *model = ds_active_model(document);
    return model ? ds_object_cast<DSPrediction>(model->active_prediction()) : nullptr;
}

} // namespace

DSStatDocumentMenuDelegate::MenuLayout DSPredictionStratumMenuDelegate::menuLayout()
{
    return {tr("Stratum"), QStringLiteral("stratum_menu"), {}};
}

void DSPredictionStratumMenuDelegate::selectItem(QAction *item)
{
    if (auto *menu = qobject_cast<QMenu *>(item->parent()))
        for (QAction *other : menu->actions())
            other->setChecked(other == item);
    if (m_button)
        m_button->setText(item->text());
}

void DSPredictionStratumMenuDelegate::menuNeedsUpdate(QMenu *menu)
{
    clearMenu(menu);
    DSPrediction *prediction = activePrediction(document());
    DSOutcomeVariable *outcome = prediction ? prediction->outcome_variable() : nullptr;
    if (!outcome || !outcome->doStratify())
        return;
    // The fit numbers the strata by the stratification column's index
    // entries, in the index's order.
    QStringList labels;
    const QStringList values = DSExplanatoryColumnVariable::categoryValueTexts(outcome->stratification_column(), &labels);
    bool matched = false;
    for (qsizetype k = 0; k < values.size(); ++k) {
        const QString title = labels.value(k).isEmpty() ? values[k] : labels[k];
        QAction *item = ds_add_tagged_item(menu, title, k, true);
        connect(item, &QAction::triggered, this, [this, item] { selectOutcomeStratumValue(item); });
        if (k == prediction->outcome_stratum()) {
            selectItem(item);
            matched = true;
        }
    }
    if (!matched && !menu->actions().isEmpty()) {
        prediction->setOutcome_stratum(0);
        selectItem(menu->actions().first());
    }
}

void DSPredictionStratumMenuDelegate::selectOutcomeStratumValue(QAction *item)
{
    DSDocumentContext *document = this->document();
    DSPrediction *prediction = activePrediction(document);
    if (!prediction)
        return;
    prediction->setOutcome_stratum(ds_tag_of_item(item));
    selectItem(item);
    document->refreshView(item);
}
