// Flooring, statistics and period counts of 10^7 times; pandas_peers.py
// times pandas on the same times: 6 x 10^8 + 100 x the shared values
// (bench/util/bench_data.h), about three years of times around 2020.

#include "bench_data.h"
#include "model/ds_time_stats.h"
#include "model/ds_time_units.h"

#include <benchmark/benchmark.h>
#include <tbb/task_arena.h>

#include <array>
#include <cmath>
#include <vector>

namespace {

constexpr int64_t n = 10000000;

const std::vector<double> &times()
{
    static const std::vector<double> data = [] {
        std::vector<double> v = bench_values(n);
        for (double &x : v)
            x = 6e8 + 100 * x;
        return v;
    }();
    return data;
}

ds_time_rows_s rows()
{
    return ds_time_rows_s{times().data(), nullptr, n, nullptr, 0, nullptr, 0};
}

// One thread: seconds to days by arithmetic, weeks by arithmetic, months
// and years through the calendar.
void BM_floor(benchmark::State &state)
{
    const int64_t unit = state.range(0);
    const std::vector<double> &t = times();
    std::vector<double> out(t.size());
    for (auto _ : state) {
        for (size_t i = 0; i < t.size(); ++i)
            out[i] = ds_time_floor(unit, nullptr, t[i]);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_floor)->Arg(5)->Arg(9)->Arg(10)->Arg(11)->Arg(14)->Unit(benchmark::kMillisecond);

// Extremes and counts (1), and with quartiles and MAD (255); argument 1:
// worker threads.
void BM_stats(benchmark::State &state)
{
    tbb::task_arena arena(int(state.range(1)));
    for (auto _ : state)
        arena.execute([&] { benchmark::DoNotOptimize(ds_time_stats(rows(), nullptr, 0, uint64_t(state.range(0)))); });
}
BENCHMARK(BM_stats)->Args({1, 1})->Args({1, 8})->Args({255, 1})->Args({255, 8})->Unit(benchmark::kMillisecond);

// Counts per hour, day and month; argument 1: worker threads.
void BM_period_counts(benchmark::State &state)
{
    const ds_time_stats_s stats = ds_time_stats(rows(), nullptr, 0, 1);
    const int64_t unit = state.range(0);
    std::vector<double> counts(size_t(ds_time_bucket_count(stats, unit)));
    tbb::task_arena arena(int(state.range(1)));
    for (auto _ : state)
        arena.execute([&] {
            ds_time_period_counts(rows(), nullptr, 0, stats, unit, nullptr, 1, counts.data(), nullptr);
            benchmark::DoNotOptimize(counts.data());
        });
}
BENCHMARK(BM_period_counts)->Args({5, 1})->Args({9, 1})->Args({11, 1})->Args({9, 8})->Unit(benchmark::kMillisecond);

// A date column as the summary pane's click reads it: 10^6 midnights from
// 1987-04-26 to 2042-01-26, one in 33 missing (NaN), and a group of 5 per
// row for the covariate picture's timelines.
constexpr int64_t dateRows = 1000000;

const std::vector<double> &dates()
{
    static const std::vector<double> data = [] {
        const double first = -4999.0 * 86400, days = 20000;
        std::vector<double> v(static_cast<size_t>(dateRows));
        for (int64_t i = 0; i < dateRows; ++i) {
            const uint64_t r = bench_splitmix64(uint64_t(i) + (uint64_t(1) << 41));
            v[size_t(i)] = r % 33 == 0 ? NAN : first + std::floor(double(r >> 11) * 0x1.0p-53 * days) * 86400;
        }
        return v;
    }();
    return data;
}

// A date's interval: a day, as the import gives it; 0 on the missing rows.
const std::vector<double> &dateIntervals()
{
    static const std::vector<double> data = [] {
        std::vector<double> d(static_cast<size_t>(dateRows));
        for (size_t i = 0; i < d.size(); ++i)
            d[i] = std::isnan(dates()[i]) ? 0 : 86400;
        return d;
    }();
    return data;
}

const std::vector<int32_t> &dateGroups()
{
    static const std::vector<int32_t> data = [] {
        std::vector<int32_t> g(static_cast<size_t>(dateRows));
        for (int64_t i = 0; i < dateRows; ++i)
            g[size_t(i)] = int32_t(bench_splitmix64(uint64_t(i) + (uint64_t(1) << 42)) % 5);
        return g;
    }();
    return data;
}

ds_time_rows_s dateRowsOf()
{
    return ds_time_rows_s{dates().data(), dateIntervals().data(), dateRows, nullptr, 0, nullptr, 0};
}

// The click's passes over the dates, wall and process CPU time: statistics (1: the pictures' extremes;
// 255: the summary's, with quartiles); argument 1: worker threads.
void BM_date_stats(benchmark::State &state)
{
    tbb::task_arena arena(int(state.range(1)));
    for (auto _ : state)
        arena.execute(
            [&] { benchmark::DoNotOptimize(ds_time_stats(dateRowsOf(), nullptr, 0, uint64_t(state.range(0)))); });
}
BENCHMARK(BM_date_stats)->Args({1, 2})->Args({255, 2})->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMillisecond);

// Counts of the dates per period: the thumbnail's five years (16), the
// summary's and the covariate picture's two years (15, with 1 and 5
// groups), and a unit fixed to years (14), months (11), weeks (10) or days
// (9: 20,000 periods); argument 1: groups, 2: worker threads.
void BM_date_period_counts(benchmark::State &state)
{
    const ds_time_stats_s stats = ds_time_stats(dateRowsOf(), nullptr, 0, 1);
    const int64_t unit = state.range(0), groups = state.range(1);
    std::vector<double> counts(size_t(ds_time_bucket_count(stats, unit) * groups));
    std::vector<double> limits(2 * counts.size());
    tbb::task_arena arena(int(state.range(2)));
    for (auto _ : state)
        arena.execute([&] {
            ds_time_period_counts(dateRowsOf(), nullptr, 0, stats, unit, groups > 1 ? dateGroups().data() : nullptr,
                                  groups, counts.data(), limits.data());
            benchmark::DoNotOptimize(counts.data());
        });
}
BENCHMARK(BM_date_period_counts)
    ->Args({16, 1, 2})
    ->Args({15, 1, 2})
    ->Args({15, 5, 2})
    ->Args({14, 1, 2})
    ->Args({11, 1, 2})
    ->Args({10, 1, 2})
    ->Args({9, 1, 2})
    ->Args({9, 5, 2})
    ->Args({9, 1, 1})
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// The summary pane's first look at a time column of 10^7 rows, as the
// application hands it over: values from 1970 to 2030 with one row in 33
// missing (NaN, marked in the missing mask, interval 0). Kind 0: midnights
// with a day's interval; kind 1: whole seconds with a second's interval.
constexpr int64_t clickRows = 10000000;

struct ClickColumn
{
    std::vector<double> values, intervals;
    std::vector<uint8_t> missing;

