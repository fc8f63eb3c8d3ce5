/*
 * Exercises the SQLite store through whole round trips: saving, reopening, binary data read on
 * demand, undo, moves, refusals and crashes. A typical test builds a graph in a context, attaches
 * a path, saves, then opens the file in a fresh context and compares text dumps. Where a dump says
 * too little, query() looks at the tables through SQLite and fileBytes() compares the raw file.
 * Crash tests kill a child process once it reports being halfway and examine what is left on disk.
 * The fixture gives a test its own temporary directory.
 */
#include "StoreTestSupport.h"

#include "platform/predicate/DSPredicate.h"
#include "platform/store/DSManagedObjectContext.h"
#include "platform/store/DSManagedObjectModel.h"
#include "platform/store/DSPersistentStore.h"
#include "platform/store/DSUndoManager.h"
#include "platform/store/DSValueTransformer.h"

#include <QCborMap>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <algorithm>
#include <atomic>
#include <sqlite3.h>
#include <thread>
#include <vector>

namespace {

// Reads the whole file, or answers an empty array if it cannot be opened. It serves for byte
// comparison and for loading the toy model's JSON text.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Rows of a query on a store file, read with SQLite itself, each row's
// columns joined by "|": what a person sees with `sqlite3`.
QStringList query(const QString &path, const char *sql)
{
    sqlite3 *db = nullptr;
    QStringList rows;
    // Without the create flag a mistyped path fails instead of leaving an empty database behind.
    // Write access is needed because some tests damage a store through this function.
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        // SQLite can hand back a handle even when opening fails, and that handle still has to be
        // closed; closing a null one does nothing.
        sqlite3_close(db);
        return {QStringLiteral("cannot open")};
    }
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) {
        // A statement that does not compile turns into a row with SQLite's message, so the failed
        // comparison shows the reason.
        rows << QString::fromUtf8(sqlite3_errmsg(db));
    } else {
        // An UPDATE or DROP does its work in the first step and reports that it is done, so it
        // comes back with no rows.
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            QStringList columns;
            // A NULL column gives a null pointer, which becomes empty text. NULL and an empty
            // string therefore look the same in the expected rows.
            for (int i = 0; i < sqlite3_column_count(stmt); ++i)
                columns << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, i)));
            rows << columns.join(QLatin1Char('|'));
        }
    }
    // The statement has to go first: sqlite3_close() refuses to close a connection that still has
    // one.
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return rows;
}

// Test bed of one temporary directory with helpers to write a store and to read one back.
// QTemporaryDir removes the directory when the test ends.
class DSPersistentStoreTest : public ::testing::Test
{
protected:
    QString path(const char *name) const { return dir.filePath(QString::fromLatin1(name)); }

    // A store file holding the rich graph; answers its dump.
    QString makeStore(const QString &file, qint64 archiveSize = 1 << 20)
    {
        // The objects are inserted before the store is attached, which works for a path that has
        // no file yet. An existing store refuses a context that already holds new objects, as a
        // later test shows, so callers pass a fresh path. The dump is taken after the save, from
        // memory.
        DSManagedObjectContext context(toyModel());
        buildRichGraph(context, archiveSize);
        DSStoreError error;
        EXPECT_TRUE(context.addPersistentStore(file, DSStoreOptions(), &error));
        EXPECT_TRUE(context.save(&error)) << error.message().toStdString();
        return dumpGraph(context);
    }

    QString dumpOf(const QString &file)
    {
        // A new context for each dump means that the text reflects the file and not objects left
        // over from the save.
        DSManagedObjectContext context(toyModel());
        DSStoreError error;
        EXPECT_TRUE(context.addPersistentStore(file, DSStoreOptions(), &error)) << error.message().toStdString();
        return dumpGraph(context);
    }

    QTemporaryDir dir;
};

// Starts the child in a mode that stops halfway through a save, waits until
// it says so, and kills it with SIGKILL.
void killChildHalfway(const QString &mode, const QStringList &arguments)
{
    // Fails the calling test if the child does not announce itself. The ASSERT macros need a
    // function that returns void, so there is no result to hand back.
    QProcess child;
    startChild(&child, mode, arguments);
    QByteArray out;
    // Output may arrive in pieces, so the marker is searched for in all that came so far. The loop
    // also ends when the child exits or stays silent for a minute.
    while (!out.contains("HALFWAY") && child.waitForReadyRead(60000))
        out += child.readAllStandardOutput();
    ASSERT_TRUE(out.contains("HALFWAY")) << out.toStdString();
    // The child cannot catch this signal, so no destructor, rollback or cleanup runs in it.
    child.kill(); // SIGKILL
    ASSERT_TRUE(child.waitForFinished(10000));
    // Tells a killed child from one that finished by itself before the signal came.
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);
}

} // namespace

TEST_F(DSPersistentStoreTest, EveryAttributeKindComesBackEqualInANewProcess)
{
    const QString file = path("rich.sqlite");
    DSManagedObjectContext context(toyModel());
    // 80 << 20 is 83,886,080 bytes, the length the dump is searched for below.
    DSManagedObject *main = buildRichGraph(context, 80 << 20);
    // Taken before a store is attached, so the later comparison shows that saving does not
    // renumber the object.
    const QUrl before = main->uri();
    DSStoreError error;
    ASSERT_TRUE(context.addPersistentStore(file, DSStoreOptions(), &error));
    ASSERT_TRUE(context.save(&error)) << error.message().toStdString();
    EXPECT_EQ(main->uri(), before) << "the identity given at insertion is the stored one";
    EXPECT_FALSE(main->isInserted() || main->hasChanges());
    const QString expected = dumpGraph(context);
    // These checks make sure that the dump really mentions the hard cases before it serves as a
    // yardstick; two dumps that both left them out would also be equal.
    EXPECT_TRUE(expected.contains(QStringLiteral("archive = 83886080 bytes")));
    EXPECT_TRUE(expected.contains(QStringLiteral("{1: \"one\", 2.5: \"two and a half\", -3: \"minus three\"}")));
    EXPECT_TRUE(expected.contains(QStringLiteral("1330860114(")) ) << "the tagged predicate is in the dump";

    // A new process shares no memory with this one, so what it prints can come from the file
    // alone.
    const ChildResult child = runChild(QStringLiteral("dump"), {file});
    EXPECT_EQ(child.exitCode, 0);
    EXPECT_EQ(child.output, expected);

    // What the store's own reader gives back is the same predicate tree.
    DSManagedObjectContext reopened(toyModel());
    ASSERT_TRUE(reopened.addPersistentStore(file, DSStoreOptions(), &error)) << error.message().toStdString();
    const QVariant rule = reopened.objectsOfEntity(QStringLiteral("Library"))[0]->primitiveValueForKey(QStringLiteral("rule"));
    QString why;
    const DSPredicatePtr predicate = DSPredicate::fromPropertyList(rule.value<QCborValue>(), &why);
    ASSERT_TRUE(predicate) << why.toStdString();
    // The tree and its text form are compared separately, both against a predicate parsed anew
    // from the source text.
    EXPECT_EQ(*predicate, *DSPredicate::fromString(QString::fromUtf8(k_compoundPredicateText)));
    EXPECT_EQ(predicate->toString(), DSPredicate::fromString(QString::fromUtf8(k_compoundPredicateText))->toString());
}

