#include "import/DSDataImporterNumbers13.h"

#include "import/DSSpreadsheetColumns.h"
#include "import/ZipException.h"
#include "import/FileInZipInfo.h"
#include "import/ZipFile.h"
#include "import/ds_import_error.h"
#include "import/numbers13/DSIWAStream.h"
#include "model/DSDataTable.h"
#include "model/DSImporterInfo.h"
#include "platform/store/DSObjectPool.h"

#include "DSNumbers13TN.pb.h"
#include "DSNumbers13TSK.pb.h"
#include "DSNumbers13TSP.pb.h"
#include "DSNumbers13TST.pb.h"
#include "DSNumbers13TSWP.pb.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace {

using Step = DSDataImporterNumbers13::Step;
using Walk = DSDataImporterNumbers13::Walk;

// Type numbers of the payloads the importer reads.
enum PayloadType : uint32_t {
    DocumentArchiveType = 1,
    SheetArchiveType = 2,
    StorageArchiveType = 2001,
    TableModelArchiveType = 6001,
    TileType = 6002,
    TableDataListType = 6005,
    RichTextPayloadArchiveType = 6218,
    PackageMetadataType = 11006,
};

enum FormatType { PercentFormat = 258, ScientificFormat = 259, DateTimeFormat = 261 };

// One table model found in the calculation engine, before its table is made.
struct TableModel
{
    QString sheetName;
    qint64 sheetIndex = -1;
    DSDataImporterNumbers13::Tiles tiles;
    qint64 rows = 0, headerRows = 0;
    std::optional<uint64_t> strings, richTexts, formats;
};

// A table's tiles hold 256 rows each: a tile the row tree does not place
// starts at its number's.
constexpr qint64 k_tileRows = 256;

const DSDataImporterNumbers13::KeyedStrings *tableOf(const DSDataImporterNumbers13::ListTables &tables,
                                                     const std::optional<uint64_t> &identifier)
{
    if (!identifier)
        return nullptr;
    const auto found = tables.constFind(*identifier);
    return found == tables.cend() ? nullptr : &found.value();
}

// The table model's tiles in row order, each with its first row: the row
// tree's, else that of its number.
DSDataImporterNumbers13::Tiles tilesInRowOrder(const TST::DataStore &store)
{
    QHash<uint32_t, uint32_t> rowOfTile;
    for (const TST::TableRBTree_Node &node : store.row_tile_tree().nodes())
        rowOfTile.insert(node.value(), node.key());
    DSDataImporterNumbers13::Tiles tiles;
    for (const TST::TileStorage_Tile &tile : store.tiles().tiles()) {
        const auto row = rowOfTile.constFind(tile.tile_id());
        tiles.append({tile.tile().identifier(), row == rowOfTile.cend() ? qint64(tile.tile_id()) * k_tileRows
                                                                        : qint64(row.value())});
    }
    std::stable_sort(tiles.begin(), tiles.end(), [](const auto &a, const auto &b) { return a.second < b.second; });
    return tiles;
}

// A walk of every data-list entry, one handler for all; stops at the first
// entry that fails.
bool walkDataLists(ZipFile &zip, const DSDataImporterNumbers13::Walker &walker, DSError *error)
{
    const std::optional<QStringList> entries = DSDataImporterNumbers13::dataListPathArrayInZipFile(zip, error);
    if (!entries)
        return false;
    for (const QString &entry : *entries)
        if (DSDataImporterNumbers13::walkEntry(zip, entry, walker, error) == Walk::Failed)
            return false;
    return true;
}

