#include "import/ds_package_time_format.h"

#include "model/ds_time_units.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <string>
#include <string_view>

namespace {

constexpr int64_t k_day = ds_time_unit_day;
constexpr int64_t k_second = ds_time_unit_second;
constexpr int64_t k_month = ds_time_unit_month;
constexpr int64_t k_quarter = ds_time_unit_quarter;
constexpr int64_t k_halfYear = 13;
constexpr int64_t k_year = ds_time_unit_year;

// The name of a SPSS or SAS format without its "$", width and decimals,
// upper case: "YYMMDDN" for "yymmddn8.", "E8601DT" for "E8601DT19.3". A
// format's name never ends in a digit, so the digits at its end are the
// width.
std::string formatName(const char *format)
{
    std::string name;
    if (!format)
        return name;
    if (*format == '$')
        ++format;
    for (; *format && *format != '.'; ++format)
        name += char(std::toupper(static_cast<unsigned char>(*format)));
    while (!name.empty() && std::isdigit(static_cast<unsigned char>(name.back())))
        name.pop_back();
    return name;
}

// One family of formats: the name, and how it may go on.
enum Extension {
    Exact,
    // One separator letter may follow: blank, colon, dash, none, period,
    // slash (DDMMYYS10. writes 31/12/2020).
    Separator,
    // Any letters may follow (the national-language families).
    Prefix,
};

struct Family
{
    const char *name;
    Extension extension;
    ds_package_time_kind kind;
    int64_t unit;
};

// SAS's formats of dates (days since 1960), date-times (seconds since
// 1960) and times (seconds), each with the finest field it shows. The
// first family that matches decides, so the longer national-language
// prefixes come before the shorter.
constexpr Family k_sasFamilies[] = {
    // Dates shown to the day.
    {"DATE", Exact, ds_days, k_day},
    {"DAY", Exact, ds_days, k_day},
    {"DDMMYY", Separator, ds_days, k_day},
    {"MMDDYY", Separator, ds_days, k_day},
    {"YYMMDD", Separator, ds_days, k_day},
    {"DOWNAME", Exact, ds_days, k_day},
    {"WEEKDAY", Exact, ds_days, k_day},
    {"WEEKDATE", Exact, ds_days, k_day},
    {"WEEKDATX", Exact, ds_days, k_day},
    {"WORDDATE", Exact, ds_days, k_day},
    {"WORDDATX", Exact, ds_days, k_day},
    {"JULDAY", Exact, ds_days, k_day},
    {"JULIAN", Exact, ds_days, k_day},
    {"PDJULG", Exact, ds_days, k_day},
    {"PDJULI", Exact, ds_days, k_day},
    {"NENGO", Exact, ds_days, k_day},
    {"MINGUO", Exact, ds_days, k_day},
    {"HDATE", Exact, ds_days, k_day},
    {"HEBDATE", Exact, ds_days, k_day},
    {"E8601DA", Exact, ds_days, k_day},
    {"B8601DA", Exact, ds_days, k_day},
    {"ND8601DA", Exact, ds_days, k_day},
    // SAS weeks start on Sunday or Monday by the format: shown to the day.
    {"WEEKU", Exact, ds_days, k_day},
    {"WEEKV", Exact, ds_days, k_day},
    {"WEEKW", Exact, ds_days, k_day},
    {"YYWEEKU", Exact, ds_days, k_day},
    {"YYWEEKV", Exact, ds_days, k_day},
    {"YYWEEKW", Exact, ds_days, k_day},
    {"EURDFDD", Exact, ds_days, k_day},
    {"EURDFDE", Exact, ds_days, k_day},
    {"EURDFDN", Exact, ds_days, k_day},
    {"EURDFDWN", Exact, ds_days, k_day},
    {"EURDFWDX", Exact, ds_days, k_day},
    {"EURDFWKX", Exact, ds_days, k_day},
    // Dates shown to the month, quarter or year.
    {"MONYY", Exact, ds_days, k_month},
    {"MMYY", Separator, ds_days, k_month},
    {"YYMM", Separator, ds_days, k_month},
    {"YYMON", Exact, ds_days, k_month},
    {"MONNAME", Exact, ds_days, k_month},
    {"MONTH", Exact, ds_days, k_month},
    {"EURDFMN", Exact, ds_days, k_month},
    {"EURDFMY", Exact, ds_days, k_month},
    {"YYQ", Separator, ds_days, k_quarter},
    {"YYQR", Separator, ds_days, k_quarter},
    {"QTR", Exact, ds_days, k_quarter},
    {"QTRR", Exact, ds_days, k_quarter},
    {"YEAR", Exact, ds_days, k_year},
    {"NLDATEYM", Prefix, ds_days, k_month},
    {"NLDATEMN", Prefix, ds_days, k_month},
    {"NLDATEYQ", Prefix, ds_days, k_quarter},
    {"NLDATEYR", Prefix, ds_days, k_year},
    {"NLDATE", Prefix, ds_days, k_day},
    // Date-times.
    {"DATETIME", Exact, ds_seconds, k_second},
    {"DATEAMPM", Exact, ds_seconds, k_second},
    {"MDYAMPM", Exact, ds_seconds, k_second},
    {"EURDFDT", Exact, ds_seconds, k_second},
    {"E8601DT", Exact, ds_seconds, k_second},
    {"B8601DT", Exact, ds_seconds, k_second},
    {"E8601DX", Exact, ds_seconds, k_second},
    {"B8601DX", Exact, ds_seconds, k_second},
    {"E8601DZ", Exact, ds_seconds, k_second},
    {"B8601DZ", Exact, ds_seconds, k_second},
    {"E8601LX", Exact, ds_seconds, k_second},
    {"B8601LX", Exact, ds_seconds, k_second},
    {"ND8601DT", Exact, ds_seconds, k_second},
    {"ND8601DZ", Exact, ds_seconds, k_second},
    {"DTDATE", Exact, ds_seconds, k_day},
    {"E8601DN", Exact, ds_seconds, k_day},
    {"B8601DN", Exact, ds_seconds, k_day},
    {"ND8601DN", Exact, ds_seconds, k_day},
    {"DTWKDATX", Exact, ds_seconds, k_day},
    {"DTMONYY", Exact, ds_seconds, k_month},
    {"DTYYQC", Exact, ds_seconds, k_quarter},
    {"DTYEAR", Exact, ds_seconds, k_year},
    {"NLDATMYM", Prefix, ds_seconds, k_month},
    {"NLDATMMN", Prefix, ds_seconds, k_month},
    {"NLDATMYQ", Prefix, ds_seconds, k_quarter},
    {"NLDATMYR", Prefix, ds_seconds, k_year},
    {"NLDATM", Prefix, ds_seconds, k_second},
    // Times: elapsed seconds, which may pass a day or fall below 0.
    {"TIME", Exact, ds_duration_seconds, k_second},
    {"TIMEAMPM", Exact, ds_duration_seconds, k_second},
    {"TOD", Exact, ds_duration_seconds, k_second},
    {"HHMM", Exact, ds_duration_seconds, k_second},
    {"HOUR", Exact, ds_duration_seconds, k_second},
    {"MMSS", Exact, ds_duration_seconds, k_second},
    {"E8601TM", Exact, ds_duration_seconds, k_second},
    {"B8601TM", Exact, ds_duration_seconds, k_second},
    {"E8601TX", Exact, ds_duration_seconds, k_second},
    {"B8601TX", Exact, ds_duration_seconds, k_second},
    {"E8601TZ", Exact, ds_duration_seconds, k_second},
    {"B8601TZ", Exact, ds_duration_seconds, k_second},
    {"E8601LZ", Exact, ds_duration_seconds, k_second},
    {"B8601LZ", Exact, ds_duration_seconds, k_second},
    {"ND8601TM", Exact, ds_duration_seconds, k_second},
    {"ND8601TZ", Exact, ds_duration_seconds, k_second},
    {"NLTIM", Prefix, ds_duration_seconds, k_second},
};

// SPSS's date and date-time formats count seconds since 1582-10-14; its
// times are elapsed seconds.
constexpr Family k_spssFamilies[] = {
    {"DATE", Exact, ds_seconds, k_day},         {"ADATE", Exact, ds_seconds, k_day},
    {"EDATE", Exact, ds_seconds, k_day},        {"SDATE", Exact, ds_seconds, k_day},
    {"JDATE", Exact, ds_seconds, k_day},        {"WKYR", Exact, ds_seconds, ds_time_unit_week},
    {"MOYR", Exact, ds_seconds, k_month},       {"QYR", Exact, ds_seconds, k_quarter},
    {"DATETIME", Exact, ds_seconds, k_second},  {"YMDHMS", Exact, ds_seconds, k_second},
    {"TIME", Exact, ds_duration_seconds, k_second}, {"DTIME", Exact, ds_duration_seconds, k_second},
    {"MTIME", Exact, ds_duration_seconds, k_second},
};

bool isSeparator(char c)
{
    return std::string_view("BCDNPS").find(c) != std::string_view::npos;
}

bool matches(const Family &family, const std::string &name)
{
    const std::string_view base(family.name);
    if (name.compare(0, base.size(), base) != 0)
        return false;
    switch (family.extension) {
    case Exact:
        return name.size() == base.size();
    case Separator:
        return name.size() == base.size() || (name.size() == base.size() + 1 && isSeparator(name.back()));
    case Prefix:
        return true;
    }
    return false;
}

template <size_t N>
ds_package_time_format_s lookUp(const char *format, const Family (&families)[N])
{
    const std::string name = formatName(format);
    if (name.empty())
        return {};
    for (const Family &family : families)
        if (matches(family, name))
            return {family.kind, family.unit};
    return {};
}

} // namespace

