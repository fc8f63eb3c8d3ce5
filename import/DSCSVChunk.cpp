#include "import/DSCSVChunk.h"

#include "import/ds_csv_number.h"
#include "import/ds_text_decoding.h"
#include "model/ds_stored_arrays.h"
#include "model/util/ds_parse.h"

#include <csv.h>

#include <cmath>
#include <cstring>

namespace {

constexpr int k_recordsPerReport = 64;

int kindOfCell(const char *s)
{
    if (!std::isnan(ds_parse_csv_number(s, false)))
        return DSCSVNumberCell;
    if (!std::isnan(ds_parse_duration(s)))
        return DSCSVDurationCell;
    if (!std::isnan(ds_parse_time_of_day(s, nullptr)))
        return DSCSVTimeOfDayCell;
    if (!std::isnan(ds_parse_date(s, nullptr)))
        return DSCSVDateCell;
    return DSCSVTextCell;
}

// R writes a missing value as an unquoted NA; it decides no column's kind
// and reads as missing in every column (R's and pandas' reading too).
bool isMissingMark(const char *s, size_t length)
{
    return length == 2 && s[0] == 'N' && s[1] == 'A';
}

} // namespace

DSCSVChunk::Outcome DSCSVChunk::parse(const char *text, qsizetype length, const Settings &settings,
                                      ds_function_ref<bool(qint64)> report)
{
    m_settings = &settings;
    m_report = &report;
    m_columns = std::vector<Column>(size_t(settings.columns));
    m_records = 0;
    m_fieldIndex = 0;
    m_fieldBytes = 0;
    m_rowsSinceReport = 0;
    m_outcome = Parsed;
    m_errorCode = 0;
    if (!settings.libcsvOnly && !std::memchr(text, '"', size_t(length))) {
        scanUnquoted(text, length);
        if (m_outcome == Parsed && !report(std::exchange(m_fieldBytes, 0)))
            m_outcome = Stopped;
        m_report = nullptr;
        return m_outcome;
    }
    csv_parser parser{};
    // Strict at the end too: a quote left open would otherwise take the rest
    // of the text as one field.
    if (csv_init(&parser, CSV_STRICT | CSV_STRICT_FINI | CSV_APPEND_NULL) != 0)
        return m_outcome = OutOfMemory;
    csv_set_delim(&parser, settings.delimiter);
    const bool read = csv_parse(&parser, text, size_t(length), onField, onRow, this) == size_t(length) &&
                      csv_fini(&parser, onField, onRow, this) == 0;
    if (!read) {
        m_errorCode = csv_error(&parser);
        m_outcome = Malformed;
    }
    csv_free(&parser);
    if (m_outcome == Parsed && !report(std::exchange(m_fieldBytes, 0)))
        m_outcome = Stopped;
    m_report = nullptr;
    return m_outcome;
}

void DSCSVChunk::scanUnquoted(const char *text, qsizetype length)
{
    const char delimiter = char(m_settings->delimiter);
    const auto isSpace = [delimiter](char c) { return (c == ' ' || c == '\t') && c != delimiter; };
    const auto isLineEnd = [](char c) { return c == '\n' || c == '\r'; };
    qsizetype i = 0;
    while (i < length && m_outcome == Parsed) {
        if (isSpace(text[i]) || isLineEnd(text[i])) {
            ++i;
            continue;
        }
        for (;;) {
            while (i < length && isSpace(text[i]))
                ++i;
            const qsizetype start = i;
            while (i < length && text[i] != delimiter && !isLineEnd(text[i]))
                ++i;
            qsizetype end = i;
            while (end > start && isSpace(text[end - 1]))
                --end;
            // A field of its own, ending in a NUL, as libcsv hands it over.
            const size_t n = size_t(end - start);
            if (m_field.size() <= n)
                m_field.resize(2 * n + 1);
            std::memcpy(m_field.data(), text + start, n);
            m_field[n] = '\0';
            onField(m_field.data(), n, this);
            if (i == length || text[i] != delimiter)
                break;
            ++i;
        }
        onRow(0, this);
        ++i;
    }
}

void DSCSVChunk::release(qsizetype i)
{
    Column &column = m_columns[size_t(i)];
    column.values.release();
    column.intervals.release();
    column.offsets.release();
    column.text.release();
}

