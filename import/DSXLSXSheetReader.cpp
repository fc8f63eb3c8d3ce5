#include "import/DSXLSXSheetReader.h"

#include "import/DSSpreadsheetColumns.h"
#include "import/DSXLSXWorkbook.h"
#include "model/DSDataImporter.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

bool isBlank(const char *text)
{
    return text[strspn(text, " ")] == '\0';
}

// The 0-based column of a reference's leading letters A-Z (A 0, AA 26); -1
// without a letter; past `limit` once it exceeds it.
qint64 columnOfReference(const char *reference, qint64 limit)
{
    qint64 column = 0;
    const char *p = reference;
    for (; *p >= 'A' && *p <= 'Z'; ++p) {
        column = column * 26 + (*p - 'A' + 1);
        if (column > limit + 1)
            return limit + 1;
    }
    return column - 1;
}

// An integer that the whole text spells, or -1.
qint64 indexOfText(const char *text)
{
    char *end = nullptr;
    const long long value = std::strtoll(text, &end, 10);
    return end != text && *end == '\0' && value >= 0 ? qint64(value) : -1;
}

} // namespace

DSXLSXSheetReader::DSXLSXSheetReader(const DSXLSXWorkbook &book, DSSpreadsheetColumns &columns,
                                     DSDataImporter &importer, double progressStart, double progressEnd)
    : DSXMLReader(Names::Local), m_book(book), m_columns(columns), m_importer(importer), m_progressStart(progressStart),
      m_progressEnd(progressEnd)
{
}

bool DSXLSXSheetReader::read(ZipFile &zip, const QString &entry)
{
    bool present = false;
    return parseEntry(zip, entry, &present);
}

void DSXLSXSheetReader::startElement(const char *name, const char **attributes)
{
    if (is(name, "dimension")) {
        m_firstRow = m_lastRow = 0;
        if (const char *reference = attribute(attributes, "ref")) {
            int first = 0, last = 0;
            const int n = std::sscanf(reference, "%*[A-Z]%d:%*[A-Z]%d", &first, &last);
            m_firstRow = n >= 1 ? first : 0;
            m_lastRow = n >= 2 ? last : 0;
        }
    } else if (is(name, "sheetData")) {
        m_inSheetData = true;
    } else if (m_inSheetData && is(name, "row")) {
        // The row as the sheet numbers it, for the notes: its "r", else the
        // one after the last.
        const char *number = attribute(attributes, "r");
        m_sheetRow = number ? std::atoll(number) : m_sheetRow + 1;
        m_columns.setSheetRow(m_sheetRow);
        m_inRow = true;
        m_rowHasContent = false;
        m_nextColumn = 0;
        m_lastColumn = m_lastCell = -1;
    } else if (m_inRow && is(name, "c")) {
        startCell(attributes);
    } else if (m_inCell && is(name, "v")) {
        m_inValue = true;
        m_text.clear();
    } else if (m_inCell && is(name, "is")) {
        // An inline string whatever the cell's type says.
        m_inInline = m_isInline = true;
        m_isNumber = m_isBoolean = m_isShared = m_isError = false;
        m_text.clear();
    } else if (m_inInline && is(name, "rPh")) {
        m_inInline = false;  // a phonetic run is no part of the text
    } else if (m_inInline && is(name, "t")) {
        m_inInlineText = true;
    }
}

void DSXLSXSheetReader::startCell(const char **attributes)
{
    m_style = -1;
    m_isNumber = true;
    m_isBoolean = m_isInline = m_isError = m_isShared = false;
    m_column = m_nextColumn;
    for (int i = 0; attributes[i]; i += 2) {
        const char *value = attributes[i + 1];
        if (is(attributes[i], "s")) {
            m_style = std::atoll(value);
        } else if (is(attributes[i], "t")) {
            m_isNumber = is(value, "n") || is(value, "b");
            m_isBoolean = is(value, "b");
            m_isInline = is(value, "inlineStr") || is(value, "str");
            m_isError = is(value, "e");
            m_isShared = is(value, "s");
        } else if (is(attributes[i], "r")) {
            m_column = columnOfReference(value, k_maxColumn);
        }
    }
    if (m_column > k_maxColumn) {
        fail();
        return;
    }
    m_nextColumn = m_column + 1;
    m_inCell = true;
}

