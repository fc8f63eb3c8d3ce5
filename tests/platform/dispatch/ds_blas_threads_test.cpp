#include "platform/dispatch/ds_blas_threads.h"

#include <gtest/gtest.h>

#include <sys/sysinfo.h>

#include <cstdlib>

namespace {

// A test program holds OpenBLAS to its calling thread from its start, as
// the application does: else the library starts a thread a core at load,
// each reserving a 128 MB buffer when it first runs, which on a busy
// machine comes after a case has set an address-space limit, and takes the
// room the limit left for what the case runs.
TEST(BlasThreads, HeldFromATestProgramsStartAsFromTheApplications)
{
    for (const char *name : {"OPENBLAS_NUM_THREADS", "GOTO_NUM_THREADS", "OMP_NUM_THREADS"})
        if (std::getenv(name))
            GTEST_SKIP() << name << " sets the library's threads, which the hold then follows";
    if (ds_blas_thread_count() == 0)
        GTEST_SKIP() << "the linear algebra library is not OpenBLAS";
    EXPECT_EQ(ds_blas_thread_count(), 1);
    if (get_nprocs() > 1)
        EXPECT_GT(ds_blas_threads_to_start(), 0) << "the threads start at the first fit's preparation";
}

} // namespace
