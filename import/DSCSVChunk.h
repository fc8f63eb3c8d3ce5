#pragma once

#include "import/DSColumnCensus.h"
#include "model/DSColumnBuffer.h"
#include "platform/dispatch/ds_parallel_for.h"

#include <QList>

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// The kind of a delimited-text column, decided by its first non-empty cell.
enum DSCSVCellKind : int {
    DSCSVUndecided = -1,
    DSCSVNumberCell,
    DSCSVDurationCell,
    DSCSVTimeOfDayCell,
    DSCSVDateCell,
    DSCSVTextCell,
};

// One piece of delimited text read on its own: whole records after the
// header, each cell into a buffer of its header position, so that pieces of
// one file can be read side by side and joined in order. Reading every piece
// gives, joined, the values one pass over the file would: a column's kind is
// its first cell's that is neither empty nor a missing-value word
// (ds_missing_word), here the piece's first unless the settings name it; a
// cell its kind cannot read is missing, as are empty cells and R's NA. A
// text column counts the values among its cells, and a number or time
// column the texts it cannot read, for the rule that decides the kind of
// the whole column (DSColumnCensus::readsAsText). Touches nothing but the
// piece: any thread.
class DSCSVChunk
{
public:
    // Rows of a final column that a piece writes its cells of one position
    // into, from the piece's first record on, instead of its own buffers:
    // numbers or times into values, times' lengths into intervals, texts'
    // offsets (into the piece's own text, whose bytes stay the piece's)
    // into offsets.
    struct Destination
    {
        double *values = nullptr;
        double *intervals = nullptr;
        int64_t *offsets = nullptr;
    };

    // The cells of one header position: missing until the kind is known are
    // counted (pending()), then every cell is a value (NaN, or a negative
    // offset, for a missing one). Kept small: a wide file's piece has one a
    // position.
    struct Column
    {
        int kind = DSCSVUndecided;
        DSColumnBuffer<double> values;     // numbers, or times
        DSColumnBuffer<double> intervals;  // times: the length of what the cell gave
        DSColumnBuffer<int64_t> offsets;   // texts: where each starts in text, -1 for missing
        DSColumnBuffer<char> text;         // texts, each ending in a NUL
        // A text column whose cells are sorted: those that are neither
        // values nor missing-value words (most of its cells, so counted
        // here rather than in oddCells()).
        qint64 texts = 0;
    };


    struct Settings
    {
        unsigned char delimiter = ',';
        qsizetype columns = 0;      // the header's fields; later fields are ignored
        QList<bool> decimalComma;   // true at positions whose numbers use a decimal comma
        // The kind to read each position by, DSCSVUndecided to take it from
        // the piece's first non-empty cell there; empty for all undecided.
        std::vector<int> kinds;
        // Text is read by a direct scan, which splits it (and finds it
        // malformed) as libcsv would; true reads it by libcsv instead (to
        // compare the two).
        bool libcsvOnly = false;
        // The text is known to be UTF-8 without a zero byte: its texts are
        // taken as they are, not checked cell by cell.
        bool plainUtf8 = false;
        // True at the text positions that a reading before found to be text
        // by the rule (more than 1 in 20 of their filled cells texts): their
        // cells are kept as they are, not sorted into values, texts and
        // missing-value words, which could change nothing.
        std::vector<bool> settledText;
    };

    // Miscounted: the piece holds another number of records than it was
    // said to (parseInto()).
    enum Outcome { Parsed, Stopped, Malformed, OutOfMemory, Miscounted };

    // What makes text malformed under strict quoting.
    enum Fault { NoFault, QuoteInField, TextAfterQuote, QuoteLeftOpen };

    // How the piece's lines end and how many fields its records hold, for
    // the readers of other packages, which take lines by other rules than
    // these (DSTableSource::lineEnds, lineFields): whether a record ends
    // in a line feed, or in a carriage return followed by another byte
    // than a line feed; whether a line holds nothing but spaces and tabs;
    // whether the piece begins with a line feed, which ends the line
    // before it (a carriage return's, where that ended the piece before);
    // its last byte; and the fewest and the most fields a record held (0
    // without records). Read by the direct scan alone.
    struct Lines
    {
        bool lineFeeds = false;
        bool loneReturns = false;
        bool blank = false;
        bool leadingFeed = false;
        char last = 0;
        qsizetype fewestFields = 0;
        qsizetype mostFields = 0;
    };

