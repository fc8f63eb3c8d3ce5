#include "import/DSDataImporterCSV.h"

#include "import/DSCSVChunk.h"
#include "import/DSCSVFileText.h"
#include "import/DSColumnCensus.h"
#include "import/DSColumnSlots.h"
#include "import/ds_csv_number.h"
#include "import/ds_csv_records.h"
#include "import/ds_csv_stretch_scan.h"
#include "import/ds_import_notes.h"
#include "import/ds_text_decoding.h"
#include "import/ds_text_file.h"
#include "model/DSColumnBuffer.h"
#include "model/DSDataTable.h"
#include "model/DSImporterInfo.h"
#include "model/DSNumberFormatter.h"
#include "model/DSNumericDataColumn.h"
#include "model/DSTextDataColumn.h"
#include "model/DSTimeDataColumn.h"
#include "model/util/ds_memory.h"
#include "model/util/ds_parse.h"
#include "platform/dispatch/ds_parallel_for.h"
#include "platform/store/DSObjectPool.h"

#include <QFile>
#include <QFileInfo>

#include <csv.h>

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <numeric>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

bool isLineEnd(char c)
{
    return c == '\n' || c == '\r';
}

// Where the text starts past a UTF-8 byte-order mark, then leading comment
// ("#") and blank lines, each ended by a line feed, a carriage return
// alone (as older Mac programs end their lines) or both; -1 when nothing
// is left.
qsizetype preambleEnd(const QByteArray &data)
{
    qsizetype start = data.size() > 2 && data.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    while (start < data.size() && (isLineEnd(data[start]) || data[start] == '#')) {
        const auto lineEnd = std::find_if(data.cbegin() + start, data.cend(), isLineEnd);
        if (lineEnd == data.cend())
            return -1;
        start = lineEnd - data.cbegin() + 1;
        while (start < data.size() && isLineEnd(data[start]))
            ++start;
    }
    return start < data.size() ? start : -1;
}

// Which columns of a file write their numbers with a decimal comma: those
// with a cell such as "1,5" and no "." in any cell. Found in a pass of its
// own before the columns are filled, as the last row may settle it.
struct DecimalCommaScan
{
    bool headerDone = false;
    qsizetype field = 0;
    QList<DSDecimalCommaEvidence> columns;

    static void onField(void *field, size_t, void *data)
    {
        auto *scan = static_cast<DecimalCommaScan *>(data);
        const qsizetype j = scan->field++;
        if (!scan->headerDone || !field)
            return;
        if (j >= scan->columns.size())
            scan->columns.resize(j + 1, DSDecimalCommaEvidence::None);
        const DSDecimalCommaEvidence cell = ds_decimal_comma_evidence(static_cast<const char *>(field));
        if (scan->columns[j] != DSDecimalCommaEvidence::Dot && cell != DSDecimalCommaEvidence::None)
            scan->columns[j] = cell;
    }
    static void onRow(int, void *data)
    {
        auto *scan = static_cast<DecimalCommaScan *>(data);
        scan->headerDone = true;
        scan->field = 0;
    }
};

// The columns of the text that use a decimal comma (true at their
// position). The parser is left finished; the caller initialises it again.
QList<bool> decimalCommaColumns(csv_parser *parser, const QByteArray &data)
{
    DecimalCommaScan scan;
    csv_parse(parser, data.constData(), size_t(data.size()), DecimalCommaScan::onField, DecimalCommaScan::onRow,
              &scan);
    csv_fini(parser, DecimalCommaScan::onField, DecimalCommaScan::onRow, &scan);
    QList<bool> comma;
    for (DSDecimalCommaEvidence evidence : scan.columns)
        comma.append(evidence == DSDecimalCommaEvidence::Comma);
    return comma;
}

constexpr int k_strict = CSV_STRICT | CSV_STRICT_FINI | CSV_APPEND_NULL;

// About the memory an import of the file takes at its peak: the columns
// filled in place while the file's bytes are given back as they are read,
// with the pieces' texts beside them, measured at 1.2 to 1.65 times the
// file on tables of numbers, dates and texts (short numbers take more as
// columns than as text).
qint64 memoryEstimate(const QFile &file)
{
    return file.isSequential() ? 0 : file.size() * 7 / 4;
}

// Pieces of at least 1 MB, about 64 of a large file, so that every core has
// several and progress moves in small steps.
constexpr qsizetype k_smallestPiece = qsizetype(1) << 20;
constexpr qsizetype k_largestPiece = qsizetype(16) << 20;
constexpr qsizetype k_piecesOfLargeFile = 64;

// The header's names, each read as UTF-8 or else Windows-1252 (the empty
// name when it is neither); onRow marks it read.
struct HeaderScan
{
    bool done = false;
    QStringList names;
    std::string decoded;

    static void onField(void *field, size_t length, void *data)
    {
        auto *scan = static_cast<HeaderScan *>(data);
        if (scan->done)
            return;
        const bool decoded = ds_decode_text(static_cast<const char *>(field), length, &scan->decoded);
        scan->names.append(decoded ? QString::fromUtf8(scan->decoded) : QString());
    }
    static void onRow(int, void *data) { static_cast<HeaderScan *>(data)->done = true; }
};

// Reads the first record (lines of blanks before it are none) with the
// parser, a record at a time so that it reads nothing after: its names, and
// the offset of the text after it in *bodyStart. False when the text is
// malformed there, the code in the parser.
bool readHeader(csv_parser *parser, const QByteArray &data, QStringList *names, qsizetype *bodyStart)
{
    HeaderScan scan;
    qsizetype from = 0;
    while (!scan.done && from < data.size()) {
        const qsizetype end = ds_csv_record_end(data.constData(), data.size(), from);
        if (csv_parse(parser, data.constData() + from, size_t(end - from), HeaderScan::onField, HeaderScan::onRow,
                      &scan) != size_t(end - from))
            return false;
        from = end;
    }
    if (!scan.done && csv_fini(parser, HeaderScan::onField, HeaderScan::onRow, &scan) != 0)
        return false;
    *names = scan.names;
    *bodyStart = from;
    return true;
}

// The header's line, for the lines of the file (noteLines()): its fields,
// the byte that ends it (a carriage return or a line feed; 0 for a header
// that ends the file), the line (0-based) it starts on, and whether a line
// before it ends in a line feed, and one in a carriage return alone.
struct HeaderLine
{
    qsizetype fields = 0;
    char end = 0;
    qint64 line = 0;
    bool feedsBefore = false;
    bool returnsBefore = false;
};

// The header's line of a file whose bytes start at `file`, its text past
// the preamble at textStart (`text`), whose names were read from the text
// ending before bodyStart. Its first line is the text's first that is not
// blank nor spaces and tabs (but for the delimiter), which strict quoting
// reads as no record.
HeaderLine headerLine(const char *file, qsizetype textStart, const QByteArray &text, const QStringList &names,
                      qsizetype bodyStart, unsigned char delimiter)
{
    const char last = bodyStart > 0 && bodyStart <= text.size() ? text[bodyStart - 1] : 0;
    HeaderLine header{names.size(), isLineEnd(last) ? last : char(0)};
    const auto blank = [delimiter](char c) { return isLineEnd(c) || ((c == ' ' || c == '\t') && c != char(delimiter)); };
    const qsizetype start = textStart + (std::find_if_not(text.cbegin(), text.cend(), blank) - text.cbegin());
    for (qsizetype i = 0; i < start; ++i) {
        if (file[i] == '\n') {
            header.feedsBefore = true;
            ++header.line;
        } else if (file[i] == '\r') {
            // A carriage return before a line feed ends no line of its own.
            if (i + 1 < start && file[i + 1] == '\n')
                continue;
            header.returnsBefore = true;
            ++header.line;
        }
    }
    return header;
}

// How the lines of a file end (DSTableSource::lineEnds), the header's line
// (headerLine), and, where they end in carriage returns alone, whether
// each holds the header's fields (lineFields): from the lines before the
// header, the header's line and the pieces' lines in file order, a line
// end split between two of them joined. A last line that
// ends in the delimiter, an empty field without a line end after it, is
// no line of the header's fields to a reader that takes the whole file
// for one line of fields: it reads no field after the delimiter there.
void noteLines(const HeaderLine &header, const std::vector<DSCSVChunk> &chunks, unsigned char delimiter,
               DSTableSource *source)
{
    bool feeds = header.end == '\n' || header.feedsBefore, returns = header.returnsBefore, blank = false;
    qsizetype fewest = header.fields, most = header.fields;
    // The last byte before the next piece.
    char before = header.end;
    for (const DSCSVChunk &chunk : chunks) {
        const DSCSVChunk::Lines &lines = chunk.lines();
        feeds = feeds || lines.lineFeeds;
        returns = returns || lines.loneReturns;
        blank = blank || lines.blank;
        if (lines.leadingFeed)
            (before == '\r' ? feeds : blank) = true;
        else if (before == '\r')
            returns = true;
        if (chunk.records() > 0) {
            fewest = std::min(fewest, lines.fewestFields);
            most = std::max(most, lines.mostFields);
        }
        if (lines.last)
            before = lines.last;
    }
    if (before == '\r')
        returns = true;
    source->lineEnds = !returns ? DSTableSource::LineEnds::LineFeeds
                       : feeds  ? DSTableSource::LineEnds::Mixed
                                : DSTableSource::LineEnds::CarriageReturns;
    const bool even = source->lineEnds == DSTableSource::LineEnds::CarriageReturns && !blank &&
                      fewest == header.fields && most == header.fields && before != char(delimiter);
    source->lineFields = even ? header.fields : 0;
    source->headerLine = header.line;
    for (const DSCSVChunk &chunk : chunks)
        source->padding = std::max<qint64>(source->padding, chunk.padding());
}

