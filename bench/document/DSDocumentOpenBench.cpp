// What a user waits for when opening a saved document of 10,000,000 rows ×
// 10 numeric columns: the document read (the store opened and every stored
// array checked by reading it back whole), and on to the first statistics
// of every column (extremes, moments, quartiles and the median absolute
// deviation, as the summary pane asks for them), and the memory the process
// holds then.
//
// The package is written once to /tmp/ostrel_open_bench_<rows>.ostrel and
// reused by later runs (delete it after a change of the stored format);
// its values are those of open_peers.py: value r of column c from
// splitmix64((c << 32) | r) in [-500000, 500000), every tenth row of
// column 0 missing. OSTREL_OPEN_BENCH_ROWS sets the rows (10,000,000).
//
//   build/test/bench/document/document_open_bench
//   /usr/bin/python3 bench/document/open_peers.py

#include "../ds_bench_main.h"
#include "../ds_bench_memory.h"
#include "../ds_bench_minimum.h"
#include "../util/bench_data.h"
#include "app/ds_register_model_classes.h"
#include "model/DSDataRoot.h"
#include "model/DSDataTable.h"
#include "model/DSNumericDataColumn.h"
#include "model/DSStatDocument.h"
#include "model/ds_application_defaults.h"
#include "platform/store/DSManagedObjectContext.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <cmath>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <unistd.h>

namespace {

constexpr int kColumns = 10;

qint64 rows()
{
    static const qint64 n = [] {
        const QByteArray asked = qgetenv("OSTREL_OPEN_BENCH_ROWS");
        return asked.isEmpty() ? qint64(10000000) : asked.toLongLong();
    }();
    return n;
}

double benchValue(int c, int64_t r)
{
    if (c == 0 && r % 10 == 3)
        return NAN;
    return (double(bench_splitmix64((uint64_t(c) << 32) | uint64_t(r)) >> 11) * 0x1.0p-53 - 0.5) * 1e6;
}

void setUp()
{
    static const bool done = [] {
        ds_register_application_defaults();
        ds_register_model_classes();
        return true;
    }();
    (void)done;
}

// The package's path, written on the first call of a process that finds
// none.
QString package()
{
    static const QString path = [] {
        setUp();
        const QString at = QStringLiteral("/tmp/ostrel_open_bench_%1.ostrel").arg(rows());
        if (QFileInfo::exists(at))
            return at;
        DSStatDocument document;
        document.initWithType(DSStatDocument::nativeType);
        DSManagedObjectContext *context = document.managedObjectContext();
        auto *table = ds_object_cast<DSDataTable>(document.active_table());
        table->setNum_records(rows());
        QList<DSDataColumn *> columns;
        for (int c = 0; c < kColumns; ++c) {
            auto *column = context->insertNewObject<DSNumericDataColumn>(QStringLiteral("DSNumericDataColumn"));
            column->setName(QStringLiteral("x%1").arg(c));
            table->insertNewColumns({column}, c);
            for (int64_t r = 0; r < rows(); ++r)
                column->appendValue(benchValue(c, r));
            column->saveAfterImport();
        }
        context->processPendingChanges();
        DSError error;
        if (!document.writeSafelyToURL(QUrl::fromLocalFile(at), DSStatDocument::nativeType, DSSaveOperation::SaveAs,
                                       &error)) {
            std::cerr << "could not write " << at.toStdString() << ": "
                      << error.localizedDescription.toStdString() << std::endl;
            std::exit(1);
        }
        return at;
    }();
    return path;
}

std::unique_ptr<DSStatDocument> openPackage()
{
    auto document = std::make_unique<DSStatDocument>();
    DSError error;
    if (!document->readFromURL(QUrl::fromLocalFile(package()), DSStatDocument::nativeType, &error)) {
        std::cerr << "could not open: " << error.localizedDescription.toStdString() << std::endl;
        std::exit(1);
    }
    return document;
}

// The statistics the summary pane shows first, of every column.
double firstStatistics(DSStatDocument &document)
{
    double sum = 0;
    for (DSColumn *column : document.data_root()->tableAtIndex(0)->sortedColumns()) {
        auto *numeric = dynamic_cast<DSNumericColumn *>(column);
        const ds_stats_s s = numeric->calculateStatsWithMask(
            nullptr, 0, ds_stats_extremes | ds_stats_moments | ds_stats_quartiles | ds_stats_mad);
        sum += s.avg + s.mad;
    }
    return sum;
}

// Resident memory of the process, in MB.
double residentMegabytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return NAN;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * double(sysconf(_SC_PAGESIZE)) / 1e6 : NAN;
}

// Starts the process's peak resident memory over from what it holds now
// (Linux: "5" to clear_refs), so that a step's peak is its own.
void resetPeakResident()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// The peak resident memory since the last reset (VmHWM), in MB.
double peakResidentMegabytes()
{
    const qint64 kilobytes = ds_bench_status_kilobytes("VmHWM");
    return kilobytes < 0 ? NAN : double(kilobytes) * 1024 / 1e6;
}

void BM_OpenDocument(benchmark::State &state)
{
    package();
    for (auto _ : state) {
        std::unique_ptr<DSStatDocument> document = openPackage();
        state.PauseTiming();
        document.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenDocument)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->ComputeStatistics("min", ds_bench_minimum)
    ->ReportAggregatesOnly(true);

void BM_OpenToFirstStatistics(benchmark::State &state)
{
    package();
    double held = 0, peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        resetPeakResident();
        state.ResumeTiming();
        std::unique_ptr<DSStatDocument> document = openPackage();
        benchmark::DoNotOptimize(firstStatistics(*document));
        state.PauseTiming();
        held = residentMegabytes();
        peak = peakResidentMegabytes();
        document.reset();
        state.ResumeTiming();
    }
    state.counters["held_MB"] = held;
    // The peak of the open and the first statistics, whole process.
    state.counters["peak_MB"] = peak;
    state.counters["peak_bytes_a_row"] = peak * 1e6 / double(rows());
}
BENCHMARK(BM_OpenToFirstStatistics)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->ComputeStatistics("min", ds_bench_minimum)
    ->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    return ds_bench_main(argc, argv);
}
