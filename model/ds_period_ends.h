#pragma once
// The period a time falls in among ascending period ends, found from a
// guess interpolated between the first start and the last end. Calendar
// periods of one unit differ in length by a few days at most (months 28 to
// 31 days, years 365 or 366; hours, days and weeks in GMT not at all), so
// the guess is the period or its neighbour, and one or two comparisons
// settle what a binary search would take log2(n) dependent loads for. Any
// ends give the binary search's answer; ends far from even only cost more.

#include <algorithm>
#include <cstdint>

class ds_period_ends
{
public:
    // ends[0 .. n-1] ascend (the caller keeps them), n >= 1; first, the
    // first period's start, is below ends[0].
    ds_period_ends(const double *ends, int64_t n, double first)
        : m_ends(ends), m_count(n), m_first(first), m_scale(0)
    {
        const double span = ends[n - 1] - first;
        if (span > 0)
            m_scale = double(n) / span;
    }

    int64_t count() const { return m_count; }

    // The number of ends at or below v (std::upper_bound's place): the
    // period holding v, since a value on an end starts the next period; n
    // for v at or past the last end, 0 before the first. v is not NaN.
    int64_t after(double v) const
    {
        const double guess = (v - m_first) * m_scale;
        int64_t p = guess > 0 ? (guess < double(m_count) ? int64_t(guess) : m_count) : 0;
        if (p > 0 && v < m_ends[p - 1]) {
            // Below the guess: the period before it, or a search below that.
            --p;
            if (p == 0 || m_ends[p - 1] <= v)
                return p;
            return std::upper_bound(m_ends, m_ends + p - 1, v) - m_ends;
        }
        if (p == m_count || v < m_ends[p])
            return p;
        ++p;
        if (p == m_count || v < m_ends[p])
            return p;
        return std::upper_bound(m_ends + p + 1, m_ends + m_count, v) - m_ends;
    }

private:
    const double *m_ends;
    int64_t m_count;
    double m_first, m_scale;
};
