/*
 * Makes placeholder objects for a column on demand and hands one over to the column's context when
 * it is about to change. Each holder lists its objects by key, while a process-wide registry leads
 * from an object back to its holder. Where both mutexes are needed, the holder's is taken before
 * the registry's; keep that order, or two threads can deadlock.
 */
#include "model/DSColumnStandIns.h"

#include "model/DSColumn.h"
#include "model/DSPartition.h"
#include "platform/store/DSManagedObjectContext.h"

#include <QHash>

#include <algorithm>

namespace {

// Every live stand-in and the holder it came from: few (the columns looked
// at, five at most each), asked when a stand-in partition names its column
// and when one is changed.
std::mutex &standInRegistryMutex()
{
    static std::mutex mutex;
    return mutex;
}

QHash<const DSManagedObject *, DSColumnStandIns *> &standInRegistry()
{
    static QHash<const DSManagedObject *, DSColumnStandIns *> holders;
    return holders;
}

DSColumnStandIns *standInHolderOf(const DSManagedObject *object)
{
    const std::lock_guard lock(standInRegistryMutex());
    return standInRegistry().value(object);
}

} // namespace

DSColumnStandIns::DSColumnStandIns(DSColumn *column)
    : m_column(column), m_pool(column->managedObjectContext()->sharedModel())
{
}

DSColumnStandIns::~DSColumnStandIns()
{
    // The pool is destroyed after this body, so the registry forgets the objects while they still
    // exist.
    const std::lock_guard lock(standInRegistryMutex());
    for (const Made &made : m_made)
        standInRegistry().remove(made.object);
}

DSManagedObject *DSColumnStandIns::standInForKey(const QString &key, const QString &entityName)
{
    // Held from the search to the insertion, so two threads asking for one key get the same
    // object. A failed insertion records nothing, and the next ask tries again.
    const std::lock_guard lock(m_mutex);
    for (const Made &made : m_made)
        if (made.key == key)
            return made.object;
    DSManagedObject *object = m_pool.insertNewObject(entityName);
    if (!object)
        return nullptr;
    if (key == QLatin1String("pivot_partition"))
        object->setPrimitiveValue(qlonglong(6), QStringLiteral("quantile_count"));
    object->markStandIn();
    m_made.push_back({key, object});
    const std::lock_guard registered(standInRegistryMutex());
    standInRegistry().insert(object, this);
    return object;
}

DSManagedObject *DSColumnStandIns::takeOut(const DSManagedObject *object, QString *key)
{
    const std::lock_guard lock(m_mutex);
    const auto found = std::find_if(m_made.begin(), m_made.end(), [&](const Made &m) { return m.object == object; });
    if (found == m_made.end())
        return nullptr;
    // Pointer and key are copied out first, since erasing invalidates the iterator.
    DSManagedObject *taken = found->object;
    *key = found->key;
    m_made.erase(found);
    const std::lock_guard registered(standInRegistryMutex());
    standInRegistry().remove(taken);
    return taken;
}

DSColumn *DSColumnStandIns::columnOf(const DSManagedObject *object)
{
    const DSColumnStandIns *holder = standInHolderOf(object);
    return holder ? holder->m_column : nullptr;
}

void DSColumnStandIns::makeReal(DSManagedObject *object)
{
    DSColumnStandIns *holder = standInHolderOf(object);
    DSColumn *column = holder ? holder->m_column : nullptr;
    DSManagedObjectContext *context = column ? column->managedObjectContext() : nullptr;
    if (!context || column->isDeleted() || column->isFault())
        return;
    QString key;
    if (!holder->takeOut(object, &key))
        return;
    // By now the object has left the holder and the registry, so a nested makeReal() on it from
    // the calls below finds no holder and returns.
    context->adoptObjects(holder->m_pool, {object});
    column->setObject(object, key);
    if (auto *partition = ds_object_cast<DSPartition>(object))
        partition->setColumn(column);
}
