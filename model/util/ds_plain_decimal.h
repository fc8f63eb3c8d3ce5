#pragma once

#include <charconv>
#include <system_error>

// The plain decimal number that [first, last) starts with: an optional
// "-", digits with an optional "." and fraction (or "." and digits), and an
// optional exponent, read by std::from_chars, which rounds as strtod does in
// a fraction of its time. True with the value and where the number ends;
// false, leaving both alone, when the text starts otherwise (white space,
// "+", hexadecimal, infinity, NaN) or the value is out of a double's range:
// a caller then reads the text with strtod, whose forms these are.
inline bool ds_scan_plain_decimal(const char *first, const char *last, double *value, const char **end)
{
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