TEST_F(DSPersistentStoreTest, ReopenedBinaryDataWaitsInTheFileUntilRead)
{
    const QString file = path("lazy.sqlite");
    // The archive is 4 MiB here, and the main library comes first among the stored ones.
    makeStore(file, 4 << 20);
    DSManagedObjectContext context(toyModel());
    ASSERT_TRUE(context.addPersistentStore(file, DSStoreOptions()));
    DSObjectList libraries = context.objectsOfEntity(QStringLiteral("Library"));
    ASSERT_EQ(libraries.size(), 2);
    DSManagedObject *main = libraries[0];
    // Opening loads ordinary attributes such as "shelves" but leaves binary data in the file. The
    // first dataForKey() call is what brings it in.
    EXPECT_FALSE(main->isValueLoaded(QStringLiteral("archive")));
    EXPECT_TRUE(libraries[1]->isValueLoaded(QStringLiteral("shelves")));
    // A save of other changes leaves it in the file.
    main->setPrimitiveValue(QStringLiteral("renamed"), QStringLiteral("name"));
    ASSERT_TRUE(context.save());
    EXPECT_FALSE(main->isValueLoaded(QStringLiteral("archive")));
    EXPECT_EQ(main->dataForKey(QStringLiteral("archive")), patternBytes(4 << 20, 7));
    EXPECT_TRUE(main->isValueLoaded(QStringLiteral("archive")));
    // QByteArray compares an empty and a null value as equal, so the isNull() check below is
    // needed to tell stored empty data from no data.
    EXPECT_EQ(libraries[1]->dataForKey(QStringLiteral("archive")), QByteArray(""));
    EXPECT_FALSE(libraries[1]->dataForKey(QStringLiteral("archive")).isNull()) << "empty data is not none";
}

// Binary data read in on several threads at once, each object's by one
// thread, comes back as saved; once concurrent reads end, the store reads
// and saves on its own connection as before (no reader left holding the
// file).
TEST_F(DSPersistentStoreTest, BinaryDataReadsInOnSeveralThreadsAtOnce)
{
    const QString file = path("concurrent.sqlite");
    constexpr int books = 24;
    {
        DSManagedObjectContext context(toyModel());
        for (int i = 0; i < books; ++i) {
            DSManagedObject *book = context.insertNewObject(QStringLiteral("Book"));
            book->setPrimitiveValue(i, QStringLiteral("index"));
            // Length and content both depend on the index: book 3 has 65,536 + 3 = 65,539 bytes. A
            // scan handed to the wrong book would differ in size as well.
            book->setPrimitiveValue(patternBytes((64 << 10) + i, quint32(i)), QStringLiteral("scan"));
        }
        ASSERT_TRUE(context.addPersistentStore(file, DSStoreOptions()));
        ASSERT_TRUE(context.save());
    }
    DSManagedObjectContext context(toyModel());
    ASSERT_TRUE(context.addPersistentStore(file, DSStoreOptions()));
    const DSObjectList stored = context.objectsOfEntity(QStringLiteral("Book"));
    ASSERT_EQ(stored.size(), books);
    // One slot per book is laid out beforehand, so the threads write to separate elements and need
    // no lock.
    std::vector<QByteArray> scans(static_cast<size_t>(books));
    // Hands out each index once, so no book is read by two threads. Every reader takes one number
    // past the end before it stops, which leaves the counter at 24 + 4 = 28.
    std::atomic<int> next{0};
    // Has to come before the first reader starts; the matching end call waits until the readers
    // are joined.
    context.persistentStore()->beginConcurrentReads();
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t)
        readers.emplace_back([&] {
            for (int i = next++; i < books; i = next++)
                if (!stored[i]->isValueUnreadable(QStringLiteral("scan")))
                    scans[size_t(i)] = stored[i]->dataForKey(QStringLiteral("scan"));
        });
    // Joining makes the scans visible to this thread and guarantees that no reader is still at
    // work when concurrent reading ends.
    for (std::thread &reader : readers)
        reader.join();
    context.persistentStore()->endConcurrentReads();
    for (int i = 0; i < books; ++i) {
        // The expected bytes follow from the stored index and not from the position in the list,
        // so the check does not depend on store order.
        const int index = int(stored[i]->integerForKey(QStringLiteral("index")));
        EXPECT_EQ(scans[size_t(i)], patternBytes((64 << 10) + index, quint32(index))) << "book " << index;
        // Frees the bytes again, so that the next read has to go back to the file.
        ASSERT_TRUE(stored[i]->releaseStoredValue(QStringLiteral("scan")));
    }
    EXPECT_EQ(stored[3]->dataForKey(QStringLiteral("scan")).size(),
              (64 << 10) + stored[3]->integerForKey(QStringLiteral("index")))
        << "read again on the store's connection";
    // A save needs the file to itself for a moment, so it would fail if a reader's connection
    // still held a lock.
    stored[0]->setPrimitiveValue(QByteArray("edited"), QStringLiteral("scan"));
    DSStoreError error;
    ASSERT_TRUE(context.save(&error)) << error.message().toStdString();
    DSManagedObjectContext reopened(toyModel());
    ASSERT_TRUE(reopened.addPersistentStore(file, DSStoreOptions()));
    EXPECT_EQ(reopened.objectForURI(stored[0]->uri())->dataForKey(QStringLiteral("scan")), QByteArray("edited"));
}

TEST_F(DSPersistentStoreTest, ASavedDeletionCanBeUndoneWithItsBinaryData)
{
    const QString file = path("undo.sqlite");
    makeStore(file, 2 << 20);
    const QString original = dumpOf(file);
    {
        DSManagedObjectContext context(toyModel());
        ASSERT_TRUE(context.addPersistentStore(file, DSStoreOptions()));
        DSManagedObject *main = context.objectsOfEntity(QStringLiteral("Library"))[0];
        // The archive has not been read at this point. Its bytes must therefore be rescued from
        // the file when the row is deleted, or the undo would have nothing to bring back.
        ASSERT_FALSE(main->isValueLoaded(QStringLiteral("archive")));
        // The group turns the deletion, with whatever it does to related objects, into one undo
        // step.
        context.undoManager()->beginUndoGrouping();
        ASSERT_TRUE(context.deleteObject(main));
        context.undoManager()->endUndoGrouping();
        ASSERT_TRUE(context.save());
        EXPECT_TRUE(main->isFault());
        // Confirms that the row really left the file, so the undo and second save below have to
        // write it anew.
        EXPECT_EQ(query(file, "SELECT count(*) FROM Library"), QStringList{QStringLiteral("1")});
        // The undo steps back over a save: the object returns in memory first, and the next save
        // puts its row back.
        context.undoManager()->undo();
        EXPECT_FALSE(main->isFault() || main->isDeleted());
        ASSERT_TRUE(context.save());
    }
    EXPECT_EQ(dumpOf(file), original) << "the row and its data came back under the same identity";
}

