#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <cstddef>

// Blocks of cells as text on the clipboard. Tab-separated lines are what
// spreadsheets copy and paste cells as: a cell holding a tab, a line break
// or a double quote is written between double quotes with its quotes
// doubled, and every row ends with a line feed. Comma-separated text
// ("text/csv") follows RFC 4180 the same way, with commas in place of tabs
// and CRLF line ends.
QString ds_cells_to_tsv(const QList<QStringList> &rows);
QString ds_cells_to_csv(const QList<QStringList> &rows);

// A stored value as "text/csv" carries it, the same in every locale, so a
// program that reads the text gets the value back:
// - a number as the shortest decimal that reads back as the same double,
//   with "." for the decimal point and no grouping ("3.14159265358979",
//   "1e-10"); "inf" and "-inf" for the infinities; "" for NaN (missing);
// - a time (seconds since 2001-01-01 00:00:00 GMT) in ISO 8601: the date
//   alone when the interval is whole days ("2024-03-01"), else the date and
//   the time of day ("2024-03-01T13:05:09", with the seconds' fraction when
//   there is one); "" for NaN.
QString ds_number_value_text(double value);
QString ds_time_value_text(double time, double interval);
// A number as a text column holds it, as a spreadsheet shows it and R's
// readxl reads it: the shortest digits that read back as the same double,
// in the decimal notation from DSPlatformNumberFormatter's
// kSmallestInDecimalNotation up to its kLargestInDecimalNotation ("400000",
// "12000000", "0.3", "0.0001", "123456789.12345679"), with C's exponent
// outside it ("1e-05", "1.5e-07", "1e+16"), where the decimal notation
// would write a run of zeros or digits of the double's binary value that no
// one wrote ("1234567890123457024"). Zero has no sign ("0"); NaN and the
// infinities as ds_number_value_text() writes them.
QString ds_number_digits_text(double value);
// ds_number_digits_text() into out (at least 32 bytes), for a reader that
// writes texts as bytes: its length.
size_t ds_number_digits(double value, char *out);

// Reads tab-separated text back into rows of cells: a cell that starts with
// a double quote runs to the next lone one (doubled quotes stand for one,
// tabs and line breaks inside are the cell's); lines end with LF or CRLF,
// and the line break after the last row starts no empty row. Rows may have
// different numbers of cells; empty text is no rows.
QList<QStringList> ds_cells_from_tsv(const QString &text);