// What a reading before asked of this one (DSDataImporterCSV::ReadAgain):
// the positions the records reach, the kind to read each position by.
struct Reread
{
    qsizetype columns = 0;
    std::vector<int> kinds;
    std::vector<bool> settledText;
    bool shortHeader = false;
};

// Widens the header's names to the positions the records reach (unnamed:
// a first field the header does not name, and those past its last name)
// and names the kinds to read them by, as a reading before asked.
void applyReread(const Reread &reread, QStringList *names, DSCSVChunk::Settings *settings)
{
    if (reread.shortHeader)
        names->prepend(QString());
    while (names->size() < reread.columns)
        names->append(QString());
    settings->columns = names->size();
    if (!reread.kinds.empty()) {
        settings->kinds = reread.kinds;
        settings->kinds.resize(size_t(settings->columns), DSCSVUndecided);
    }
    settings->settledText = reread.settledText;
    settings->settledText.resize(size_t(settings->columns), false);
}

// Publishes the progress of pieces read side by side: every piece adds the
// bytes it read, and whichever piece finds no other publishing publishes
// the sum. Publishing is one at a time (the importer's observer is never
// called twice at once, and each call sees the ones before), yet does not
// wait on any one thread: an abort that an observer sets at some progress
// comes while the pieces are read, whichever threads read them.
struct PieceProgress
{
    DSDataImporterCSV *importer = nullptr;
    qint64 total = 1;
    double start = 0;
    double end = 1;
    std::atomic<qint64> bytes{0};
    std::atomic_flag publishing = ATOMIC_FLAG_INIT;

    // Adds n bytes read; false once the import is aborted.
    bool add(qint64 n)
    {
        bytes.fetch_add(n, std::memory_order_relaxed);
        if (!publishing.test_and_set(std::memory_order_acquire)) {
            // Read under the flag, so what is published never goes back.
            const qint64 read = std::min(bytes.load(std::memory_order_relaxed), total);
            const double p = start + double(read) * (end - start) / double(total);
            // A file read again goes on from where the first reading left it.
            if (std::floor(100 * p) > std::floor(100 * importer->asyncProgress()))
                importer->setAsyncProgress(p);
            publishing.clear(std::memory_order_release);
        }
        return !importer->asyncAbort();
    }
};

// Number styles a first cell gives a numeric column.
constexpr int k_currencyStyle = 2;
constexpr int k_percentStyle = 3;
constexpr int k_durationStyle = 500;

// A percent, currency or duration style when the first cell s shows one.
void setNumberStyle(DSNumericDataColumn *column, const char *s, int kind)
{
    int style = 0;
    if (std::strchr(s, '%'))
        style = k_percentStyle;
    else if (ds_csv_shows_currency(s))
        style = k_currencyStyle;
    else if (kind == DSCSVDurationCell)
        style = k_durationStyle;
    if (!style)
        return;
    // The formatter exists only once the column's dependencies are made.
    column->makeDependencies();
    if (DSNumberFormatter *formatter = column->number_formatter())
        formatter->setNumber_style(style);
}

// Makes the column of the counting slot at i, of the kind its first cell s
// gave, and links it to the table. An error message when it fails.
QString placeColumn(DSObjectPool &pool, DSColumnSlots &slots, qsizetype i, int kind, const char *s, DSTable *table)
{
    DSColumn *column = nullptr;
    DSDataColumn *data = nullptr;
    if (kind == DSCSVNumberCell || kind == DSCSVDurationCell) {
        auto *numeric = pool.insertNewObject<DSNumericDataColumn>(QStringLiteral("DSNumericDataColumn"));
        if (numeric)
            setNumberStyle(numeric, s, kind);
        column = numeric, data = numeric;
    } else if (kind == DSCSVTimeOfDayCell || kind == DSCSVDateCell) {
        auto *time = pool.insertNewObject<DSTimeDataColumn>(QStringLiteral("DSTimeDataColumn"));
        // Before the first value: a time-of-day column keeps seconds since
        // midnight of what it is given.
        if (time && kind == DSCSVTimeOfDayCell)
            time->setRelative_time_unit(1);
        column = time, data = time;
    } else {
        auto *text = pool.insertNewObject<DSTextDataColumn>(QStringLiteral("DSTextDataColumn"));
        column = text, data = text;
    }
    if (!column)
        return QStringLiteral("The document has no columns of this kind to import into.");
    if (!slots.place(i, column, data, kind, table))
        return QStringLiteral("Out of memory");
    return {};
}

// Writes the cells a piece read at position i into the slot's column from
// row at on (of the piece's kind, or all missing there), its texts from
// byte textAt on: rows and bytes the column was extended by. In place: the
// piece was read into those rows (all its records), which the column
// writes over as its own.
void writePiece(DSColumnSlots::Slot &slot, DSCSVChunk &chunk, qsizetype i, qint64 at, qint64 textAt, bool inPlace)
{
    DSCSVChunk::Column &piece = chunk.column(i);
    if (piece.kind == DSCSVUndecided)
        return slot.data->writeEmptyRows(at, chunk.records());
    Q_ASSERT(piece.kind == slot.kind);
    switch (piece.kind) {
    case DSCSVNumberCell:
    case DSCSVDurationCell: {
        // Read in place, the rows are written: saveAfterImport() makes
        // their infinities NaN in the pass that notes the missing ones.
        if (!inPlace)
            static_cast<DSNumericDataColumn *>(slot.column)->writeValues(at, piece.values.data(), piece.values.used());
        return;
    }
    case DSCSVTimeOfDayCell:
    case DSCSVDateCell: {
        auto *column = static_cast<DSTimeDataColumn *>(slot.column);
        return inPlace ? column->writeTimeValues(at, column->extendedTimes() + at, column->extendedIntervals() + at,
                                                 chunk.records())
                       : column->writeTimeValues(at, piece.values.data(), piece.intervals.data(), piece.values.used());
    }
    default: {
        auto *column = static_cast<DSTextDataColumn *>(slot.column);
        return inPlace ? column->writeTextValues(at, column->extendedOffsets() + at, chunk.records(), textAt,
                                                 piece.text.data(), piece.text.used())
                       : column->writeTextValues(at, piece.offsets.data(), piece.offsets.used(), textAt,
                                                 piece.text.data(), piece.text.used());
    }
    }
}

// What a piece met at position i besides the cells of its kind; null when
// nothing.
const DSCSVChunk::OddCells *oddCellsAt(const DSCSVChunk &chunk, qsizetype i)
{
    const auto found = chunk.oddCells().find(i);
    return found != chunk.oddCells().end() ? &found->second : nullptr;
}

// The pieces in file order, read side by side: from a text held whole, or
// from a file left on disk, each piece read from it when it is read.
struct Pieces
{
    const char *text = nullptr;
    DSCSVFileText *file = nullptr;
    // Where the text the cuts are offsets into starts in the file.
    qint64 fileOffset = 0;
    std::vector<qsizetype> cuts;
    std::vector<DSCSVChunk> chunks;
    std::vector<DSCSVChunk::Outcome> outcomes;
    std::vector<size_t> deciders;
    // The records of each piece of a file, counted as its stretches are
    // read to cut it (planStream()).
    std::vector<qint64> counted;

    Pieces(const char *body, qsizetype size, qsizetype pieceBytes)
        : text(body), cuts(ds_csv_record_pieces(body, size, pieceBytes)), chunks(cuts.size() - 1),
          outcomes(chunks.size(), DSCSVChunk::Parsed)
    {
    }
    Pieces(DSCSVFileText *streamed, qint64 offset, std::vector<qsizetype> pieceCuts)
        : file(streamed), fileOffset(offset), cuts(std::move(pieceCuts)), chunks(cuts.size() - 1),
          outcomes(chunks.size(), DSCSVChunk::Parsed)
    {
    }

    // Piece p of a file read into memory (see DSCSVFileText::load()).
    DSCSVFileText::Stretch load(size_t p) const { return file->load(fileOffset + cuts[p], fileOffset + cuts[p + 1]); }

