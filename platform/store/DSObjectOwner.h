#pragma once

#include <QString>

#include <memory>
#include <vector>

class DSEntityDescription;
class DSManagedObject;
class DSManagedObjectModel;

// What keeps objects alive: a context or a pool. It makes its objects through
// DSObjectFactory, numbers them, and destroys them when it goes, after every
// object that is not a fault has had didTurnIntoFault(). An object lives as
// long as its owner, deleted ones too while undo may bring them back, so raw
// pointers between objects of one owner never dangle; a context destroys
// earlier only objects that nothing can bring back and no object staying
// refers to, and announces them first (DSManagedObjectContext::
// objectsWillBeFreed()).
class DSObjectOwner
{
public:
    virtual ~DSObjectOwner();
    DSObjectOwner(const DSObjectOwner &) = delete;
    DSObjectOwner &operator=(const DSObjectOwner &) = delete;

    // A new object of the entity, after its awakeFromInsert(); null (with a
    // warning) for no entity, an abstract one or one of another model.
    virtual DSManagedObject *insertNewObject(const DSEntityDescription *entity) = 0;

    const DSManagedObjectModel &model() const { return *m_model; }
    const std::shared_ptr<const DSManagedObjectModel> &sharedModel() const { return m_model; }
    // The identifier in the URIs of this owner's objects.
    const QString &identifier() const { return m_identifier; }
    // Whether the object is one of this owner's (null is none).
    bool owns(const DSManagedObject *object) const;

protected:
    explicit DSObjectOwner(std::shared_ptr<const DSManagedObjectModel> model);

    // The model's entity of that name; null, with a warning, for none.
    const DSEntityDescription *entityForInsertion(const QString &entityName) const;
    // A new object of the entity with its default values, owned here; no
    // hook has run. Null, with a warning, for no entity, an abstract one or
    // one of another model.
    DSManagedObject *makeObject(const DSEntityDescription *entity, qint64 number);
    // Faults every object that is not one yet, then destroys them all.
    void destroyObjects();
    // Takes those of another owner's objects (of this owner's model) that
    // are marked for adoption (DSManagedObject::Adopting), in the order made
    // there, and answers them: each is this owner's from now on (its context
    // this one's, for a context), and leaves an empty place behind, so that
    // the objects the other keeps keep their places. The caller numbers them
    // and clears the marks.
    std::vector<DSManagedObject *> takeObjectsFrom(DSObjectOwner &from);
    // Destroys the objects given (each owned here, none referring to an
    // object that stays), last made first, and forgets them.
    void destroyOwned(const std::vector<DSManagedObject *> &objects);
    void setIdentifier(const QString &identifier) { m_identifier = identifier; }
    // Every object made here, in order; null where one was taken away.
    const std::vector<std::unique_ptr<DSManagedObject>> &ownedObjects() const { return m_objects; }

private:
    std::shared_ptr<const DSManagedObjectModel> m_model;
    QString m_identifier;
    std::vector<std::unique_ptr<DSManagedObject>> m_objects;
};
