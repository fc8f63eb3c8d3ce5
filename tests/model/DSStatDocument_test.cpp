/*
 * Tests documents that live as package folders holding one SQLite store file per model version.
 * The tests build packages in a temporary folder, through a document, through a bare object
 * context or as raw bytes, then open them in a fresh document and compare tables, error texts,
 * folder entries and file hashes. Migration from version 5 goes through a toy policy whose
 * registration and failure flag are shared by the whole process, so the fixture sets both before
 * each test and registers the pending migrators again afterwards. Edits made through the object
 * context count as document edits only after processPendingChanges has run.
 */
#include "ModelTestSupport.h"

#include "migration/DSPendingDataMigrator.h"
#include "model/DSDataImporter.h"
#include "model/DSDataRoot.h"
#include "model/DSDataTable.h"
#include "model/DSNumericDataColumn.h"
#include "model/DSTextDataColumn.h"
#include "model/DSTimeDataColumn.h"
#include "model/DSSmallNumberFormatter.h"
#include "model/DSStatDocument.h"
#include "platform/store/DSEntityDescription.h"
#include "platform/store/DSEntityMigrationPolicy.h"
#include "platform/store/DSManagedObjectContext.h"
#include "platform/store/DSManagedObjectModel.h"
#include "platform/store/DSMigrationManager.h"
#include "platform/store/DSObjectPool.h"
#include "platform/store/DSPersistentStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>

namespace {

// The store name of the newest version, the last entry of storeFileNames(). A package saved by
// these tests is expected to hold this one entry and nothing else.
const QString k_current = QStringLiteral("Storage-006.sqlite");

QUrl fileUrl(const QString &path)
{
    return QUrl::fromLocalFile(path);
}

// Identifies a file by its inode, which stays the same when a file is written in place and differs
// when another file is moved over its name. A failed stat gives 0, so a caller must rule out 0
// first, or two failures would compare as equal.
ino_t inodeOf(const QString &path)
{
    struct stat st {};
    // The encoded name is a temporary that lives until the end of this expression, which is long
    // enough for stat to read it.
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

// Writes a store file of a toy older version with one root and the named tables.
void writeToyStore(const QString &path, const QString &modelName, const QStringList &tables, bool withRoot = true)
{
    DSManagedObjectContext context(DSManagedObjectModel::modelNamed(modelName));
    // Without a root the tables are still written, with a null data_root, which gives a store that
    // has rows but nothing to start from.
    DSManagedObject *root = withRoot ? context.insertNewObject(QStringLiteral("DSDataRoot")) : nullptr;
    qint64 index = 0;
    for (const QString &name : tables) {
        DSManagedObject *table = context.insertNewObject(QStringLiteral("DSDataTable"));
        table->setPrimitiveValue(name, QStringLiteral("name"));
        // The increment happens here, so the next line already sees the raised value: the first
        // table gets index 0 and 10 records, the second index 1 and 20. Swapping the two lines
        // would change the record counts that the migration tests expect.
        table->setPrimitiveValue(index++, QStringLiteral("index"));
        table->setPrimitiveValue(qlonglong(10 * index), QStringLiteral("num_records"));
        table->setObject(root, QStringLiteral("data_root"));
    }
    DSStoreError error;
    // A failed ASSERT leaves only this helper, not the test that called it; the test is marked as
    // failed but runs on with whatever file is there.
    ASSERT_TRUE(context.addPersistentStore(path, DSStoreOptions(), &error)) << error.message().toStdString();
    ASSERT_TRUE(context.save(&error)) << error.message().toStdString();
}

// Stands in for the version 5 to 6 step: rebuilds the toy tables as tables
// of the current model, or fails when asked to.
class ToyMigrator006 : public DSEntityMigrationPolicy
{
public:
    // Static because the policy is registered as a class and the tests never hold an instance of
    // it. A test that sets it affects every later migration in the process until SetUp clears it.
    static inline bool fail = false;

    // Works from the root downwards: one new root, then one new table for each source table,
    // linked through data_root. Only name, index and num_records are carried over, since the toy
    // stores hold no more than that.
    bool createDestinationInstancesForSourceInstance(DSManagedObject *sourceRoot, const DSEntityMapping &mapping,
                                                     DSMigrationManager &manager, DSStoreError *error) override
    {
        DSManagedObjectContext *destination = manager.destinationContext();
        auto *root = destination->insertNewObject<DSDataRoot>(QStringLiteral("DSDataRoot"));
        for (DSManagedObject *source : sourceRoot->objectsForKey(QStringLiteral("tables"))) {
            // The check sits inside the loop, so a forced failure needs at least one source table.
            // By then the new root is already in the destination context, so the migration is
            // broken off half way and not before it began.
            if (fail)
                return ds_store_fail(error, DSStoreError::MigrationFailed, QStringLiteral("a table is unreadable"));
            auto *table = destination->insertNewObject<DSDataTable>(QStringLiteral("DSDataTable"));
            table->setName(source->stringForKey(QStringLiteral("name")));
            table->setIndex(source->integerForKey(QStringLiteral("index")));
            table->setNum_records(source->integerForKey(QStringLiteral("num_records")));
            table->setData_root(root);
        }
        // Reached only when every table was copied, so a failed run records no link between the
        // source root and the new one.
        manager.associateSourceInstance(sourceRoot, root, mapping);
        return true;
    }
};

// Gives each test an empty folder of its own and the toy policy under the name of the version 5 to
// 6 step. Tests that compare the entries of the whole folder rely on nothing else being written
// there.
class DSStatDocumentTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes the framework skip the test body, so no test runs with an
        // unusable folder.
        ASSERT_TRUE(dir.isValid());
        ToyMigrator006::fail = false;
        // Registered again before every test, because TearDown and one of the migration cases
        // register the pending migrators, after which the toy policy is no longer the one in use.
        DSEntityMigrationPolicy::registerPolicyClass<ToyMigrator006>(QStringLiteral("DSDataMigrator006"));
    }
    void TearDown() override { DSPendingDataMigrator::registerPendingMigrators(); }

