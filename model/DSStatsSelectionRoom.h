#pragma once

#include "model/util/ds_stats.h"

#include <mutex>

// The room the columns of one table select their quartiles and median
// absolute deviation in, shared by them: a request takes the room kept (an
// empty one while another request holds it) and gives it back, and the
// larger of what it gave and what is kept stays. A table of many columns
// so keeps one copy of a column's values between requests rather than one
// a column, while requests one after the other still spare the allocation
// and first touch of a fresh copy. Any thread.
class DSStatsSelectionRoom
{
public:
    DSStatsSelectionRoom() = default;
    ~DSStatsSelectionRoom();
    DSStatsSelectionRoom(const DSStatsSelectionRoom &) = delete;
    DSStatsSelectionRoom &operator=(const DSStatsSelectionRoom &) = delete;

    // The kept room, handed over (empty when none is kept); the caller gives
    // it back with give().
    ds_stats_selection_s take();
    // Keeps the larger of room and the kept one, freeing the other.
    void give(ds_stats_selection_s room);
    // Frees the kept room.
    void release();
    // The values the kept room holds (0 when none is kept).
    int64_t keptCapacity() const;

private:
    mutable std::mutex m_mutex;
    ds_stats_selection_s m_kept;
};
