#include "model/DSTableSource.h"

#include "model/DSColumn.h"
#include "model/DSNumericColumn.h"
#include "model/DSTable.h"
#include "model/DSTimeColumn.h"
#include "model/ds_time_units.h"
#include "platform/store/DSPropertyList.h"

#include <QCborArray>
#include <QCborMap>
#include <QCborStreamReader>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <limits>
#include <optional>

namespace {

constexpr qint64 k_version = 4;
// The first version whose workbook columns of dates or times of day say
// what their number cells held missing were (DSSourceColumn::ClockNumbers,
// DatedNumbers), and whose number columns say whether they held Spellings
// and Strays.
constexpr qint64 k_heldKindsVersion = 3;
// The first version that says what ends a delimited text's lines, how many
// fields they hold, how much its cells are padded, on which line its
// header starts and whether it is one name short, and a sheet's last
// record row, and whose columns say
// which cells were padded (DSSourceColumn::Padded, LateQuotes,
// SplitQuotes).
constexpr qint64 k_lineEndsVersion = 4;
// The columns of its file a table does not hold (deleted since it was read,
// or empty in the file, which the importers skip), which a record lists or
// passes over: the readers lay out every field up to the last one the
// record stands a column at (DSCommandSource), so a record that lists more
// columns, or stands them further out, asks every text for that much
// memory and text. A record may list as many columns past the table's as a
// sheet has, or as many as the widest file the packages read has
// (Stata/MP's 120,000 variables, to a power of two), whatever the table
// holds now: a table whose user deleted most of its columns reads back as
// saved. It may stand them as far out as that, or as far as the columns it
// lists and those the table holds together: a CSV read into 130,000
// columns of its 150,000 reads back as saved, while the record of a table
// of few columns makes no text of more fields than the widest such file.
// Further is damage.
constexpr qint64 k_columnsBeyondTable = 16384;
constexpr qint64 k_mostFileColumns = qint64(1) << 17;
// The longest texts a record's entries hold: a path, a sheet's or an R
// object's name, an encoding's; a column's name (a sheet's cell holds no
// more), and its words read as missing (the importers know 25, none
// longer than 8 characters).
constexpr qsizetype k_longestPath = 4096;
constexpr qsizetype k_longestPart = 32767;
constexpr qsizetype k_longestEncoding = 64;
constexpr qsizetype k_longestName = 32767;
constexpr qsizetype k_mostMissingWords = 32;
constexpr qsizetype k_longestMissingWord = 32;
// Past the records of any file, and small enough that a header's row added
// to it still counts.
constexpr qint64 k_mostRows = qint64(1) << 53;
// Every form's bit (DSSourceColumn::Form), SplitQuotes the last; Strays
// was the last before version 4, MixedUnits before version 3.
constexpr qint64 k_allForms = 2 * qint64(DSSourceColumn::SplitQuotes) - 1;
constexpr qint64 k_allFormsBefore4 = 2 * qint64(DSSourceColumn::Strays) - 1;
constexpr qint64 k_allFormsBefore3 = 2 * qint64(DSSourceColumn::MixedUnits) - 1;
// The most bytes a cell's padding may take: more than a field may hold.
constexpr qint64 k_mostPadding = std::numeric_limits<int>::max();
// A stored column's entries, in order; version 1 ends before TimeUnit.
enum Entry { Key, Position, Name, Kind, Forms, MissingWords, Role, Decimals, Edited, TimeUnit, Entries };
// What a sound record takes at the most in its stored form: its file's
// entries, and for each column it may list its entries, name and words.
constexpr qint64 k_fileBytes = 64 * 1024;
constexpr qint64 k_bytesPerColumn = 1024;
// What it holds decoded at the most: the values of its map (its fifteen
// entries' keys and values) and of each column (its list, entries and
// words), the lists among them that hold a value (the map and its columns,
// a column's and its words), and its longest text, a name or a sheet's,
// in UTF-8 (three bytes at most for a character of one UTF-16 unit, four
// for two).
constexpr qint64 k_fileValues = 1 + 2 * 15;
constexpr qint64 k_valuesPerColumn = 1 + Entries + k_mostMissingWords;
constexpr qint64 k_fileLists = 2;
constexpr qint64 k_listsPerColumn = 2;
constexpr qint64 k_longestText = 3 * std::max(k_longestName, k_longestPart);

// The integer the value holds when it lies in [low, high].
std::optional<qint64> integerIn(const QCborValue &value, qint64 low, qint64 high)
{
    if (!value.isInteger() || value.toInteger() < low || value.toInteger() > high)
        return std::nullopt;
    return value.toInteger();
}

QCborArray storedColumn(const DSSourceColumn &c, const QCborValue &key)
{
    QCborArray words;
    for (const QString &word : c.missingWords)
        words.append(word);
    QCborArray entries{key, c.position, c.name, int(c.kind), qint64(c.forms), words, int(c.role), c.decimals};
    entries.append(c.edited);
    entries.append(c.timeUnit);
    return entries;
}

// The forms a column stored before version 3 takes on: a number column
// every spelling and stray it may have met, so that the texts read its
// cells as text, as they did then; a workbook's column of dates or times
// of day as many of the number cells it held missing as they may have
// been of (none where it held none), so that the texts read the first
// day's serials among dates, and whole days among times of day, as the
// cells held missing they most likely were.
unsigned heldKindsOfOlderVersion(const DSSourceColumn &c)
{
    // A number column may have met any spelling and any stray.
    if (c.kind == DSSourceColumn::Kind::Number)
        return DSSourceColumn::Spellings | DSSourceColumn::Strays;
    if (!(c.forms & DSSourceColumn::UndatedNumbers))
        return 0;
    if (c.kind == DSSourceColumn::Kind::Time)
        return DSSourceColumn::ClockNumbers;
    if (c.kind == DSSourceColumn::Kind::TimeOfDay)
        return DSSourceColumn::DatedNumbers | DSSourceColumn::ClockNumbers;
    return 0;
}

// Reads a stored column of the version into c with its key; false with why
// for one that is not a column this build writes, or that stands past
// lastPosition.
bool readColumn(const QCborValue &value, qint64 version, qint64 lastPosition, DSSourceColumn *c, QCborValue *key,
                QString *why)
{
    const QCborArray entries = value.toArray();
    const qsizetype count = version == 1 ? TimeUnit : Entries;
    if (!value.isArray() || entries.size() != count) {
        *why = QStringLiteral("is not a list of %1 entries").arg(count);
        return false;
    }
    *key = entries[Key];
    const std::optional<qint64> position = integerIn(entries[Position], 0, lastPosition);
    const std::optional<qint64> kind = integerIn(entries[Kind], 0, qint64(DSSourceColumn::Kind::TimeOfDay));
    const std::optional<qint64> forms = integerIn(entries[Forms], 0,
                                                  version < k_heldKindsVersion   ? k_allFormsBefore3
                                                  : version < k_lineEndsVersion ? k_allFormsBefore4
                                                                                : k_allForms);
    const std::optional<qint64> role = integerIn(entries[Role], 0, qint64(DSSourceColumn::Role::SeriesIndex));
    const std::optional<qint64> decimals = integerIn(entries[Decimals], -1, 255);
    const std::optional<qint64> timeUnit =
        count > TimeUnit ? integerIn(entries[TimeUnit], -1, ds_time_unit_count - 1) : std::optional<qint64>(-1);
    const QCborArray words = entries[MissingWords].toArray();
    const bool wordsAreTexts = entries[MissingWords].isArray() && words.size() <= k_mostMissingWords
                               && std::all_of(words.begin(), words.end(), [](const QCborValue &w) {
                                      return w.isString() && w.toString().size() <= k_longestMissingWord;
                                  });
    const bool named = entries[Name].isString() && entries[Name].toString().size() <= k_longestName;
    if (!(key->isInteger() && key->toInteger() > 0) && !key->isString() && !key->isNull()) {
        *why = QStringLiteral("names its column by neither a number nor an identity");
        return false;
    }
    if (!position || !named || !kind || !forms || !wordsAreTexts || !role || !decimals || !timeUnit
        || !entries[Edited].isBool()) {
        *why = QStringLiteral("holds a value of the wrong kind or out of range");
        return false;
    }
    c->position = *position;
    c->name = entries[Name].toString();
    c->kind = DSSourceColumn::Kind(*kind);
    c->forms = unsigned(*forms);
    for (const QCborValue &word : words)
        c->missingWords << word.toString();
    c->role = DSSourceColumn::Role(*role);
    c->decimals = int(*decimals);
    c->edited = entries[Edited].toBool();
    c->timeUnit = int(*timeUnit);
    if (version < k_heldKindsVersion)
        c->forms |= heldKindsOfOlderVersion(*c);
    return true;
}

// Reads the entries of a map of the version that say how a delimited
// text's lines end and its cells are padded into source, of a file of no
// more than `fields` fields; false where one is of the wrong kind or out
// of range.
bool readLineEntries(const QCborMap &map, qint64 fields, DSTableSource *source)
{
    const QCborValue ends = map.value(QLatin1String("line_ends"));
    const QCborValue lineFields = map.value(QLatin1String("line_fields"));
    const QCborValue padding = map.value(QLatin1String("padding"));
    const std::optional<qint64> endsIn = integerIn(ends, 1, qint64(DSTableSource::LineEnds::Mixed));
    const std::optional<qint64> fieldsIn = integerIn(lineFields, 1, fields);
    const std::optional<qint64> paddingIn = integerIn(padding, 1, k_mostPadding);
    if (!(ends.isUndefined() || endsIn) || !(lineFields.isUndefined() || fieldsIn)
        || !(padding.isUndefined() || paddingIn))
        return false;
    source->lineEnds = DSTableSource::LineEnds(endsIn.value_or(0));
    source->lineFields = fieldsIn.value_or(0);
    source->padding = paddingIn.value_or(0);
    return true;
}

// Reads the table-wide entries of a map of the version into source, of a
// file of no more than `fields` fields; false with why.
bool readTableEntries(const QCborMap &map, qint64 version, qint64 fields, DSTableSource *source, QString *why)
{
    static const QStringList known = {QStringLiteral("v"),          QStringLiteral("path"),
                                      QStringLiteral("part"),       QStringLiteral("delimiter"),
                                      QStringLiteral("encoding"),   QStringLiteral("rows"),
                                      QStringLiteral("header_row"), QStringLiteral("date1904"),
                                      QStringLiteral("columns")};
    static const QStringList sinceVersion4 = {QStringLiteral("last_row"),    QStringLiteral("short_header"),
                                              QStringLiteral("header_line"), QStringLiteral("line_ends"),
                                              QStringLiteral("line_fields"), QStringLiteral("padding")};
    for (auto it = map.constBegin(); it != map.constEnd(); ++it)
        if (!it.key().isString()
            || !(known.contains(it.key().toString())
                 || (version >= k_lineEndsVersion && sinceVersion4.contains(it.key().toString())))) {
            *why = QStringLiteral("it holds an entry this version does not know");
            return false;
        }
    const auto text = [&](const char *key, qsizetype longest, QString *out) {
        const QCborValue value = map.value(QLatin1String(key));
        *out = value.toString();
        return value.isUndefined() || (value.isString() && out->size() <= longest);
    };
    const QCborValue delimiter = map.value(QLatin1String("delimiter"));
    const std::optional<qint64> rows = integerIn(map.value(QLatin1String("rows")), -1, k_mostRows);
    const std::optional<qint64> header = integerIn(map.value(QLatin1String("header_row")), 0, std::numeric_limits<int>::max());
    // A last record stands below the header.
    const QCborValue last = map.value(QLatin1String("last_row"));
    const std::optional<qint64> lastRow = integerIn(last, header.value_or(0) + 1, std::numeric_limits<int>::max());
    const std::optional<qint64> separator = integerIn(delimiter, 1, 127);
    const QCborValue date1904 = map.value(QLatin1String("date1904"));
    const QCborValue shortHeader = map.value(QLatin1String("short_header"));
    const QCborValue line = map.value(QLatin1String("header_line"));
    const std::optional<qint64> headerLine = integerIn(line, 1, k_mostRows);
    if (!text("path", k_longestPath, &source->path) || !text("part", k_longestPart, &source->part)
        || !text("encoding", k_longestEncoding, &source->encoding)
        || !(delimiter.isUndefined() || separator) || !(map.value(QLatin1String("rows")).isUndefined() || rows)
        || !(map.value(QLatin1String("header_row")).isUndefined() || header) || !(last.isUndefined() || lastRow)
        || !(date1904.isUndefined() || date1904.isBool())
        || !(shortHeader.isUndefined() || shortHeader.isBool()) || !(line.isUndefined() || headerLine)
        || !readLineEntries(map, fields, source)) {
        *why = QStringLiteral("its file's entries are of the wrong kind or out of range");
        return false;
    }
    if (!source->path.isEmpty() && !QFileInfo(source->path).isAbsolute()) {
        *why = QStringLiteral("its file is not named by a full path");
        return false;
    }
    source->delimiter = char(separator.value_or(0));
    source->rows = rows.value_or(-1);
    source->headerRow = header.value_or(0);
    source->lastRecordRow = lastRow.value_or(-1);
    source->dateSystem = date1904.isUndefined() ? DSTableSource::DateSystem::Unknown
                         : date1904.toBool()    ? DSTableSource::DateSystem::From1904
                                                : DSTableSource::DateSystem::From1900;
    source->shortHeader = shortHeader.toBool();
    source->headerLine = headerLine.value_or(0);
    return true;
}

// The room of a sound record that lists so many columns: its bytes, and
// what it holds decoded.
struct Room
{
    qint64 bytes = 0;
    DSPropertyListSize decoded;
};

Room roomFor(qint64 columns)
{
    // A few columns past the average may be named at length (a header's
    // name may be as long as a sheet's cell).
    return {k_fileBytes + (columns + k_columnsBeyondTable) * k_bytesPerColumn,
            {k_fileValues + columns * k_valuesPerColumn, k_fileLists + columns * k_listsPerColumn, k_longestText}};
}

// What the bytes of a record hold, weighed as they stand.
struct Census
{
    qint64 listed = 0;  // the columns listed under "columns"
    DSPropertyListSize size;
};

// Counts the entries of the list the reader stands on into
// census->listed, up to `most` + 1, weighing each into census->size; false
// where it stopped short.
bool countListed(QCborStreamReader &reader, qint64 most, const DSPropertyListSize &room, Census *census)
{
    census->size.values += 1;
    census->size.containers += 1;
    if (!reader.enterContainer())
        return false;
    while (reader.lastError() == QCborError::NoError && reader.hasNext())
        if (++census->listed > most || !ds_property_list_skip(reader, room, &census->size))
            return false;
    return reader.leaveContainer();
}

// Weighs the bytes, a CBOR map: the columns they list under "columns",
// counted up to `most` + 1, and the size of all they hold, an unknown
// entry's included, counted up to the first count past the room; nothing
// is decoded, so that bytes of millions of columns or values are refused
// in bounded time and memory before the decoder takes memory for them.
// Bytes that are no such map, or that stop reading, are counted as far as
// they read: the decoder says what is wrong with them.
Census censusOf(const QByteArray &bytes, qint64 most, const DSPropertyListSize &room)
{
    Census census;
    QCborStreamReader reader(bytes);
    if (!reader.isMap()) {
        ds_property_list_skip(reader, room, &census.size);
        return census;
    }
    census.size.values = census.size.containers = 1;
    if (!reader.enterContainer())
        return census;
    while (reader.lastError() == QCborError::NoError && reader.hasNext()) {
        bool columns = false;
        if (reader.isString() && reader.isLengthKnown() && reader.length() < 16) {
            QString key;
            for (auto chunk = reader.readString(); chunk.status == QCborStreamReader::Ok; chunk = reader.readString())
                key += chunk.data;
            columns = key == QLatin1String("columns");
            ++census.size.values;
        } else if (!ds_property_list_skip(reader, room, &census.size)) {
            return census;
        }
        const bool weighed = columns && reader.isArray() ? countListed(reader, most, room, &census)
                                                         : ds_property_list_skip(reader, room, &census.size);
        if (!weighed)
            return census;
    }
    return census;
}

} // namespace