    // The records of each piece: counted side by side in a text held
    // whole, as planStream() counted them in a file.
    std::vector<qint64> records(unsigned char delimiter) const
    {
        if (!text)
            return counted;
        std::vector<qint64> records(chunks.size());
        ds_dispatch_apply(records.size(), [&](uint64_t p) {
            records[p] = ds_csv_count_records(text + cuts[p], cuts[p + 1] - cuts[p], delimiter);
        });
        return records;
    }

    // Reads the pieces at the given indexes side by side.
    void read(const std::vector<size_t> &which, const DSCSVChunk::Settings &settings,
              ds_function_ref<bool(qint64)> report)
    {
        ds_dispatch_apply(which.size(), [&](uint64_t k) {
            const size_t i = which[k];
            outcomes[i] = chunks[i].parse(text + cuts[i], cuts[i + 1] - cuts[i], settings, report);
        });
    }
    // Reads every piece side by side into the rows from rowAt[piece] on
    // of the destinations (one a position, from row 0), each holding
    // rowAt[piece + 1] - rowAt[piece] records; then done(piece). The
    // pieces start in file order, so those being read at any moment are
    // neighbours: the file's text given back and the columns' rows first
    // written advance as one front, and the pages that hold rows of both a
    // read piece and one not yet read stay few.
    void readInto(const std::vector<DSCSVChunk::Destination> &into, const std::vector<qint64> &rowAt,
                  const DSCSVChunk::Settings &settings, ds_function_ref<bool(qint64)> report,
                  ds_function_ref<void(size_t)> done)
    {
        std::atomic<size_t> next{0};
        ds_dispatch_apply(chunks.size(), [&](uint64_t) {
            const size_t i = next.fetch_add(1);
            const DSCSVFileText::Stretch piece = text ? DSCSVFileText::Stretch() : load(i);
            const char *bytes = text ? text + cuts[i] : piece.data();
            // A file that no longer holds what was counted: its records
            // would not be the ones counted.
            outcomes[i] = bytes                ? chunks[i].parseInto(bytes, cuts[i + 1] - cuts[i], settings, into, rowAt[i],
                                                                     rowAt[i + 1] - rowAt[i], report)
                          : piece.outOfMemory() ? DSCSVChunk::OutOfMemory
                                                : DSCSVChunk::Miscounted;
            done(i);
        });
    }
    bool any(DSCSVChunk::Outcome outcome) const
    {
        return std::find(outcomes.begin(), outcomes.end(), outcome) != outcomes.end();
    }
    // The first value at position i, which decided its kind (none for a
    // column of missing-value words).
    const std::string &firstCell(qsizetype i)
    {
        static const std::string none;
        return deciders[size_t(i)] < chunks.size() ? chunks[deciders[size_t(i)]].firstCell(i) : none;
    }
    qint64 records() const
    {
        qint64 n = 0;
        for (const DSCSVChunk &chunk : chunks)
            n += chunk.records();
        return n;
    }
    // Frees the pieces' state (a few hundred bytes a position, whatever
    // their values): once the columns hold the values it is dead weight.
    void release() { std::vector<DSCSVChunk>().swap(chunks); }

    // Each position's kind: its first deciding piece's, that piece in
    // deciders (none for a position without a value), or numbers for a
    // position of missing-value words alone, all missing. In *order the
    // decided positions, in the order their first values come in the file,
    // then those of words alone. Answers the pieces that decided another
    // kind somewhere, or that left a text column's words undecided: one
    // pass over the file would have read them by these kinds.
    std::vector<size_t> decideKinds(qsizetype columns, std::vector<int> *kinds, std::vector<qsizetype> *order)
    {
        kinds->assign(size_t(columns), DSCSVUndecided);
        deciders.assign(size_t(columns), chunks.size());
        std::vector<std::tuple<size_t, qint64, qsizetype>> firsts;
        for (size_t c = 0; c < chunks.size(); ++c)
            for (qsizetype i = 0; i < columns; ++i) {
                const int kind = chunks[c].column(i).kind;
                if (kind != DSCSVUndecided && (*kinds)[size_t(i)] == DSCSVUndecided) {
                    (*kinds)[size_t(i)] = kind;
                    deciders[size_t(i)] = c;
                    firsts.emplace_back(c, chunks[c].firstRow(i), i);
                }
            }
        std::sort(firsts.begin(), firsts.end());
        for (const auto &first : firsts)
            order->push_back(std::get<2>(first));
        for (qsizetype i = 0; i < columns; ++i)
            if ((*kinds)[size_t(i)] == DSCSVUndecided &&
                std::any_of(chunks.begin(), chunks.end(), [&](const DSCSVChunk &chunk) {
                    const DSCSVChunk::OddCells *odd = oddCellsAt(chunk, i);
                    return odd && std::any_of(odd->words.begin(), odd->words.end(), [](qint64 n) { return n > 0; });
                })) {
                (*kinds)[size_t(i)] = DSCSVNumberCell;
                order->push_back(i);
            }
        std::vector<size_t> again;
        for (size_t c = 0; c < chunks.size(); ++c)
            for (qsizetype i = 0; i < columns; ++i) {
                const int kind = chunks[c].column(i).kind, decided = (*kinds)[size_t(i)];
                const DSCSVChunk::OddCells *odd = oddCellsAt(chunks[c], i);
                const bool keptWords = odd && !odd->pending.empty();
                if (kind == DSCSVUndecided ? decided == DSCSVTextCell && keptWords : kind != decided) {
                    again.push_back(c);
                    break;
                }
            }
        return again;
    }
};

// Reads every piece side by side, publishing progress from start to end of
// total bytes, then (when all were read) decides the kinds into
// settings->kinds and reads again the pieces that decided others. In
// *order the decided positions, in the order their first values come.
void readPieces(Pieces &pieces, DSCSVChunk::Settings *settings, DSDataImporterCSV *importer, double start,
                double end, qint64 total, std::vector<qsizetype> *order)
{
    PieceProgress progress;
    progress.importer = importer;
    progress.total = std::max<qint64>(total, 1);
    progress.start = start;
    progress.end = end;
    std::vector<size_t> all(pieces.chunks.size());
    std::iota(all.begin(), all.end(), size_t(0));
    pieces.read(all, *settings, [&](qint64 n) { return progress.add(n); });
    if (pieces.any(DSCSVChunk::Malformed) || pieces.any(DSCSVChunk::OutOfMemory) || pieces.any(DSCSVChunk::Stopped))
        return;
    const std::vector<size_t> again = pieces.decideKinds(settings->columns, &settings->kinds, order);
    pieces.read(again, *settings, [&](qint64) { return !importer->asyncAbort(); });
}

// Makes the columns of the positions in order, of their kinds, each
// styled by its first cell, as one pass makes them. An error message when
// it fails (the columns' buffers then released).
QString placeColumns(const std::vector<int> &kinds, const std::vector<qsizetype> &order,
                     ds_function_ref<const std::string &(qsizetype)> firstCell, DSObjectPool &pool,
                     DSColumnSlots *slots, DSTable *table)
{
    for (qsizetype i : order) {
        const QString placed = placeColumn(pool, *slots, i, kinds[size_t(i)], firstCell(i).c_str(), table);
        if (!placed.isEmpty()) {
            slots->teardown();
            return placed;
        }
    }
    return {};
}

// Where each piece's rows start (the pieces' records given), and all rows
// last.
std::vector<qint64> rowStarts(const std::vector<qint64> &records)
{
    std::vector<qint64> rowAt(records.size() + 1, 0);
    for (size_t p = 0; p < records.size(); ++p)
        rowAt[p + 1] = rowAt[p] + records[p];
    return rowAt;
}

// Extends the columns of the positions in order to `rows` rows (unless
// that is -1) and each text column's texts to all the pieces' bytes: in
// (*textAt)[k] where each piece's texts start in the column order[k] (empty
// for other columns). False when memory runs out.
bool extendColumns(Pieces &pieces, const std::vector<qsizetype> &order, DSColumnSlots &slots, qint64 rows,
                   std::vector<std::vector<qint64>> *textAt)
{
    const size_t n = pieces.chunks.size();
    textAt->assign(order.size(), {});
    for (size_t k = 0; k < order.size(); ++k) {
        const qsizetype i = order[k];
        DSColumnSlots::Slot &slot = *slots.slotAt(i);
        if (rows >= 0 && !slot.data->extendRows(rows))
            return false;
        if (slot.kind != DSCSVTextCell)
            continue;
        std::vector<qint64> &at = (*textAt)[k];
        at.assign(n + 1, 0);
        for (size_t p = 0; p < n; ++p)
            at[p + 1] = at[p] + pieces.chunks[p].column(i).text.used();
        if (!static_cast<DSTextDataColumn *>(slot.column)->extendTexts(at[n]))
            return false;
    }
    return true;
}

