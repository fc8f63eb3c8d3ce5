#pragma once

#include <QByteArray>

#include <cstdint>

// R workspaces and serialised objects (DSRSerialReader), delivered as plain
// calls; each callback answers 0 to go on and 1 to stop.

// One column of the current object, with all its values but texts (which
// follow through text_value, a missing one as null) and what R keeps
// beside them.
struct ds_rdata_column_s
{
    // The column's name; null for a vector's one column, which takes the
    // object's name.
    const char *name = nullptr;
    // 0 text, 3 32-bit integers (R's NA as INT32_MIN), 5 doubles.
    int32_t type = 0;
    // Doubles of seconds since 1970-01-01 on the GMT clock (R's dates and
    // date-times; one of a named zone as that zone's clock showed it).
    bool date = false;
    // Doubles of seconds of elapsed time (R's time differences).
    bool duration = false;
    const void *values = nullptr;
    int64_t count = 0;
    // R's "label" attribute (haven's variable label), or null.
    const char *title = nullptr;
    // Ranges of values declared missing (haven's SPSS na_values and
    // na_range), as pairs of the low and high end, both included.
    const double *missingRanges = nullptr;
    int64_t missingRangeCount = 0;
    // What the column holds besides the object's own values: 0 none, 1 its
    // row names, 2 a time series' times, 3 a zoo series' index.
    int32_t role = 0;
};

struct ds_rdata_callbacks_s
{
    // A new object: a workspace's, by its name, or a single object's (null).
    int (*table)(const char *name, void *context);
    // A new column of the current object.
    int (*column)(const ds_rdata_column_s &column, void *context);
    // The next text value of the current text column.
    int (*text_value)(const char *text, int32_t index, void *context);
    // A label of a value of the next column: of a number, or of a text
    // where text is not null. A factor's levels label its codes 1, 2, ...;
    // a logical's "FALSE" and "TRUE" label 0 and 1; R's value labels
    // (haven's, or a plain "labels" attribute) their values.
    int (*value_label)(const char *label, double value, const char *text, void *context);
    // What was left out: the current object (column null) or a column of it
    // (its name), and what it is ("a function", "a list column").
    int (*skipped)(const char *column, const char *what, void *context);
    // What the import keeps in another form than R's, for its notes: of a
    // column (its name, or null for the object's own) and what ("holds its
    // row names").
    int (*noted)(const char *column, const char *what, void *context);
};

// What a parse found beside the values.
struct ds_rdata_facts_s
{
    // After ds_rdata_out_of_memory, about the bytes the file needs; -1 when
    // not known.
    int64_t memoryNeeded = -1;
    // How many texts were not UTF-8 and were read as Windows-1252.
    int64_t windows1252Texts = 0;
};

// Results of a parse that a callback stopped, of one that failed, and of
// one that memory does not suffice for.
inline constexpr int ds_rdata_stopped = 5;
inline constexpr int ds_rdata_unreadable = 1;
inline constexpr int ds_rdata_out_of_memory = 6;

// Parses the bytes of an R file (as the file holds them, plain or packed)
// and answers 0, ds_rdata_stopped, ds_rdata_unreadable or
// ds_rdata_out_of_memory. What the file and its tables need (its bytes,
// the values read, the columns made of them) is held to `budget` bytes:
// the reading is checked as it goes, and the columns, R's compact forms
// still unwritten, are counted in full before the first is reported, so
// that a file too large fails before it takes the memory. Each object of a
// workspace, or the single object of an .rds, is reported through table; a
// data frame's columns, an atomic vector and each column of a matrix
// through column, after what identifies their rows (row names, a time
// series' times, a zoo or xts index); any other object, and a column of no
// kind a table holds, through skipped. `facts` (when not null) gets what
// the parse found.
int parse_rfile(QByteArray file, int64_t budget, void *context, const ds_rdata_callbacks_s &callbacks,
                ds_rdata_facts_s *facts = nullptr);
