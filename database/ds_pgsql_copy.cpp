/*
 * Turns raw COPY rows, text or binary, into columns of doubles and text offsets that match what
 * reading the text form would give. ds_pgsql_copy_convert sets up one Converter per call, whose
 * textRow or binaryRow cuts a row into fields. Both forms meet in storeField, which passes a field
 * to storeText, storeWhole or storeValue by its type, with the binary decoders further down
 * serving that step. A row adds one entry to every column. An infinity takes its row number from
 * the values stored so far, so it must be recorded before the row's own value is pushed.
 */
#include "database/ds_pgsql_copy.h"

#include "import/ds_text_decoding.h"
#include "import/ds_whole_numbers.h"

#include <charconv>
#include <cmath>
#include <algorithm>
#include <climits>
#include <cstring>

namespace {

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

uint16_t be16(const char *p)
{
    // Plain char may be signed, and a byte of 0xFF would then widen to -1 and spoil the upper
    // bits. Reading byte by byte also needs no alignment and does not depend on the host's byte
    // order.
    const auto *u = reinterpret_cast<const unsigned char *>(p);
    return uint16_t(u[0] << 8 | u[1]);
}

uint32_t be32(const char *p)
{
    return uint32_t(be16(p)) << 16 | be16(p + 2);
}

uint64_t be64(const char *p)
{
    return uint64_t(be32(p)) << 32 | be32(p + 4);
}

// Microseconds as whole seconds, cut toward the past as the text form's
// reading cuts its fraction.
double wholeSeconds(int64_t micros)
{
    // Division cuts toward zero, so a negative remainder takes one second more: -1 microsecond
    // gives 0 - 1 = -1, while -1000000 has no remainder and stays -1.
    return double(micros / 1000000 - (micros % 1000000 < 0 ? 1 : 0));
}

// From 2000-01-01, the binary form's epoch, to 2001-01-01.
constexpr double kSecondsFrom2000 = 366.0 * 86400;

// The chunk's columns being filled, with the scratch texts of one field.
struct Converter
{
    const std::vector<unsigned> &types;
    std::vector<ds_pgsql_read> reads;
    std::vector<ds_pgsql_copy_column_s> columns;
    // Reused from field to field, which saves allocations. What they hold lasts until the next
    // field, so anything kept must be copied into the column first.
    std::string unescaped, decoded, numeric;
    char written[24];

    void storeNull(size_t f)
    {
        ds_pgsql_copy_column_s &column = columns[f];
        // A whole-number column that has met a value beyond double keeps offsets too, and they
        // must stay level with values. Before that point it has none, and writeRowsSoFar fills
        // them in later.
        if (ds_pgsql_read_is_text(reads[f]) || column.beyond > 0)
            column.offsets.push_back(-1);
        if (ds_pgsql_read_is_text(reads[f]))
            return;
        column.values.push_back(NAN);
        if (ds_pgsql_read_is_time(reads[f]))
            column.intervals.push_back(0);
    }

    void store(size_t f, const char *text, size_t length, bool escaped)
    {
        // Tested on the raw field, before unescaping: a text value of \N arrives as \\N, three
        // bytes, and so is not taken for NULL.
        if (length == 2 && text[0] == '\\' && text[1] == 'N') {
            storeNull(f);
            return;
        }
        if (escaped) {
            ds_pgsql_copy_unescape(text, length, &unescaped);
            text = unescaped.data(), length = unescaped.size();
        }
        storeField(f, text, length, ds_pgsql_copy_format::Text);
    }

    // A field that is not NULL, in the form it came in.
    void storeField(size_t f, const char *bytes, size_t length, ds_pgsql_copy_format format)
    {
        if (ds_pgsql_read_is_text(reads[f])) {
            storeText(f, bytes, length);
            return;
        }
        if (columns[f].holds) {
            storeWhole(f, bytes, length, format);
            return;
        }
        double interval = 1;
        const double value = format == ds_pgsql_copy_format::Binary
                                 ? ds_pgsql_binary_value(types[f], bytes, length, &interval)
                                 : ds_pgsql_read_value(reads[f], bytes, length, &interval);
        if (format == ds_pgsql_copy_format::Binary) {
            // Infinite dates and timestamps come back as NaN, so NaN has to pass this check as
            // well. For a plain NaN the helper answers an empty text and nothing is counted.
            if (!std::isfinite(value))
                storeInfinity(columns[f], ds_pgsql_binary_infinity(types[f], bytes, length));
        } else if (ds_pgsql_read_is_infinite(reads[f], bytes, length, value)) {
            storeInfinity(columns[f], std::string_view(bytes, length));
        }
        storeValue(f, value, interval);
    }