// The string or format tables: one map per list archive of the list type,
// filled by `add` from each entry.
std::optional<DSDataImporterNumbers13::ListTables>
listTablesInZipFile(ZipFile &zip, TST::TableDataList_ListType listType,
                    const std::function<void(const TST::TableDataList_ListEntry &, DSDataImporterNumbers13::KeyedStrings &)> &add,
                    DSError *error)
{
    DSDataImporterNumbers13::ListTables tables;
    DSDataImporterNumbers13::KeyedStrings current;
    DSDataImporterNumbers13::Walker walker;
    walker.archive = [&](const TSP::ArchiveInfo &) { current.clear(); };
    walker.payload = [&](const TSP::ArchiveInfo &, uint32_t type, uint32_t length, DSIWAStream &stream, bool &read) {
        if (type != TableDataListType)
            return Step::Continue;
        read = true;
        TST::TableDataList list;
        if (!stream.parsePayload(length, list))
            return Step::Fail;
        if (list.listtype() == listType)
            for (const TST::TableDataList_ListEntry &entry : list.entries())
                add(entry, current);
        return Step::Continue;
    };
    walker.archiveEnd = [&](const TSP::ArchiveInfo &archive) {
        if (!current.isEmpty())
            tables.insert(archive.identifier(), current);
    };
    if (!walkDataLists(zip, walker, error))
        return std::nullopt;
    return tables;
}

} // namespace

DSDataImporterNumbers13::DSDataImporterNumbers13(const QList<QUrl> &urls) : DSDataImporter(urls)
{
}

DSImporterInfo DSDataImporterNumbers13::info()
{
    return {.className = QStringLiteral("DSDataImporterNumbers13"),
            .make = &DSImporterInfo::makeImporter<DSDataImporterNumbers13>};
}

bool DSDataImporterNumbers13::parseIntoPool(DSObjectPool &pool, DSError *error)
{
    if (urls().size() == 1)
        setAsyncProgressIsIndeterminate(true);
    for (const QUrl &url : urls()) {
        const QFileInfo file(url.toLocalFile());
        if (!file.exists()) {
            if (error)
                *error = ds_make_error(1, QStringLiteral("Error reading file information"));
            return false;
        }
        DSError failure;
        bool parsed = false;
        QStringList notes;
        try {
            ZipFile zip(file.isDir() ? file.filePath() + QStringLiteral("/Index.zip") : file.filePath());
            if (isPasswordProtected(zip) || (file.isDir() && !QDir(file.filePath())
                                                                     .entryList({QStringLiteral("*.iwpv2")}, QDir::Files)
                                                                     .isEmpty())) {
                failure = ds_password_protected_error(url, QStringLiteral("Numbers"));
            } else if (const std::optional<QByteArray> inner = innerIndexArchive(zip)) {
                // A package folder zipped whole keeps its archive as a member.
                ZipFile index(*inner, url.fileName());
                parsed = parseArchive(index, url.fileName(), pool, &failure, &notes);
            } else {
                parsed = parseArchive(zip, url.fileName(), pool, &failure, &notes);
            }
        } catch (const ZipException &damage) {
            failure = ds_damaged_archive_error(QStringLiteral("Numbers"), url, damage);
        }
        if (failure.domain == DSNumbers13TableBuilder::newerCellsDomain())
            failure = ds_make_error(1, QStringLiteral("“%1” was saved by a newer version of Numbers: its cells are of a "
                                                      "newer kind than this program reads. Export it from Numbers as "
                                                      "an Excel workbook or CSV file to import it.")
                                           .arg(url.fileName()));
        if (!parsed) {
            if (asyncAbort())
                return false;
            if (error)
                *error = failure.code != 0 || !failure.localizedDescription.isEmpty()
                             ? failure
                             : ds_parse_file_error(QStringLiteral("Numbers"), url);
            return false;
        }
        addAsyncNotes(notes);
    }
    return true;
}

std::optional<QByteArray> DSDataImporterNumbers13::innerIndexArchive(ZipFile &zip)
{
    if (zip.locateFileInZip(metadataPath()) || zip.locateFileInZip(documentPath()))
        return std::nullopt;
    for (const FileInZipInfo &info : zip.listFileInZipInfos())
        if (info.name.compare(QStringLiteral("Index.zip"), Qt::CaseInsensitive) == 0 ||
            info.name.endsWith(QStringLiteral("/Index.zip"), Qt::CaseInsensitive))
            return zip.readEntry(info.name);
    return std::nullopt;
}