// Writes every piece of every column of the positions in order where its
// rows fall (in place: over the rows the piece was read into), the pieces
// side by side, freeing each piece's buffers once written.
void writePieces(Pieces &pieces, const std::vector<qsizetype> &order, DSColumnSlots &slots,
                 const std::vector<qint64> &rowAt, const std::vector<std::vector<qint64>> &textAt, bool inPlace)
{
    const size_t n = pieces.chunks.size();
    ds_dispatch_apply(order.size() * n, [&](uint64_t task) {
        const size_t k = task / n, p = task % n;
        const qsizetype i = order[k];
        writePiece(*slots.slotAt(i), pieces.chunks[p], i, rowAt[p], textAt[k].empty() ? 0 : textAt[k][p], inPlace);
        pieces.chunks[p].release(i);
    });
}

// Writes the pieces read in place over their rows: the columns of numbers
// and times side by side, then one text column at a time, its texts' bytes
// joined behind one another and each piece's texts freed once joined, and
// given back to the system before the next column's are joined (the
// allocator would keep them, and the texts would take twice their room at
// the import's peak). False when memory runs out.
bool finishInPlace(Pieces &pieces, const std::vector<qsizetype> &order, DSColumnSlots &slots,
                   const std::vector<qint64> &rowAt)
{
    std::vector<qsizetype> values, texts;
    for (qsizetype i : order)
        (slots.slotAt(i)->kind == DSCSVTextCell ? texts : values).push_back(i);
    writePieces(pieces, values, slots, rowAt, std::vector<std::vector<qint64>>(values.size()), true);
    for (qsizetype i : texts) {
        std::vector<std::vector<qint64>> textAt;
        if (!extendColumns(pieces, {i}, slots, -1, &textAt))
            return false;
        writePieces(pieces, {i}, slots, rowAt, textAt, true);
        malloc_trim(0);
    }
    return true;
}

// Makes the columns of the positions in order, as one pass makes them,
// extends each to all the pieces' rows (a text column's texts to all their
// bytes), then writes every piece of every column where its rows fall. An
// error message when it fails (the columns' buffers then released).
QString fillTable(Pieces &pieces, const std::vector<int> &kinds, const std::vector<qsizetype> &order,
                  DSObjectPool &pool, DSColumnSlots *slots, DSTable *table)
{
    const QString placed = placeColumns(
        kinds, order, [&](qsizetype i) -> const std::string & { return pieces.firstCell(i); }, pool, slots, table);
    if (!placed.isEmpty())
        return placed;
    std::vector<qint64> records;
    for (const DSCSVChunk &chunk : pieces.chunks)
        records.push_back(chunk.records());
    const std::vector<qint64> rowAt = rowStarts(records);
    std::vector<std::vector<qint64>> textAt;
    if (!extendColumns(pieces, order, *slots, rowAt.back(), &textAt)) {
        slots->teardown();
        return QStringLiteral("Out of memory");
    }
    writePieces(pieces, order, *slots, rowAt, textAt, false);
    return {};
}

// The stretch of the body read first, to learn the kinds.
constexpr qsizetype k_probeBytes = qsizetype(1) << 20;

// Reads the body's first records (about k_probeBytes of them) to learn
// every position's kind before the pieces are read, into settings->kinds,
// and in *order the positions in the order their first values come: the
// kinds a whole pass decides, as the first values are the file's first.
// False (nothing set) when a position has no value there or the records
// do not read: the kinds are then decided once the pieces are read.
// Of a body of size bytes, the first `held` are at body.
bool probeKinds(DSCSVChunk *probe, const char *body, qsizetype size, qsizetype held, DSCSVChunk::Settings *settings,
                std::vector<qsizetype> *order)
{
    if (settings->delimiter == '"')
        return false;
    const qsizetype end = size <= k_probeBytes ? size : ds_csv_record_end(body, held, k_probeBytes);
    if (end > held || (end == held && held < size))
        return false;
    if (probe->parse(body, end, *settings, [](qint64) { return true; }) != DSCSVChunk::Parsed)
        return false;
    std::vector<int> kinds(size_t(settings->columns));
    std::vector<std::pair<qint64, qsizetype>> firsts;
    for (qsizetype i = 0; i < settings->columns; ++i) {
        const DSCSVChunk::Column &column = probe->column(i);
        if (column.kind == DSCSVUndecided)
            return false;
        kinds[size_t(i)] = column.kind;
        firsts.emplace_back(probe->firstRow(i), i);
    }
    std::sort(firsts.begin(), firsts.end());
    for (const auto &first : firsts)
        order->push_back(first.second);
    settings->kinds = std::move(kinds);
    return true;
}

// Reads the pieces straight into the columns, each value written once:
// counts every piece's records side by side (unless they were counted), makes the columns of the
// positions in order (of the kinds the settings name, styled by the
// probe's first cells) over all of them, then reads the pieces into their
// rows side by side, publishing progress from start to end of total bytes
// and calling done(piece) after each. The rows each piece starts at in
// *rowAt. An error message when the columns cannot be made (their buffers
// then released); the pieces' outcomes tell the rest.
QString readInPlace(Pieces &pieces, const DSCSVChunk::Settings &settings, const std::vector<qsizetype> &order,
                    DSCSVChunk &probe, DSObjectPool &pool, DSColumnSlots *slots, DSTable *table,
                    DSDataImporterCSV *importer, double start, double end, qint64 total,
                    ds_function_ref<void(size_t)> done, std::vector<qint64> *rowAt)
{
    *rowAt = rowStarts(pieces.records(settings.delimiter));
    const QString placed = placeColumns(
        settings.kinds, order, [&](qsizetype i) -> const std::string & { return probe.firstCell(i); }, pool,
        slots, table);
    // The probe's cells have told what they could: its state (a record a
    // position and the first records' values) is let go before the columns
    // grow, which then take its memory instead of fresh pages.
    probe = DSCSVChunk();
    if (!placed.isEmpty())
        return placed;
    std::vector<DSCSVChunk::Destination> into(size_t(settings.columns));
    for (qsizetype i : order) {
        DSColumnSlots::Slot &slot = *slots->slotAt(i);
        if (!slot.data->extendRows(rowAt->back())) {
            slots->teardown();
            return QStringLiteral("Out of memory");
        }
        DSCSVChunk::Destination &d = into[size_t(i)];
        if (slot.kind == DSCSVTextCell) {
            d.offsets = static_cast<DSTextDataColumn *>(slot.column)->extendedOffsets();
        } else if (slot.kind == DSCSVTimeOfDayCell || slot.kind == DSCSVDateCell) {
            auto *time = static_cast<DSTimeDataColumn *>(slot.column);
            d.values = time->extendedTimes();
            d.intervals = time->extendedIntervals();
        } else {
            d.values = static_cast<DSNumericDataColumn *>(slot.column)->extendedRows();
        }
    }
    PieceProgress progress;
    progress.importer = importer;
    progress.total = std::max<qint64>(total, 1);
    progress.start = start;
    progress.end = end;
    pieces.readInto(into, *rowAt, settings, [&](qint64 n) { return progress.add(n); }, done);
    return {};
}

// The stretch of a file left on disk whose first records are read to learn
// the kinds (and whose header is read, when the first k_streamedHeader
// bytes do not hold it).
constexpr qint64 k_streamedHead = qint64(4) << 20;
// The stretch of a file left on disk read first, for its preamble,
// delimiter and header: a little of it, so that the stretches' pass
// starts at once.
constexpr qint64 k_streamedHeader = qint64(256) << 10;
// Pieces of such a file are smaller than those of a text held whole: the
// pieces being read are all of it held in memory at once.
constexpr qsizetype k_largestStreamedPiece = qsizetype(4) << 20;

// The slices the stretches of a file left on disk are read in to be cut:
// small enough to stay in a processor's cache from the copy to the scan.
constexpr qsizetype k_scannedSlice = qsizetype(256) << 10;

// What an import learns of a text before its pieces are read: where its
// header starts, the header's names, the pieces, and whether they are read
// into the columns in place (the first records, read by the probe, then
// decided every kind, and order holds the positions in the order their
// first values come).
struct ReadPlan
{
    qint64 textStart = 0;
    QStringList names;
    std::unique_ptr<Pieces> pieces;
    bool inPlace = false;
    DSCSVChunk probe;
    std::vector<qsizetype> order;
    QString encoding;  // a text not UTF-8 was read as, for the import's notes
    HeaderLine header;
};

// Where the text and the body of a file left on disk start.
struct StreamedHead
{
    qsizetype textStart = 0;
    qint64 bodyOffset = 0;
    HeaderLine header;
};