    QString path(const QString &name) const { return dir.filePath(name); }

    // A new document saved as a package, with one more table "Second".
    QString savedPackage()
    {
        // The document is local, so it is gone before the path is returned, and callers open the
        // package without another document holding it.
        DSStatDocument document;
        document.initWithType(DSStatDocument::nativeType);
        auto *table = document.managedObjectContext()->insertNewObject<DSDataTable>(QStringLiteral("DSDataTable"));
        table->setName(QStringLiteral("Second"));
        // Index 0 belongs to the table that initWithType makes, so this one sorts second. Tests
        // that take the first sorted table therefore get "New Table".
        table->setIndex(1);
        table->setNum_records(12);
        table->setData_root(document.data_root());
        const QString package = path(QStringLiteral("Saved.ostrel"));
        DSError error;
        // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
        // function that returns a string.
        EXPECT_TRUE(document.writeSafelyToURL(fileUrl(package), DSStatDocument::nativeType, DSSaveOperation::SaveAs,
                                              &error))
            << error.localizedDescription.toStdString();
        return package;
    }

    // Removes the folder with all packages in it when the fixture is destroyed, which happens
    // after each single test.
    QTemporaryDir dir;
};

// Making a document inserts a root and a table, which are themselves changes to the context. The
// test holds that they leave no trace as user edits: nothing can be undone, the document is not
// edited, and it has no URL until it is first saved.
TEST_F(DSStatDocumentTest, NewDocumentHasOneEmptyActiveUnlockedTableAndNothingToUndo)
{
    DSStatDocument document;
    ASSERT_TRUE(document.initWithType(DSStatDocument::nativeType));
    DSDataRoot *root = document.data_root();
    ASSERT_TRUE(root);
    const QList<DSTable *> tables = root->sortedTables();
    ASSERT_EQ(tables.size(), 1);
    DSTable *table = tables.first();
    EXPECT_EQ(table->entity()->name(), QStringLiteral("DSDataTable"));
    EXPECT_EQ(table->name(), QStringLiteral("New Table"));
    EXPECT_EQ(table->index(), 0);
    EXPECT_EQ(table->num_records(), 0);
    EXPECT_EQ(table->data_root(), root);
    EXPECT_EQ(document.active_table(), table);
    EXPECT_TRUE(table->edit_data_unlocked());
    EXPECT_FALSE(document.managedObjectContext()->undoManager()->canUndo());
    EXPECT_FALSE(document.isDocumentEdited());
    EXPECT_TRUE(document.fileURL().isEmpty());
    EXPECT_EQ(document.decimal_formatter()->numberStyle(), DSPlatformNumberFormatter::DecimalStyle);
    EXPECT_TRUE(document.small_decimal_formatter()->usesScientificFormatter());
}

// Compares complete folder listings, both inside the package and around it, so a leftover journal,
// side file or temporary folder fails the test as surely as a missing store would.
TEST_F(DSStatDocumentTest, SavingAnUntitledDocumentCreatesAPackageWithTheCurrentStoreOnly)
{
    const QString package = savedPackage();
    EXPECT_EQ(ds_folder_entries(package), QStringList{k_current});
    EXPECT_EQ(ds_folder_entries(dir.path()), QStringList{QStringLiteral("Saved.ostrel")});
}

// Reads the package once here and once in a child process, which shares no memory with the process
// that saved it. What the child reports can therefore come only from the file.
TEST_F(DSStatDocumentTest, ReopeningInANewProcessGivesTheSameRootAndTables)
{
    const QString package = savedPackage();
    DSStatDocument reopened;
    ASSERT_TRUE(reopened.readFromURL(fileUrl(package), DSStatDocument::nativeType));
    const QString here = ds_describe_document(reopened);
    // Checking known content first matters, because the comparison with the child below would also
    // pass if both processes described the same wrong document.
    EXPECT_TRUE(here.contains(QStringLiteral("“New Table” index 0 rows 0"))) << here.toStdString();
    EXPECT_TRUE(here.contains(QStringLiteral("“Second” index 1 rows 12"))) << here.toStdString();

    const ChildResult child = ds_run_child(QStringLiteral("describe"), {package, DSStatDocument::nativeType});
    ASSERT_EQ(child.exitCode, 0);
    EXPECT_EQ(child.output, here);
}

