#pragma once

#include "import/DSXLSWorkbook.h"
#include "model/DSDataImporter.h"

#include <QByteArray>

class DSSpreadsheetColumns;

// Reads Excel 97-2003 workbooks (.xls, BIFF8): each worksheet that reaches
// past its first row becomes a table named after the sheet. The first row
// with a non-empty cell names the columns (a number or date as the sheet
// shows it); every later row with a cell is one record. A column's kind
// comes from its cells (DSSpreadsheetColumns): its record type separates
// numbers from text, its number format plain numbers from dates and times.
// Error values are missing.
class DSDataImporterXLS : public DSDataImporter
{
public:
    explicit DSDataImporterXLS(const QList<QUrl> &urls);

    QString className() const override { return QStringLiteral("DSDataImporterXLS"); }
    // What the application knows of this importer (model/DSImporterInfo.h).
    static DSImporterInfo info();

    // The tables of every file, in file order and within a file in sheet
    // order. A file that is not a readable workbook fails the whole import,
    // naming the file: "“f.xls” was written by Excel 5.0/95, which is not
    // supported.", "The XLS file is damaged or incomplete: “f.xls”", or
    // else "Error reading XLS file: f.xls". An abort returns false without
    // an error.
    bool parseIntoPool(DSObjectPool &pool, DSError *error) override;

    // Appends one table per imported sheet of the workbook's bytes to the
    // pool, publishing progress from progressStart to progressEnd. False
    // when the bytes are no readable workbook (failure, when given, says
    // why) or a column could not be stored; the pool is then for dropping.
    bool parseWorkBook(const QByteArray &file, DSObjectPool &pool, double progressStart, double progressEnd,
                       DSXLSWorkbook::Failure *failure = nullptr);

private:
    // Reads the sheet's cells into its columns from the header on (titles
    // above it noted), publishing progress from progressStart over
    // progressSpan; the records in *records, the sheet row (1-based) of the
    // last in *lastRecordRow. False when a column could not be stored.
    bool readSheet(const DSXLSWorkbook &book, const DSXLSWorkbook::Sheet &sheet, DSSpreadsheetColumns &columns,
                   double progressStart, double progressSpan, qint64 *records, qint64 *lastRecordRow);

    QString m_fileName;  // of the file being read, for the notes
};
