#pragma once

#include <bit>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <system_error>

// The number of the n <= 8 digits that start the little-endian word (its
// lowest byte the first, each byte less '0'), shifted so that they end it:
// pairs, then fours, then the eight, the first byte most significant.
inline uint64_t ds_eight_digits_value(uint64_t digits, int n)
{
    uint64_t word = n == 0 ? 0 : digits << (8 * (8 - n));
    word = (word * 10 + (word >> 8)) & 0x00FF00FF00FF00FFu;
    word = (word * 100 + (word >> 16)) & 0x0000FFFF0000FFFFu;
    return (word * 10000 + (word >> 32)) & 0xFFFFFFFFu;
}

// Adds the digits at *p (up to last) to *m, as m = m * 10 + digit each,
// leaving *p past them; eight bytes at a time where eight are at hand (on a
// little-endian machine, where the first is the word's lowest byte), the
// run's end found in the word rather than a byte at a time. *m wraps past
// 19 digits, which callers refuse.
inline void ds_scan_decimal_digits(const char **p, const char *last, uint64_t *m)
{
    static constexpr uint64_t k_scales[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};
    const char *q = *p;
    uint64_t v = *m;
    while (std::endian::native == std::endian::little && last - q >= 8) {
        uint64_t word;
        std::memcpy(&word, q, 8);
        // A byte is a digit when its high nibble is 3 and adding 6 carries
        // nothing out of its low nibble. The first byte that is no digit
        // is told right: only a byte that is none can carry or borrow into
        // the bytes after it.
        const uint64_t others = ((word & 0xF0F0F0F0F0F0F0F0u) | (((word + 0x0606060606060606u) & 0xF0F0F0F0F0F0F0F0u) >> 4)) ^
                                0x3333333333333333u;
        const int n = others == 0 ? 8 : std::countr_zero(others) / 8;
        v = v * k_scales[n] + ds_eight_digits_value(word - 0x3030303030303030u, n);
        q += n;
        if (n < 8) {
            *p = q;
            *m = v;
            return;
        }
    }
    while (q < last && static_cast<unsigned>(*q - '0') < 10)
        v = v * 10 + static_cast<unsigned>(*q++ - '0');
    *p = q;
    *m = v;
}

// m * 10^e rounded to the nearest double as strtod rounds the decimal it
// stands for, where that is quick and provably right: m <= 2^53 and
// |e| <= 22 (m and 10^|e| are exact doubles, so one multiplication or
// division rounds once), else |e| <= 27 on a machine whose long double
// holds 64 bits (m and 10^|e| are exact there: one operation rounds to 64
// bits, and the second rounding, to 53, is the value's own unless the first
// landed exactly halfway between two doubles, where the true value may lie
// on either side). False, *value left alone, for every other case.
inline bool ds_decimal_to_double(uint64_t m, int e, double *value)
{
    static constexpr double k_powers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                          1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    if (m <= (uint64_t(1) << 53) && e >= -22 && e <= 22) {
        *value = e < 0 ? double(m) / k_powers[-e] : double(m) * k_powers[e];
        return true;
    }
    if constexpr (std::numeric_limits<long double>::digits == 64 && std::endian::native == std::endian::little) {
        static constexpr long double k_longPowers[] = {
            1e0L,  1e1L,  1e2L,  1e3L,  1e4L,  1e5L,  1e6L,  1e7L,  1e8L,  1e9L,  1e10L, 1e11L, 1e12L, 1e13L,
            1e14L, 1e15L, 1e16L, 1e17L, 1e18L, 1e19L, 1e20L, 1e21L, 1e22L, 1e23L, 1e24L, 1e25L, 1e26L, 1e27L};
        if (e < -27 || e > 27)
            return false;
        const long double x = e < 0 ? (long double)(m) / k_longPowers[-e] : (long double)(m) * k_longPowers[e];
        // The 64-bit significand comes first; a double keeps its top 53 bits.
        uint64_t significand;
        std::memcpy(&significand, &x, sizeof significand);
        if ((significand & 0x7FF) == 0x400)
            return false;
        *value = double(x);
        return true;
    }
    return false;
}

// The decimal number "[-]digits[.digits][(e|E)[+|-]digits]" that
// [first, last) starts with, of at most 19 digits before the exponent and
// at most 3 in it, when it is followed by no more of a number (".", "e" or
// a digit) and ds_decimal_to_double rounds it: true with the value, as
// strtod reads the same text, and where it ends. False (both left alone)
// for any other text, which from_chars reads. Most cells of a file are such
// numbers, read here in a third of from_chars' time.
inline bool ds_scan_short_decimal(const char *first, const char *last, double *value, const char **end)
{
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
    // 19 digits cannot wrap m.
    if (p - digits - (fraction > 0 ? 1 : 0) > 19)
        return false;
    int exponent = 0;
    if (p < last && (*p == 'e' || *p == 'E')) {
        const char *q = p + 1;
        const bool minus = q < last && *q == '-';
        q += q < last && (*q == '-' || *q == '+') ? 1 : 0;
        const char *exponentDigits = q;
        while (q < last && q - exponentDigits < 4 && static_cast<unsigned>(*q - '0') < 10)
            exponent = exponent * 10 + (*q++ - '0');
        if (q == exponentDigits || q - exponentDigits > 3)
            return false;
        exponent = minus ? -exponent : exponent;
        p = q;
    }
    double x;
    if ((p < last && (*p == '.' || *p == 'e' || *p == 'E' || static_cast<unsigned>(*p - '0') < 10)) ||
        !ds_decimal_to_double(m, exponent - int(fraction), &x))
        return false;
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