// Opening checks the stored arrays of a table's columns side by side and
// each column keeps what its check inflated for its first read: a numeric,
// a text and a time column read back as saved, and again after a teardown
// makes them inflate anew.
TEST_F(DSStatDocumentTest, EveryKindOfStoredColumnReadsBackAsSaved)
{
    constexpr qint64 rows = 5000;
    const QString package = path(QStringLiteral("Columns.ostrel"));
    {
        DSStatDocument document;
        document.initWithType(DSStatDocument::nativeType);
        DSManagedObjectContext *context = document.managedObjectContext();
        auto *table = ds_object_cast<DSDataTable>(document.active_table());
        auto *x = context->insertNewObject<DSNumericDataColumn>(QStringLiteral("DSNumericDataColumn"));
        auto *t = context->insertNewObject<DSTextDataColumn>(QStringLiteral("DSTextDataColumn"));
        auto *d = context->insertNewObject<DSTimeDataColumn>(QStringLiteral("DSTimeDataColumn"));
        // Inserted at position 0 in this order, so the numeric, text and time columns come back as
        // sorted columns 0, 1 and 2, which the casts after reopening depend on.
        table->insertNewColumns({x, t, d}, 0);
        for (qint64 r = 0; r < rows; ++r) {
            // Every seventh row is NaN. The others are multiples of a quarter, which a double
            // holds exactly, so they can be compared for equality later; row 5 holds 1.25.
            x->appendValue(r % 7 == 0 ? NAN : double(r) / 4);
            // Every fifth row is an empty text; row 6 holds "186". The byte array is a temporary
            // that lasts only for this call.
            t->appendTextValue(r % 5 == 0 ? "" : QByteArray::number(r * 31).constData());
            // Row r starts r days after the reference date, in seconds, and lasts one day of 86400
            // seconds.
            d->appendTimeValue(double(r) * 86400, 86400);
        }
        table->setNum_records(rows);
        // The columns are stored before the document is written; the package is then checked for
        // what this call and the save put into it.
        ASSERT_TRUE(DSDataColumn::saveAfterImport({x, t, d}));
        context->processPendingChanges();
        DSError error;
        ASSERT_TRUE(document.writeSafelyToURL(fileUrl(package), DSStatDocument::nativeType, DSSaveOperation::SaveAs,
                                              &error))
            << error.localizedDescription.toStdString();
    }
    DSStatDocument reopened;
    ASSERT_TRUE(reopened.readFromURL(fileUrl(package), DSStatDocument::nativeType));
    // The report must be empty before any value is read, so a column that opening found damaged
    // shows up here and not as a puzzling mismatch further down.
    EXPECT_TRUE(reopened.damageReport().isEmpty()) << reopened.damageReport().toStdString();
    ASSERT_TRUE(reopened.data_root());
    const QList<DSColumn *> columns = reopened.data_root()->tableAtIndex(0)->sortedColumns();
    ASSERT_EQ(columns.size(), 3);
    auto *x = ds_object_cast<DSNumericDataColumn>(columns[0]);
    auto *t = ds_object_cast<DSTextDataColumn>(columns[1]);
    auto *d = ds_object_cast<DSTimeDataColumn>(columns[2]);
    ASSERT_TRUE(x && t && d);
    // The first pass may use what opening left in memory. The teardown calls at its end drop that,
    // so the second pass has to fetch the same values again.
    for (const char *when : {"first read", "read after a teardown"}) {
        const double *values = nullptr;
        ASSERT_EQ(x->getValues(&values), rows) << when;
        const char *const *texts = nullptr;
        ASSERT_EQ(t->getTextValues(&texts, 0, rows), rows) << when;
        const double *times = nullptr, *intervals = nullptr;
        ASSERT_EQ(d->getTimeValues(&times, &intervals), rows) << when;
        for (qint64 r = 0; r < rows; ++r) {
            // NaN is unequal to itself, so these rows need their own test and cannot go through
            // EXPECT_EQ.
            if (r % 7 == 0)
                EXPECT_TRUE(std::isnan(values[r])) << when << " row " << r;
            else
                EXPECT_EQ(values[r], double(r) / 4) << when << " row " << r;
            // An empty text may come back as a null pointer or as an empty string, and both are
            // accepted. The null check also keeps a null pointer from being turned into an empty
            // array unnoticed in rows that should hold digits, since those then fail the
            // comparison.
            EXPECT_EQ(QByteArray(texts[r] ? texts[r] : ""), r % 5 == 0 ? QByteArray() : QByteArray::number(r * 31))
                << when << " row " << r;
            EXPECT_EQ(times[r], double(r) * 86400) << when << " row " << r;
            EXPECT_EQ(intervals[r], 86400) << when << " row " << r;
        }
        const ds_gmt_date_s *dates = nullptr;
        ASSERT_EQ(d->getGregorianDates(&dates, nullptr), rows) << when;
        // Day 4,999 after 2001-01-01.
        EXPECT_EQ(dates[rows - 1].year, 2014) << when;
        // The thirteen years 2001 to 2013 hold 4748 days, three of them leap days, so 251 days
        // remain. Counting those from 1 January 2014 gives day 252 of the year, which is 9
        // September.
        EXPECT_EQ(dates[rows - 1].month, 9) << when;
        EXPECT_EQ(dates[rows - 1].day, 9) << when;
        x->teardown();
        t->teardown();
        d->teardown();
    }
}

// Saving a document over itself must be treated as an ordinary save into the open store. The
// unchanged inode shows that the file was updated in place, and the reopened copy shows that the
// change did reach it.
TEST_F(DSStatDocumentTest, SaveAsOntoItsOwnLocationMovesNothing)
{
    const QString package = savedPackage();
    const QString store = QDir(package).filePath(k_current);
    const ino_t before = inodeOf(store);
    // Without this, a store that could not be found before and after the save would give 0 both
    // times and pass the comparison below.
    ASSERT_NE(before, ino_t(0));

    DSStatDocument document;
    ASSERT_TRUE(document.readFromURL(fileUrl(package), DSStatDocument::nativeType));
    document.data_root()->sortedTables().first()->setName(QStringLiteral("Renamed"));
    document.managedObjectContext()->processPendingChanges();
    EXPECT_TRUE(document.isDocumentEdited());
    DSError error;
    // The trailing slash makes the URL differ as text from the one the document was opened with,
    // although it names the same folder. Comparing plain strings would take this for another
    // place.
    ASSERT_TRUE(document.writeSafelyToURL(fileUrl(package + QStringLiteral("/")), DSStatDocument::nativeType,
                                          DSSaveOperation::SaveAs, &error))
        << error.localizedDescription.toStdString();
    EXPECT_FALSE(document.isDocumentEdited());
    EXPECT_EQ(inodeOf(store), before) << "the store was rewritten elsewhere and moved";
    EXPECT_EQ(ds_folder_entries(package), QStringList{k_current});
    EXPECT_EQ(ds_folder_entries(dir.path()), QStringList{QStringLiteral("Saved.ostrel")});

    DSStatDocument reopened;
    ASSERT_TRUE(reopened.readFromURL(fileUrl(package), DSStatDocument::nativeType));
    EXPECT_EQ(reopened.data_root()->sortedTables().first()->name(), QStringLiteral("Renamed"));
}

