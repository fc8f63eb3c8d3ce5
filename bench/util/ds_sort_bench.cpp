#include "bench_data.h"
#include "bench/ds_bench_minimum.h"
#include "model/util/ds_sort.h"

#include <benchmark/benchmark.h>
#include <tbb/parallel_sort.h>
#include <tbb/task_arena.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>
#include <utility>

namespace {

constexpr int64_t n = 10000000;

// Value i of the data of a kind: 0 spread over [-500000, 500000) as
// bench_values; 1 a measured column as the application sorts it, values
// near 100 (a normal shape from splitmix64, the sum of four uniforms) whose
// top key bytes are shared while every lower byte varies; 2 whole numbers
// 0 to 999, as a column of counts or ages.
double value_of(int64_t kind, int64_t i)
{
    auto uniform = [](uint64_t k) { return double(bench_splitmix64(k) >> 11) * 0x1.0p-53; };
    if (kind == 2)
        return double(bench_splitmix64(uint64_t(i)) % 1000);
    if (kind == 0)
        return (uniform(uint64_t(i)) - 0.5) * 1e6;
    double sum = 0;
    for (uint64_t k = 0; k < 4; ++k)
        sum += uniform(uint64_t(i) * 4 + k);
    return 100 + 15 * (sum - 2) * std::sqrt(3.0);
}

// The data of a kind, made once for each count.
const std::vector<double> &data(int64_t count = n, int64_t kind = 0)
{
    static std::map<std::pair<int64_t, int64_t>, std::vector<double>> made;
    std::vector<double> &v = made[{kind, count}];
    if (v.empty()) {
        v.resize(size_t(count));
        for (int64_t i = 0; i < count; ++i)
            v[size_t(i)] = value_of(kind, i);
    }
    return v;
}

// Each run sorts a fresh copy; the copy is not timed. The argument is the
// number of worker threads both parallel sorts may use.
template <class Sort>
void run(benchmark::State &state, Sort sort, const std::vector<double> &source = data())
{
    tbb::task_arena arena(int(state.range(0)));
    std::vector<double> values;
    for (auto _ : state) {
        state.PauseTiming();
        values = source;
        state.ResumeTiming();
        arena.execute([&] { sort(values); });
        benchmark::DoNotOptimize(values.data());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(source.size()));
}

void BM_ds_sort(benchmark::State &state)
{
    run(state, [](std::vector<double> &v) { ds_sort(v.data(), nullptr, int64_t(v.size())); });
}

void BM_ds_sort_with_companions(benchmark::State &state)
{
    std::vector<int32_t> rows(n);
    run(state, [&](std::vector<double> &v) {
        std::iota(rows.begin(), rows.end(), 0);
        ds_sort(v.data(), rows.data(), n);
    });
}

// Arguments: threads, count and the kind of data (value_of). The companions are row numbers, as when a column is first sorted
// for its index.
void BM_ds_sort_rows(benchmark::State &state)
{
    const int64_t count = state.range(1);
    const std::vector<double> &source = data(count, state.range(2));
    std::vector<int32_t> rows(static_cast<size_t>(count));
    run(state, [&](std::vector<double> &v) {
        std::iota(rows.begin(), rows.end(), 0);
        ds_sort(v.data(), rows.data(), count);
    }, source);
}

void BM_tbb_parallel_sort(benchmark::State &state)
{
    run(state, [](std::vector<double> &v) { tbb::parallel_sort(v.begin(), v.end()); });
}

void BM_std_sort(benchmark::State &state)
{
    run(state, [](std::vector<double> &v) { std::sort(v.begin(), v.end()); });
}

}  // namespace

BENCHMARK(BM_ds_sort)->Arg(1)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ds_sort_with_companions)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ds_sort_rows)
    ->ArgsProduct({{4, 8}, {1000000}, {0, 1}})
    ->Args({4, 1000000, 2})
    ->Args({4, 10000000, 1})
    ->Args({4, 100000, 1})
    ->Args({4, 10000, 1})
    ->Args({4, 1000, 1})
    ->Apply(ds_bench_min_of_nine);
BENCHMARK(BM_tbb_parallel_sort)->Arg(1)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_std_sort)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