bool DSDataImporterNumbers13::isPasswordProtected(ZipFile &zip)
{
    // Numbers keeps the password's verifier beside the encrypted entries.
    for (const FileInZipInfo &info : zip.listFileInZipInfos())
        if (info.name.endsWith(QStringLiteral(".iwpv2"), Qt::CaseInsensitive))
            return true;
    return false;
}

bool DSDataImporterNumbers13::parseArchive(ZipFile &zip, const QString &fileName, DSObjectPool &pool, DSError *error,
                                           QStringList *notes) const
{
    const std::optional<QHash<uint64_t, QString>> sheetNames = sheetNamesInZipFile(zip, error);
    if (!sheetNames)
        return false;
    const std::optional<QHash<uint64_t, qint64>> sheetIndexes = sheetIndexesInZipFile(zip, error);
    if (!sheetIndexes)
        return false;
    const std::optional<ListTables> strings = stringTablesInZipFile(zip, error);
    if (!strings)
        return false;
    const std::optional<ListTables> richTexts = richTextPayloadTablesInZipFile(zip, error);
    if (!richTexts)
        return false;
    const std::optional<ListTables> formats = formatTablesInZipFile(zip, error);
    if (!formats)
        return false;

    QList<TableModel> models;
    qsizetype tableModels = 0;
    QString sheetName;
    qint64 sheetIndex = -1;
    Walker walker;
    walker.archive = [&](const TSP::ArchiveInfo &archive) {
        if (const auto name = sheetNames->constFind(archive.identifier()); name != sheetNames->cend())
            sheetName = name.value();
        if (const auto index = sheetIndexes->constFind(archive.identifier()); index != sheetIndexes->cend())
            sheetIndex = index.value();
    };
    walker.payload = [&](const TSP::ArchiveInfo &, uint32_t type, uint32_t length, DSIWAStream &stream, bool &read) {
        if (type != TableModelArchiveType)
            return Step::Continue;
        read = true;
        TST::TableModelArchive archive;
        if (!stream.parsePayload(length, archive))
            return Step::Fail;
        ++tableModels;
        const TST::DataStore &store = archive.data_store();
        Tiles tiles = tilesInRowOrder(store);
        if (tiles.isEmpty())
            return Step::Continue;
        // Records of version 5 key their formats into a list of their own.
        const uint64_t formatList =
            store.has_format_table_v5() ? store.format_table_v5().identifier() : store.format_table().identifier();
        TableModel model{sheetName,    sheetIndex,
                         std::move(tiles), qint64(archive.number_of_rows()),
                         qint64(archive.number_of_header_rows()),
                         store.string_table().identifier(), std::nullopt,
                         formatList};
        if (store.has_rich_text_table())
            model.richTexts = store.rich_text_table().identifier();
        models.append(std::move(model));
        return Step::Continue;
    };
    // The calculation engine holds the table models: an entry Numbers may
    // name with a number of its own ("CalculationEngine-174"), as the
    // package's metadata tells.
    const std::optional<QStringList> engines =
        componentPaths(zip, QStringLiteral("CalculationEngine"), calculationEnginePath(), error);
    if (!engines)
        return false;
    for (const QString &engine : *engines)
        if (walkEntry(zip, engine, walker, error) == Walk::Failed)
            return false;
    // Where it holds none, they may lie in any other entry of objects.
    if (tableModels == 0)
        for (const QString &entry : otherObjectEntries(zip, *engines))
            if (walkEntry(zip, entry, walker, error) == Walk::Failed)
                return false;
    if (models.isEmpty()) {
        // A document without a table is no table to import: say why.
        if (error)
            *error = ds_make_error(
                1, tableModels > 0
                       ? emptyTablesText(fileName, tableModels)
                   : engines->isEmpty() && !zip.locateFileInZip(documentPath())
                       ? QStringLiteral("“%1” is not a Numbers document: it holds none of the parts of one "
                                        "(Index/Document.iwa, Index/CalculationEngine.iwa).")
                             .arg(fileName)
                       : QStringLiteral("“%1” holds no table: its sheets hold no table of cells.").arg(fileName));
        return false;
    }

    // Tables enter the pool in the order the document shows them.
    std::stable_sort(models.begin(), models.end(),
                     [](const TableModel &a, const TableModel &b) { return a.sheetIndex < b.sheetIndex; });
    qsizetype made = 0;
    for (const TableModel &model : models) {
        DSNumbers13TableBuilder::Outcome outcome = DSNumbers13TableBuilder::Outcome::Table;
        if (!newTableWithTiles(model.tiles, zip, model.sheetName, tableOf(*strings, model.strings),
                               tableOf(*richTexts, model.richTexts), tableOf(*formats, model.formats), pool, error,
                               {model.rows, model.headerRows}, notes, fileName, &outcome))
            return false;
        if (outcome == DSNumbers13TableBuilder::Outcome::Table)
            ++made;
    }
    if (made == 0) {
        // Every table empty, or names over no record: no table, and the
        // notes' first words say why.
        if (error)
            *error = ds_make_error(1, notes && !notes->isEmpty() ? notes->takeFirst()
                                                                 : emptyTablesText(fileName, tableModels));
        return false;
    }
    return true;
}