    // Counts an infinity of the row about to be stored (none for an empty
    // text), keeping the first one's text.
    static void storeInfinity(ds_pgsql_copy_column_s &column, std::string_view text)
    {
        if (text.empty())
            return;
        // The row is not pushed yet, so the size of values is its index: with 3 rows stored, this
        // one is row 3.
        if (column.infinities++ == 0) {
            column.infinity = text;
            column.infinityRow = int64_t(column.values.size());
        }
    }

    void storeText(size_t f, const char *text, size_t length)
    {
        ds_pgsql_copy_column_s &column = columns[f];
        if (reads[f] == ds_pgsql_read::PaddedText)
            while (length > 0 && text[length - 1] == ' ')
                --length;
        const std::string_view stored = ds_received_text(text, length, &decoded);
        if (stored.empty()) {
            column.offsets.push_back(-1);
        } else {
            column.offsets.push_back(int64_t(column.texts.size()));
            column.texts.append(stored);
            column.texts.push_back('\0');
        }
    }

    // A bigint's or numeric's value; from the first whole number no double
    // holds on, its digits too.
    void storeWhole(size_t f, const char *bytes, size_t length, ds_pgsql_copy_format format)
    {
        ds_pgsql_copy_column_s &column = columns[f];
        std::string_view digits;
        double value = NAN;
        bool beyond = false;
        if (format == ds_pgsql_copy_format::Binary && types[f] == 20) {
            // Written out only where the digits are kept.
            if (length == 8) {
                const int64_t n = int64_t(be64(bytes));
                value = double(n);
                beyond = !ds_int64_fits_double(n);
                // The first value beyond double needs its digits, and so does each later row,
                // fitting or not, because the column is kept as text too from there on.
                if (beyond || column.beyond > 0)
                    digits = std::string_view(written, size_t(std::to_chars(written, written + sizeof written, n).ptr - written));
            }
        } else {
            if (format == ds_pgsql_copy_format::Binary)
                numeric = ds_pgsql_binary_numeric_text(bytes, length), bytes = numeric.data(), length = numeric.size();
            digits = std::string_view(bytes, length);
            value = ds_pgsql_number_value(bytes, length);
            // The comparison of doubles comes first, so the digits of small numbers are not
            // scanned. 9007199254740993 is a number that needs its digits: its nearest double is
            // 9007199254740992.
            beyond = std::fabs(value) >= k_ds_inexact_whole && std::isfinite(value) &&
                     ds_whole_text_beyond_double(bytes, length);
            if (std::isinf(value))
                storeInfinity(column, digits);
        }
        // Counts such rows and, on the first, writes out the earlier ones. This has to precede the
        // push below, or the current row would be written once from its rounded double and again
        // from its digits.
        if (beyond && column.beyond++ == 0)
            writeRowsSoFar(column);
        column.values.push_back(value);
        if (column.beyond > 0)
            storeDigits(column, std::isfinite(value) ? digits : std::string_view());
    }

    // The rows of a column stored before its first whole number no double
    // holds, as texts of their values.
    static void writeRowsSoFar(ds_pgsql_copy_column_s &column)
    {
        char text[32];
        for (double x : column.values)
            storeDigits(column, std::string_view(text, std::isfinite(x) ? ds_number_as_text(x, text) : 0));
    }

    static void storeDigits(ds_pgsql_copy_column_s &column, std::string_view digits)
    {
        if (digits.empty()) {
            column.offsets.push_back(-1);
            return;
        }
        column.offsets.push_back(int64_t(column.texts.size()));
        column.texts.append(digits);
        column.texts.push_back('\0');
    }

    void storeValue(size_t f, double value, double interval)
    {
        ds_pgsql_copy_column_s &column = columns[f];
        column.values.push_back(value);
        if (ds_pgsql_read_is_time(reads[f]))
            column.intervals.push_back(interval);
    }

