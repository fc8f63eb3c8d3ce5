/*
 * Looks the three levels up in a constant table indexed by scheme, after a range check that
 * answers zeros.
 */
#include "model/ds_significance_scheme.h"

std::array<double, 3> ds_significance_thresholds(qint64 scheme)
{
    static constexpr std::array<std::array<double, 3>, 4> k_schemes{{
        {0.1, 0.05, 0.01},
        {0.05, 0.02, 0.01},
        {0.05, 0.01, 0.001},
        {0.01, 0.001, 0.0001},
    }};
    if (scheme < 0 || scheme >= qint64(k_schemes.size()))
        return {0, 0, 0};
    return k_schemes[size_t(scheme)];
}
