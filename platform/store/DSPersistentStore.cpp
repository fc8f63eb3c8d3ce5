/*
 * Keeps an object graph in one SQLite file. Opening checks the application id, the format, the
 * identifier and, unless told otherwise, the entity hashes before any row is read; loading then
 * reads all rows into records and builds the objects from them. Saving writes inside one
 * transaction on the open connection, or, while there is no file, fills a partial file that takes
 * the final name when complete. A null m_db means there is no file yet, and m_gap, when set,
 * describes what the file lacks against the current model until a save has filled it in. Binary
 * values stay in their own tables and are fetched one at a time by loadValue().
 */
#include "platform/store/DSPersistentStore.h"

#include "platform/store/DSAttributeDescription.h"
#include "platform/store/DSEntityDescription.h"
#include "platform/store/DSManagedObjectContext.h"
#include "platform/store/DSManagedObjectModel.h"
#include "platform/store/DSPropertyList.h"
#include "platform/store/DSRelationshipDescription.h"
#include "platform/store/DSSqliteStatement.h"
#include "platform/store/DSStoreFile.h"
#include "platform/store/DSValueTransformer.h"
#include "platform/store/ds_fresh_pages.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <sqlite3.h>

#include <cerrno>
#include <limits>
#include <new>
#include <utility>

namespace {

// PRAGMA application_id of every store file: "OSTR".
constexpr int k_applicationId = 0x4F535452;
constexpr int k_formatVersion = 1;
// Pages copied per step when a store is copied to a new file.
constexpr int k_backupChunkPages = 1024;

// One hook for all stores of the process. A save passes it a running count of steps, a copy the
// number of the chunk just copied.
DSPersistentStore::SaveProgressHook s_saveProgressHook = nullptr;

QString fileLabel(const QString &path)
{
    return QFileInfo(path).fileName();
}

// Whether the last failure of `db` was for want of room: SQLite reports a
// full disk as SQLITE_FULL, and a write or sync that the system refused
// for it as an I/O error whose system error is ENOSPC or EDQUOT.
bool diskFull(sqlite3 *db)
{
    // Connections report extended codes, and the low byte is the primary one: SQLITE_IOERR_WRITE
    // is 778, and 778 & 0xFF is 10, SQLITE_IOERR. Without the mask neither comparison below would
    // match an extended code.
    const int code = db ? sqlite3_extended_errcode(db) & 0xFF : SQLITE_OK;
    const int system = db ? sqlite3_system_errno(db) : 0;
    return code == SQLITE_FULL || (code == SQLITE_IOERR && (system == ENOSPC || system == EDQUOT));
}

// The same of the system call that failed last (a sync or a rename).
bool diskFullErrno()
{
    // Any later system call may overwrite errno, so this has to be asked before cleaning up after
    // the failure.
    return errno == ENOSPC || errno == EDQUOT;
}

// Why a file would not open, in words about the file rather than the step
// that found it out (the first statement on a file that is not a database,
// or a damaged one, fails whatever it is).
QString openingReason(sqlite3 *db, const QString &why)
{
    // A null connection counts as SQLITE_OK and so keeps the reason the caller already has.
    switch (db ? sqlite3_errcode(db) & 0xFF : SQLITE_OK) {
    case SQLITE_NOTADB:
        return ds_sqlite_error(db);
    case SQLITE_CORRUPT:
        return QStringLiteral("it is damaged (%1)").arg(ds_sqlite_error(db));
    default:
        return why;
    }
}

QString objectLabel(const DSManagedObject *o)
{
    return QStringLiteral("%1 %2").arg(o->entity()->name()).arg(o->objectID().number());
}

sqlite3 *openDatabase(const QString &path, int flags, QString *error)
{
    sqlite3 *db = nullptr;
    // SQLite usually hands back a connection even when opening fails. It carries the error message
    // and still has to be closed; it is null only when there was no memory for it.
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db, flags | SQLITE_OPEN_EXRESCODE, nullptr);
    if (rc != SQLITE_OK) {
        if (error)
            *error = db ? ds_sqlite_error(db) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close_v2(db);
        return nullptr;
    }
    // A lock held by another connection is waited for up to 5 seconds before a statement fails
    // with SQLITE_BUSY.
    sqlite3_busy_timeout(db, 5000);
    return db;
}

bool pragmaInt(sqlite3 *db, const char *name, qint64 *value)
{
    DSSqliteStatement s(db, QStringLiteral("PRAGMA %1").arg(QLatin1String(name)));
    if (!s.isValid() || s.step() != SQLITE_ROW)
        return false;
    *value = s.columnInt64(0);
    return true;
}

// Reads Z_METADATA and Z_ENTITY; false when the file is no store of ours.
bool readMetadata(sqlite3 *db, DSStoreMetadata *metadata, QHash<QString, qint64> *maxNumbers, QString *why)
{
    qint64 applicationId = 0;
    if (!pragmaInt(db, "application_id", &applicationId)) {
        *why = ds_sqlite_error(db);
        return false;
    }
    // Checked before any table is touched, so another program's database is refused for what it is
    // and not for a missing table.
    if (applicationId != k_applicationId) {
        *why = QStringLiteral("it is not a store file");
        return false;
    }
    DSSqliteStatement meta(db, QStringLiteral("SELECT key, value FROM Z_METADATA"));
    if (!meta.isValid()) {
        *why = ds_sqlite_error(db);
        return false;
    }
    QHash<QString, QString> values;
    while (meta.step() == SQLITE_ROW)
        values.insert(meta.columnText(0), meta.columnText(1));
    // A missing key reads as an empty string, which converts to 0 and is refused like any other
    // format but 1.
    if (values.value(QStringLiteral("format")).toInt() != k_formatVersion) {
        *why = QStringLiteral("its format is not one this version reads");
        return false;
    }
    metadata->identifier = values.value(QStringLiteral("identifier"));
    metadata->modelName = values.value(QStringLiteral("model_name"));
    metadata->storeVersion = values.value(QStringLiteral("store_version")).toInt();
    DSSqliteStatement entities(db, QStringLiteral("SELECT name, version_hash, max_pk FROM Z_ENTITY"));
    if (!entities.isValid()) {
        *why = ds_sqlite_error(db);
        return false;
    }
    // The hashes are kept as hexadecimal text. An entity without an integer in max_pk adds nothing
    // to maxNumbers, which is null when only the metadata is wanted.
    while (entities.step() == SQLITE_ROW) {
        metadata->entityVersionHashes.insert(entities.columnText(0), QByteArray::fromHex(entities.columnText(1).toLatin1()));
        if (maxNumbers && entities.columnType(2) == SQLITE_INTEGER)
            maxNumbers->insert(entities.columnText(0), entities.columnInt64(2));
    }
    // Accepts exactly 36 characters, each a lowercase hexadecimal digit or a hyphen. A missing
    // identifier is an empty string and fails here too.
    static const QRegularExpression uuid(QStringLiteral("^[0-9a-f-]{36}$"));
    if (!uuid.match(metadata->identifier).hasMatch()) {
        *why = QStringLiteral("its identifier is damaged");
        return false;
    }
    return true;
}