// Binary data read in from the file, and unchanged since, may wait in the
// file again (its bytes freed), and reads back the same from there: again
// in place, after a move to a new file, and for the undo of a saved
// deletion. Its generation counts no read and no release. Data the file
// does not hold as it is stays in memory: changed (saved or not), undone,
// inserted, or of a context without a file; and an attribute that is not
// binary data never leaves.
TEST_F(DSPersistentStoreTest, ReadInBinaryDataMayWaitInTheFileAgain)
{
    const QString file = path("release.sqlite");
    makeStore(file, 4 << 20);
    const QString original = dumpOf(file);
    const QString archive = QStringLiteral("archive");
    const QByteArray bytes = patternBytes(4 << 20, 7);
    {
        DSManagedObjectContext context(toyModel());
        ASSERT_TRUE(context.addPersistentStore(file, DSStoreOptions()));
        DSManagedObject *main = context.objectsOfEntity(QStringLiteral("Library"))[0];
        // Releasing answers whether the value now waits in the file, so it succeeds without doing
        // anything for data that was not read in.
        EXPECT_TRUE(main->releaseStoredValue(archive)) << "never read in: it waits already";
        EXPECT_EQ(main->dataForKey(archive), bytes);
        EXPECT_TRUE(main->releaseStoredValue(archive));
        EXPECT_FALSE(main->isValueLoaded(archive));
        EXPECT_FALSE(main->releaseStoredValue(QStringLiteral("name")));
        EXPECT_EQ(main->dataForKey(archive), bytes) << "read again from the file";
        // Two reads and a release have happened by now and the counter has not moved; it follows
        // changes of the value, not its place.
        EXPECT_EQ(main->valueGeneration(archive), 0u);

        // Released before the move, so the next read has to look in the new file and not the one
        // the data first came from.
        ASSERT_TRUE(main->releaseStoredValue(archive));
        DSStoreError error;
        ASSERT_TRUE(context.migratePersistentStore(path("moved.sqlite"), &error)) << error.message().toStdString();
        EXPECT_EQ(main->dataForKey(archive), bytes) << "read from the new file";

        // Released once more before the deletion, which then has to fetch the bytes from the file
        // to keep them for the undo.
        ASSERT_TRUE(main->releaseStoredValue(archive));
        context.undoManager()->beginUndoGrouping();
        ASSERT_TRUE(context.deleteObject(main));
        context.undoManager()->endUndoGrouping();
        ASSERT_TRUE(context.save());
        context.undoManager()->undo();
        ASSERT_TRUE(context.save());
        EXPECT_EQ(dumpOf(path("moved.sqlite")), original) << "the deletion's undo brought the released data back";
    }

    // The edits above went to the moved file, so the first file still holds the original archive
    // for this second context.
    DSManagedObjectContext context(toyModel());
    ASSERT_TRUE(context.addPersistentStore(file, DSStoreOptions()));
    DSManagedObject *main = context.objectsOfEntity(QStringLiteral("Library"))[0];
    const QByteArray changed = patternBytes(1 << 20, 9);
    context.undoManager()->beginUndoGrouping();
    main->setPrimitiveValue(changed, archive);
    context.undoManager()->endUndoGrouping();
    EXPECT_EQ(main->valueGeneration(archive), 1u);
    EXPECT_FALSE(main->releaseStoredValue(archive)) << "changed, not saved";
    ASSERT_TRUE(context.save());
    EXPECT_FALSE(main->releaseStoredValue(archive)) << "changed and saved: not read from the file";
    EXPECT_EQ(main->dataForKey(archive), changed);
    // The undo goes back past the save. The old 4 MiB value is in memory while the file holds the
    // 1 MiB one, so releasing it would read back the wrong bytes. The generation goes up to 2
    // instead of returning to 0.
    context.undoManager()->undo();
    EXPECT_EQ(main->valueGeneration(archive), 2u);
    EXPECT_FALSE(main->releaseStoredValue(archive)) << "undone";
    EXPECT_EQ(main->dataForKey(archive), bytes);

    DSManagedObject *book = context.insertNewObject(QStringLiteral("Book"));
    book->setPrimitiveValue(changed, QStringLiteral("scan"));
    EXPECT_FALSE(book->releaseStoredValue(QStringLiteral("scan"))) << "inserted";
    ASSERT_TRUE(context.save());
    EXPECT_FALSE(book->releaseStoredValue(QStringLiteral("scan"))) << "saved from memory";
    EXPECT_TRUE(book->isValueLoaded(QStringLiteral("scan")));

    // With no file behind it, the value in memory is the sole copy, and releasing it would lose
    // it.
    DSManagedObjectContext fileless(toyModel());
    DSManagedObject *loose = fileless.insertNewObject(QStringLiteral("Book"));
    loose->setPrimitiveValue(changed, QStringLiteral("scan"));
    EXPECT_FALSE(loose->releaseStoredValue(QStringLiteral("scan"))) << "no file";
    EXPECT_EQ(loose->dataForKey(QStringLiteral("scan")), changed);
}

TEST_F(DSPersistentStoreTest, TheFileIsReadableWithSqlite)
{
    const QString file = path("schema.sqlite");
    makeStore(file);
    // Entities without a parent get a table each, and Book and Film share the one named Item. Each
    // of the two binary attributes has a data table of its own, and the many-to-many relationship
    // has a link table.
    EXPECT_EQ(query(file, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"),
              (QStringList{"Item", "Library", "Loan", "Part", "Person", "Seal", "Tag", "Z_DATA_Item_scan",
                           "Z_DATA_Library_archive", "Z_ENTITY", "Z_Library_tags", "Z_METADATA"}));
    // The columns are those of Item, Book and Film together; Z_ENT tells which of them a row
    // belongs to.
    EXPECT_EQ(query(file, "SELECT name FROM pragma_table_info('Item')"),
              (QStringList{"Z_PK", "Z_ENT", "name", "index", "library", "pages", "scan", "minutes"}))
        << "one table for an entity tree";
    // Rows 2 and 3 have scans of 65,536 bytes. Rows 1 and 4 have none, and their NULL prints as
    // empty text.
    EXPECT_EQ(query(file, "SELECT scan FROM Item ORDER BY Z_PK"), (QStringList{"", "65536", "65536", ""}))
        << "a binary column holds the length";
    EXPECT_EQ(query(file, "SELECT Z_PK, length(data) FROM Z_DATA_Item_scan ORDER BY Z_PK"), (QStringList{"2|65536", "3|65536"}));
    // The second library has a row of length 0. Stored empty data keeps a row here while missing
    // data has none, as the scans above show, and that is how the two are told apart.
    EXPECT_EQ(query(file, "SELECT Z_PK, length(data) FROM Z_DATA_Library_archive ORDER BY Z_PK"), (QStringList{"1|1048576", "2|0"}));
    // A film has no pages and this one has no name, so both columns stay NULL in the shared table
    // and leave three bars in a row.
    EXPECT_EQ(query(file, "SELECT Z_ENT, name, pages, minutes FROM Item ORDER BY Z_PK"),
              (QStringList{"Book|Book 0|100|", "Book|Book 1|101|", "Book|Book 2|102|", "Film|||121.75"}));
    // One row of empty text means that the film does have a library, whose name is not set. A film
    // without one would give no row.
    EXPECT_EQ(query(file, "SELECT Library.name FROM Item JOIN Library ON Item.library = Library.Z_PK WHERE Item.Z_ENT = 'Film'"),
              QStringList{QString()});
    EXPECT_EQ(query(file, "SELECT count(*) FROM Part WHERE item IN (SELECT Z_PK FROM Item WHERE name = 'Book 2')"),
              QStringList{QStringLiteral("2")});
    // A row of the link table stands for one pair of library and tag, so a tag that belongs to
    // both libraries is listed twice.
    EXPECT_EQ(query(file, "SELECT Tag.name FROM Z_Library_tags JOIN Tag ON Tag.Z_PK = Z_MEMBER ORDER BY Z_OWNER, Tag.name"),
              (QStringList{"own", "shared", "shared"}));
    EXPECT_EQ(query(file, "SELECT manager FROM Library ORDER BY Z_PK"), (QStringList{"1", ""}));
    EXPECT_EQ(query(file, "SELECT key, value FROM Z_METADATA WHERE key IN ('model_name', 'store_version') ORDER BY key"),
              (QStringList{"model_name|DSToyModel", "store_version|1"}));
    // Three books and a film share one sequence of numbers, so the highest for the Item table is
    // 4. A new book opened from such a file gets 5.
    EXPECT_EQ(query(file, "SELECT max_pk FROM Z_ENTITY WHERE name = 'Item'"), QStringList{QStringLiteral("4")});
    EXPECT_EQ(query(file, "PRAGMA user_version"), QStringList{QStringLiteral("1")});

    // Reads the same facts through the store's own function, without a context or a loaded graph.
    DSStoreMetadata metadata;
    ASSERT_TRUE(DSPersistentStore::metadataForStoreAtPath(file, &metadata));
    EXPECT_EQ(metadata.modelName, QStringLiteral("DSToyModel"));
    EXPECT_EQ(metadata.storeVersion, 1);
    EXPECT_EQ(metadata.entityVersionHashes, toyModel()->entityVersionHashesByName());
}

TEST_F(DSPersistentStoreTest, ChangesSaveInPlaceAndNumbersContinue)
{
    const QString file = path("edit.sqlite");
    makeStore(file);
    QString expected;
    {
        DSManagedObjectContext context(toyModel());
        ASSERT_TRUE(context.addPersistentStore(file, DSStoreOptions()));
        const DSObjectList libraries = context.objectsOfEntity(QStringLiteral("Library"));
        DSManagedObject *main = libraries[0], *branch = libraries[1];
        DSManagedObject *book = context.insertNewObject(QStringLiteral("Book"));
        // The number counts books and films together: 1 to 4 are taken in the file, so this book
        // becomes 5.
        EXPECT_EQ(book->objectID().number(), 5) << "numbers go on after the stored ones";
        book->setObject(branch, QStringLiteral("library"));
        // Deleting a tag has to take its row in the link table along; the count below falls from 3
        // to 2.
        context.deleteObject(context.objectsOfEntity(QStringLiteral("Tag"))[1]);
        main->setObject(nullptr, QStringLiteral("manager"));
        branch->setPrimitiveValue(QVariant::fromValue(QCborMap{{7, QStringLiteral("seven")}}), QStringLiteral("labels"));
        // A transient value survives the save in memory but is 0 after reopening.
        main->setPrimitiveValue(qlonglong(11), QStringLiteral("temp_visits"));
        ASSERT_TRUE(context.save());
        EXPECT_EQ(main->integerForKey(QStringLiteral("temp_visits")), 11);
        expected = dumpGraph(context);
    }
    EXPECT_EQ(dumpOf(file), expected);
    EXPECT_EQ(query(file, "SELECT count(*) FROM Z_Library_tags"), QStringList{QStringLiteral("2")});
    DSManagedObjectContext reopened(toyModel());
    ASSERT_TRUE(reopened.addPersistentStore(file, DSStoreOptions()));
    EXPECT_EQ(reopened.objectsOfEntity(QStringLiteral("Library"))[0]->integerForKey(QStringLiteral("temp_visits")), 0)
        << "transient values are not stored";
}

TEST_F(DSPersistentStoreTest, AReadOnlyStoreRefusesToSaveAndStaysByteIdentical)
{
    const QString file = path("readonly.sqlite");
    makeStore(file, 2 << 20);
    // Bytes and directory listing are both taken before the read-only context opens the file, so
    // opening, reading and the failed save are all covered by the comparison.
    const QByteArray bytes = fileBytes(file);
    const QStringList entries = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
    DSManagedObjectContext context(toyModel());
    DSStoreOptions options;
    options.readOnly = true;
    options.pragmas = {{QStringLiteral("journal_mode"), QStringLiteral("DELETE")}};
    DSStoreError error;
    ASSERT_TRUE(context.addPersistentStore(file, options, &error)) << error.message().toStdString();
    DSManagedObject *main = context.objectsOfEntity(QStringLiteral("Library"))[0];
    // Binary data can still be fetched on demand from a read-only store.
    EXPECT_EQ(main->dataForKey(QStringLiteral("archive")).size(), 2 << 20);
    main->setPrimitiveValue(QStringLiteral("changed"), QStringLiteral("name"));
    context.deleteObject(context.objectsOfEntity(QStringLiteral("Book"))[0]);
    // An edit and a deletion are both waiting. The refused save must keep them pending, not throw
    // them away.
    EXPECT_FALSE(context.save(&error));
    EXPECT_EQ(error.code(), DSStoreError::ReadOnlyStore);
    EXPECT_TRUE(error.message().contains(QStringLiteral("read-only")));
    EXPECT_TRUE(context.hasChanges());
    EXPECT_EQ(fileBytes(file), bytes);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), entries) << "no journal, no side file";
}

