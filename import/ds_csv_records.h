#pragma once

// Where the records of delimited text end, found without parsing it, so
// that pieces of one file can be parsed side by side. Pure functions of
// their arguments; any thread.

#include <QtGlobal>

#include <vector>

// Cuts text[0, size) into pieces of about pieceBytes that each begin at a
// record's first byte: answers the offsets 0 = b0 < b1 < ... < bn = size,
// piece i being [bi, bi+1). A piece ends just past a carriage return or
// line feed that stands outside quotes, so a quoted field holding line
// breaks is never cut. Whether a byte is inside quotes is the parity of the
// '"' before it, which is exact for text that strict quoting accepts (a
// quote opens or closes a quoted field, or is one of a doubled pair inside
// it); in text it rejects, the piece holding the first fault still starts
// where a whole parse would be at a record's start, so it meets the same
// fault. One piece (0, size) when size <= pieceBytes; {0} for no text.
std::vector<qsizetype> ds_csv_record_pieces(const char *text, qsizetype size, qsizetype pieceBytes);

// What cutting a text into pieces, and counting each piece's records,
// needs of one stretch of it, found from that stretch alone: its quotes,
// and where its first record end lies (offset just past it) when the
// stretch starts outside quotes (end[0]) and inside them (end[1]), -1 where
// the stretch holds no such end; for each, the records that begin past that
// end (past its start for the text's first stretch, which starts at a
// record) as ds_csv_count_records counts them, and whether the stretch ends
// between records (outside quotes, with nothing but spaces and tabs since
// the last record's end); whether a record begins before end[0] when the
// stretch starts between records.
struct DSCSVStretchEnds
{
    qint64 quotes = 0;
    qsizetype end[2] = {-1, -1};
    qint64 records[2] = {0, 0};
    bool endsBetween[2] = {false, false};
    bool headHoldsRecord = false;

    bool operator==(const DSCSVStretchEnds &) const = default;
};
// Read a byte at a time: the reference the vector scan of a stretch
// (ds_csv_stretch_scan.h, which the import uses) is checked against.
DSCSVStretchEnds ds_csv_stretch_ends(const char *stretch, qsizetype size, unsigned char delimiter, bool first);

// The cuts ds_csv_record_pieces(text, size, pieceBytes) answers, found from
// the ends of the text's stretches of pieceBytes ([i x pieceBytes, (i + 1)
// x pieceBytes) and the rest last), each found on its own, so that a text
// never held whole can be cut; in *records the records of each piece, as
// ds_csv_count_records counts them. Empty when a stretch holds no record
// end where it is needed (a record longer than a stretch): only the whole
// text then tells the cuts.
std::vector<qsizetype> ds_csv_pieces_from_stretches(const std::vector<DSCSVStretchEnds> &stretches, qsizetype size,
                                                    qsizetype pieceBytes, std::vector<qint64> *records);

// The offset just past the first record end (carriage return or line feed
// outside quotes) at or after from, starting outside quotes; size when
// there is none.
qsizetype ds_csv_record_end(const char *text, qsizetype size, qsizetype from);

// The records strict quoting reads from text[0, size), which begins at a
// record's first byte: a record begins at the first byte that is neither a
// line end nor a space or tab (unless that is the delimiter), so that blank
// lines and lines of spaces are none, and ends at a carriage return or line
// feed outside quotes; a last record without a line end counts. Exact for
// text that strict quoting accepts; in text it rejects, the same up to the
// first fault.
qint64 ds_csv_count_records(const char *text, qsizetype size, unsigned char delimiter);

// The most bytes one field of delimited text may take: more than any cell's
// text, and a field past it would take minutes and gigabytes to gather.
constexpr qsizetype k_csvMaxFieldBytes = qsizetype(64) << 20;

// The offset of the first field of text[0, size), which begins at a
// record's first byte, longer than `limit` bytes (its quotes counted), or
// -1 when none is; it stops there, so a field of a gigabyte is found after
// `limit` bytes of it. Quotes are read by their parity, as
// ds_csv_record_pieces reads them.
qsizetype ds_csv_long_field(const char *text, qsizetype size, unsigned char delimiter, qsizetype limit);

