#pragma once

// How much memory a step may take, asked before the step starts, and the
// message of a step that memory does not suffice for.
//
// A step that runs out of memory part way throws std::bad_alloc from where
// the allocation failed; the step's edge (the open, an import, a fit, a
// refresh of the window) catches it and says so with
// ds_not_enough_memory(). Before a large step, ds_memory_suffices() compares
// its estimate with what the system can give, so that the step is refused
// with figures before it takes memory, and the kernel never has to end the
// process for it.

#include <QString>
#include <QtGlobal>

// The bytes this process can still take: the system's available memory
// (MemAvailable of /proc/meminfo, which counts caches the kernel can
// reclaim), or less where an address-space limit (RLIMIT_AS) leaves less
// room above what the process has mapped already. -1 when neither is known.
qint64 ds_available_memory();

// The room an address-space limit (RLIMIT_AS) leaves above what the process
// has mapped, or -1 without a limit. Mapped, not resident: what a library,
// a thread's stack or a reservation takes counts in full.
qint64 ds_address_space_room();

// Whether a step needing about `needed` bytes fits in ds_available_memory():
// true when it does or when that is unknown; false with *available (when
// not null) set to what is available.
bool ds_memory_suffices(qint64 needed, qint64 *available = nullptr);

// A size as the messages give it: "850 MB", "1.4 GB".
QString ds_memory_size_text(qint64 bytes);

// "There is not enough memory to STEP." (step: "open “Sales”"), and with a
// need above what is available, "There is not enough memory to STEP: it
// needs about N, and M is available."
QString ds_not_enough_memory(const QString &step, qint64 needed = -1, qint64 available = -1);
