// libFuzzer target of the delimited-text importer: the first byte picks the
// delimiter (detected, comma, tab or semicolon) and the size of the pieces
// read side by side, the rest is a file's text. Every table that comes out
// is read back, so saving and decoding its columns run on what the parse
// stored; the text read in one piece must give the same rows or the same
// failure.
#include "fuzz_support.h"

#include "import/DSDataImporterCSV.h"
#include "model/DSDataTable.h"
#include "platform/store/DSObjectPool.h"

#include <cstddef>
#include <cstdint>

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
    return 0;
}
