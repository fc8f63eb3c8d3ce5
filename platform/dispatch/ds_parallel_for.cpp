#include "platform/dispatch/ds_parallel_for.h"

#include <algorithm>

#include <tbb/blocked_range.h>
#include <tbb/global_control.h>
#include <tbb/parallel_for.h>
#include <tbb/partitioner.h>
#include <tbb/task_arena.h>
#include <tbb/task_group.h>

#include <atomic>
#include <condition_variable>
#include <chrono>
#include <exception>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#if defined(__SANITIZE_THREAD__)
// libtbb itself is not built with ThreadSanitizer, so the hand-offs it makes
// between the caller and its workers are invisible to the sanitizer. We state
// the two that the loop guarantees (the caller's writes before the call are
// seen by every chunk; every chunk's writes are seen by the caller after it)
// and nothing between chunks, so a race between two chunks is still found.
extern "C" void __tsan_acquire(void *addr);
extern "C" void __tsan_release(void *addr);
#define DS_TSAN_ACQUIRE(p) __tsan_acquire(p)
#define DS_TSAN_RELEASE(p) __tsan_release(p)

#else
#define DS_TSAN_ACQUIRE(p) ((void)(p))
#define DS_TSAN_RELEASE(p) ((void)(p))
#endif

void ds_dispatch_apply(uint64_t n, ds_function_ref<void(uint64_t)> body)
{
    if (n == 0)
        return;
    if (n == 1) {
        body(0);
        return;
    }
    int before = 0, after = 0;
    DS_TSAN_RELEASE(&before);
    // Grain 1 with the simple partitioner: each index becomes its own task.
    tbb::parallel_for(
        tbb::blocked_range<uint64_t>(0, n, 1),
        [&](const tbb::blocked_range<uint64_t> &r) {
            DS_TSAN_ACQUIRE(&before);
            for (uint64_t i = r.begin(); i != r.end(); ++i)
                body(i);
            DS_TSAN_RELEASE(&after);
        },
        tbb::simple_partitioner());
    DS_TSAN_ACQUIRE(&after);
}

void ds_limit_workers(int threads)
{
    // Kept for the whole process, never destroyed: the bound holds only
    // while the object lives, and a bound lifted at exit would have the
    // pool start the threads the limit refuses, ending the process there.
    // The lowest bound of those made holds.
    new tbb::global_control(tbb::global_control::max_allowed_parallelism, size_t(std::max(threads, 1)));
}

void ds_start_workers()
{
    const int threads =
        int(std::min<size_t>(size_t(tbb::this_task_arena::max_concurrency()),
                             tbb::global_control::active_value(tbb::global_control::max_allowed_parallelism)));
    std::mutex mutex;
    std::condition_variable arrived;
    int running = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    int before = 0, after = 0;
    DS_TSAN_RELEASE(&before);
    // One task a thread, each held until all run: no thread can take a
    // second task, so the pool starts every worker it has. They wait asleep,
    // not spinning: on a busy machine the last threads may take a while to
    // be scheduled, and spinning ones would take the cores they need. The
    // pool's own waits are invisible to the thread sanitizer, so the tasks'
    // reads of this frame are ordered before its return by hand, as above.
    tbb::parallel_for(
        0, threads, 1,
        [&](int) {
            DS_TSAN_ACQUIRE(&before);
            std::unique_lock lock(mutex);
            if (++running == threads)
                arrived.notify_all();
            else
                arrived.wait_until(lock, deadline, [&] { return running == threads; });
            // The unlock touches the frame's mutex too: before the release.
            lock.unlock();
            DS_TSAN_RELEASE(&after);
        },
        tbb::simple_partitioner());
    DS_TSAN_ACQUIRE(&after);
}

static uint64_t chunk_length(uint64_t n, uint64_t count)
{
    return (count + n - 1) / n;
}

void ds_parallel_for(uint64_t n, uint64_t count, ds_chunk_body body)
{
    if (n == 0)
        return;
    const uint64_t chunk = chunk_length(n, count);
    ds_dispatch_apply(n, [&](uint64_t i) {
        const uint64_t first = i * chunk;
        const uint64_t end = std::min((i + 1) * chunk, count);
        body(i, static_cast<int64_t>(first), static_cast<int64_t>(end));
    });
}

