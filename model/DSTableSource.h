#pragma once

#include <QByteArray>
#include <QCborValue>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <functional>
#include <vector>

class DSColumn;
class DSTable;

// How the importer read one of a file's columns into the table, so that
// the command texts of other packages read the same values from the file:
// where the column stands in the file, what the file calls it, the kind of
// values its cells were read as, the forms its numbers were written in and
// the words it read as missing.
struct DSSourceColumn
{
    // Time: dates and times (whether dates alone, the column's values tell).
    enum class Kind : char { Number, Duration, Text, Time, TimeOfDay };
    // The forms of a column's cells beyond a plain decimal ("1.5",
    // "-2e3"), each met in at least one cell: a delimited text's numbers,
    // a dBase field's, a workbook's.
    enum Form : unsigned {
        Grouping = 1,      // thousands grouped: "1,838" ("1.838" with a decimal comma)
        Currency = 2,      // a currency symbol: "$1,584.20", "€ 3"
        Accounting = 4,    // a negative in parentheses: "(0.27)"
        Percent = 8,       // a trailing "%", which divides by 100
        DecimalComma = 16, // "," is the decimal separator: "1,5"
        Infinity = 32,     // an infinity ("inf", "-Infinity"), which the column holds as missing
        // Whole numbers past what a double holds: the column is text, every
        // number's digits as the file holds them (a dBase number field's).
        Digits = 64,
        // A workbook's column of dates or times of day: a number cell whose
        // format shows no such value (a plain number, a duration, a day
        // among times of day), which it holds missing; every other number
        // cell is the day or time its serial day number counts. A
        // workbook's text column: a number cell whose format shows no date
        // nor time of day, written as its number.
        UndatedNumbers = 128,
        // A workbook's column of numbers: a number cell whose format shows
        // a date or a time of day, which it holds missing (of durations:
        // one that shows a date). A workbook's column of times of day: a
        // number cell whose format shows a day without its time (a date
        // alone, a duration of a day or more), which it holds missing. A
        // workbook's text column: a number cell written as the date its
        // format shows ("2024-02", "2024-02-29").
        DatedNumbers = 256,
        // A workbook's text column: a number cell written as the time of
        // day its format shows ("12:00"), its day left out. A workbook's
        // column of times of day: a number cell of a day or more (a
        // date-time) of which it holds the time of day, its day left out.
        // A workbook's column of dates: a number cell whose format shows a
        // time without a day (a time of day, a duration), which it holds
        // missing.
        ClockNumbers = 512,
        // A workbook's column of dates or times of day, or the dates and
        // times of day of its text column: number cells floored to
        // different units, timeUnit the finest of them.
        MixedUnits = 1024,
        // A delimited text's number written as C reads it beyond a plain
        // decimal that every package's number format reads alike:
        // hexadecimal ("0x1.8"), with white space besides blanks, in more
        // than 40 characters, or with an exponent past a double's normal
        // range ("1e-400", read as 0).
        Spellings = 2048,
        // A cell held missing that is neither blank nor one of the words
        // read as missing: a word, a date among numbers, "1.5D3" (which
        // another package may read as a number). A record stored before
        // records kept these two forms says both of its number columns.
        Strays = 4096,
        // A delimited text's cell written with blanks or tabs around it,
        // outside its quotes (" PA", "PA ,", ' "PA"'), which the importer
        // drops: a reader that keeps them holds them in the cell, and
        // needs their room (DSTableSource::padding) to read the rest.
        Padded = 8192,
        // A delimited text's quoted cell written after blanks or tabs
        // (' "PA"'): a reader that takes a quote for one only as a field's
        // first byte reads it as written, its quotes and the quotes
        // doubled within it kept.
        LateQuotes = 16384,
        // A delimited text's quoted cell whose field such a reader ends
        // elsewhere, reading the record's later cells into other fields: one
        // with blanks or tabs after its closing quote ('"PA" ,'), or one
        // after blanks or tabs that holds the delimiter or a line end.
        // The last form: a stored record with a bit past it is damaged.
        SplitQuotes = 32768,
    };
    // What a column of an R object holds besides the object's own values.
    enum class Role : char { Values, RowNames, SeriesTimes, SeriesIndex };

