#include "import/ds_csv_records.h"

#include "platform/dispatch/ds_parallel_for.h"

#include <algorithm>
#include <cstring>

namespace {

// The first record end at or after from (just past it), where inQuotes
// says whether from lies inside a quoted field; none when there is none.
// Quoted stretches are skipped by memchr: read with the wrong guess of
// inQuotes, every line end of a file with a quoted field a line or two
// lies inside quotes, and a byte loop would run to the end.
qsizetype recordEnd(const char *text, qsizetype size, qsizetype from, bool inQuotes, qsizetype none)
{
    qsizetype i = from;
    while (i < size) {
        if (inQuotes) {
            const auto *close = static_cast<const char *>(std::memchr(text + i, '"', size_t(size - i)));
            if (!close)
                return none;
            i = close - text + 1;
        }
        for (; i < size && text[i] != '"'; ++i)
            if (text[i] == '\n' || text[i] == '\r')
                return i + 1;
        ++i;
        inQuotes = true;
    }
    return none;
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
    return recordEnd(text, size, from, false, size);
}

namespace {

// The cuts of text of size bytes from where each stretch of pieceBytes
// after the first has its first record end (ends[i - 1] for stretch i,
// size for none): those that lie past the cut before and before the end.
std::vector<qsizetype> cutsAt(const std::vector<qsizetype> &ends, qsizetype size)
{
    std::vector<qsizetype> pieces{0};
    for (qsizetype end : ends)
        if (end > pieces.back() && end < size)
            pieces.push_back(end);
    pieces.push_back(size);
    return pieces;
}

// Whether each of the n stretches starts inside quotes, from each one's
// count of quotes.
std::vector<char> startsQuoted(const std::vector<qint64> &quotes)
{
    std::vector<char> quoted(quotes.size(), 0);
    qint64 before = 0;
    for (size_t i = 0; i < quotes.size(); ++i) {
        quoted[i] = char(before & 1);
        before += quotes[i];
    }
    return quoted;
}

} // namespace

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
    const std::vector<char> quoted = startsQuoted(quotes);
    std::vector<qsizetype> ends(size_t(n - 1), size);
    // A stretch's first record end is usually a few bytes in; one inside a
    // long quoted field may lie stretches further on.
    ds_dispatch_apply(uint64_t(n - 1), [&](uint64_t i) {
        const qsizetype from = qsizetype(i + 1) * pieceBytes;
        ends[i] = recordEnd(text, size, from, quoted[i + 1], size);
    });
    return cutsAt(ends, size);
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

namespace {

// The records of text[0, size) as ds_csv_count_records counts them, and in
// *between whether the text ends between records: past a line end outside
// quotes, with only spaces and tabs (other than the delimiter) after it, or
// holding nothing but those.
qint64 countRecords(const char *text, qsizetype size, unsigned char delimiter, bool *between)
{
    // Text of line feeds alone and no quote, as most files are: a record a
    // line that is not blank, the lines found at the speed of memory.
    if (!std::memchr(text, '"', size_t(size)) && !std::memchr(text, '\r', size_t(size))) {
        qint64 lines = 0;
        *between = true;
        const char *end = text + size;
        for (const char *line = text; line < end;) {
            const auto *feed = static_cast<const char *>(std::memchr(line, '\n', size_t(end - line)));
            const char *lineEnd = feed ? feed : end;
            const bool holds = holdsRecord(line, lineEnd, delimiter);
            lines += holds ? 1 : 0;
            *between = feed || !holds;
            line = lineEnd + 1;
        }
        return lines;
    }
    qint64 records = 0;
    *between = true;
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
        if (c == '\n' || c == '\r') {
            *between = true;
            ++at;
            continue;
        }
        if ((c == ' ' || c == '\t') && c != delimiter) {
            ++at;
            continue;
        }
        // A record begins; it ends at the first line end outside quotes,
        // each quoted field read through to its closing quote (a doubled
        // quote inside it closes and opens again).
        ++records;
        *between = false;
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

} // namespace

qint64 ds_csv_count_records(const char *text, qsizetype size, unsigned char delimiter)
{
    bool between = true;
    return countRecords(text, size, delimiter, &between);
}

DSCSVStretchEnds ds_csv_stretch_ends(const char *stretch, qsizetype size, unsigned char delimiter, bool first)
{
    DSCSVStretchEnds ends;
    ends.quotes = quotesIn(stretch, stretch + size);
    ends.end[0] = recordEnd(stretch, size, 0, false, -1);
    ends.end[1] = recordEnd(stretch, size, 0, true, -1);
    if (first) {
        ends.records[0] = countRecords(stretch, size, delimiter, &ends.endsBetween[0]);
        return ends;
    }
    // Past either end the stretch is read alike; read with the wrong guess
    // of its quotes, a stretch of a file whose quoted fields hold no line
    // end holds none, and that guess costs nothing more.
    for (int q = 0; q < 2; ++q) {
        if (ends.end[q] < 0)
            continue;
        if (q == 1 && ends.end[1] == ends.end[0]) {
            ends.records[1] = ends.records[0];
            ends.endsBetween[1] = ends.endsBetween[0];
            continue;
        }
        ends.records[q] = countRecords(stretch + ends.end[q], size - ends.end[q], delimiter, &ends.endsBetween[q]);
    }
    ends.headHoldsRecord = ends.end[0] > 0 && holdsRecord(stretch, stretch + ends.end[0] - 1, delimiter);
    return ends;
}

std::vector<qsizetype> ds_csv_pieces_from_stretches(const std::vector<DSCSVStretchEnds> &stretches, qsizetype size,
                                                    qsizetype pieceBytes, std::vector<qint64> *records)
{
    records->clear();
    if (size <= 0 || stretches.empty())
        return {0};
    std::vector<qint64> quotes;
    for (const DSCSVStretchEnds &stretch : stretches)
        quotes.push_back(stretch.quotes);
    const std::vector<char> quoted = startsQuoted(quotes);
    std::vector<qsizetype> cuts{0};
    for (size_t i = 0; i < stretches.size(); ++i) {
        const int q = i == 0 ? 0 : int(quoted[i]);
        const DSCSVStretchEnds &stretch = stretches[i];
        const qsizetype end = i == 0 ? 0 : stretch.end[q];
        // A record end the stretch does not hold lies further on, which
        // only the whole text tells.
        if (end < 0)
            return {};
        // The records that begin in this stretch past its cut, and the
        // one that begins in the next stretch's head after this one ends
        // between records.
        const bool next = i + 1 < stretches.size();
        const qint64 n = stretch.records[q] +
                         (next && stretch.endsBetween[q] && stretches[i + 1].headHoldsRecord ? 1 : 0);
        const qsizetype cut = qsizetype(i) * pieceBytes + end;
        if (i == 0 || cut < size) {
            if (i > 0)
                cuts.push_back(cut);
            records->push_back(n);
        } else {
            records->back() += n;
        }
    }
    cuts.push_back(size);
    return cuts;
}

qsizetype ds_csv_long_field(const char *text, qsizetype size, unsigned char delimiter, qsizetype limit)
{
    bool quoted = false;
    qsizetype start = 0;
    for (qsizetype i = 0; i < size; ++i) {
        if (i - start > limit)
            return start;
        const char c = text[i];
        if (c == '"')
            quoted = !quoted;
        else if (!quoted && (c == char(delimiter) || c == '\n' || c == '\r'))
            start = i + 1;
    }
    return size - start > limit ? start : -1;
}

