#include "import/ds_whole_numbers.h"

#include "model/DSNumericDataColumn.h"
#include "model/DSTable.h"
#include "model/DSTextDataColumn.h"
#include "model/util/ds_cell_text.h"
#include "platform/store/DSObjectPool.h"

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool isWholeBlank(char c) { return c == ' ' || c == '\t'; }
bool isWholeDigit(char c) { return c >= '0' && c <= '9'; }

// Whether the decimal digits (no sign, no leading zero, at least 20 of
// them, past what 64 bits hold) are the value of a double: the nearest
// double, written out whole, gives them back.
bool longDigitsFitDouble(const char *digits, size_t n)
{
    constexpr size_t k_longest = 400; // past a double's range, which is 309 digits
    if (n >= k_longest)
        return false;
    char copy[k_longest];
    std::memcpy(copy, digits, n);
    copy[n] = '\0';
    const double x = std::strtod(copy, nullptr);
    if (!std::isfinite(x))
        return false;
    char written[k_longest + 8];
    const int length = std::snprintf(written, sizeof written, "%.0f", x);
    return length == int(n) && std::memcmp(written, digits, n) == 0;
}

} // namespace

bool ds_uint64_fits_double(uint64_t n)
{
    if (n <= uint64_t(1) << 53)
        return true;
    // The bits below the double's 53 significant ones must be zero.
    const int shift = 64 - std::countl_zero(n) - 53;
    return (n & ((uint64_t(1) << shift) - 1)) == 0;
}

bool ds_int64_fits_double(int64_t n)
{
    // -2^63 has no positive twin; it is a power of two.
    const uint64_t magnitude = n < 0 ? uint64_t(0) - uint64_t(n) : uint64_t(n);
    return ds_uint64_fits_double(magnitude);
}

bool ds_whole_text_beyond_double(const char *s, size_t n)
{
    n = strnlen(s, n);
    size_t i = 0;
    while (i < n && isWholeBlank(s[i]))
        ++i;
    if (i < n && (s[i] == '-' || s[i] == '+'))
        ++i;
    while (i < n && s[i] == '0' && i + 1 < n && isWholeDigit(s[i + 1]))
        ++i;
    const size_t first = i;
    while (i < n && isWholeDigit(s[i]))
        ++i;
    const size_t digits = i - first;
    while (i < n && isWholeBlank(s[i]))
        ++i;
    // 2^53 has 16 digits: fewer are always held.
    if (digits < 16 || i != n)
        return false;
    if (digits > 19)
        return !longDigitsFitDouble(s + first, digits);
    uint64_t value = 0;
    for (size_t k = first; k < first + digits; ++k)
        value = value * 10 + uint64_t(s[k] - '0');
    return !ds_uint64_fits_double(value);
}

size_t ds_number_as_text(double x, char *out)
{
    if (std::isnan(x))
        return 0;
    // Whole numbers of up to 20 digits, as an identifier is written; others
    // as a sheet shows them.
    if (std::trunc(x) == x && std::fabs(x) < 1e20)
        return size_t(std::snprintf(out, 32, "%.0f", x));
    return ds_number_digits(x, out);
}

DSTextDataColumn *ds_numbers_as_texts(DSObjectPool &pool, DSNumericDataColumn *numbers, int64_t rows,
                                      const std::function<const char *(int64_t row)> &wordsOf)
{
    auto *texts = pool.insertNewObject<DSTextDataColumn>(QStringLiteral("DSTextDataColumn"));
    if (!texts || !texts->reserveRows(rows))
        return nullptr;
    const double *values = numbers->extendedRows();
    char digits[32];
    for (int64_t r = 0; r < rows; ++r) {
        digits[ds_number_as_text(values[r], digits)] = '\0';
        const char *words = std::isnan(values[r]) && wordsOf ? wordsOf(r) : nullptr;
        if (!texts->appendTextValue(words ? words : digits)) {
            texts->teardown();
            return nullptr;
        }
    }
    texts->setName(numbers->name());
    texts->setTitle(numbers->title());
    texts->setIndex(numbers->index());
    DSTable *table = numbers->table();
    numbers->setTable(nullptr);
    numbers->teardown();
    texts->setTable(table);
    return texts;
}
