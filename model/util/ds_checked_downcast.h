#pragma once

#include <cassert>

// The one checked downcast the kind questions share: the object as its
// class T when the object's own answer (its kind, its definition) is T's,
// else null (null for a null object too). The answer decides, so no class
// test runs in a release build; a debug build asserts that the class
// agrees with the answer. T must be complete where this is used.
template <class T, class Base>
T *ds_checked_downcast(Base *object, bool answersT)
{
    if (!object || !answersT)
        return nullptr;
    assert(dynamic_cast<T *>(object));
    return static_cast<T *>(object);
}
