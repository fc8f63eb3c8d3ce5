#include "import/DSCSVChunk.h"

#include "import/ds_csv_number.h"
#include "import/ds_text_decoding.h"
#include "import/ds_whole_numbers.h"
#include "model/DSTableSource.h"
#include "model/ds_stored_arrays.h"
#include "model/util/ds_parse.h"

#include <csv.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cctype>
#include <cmath>
#include <cstring>

namespace {

constexpr int k_recordsPerReport = 64;

// A column of decimal commas reads its numbers with them. s ends in a NUL.
int kindOfCell(const char *s, bool decimalComma)
{
    if (!std::isnan(ds_parse_csv_number(s, decimalComma)))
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
// and reads as missing in every column, text too (R's and pandas' reading).
bool isMissingMark(const char *s, size_t length)
{
    return length == 2 && s[0] == 'N' && s[1] == 'A';
}

// Whether a cell's text may be a number, duration, time or date: each
// starts, after white space, with a digit, a sign, a decimal point, a
// currency symbol, an accounting negative's parenthesis or an infinity's
// "i". Most texts start otherwise, and are told from values without
// parsing.
bool mayBeValue(const char *s, size_t n)
{
    size_t k = 0;
    while (k < n && std::isspace(static_cast<unsigned char>(s[k])))
        ++k;
    if (k == n)
        return false;
    const char c = s[k];
    return (c >= '0' && c <= '9') || (c != '\0' && std::strchr("+-.$(iI\xC2\xE2", c) != nullptr);
}

// The kind of value the text of n bytes is (DSCSVTextCell for none), as
// kindOfCell tells it; the text is read up to a zero byte among its bytes.
int kindOfText(const char *s, size_t n, bool decimalComma)
{
    // No value takes 200 bytes (ds_parse_csv_number reads none).
    constexpr size_t k_longestValue = 200;
    if (n >= k_longestValue || !mayBeValue(s, n))
        return DSCSVTextCell;
    char cell[k_longestValue];
    std::memcpy(cell, s, n);
    cell[n] = '\0';
    return kindOfCell(cell, decimalComma);
}

// The value a cell of n bytes holds as a value of the kind (a time's length
// in *interval); NaN when it holds none.
double valueOfKind(int kind, const char *s, size_t n, bool decimalComma, double *interval)
{
    switch (kind) {
    case DSCSVNumberCell:
        return ds_scan_csv_number(s, n, decimalComma);
    case DSCSVDurationCell:
        return ds_scan_duration(s, strnlen(s, n));
    case DSCSVTimeOfDayCell:
        return ds_scan_time_of_day(s, strnlen(s, n), interval);
    case DSCSVDateCell:
        return ds_scan_date(s, strnlen(s, n), interval);
    default:
        return NAN;
    }
}

// What a byte does to the splitting of delimited text, the bytes of a field
// that go on being read (Plain, Space) first.
enum ByteRole : unsigned char { Plain, Space, Delimiter, LineEnd, Quote };

struct ByteRoles
{
    std::array<ByteRole, 256> role{};

    explicit ByteRoles(unsigned char delimiter)
    {
        role[' '] = role['\t'] = Space;
        role['\n'] = role['\r'] = LineEnd;
        role['"'] = Quote;
        role[delimiter] = Delimiter;
    }
    ByteRole operator()(char c) const { return role[static_cast<unsigned char>(c)]; }
};

// Whether the direct scan splits text of this delimiter: a quote or a line
// end between fields makes libcsv's order of tests tell a field's end, which
// no file written to be read back does.
bool scans(unsigned char delimiter)
{
    return delimiter != '"' && delimiter != '\n' && delimiter != '\r';
}

// The first byte from `at` on that ends an unquoted field: a delimiter, a
// line end or a quote (length when none does). Eight bytes at a time where
// eight are at hand, on a little-endian machine: a byte equal to one of
// them makes its byte of the word XORed with it zero, and the lowest zero
// byte is told right (only a byte that is zero can borrow into the bytes
// after it).
qsizetype fieldEnd(const char *text, qsizetype at, qsizetype length, unsigned char delimiter)
{
    constexpr uint64_t ones = 0x0101010101010101u, highs = 0x8080808080808080u;
    const auto zeros = [](uint64_t x) { return (x - ones) & ~x & highs; };
    if constexpr (std::endian::native == std::endian::little) {
        for (; length - at >= 8; at += 8) {
            uint64_t word;
            std::memcpy(&word, text + at, 8);
            const uint64_t ends = zeros(word ^ (ones * delimiter)) | zeros(word ^ (ones * '\n')) |
                                  zeros(word ^ (ones * '\r')) | zeros(word ^ (ones * '"'));
            if (ends != 0)
                return at + std::countr_zero(ends) / 8;
        }
    }
    while (at < length && text[at] != char(delimiter) && text[at] != '\n' && text[at] != '\r' && text[at] != '"')
        ++at;
    return at;
}

// Whether a number or a date may be read whole from a field's first byte
// (DSCSVChunk::readWhole()): the delimiter is none of their bytes.
bool readsWhole(unsigned char delimiter)
{
    return !std::isalnum(delimiter) && !std::strchr("+-.: ", delimiter);
}

} // namespace

DSCSVChunk::Outcome DSCSVChunk::parse(const char *text, qsizetype length, const Settings &settings,
                                      ds_function_ref<bool(qint64)> report)
{
    m_columns = std::vector<Column>(size_t(settings.columns));
    m_starts = std::vector<Start>(size_t(settings.columns));
    m_rowLimit = -1;
    return read(text, length, settings, report);
}

DSCSVChunk::Outcome DSCSVChunk::parseInto(const char *text, qsizetype length, const Settings &settings,
                                          const std::vector<Destination> &into, qint64 intoRow, qint64 rows,
                                          ds_function_ref<bool(qint64)> report)
{
    Q_ASSERT(qsizetype(into.size()) == settings.columns && qsizetype(settings.kinds.size()) == settings.columns);
    m_columns = std::vector<Column>(size_t(settings.columns));
    std::vector<Start>().swap(m_starts);
    // Every kind is known, so no cell waits for one: each is written in its
    // record's row.
    for (size_t i = 0; i < m_columns.size(); ++i) {
        Q_ASSERT(settings.kinds[i] != DSCSVUndecided);
        m_columns[i].kind = settings.kinds[i];
    }
    m_into = into.data();
    m_intoRow = intoRow;
    m_rowLimit = rows;
    if (read(text, length, settings, report) == Parsed && m_records != rows)
        m_outcome = Miscounted;
    m_into = nullptr;
    return m_outcome;
}

const std::string &DSCSVChunk::firstCell(qsizetype i) const
{
    static const std::string none;
    return i < qsizetype(m_starts.size()) ? m_starts[size_t(i)].firstCell : none;
}

DSCSVChunk::Outcome DSCSVChunk::read(const char *text, qsizetype length, const Settings &settings,
                                     ds_function_ref<bool(qint64)> report)
{
    m_settings = &settings;
    m_report = &report;
    m_records = 0;
    m_fieldIndex = 0;
    m_fieldBytes = 0;
    m_rowsSinceReport = 0;
    m_outcome = Parsed;
    m_errorCode = 0;
    m_fault = NoFault;
    m_faultOffset = 0;
    m_odd.clear();
    m_forms.clear();
    m_padded.clear();
    m_padding = 0;
    m_lines = Lines();
    m_widest = 0;
    m_readsWhole = readsWhole(settings.delimiter);
    if (!settings.libcsvOnly && scans(settings.delimiter)) {
        if (!scan(text, length)) {
            m_errorCode = CSV_EPARSE;
            m_outcome = Malformed;
        }
    } else {
        csv_parser parser{};
        // Strict at the end too: a quote left open would otherwise take the
        // rest of the text as one field.
        if (csv_init(&parser, CSV_STRICT | CSV_STRICT_FINI | CSV_APPEND_NULL) != 0)
            return m_outcome = OutOfMemory;
        csv_set_delim(&parser, settings.delimiter);
        const size_t consumed = csv_parse(&parser, text, size_t(length), onField, onRow, this);
        const bool read = consumed == size_t(length) && csv_fini(&parser, onField, onRow, this) == 0;
        if (!read) {
            m_errorCode = csv_error(&parser);
            m_outcome = Malformed;
            // The library tells where it stopped, not why.
            m_faultOffset = qsizetype(std::min(consumed, size_t(length)));
        }
        csv_free(&parser);
    }
    for (size_t i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].texts > 0)
            m_odd[qsizetype(i)].strays = m_columns[i].texts;
    if (m_outcome == Parsed && !report(std::exchange(m_fieldBytes, 0)))
        m_outcome = Stopped;
    m_report = nullptr;
    return m_outcome;
}

