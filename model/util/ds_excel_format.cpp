#include "model/util/ds_excel_format.h"

#include "platform/horrel/hrl_field_mask.h"

#include <cctype>
#include <cstring>
#include <string>
#include <strings.h>

namespace {

// A bracketed section of elapsed time: [h], [mm], [ss] (one letter repeated).
bool isElapsed(std::string_view inside)
{
    if (inside.empty())
        return false;
    const char first = char(std::tolower((unsigned char)inside[0]));
    if (first != 'h' && first != 'm' && first != 's')
        return false;
    for (char c : inside)
        if (std::tolower((unsigned char)c) != first)
            return false;
    return true;
}

// The code as the tests below read it: its bracketed tags taken out, since
// their digits and "$" are no part of the number shown. Colours ([Red]),
// conditions ([>=100]) and locale or calendar tags ([$-409], [$-F800]) go;
// a currency tag leaves its symbol ([$€-407] gives "€", [$$-409] "$");
// elapsed-time fields ([h]:mm) stay. Quoted text and escaped characters
// are copied as they stand, brackets in them included. An unclosed bracket
// is kept with the rest of the code.
std::string withoutTags(const char *code)
{
    std::string out;
    const std::string_view s(code);
    for (size_t i = 0; i < s.size();) {
        const char c = s[i];
        if (c == '"') {
            const size_t close = s.find('"', i + 1);
            const size_t end = close == std::string_view::npos ? s.size() : close + 1;
            out.append(s.substr(i, end - i));
            i = end;
        } else if ((c == '\\' || c == '_' || c == '*') && i + 1 < s.size()) {
            out.append(s.substr(i, 2));
            i += 2;
        } else if (c == '[' && s.find(']', i + 1) != std::string_view::npos) {
            const size_t close = s.find(']', i + 1);
            const std::string_view inside = s.substr(i + 1, close - i - 1);
            if (isElapsed(inside))
                out.append(s.substr(i, close + 1 - i));
            else if (!inside.empty() && inside[0] == '$')
                out.append(inside.substr(1, inside.find('-') == std::string_view::npos ? std::string_view::npos
                                                                                       : inside.find('-') - 1));
            i = close + 1;
        } else {
            out.push_back(c);
            ++i;
        }
    }
    return out;
}

// A digit placeholder ("0", "#", "?") outside quoted text and escapes.
bool hasDigitPlaceholder(const std::string &code)
{
    for (size_t i = 0; i < code.size(); ++i) {
        const char c = code[i];
        if (c == '"') {
            const size_t close = code.find('"', i + 1);
            if (close == std::string::npos)
                return false;
            i = close;
        } else if (c == '\\' || c == '_' || c == '*') {
            ++i;
        } else if (c == '0' || c == '#' || c == '?') {
            return true;
        }
    }
    return false;
}

// Counts the characters of `counted` in the run of `counted` and "." that
// follows the first ".".
int decimalsAfterPoint(const char *code, const char *counted)
{
    if (!code)
        return -1;
    if (strcmp(code, "0") == 0)
        return 0;
    const char *point = strchr(code, '.');
    if (!point)
        return -1;
    int n = 0;
    for (const char *c = point + 1; *c && (*c == '.' || strchr(counted, *c)); ++c) {
        if (*c != '.')
            ++n;
    }
    return n;
}

bool contains(const char *code, const char *part)
{
    return code && strstr(code, part);
}

bool isDurationCode(const char *code)
{
    if (code[0] == 'm' && contains(code, ":") && contains(code, "s") && !contains(code, "h"))
        return true;
    if (strcmp(code, "h:mm:ss") == 0)
        return true;
    return strncmp(code, "[h", 2) == 0 && contains(code, "]");
}

} // namespace

int ds_excel_format_zero_decimals(const char *code)
{
    return code ? decimalsAfterPoint(withoutTags(code).c_str(), "0") : -1;
}

int ds_excel_format_decimals(const char *code)
{
    return code ? decimalsAfterPoint(withoutTags(code).c_str(), "0#") : -1;
}

bool ds_excel_format_has_currency(const char *code) { return code && contains(withoutTags(code).c_str(), "$"); }
bool ds_excel_format_has_percent(const char *code) { return code && contains(withoutTags(code).c_str(), "%"); }
bool ds_excel_format_is_scientific(const char *code) { return code && contains(withoutTags(code).c_str(), "E+"); }

bool ds_excel_format_is_duration(const char *code)
{
    if (!code)
        return false;
    const std::string plain = withoutTags(code);
    return isDurationCode(plain.c_str());
}

bool ds_excel_format_is_numeric(const char *code)
{
    if (!code || !*code)
        return true;
    const std::string plain = withoutTags(code);
    if (plain.empty() || isDurationCode(plain.c_str()) || strncasecmp(plain.c_str(), "General", 7) == 0)
        return true;
    uint16_t fields = 0;
    if (hrl_field_mask(code, hrl_dialect_spreadsheet, &fields) != 0)
        return strpbrk(plain.c_str(), "0#?") != nullptr;
    // A code that shows no calendar field shows a number ("0.00", "@", a
    // text of its own); one that shows fractions of a second has its zeros
    // there ("hh:mm:ss.000"). Otherwise a digit placeholder outside quotes
    // makes it a number, as before.
    if (fields == 0)
        return true;
    return !(fields & hrl_field_fraction) && hasDigitPlaceholder(plain);
}

QString ds_clean_sheet_name(const QString &name, const QString &fallback)
{
    QString clean;
    for (const QChar c : name) {
        if (!QStringView(u":\\/?*[]").contains(c))
            clean.append(c);
    }
    if (clean.isEmpty())
        return fallback;
    return clean.left(32);
}
