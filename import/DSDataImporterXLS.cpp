#include "import/DSDataImporterXLS.h"

#include "import/DSDataImporterXLSX.h"
#include "import/ds_misnamed_workbook.h"

#include "import/DSSpreadsheetColumns.h"
#include "import/DSXLSWorkbook.h"
#include "import/ds_import_error.h"
#include "model/DSImporterInfo.h"

#include <QFile>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// A cell that shows nothing: a blank record or a text of spaces. An error
// cell shows its value ("#N/A"), which names a column in the header, as
// the .xlsx reader takes it.
bool ds_xls_cell_is_blank(const DSXLSWorkbook::Cell &cell)
{
    if (cell.record == DSXLSWorkbook::Blank)
        return true;
    return cell.isText && cell.text.find_first_not_of(' ') == std::string::npos;
}

// The sheet row of the header: the first row with a value, unless titles
// stand above it (DSSpreadsheetColumns::headerRow); an error cell is a
// value there, a name as a text is. The cells are in row order.
int headerRowOf(const std::vector<DSXLSWorkbook::Cell> &cells)
{
    std::vector<DSSpreadsheetColumns::RowShape> shapes;
    std::vector<int> rows;
    for (size_t i = 0; i < cells.size() && shapes.size() <= size_t(DSSpreadsheetColumns::k_maxTitleRows); ++i) {
        if (ds_xls_cell_is_blank(cells[i]))
            continue;
        if (rows.empty() || rows.back() != cells[i].row) {
            shapes.emplace_back();
            rows.push_back(cells[i].row);
        }
        DSSpreadsheetColumns::RowShape &shape = shapes.back();
        ++shape.values;
        shape.lastColumn = std::max<qint64>(shape.lastColumn, cells[i].column);
        shape.allText = shape.allText && (cells[i].isText || cells[i].isError);
    }
    const qsizetype header = DSSpreadsheetColumns::headerRow(shapes, true);
    return header >= 0 && size_t(header) < rows.size() ? rows[size_t(header)] : 0;
}

// The error value an error cell's code stands for, as Excel shows it.
const char *errorValue(double code)
{
    switch (int(code)) {
    case 0x00:
        return "#NULL!";
    case 0x07:
        return "#DIV/0!";
    case 0x0F:
        return "#VALUE!";
    case 0x17:
        return "#REF!";
    case 0x1D:
        return "#NAME?";
    case 0x24:
        return "#NUM!";
    case 0x2A:
        return "#N/A";
    case 0x2B:
        return "#GETTING_DATA";
    default:
        return "#ERROR";
    }
}

// The cell as the shared column rules take it: an error cell is one (a
// value the header does not name a column by).
DSSpreadsheetCell spreadsheetCell(const DSXLSWorkbook::Cell &cell, const DSXLSWorkbook &book, char *buffer,
                                  size_t size)
{
    DSSpreadsheetCell out;
    if (cell.isError && cell.record != DSXLSWorkbook::Blank) {
        out.kind = DSSpreadsheetCell::Error;
        out.text = errorValue(cell.number);
        return out;
    }
    if (ds_xls_cell_is_blank(cell))
        return out;
    out.format = book.formatOfXF(cell.xf);
    if (cell.isText) {
        out.kind = DSSpreadsheetCell::Text;
        out.text = cell.text.c_str();
        return out;
    }
    out.kind = cell.isBoolean ? DSSpreadsheetCell::Boolean : DSSpreadsheetCell::Number;
    out.number = cell.number;
    if (cell.isBoolean)
        out.text = cell.number != 0 ? "TRUE" : "FALSE";
    else
        std::snprintf(buffer, size, "%.15g", cell.number), out.text = buffer;
    return out;
}

// What a user is told of a workbook that could not be read.
DSError errorOfFailure(DSXLSWorkbook::Failure failure, const QUrl &url)
{
    switch (failure) {
    case DSXLSWorkbook::Failure::Excel95:
        return ds_make_error(
            1, QStringLiteral("“%1” was written by Excel 5.0/95, which is not supported.").arg(url.fileName()));
    case DSXLSWorkbook::Failure::Damaged:
        return ds_import_file_error(QStringLiteral("The XLS file is damaged or incomplete"), url);
    case DSXLSWorkbook::Failure::Encrypted:
        return ds_password_protected_error(url, QStringLiteral("Excel or LibreOffice"));
    case DSXLSWorkbook::Failure::None:
    case DSXLSWorkbook::Failure::NotWorkbook:
        break;
    }
    return ds_make_error(1, QStringLiteral("Error reading XLS file: %1").arg(url.fileName()));
}

} // namespace

DSDataImporterXLS::DSDataImporterXLS(const QList<QUrl> &urls) : DSDataImporter(urls)
{
}

DSImporterInfo DSDataImporterXLS::info()
{
    return {
        .className = QStringLiteral("DSDataImporterXLS"),
        .group = DSImportGroup::Spreadsheet,
        .fileTypes = {
            {.extension = "xls", .typeIdentifier = "com.microsoft.excel.xls", .mimeType = "application/vnd.ms-excel"},
        },
        .make = &DSImporterInfo::makeImporter<DSDataImporterXLS>,
    };
}