// Save as elsewhere: the new package gets the unsaved change, the old one
// keeps its last saved state, and the document continues in the new one.
TEST_F(DSStatDocumentTest, SaveAsElsewhereLeavesTheOldPackageAtItsLastSave)
{
    const QString package = savedPackage();
    // The hash is taken before the document is opened, so it would also reveal a write caused by
    // opening alone.
    const QByteArray oldBytes = ds_file_sha256(QDir(package).filePath(k_current));
    DSStatDocument document;
    ASSERT_TRUE(document.readFromURL(fileUrl(package), DSStatDocument::nativeType));
    document.data_root()->sortedTables().first()->setName(QStringLiteral("Copy"));
    const QString copy = path(QStringLiteral("Copy.ostrel"));
    ASSERT_TRUE(document.writeSafelyToURL(fileUrl(copy), DSStatDocument::nativeType, DSSaveOperation::SaveAs));
    // The document's URL moves to the copy, which makes the plain save further down go there.
    EXPECT_EQ(document.fileURL(), fileUrl(copy));
    EXPECT_EQ(ds_file_sha256(QDir(package).filePath(k_current)), oldBytes);
    EXPECT_EQ(ds_folder_entries(copy), QStringList{k_current});

    document.data_root()->sortedTables().first()->setName(QStringLiteral("Copy again"));
    ASSERT_TRUE(document.writeSafelyToURL(fileUrl(copy), DSStatDocument::nativeType, DSSaveOperation::Save));
    DSStatDocument reopened;
    ASSERT_TRUE(reopened.readFromURL(fileUrl(copy), DSStatDocument::nativeType));
    EXPECT_EQ(reopened.data_root()->sortedTables().first()->name(), QStringLiteral("Copy again"));
    // Checked a second time because a document still tied to its old store would pass the first
    // check and write into the old package only on the later save.
    EXPECT_EQ(ds_file_sha256(QDir(package).filePath(k_current)), oldBytes);
}

// Saving as onto another package replaces it only once the save succeeded.
TEST_F(DSStatDocumentTest, SaveAsReplacesAnotherPackage)
{
    const QString target = path(QStringLiteral("Target.ostrel"));
    QDir().mkpath(target);
    QFile stale(QDir(target).filePath(QStringLiteral("Storage-005.sqlite")));
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    // The content is not a database at all, so the test would fail if saving tried to read or
    // migrate what it is about to replace.
    stale.write("an older document");
    stale.close();

    DSStatDocument document;
    document.initWithType(DSStatDocument::nativeType);
    ASSERT_TRUE(document.writeSafelyToURL(fileUrl(target + QStringLiteral("/")), DSStatDocument::nativeType,
                                          DSSaveOperation::SaveAs));
    // The folder is replaced as a whole and not merged: the older store file is gone, not left
    // beside the new one.
    EXPECT_EQ(ds_folder_entries(target), QStringList{k_current});
    EXPECT_EQ(ds_folder_entries(dir.path()), QStringList{QStringLiteral("Target.ostrel")});
}

// With versions 3 and 5 side by side, the newest store is the one migrated, so the tables are
// "Alpha" and "Beta" and not "From three". The result is added as a new file, and the hashes show
// that neither source was touched.
TEST_F(DSStatDocumentTest, OpensFromVersionFiveAndLeavesOlderFilesAsTheyWere)
{
    const QString package = path(QStringLiteral("Old.ostrel"));
    QDir().mkpath(package);
    const QString v3 = QDir(package).filePath(QStringLiteral("Storage-003.sqlite"));
    const QString v5 = QDir(package).filePath(QStringLiteral("Storage-005.sqlite"));
    writeToyStore(v3, QStringLiteral("DSDataModel003"), {QStringLiteral("From three")});
    writeToyStore(v5, QStringLiteral("DSDataModel005"), {QStringLiteral("Alpha"), QStringLiteral("Beta")});
    const QByteArray v3Bytes = ds_file_sha256(v3), v5Bytes = ds_file_sha256(v5);

    DSStatDocument document;
    DSError error;
    ASSERT_TRUE(document.readFromURL(fileUrl(package), DSStatDocument::nativeType, &error))
        << error.localizedDescription.toStdString();
    EXPECT_EQ(ds_folder_entries(package),
              (QStringList{QStringLiteral("Storage-003.sqlite"), QStringLiteral("Storage-005.sqlite"), k_current}));
    EXPECT_EQ(ds_file_sha256(v3), v3Bytes);
    EXPECT_EQ(ds_file_sha256(v5), v5Bytes);
    const QList<DSTable *> tables = document.data_root()->sortedTables();
    ASSERT_EQ(tables.size(), 2);
    EXPECT_EQ(tables[0]->name(), QStringLiteral("Alpha"));
    EXPECT_EQ(tables[1]->name(), QStringLiteral("Beta"));
    // "Beta" was the second table written, so it carries 2 times 10 records; this shows that
    // values were carried over and not only names.
    EXPECT_EQ(tables[1]->num_records(), 20);

    // The next open reads the migrated file without migrating again.
    ToyMigrator006::fail = true;
    DSStatDocument again;
    ASSERT_TRUE(again.readFromURL(fileUrl(package), DSStatDocument::nativeType));
    EXPECT_EQ(again.data_root()->sortedTables().size(), 2);
}

