// A dBase table, a comma-separated text and a fixed-width text read by its
// Stata dictionary, 94,000
// records of 40 number fields (76 MB), each field holding three whole
// numbers past what a double holds near the table's end, so that every
// field is read as its digits (long); against the same files, the same
// size, whose numbers a double holds (plain). Each import's time (wall and
// the process's CPU) and the peak resident memory it took over what was
// resident before it (peak_rss_mb) and the pool's column objects (columns:
// 41 a reading). The files are written by make_long_numbers.py into the
// folder OSTREL_LONG_NUMBERS_DIR names; run_long_numbers_bench.sh does
// both.
//
//   long_numbers_bench --benchmark_counters_tabular=true
#include "bench/ds_bench_memory.h"
#include "bench/ds_bench_minimum.h"
#include "bench/ds_import_file_bench.h"
#include "import/DSDataImporterCSV.h"
#include "import/DSDataImporterDBF.h"
#include "import/DSDataImporterDCT.h"
#include "import/dictionary/dct_parse.h"

#include <QDir>
#include <QFile>

#include <malloc.h>

#include <memory>

namespace {

// The folder of the files; empty, the benchmark skipped with a hint, when
// it is not set or holds no long.dbf.
QString benchFolder(benchmark::State &state)
{
    const QString folder = QString::fromLocal8Bit(qgetenv("OSTREL_LONG_NUMBERS_DIR"));
    if (folder.isEmpty() || !QFile::exists(QDir(folder).filePath(QStringLiteral("long.dbf")))) {
        state.SkipWithError("set OSTREL_LONG_NUMBERS_DIR to the folder make_long_numbers.py wrote");
        return {};
    }
    return folder;
}

enum class Kind { DBF, CSV, DCT };

// The importer of the variant's file: the table, the comma-separated text,
// or the fixed-width text with its dictionary.
std::unique_ptr<DSDataImporter> importerOf(const QString &folder, const QString &variant, Kind kind)
{
    const QDir dir(folder);
    if (kind == Kind::DBF)
        return std::make_unique<DSDataImporterDBF>(
            QList<QUrl>{QUrl::fromLocalFile(dir.filePath(variant + QStringLiteral(".dbf")))});
    if (kind == Kind::CSV)
        return std::make_unique<DSDataImporterCSV>(
            QList<QUrl>{QUrl::fromLocalFile(dir.filePath(variant + QStringLiteral(".csv")))});
    auto importer = std::make_unique<DSDataImporterDCT>(
        QList<QUrl>{QUrl::fromLocalFile(dir.filePath(variant + QStringLiteral(".dat")))});
    QFile file(dir.filePath(variant + QStringLiteral(".dct")));
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    const QByteArray text = file.readAll();
    importer->setDct(dct_parse(text.constData(), size_t(text.size()), nullptr));
    return importer;
}

// Starts the peak resident size again from what is resident now, the
// memory the allocator kept from the imports before given back; false
// where the kernel does not allow it.
bool resetPeak()
{
    malloc_trim(0);
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

void importLongNumbers(benchmark::State &state, const QString &variant, Kind kind)
{
    const QString folder = benchFolder(state);
    if (folder.isEmpty())
        return;
    const auto model = ds_bench_import_model();
    double peak = 0;
    qint64 columns = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<DSDataImporter> importer = importerOf(folder, variant, kind);
        const bool reset = resetPeak();
        const qint64 before = ds_bench_status_kilobytes("VmRSS");
        state.ResumeTiming();
        importer->asyncParse(model);
        state.PauseTiming();
        if (!importer->asyncResult()) {
            const QString why =
                importer->asyncError() ? importer->asyncError()->localizedDescription : QStringLiteral("stopped");
            state.SkipWithError(("the import failed: " + why.toStdString()).c_str());
            return;
        }
        peak = reset ? double(ds_bench_status_kilobytes("VmHWM") - before) / 1024 : -1;
        columns = importer->asyncResult()->objectsOfEntity(QStringLiteral("DSColumn")).size();
        importer.reset();
        state.ResumeTiming();
    }
    state.counters["peak_rss_mb"] = peak;
    state.counters["columns"] = double(columns);
}

void ImportDBF(benchmark::State &state, const char *variant)
{
    importLongNumbers(state, QString::fromLatin1(variant), Kind::DBF);
}

void ImportCSV(benchmark::State &state, const char *variant)
{
    importLongNumbers(state, QString::fromLatin1(variant), Kind::CSV);
}

void ImportDCT(benchmark::State &state, const char *variant)
{
    importLongNumbers(state, QString::fromLatin1(variant), Kind::DCT);
}

#define LONG_NUMBERS_BENCH(function, variant)                                                                          \
    BENCHMARK_CAPTURE(function, variant, #variant)                                                                     \
        ->Unit(benchmark::kMillisecond)                                                                                \
        ->UseRealTime()                                                                                                \
        ->MeasureProcessCPUTime()                                                                                      \
        ->Iterations(1)                                                                                                \
        ->Repetitions(3)                                                                                               \
        ->ComputeStatistics("min", ds_bench_minimum)

LONG_NUMBERS_BENCH(ImportDBF, plain);
LONG_NUMBERS_BENCH(ImportDBF, long);
LONG_NUMBERS_BENCH(ImportCSV, plain);
LONG_NUMBERS_BENCH(ImportCSV, long);
LONG_NUMBERS_BENCH(ImportDCT, plain);
LONG_NUMBERS_BENCH(ImportDCT, long);

} // namespace

BENCHMARK_MAIN();
