#include "database/ds_pgsql_copy.h"

#include "import/ds_text_decoding.h"

#include <cmath>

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

// The chunk's columns being filled, with the scratch texts of one field.
struct Converter
{
    const std::vector<ds_pgsql_read> &reads;
    std::vector<ds_pgsql_copy_column_s> columns;
    std::string unescaped, decoded;

    void storeNull(size_t f)
    {
        ds_pgsql_copy_column_s &column = columns[f];
        if (ds_pgsql_read_is_text(reads[f])) {
            column.offsets.push_back(-1);
            return;
        }
        column.values.push_back(NAN);
        if (ds_pgsql_read_is_time(reads[f]))
            column.intervals.push_back(0);
    }

    void store(size_t f, const char *text, size_t length, bool escaped)
    {
        if (length == 2 && text[0] == '\\' && text[1] == 'N') {
            storeNull(f);
            return;
        }
        if (escaped) {
            ds_pgsql_copy_unescape(text, length, &unescaped);
            text = unescaped.data(), length = unescaped.size();
        }
        const ds_pgsql_read read = reads[f];
        ds_pgsql_copy_column_s &column = columns[f];
        if (ds_pgsql_read_is_text(read)) {
            if (read == ds_pgsql_read::PaddedText)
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
            return;
        }
        double interval = 1;
        column.values.push_back(ds_pgsql_read_value(read, text, length, &interval));
        if (ds_pgsql_read_is_time(read))
            column.intervals.push_back(interval);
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

std::vector<ds_pgsql_copy_column_s> ds_pgsql_copy_convert(const ds_pgsql_copy_chunk_s &chunk,
                                                          const std::vector<ds_pgsql_read> &reads)
{
    Converter converter{reads, std::vector<ds_pgsql_copy_column_s>(reads.size()), {}, {}};
    const size_t rows = size_t(chunk.rows);
    for (size_t f = 0; f < reads.size(); ++f) {
        ds_pgsql_copy_column_s &column = converter.columns[f];
        if (ds_pgsql_read_is_text(reads[f])) {
            column.offsets.reserve(rows);
            continue;
        }
        column.values.reserve(rows);
        if (ds_pgsql_read_is_time(reads[f]))
            column.intervals.reserve(rows);
    }
    const char *p = chunk.bytes.data(), *end = p + chunk.bytes.size();
    for (int64_t r = 0; r < chunk.rows; ++r) {
        size_t f = 0;
        // A chunk that ends early still answers one entry per row.
        for (bool rowEnded = p >= end; !rowEnded; ++f) {
            const char *start = p;
            bool escaped = false;
            // A tab or a line end inside a value arrives escaped, so the
            // first bare one ends the field.
            while (p < end && *p != '\t' && *p != '\n') {
                if (*p == '\\') {
                    escaped = true;
                    if (p + 1 < end)
                        ++p;
                }
                ++p;
            }
            const size_t length = size_t(p - start);
            rowEnded = p >= end || *p == '\n';
            if (p < end)
                ++p;
            if (f < reads.size())
                converter.store(f, start, length, escaped);
        }
        for (; f < reads.size(); ++f)
            converter.storeNull(f);
    }
    return std::move(converter.columns);
}
