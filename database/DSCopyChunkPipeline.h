#pragma once

#include "database/ds_pgsql_copy.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// Converts chunks of COPY rows (ds_pgsql_copy_convert) on the shared worker
// pool while the thread that reads the server goes on reading, and hands
// each converted chunk to a sink on a thread of its own, in the order the
// chunks were submitted. The reader only copies bytes, so a server that
// sends rows as fast as its own client reads them is not kept waiting by
// their conversion.
//
// States: Running -> Finished (finish(): every chunk handed on) or
// Stopped (destruction before finish(): queued chunks are dropped). A sink
// that fails stops the hand-over; submit() and finish() then answer false.
class DSCopyChunkPipeline
{
public:
    // Appends one converted chunk; false when it could not (memory).
    using Sink = std::function<bool(const ds_pgsql_copy_chunk_s &chunk, std::vector<ds_pgsql_copy_column_s> &columns)>;

    // Chunks waiting for conversion before submit() waits: bounds the
    // memory of rows read ahead.
    static constexpr size_t maxQueued = 32;
    // Chunks converted at once, one task each.
    static constexpr size_t maxBatch = 16;

    // Chunks of the form, with fields of the types.
    DSCopyChunkPipeline(std::vector<unsigned> types, ds_pgsql_copy_format format, Sink sink);
    ~DSCopyChunkPipeline();
    DSCopyChunkPipeline(const DSCopyChunkPipeline &) = delete;
    DSCopyChunkPipeline &operator=(const DSCopyChunkPipeline &) = delete;

    // Queues a chunk, waiting while maxQueued are queued. False (the chunk
    // dropped) once the sink has failed.
    bool submit(ds_pgsql_copy_chunk_s chunk);
    // Waits until every submitted chunk was handed on; false when the sink
    // failed. Called once, by the submitting thread.
    bool finish();

private:
    void run();

    const std::vector<unsigned> m_types;
    const ds_pgsql_copy_format m_format;
    const Sink m_sink;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<ds_pgsql_copy_chunk_s> m_queue;
    bool m_finishing = false; // no more chunks will come
    bool m_stopping = false;  // drop what is queued and end
    bool m_failed = false;
    bool m_done = false;      // the thread has handed on all it will
    std::thread m_thread;
};
