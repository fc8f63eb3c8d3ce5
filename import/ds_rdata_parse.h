#pragma once

#include <QByteArray>

#include <cstdint>

// R workspaces and serialised objects (DSRSerialReader), delivered as plain
// calls; each callback answers 0 to go on and 1 to stop.
//
// Column types: 0 text (values follow through text_value, a missing one as
// null), 3 32-bit integers (R's NA as INT32_MIN), 5 doubles. Dates (days)
// and date-times (seconds) arrive as doubles of seconds since 1970-01-01
// GMT with the date flag set. A logical vector arrives as integers 0 and 1
// after two level names, "FALSE" at position -1 and "TRUE" at 0, so that
// they label 0 and 1.
struct ds_rdata_callbacks_s
{
    // A new object: a workspace's, by its name, or a single object's (null).
    int (*table)(const char *name, void *context);
    // A new column of the current object, with all its values but text.
    int (*column)(const char *name, int32_t type, bool date, const void *values, int64_t count, void *context);
    // Names the current object's column at a position.
    int (*column_name)(const char *name, int32_t position, void *context);
    // The next text value of the current text column.
    int (*text_value)(const char *text, int32_t index, void *context);
    // A level name of the next column: R's factor code position + 1.
    int (*value_label)(const char *label, int32_t position, void *context);
    // The dimensions of the current object (a matrix or array), before its
    // values.
    int (*dims)(const int32_t *dims, int64_t count, void *context);
    // The next of the object's dimension names, all of the first dimension
    // (the rows) first, then all of the second, and so on; a dimension
    // without names gives as many nulls. May be null.
    int (*dim_name)(const char *name, int32_t index, void *context);
    // What was left out: the current object (column null) or a column of it
    // (its name), and what it is ("a function", "a list column"). May be
    // null.
    int (*skipped)(const char *column, const char *what, void *context);
};

// Result of a parse that a callback stopped, and of one that failed.
inline constexpr int ds_rdata_stopped = 5;
inline constexpr int ds_rdata_unreadable = 1;

// Parses the bytes of an R file (as the file holds them, plain or packed;
// maxBytes the most the reading may keep) and answers 0, ds_rdata_stopped
// or ds_rdata_unreadable. Each object of a workspace, or the single object
// of an .rds, is reported through table; a data frame's columns and an
// atomic vector (a matrix with its dimensions) through column; any other
// object, and a column of no kind a table holds, through skipped.
int parse_rfile(QByteArray file, int64_t maxBytes, void *context, const ds_rdata_callbacks_s &callbacks);
