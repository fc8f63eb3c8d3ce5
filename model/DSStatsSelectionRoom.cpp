/*
 * Moves one reusable buffer in and out under a mutex, so that two requests never hold the same
 * room, and frees what is not kept after the lock is let go.
 */
#include "model/DSStatsSelectionRoom.h"

#include <utility>

DSStatsSelectionRoom::~DSStatsSelectionRoom()
{
    release();
}

ds_stats_selection_s DSStatsSelectionRoom::take()
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return std::exchange(m_kept, ds_stats_selection_s{});
}

void DSStatsSelectionRoom::give(ds_stats_selection_s room)
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        // On equal capacity the kept room stays and the given one is freed.
        if (room.value_capacity + room.weight_capacity > m_kept.value_capacity + m_kept.weight_capacity)
            std::swap(room, m_kept);
    }
    ds_stats_selection_free(&room);
}

void DSStatsSelectionRoom::release()
{
    ds_stats_selection_s kept = take();
    ds_stats_selection_free(&kept);
}

int64_t DSStatsSelectionRoom::keptCapacity() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_kept.value_capacity;
}
