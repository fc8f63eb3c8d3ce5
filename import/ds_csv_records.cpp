#include "import/ds_csv_records.h"

#include "platform/dispatch/ds_parallel_for.h"

#include <algorithm>
#include <cstring>

namespace {

// The first record end at or after from, where inQuotes says whether from
// lies inside a quoted field.
qsizetype recordEnd(const char *text, qsizetype size, qsizetype from, bool inQuotes)
{
    for (qsizetype i = from; i < size; ++i) {
        const char c = text[i];
        if (c == '"')
            inQuotes = !inQuotes;
        else if ((c == '\n' || c == '\r') && !inQuotes)
            return i + 1;
    }
    return size;
}

// The quotes in [first, end): memchr skips the long stretches without one
// at the speed of memory.
qint64 quotesIn(const char *first, const char *end)
{
    qint64 n = 0;
    for (const char *at = first; (at = static_cast<const char *>(std::memchr(at, '"', size_t(end - at)))); ++at)
        ++n;
    return n;
}

} // namespace

qsizetype ds_csv_record_end(const char *text, qsizetype size, qsizetype from)
{
    return recordEnd(text, size, from, false);
}

std::vector<qsizetype> ds_csv_record_pieces(const char *text, qsizetype size, qsizetype pieceBytes)
{
    if (size <= 0)
        return {0};
    pieceBytes = std::max<qsizetype>(pieceBytes, 1);
    const qsizetype n = (size + pieceBytes - 1) / pieceBytes;
    if (n <= 1)
        return {0, size};
    // The quotes of each stretch, counted side by side; their running sum
    // says whether a stretch starts inside quotes.
    std::vector<qint64> quotes(size_t(n), 0);
    ds_dispatch_apply(uint64_t(n), [&](uint64_t i) {
        const qsizetype first = qsizetype(i) * pieceBytes;
        const qsizetype end = std::min(first + pieceBytes, size);
        quotes[i] = quotesIn(text + first, text + end);
    });
    std::vector<qsizetype> ends(size_t(n), size);
    std::vector<char> quoted(size_t(n), 0);
    qint64 before = 0;
    for (qsizetype i = 0; i < n; ++i) {
        quoted[size_t(i)] = char(before & 1);
        before += quotes[size_t(i)];
    }
    // A stretch's first record end is usually a few bytes in; one inside a
    // long quoted field may lie stretches further on.
    ds_dispatch_apply(uint64_t(n - 1), [&](uint64_t i) {
        const qsizetype from = qsizetype(i + 1) * pieceBytes;
        ends[i] = recordEnd(text, size, from, quoted[i + 1]);
    });
    std::vector<qsizetype> pieces{0};
    for (qsizetype i = 0; i + 1 < n; ++i)
        if (ends[size_t(i)] > pieces.back() && ends[size_t(i)] < size)
            pieces.push_back(ends[size_t(i)]);
    pieces.push_back(size);
    return pieces;
}

namespace {

// Whether a line holds a record: a byte that is neither a space nor a tab,
// or is the delimiter.
bool holdsRecord(const char *line, const char *end, unsigned char delimiter)
{
    for (; line < end; ++line) {
        const auto c = static_cast<unsigned char>(*line);
        if ((c != ' ' && c != '\t') || c == delimiter)
            return true;
    }
    return false;
}

} // namespace

qint64 ds_csv_count_records(const char *text, qsizetype size, unsigned char delimiter)
{
    // Text of line feeds alone and no quote, as most files are: a record a
    // line that is not blank, the lines found at the speed of memory.
    if (!std::memchr(text, '"', size_t(size)) && !std::memchr(text, '\r', size_t(size))) {
        qint64 lines = 0;
        const char *end = text + size;
        for (const char *line = text; line < end;) {
            const auto *feed = static_cast<const char *>(std::memchr(line, '\n', size_t(end - line)));
            const char *lineEnd = feed ? feed : end;
            lines += holdsRecord(line, lineEnd, delimiter) ? 1 : 0;
            line = lineEnd + 1;
        }
        return lines;
    }
    qint64 records = 0;
    const char *end = text + size;
    // The next line feed and carriage return at or after a place, each
    // looked for again only once passed (so a file of one kind of line end
    // is not searched to its end for the other at every record).
    const char *feed = nullptr, *ret = nullptr;
    const auto next = [end](const char *&cached, const char *at, char c) {
        if (!cached || cached < at) {
            const void *found = std::memchr(at, c, size_t(end - at));
            cached = found ? static_cast<const char *>(found) : end;
        }
        return cached;
    };
    for (const char *at = text; at < end;) {
        const auto c = static_cast<unsigned char>(*at);
        if (c == '\n' || c == '\r' || ((c == ' ' || c == '\t') && c != delimiter)) {
            ++at;
            continue;
        }
        // A record begins; it ends at the first line end outside quotes,
        // each quoted field read through to its closing quote (a doubled
        // quote inside it closes and opens again).
        ++records;
        while (at < end) {
            const char *recordEnd = std::min(next(feed, at, '\n'), next(ret, at, '\r'));
            const auto *quote = static_cast<const char *>(std::memchr(at, '"', size_t(recordEnd - at)));
            if (!quote) {
                at = recordEnd;
                break;
            }
            const auto *close = static_cast<const char *>(std::memchr(quote + 1, '"', size_t(end - quote - 1)));
            at = close ? close + 1 : end;
        }
    }
    return records;
}
