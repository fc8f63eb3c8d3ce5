#include "model/ds_time_lanes.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

// The lanes' helpers take and return vectors of four doubles; they are
// inlined into each version of the passes, so the baseline's different
// convention for passing them is never used.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace {

// W rows' values, and the lanes' masks (all ones or zero) of a
// comparison. x < m ? x : m is MINPD's own rule (m where x is NaN), which
// the compiler emits as one instruction.
template <int W>
struct Vectors
{
    // A typedef: GCC drops the attribute from a dependent alias.
    typedef double Values __attribute__((vector_size(8 * W)));
    typedef int64_t Lanes __attribute__((vector_size(8 * W)));
};

constexpr double kDay = 86400.0;
// Past this magnitude a time of day is not taken exactly from a product by
// 1 / 86400 (nor by the row loop's division, near 2^53).
constexpr double kExactClock = 0x1.0p50;
// Rows set out at a time, a few kilobytes that stay in the first-level
// cache for the passes that read them again.
constexpr int64_t kRun = 512;

template <class V>
V splat(double x)
{
    return V{} + x;
}

template <class V>
V load(const double *p)
{
    V v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// The lanes' smallest value (below) or largest; none is NaN.
template <class V>
double extremeOf(const V &x, bool below)
{
    double m = x[0];
    for (size_t k = 1; k < sizeof x / sizeof m; ++k)
        m = below ? std::min(m, x[k]) : std::max(m, x[k]);
    return m;
}

template <class L>
int64_t sumOf(const L &x)
{
    int64_t s = 0;
    for (size_t k = 0; k < sizeof x / sizeof s; ++k)
        s += x[k];
    return s;
}

// Per four bits of used rows, all ones in the lanes of the rows not used
// (two bits: the first two lanes of their entry).
struct DroppedLanes
{
    alignas(32) int64_t byBits[16][4];
    constexpr DroppedLanes() : byBits()
    {
        for (int bits = 0; bits < 16; ++bits)
            for (int k = 0; k < 4; ++k)
                byBits[bits][k] = (bits >> k) & 1 ? 0 : -1;
    }
};
constexpr DroppedLanes kDropped;
alignas(32) const double kNoIntervals[8] = {};

// Bits of the rows of byte `byte` (eight rows) the mask admits and that
// are not marked missing.
uint32_t usedBits(const ds_time_rows_s &rows, const uint8_t *mask, int64_t mask_length, int64_t byte)
{
    const uint32_t admit = !mask ? 0xFFu : byte < mask_length ? mask[byte] : 0u;
    const uint32_t missing = rows.missing && byte < rows.missing_length ? rows.missing[byte] : 0u;
    return admit & ~missing;
}

// How many of the rows of byte `byte` the mask admits.
int admittedIn(const uint8_t *mask, int64_t mask_length, int64_t byte)
{
    return !mask ? 8 : byte < mask_length ? std::popcount(uint32_t(mask[byte])) : 0;
}

template <int W>
struct Lanes
{
    using Values = typename Vectors<W>::Values;
    using Mask = typename Vectors<W>::Lanes;

    // W rows' values with the lanes of rows not used (NaN, or a clear bit
    // of bits) all ones, a NaN; drop gets those lanes.
    static Values usedValues(const double *values, uint32_t bits, Mask &drop)
    {
        const Values x = load<Values>(values);
        std::memcpy(&drop, kDropped.byBits[bits & ((1u << W) - 1)], sizeof drop);
        drop |= x != x;
        return Values(Mask(x) | drop);
    }

    // Rounded to an integer, half to even, exactly for magnitudes below
    // 2^51, with the baseline's instructions.
    static Values rounded(const Values &x)
    {
        const Values shift = splat<Values>(0x1.8p52);
        return (x + shift) - shift;
    }

    // The row loop's time of day, t - floor(t / 86400) x 86400 for t =
    // floor(v), for |v| below 2^50: every step is exact there, and so is the
    // row loop's quotient, so both give t's remainder in [0, 86400), a 0 as
    // +0. The quotient here, the product by 1 / 86400 rounded to the
    // nearest integer, may be the floor's successor; a negative remainder
    // tells, and takes a day back.
    static Values clockOf(const Values &v)
    {
        const Values near = rounded(v);
        const Values t = near - Values(Mask(splat<Values>(1.0)) & (near > v));
        const Values r = t - rounded(t * splat<Values>(1.0 / kDay)) * splat<Values>(kDay);
        return r + Values(Mask(splat<Values>(kDay)) & (r < splat<Values>(0.0)));
    }

    static Values keepMin(const Values &x, const Values &m) { return x < m ? x : m; }
    static Values keepMax(const Values &x, const Values &m) { return x > m ? x : m; }
};

// Running extremes of the used rows' lanes; a NaN lane leaves them.
template <int W>
struct Extremes : Lanes<W>
{
    using typename Lanes<W>::Values;
    using typename Lanes<W>::Mask;
    using L = Lanes<W>;

    Values minStart = splat<Values>(INFINITY), maxStart = splat<Values>(-INFINITY);
    Values maxEnd = splat<Values>(-INFINITY);
    Values minInterval = splat<Values>(INFINITY), maxInterval = splat<Values>(-INFINITY);
    Values minClock = splat<Values>(INFINITY), maxClock = splat<Values>(-INFINITY);
    Mask dropped = {};  // lanes of rows not used

    // W rows, bits of those used.
    void add(const double *values, const double *intervals, uint32_t bits)
    {
        Mask drop;
        const Values v = L::usedValues(values, bits, drop);
        const Values d = Values(Mask(load<Values>(intervals)) | drop);
        dropped -= drop;
        minStart = L::keepMin(v, minStart);
        maxStart = L::keepMax(v, maxStart);
        maxEnd = L::keepMax(v + d, maxEnd);
        minInterval = L::keepMin(d, minInterval);
        maxInterval = L::keepMax(d, maxInterval);
    }

    // Their times of day.
    void addClocks(const double *values, const double *intervals, uint32_t bits)
    {
        Mask drop;
        const Values v = L::usedValues(values, bits, drop);
        const Mask clocked = Values(Mask(load<Values>(intervals)) | drop) < splat<Values>(kDay);
        const Values clock = Values(Mask(L::clockOf(v)) | ~clocked);
        minClock = L::keepMin(clock, minClock);
        maxClock = L::keepMax(clock, maxClock);
    }

    // Rows [first, first + count), count a multiple of 8 up to kRun.
    void addRun(const ds_time_rows_s &rows, const uint8_t *mask, int64_t mask_length, int64_t first, int64_t count,
                int64_t &admitted)
    {
        uint32_t bits[kRun / 8];
        // The run's own smallest interval tells whether a row has a time of
        // day to take: dates (a day's interval) have none.
        const Values before = minInterval;
        minInterval = splat<Values>(INFINITY);
        for (int64_t row = first; row < first + count; row += 8) {
            const uint32_t b = bits[(row - first) >> 3] = usedBits(rows, mask, mask_length, row >> 3);
            admitted += admittedIn(mask, mask_length, row >> 3);
            const double *intervals = rows.intervals ? rows.intervals + row : kNoIntervals;
            for (int k = 0; k < 8; k += W)
                add(rows.values + row + k, intervals + k, b >> k);
        }
        const bool clocks = extremeOf(minInterval, true) < kDay;
        minInterval = L::keepMin(before, minInterval);
        if (!clocks)
            return;
        for (int64_t row = first; row < first + count; row += 8) {
            const double *intervals = rows.intervals ? rows.intervals + row : kNoIntervals;
            for (int k = 0; k < 8; k += W)
                addClocks(rows.values + row + k, intervals + k, bits[(row - first) >> 3] >> k);
        }
    }
};

template <int W>
bool laneStats(const ds_time_rows_s &rows, const uint8_t *mask, int64_t mask_length, int64_t from, int64_t to,
               ds_time_stats_s &part)
{
    Extremes<W> lanes;
    int64_t admitted = 0;
    for (int64_t first = from; first < to; first += kRun)
        lanes.addRun(rows, mask, mask_length, first, std::min(kRun, to - first), admitted);
    const int64_t used = (to - from) - sumOf(lanes.dropped);
    part = ds_time_stats_s{};
    part.count = admitted;
    part.missing_count = admitted - used;
    if (used == 0)
        return true;
    part.min_start = extremeOf(lanes.minStart, true);
    part.max_start = extremeOf(lanes.maxStart, false);
    part.max_end = extremeOf(lanes.maxEnd, false);
    part.min_interval = extremeOf(lanes.minInterval, true);
    part.max_interval = extremeOf(lanes.maxInterval, false);
    // An infinite extreme might be no row's (every row's end or interval
    // NaN): the row loop tells.
    if (!(std::fabs(part.min_start) < kExactClock && std::fabs(part.max_start) < kExactClock)
        || std::isinf(part.max_end) || std::isinf(part.min_interval) || std::isinf(part.max_interval))
        return false;
    const double minClock = extremeOf(lanes.minClock, true);
    if (minClock != INFINITY) {
        part.min_start_time_of_day = minClock;
        part.max_start_time_of_day = extremeOf(lanes.maxClock, false);
    }
    return true;
}

template <int W>
void laneThresholds(const ds_time_rows_s &rows, const uint8_t *mask, int64_t mask_length, int64_t from, int64_t to,
                    const double *ends, int64_t m, int64_t *at_or_past, int64_t &used)
{
    using Values = typename Lanes<W>::Values;
    using Mask = typename Lanes<W>::Mask;
    // The used values of a run of rows are set out in a buffer, and each
    // end then reads them all with its count in a register.
    alignas(32) double run[kRun];
    for (int64_t first = from; first < to; first += kRun) {
        const int64_t count = std::min(kRun, to - first);
        Mask dropped = {};
        for (int64_t row = first; row < first + count; row += 8) {
            const uint32_t bits = usedBits(rows, mask, mask_length, row >> 3);
            for (int k = 0; k < 8; k += W) {
                Mask drop;
                const Values v = Lanes<W>::usedValues(rows.values + row + k, bits >> k, drop);
                std::memcpy(run + (row - first) + k, &v, sizeof v);
                dropped -= drop;
            }
        }
        used += count - sumOf(dropped);
        // The next run's values on their way while this one's are compared.
        for (int64_t row = first + count; row < std::min(to, first + count + kRun); row += 8)
            __builtin_prefetch(rows.values + row);
        for (int64_t j = 0; j < m; ++j) {
            // A NaN lane is never at or past an end.
            const Values end = splat<Values>(ends[j]);
            Mask past0 = {}, past1 = {};
            for (int64_t i = 0; i < count; i += 2 * W) {
                past0 -= load<Values>(run + i) >= end;
                past1 -= load<Values>(run + i + W) >= end;
            }
            at_or_past[j] += sumOf(past0 + past1);
        }
    }
}

// One version of each pass in four lanes for processors with AVX2, one in
// two lanes (SSE2's) for the others: the compiler splits wider vectors
// without AVX into poor code.
#if defined(__x86_64__)
__attribute__((target("avx2"), flatten)) bool wideStats(const ds_time_rows_s &rows, const uint8_t *mask,
                                                        int64_t mask_length, int64_t from, int64_t to,
                                                        ds_time_stats_s &part)
{
    return laneStats<4>(rows, mask, mask_length, from, to, part);
}

__attribute__((target("avx2"), flatten)) void wideThresholds(const ds_time_rows_s &rows, const uint8_t *mask,
                                                             int64_t mask_length, int64_t from, int64_t to,
                                                             const double *ends, int64_t m, int64_t *at_or_past,
                                                             int64_t &used)
{
    laneThresholds<4>(rows, mask, mask_length, from, to, ends, m, at_or_past, used);
}

bool hasWideLanes()
{
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2;
}
#endif

} // namespace