// Read-only, an older package is brought up to date in a folder of the
// document's own: the package keeps its entries and bytes, a revert takes a
// new folder, and the folder goes with the document.
TEST_F(DSStatDocumentTest, ReadOnlyOpenOfAnOlderPackageWritesNothingIntoIt)
{
    const QString package = path(QStringLiteral("Old.ostrel"));
    QDir().mkpath(package);
    writeToyStore(QDir(package).filePath(QStringLiteral("Storage-005.sqlite")), QStringLiteral("DSDataModel005"),
                  {QStringLiteral("Alpha"), QStringLiteral("Beta")});
    // Turns each entry into its name followed by its hash, so one list comparison notices added,
    // removed, renamed and rewritten files alike.
    const auto snapshot = [&] {
        QStringList files;
        for (const QString &entry : ds_folder_entries(package))
            files << entry + QLatin1Char(' ') + QString::fromLatin1(ds_file_sha256(QDir(package).filePath(entry)));
        return files;
    };
    const QStringList before = snapshot();
    // Makes sure that the snapshot really holds the one store file; two empty lists would
    // otherwise compare as equal all through the test.
    ASSERT_EQ(before.size(), 1);

    // Declared outside the block below because the second folder is looked up once more after the
    // document has been destroyed.
    QString firstFolder, secondFolder;
    {
        DSStatDocument document;
        DSError error;
        ASSERT_TRUE(document.readFromURL(fileUrl(package), DSStatDocument::readOnlyType, &error))
            << error.localizedDescription.toStdString();
        EXPECT_EQ(snapshot(), before);
        const QList<DSTable *> tables = document.data_root()->sortedTables();
        ASSERT_EQ(tables.size(), 2);
        EXPECT_EQ(tables[1]->name(), QStringLiteral("Beta"));
        EXPECT_EQ(tables[1]->num_records(), 20);
        DSPersistentStore *store = document.managedObjectContext()->persistentStore();
        EXPECT_TRUE(store->isReadOnly());
        // The path of the open store is the only way to learn where the migrated copy lives, and
        // it must be noted before the revert swaps the store for another.
        firstFolder = QFileInfo(store->path()).absolutePath();
        EXPECT_EQ(QFileInfo(store->path()).fileName(), k_current);
        EXPECT_FALSE(firstFolder.startsWith(package));

        ASSERT_TRUE(document.revertToContentsOfURL(fileUrl(package), DSStatDocument::readOnlyType));
        EXPECT_EQ(document.data_root()->sortedTables().size(), 2);
        secondFolder = QFileInfo(document.managedObjectContext()->persistentStore()->path()).absolutePath();
        EXPECT_NE(secondFolder, firstFolder);
        EXPECT_FALSE(QFileInfo::exists(firstFolder)) << "the folder of the first open went with its store";
        EXPECT_EQ(snapshot(), before);
    }
    EXPECT_FALSE(QFileInfo::exists(secondFolder)) << "the folder goes with the document";
    EXPECT_EQ(snapshot(), before);
}

// A failed step leaves nothing at the destination name (or beside it under a
// side name) that a later open would take for the document.
TEST_F(DSStatDocumentTest, FailedMigrationLeavesNoPartialStore)
{
    // Each case breaks the step in one way: through the policy, through the source store, or
    // through the registration.
    struct Case {
        const char *what;
        bool policyFails;
        bool withRoot;
        // Used only as a flag: any non-null text makes the loop register the pending migrators in
        // place of the toy policy.
        const char *policy;
    };
    const Case cases[] = {
        {"policy error", true, true, nullptr},
        {"source without a root", false, false, nullptr},
        {"no policy for the step yet", false, true, "pending"},
    };
    for (const Case &c : cases) {
        // A folder for each case, since all of them use the same package name and a file left by
        // one would spoil the listing of the next.
        QTemporaryDir scratch;
        const QString package = scratch.filePath(QStringLiteral("Old.ostrel"));
        QDir().mkpath(package);
        const QString v5 = QDir(package).filePath(QStringLiteral("Storage-005.sqlite"));
        writeToyStore(v5, QStringLiteral("DSDataModel005"), {QStringLiteral("Alpha")}, c.withRoot);
        const QByteArray before = ds_file_sha256(v5);
        ToyMigrator006::fail = c.policyFails;
        if (c.policy)
            DSPendingDataMigrator::registerPendingMigrators();

        DSStatDocument document;
        DSError error;
        // EXPECT lets the remaining checks and cases run after a failure, and the case's text in
        // the message tells them apart.
        EXPECT_FALSE(document.readFromURL(fileUrl(package), DSStatDocument::nativeType, &error)) << c.what;
        EXPECT_FALSE(error.localizedDescription.isEmpty()) << c.what;
        // The listing must show the old store alone, so neither a Storage-006.sqlite nor a side
        // file may remain. The old store's hash is checked next, because a failed step must still
        // leave something that can be opened later.
        EXPECT_EQ(ds_folder_entries(package), QStringList{QStringLiteral("Storage-005.sqlite")}) << c.what;
        EXPECT_EQ(ds_file_sha256(v5), before) << c.what;
        // Puts the toy policy back for the following case, so the order of the cases does not
        // matter.
        DSEntityMigrationPolicy::registerPolicyClass<ToyMigrator006>(QStringLiteral("DSDataMigrator006"));
    }
}

// A store file whose tables are not those of its version's model (a
// version-5 store under the version-4 name) fails with an error naming it.
TEST_F(DSStatDocumentTest, OlderStoreOfAnotherModelFailsWithAnError)
{
    const QString package = path(QStringLiteral("Ancient.ostrel"));
    QDir().mkpath(package);
    const QString v4 = QDir(package).filePath(QStringLiteral("Storage-004.sqlite"));
    // The file name promises version 4 while the content follows the version 5 model, so the
    // mismatch can only be noticed by looking into the store.
    writeToyStore(v4, QStringLiteral("DSDataModel005"), {QStringLiteral("Alpha")});
    DSStatDocument document;
    DSError error;
    EXPECT_FALSE(document.readFromURL(fileUrl(package), DSStatDocument::nativeType, &error));
    EXPECT_TRUE(error.localizedDescription.contains(QStringLiteral("Storage-004.sqlite"))) << error.localizedDescription.toStdString();
    // The failed open may not leave a half-migrated store of a later version beside the old file.
    EXPECT_EQ(ds_folder_entries(package), QStringList{QStringLiteral("Storage-004.sqlite")});
}

