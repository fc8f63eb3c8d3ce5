/*
 * Keeps managed objects that belong to no context, numbering them from 1 in the order they are
 * made. Insertion by name resolves the entity and passes it to insertion by entity, which sets the
 * Live flag before awakeFromInsert() runs. The lookups walk ownedObjects() and skip emptied
 * places, so a place, once given, keeps its number.
 */
#include "platform/store/DSObjectPool.h"

#include "platform/store/DSEntityDescription.h"
#include "platform/store/DSManagedObjectModel.h"

#include <QDebug>

DSObjectPool::DSObjectPool(std::shared_ptr<const DSManagedObjectModel> model)
    : DSObjectOwner(std::move(model))
{
}

DSObjectPool::~DSObjectPool()
{
    destroyObjects();
}

DSManagedObject *DSObjectPool::insertNewObject(const QString &entityName)
{
    const DSEntityDescription *entity = entityForInsertion(entityName);
    return entity ? insertNewObject(entity) : nullptr;
}

DSManagedObject *DSObjectPool::insertNewObject(const DSEntityDescription *entity)
{
    // The number is used up only when an object was made. A refused entity leaves no hole, which
    // objectForURI() relies on.
    DSManagedObject *object = makeObject(entity, m_lastNumber + 1);
    if (!object)
        return nullptr;
    ++m_lastNumber;
    object->setFlag(DSManagedObject::Live, true);
    object->awakeFromInsert();
    return object;
}

DSObjectList DSObjectPool::objects() const
{
    DSObjectList result;
    result.reserve(qsizetype(ownedObjects().size()));
    for (const auto &o : ownedObjects())
        if (o)
            result.append(o.get());
    return result;
}

DSObjectList DSObjectPool::objectsOfEntity(const QString &entityName, bool includeSubentities) const
{
    DSObjectList result;
    const DSEntityDescription *entity = model().entityNamed(entityName);
    // An unknown name gives a null entity, which matches no object, so the list comes back empty.
    for (const auto &o : ownedObjects())
        if (o && (o->entity() == entity || (includeSubentities && entity && o->entity()->isKindOfEntity(entity))))
            result.append(o.get());
    return result;
}

DSManagedObject *DSObjectPool::objectForURI(const QUrl &uri) const
{
    DSManagedObjectID::URIParts parts;
    if (!DSManagedObjectID::parseURI(uri, &parts) || !parts.temporary || parts.storeIdentifier != identifier())
        return nullptr;
    // Numbers are handed out in order, one per object made.
    if (parts.number < 1 || parts.number > qint64(ownedObjects().size()))
        return nullptr;
    // Number n sits at index n - 1: the third object made is number 3 at index 2. The place may be
    // empty, and the entity name must match too.
    DSManagedObject *object = ownedObjects()[size_t(parts.number - 1)].get();
    return object && object->entity()->name() == parts.entityName ? object : nullptr;
}