void DSXLSXSheetReader::endElement(const char *name)
{
    if (is(name, "sheetData")) {
        m_inSheetData = false;
        if (!m_headerDone && !m_candidates.empty())
            chooseHeader(true);
    } else if (m_inRow && is(name, "row")) {
        endRow();
    } else if (is(name, "c")) {
        m_inCell = m_inValue = m_inInline = m_inInlineText = false;
    } else if (m_inValue && is(name, "v")) {
        endValue();
        m_inValue = false;
    } else if (m_inInlineText && is(name, "t")) {
        m_inInlineText = false;
    } else if (m_inCell && is(name, "is")) {
        endValue();
        m_inInline = false;
    }
}

void DSXLSXSheetReader::characters(const char *text, int length)
{
    if (!m_inValue && !m_inInlineText)
        return;
    m_text.append(text, size_t(length));
    if (DSXLSXWorkbook::exceedsCell(m_text)) {
        m_cellTooLong = true;
        fail();
    }
}

void DSXLSXSheetReader::endRow()
{
    if (!m_headerDone)
        endCandidateRow();
    else
        endRecord();
    m_inRow = false;
}

void DSXLSXSheetReader::endRecord()
{
    if (m_rowHasContent) {
        fillMissingThrough(m_columns.size() - 1);
        ++m_rows;
        m_lastRecordRow = m_sheetRow;
    } else {
        ++m_blankRows;
    }
    if (++m_rowElements % 100 == 0) {
        const double span = double(m_lastRow) + 1 - double(m_firstRow);
        // A sheet read again goes on from where the first reading left it.
        if (const double p = std::min(m_progressEnd, m_progressStart + double(m_rowElements) *
                                                                          (m_progressEnd - m_progressStart) / span);
            span > 0 && p > m_importer.asyncProgress())
            m_importer.setAsyncProgress(p);
        if (m_importer.asyncAbort()) {
            m_aborted = true;
            fail();
        }
    }
}

void DSXLSXSheetReader::endValue()
{
    // A cell at or left of one already read in this row would give its
    // column a second value: ignored.
    if (m_column <= m_lastCell)
        return;
    m_lastCell = m_column;
    if (m_isInline)
        DSXLSXWorkbook::decodeEscapes(&m_text);
    if (!m_headerDone)
        keepCandidateCell();
    else
        addDataValue(m_text.c_str());
}

void DSXLSXSheetReader::keepCandidateCell()
{
    Candidate cell;
    cell.column = m_column;
    cell.style = m_style;
    cell.isNumber = m_isNumber;
    cell.isBoolean = m_isBoolean;
    cell.isError = m_isError;
    cell.text = m_text;
    if (m_isShared && !m_isNumber && !m_isInline) {
        // A shared-string index outside the list is a damaged file.
        const std::string *shared = m_book.sharedString(indexOfText(m_text.c_str()));
        if (!shared) {
            fail();
            return;
        }
        cell.text = *shared;
    }
    m_candidate.cells.push_back(std::move(cell));
}

void DSXLSXSheetReader::endCandidateRow()
{
    Row row = std::exchange(m_candidate, Row{});
    const bool hasValue =
        std::any_of(row.cells.cbegin(), row.cells.cend(), [](const Candidate &c) { return !isBlank(c.text.c_str()); });
    if (!hasValue) {
        // Styled cells above the table are no part of it; blank rows
        // between the header and the records are records, as below.
        if (!m_candidates.empty())
            ++m_candidateBlanks;
        return;
    }
    row.sheetRow = m_sheetRow;
    row.blankRowsBefore = std::exchange(m_candidateBlanks, 0);
    m_candidates.push_back(std::move(row));
    chooseHeader(false);
}

