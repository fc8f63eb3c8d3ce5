#pragma once

#include "model/DSDataImporter.h"

// Imports dBase tables (.dbf): each file becomes one table named after the
// file, with a column for every field in field order. Numeric fields (N, F)
// and Visual FoxPro's binary integers (I), currencies (Y) and doubles (B)
// become numeric columns, its date-times (T) time columns, logical fields
// (L) FALSE/TRUE categories, every other field (characters, dates, memos)
// text. Names and texts are read in the code page the file declares
// (DSDBFCodePage); one it declares but this program does not know is named
// in the import's notes.
class DSDataImporterDBF : public DSDataImporter
{
public:
    explicit DSDataImporterDBF(const QList<QUrl> &urls);

    QString className() const override { return QStringLiteral("DSDataImporterDBF"); }
    // What the application knows of this importer (model/DSImporterInfo.h).
    static DSImporterInfo info();

    // One table per file, in list order. A file that cannot be opened, whose
    // header is inconsistent or that is shorter than its header says ends
    // the whole parse with an error naming it. The abort flag is polled every
    // 100 records: an aborted parse gives no table and no error. A number
    // field that holds a whole number no double holds is read as text,
    // every digit (ds_whole_numbers.h): a table holding such fields is read
    // twice, whatever their number.
    bool parseIntoPool(DSObjectPool &pool, DSError *error) override;
};