bool DSDataImporterXLS::parseIntoPool(DSObjectPool &pool, DSError *error)
{
    const qsizetype n = urls().size();
    for (qsizetype i = 0; i < n; ++i) {
        const QUrl &url = urls()[i];
        QFile file(url.toLocalFile());
        const bool read = file.open(QIODevice::ReadOnly) && file.size() <= DSXLSWorkbook::k_maxStreamBytes * 2;
        // An Excel 2007 workbook named as a 97-2003 one is read as what it is.
        if (read && file.peek(4) == QByteArrayLiteral("PK\x03\x04")) {
            if (!ds_read_as_other_workbook<DSDataImporterXLSX>(*this, url, pool, error,
                                                               QStringLiteral("an Excel 2007 workbook (.xlsx)")))
                return false;
            continue;
        }
        DSXLSWorkbook::Failure failure = DSXLSWorkbook::Failure::None;
        m_fileName = url.fileName();
        if (!read || !parseWorkBook(file.readAll(), pool, double(i) / n, double(i + 1) / n, &failure)) {
            if (error && !asyncAbort())
                *error = errorOfFailure(failure, url);
            return false;
        }
        if (asyncAbort())
            return false;
    }
    return true;
}

bool DSDataImporterXLS::parseWorkBook(const QByteArray &file, DSObjectPool &pool, double progressStart,
                                      double progressEnd, DSXLSWorkbook::Failure *failure)
{
    DSXLSWorkbook book;
    if (!book.read(file)) {
        if (failure)
            *failure = book.failure();
        return false;
    }
    const qsizetype sheets = book.sheets().size();
    char number[32];
    for (qsizetype s = 0; s < sheets && !asyncAbort(); ++s) {
        const DSXLSWorkbook::Sheet &sheet = book.sheets()[s];
        DSSpreadsheetColumns columns(pool, sheet.name, book.date1904());
        if (sheet.lastRow <= 0) {
            // A header alone makes no table; the notes say so.
            QStringList names;
            for (const DSXLSWorkbook::Cell &cell : sheet.cells)
                if (!ds_xls_cell_is_blank(cell))
                    names << columns.headerName(spreadsheetCell(cell, book, number, sizeof number));
            if (!names.isEmpty())
                addAsyncNote(DSSpreadsheetColumns::headerOnlyNote(m_fileName, sheet.name, names));
            continue;
        }
        columns.table();
        qint64 records = 0, lastRecordRow = 0;
        // Read again, from the header on, while a column turns out another
        // kind than its first cell made it.
        do {
            if (!readSheet(book, sheet, columns, progressStart + (progressEnd - progressStart) * double(s) / sheets,
                           (progressEnd - progressStart) / sheets, &records, &lastRecordRow))
                return false;
        } while (!asyncAbort() && columns.readAgain());
        if (!columns.finish(records, lastRecordRow))
            return false;
        addAsyncNotes(columns.notes(m_fileName));
    }
    return true;
}

bool DSDataImporterXLS::readSheet(const DSXLSWorkbook &book, const DSXLSWorkbook::Sheet &sheet,
                                  DSSpreadsheetColumns &columns, double progressStart, double progressSpan,
                                  qint64 *records, qint64 *lastRecordRow)
{
    char number[32];
    bool headerDone = false;
    *records = 0;
    const auto &cells = sheet.cells;
    const int headerRow = headerRowOf(cells);
    qsizetype titles = 0;
    const DSXLSWorkbook::Cell *firstTitle = nullptr;
    for (size_t first = 0; first < cells.size() && !asyncAbort();) {
        size_t end = first;
        while (end < cells.size() && cells[end].row == cells[first].row)
            ++end;
        // A sheet read again goes on from where the first reading left it.
        if (const double p = progressStart + progressSpan * double(cells[first].row) / double(sheet.lastRow);
            p > asyncProgress())
            setAsyncProgress(p);
        if (!headerDone && cells[first].row < headerRow) {
            // A title above the header.
            const auto titled = std::find_if(cells.begin() + qsizetype(first), cells.begin() + qsizetype(end),
                                             [](const DSXLSWorkbook::Cell &c) { return !ds_xls_cell_is_blank(c); });
            if (titled != cells.begin() + qsizetype(end) && titles++ == 0)
                firstTitle = &*titled;
        } else if (!headerDone) {
            // Rows above the first with a value (styled, or of spaces)
            // are no part of the table. An error cell names its column as
            // the sheet shows it ("#N/A").
            QStringList names(sheet.lastColumn + 1);
            for (size_t i = first; i < end; ++i) {
                const DSSpreadsheetCell cell = spreadsheetCell(cells[i], book, number, sizeof number);
                if (cell.kind != DSSpreadsheetCell::Empty)
                    names[cells[i].column] = columns.headerName(cell);
                headerDone = headerDone || !ds_xls_cell_is_blank(cells[i]);
            }
            if (headerDone)
                columns.setHeader(names, qint64(cells[first].row) + 1);
        } else {
            qint64 filled = -1;
            bool ok = true;
            columns.setSheetRow(qint64(cells[first].row) + 1);
            for (size_t i = first; i < end && ok; ++i) {
                const DSXLSWorkbook::Cell &cell = cells[i];
                ok = columns.addEmptyCells(filled + 1, qint64(cell.column) - 1) &&
                     columns.addCell(cell.column, spreadsheetCell(cell, book, number, sizeof number));
                filled = cell.column;
            }
            if (!ok || !columns.addEmptyCells(filled + 1, sheet.lastColumn)) {
                columns.teardown();
                return false;
            }
            ++*records;
            *lastRecordRow = qint64(cells[first].row) + 1;
        }
        first = end;
    }
    if (firstTitle)
        columns.noteTitles(titles, headerRow + 1,
                           columns.headerName(spreadsheetCell(*firstTitle, book, number, sizeof number)),
                           firstTitle->column, qint64(firstTitle->row) + 1);
    return true;
}