    // What a position met besides the cells of its kind: in a number,
    // duration or time position the texts it does not read ("3 kg") and
    // infinities, which a column holds as missing, each with its count, the
    // first and its record in the piece (0-based), and in a number position
    // the whole numbers a double cannot hold; in a text position whose
    // cells are sorted its texts (strays, the first with its record too)
    // and the cells that are values of some kind, with the kind of the
    // first and the whole numbers among them a double cannot hold; and in
    // any position the cells written as missing-value words,
    // by word (those of a settled text position and R's NA in a decided
    // one are not counted).
    struct OddCells
    {
        qint64 strays = 0;
        qint64 strayRecord = -1;
        std::string stray;
        qint64 infinities = 0;
        qint64 infinityRecord = -1;
        std::string infinity;
        qint64 values = 0;
        int valueKind = DSCSVUndecided;
        // Whole numbers no double holds (ds_whole_text_beyond_double): in a
        // number position, or among a sorted text position's values.
        qint64 beyond = 0;
        std::array<qint64, DSColumnCensus::k_words> words{};
        // While the kind is undecided after a word came: every cell since
        // the first, a word's bytes or nothing for an empty cell, each
        // ended by a NUL, kept for a text column to hold as written.
        std::string pending;
    };

    // Reads text[0, length), which begins at a record's first byte, under
    // strict quoting (a final record without a line end counts; a quote
    // inside an unquoted field, text after a closing quote or a quote left
    // open fails), by a direct scan that gives libcsv's fields, records and
    // faults. report gets the field bytes read since its last call every 64
    // records and once at the end; answering false stops the reading
    // (Stopped). Malformed leaves libcsv's code for the fault in
    // errorCode().
    // Reading again starts afresh.
    Outcome parse(const char *text, qsizetype length, const Settings &settings, ds_function_ref<bool(qint64)> report);
    // Reads as parse() does with every position's kind named by the
    // settings, writing each cell into the rows into[position] gives, from
    // row intoRow on (texts' bytes into the piece's text, as parse() does):
    // `rows` records, else Miscounted, with no row written past them. into
    // is read while the piece is read, not kept.
    Outcome parseInto(const char *text, qsizetype length, const Settings &settings,
                      const std::vector<Destination> &into, qint64 intoRow, qint64 rows,
                      ds_function_ref<bool(qint64)> report);

    int errorCode() const { return m_errorCode; }
    // Of a Malformed outcome: what is wrong, and the offset into the
    // piece's text where it was found.
    Fault fault() const { return m_fault; }
    qsizetype faultOffset() const { return m_faultOffset; }
    // The odd cells met, by position; only positions that met any.
    const std::map<qsizetype, OddCells> &oddCells() const { return m_odd; }
    // The forms the numbers at position i were written in beyond a plain
    // decimal (ds_csv_number_forms), each met in some cell of the piece.
    unsigned numberForms(qsizetype i) const { return size_t(i) < m_forms.size() ? m_forms[size_t(i)] : 0; }
    // The forms of the cells at position i written with blanks or tabs
    // around them (DSSourceColumn::Padded, LateQuotes, SplitQuotes), and
    // the most bytes a cell took before its text's end beyond the text
    // (DSTableSource::padding): read by the direct scan alone.
    unsigned paddedForms(qsizetype i) const { return size_t(i) < m_padded.size() ? m_padded[size_t(i)] : 0; }
    qsizetype padding() const { return m_padding; }
    const Lines &lines() const { return m_lines; }
    // The most fields a record had, counting fields past the header only
    // when they hold a value: more than the header's fields when some
    // record reaches past it.
    qsizetype widestRecord() const { return m_widest; }
    // The fewest and the most fields a record had, empty ones counted (a
    // trailing delimiter leaves one); 0 of a piece without records.
    qsizetype fewestFields() const { return m_lines.fewestFields; }
    qsizetype mostFields() const { return m_lines.mostFields; }
    qint64 records() const { return m_records; }
    Column &column(qsizetype i) { return m_columns[size_t(i)]; }
    // How parse() decided the kind at position i: the cells counted while
    // it was undecided (all of them when it still is: empty cells, words
    // and, under a kind the settings name, texts it does not read), the
    // piece's record that decided it (-1: none) and that record's cell,
    // whose look gives a number's style. Nothing is decided by parseInto().
    qint64 pending(qsizetype i) const { return i < qsizetype(m_starts.size()) ? m_starts[size_t(i)].pending : 0; }
    qint64 firstRow(qsizetype i) const { return i < qsizetype(m_starts.size()) ? m_starts[size_t(i)].firstRow : -1; }
    const std::string &firstCell(qsizetype i) const;
    // Frees the buffers of the column at i (once it is joined).
    void release(qsizetype i);

private:
    // Splits text into fields and records as libcsv does under strict
    // quoting: spaces and tabs (other than the delimiter) around a field
    // dropped, a quoted field read through delimiters and line ends to its
    // closing quote with each doubled quote one, a record ends at a carriage
    // return or line feed outside quotes, blank lines (spaces and tabs only)
    // are no records, a last record without a line end counts. False at the
    // first fault libcsv would stop at (a quote in an unquoted field,
    // anything but spaces, tabs, a delimiter or a line end after a closing
    // quote, a quote left open at the end).
    bool scan(const char *text, qsizetype length);
    // Reads the quoted field whose opening quote is at text[*at], leaving
    // *at just past its closing quote. False when it is never closed.
    bool addQuotedField(const char *text, qsizetype length, qsizetype *at);
    Outcome read(const char *text, qsizetype length, const Settings &settings, ds_function_ref<bool(qint64)> report);
    // Writes a number or time (and its length) of the current record.
    bool addNumber(Column &column, double value);
    bool addTime(Column &column, double value, double interval);
    static void onField(void *field, size_t length, void *chunk);
    static void onRow(int terminator, void *chunk);
    // The next field of the record, its n bytes at s (not NUL-ended; a
    // cell reads up to a zero byte among them, as the C string libcsv hands
    // over would).
    void addField(const char *s, size_t n);
    // Counts the next field of the record, of n bytes: its position, or -1
    // when it is past the header's fields or past the records that
    // parseInto() was told of (then Miscounted).
    qsizetype nextField(size_t n);
    // Reads the unquoted field that starts at `first` (the text ending at
    // `last`) by its column's decided kind where that reading alone finds
    // the field's end: a number or a common date followed by a delimiter,
    // a line end or the end of the text. Its length, the cell added as
    // addField() would add it; else 0 with nothing read or counted.
    qsizetype readWhole(const char *first, const char *last);
    void endRecord();
    // Adds the cell at position i: s null for an empty cell.
    bool addCell(qsizetype i, const char *s, size_t n);
    // Adds the cell at position i, whose kind is undecided: an empty cell
    // or a missing-value word (or, under a kind the settings name, a text
    // it does not read) is counted, any other decides the kind.
    bool addUndecided(qsizetype i, Column &column, const char *s, size_t n);
    // Writes the cells counted before the kind was decided: missing, or in
    // a text column the words as written.
    bool addPending(qsizetype i, Column &column);
    bool addMissing(Column &column);
    bool addValue(qsizetype i, Column &column, const char *s, size_t n);
    bool addText(Column &column, const char *text, size_t length);
    // Notes a cell whose reading gave no finite value at position i: a
    // missing-value word, an infinity or a text.
    void noteOddCell(qsizetype i, double value, const char *s, size_t n);
    // Notes the forms of a number read at position i.
    void noteForms(qsizetype i, unsigned forms);
    // Counts a cell of a text position whose cells are sorted as a word, a
    // value or a text.
    void sortText(qsizetype i, Column &column, const char *s, size_t n);
    // The kind the settings name at position i, or DSCSVUndecided.
    int namedKind(qsizetype i) const;
    bool decimalComma(qsizetype i) const;
    // Marks the text malformed at offset `at` for `fault`.
    bool fail(Fault fault, qsizetype at);
    // Notes the line end at text[at] of text[0, length).
    void noteLineEnd(const char *text, qsizetype length, qsizetype at);
    // Notes the blanks and tabs around the field at position i: `lead`
    // before it, `trail` after it, and for a quoted field its bytes from
    // its opening quote to its closing one (else null).
    void notePadding(qsizetype i, qsizetype lead, qsizetype trail, const char *quoted, qsizetype quotedBytes);
    // Makes room for about `records` records in the decided columns, so
    // that a piece's buffers are not grown again and again.
    void reserveRecords(qint64 records);

