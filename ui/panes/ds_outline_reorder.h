#pragma once

#include <QList>
#include <QString>

#include <functional>

// The reordering step of a drop of "-"-separated member indexes at index
// `target` of an ordered list: each index that is not negative and not the
// target takes out the member at its position among the members still in
// the order (removeAt, which may answer null), and every index below the
// target counts into *before, so the members collected go back in at
// target - *before, in the order collected.
template <class T>
QList<T *> ds_take_out_for_drop(const QString &text, qint64 target, qint64 *before,
                                const std::function<T *(qint64)> &removeAt)
{
    QList<T *> taken;
    qint64 removed = 0;
    for (const QString &part : text.split(QLatin1Char('-'), Qt::SkipEmptyParts)) {
        bool ok = false;
        const qint64 i = part.toLongLong(&ok);
        if (!ok || i < 0)
            continue;
        if (i < target)
            ++*before;
        if (i == target)
            continue;
        if (T *member = removeAt(i - removed)) {
            taken.append(member);
            ++removed;
        }
    }
    return taken;
}
