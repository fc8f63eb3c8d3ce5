#pragma once
// The statistic the benchmarks report beside Google Benchmark's mean and
// median: the fastest repetition, the one least disturbed by the other
// work on the shared machine.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

// The least of the repetitions' times (there is always at least one).
inline double ds_bench_minimum(const std::vector<double> &times)
{
    return *std::min_element(times.begin(), times.end());
}

// Nine repetitions reported as their min, median and mean, in ms of wall
// time with the process's CPU time (every thread) beside it:
// BENCHMARK(name)->Apply(ds_bench_min_of_nine).
inline void ds_bench_min_of_nine(benchmark::internal::Benchmark *b)
{
    b->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime()->Repetitions(9);
    b->ComputeStatistics("min", ds_bench_minimum)->ReportAggregatesOnly(true);
}
