#pragma once

#include <algorithm>
#include <limits>

// The least and the greatest of the values a pass met, NaN never among
// them; a range that met none has low above high.
struct ds_value_range
{
    double low = std::numeric_limits<double>::infinity();
    double high = -std::numeric_limits<double>::infinity();

    bool empty() const { return !(low <= high); }
    // Takes in a value that is not NaN.
    void add(double x)
    {
        low = std::min(low, x);
        high = std::max(high, x);
    }
    void merge(const ds_value_range &other)
    {
        low = std::min(low, other.low);
        high = std::max(high, other.high);
    }
};
