#pragma once
// The statistic the benchmarks report beside Google Benchmark's mean and
// median: the fastest repetition, the one least disturbed by the other
// work on the shared machine.
#include <algorithm>
#include <vector>

// The least of the repetitions' times (there is always at least one).
inline double ds_bench_minimum(const std::vector<double> &times)
{
    return *std::min_element(times.begin(), times.end());
}