    // The fields of one text row from p on; p moves past its line end.
    void textRow(const char *&p, const char *end)
    {
        size_t f = 0;
        // A chunk that ends early still answers one entry per row.
        for (bool rowEnded = p >= end; !rowEnded; ++f) {
            const char *start = p;
            bool escaped = false;
            // A tab or a line end inside a value arrives escaped, so the
            // first bare one ends the field.
            while (p < end && *p != '\t' && *p != '\n') {
                // The character after a backslash is stepped over unread. In an escaped backslash
                // followed by a tab, the second backslash therefore starts no escape of its own
                // and the tab still ends the field.
                if (*p == '\\') {
                    escaped = true;
                    if (p + 1 < end)
                        ++p;
                }
                ++p;
            }
            const size_t length = size_t(p - start);
            // Decided before p steps over the delimiter. After a tab the loop goes round again,
            // even at the end of the chunk, so an empty last field is stored as a field and not as
            // missing.
            rowEnded = p >= end || *p == '\n';
            if (p < end)
                ++p;
            if (f < reads.size())
                store(f, start, length, escaped);
        }
        for (; f < reads.size(); ++f)
            storeNull(f);
    }

    // The fields of one binary tuple from p on; p moves past it. A tuple
    // cut short ends the chunk.
    void binaryRow(const char *&p, const char *end)
    {
        size_t f = 0;
        if (end - p >= 2) {
            const size_t count = be16(p);
            p += 2;
            for (; f < count && end - p >= 4; ++f) {
                const int32_t length = int32_t(be32(p));
                p += 4;
                // A NULL's -1 passes this signed comparison. A length past the end leaves f on
                // this field, so it and the fields after it become NULL below, and p at the end
                // does the same for the remaining rows.
                if (length > end - p) {
                    p = end;
                    break;
                }
                if (f < reads.size()) {
                    if (length < 0)
                        storeNull(f);
                    else
                        storeField(f, p, size_t(length), ds_pgsql_copy_format::Binary);
                }
                if (length > 0)
                    p += length;
            }
        } else {
            p = end;
        }
        for (f = std::min(f, reads.size()); f < reads.size(); ++f)
            storeNull(f);
    }
};

} // namespace

void ds_pgsql_copy_unescape(const char *field, size_t length, std::string *out)
{
    out->clear();
    const char *p = field, *end = field + length;
    while (p < end) {
        if (*p != '\\' || p + 1 >= end) {
            out->push_back(*p++);
            continue;
        }
        const char c = p[1];
        p += 2;
        switch (c) {
        case 'b': out->push_back('\b'); break;
        case 'f': out->push_back('\f'); break;
        case 'n': out->push_back('\n'); break;
        case 'r': out->push_back('\r'); break;
        case 't': out->push_back('\t'); break;
        case 'v': out->push_back('\v'); break;
        case 'x': {
            // Takes up to two digits: \x41 gives 4 * 16 + 1 = 65, the letter A. With no digit
            // after it, the x stands for itself.
            int value = 0, digits = 0;
            for (int d; digits < 2 && p < end && (d = hexDigit(*p)) >= 0; ++digits, ++p)
                value = value * 16 + d;
            if (digits == 0)
                out->push_back('x');
            else
                out->push_back(char(value));
            break;
        }
        default:
            if (c >= '0' && c <= '7') {
                // c is the first digit, so two more may follow: \101 gives (1 * 8 + 0) * 8 + 1 =
                // 65. A value over 255 keeps its low 8 bits.
                int value = c - '0';
                for (int digits = 1; digits < 3 && p < end && *p >= '0' && *p <= '7'; ++digits, ++p)
                    value = value * 8 + (*p - '0');
                out->push_back(char(value));
            } else {
                out->push_back(c);
            }
        }
    }
}