// Chunk i of n of [0, count), its ends on multiples of align (count >= align).
static void run_aligned_chunk(uint64_t n, uint64_t count, uint64_t align, uint64_t i, ds_chunk_body body)
{
    const uint64_t chunk = chunk_length(n, count);
    const uint64_t first = std::min(i * chunk / align * align, count);
    const uint64_t stop = (i + 1) * chunk;
    const uint64_t end = std::min(i + 1 == n ? stop : stop / align * align, count);
    body(i, static_cast<int64_t>(first), static_cast<int64_t>(end));
}

void ds_parallel_for_aligned(uint64_t n, uint64_t count, uint64_t align, ds_chunk_body body)
{
    if (n == 0)
        return;
    align = std::max<uint64_t>(align, 1);
    if (count < align) {
        body(0, 0, static_cast<int64_t>(count));
        return;
    }
    ds_dispatch_apply(n, [&](uint64_t i) { run_aligned_chunk(n, count, align, i, body); });
}

void ds_parallel_for_ranges_aligned(const uint64_t *counts, uint64_t ranges, uint64_t n, uint64_t align,
                                    ds_function_ref<void(uint64_t, uint64_t, int64_t, int64_t)> body)
{
    if (n == 0)
        return;
    align = std::max<uint64_t>(align, 1);
    // The tasks of range r are firstTask[r] .. firstTask[r + 1] - 1.
    std::vector<uint64_t> firstTask(ranges + 1, 0);
    for (uint64_t r = 0; r < ranges; ++r)
        firstTask[r + 1] = firstTask[r] + (counts[r] == 0 ? 0 : counts[r] < align ? 1 : n);
    ds_dispatch_apply(firstTask[ranges], [&](uint64_t task) {
        const uint64_t r = uint64_t(std::upper_bound(firstTask.begin(), firstTask.end(), task) - firstTask.begin()) - 1;
        const uint64_t i = task - firstTask[r];
        const auto chunk = [&](uint64_t c, int64_t first, int64_t end) { body(r, c, first, end); };
        if (counts[r] < align)
            chunk(0, 0, static_cast<int64_t>(counts[r]));
        else
            run_aligned_chunk(n, counts[r], align, i, chunk);
    });
}


void ds_pipeline(uint64_t n, uint64_t inFlight, ds_function_ref<void(uint64_t)> first,
                 ds_function_ref<void(uint64_t)> second)
{
    const size_t most = size_t(std::max<uint64_t>(inFlight, 1));
    std::mutex lock;
    std::deque<uint64_t> waiting;  // first has run, second has not started
    std::exception_ptr failed;
    std::atomic<bool> stop{false};
    const auto keep = [&](std::exception_ptr e) {
        const std::lock_guard held(lock);
        if (!failed)
            failed = e;
        stop = true;
    };
    // Runs second on the oldest waiting index, if any is left.
    const auto workOne = [&] {
        std::optional<uint64_t> i;
        {
            const std::lock_guard held(lock);
            if (!waiting.empty()) {
                i = waiting.front();
                waiting.pop_front();
            }
        }
        if (!i || stop)
            return;
        try {
            second(*i);
        } catch (...) {
            keep(std::current_exception());
        }
    };
    tbb::task_group group;
    int before = 0, after = 0;
    for (uint64_t i = 0; i < n && !stop; ++i) {
        try {
            first(i);
        } catch (...) {
            keep(std::current_exception());
            break;
        }
        {
            const std::lock_guard held(lock);
            waiting.push_back(i);
        }
        DS_TSAN_RELEASE(&before);
        group.run([&] {
            DS_TSAN_ACQUIRE(&before);
            workOne();
            DS_TSAN_RELEASE(&after);
        });
        // Past the bound the caller works off the oldest itself rather
        // than waiting: the pool may have no worker free (or none at all).
        for (;;) {
            {
                const std::lock_guard held(lock);
                if (waiting.size() <= most)
                    break;
            }
            workOne();
        }
    }
    group.wait();
    DS_TSAN_ACQUIRE(&after);
    if (failed)
        std::rethrow_exception(failed);
}
