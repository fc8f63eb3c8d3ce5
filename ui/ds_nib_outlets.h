#pragma once

#include <QByteArray>
#include <QObject>
#include <QObjectList>
#include <QString>
#include <QtGlobal>

// Binding an interface file's widgets to a controller's typed members.
//
// A controller keeps its widgets in a struct of typed pointers, filled once
// by ds_bind_outlet() right after its file was built (in didLoadNib()), so no
// use looks a widget up by name. A name or type the file does not hold is a
// fault of the program, not of the user's data: it stops the program at the
// first load, in every build and in every test that shows the controller,
// instead of leaving a null that a click much later would silently skip.
//
// Main thread only.

// The first of the objects, or of their descendants, with that objectName
// and type, or null.
template <class T>
T *ds_find_outlet(const QObjectList &topLevelObjects, const QString &name)
{
    for (QObject *object : topLevelObjects) {
        if (!object)
            continue;
        if (object->objectName() == name)
            if (T *found = qobject_cast<T *>(object))
                return found;
        if (T *found = object->findChild<T *>(name))
            return found;
    }
    return nullptr;
}

// The object of that name and type, which the interface file must hold.
template <class T>
T *ds_bind_outlet(const QObjectList &topLevelObjects, const char *name)
{
    T *found = ds_find_outlet<T>(topLevelObjects, QString::fromLatin1(name));
    if (!found)
        qFatal("The interface holds no %s named \"%s\"", T::staticMetaObject.className(), name);
    return found;
}