void DSCSVChunk::onField(void *field, size_t length, void *data)
{
    auto *chunk = static_cast<DSCSVChunk *>(data);
    if (chunk->m_outcome != Parsed)
        return;
    chunk->m_fieldBytes += qint64(length);
    const qsizetype i = chunk->m_fieldIndex++;
    if (i == 0)
        ++chunk->m_records;
    if (i >= qsizetype(chunk->m_columns.size()))
        return;
    const char *s = static_cast<const char *>(field);
    const bool empty = length == 0 || isMissingMark(s, length);
    if (!chunk->addCell(i, empty ? nullptr : s, length))
        chunk->m_outcome = OutOfMemory;
}

void DSCSVChunk::onRow(int, void *data)
{
    auto *chunk = static_cast<DSCSVChunk *>(data);
    if (chunk->m_outcome != Parsed)
        return;
    // A short record's missing fields are empty cells.
    for (qsizetype i = chunk->m_fieldIndex; i < qsizetype(chunk->m_columns.size()); ++i)
        if (!chunk->addCell(i, nullptr, 0)) {
            chunk->m_outcome = OutOfMemory;
            return;
        }
    chunk->m_fieldIndex = 0;
    if (++chunk->m_rowsSinceReport == k_recordsPerReport) {
        chunk->m_rowsSinceReport = 0;
        if (!(*chunk->m_report)(std::exchange(chunk->m_fieldBytes, 0)))
            chunk->m_outcome = Stopped;
    }
}

bool DSCSVChunk::addCell(qsizetype i, const char *s, size_t length)
{
    Column &column = m_columns[size_t(i)];
    if (column.kind == DSCSVUndecided) {
        if (!s) {
            ++column.pending;
            return true;
        }
        const int named = size_t(i) < m_settings->kinds.size() ? m_settings->kinds[size_t(i)] : DSCSVUndecided;
        column.kind = named != DSCSVUndecided ? named : kindOfCell(s);
        column.firstRow = m_records - 1;
        column.firstCell = s;
        for (; column.pending > 0; --column.pending)
            if (!addMissing(column))
                return false;
    }
    return s ? addValue(i, column, s, length) : addMissing(column);
}

bool DSCSVChunk::addMissing(Column &column)
{
    switch (column.kind) {
    case DSCSVTextCell:
        return addText(column, "");
    case DSCSVTimeOfDayCell:
    case DSCSVDateCell:
        if (!ds_append_to_buffer(column.intervals, 0.0))
            return false;
        [[fallthrough]];
    default:
        return ds_append_to_buffer(column.values, double(NAN));
    }
}

bool DSCSVChunk::addValue(qsizetype i, Column &column, const char *s, size_t length)
{
    switch (column.kind) {
    case DSCSVNumberCell: {
        const bool comma = i < m_settings->decimalComma.size() && m_settings->decimalComma[i];
        return ds_append_to_buffer(column.values, ds_parse_csv_number(s, comma));
    }
    case DSCSVDurationCell:
        return ds_append_to_buffer(column.values, ds_parse_duration(s));
    case DSCSVTimeOfDayCell:
    case DSCSVDateCell: {
        double interval = 0;
        const double t =
            column.kind == DSCSVTimeOfDayCell ? ds_parse_time_of_day(s, &interval) : ds_parse_date(s, &interval);
        return ds_append_to_buffer(column.intervals, interval) && ds_append_to_buffer(column.values, t);
    }
    default:
        // A cell that decodes neither way is missing.
        return addText(column, ds_is_valid_utf8(s, length)             ? s
                               : ds_decode_text(s, length, &m_decoded) ? m_decoded.c_str()
                                                                       : "");
    }
}

bool DSCSVChunk::addText(Column &column, const char *text)
{
    const qint64 length = qint64(std::strlen(text));
    const int64_t offset = length > 0 ? column.text.used() : -1;
    if (length > 0 && !ds_append_to_buffer(column.text, text, length + 1))
        return false;
    if (!ds_append_to_buffer(column.offsets, &offset, 1)) {
        column.text.setUsed(column.text.used() - (length > 0 ? length + 1 : 0));
        return false;
    }
    return true;
}