// A package whose store is missing (only a file of a version this program
// does not know), or a folder in the store's place, fails to open with a
// message that says so.
TEST_F(DSStatDocumentTest, PackageWithoutStoreFileFailsWithAMessage)
{
    // The first case has no known store at all, the second has the right name on the wrong kind of
    // entry; each has its own message.
    struct Case {
        const char *package;
        bool folder;
        const char *message;
    };
    const Case cases[] = {
        {"Empty.ostrel", false, "The document “Empty.ostrel” holds no store file, so it cannot be opened."},
        {"Folder.ostrel", true,
         "The document “Folder.ostrel” cannot be opened: its store “Storage-006.sqlite” is a folder, not a file."},
    };
    for (const Case &c : cases) {
        const QString package = path(QString::fromUtf8(c.package));
        QDir().mkpath(package);
        // The name follows the pattern but is not in storeFileNames(), so the package is not empty
        // and yet must count as holding no store.
        QFile other(QDir(package).filePath(QStringLiteral("Storage-007.sqlite")));
        ASSERT_TRUE(other.open(QIODevice::WriteOnly));
        other.close();
        if (c.folder)
            QDir().mkpath(QDir(package).filePath(QStringLiteral("Storage-006.sqlite")));
        DSStatDocument document;
        DSError error;
        EXPECT_FALSE(document.readFromURL(fileUrl(package), DSStatDocument::nativeType, &error)) << c.package;
        EXPECT_EQ(error.code, 1) << c.package;
        EXPECT_EQ(error.localizedDescription, QString::fromUtf8(c.message)) << c.package;
    }
}

// A package whose store file is damaged fails to open with a message that
// names the document, not the store file inside it, and says what is wrong.
TEST_F(DSStatDocumentTest, DamagedStoreIsToldByTheDocumentsName)
{
    // The sound package is written first and its document closed at the end of the block, so the
    // bytes read afterwards are those of a finished store.
    const QString saved = path(QStringLiteral("Saved.ostrel"));
    {
        DSStatDocument document;
        ASSERT_TRUE(document.initWithType(DSStatDocument::nativeType));
        ASSERT_TRUE(document.writeSafelyToURL(fileUrl(saved), DSStatDocument::nativeType, DSSaveOperation::SaveAs));
    }
    QFile store(QDir(saved).filePath(k_current));
    ASSERT_TRUE(store.open(QIODevice::ReadOnly));
    const QByteArray bytes = store.readAll();
    struct Case {
        const char *package;
        QByteArray store;
        const char *message;
    };
    // The two cases fail at different depths. 8192 times "x" lacks the header that every SQLite
    // file starts with, so it is not recognised as a database. The first half of a real store
    // keeps that header but lacks later pages, which SQLite reports as malformed.
    const Case cases[] = {
        {"Noise.ostrel", QByteArray(8192, 'x'), "The document “Noise.ostrel” cannot be opened: file is not a database."},
        {"Cut.ostrel", bytes.left(bytes.size() / 2),
         "The document “Cut.ostrel” cannot be opened: it is damaged (database disk image is malformed)."},
    };
    for (const Case &c : cases) {
        const QString package = path(QString::fromUtf8(c.package));
        QDir().mkpath(package);
        QFile file(QDir(package).filePath(k_current));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.store);
        file.close();
        DSStatDocument document;
        DSError error;
        EXPECT_FALSE(document.readFromURL(fileUrl(package), DSStatDocument::nativeType, &error)) << c.package;
        EXPECT_EQ(error.localizedDescription, QString::fromUtf8(c.message)) << c.package;
    }
}

// A data file is not opened as the document itself. The document stays untitled, of the native
// type and without tables, and carries an importer holding the file's URL, which does its work
// only when parseIntoPool is called.
TEST_F(DSStatDocumentTest, ImportableFileOpensAsUntitledDocumentWithPendingImporter)
{
    // How the importer meets the file's text "a,b\n1,2\n".
    enum Outcome { Reads, Refuses, NotBuilt };
    struct Case {
        const char *file;
        const char *importer;
        // A row that names no outcome is taken as a reader that is not built yet, which is held to
        // the strictest check at the end of the loop.
        Outcome outcome = NotBuilt;
    };
    // Every file gets the same comma-separated text, so only the name decides which importer is
    // chosen. "data.TSV" shows that the case of the extension does not matter, and "survey.sav"
    // shares its importer with another format.
    const Case cases[] = {
        {"data.csv", "DSDataImporterCSV", Reads},      {"data.TSV", "DSDataImporterCSV", Reads},
        {"book.numbers", "DSDataImporterNumbers", Refuses}, {"survey.sav", "DSDataImporterDTA", Refuses},
        {"ws.RData", "DSDataImporterRData", Refuses}, {"base.sqlite3", "DSDataImporterSQLite", Refuses},
    };
    for (const Case &c : cases) {
        const QString file = path(QString::fromLatin1(c.file));
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("a,b\n1,2\n");
        f.close();

        DSStatDocument document;
        const QString type = DSStatDocument::typeForURL(fileUrl(file));
        ASSERT_TRUE(document.readFromURL(fileUrl(file), type)) << c.file;
        EXPECT_TRUE(document.fileURL().isEmpty()) << c.file;
        EXPECT_EQ(document.fileType(), DSStatDocument::nativeType) << c.file;
        // The root is there although it has no tables yet, unlike a new document, which starts
        // with one.
        ASSERT_TRUE(document.data_root()) << c.file;
        EXPECT_TRUE(document.data_root()->tables().isEmpty()) << c.file;
        EXPECT_EQ(document.active_table(), nullptr) << c.file;
        ASSERT_TRUE(document.initial_importer()) << c.file;
        EXPECT_EQ(document.initial_importer()->className(), QString::fromLatin1(c.importer)) << c.file;
        EXPECT_EQ(document.initial_importer()->urls(), QList<QUrl>{fileUrl(file)}) << c.file;

        // A registered reader makes the file's table, or refuses text that
        // is not its kind of file with an error naming it; a reader not
        // built into this program yet says so instead of handing back an
        // empty table.
        DSObjectPool pool(document.managedObjectModel());
        // The pool is built from the document's own model, so the importer makes objects of the
        // same entities without putting them into the document.
        DSError error;
        if (c.outcome == Reads) {
            EXPECT_TRUE(document.initial_importer()->parseIntoPool(pool, &error)) << c.file;
            EXPECT_EQ(pool.objectsOfEntity(QStringLiteral("DSDataTable")).size(), 1) << c.file;
            continue;
        }
        EXPECT_FALSE(document.initial_importer()->parseIntoPool(pool, &error)) << c.file;
        EXPECT_TRUE(error.localizedDescription.contains(QString::fromLatin1(c.file))) << c.file;
        // Checked only for readers that are not built; what a refusing reader may have put into
        // the pool before it gave up is left open here.
        if (c.outcome == NotBuilt) {
            EXPECT_TRUE(pool.objects().isEmpty()) << c.file;
        }
    }
}