bool DSCSVChunk::scan(const char *text, qsizetype length)
{
    const ByteRoles roles(m_settings->delimiter);
    bool reserved = m_rowLimit >= 0;
    m_lines.last = length > 0 ? text[length - 1] : 0;
    qsizetype i = 0;
    // Where the current line began: its first field's blanks count from there.
    qsizetype lineFrom = 0;
    while (i < length) {
        const ByteRole between = roles(text[i]);
        if (between == Space || between == LineEnd) {
            if (between == LineEnd) {
                noteLineEnd(text, length, i);
                // Past a record's carriage return, its line feed ends the
                // same line; at the piece's start, the join tells.
                if (!(text[i] == '\n' && (i == 0 || text[i - 1] == '\r')))
                    m_lines.blank = true;
                lineFrom = i + 1;
            }
            ++i;
            continue;
        }
        // Once the outcome is settled only a fault can still change it, and
        // text without a quote holds none.
        if (m_outcome != Parsed && !std::memchr(text + i, '"', size_t(length - i)))
            return true;
        qsizetype from = lineFrom;
        for (;;) {
            while (i < length && roles(text[i]) == Space)
                ++i;
            const qsizetype lead = i - from, at = m_fieldIndex;
            ByteRole role = i < length ? roles(text[i]) : LineEnd;
            if (role == Quote) {
                const qsizetype opening = i;
                if (!addQuotedField(text, length, &i))
                    return fail(QuoteLeftOpen, opening);
                const qsizetype closed = i;
                while (i < length && roles(text[i]) == Space)
                    ++i;
                role = i < length ? roles(text[i]) : LineEnd;
                if (role != Delimiter && role != LineEnd)
                    return fail(TextAfterQuote, i);
                if (lead > 0 || i > closed) [[unlikely]]
                    notePadding(at, lead, i - closed, text + opening, closed - opening);
            } else if (const qsizetype read = m_readsWhole ? readWhole(text + i, text + length) : 0; read > 0) {
                if (lead > 0) [[unlikely]]
                    notePadding(at, lead, 0, nullptr, 0);
                i += read;
                role = i == length ? LineEnd : roles(text[i]);
            } else {
                const qsizetype start = i;
                i = fieldEnd(text, i, length, m_settings->delimiter);
                if (i < length)
                    role = roles(text[i]);
                if (i == length)
                    role = LineEnd;
                else if (role == Quote)
                    return fail(QuoteInField, i);
                qsizetype end = i;
                while (end > start && roles(text[end - 1]) == Space)
                    --end;
                if (lead > 0 || end < i) [[unlikely]]
                    notePadding(at, lead, i - end, nullptr, 0);
                addField(text + start, size_t(end - start));
            }
            if (role == LineEnd && i < length)
                noteLineEnd(text, length, i);
            ++i;
            from = i;
            if (role == LineEnd)
                break;
        }
        lineFrom = i;
        endRecord();
        // The first records tell about how many the piece holds (each
        // takes two bytes at least).
        if (!reserved && m_records == k_recordsPerReport) {
            reserved = true;
            const qint64 estimate = m_records * length / std::min(i, length);
            reserveRecords(std::min(estimate + estimate / 16 + k_recordsPerReport, length / 2 + 1));
        }
    }
    return true;
}

