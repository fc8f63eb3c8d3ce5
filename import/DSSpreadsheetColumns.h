#pragma once

#include "import/DSColumnCensus.h"
#include "import/DSColumnSlots.h"
#include "import/DSLostCells.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <unordered_map>
#include <vector>

class DSDataTable;
class DSObjectPool;
struct DSTableSource;

// One cell of a workbook as both Excel readers hand it over: what the file
// says it is, its number (NaN when it has none), its text form and the code
// of its number format (null when it has none; the empty code is a code).
// An error cell's text is its error value ("#DIV/0!", "#SPILL!").
struct DSSpreadsheetCell
{
    enum Kind { Empty, Number, Boolean, Text, Error };
    Kind kind = Empty;
    double number = 0;
    const char *text = "";
    const char *format = nullptr;
};

// The columns of one worksheet being imported: the header's slots, the
// table they go into, and the rules both Excel readers share for a
// column's kind and for turning a cell into the column's value.
//
// A column's first cell that is neither empty nor a missing-value word
// (ds_missing_word: "N/A", "-", "NULL" ...) makes it. A number cell makes a
// numeric column, unless its format shows a date or a time: then a time
// column, of times of day when the format shows nothing coarser than
// hours. A numeric column takes the format's digits and style (a duration
// stores seconds); a boolean one is treated as categories labelled FALSE
// and TRUE. Any other cell makes a text column. Serial day numbers count
// from 1899-12-30, or from 1904-01-01 in the 1904 date system; in the 1900
// system serials 1 to 59 get back the day that the calendar's nonexistent
// 1900-02-29 took from them.
//
// The kind of the whole column then follows the rule that the delimited
// text reader follows too (DSColumnCensus::readsAsText): a number or time
// column of more than 1 in 20 texts it cannot read is text, and a text
// column whose texts are no more than that is of the kind of its first
// value. readAgain() tells when a sheet read so must be read again; a text
// column holds every cell as the sheet shows it (a date as "2007-01-01"), a
// number with every digit its double needs to read back the same
// ("9007199254740994", never 15 digits of it). A column of times of day
// keeps the time of day of a date-time cell (as its format shows it, or
// as the sheet shows a time of day of a cell that holds a date too) and the
// notes name such cells; a date alone, or a duration of a day or more, is
// no time of day.
// Missing-value words are missing in number and time columns, counted in
// the notes, and kept as written in text columns. Error cells (a formula's
// #DIV/0!, #N/A, #SPILL!, #CALC! ... whatever its spelling) are missing in
// every column, named in the notes, and decide no column's kind; a column
// of words and errors alone is a numeric one, all missing.
//
// The table is made on first need, so a sheet that ends up without one
// leaves nothing in the pool.
class DSSpreadsheetColumns
{
public:
    DSSpreadsheetColumns(DSObjectPool &pool, const QString &tableName, bool date1904);

    // The number a text starts with, after leading white space (as "%lf"
    // reads it); NaN when it starts with none.
    static double readNumber(const char *text);

    // The name a header cell gives its column, as the sheet shows it: a
    // text as it stands, TRUE or FALSE, a number as the General format
    // shows it (15 significant digits), a date or time in ISO form at the
    // finest unit its format shows ("2021-01-01", "2021-01-01T08:30",
    // "08:30:15" for a time of day). Empty for an empty cell.
    QString headerName(const DSSpreadsheetCell &cell);
    // One counting slot per header name.
    // sheetRow: the header's row as the sheet shows it (1-based), where the
    // command texts read the table from; 0 unknown.
    void setHeader(const QStringList &names, qint64 sheetRow = 0);
    qsizetype size() const { return m_slots.size(); }
    // A record reaching past the header's last name widens the table to
    // its cell: the sheet's used range, not its first row, is the table's
    // width; the new columns are unnamed and missing in the `records`
    // before.
    void widen(qsizetype size, qint64 records);

