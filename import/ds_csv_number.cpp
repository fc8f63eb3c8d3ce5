#include "import/ds_csv_number.h"

#include "model/DSTableSource.h"
#include "model/util/ds_parse.h"
#include "model/util/ds_plain_decimal.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

constexpr size_t k_maxLength = k_csv_number_byte_limit;
// The longest plain decimal a package's number format reads whole (SPSS's
// F40 reads the first 40 characters of a longer one).
constexpr size_t k_longestPlainSpelling = 40;

// The length of the currency symbol at text, or 0.
size_t currencyAt(const char *text)
{
    // Every symbol starts with one of these bytes.
    if (*text != '$' && *text != '\xE2' && *text != '\xC2')
        return 0;
    for (const char *symbol : k_csv_currency_symbols) {
        const size_t n = std::strlen(symbol);
        if (std::strncmp(text, symbol, n) == 0)
            return n;
    }
    return 0;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Whether a byte asks for the cleaning of ds_parse_csv_number: a currency
// symbol's first byte, a comma, a space or a parenthesis.
bool needsCleaning(char c)
{
    return c == '$' || c == '\xE2' || c == '\xC2' || c == ',' || c == ' ' || c == '(';
}

// Whether every `separator` of the text's first `length` bytes groups
// thousands: one to three digits start the number, and each separator has
// a digit before it and exactly three after it, in the integer part (no
// `decimal` before its group). "1,234,567.5" groups; "1,7", "1,234,5",
// "12,34" and "1.5,000" do not, and are no number.
bool separatorsGroupThousands(const char *text, size_t length, char separator, char decimal)
{
    const char *end = text + length;
    for (const char *p = static_cast<const char *>(std::memchr(text, separator, length)); p;
         p = static_cast<const char *>(std::memchr(p + 1, separator, size_t(end - p - 1)))) {
        // Offsets from the text's start, so that nothing points before it.
        const size_t at = size_t(p - text);
        size_t before = 0;
        while (before < at && isDigit(text[at - before - 1]))
            ++before;
        const bool afterGroup = before == 3 && at >= 4 && text[at - 4] == separator;
        const char lead = before < at ? text[at - before - 1] : '\0';
        if (before < 1 || before > 3 || (!afterGroup && (lead == decimal || lead == separator)))
            return false;
        if (end - p < 4 || !isDigit(p[1]) || !isDigit(p[2]) || !isDigit(p[3]) || (p + 4 < end && isDigit(p[4])))
            return false;
    }
    return true;
}

} // namespace

double ds_parse_csv_number(const char *text, bool decimalComma)
{
    if (!text)
        return NAN;
    // Most cells are plain numbers, which the cleaning would copy unchanged.
    size_t plain = 0;
    while (plain < k_maxLength && text[plain] && !needsCleaning(text[plain]))
        ++plain;
    if (!decimalComma && plain < k_maxLength && !text[plain]) {
        double value;
        const char *end;
        if (ds_scan_plain_decimal(text, text + plain, &value, &end) && end == text + plain)
            return value;
        return ds_parse_number(text, nullptr);
    }
    const size_t length = strnlen(text, k_maxLength);
    if (length >= k_maxLength)
        return NAN;
    // A grouping separator is dropped only where it groups thousands; any
    // other is no part of a number ("1,7" is no 17).
    if (!separatorsGroupThousands(text, length, decimalComma ? '.' : ',', decimalComma ? ',' : '.'))
        return NAN;
    char buffer[k_maxLength];
    size_t n = 0;
    for (size_t i = 0; i < length;) {
        if (const size_t symbol = currencyAt(text + i)) {
            i += symbol;
        } else if (text[i] == ',') {
            if (decimalComma)
                buffer[n++] = '.';
            ++i;
        } else if (text[i] == '.' && decimalComma) {
            ++i;
        } else {
            buffer[n++] = text[i++];
        }
    }
    buffer[n] = '\0';
    char *start = buffer;
    while (*start == ' ')
        ++start;
    // "-€ 12.50" leaves a space between the sign and the digits.
    if ((*start == '-' || *start == '+') && start[1] == ' ') {
        char *digits = start + 1;
        while (*digits == ' ')
            ++digits;
        *--digits = *start;
        start = digits;
    }
    while (n > 0 && buffer[n - 1] == ' ')
        buffer[--n] = '\0';
    // An accounting negative: the whole number in parentheses, unsigned.
    if (*start == '(' && n > 0 && buffer[n - 1] == ')') {
        buffer[n - 1] = '\0';
        ++start;
        if (*start == '-' || *start == '+' || *start == ' ')
            return NAN;
        const double x = ds_parse_number(start, nullptr);
        return std::isnan(x) ? x : -x;
    }
    return ds_parse_number(start, nullptr);
}

