/*
 * Shared machinery of the model pane's pop-ups. An about-to-open callback leads to
 * menuNeedsUpdate() and a user's pick to itemChosen(); both reach the entities through one chain
 * of pane controller, document, active table, active model and active outcome. A missing link
 * yields null all the way down, so callers need test just the last result.
 */
#include "ui/panes/DSRegressionMenuDelegate.h"

#include "model/DSColumn.h"
#include "model/DSIndicatorColumn.h"
#include "model/DSNumericColumn.h"
#include "model/DSTable.h"
#include "regression/DSRegressionModel.h"
#include "ui/DSPopUpButton.h"
#include "ui/document/DSDocumentContext.h"
#include "ui/panes/DSModelViewDelegate.h"
#include "ui/sheets/ds_column_popups.h"

DSRegressionMenuDelegate::DSRegressionMenuDelegate(QObject *parent) : QObject(parent) {}

DSDocumentContext *DSRegressionMenuDelegate::document() const
{
    return m_modelDelegate ? m_modelDelegate->document() : nullptr;
}

void DSRegressionMenuDelegate::attachToButton(DSPopUpButton *button)
{
    m_button = button;
    if (!button)
        return;
    button->setMenuNeedsUpdate([this] { menuNeedsUpdate(m_button); });
    // QComboBox emits activated for the user's picks and not for selections made by code, so
    // rebuilding the list does not trigger itemChosen().
    connect(button, &QComboBox::activated, this, [this](int i) { itemChosen(m_button->tagOfItem(i)); });
}

DSTable *DSRegressionMenuDelegate::activeTable() const
{
    DSDocumentContext *window = document();
    return window ? window->active_table() : nullptr;
}

DSRegressionModel *DSRegressionMenuDelegate::activeModel() const
{
    DSTable *table = activeTable();
    return table ? table->active_model() : nullptr;
}

DSOutcomeVariable *DSRegressionMenuDelegate::activeOutcome() const
{
    DSRegressionModel *model = activeModel();
    return model ? model->active_outcome() : nullptr;
}

DSColumn *DSRegressionMenuDelegate::columnForTag(qint64 tag) const
{
    DSTable *table = activeTable();
    return table && tag >= 0 ? table->columnAtIndex(tag) : nullptr;
}

void DSRegressionMenuDelegate::rebuildColumnMenu(DSPopUpButton *menu, const ColumnChoice &choice) const
{
    if (!menu)
        return;
    menu->removeAllItems();
    menu->addItemWithTag(choice.clearingTitle, -1);
    menu->setItemOn(0, choice.clearingOnWhenNone && !choice.current);
    if (choice.separatorAfterClearing)
        menu->addSeparatorWithTag(-1);
    DSTable *table = activeTable();
    int current = -1;
    for (DSColumn *column : table ? table->sortedColumns() : QList<DSColumn *>()) {
        if (choice.eligible && !choice.eligible(column))
            continue;
        // The tag is the table index, not the menu position: a column with index 5 that sorts
        // first sits at position 1 (2 with a separator) yet has tag 5, which columnForTag()
        // resolves.
        menu->addItemWithTag(ds_column_item_title(column), column->index());
        const bool on = column == choice.current;
        menu->setItemOn(menu->count() - 1, on);
        if (on)
            current = menu->count() - 1;
    }
    // A current column that fails the eligibility test has no item. The clearing item may then be
    // selected, but it is not marked on, since choice.current is set.
    if (current >= 0)
        menu->selectItemWithTag(menu->tagOfItem(current));
    else if (choice.selectClearing)
        menu->selectItemWithTag(-1);
}

DSNumericColumn *DSRegressionMenuDelegate::plainNumeric(DSColumn *column)
{
    auto *numeric = ds_kind_cast<DSNumericColumn>(column);
    return numeric && !numeric->treat_as_categories() ? numeric : nullptr;
}

bool DSRegressionMenuDelegate::isGrouping(DSColumn *column)
{
    // The column must not be null: the second test dereferences it.
    return ds_kind_cast<DSIndicatorColumn>(column) || column->treat_as_categories();
}
