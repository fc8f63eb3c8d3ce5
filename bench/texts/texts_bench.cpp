// The index and counts of a stored text column of 10,000,000 rows holding
// 100,000 distinct texts (and 1 % blank rows; OSTREL_TEXTS_DISTINCT sets
// another number), as pandas_peers.py times
// Series.value_counts on the same texts: row i holds bench_text(i).
//
// Timed from a decoded column whose index was purged: the index (hash sets
// per chunk, merged), the per-row positions and the weighted counts in 16
// chunks, as DSTextColumn::getCounts runs them after an edit; and the
// number of distinct texts alone. The argument is the number of worker
// threads (a tbb::task_arena of that size).
#include "bench_data.h"

#include "app/ds_register_model_classes.h"
#include "model/DSDataTable.h"
#include "model/DSTextDataColumn.h"
#include "model/ds_application_defaults.h"
#include "model/ds_text_index.h"
#include "platform/store/DSManagedObjectContext.h"
#include "platform/store/DSManagedObjectModel.h"

#include <benchmark/benchmark.h>
#include <tbb/task_arena.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace {

// OSTREL_TEXTS_ROWS rows (a table's first summary: 1000000).
const int64_t rows = [] {
    const char *asked = std::getenv("OSTREL_TEXTS_ROWS");
    return asked ? std::strtoll(asked, nullptr, 10) : 10'000'000;
}();
// OSTREL_TEXTS_DISTINCT texts (a column of codes: 1000000).
const uint64_t distinct = [] {
    const char *asked = std::getenv("OSTREL_TEXTS_DISTINCT");
    return asked ? std::strtoull(asked, nullptr, 10) : 100'000;
}();

// The text of row i: empty (blank) for 1 row in 100, else one of 100,000
// texts of 10 to 17 bytes, "t" and the text's number, "-" and a hex tag.
std::string bench_text(int64_t i)
{
    const uint64_t h = bench_splitmix64(uint64_t(i) + (uint64_t(3) << 40));
    if (h % 100 == 0)
        return std::string();
    const uint64_t k = (h >> 8) % distinct;
    char text[32];
    std::snprintf(text, sizeof text, "t%05llu-%llx", (unsigned long long)k,
                  (unsigned long long)(bench_splitmix64(k) & 0xffffff));
    return text;
}

struct Fixture
{
    std::unique_ptr<DSManagedObjectContext> context;
    DSDataTable *table = nullptr;
    DSTextDataColumn *column = nullptr;

