#pragma once

#include "database/ds_sql_values.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The rows of a PostgreSQL COPY … TO STDOUT, converted into stored values a
// chunk at a time, so that chunks can be converted on several threads while
// the next ones arrive. Two forms:
// - text: a row is its fields joined by tabs and ended by a line end; a
//   field "\N" is NULL; a backslash escapes the character after it ("\t",
//   "\n", "\\", octal "\NNN", hexadecimal "\xHH"). Every type has it.
// - binary: a row is a 16-bit field count, then per field a 32-bit length
//   (-1 for NULL) and that many bytes, all big-endian; the file's header
//   and trailer are not part of the rows. The server does less for it (no
//   numbers or times written out), but the import reads it only for the
//   types of ds_pgsql_binary_readable.
// Every value comes out as the text form's would. Pure; any thread.

enum class ds_pgsql_copy_format
{
    Text,
    Binary,
};

// Rows as they arrived: in the text form each with its line end, in the
// binary form each a tuple.
struct ds_pgsql_copy_chunk_s
{
    std::string bytes;
    int64_t rows = 0;
};

// One column of a converted chunk, one entry per row: values (and, for
// times, intervals) for every read that is not text; for text, the offset
// of each row's NUL-ended text in texts, or -1 for a blank (an empty text
// or NULL), as DSTextDataColumn::appendTextValues takes them.
struct ds_pgsql_copy_column_s
{
    std::vector<double> values;
    std::vector<double> intervals;
    std::vector<int64_t> offsets;
    std::string texts;
    // Of a bigint or numeric field (ds_pgsql_whole_numbers): what the
    // notes call its values, and the whole numbers among its rows that no
    // double holds (ds_whole_numbers.h). From the first of them on, each
    // row's digits as the text form writes them are kept in offsets and
    // texts besides its value, and the rows before it written from their
    // values (ds_number_as_text); a NULL, NaN or infinity blank.
    const char *holds = nullptr;
    int64_t beyond = 0;
    // Its infinities (ds_pgsql_read_is_infinite), which the column holds
    // as missing: how many, the first one's text as the text form writes
    // it ("Infinity", "-infinity") and its row in the chunk (from 0).
    int64_t infinities = 0;
    std::string infinity;
    int64_t infinityRow = -1;
};

// The chunk's rows converted by the types of the fields, in field order
// (reads of ds_pgsql_read_for_type): a NULL is NaN (with interval 0) or
// blank, a missing field (a shorter row, or a chunk that ends early)
// likewise, surplus fields are ignored. Text is stored as
// ds_received_text stores it.
std::vector<ds_pgsql_copy_column_s> ds_pgsql_copy_convert(const ds_pgsql_copy_chunk_s &chunk,
                                                          const std::vector<unsigned> &types,
                                                          ds_pgsql_copy_format format);

// One message of COPY's binary form as a tuple: the file header taken off
// the first one (*header says it is still to come, and is cleared), and
// empty for the trailer or a message that held only the header. None when
// the header is not the binary form's.
std::optional<std::string_view> ds_pgsql_binary_copy_tuple(std::string_view message, bool *header);

// The field text of COPY's text form without its escapes, in *out
// (replaced). Length bytes are read.
void ds_pgsql_copy_unescape(const char *field, size_t length, std::string *out);

// Whether a field of the type is read from COPY's binary form: booleans,
// integers, floating-point numbers, numeric, dates, times of day,
// timestamps (with and without zone) and texts (text, varchar, character,
// name). Others (intervals, zoned times, byte strings, JSON …) need the
// text form.
bool ds_pgsql_binary_readable(unsigned type);
// The value of a binary field of a readable type that is not text, as
// ds_pgsql_read_value gives it for the type's text: numbers through the
// same decimal reading (a float4 through its shortest decimal, a numeric
// through its digits), times cut to the second toward the past, infinite
// dates and times NaN. For times *interval is set (0 with NaN). NaN for a
// length the type does not have.
double ds_pgsql_binary_value(unsigned type, const char *bytes, size_t length, double *interval);
// The text form of a binary real, double, date or timestamp that is an
// infinity ("Infinity", "-infinity"); empty for any other field.
std::string_view ds_pgsql_binary_infinity(unsigned type, const char *bytes, size_t length);
// The text numeric_out writes for a binary numeric ("-12.50", "NaN",
// "Infinity"); empty for bytes that are no numeric.
std::string ds_pgsql_binary_numeric_text(const char *bytes, size_t length);
