#pragma once

#include <cstddef>

// How a dBase number field's text (N, F) reads. dBase writes a number with
// a point and as many decimals as the field declares; the programs that
// write a comma write it either as the decimal mark ("68,500" in a field
// of 3 decimals) or as a thousands mark ("1,234" in one of none). A comma
// is read as the decimal mark where no more digits follow it than the
// field declares, otherwise as a thousands mark, unless it cannot be one
// (one comma after a lone 0, after a group of more than three digits, or
// before a group not of three): then it is the decimal mark after all.
// Points before a decimal comma group thousands, in threes.
//
//   text          field    value      read
//   "12.5"        any      12.5       a point: the decimal mark
//   "68,500"      N(6,3)   68.5       3 digits after the comma, 3 declared
//   "1,500"       N(12,3)  1.5
//   "12,34"       N(9,2)   12.34
//   "1.234,50"    N(12,3)  1234.5     points grouping before a decimal comma
//   "1,234"       N(9,0)   1234       3 digits, 0 declared: thousands mark
//   "1,500"       N(10,2)  1500       thousands mark
//   "1,234,567"   N(12,0)  1234567    commas grouping in threes
//   "1,234.5"     N(9,1)   1234.5     a comma before the point: thousands
//   "-0,125"      N(10,2)  -0.125     a lone 0 groups nothing: decimal mark
//   "1,2"         N(9,0)   1.2        a group not of three: decimal mark
//   "3,14159"     N(10,2)  3.14159    a group not of three: decimal mark
//   "1234,567"    N(9,0)   1234.567   four digits before it: decimal mark
//   "1.234,567"   N(9,0)   1234.567   grouping points before it: decimal
//   "1,234,56"    any      missing    neither mark fits
//   "1.5,3", "1,2.3", ",", "*****", "abc"        missing
//
// A text without a comma reads as ds_parse_number reads it, whole: "1e3",
// "0x1A", "7%" and "12.5 %" (hundredths); a dangling exponent ("4.92e",
// "2.31E-"), anything else after the number and a text of 200 characters
// or more are no number. "inf" and "1e400" read as infinities, which a
// column holds as missing.
// The reader counts the values read with more decimals than their field
// declares and those whose comma was taken for a thousands mark, for the
// import's notes: the text of each is a guess at what its writer meant.
struct ds_dbf_number
{
    double value = 0;     // NaN when the text is no number
    bool comma = false;   // it holds a comma, as a decimal or thousands mark
    bool thousandsComma = false; // its commas were read as thousands marks
    bool groupingPoints = false; // points before its decimal comma grouped thousands
    int decimals = 0;     // the digits after its decimal mark
};

// The number of the n bytes at text (blanks around them cut), in a field
// that declares `declared` decimals. Pure; any thread.
ds_dbf_number ds_read_dbf_number(const char *text, size_t n, int declared);