void DSXLSXSheetReader::chooseHeader(bool complete)
{
    std::vector<DSSpreadsheetColumns::RowShape> shapes;
    for (const Row &row : m_candidates) {
        DSSpreadsheetColumns::RowShape shape;
        for (const Candidate &cell : row.cells)
            if (!isBlank(cell.text.c_str())) {
                ++shape.values;
                shape.lastColumn = cell.column;
                shape.allText = shape.allText && !cell.isNumber;
            }
        shapes.push_back(shape);
    }
    const qsizetype header = DSSpreadsheetColumns::headerRow(shapes, complete);
    if (header < 0)
        return;
    std::vector<Row> rows = std::exchange(m_candidates, {});
    setHeader(rows[size_t(header)]);
    if (header > 0) {
        const auto titled = std::find_if(rows[0].cells.cbegin(), rows[0].cells.cend(),
                                         [](const Candidate &c) { return !isBlank(c.text.c_str()); });
        m_columns.noteTitles(header, rows[size_t(header)].sheetRow, QString::fromStdString(titled->text),
                             titled->column, rows[0].sheetRow);
    }
    // The rows kept after the header are records, read as they would have
    // been had the header been known.
    const qint64 sheetRow = m_sheetRow;
    for (size_t i = size_t(header) + 1; i < rows.size(); ++i) {
        m_blankRows += rows[i].blankRowsBefore;
        m_sheetRow = rows[i].sheetRow;
        m_columns.setSheetRow(m_sheetRow);
        m_lastColumn = -1;
        m_rowHasContent = false;
        for (const Candidate &cell : rows[i].cells) {
            m_column = cell.column;
            m_style = cell.style;
            m_isNumber = cell.isNumber;
            m_isBoolean = cell.isBoolean;
            m_isError = cell.isError;
            m_isShared = m_isInline = false;
            addDataValue(cell.text.c_str());
        }
        endRecord();
    }
    m_blankRows += std::exchange(m_candidateBlanks, 0);
    m_sheetRow = sheetRow;
    m_columns.setSheetRow(m_sheetRow);
}

void DSXLSXSheetReader::setHeader(const Row &row)
{
    QStringList names;
    for (const Candidate &cell : row.cells) {
        while (names.size() < cell.column)
            names.append(QString());
        DSSpreadsheetCell header;
        header.text = cell.text.c_str();
        if (cell.isNumber) {
            header.kind = cell.isBoolean ? DSSpreadsheetCell::Boolean : DSSpreadsheetCell::Number;
            header.number = DSSpreadsheetColumns::readNumber(header.text);
            header.format = m_book.formatOfStyle(cell.style);
        } else {
            header.kind = DSSpreadsheetCell::Text;
        }
        names.append(m_columns.headerName(header));
    }
    m_names = names;
    m_columns.setHeader(names, row.sheetRow);
    m_headerDone = true;
}

void DSXLSXSheetReader::addDataValue(const char *text)
{
    // Any content makes the row a record, an error value or spaces too;
    // styled cells have none.
    if (*text && !m_rowHasContent) {
        addBlankRows();
        m_rowHasContent = true;
    }
    const std::string *shared = nullptr;
    bool missing = isBlank(text);
    if (!missing && m_isShared) {
        shared = m_book.sharedString(indexOfText(text));
        if (!shared) {
            fail();
            return;
        }
        text = shared->c_str();
        missing = isBlank(text);
    }
    // A missing value is filled in by the next value of the row or at its
    // end, and not at all in a row that ends without content.
    if (!missing && m_column >= m_columns.size())
        m_columns.widen(m_column + 1, m_rows);
    if (!missing) {
        fillMissingThrough(m_column - 1);
        DSSpreadsheetCell cell;
        cell.text = text;
        cell.format = m_book.formatOfStyle(m_style);
        if (m_isError) {
            cell.kind = DSSpreadsheetCell::Error;
        } else if (m_isNumber) {
            cell.kind = m_isBoolean ? DSSpreadsheetCell::Boolean : DSSpreadsheetCell::Number;
            cell.number = DSSpreadsheetColumns::readNumber(text);
        } else {
            cell.kind = DSSpreadsheetCell::Text;
        }
        if (!m_columns.addCell(m_column, cell)) {
            fail();
            return;
        }
        m_lastColumn = m_column;
    }
}

void DSXLSXSheetReader::addBlankRows()
{
    assert(m_lastColumn == -1);
    for (; m_blankRows > 0; --m_blankRows, ++m_rows)
        if (!m_columns.addEmptyCells(0, m_columns.size() - 1)) {
            fail();
            return;
        }
}

void DSXLSXSheetReader::fillMissingThrough(qint64 k)
{
    if (!m_columns.addEmptyCells(m_lastColumn + 1, k))
        fail();
}