// A value read from a column, converted to the attribute's representation.
// Answers false for a value of the wrong kind (a damaged file).
bool readAttribute(const DSSqliteStatement &s, int column, const DSAttributeDescription *a, QVariant *out,
                   bool *unloaded, QString *why)
{
    *unloaded = false;
    // SQLite records a type with each value, so the kind is checked value by value instead of
    // being taken from the column. Null is accepted for every attribute type.
    const int type = s.columnType(column);
    if (type == SQLITE_NULL) {
        *out = QVariant();
        return true;
    }
    switch (a->attributeType()) {
    case DSAttributeType::Binary:
        // The column holds the length; the bytes wait in the data table.
        if (type != SQLITE_INTEGER || s.columnInt64(column) < 0) {
            *why = QStringLiteral("binary data without a length");
            return false;
        }
        *unloaded = true;
        *out = QVariant();
        return true;
    case DSAttributeType::Transformable: {
        if (type != SQLITE_BLOB) {
            *why = QStringLiteral("a property list that is not binary data");
            return false;
        }
        QCborValue value;
        if (!ds_property_list_from_cbor(s.columnBlob(column), &value, why))
            return false;
        *out = QVariant::fromValue(value);
        return true;
    }
    case DSAttributeType::String:
        if (type != SQLITE_TEXT) {
            *why = QStringLiteral("a string that is not text");
            return false;
        }
        *out = s.columnText(column);
        return true;
    case DSAttributeType::Double:
    case DSAttributeType::Date:
        // Both numeric types are taken, because SQLite may keep a whole number such as 3.0 as an
        // integer, depending on the column's affinity.
        if (type != SQLITE_FLOAT && type != SQLITE_INTEGER) {
            *why = QStringLiteral("a number that is not numeric");
            return false;
        }
        *out = s.columnDouble(column);
        return true;
    default:
        if (type != SQLITE_INTEGER) {
            *why = QStringLiteral("an integer that is not an integer");
            return false;
        }
        // The remaining types are read as 64-bit integers, and the attribute's own normalize() has
        // the last word: when it refuses, the value fails to load with the reason it gives.
        return a->normalize(QVariant(qlonglong(s.columnInt64(column))), out, why);
    }
}

} // namespace

// Reads a whole store file in two steps: every row and join pair into plain
// records (where anything damaged ends the load before an object exists),
// then the objects themselves.
class DSPersistentStore::Loader
{
public:
    Loader(DSPersistentStore *store, DSManagedObjectContext *context) : m_store(store), m_context(context) {}

    bool run(DSStoreError *error)
    {
        // The tables may come in any order, as references are kept as plain numbers and resolved
        // in build(), when all rows are known.
        for (const DSStoreSchema::Table &table : m_store->m_schema.tables())
            if (!readTable(table, error))
                return false;
        for (const DSStoreSchema::JoinTable &join : m_store->m_schema.joinTables())
            if (!readJoinTable(join, error))
                return false;
        build();
        return true;
    }

private:
    // One row as read. The vectors are indexed by slot, the position of a property's value within
    // its object, and not by table column. The object stays null until the first pass of build().
    struct Row {
        const DSEntityDescription *entity;
        qint64 number;
        std::vector<QVariant> attributes;
        std::vector<bool> unloaded;
        std::vector<qint64> toOne; // 0 for none
        DSManagedObject *object = nullptr;
    };
    // One row of a join table, as numbers; find() turns them into objects once these exist.
    struct Pair {
        const DSRelationshipDescription *relationship;
        qint64 owner;
        qint64 member;
    };

    // SQLite's failure while reading: damage, except when it ran out of
    // memory, which is no fault of the file and ends the open as any other
    // allocation that fails does.
    bool sqliteFailed(DSStoreError *error)
    {
        if (sqlite3_errcode(m_store->m_db) == SQLITE_NOMEM)
            throw std::bad_alloc();
        return damaged(error, ds_sqlite_error(m_store->m_db));
    }

    bool damaged(DSStoreError *error, const QString &why)
    {
        return ds_store_fail(error, DSStoreError::StoreOpenFailed,
                             QStringLiteral("The store “%1” is damaged: %2").arg(fileLabel(m_store->m_path), why),
                             QStringLiteral("it is damaged (%1)").arg(why));
    }

    // A column the file lacks (it was saved under an earlier form of the
    // model) selects NULL in its place, which reads as the default below.
    bool readTable(const DSStoreSchema::Table &table, DSStoreError *error)
    {
        const std::optional<DSStoreSchemaGap> &gap = m_store->m_gap;
        if (gap && !gap->hasTable(table.name))
            return true;
        // The table's position in the schema, taken from its address. This holds only because
        // run() passes a reference to the element itself; a copy of the table would give a
        // meaningless index.
        const size_t t = size_t(&table - m_store->m_schema.tables().data());
        // Z_PK and Z_ENT take result columns 0 and 1, so schema column c is read from result
        // column c + 2: column 3 of the table is column 5 here. Selecting NULL for a lacking
        // column keeps the later ones in place.
        QStringList columns{QStringLiteral("Z_PK"), QStringLiteral("Z_ENT")};
        m_lacking.assign(table.columns.size(), false);
        for (size_t c = 0; c < table.columns.size(); ++c) {
            m_lacking[c] = gap && !gap->hasColumn(t, c);
            columns << (m_lacking[c] ? QStringLiteral("NULL") : ds_sqlite_quote(table.columns[c].name));
        }
        DSSqliteStatement s(m_store->m_db, QStringLiteral("SELECT %1 FROM %2 ORDER BY Z_PK")
                                               .arg(columns.join(QStringLiteral(", ")), ds_sqlite_quote(table.name)));
        if (!s.isValid())
            return sqliteFailed(error);
        int rc;
        while ((rc = s.step()) == SQLITE_ROW) {
            Row row;
            row.number = s.columnInt64(0);
            const QString entityName = s.columnText(1);
            row.entity = m_store->m_model->entityNamed(entityName);
            // The entity must be known, concrete and of the hierarchy this table belongs to.
            // Numbers must be positive because 0 stands for “no target” in Row::toOne.
            if (!row.entity || row.entity->isAbstract() || row.entity->rootEntity() != table.root || row.number <= 0)
                return damaged(error, QStringLiteral("row %1 of %2 names the entity “%3”").arg(row.number).arg(table.name, entityName));
            if (!readValues(s, &row, error))
                return false;
            // Must come before the push_back: the current size is the index the row is about to
            // take. The index is kept by root entity, since a whole hierarchy shares one table and
            // its numbers, and it holds positions because pointers would break as m_rows grows.
            m_rowIndex[table.root].insert(row.number, m_rows.size());
            m_rows.push_back(std::move(row));
        }
        // Stepping stops at the first code that is not a row. Only SQLITE_DONE means the table was
        // read to its end.
        return rc == SQLITE_DONE || sqliteFailed(error);
    }