TEST_F(DSPersistentStoreTest, AKilledSaveLeavesThePreviousFileIntactAndOpenable)
{
    const QString file = path("killed.sqlite");
    {
        DSManagedObjectContext context(toyModel());
        buildRichGraph(context, 1 << 20);
        // Sixteen scans of 1 MiB make the store large, so that an interrupted save has already
        // overwritten part of the file.
        for (int i = 0; i < 16; ++i) {
            DSManagedObject *book = context.insertNewObject(QStringLiteral("Book"));
            book->setPrimitiveValue(patternBytes(1 << 20, quint32(i)), QStringLiteral("scan"));
        }
        ASSERT_TRUE(context.addPersistentStore(file, DSStoreOptions()));
        ASSERT_TRUE(context.save());
    }
    const QString before = dumpOf(file);
    const QByteArray bytes = fileBytes(file);
    killChildHalfway(QStringLiteral("hang-in-save"), {file});
    // The journal holds SQLite's copies of the original pages. Its presence proves that the child
    // died with a transaction open.
    EXPECT_TRUE(QFile::exists(file + QStringLiteral("-journal"))) << "the kill came inside the transaction";
    // The raw bytes have to be compared before anything opens the database, because the first
    // reader repairs the file and removes this evidence.
    EXPECT_NE(fileBytes(file), bytes) << "and the file itself was half rewritten";
    // Opening the file inside dumpOf() makes SQLite play the journal back, after which the bytes
    // equal the old ones again.
    EXPECT_EQ(dumpOf(file), before) << "opening rolls the half-written save back";
    EXPECT_EQ(fileBytes(file), bytes);
}

TEST_F(DSPersistentStoreTest, AKilledWriteOfANewFileLeavesNothingAtItsPath)
{
    const QString file = path("first.sqlite");
    // There is no earlier file to fall back on here, so the half-written one must not be found
    // under the final name.
    killChildHalfway(QStringLiteral("hang-in-first-save"), {file});
    EXPECT_FALSE(QFile::exists(file)) << "a first save appears whole or not at all";
    // The side file a crash left behind is no obstacle to the next save.
    const QString expected = makeStore(file);
    EXPECT_EQ(dumpOf(file), expected);

    // A small store with one tag stands at the place the move is going to replace.
    const QString target = path("target.sqlite");
    {
        DSManagedObjectContext context(toyModel());
        context.insertNewObject(QStringLiteral("Tag"))->setPrimitiveValue(QStringLiteral("old"), QStringLiteral("name"));
        ASSERT_TRUE(context.addPersistentStore(target, DSStoreOptions()));
        ASSERT_TRUE(context.save());
    }
    const QByteArray targetBytes = fileBytes(target);
    // Grow the source so copying it takes several steps.
    {
        DSManagedObjectContext context(toyModel());
        ASSERT_TRUE(context.addPersistentStore(file, DSStoreOptions()));
        // Adds 12 MiB, so that the copy is still under way when the child is killed.
        for (int i = 0; i < 12; ++i)
            context.insertNewObject(QStringLiteral("Book"))->setPrimitiveValue(patternBytes(1 << 20, quint32(i)), QStringLiteral("scan"));
        ASSERT_TRUE(context.save());
    }
    killChildHalfway(QStringLiteral("hang-in-move"), {file, target});
    // Compared as raw bytes first, and then opened to show that the old store also still loads.
    EXPECT_EQ(fileBytes(target), targetBytes) << "a replaced file stays whole until the new one is";
    EXPECT_TRUE(dumpOf(target).contains(QStringLiteral("name = old")));
}

