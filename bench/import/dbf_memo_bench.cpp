// A dBase III table whose memo file its writer left without end marks
// (each memo padded with zeros to its block's end, as the memo file of the
// tests' memo_unmarked fixture): 2,000, 10,000 and 50,000 records, one memo
// each of 200 to 700 bytes, written into a temporary folder and imported
// whole. Before each memo was bounded, each read on to the file's end: 12 s
// of CPU for 2,000 memos, 62 s for 10,000 (5 MB), 50,000 not finishing.
// Now (load average 30 on 8 cores, min of 3): 18 ms, 92 ms and 0.65 s.
//
//   dbf_memo_bench --benchmark_counters_tabular=true
#include "bench/ds_bench_minimum.h"
#include "bench/ds_import_file_bench.h"
#include "import/DSDataImporterDBF.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <cstdint>

namespace {

constexpr int k_blockSize = 512;

// The table and its memo file in the folder, `records` records of a name
// and a memo: "t.dbf" and "t.dbt".
bool writeUnmarkedTable(const QString &folder, int records)
{
    QByteArray memos(k_blockSize, '\0');
    QByteArray rows;
    for (int r = 0; r < records; ++r) {
        const QByteArray text = QByteArray("memo ") + QByteArray::number(r) + ' ' + QByteArray(200 + r % 500, 'x');
        const qsizetype block = memos.size() / k_blockSize;
        memos += text + QByteArray(-text.size() & (k_blockSize - 1), '\0');
        rows += ' ' + QByteArray::number(r).leftJustified(10, ' ') + QByteArray::number(block).rightJustified(10, ' ');
    }
    qToLittleEndian<quint32>(quint32(memos.size() / k_blockSize), memos.data());
    constexpr int k_fields = 2, k_headerLength = 32 + 32 * k_fields + 1, k_recordLength = 1 + 10 + 10;
    QByteArray header(32, '\0');
    header[0] = char(0x83);
    header[1] = 126, header[2] = 12, header[3] = 15;
    qToLittleEndian<quint32>(quint32(records), header.data() + 4);
    qToLittleEndian<quint16>(k_headerLength, header.data() + 8);
    qToLittleEndian<quint16>(k_recordLength, header.data() + 10);
    const auto field = [](const char *name, char type, int offset) {
        QByteArray descriptor(32, '\0');
        descriptor.replace(0, qsizetype(qstrlen(name)), name);
        descriptor[11] = type;
        qToLittleEndian<quint32>(quint32(offset), descriptor.data() + 12);
        descriptor[16] = 10;
        return descriptor;
    };
    header += field("NAME", 'C', 1) + field("NOTE", 'M', 11) + '\r';
    QFile table(folder + QStringLiteral("/t.dbf")), memo(folder + QStringLiteral("/t.dbt"));
    return table.open(QIODevice::WriteOnly) && table.write(header + rows + '\x1A') > 0 &&
           memo.open(QIODevice::WriteOnly) && memo.write(memos) == memos.size();
}

void ImportUnmarkedMemos(benchmark::State &state)
{
    QTemporaryDir folder;
    if (!folder.isValid() || !writeUnmarkedTable(folder.path(), int(state.range(0)))) {
        state.SkipWithError("could not write the table");
        return;
    }
    const QUrl url = QUrl::fromLocalFile(folder.filePath(QStringLiteral("t.dbf")));
    const auto model = ds_bench_import_model();
    for (auto _ : state) {
        DSDataImporterDBF importer({url});
        importer.asyncParse(model);
        if (!importer.asyncResult()) {
            state.SkipWithError("the import failed");
            return;
        }
    }
    state.SetBytesProcessed(state.iterations() * QFileInfo(folder.filePath(QStringLiteral("t.dbt"))).size());
}
BENCHMARK(ImportUnmarkedMemos)
    ->Arg(2000)
    ->Arg(10000)
    ->Arg(50000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->ComputeStatistics("min", ds_bench_minimum)
    ->ReportAggregatesOnly();

} // namespace

BENCHMARK_MAIN();