void DSCSVChunk::noteLineEnd(const char *text, qsizetype length, qsizetype at)
{
    if (text[at] == '\n')
        (at == 0 ? m_lines.leadingFeed : m_lines.lineFeeds) = true;
    else if (at + 1 < length && text[at + 1] != '\n')
        m_lines.loneReturns = true;
}

void DSCSVChunk::notePadding(qsizetype i, qsizetype lead, qsizetype trail, const char *quoted, qsizetype quotedBytes)
{
    if (m_outcome != Parsed || i >= qsizetype(m_columns.size()))
        return;
    unsigned forms = DSSourceColumn::Padded;
    qsizetype room = lead;
    if (quoted && lead > 0) {
        // Its quotes as written: its own two and one more of each doubled pair.
        forms |= DSSourceColumn::LateQuotes;
        room += 2 + (std::count(quoted, quoted + quotedBytes, '"') - 2) / 2;
        const char ends[] = {char(m_settings->delimiter), '\n', '\r'};
        if (std::find_first_of(quoted, quoted + quotedBytes, ends, ends + 3) != quoted + quotedBytes)
            forms |= DSSourceColumn::SplitQuotes;
    }
    if (quoted && trail > 0)
        forms |= DSSourceColumn::SplitQuotes;
    if (size_t(i) >= m_padded.size())
        m_padded.resize(size_t(i) + 1, 0);
    m_padded[size_t(i)] |= forms;
    m_padding = std::max(m_padding, room);
}

