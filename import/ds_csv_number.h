#pragma once

#include <cstddef>

// Numbers of delimited text as spreadsheets and statistics programs write
// them. Pure functions of their arguments; any thread.

// The bytes of a number cell: one of this many or more is no number.
inline constexpr size_t k_csv_number_byte_limit = 200;

// The currency symbols a number cell may hold, as UTF-8: "$", "€", "£", "¥".
inline constexpr const char *k_csv_currency_symbols[] = {"$", "\xE2\x82\xAC", "\xC2\xA3", "\xC2\xA5"};

// The number of a cell: ds_parse_number's forms (a trailing "%" divides by
// 100) after the currency symbols are dropped wherever they stand, with an
// accounting negative "(1,234.50)" read as -1234.5.
// "," separates thousands and is dropped, unless `decimalComma`, where it is
// the decimal separator and "." the one dropped; a separator that does not
// stand between groups of three digits of the integer part ("1,7",
// "1,234,5") makes the cell no number. NaN for a cell that is no number,
// and for one of k_csv_number_byte_limit bytes or more.
double ds_parse_csv_number(const char *text, bool decimalComma);
// The same of the cell's n bytes at text, read as ds_parse_csv_number reads
// them followed by a NUL (so up to a zero byte among them), without copying
// a plain decimal number.
double ds_scan_csv_number(const char *text, size_t n, bool decimalComma);

// The forms a number cell of n bytes (up to a zero byte among them), read
// as value, is written in beyond a plain decimal, as DSSourceColumn::Form
// bits: its separator grouping thousands ("," or, with a decimal comma,
// "."), a currency symbol, an accounting negative's parentheses, a
// trailing "%", another spelling (Spellings: hexadecimal, a control
// character, more than 40 bytes, an exponent to a value past a double's
// normal range); a decimal comma is the column's and not told here. 0 for
// a plain number.
unsigned ds_csv_number_forms(const char *text, size_t n, bool decimalComma, double value);

// Whether the text holds one of the currency symbols above.
bool ds_csv_shows_currency(const char *text);

// What one cell tells of its column's decimal separator: Comma for a
// number written with one "," before one to three final digits and no "."
// but those grouping thousands before it ("1,5", "1.234,50"); Dot for a
// text holding any other "."; None otherwise.
enum class DSDecimalCommaEvidence { None, Comma, Dot };
DSDecimalCommaEvidence ds_decimal_comma_evidence(const char *text);
