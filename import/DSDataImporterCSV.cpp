#include "import/DSDataImporterCSV.h"

#include "import/DSCSVChunk.h"
#include "import/DSColumnSlots.h"
#include "import/ds_csv_number.h"
#include "import/ds_csv_records.h"
#include "import/ds_text_decoding.h"
#include "import/ds_text_file.h"
#include "model/DSColumnBuffer.h"
#include "model/DSDataTable.h"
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

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <numeric>
#include <string>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace {

// Drops a UTF-8 byte-order mark, then leading comment ("#") and blank
// lines. False when nothing is left.
bool skipPreamble(QByteArray *data)
{
    if (data->size() > 2 && data->startsWith("\xEF\xBB\xBF"))
        data->remove(0, 3);
    qsizetype start = 0;
    while (start < data->size() && ((*data)[start] == '\n' || (*data)[start] == '\r' || (*data)[start] == '#')) {
        const qsizetype lineFeed = data->indexOf('\n', start);
        if (lineFeed < 0)
            return false;
        start = lineFeed + 1;
        while (start < data->size() && ((*data)[start] == '\n' || (*data)[start] == '\r'))
            ++start;
    }
    data->remove(0, start);
    return !data->isEmpty();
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

// A large file is read in pieces of this size side by side.
constexpr qint64 k_readPiece = qint64(8) << 20;

// The whole file's bytes. A large regular file is read in pieces side by
// side into one block that asks for huge pages, so that neither the copy
// from the page cache nor the first touch of the block waits on one core;
// anything else (or a file whose size changed while read) by readAll().
QByteArray readWhole(QFile &file)
{
    const qint64 size = file.size();
    if (size < 2 * k_readPiece || file.isSequential() || file.handle() < 0)
        return file.readAll();
    QByteArray bytes(size, Qt::Uninitialized);
    ds_advise_huge_pages(bytes.data(), size_t(size));
    const uint64_t n = uint64_t((size + k_readPiece - 1) / k_readPiece);
    std::atomic<bool> whole{true};
    ds_dispatch_apply(n, [&](uint64_t i) {
        for (qint64 at = qint64(i) * k_readPiece, end = std::min(at + k_readPiece, size); at < end;) {
            const ssize_t got = ::pread(file.handle(), bytes.data() + at, size_t(end - at), off_t(at));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0) {
                whole = false;
                return;
            }
            at += got;
        }
    });
    char more = 0;
    if (whole && ::pread(file.handle(), &more, 1, off_t(size)) == 0)
        return bytes;
    file.seek(0);
    return file.readAll();
}