    quint64 column = 0;   // the serial (DSColumn::serial()) of the table's column it made
    qint64 position = 0;  // 0-based: a field of a record, a sheet's column (0 is A), a variable
    QString name;         // as the file names it
    Kind kind = Kind::Number;
    unsigned forms = 0;
    // The words its cells were written in that it read as missing besides
    // blank cells: those met in a column of values, R's NA in one of texts
    // (which keeps every other word as written).
    QStringList missingWords;
    Role role = Role::Values;
    // A number field's declared decimals (a dBase table's); -1 unknown.
    int decimals = -1;
    // A workbook's column of dates or times of day, or its text column's
    // number cells written as dates or times of day: the time unit
    // (ds_time_units) their days or times were floored to, the finest its
    // format shows, the finest of them where they differ (MixedUnits); -1
    // where the column holds no such cell.
    int timeUnit = -1;
    // Whether the column's values were typed over, or rows added or
    // dropped, before the document was last saved: a reopened column counts
    // its own edits afresh (DSDataColumn::valueEdits()), so the record
    // keeps those it had.
    bool edited = false;

    // The kind of values the column holds.
    static Kind kindOf(const DSColumn *column);
};

// Where a table's rows were read from, so that the command texts of other
// packages can read them again: the file, and the sheet, table or object
// within it (the table's name at import, for a file that holds several),
// and how each of its columns was read. An empty path means the table was
// not read from a file (made here, or read from a database), or that how it
// was read is not known (standing). What kind of file it is follows from
// its extension, which the command texts read (stats/DSCommandTable).
//
// The document keeps it with the table (DSTableSourceRecord) in the stored
// form below, so that a reopened document's texts read the file as before.
struct DSTableSource
{
    // What the record says. Known: how the table was read, or that it was
    // not read from a file. Unknown: its document was saved before documents
    // kept the record (or by a store version before it). Damaged: the
    // document's record could not be read back (damage says why); the
    // record is then taken as unknown.
    enum class Standing : char { Known, Unknown, Damaged };
    // The day a workbook's serial day numbers count from: 1899-12-30 (its
    // 1900 date system) or 1904-01-01. Unknown for another kind of file,
    // and for a workbook's record stored before records kept it.
    enum class DateSystem : char { Unknown, From1900, From1904 };
    // What ends a delimited text's lines outside quotes: line feeds (alone
    // or after carriage returns, or no line end at all), carriage returns
    // alone (older Mac programs' files), or both, some lines ending in a
    // carriage return alone and some in a line feed. LineFeeds for
    // another kind of file, and for a record stored before records kept
    // it.
    enum class LineEnds : char { LineFeeds, CarriageReturns, Mixed };

    QString path;     // absolute, local
    QString part;     // sheet, database table or R object; empty for a file of one table
    char delimiter = 0;  // delimited text: the one read between fields, 0 unknown
    QString encoding; // delimited text read in another encoding than UTF-8, else empty
    qint64 rows = -1;  // the records read
    qint64 headerRow = 0;  // a sheet's row (0-based) that names its columns
    // A sheet's row (0-based) of its last record, below the header: rows
    // that hold no value may lie among its records, and rows of no record
    // after them. -1 unknown: another kind of file, or a record stored
    // before records kept it.
    qint64 lastRecordRow = -1;
    DateSystem dateSystem = DateSystem::Unknown;
    // Delimited text whose header is one name short of every record (R's
    // row names before each record's fields): the header names the fields
    // from the second on, and the first, which a package reading the
    // header may take for the rows' names, is a column of no name.
    bool shortHeader = false;
    LineEnds lineEnds = LineEnds::LineFeeds;
    // Of a delimited text whose lines end in carriage returns alone: the
    // fields of every one of its lines, its header's among them, where they
    // all hold as many, none is blank and the last does not end in a
    // delimiter (a reader that takes the whole file for one line of fields
    // then reads each line's from the header's count); else 0.
    qint64 lineFields = 0;
    // Of a delimited text: the line (0-based) its header starts on, past a
    // UTF-8 byte-order mark and the comment ("#"), blank and space lines
    // before it, each ended by a line feed, a carriage return alone or
    // both (a reader that starts from the file's first line skips them).
    // 0 for another kind of file, and for a record stored before records
    // kept it.
    qint64 headerLine = 0;
    // Of a delimited text: the most bytes a cell is written in before its
    // text's end beyond the text itself, where a reader may take them for
    // the cell's (DSSourceColumn::Padded, LateQuotes): the blanks and tabs
    // before it, and a quoted cell's quotes after them, its own and those
    // doubled within it. 0 for none, and for another kind of file.
    qint64 padding = 0;
    // The columns read, in the file's order; what the importer did not
    // describe is completed from the table (complete()).
    std::vector<DSSourceColumn> columns;
    Standing standing = Standing::Known;
    QString damage;  // Damaged: what is wrong with the stored record