// Reads the preamble's end, the delimiter (the given one, or sniffed) and
// the header's names of a file left on disk (file.isStreamed()) from its
// first `bytes` alone, into *settings, *names and *head. False when they do
// not read from those bytes as from the whole file (a preamble or header
// longer than they are, or less of the first line than the sniffing reads
// after the preamble), or do not read as the streamed reading takes them
// (a file not UTF-8 text as it is up to its body, ";" or '"' between
// fields). The parser is left set up for nothing in particular.
bool readStreamedHead(DSCSVFileText &file, csv_parser *parser, qint64 delimiter, qint64 bytes, const Reread &reread,
                      DSCSVChunk::Settings *settings, QStringList *names, StreamedHead *head)
{
    const qint64 size = file.streamedSize();
    const DSCSVFileText::Stretch read = file.load(0, std::min(size, bytes));
    if (!read.isRead())
        return false;
    const bool whole = read.size() == size;
    const qsizetype textStart = preambleEnd(QByteArray::fromRawData(read.data(), read.size()));
    if (textStart < 0)
        return false;
    const QByteArray data = QByteArray::fromRawData(read.data() + textStart, read.size() - textStart);
    if (!whole && data.size() < qsizetype(k_sniffedBytes))
        return false;
    csv_free(parser);
    if (csv_init(parser, k_strict) != 0)
        return false;
    if (delimiter != 0)
        csv_set_delim(parser, (unsigned char)(delimiter & 0xFF));
    else
        ds_sniff_delimiter(parser, data.constData(), size_t(data.size()));
    settings->delimiter = csv_get_delim(parser);
    qsizetype bodyStart = 0;
    if (settings->delimiter == ';' || settings->delimiter == '"' ||
        !readHeader(parser, data, names, &bodyStart) || (!whole && bodyStart >= data.size()))
        return false;
    head->header = headerLine(read.data(), textStart, data, *names, bodyStart, settings->delimiter);
    applyReread(reread, names, settings);
    head->textStart = textStart;
    head->bodyOffset = textStart + bodyStart;
    return ds_text_is_plain_utf8(read.data(), head->bodyOffset) &&
           ds_text_holds_printable(read.data(), head->bodyOffset);
}

// Plans the reading of a file left on disk (file.isStreamed()) a stretch at
// a time: its first bytes give the preamble's end, the delimiter (the
// given one, or sniffed) and the header's names (readStreamedHead), its
// first records the kinds of every column, into *settings; beside the
// reading of those records, the body's stretches are read side by side,
// each in one pass over its bytes that checks it and counts its quotes,
// record ends and records, which cut the body into pieces and tell each
// piece's records.
// False when any of that needs the whole text (a file not
// UTF-8 text as it is, ";" or '"' between fields, a header or first records
// longer than the first stretch, a record longer than a stretch, a column
// without a value in the first records, a file that changed): the whole
// file is then read and parsed as text held whole, which reads the same
// table. The parser is left set up for nothing in particular.
// The message refusing a file for a field longer than `limit` that starts
// on `line`.
QString longFieldRefusal(const QString &fileName, qsizetype limit, qint64 line)
{
    return QStringLiteral("“%1” holds a field of more than %2 on line %3, more text than a cell takes.")
        .arg(fileName, ds_memory_size_text(limit))
        .arg(line);
}

// The line on which the first field of the streamed body [bodyOffset,
// size) longer than `limit` starts (quotes read by their parity, as the
// cuts read them), or 0 when none is; read a stretch at a time and no
// further than that field's first `limit` bytes. `linesBefore` counts the
// lines above the body.
qint64 streamedLongField(DSCSVFileText &file, qint64 bodyOffset, qint64 size, qsizetype stretchBytes,
                         unsigned char delimiter, qsizetype limit, qint64 linesBefore)
{
    bool quoted = false;
    qint64 fieldStart = bodyOffset, lines = linesBefore, fieldLine = linesBefore + 1;
    for (qint64 from = bodyOffset; from < size; from += stretchBytes) {
        const DSCSVFileText::Stretch stretch = file.load(from, std::min<qint64>(from + stretchBytes, size));
        if (!stretch.isRead())
            return 0;
        for (qsizetype i = 0; i < stretch.size(); ++i) {
            const char c = stretch.data()[i];
            if (c == '\n')
                ++lines;
            if (c == '"') {
                quoted = !quoted;
            } else if (!quoted && (c == char(delimiter) || c == '\n' || c == '\r')) {
                fieldStart = from + i + 1;
                fieldLine = lines + 1;
            } else if (from + i - fieldStart >= limit) {
                return fieldLine;
            }
        }
    }
    return 0;
}

// The line of a streamed file that byte `at` stands on, read a stretch at
// a time.
qint64 streamedLineOf(DSCSVFileText &file, qint64 at, qsizetype stretchBytes)
{
    qint64 lines = 1;
    for (qint64 from = 0; from < at; from += stretchBytes) {
        const DSCSVFileText::Stretch stretch = file.load(from, std::min<qint64>(from + stretchBytes, at));
        if (stretch.isRead())
            lines += std::count(stretch.data(), stretch.data() + stretch.size(), '\n');
    }
    return lines;
}

bool planStream(DSCSVFileText &file, csv_parser *parser, qint64 delimiter, qint64 pieceBytes, const Reread &reread,
                DSCSVChunk::Settings *settings, ReadPlan *plan, qsizetype maxFieldBytes, qint64 *longFieldLine)
{
    const qint64 size = file.streamedSize();
    StreamedHead head;
    if (!readStreamedHead(file, parser, delimiter, k_streamedHeader, reread, settings, &plan->names, &head) &&
        (size <= k_streamedHeader ||
         !readStreamedHead(file, parser, delimiter, k_streamedHead, reread, settings, &plan->names, &head)))
        return false;
    const qint64 bodyOffset = head.bodyOffset;
    const qsizetype bodySize = size - bodyOffset;
    const qsizetype stretchBytes =
        pieceBytes > 0 ? pieceBytes : std::clamp(bodySize / k_piecesOfLargeFile, k_smallestPiece, k_largestStreamedPiece);
    const qsizetype n = (bodySize + stretchBytes - 1) / stretchBytes;
    std::vector<DSCSVStretchEnds> stretches(size_t(std::max<qsizetype>(n, 0)));
    std::vector<DSPlainStretch> plain(stretches.size());
    std::atomic<bool> read{true};
    bool probed = false;
    const unsigned char fieldDelimiter = settings->delimiter;
    // The probe reads the first records (those in the file's first
    // k_streamedHead bytes) as the first task beside the stretches' pass
    // rather than before it.
    ds_dispatch_apply(stretches.size() + 1, [&](uint64_t task) {
        if (task == 0) {
            const DSCSVFileText::Stretch first = file.load(bodyOffset, std::min(size, k_streamedHead));
            probed = first.isRead() &&
                     probeKinds(&plan->probe, first.data(), bodySize, first.size(), settings, &plan->order);
            return;
        }
        const uint64_t i = task - 1;
        const qint64 from = bodyOffset + qint64(i) * stretchBytes, to = std::min(from + stretchBytes, size);
        // Each slice with the bytes that end a UTF-8 sequence cut at its end.
        DSCSVFileText::Stretch slice;
        const auto source = [&](qsizetype sliceFrom, qsizetype sliceTo) -> const char * {
            slice = {};
            slice = file.load(from + sliceFrom, std::min(from + sliceTo + 3, size));
            return slice.isRead() ? slice.data() : nullptr;
        };
        const auto after = qsizetype(std::min<qint64>(size - to, 3));
        const std::optional<DSCSVStretchScan> scan = ds_csv_scan_stretch_in_slices(
            ds_csv_fastest_scan_path(), qsizetype(to - from), after, fieldDelimiter, i == 0, k_scannedSlice, source);
        if (!scan) {
            read = false;
            return;
        }
        stretches[i] = scan->ends;
        plain[i] = scan->plain;
    });
    std::vector<qint64> records;
    std::vector<qsizetype> cuts = ds_csv_pieces_from_stretches(stretches, bodySize, stretchBytes, &records);
    // A record outgrew a stretch: a field in it too long for any cell is
    // found here, so the file is not read whole to be refused.
    if (read && cuts.empty() && stretchBytes <= maxFieldBytes) {
        const DSCSVFileText::Stretch head = file.load(0, bodyOffset);
        const qint64 linesBefore = head.isRead() ? std::count(head.data(), head.data() + head.size(), '\n') : 0;
        *longFieldLine =
            streamedLongField(file, bodyOffset, size, stretchBytes, fieldDelimiter, maxFieldBytes, linesBefore);
        if (*longFieldLine > 0)
            return false;
    }
    if (!probed || !read || cuts.empty() || !ds_text_stretches_plain(plain))
        return false;
    // The header, and any piece longer than a field may be, are scanned
    // for one too long, as a text held whole is.
    std::vector<std::pair<qint64, qint64>> longRecords;
    if (bodyOffset - head.textStart > maxFieldBytes)
        longRecords.emplace_back(head.textStart, bodyOffset);
    for (size_t i = 0; i + 1 < cuts.size(); ++i)
        if (cuts[i + 1] - cuts[i] > maxFieldBytes)
            longRecords.emplace_back(bodyOffset + cuts[i], bodyOffset + cuts[i + 1]);
    for (const auto &[from, to] : longRecords) {
        const DSCSVFileText::Stretch stretch = file.load(from, to);
        const qsizetype field =
            stretch.isRead() ? ds_csv_long_field(stretch.data(), stretch.size(), fieldDelimiter, maxFieldBytes) : -1;
        if (field >= 0) {
            *longFieldLine = streamedLineOf(file, from + field, stretchBytes);
            return false;
        }
    }
    plan->pieces = std::make_unique<Pieces>(&file, bodyOffset, std::move(cuts));
    plan->pieces->counted = std::move(records);
    plan->textStart = head.textStart;
    plan->header = head.header;
    plan->inPlace = true;
    settings->plainUtf8 = true;
    return true;
}