DSSourceColumn::Kind DSSourceColumn::kindOf(const DSColumn *column)
{
    if (auto *times = ds_kind_cast<const DSTimeColumn>(column))
        return times->isTimeOfDay() ? Kind::TimeOfDay : Kind::Time;
    if (column && column->isText())
        return Kind::Text;
    if (auto *numbers = ds_kind_cast<const DSNumericColumn>(column); numbers && numbers->isDuration())
        return Kind::Duration;
    return Kind::Number;
}

const DSSourceColumn *DSTableSource::columnOf(const DSColumn *column) const
{
    if (!column)
        return nullptr;
    for (const DSSourceColumn &c : columns)
        if (c.column == column->serial())
            return &c;
    return nullptr;
}

void DSTableSource::complete(const DSTable &table)
{
    rows = table.num_records();
    qint64 next = 0;
    QSet<quint64> described;
    for (const DSSourceColumn &c : columns) {
        next = std::max(next, c.position + 1);
        described.insert(c.column);
    }
    for (DSColumn *column : table.sortedColumns()) {
        if (described.contains(column->serial()))
            continue;
        DSSourceColumn c;
        c.column = column->serial();
        c.position = next++;
        c.name = column->name();
        c.kind = DSSourceColumn::kindOf(column);
        columns.push_back(std::move(c));
    }
    std::stable_sort(columns.begin(), columns.end(),
                     [](const DSSourceColumn &a, const DSSourceColumn &b) { return a.position < b.position; });
    // A name longer than a stored record keeps (a delimited file's header
    // may hold any): its start, as the record reads back after a save. The
    // texts read such a field by its place, and give it the column's whole
    // name, which then differs from the record's.
    for (DSSourceColumn &c : columns)
        if (c.name.size() > k_longestName)
            c.name.truncate(c.name[k_longestName - 1].isHighSurrogate() ? k_longestName - 1 : k_longestName);
}

