#pragma once

#include <bit>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <system_error>

// Adds the digits at *p (up to last) to *m, as m = m * 10 + digit each,
// leaving *p past them; eight at a time where eight bytes are at hand (on a
// little-endian machine, where the first is the word's lowest byte). *m
// wraps past 19 digits, which callers refuse.
inline void ds_scan_decimal_digits(const char **p, const char *last, uint64_t *m)
{
    const char *q = *p;
    uint64_t v = *m;
    while (std::endian::native == std::endian::little && last - q >= 8) {
        uint64_t word;
        std::memcpy(&word, q, 8);
        // Every byte '0' to '9': its high nibble 3, and no carry out of its
        // low nibble when 6 is added.
        if ((word & 0xF0F0F0F0F0F0F0F0u) != 0x3030303030303030u ||
            ((word + 0x0606060606060606u) & 0xF0F0F0F0F0F0F0F0u) != 0x3030303030303030u)
            break;
        // The eight digits, first byte most significant, as one number:
        // pairs, then fours, then the eight.
        word -= 0x3030303030303030u;
        word = (word * 10 + (word >> 8)) & 0x00FF00FF00FF00FFu;
        word = (word * 100 + (word >> 16)) & 0x0000FFFF0000FFFFu;
        word = (word * 10000 + (word >> 32)) & 0xFFFFFFFFu;
        v = v * 100000000 + word;
        q += 8;
    }
    while (q < last && static_cast<unsigned>(*q - '0') < 10)
        v = v * 10 + static_cast<unsigned>(*q++ - '0');
    *p = q;
    *m = v;
}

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
    ds_scan_decimal_digits(&p, last, &m);
    if (p == digits)
        return false;
    ptrdiff_t fraction = 0;
    if (p < last && *p == '.') {
        const char *after = ++p;
        ds_scan_decimal_digits(&p, last, &m);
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