    // What a row above the records shows, for the choice of the header.
    struct RowShape
    {
        qsizetype values = 0;  // cells with a value
        qint64 lastColumn = -1;
        bool allText = true;  // every value a text
    };
    // The most rows a title can take above the header.
    static constexpr qsizetype k_maxTitleRows = 3;
    // Which of the first rows with a value is the header: the first, as a
    // sheet's first row names its columns, unless it is a title, one value
    // narrower than the table: rows of a single value (up to
    // k_maxTitleRows) above a row of names (texts only, two or more) that
    // reaches further right are titles, and that row is the header. -1
    // while the rows given cannot tell and more are to come (`complete`
    // false).
    static qsizetype headerRow(const std::vector<RowShape> &rows, bool complete);

    // The sheet's table, made with the sheet's name on the first call; null
    // when the pool's model has no tables.
    DSDataTable *table();

    // Applies a cell at a header position: an empty cell counts or appends
    // a missing value; the first other cell makes the column. Positions past
    // the header are ignored. False when the column could not be made or
    // memory ran out; the caller then gives up the sheet.
    bool addCell(qsizetype position, const DSSpreadsheetCell &cell);
    // Missing values at positions from..to, inclusive.
    bool addEmptyCells(qsizetype from, qsizetype to);

    // After a reading of the sheet's records: whether a column is of
    // another kind by the rule than its first cell made it. Then the
    // columns are let go (they stay in the pool, in no table), the kinds
    // are named for the next reading and the header is to be set again: the
    // caller reads the sheet again from its header on. False, with nothing
    // changed, when every column keeps its kind or the sheet was read as
    // often as it may be (a column first read as text, of few texts, may be
    // text after all once read as the kind of its first value).
    bool readAgain();

    // Makes the table when there is none yet, sets its record count and
    // finishes its columns in position order; a column of missing-value
    // words alone is a numeric one, all missing. lastRecordRow: the sheet
    // row (1-based, as the sheet shows it) of the last record, where the
    // command texts read the sheet to. False when a column could not be
    // saved.
    bool finish(qint64 records, qint64 lastRecordRow);
    // Releases the columns' import buffers after a failure.
    void teardown();

    // Tells the notes that the `rows` rows with a value above the header,
    // which stands in sheet row headerRow (1-based), were read as titles:
    // the first title's text and its position and sheet row.
    void noteTitles(qsizetype rows, qint64 headerRow, const QString &first, qsizetype position, qint64 row);

    // The note of a sheet whose header names columns over no record, which
    // makes no table: the file, the sheet and its first names.
    static QString headerOnlyNote(const QString &fileName, const QString &sheet, const QStringList &names);
    // The header's names.
    QStringList names() const;

