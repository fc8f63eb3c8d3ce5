#include "model/util/ds_sort.h"

#include "model/util/ds_integer_range.h"
#include "platform/dispatch/ds_parallel_for.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

namespace {

constexpr int64_t serial_limit = 4096;      // below: one chunk, calling thread
constexpr int64_t counting_span = 8192;     // integer chunks spanning less are counted
constexpr int64_t insertion_limit = 32;     // below: insertion sort
constexpr int64_t segments_per_pass = 64;   // merge pieces a pass is cut into
constexpr int64_t bucket_target = 2048;     // values a bucket holds on average
constexpr int64_t max_buckets = 4096;       // at most, beyond bucket_target
constexpr int64_t bucket_limit = 16384;     // a bucket may hold more only up to count / 8
constexpr int64_t bucket_tasks = 64;        // tasks sorting the buckets
constexpr int64_t spread_work = 4;          // most moves a value of an insertion sort

// One place moved as a pair: a value and, when there are companions, its
// companion. WithCompanions = false compiles the companion moves away.
template <bool WithCompanions>
struct Columns {
    double *v;
    int32_t *c;

    void set(int64_t to, const Columns &from, int64_t at) const
    {
        v[to] = from.v[at];
        if constexpr (WithCompanions)
            c[to] = from.c[at];
    }
    void copy(int64_t to, const Columns &from, int64_t at, int64_t n) const
    {
        if (n <= 0)
            return;
        std::memcpy(v + to, from.v + at, size_t(n) * sizeof(double));
        if constexpr (WithCompanions)
            std::memcpy(c + to, from.c + at, size_t(n) * sizeof(int32_t));
    }
    Columns offset(int64_t by) const { return {v + by, WithCompanions ? c + by : c}; }
};

// Orders doubles as their ascending numeric order, with -0.0 equal to +0.0
// so that a stable sort keeps the two in their original order.
inline uint64_t radix_key(double x)
{
    if (x == 0)
        x = 0.0;
    uint64_t u;
    std::memcpy(&u, &x, sizeof u);
    return (u >> 63) ? ~u : u | (uint64_t(1) << 63);
}

template <bool C>
void insertion_sort(Columns<C> a, int64_t n)
{
    for (int64_t i = 1; i < n; ++i) {
        const double x = a.v[i];
        int32_t xc = 0;
        if constexpr (C)
            xc = a.c[i];
        int64_t j = i;
        for (; j > 0 && x < a.v[j - 1]; --j)
            a.set(j, a, j - 1);
        a.v[j] = x;
        if constexpr (C)
            a.c[j] = xc;
    }
}

// Stable least-significant-digit radix sort on the 8 bytes of the keys,
// skipping the bytes that all values share. data and other have n places
// each; returns the one the sorted values ended in.
template <bool C>
Columns<C> radix_passes(Columns<C> data, Columns<C> other, int64_t n)
{
    uint64_t histogram[8][256] = {};
    for (int64_t i = 0; i < n; ++i) {
        const uint64_t k = radix_key(data.v[i]);
        for (int d = 0; d < 8; ++d)
            histogram[d][(k >> (8 * d)) & 0xff]++;
    }
    Columns<C> src = data, dst = other;
    for (int d = 0; d < 8; ++d) {
        uint64_t *h = histogram[d];
        if (std::any_of(h, h + 256, [&](uint64_t x) { return x == uint64_t(n); }))
            continue;
        uint64_t offset[256];
        uint64_t sum = 0;
        for (int b = 0; b < 256; ++b) {
            offset[b] = sum;
            sum += h[b];
        }
        for (int64_t i = 0; i < n; ++i)
            dst.set(int64_t(offset[(radix_key(src.v[i]) >> (8 * d)) & 0xff]++), src, i);
        std::swap(src, dst);
    }
    return src;
}

// radix_passes sorting in place; scratch has n places.
template <bool C>
void radix_sort(Columns<C> a, Columns<C> scratch, int64_t n)
{
    const Columns<C> sorted = radix_passes(a, scratch, n);
    if (sorted.v != a.v)
        a.copy(0, sorted, 0, n);
}

// Counting sort of whole numbers in [lo, hi], placed stably by the prefix
// sums of the counts: values are moved, not rewritten from the counters,
// so that -0.0 and +0.0 keep their order.
template <bool C>
void counting_sort(Columns<C> a, Columns<C> scratch, int64_t n, int32_t lo, int32_t hi)
{
    std::vector<int64_t> counts(size_t(int64_t(hi) - lo + 1), 0);
    for (int64_t i = 0; i < n; ++i)
        counts[size_t(int64_t(a.v[i]) - lo)]++;
    int64_t sum = 0;
    for (int64_t &x : counts)
        sum += std::exchange(x, sum);
    for (int64_t i = 0; i < n; ++i)
        scratch.set(counts[size_t(int64_t(a.v[i]) - lo)]++, a, i);
    a.copy(0, scratch, 0, n);
}

// Sorts one chunk stably, using scratch (n places) as working space.
template <bool C>
void sort_chunk(Columns<C> a, Columns<C> scratch, int64_t n)
{
    if (std::is_sorted(a.v, a.v + n))
        return;
    int32_t lo, hi;
    if (n < insertion_limit)
        insertion_sort(a, n);
    else if (ds_integer_range(a.v, n, counting_span, &lo, &hi))
        counting_sort(a, scratch, n, lo, hi);
    else
        radix_sort(a, scratch, n);
}

// How many of the first d places of the stable merge of a[0, na) and
// b[0, nb) come from a (equal values: a's first).
int64_t co_rank(int64_t d, const double *a, int64_t na, const double *b, int64_t nb)
{
    int64_t lo = std::max<int64_t>(0, d - nb), hi = std::min(d, na);
    while (lo < hi) {
        const int64_t mid = lo + (hi - lo) / 2;
        if (a[mid] <= b[d - mid - 1])
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

// Writes places [d0, d1) of the stable merge of the runs a (na places) and
// b (nb places) to out, whose place 0 is the merge's first.
template <bool C>
void merge_piece(Columns<C> a, int64_t na, Columns<C> b, int64_t nb, Columns<C> out,
                 int64_t d0, int64_t d1)
{
    int64_t i = co_rank(d0, a.v, na, b.v, nb), j = d0 - i;
    const int64_t i1 = co_rank(d1, a.v, na, b.v, nb), j1 = d1 - i1;
    int64_t k = d0;
    while (i < i1 && j < j1) {
        const bool right = b.v[j] < a.v[i];
        out.v[k] = right ? b.v[j] : a.v[i];
        if constexpr (C)
            out.c[k] = right ? b.c[j] : a.c[i];
        i += !right;
        j += right;
        ++k;
    }
    out.copy(k, a, i, i1 - i);
    out.copy(k + (i1 - i), b, j, j1 - j);
}

// Sorts count values as chunks sorted in parallel and merged pairwise: the
// way for values that equal-width buckets would leave in a few big buckets.
template <bool C>
void merge_sort(Columns<C> a, Columns<C> scratch, int64_t count)
{
    const int64_t chunks = ds_sort_chunk_count(count);
    const int64_t length = (count + chunks - 1) / chunks;
    auto bound = [&](int64_t chunk) { return std::min(count, chunk * length); };

    ds_dispatch_apply(uint64_t(chunks), [&](uint64_t j) {
        const int64_t first = bound(int64_t(j));
        sort_chunk(a.offset(first), scratch.offset(first), bound(int64_t(j) + 1) - first);
    });

    // log2(chunks) passes, an even number, so the last writes into a.
    Columns<C> src = a, dst = scratch;
    for (int64_t run = 1; run < chunks; run *= 2) {
        const int64_t pairs = chunks / (2 * run);
        const int64_t segments = std::max<int64_t>(1, segments_per_pass / pairs);
        ds_dispatch_apply(uint64_t(pairs * segments), [&](uint64_t piece) {
            const int64_t pair = int64_t(piece) / segments, segment = int64_t(piece) % segments;
            const int64_t left = bound(2 * pair * run), middle = bound((2 * pair + 1) * run),
                          right = bound((2 * pair + 2) * run);
            const int64_t total = right - left;
            merge_piece(src.offset(left), middle - left, src.offset(middle), right - middle,
                        dst.offset(left), total * segment / segments, total * (segment + 1) / segments);
        });
        std::swap(src, dst);
    }
}

// The bucket of a value: a whole number in a small span is its own bucket;
// other values fall in buckets of equal width between the least and the
// greatest finite value, infinities in the end buckets. Halving before
// subtracting keeps the width finite for any two doubles. Both ways are
// non-decreasing in the value and put -0.0 and +0.0 together, so a stable
// partition by bucket followed by a stable sort of each bucket is a stable
// sort.
struct Buckets {
    int64_t count = 0;
    bool whole = false;   // whole numbers: every bucket holds one value
    int64_t low = 0;      // whole numbers: the value of bucket 0
    double half_low = 0;  // otherwise: the least finite value, halved
    double scale = 0;     // and buckets per unit of halved value

    int64_t of(double x) const
    {
        if (whole)
            return int64_t(x) - low;
        const double t = (x * 0.5 - half_low) * scale;
        return t < 1 ? 0 : t >= double(count - 1) ? count - 1 : int64_t(t);
    }
};

// Over one chunk: whether it is sorted, and its least and greatest finite
// values (low > high when it has none).
struct ChunkSummary {
    bool sorted = true;
    double low = std::numeric_limits<double>::infinity();
    double high = -std::numeric_limits<double>::infinity();
};

ChunkSummary summarize(const double *v, int64_t n)
{
    ChunkSummary s;
    for (int64_t i = 0; i < n; ++i) {
        if (i > 0 && v[i] < v[i - 1])
            s.sorted = false;
        if (std::isfinite(v[i])) {
            s.low = std::min(s.low, v[i]);
            s.high = std::max(s.high, v[i]);
        }
    }
    return s;
}

enum class Plan { sorted, buckets, merge };

// Chooses how ds_sort sorts count values (count >= serial_limit): not at
// all when they are sorted, by buckets of about bucket_target values (or one
// per whole number in a span under counting_span), and by merging chunks
// when the values do not spread over a range that buckets can cut.
Plan plan_sort(const double *v, int64_t count, int64_t chunks, Buckets *buckets)
{
    const int64_t length = (count + chunks - 1) / chunks;
    std::vector<ChunkSummary> parts(static_cast<size_t>(chunks));
    ds_dispatch_apply(uint64_t(chunks), [&](uint64_t j) {
        const int64_t first = std::min(count, int64_t(j) * length);
        parts[j] = summarize(v + first, std::min(count, first + length) - first);
    });
    ChunkSummary all;
    for (int64_t j = 0; j < chunks; ++j) {
        const int64_t first = j * length;
        all.sorted = all.sorted && parts[j].sorted && (j == 0 || first >= count || v[first - 1] <= v[first]);
        all.low = std::min(all.low, parts[j].low);
        all.high = std::max(all.high, parts[j].high);
    }
    if (all.sorted)
        return Plan::sorted;
    // Whole numbers spanning less than counting_span have a finite range
    // that narrow, so a wider one spares the pass that looks for them.
    int32_t lo, hi;
    if (!(all.high - all.low >= double(counting_span)) &&
        ds_integer_range_parallel(v, count, counting_span, &lo, &hi) && int64_t(hi) - lo < counting_span) {
        buckets->whole = true;
        buckets->low = lo;
        buckets->count = int64_t(hi) - lo + 1;
        return Plan::buckets;
    }
    buckets->count = std::clamp<int64_t>(count / bucket_target, 16, max_buckets);
    buckets->half_low = all.low * 0.5;
    buckets->scale = double(buckets->count) / (all.high * 0.5 - buckets->half_low);
    const bool cut = all.low < all.high && std::isfinite(buckets->scale) && buckets->scale > 0;
    return cut ? Plan::buckets : Plan::merge;
}

// Sorts a bucket whose values spread evenly over its range: a stable
// partition into as many finer buckets as values, then an insertion sort,
// which moves each value only within its fine bucket. Fewer passes than a
// radix sort, whose bytes all vary inside a bucket of distinct doubles.
// Returns false, having moved nothing, when the fine buckets are so uneven
// that the insertion sort could take more than spread_work moves a value.
template <bool C>
bool spread_sort(Columns<C> from, Columns<C> to, int64_t n, std::vector<uint32_t> &counts)
{
    const ChunkSummary range = summarize(from.v, n);
    Buckets fine;
    fine.count = n;
    fine.half_low = range.low * 0.5;
    fine.scale = double(n) / (range.high * 0.5 - fine.half_low);
    if (!(range.low < range.high) || !std::isfinite(fine.scale) || fine.scale <= 0)
        return false;
    counts.assign(size_t(n), 0);
    for (int64_t i = 0; i < n; ++i)
        counts[size_t(fine.of(from.v[i]))]++;
    // An insertion sort moves a value at most past the others of its bucket.
    uint64_t squares = 0, sum = 0;
    for (uint32_t c : counts)
        squares += uint64_t(c) * c;
    if (squares > uint64_t(spread_work * n))
        return false;
    for (uint32_t &c : counts)
        sum += std::exchange(c, uint32_t(sum));
    for (int64_t i = 0; i < n; ++i)
        to.set(counts[size_t(fine.of(from.v[i]))]++, from, i);
    insertion_sort(to, n);
    return true;
}

// Sorts one bucket from its places in `from` into the same places in `to`,
// using `from` as scratch and counts as the fine buckets' counters.
template <bool C>
void sort_bucket(Columns<C> from, Columns<C> to, int64_t n, bool whole, std::vector<uint32_t> &counts)
{
    if (whole || n < insertion_limit) {
        to.copy(0, from, 0, n);
        if (!whole)
            insertion_sort(to, n);
        return;
    }
    if (spread_sort(from, to, n, counts))
        return;
    const Columns<C> sorted = radix_passes(from, to, n);
    if (sorted.v != to.v)
        to.copy(0, sorted, 0, n);
}

// One stable parallel partition into buckets small enough to sort in the
// cache, then every bucket sorted in parallel: two passes over memory where
// sorting chunks and merging them takes several. Returns false, having
// moved nothing, when a bucket would hold too many values to sort in one
// task (or its counters cannot be allocated).
template <bool C>
bool bucket_sort(Columns<C> a, Columns<C> scratch, int64_t count, int64_t chunks, const Buckets &buckets)
{
    const int64_t nb = buckets.count, length = (count + chunks - 1) / chunks;
    auto bound = [&](int64_t chunk) { return std::min(count, chunk * length); };
    // Per chunk, its count in each bucket, then where its values go.
    std::unique_ptr<int64_t[]> next(new (std::nothrow) int64_t[size_t(chunks * nb + nb + 1)]);
    if (!next)
        return false;
    int64_t *const starts = next.get() + chunks * nb;
    ds_dispatch_apply(uint64_t(chunks), [&](uint64_t j) {
        int64_t *counts = next.get() + int64_t(j) * nb;
        std::fill(counts, counts + nb, 0);
        for (int64_t i = bound(int64_t(j)); i < bound(int64_t(j) + 1); ++i)
            counts[buckets.of(a.v[i])]++;
    });
    // Chunk by chunk within each bucket, so the partition keeps the order.
    int64_t sum = 0, largest = 0;
    for (int64_t b = 0; b < nb; ++b) {
        starts[b] = sum;
        for (int64_t j = 0; j < chunks; ++j)
            sum += std::exchange(next[size_t(j * nb + b)], sum);
        largest = std::max(largest, sum - starts[b]);
    }
    starts[nb] = count;
    if (!buckets.whole && largest > std::max(count / 8, bucket_limit))
        return false;
    ds_dispatch_apply(uint64_t(chunks), [&](uint64_t j) {
        int64_t *to = next.get() + int64_t(j) * nb;
        for (int64_t i = bound(int64_t(j)); i < bound(int64_t(j) + 1); ++i)
            scratch.set(to[buckets.of(a.v[i])]++, a, i);
    });
    // Tasks take the buckets that start in equal shares of the places.
    const int64_t tasks = std::min(nb, bucket_tasks);
    ds_dispatch_apply(uint64_t(tasks), [&](uint64_t t) {
        const int64_t *b = std::lower_bound(starts, starts + nb, count * int64_t(t) / tasks);
        const int64_t *end = std::lower_bound(starts, starts + nb, count * (int64_t(t) + 1) / tasks);
        std::vector<uint32_t> counts;
        for (; b < end; ++b)
            sort_bucket(scratch.offset(*b), a.offset(*b), b[1] - *b, buckets.whole, counts);
    });
    return true;
}

template <bool C>
void parallel_sort(Columns<C> a, Columns<C> scratch, int64_t count)
{
    const int64_t chunks = ds_sort_chunk_count(count);
    Buckets buckets;
    const Plan plan = plan_sort(a.v, count, chunks, &buckets);
    if (plan == Plan::sorted)
        return;
    if (plan == Plan::merge || !bucket_sort(a, scratch, count, chunks, buckets))
        merge_sort(a, scratch, count);
}

// A block of memory from std::malloc.
struct Block {
    void *data = nullptr;
    size_t bytes = 0;
};

// The scratch of the large sorts, one block kept from one sort to the
// next: first touching the pages of fresh arrays took a fifth of the CPU
// time of sorting 10,000,000 values with companions. Scratch of
// kept_scratch_least bytes or more comes from the kept block, which is
// the largest such a sort finished with, up to kept_scratch_limit bytes.
// Smaller scratch is malloc's to reuse: it maps blocks from 32 MB on
// afresh each time, smaller ones once it has seen blocks of their size
// freed. (Handing the kept block's pages back lazily, MADV_FREE, cost as
// much as fresh pages: writing them again faulted.)
constexpr size_t kept_scratch_least = size_t(32) << 20;  // 2,796,203 values with companions
constexpr size_t kept_scratch_limit = size_t(1) << 28;   // 22,369,621 values with companions

struct KeptScratch {
    std::mutex mutex;
    Block block;
};

KeptScratch &kept_scratch()
{
    static KeptScratch kept;
    return kept;
}

// The kept block when it holds at least bytes, else a new one (NULL data
// when memory runs out). A new block is rounded up to a power of two, so
// that a column with a few more values than the last one sorted still
// finds it large enough: the pages past those a sort writes are never
// touched and take no memory.
Block take_scratch(size_t bytes)
{
    KeptScratch &kept = kept_scratch();
    {
        const std::lock_guard<std::mutex> lock(kept.mutex);
        if (kept.block.data && kept.block.bytes >= bytes)
            return std::exchange(kept.block, Block{});
    }
    const size_t rounded = std::bit_ceil(bytes);
    return {std::malloc(rounded), rounded};
}

// Keeps a block taken, unless it is beyond kept_scratch_limit or the kept
// one is larger; frees the other.
void give_scratch(Block block)
{
    if (block.bytes <= kept_scratch_limit) {
        KeptScratch &kept = kept_scratch();
        const std::lock_guard<std::mutex> lock(kept.mutex);
        if (kept.block.bytes < block.bytes)
            std::swap(kept.block, block);
    }
    std::free(block.data);
}

// The scratch of one sort: the kept block from kept_scratch_least bytes
// on, else a block of its own; given back however the sort ends.
class ScratchLease
{
public:
    explicit ScratchLease(size_t bytes)
        : m_kept(bytes >= kept_scratch_least),
          m_block(m_kept ? take_scratch(bytes) : Block{std::malloc(bytes), bytes})
    {
    }
    ~ScratchLease()
    {
        if (m_kept)
            give_scratch(m_block);
        else
            std::free(m_block.data);
    }
    ScratchLease(const ScratchLease &) = delete;
    ScratchLease &operator=(const ScratchLease &) = delete;
    void *data() const { return m_block.data; }

private:
    bool m_kept;
    Block m_block;
};

template <bool C>
void sort_with_scratch(Columns<C> a, int64_t count)
{
    const ScratchLease lease(size_t(count) * (sizeof(double) + (C ? sizeof(int32_t) : 0)));
    if (!lease.data()) {
        // Out of memory: still sort, in place and without stability.
        ds_quicksort_range(a.v, a.c, count);
        return;
    }
    double *values = static_cast<double *>(lease.data());
    const Columns<C> scratch{values, C ? reinterpret_cast<int32_t *>(values + count) : nullptr};
    if (count < serial_limit)
        sort_chunk(a, scratch, count);
    else
        parallel_sort(a, scratch, count);
}

// The partition of ds_quicksort: the pivot leaves a hole that the scans
// fill from either side. Both scans stop at values equal to the pivot, so a
// run of equal values splits evenly instead of degrading to n^2.
template <bool C>
int64_t partition(Columns<C> a, int64_t lo, int64_t hi)
{
    const double pivot = a.v[lo];
    int32_t pivot_companion = 0;
    if constexpr (C)
        pivot_companion = a.c[lo];
    while (lo < hi) {
        while (lo < hi && a.v[hi] > pivot)
            --hi;
        if (lo < hi)
            a.set(lo++, a, hi);
        while (lo < hi && a.v[lo] < pivot)
            ++lo;
        if (lo < hi)
            a.set(hi--, a, lo);
    }
    a.v[lo] = pivot;
    if constexpr (C)
        a.c[lo] = pivot_companion;
    return lo;
}

template <bool C>
void swap_places(Columns<C> a, int64_t i, int64_t j)
{
    std::swap(a.v[i], a.v[j]);
    if constexpr (C)
        std::swap(a.c[i], a.c[j]);
}

// Moves the median of the first, middle and last values to the front, where
// the partition takes its pivot; sorted and reversed input stay n log n.
template <bool C>
void median_of_three_to_front(Columns<C> a, int64_t lo, int64_t hi)
{
    const int64_t mid = lo + (hi - lo) / 2;
    if (a.v[mid] < a.v[lo])
        swap_places(a, mid, lo);
    if (a.v[hi] < a.v[lo])
        swap_places(a, hi, lo);
    if (a.v[hi] < a.v[mid])
        swap_places(a, hi, mid);
    swap_places(a, lo, mid);
}

template <bool C>
void quicksort(Columns<C> a, int64_t count)
{
    // Taking the smaller part first bounds the depth by log2(count) < 64.
    struct Range {
        int64_t begin, end;
    } stack[128];
    int top = 0;
    stack[top++] = {0, count};
    while (top > 0) {
        const Range r = stack[--top];
        const int64_t n = r.end - r.begin;
        if (n < 2)
            continue;
        if (n < insertion_limit) {
            insertion_sort(a.offset(r.begin), n);
            continue;
        }
        median_of_three_to_front(a, r.begin, r.end - 1);
        const int64_t p = partition(a, r.begin, r.end - 1);
        const Range left{r.begin, p}, right{p + 1, r.end};
        const bool left_smaller = left.end - left.begin < right.end - right.begin;
        stack[top++] = left_smaller ? right : left;
        stack[top++] = left_smaller ? left : right;
    }
}

}  // namespace

void ds_quicksort_range(double *values, int32_t *companions, int64_t count)
{
    if (companions)
        quicksort(Columns<true>{values, companions}, count);
    else
        quicksort(Columns<false>{values, nullptr}, count);
}

void ds_quicksort(double *values, int32_t *companions, int32_t count)
{
    ds_quicksort_range(values, companions, count);
}

int64_t ds_sort_chunk_count(int64_t count)
{
    if (count < serial_limit)
        return 1;
    if (count <= 16777216)
        return 16;
    if (count <= 67108864)
        return 64;
    return 256;
}

void ds_sort(double *values, int32_t *companions, int64_t count)
{
    if (count < 2)
        return;
    if (count < insertion_limit) {
        if (companions)
            insertion_sort(Columns<true>{values, companions}, count);
        else
            insertion_sort(Columns<false>{values, nullptr}, count);
        return;
    }
    if (companions)
        sort_with_scratch(Columns<true>{values, companions}, count);
    else
        sort_with_scratch(Columns<false>{values, nullptr}, count);
}

static inline int compare_values(double a, double b)
{
    if (std::isnan(a))
        return std::isnan(b) ? 0 : 1;
    if (std::isnan(b))
        return -1;
    return (a > b) - (a < b);
}

int ds_compare_doubles(const void *a, const void *b)
{
    return compare_values(*static_cast<const double *>(a), *static_cast<const double *>(b));
}

int ds_compare_value_records(const void *a, const void *b)
{
    double x, y;
    std::memcpy(&x, a, sizeof x);
    std::memcpy(&y, b, sizeof y);
    return compare_values(x, y);
}

int ds_compare_strings(const void *a, const void *b)
{
    const char *x = *static_cast<const char *const *>(a);
    const char *y = *static_cast<const char *const *>(b);
    if (!x)
        return y ? 1 : 0;
    if (!y)
        return -1;
    const int r = std::strcmp(x, y);
    return (r > 0) - (r < 0);
}

int64_t ds_unique(void *elements, int64_t count, size_t element_size,
                  int (*compare)(const void *, const void *))
{
    if (count <= 0)
        return 0;
    auto *bytes = static_cast<unsigned char *>(elements);
    int64_t kept = 1;
    for (int64_t i = 1; i < count; ++i) {
        unsigned char *element = bytes + size_t(i) * element_size;
        unsigned char *last = bytes + size_t(kept - 1) * element_size;
        if (compare(last, element) != 0) {
            if (kept != i)
                std::memcpy(bytes + size_t(kept) * element_size, element, element_size);
            ++kept;
        }
    }
    return kept;
}