QString DSDataImporterNumbers13::emptyTablesText(const QString &fileName, qsizetype tables)
{
    return QStringLiteral("“%1” holds no table with cells: its %2 empty.")
        .arg(fileName, tables == 1 ? QStringLiteral("table is") : QStringLiteral("%1 tables are").arg(tables));
}

std::optional<QStringList> DSDataImporterNumbers13::componentPaths(ZipFile &zip, const QString &preferredLocator,
                                                                   const QString &fixedPath, DSError *error)
{
    std::optional<QStringList> paths = locatorPathArrayInZipFile(zip, preferredLocator, error);
    if (paths && !paths->contains(fixedPath) && zip.locateFileInZip(fixedPath))
        paths->append(fixedPath);
    return paths;
}

QStringList DSDataImporterNumbers13::otherObjectEntries(ZipFile &zip, const QStringList &walked)
{
    QStringList entries;
    for (const FileInZipInfo &info : zip.listFileInZipInfos()) {
        const QString &name = info.name;
        if (name.startsWith(QStringLiteral("Index/")) && name.endsWith(QStringLiteral(".iwa")) &&
            !name.startsWith(QStringLiteral("Index/Tables/")) && name != metadataPath() && !walked.contains(name))
            entries.append(name);
    }
    return entries;
}

DSDataImporterNumbers13::Walk DSDataImporterNumbers13::walkEntry(ZipFile &zip, const QString &entry,
                                                                 const Walker &walker, DSError *error)
{
    if (!zip.locateFileInZip(entry))
        return Walk::Absent;
    std::optional<QByteArray> decoded = DSIWAStream::dataForCurrentIWAFileInZipFile(zip);
    if (!decoded)
        return Walk::Failed;
    DSIWAStream stream(std::move(*decoded));
    while (stream.bytesRemain()) {
        const std::unique_ptr<TSP::ArchiveInfo> archive = stream.archiveInfoFromStream(error);
        if (!archive)
            return Walk::Failed;
        if (walker.archive)
            walker.archive(*archive);
        for (const TSP::MessageInfo &info : archive->message_infos()) {
            bool read = false;
            const Step step = walker.payload(*archive, info.type(), info.length(), stream, read);
            if (step == Step::Fail)
                return Walk::Failed;
            if (step == Step::Stop)
                return Walk::Stopped;
            if (!read)
                stream.skipPayload(info.length());
        }
        if (walker.archiveEnd)
            walker.archiveEnd(*archive);
    }
    return Walk::Done;
}