bool DSCSVChunk::fail(Fault fault, qsizetype at)
{
    m_fault = fault;
    m_faultOffset = at;
    return false;
}

bool DSCSVChunk::addQuotedField(const char *text, qsizetype length, qsizetype *at)
{
    const qsizetype start = *at + 1;
    bool doubled = false;
    qsizetype close = start;
    for (;;) {
        const auto *quote = static_cast<const char *>(std::memchr(text + close, '"', size_t(length - close)));
        if (!quote)
            return false;
        close = quote - text;
        if (close + 1 < length && text[close + 1] == '"') {
            doubled = true;
            close += 2;
            continue;
        }
        break;
    }
    *at = close + 1;
    if (!doubled) {
        addField(text + start, size_t(close - start));
        return true;
    }
    // Every quote between the two is one of a doubled pair.
    m_unquoted.clear();
    for (qsizetype k = start; k < close; ++k) {
        m_unquoted.push_back(text[k]);
        if (text[k] == '"')
            ++k;
    }
    addField(m_unquoted.data(), m_unquoted.size());
    return true;
}

void DSCSVChunk::reserveRecords(qint64 records)
{
    for (Column &column : m_columns) {
        const bool reserved = column.kind == DSCSVUndecided
                              || (column.kind == DSCSVTextCell
                                      ? ds_reserve_import_buffer(column.offsets, records)
                                      : ds_reserve_import_buffer(column.values, records)
                                            && ((column.kind != DSCSVTimeOfDayCell && column.kind != DSCSVDateCell)
                                                || ds_reserve_import_buffer(column.intervals, records)));
        if (!reserved)
            return;
        // Their pages are all written soon: made at once, not a fault each.
        column.values.prefault(records);
        column.intervals.prefault(records);
        column.offsets.prefault(records);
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
    static_cast<DSCSVChunk *>(data)->addField(static_cast<const char *>(field), length);
}

void DSCSVChunk::onRow(int, void *data)
{
    static_cast<DSCSVChunk *>(data)->endRecord();
}

// Inline: every cell of a file comes through these.
inline bool DSCSVChunk::addNumber(Column &column, double value)
{
    const Destination *into = intoOf(column);
    if (!into || !into->values)
        return ds_append_to_buffer(column.values, value);
    into->values[intoRow()] = value;
    return true;
}

inline bool DSCSVChunk::addTime(Column &column, double value, double interval)
{
    const Destination *into = intoOf(column);
    if (!into || !into->values)
        return ds_append_to_buffer(column.intervals, interval) && ds_append_to_buffer(column.values, value);
    into->values[intoRow()] = value;
    into->intervals[intoRow()] = interval;
    return true;
}

inline qsizetype DSCSVChunk::nextField(size_t n)
{
    m_fieldBytes += qint64(n);
    const qsizetype i = m_fieldIndex++;
    if (i == 0 && ++m_records > m_rowLimit && m_rowLimit >= 0) {
        m_outcome = Miscounted;
        return -1;
    }
    return i < qsizetype(m_columns.size()) ? i : -1;
}

void DSCSVChunk::addField(const char *s, size_t n)
{
    if (m_outcome != Parsed)
        return;
    const qsizetype i = nextField(n);
    if (i < 0) {
        // A value past the header's fields: the table is wider than its names.
        if (m_outcome == Parsed && n > 0 && m_fieldIndex > m_widest && !isMissingMark(s, n))
            m_widest = m_fieldIndex;
        return;
    }
    if (!addCell(i, n == 0 ? nullptr : s, n))
        m_outcome = OutOfMemory;
}

qsizetype DSCSVChunk::readWhole(const char *first, const char *last)
{
    if (m_outcome != Parsed || m_fieldIndex >= qsizetype(m_columns.size()))
        return 0;
    Column &column = m_columns[size_t(m_fieldIndex)];
    double value, interval = 0;
    const char *end = nullptr;
    switch (column.kind) {
    case DSCSVNumberCell:
        // A whole number past 2^53 goes the long way, which looks at its
        // digits.
        if ((m_fieldIndex < m_settings->decimalComma.size() && m_settings->decimalComma[m_fieldIndex]) ||
            !ds_scan_short_decimal(first, last, &value, &end) || std::fabs(value) >= k_ds_inexact_whole)
            return 0;
        break;
    case DSCSVDateCell:
        if (!ds_scan_common_date(first, last, &value, &interval, &end))
            return 0;
        break;
    default:
        return 0;
    }
    // Spaces after it are the long way's to drop; anything else makes the
    // field more than the value.
    const char c = end < last ? *end : '\n';
    if (c != char(m_settings->delimiter) && c != '\n' && c != '\r')
        return 0;
    const qsizetype n = end - first;
    const qsizetype i = nextField(size_t(n));
    if (i >= 0 && !(column.kind == DSCSVNumberCell ? addNumber(column, value) : addTime(column, value, interval)))
        m_outcome = OutOfMemory;
    return n;
}

void DSCSVChunk::endRecord()
{
    if (m_outcome != Parsed)
        return;
    m_lines.fewestFields = m_records == 1 ? m_fieldIndex : std::min(m_lines.fewestFields, m_fieldIndex);
    m_lines.mostFields = std::max(m_lines.mostFields, m_fieldIndex);
    // A short record's missing fields are empty cells.
    for (qsizetype i = m_fieldIndex; i < qsizetype(m_columns.size()); ++i)
        if (!addCell(i, nullptr, 0)) {
            m_outcome = OutOfMemory;
            return;
        }
    m_fieldIndex = 0;
    if (++m_rowsSinceReport == k_recordsPerReport) {
        m_rowsSinceReport = 0;
        if (!(*m_report)(std::exchange(m_fieldBytes, 0)))
            m_outcome = Stopped;
    }
}

bool DSCSVChunk::addCell(qsizetype i, const char *s, size_t n)
{
    Column &column = m_columns[size_t(i)];
    if (column.kind == DSCSVUndecided)
        return addUndecided(i, column, s, n);
    return s && !isMissingMark(s, n) ? addValue(i, column, s, n) : addMissing(column);
}

int DSCSVChunk::namedKind(qsizetype i) const
{
    return size_t(i) < m_settings->kinds.size() ? m_settings->kinds[size_t(i)] : DSCSVUndecided;
}

bool DSCSVChunk::decimalComma(qsizetype i) const
{
    return i < m_settings->decimalComma.size() && m_settings->decimalComma[i];
}

bool DSCSVChunk::addUndecided(qsizetype i, Column &column, const char *s, size_t n)
{
    Start &start = m_starts[size_t(i)];
    const int named = namedKind(i);
    const size_t length = s ? strnlen(s, n) : 0;
    const int word = s ? ds_missing_word(s, length) : -1;
    // A column named text holds its words as written; R's NA is missing in
    // every column.
    if (!s || (word >= 0 && (named != DSCSVTextCell || word == DSColumnCensus::k_na))) {
        const auto found = word >= 0 ? m_odd.try_emplace(i).first : m_odd.find(i);
        if (word >= 0)
            ++found->second.words[size_t(word)];
        // Words are kept, with the empty cells between them, while the
        // column may yet be text.
        if (found != m_odd.end() && named == DSCSVUndecided && (word >= 0 || !found->second.pending.empty())) {
            std::string &pending = found->second.pending;
            if (pending.empty())
                pending.append(size_t(start.pending), '\0');
            if (word >= 0 && word != DSColumnCensus::k_na)
                pending.append(s, length);
            pending.push_back('\0');
        }
        ++start.pending;
        return true;
    }
    int kind = named;
    if (named == DSCSVUndecided) {
        start.firstCell.assign(s, length);
        kind = kindOfCell(start.firstCell.c_str(), decimalComma(i));
    } else if (named != DSCSVTextCell) {
        // Under the kind a reading before found, a text before the first
        // value is missing, as every such text after it.
        double interval = 0;
        const double value = valueOfKind(named, s, n, decimalComma(i), &interval);
        if (std::isnan(value)) {
            noteOddCell(i, value, s, n);
            ++start.pending;
            return true;
        }
        start.firstCell.assign(s, length);
    } else {
        start.firstCell.assign(s, length);
    }
    column.kind = kind;
    start.firstRow = m_records - 1;
    return addPending(i, column) && addValue(i, column, s, n);
}

bool DSCSVChunk::addPending(qsizetype i, Column &column)
{
    Start &start = m_starts[size_t(i)];
    const auto found = m_odd.find(i);
    if (found != m_odd.end() && !found->second.pending.empty()) {
        const std::string pending = std::move(found->second.pending);
        std::string().swap(found->second.pending);
        Q_ASSERT(std::count(pending.begin(), pending.end(), '\0') == start.pending);
        if (column.kind == DSCSVTextCell) {
            for (size_t at = 0; at < pending.size(); ++at) {
                const size_t length = std::strlen(pending.c_str() + at);
                if (!addText(column, pending.data() + at, length))
                    return false;
                at += length;
            }
            start.pending = 0;
            return true;
        }
    }
    for (; start.pending > 0; --start.pending)
        if (!addMissing(column))
            return false;
    return true;
}

bool DSCSVChunk::addMissing(Column &column)
{
    switch (column.kind) {
    case DSCSVTextCell:
        return addText(column, "", 0);
    case DSCSVTimeOfDayCell:
    case DSCSVDateCell:
        return addTime(column, double(NAN), 0.0);
    default:
        return addNumber(column, double(NAN));
    }
}

bool DSCSVChunk::addValue(qsizetype i, Column &column, const char *s, size_t n)
{
    switch (column.kind) {
    case DSCSVNumberCell: {
        const bool comma = i < m_settings->decimalComma.size() && m_settings->decimalComma[i];
        const double x = ds_scan_csv_number(s, n, comma);
        if (!std::isfinite(x)) [[unlikely]] {
            noteOddCell(i, x, s, n);
            return addNumber(column, x);
        }
        if (const unsigned forms = ds_csv_number_forms(s, n, comma, x); forms != 0) [[unlikely]]
            noteForms(i, forms);
        // Whatever its spelling: a spreadsheet export writes a long id after
        // a tab, or padded past 40 bytes, so that no spreadsheet rounds it.
        if (std::fabs(x) >= k_ds_inexact_whole && ds_whole_text_beyond_double(s, n)) [[unlikely]]
            ++m_odd[i].beyond;
        return addNumber(column, x);
    }
    case DSCSVDurationCell: {
        const double x = ds_scan_duration(s, strnlen(s, n));
        if (std::isnan(x)) [[unlikely]]
            noteOddCell(i, x, s, n);
        return addNumber(column, x);
    }
    case DSCSVTimeOfDayCell:
    case DSCSVDateCell: {
        double interval = 0;
        const size_t length = strnlen(s, n);
        const double t = column.kind == DSCSVTimeOfDayCell ? ds_scan_time_of_day(s, length, &interval)
                                                           : ds_scan_date(s, length, &interval);
        if (std::isnan(t)) [[unlikely]]
            noteOddCell(i, t, s, n);
        return addTime(column, t, interval);
    }
    default:
        if (!(size_t(i) < m_settings->settledText.size() && m_settings->settledText[size_t(i)]))
            sortText(i, column, s, n);
        // A cell that decodes neither way is missing.
        if (m_settings->plainUtf8)
            return addText(column, s, n);
        if (ds_is_valid_utf8(s, n))
            return addText(column, s, strnlen(s, n));
        if (ds_decode_text(s, n, &m_decoded))
            return addText(column, m_decoded.c_str(), std::strlen(m_decoded.c_str()));
        return addText(column, "", 0);
    }
}

void DSCSVChunk::noteForms(qsizetype i, unsigned forms)
{
    if (size_t(i) >= m_forms.size())
        m_forms.resize(size_t(i) + 1, 0);
    m_forms[size_t(i)] |= forms;
}

void DSCSVChunk::noteOddCell(qsizetype i, double value, const char *s, size_t n)
{
    const size_t length = strnlen(s, n);
    OddCells &odd = m_odd[i];
    if (std::isnan(value))
        if (const int word = ds_missing_word(s, length); word >= 0) {
            ++odd.words[size_t(word)];
            return;
        }
    qint64 &count = std::isinf(value) ? odd.infinities : odd.strays;
    if (count++ > 0)
        return;
    (std::isinf(value) ? odd.infinityRecord : odd.strayRecord) = m_records - 1;
    (std::isinf(value) ? odd.infinity : odd.stray).assign(s, length);
}

void DSCSVChunk::sortText(qsizetype i, Column &column, const char *s, size_t n)
{
    const size_t length = strnlen(s, n);
    if (const int word = ds_missing_word(s, length); word >= 0) {
        ++m_odd[i].words[size_t(word)];
        return;
    }
    const int kind = kindOfText(s, length, decimalComma(i));
    if (kind == DSCSVTextCell) {
        // The count goes into oddCells() at the end of the reading.
        if (column.texts++ == 0) {
            OddCells &odd = m_odd[i];
            odd.strayRecord = m_records - 1;
            odd.stray.assign(s, length);
        }
        return;
    }
    OddCells &odd = m_odd[i];
    if (odd.values++ == 0)
        odd.valueKind = kind;
    if (kind == DSCSVNumberCell && ds_whole_text_beyond_double(s, length))
        ++odd.beyond;
}

bool DSCSVChunk::addText(Column &column, const char *text, size_t length)
{
    const int64_t offset = length > 0 ? column.text.used() : -1;
    if (length > 0) {
        const qint64 at = column.text.used();
        if (!ds_grow_import_buffer(column.text, at + qint64(length) + 1))
            return false;
        std::memcpy(column.text.data() + at, text, length);
        column.text.data()[at + qint64(length)] = '\0';
        column.text.setUsed(at + qint64(length) + 1);
    }
    const Destination *into = intoOf(column);
    if (into && into->offsets) {
        into->offsets[intoRow()] = offset;
        return true;
    }
    if (!ds_append_to_buffer(column.offsets, offset)) {
        column.text.setUsed(column.text.used() - (length > 0 ? qint64(length) + 1 : 0));
        return false;
    }
    return true;
}
