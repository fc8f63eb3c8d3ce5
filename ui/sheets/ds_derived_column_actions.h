#pragma once

#include "platform/store/DSManagedObjectContext.h"
#include "ui/document/DSDocumentContext.h"

#include <QList>
#include <QString>

class DSColumn;
class DSNumericColumn;

// What the menus and sheets that derive columns share.

// A new object of the entity in the document's context, of class T (null
// when the entity is not of that class).
template <class T>
T *ds_insert_derived_column(DSDocumentContext *document, const QString &entityName)
{
    return document ? document->managedObjectContext()->template insertNewObject<T>(entityName) : nullptr;
}

// Inserts the new column into its input's table right after the input
// (which numbers it and creates its dependants).
void ds_insert_after(DSColumn *column, DSColumn *input);

// The new column takes its dependants now, and the source's survival-time
// flag and number format (a scaled or divided column keeps the look of the
// column it came from).
void ds_copy_number_format(DSNumericColumn *column, DSColumn *source);

// The clicked or selected columns of the document (none without one).
QList<DSColumn *> ds_acted_on_columns(DSDocumentContext *document);
