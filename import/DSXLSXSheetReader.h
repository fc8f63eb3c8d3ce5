#pragma once

#include "import/DSXMLReader.h"

#include <QStringList>

#include <string>
#include <vector>

class DSDataImporter;
class ZipFile;
class DSSpreadsheetColumns;
class DSXLSXWorkbook;

// Reads one worksheet part of an Excel 2007 workbook into its columns: the
// first "row" that holds a value gives the column names (rows above it that
// are only styled are no part of the table, and neither are title rows of
// one value above a wider row of names: DSSpreadsheetColumns::headerRow),
// every later one a record, in
// the order the rows stand in the file (row numbers are not read, so absent
// rows add nothing). Rows without content (styled cells only) after the
// last record are left out, as formatting that runs past the data. A cell's place is its
// reference's column letters; a cell without a reference follows the one
// before it. Elements read the same with any namespace prefix ("x:c").
//
// Values come from "v" and, for inline strings, from the "t" texts of "is".
// Shared-string cells are looked up, texts decoded of their "_xHHHH_"
// escapes; error cells ("e": #N/A, #SPILL!, #CALC! ...) are missing and
// named in the notes (DSSpreadsheetColumns). A number or date in the header names its column as the sheet shows
// it. A record with cells right of the header's last name widens the
// table with unnamed columns: the table is as wide as the sheet's data.
class DSXLSXSheetReader : public DSXMLReader
{
public:
    // The last column a worksheet can have (XFD).
    static constexpr qint64 k_maxColumn = 16383;

    // Progress of the importer runs from progressStart to progressEnd over
    // the rows the sheet's dimension announces.
    DSXLSXSheetReader(const DSXLSXWorkbook &book, DSSpreadsheetColumns &columns, DSDataImporter &importer,
                      double progressStart, double progressEnd);

    // Parses the archive's part (an absent or empty part adds nothing). False when it is not well-formed, a cell is invalid
    // (a shared string outside the list, a column past XFD), a column could
    // not be stored, or the abort flag was seen (aborted() then says so).
    bool read(ZipFile &zip, const QString &entry);

    qint64 records() const { return m_rows; }
    // The sheet row (1-based) of the last record; 0 before the first.
    qint64 lastRecordRow() const { return m_lastRecordRow; }
    qsizetype headerSize() const { return m_names.size(); }
    bool aborted() const { return m_aborted; }
    // A cell held more text than a cell can (DSXLSXWorkbook::exceedsCell).
    bool cellTooLong() const { return m_cellTooLong; }

protected:
    void startElement(const char *name, const char **attributes) override;
    void endElement(const char *name) override;
    void characters(const char *text, int length) override;

private:
    // A cell of a row above the records, kept until the header is chosen
    // (shared strings looked up).
    struct Candidate
    {
        qint64 column = 0, style = -1;
        bool isNumber = true, isBoolean = false, isError = false;
        std::string text;
    };
    struct Row
    {
        qint64 sheetRow = 0, blankRowsBefore = 0;
        std::vector<Candidate> cells;
    };

    void startCell(const char **attributes);
    void endRow();
    void endRecord();
    void endValue();
    void keepCandidateCell();
    void endCandidateRow();
    // Chooses the header among the kept rows when they tell (or, once
    // `complete`, the first); the rows after it become records.
    void chooseHeader(bool complete);
    void setHeader(const Row &row);
    void addDataValue(const char *text);
    // Missing values from the cell after the last one filled through k.
    void fillMissingThrough(qint64 k);
    // The rows without content since the last record, as records of
    // missing values: content has come after them.
    void addBlankRows();
    void fail() { stop(); }

    const DSXLSXWorkbook &m_book;
    DSSpreadsheetColumns &m_columns;
    DSDataImporter &m_importer;
    double m_progressStart, m_progressEnd;

    std::string m_text;
    QStringList m_names;
    bool m_inSheetData = false, m_inRow = false, m_inCell = false, m_inValue = false;
    bool m_inInline = false, m_inInlineText = false;
    bool m_headerDone = false, m_aborted = false, m_rowHasContent = false, m_cellTooLong = false;
    // The rows with a value seen before the header is chosen, the one
    // being read, and the blank rows since the last kept one.
    std::vector<Row> m_candidates;
    Row m_candidate;
    qint64 m_candidateBlanks = 0;
    qint64 m_rows = 0;         // records
    qint64 m_lastRecordRow = 0;
    qint64 m_blankRows = 0;    // rows without content since the last record
    qint64 m_rowElements = 0;  // rows after the header, for the progress
    qint64 m_style = -1;
    bool m_isNumber = true, m_isBoolean = false, m_isInline = false, m_isError = false, m_isShared = false;
    // The current cell's column, the next one's when it has no reference,
    // the last column filled in this row and the last cell's column.
    qint64 m_column = 0, m_nextColumn = 0, m_lastColumn = -1, m_lastCell = -1;
    qint64 m_firstRow = 0, m_lastRow = 0;
    qint64 m_sheetRow = 0;
};
