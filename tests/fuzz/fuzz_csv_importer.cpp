// libFuzzer target of the delimited-text importer: the first byte picks the
// delimiter (detected, comma, tab or semicolon) and the size of the pieces
// read side by side, the rest is a file's text. Every table that comes out
// is read back, so saving and decoding its columns run on what the parse
// stored; the text read in one piece must give the same rows or the same
// failure. The direct scan of the text must split it as libcsv does: the
// same outcome, records and cells of every column. Every way this processor
// runs of scanning the text's stretches of the pieces' size, whole and a
// block at a time, must find the quotes, record ends, records and UTF-8
// edges that reading them a byte at a time finds.
#include "fuzz_support.h"

#include "import/DSCSVChunk.h"
#include "import/DSDataImporterCSV.h"
#include "import/ds_csv_stretch_scan.h"
#include "model/DSDataTable.h"
#include "platform/store/DSObjectPool.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

template <typename T>
bool sameBuffers(const DSColumnBuffer<T> &a, const DSColumnBuffer<T> &b)
{
    return a.used() == b.used() && (a.used() == 0 || std::memcmp(a.data(), b.data(), size_t(a.used()) * sizeof(T)) == 0);
}

// Whether the direct scan and libcsv read the text alike, as one piece of
// three columns.
bool scanSplitsAsLibcsv(const QByteArray &text, unsigned char delimiter)
{
    DSCSVChunk chunks[2];
    DSCSVChunk::Outcome outcomes[2];
    for (int k = 0; k < 2; ++k) {
        DSCSVChunk::Settings settings;
        settings.delimiter = delimiter;
        settings.columns = 3;
        settings.libcsvOnly = k == 1;
        outcomes[k] = chunks[k].parse(text.constData(), text.size(), settings, [](qint64) { return true; });
    }
    if (outcomes[0] != outcomes[1] || chunks[0].errorCode() != chunks[1].errorCode())
        return false;
    if (outcomes[0] != DSCSVChunk::Parsed)
        return true;
    if (chunks[0].records() != chunks[1].records())
        return false;
    for (qsizetype i = 0; i < 3; ++i) {
        const DSCSVChunk::Column &a = chunks[0].column(i), &b = chunks[1].column(i);
        if (a.kind != b.kind || chunks[0].pending(i) != chunks[1].pending(i) ||
            chunks[0].firstRow(i) != chunks[1].firstRow(i) || chunks[0].firstCell(i) != chunks[1].firstCell(i) ||
            !sameBuffers(a.values, b.values) || !sameBuffers(a.intervals, b.intervals) ||
            !sameBuffers(a.offsets, b.offsets) || !sameBuffers(a.text, b.text))
            return false;
    }
    return true;
}

// Whether every scan of the stretch [0, size) of text, followed by `after`
// bytes, answers what reading it a byte at a time answers; the scan in
// slices reads each slice from a copy of just the bytes it may read.
bool scansAsBytes(const char *stretch, qsizetype size, qsizetype after, unsigned char delimiter, bool first)
{
    const DSCSVStretchEnds ends = ds_csv_stretch_ends(stretch, size, delimiter, first);
    const DSPlainStretch plain = ds_text_plain_stretch(stretch, size, after);
    std::vector<char> slice;
    const auto source = [&](qsizetype from, qsizetype to) -> const char * {
        slice.assign(stretch + from, stretch + std::min(to + 3, size + after));
        return slice.data();
    };
    for (DSCSVScanPath path : {DSCSVScanPath::Portable, DSCSVScanPath::Sse2, DSCSVScanPath::Avx2}) {
        if (!ds_csv_scan_path_runs(path))
            continue;
        const DSCSVStretchScan whole = ds_csv_scan_stretch(path, stretch, size, after, delimiter, first);
        const DSCSVStretchScan sliced = *ds_csv_scan_stretch_in_slices(path, size, after, delimiter, first, 64, source);
        for (const DSCSVStretchScan &scan : {whole, sliced})
            if (!(scan.ends == ends) || !(scan.plain == plain))
                return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    static const qint64 delimiters[] = {0, ',', '\t', ';'};
    const QByteArray text(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    qint64 records[2] = {-1, -1};
    for (int whole = 0; whole < 2; ++whole) {
        DSObjectPool pool(ds_fuzz_model());
        DSDataImporterCSV importer({});
        importer.setDelimiter(delimiters[data[0] % 4]);
        importer.setPieceBytes(whole ? qint64(size) : 1 + data[0] / 4);
        // Small enough for the inputs to reach: a field past it is refused
        // alike, whatever the pieces.
        importer.setMaxFieldBytes(2048);
        std::optional<DSError> error;
        if (DSDataTable *table = importer.parseData(text, QStringLiteral("fuzz.csv"), pool, 0, 1, &error)) {
            records[whole] = table->num_records();
            // Windows-1252 bytes take up to 3 in UTF-8.
            ds_fuzz_read_back(pool, 3 * size);
        }
    }
    if (records[0] != records[1])
        __builtin_trap();
    const unsigned char delimiter = delimiters[data[0] % 4] ? (unsigned char)delimiters[data[0] % 4] : ',';
    if (!scanSplitsAsLibcsv(text, delimiter))
        __builtin_trap();
    const qsizetype stretchBytes = 1 + data[0] / 4;
    for (qsizetype from = 0; from < text.size(); from += stretchBytes) {
        const qsizetype length = std::min(stretchBytes, text.size() - from);
        const qsizetype after = std::min<qsizetype>(text.size() - from - length, 3);
        if (!scansAsBytes(text.constData() + from, length, after, delimiter, from == 0))
            __builtin_trap();
    }
    return 0;
}
