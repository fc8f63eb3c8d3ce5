/*
 * Places derived columns beside their input, passes on number formats and finds the columns a
 * command acts on.
 */
#include "ui/sheets/ds_derived_column_actions.h"

#include "model/DSNumberFormatter.h"
#include "model/DSNumericColumn.h"
#include "model/DSTable.h"

void ds_insert_after(DSColumn *column, DSColumn *input)
{
    // An input at index 2 puts the column at 3; without an input or a table nothing is inserted.
    if (DSTable *table = input ? input->table() : nullptr)
        table->insertNewColumns({column}, input->index() + 1);
}

void ds_copy_number_format(DSNumericColumn *column, DSColumn *source)
{
    column->makeDependencies();
    column->setTreat_as_survival_times(source->treat_as_survival_times());
    auto *numeric = ds_kind_cast<DSNumericColumn>(source);
    DSNumberFormatter *from = numeric ? numeric->number_formatter() : nullptr;
    // The format travels in encoded form, so the columns don't share a formatter. A source that
    // isn't numeric passes on only its survival-time flag.
    if (DSNumberFormatter *to = column->number_formatter(); from && to)
        to->decodeAttributes(from->encodedManagedObject());
}

QList<DSColumn *> ds_acted_on_columns(DSDocumentContext *document)
{
    return document ? document->clickedOrSelectedColumns() : QList<DSColumn *>{};
}
