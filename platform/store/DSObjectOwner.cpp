#include "platform/store/DSObjectOwner.h"

#include "platform/store/DSEntityDescription.h"
#include "platform/store/DSManagedObject.h"
#include "platform/store/DSManagedObjectContext.h"
#include "platform/store/DSManagedObjectModel.h"
#include "platform/store/DSObjectFactory.h"

#include <QDebug>
#include <QUuid>

#include <cassert>
#include <unordered_set>

DSObjectOwner::DSObjectOwner(std::shared_ptr<const DSManagedObjectModel> model)
    : m_model(std::move(model)), m_identifier(QUuid::createUuid().toString(QUuid::WithoutBraces))
{
}

DSObjectOwner::~DSObjectOwner()
{
    // Owners that fault their objects in their own destructor (the context)
    // have left nothing for this one.
    destroyObjects();
}

const DSEntityDescription *DSObjectOwner::entityForInsertion(const QString &entityName) const
{
    const DSEntityDescription *entity = m_model->entityNamed(entityName);
    if (!entity)
        qWarning("The model %s has no entity named %s", qPrintable(m_model->name()), qPrintable(entityName));
    return entity;
}

bool DSObjectOwner::owns(const DSManagedObject *object) const
{
    return object && object->m_owner == this;
}

DSManagedObject *DSObjectOwner::makeObject(const DSEntityDescription *entity, qint64 number)
{
    if (!entity || entity->isAbstract() || entity->managedObjectModel() != m_model.get()) {
        qWarning("Cannot make an object of %s", entity ? qPrintable(entity->name()) : "no entity");
        return nullptr;
    }
    std::unique_ptr<DSManagedObject> object = DSObjectFactory::create(entity);
    object->m_entity = entity;
    object->m_owner = this;
    object->m_context = dynamic_cast<DSManagedObjectContext *>(this);
    object->m_number = number;
    object->m_toOne.assign(size_t(entity->toOneCount()), nullptr);
    object->m_toMany = DSToManySlots(size_t(entity->toManyCount()));
    m_objects.push_back(std::move(object));
    return m_objects.back().get();
}

std::vector<DSManagedObject *> DSObjectOwner::takeObjectsFrom(DSObjectOwner &from)
{
    std::vector<DSManagedObject *> taken;
    for (std::unique_ptr<DSManagedObject> &object : from.m_objects) {
        if (!object || !object->hasFlag(DSManagedObject::Adopting))
            continue;
        assert(object->m_entity->managedObjectModel() == m_model.get());
        object->m_owner = this;
        object->m_context = dynamic_cast<DSManagedObjectContext *>(this);
        taken.push_back(object.get());
        m_objects.push_back(std::move(object));
    }
    return taken;
}

void DSObjectOwner::destroyObjects()
{
    for (const auto &object : m_objects)
        if (object && !object->hasFlag(DSManagedObject::Fault)) {
            object->setFlag(DSManagedObject::Fault, true);
            object->didTurnIntoFault();
        }
    // Last made, first destroyed: a destructor never sees an object made
    // after it gone while one made before it is still there.
    while (!m_objects.empty())
        m_objects.pop_back();
}

void DSObjectOwner::destroyOwned(const std::vector<DSManagedObject *> &objects)
{
    if (objects.empty())
        return;
    const std::unordered_set<const DSManagedObject *> doomed(objects.begin(), objects.end());
    std::vector<std::unique_ptr<DSManagedObject>> destroyed;
    destroyed.reserve(objects.size());
    // Those kept keep their order, empty places included.
    size_t kept = 0;
    for (std::unique_ptr<DSManagedObject> &object : m_objects) {
        if (object && doomed.count(object.get())) {
            assert(object->m_owner == this && object->hasFlag(DSManagedObject::Fault));
            destroyed.push_back(std::move(object));
            continue;
        }
        m_objects[kept++] = std::move(object);
    }
    m_objects.resize(kept);
    // As destroyObjects(): last made, first destroyed.
    while (!destroyed.empty())
        destroyed.pop_back();
}