std::optional<QStringList> DSDataImporterNumbers13::locatorPathArrayInZipFile(ZipFile &zip,
                                                                              const QString &preferredLocator,
                                                                              DSError *error)
{
    QStringList paths;
    const std::string wanted = preferredLocator.toStdString();
    Walker walker;
    walker.payload = [&](const TSP::ArchiveInfo &, uint32_t type, uint32_t length, DSIWAStream &stream, bool &read) {
        if (type != PackageMetadataType)
            return Step::Continue;
        read = true;
        TSP::PackageMetadata metadata;
        if (!stream.parsePayload(length, metadata)) {
            if (error)
                *error = ds_make_error(1, QStringLiteral("Error parsing the metadata stream"));
            return Step::Fail;
        }
        for (const TSP::ComponentInfo &component : metadata.components())
            if (component.preferred_locator() == wanted)
                paths.append(QStringLiteral("Index/%1.iwa")
                                 .arg(QString::fromStdString(component.has_locator() ? component.locator()
                                                                                     : component.preferred_locator())));
        return Step::Continue;
    };
    if (walkEntry(zip, metadataPath(), walker, error) == Walk::Failed)
        return std::nullopt;
    return paths;
}

std::optional<QStringList> DSDataImporterNumbers13::tilePathArrayInZipFile(ZipFile &zip, DSError *error)
{
    return locatorPathArrayInZipFile(zip, QStringLiteral("Tables/Tile"), error);
}

std::optional<QStringList> DSDataImporterNumbers13::dataListPathArrayInZipFile(ZipFile &zip, DSError *error)
{
    return locatorPathArrayInZipFile(zip, QStringLiteral("Tables/DataList"), error);
}

bool DSDataImporterNumbers13::walkDocument(ZipFile &zip, const Walker &walker, DSError *error)
{
    const std::optional<QStringList> documents =
        componentPaths(zip, QStringLiteral("Document"), documentPath(), error);
    if (!documents)
        return false;
    for (const QString &document : *documents)
        if (walkEntry(zip, document, walker, error) == Walk::Failed)
            return false;
    return true;
}

std::optional<QHash<uint64_t, QString>> DSDataImporterNumbers13::sheetNamesInZipFile(ZipFile &zip, DSError *error)
{
    QHash<uint64_t, QString> names;
    Walker walker;
    walker.payload = [&](const TSP::ArchiveInfo &, uint32_t type, uint32_t length, DSIWAStream &stream, bool &read) {
        if (type != SheetArchiveType)
            return Step::Continue;
        read = true;
        TN::SheetArchive sheet;
        if (!stream.parsePayload(length, sheet))
            return Step::Fail;
        const QString name = QString::fromStdString(sheet.name());
        for (const TSP::Reference &drawable : sheet.drawables())
            names.insert(drawable.identifier(), name);
        return Step::Continue;
    };
    if (!walkDocument(zip, walker, error))
        return std::nullopt;
    return names;
}

std::optional<QHash<uint64_t, qint64>> DSDataImporterNumbers13::sheetIndexesInZipFile(ZipFile &zip, DSError *error)
{
    QHash<uint64_t, qint64> indexes;
    QHash<uint64_t, qint64> positions;
    Walker walker;
    walker.payload = [&](const TSP::ArchiveInfo &archive, uint32_t type, uint32_t length, DSIWAStream &stream,
                         bool &read) {
        if (type == DocumentArchiveType) {
            read = true;
            TN::DocumentArchive document;
            if (!stream.parsePayload(length, document))
                return Step::Fail;
            for (int i = 0; i < document.sheets_size(); ++i)
                positions.insert(document.sheets(i).identifier(), i);
        } else if (type == SheetArchiveType) {
            read = true;
            TN::SheetArchive sheet;
            if (!stream.parsePayload(length, sheet))
                return Step::Fail;
            if (const auto position = positions.constFind(archive.identifier()); position != positions.cend())
                for (const TSP::Reference &drawable : sheet.drawables())
                    indexes.insert(drawable.identifier(), position.value());
        }
        return Step::Continue;
    };
    if (!walkDocument(zip, walker, error))
        return std::nullopt;
    return indexes;
}