    bool readValues(const DSSqliteStatement &s, Row *row, DSStoreError *error)
    {
        const DSEntityDescription *e = row->entity;
        row->attributes.resize(e->attributes().size());
        row->unloaded.assign(e->attributes().size(), false);
        row->toOne.assign(size_t(e->toOneCount()), 0);
        for (const DSAttributeDescription *a : e->attributes()) {
            const int column = m_store->m_schema.columnOf(a);
            // The default replaces a value the file has no column for. A null that was stored
            // stays null, so the two cases must not be merged.
            if (column < 0 || m_lacking[size_t(column)]) {
                row->attributes[size_t(a->slot())] = a->defaultValue();
                continue;
            }
            bool unloaded = false;
            QString why;
            if (!readAttribute(s, column + 2, a, &row->attributes[size_t(a->slot())], &unloaded, &why))
                return damaged(error, QStringLiteral("%1 %2, attribute “%3”: %4").arg(e->name()).arg(row->number).arg(a->name(), why));
            row->unloaded[size_t(a->slot())] = unloaded;
        }
        // A column the file lacks was selected as NULL, so its relationship keeps the 0 set above
        // and reads as having no target.
        for (const DSRelationshipDescription *r : e->relationships()) {
            const int column = m_store->m_schema.columnOf(r);
            if (column < 0 || r->isToMany() || s.columnType(column + 2) == SQLITE_NULL)
                continue;
            if (s.columnType(column + 2) != SQLITE_INTEGER)
                return damaged(error, QStringLiteral("%1 %2, relationship “%3” is not an object number").arg(e->name()).arg(row->number).arg(r->name()));
            // Whether a row with this number exists is not asked here; find() answers that after
            // all tables are read.
            row->toOne[size_t(r->slot())] = s.columnInt64(column + 2);
        }
        return true;
    }

    bool readJoinTable(const DSStoreSchema::JoinTable &join, DSStoreError *error)
    {
        if (m_store->m_gap && !m_store->m_gap->hasTable(join.name))
            return true;
        // The order of the pairs is the order in which build() links them, and so the order in
        // which the sets enumerate. For the pairs (owner 2, member 9), (1, 7) and (2, 5), owner 2
        // gets member 5 first and then 9, on every load.
        DSSqliteStatement s(m_store->m_db, QStringLiteral("SELECT Z_OWNER, Z_MEMBER FROM %1 ORDER BY Z_MEMBER, Z_OWNER")
                                               .arg(ds_sqlite_quote(join.name)));
        if (!s.isValid())
            return sqliteFailed(error);
        int rc;
        while ((rc = s.step()) == SQLITE_ROW)
            m_pairs.push_back({join.owner, s.columnInt64(0), s.columnInt64(1)});
        return rc == SQLITE_DONE || sqliteFailed(error);
    }

    // The loaded object of a kind at a number, or null: a reference to an
    // object no longer stored (a deletion under the rule none) reads as none.
    DSManagedObject *find(const DSEntityDescription *kind, qint64 number) const
    {
        const auto rows = m_rowIndex.constFind(kind->rootEntity());
        if (rows == m_rowIndex.constEnd())
            return nullptr;
        const auto at = rows->constFind(number);
        if (at == rows->constEnd())
            return nullptr;
        // The number was looked up in the whole hierarchy, so the row may be of a sibling entity.
        // Such a row does not count as a target of this kind.
        const Row &row = m_rows[*at];
        return row.entity->isKindOfEntity(kind) ? row.object : nullptr;
    }

    // Works in passes that must keep their order. All objects are made before any are linked,
    // because a reference may point forward to a later row, and awakeFromFetch() comes last, so it
    // finds the relationships and last numbers complete.
    void build()
    {
        for (Row &row : m_rows) {
            row.object = m_context->makeLoadedObject(row.entity, row.number);
            // The attribute values are moved out of the row here. The passes below may use only
            // its entity, number, to-one numbers and object.
            row.object->setLoadedAttributes(std::move(row.attributes));
            for (const DSAttributeDescription *a : row.entity->attributes())
                if (row.unloaded[size_t(a->slot())])
                    row.object->markUnloaded(a);
        }
        for (const Row &row : m_rows)
            for (const DSRelationshipDescription *r : row.entity->relationships())
                if (!r->isToMany() && row.toOne[size_t(r->slot())] != 0)
                    link(row.object, r, find(r->destinationEntity(), row.toOne[size_t(r->slot())]));
        for (const Pair &pair : m_pairs) {
            DSManagedObject *owner = find(pair.relationship->entity(), pair.owner);
            DSManagedObject *member = find(pair.relationship->destinationEntity(), pair.member);
            link(owner, pair.relationship, member);
        }
        // The last number of a hierarchy is the larger of the highest row and the recorded one.
        // With rows up to 40 and a recorded 57, it becomes 57, so the numbers of objects deleted
        // since remain counted.
        for (const Row &row : m_rows)
            m_context->m_lastNumber[row.entity->rootEntity()] =
                qMax(m_context->m_lastNumber.value(row.entity->rootEntity()), row.number);
        for (auto it = m_store->m_storedLastNumbers.cbegin(); it != m_store->m_storedLastNumbers.cend(); ++it)
            m_context->m_lastNumber[it.key()] = qMax(m_context->m_lastNumber.value(it.key()), it.value());
        for (const Row &row : m_rows)
            row.object->awakeFromFetch();
    }

    // Sets one side as stored and the inverse side to match, untracked.
    static void link(DSManagedObject *object, const DSRelationshipDescription *r, DSManagedObject *target)
    {
        // Either end may be null when find() met a reference to nothing, and then both sides stay
        // as they were.
        if (!object || !target)
            return;
        if (r->isToMany())
            object->m_toMany.edit(size_t(r->slot())).insert(target);
        else
            object->m_toOne[size_t(r->slot())] = target;
        // A relationship stored at both ends is linked twice. When the ends agree, the second call
        // changes nothing: a to-one gets the same target again and a set refuses a member it
        // already has.
        if (const DSRelationshipDescription *inverse = r->inverseRelationship()) {
            if (inverse->isToMany())
                target->m_toMany.edit(size_t(inverse->slot())).insert(object);
            else
                target->m_toOne[size_t(inverse->slot())] = object;
        }
    }

    DSPersistentStore *m_store;
    DSManagedObjectContext *m_context;
    std::vector<Row> m_rows;
    // Per column of the table being read, whether the file lacks it.
    std::vector<bool> m_lacking;
    // From a root entity to its object numbers, and from each number to the row's index in m_rows.
    QHash<const DSEntityDescription *, QHash<qint64, size_t>> m_rowIndex;
    std::vector<Pair> m_pairs;
};

// Writes the changes of one save inside a transaction the caller opened.
class DSPersistentStore::Writer
{
public:
    // The connection is passed in and not taken from the store, because a first save writes to the
    // partial file while the store's own connection is still null.
    Writer(const DSPersistentStore *store, sqlite3 *db) : m_store(store), m_schema(store->m_schema), m_db(db) {}

