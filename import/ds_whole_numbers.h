#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

class DSNumericDataColumn;
class DSObjectPool;
class DSTextDataColumn;

// Whole numbers that a double cannot hold: identifiers past 2^53 (tweet
// ids, database keys), where two neighbours would read as one double and
// two rows would share an id. A reader keeps a column that holds one as
// text, every digit as written, and notes it (ds_digits_kept_note).

// From this magnitude on a double may not hold a whole number: a reader
// looks at a value's digits only when the value reaches it, so ordinary
// data costs one comparison a cell.
constexpr double k_ds_inexact_whole = 9007199254740992.0; // 2^53

// Whether a 64-bit integer has a double of its own value: every one up to
// 2^53 in magnitude, and beyond that the multiples of the spacing there
// (2^53 + 2 is one, 2^53 + 1 is not). Pure.
bool ds_int64_fits_double(int64_t n);
bool ds_uint64_fits_double(uint64_t n);

// Whether the n bytes at s (read up to a zero byte among them) are a whole
// number written in digits alone, blanks around them, an optional sign
// before them ("9007199254740993", " -0012 "), whose value no double
// holds exactly: 9007199254740993 is such a number; 9007199254740992,
// 9007199254740994 and -0012 are not. A number written any other way
// ("12345678901234567890.0", "1e300", "1,234", "$5", "7%") is not a whole
// number here, whatever its value: its reader takes it for a measurement.
// Pure; any thread.
bool ds_whole_text_beyond_double(const char *s, size_t n);

// The first `rows` rows of a number column under import, as a text column
// of the pool: each number written in digits when it is whole (every digit
// of a double's value), else in the shortest form that reads back as the
// same double, in a sheet's notation (ds_number_digits); missing rows missing, or the words wordsOf gives for the
// row, where the reader kept those of a cell it could not read as a number
// (null for none; asked in row order). The text column takes the number
// column's name, table and index; the number column leaves its table and
// lets its import buffer go (it stays in the pool, in no table). Null,
// with nothing changed, when the pool has no text columns or memory ran
// out. For a reader that meets a whole number beyond a double in a column
// it has filled as numbers so far: before it, every whole number was one
// a double holds, so its digits are the ones written.
DSTextDataColumn *ds_numbers_as_texts(DSObjectPool &pool, DSNumericDataColumn *numbers, int64_t rows,
                                      const std::function<const char *(int64_t row)> &wordsOf = {});

// The digits of a double written as ds_numbers_as_texts() writes it, into
// out (at least 32 bytes); its length. NaN writes nothing.
size_t ds_number_as_text(double x, char *out);
