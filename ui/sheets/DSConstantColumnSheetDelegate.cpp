/*
 * Turns the sheet's text into a constant column, inserts it into the active table, then lets the
 * base class save before selecting the column. Text that gives no column returns before the table
 * or the sheet changes.
 */
#include "ui/sheets/DSConstantColumnSheetDelegate.h"

#include "derived/ds_insert_constant_column.h"
#include "model/DSTable.h"
#include "ui/document/DSDocumentContext.h"

#include <QLineEdit>

void DSConstantColumnSheetDelegate::saveSheet(QObject *sender)
{
    DSDocumentContext *document = this->document();
    DSTable *table = document ? document->active_table() : nullptr;
    if (!isShown() || !table || !text_field())
        return;
    DSColumn *constant = ds_insert_constant_column(text_field()->text(), document->managedObjectContext());
    if (!constant) {
        document->beep();
        return;
    }
    DSColumn *active = table->active_column();
    // An active column at index 2 puts the constant at 3; without one, the current column count
    // appends it.
    table->insertNewColumns({constant}, active ? active->index() + 1 : table->columns().size());
    DSColumnDefinitionSheetDelegate::saveSheet(sender);
    document->selectNewColumns({constant});
}
