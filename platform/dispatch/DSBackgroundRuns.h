#pragma once

#include <functional>
#include <future>
#include <mutex>
#include <vector>

// The background runs of one owner (a document's imports and exports), each
// on a thread of its own, which the owner waits for before it goes. Unlike
// a thread pool's queue, a run whose thread cannot start (the address space
// or the process's threads exhausted) is refused at once, so that its
// caller says so: a pool takes such a run, never runs it, and leaves every
// wait for it waiting for ever.
class DSBackgroundRuns
{
public:
    DSBackgroundRuns() = default;
    // Waits for every run.
    ~DSBackgroundRuns();
    DSBackgroundRuns(const DSBackgroundRuns &) = delete;
    DSBackgroundRuns &operator=(const DSBackgroundRuns &) = delete;

    // Starts work on a new thread; false, and work not run, when no thread
    // could start.
    [[nodiscard]] bool start(std::function<void()> work);
    // Blocks until every run started has ended; true unless msecs (-1: no
    // limit) ran out first.
    bool waitForDone(int msecs = -1);

private:
    std::mutex m_mutex;
    std::vector<std::future<void>> m_runs;
};