// The type passed on opening makes both the document and its store read-only. Objects in memory
// can still be set, but that does not mark the document as edited, and a save is refused with an
// error while the package keeps its bytes and entries.
TEST_F(DSStatDocumentTest, ReadOnlyDocumentRefusesChangesAndNeverAsksToSave)
{
    const QString package = savedPackage();
    const QByteArray before = ds_file_sha256(QDir(package).filePath(k_current));
    DSStatDocument document;
    ASSERT_TRUE(document.readFromURL(fileUrl(package), DSStatDocument::readOnlyType));
    EXPECT_TRUE(document.isReadOnly());
    EXPECT_TRUE(document.managedObjectContext()->persistentStore()->isReadOnly());
    document.data_root()->sortedTables().first()->setName(QStringLiteral("Changed"));
    EXPECT_FALSE(document.isDocumentEdited());
    DSError error;
    // The target is the document's own package and the operation a plain save, so the refusal
    // comes from the document being read-only and not from an unsuitable place.
    EXPECT_FALSE(document.writeSafelyToURL(fileUrl(package), DSStatDocument::readOnlyType, DSSaveOperation::Save, &error));
    EXPECT_FALSE(error.localizedDescription.isEmpty());
    EXPECT_EQ(ds_file_sha256(QDir(package).filePath(k_current)), before);
    EXPECT_EQ(ds_folder_entries(package), QStringList{k_current});
}

// Follows the edited state through both ways of clearing it. A revert throws the change away and
// brings back "New Table", while a save keeps it.
TEST_F(DSStatDocumentTest, EditedUntilSavedOrReverted)
{
    const QString package = savedPackage();
    DSStatDocument document;
    // Connected before the document is opened, so the count of 1 after the first edit also shows
    // that opening sent no signal.
    QSignalSpy edited(&document, &DSStatDocument::documentEditedChanged);
    ASSERT_TRUE(document.readFromURL(fileUrl(package), DSStatDocument::nativeType));
    EXPECT_FALSE(document.isDocumentEdited());
    DSTable *table = document.data_root()->sortedTables().first();
    table->setName(QStringLiteral("Changed"));
    document.managedObjectContext()->processPendingChanges();
    EXPECT_TRUE(document.isDocumentEdited());
    EXPECT_EQ(edited.count(), 1);

    ASSERT_TRUE(document.revertToContentsOfURL(fileUrl(package), DSStatDocument::nativeType));
    EXPECT_FALSE(document.isDocumentEdited());
    EXPECT_EQ(document.data_root()->sortedTables().first()->name(), QStringLiteral("New Table"));
    // Reverting leaves no table active, as opening does, although the root and its tables are
    // loaded again.
    EXPECT_EQ(document.active_table(), nullptr);

    // The table is fetched anew, since the pointer taken before the revert belongs to the state
    // that was discarded.
    document.data_root()->sortedTables().first()->setName(QStringLiteral("Saved"));
    EXPECT_FALSE(document.isDocumentEdited()) << "an edit counts once the event that made it is processed";
    document.managedObjectContext()->processPendingChanges();
    EXPECT_TRUE(document.isDocumentEdited());
    ASSERT_TRUE(document.writeSafelyToURL(fileUrl(package), DSStatDocument::nativeType, DSSaveOperation::Save));
    EXPECT_FALSE(document.isDocumentEdited());
}