    bool run(const Changes &changes, DSStoreError *error)
    {
        qint64 written = 0;
        // Every object deleted, inserted or updated counts as one step, and so does every entry of
        // m_pendingData, even one without binary attributes. One deletion and two insertions make
        // 1 + 2 + 2 = 5 calls.
        auto progress = [&] {
            if (s_saveProgressHook)
                s_saveProgressHook(++written);
        };
        // Deletions go first: remove() clears all join pairs that name the object, and run later
        // it would also take pairs the insertions and updates had just written.
        for (DSManagedObject *o : changes.deleted) {
            if (!remove(o))
                return fail(error, QStringLiteral("delete"), o);
            progress();
        }
        for (DSManagedObject *o : changes.inserted) {
            if (!insert(o))
                return fail(error, QStringLiteral("insert"), o);
            progress();
        }
        for (DSManagedObject *o : changes.updated) {
            if (!update(o))
                return fail(error, QStringLiteral("update"), o);
            progress();
        }
        // Binary data goes after every row, so the entity tables' pages lie
        // together in a new file instead of between megabytes of data.
        for (const auto &[o, properties] : m_pendingData) {
            if (!writeData(o, properties))
                return fail(error, QStringLiteral("write of the binary data"), o);
            progress();
        }
        // The numbers are recorded in the same transaction as the rows, so the two cannot disagree
        // after a crash. An UPDATE changes existing rows only, so the rows of Z_ENTITY must
        // already be there.
        DSSqliteStatement s(m_db, QStringLiteral("UPDATE Z_ENTITY SET max_pk = ? WHERE name = ?"));
        for (auto it = changes.lastNumbers.cbegin(); it != changes.lastNumbers.cend(); ++it) {
            s.reset();
            s.bindInt64(1, it.value());
            s.bindText(2, it.key()->name());
            if (!s.run())
                return ds_store_fail(error, DSStoreError::SaveFailed,
                                     QStringLiteral("Could not save “%1”: recording the last object numbers failed: %2")
                                         .arg(fileLabel(m_store->m_path), ds_sqlite_error(m_db)),
                                     ds_sqlite_error(m_db), diskFull(m_db));
        }
        return true;
    }

private:
    bool fail(DSStoreError *error, const QString &step, const DSManagedObject *o)
    {
        // The reason is read from the connection's last error, so no other statement may run
        // between the failed step and this call.
        return ds_store_fail(error, DSStoreError::SaveFailed,
                             QStringLiteral("Could not save “%1”: the %2 of %3 failed: %4")
                                 .arg(fileLabel(m_store->m_path), step, objectLabel(o), ds_sqlite_error(m_db)),
                             ds_sqlite_error(m_db), diskFull(m_db));
    }

    // Prepares each statement text once per save and reuses it. References handed out stay valid
    // while others are added, because a std::map does not move its elements. The caller binds
    // every parameter anew, since a reset in SQLite keeps the old bindings.
    DSSqliteStatement &statement(const QString &sql)
    {
        auto it = m_statements.find(sql);
        if (it == m_statements.end())
            it = m_statements.emplace(sql, DSSqliteStatement(m_db, sql)).first;
        it->second.reset();
        return it->second;
    }

    // Binds a property's value; binary data binds its length (writeData()
    // stores the bytes).
    void bind(DSSqliteStatement &s, int i, const DSManagedObject *o, const DSPropertyDescription *p)
    {
        if (p->isRelationship()) {
            const DSManagedObject *target = o->m_toOne[size_t(p->slot())];
            // A target deleted under the rule none keeps its number, so the
            // reference comes back if an undo revives it.
            target ? s.bindInt64(i, target->m_number) : s.bindNull(i);
            return;
        }
        auto *a = static_cast<const DSAttributeDescription *>(p);
        ds_bind_attribute_value(s, i, a, o->loadedAttribute(a));
    }

    // The reset also follows a failed run, so that no statement is left active on the connection
    // when the transaction ends.
    bool runAndRelease(DSSqliteStatement &s)
    {
        const bool ok = s.run();
        s.reset();
        return ok;
    }

    // Stores or removes the bytes of the binary attributes among properties.
    bool writeData(const DSManagedObject *o, const std::vector<const DSPropertyDescription *> &properties)
    {
        const DSStoreSchema::Table &table = m_schema.tableFor(o->m_entity);
        for (const DSPropertyDescription *p : properties) {
            const QString &dataTable = table.columns[size_t(m_schema.columnOf(p))].dataTable;
            if (dataTable.isEmpty())
                continue;
            // A null value removes the object's data row. An empty array that is not null is kept
            // as a row of zero bytes, so the two stay distinct.
            const QVariant &value = o->loadedAttribute(static_cast<const DSAttributeDescription *>(p));
            const bool none = value.isNull();
            // Shares the object's array and is bound in place: tens of
            // megabytes are never copied (unless a transformer makes new ones).
            QByteArray data = value.toByteArray();
            if (!none && !transformForStore(static_cast<const DSAttributeDescription *>(p), &data))
                return false;
            // An updated object may or may not have a data row already. INSERT OR REPLACE covers
            // both, and the DELETE for a null value succeeds when there is no row.
            DSSqliteStatement &s = statement(none ? QStringLiteral("DELETE FROM %1 WHERE Z_PK = ?").arg(ds_sqlite_quote(dataTable))
                                                  : QStringLiteral("INSERT OR REPLACE INTO %1 (Z_PK, data) VALUES (?, ?)").arg(ds_sqlite_quote(dataTable)));
            s.bindInt64(1, o->m_number);
            // The statement refers to the bytes of the local array without copying them, so the
            // array has to outlive the run below.
            if (!none)
                s.bindStaticBlob(2, data);
            if (!s.isValid() || !runAndRelease(s))
                return false;
        }
        return true;
    }

    // The stored form of a binary value under its attribute's transformer;
    // false for a transformer that is not registered or that fails.
    static bool transformForStore(const DSAttributeDescription *a, QByteArray *data)
    {
        if (a->valueTransformerName().isEmpty())
            return true;
        const auto transformer = DSValueTransformer::valueTransformerForName(a->valueTransformerName());
        const std::optional<QByteArray> stored = transformer ? transformer->transformedValue(*data) : std::nullopt;
        // A failed transformation fails the save. Storing the plain bytes instead would make
        // loadValue() apply the reverse transformation to data that was never transformed.
        if (!stored) {
            qWarning("The value transformer “%s” of %s could not transform it", qPrintable(a->valueTransformerName()),
                     qPrintable(a->name()));
            return false;
        }
        *data = *stored;
        return true;
    }

    // Lists the properties that have a column, in the entity's own order. Callers build the column
    // list and bind the values from the same result, which keeps the two in step. The unsaved
    // flags are looked up by index(), while values are looked up by slot().
    std::vector<const DSPropertyDescription *> storedProperties(const DSManagedObject *o, bool dirtyOnly) const
    {
        std::vector<const DSPropertyDescription *> result;
        for (const DSPropertyDescription *p : o->m_entity->properties()) {
            if (m_schema.columnOf(p) < 0)
                continue;
            if (dirtyOnly && !o->m_unsavedProperties.test(size_t(p->index())))
                continue;
            result.push_back(p);
        }
        return result;
    }

    bool insert(const DSManagedObject *o)
    {
        const DSStoreSchema::Table &table = m_schema.tableFor(o->m_entity);
        const auto properties = storedProperties(o, false);
        QStringList names{QStringLiteral("Z_PK"), QStringLiteral("Z_ENT")};
        for (const DSPropertyDescription *p : properties)
            names << ds_sqlite_quote(table.columns[size_t(m_schema.columnOf(p))].name);
        // Two stored properties a and b give the columns (Z_PK, Z_ENT, a, b) and four
        // placeholders. Parameters count from 1, so property i is bound at i + 3.
        DSSqliteStatement &s = statement(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                             .arg(ds_sqlite_quote(table.name), names.join(QStringLiteral(", ")),
                                                  QStringList(names.size(), QStringLiteral("?")).join(QStringLiteral(", "))));
        if (!s.isValid())
            return false;
        s.bindInt64(1, o->m_number);
        s.bindText(2, o->m_entity->name());
        for (size_t i = 0; i < properties.size(); ++i)
            bind(s, int(i) + 3, o, properties[i]);
        // Queued for the end of run(), so the object must stay alive until then. Entries without
        // binary attributes pass through writeData() without a statement.
        m_pendingData.emplace_back(o, properties);
        return runAndRelease(s) && writeJoins(o, false);
    }