std::optional<DSDataImporterNumbers13::ListTables> DSDataImporterNumbers13::stringTablesInZipFile(ZipFile &zip,
                                                                                               DSError *error)
{
    return listTablesInZipFile(
        zip, TST::TableDataList::STRING,
        [](const TST::TableDataList_ListEntry &entry, KeyedStrings &strings) {
            if (entry.has_string_value())
                strings.insert(entry.key(), QString::fromStdString(entry.string_value()));
        },
        error);
}

std::optional<DSDataImporterNumbers13::ListTables> DSDataImporterNumbers13::formatTablesInZipFile(ZipFile &zip,
                                                                                               DSError *error)
{
    return listTablesInZipFile(
        zip, TST::TableDataList::FORMAT,
        [](const TST::TableDataList_ListEntry &entry, KeyedStrings &formats) {
            if (!entry.has_format())
                return;
            if (const QString code = formatCode(entry.format()); !code.isEmpty())
                formats.insert(entry.key(), code);
        },
        error);
}

QString DSDataImporterNumbers13::formatCode(const TSK::FormatStructArchive &format)
{
    if (format.format_type() == DateTimeFormat)
        return format.has_date_time_format() ? QString::fromStdString(format.date_time_format()) : QString();
    QString code;
    if (format.has_currency_code())
        code += QLatin1Char('$');
    if (format.has_use_thousands_separator())
        code += format.use_thousands_separator() ? QStringLiteral("#,##0") : QStringLiteral("0");
    if (format.has_decimal_places()) {
        // Numbers writes a large count for "as many as needed".
        const uint32_t places = format.decimal_places();
        code += QLatin1Char('.') + (places > 100 ? QString(8, QLatin1Char('#')) : QString(int(places), QLatin1Char('0')));
    }
    if (format.format_type() == ScientificFormat)
        code += QStringLiteral("E+0");
    else if (format.format_type() == PercentFormat)
        code += QLatin1Char('%');
    return code;
}

std::optional<DSDataImporterNumbers13::ListTables>
DSDataImporterNumbers13::richTextPayloadTablesInZipFile(ZipFile &zip, DSError *error)
{
    ListTables tables;
    KeyedStrings texts;
    QHash<uint64_t, uint32_t> keyOfPayload;
    QHash<uint64_t, uint64_t> payloadOfStorage;
    int64_t listIdentifier = -1;
    Walker walker;
    walker.payload = [&](const TSP::ArchiveInfo &archive, uint32_t type, uint32_t length, DSIWAStream &stream,
                         bool &read) {
        if (type == TableDataListType) {
            read = true;
            TST::TableDataList list;
            if (!stream.parsePayload(length, list))
                return Step::Fail;
            if (list.listtype() == TST::TableDataList::RICH_TEXT_PAYLOAD) {
                listIdentifier = int64_t(archive.identifier());
                for (const TST::TableDataList_ListEntry &entry : list.entries())
                    if (entry.has_rich_text_payload())
                        keyOfPayload.insert(entry.rich_text_payload().identifier(), entry.key());
            }
        } else if (type == RichTextPayloadArchiveType) {
            read = true;
            TST::RichTextPayloadArchive payload;
            if (!stream.parsePayload(length, payload))
                return Step::Fail;
            if (payload.has_storage())
                payloadOfStorage.insert(payload.storage().identifier(), archive.identifier());
        } else if (type == StorageArchiveType) {
            read = true;
            TSWP::StorageArchive storage;
            if (!stream.parsePayload(length, storage))
                return Step::Fail;
            QString text;
            for (const std::string &piece : storage.text())
                text += QString::fromStdString(piece);
            const auto payload = payloadOfStorage.constFind(archive.identifier());
            if (payload == payloadOfStorage.cend())
                return Step::Continue;
            const auto key = keyOfPayload.constFind(payload.value());
            if (key != keyOfPayload.cend() && !text.isEmpty())
                texts.insert(key.value(), text);
        }
        return Step::Continue;
    };
    const std::optional<QStringList> entries = dataListPathArrayInZipFile(zip, error);
    if (!entries)
        return std::nullopt;
    for (const QString &entry : *entries) {
        texts.clear();
        keyOfPayload.clear();
        payloadOfStorage.clear();
        listIdentifier = -1;
        if (walkEntry(zip, entry, walker, error) == Walk::Failed)
            return std::nullopt;
        if (!texts.isEmpty() && listIdentifier != -1)
            tables.insert(uint64_t(listIdentifier), texts);
    }
    return tables;
}