    // The sheet row (1-based, as the sheet shows it) of the cells that
    // follow, for the notes.
    void setSheetRow(qint64 row) { m_sheetRow = row; }
    // What the import should tell of this sheet: the columns read as text
    // by the rule though they hold values; for each number, duration or
    // time column its cells written as missing-value words, the text cells
    // that are no whole value of its kind (read as missing, never by their
    // leading digits), and cells of another kind (a date among numbers, a
    // number or a time of day among dates: missing, never its serial day or
    // a day of 1900), their count, the first of them and its cell. Named
    // after the file and the sheet.
    QStringList notes(const QString &fileName) const;

private:
    // The kind the rule names for a position's column in a reading of the
    // sheet: its first cell's that is no missing-value word, a value's (the
    // first number, date or boolean cell's, texts before it missing), or
    // text (every cell as the sheet shows it, words too).
    enum class Named : char { FirstCell, Value, Text };
    // What a position's cells were in this reading, for the rule and the
    // notes: values and texts (a text column: number cells and text cells;
    // a number or time column: its values and its lost cells) and
    // missing-value words, the first text and its cell, what the first
    // value of a text column shows; while the column is not yet made, the
    // words and empty cells since the first word (each text ended by a NUL,
    // kept for a text column to hold), and the texts before the first value
    // of a column named Value.
    struct Tally
    {
        DSColumnCensus census;
        QString firstText, firstTextCell;
        int firstValueShows = -1;
        std::string pending;
        qint64 pendingTexts = 0;
        QString pendingText, pendingTextCell;
        // Error cells: their count, the first one's value and cell.
        qint64 errors = 0;
        QString firstError, firstErrorCell;
        // A time or text column's number cells read as days or times: the
        // unit they were floored to, the finest once two differ (the forms
        // then say MixedUnits); none before the first.
        std::optional<int64_t> timeUnit;
        // What its number cells' formats showed beside the column's kind,
        // for the command texts (DSSourceColumn::UndatedNumbers,
        // DatedNumbers, ClockNumbers, MixedUnits).
        unsigned forms = 0;
        // Notes a number cell read as a day or time floored to the unit.
        void noteUnit(int64_t unit);
    };
    Named namedAt(qsizetype position) const;
    // How the sheet's columns were read, for the command texts: their
    // sheet columns, names, kinds and missing-value words.
    DSTableSource source() const;
    // An empty cell at a position.
    bool addEmpty(qsizetype position, DSColumnSlots::Slot &slot);
    bool placeColumn(qsizetype position, const DSSpreadsheetCell &cell);
    bool appendCell(qsizetype position, DSColumnSlots::Slot &slot, const DSSpreadsheetCell &cell, int word);
    // Appends a cell to a text column as the sheet shows it, counting what
    // it is while the column's kind is not settled.
    bool appendText(qsizetype position, DSColumnSlots::Slot &slot, const DSSpreadsheetCell &cell, int word);
    // The cell name ("B7") of a position in the current row.
    QString cellName(qsizetype position) const;
    // The value a text cell spells whole in a column of that kind (a time
    // with its interval), or NaN, noted as a lost cell at the position.
    double valueOfText(qsizetype position, const DSColumnSlots::Slot &slot, const char *text, double *interval);
    // Whether a number or boolean cell is of the column's kind by what its
    // format shows; one that is not is noted as a lost cell at the position,
    // and a number cell so held missing in its tally's forms.
    bool fitsColumn(qsizetype position, const DSColumnSlots::Slot &slot, const DSSpreadsheetCell &cell);
    // Notes a lost cell at the position: what it holds and how it shows.
    void noteLost(qsizetype position, const QString &what, const QString &shown);
    // Notes a date-time at the position of which a column of times of day
    // keeps the time of day alone: the time it stood for, to its interval.
    void noteDroppedDate(qsizetype position, double time, double interval);
    // A cell as the sheet shows it (headerName()), a number with every
    // digit of its double where everyDigit (ds_number_digits_text), else
    // to the 15 digits of the General format. A number cell's form (its
    // number, date or time of day, and unit) is noted in the tally where
    // one is given.
    QString shownText(const DSSpreadsheetCell &cell, bool everyDigit, Tally *tally = nullptr);
    // The finest unit a format code shows (the day when it shows none),
    // read once a code: the codes are the workbook's and outlive the sheet.
    int64_t finestUnit(const char *format);
    // Seconds since 2001-01-01 GMT of a serial day number.
    double timeOfSerial(double serial) const;
    // timeOfCell() of a number cell of a time column, its unit noted in the
    // position's tally.
    double timeOfNumberCell(Tally &tally, const DSSpreadsheetCell &cell, double *interval);
    // The time a serial stands for in a column of this format, floored to
    // the format's finest unit (interval: that unit's length); NaN outside
    // the calendar.
    double timeOfCell(double serial, const char *format, double *interval);

    DSObjectPool &m_pool;
    QString m_tableName;
    bool m_date1904;
    DSDataTable *m_table = nullptr;
    DSColumnSlots m_slots;
    std::vector<Tally> m_tallies;  // one a slot
    std::vector<Named> m_named;    // by position; FirstCell past its end
    int m_readings = 0;
    // The columns read again as text by the rule, for the notes: the name,
    // the texts and values, what the values are, the first text and its
    // cell.
    struct AsText
    {
        QString column;
        qint64 texts = 0, values = 0;
        QString kindWords, first, cell;
    };
    std::vector<AsText> m_asText;
    std::unordered_map<const char *, int64_t> m_finestUnits;
    qint64 m_sheetRow = 0;
    qint64 m_headerRow = 0;
    qint64 m_lastRecordRow = 0;
    DSLostCells m_lost;
    // Date-times in columns of times of day, which keep their time of day
    // alone.
    DSLostCells m_droppedDates;
    struct Titles
    {
        qsizetype rows = 0;
        qint64 headerRow = 0;
        QString first, cell;
    } m_titles;  // by position, then what they hold
};