ds_package_time_format_s ds_stata_time_format(const char *format)
{
    if (!format || *format != '%')
        return {};
    const char *rest = format + 1;
    if (*rest == '-')
        ++rest;
    // What follows "%t": the letter, then the picture.
    const char *letter = nullptr;
    if (rest[0] == 't')
        letter = rest + 1;
    else if (rest[0] == 'd')
        letter = rest;
    else
        return {};
    static const struct
    {
        char letter;
        ds_package_time_kind kind;
        int64_t unit;
    } k_letters[] = {
        {'c', ds_milliseconds, k_second}, {'C', ds_milliseconds_with_leap_seconds, k_second},
        {'s', ds_seconds, k_second},      {'d', ds_days, k_day},
        {'w', ds_stata_weeks, ds_time_unit_week}, {'m', ds_months, k_month},
        {'q', ds_quarters, k_quarter},    {'h', ds_half_years, k_halfYear},
        {'y', ds_years, k_year},
    };
    for (const auto &entry : k_letters) {
        if (*letter != entry.letter)
            continue;
        ds_package_time_format_s result{entry.kind, entry.unit};
        // A picture may show a finer field than the letter's (a %tc shown
        // to the day); one that shows no calendar field keeps the unit.
        // Stata's weeks are no calendar weeks: their unit stays.
        if (letter[1] && entry.kind != ds_stata_weeks) {
            const int64_t finest = ds_format_finest_unit(letter + 1, 1);
            if (finest >= 0 && finest < ds_time_unit_millennium)
                result.unit = finest;
        }
        return result;
    }
    return {};
}

ds_package_time_format_s ds_spss_time_format(const char *format)
{
    return lookUp(format, k_spssFamilies);
}

ds_package_time_format_s ds_sas_time_format(const char *format)
{
    return lookUp(format, k_sasFamilies);
}

bool ds_sas_is_own_format(const char *format)
{
    const std::string name = formatName(format);
    if (name.empty() || ds_sas_time_format(format).kind != ds_not_time)
        return true;
    static const char *const k_own[] = {
        "BEST", "F",     "COMMA", "COMMAX", "DOLLAR", "DOLLARX",  "E",        "PERCENT", "PERCENTN", "Z",
        "W",    "D",     "NUMX",  "CHAR",   "HEX",    "OCTAL",    "BINARY",   "ROMAN",   "WORDS",    "WORDF",
        "FRACT", "PVALUE", "NEGPAREN", "SSN", "EURO", "EUROX",    "NLNUM",    "B",       "IS",       "ND",
        "NL",   "UPCASE", "ASCII", "EBCDIC", "QUOTE", "TRAILSGN",
    };
    return std::any_of(std::begin(k_own), std::end(k_own), [&](const char *own) { return name == own; });
}
