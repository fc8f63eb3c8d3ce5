/*
 * A bounded queue joins the submitting thread to one worker, which takes chunks out in batches,
 * converts a batch in parallel, then calls the sink chunk by chunk. One mutex guards the queue and
 * flags. Both sides wait on the same condition variable, hence notify_all.
 */
#include "database/DSCopyChunkPipeline.h"

#include "platform/dispatch/ds_parallel_for.h"

#include <cassert>

// m_thread is declared last, so run() starts with the other members already built.
DSCopyChunkPipeline::DSCopyChunkPipeline(std::vector<unsigned> types, ds_pgsql_copy_format format, Sink sink)
    : m_types(std::move(types)), m_format(format), m_sink(std::move(sink)), m_thread([this] { run(); })
{
}

DSCopyChunkPipeline::~DSCopyChunkPipeline()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

bool DSCopyChunkPipeline::submit(ds_pgsql_copy_chunk_s chunk)
{
    std::unique_lock lock(m_mutex);
    assert(!m_finishing);
    m_changed.wait(lock, [this] { return m_failed || m_queue.size() < maxQueued; });
    if (m_failed)
        return false;
    m_queue.push_back(std::move(chunk));
    lock.unlock();
    m_changed.notify_all();
    return true;
}

bool DSCopyChunkPipeline::finish()
{
    std::unique_lock lock(m_mutex);
    m_finishing = true;
    m_changed.notify_all();
    m_changed.wait(lock, [this] { return m_done; });
    return !m_failed;
}

void DSCopyChunkPipeline::run()
{
    std::vector<ds_pgsql_copy_chunk_s> batch;
    std::vector<std::vector<ds_pgsql_copy_column_s>> converted;
    for (;;) {
        {
            std::unique_lock lock(m_mutex);
            // Finishing does not cut the queue short: 20 chunks left go out as 16, then 4.
            m_changed.wait(lock, [this] { return m_stopping || m_finishing || !m_queue.empty(); });
            // An empty queue here means no more chunks will come.
            if (m_stopping || m_failed || m_queue.empty()) {
                m_done = true;
                m_changed.notify_all();
                return;
            }
            batch.clear();
            while (!m_queue.empty() && batch.size() < maxBatch) {
                batch.push_back(std::move(m_queue.front()));
                m_queue.pop_front();
            }
        }
        // The batch has left the queue, so a waiting submit() can refill it during the conversion.
        m_changed.notify_all();
        converted.assign(batch.size(), {});
        // Each task writes only its own element, so no lock is needed.
        ds_dispatch_apply(batch.size(),
                          [&](uint64_t i) { converted[i] = ds_pgsql_copy_convert(batch[i], m_types, m_format); });
        bool handedOn = true;
        for (size_t i = 0; i < batch.size() && handedOn; ++i)
            handedOn = m_sink(batch[i], converted[i]);
        // Needs no notify: submit() waits only on a full queue, so the next pass runs at once,
        // sees m_failed and wakes it.
        if (!handedOn) {
            std::lock_guard lock(m_mutex);
            m_failed = true;
        }
    }
}
