#pragma once

#include "import/numbers13/DSNumbers13TableBuilder.h"
#include "model/DSDataImporter.h"

#include <QByteArray>
#include <QHash>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class DSDataTable;
class DSIWAStream;
class ZipFile;
namespace TSK {
class FormatStructArchive;
}
namespace TSP {
class ArchiveInfo;
}
namespace TST {
class Tile;
}

// Reads Numbers 2013 documents: a zip archive (the file, or the member
// "Index.zip" of a package folder) whose ".iwa" entries are snappy-chunked
// streams of protocol-buffer archives. Every table model of the
// calculation engine becomes one table named after its sheet, tables in
// sheet order; its tiles' rows give the header and the records. The
// document and the calculation engine are the entries the package's
// metadata names for them ("Index/CalculationEngine-174.iwa"), or their
// plain names; where the engine holds no table model, the other entries of
// objects are searched for them. A package folder zipped whole (a zip that
// holds "Index.zip", under a folder of its own or not) is read through that
// member. A table of no values, or of names over no record, is no table,
// the latter named in the notes; a document that yields no table fails
// with a message that names it and says why.
//
// Damaged input fails the whole import, naming the file ("Error parsing
// Numbers file: f.numbers"): a message that does not parse, an entry that
// is present but does not decode, a tile that cannot be found, a row past
// the table's rows, a value past the columns Numbers makes (1,000). An archive header that cannot be read fails with its
// own error. An absent entry is no failure: the reader that wanted it finds
// nothing.
class DSDataImporterNumbers13 : public DSDataImporter
{
public:
    using KeyedStrings = DSNumbers13TableBuilder::KeyedStrings;
    // A table's tiles in row order: each one's identifier and first row.
    using Tiles = QList<std::pair<uint64_t, qint64>>;
    // Per list archive identifier, its entries by key.
    using ListTables = QHash<uint64_t, KeyedStrings>;

    explicit DSDataImporterNumbers13(const QList<QUrl> &urls);

    QString className() const override { return QStringLiteral("DSDataImporterNumbers13"); }
    // What the application knows of this importer (model/DSImporterInfo.h).
    static DSImporterInfo info();

    static QString metadataPath() { return QStringLiteral("Index/Metadata.iwa"); }
    static QString documentPath() { return QStringLiteral("Index/Document.iwa"); }
    static QString calculationEnginePath() { return QStringLiteral("Index/CalculationEngine.iwa"); }

    // The tables of every file, sorted by their sheet's position; false with
    // the error of the first file that failed.
    bool parseIntoPool(DSObjectPool &pool, DSError *error) override;

    // Adds the tables of one open document archive (of the file named) to
    // the pool, in sheet order, and what the import should tell of them to
    // the notes. False when it failed: with the error a reader left, or the
    // one that tells why it holds no table, or none when a message was
    // damaged (the caller names the file) or the import was aborted (the
    // flag is polled before each tile); the pool is then for dropping.
    bool parseArchive(ZipFile &zip, const QString &fileName, DSObjectPool &pool, DSError *error,
                      QStringList *notes = nullptr) const;
    // Whether the document is protected by a password: its entries
    // encrypted, the password's verifier (".iwpv2") beside them.
    static bool isPasswordProtected(ZipFile &zip);
    // The archive a zip of a package folder keeps as its member "Index.zip"
    // (in any folder, in any case), read whole; nothing when the zip is the
    // document's archive itself or holds no such member.
    static std::optional<QByteArray> innerIndexArchive(ZipFile &zip);

    // The entries of the components with the preferred locator (from the
    // package metadata), and the fixed path where the archive holds it and
    // they do not name it; nothing when the metadata does not parse.
    static std::optional<QStringList> componentPaths(ZipFile &zip, const QString &preferredLocator,
                                                     const QString &fixedPath, DSError *error);
    // The archive's entries of objects ("Index/....iwa") but the metadata,
    // the tables' tiles and data lists and those walked already.
    static QStringList otherObjectEntries(ZipFile &zip, const QStringList &walked);

