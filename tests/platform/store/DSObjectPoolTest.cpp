/*
 * Tests pools that hold objects without a context, built on worker threads and later handed over
 * to a context. buildOnWorker() fills a pool with libraries, books and parts, and two tests run it
 * through std::async and take the pool from the future. A scan's bytes are generated from the
 * book's index, so a book can be checked from its own values after a change of thread or owner.
 * The hook log, cleared before the steps of interest, shows which wake and fault calls they
 * caused.
 */
#include "StoreTestSupport.h"

#include "platform/store/DSManagedObjectContext.h"
#include "platform/store/DSManagedObjectModel.h"
#include "platform/store/DSObjectPool.h"
#include "platform/store/DSUndoManager.h"
#include "platform/store/DSEntityDescription.h"

#include <gtest/gtest.h>

#include <future>

namespace {

// What an import does on its worker: libraries with books and parts, all
// in a pool of its own.
std::shared_ptr<DSObjectPool> buildOnWorker(int libraries, int booksEach)
{
    // Shared ownership lets the pool, and the objects in it, outlive the worker thread when the
    // future passes it on.
    auto pool = std::make_shared<DSObjectPool>(toyModel());
    for (int l = 0; l < libraries; ++l) {
        DSManagedObject *lib = pool->insertNewObject(QStringLiteral("Library"));
        // Goes through setValue() so that the class's setter runs; the first test expects
        // "temp_visits" to read 1 afterwards.
        lib->setValue(QStringLiteral("library %1").arg(l), QStringLiteral("name"));
        for (int b = 0; b < booksEach; ++b) {
            DSManagedObject *book = pool->insertNewObject(QStringLiteral("Book"));
            // The index doubles as the seed of the scan, so book 5 must later hold
            // patternBytes(4096, 5).
            book->setPrimitiveValue(qlonglong(b), QStringLiteral("index"));
            book->setPrimitiveValue(patternBytes(4096, quint32(b)), QStringLiteral("scan"));
            // The library link is set from the to-one side and the part link below from the
            // to-many side, so the inverse has to be filled in from both directions.
            book->setObject(lib, QStringLiteral("library"));
            DSManagedObject *part = pool->insertNewObject(QStringLiteral("Part"));
            book->addObject(part, QStringLiteral("parts"));
        }
    }
    return pool;
}

} // namespace

TEST(DSObjectPool, ObjectsBuiltOnAWorkerKeepRelationshipsAndInverses)
{
    toyModel(); // classes registered before the workers start
    std::vector<std::future<std::shared_ptr<DSObjectPool>>> workers;
    // The explicit launch policy forces a real thread. The default one may defer the work to get()
    // on the calling thread.
    for (int w = 0; w < 4; ++w)
        workers.push_back(std::async(std::launch::async, [] { return buildOnWorker(3, 20); }));
    for (auto &worker : workers) {
        // get() waits for the worker to finish, so the main thread can read the pool without a
        // lock.
        std::shared_ptr<DSObjectPool> pool = worker.get();
        const DSObjectList libraries = pool->objectsOfEntity(QStringLiteral("Library"));
        ASSERT_EQ(libraries.size(), 3);
        // Books answer to a request for "Item" as well: 3 libraries with 20 books each make 60.
        EXPECT_EQ(pool->objectsOfEntity(QStringLiteral("Item")).size(), 60);
        for (DSManagedObject *lib : libraries) {
            EXPECT_EQ(lib->managedObjectContext(), nullptr);
            EXPECT_EQ(lib->integerForKey(QStringLiteral("temp_visits")), 1) << "entity setters run in a pool too";
            const DSObjectList books = lib->objectsForKey(QStringLiteral("items"));
            ASSERT_EQ(books.size(), 20);
            for (DSManagedObject *book : books) {
                EXPECT_EQ(book->objectForKey(QStringLiteral("library")), lib);
                const DSObjectList parts = book->objectsForKey(QStringLiteral("parts"));
                ASSERT_EQ(parts.size(), 1);
                EXPECT_EQ(parts[0]->objectForKey(QStringLiteral("item")), book);
                EXPECT_EQ(book->dataForKey(QStringLiteral("scan")),
                          patternBytes(4096, quint32(book->integerForKey(QStringLiteral("index")))));
            }
        }
        // Pool objects have temporary identities the pool resolves.
        DSManagedObject *first = libraries.first();
        EXPECT_TRUE(first->objectID().isTemporaryID());
        EXPECT_EQ(pool->objectForURI(first->uri()), first);
        // There is nothing to save in a pool, so a new object does not count as inserted there.
        EXPECT_FALSE(first->isInserted() || first->isDeleted() || first->isFault());
    }
}

