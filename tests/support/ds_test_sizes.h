#pragma once

#include <gtest/gtest.h>

#include <fnmatch.h>

#include <algorithm>
#include <cstdlib>
#include <string>

// Under a sanitizer every memory access is instrumented and a loop over
// millions of values runs 5 to 20 times slower. Cases that exist for their
// size (the chunking of tens of millions of rows) run in the plain build
// only; what a sanitizer looks for, the same code shows on smaller inputs.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool ds_test_under_sanitizer = true;
#else
inline constexpr bool ds_test_under_sanitizer = false;
#endif

// Whether the running case is one that its group's ctest test runs in the
// build without a sanitizer: ctest gives a sanitizer build's group the
// GoogleTest filter of those cases in OSTREL_UNSANITIZED_CASES
// (ostrel_unsanitized_cases). A program run by hand has none, and any case
// is taken to be one.
inline bool ds_case_runs_unsanitized()
{
    const char *listed = std::getenv("OSTREL_UNSANITIZED_CASES");
    if (!listed)
        return true;
    const testing::TestInfo *info = testing::UnitTest::GetInstance()->current_test_info();
    const std::string name = std::string(info->test_suite_name()) + '.' + info->name();
    const std::string patterns(listed);
    for (size_t start = 0; start < patterns.size();) {
        const size_t end = std::min(patterns.find(':', start), patterns.size());
        if (fnmatch(patterns.substr(start, end - start).c_str(), name.c_str(), 0) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

// Skips a case (or the rest of one) that only a build without a sanitizer
// can run, for WHY: its size, a count of the allocator's blocks, an
// address-space limit. The case must be named in its group's
// ostrel_unsanitized_cases, or it would run nowhere: then it fails.
#define DS_SKIP_UNDER_SANITIZER(why)                                                           \
    do {                                                                                       \
        if (ds_test_under_sanitizer) {                                                         \
            EXPECT_TRUE(ds_case_runs_unsanitized())                                            \
                << "this case skips under a sanitizer: name it in its group's "               \
                   "ostrel_unsanitized_cases, which runs it without one";                      \
            GTEST_SKIP() << (why);                                                             \
        }                                                                                      \
    } while (false)