DSTableSource DSTableSource::notKnown(const QString &damage)
{
    DSTableSource source;
    source.standing = damage.isEmpty() ? Standing::Unknown : Standing::Damaged;
    source.damage = damage;
    return source;
}

QByteArray DSTableSource::stored(const std::function<QCborValue(quint64 serial)> &keyOf) const
{
    QCborMap map;
    map.insert(QLatin1String("v"), k_version);
    if (!path.isEmpty())
        map.insert(QLatin1String("path"), path);
    if (!part.isEmpty())
        map.insert(QLatin1String("part"), part);
    if (delimiter)
        map.insert(QLatin1String("delimiter"), int(delimiter));
    if (!encoding.isEmpty())
        map.insert(QLatin1String("encoding"), encoding);
    if (rows != -1)
        map.insert(QLatin1String("rows"), rows);
    if (headerRow != 0)
        map.insert(QLatin1String("header_row"), headerRow);
    if (lastRecordRow > headerRow)
        map.insert(QLatin1String("last_row"), lastRecordRow);
    if (dateSystem != DateSystem::Unknown)
        map.insert(QLatin1String("date1904"), dateSystem == DateSystem::From1904);
    if (shortHeader)
        map.insert(QLatin1String("short_header"), true);
    if (headerLine != 0)
        map.insert(QLatin1String("header_line"), headerLine);
    if (lineEnds != LineEnds::LineFeeds)
        map.insert(QLatin1String("line_ends"), int(lineEnds));
    if (lineFields != 0)
        map.insert(QLatin1String("line_fields"), lineFields);
    if (padding != 0)
        map.insert(QLatin1String("padding"), padding);
    QCborArray stored;
    for (const DSSourceColumn &c : columns)
        stored.append(storedColumn(c, c.column ? keyOf(c.column) : QCborValue(nullptr)));
    map.insert(QLatin1String("columns"), stored);
    return ds_property_list_to_cbor(map);
}