    bool update(const DSManagedObject *o)
    {
        const auto properties = storedProperties(o, true);
        // The list is empty when only a relationship kept in a join table changed. The row is then
        // left alone, but writeJoins() still has to run.
        if (!properties.empty()) {
            const DSStoreSchema::Table &table = m_schema.tableFor(o->m_entity);
            QStringList sets;
            for (const DSPropertyDescription *p : properties)
                sets << ds_sqlite_quote(table.columns[size_t(m_schema.columnOf(p))].name) + QStringLiteral(" = ?");
            // The text depends on which properties changed, so every combination becomes a
            // prepared statement of its own. With two changed properties they bind at 1 and 2, and
            // the object's number at 3.
            DSSqliteStatement &s = statement(QStringLiteral("UPDATE %1 SET %2 WHERE Z_PK = ?")
                                                 .arg(ds_sqlite_quote(table.name), sets.join(QStringLiteral(", "))));
            if (!s.isValid())
                return false;
            for (size_t i = 0; i < properties.size(); ++i)
                bind(s, int(i) + 1, o, properties[i]);
            s.bindInt64(int(properties.size()) + 1, o->m_number);
            if (!runAndRelease(s))
                return false;
            m_pendingData.emplace_back(o, properties);
        }
        return writeJoins(o, true);
    }

    // Rewrites the pairs of each join table this object owns.
    bool writeJoins(const DSManagedObject *o, bool dirtyOnly)
    {
        for (const DSRelationshipDescription *r : o->m_entity->relationships()) {
            const DSStoreSchema::JoinTable *join = m_schema.joinTableOf(r);
            // The two directions of a relationship can share one join table, and only the
            // direction the schema names as owner writes it. Otherwise the same pairs would be
            // written from both ends, with the columns swapped for one of them.
            if (!join || join->owner != r)
                continue;
            if (dirtyOnly && !o->m_unsavedProperties.test(size_t(r->index())))
                continue;
            // All pairs of the owner are dropped and the present ones inserted. Going from members
            // 4 and 7 to 7 and 9 deletes two rows and inserts two, so no earlier state is needed
            // for comparison. For a new object there is nothing to delete.
            DSSqliteStatement &clear = statement(QStringLiteral("DELETE FROM %1 WHERE Z_OWNER = ?").arg(ds_sqlite_quote(join->name)));
            clear.bindInt64(1, o->m_number);
            if (!clear.isValid() || !runAndRelease(clear))
                return false;
            for (const DSManagedObject *member : o->m_toMany[size_t(r->slot())]) {
                DSSqliteStatement &add = statement(QStringLiteral("INSERT INTO %1 (Z_OWNER, Z_MEMBER) VALUES (?, ?)").arg(ds_sqlite_quote(join->name)));
                add.bindInt64(1, o->m_number);
                add.bindInt64(2, member->m_number);
                if (!add.isValid() || !runAndRelease(add))
                    return false;
            }
        }
        return true;
    }

    bool remove(const DSManagedObject *o)
    {
        const DSStoreSchema::Table &table = m_schema.tableFor(o->m_entity);
        // The binary values lie in tables of their own under the same number, so the object's data
        // rows have to be deleted along with its entity row.
        QStringList tables{table.name};
        for (const DSStoreSchema::Column &c : table.columns)
            if (!c.dataTable.isEmpty())
                tables << c.dataTable;
        for (const QString &name : tables) {
            DSSqliteStatement &s = statement(QStringLiteral("DELETE FROM %1 WHERE Z_PK = ?").arg(ds_sqlite_quote(name)));
            s.bindInt64(1, o->m_number);
            if (!s.isValid() || !runAndRelease(s))
                return false;
        }
        for (const DSStoreSchema::JoinTable &join : m_schema.joinTables()) {
            // Both columns are checked, because the object may be the owner in one pair and the
            // member in another. In a relationship between objects of the same entity both sides
            // apply, and both deletions run.
            for (const bool asOwner : {true, false}) {
                const DSEntityDescription *side = asOwner ? join.owner->entity() : join.owner->destinationEntity();
                if (!o->m_entity->isKindOfEntity(side))
                    continue;
                DSSqliteStatement &d = statement(QStringLiteral("DELETE FROM %1 WHERE %2 = ?")
                                                     .arg(ds_sqlite_quote(join.name), asOwner ? QStringLiteral("Z_OWNER") : QStringLiteral("Z_MEMBER")));
                d.bindInt64(1, o->m_number);
                if (!d.isValid() || !runAndRelease(d))
                    return false;
            }
        }
        return true;
    }

    const DSPersistentStore *m_store;
    const DSStoreSchema &m_schema;
    sqlite3 *m_db;
    std::map<QString, DSSqliteStatement> m_statements;
    std::vector<std::pair<const DSManagedObject *, std::vector<const DSPropertyDescription *>>> m_pendingData;
};

// Touches no file. The schema is built from *m_model, so m_model must be declared before m_schema
// in the class: members are initialised in the order of their declaration.
DSPersistentStore::DSPersistentStore(const QString &path, const DSStoreOptions &options,
                                     std::shared_ptr<const DSManagedObjectModel> model, const QString &identifier)
    : m_path(path), m_options(options), m_model(std::move(model)), m_schema(*m_model), m_identifier(identifier)
{
}

DSPersistentStore::~DSPersistentStore()
{
    closeConnection();
}

void DSPersistentStore::setSaveProgressHook(SaveProgressHook hook)
{
    s_saveProgressHook = hook;
}

// Builds the full message from the step, the file name and the reason, and passes the bare reason
// along as well. “Could not save”, a.db and “the store is read-only” become: Could not save
// “a.db”: the store is read-only.
bool DSPersistentStore::fail(DSStoreError *error, DSStoreError::Code code, const QString &what, const QString &why,
                             bool diskFull) const
{
    return ds_store_fail(error, code, QStringLiteral("%1 “%2”: %3").arg(what, fileLabel(m_path), why), why, diskFull);
}

bool DSPersistentStore::metadataForStoreAtPath(const QString &path, DSStoreMetadata *metadata, DSStoreError *error)
{
    QString why;
    // Uses a read-only connection of its own and needs no model, so a file can be examined before
    // anyone decides how to open it. If opening fails, db is null and the close below does
    // nothing.
    sqlite3 *db = openDatabase(path, SQLITE_OPEN_READONLY, &why);
    const bool ok = db && readMetadata(db, metadata, nullptr, &why);
    sqlite3_close_v2(db);
    return ok || ds_store_fail(error, DSStoreError::StoreOpenFailed,
                               QStringLiteral("Could not open the store “%1”: %2").arg(fileLabel(path), why), why);
}