// How the importer was asked to read its files.
struct ReadChoices
{
    qint64 delimiter = 0;
    qint64 pieceBytes = 0;
    bool inPlace = true;
    qsizetype maxFieldBytes = k_csvMaxFieldBytes;
    Reread reread;
};

// Plans the import of a text held whole (file.bytes()): decides its
// encoding, finds the end of its preamble, the delimiter (the chosen one or
// sniffed) and the columns of decimal commas, reads the header, cuts the
// body into pieces and probes the first records for the kinds, into
// *settings and *plan; makes the table in the pool (*table). An error
// message when the text is refused; none and *table null when the header
// is malformed (the parser's error tells how).
QString planWhole(DSCSVFileText &file, const QString &fileName, csv_parser *parser, const ReadChoices &choices,
                  DSObjectPool &pool, DSCSVChunk::Settings *settings, ReadPlan *plan, DSDataTable **table)
{
    csv_free(parser);
    if (csv_init(parser, k_strict) != 0)
        return QStringLiteral("Failed to initialize CSV parser");
    if (const QString refused = ds_text_file_to_utf8(&file.bytes(), fileName, &plan->encoding); !refused.isEmpty())
        return refused;
    const qsizetype textStart = preambleEnd(file.bytes());
    if (textStart < 0)
        return QStringLiteral("“%1” holds no data.").arg(fileName);
    // The text past the preamble, over the file's bytes (no copy).
    const QByteArray data =
        QByteArray::fromRawData(file.bytes().constData() + textStart, file.bytes().size() - textStart);
    if (!*table)
        *table = pool.insertNewObject<DSDataTable>(QStringLiteral("DSDataTable"));
    if (!*table)
        return QStringLiteral("The document has no tables to import into.");
    if (choices.delimiter != 0)
        csv_set_delim(parser, (unsigned char)(choices.delimiter & 0xFF));
    else
        ds_sniff_delimiter(parser, data.constData(), size_t(data.size()));
    settings->delimiter = csv_get_delim(parser);
    // Files written with ";" between fields, chosen or found, are those of
    // the locales that write "1,5" for one and a half.
    if (settings->delimiter == ';') {
        settings->decimalComma = decimalCommaColumns(parser, data);
        csv_free(parser);
        if (csv_init(parser, k_strict) != 0)
            return QStringLiteral("Failed to initialize CSV parser");
        csv_set_delim(parser, settings->delimiter);
    }
    qsizetype bodyStart = 0;
    // A field too long for any cell is refused before a parse gathers it;
    // only a record longer than the limit (a header or a piece) can hold one.
    const auto longField = [&](qsizetype from, qsizetype to) {
        if (to - from <= choices.maxFieldBytes)
            return QString();
        const qsizetype field =
            ds_csv_long_field(data.constData() + from, to - from, settings->delimiter, choices.maxFieldBytes);
        if (field < 0)
            return QString();
        const qsizetype line = std::count(file.bytes().constData(), data.constData() + from + field, '\n') + 1;
        return longFieldRefusal(fileName, choices.maxFieldBytes, line);
    };
    if (const QString refused = longField(0, ds_csv_record_end(data.constData(), data.size(), 0)); !refused.isEmpty())
        return refused;
    plan->textStart = textStart;
    if (!readHeader(parser, data, &plan->names, &bodyStart)) {
        *table = nullptr;
        return {};
    }
    plan->header = headerLine(file.bytes().constData(), textStart, data, plan->names, bodyStart, settings->delimiter);
    applyReread(choices.reread, &plan->names, settings);
    const qsizetype bodySize = data.size() - bodyStart;
    // Where '"' separates fields, quotes cannot tell where records end.
    const qsizetype pieceBytes = settings->delimiter == '"' ? bodySize
                                 : choices.pieceBytes > 0
                                     ? choices.pieceBytes
                                     : std::clamp(bodySize / k_piecesOfLargeFile, k_smallestPiece, k_largestPiece);
    plan->textStart = textStart;
    plan->pieces = std::make_unique<Pieces>(data.constData() + bodyStart, bodySize, pieceBytes);
    plan->pieces->fileOffset = textStart + bodyStart;
    const std::vector<qsizetype> &cuts = plan->pieces->cuts;
    for (size_t i = 0; i + 1 < cuts.size(); ++i)
        if (const QString refused = longField(bodyStart + cuts[i], bodyStart + cuts[i + 1]); !refused.isEmpty())
            return refused;
    // When the first records decide every kind, the pieces are read into
    // the columns in place and each piece's text given back once read;
    // otherwise every piece is read into buffers of its own, then joined.
    plan->inPlace = choices.inPlace &&
                    probeKinds(&plan->probe, plan->pieces->text, bodySize, bodySize, settings, &plan->order);
    return {};
}

// The reason text is malformed, as a refusal words it: the scan's own
// finding, else the library's message for its code.
QString faultText(DSCSVChunk::Fault fault, int code)
{
    switch (fault) {
    case DSCSVChunk::QuoteInField:
        return QStringLiteral("a quote stands inside a field that does not start with one");
    case DSCSVChunk::TextAfterQuote:
        return QStringLiteral("text follows the quote that closes a quoted field");
    case DSCSVChunk::QuoteLeftOpen:
        return QStringLiteral("a quote opens a field that no quote closes");
    case DSCSVChunk::NoFault:
        break;
    }
    return QString::fromUtf8(csv_strerror(code));
}

// The odd cells of each position over all pieces, their first ones'
// records counted in the whole table.
std::map<qsizetype, DSCSVChunk::OddCells> oddColumns(const std::vector<DSCSVChunk> &chunks)
{
    std::map<qsizetype, DSCSVChunk::OddCells> odd;
    qint64 rowAt = 0;
    for (const DSCSVChunk &chunk : chunks) {
        for (const auto &[i, cells] : chunk.oddCells()) {
            DSCSVChunk::OddCells &column = odd[i];
            if (column.strays == 0 && cells.strays > 0)
                column.strayRecord = rowAt + cells.strayRecord, column.stray = cells.stray;
            if (column.infinities == 0 && cells.infinities > 0)
                column.infinityRecord = rowAt + cells.infinityRecord, column.infinity = cells.infinity;
            if (column.values == 0 && cells.values > 0)
                column.valueKind = cells.valueKind;
            column.strays += cells.strays;
            column.infinities += cells.infinities;
            column.values += cells.values;
            column.beyond += cells.beyond;
            for (size_t w = 0; w < cells.words.size(); ++w)
                column.words[w] += cells.words[w];
        }
        rowAt += chunk.records();
    }
    return odd;
}

// The rows of a number or time column that hold a value, neither missing
// nor infinite, of its first `rows` (written, not yet finished).
qint64 valueCount(const DSColumnSlots::Slot &slot, qint64 rows)
{
    const bool time = slot.kind == DSCSVTimeOfDayCell || slot.kind == DSCSVDateCell;
    const double *values = time ? static_cast<DSTimeDataColumn *>(slot.column)->extendedTimes()
                                : static_cast<DSNumericDataColumn *>(slot.column)->extendedRows();
    return std::count_if(values, values + rows, [](double x) { return std::isfinite(x); });
}

// What one value of a column of this kind is, and what several are.
QString valueWord(int kind, bool plural)
{
    switch (kind) {
    case DSCSVDurationCell:
        return plural ? QStringLiteral("durations") : QStringLiteral("a duration");
    case DSCSVTimeOfDayCell:
        return plural ? QStringLiteral("times of day") : QStringLiteral("a time of day");
    case DSCSVDateCell:
        return plural ? QStringLiteral("dates or times") : QStringLiteral("a date or time");
    default:
        return plural ? QStringLiteral("numbers") : QStringLiteral("a number");
    }
}

// A file is read at most this many times. It is read again when a column
// is of another kind than its first cells made it (DSColumnCensus's rule:
// a number column of texts is text, a text column of few texts the kind of
// its first value), or its records reach past the header. The first
// reading finds all of that; the second may find a column first read as
// text (of few texts, which are its values of more than one kind) to be
// text after all. A first reading that finds the header one name short of
// every record (ReadAgain::shortHeader) is not counted: the file is then
// read as though for the first time.
constexpr int k_readings = 3;

} // namespace

DSDataImporterCSV::DSDataImporterCSV(const QList<QUrl> &urls) : DSDataImporter(urls), m_parser(new csv_parser{})
{
}