TEST_F(DSPersistentStoreTest, AStoreMovesToANewFileAndFollowsARename)
{
    const QString first = path("first.sqlite"), second = path("second.sqlite"), third = path("third.sqlite");
    makeStore(first, 1 << 20);
    const QByteArray firstBytes = fileBytes(first);
    DSManagedObjectContext context(toyModel());
    ASSERT_TRUE(context.addPersistentStore(first, DSStoreOptions()));
    DSManagedObject *main = context.objectsOfEntity(QStringLiteral("Library"))[0];
    const QUrl uri = main->uri();
    // Changed but not saved before the move, to show which state the new file receives.
    main->setPrimitiveValue(QStringLiteral("unsaved"), QStringLiteral("name"));
    DSStoreError error;
    ASSERT_TRUE(context.migratePersistentStore(second, &error)) << error.message().toStdString();
    EXPECT_EQ(context.persistentStore()->path(), second);
    EXPECT_TRUE(context.hasChanges()) << "the move copies what was saved";
    // The pending edit is written now, to the new path; the first file keeps the old name.
    ASSERT_TRUE(context.save());
    EXPECT_EQ(fileBytes(first), firstBytes) << "the old file is left as it was";
    EXPECT_EQ(query(second, "SELECT name FROM Library ORDER BY Z_PK").first(), QStringLiteral("unsaved"));

    // The file is renamed without the store's knowledge, so the context has to be told the new
    // path before it reads or saves again.
    ASSERT_TRUE(QFile::rename(second, third));
    ASSERT_TRUE(context.setPersistentStorePath(third, &error)) << error.message().toStdString();
    // The archive was not read during the move or the save. Its first read therefore has to find
    // the file under its third name.
    EXPECT_FALSE(main->isValueLoaded(QStringLiteral("archive")));
    EXPECT_EQ(main->dataForKey(QStringLiteral("archive")), patternBytes(1 << 20, 7)) << "read from the renamed file";
    EXPECT_EQ(main->uri(), uri);

    // Detaching turns the objects into faults and empties the context. That is also what lets it
    // accept a store again below, since a context that holds new objects is refused.
    ASSERT_TRUE(context.removePersistentStore(&error));
    EXPECT_TRUE(main->isFault());
    EXPECT_TRUE(context.objectsOfEntity(QStringLiteral("Library")).isEmpty());
    // Without a store there is nowhere to save to, which is reported as an error and not passed
    // over.
    EXPECT_FALSE(context.save(&error));
    EXPECT_EQ(error.code(), DSStoreError::StoreNotFound);
    ASSERT_TRUE(context.addPersistentStore(first, DSStoreOptions(), &error)) << "a reset context loads another store";
    EXPECT_EQ(context.objectsOfEntity(QStringLiteral("Library")).size(), 2);
}