std::unique_ptr<DSPersistentStore> DSPersistentStore::openFile(const QString &path, const DSStoreOptions &options,
                                                               std::shared_ptr<const DSManagedObjectModel> model,
                                                               DSStoreError *error)
{
    std::unique_ptr<DSPersistentStore> store(new DSPersistentStore(path, options, std::move(model), QString()));
    if (!store->openConnection(path, error))
        return nullptr;
    DSStoreMetadata metadata;
    QHash<QString, qint64> maxNumbers;
    QString why;
    if (!readMetadata(store->m_db, &metadata, &maxNumbers, &why)) {
        store->fail(error, DSStoreError::StoreOpenFailed, QStringLiteral("Could not open the store"), why);
        return nullptr;
    }
    if (!options.ignoreVersioning) {
        // Differing hashes end the opening unless checkSchemaGap() finds that the difference can
        // be bridged. With ignoreVersioning neither check runs and no gap is noted, so a load then
        // selects every column of the schema by name.
        const QHash<QString, QByteArray> expected = store->m_model->entityVersionHashesByName();
        if (metadata.entityVersionHashes != expected && !store->checkSchemaGap(metadata, error))
            return nullptr;
    }
    store->m_identifier = metadata.identifier;
    // Only root entities carry a last number, as their sub-entities share it. Names that the model
    // does not know are dropped.
    for (auto it = maxNumbers.cbegin(); it != maxNumbers.cend(); ++it)
        if (const DSEntityDescription *root = store->m_model->entityNamed(it.key()); root && !root->superentity())
            store->m_storedLastNumbers.insert(root, it.value());
    return store;
}

bool DSPersistentStore::checkSchemaGap(const DSStoreMetadata &metadata, DSStoreError *error)
{
    // The entity that differs first in the model's order names the model
    // change in the message.
    QString entity;
    // An entity missing from the file yields an empty hash, so a newly added entity counts as
    // differing as well.
    for (const DSEntityDescription *e : m_model->entities())
        if (metadata.entityVersionHashes.value(e->name()) != e->versionHash()) {
            entity = e->name();
            break;
        }
    QString why = QStringLiteral("its store version is %1").arg(metadata.storeVersion);
    // A gap is considered only between two forms of the same model and version. When either
    // differs, the version set above stays as the reason; otherwise between() is given the chance
    // to supply its own.
    if (metadata.storeVersion == m_model->version() && metadata.modelName == m_model->name()) {
        const QList<QString> stored = metadata.entityVersionHashes.keys();
        m_gap = DSStoreSchemaGap::between(m_db, m_schema, *m_model, QSet<QString>(stored.cbegin(), stored.cend()), &why);
        if (m_gap)
            return true;
    }
    const QString saved = QStringLiteral("it was saved under another entity model (%1 version %2)")
                              .arg(metadata.modelName).arg(metadata.storeVersion);
    // The entity name stays empty when every entity of the model matches and the file merely has
    // one more, which is also a difference. The message then leaves out that part.
    return fail(error, DSStoreError::IncompatibleModel, QStringLiteral("Could not open the store"),
                entity.isEmpty() ? QStringLiteral("%1: %2").arg(saved, why)
                                 : QStringLiteral("%1; the entity “%2” differs: %3").arg(saved, entity, why));
}

// Only remembers where the store will be. The first save() finds no connection and creates the
// file.
std::unique_ptr<DSPersistentStore> DSPersistentStore::newFile(const QString &path, const DSStoreOptions &options,
                                                              std::shared_ptr<const DSManagedObjectModel> model,
                                                              const QString &identifier)
{
    return std::unique_ptr<DSPersistentStore>(new DSPersistentStore(path, options, std::move(model), identifier));
}

bool DSPersistentStore::openConnection(const QString &path, DSStoreError *error)
{
    QString why;
    sqlite3 *db = openDatabase(path, m_options.readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE, &why);
    if (!db || !applyPragmas(db, false, &why)) {
        // The reason is read from the connection, so this has to come before closing it.
        const QString reason = openingReason(db, why);
        sqlite3_close_v2(db);
        return ds_store_fail(error, DSStoreError::StoreOpenFailed,
                             QStringLiteral("Could not open the store “%1”: %2").arg(fileLabel(path), why), reason);
    }
    closeConnection();
    m_db = db;
    return true;
}

void DSPersistentStore::closeConnection()
{
    sqlite3_close_v2(m_db);
    m_db = nullptr;
}

bool DSPersistentStore::applyPragmas(sqlite3 *db, bool partialFile, QString *error) const
{
    static const QRegularExpression name(QStringLiteral("^[A-Za-z_]+$"));
    static const QRegularExpression plain(QStringLiteral("^-?[A-Za-z0-9_]+$"));
    QList<std::pair<QString, QString>> pragmas;
    if (partialFile) {
        // Nobody reads a side file before it is complete and synced: it
        // needs no journal, and one sync at the end.
        pragmas << std::make_pair(QStringLiteral("journal_mode"), QStringLiteral("OFF"))
                << std::make_pair(QStringLiteral("synchronous"), QStringLiteral("OFF"));
    } else if (!m_options.readOnly) {
        pragmas << std::make_pair(QStringLiteral("synchronous"), QStringLiteral("FULL"));
    }
    for (const auto &[key, value] : m_options.pragmas) {
        const QString lower = key.toLower();
        // Options must not bring back the journal or the syncs that a partial file goes without,
        // so these keys are skipped, whatever their case.
        if (partialFile && (lower == QLatin1String("journal_mode") || lower == QLatin1String("synchronous")
                            || lower == QLatin1String("locking_mode")))
            continue;
        pragmas << std::make_pair(key, value);
    }
    for (const auto &[key, value] : pragmas) {
        if (!name.match(key).hasMatch()) {
            if (error)
                *error = QStringLiteral("“%1” is not a pragma name").arg(key);
            return false;
        }
        QString literal = value;
        // A plain value such as WAL or -2000 goes in bare. Anything else becomes a quoted string
        // with its quotes doubled, so it's turns into 'it''s'.
        if (!plain.match(value).hasMatch())
            literal = QLatin1Char('\'') + QString(value).replace(QLatin1Char('\''), QLatin1String("''")) + QLatin1Char('\'');
        QString why;
        if (!ds_sqlite_exec(db, QStringLiteral("PRAGMA %1 = %2").arg(key, literal), &why)) {
            if (error)
                *error = QStringLiteral("the pragma %1 = %2 failed: %3").arg(key, value, why);
            return false;
        }
    }
    return true;
}

bool DSPersistentStore::load(DSManagedObjectContext *context, DSStoreError *error)
{
    if (!m_db)
        return ds_store_fail(error, DSStoreError::StoreNotFound, QStringLiteral("The store “%1” has no file yet").arg(fileLabel(m_path)));
    // One read transaction, so the rows and pairs are one consistent state.
    QString why;
    if (!ds_sqlite_exec(m_db, QStringLiteral("BEGIN"), &why))
        return fail(error, DSStoreError::StoreOpenFailed, QStringLiteral("Could not read the store"), why);
    Loader loader(this, context);
    const bool ok = loader.run(error);
    // Nothing was written, so COMMIT merely ends the read transaction, after a failed load as
    // well. Left open, it would make the BEGIN of the next save fail.
    ds_sqlite_exec(m_db, QStringLiteral("COMMIT"));
    return ok;
}