__attribute__((flatten)) bool ds_time_lane_stats(const ds_time_rows_s &rows, const uint8_t *mask,
                                                 int64_t mask_length, int64_t from, int64_t to,
                                                 ds_time_stats_s &part)
{
#if defined(__x86_64__)
    if (hasWideLanes())
        return wideStats(rows, mask, mask_length, from, to, part);
#endif
    return laneStats<2>(rows, mask, mask_length, from, to, part);
}

bool ds_time_lanes_compare(int64_t m)
{
#if defined(__x86_64__)
    if (hasWideLanes())
        return m <= ds_time_lane_ends;
#endif
    return m <= ds_time_lane_ends / 2;
}

__attribute__((flatten)) bool ds_time_lane_thresholds(const ds_time_rows_s &rows, const uint8_t *mask,
                                                      int64_t mask_length, int64_t from, int64_t to,
                                                      const double *ends, int64_t m, int64_t *at_or_past,
                                                      int64_t &used)
{
    if (!ds_time_lanes_compare(m))
        return false;
#if defined(__x86_64__)
    if (hasWideLanes()) {
        wideThresholds(rows, mask, mask_length, from, to, ends, m, at_or_past, used);
        return true;
    }
#endif
    laneThresholds<2>(rows, mask, mask_length, from, to, ends, m, at_or_past, used);
    return true;
}