    // Entry names of the components whose preferred locator is the one
    // given (from "Index/Metadata.iwa"; empty without it); nothing on a
    // failure, with "Error parsing the metadata stream" when the package
    // metadata does not parse.
    static std::optional<QStringList> locatorPathArrayInZipFile(ZipFile &zip, const QString &preferredLocator,
                                                                DSError *error);
    static std::optional<QStringList> tilePathArrayInZipFile(ZipFile &zip, DSError *error);
    static std::optional<QStringList> dataListPathArrayInZipFile(ZipFile &zip, DSError *error);

    // The lookup tables of a document; nothing on a failure (error set when
    // a reader has one to give). Without "Index/Document.iwa" the sheet
    // maps are empty.
    static std::optional<QHash<uint64_t, QString>> sheetNamesInZipFile(ZipFile &zip, DSError *error);
    static std::optional<QHash<uint64_t, qint64>> sheetIndexesInZipFile(ZipFile &zip, DSError *error);
    static std::optional<ListTables> stringTablesInZipFile(ZipFile &zip, DSError *error);
    static std::optional<ListTables> formatTablesInZipFile(ZipFile &zip, DSError *error);
    static std::optional<ListTables> richTextPayloadTablesInZipFile(ZipFile &zip, DSError *error);

    // The format code a number format stands for: its date pattern for a
    // date format (type 261), else a spreadsheet code built from its
    // currency, grouping, decimals and percent or scientific kind.
    static QString formatCode(const TSK::FormatStructArchive &format);

    // The tile stored in the archive with this identifier, owned by the
    // caller; null when no tile entry holds it.
    static std::unique_ptr<TST::Tile> tileForIdentifier(uint64_t identifier, ZipFile &zip, DSError *error);

    // The rows a table model counts, and those of them at its top that are
    // its header rows.
    struct TableRows
    {
        qint64 rows = 0, headerRows = 0;
    };
    // A new table of the pool from the tiles, named `name`, of the table
    // model's rows, when they hold one (outcome): its notes,
    // or the note of names over no record, added to `notes` naming the
    // file. False when a tile cannot be found or its rows are damaged or of
    // a newer kind, or the import was aborted (the pool then holds a
    // partial table and is for dropping).
    bool newTableWithTiles(const Tiles &tiles, ZipFile &zip, const QString &name, const KeyedStrings *strings,
                           const KeyedStrings *richTexts, const KeyedStrings *formats, DSObjectPool &pool,
                           DSError *error, TableRows rows, QStringList *notes, const QString &fileName,
                           DSNumbers13TableBuilder::Outcome *outcome) const;
    // "“f.numbers” holds no table with cells: its table is empty."
    static QString emptyTablesText(const QString &fileName, qsizetype tables);

    // What a walk's handler tells the walk after a payload.
    enum class Step { Continue, Stop, Fail };
    // One archive stream walked: archive() at each archive's start,
    // payload() for each payload (a payload the handler does not read is
    // skipped), archiveEnd() after its payloads.
    struct Walker
    {
        std::function<void(const TSP::ArchiveInfo &)> archive;
        std::function<Step(const TSP::ArchiveInfo &, uint32_t type, uint32_t length, DSIWAStream &, bool &read)> payload;
        std::function<void(const TSP::ArchiveInfo &)> archiveEnd;
    };
    enum class Walk { Absent, Done, Stopped, Failed };
    // Walks the named entry. Absent when there is no such entry; Failed
    // when it does not decode, a header cannot be read (error set) or the
    // handler failed.
    static Walk walkEntry(ZipFile &zip, const QString &entry, const Walker &walker, DSError *error);
    // Walks the document's entries (componentPaths of "Document"); false
    // when one failed.
    static bool walkDocument(ZipFile &zip, const Walker &walker, DSError *error);
};