// Prepares one column per type, then runs the row reader chunk.rows times. The loop follows the
// row count and not the bytes, so a chunk that runs out early still gets its full number of
// entries.
std::vector<ds_pgsql_copy_column_s> ds_pgsql_copy_convert(const ds_pgsql_copy_chunk_s &chunk,
                                                          const std::vector<unsigned> &types,
                                                          ds_pgsql_copy_format format)
{
    Converter converter{types, {}, std::vector<ds_pgsql_copy_column_s>(types.size()), {}, {}, {}, {}};
    const size_t rows = size_t(chunk.rows);
    for (size_t f = 0; f < types.size(); ++f) {
        const ds_pgsql_read read = ds_pgsql_read_for_type(types[f]);
        converter.reads.push_back(read);
        ds_pgsql_copy_column_s &column = converter.columns[f];
        column.holds = ds_pgsql_whole_numbers(types[f]);
        if (ds_pgsql_read_is_text(read)) {
            column.offsets.reserve(rows);
            continue;
        }
        column.values.reserve(rows);
        if (ds_pgsql_read_is_time(read))
            column.intervals.reserve(rows);
    }
    const char *p = chunk.bytes.data(), *end = p + chunk.bytes.size();
    for (int64_t r = 0; r < chunk.rows; ++r) {
        if (format == ds_pgsql_copy_format::Binary)
            converter.binaryRow(p, end);
        else
            converter.textRow(p, end);
    }
    return std::move(converter.columns);
}

std::optional<std::string_view> ds_pgsql_binary_copy_tuple(std::string_view message, bool *header)
{
    if (*header) {
        // Ten characters are written here; the eleventh byte compared is the zero that ends the
        // literal, which belongs to the signature.
        static constexpr char signature[] = "PGCOPY\n\377\r\n";
        constexpr size_t fixed = 11 + 4 + 4; // the signature with its zero, flags, extension length
        if (message.size() < fixed || std::memcmp(message.data(), signature, 11) != 0)
            return std::nullopt;
        const size_t extension = be32(message.data() + 15);
        if (message.size() - fixed < extension)
            return std::nullopt;
        message.remove_prefix(fixed + extension);
        *header = false;
    }
    // The trailer is a field count of -1, 0xFFFF in 16 bits, with nothing after it. A message used
    // up by its header is returned below with length 0, so a caller must not count an empty view
    // as a row.
    if (message.size() == 2 && be16(message.data()) == 0xFFFF)
        return std::string_view();
    return message;
}

// A type added here also needs a case in ds_pgsql_binary_value, unless ds_pgsql_read_for_type
// reads it as text; without one its values would come out as NaN.
bool ds_pgsql_binary_readable(unsigned type)
{
    switch (type) {
    case 16: case 20: case 21: case 23: case 700: case 701: case 1700:
    case 1082: case 1083: case 1114: case 1184:
    case 25: case 1043: case 1042: case 19:
        return true;
    default:
        return false;
    }
}

std::string ds_pgsql_binary_numeric_text(const char *bytes, size_t length)
{
    if (length < 8)
        return std::string();
    // The digits are groups of four decimals, and weight is the power of 10000 of the first one,
    // negative for small fractions. For -12.50 the groups are 12 and 5000 with weight 0 and dscale
    // 2: the sign, 12, a point, 5000, then a cut to two decimals.
    const int ndigits = be16(bytes), weight = int16_t(be16(bytes + 2)), sign = be16(bytes + 4),
              dscale = be16(bytes + 6);
    // Ties the count to the bytes received before digit() relies on it; a NaN or an infinity has
    // to meet the exact length as well.
    if (length != 8 + 2 * size_t(ndigits))
        return std::string();
    switch (sign) {
    case 0xC000: return "NaN";
    case 0xD000: return "Infinity";
    case 0xF000: return "-Infinity";
    case 0x0000: case 0x4000: break;
    default: return std::string();
    }
    // Groups outside those sent count as zero: 10000 can come as the single group 1 with weight 1,
    // and the second group is then supplied here as 0000.
    auto digit = [&](int i) { return i >= 0 && i < ndigits ? int(be16(bytes + 8 + 2 * i)) : 0; };
    // As numeric_out writes it: the integer part without leading zeros
    // ("0" when there is none), then exactly dscale decimals.
    std::string text = sign == 0x4000 ? "-" : "";
    auto appendGroup = [&text](int value, bool padded) {
        char group[4] = {char('0' + value / 1000), char('0' + value / 100 % 10), char('0' + value / 10 % 10),
                         char('0' + value % 10)};
        int from = 0;
        while (!padded && from < 3 && group[from] == '0')
            ++from;
        text.append(group + from, size_t(4 - from));
    };
    if (weight < 0) {
        text += '0';
    } else {
        for (int i = 0; i <= weight; ++i)
            appendGroup(digit(i), i > 0);
    }
    if (dscale > 0) {
        text += '.';
        const size_t point = text.size();
        // Starts at the first group after the point, which may lie before the groups sent.
        // 0.00001234 has weight -2 and one group, so index -1 yields 0000 and index 0 yields 1234.
        for (int i = weight + 1; int(text.size() - point) < dscale; ++i)
            appendGroup(digit(i), true);
        text.resize(point + size_t(dscale));
    }
    return text;
}

