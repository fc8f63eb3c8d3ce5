#pragma once

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <system_error>

// The decimal number of at most 19 digits "[-]digits[.digits]" that
// [first, last) starts with, when it is followed by no more of a number
// ("." or an exponent) and its digits make an integer m <= 2^53 with at
// most 22 of them after the point: m and 10^k are then exact doubles, so
// one division rounds m / 10^k as strtod rounds the text. False (both left
// alone) for any other text, which from_chars reads. Most cells of a file
// are such numbers, read here in a third of from_chars' time.
inline bool ds_scan_short_decimal(const char *first, const char *last, double *value, const char **end)
{
    static constexpr double k_powers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                          1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    const char *p = first;
    const bool negative = p < last && *p == '-';
    p += negative ? 1 : 0;
    const char *digits = p;
    uint64_t m = 0;
    while (p < last && static_cast<unsigned>(*p - '0') < 10)
        m = m * 10 + static_cast<unsigned>(*p++ - '0');
    if (p == digits)
        return false;
    ptrdiff_t fraction = 0;
    if (p < last && *p == '.') {
        const char *after = ++p;
        while (p < last && static_cast<unsigned>(*p - '0') < 10)
            m = m * 10 + static_cast<unsigned>(*p++ - '0');
        fraction = p - after;
        if (fraction == 0)
            return false;
    }
    // 19 digits cannot wrap m; past them, or past 2^53, a value needs rounding.
    if (p - digits - (fraction > 0 ? 1 : 0) > 19 || m > (uint64_t(1) << 53) || fraction > 22 ||
        (p < last && (*p == '.' || *p == 'e' || *p == 'E')))
        return false;
    const double x = double(m) / k_powers[fraction];
    *value = negative ? -x : x;
    *end = p;
    return true;
}

// The plain decimal number that [first, last) starts with: an optional
// "-", digits with an optional "." and fraction (or "." and digits), and an
// optional exponent, read by std::from_chars, which rounds as strtod does in
// a fraction of its time. True with the value and where the number ends;
// false, leaving both alone, when the text starts otherwise (white space,
// "+", hexadecimal, infinity, NaN) or the value is out of a double's range:
// a caller then reads the text with strtod, whose forms these are.
inline bool ds_scan_plain_decimal(const char *first, const char *last, double *value, const char **end)
{
    if (ds_scan_short_decimal(first, last, value, end))
        return true;
    const auto digit = [last](const char *c) { return c < last && *c >= '0' && *c <= '9'; };
    const char *p = first < last && *first == '-' ? first + 1 : first;
    if (!digit(p) && !(p < last && *p == '.' && digit(p + 1)))
        return false;
    double x;
    const auto [stop, error] = std::from_chars(first, last, x);
    if (error != std::errc())
        return false;
    *value = x;
    *end = stop;
    return true;
}