std::unique_ptr<TST::Tile> DSDataImporterNumbers13::tileForIdentifier(uint64_t identifier, ZipFile &zip,
                                                                     DSError *error)
{
    const std::optional<QStringList> entries = tilePathArrayInZipFile(zip, error);
    if (!entries)
        return nullptr;
    std::unique_ptr<TST::Tile> found;
    Walker walker;
    walker.payload = [&](const TSP::ArchiveInfo &archive, uint32_t type, uint32_t length, DSIWAStream &stream,
                         bool &read) {
        if (type != TileType || archive.identifier() != identifier)
            return Step::Continue;
        read = true;
        auto tile = std::make_unique<TST::Tile>();
        if (!stream.parsePayload(length, *tile))
            return Step::Fail;
        found = std::move(tile);
        return Step::Stop;
    };
    for (const QString &entry : *entries) {
        if (walkEntry(zip, entry, walker, error) == Walk::Failed)
            return nullptr;
        if (found)
            return found;
    }
    return nullptr;
}

bool DSDataImporterNumbers13::newTableWithTiles(const Tiles &tiles, ZipFile &zip, const QString &name,
                                                const KeyedStrings *strings, const KeyedStrings *richTexts,
                                                const KeyedStrings *formats, DSObjectPool &pool, DSError *error,
                                                TableRows rows, QStringList *notes, const QString &fileName,
                                                DSNumbers13TableBuilder::Outcome *outcome) const
{
    DSNumbers13TableBuilder builder(pool, name, strings, richTexts, formats, rows.rows, rows.headerRows);
    for (const auto &[identifier, firstRow] : tiles) {
        if (asyncAbort()) {
            builder.teardown();
            return false;
        }
        const std::unique_ptr<TST::Tile> tile = tileForIdentifier(identifier, zip, error);
        if (!tile || !builder.addTile(*tile, firstRow)) {
            if (builder.newerCells() && error)
                *error = DSError{DSNumbers13TableBuilder::newerCellsDomain(), 1, QString()};
            builder.teardown();
            return false;
        }
    }
    DSDataTable *table = builder.finish();
    *outcome = builder.outcome();
    switch (builder.outcome()) {
    case DSNumbers13TableBuilder::Outcome::Table:
        if (!table) {
            builder.teardown();
            return false;
        }
        if (notes)
            *notes << builder.notes(fileName);
        return true;
    case DSNumbers13TableBuilder::Outcome::HeaderOnly:
        if (notes)
            *notes << DSSpreadsheetColumns::headerOnlyNote(fileName, name, builder.names());
        return true;
    case DSNumbers13TableBuilder::Outcome::NoValues:
        return true;
    }
    return true;
}
