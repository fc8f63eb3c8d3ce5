// A fuzz target's own assertion: a broken promise stops the run where
// the fuzzer sees it, in every build.
#pragma once

namespace fuzz {

inline void check(bool ok)
{
    if (!ok)
        __builtin_trap();
}

} // namespace fuzz