// Opens the stored bytes of one value for reading, with the object's number as the row id in the
// data table. Answers null when there is no connection, no column or no data row. The caller
// closes the handle, and must do so before giving the connection back.
sqlite3_blob *DSPersistentStore::openValueBlob(sqlite3 *db, const DSManagedObject *object,
                                              const DSAttributeDescription *attribute) const
{
    const DSStoreSchema::Table &table = m_schema.tableFor(object->entity());
    const int column = m_schema.columnOf(attribute);
    sqlite3_blob *blob = nullptr;
    if (!db || column < 0
        || sqlite3_blob_open(db, "main", table.columns[size_t(column)].dataTable.toUtf8().constData(), "data",
                             object->m_number, 0, &blob) != SQLITE_OK) {
        sqlite3_blob_close(blob);
        return nullptr;
    }
    return blob;
}

// Call this before the reading threads start, as takeReader() looks at the flag without taking the
// lock. Without a file the flag stays false.
void DSPersistentStore::beginConcurrentReads()
{
    m_concurrentReads = m_db != nullptr;
}

// Call this after the last concurrent loadValue() has returned: it closes the connections in the
// idle list, and one still lent out is not among them.
void DSPersistentStore::endConcurrentReads()
{
    const std::lock_guard held(m_readersLock);
    m_concurrentReads = false;
    for (sqlite3 *db : m_idleReaders)
        sqlite3_close_v2(db);
    m_idleReaders.clear();
}

// Lends a connection for one read; every call needs a matching giveReader(). Outside concurrent
// reading that is the store's own connection, or null without a file. Otherwise an idle reader is
// taken or a new one opened, so there are at most as many readers as there were reads at once.
sqlite3 *DSPersistentStore::takeReader()
{
    if (!m_concurrentReads)
        return m_db;
    {
        const std::lock_guard held(m_readersLock);
        if (!m_idleReaders.empty()) {
            sqlite3 *db = m_idleReaders.back();
            m_idleReaders.pop_back();
            return db;
        }
    }
    // The store's connection is serialised: a read falls back to it, one at
    // a time, when the file takes no other reader.
    const char *file = sqlite3_db_filename(m_db, "main");
    // Opened after the lock is released, so a slow open does not hold up the other threads. The
    // file name is empty for a database that is in memory, and then the store's own connection
    // serves.
    sqlite3 *db = file && *file ? openDatabase(QFile::decodeName(file), SQLITE_OPEN_READONLY, nullptr) : nullptr;
    return db ? db : m_db;
}

void DSPersistentStore::giveReader(sqlite3 *db)
{
    // The store's own connection must not enter the idle list, or endConcurrentReads() would close
    // it. This also covers the null that takeReader() lends when there is no file.
    if (db == m_db)
        return;
    const std::lock_guard held(m_readersLock);
    m_idleReaders.push_back(db);
}

// Gives the length without reading the bytes, or -1 when there is no value to open. Under a value
// transformer this is the length of the stored form, not of the value loadValue() returns.
qint64 DSPersistentStore::valueBytes(const DSManagedObject *object, const DSAttributeDescription *attribute) const
{
    sqlite3_blob *blob = openValueBlob(m_db, object, attribute);
    if (!blob)
        return -1;
    const qint64 bytes = sqlite3_blob_bytes(blob);
    sqlite3_blob_close(blob);
    return bytes;
}

// Reads one binary value over a lent connection and undoes its transformer. Failures are logged
// and answered with a null variant, except that running out of memory for the array is thrown on
// to the caller.
QVariant DSPersistentStore::loadValue(const DSManagedObject *object, const DSAttributeDescription *attribute)
{
    sqlite3 *db = takeReader();
    sqlite3_blob *blob = openValueBlob(db, object, attribute);
    if (!blob) {
        // The message belongs to the connection, so it is read before giveReader(): another thread
        // could take the connection at once and overwrite it.
        qWarning("Could not read %s of %s from the store %s: %s", qPrintable(attribute->name()),
                 qPrintable(objectLabel(object)), qPrintable(m_path), db ? sqlite3_errmsg(db) : "no file");
        giveReader(db);
        return QVariant();
    }
    // Read straight into the array: a blob of tens of megabytes is never
    // held twice.
    QByteArray data;
    int rc = SQLITE_NOMEM;
    try {
        data = QByteArray(sqlite3_blob_bytes(blob), Qt::Uninitialized);
        ds_advise_fresh_pages(data.data(), size_t(data.size()));
        rc = sqlite3_blob_read(blob, data.data(), int(data.size()), 0);
    } catch (...) {
        // The blob handle belongs to the connection and is closed first. Without this branch a
        // failed allocation would leave the handle open and the reader missing from the idle list.
        sqlite3_blob_close(blob);
        giveReader(db);
        throw;
    }
    sqlite3_blob_close(blob);
    giveReader(db);
    if (rc != SQLITE_OK) {
        // The text comes from the saved code and not from the connection, which may be in use by
        // another thread by now.
        qWarning("Could not read %s of %s from the store %s: %s", qPrintable(attribute->name()),
                 qPrintable(objectLabel(object)), qPrintable(m_path), sqlite3_errstr(rc));
        return QVariant();
    }
    if (attribute->valueTransformerName().isEmpty())
        return data;
    const auto transformer = DSValueTransformer::valueTransformerForName(attribute->valueTransformerName());
    const std::optional<QByteArray> value = transformer ? transformer->reverseTransformedValue(data) : std::nullopt;
    if (!value)
        qWarning("Could not read %s of %s from the store %s: its value transformer “%s” %s", qPrintable(attribute->name()),
                 qPrintable(objectLabel(object)), qPrintable(m_path), qPrintable(attribute->valueTransformerName()),
                 transformer ? "does not take the stored bytes" : "is not registered");
    return value ? QVariant(*value) : QVariant();
}

// Writes all changes or none. Success means that the transaction was committed, or that the new
// file is in place and open; after a failed transaction the file holds what it held before.
bool DSPersistentStore::save(const Changes &changes, DSStoreError *error)
{
    if (m_options.readOnly)
        return fail(error, DSStoreError::ReadOnlyStore, QStringLiteral("Could not save"), QStringLiteral("the store is read-only"));
    if (!m_db)
        return writeNewFile(changes, error);
    QString why;
    // IMMEDIATE takes the write lock at the start. Another writer is thus met here, after the busy
    // timeout, and not halfway through the changes.
    if (!ds_sqlite_exec(m_db, QStringLiteral("BEGIN IMMEDIATE"), &why))
        return fail(error, DSStoreError::SaveFailed, QStringLiteral("Could not save"), why, diskFull(m_db));
    // A file saved under an earlier form of the model takes the current
    // form in the same transaction as the changes: a crash leaves it whole
    // in its old form. (A failure is read before the rollback sets its own.)
    if (m_gap && !m_gap->fill(m_db, m_schema, *m_model, &why)) {
        const bool full = diskFull(m_db);
        ds_sqlite_exec(m_db, QStringLiteral("ROLLBACK"));
        return fail(error, DSStoreError::SaveFailed, QStringLiteral("Could not save"), why, full);
    }
    Writer writer(this, m_db);
    if (!writer.run(changes, error)) {
        // The writer has already put its reason into error, so the rollback can no longer disturb
        // it.
        ds_sqlite_exec(m_db, QStringLiteral("ROLLBACK"));
        return false;
    }
    // A COMMIT that fails, for example on a lock, can leave the transaction open. Unless it is
    // rolled back, the next BEGIN would fail.
    if (!ds_sqlite_exec(m_db, QStringLiteral("COMMIT"), &why)) {
        const bool full = diskFull(m_db);
        ds_sqlite_exec(m_db, QStringLiteral("ROLLBACK"));
        return fail(error, DSStoreError::SaveFailed, QStringLiteral("Could not save"), why, full);
    }
    // Cleared only after the commit. After a rollback the file still has its old form, and the
    // next load or save needs the gap again.
    m_gap.reset();
    return true;
}