    Fixture()
    {
        ds_register_application_defaults();
        ds_register_model_classes();
        context = std::make_unique<DSManagedObjectContext>(DSManagedObjectModel::modelNamed(QStringLiteral("DSDataModel006")));
        context->setUndoManager(nullptr);
        table = context->insertNewObject<DSDataTable>(QStringLiteral("DSDataTable"));
        column = context->insertNewObject<DSTextDataColumn>(QStringLiteral("DSTextDataColumn"));
        table->insertNewColumns({column}, 0);
        for (int64_t i = 0; i < rows; ++i)
            column->appendTextValue(bench_text(i).c_str());
        table->setNum_records(rows);
        column->saveAfterImport();
    }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

// CPU seconds of every thread of the process so far: on a machine shared
// with other jobs, the work done tells more than the time it took.
double processSeconds()
{
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

// Times call() in an arena of the benchmark's argument of worker threads,
// from a decoded column whose index was purged (decoding before the clock
// runs), and reports the process's CPU time per call beside the wall time.
template <class Call>
void timeFromPurged(benchmark::State &state, const Call &call)
{
    DSTextDataColumn *column = fixture().column;
    double work = 0;
    tbb::task_arena(int(state.range(0))).execute([&] {
        for (auto _ : state) {
            state.PauseTiming();
            column->purgeIndex();
            const char *const *texts = nullptr;
            column->getTextValues(&texts);
            const double before = processSeconds();
            state.ResumeTiming();
            call(column);
            state.PauseTiming();
            work += processSeconds() - before;
            state.ResumeTiming();
        }
    });
    state.counters["all_threads_cpu_ms"] = 1000 * work / double(state.iterations());
}

void BM_index_and_counts(benchmark::State &state)
{
    qint64 entries = 0;
    timeFromPurged(state, [&](DSTextDataColumn *column) {
        const ds_txt_counts_s *counts = nullptr;
        entries = column->getCounts(&counts, nullptr, 0);
        benchmark::DoNotOptimize(counts);
    });
    state.counters["entries"] = double(entries);
}

// The number of distinct texts alone, as a summary's first showing asks it
// of a column it shows no categories of.
void BM_unique_count(benchmark::State &state)
{
    qint64 distinct = 0;
    timeFromPurged(state, [&](DSTextDataColumn *column) { distinct = column->numberOfUniqueValues(); });
    state.counters["distinct"] = double(distinct);
}

// The rows of a count alone: rows positions over an index of length
// entries, hot in 100 of them at the last entry (a column of mostly blank
// rows), the rest spread evenly; 1 row in 100 missing.
struct CountRows
{
    std::vector<const char *> index;
    std::vector<int32_t> positions;
    std::vector<uint8_t> missing;
    std::vector<ds_txt_counts_s> out;

    CountRows(int64_t rows, int64_t length, int64_t hot)
        : index(size_t(length), "t"), positions(size_t(rows)), missing(size_t((rows + 7) / 8), 0),
          out(size_t(length))
    {
        for (int64_t i = 0; i < rows; ++i) {
            const uint64_t h = bench_splitmix64(uint64_t(i) + (uint64_t(5) << 40));
            positions[size_t(i)] = int32_t(int64_t(h % 100) < hot ? length - 1 : int64_t((h >> 8) % uint64_t(length)));
            if ((h >> 40) % 100 == 0)
                missing[size_t(i / 8)] |= uint8_t(1 << (i % 8));
        }
    }
};

CountRows &countRows(int64_t rows, int64_t length, int64_t hot)
{
    static std::map<std::tuple<int64_t, int64_t, int64_t>, std::unique_ptr<CountRows>> made;
    auto &slot = made[{rows, length, hot}];
    if (!slot)
        slot = std::make_unique<CountRows>(rows, length, hot);
    ds_start_workers();  // as the application does when it starts
    return *slot;
}

// ds_text_index_counts alone, as a summary's first showing runs it once the
// index and positions are kept: arguments rows, index length, percent of
// rows at one hot entry. --benchmark_min_time=0 times one call, the first
// of a fresh process, whose counters' pages are fresh too.
void BM_counts(benchmark::State &state)
{
    CountRows &data = countRows(state.range(0), state.range(1), state.range(2));
    const ds_text_rows_s rows = {data.positions.data(), int64_t(data.positions.size()), data.missing.data(),
                                 int64_t(data.missing.size()), nullptr, 0};
    double work = 0;
    for (auto _ : state) {
        const double before = processSeconds();
        if (!ds_text_index_counts(data.index.data(), int64_t(data.index.size()), &rows, nullptr, 0, data.out.data()))
            state.SkipWithError("out of memory");
        benchmark::DoNotOptimize(data.out.data());
        work += processSeconds() - before;
    }
    state.counters["all_threads_cpu_ms"] = 1000 * work / double(state.iterations());
}

// The first read after a save: inflating both attributes and the blank mask.
void BM_decode(benchmark::State &state)
{
    DSTextDataColumn *column = fixture().column;
    for (auto _ : state) {
        column->teardown();
        const char *const *texts = nullptr;
        benchmark::DoNotOptimize(column->getTextValues(&texts));
    }
}

} // namespace

BENCHMARK(BM_index_and_counts)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_unique_count)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_counts)
    ->Args({1'000'000, 630'000, 0})     // the 1,000,000-row table's column of codes
    ->Args({1'000'000, 630'000, 50})    // the same, half of its rows blank
    ->Args({1'000'000, 100'000, 0})
    ->Args({10'000'000, 1'000'000, 0})
    ->Args({10'000'000, 100'000, 0})
    ->Args({1'000'000, 5, 0})           // a few categories
    ->Args({10'000'000, 5, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_decode)->Unit(benchmark::kMillisecond)->UseRealTime();
