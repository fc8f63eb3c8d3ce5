// Values the tests give as data where a number is not finite.
#pragma once

#include <limits>

namespace util_test {
inline constexpr double nan = std::numeric_limits<double>::quiet_NaN();
inline constexpr double inf = std::numeric_limits<double>::infinity();
} // namespace util_test
