/*
 * Runs the sheet that brings a foreign table's columns into a local table by pairing key columns,
 * or edits the conditions of an existing joined column. The static openers fill the column list,
 * the new-or-edit flag and the two tables; showSheet turns the tables' key names into editor rows,
 * and saveSheet either makes joined columns or rewrites the conditions of those listed.
 * didEndSheet drops that state, so it has to be set again before each showing.
 */
#include "ui/sheets/DSJoinedColumnSheetDelegate.h"

#include "model/DSIndicatorColumn.h"
#include "model/DSTable.h"
#include "platform/predicate/DSCompoundPredicate.h"
#include "ui/DSPredicateEditor.h"
#include "ui/sheets/ds_derived_column_actions.h"

namespace {

using Op = DSPredicateOperatorType;
using Template = DSPredicateEditorRowTemplate;

// The join names of the table's columns that can be keys, in order.
QStringList keyNames(const DSTable *table)
{
    // Indicator columns are skipped here, so they appear on neither side of a row. A null table
    // gives an empty list, which leaves the editor without templates.
    QStringList names;
    if (table)
        for (const DSColumn *column : table->sortedColumns())
            if (!ds_kind_cast<DSIndicatorColumn>(column))
                names << column->joinName();
    return names;
}

} // namespace

// The attached-sheet check comes before a caller touches the properties, because a sheet already
// up may be this very controller and still be using them.
DSJoinedColumnSheetDelegate *DSJoinedColumnSheetDelegate::sheetOf(DSDocumentContext *document)
{
    auto *sheet = document ? dynamic_cast<DSJoinedColumnSheetDelegate *>(
                                 document->sheetDelegate(QStringLiteral("joined_column_sheet_delegate")))
                           : nullptr;
    if (sheet && document->attached_sheet()) {
        document->beep();
        return nullptr;
    }
    return sheet;
}

void DSJoinedColumnSheetDelegate::showForNewColumns(DSDocumentContext *document, const QList<DSColumn *> &columns,
                                                    DSTable *foreign, DSTable *local)
{
    if (columns.isEmpty() || !foreign || !local || foreign == local)
        return;
    if (DSJoinedColumnSheetDelegate *sheet = sheetOf(document)) {
        sheet->columns = columns;
        sheet->columns_are_new = true;
        sheet->foreign_table = foreign;
        sheet->local_table = local;
        sheet->showSheet(document->windowForSheet());
    }
}

void DSJoinedColumnSheetDelegate::showForJoinedColumn(DSDocumentContext *document, DSColumn *joined)
{
    // Both tables come from the column itself: local is the table that holds the joined column,
    // foreign the one that holds its input. A column without an input is not a joined one and
    // opens nothing.
    DSColumn *input = joined ? joined->input() : nullptr;
    if (!input)
        return;
    if (DSJoinedColumnSheetDelegate *sheet = sheetOf(document)) {
        sheet->columns = {joined};
        sheet->columns_are_new = false;
        sheet->local_table = joined->table();
        sheet->foreign_table = input->table();
        sheet->showSheet(document->windowForSheet());
    }
}

DSPredicateEditor *DSJoinedColumnSheetDelegate::predicate_editor() const
{
    return m_ui.predicateEditor;
}

void DSJoinedColumnSheetDelegate::didLoadNib()
{
    DSColumnDefinitionSheetDelegate::didLoadNib();
    m_ui = bind(top_level_objects());
}

void DSJoinedColumnSheetDelegate::showSheet(QWidget *window)
{
    DSDocumentContext *document = this->document();
    DSPredicateEditor *editor = predicate_editor();
    // The editor is filled only when no sheet is in the way. Otherwise the call to the base still
    // runs, but the rows of a sheet already up stay as they are.
    if (editor && document && !document->attached_sheet() && !isShown()) {
        const QStringList local = keyNames(local_table);
        QList<DSPredicateValue> foreign;
        for (const QString &name : keyNames(foreign_table))
            foreign << DSPredicateValue::fromString(name);
        QList<Template> templates;
        // One template is made per local key, each offering every foreign key: two local and three
        // foreign keys give two templates of three choices. A non-empty template list therefore
        // means both key lists have a first entry, which the starting row below relies on.
        if (!foreign.isEmpty())
            for (const QString &key : local)
                templates << Template::popup(key, {Op::EqualTo}, foreign);
        editor->setRowTemplates(templates);
        if (!columns_are_new && !columns.isEmpty())
            editor->setObjectValue(columns.first()->joinPredicate());
        else if (!templates.isEmpty())
            editor->setObjectValue(Template::comparison(local.first(), Op::EqualTo, foreign.first()));
    }
    DSColumnDefinitionSheetDelegate::showSheet(window);
}

void DSJoinedColumnSheetDelegate::saveSheet(QObject *sender)
{
    DSDocumentContext *document = this->document();
    if (!isShown() || !document || !local_table)
        return;
    const DSPredicatePtr conditions = predicate_editor()->objectValue();
    QList<DSColumn *> made;
    if (columns_are_new) {
        // A column with no joined entity name, or whose insertion fails, is passed over and the
        // others are still made.
        for (DSColumn *column : columns) {
            const QString entity = column->joinedColumnEntityName();
            if (entity.isEmpty())
                continue;
            auto *joined = ds_insert_derived_column<DSColumn>(document, entity);
            if (!joined)
                continue;
            joined->setInput(column);
            joined->decodeAttributes(column->encodedManagedObject());
            made << joined;
        }
        if (!made.isEmpty())
            local_table->insertNewColumns(made, 0);
        for (DSColumn *joined : made)
            joined->setJoinPredicate(conditions);
    } else {
        for (DSColumn *joined : columns) {
            joined->setJoinPredicate(conditions);
            // The purge follows the new conditions; done earlier, anything computed in between
            // would still rest on the old ones.
            joined->recursivePurge();
        }
    }
    // Ending the sheet nulls local_table in didEndSheet, so the pointer is kept here for the
    // selection step after the base's save.
    DSTable *local = local_table;
    DSColumnDefinitionSheetDelegate::saveSheet(sender);
    if (!made.isEmpty()) {
        document->setActive_table(local);
        local->setShowSummary(true);
        document->selectNewColumns(made);
    }
    document->refreshView(sender);
}

void DSJoinedColumnSheetDelegate::didEndSheet(QDialog *sheet, int returnCode)
{
    // None of these pointers is owned, so they are let go with the sheet instead of lingering
    // until the next showing.
    local_table = nullptr;
    foreign_table = nullptr;
    columns_are_new = false;
    columns.clear();
    if (DSPredicateEditor *editor = predicate_editor())
        editor->clear();
    DSColumnDefinitionSheetDelegate::didEndSheet(sheet, returnCode);
}
