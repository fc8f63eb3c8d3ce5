#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

// The statistical-package files through the ReadStat library, delivered as
// plain calls: each callback answers 0 to go on and 1 to stop the parse.
//
// Type codes of a value or a label key: 0 text (NUL-terminated; UTF-8 from
// the library, but a Stata file's as the file holds them), 1 int8, 2 int16,
// 3 int32, 4 float, 5 double. Long
// Stata strings (strL) come as text. A value the file marks as missing
// comes without its pointer when it holds no value of its own (SPSS's
// system-missing value, Stata's and SAS's tagged missing values); a value
// the file declares missing (SPSS's user-missing values) comes with it,
// and its declarations through missing_value.
struct ds_readstat_callbacks_s
{
    // The number of observations (-1 when the file does not say) and of
    // variables, before any variable.
    int (*info)(int64_t observations, int64_t variables, void *context);
    // One call per variable, in file order; format, label and label-set
    // name may be null.
    int (*variable)(int32_t index, const char *name, const char *format, const char *label, const char *label_set,
                    int32_t type, void *context);
    // After a variable, one call per value or range of values its file
    // declares missing: type 0 a text at `low` (`high` null), type 5 the
    // doubles from *low to *high (equal for one value; the lowest or
    // highest double for an end left open). May be null.
    int (*missing_value)(int32_t variable, int32_t type, const void *low, const void *high, void *context);
    // One call per cell, observations in order and variables within them.
    int (*value)(int64_t observation, int32_t variable, const void *value, int32_t type, void *context);
    // One call per labelled value; none for labels of missing values.
    int (*value_label)(const char *label_set, const void *value, int32_t type, const char *label, void *context);
    // Each complaint of the library about the file, in its words; may be
    // null.
    void (*error)(const char *message, void *context) = nullptr;
};

// The number a value pointer of type 1 ... 5 holds; NaN for none or
// another type.
double ds_readstat_number(const void *value, int32_t type);

// Results of the entry points: 0 done, 4 a callback stopped it, anything
// else the library's error code.
inline constexpr int ds_readstat_stopped = 4;

// Why the library could not read a file, in words for the user ("it ends
// before the rows its header announces", "it is compressed in a way that
// cannot be read"), from the library's result and its last complaint
// (empty for none), which follows in brackets.
QString ds_readstat_failure_reason(int result, const QString &complaint);

// Each parses the file at `path` (a file-system path) and answers the
// library's result. The Stata, SPSS and portable readers report value
// labels; a SAS data file has none of its own.
int parse_dta(const char *path, void *context, const ds_readstat_callbacks_s &callbacks);
// The texts of a Stata file that hold a byte above ASCII, one a line, as the
// file holds them: its names and labels, the texts of its first `rows`
// rows and its value labels, up to about `limit` bytes. What its encoding
// is told from; empty for a file of ASCII texts or one that cannot be read.
// parse_dta hands its texts over as the file holds them, too.
QByteArray ds_stata_text_sample(const char *path, long rows, qsizetype limit);
int parse_sav(const char *path, void *context, const ds_readstat_callbacks_s &callbacks);
int parse_por(const char *path, void *context, const ds_readstat_callbacks_s &callbacks);
int parse_sas7bdat(const char *path, void *context, const ds_readstat_callbacks_s &callbacks);
// A SAS catalogue: only value_label is called (the others may be null), once
// per labelled value of each of its formats, named as the data files name
// them in their variables' formats.
int parse_sas7bcat(const char *path, void *context, const ds_readstat_callbacks_s &callbacks);
