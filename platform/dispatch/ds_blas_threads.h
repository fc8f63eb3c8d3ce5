#pragma once

// OpenBLAS (the LAPACK of the fits and of the contingency tables) starts a
// thread a core when it loads, and an idle one spins (sched_yield) for about
// a tenth of a second after its start and after each call: at a launch,
// three threads' spinning was a third of the application's processor time.
// The application holds the library to the calling thread from its start
// (ds_hold_blas_threads, which the executable runs before any library's
// initialiser: ds_blas_threads_held_at_load.cpp, which the test programs
// run too) and lets it start its threads when a fit is first prepared
// (ds_release_blas_threads): up to four, since the one large call, a
// least-squares QR of the design, gains nothing past four, and each thread
// reserves a 128 MB buffer. A thread count that the user's environment
// gives the library (OPENBLAS_NUM_THREADS, GOTO_NUM_THREADS,
// OMP_NUM_THREADS) is followed: neither changes it then. Both do nothing
// where the LAPACK is not OpenBLAS.

// environment: the array handed to a pre-initialiser, the only view of the
// environment there.
void ds_hold_blas_threads(char **environment);
// Any thread; only the first call after a hold does anything.
void ds_release_blas_threads();
// Bounds the threads a release lets the library start, its caller's
// included (at least 1), where a limit on the process's threads leaves no
// room for four: past the limit the library ends the process.
void ds_limit_blas_threads(int threads);
// The threads the library has started, its caller's included; 0 where the
// LAPACK is not OpenBLAS.
int ds_blas_thread_count();
// The threads a release would start besides its caller's: 0 once released,
// without a hold, or where the LAPACK is not OpenBLAS.
int ds_blas_threads_to_start();