double ds_scan_csv_number(const char *text, size_t n, bool decimalComma)
{
    // Most cells are short plain decimals, read in one pass over their bytes.
    double value;
    const char *end;
    if (!decimalComma && ds_scan_short_decimal(text, text + n, &value, &end) && end == text + n)
        return value;
    // Past k_maxLength bytes only a zero byte among the first of them
    // leaves a number, which then ends there.
    if (n >= k_maxLength)
        return std::memchr(text, 0, k_maxLength) ? ds_parse_csv_number(text, decimalComma) : NAN;
    // A plain number that takes all n bytes holds no zero byte: it reads as
    // the same bytes followed by a NUL do.
    if (!decimalComma && std::none_of(text, text + n, needsCleaning) &&
        ds_scan_plain_decimal(text, text + n, &value, &end) && end == text + n)
        return value;
    char copy[k_maxLength];
    std::memcpy(copy, text, n);
    copy[n] = '\0';
    return ds_parse_csv_number(copy, decimalComma);
}

unsigned ds_csv_number_forms(const char *text, size_t n, bool decimalComma, double value)
{
    unsigned forms = 0;
    const char grouping = decimalComma ? '.' : ',';
    size_t end = 0;
    while (end < n && text[end])
        ++end;
    if (end > k_longestPlainSpelling)
        forms |= DSSourceColumn::Spellings;
    // Only an exponent takes a number past a double's normal range.
    const bool subnormal = std::fabs(value) < std::numeric_limits<double>::min();
    for (size_t i = 0; i < end; ++i) {
        const char c = text[i];
        if (static_cast<unsigned char>(c) < ' ' || c == 'x' || c == 'X' || (subnormal && (c == 'e' || c == 'E')))
            forms |= DSSourceColumn::Spellings;
        else if (c == grouping)
            forms |= DSSourceColumn::Grouping;
        else if (c == '(')
            forms |= DSSourceColumn::Accounting;
        else if (c == '%')
            forms |= DSSourceColumn::Percent;
        else if (c == '$' || c == '\xE2' || c == '\xC2')
            for (const char *symbol : k_csv_currency_symbols)
                if (const size_t k = std::strlen(symbol); end - i >= k && std::memcmp(text + i, symbol, k) == 0)
                    forms |= DSSourceColumn::Currency;
    }
    return forms;
}

bool ds_csv_shows_currency(const char *text)
{
    for (; text && *text; ++text)
        if (currencyAt(text))
            return true;
    return false;
}

// Whether every "." before `end` groups thousands: a digit before it and
// exactly three digits after it.
bool dotsGroupThousands(const char *text, const char *end)
{
    for (const char *dot = std::strchr(text, '.'); dot && dot < end; dot = std::strchr(dot + 1, '.')) {
        if (dot == text || !isDigit(dot[-1]))
            return false;
        for (int k = 1; k <= 3; ++k)
            if (!isDigit(dot[k]))
                return false;
        if (dot + 4 != end && dot[4] != '.')
            return false;
    }
    return true;
}

DSDecimalCommaEvidence ds_decimal_comma_evidence(const char *text)
{
    const char *comma = std::strrchr(text, ',');
    const char *dot = std::strrchr(text, '.');
    // "1.234,50": dots group thousands before the decimal comma.
    if (dot && (!comma || dot > comma || !dotsGroupThousands(text, comma)))
        return DSDecimalCommaEvidence::Dot;
    if (!comma || comma == text || !isDigit(comma[-1]))
        return DSDecimalCommaEvidence::None;
    // Digits after the last comma: one to three, then nothing that is a digit.
    int digits = 0;
    while (isDigit(comma[1 + digits]))
        ++digits;
    if (digits < 1 || digits > 3 || std::strchr(text, ',') != comma)
        return DSDecimalCommaEvidence::None;
    return std::isnan(ds_parse_csv_number(text, true)) ? DSDecimalCommaEvidence::None
                                                        : DSDecimalCommaEvidence::Comma;
}
