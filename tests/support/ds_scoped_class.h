#pragma once

#include "platform/store/DSObjectFactory.h"

#include <QString>

// A test's class made for an entity while this object lives; the class
// registered before it (or none) comes back when it goes. A test program
// runs every fixture in one process: a fixture that swaps in a stand-in for
// a stored class holds one of these, so the fixtures after it find the
// classes they expect.
class DSScopedClass
{
public:
    DSScopedClass(const QString &className, DSObjectFactory::Maker make)
        : m_className(className), m_previous(DSObjectFactory::registerClass(className, make))
    {
    }
    ~DSScopedClass() { DSObjectFactory::registerClass(m_className, m_previous); }
    DSScopedClass(const DSScopedClass &) = delete;
    DSScopedClass &operator=(const DSScopedClass &) = delete;

    // The class T made for the entity class while the answer lives.
    template <class T>
    static DSScopedClass of(const QString &className)
    {
        return DSScopedClass(className, []() -> DSManagedObject * { return new T; });
    }

private:
    QString m_className;
    DSObjectFactory::Maker m_previous;
};
