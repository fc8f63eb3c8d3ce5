#pragma once

#include <cstdint>

// Deterministic test data that R reproduces exactly: formulas on the row
// number i whose products stay below 2^53.

// (i x a) mod m, exact as in R's doubles.
inline int64_t ds_hashed(int64_t i, int64_t a, int64_t m)
{
    return int64_t((uint64_t(i) * uint64_t(a)) % uint64_t(m));
}

// k levels from the high bits of a multiplicative hash of i.
inline int64_t ds_hashed_levels(int64_t i, int64_t a, int64_t k)
{
    return int64_t((uint64_t(ds_hashed(i, a, 4294967296)) * uint64_t(k)) >> 32);
}
