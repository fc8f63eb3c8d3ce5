#include "platform/dispatch/DSBackgroundRuns.h"
#include "platform/dispatch/ds_run_detached.h"
#include "tests/support/ds_address_limit.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <future>

namespace {

// Each run has a thread of its own: two runs that wait for each other both
// end. A timed wait answers false while a run holds and true once it has
// ended; the owner's end waits for what is left.
TEST(DSBackgroundRuns, RunsSideBySideAndAreWaitedFor)
{
    std::atomic<int> ended{0};
    {
        DSBackgroundRuns runs;
        std::promise<void> firstStarted, released;
        std::shared_future<void> release = released.get_future().share();
        ASSERT_TRUE(runs.start([&] {
            firstStarted.set_value();
            release.wait();
            ++ended;
        }));
        firstStarted.get_future().wait();
        ASSERT_TRUE(runs.start([&] {
            released.set_value();
            ++ended;
        }));
        EXPECT_TRUE(runs.waitForDone());
        EXPECT_EQ(ended.load(), 2);

        std::promise<void> held;
        std::shared_future<void> letGo = held.get_future().share();
        ASSERT_TRUE(runs.start([letGo, &ended] {
            letGo.wait();
            ++ended;
        }));
        EXPECT_FALSE(runs.waitForDone(20));
        held.set_value();
        EXPECT_TRUE(runs.waitForDone(-1));
        EXPECT_EQ(ended.load(), 3);

        ASSERT_TRUE(runs.start([&] { ++ended; }));
    }
    EXPECT_EQ(ended.load(), 4) << "the owner's end waits for its runs";
}

// Starts a background run and a detached one with no room for a thread's
// stack: 0 when both were refused and nothing of them ran.
int startWithoutRoomForAThread()
{
    alarm(60); // a wait for ever ends the process
    std::atomic<int> ran{0};
    DSBackgroundRuns runs;
    const DSAddressLimit limit(ds_thread_stack_bytes() / 2);
    if (!limit.isSet())
        return 2;
    const bool pooled = runs.start([&] { ++ran; });
    const bool detached = ds_run_detached(nullptr, [&] { ++ran; }, [&] { ++ran; });
    runs.waitForDone();
    return !pooled && !detached && ran == 0 ? 0 : 1;
}

// Where no thread can start (no room left for its stack), a run is refused
// at once and nothing of it runs: the caller can say so instead of waiting
// for ever, or of taking a run that never ran for one that succeeded. In a
// process of its own, which keeps no stack of an ended thread to reuse.
TEST(DSBackgroundRuns, ARunWhoseThreadCannotStartIsRefused)
{
    DS_SKIP_UNDER_SANITIZER(ds_no_address_limit_under_sanitizer);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::_Exit(startWithoutRoomForAThread()), testing::ExitedWithCode(0), "");
}

} // namespace