DSImporterInfo DSDataImporterCSV::info()
{
    return {
        .className = QStringLiteral("DSDataImporterCSV"),
        .group = DSImportGroup::DelimitedText,
        .fileTypes = {
            {.extension = "csv", .typeIdentifier = "public.comma-separated-values-text", .mimeType = "text/csv"},
            {.extension = "tab", .typeIdentifier = "org.quillmoth.ostrel.tab"},
            // Its panel names .txt last, after .tsv.
            {.extension = "txt", .typeIdentifier = "public.tab-separated-values-text", .panelRank = 1},
            {.extension = "tsv",
             .typeIdentifier = "public.tab-separated-values-text",
             .mimeType = "text/tab-separated-values"},
        },
        .make = &DSImporterInfo::makeImporter<DSDataImporterCSV>,
    };
}

DSDataImporterCSV::~DSDataImporterCSV()
{
    csv_free(m_parser.get());
}

namespace {

// The note on a column read as text by the rule: its texts among its
// filled cells, the kind of value the others are, the first text and its
// record (0-based).
QString asTextNote(const QString &where, qint64 texts, qint64 filled, int kind, const std::string &first,
                   qint64 record)
{
    return ds_as_text_note(where, texts, filled, valueWord(kind, true), QString::fromStdString(first),
                           QStringLiteral("row %1").arg(record + 1));
}

// The note on a column read as text for its whole numbers that no double
// holds (`beyond` of them).
QString digitsKeptNote(const QString &where, qint64 beyond)
{
    return ds_digits_kept_note(where, QStringLiteral("whole numbers"), beyond);
}

// Whether every record of the pieces holds exactly one field more than
// the header's `names`: a table written with its rows' names first, as R's
// write.table writes one, whose header names the fields after them. A
// trailing delimiter on every record makes one too, as R and pandas read it.
bool headerOneNameShort(const std::vector<DSCSVChunk> &chunks, qsizetype names)
{
    bool records = false;
    for (const DSCSVChunk &chunk : chunks) {
        if (chunk.records() == 0)
            continue;
        if (chunk.fewestFields() != names + 1 || chunk.mostFields() != names + 1)
            return false;
        records = true;
    }
    return records;
}

// The note on a file whose header is one name short of every record.
QString shortHeaderNote(const QString &fileName, qsizetype names)
{
    return QStringLiteral("“%1”: every record holds one field more than the header's %2 %3; the first field of each "
                          "is read into an unnamed first column, and the header names the fields after it.")
        .arg(fileName, QString::number(names), names == 1 ? QStringLiteral("name") : QStringLiteral("names"));
}

// Decides each column's kind by the rule (DSColumnCensus::readsAsText) and
// gives the notes of the file: for each number or time column its
// missing-value words and the cells that are no value of its kind; for a
// text column with values among its texts, why it is text. Or, when a
// column is to be read as another kind than it was (a number column as
// text, by the rule or for its whole numbers that no double holds; a text
// column of few texts as the kind of its first value) or the
// records reach past the header, none, with `again` asked to read the file
// again (its notes then say why). settledText: the text positions a
// reading before found to be text by the rule. A header one name short of
// every record is read again from the start, as at first, by its names
// from the second field on, before any of that: what this reading found
// of each position it would tell under another name.
QStringList oddCellNotes(const Pieces &pieces, const DSColumnSlots &slots, qsizetype columns,
                         const std::vector<bool> &settledText, const QString &fileName,
                         DSDataImporterCSV::ReadAgain *again)
{
    if (again->readings == 0 && !again->shortHeader && headerOneNameShort(pieces.chunks, columns)) {
        again->shortHeader = true;
        again->columns = columns + 1;
        again->notes << shortHeaderNote(fileName, columns);
        again->asked = true;
        return {};
    }
    const qint64 rows = pieces.records();
    QStringList notes, asText;
    std::vector<int> kinds(size_t(columns), DSCSVUndecided);
    std::vector<bool> settled(size_t(columns), false);
    for (qsizetype i = 0; i < columns; ++i)
        if (const DSColumnSlots::Slot *slot = slots.slotAt(i); slot && slot->column) {
            kinds[size_t(i)] = slot->kind;
            settled[size_t(i)] = size_t(i) < settledText.size() && settledText[size_t(i)];
        }
    const bool mayReadAgain = again->readings + 1 < k_readings;
    bool kindChanged = false;
    for (const auto &[i, cells] : oddColumns(pieces.chunks)) {
        const DSColumnSlots::Slot *slot = slots.slotAt(i);
        if (!slot || !slot->column)
            continue;
        const QString where = QStringLiteral("“%1”, column “%2”").arg(fileName, slots.nameAt(i));
        if (slot->kind == DSCSVTextCell) {
            if (settled[size_t(i)] || cells.values == 0)
                continue;
            // Its first cell was a text: its texts and values decide, as
            // they would had a value come first; whole numbers that no
            // double holds keep it text as they would a number column.
            if (DSColumnCensus::readsAsText(cells.strays, cells.values)) {
                notes << asTextNote(where, cells.strays, cells.strays + cells.values, cells.valueKind, cells.stray,
                                    cells.strayRecord);
            } else if (cells.beyond > 0) {
                notes << digitsKeptNote(where, cells.beyond);
            } else if (mayReadAgain) {
                kinds[size_t(i)] = cells.valueKind;
                kindChanged = true;
            }
            continue;
        }
        const qint64 values = valueCount(*slot, rows) + cells.infinities;
        if (mayReadAgain && DSColumnCensus::readsAsText(cells.strays, values)) {
            kinds[size_t(i)] = DSCSVTextCell;
            settled[size_t(i)] = true;
            asText << asTextNote(where, cells.strays, cells.strays + values, slot->kind, cells.stray, cells.strayRecord);
            continue;
        }
        // Whole numbers no double holds: read again as text, every digit as
        // written. (A reading that may not ask for another never meets
        // them: a column becomes numbers only where a reading before saw
        // its values and found none.)
        if (mayReadAgain && cells.beyond > 0) {
            kinds[size_t(i)] = DSCSVTextCell;
            settled[size_t(i)] = true;
            asText << digitsKeptNote(where, cells.beyond);
            continue;
        }
        DSColumnCensus census;
        census.words = cells.words;
        if (const QString said = census.wordsNote(where); !said.isEmpty())
            notes << said;
        if (cells.strays > 0)
            notes << ds_missing_cells_note(where, cells.strays,
                                           QStringLiteral("text that is not ") + valueWord(slot->kind, false),
                                           QString::fromStdString(cells.stray),
                                           QStringLiteral("row %1").arg(cells.strayRecord + 1));
        if (cells.infinities > 0)
            notes << ds_missing_cells_note(where, cells.infinities, ds_infinity_words(),
                                           QString::fromStdString(cells.infinity),
                                           QStringLiteral("row %1").arg(cells.infinityRecord + 1));
    }
    qsizetype widest = columns;
    for (const DSCSVChunk &chunk : pieces.chunks)
        widest = std::max(widest, chunk.widestRecord());
    if (!mayReadAgain || (asText.isEmpty() && !kindChanged && widest == columns))
        return notes;
    // The file is read again: its columns by the kinds found, its records'
    // fields past the header into unnamed columns.
    if (widest > columns)
        asText.prepend(QStringLiteral("“%1”: records reach past the header's %2 %3; their fields past it are read "
                                      "into %4 unnamed %5.")
                           .arg(fileName, QString::number(columns),
                                columns == 1 ? QStringLiteral("name") : QStringLiteral("names"),
                                QString::number(widest - columns),
                                widest - columns == 1 ? QStringLiteral("column") : QStringLiteral("columns")));
    kinds.resize(size_t(widest), DSCSVUndecided);
    settled.resize(size_t(widest), false);
    again->kinds = std::move(kinds);
    again->settledText = std::move(settled);
    again->columns = widest;
    again->notes << asText;
    again->asked = true;
    ++again->readings;
    return {};
}

// How each column was read, in the file's order: its field, its header
// name, its kind, the forms of its numbers, the words it read as missing
// (R's NA alone in a text column, which keeps the others as written).
std::vector<DSSourceColumn> sourceColumns(const Pieces &pieces, const DSColumnSlots &slots,
                                          const DSCSVChunk::Settings &settings)
{
    const std::map<qsizetype, DSCSVChunk::OddCells> odd = oddColumns(pieces.chunks);
    std::vector<DSSourceColumn> columns;
    for (qsizetype i = 0; i < slots.size(); ++i) {
        const DSColumnSlots::Slot *slot = slots.slotAt(i);
        if (!slot || !slot->column)
            continue;
        DSSourceColumn c;
        c.column = slot->column->serial();
        c.position = i;
        c.name = slots.nameAt(i);
        switch (slot->kind) {
        case DSCSVTextCell:
            c.kind = DSSourceColumn::Kind::Text;
            c.missingWords << DSColumnCensus::spelling(DSColumnCensus::k_na);
            break;
        case DSCSVDurationCell:
            c.kind = DSSourceColumn::Kind::Duration;
            break;
        case DSCSVTimeOfDayCell:
            c.kind = DSSourceColumn::Kind::TimeOfDay;
            break;
        case DSCSVDateCell:
            c.kind = DSSourceColumn::Kind::Time;
            break;
        default:
            c.kind = DSSourceColumn::Kind::Number;
            break;
        }
        if (c.kind != DSSourceColumn::Kind::Text) {
            if (const auto found = odd.find(i); found != odd.end()) {
                DSColumnCensus census;
                census.words = found->second.words;
                c.missingWords = census.spellings();
                if (found->second.infinities > 0)
                    c.forms |= DSSourceColumn::Infinity;
                if (found->second.strays > 0)
                    c.forms |= DSSourceColumn::Strays;
            }
        }
        for (const DSCSVChunk &chunk : pieces.chunks)
            c.forms |= chunk.paddedForms(i);
        if (c.kind == DSSourceColumn::Kind::Number) {
            for (const DSCSVChunk &chunk : pieces.chunks)
                c.forms |= chunk.numberForms(i);
            if (i < settings.decimalComma.size() && settings.decimalComma[i])
                c.forms |= DSSourceColumn::DecimalComma;
        }
        columns.push_back(std::move(c));
    }
    return columns;
}

} // namespace