namespace {

// The sign of a binary date's or timestamp's infinity, which PostgreSQL
// keeps as the extreme day or microsecond: 1 or -1, 0 for any other value.
int timeInfinity(unsigned type, const char *bytes, size_t length)
{
    if (type == 1082 && length == 4) {
        const int32_t days = int32_t(be32(bytes));
        return days == INT32_MAX ? 1 : days == INT32_MIN ? -1 : 0;
    }
    if ((type == 1114 || type == 1184) && length == 8) {
        const int64_t micros = int64_t(be64(bytes));
        return micros == INT64_MAX ? 1 : micros == INT64_MIN ? -1 : 0;
    }
    return 0;
}

} // namespace

std::string_view ds_pgsql_binary_infinity(unsigned type, const char *bytes, size_t length)
{
    if (const int sign = timeInfinity(type, bytes, length))
        return sign > 0 ? "infinity" : "-infinity";
    double value = 0;
    if (type == 701 && length == 8) {
        const uint64_t bits = be64(bytes);
        std::memcpy(&value, &bits, sizeof value);
    } else if (type == 700 && length == 4) {
        const uint32_t bits = be32(bytes);
        float f;
        std::memcpy(&f, &bits, sizeof f);
        value = f;
    }
    if (!std::isinf(value))
        return std::string_view();
    return value > 0 ? "Infinity" : "-Infinity";
}

// Numbers and booleans return from the first switch without touching *interval; dates and times go
// through the second, after which it is set together with the value.
double ds_pgsql_binary_value(unsigned type, const char *bytes, size_t length, double *interval)
{
    auto sized = [&](size_t n) { return length == n; };
    switch (type) {
    case 16:
        return sized(1) ? (bytes[0] ? 1 : 0) : NAN;
    case 21:
        return sized(2) ? double(int16_t(be16(bytes))) : NAN;
    case 23:
        return sized(4) ? double(int32_t(be32(bytes))) : NAN;
    case 20:
        return sized(8) ? double(int64_t(be64(bytes))) : NAN;
    case 700: {
        if (!sized(4))
            return NAN;
        // The float's shortest decimal, read as a double, as its text is.
        const uint32_t bits = be32(bytes);
        float f;
        std::memcpy(&f, &bits, sizeof f);
        char text[32];
        // A float4 of 0.1 cast straight to double would be 0.10000000149011612, while its text
        // reads as 0.1; going through the digits gives 0.1 here too.
        const std::to_chars_result written = std::to_chars(text, text + sizeof text, f);
        return ds_pgsql_number_value(text, size_t(written.ptr - text));
    }
    case 701: {
        if (!sized(8))
            return NAN;
        const uint64_t bits = be64(bytes);
        double d;
        std::memcpy(&d, &bits, sizeof d);
        return d;
    }
    case 1700: {
        const std::string text = ds_pgsql_binary_numeric_text(bytes, length);
        return ds_pgsql_number_value(text.data(), text.size());
    }
    default:
        break;
    }
    double value = NAN, step = 1;
    switch (type) {
    case 1082:
        // Days count from 2000-01-01 and the result from 2001-01-01: day 0 gives -31622400 and day
        // 366 gives 0. The extreme days that mean infinity are kept out of the arithmetic and stay
        // NaN.
        if (sized(4) && !timeInfinity(type, bytes, length))
            value = double(int32_t(be32(bytes))) * 86400 - kSecondsFrom2000, step = 86400;
        break;
    case 1083:
        if (sized(8))
            value = wholeSeconds(int64_t(be64(bytes)));
        break;
    case 1114:
    case 1184:
        if (sized(8) && !timeInfinity(type, bytes, length))
            value = wholeSeconds(int64_t(be64(bytes))) - kSecondsFrom2000;
        break;
    default:
        break;
    }
    *interval = std::isnan(value) ? 0 : step;
    return value;
}
