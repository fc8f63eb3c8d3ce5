/*
 * Carries the shared steps of sheets that compose a time column: opening on a column, filling and
 * reading column pop-ups, and saving. showSheetOf() stores the edited column and the offered ones,
 * fillPopup() and columnOfPopup() translate between columns and item tags, and columnToSave()
 * followed by finishSave() writes the result. A null m_column means a new column throughout, until
 * didEndSheet() forgets both fields.
 */
#include "ui/sheets/DSTimeCompositionSheetDelegate.h"

#include "derived/DSTimeCompositionColumn.h"
#include "model/DSTable.h"
#include "ui/sheets/ds_column_popups.h"
#include "ui/sheets/ds_derived_column_actions.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>

void DSTimeCompositionSheetDelegate::showSheetOf(DSDocumentContext *document, const QString &property,
                                                 DSTimeCompositionColumn *column, const QList<DSColumn *> &inputs)
{
    auto *sheet = sheetToShow<DSTimeCompositionSheetDelegate>(document, property);
    if (!sheet)
        return;
    // Both are set before showSheet(), where an override prepares its controls from them.
    sheet->setTime_composition_column(column);
    sheet->setInput_columns(inputs);
    sheet->showSheet(document->windowForSheet());
}

void DSTimeCompositionSheetDelegate::fillPopup(QComboBox *popup, const std::function<bool(DSColumn *)> &accept,
                                               DSColumn *selected)
{
    DSTable *table = document() ? document()->active_table() : nullptr;
    if (!popup)
        return;
    popup->clear();
    ds_add_tagged_item(popup, QString(), -1);
    if (ds_add_column_items(popup, m_inputColumns, accept) > 0)
        popup->insertSeparator(popup->count());
    if (table)
        ds_add_column_items(popup, table->sortedColumns(), accept);
    // An offered column is listed twice under one tag; the first item, in the offered part, gets
    // selected.
    ds_select_tag(popup, selected ? selected->index() : -1);
}

DSColumn *DSTimeCompositionSheetDelegate::columnOfPopup(const QComboBox *popup) const
{
    DSTable *table = document() ? document()->active_table() : nullptr;
    // The tag is the column's index at filling time, so read the pop-ups before finishSave()
    // inserts a column and shifts the indexes.
    const qint64 tag = ds_selected_tag(popup);
    return table && tag >= 0 ? table->columnAtIndex(tag) : nullptr;
}

int DSTimeCompositionSheetDelegate::checkedId(const QButtonGroup *group)
{
    return group ? group->checkedId() : -1;
}

void DSTimeCompositionSheetDelegate::checkId(QButtonGroup *group, int id)
{
    if (QAbstractButton *button = group ? group->button(id) : nullptr)
        button->setChecked(true);
}

bool DSTimeCompositionSheetDelegate::canSave() const
{
    return isShown() && document() && document()->active_table();
}

DSTimeCompositionColumn *DSTimeCompositionSheetDelegate::columnToSave()
{
    return m_column ? m_column
                    : ds_insert_derived_column<DSTimeCompositionColumn>(document(),
                                                                        QStringLiteral("DSTimeCompositionColumn"));
}

// Call only while canSave() holds, as the document and its table are used unchecked.
void DSTimeCompositionSheetDelegate::finishSave(DSTimeCompositionColumn *column, QObject *sender)
{
    DSTable *table = document()->active_table();
    const bool isNew = column != m_column;
    if (isNew) {
        // With the last offered column at index 3 the new one goes to 4; with none offered, a
        // table of 5 columns takes it at 5, the end.
        const qint64 at = m_inputColumns.isEmpty() ? table->columns().size() : m_inputColumns.last()->index() + 1;
        table->insertNewColumns({column}, at);
    }
    column->recursivePurge();
    saveSheetSelecting(column, isNew, sender);
}

void DSTimeCompositionSheetDelegate::didEndSheet(QDialog *sheet, int returnCode)
{
    m_column = nullptr;
    m_inputColumns.clear();
    DSColumnDefinitionSheetDelegate::didEndSheet(sheet, returnCode);
}