TEST_F(DSPersistentStoreTest, OpeningRefusesWhatItCannotRead)
{
    const QString good = path("good.sqlite");
    makeStore(good);
    DSStoreError error;

    QFile junk(path("junk.sqlite"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write(patternBytes(10000, 3));
    junk.close();
    // One attempt to open a file: which model and options to use, the expected code and a piece of
    // the expected message. Fields left as {} mean the defaults.
    struct Case {
        QString file;
        QByteArray model; // empty: the toy model
        DSStoreOptions options;
        DSStoreError::Code code;
        const char *message;
    };
    // Changing the type of one attribute of Loan is enough to make the model differ from the one
    // the file was saved under. The search text has to match the JSON exactly, or the model would
    // stay the same.
    QByteArray otherModel = fileBytes(QStringLiteral(OSTREL_TEST_SOURCE_DIR "/models/toy.json"));
    otherModel.replace(R"({"name": "days", "type": "integer32"})", R"({"name": "days", "type": "double"})");
    DSStoreOptions badPragma;
    // The space keeps this from being a plain identifier, so it is refused as a name.
    badPragma.pragmas = {{QStringLiteral("cache size"), QStringLiteral("1")}};
    DSStoreOptions ignoring;
    ignoring.ignoreVersioning = true;
    // The second and third rows use the same changed model, and ignoring versions alone makes the
    // difference. The last row asks for read-only access because a missing path is otherwise taken
    // as a new store.
    const Case cases[] = {
        {junk.fileName(), {}, {}, DSStoreError::StoreOpenFailed, "junk.sqlite"},
        {good, otherModel, {}, DSStoreError::IncompatibleModel, "“Loan” differs"},
        {good, otherModel, ignoring, DSStoreError::NoError, ""},
        {good, {}, badPragma, DSStoreError::StoreOpenFailed, "not a pragma name"},
        {path("missing.sqlite"), {}, [] { DSStoreOptions o; o.readOnly = true; return o; }(), DSStoreError::StoreNotFound, "missing.sqlite"},
    };
    for (const Case &c : cases) {
        auto model = c.model.isEmpty() ? toyModel() : DSManagedObjectModel::fromJson(c.model);
        DSManagedObjectContext context(model);
        // Starts clean, so a code left by the previous row cannot pass for the result of this one.
        error = DSStoreError();
        // The return value has to agree with the error code: true for the row that expects no
        // error and false for the others.
        EXPECT_EQ(context.addPersistentStore(c.file, c.options, &error), c.code == DSStoreError::NoError) << c.message;
        EXPECT_EQ(error.code(), c.code) << error.message().toStdString();
        EXPECT_TRUE(error.message().contains(QString::fromUtf8(c.message))) << error.message().toStdString();
    }

    // The store is a good one here; it is the unsaved tag in the context that stands in the way.
    DSManagedObjectContext busy(toyModel());
    busy.insertNewObject(QStringLiteral("Tag"));
    EXPECT_FALSE(busy.addPersistentStore(good, DSStoreOptions(), &error));
    EXPECT_EQ(error.code(), DSStoreError::InvalidArgument);
}

// A store version's model only gains attributes (with their defaults),
// entities and relationships. A file saved under an earlier form of it
// opens under the current one with the defaults, is not written by the
// opening, and takes the current form with the first save; a file holding
// what the model no longer has is refused.
TEST_F(DSPersistentStoreTest, AStoreOfAnEarlierFormOfItsModelOpensWithTheDefaults)
{
    const QByteArray current = fileBytes(QStringLiteral(OSTREL_TEST_SOURCE_DIR "/models/toy.json"));
    // Cutting pieces out of the current model text keeps both forms in step with the JSON file,
    // with no second copy to maintain.
    QByteArray earlier = current;
    // Without Library.shelves (default 4), Film.minutes (no default) and
    // the many-to-many Library.tags with its Tag entity.
    const struct
    {
        // The search texts match the JSON down to its line breaks and indentation. They take their
        // trailing comma along where there is one; "minutes" is last in its list, so its
        // replacement puts the closing brackets back to keep the JSON valid.
        const char *from;
        const char *to;
    } removals[] = {
        {R"({"name": "shelves", "type": "integer16", "default": 4},)", ""},
        {R"({"name": "minutes", "type": "double"} ] },)", R"(] },)"},
        {R"({"name": "tags", "destination": "Tag", "toMany": true, "inverse": "libraries"},)", ""},
        {R"({ "name": "Tag",
      "attributes": [
        {"name": "name", "type": "string"} ],
      "relationships": [
        {"name": "libraries", "destination": "Library", "toMany": true, "inverse": "tags"} ] },)", ""},
    };
    for (const auto &r : removals) {
        // Checked before replacing: if the JSON is reformatted, the test stops here and does not
        // go on with a model that has lost nothing.
        ASSERT_TRUE(earlier.contains(r.from)) << r.from;
        earlier.replace(r.from, r.to);
    }
    const auto earlierModel = DSManagedObjectModel::fromJson(earlier);
    ASSERT_TRUE(earlierModel);
    const QString file = path("earlier.sqlite");
    DSStoreError error;
    {
        DSManagedObjectContext context(earlierModel);
        DSManagedObject *library = context.insertNewObject(QStringLiteral("Library"));
        library->setPrimitiveValue(QStringLiteral("main"), QStringLiteral("name"));
        // 0.25 has an exact binary form, so it can be compared for equality after the round trip.
        library->setPrimitiveValue(0.25, QStringLiteral("ratio"));
        DSManagedObject *film = context.insertNewObject(QStringLiteral("Film"));
        film->setPrimitiveValue(QStringLiteral("f"), QStringLiteral("name"));
        film->setObject(library, QStringLiteral("library"));
        ASSERT_TRUE(context.addPersistentStore(file, DSStoreOptions(), &error));
        ASSERT_TRUE(context.save(&error)) << error.message().toStdString();
    }
    // Kept to show that opening the file under the newer model does not touch it.
    const QByteArray saved = fileBytes(file);
    {
        DSManagedObjectContext context(toyModel());
        ASSERT_TRUE(context.addPersistentStore(file, DSStoreOptions(), &error)) << error.message().toStdString();
        ASSERT_EQ(context.objectsOfEntity(QStringLiteral("Library")).size(), 1);
        DSManagedObject *library = context.objectsOfEntity(QStringLiteral("Library"))[0];
        // The file has no such column, so the value 4 comes from the model. "minutes" has no
        // default and reads as an invalid value instead.
        EXPECT_EQ(library->valueForKey(QStringLiteral("shelves")).toLongLong(), 4);
        EXPECT_EQ(library->valueForKey(QStringLiteral("ratio")).toDouble(), 0.25);
        EXPECT_EQ(library->valueForKey(QStringLiteral("name")).toString(), QStringLiteral("main"));
        EXPECT_TRUE(library->objectsForKey(QStringLiteral("tags")).isEmpty());
        DSManagedObject *film = context.objectsOfEntity(QStringLiteral("Film"))[0];
        EXPECT_FALSE(film->valueForKey(QStringLiteral("minutes")).isValid());
        EXPECT_EQ(film->objectForKey(QStringLiteral("library")), library);
        // Has to stand before the edits below, since the save after them does change the file.
        EXPECT_EQ(fileBytes(file), saved) << "opening writes nothing";

        library->setPrimitiveValue(QStringLiteral("renamed"), QStringLiteral("name"));
        // Uses an entity and a relationship for which the file has no tables yet, so the save must
        // create both before it can write them.
        DSManagedObject *tag = context.insertNewObject(QStringLiteral("Tag"));
        tag->setPrimitiveValue(QStringLiteral("new"), QStringLiteral("name"));
        library->setObjects({tag}, QStringLiteral("tags"));
        ASSERT_TRUE(context.save(&error)) << error.message().toStdString();
    }
    // Nothing set "shelves" in this test: the save wrote the default of 4 into the file along with
    // the new name.
    EXPECT_EQ(query(file, "SELECT name, shelves FROM Library"), QStringList{QStringLiteral("renamed|4")});
    DSStoreMetadata metadata;
    ASSERT_TRUE(DSPersistentStore::metadataForStoreAtPath(file, &metadata, &error));
    EXPECT_EQ(metadata.entityVersionHashes, toyModel()->entityVersionHashesByName()) << "the current form is recorded";
    {
        // Opens the upgraded file once more to show that the added column, table and link read
        // back like ordinary ones.
        DSManagedObjectContext context(toyModel());
        ASSERT_TRUE(context.addPersistentStore(file, DSStoreOptions(), &error)) << error.message().toStdString();
        DSManagedObject *library = context.objectsOfEntity(QStringLiteral("Library"))[0];
        EXPECT_EQ(library->valueForKey(QStringLiteral("shelves")).toLongLong(), 4);
        EXPECT_EQ(library->valueForKey(QStringLiteral("name")).toString(), QStringLiteral("renamed"));
        ASSERT_EQ(library->objectsForKey(QStringLiteral("tags")).size(), 1);
    }

    // The other way round the file holds a column the model lacks.
    const QString full = path("full.sqlite");
    // Saved under the current model, this file holds columns and tables that the earlier model
    // does not know, so opening it there could lose data and is refused.
    makeStore(full);
    DSManagedObjectContext older(earlierModel);
    EXPECT_FALSE(older.addPersistentStore(full, DSStoreOptions(), &error));
    EXPECT_EQ(error.code(), DSStoreError::IncompatibleModel);
    EXPECT_TRUE(error.message().contains(QStringLiteral("another entity model"))) << error.message().toStdString();
}

TEST_F(DSPersistentStoreTest, ADamagedValueNamesItsObject)
{
    const QString file = path("damaged.sqlite");
    makeStore(file);
    // Plants bytes that do not parse as a labels value. The error has to name the entity, the row
    // number and the attribute, so the damaged spot can be found in a large file.
    query(file, "UPDATE Library SET labels = x'bf61' WHERE Z_PK = 2");
    DSManagedObjectContext context(toyModel());
    DSStoreError error;
    EXPECT_FALSE(context.addPersistentStore(file, DSStoreOptions(), &error));
    EXPECT_EQ(error.code(), DSStoreError::StoreOpenFailed);
    EXPECT_TRUE(error.message().contains(QStringLiteral("Library 2, attribute “labels”"))) << error.message().toStdString();
    // The first library is intact, yet it is not there either: one bad value gives up the whole
    // load.
    EXPECT_TRUE(context.objectsOfEntity(QStringLiteral("Library")).isEmpty()) << "no object was made";

    // Clears the first damage so that the next failure can come from the entity name alone.
    query(file, "UPDATE Library SET labels = NULL");
    query(file, "UPDATE Item SET Z_ENT = 'Item' WHERE Z_PK = 1");
    // The same context tries again, so the failed attempt must have left it without a store and
    // without objects.
    EXPECT_FALSE(context.addPersistentStore(file, DSStoreOptions(), &error));
    EXPECT_TRUE(error.message().contains(QStringLiteral("names the entity “Item”"))) << error.message().toStdString();
}

TEST_F(DSPersistentStoreTest, AFailedSaveSaysWhatFailedAndWritesNothing)
{
    const QString file = path("failing.sqlite");
    makeStore(file);
    DSManagedObjectContext context(toyModel());
    ASSERT_TRUE(context.addPersistentStore(file, DSStoreOptions()));
    // Two changes are pending. The one to Library could be written by itself, while the one to Tag
    // is bound to fail once its table is gone.
    context.objectsOfEntity(QStringLiteral("Library"))[0]->setPrimitiveValue(QStringLiteral("never saved"), QStringLiteral("name"));
    context.objectsOfEntity(QStringLiteral("Tag"))[0]->setPrimitiveValue(QStringLiteral("x"), QStringLiteral("name"));
    // Dropped through a separate connection after the context has loaded, so the save is the first
    // to notice.
    query(file, "DROP TABLE Tag");
    DSStoreError error;
    EXPECT_FALSE(context.save(&error));
    EXPECT_EQ(error.code(), DSStoreError::SaveFailed);
    EXPECT_TRUE(error.message().contains(QStringLiteral("failing.sqlite"))) << error.message().toStdString();
    EXPECT_TRUE(error.message().contains(QStringLiteral("Tag"))) << error.message().toStdString();
    EXPECT_TRUE(error.message().contains(QStringLiteral("no such table"))) << error.message().toStdString();
    EXPECT_TRUE(context.hasChanges());
    // The library's new name must not be in the file even though its table was fine: the save goes
    // through whole or not at all.
    EXPECT_NE(query(file, "SELECT name FROM Library ORDER BY Z_PK").first(), QStringLiteral("never saved"));
}

namespace {

// Stores the bytes reversed; refuses a value that starts with "!" and
// stored bytes that start with "?", so both directions can fail.
class ReversedBytes : public DSValueTransformer
{
    // Reversing twice gives the original back, so both directions can use this one function.
    static QByteArray reversed(const QByteArray &bytes)
    {
        QByteArray copy = bytes;
        std::reverse(copy.begin(), copy.end());
        return copy;
    }

public:
    std::optional<QByteArray> transformedValue(const QByteArray &value) const override
    {
        // An empty optional means failure, which keeps it apart from a result that is merely
        // empty.
        if (value.startsWith('!'))
            return std::nullopt;
        return reversed(value);
    }
    std::optional<QByteArray> reverseTransformedValue(const QByteArray &stored) const override
    {
        // Looks at the bytes as they are stored, before they are turned round. A value that ends
        // in "?" is therefore saved but refused on reading.
        if (stored.startsWith('?'))
            return std::nullopt;
        return reversed(stored);
    }
};

// Builds a model of one entity, Blob, with one attribute, data. The two names make up the name of
// the table queried below, Z_DATA_Blob_data.
std::shared_ptr<const DSManagedObjectModel> transformedModel(const char *transformer, const char *type = "binary")
{
    return DSManagedObjectModel::fromJson(QStringLiteral(R"({"name": "DSTransformed", "version": 1, "entities": [
        {"name": "Blob", "attributes": [{"name": "data", "type": "%1", "valueTransformerName": "%2"}]}]})")
                                              .arg(QLatin1String(type), QLatin1String(transformer))
                                              .toUtf8());
}

} // namespace