TEST(DSObjectPool, ObjectsOfTwoPoolsNeverMeetAndDieWithTheirPool)
{
    DSObjectPool a(toyModel());
    hookLog().clear();
    {
        // The second pool sits in an inner scope so that it dies first, while the library in the
        // other pool is still there to be checked.
        DSObjectPool b(toyModel());
        DSManagedObject *lib = a.insertNewObject(QStringLiteral("Library"));
        DSManagedObject *book = b.insertNewObject(QStringLiteral("Book"));
        // A link across pools is dropped without an error: both ends read as unset.
        book->setObject(lib, QStringLiteral("library"));
        EXPECT_EQ(book->objectForKey(QStringLiteral("library")), nullptr);
        EXPECT_TRUE(lib->objectsForKey(QStringLiteral("items")).isEmpty());
        // Must be asked inside the scope, since the book is gone once its pool is.
        EXPECT_EQ(hookCount(QStringLiteral("awakeFromInsert"), book), 1);
    }
    EXPECT_EQ(hookLog().last().hook, QStringLiteral("didTurnIntoFault")) << "the book's pool faulted it on the way out";
    EXPECT_EQ(a.objects().size(), 1);
}

// What an import's pool hands a document: the books and parts of the first
// library, built on a worker, join the context as they are (values and the
// relationships among them kept, the one to the library left behind
// dropped), numbered there and inserted as insertNewObject() inserts: one
// notification, and undo takes them out again, redo brings them back. The
// pool keeps the rest.
TEST(DSObjectPool, AContextAdoptsObjectsAsTheyAreAndUndoTakesThemOut)
{
    // Two libraries with three books each, and a part per book, put 2 + 6 + 6 = 14 objects in the
    // pool.
    std::shared_ptr<DSObjectPool> pool = std::async(std::launch::async, [] { return buildOnWorker(2, 3); }).get();
    DSManagedObjectContext context(toyModel());
    QList<DSObjectsDidChange> notes;
    QObject::connect(&context, &DSManagedObjectContext::objectsDidChange,
                     [&](const DSObjectsDidChange &change) { notes.append(change); });
    const DSObjectList libraries = pool->objectsOfEntity(QStringLiteral("Library"));
    ASSERT_EQ(libraries.size(), 2);
    DSObjectList moving;
    // Three books and their three parts move, 6 in all. Leaving the library out is deliberate: its
    // link has to be cut at both ends.
    for (DSManagedObject *book : libraries[0]->objectsForKey(QStringLiteral("items")))
        moving << book << book->objectsForKey(QStringLiteral("parts"));
    ASSERT_EQ(moving.size(), 6);
    // Forgets the wake calls made in the pool, so the count of 0 for "awakeFromInsert" below
    // speaks of the adoption alone.
    hookLog().clear();

    const DSObjectList adopted = context.adoptObjects(*pool, moving);
    ASSERT_EQ(adopted.size(), 6);
    // Comparing pointers shows that the objects themselves moved and were not copied; their order
    // is not part of the check.
    EXPECT_EQ(QSet<DSManagedObject *>(adopted.begin(), adopted.end()),
              QSet<DSManagedObject *>(moving.begin(), moving.end()));
    for (DSManagedObject *object : adopted) {
        EXPECT_EQ(object->managedObjectContext(), &context);
        EXPECT_EQ(context.objectForURI(object->uri()), object);
        EXPECT_TRUE(object->isInserted());
        EXPECT_EQ(hookCount(QStringLiteral("awakeFromAdoption"), object), 1);
        EXPECT_EQ(hookCount(QStringLiteral("awakeFromInsert"), object), 0) << "it woke in the pool";
        EXPECT_FALSE(pool->objects().contains(object));
        // The remaining checks follow links that start at a book, so parts leave the loop here.
        if (object->entity()->name() != QLatin1String("Book"))
            continue;
        EXPECT_EQ(object->objectForKey(QStringLiteral("library")), nullptr) << "the library stayed behind";
        const DSObjectList parts = object->objectsForKey(QStringLiteral("parts"));
        ASSERT_EQ(parts.size(), 1);
        EXPECT_EQ(parts[0]->objectForKey(QStringLiteral("item")), object);
        EXPECT_EQ(object->dataForKey(QStringLiteral("scan")),
                  patternBytes(4096, quint32(object->integerForKey(QStringLiteral("index")))));
    }
    EXPECT_EQ(pool->objects().size(), 2 + 3 + 3) << "the pool keeps the libraries and the second one's books and parts";
    EXPECT_TRUE(libraries[0]->objectsForKey(QStringLiteral("items")).isEmpty());

    // Pending changes are processed before counting, so that all six insertions have to arrive in
    // one notification.
    context.processPendingChanges();
    ASSERT_EQ(notes.size(), 1);
    EXPECT_EQ(QSet<DSManagedObject *>(notes[0].inserted.begin(), notes[0].inserted.end()),
              QSet<DSManagedObject *>(moving.begin(), moving.end()));
    ASSERT_TRUE(context.undoManager()->canUndo());
    // A single undo has to cover the six adopted objects, and a single redo brings them back with
    // their scan bytes.
    context.undoManager()->undo();
    for (DSManagedObject *object : adopted)
        EXPECT_TRUE(object->isDeleted());
    context.undoManager()->redo();
    for (DSManagedObject *object : adopted)
        EXPECT_FALSE(object->isDeleted());
    EXPECT_EQ(adopted[0]->dataForKey(QStringLiteral("scan")).size(), 4096);
}
