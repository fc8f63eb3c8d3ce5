#pragma once

#include "model/DSDataImporter.h"

class ZipFile;

// Reads Excel 2007 workbooks (.xlsx): each worksheet with a header row and
// at least one record becomes a table named after the sheet, its first row
// with a value naming the columns. A column's kind (numeric, time, text)
// and number style come from its first non-empty cell and that cell's
// number format.
//
// A zip archive that is damaged or cut short fails the whole import with
// "The XLSX file is damaged or incomplete: “f.xlsx”" (the zip layer's
// reason goes to the log). A file that is no zip archive, a part that is
// not well-formed XML, or one that holds an invalid reference (a shared
// string outside the list, a sheet without a part, a column past XFD),
// fails it with "Error parsing XLSX file: <file>".
class DSDataImporterXLSX : public DSDataImporter
{
public:
    explicit DSDataImporterXLSX(const QList<QUrl> &urls);

    QString className() const override { return QStringLiteral("DSDataImporterXLSX"); }
    // What the application knows of this importer (model/DSImporterInfo.h).
    static DSImporterInfo info();

    // The tables of every file, in file order and within a file in sheet
    // order; false with the error on a parse failure, without one after an
    // abort.
    bool parseIntoPool(DSObjectPool &pool, DSError *error) override;

    // Appends the tables of the open archive's sheets to the pool,
    // publishing progress from progressStart to progressEnd. Answers 0 when
    // it was read (also when stopped by the abort flag) and 1 when a part
    // failed to parse; the pool is then for dropping.
    int parseArchive(ZipFile &zip, DSObjectPool &pool, double progressStart, double progressEnd);

private:
    QString m_fileName;  // of the file being read, for the notes
    QString m_refusal;   // why the file is refused, when it is not a parse failure
};
