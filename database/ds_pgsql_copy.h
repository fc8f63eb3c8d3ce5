#pragma once

#include "database/ds_sql_values.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The rows of a PostgreSQL COPY … TO STDOUT in its text format, converted
// into stored values a chunk at a time, so that chunks can be converted on
// several threads while the next ones arrive. A row is its fields joined by
// tabs and ended by a line end; a field "\N" is NULL; a backslash escapes
// the character after it ("\t", "\n", "\\", octal "\NNN", hexadecimal
// "\xHH"). Pure; any thread.

// Rows as they arrived, each with its line end.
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
};

// The chunk's rows converted by the reads of the fields, in field order: a
// NULL is NaN (with interval 0) or blank, a missing field (a shorter row)
// likewise, surplus fields are ignored. Text is stored as
// ds_received_text stores it.
std::vector<ds_pgsql_copy_column_s> ds_pgsql_copy_convert(const ds_pgsql_copy_chunk_s &chunk,
                                                          const std::vector<ds_pgsql_read> &reads);

// The field text of COPY's text form without its escapes, in *out
// (replaced). Length bytes are read.
void ds_pgsql_copy_unescape(const char *field, size_t length, std::string *out);
