#include "import/ds_dbf_number.h"

#include "model/util/ds_parse.h"

#include <cmath>
#include <string>

namespace {

bool isNumberDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Where the digits from `from` on end, before `end` at the latest.
const char *pastNumberDigits(const char *from, const char *end)
{
    while (from < end && isNumberDigit(*from))
        ++from;
    return from;
}

// Whether [from, end) is a whole part whose points group its thousands in
// threes: "1.234", "12.345.678".
bool thousandsByPoints(const char *from, const char *end)
{
    const char *at = pastNumberDigits(from, end);
    if (at == from || at - from > 3 || at == end)
        return false;
    while (at < end) {
        if (*at != '.' || end - at < 4 || pastNumberDigits(at + 1, end) != at + 4)
            return false;
        at += 4;
    }
    return true;
}

// Whether [from, end), past its sign, can be a number whose commas group
// thousands: 1 to 3 digits, not starting with 0, then groups of a comma
// and three digits, then nothing or a point and digits ("1,234",
// "12,345,678.5").
bool thousandsByCommas(const char *from, const char *end)
{
    const char *at = pastNumberDigits(from, end);
    if (at == from || at - from > 3 || *from == '0' || at == end || *at != ',')
        return false;
    while (at < end && *at == ',') {
        if (end - at < 4 || pastNumberDigits(at + 1, end) != at + 4)
            return false;
        at += 4;
    }
    return at == end || (*at == '.' && pastNumberDigits(at + 1, end) == end);
}

// The value of `digits` read by the "C" locale's rules.
double cLocaleValue(const std::string &digits)
{
    return ds_parse_number(digits.c_str(), nullptr);
}

} // namespace

ds_dbf_number ds_read_dbf_number(const char *text, size_t n, int declared)
{
    const char *begin = text, *end = text + n;
    while (begin < end && *begin == ' ')
        ++begin;
    while (end > begin && end[-1] == ' ')
        --end;
    ds_dbf_number number;
    const std::string whole(begin, end);
    const size_t comma = whole.find(',');
    const size_t point = whole.find('.');
    if (comma == std::string::npos) {
        number.value = cLocaleValue(whole);
        if (point != std::string::npos)
            number.decimals = int(pastNumberDigits(begin + point + 1, end) - (begin + point + 1));
        return number;
    }
    number.comma = true;
    const char *digits = begin + (*begin == '-' || *begin == '+' ? 1 : 0);
    const char *at = begin + comma;
    const std::string sign(begin, digits);

    // The comma as the decimal mark: the only one, digits alone after it,
    // before it digits or points grouping them, a digit somewhere.
    const bool decimal = whole.find(',', comma + 1) == std::string::npos && pastNumberDigits(at + 1, end) == end &&
                         (pastNumberDigits(digits, at) == at || thousandsByPoints(digits, at)) && end - digits > 1;
    const int after = int(end - (at + 1));
    const bool thousands = thousandsByCommas(digits, end);
    if (decimal && (after <= declared || !thousands)) {
        std::string read = sign;
        for (const char *c = digits; c < at; ++c)
            if (*c != '.')
                read += *c;
        number.value = cLocaleValue(read + '.' + std::string(at + 1, end));
        number.decimals = after;
        number.groupingPoints = point != std::string::npos;
        return number;
    }
    if (thousands) {
        std::string read;
        for (const char *c = begin; c < end; ++c)
            if (*c != ',')
                read += *c;
        number.value = cLocaleValue(read);
        number.thousandsComma = true;
        if (point != std::string::npos)
            number.decimals = int(end - (begin + point + 1));
        return number;
    }
    number.value = NAN;
    return number;
}