    bool isFile() const { return !path.isEmpty(); }
    // The record of the table's column, or null for a column the file does
    // not hold (made in the window, or read from another file).
    const DSSourceColumn *columnOf(const DSColumn *column) const;
    // Completes the record of a table just read: its row count, and a
    // column each for the table's columns the importer did not describe,
    // placed after those it did, in the table's order; then puts the
    // columns in the file's order, and cuts a name longer than a stored
    // record keeps to its start (the texts read that field by its place).
    void complete(const DSTable &table);

    // A record that says how the table was read is not known: Unknown, or
    // Damaged for the reason given.
    static DSTableSource notKnown(const QString &damage = QString());

    // The stored form, a CBOR map of version 4 (a later build that changes
    // it writes another version, which this one reads as damaged rather
    // than guess): "v" 4, then "path", "part", "delimiter", "encoding",
    // "rows", "header_row" and "last_row" (below the header's),
    // "header_line", "line_ends" (1 carriage returns alone, 2 both),
    // "line_fields" and "padding" where they differ from their defaults,
    // "date1904" (true or false) where the date system is known,
    // "short_header" (true) where the header is one name short, and
    // "columns", an array of one array per column: its key, position,
    // name, kind, forms, missing words, role, decimals, whether it was
    // edited and its time unit. Version 3, which kept
    // neither a sheet's last record row, a short header, the header's
    // line, the line ends, their fields nor the padding and no form past
    // Strays, reads as ever (a file read then with lines ending in
    // carriage returns, blanks around its cells, or lines before its
    // header, reads as one of line feeds without them; none was read with
    // a short header). Version 1, which kept no date system nor
    // time unit, reads as ever; so does version 2, whose number columns did
    // not say whether they held Spellings or Strays (read as though they
    // held both), nor its workbook columns of dates or times of day what
    // their number cells held missing were, nor whether a time of day kept
    // a date-time's: one that held any missing reads as though they were
    // times without a day among dates (ClockNumbers), days among times of
    // day and times of day kept of date-times (DatedNumbers and
    // ClockNumbers). keyOf gives a column's key from its serial: the number
    // of the table's column in its store, or that column's identity in an
    // encoded object graph; null for a column no longer in the table.
    // The standing is not written (a record is stored only when known).
    QByteArray stored(const std::function<QCborValue(quint64 serial)> &keyOf) const;
    // Reads a stored form back, the bytes of a document or of the
    // pasteboard, which may be damaged or hostile: the record of a table of
    // tableColumns columns, each column keyed by serialOf of its key (0
    // when the key names no column of the table); or, for bytes that are
    // not such a record (malformed CBOR, a later version, a value of the
    // wrong kind or out of range, two columns at one position or of one
    // key, or more fields than a file the table was read from has, which
    // would make every text lay out that many: more columns listed than
    // F = max(tableColumns + 16,384, 131,072), or a column at a position
    // (from 0) of max(F, the columns listed + tableColumns) or more), a
    // record of standing Damaged with nothing else, damage saying what is
    // wrong. Bytes of more columns than F, or that hold more than a sound
    // record of the columns they list (its bytes; its values, an unknown
    // entry's among them, and the lists holding them; its longest text),
    // are refused before they are decoded, weighed as they stand in time
    // and memory bounded by that room.
    static DSTableSource fromStored(const QByteArray &bytes, qsizetype tableColumns,
                                    const std::function<quint64(const QCborValue &key)> &serialOf);
};
