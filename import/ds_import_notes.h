#pragma once

#include <QString>

class DSColumn;

// The words an import's notes use for cells it could not keep as they are
// (DSDataImporter::asyncNotes). Pure functions; any thread.

// A cell's text as a note quotes it: its first 40 characters, "…" after a
// cut.
QString ds_note_quote(const QString &text);

// "<where>: 2 cells hold <what> (the first, “n/a”, in <cell>); they are
// missing." where names the file (and sheet) and the column, what the kind
// of content ("text that is not a number"), first the first such cell's
// text, cell where it stands ("A3", "row 5").
QString ds_missing_cells_note(const QString &where, qint64 count, const QString &what, const QString &first,
                              const QString &cell);

// What a cell holds or a column is made of, as the notes name them.
// Date: a cell that shows a date (its time with it or not); DateOrTime: a
// column of dates and times.
enum class DSNotedKind { Logical, Number, Duration, TimeOfDay, Date, DateOrTime, Text };
// "a number" ("numbers" of several), "a time of day", "TRUE or FALSE" ...
QString ds_kind_words(DSNotedKind kind, bool plural = false);
// What a column holds, as the notes name it: numbers, durations, times of
// day, dates or times (DateOrTime), texts.
DSNotedKind ds_noted_kind(const DSColumn *column);
// What a cell of another kind than its column's holds, as
// ds_missing_cells_note names it: "a date, not a number".
QString ds_other_kind_words(DSNotedKind cell, DSNotedKind column);
// What a cell that reads as an infinity ("inf", "-Infinity", "1e400")
// holds, as ds_missing_cells_note names it: "an infinite number". A column
// of numbers holds infinities as missing (DSNumericDataColumn::appendValue),
// and every reader that meets one names it so. A database's infinite date
// or timestamp ("infinity"), missing in a column of dates or times, is "an
// infinite date", and its infinite interval in a column of durations "an
// infinite duration".
QString ds_infinity_words(DSNotedKind column = DSNotedKind::Number);

// "<where>: 2 cells hold a date with a time of day, of which the time of
// day alone is kept (the first, “2021-03-03T10:00”, in A5)." of the cells
// of a column of times of day that held more: what they held ("a date"),
// first the first such cell's date and time, cell where it stands.
QString ds_dropped_dates_note(const QString &where, qint64 count, const QString &what, const QString &first,
                              const QString &cell);

// "3 texts of “file” are not UTF-8 and were read as Windows-1252."
QString ds_windows1252_texts_note(const QString &fileName, qint64 count);
// "<where> is read as text: 30 of its 40 filled cells are not numbers (the
// first, “n/a”, in <cell>)." of a column read as text by the rule
// (DSColumnCensus::readsAsText): its texts among its filled cells, what its
// values are ("numbers", "dates or times"), the first text and where it
// stands ("A3", "row 5").
QString ds_as_text_note(const QString &where, qint64 texts, qint64 filled, const QString &values,
                        const QString &first, const QString &cell);

// "holds 64-bit integers; 2 of them are beyond what a double holds
// exactly (2^53), so the column is read as text, every digit kept": what a
// column holds (holds, "whole numbers") and how many of its values no
// double holds (ds_whole_numbers.h), for a reader that keeps such a column
// as text.
QString ds_digits_kept_words(const QString &holds, qint64 beyond);
// "<where> holds whole numbers; 1 of them is beyond … every digit kept."
QString ds_digits_kept_note(const QString &where, const QString &holds, qint64 beyond);

// The name a sheet shows a cell by: its column's letters (0 A, 26 AA) and
// its row from 1 ("B7").
QString ds_cell_name(qsizetype column, qint64 row);

// "<where>: 1 row above the header (row 4) is read as a title, not as
// column names or records (the first, “Sales”, in A1)." of the rows with
// a value above a header (DSSpreadsheetColumns::headerRow): where names the
// file and the sheet or table, headerRow the header's row from 1, first
// the first title's text and cell where it stands.
QString ds_titles_note(const QString &where, qsizetype rows, qint64 headerRow, const QString &first,
                       const QString &cell);
