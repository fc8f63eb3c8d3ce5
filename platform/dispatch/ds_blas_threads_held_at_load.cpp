// Compiled into each executable that starts Ostrel's code, the application
// and every test program, and into no library: a pre-initialiser runs only
// from the executable (a shared library's is ignored, and the member of a
// static one that nothing refers to is never linked). It runs before any
// library's initialiser, so that OpenBLAS starts no threads of its own at
// load (ds_hold_blas_threads).
//
// The test programs hold them as the application does, so that they map
// what it maps: each of those threads reserves its 128 MB buffer when it
// first runs, which on a busy machine comes after a test has set an
// address-space limit above what the process had mapped, and takes the
// room the limit left for what the test runs.
#include "platform/dispatch/ds_blas_threads.h"

namespace {

void holdBlasThreads(int, char **, char **environment)
{
    ds_hold_blas_threads(environment);
}

__attribute__((section(".preinit_array"), used)) void (*const k_holdBlasThreads)(int, char **, char **) =
    holdBlasThreads;

} // namespace
