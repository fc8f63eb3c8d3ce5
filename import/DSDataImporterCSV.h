#pragma once

#include "import/ds_csv_records.h"
#include "model/DSDataImporter.h"

#include <QByteArray>
#include <QStringList>

#include <memory>
#include <vector>

struct csv_parser;
class DSCSVFileText;
class DSDataTable;

// Reads comma-, tab- or otherwise delimited text: each file becomes one
// table named after the file, its first row names the columns and every
// further row is one record. Each column's kind (numeric, time or text)
// and a number's display style come from its first non-empty cell.
//
// The file's encoding is decided first (ds_text_file_to_utf8: UTF-16 and
// East Asian encodings decoded, what cannot be read as text refused); then
// text is read as UTF-8 and, where it is not valid UTF-8, as Windows-1252.
class DSDataImporterCSV : public DSDataImporter
{
public:
    explicit DSDataImporterCSV(const QList<QUrl> &urls);
    ~DSDataImporterCSV() override;

    QString className() const override { return QStringLiteral("DSDataImporterCSV"); }
    // What the application knows of this importer (model/DSImporterInfo.h).
    static DSImporterInfo info();

    // The field delimiter's character code (its low byte); 0 detects comma
    // or tab for each file from its first line.
    qint64 delimiter() const { return m_delimiter; }
    void setDelimiter(qint64 delimiter) { m_delimiter = delimiter; }

    // One table per file, in list order. A file that cannot be read, text
    // that is malformed under strict quoting ("CSV error: %s", the
    // library's code), a file without data and an abort (no error) end the
    // whole parse.
    bool parseIntoPool(DSObjectPool &pool, DSError *error) override;

    // Parses the bytes of the named file into a new table of the pool, named
    // after the file without its extension, publishing progress from progressStart to progressEnd.
    // Null with the error set (or none after an abort) when it fails; the
    // half-filled table then stays in the pool, its columns' buffers
    // released, and the pool is for dropping.
    DSDataTable *parseData(QByteArray data, const QString &fileName, DSObjectPool &pool, double progressStart,
                           double progressEnd, std::optional<DSError> *error);

    // The size of the pieces of a file read side by side; 0 (the default)
    // chooses from the file's size. Any size gives the same tables.
    void setPieceBytes(qint64 bytes) { m_pieceBytes = bytes; }
    // Whether the pieces are read straight into the columns when the first
    // records decide every column's kind (the default); false reads each
    // piece into buffers of its own, then joins them. Either gives the same
    // tables.
    void setReadsInPlace(bool inPlace) { m_readsInPlace = inPlace; }
    // Files of at least this many bytes (16 MB unless set) are left on disk
    // and read a piece at a time, never held whole, where they allow it (UTF-8
    // text read in place); any size gives the same tables.
    void setStreamsFrom(qint64 bytes) { m_streamsFrom = bytes; }
    // The most bytes one field may take (k_csvMaxFieldBytes unless set, as
    // the tests do): a longer field refuses the file before it is gathered.
    void setMaxFieldBytes(qint64 bytes) { m_maxFieldBytes = bytes; }

    // What a reading of a file that must be read again tells the next: the
    // table to fill afresh, the kind to read each position by (the
    // reader's own tags, -1 to take it from the cells), which text
    // positions need their cells sorted no more, how many positions the
    // records reach (past the header's names), whether the header names
    // the fields from the second on, and the notes to make of the file once
    // it is read.
    struct ReadAgain
    {
        DSDataTable *table = nullptr;
        std::vector<int> kinds;
        std::vector<bool> settledText;  // the text positions found text by the rule
        qsizetype columns = 0;
        // Every record holds one field more than the header has names (a
        // table written with its rows' names first): the first field of
        // each is an unnamed column, the header names those after it.
        bool shortHeader = false;
        QStringList notes;
        int readings = 0;  // those made before
        bool asked = false;  // set by a reading that asks for another
    };

private:
    // parseData() of the file's text, giving back its bytes as they are
    // read. Null with neither error nor abort, and `again` filled in, when
    // the file must be read again as `again` says (a column read as text,
    // or wider than its header); `again` as filled in by the reading before
    // is how this one reads.
    DSDataTable *parseText(DSCSVFileText &text, const QString &fileName, DSObjectPool &pool, double progressStart,
                           double progressEnd, std::optional<DSError> *error, ReadAgain *again);

    std::unique_ptr<csv_parser> m_parser;
    qint64 m_delimiter = 0;
    qint64 m_pieceBytes = 0;
    bool m_readsInPlace = true;
    qint64 m_streamsFrom = qint64(16) << 20;
    qint64 m_maxFieldBytes = k_csvMaxFieldBytes;
};
