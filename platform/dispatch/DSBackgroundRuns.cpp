#include "platform/dispatch/DSBackgroundRuns.h"

#include <QtGlobal>

#include <algorithm>
#include <chrono>
#include <system_error>

DSBackgroundRuns::~DSBackgroundRuns()
{
    waitForDone();
}

bool DSBackgroundRuns::start(std::function<void()> work)
{
    std::lock_guard lock(m_mutex);
    std::erase_if(m_runs, [](const std::future<void> &run) {
        return run.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    });
    try {
        m_runs.push_back(std::async(std::launch::async, [work = std::move(work)] {
            try {
                work();
            } catch (const std::exception &exception) {
                qWarning("Exception: %s", exception.what());
            }
        }));
    } catch (const std::system_error &) {
        return false;
    }
    return true;
}

bool DSBackgroundRuns::waitForDone(int msecs)
{
    std::vector<std::future<void>> runs;
    {
        std::lock_guard lock(m_mutex);
        runs = std::move(m_runs);
        m_runs.clear();
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(msecs, 0));
    bool done = true;
    for (std::future<void> &run : runs) {
        if (msecs < 0)
            run.wait();
        else if (run.wait_until(deadline) != std::future_status::ready)
            done = false;
    }
    if (!done) {
        // The runs still going stay this owner's to wait for.
        std::lock_guard lock(m_mutex);
        for (std::future<void> &run : runs)
            if (run.valid())
                m_runs.push_back(std::move(run));
    }
    return done;
}