DSTableSource DSTableSource::fromStored(const QByteArray &bytes, qsizetype tableColumns,
                                        const std::function<quint64(const QCborValue &key)> &serialOf)
{
    // What a table of so many columns may have been read from, and the room
    // its record takes for the columns it lists, checked before the bytes
    // are decoded, which takes memory as they hold values.
    const qint64 fileColumns = std::max(qint64(tableColumns) + k_columnsBeyondTable, k_mostFileColumns);
    const Room most = roomFor(fileColumns);
    const QString tooLarge = QStringLiteral("it holds more than a record of its columns takes");
    if (bytes.size() > most.bytes)
        return DSTableSource::notKnown(tooLarge);
    const Census census = censusOf(bytes, fileColumns, most.decoded);
    if (census.listed > fileColumns)
        return DSTableSource::notKnown(
            QStringLiteral("it describes more columns than a table of %1 columns is read from").arg(tableColumns));
    const Room room = roomFor(std::max(census.listed, qint64(tableColumns)));
    if (bytes.size() > room.bytes || !census.size.fits(room.decoded))
        return DSTableSource::notKnown(tooLarge);
    const qint64 lastPosition = std::max(fileColumns, census.listed + qint64(tableColumns)) - 1;
    QCborValue value;
    QString why;
    if (!ds_property_list_from_cbor(bytes, &value, &why))
        return DSTableSource::notKnown(why);
    const QCborMap map = value.toMap();
    const QCborValue version = map.value(QLatin1String("v"));
    if (!value.isMap() || !version.isInteger())
        return DSTableSource::notKnown(QStringLiteral("it is not a record of how a table was read"));
    if (version.toInteger() < 1 || version.toInteger() > k_version)
        return DSTableSource::notKnown(QStringLiteral("it is of version %1, which this version of Ostrel does not read")
                           .arg(version.toInteger()));
    DSTableSource source;
    if (!readTableEntries(map, version.toInteger(), lastPosition + 1, &source, &why))
        return DSTableSource::notKnown(why);
    if (!map.value(QLatin1String("columns")).isArray())
        return DSTableSource::notKnown(QStringLiteral("it lists no columns"));
    QSet<qint64> positions;
    QSet<QCborValue> keys;
    for (const QCborValue &entry : map.value(QLatin1String("columns")).toArray()) {
        DSSourceColumn c;
        QCborValue key;
        if (!readColumn(entry, version.toInteger(), lastPosition, &c, &key, &why))
            return DSTableSource::notKnown(QStringLiteral("its column %1 %2").arg(source.columns.size() + 1).arg(why));
        if (positions.contains(c.position) || (!key.isNull() && keys.contains(key)))
            return DSTableSource::notKnown(QStringLiteral("two of its columns stand for one"));
        positions.insert(c.position);
        keys.insert(key);
        c.column = key.isNull() ? 0 : serialOf(key);
        source.columns.push_back(std::move(c));
    }
    return source;
}
