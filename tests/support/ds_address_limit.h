#pragma once

// An address-space limit (RLIMIT_AS) on the test process for the life of
// the object: the room given above what the process has mapped when it is
// made, so that allocations past it fail as they fail on a machine whose
// memory runs out. The hard limit stays, so the soft one goes back when
// the object goes. A sanitizer's shadow memory does not fit under such a
// limit: tests using it skip under one, for this reason.

#include "tests/support/ds_test_sizes.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>

inline constexpr const char *ds_no_address_limit_under_sanitizer =
    "a sanitizer's shadow memory does not fit under an address-space limit";

// The bytes the process has mapped (the first field of /proc/self/statm).
inline int64_t ds_mapped_bytes()
{
    std::FILE *statm = std::fopen("/proc/self/statm", "r");
    long long pages = -1;
    if (statm) {
        if (std::fscanf(statm, "%lld", &pages) != 1)
            pages = -1;
        std::fclose(statm);
    }
    return pages < 0 ? -1 : int64_t(pages) * int64_t(sysconf(_SC_PAGESIZE));
}

// The address space a new thread's stack takes: glibc gives a thread the
// soft stack limit (2 MiB where that is unlimited) and a guard page. A
// limit set before a thread starts must leave this room for it.
inline int64_t ds_thread_stack_bytes()
{
    rlimit stack{};
    const bool bounded = getrlimit(RLIMIT_STACK, &stack) == 0 && stack.rlim_cur != RLIM_INFINITY;
    return (bounded ? int64_t(stack.rlim_cur) : int64_t(2) << 20) + int64_t(sysconf(_SC_PAGESIZE));
}

class DSAddressLimit
{
public:
    explicit DSAddressLimit(int64_t room)
    {
        const int64_t mapped = ds_mapped_bytes();
        if (mapped < 0 || getrlimit(RLIMIT_AS, &m_kept) != 0)
            return;
        rlimit bounded = m_kept;
        bounded.rlim_cur = rlim_t(mapped + room);
        m_set = setrlimit(RLIMIT_AS, &bounded) == 0;
    }
    ~DSAddressLimit()
    {
        if (m_set)
            setrlimit(RLIMIT_AS, &m_kept);
    }
    DSAddressLimit(const DSAddressLimit &) = delete;
    DSAddressLimit &operator=(const DSAddressLimit &) = delete;

    bool isSet() const { return m_set; }

private:
    rlimit m_kept{};
    bool m_set = false;
};
