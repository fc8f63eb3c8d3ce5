#pragma once

// What the OpenCL CPU driver (PoCL) needs besides memory, which it does not
// report as an error: it ends the process (SIGABRT) when it lacks one.
// - Its worker threads, a compute unit's each, started when its platform
//   is first queried (the first fit's making of the fitting context).
// - A process of the system's linker ("ld", which its compiler looks for on
//   PATH and COMPILER_PATH), spawned the first time it runs a kernel for a
//   work-group size its cache does not hold yet: any fit may need one.
// - Address space for its libraries and compiler, and for each worker
//   thread a stack and two buffers (its printf output and its local
//   memory): a thread whose stack does not fit under an address-space
//   limit (ulimit -v) ends the process at the platform's first query.
// Under a limit on the user's processes and threads (ulimit -u), or without
// the linker, the application sizes and places what it can at launch and
// refuses a fit it cannot give these to, with the reason; under an
// address-space limit the first fit sizes the driver's threads to the room
// it finds, or refuses with the reason.

#include <QString>
#include <QtGlobal>

// Holds the driver to `threads` worker threads (at least 1), unless the
// user's environment sizes it. Sets its environment: call at launch, before
// any other thread of the process starts (the variables are read when the
// platform is first queried).
void ds_size_compute_driver(int threads);

// The worker threads the driver starts with its platform: the size set
// above or the user's, else a processor's each.
int ds_compute_driver_threads();

// Where no folder of PATH holds the linker but a folder of the system's
// default path does (a desktop or a service that starts the application
// with a short PATH), names that folder to the driver's compiler
// (COMPILER_PATH); the application's own PATH stays the user's. Call at
// launch, before any other thread of the process starts.
void ds_reach_compute_driver_linker();

// Why the driver cannot run a fit now, as a clause that follows "This
// model cannot be fitted: " ("the OpenCL driver needs more threads than
// ulimit -u leaves (12 for this user, 11 running)"), or empty when it can:
// the limit on the user's processes leaves fewer threads than the fit's
// own, the linker's and, while the driver has not started (started false),
// the driver's and the linear algebra's; or no folder the compiler
// searches holds the linker. Reads the user's running threads only under a
// limit. Main thread.
QString ds_compute_driver_shortage(bool started);

// What the first fit starts under an address-space limit, and what that
// takes: the driver's libraries and compiler, its worker threads, the
// linear algebra's threads that its preparation releases
// (ds_blas_threads.h), the preparation's own thread, and the room the fit
// itself then needs (ds_fitting_libraries_room()).
struct ds_first_fit_plan_s
{
    // The driver's worker threads and the linear algebra's threads to
    // start, at most those asked for; 0 driver threads when even one does
    // not fit.
    int driverThreads = 0;
    int blasThreads = 0;
    // The address space the first fit needs at the least (one driver
    // thread, no thread of the linear algebra).
    qint64 needed = 0;
};

// The plan for `room` bytes of address space left under the limit, where
// the driver would start `driverThreads` threads and the preparation
// `blasThreads`, each thread with a stack of `stackBytes`. The driver's
// first thread and the fit's room come first; of what is left, the
// driver's further threads and then the linear algebra's take at most
// half, the other half stays for the data of the fits.
ds_first_fit_plan_s ds_plan_first_fit(qint64 room, int driverThreads, int blasThreads, qint64 stackBytes);

// Under an address-space limit, holds what the first fit starts to
// ds_plan_first_fit() of the room the limit leaves now: lowers the
// driver's threads (its environment, read when its platform is first
// queried) and the linear algebra's, saying so in the log. Returns why the
// fit cannot run, as a clause that follows "This model cannot be fitted: "
// ("the OpenCL driver and the fit need about 560 MB of address space, and
// the limit (ulimit -v) leaves 420 MB"), or empty. Call on the main thread
// before the driver starts (nothing is changed when it refuses, so a
// later fit, with more room, may run).
QString ds_fit_compute_driver_to_address_space();

// Under an address-space limit, gives the driver's thread variables the
// value they have for the driver (the user's, else a processor's each), so
// that the first fit can lower them in place while other threads run:
// adding a variable may move the environment under another thread's
// getenv. Call at launch, before any other thread of the process starts.
void ds_name_compute_driver_threads();

// The address space a fit takes beyond its data, on top of what the
// process has mapped once the driver runs: the linear algebra library's
// work buffer (128 MB, mapped on its first use in the process), the
// kernels' compiler building a family's programs, and a stack (4 MB) for
// each worker thread the parallel loops start. Short of it the libraries
// do not fail cleanly: the driver ends the process on a buffer it cannot
// place, the thread library ends it on a thread it cannot start, and the
// linear algebra library waits for memory forever.
qint64 ds_fitting_libraries_room();