// A binary attribute whose model names a value transformer is stored in its
// transformed form and reads back as it was; a transformer that is missing
// or fails ends the save with an error, and stored bytes it refuses read as
// none.
TEST_F(DSPersistentStoreTest, BinaryDataPassesThroughItsValueTransformer)
{
    // The name has to match the one in the model. The registry is static, so the entry outlives
    // this test.
    DSValueTransformer::setValueTransformer(QStringLiteral("TestReversedBytes"), std::make_shared<ReversedBytes>());
    const QString file = path("transformed.sqlite");
    {
        DSManagedObjectContext context(transformedModel("TestReversedBytes"));
        DSManagedObject *blob = context.insertNewObject(QStringLiteral("Blob"));
        blob->setPrimitiveValue(QByteArray("abc"), QStringLiteral("data"));
        DSStoreError error;
        ASSERT_TRUE(context.addPersistentStore(file, DSStoreOptions(), &error) && context.save(&error))
            << error.message().toStdString();
        // The file holds "cba" for "abc", which shows that the bytes were transformed on the way
        // in and not merely copied.
        EXPECT_EQ(query(file, "SELECT data FROM Z_DATA_Blob_data"), QStringList{QStringLiteral("cba")});

        // The transformer refuses the leading "!". The save has to report that and leave the
        // earlier "cba" in place.
        blob->setPrimitiveValue(QByteArray("!refused"), QStringLiteral("data"));
        EXPECT_FALSE(context.save(&error));
        EXPECT_TRUE(error.isError());
        EXPECT_EQ(query(file, "SELECT data FROM Z_DATA_Blob_data"), QStringList{QStringLiteral("cba")})
            << "the failed save wrote nothing";
    }
    {
        DSManagedObjectContext context(transformedModel("TestReversedBytes"));
        ASSERT_TRUE(context.addPersistentStore(file, DSStoreOptions()));
        // value(0) answers a null pointer for an empty list, where indexing would run out of
        // range.
        EXPECT_EQ(context.objectsOfEntity(QStringLiteral("Blob")).value(0)->dataForKey(QStringLiteral("data")),
                  QByteArray("abc"));
    }
    // Replaces the stored bytes with ones the transformer refuses. The cast keeps them a blob,
    // since a bare literal would be stored as text.
    query(file, "UPDATE Z_DATA_Blob_data SET data = CAST('?xy' AS BLOB)");
    {
        DSManagedObjectContext context(transformedModel("TestReversedBytes"));
        ASSERT_TRUE(context.addPersistentStore(file, DSStoreOptions()));
        // The store still opens, and only reading the value shows the refusal, as null.
        EXPECT_TRUE(context.objectsOfEntity(QStringLiteral("Blob")).value(0)->valueForKey(QStringLiteral("data")).isNull());
    }

    DSManagedObjectContext unregistered(transformedModel("TestNoSuchTransformer"));
    unregistered.insertNewObject(QStringLiteral("Blob"))->setPrimitiveValue(QByteArray("abc"), QStringLiteral("data"));
    DSStoreError error;
    // Either step may be the one that fails; the test requires no more than that the two do not
    // both succeed.
    EXPECT_FALSE(unregistered.addPersistentStore(path("unregistered.sqlite"), DSStoreOptions(), &error)
                 && unregistered.save(&error));

    DSStoreError modelError;
    // A transformer on a string attribute is turned down when the model is parsed, before any
    // store is involved, and the message says which attribute it was.
    EXPECT_FALSE(DSManagedObjectModel::fromJson(QByteArray(R"({"name": "M", "version": 1, "entities": [
        {"name": "E", "attributes": [{"name": "a", "type": "string", "valueTransformerName": "TestReversedBytes"}]}]})"),
                                                &modelError));
    EXPECT_TRUE(modelError.message().contains(QStringLiteral("E.a"))) << modelError.message().toStdString();
}

TEST_F(DSPersistentStoreTest, AnUndoneInsertionGivesItsNumberBackUnlessSavedOrRedone)
{
    const QString file = path("undone.sqlite");
    makeStore(file);
    DSManagedObjectContext context(toyModel());
    ASSERT_TRUE(context.addPersistentStore(file, DSStoreOptions()));
    DSUndoManager *undo = context.undoManager();
    ASSERT_TRUE(undo);
    // Inserts n books as one undo step. Pending changes are processed before the group closes, so
    // that they belong to it and a single undo takes out all n.
    const auto insertBooks = [&](int n) {
        undo->beginUndoGrouping();
        DSObjectList made;
        for (int i = 0; i < n; ++i)
            made << context.insertNewObject(QStringLiteral("Book"));
        context.processPendingChanges();
        undo->endUndoGrouping();
        return made;
    };
    // Two books inserted and undone: the next book takes the first number
    // again, and the saved file counts as before.
    EXPECT_EQ(insertBooks(2)[1]->objectID().number(), 6);
    undo->undo();
    ASSERT_TRUE(context.save());
    // The undo came before the save, so the highest number on file is still 4 and not 6.
    EXPECT_EQ(query(file, "SELECT max_pk FROM Z_ENTITY WHERE name = 'Item'"), QStringList{QStringLiteral("4")});

    // Redone, a book takes its number back; the next one continues after it.
    undo->redo();
    // The redo took 5 and 6 back, so the next free number is 7.
    EXPECT_EQ(insertBooks(1)[0]->objectID().number(), 7);
    // Gives 7 back at once, and the insertion below takes it again. That insertion is the one
    // saved next.
    undo->undo();
    EXPECT_EQ(insertBooks(1)[0]->objectID().number(), 7);

    // A saved insertion keeps its number after an undo.
    ASSERT_TRUE(context.save());
    // Number 7 is on file by now, so undoing its insertion is a deletion to save and the number
    // stays used. The next book gets 8.
    undo->undo();
    EXPECT_EQ(insertBooks(1)[0]->objectID().number(), 8);
}