bool DSPersistentStore::fillNewFile(sqlite3 *db, const Changes &changes, DSStoreError *error) const
{
    QString why;
    QStringList setup{QStringLiteral("PRAGMA application_id = %1").arg(k_applicationId),
                      QStringLiteral("PRAGMA user_version = %1").arg(m_model->version()),
                      QStringLiteral("BEGIN")};
    setup << m_schema.createStatements();
    if (!applyPragmas(db, true, &why))
        return fail(error, DSStoreError::SaveFailed, QStringLiteral("Could not save"), why, diskFull(db));
    for (const QString &sql : setup)
        if (!ds_sqlite_exec(db, sql, &why))
            return fail(error, DSStoreError::SaveFailed, QStringLiteral("Could not save"), why, diskFull(db));
    DSSqliteStatement meta(db, QStringLiteral("INSERT INTO Z_METADATA (key, value) VALUES (?, ?)"));
    // These are the keys readMetadata() looks for; a file without the right format or a
    // well-formed identifier would be refused when opened again.
    const QList<std::pair<QString, QString>> values{
        {QStringLiteral("format"), QString::number(k_formatVersion)},
        {QStringLiteral("identifier"), m_identifier},
        {QStringLiteral("model_name"), m_model->name()},
        {QStringLiteral("store_version"), QString::number(m_model->version())}};
    for (const auto &[key, value] : values) {
        meta.reset();
        meta.bindText(1, key);
        meta.bindText(2, value);
        if (!meta.run())
            return fail(error, DSStoreError::SaveFailed, QStringLiteral("Could not save"), ds_sqlite_error(db),
                        diskFull(db));
    }
    // The entity rows must exist before the writer runs: it records the last numbers with an
    // UPDATE, which would pass over a missing row without an error.
    if (!ds_write_entity_rows(db, *m_model))
        return fail(error, DSStoreError::SaveFailed, QStringLiteral("Could not save"), ds_sqlite_error(db),
                        diskFull(db));
    Writer writer(this, db);
    if (!writer.run(changes, error))
        return false;
    return ds_sqlite_exec(db, QStringLiteral("COMMIT"), &why)
           || fail(error, DSStoreError::SaveFailed, QStringLiteral("Could not save"), why, diskFull(db));
}

bool DSPersistentStore::writeNewFile(const Changes &changes, DSStoreError *error)
{
    const QString partial = ds_store_partial_path(m_path);
    // A partial file left by an interrupted save would otherwise be opened and written on top of.
    QFile::remove(partial);
    QString why;
    sqlite3 *db = openDatabase(partial, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, &why);
    if (!db)
        return fail(error, DSStoreError::FileOperationFailed, QStringLiteral("Could not save"), why);
    const bool filled = fillNewFile(db, changes, error);
    // By now fillNewFile() has returned and its statements are gone. This matters because
    // sqlite3_close_v2() reports success but puts off the closing while any statement remains.
    const bool closed = sqlite3_close_v2(db) == SQLITE_OK;
    // The order carries the guarantee: the file is complete, closed and synced before it takes the
    // final name. Replacing first could leave that name on half-written data after a power loss.
    if (filled && closed && ds_store_sync_file(partial, &why) && ds_store_replace_file(partial, m_path, &why))
        return openConnection(m_path, error);
    // Read before the removal below, which may change errno. It says something only if the close
    // succeeded and the sync or the replacement was tried.
    const bool full = closed && diskFullErrno();
    QFile::remove(partial);
    // fillNewFile() has already reported why, and a second report would replace that with a vaguer
    // one.
    if (!filled)
        return false;
    return fail(error, DSStoreError::FileOperationFailed, QStringLiteral("Could not save"),
                closed ? why : QStringLiteral("the new file could not be closed"), full);
}

bool DSPersistentStore::copyTo(const QString &newPath, const DSStoreOptions &options, DSStoreError *error)
{
    // The same path means there is nothing to copy. The store then also keeps its present options,
    // and those passed in are not applied.
    if (QFileInfo(newPath).absoluteFilePath() == QFileInfo(m_path).absoluteFilePath())
        return true;
    // Without a file there is nothing to copy either. The store takes the new path, and its first
    // save writes there.
    if (!m_db)
        return setPath(newPath, options, error);
    const QString partial = ds_store_partial_path(newPath);
    QFile::remove(partial);
    QString why;
    bool full = false;
    sqlite3 *db = openDatabase(partial, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, &why);
    if (db) {
        // The backup copies pages, binary data included, without loading any
        // of it into objects.
        sqlite3_backup *backup = sqlite3_backup_init(db, "main", m_db, "main");
        int rc = backup ? SQLITE_OK : SQLITE_ERROR;
        // A step answers SQLITE_OK while pages remain and SQLITE_DONE when the last are copied. A
        // store of 2500 pages takes steps of 1024, 1024 and 452, and the hook hears of chunks 1
        // and 2. Any other code, a lock included, ends the copy as failed.
        for (qint64 chunk = 1; rc == SQLITE_OK; ++chunk) {
            rc = sqlite3_backup_step(backup, k_backupChunkPages);
            if (rc == SQLITE_OK && s_saveProgressHook)
                s_saveProgressHook(chunk);
        }
        sqlite3_backup_finish(backup);
        if (rc != SQLITE_DONE) {
            // When the backup could not even start, SQLite leaves the reason on the destination
            // connection. It has to be read before that is closed.
            why = backup ? QString::fromUtf8(sqlite3_errstr(rc)) : ds_sqlite_error(db);
            full = (rc & 0xFF) == SQLITE_FULL || diskFull(db);
        }
        if (sqlite3_close_v2(db) != SQLITE_OK && why.isEmpty())
            why = QStringLiteral("the copy could not be closed");
    }
    // A non-empty reason marks a failure in any step above, and the file is then neither synced
    // nor moved. The new path changes only with a complete copy.
    if (!why.isEmpty() || !ds_store_sync_file(partial, &why) || !ds_store_replace_file(partial, newPath, &why)) {
        full = full || diskFullErrno();
        QFile::remove(partial);
        return ds_store_fail(error, DSStoreError::FileOperationFailed,
                             QStringLiteral("Could not copy the store “%1” to “%2”: %3").arg(fileLabel(m_path), newPath, why),
                             why, full);
    }
    return setPath(newPath, options, error);
}

bool DSPersistentStore::setPath(const QString &newPath, const DSStoreOptions &options, DSStoreError *error)
{
    const DSStoreOptions previous = std::exchange(m_options, options);
    if (m_db && !openConnection(newPath, error)) {
        m_options = previous;
        return false;
    }
    m_path = newPath;
    return true;
}