// About the memory an import of the file takes at its peak: the file's
// bytes and the columns and pieces parsed from them beside them, measured
// at about 2.5 times the file on tables of numbers, dates and texts.
qint64 memoryEstimate(const QFile &file)
{
    return file.isSequential() ? 0 : file.size() * 5 / 2;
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
            if (std::floor(100 * p) != std::floor(100 * importer->asyncProgress()))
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
// byte textAt on: rows and bytes the column was extended by.
void writePiece(DSColumnSlots::Slot &slot, DSCSVChunk &chunk, qsizetype i, qint64 at, qint64 textAt)
{
    DSCSVChunk::Column &piece = chunk.column(i);
    if (piece.kind == DSCSVUndecided)
        return slot.data->writeEmptyRows(at, chunk.records());
    Q_ASSERT(piece.kind == slot.kind);
    switch (piece.kind) {
    case DSCSVNumberCell:
    case DSCSVDurationCell:
        return static_cast<DSNumericDataColumn *>(slot.column)->writeValues(at, piece.values.data(), piece.values.used());
    case DSCSVTimeOfDayCell:
    case DSCSVDateCell:
        return static_cast<DSTimeDataColumn *>(slot.column)
            ->writeTimeValues(at, piece.values.data(), piece.intervals.data(), piece.values.used());
    default:
        return static_cast<DSTextDataColumn *>(slot.column)
            ->writeTextValues(at, piece.offsets.data(), piece.offsets.used(), textAt, piece.text.data(),
                              piece.text.used());
    }
}

// The pieces in file order, read side by side.
struct Pieces
{
    const char *text = nullptr;
    std::vector<qsizetype> cuts;
    std::vector<DSCSVChunk> chunks;
    std::vector<DSCSVChunk::Outcome> outcomes;
    std::vector<size_t> deciders;

    Pieces(const char *body, qsizetype size, qsizetype pieceBytes)
        : text(body), cuts(ds_csv_record_pieces(body, size, pieceBytes)), chunks(cuts.size() - 1),
          outcomes(chunks.size(), DSCSVChunk::Parsed)
    {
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
    bool any(DSCSVChunk::Outcome outcome) const
    {
        return std::find(outcomes.begin(), outcomes.end(), outcome) != outcomes.end();
    }
    // The first value at position i, which decided its kind.
    const std::string &firstCell(qsizetype i) { return chunks[deciders[size_t(i)]].column(i).firstCell; }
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
    // deciders (none for a position without a value). In *order the decided
    // positions, in the order their first values come in the file. Answers
    // the pieces that decided another kind somewhere: one pass over the file
    // would have read them by these kinds.
    std::vector<size_t> decideKinds(qsizetype columns, std::vector<int> *kinds, std::vector<qsizetype> *order)
    {
        kinds->assign(size_t(columns), DSCSVUndecided);
        deciders.assign(size_t(columns), chunks.size());
        std::vector<std::tuple<size_t, qint64, qsizetype>> firsts;
        std::vector<size_t> again;
        for (size_t c = 0; c < chunks.size(); ++c) {
            bool differs = false;
            for (qsizetype i = 0; i < columns; ++i) {
                const DSCSVChunk::Column &piece = chunks[c].column(i);
                int &kind = (*kinds)[size_t(i)];
                if (piece.kind == DSCSVUndecided)
                    continue;
                if (kind == DSCSVUndecided) {
                    kind = piece.kind;
                    deciders[size_t(i)] = c;
                    firsts.emplace_back(c, piece.firstRow, i);
                }
                differs = differs || piece.kind != kind;
            }
            if (differs)
                again.push_back(c);
        }
        std::sort(firsts.begin(), firsts.end());
        for (const auto &first : firsts)
            order->push_back(std::get<2>(first));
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

// Makes the columns of the positions in order, as one pass makes them,
// extends each to all the pieces' rows (a text column's texts to all their
// bytes), then writes every piece of every column where its rows fall, the
// pieces side by side, freeing each piece's buffers once written. An error
// message when it fails (the columns' buffers then released).
QString fillTable(Pieces &pieces, const std::vector<int> &kinds, const std::vector<qsizetype> &order,
                  DSObjectPool &pool, DSColumnSlots *slots, DSTable *table)
{
    for (qsizetype i : order) {
        const QString placed = placeColumn(pool, *slots, i, kinds[size_t(i)], pieces.firstCell(i).c_str(), table);
        if (!placed.isEmpty()) {
            slots->teardown();
            return placed;
        }
    }
    const size_t n = pieces.chunks.size();
    // Where each piece's rows start, then (a column at a time) its texts.
    std::vector<qint64> rowAt(n + 1, 0);
    for (size_t p = 0; p < n; ++p)
        rowAt[p + 1] = rowAt[p] + pieces.chunks[p].records();
    std::vector<std::vector<qint64>> textAt(order.size());
    std::vector<DSColumnSlots::Slot *> slotOf(order.size());
    bool extended = true;
    for (size_t k = 0; k < order.size() && extended; ++k) {
        const qsizetype i = order[k];
        DSColumnSlots::Slot &slot = *(slotOf[k] = slots->slotAt(i));
        extended = slot.data->extendRows(rowAt[n]);
        if (slot.kind != DSCSVTextCell)
            continue;
        textAt[k].assign(n + 1, 0);
        for (size_t p = 0; p < n; ++p)
            textAt[k][p + 1] = textAt[k][p] + pieces.chunks[p].column(i).text.used();
        extended = extended && static_cast<DSTextDataColumn *>(slot.column)->extendTexts(textAt[k][n]);
    }
    if (!extended) {
        slots->teardown();
        return QStringLiteral("Out of memory");
    }
    ds_dispatch_apply(order.size() * n, [&](uint64_t task) {
        const size_t k = task / n, p = task % n;
        const qsizetype i = order[k];
        writePiece(*slotOf[k], pieces.chunks[p], i, rowAt[p], textAt[k].empty() ? 0 : textAt[k][p]);
        pieces.chunks[p].release(i);
    });
    return {};
}

} // namespace

DSDataImporterCSV::DSDataImporterCSV(const QList<QUrl> &urls) : DSDataImporter(urls), m_parser(new csv_parser{})
{
}

DSDataImporterCSV::~DSDataImporterCSV()
{
    csv_free(m_parser.get());
}

DSDataTable *DSDataImporterCSV::parseData(QByteArray data, const QString &fileName, DSObjectPool &pool,
                                          double progressStart, double progressEnd, std::optional<DSError> *error)
{
    error->reset();
    const auto csvError = [&](int code) {
        *error = ds_make_error(code, QStringLiteral("%1: CSV error: %2").arg(fileName, QString::fromUtf8(csv_strerror(code))));
        return nullptr;
    };
    const auto failure = [&](const QString &message) {
        *error = ds_make_error(1, message);
        return nullptr;
    };
    csv_free(m_parser.get());
    if (csv_init(m_parser.get(), k_strict) != 0)
        return failure(QStringLiteral("Failed to initialize CSV parser"));
    if (const QString refused = ds_text_file_to_utf8(&data, fileName); !refused.isEmpty())
        return failure(refused);
    if (!skipPreamble(&data))
        return failure(QStringLiteral("“%1” holds no data.").arg(fileName));
    auto *table = pool.insertNewObject<DSDataTable>(QStringLiteral("DSDataTable"));
    if (!table)
        return failure(QStringLiteral("The document has no tables to import into."));

    DSCSVChunk::Settings settings;
    if (m_delimiter != 0)
        csv_set_delim(m_parser.get(), (unsigned char)(m_delimiter & 0xFF));
    else
        ds_sniff_delimiter(m_parser.get(), data.constData(), size_t(data.size()));
    settings.delimiter = csv_get_delim(m_parser.get());
    // Files written with ";" between fields, chosen or found, are those of
    // the locales that write "1,5" for one and a half.
    if (settings.delimiter == ';') {
        settings.decimalComma = decimalCommaColumns(m_parser.get(), data);
        csv_free(m_parser.get());
        if (csv_init(m_parser.get(), k_strict) != 0)
            return failure(QStringLiteral("Failed to initialize CSV parser"));
        csv_set_delim(m_parser.get(), settings.delimiter);
    }

    QStringList names;
    qsizetype bodyStart = 0;
    if (!readHeader(m_parser.get(), data, &names, &bodyStart))
        return csvError(csv_error(m_parser.get()));
    settings.columns = names.size();

    const qsizetype bodySize = data.size() - bodyStart;
    // Where '"' separates fields, quotes cannot tell where records end.
    const qsizetype pieceBytes = settings.delimiter == '"' ? bodySize
                                 : m_pieceBytes > 0
                                     ? m_pieceBytes
                                     : std::clamp(bodySize / k_piecesOfLargeFile, k_smallestPiece, k_largestPiece);
    Pieces pieces(data.constData() + bodyStart, bodySize, pieceBytes);
    std::vector<qsizetype> order;
    readPieces(pieces, &settings, this, progressStart, progressEnd, data.size(), &order);
    for (size_t i = 0; i < pieces.chunks.size(); ++i)
        if (pieces.outcomes[i] == DSCSVChunk::Malformed)
            return csvError(pieces.chunks[i].errorCode());
    if (pieces.any(DSCSVChunk::OutOfMemory))
        return failure(QStringLiteral("Out of memory"));
    if (pieces.any(DSCSVChunk::Stopped) || asyncAbort())
        return nullptr;

    DSColumnSlots slots;
    slots.reset(names);
    const QString failed = fillTable(pieces, settings.kinds, order, pool, &slots, table);
    if (!failed.isEmpty())
        return failure(failed);
    table->setNum_records(pieces.records());
    // Before the columns store their values, which is when an import of
    // 100,000 columns peaks.
    pieces.release();
    table->setName(QFileInfo(fileName).completeBaseName());
    if (!slots.finish())
        return failure(QStringLiteral("Out of memory"));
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
        if (!file.open(QIODevice::ReadOnly))
            failure = ds_make_error(1, QStringLiteral("Failed to open file for reading: %1").arg(url.toString()));
        else if (const qint64 needed = memoryEstimate(file); !ds_memory_suffices(needed, &available))
            failure = ds_make_error(
                1, ds_not_enough_memory(QStringLiteral("import “%1”").arg(url.fileName()), needed, available));
        else if (!parseData(readWhole(file), url.fileName(), pool, double(i) / n,
                            double(i + 1) / n, &failure) &&
                 !failure && !asyncAbort())
            failure = ds_make_error(1, QStringLiteral("“%1” could not be imported.").arg(url.fileName()));
        if (failure || asyncAbort()) {
            if (error && failure)
                *error = *failure;
            return false;
        }
    }
    return true;
}