DSDataTable *DSDataImporterCSV::parseData(QByteArray data, const QString &fileName, DSObjectPool &pool,
                                          double progressStart, double progressEnd, std::optional<DSError> *error)
{
    ReadAgain again;
    for (;;) {
        // Bytes handed over stay whole (nothing is given back), so a
        // reading again takes them once more.
        DSCSVFileText text(data);
        again.asked = false;
        DSDataTable *table = parseText(text, fileName, pool, progressStart, progressEnd, error, &again);
        if (table || !again.asked)
            return table;
    }
}

DSDataTable *DSDataImporterCSV::parseText(DSCSVFileText &file, const QString &fileName, DSObjectPool &pool,
                                          double progressStart, double progressEnd, std::optional<DSError> *error,
                                          ReadAgain *again)
{
    error->reset();
    const auto csvError = [&](int code, const QString &where, const QString &reason) {
        *error = ds_make_error(code, QStringLiteral("%1: CSV error %2: %3").arg(fileName, where, reason));
        return nullptr;
    };
    const auto failure = [&](const QString &message) {
        *error = ds_make_error(1, message);
        return nullptr;
    };
    auto plan = std::make_unique<ReadPlan>();
    DSCSVChunk::Settings settings;
    DSDataTable *table = again->table;
    const Reread reread{again->columns, again->kinds, again->settledText, again->shortHeader};
    bool planned = false;
    if (file.isStreamed()) {
        qint64 longFieldLine = 0;
        if (planStream(file, m_parser.get(), m_delimiter, m_pieceBytes, reread, &settings, plan.get(),
                       m_maxFieldBytes, &longFieldLine)) {
            if (!table)
                table = pool.insertNewObject<DSDataTable>(QStringLiteral("DSDataTable"));
            if (!table)
                return failure(QStringLiteral("The document has no tables to import into."));
            planned = true;
        } else if (longFieldLine > 0) {
            return failure(longFieldRefusal(fileName, m_maxFieldBytes, longFieldLine));
        } else {
            plan = std::make_unique<ReadPlan>();
            settings = DSCSVChunk::Settings();
            file.readWhole();
        }
    }
    if (!planned) {
        const ReadChoices choices{m_delimiter, m_pieceBytes, m_readsInPlace, m_maxFieldBytes, reread};
        const QString failed = planWhole(file, fileName, m_parser.get(), choices,
                                         pool, &settings, plan.get(), &table);
        if (!failed.isEmpty())
            return failure(failed);
        if (!table)
            return csvError(csv_error(m_parser.get()),
                            QStringLiteral("in the header on line %1").arg(file.lineOf(plan->textStart)),
                            QString::fromUtf8(csv_strerror(csv_error(m_parser.get()))));
    }
    Pieces &pieces = *plan->pieces;
    const bool inPlace = plan->inPlace;
    const std::vector<qsizetype> &order = plan->order;
    DSColumnSlots slots;
    slots.reset(plan->names);
    // The text's bytes from its header on, over which progress is told.
    const qint64 total = (file.isStreamed() ? file.streamedSize() : file.bytes().size()) - plan->textStart;
    std::vector<qint64> rowAt;
    if (inPlace) {
        const QString failed = readInPlace(
            pieces, settings, order, plan->probe, pool, &slots, table, this, progressStart, progressEnd, total,
            [&](size_t p) {
                file.release(pieces.fileOffset + pieces.cuts[p], pieces.fileOffset + pieces.cuts[p + 1]);
            },
            &rowAt);
        if (!failed.isEmpty())
            return failure(failed);
    } else {
        readPieces(pieces, &settings, this, progressStart, progressEnd, total, &plan->order);
    }
    const size_t n = pieces.chunks.size();
    size_t malformed = 0;
    while (malformed < n && pieces.outcomes[malformed] != DSCSVChunk::Malformed)
        ++malformed;
    // Where the fault is, read before the text is given back.
    const qint64 faultLine =
        malformed < n ? file.lineOf(pieces.fileOffset + pieces.cuts[malformed] + pieces.chunks[malformed].faultOffset())
                      : 0;
    file.releaseAll();
    if (malformed < n || pieces.any(DSCSVChunk::OutOfMemory) || pieces.any(DSCSVChunk::Miscounted) ||
        pieces.any(DSCSVChunk::Stopped) || asyncAbort()) {
        slots.teardown();
        if (malformed < n) {
            const DSCSVChunk &chunk = pieces.chunks[malformed];
            return csvError(chunk.errorCode(), QStringLiteral("on line %1").arg(faultLine),
                            faultText(chunk.fault(), chunk.errorCode()));
        }
        if (pieces.any(DSCSVChunk::OutOfMemory))
            return failure(QStringLiteral("Out of memory"));
        // Records counted one way and read another: a fault of this reader.
        if (pieces.any(DSCSVChunk::Miscounted))
            return failure(QStringLiteral("“%1” could not be imported.").arg(fileName));
        return nullptr;
    }
    if (inPlace) {
        if (!finishInPlace(pieces, order, slots, rowAt)) {
            slots.teardown();
            return failure(QStringLiteral("Out of memory"));
        }
    } else if (const QString failed = fillTable(pieces, settings.kinds, order, pool, &slots, table);
               !failed.isEmpty()) {
        return failure(failed);
    }
    const qint64 records = pieces.records();
    const QStringList notes = oddCellNotes(pieces, slots, settings.columns, settings.settledText, fileName, again);
    if (again->asked) {
        // Read again from the start into the same table.
        again->table = table;
        slots.detach();
        pieces.release();
        return nullptr;
    }
    table->setNum_records(records);
    // How the command texts read the file again.
    DSTableSource source;
    source.delimiter = char(settings.delimiter);
    source.encoding = plan->encoding;
    source.shortHeader = again->shortHeader;
    source.columns = sourceColumns(pieces, slots, settings);
    noteLines(plan->header, pieces.chunks, settings.delimiter, &source);
    // Before the columns store their values, which is when an import of
    // 100,000 columns peaks.
    pieces.release();
    table->setName(QFileInfo(fileName).completeBaseName());
    table->setSource(std::move(source));
    if (!slots.finish())
        return failure(QStringLiteral("Out of memory"));
    if (!plan->encoding.isEmpty())
        addAsyncNote(QStringLiteral("“%1” is not UTF-8 text; it was read as %2.").arg(fileName, plan->encoding));
    addAsyncNotes(again->notes);
    addAsyncNotes(notes);
    if (records == 0)
        addAsyncNote(QStringLiteral("“%1” names its columns but holds no records.").arg(fileName));
    return table;
}


bool DSDataImporterCSV::parseIntoPool(DSObjectPool &pool, DSError *error)
{
    const qsizetype n = urls().size();
    for (qsizetype i = 0; i < n; ++i) {
        const QUrl &url = urls()[i];
        QFile file(url.toLocalFile());
        std::optional<DSError> failure;
        qint64 available = 0;
        if (!file.open(QIODevice::ReadOnly)) {
            failure = ds_make_error(1, QStringLiteral("Failed to open file for reading: %1").arg(url.toString()));
        } else if (const qint64 needed = memoryEstimate(file); !ds_memory_suffices(needed, &available)) {
            failure = ds_make_error(
                1, ds_not_enough_memory(QStringLiteral("import “%1”").arg(url.fileName()), needed, available));
        } else {
            ReadAgain again;
            DSDataTable *table = nullptr;
            do {
                DSCSVFileText text;
                again.asked = false;
                file.seek(0);
                if (!m_readsInPlace || !text.stream(file, m_streamsFrom))
                    text.read(file);
                table = parseText(text, url.fileName(), pool, double(i) / n, double(i + 1) / n, &failure, &again);
            } while (!table && again.asked && !asyncAbort());
            if (!table && !failure && !asyncAbort())
                failure = ds_make_error(1, QStringLiteral("“%1” could not be imported.").arg(url.fileName()));
        }
        if (failure || asyncAbort()) {
            if (error && failure)
                *error = *failure;
            return false;
        }
    }
    return true;
}