// An insertion undone before it was ever saved leaves nothing to save or
// fetch: the undone book no longer counts as changed and lets go of what it
// held, yet it still reads as it did and its URI still finds it; redoing it
// brings every value back and puts it back in store order, so the save
// writes it whole (the reopened file equals the graph in memory).
TEST_F(DSPersistentStoreTest, AnUndoneInsertionHoldsNothingUnsavedAndItsRedoSavesWhole)
{
    const QString file = path("redone.sqlite");
    makeStore(file);
    DSManagedObjectContext context(toyModel());
    ASSERT_TRUE(context.addPersistentStore(file, DSStoreOptions()));
    DSUndoManager *undo = context.undoManager();
    DSManagedObject *lib = context.objectsOfEntity(QStringLiteral("Library")).value(0);
    ASSERT_TRUE(lib);
    // Book, part, values and links form one step, so that a single undo or redo moves them
    // together.
    undo->beginUndoGrouping();
    DSManagedObject *book = context.insertNewObject(QStringLiteral("Book"));
    DSManagedObject *part = context.insertNewObject(QStringLiteral("Part"));
    book->setValue(QStringLiteral("Redone"), QStringLiteral("name"));
    book->setValue(412, QStringLiteral("pages"));
    book->setValue(patternBytes(3000, 7), QStringLiteral("scan"));
    book->setObject(lib, QStringLiteral("library"));
    part->setObject(book, QStringLiteral("item"));
    context.processPendingChanges();
    undo->endUndoGrouping();
    // The dump and the list of items are the yardsticks for each redo below; the list also fixes
    // the order.
    const QString withBook = dumpGraph(context);
    const DSObjectList items = context.objectsOfEntity(QStringLiteral("Item"));
    ASSERT_TRUE(items.contains(book));

    const QStringList keys = {"name", "index", "pages", "scan", "library", "parts"};
    // Collects the attribute and relationship values in a fixed order, so that two books can be
    // compared in one go.
    const auto reads = [&](const DSManagedObject *object) {
        QVariantList values;
        for (const QString &key : keys)
            values << object->valueForKey(key);
        return values;
    };
    // What an undone, never-saved book reads: its defaults, with nothing of
    // the insertion kept for a save.
    DSManagedObjectContext fresh(toyModel());
    // A book nobody has touched, from a context of its own, supplies the values to compare with.
    const QVariantList byDefault = reads(fresh.insertNewObject(QStringLiteral("Book")));
    // The second round starts from a redone book, so anything the first redo failed to restore or
    // register would show up here.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        undo->undo();
        EXPECT_TRUE(book->isDeleted() && book->isFault());
        // Nothing of the pair was ever saved, so a save made now would have nothing to write for
        // them.
        EXPECT_FALSE(book->hasChanges());
        EXPECT_FALSE(part->hasChanges());
        EXPECT_EQ(reads(book), byDefault);
        EXPECT_FALSE(context.objectsOfEntity(QStringLiteral("Item")).contains(book));
        // The object has to stay reachable under its URI, because a redo may still bring it back
        // at the same address.
        EXPECT_EQ(context.objectForURI(book->uri()), book);
        undo->redo();
        EXPECT_FALSE(book->isDeleted());
        EXPECT_TRUE(book->hasChanges());
        EXPECT_EQ(dumpGraph(context), withBook);
        // Lists compare by position, so the book must return to its old place and not to the end.
        EXPECT_EQ(context.objectsOfEntity(QStringLiteral("Item")), items) << "in store order again";
    }
    ASSERT_TRUE(context.save());
    // Saved after two undos and redos, the file has to hold the book with its values and links,
    // just as in memory.
    EXPECT_EQ(dumpOf(file), withBook);

    // Once saved, the undo is a deletion to write, and its redo brings the
    // book back whole.
    undo->undo();
    // The row is in the file by now, so this undo has to remove it there; the changed dump shows
    // that it did.
    ASSERT_TRUE(context.save());
    EXPECT_NE(dumpOf(file), withBook);
    undo->redo();
    ASSERT_TRUE(context.save());
    EXPECT_EQ(dumpOf(file), withBook);
}

// An inserted book and its part, undone: they stay while a redo can bring
// them back (or while the file still holds them, a deletion to save), and
// are destroyed once no step can, the rest of the graph, the file and the
// numbers handed out after them as if they had never been.
TEST_F(DSPersistentStoreTest, AnInsertionNoStepCanBringBackIsDestroyedAndNothingElse)
{
    // The two ways to make a redo impossible: a new change, which discards the steps that could be
    // redone, or clearing the undo manager.
    enum class Drop { NewChange, UndoCleared };
    const struct
    {
        // destroyed says whether book and part should be gone afterwards. It is false in the row
        // that saves first, because the file still holds them and their deletion has yet to be
        // written.
        const char *name;
        bool savedFirst;
        Drop drop;
        bool destroyed;
    } cases[] = {
        {"a new change drops the redo", false, Drop::NewChange, true},
        {"undo is cleared", false, Drop::UndoCleared, true},
        {"saved before the undo: the deletion is still to save", true, Drop::NewChange, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = path("freed.sqlite");
        // The cases share one file name, and makeStore() needs a path without a file.
        QFile::remove(file);
        makeStore(file);
        DSManagedObjectContext context(toyModel());
        ASSERT_TRUE(context.addPersistentStore(file, DSStoreOptions()));
        DSUndoManager *undo = context.undoManager();
        DSManagedObject *lib = context.objectsOfEntity(QStringLiteral("Library")).value(0);
        ASSERT_TRUE(lib);
        std::vector<const DSManagedObject *> freed;
        // Collects the addresses of objects about to go. They are compared as plain pointers later
        // and must not be followed, since the objects may no longer exist.
        QObject::connect(&context, &DSManagedObjectContext::objectsWillBeFreed, [&](const DSObjectList &objects) {
            freed.insert(freed.end(), objects.begin(), objects.end());
        });

        undo->beginUndoGrouping();
        DSManagedObject *book = context.insertNewObject(QStringLiteral("Book"));
        DSManagedObject *part = context.insertNewObject(QStringLiteral("Part"));
        book->setValue(QStringLiteral("Gone"), QStringLiteral("name"));
        book->setValue(patternBytes(3000, 3), QStringLiteral("scan"));
        book->setObject(lib, QStringLiteral("library"));
        part->setObject(book, QStringLiteral("item"));
        context.processPendingChanges();
        undo->endUndoGrouping();
        if (c.savedFirst) {
            ASSERT_TRUE(context.save());
        }
        // Copied while both objects are certain to exist; the later lookups must not go through
        // the book or part pointers.
        const QUrl bookURI = book->uri(), partURI = part->uri();
        undo->undo();
        // A first call that must free nothing: both objects are dead in the graph, but the redo
        // step still refers to them.
        context.freeDeadObjects();
        EXPECT_TRUE(freed.empty()) << "a redo still brings them back";
        ASSERT_EQ(context.objectForURI(bookURI), book);

        if (c.drop == Drop::NewChange) {
            lib->setValue(QStringLiteral("Renamed"), QStringLiteral("name"));
            // Makes the renaming count as a new undo step, which is what throws the redo away.
            context.processPendingChanges();
        } else {
            undo->removeAllActions();
        }
        // Taken after the redo is dropped and before the freeing, so a difference later can come
        // from the freeing alone.
        const QString graph = dumpGraph(context);
        context.freeDeadObjects();
        std::vector<const DSManagedObject *> expected;
        if (c.destroyed)
            expected = {book, part};
        // Sorted because the order in which objects are freed is not part of the check.
        std::sort(freed.begin(), freed.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(freed, expected);
        // Asks the context by URI, which is sound whether or not the object still exists. A
        // destroyed one has to be missing from the lookup as well.
        EXPECT_EQ(context.objectForURI(bookURI) != nullptr, !c.destroyed);
        EXPECT_EQ(context.objectForURI(partURI) != nullptr, !c.destroyed);
        EXPECT_EQ(dumpGraph(context), graph);

        // The next book takes the number the destroyed one had, and the
        // file holds what the graph does.
        DSManagedObject *next = context.insertNewObject(QStringLiteral("Book"));
        next->setValue(QStringLiteral("Next"), QStringLiteral("name"));
        // The destroyed book was never saved, so its number is free and the new book gets the same
        // URI. In the saved case the old row still owns that number.
        if (c.destroyed) {
            EXPECT_EQ(next->uri(), bookURI);
        }
        ASSERT_TRUE(context.save());
        // For the case that saved first, this save also writes the waiting deletion, so the file
        // must no longer hold the old book.
        EXPECT_EQ(dumpOf(file), dumpGraph(context));
        // Undo and redo have to keep working after the freeing, with no step left that refers to a
        // destroyed object.
        undo->undo();
        EXPECT_TRUE(next->isDeleted());
        undo->redo();
        ASSERT_TRUE(context.save());
        EXPECT_EQ(dumpOf(file), dumpGraph(context));
    }
}