// A value typed into a stored column is announced by the store like any
// other change, so the document counts it; undoing back to where it was
// saved leaves nothing to save, redoing brings the edit back.
TEST_F(DSStatDocumentTest, ACellEditIsAnnouncedAndUndoingBackToTheSavedStateIsClean)
{
    const QString package = path(QStringLiteral("Cells.ostrel"));
    {
        DSStatDocument document;
        document.initWithType(DSStatDocument::nativeType);
        auto *table = ds_object_cast<DSDataTable>(document.active_table());
        auto *x = document.managedObjectContext()->insertNewObject<DSNumericDataColumn>(QStringLiteral("DSNumericDataColumn"));
        table->insertNewColumns({x}, 0);
        // Each row holds its own number, so row 3 holds 3, the value that undo has to bring back
        // below.
        for (int r = 0; r < 10; ++r)
            x->appendValue(r);
        table->setNum_records(10);
        ASSERT_TRUE(DSDataColumn::saveAfterImport({x}));
        ASSERT_TRUE(document.writeSafelyToURL(fileUrl(package), DSStatDocument::nativeType, DSSaveOperation::SaveAs));
    }
    DSStatDocument document;
    ASSERT_TRUE(document.readFromURL(fileUrl(package), DSStatDocument::nativeType));
    DSManagedObjectContext *context = document.managedObjectContext();
    auto *x = ds_object_cast<DSNumericDataColumn>(document.data_root()->tableAtIndex(0)->columnAtIndex(0));
    ASSERT_TRUE(x);
    QList<DSObjectsDidChange> notes;
    QObject::connect(context, &DSManagedObjectContext::objectsDidChange,
                     [&](const DSObjectsDidChange &change) { notes << change; });
    // Connected after opening, so it counts only the changes of state made from here on: 1 after
    // the edit and 2 after the undo.
    QSignalSpy edited(&document, &DSStatDocument::documentEditedChanged);

    ASSERT_TRUE(x->replaceNumericValueAtIndex(3, 42));
    context->processPendingChanges();
    // One edit must give one notification. A second would mean that the column was announced
    // twice, or that something else changed along with it.
    ASSERT_EQ(notes.size(), 1);
    EXPECT_EQ(notes[0].updated, DSObjectList{x}) << "the edited column is announced";
    EXPECT_TRUE(document.isDocumentEdited());
    EXPECT_EQ(edited.size(), 1);

    context->undoManager()->undo();
    const double *values = nullptr;
    // The values are asked for again after the undo, because a pointer obtained earlier need not
    // show the restored value.
    ASSERT_EQ(x->getValues(&values), 10);
    EXPECT_EQ(values[3], 3);
    EXPECT_FALSE(document.isDocumentEdited()) << "back where it was saved";
    EXPECT_EQ(edited.size(), 2);
    context->undoManager()->redo();
    EXPECT_TRUE(document.isDocumentEdited());
    ASSERT_TRUE(document.writeSafelyToURL(fileUrl(package), DSStatDocument::nativeType, DSSaveOperation::Save));
    EXPECT_FALSE(document.isDocumentEdited());
    // The save was made with 42 in row 3, so that is now the clean state. Undoing to 3 leaves the
    // store behind, and the document counts as edited although this same value was the clean one
    // before the save.
    context->undoManager()->undo();
    EXPECT_TRUE(document.isDocumentEdited()) << "undone past the save";
}

// The store has the current name and model, so no migration runs and opening succeeds. The missing
// root is reported through the errorPresented signal, and asking for the root twice must not
// report it twice.
TEST_F(DSStatDocumentTest, StoreWithoutRootIsPresentedOnce)
{
    const QString package = path(QStringLiteral("Rootless.ostrel"));
    QDir().mkpath(package);
    {
        DSManagedObjectContext context(DSManagedObjectModel::modelNamed(QStringLiteral("DSDataModel006")));
        // A table alone makes the store a valid one with content that merely lacks a root object.
        context.insertNewObject(QStringLiteral("DSDataTable"));
        DSStoreError error;
        ASSERT_TRUE(context.addPersistentStore(QDir(package).filePath(k_current), DSStoreOptions(), &error));
        ASSERT_TRUE(context.save(&error));
    }
    DSStatDocument document;
    QSignalSpy presented(&document, &DSStatDocument::errorPresented);
    ASSERT_TRUE(document.readFromURL(fileUrl(package), DSStatDocument::nativeType));
    EXPECT_EQ(document.data_root(), nullptr);
    EXPECT_EQ(document.data_root(), nullptr);
    ASSERT_EQ(presented.count(), 1);
    // The first argument of the first signal sent, unpacked from the spy's list of recorded
    // arguments.
    EXPECT_EQ(presented.first().first().value<DSError>().localizedDescription,
              QStringLiteral("Error retrieving data from the data store"));
}

// Needs no fixture, because it calls only static functions and touches no files.
TEST(DSStatDocumentLists, StoreVersionsModelsAndMigrators)
{
    // The lists run in parallel: entry i of the names belongs to entry i of the models. Both have
    // six entries, while the migrators have five, one for each step between neighbours, so a new
    // version has to extend all three.
    EXPECT_EQ(DSStatDocument::storeFileNames(),
              (QStringList{"Storage.innerostrel", "Storage-002.sqlite", "Storage-003.sqlite", "Storage-004.sqlite",
                           "Storage-005.sqlite", "Storage-006.sqlite"}));
    EXPECT_EQ(DSStatDocument::storeModels(), (QStringList{"DSDataModel", "DSDataModel002", "DSDataModel003",
                                                          "DSDataModel004", "DSDataModel005", "DSDataModel006"}));
    EXPECT_EQ(DSStatDocument::storeMigrators(), (QStringList{"DSDataMigrator002", "DSDataMigrator003",
                                                             "DSDataMigrator004", "DSDataMigrator005",
                                                             "DSDataMigrator006"}));
    EXPECT_EQ(DSStatDocument::storeURLFromURL(QUrl::fromLocalFile(QStringLiteral("/d/x.ostrel"))),
              QUrl::fromLocalFile(QStringLiteral("/d/x.ostrel/Storage-006.sqlite")));
    // An empty URL must stay empty and not turn into a bare store name, which would point at a
    // file outside any package.
    EXPECT_TRUE(DSStatDocument::storeURLFromURL(QUrl()).isEmpty());
    EXPECT_EQ(DSStatDocument::typeForURL(QUrl::fromLocalFile(QStringLiteral("/d/x.ostrel"))), DSStatDocument::nativeType);
    // The two types differ only in the suffix of the package name, and ".ostrel-ro" must not be
    // taken for ".ostrel" just because it begins with it.
    EXPECT_EQ(DSStatDocument::typeForURL(QUrl::fromLocalFile(QStringLiteral("/d/fish.ostrel-ro"))),
              DSStatDocument::readOnlyType);
}

} // namespace