    ds_time_rows_s rows() const
    {
        return ds_time_rows_s{values.data(), intervals.data(), clickRows, missing.data(), int64_t(missing.size()),
                              nullptr, 0};
    }
};

const ClickColumn &clickColumn(int64_t kind)
{
    static const std::array<ClickColumn, 2> columns = [] {
        const double first = -978307200.0, days = 21915;  // 1970-01-01 on, 60 years
        std::array<ClickColumn, 2> c;
        for (int k = 0; k < 2; ++k) {
            c[k].values.resize(size_t(clickRows));
            c[k].intervals.resize(size_t(clickRows));
            c[k].missing.assign(size_t((clickRows + 7) / 8), 0);
            for (int64_t i = 0; i < clickRows; ++i) {
                const uint64_t r = bench_splitmix64(uint64_t(i) + (uint64_t(k + 3) << 41));
                const double u = double(r >> 11) * 0x1.0p-53 * days;
                const bool missing = r % 33 == 0;
                c[k].values[size_t(i)] = missing ? NAN : first + (k ? std::floor(u * 86400) : std::floor(u) * 86400);
                c[k].intervals[size_t(i)] = missing ? 0 : (k ? 1 : 86400);
                if (missing)
                    c[k].missing[size_t(i >> 3)] |= uint8_t(1u << (i & 7));
            }
        }
        return c;
    }();
    return columns[size_t(kind)];
}

// The thumbnail's statistics of the click's columns; argument 0: kind, 1:
// worker threads.
void BM_click_stats(benchmark::State &state)
{
    const ds_time_rows_s rows = clickColumn(state.range(0)).rows();
    tbb::task_arena arena(int(state.range(1)));
    for (auto _ : state)
        arena.execute([&] { benchmark::DoNotOptimize(ds_time_stats(rows, nullptr, 0, ds_time_stats_basic)); });
}
BENCHMARK(BM_click_stats)
    ->Args({0, 1})
    ->Args({0, 8})
    ->Args({1, 1})
    ->Args({1, 8})
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// Their counts per period: argument 0: kind, 1: unit (0 the thumbnail's, a
// decade here; 15 the summary's two years; 9 days), 2: worker threads.
void BM_click_period_counts(benchmark::State &state)
{
    const ds_time_rows_s rows = clickColumn(state.range(0)).rows();
    const ds_time_stats_s stats = ds_time_stats(rows, nullptr, 0, ds_time_stats_basic);
    const int64_t unit = state.range(1) ? state.range(1) : ds_time_unit_for_thumbnail(stats);
    const int64_t n = ds_time_bucket_count(stats, unit);
    std::vector<double> counts(static_cast<size_t>(n)), limits(static_cast<size_t>(2 * n));
    tbb::task_arena arena(int(state.range(2)));
    for (auto _ : state)
        arena.execute([&] {
            ds_time_period_counts(rows, nullptr, 0, stats, unit, nullptr, 1, counts.data(), limits.data());
            benchmark::DoNotOptimize(counts.data());
        });
}
BENCHMARK(BM_click_period_counts)
    ->Args({0, 0, 1})
    ->Args({0, 0, 8})
    ->Args({1, 0, 1})
    ->Args({1, 0, 8})
    ->Args({0, 15, 8})
    ->Args({0, 9, 8})
    ->Args({1, 5, 8})
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