    // The rows parseInto() writes a column's cells into; null for parse().
    const Destination *intoOf(const Column &column) const
    {
        return m_into ? m_into + (&column - m_columns.data()) : nullptr;
    }
    // The row of the current record in parseInto()'s destinations.
    qint64 intoRow() const { return m_intoRow + m_records - 1; }

    // What parse() keeps of a position until its kind is decided.
    struct Start
    {
        qint64 pending = 0;
        qint64 firstRow = -1;
        std::string firstCell;
    };

    const Settings *m_settings = nullptr;
    std::vector<Column> m_columns;
    // A position each for parse(); empty for parseInto(), whose kinds are
    // all named.
    std::vector<Start> m_starts;
    // parseInto()'s destinations (a position each) while it reads; null
    // otherwise.
    const Destination *m_into = nullptr;
    qint64 m_intoRow = 0;
    // The records parseInto() was told of; -1 for parse().
    qint64 m_rowLimit = -1;
    qint64 m_records = 0;
    qsizetype m_fieldIndex = 0;
    qint64 m_fieldBytes = 0;
    int m_rowsSinceReport = 0;
    bool m_readsWhole = false;
    Outcome m_outcome = Parsed;
    int m_errorCode = 0;
    Fault m_fault = NoFault;
    qsizetype m_faultOffset = 0;
    std::map<qsizetype, OddCells> m_odd;
    std::vector<unsigned> m_forms;  // by position, as far as a position met a form
    std::vector<unsigned> m_padded; // by position, as far as a position met a padded cell
    qsizetype m_padding = 0;
    Lines m_lines;
    qsizetype m_widest = 0;
    std::string m_decoded;
    std::string m_unquoted;   // a quoted field with its doubled quotes made one
    const ds_function_ref<bool(qint64)> *m_report = nullptr;
};
