// libFuzzer target of the delimited-text importer: the first byte picks the
// delimiter (detected, comma, tab or semicolon) and the size of the pieces
// read side by side, the rest is a file's text. Every table that comes out
// is read back, so saving and decoding its columns run on what the parse
// stored; the text read in one piece must give the same rows or the same
// failure. The direct scan of the text must split it as libcsv does: the
// same outcome, records and cells of every column.
#include "fuzz_support.h"

#include "import/DSCSVChunk.h"
#include "import/DSDataImporterCSV.h"
#include "model/DSDataTable.h"
#include "platform/store/DSObjectPool.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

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
        if (a.kind != b.kind || a.pending != b.pending || a.firstRow != b.firstRow || a.firstCell != b.firstCell ||
            !sameBuffers(a.values, b.values) || !sameBuffers(a.intervals, b.intervals) ||
            !sameBuffers(a.offsets, b.offsets) || !sameBuffers(a.text, b.text))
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
        std::optional<DSError> error;
        if (DSDataTable *table = importer.parseData(text, QStringLiteral("fuzz.csv"), pool, 0, 1, &error)) {
            records[whole] = table->num_records();
            // Windows-1252 bytes take up to 3 in UTF-8.
            ds_fuzz_read_back(pool, 3 * size);
        }
    }
    if (records[0] != records[1])
        __builtin_trap();
    if (!scanSplitsAsLibcsv(text, delimiters[data[0] % 4] ? (unsigned char)delimiters[data[0] % 4] : ','))
        __builtin_trap();
    return 0;
}
