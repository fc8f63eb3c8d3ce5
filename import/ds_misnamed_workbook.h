#pragma once

#include "model/DSDataImporter.h"
#include "model/DSError.h"

#include <QList>
#include <QString>
#include <QUrl>

class DSObjectPool;

// Reads a workbook whose extension names the other Excel format (an .xls
// named .xlsx, or the reverse) with `Importer`, the reader of what it
// holds, on behalf of `reader`, the one its extension chose: the tables go
// into the pool, and reader's notes get the other reader's and one that
// says what the file is (`what`: "an Excel 97-2003 workbook (.xls)"). A
// failure is the other reader's message after what the file is. False when
// the file could not be read, or the import was aborted meanwhile.
template <class Importer>
bool ds_read_as_other_workbook(DSDataImporter &reader, const QUrl &url, DSObjectPool &pool, DSError *error,
                               const QString &what)
{
    Importer other(QList<QUrl>{url});
    DSError failure;
    const bool read = other.parseIntoPool(pool, &failure);
    reader.addAsyncNotes(other.asyncNotes());
    if (!read) {
        if (error && !reader.asyncAbort())
            *error = ds_make_error(failure.code ? failure.code : 1,
                                   QStringLiteral("“%1” is %2 under another extension. %3")
                                       .arg(url.fileName(), what, failure.localizedDescription));
        return false;
    }
    reader.addAsyncNote(QStringLiteral("“%1” is %2 under another extension; it was read as one.").arg(url.fileName(), what));
    return !reader.asyncAbort();
}
