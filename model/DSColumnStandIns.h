#pragma once

#include "platform/store/DSObjectPool.h"

#include <QString>

#include <mutex>
#include <vector>

class DSColumn;
class DSManagedObject;

// The formatters and partitions a column of a document answers while it has
// made none of its own: stand-ins (DSManagedObject::isStandIn()) with their
// entity's defaults, kept in a pool of the column's. A wide table's columns
// are mostly never formatted or cut; making the five objects of each at the
// import cost more memory than the columns themselves, and making them when
// first read would change the document (and its undo) when the user only
// looks. The first change of a stand-in makes it the column's own, within
// the change (makeReal()).
//
// Stand-ins may be asked for from more than one thread (a chart's worker
// reads a column's partition while the window draws): making one is
// serialised; making one real happens on the context's thread, as every
// change does.
class DSColumnStandIns
{
public:
    explicit DSColumnStandIns(DSColumn *column);
    ~DSColumnStandIns();
    DSColumnStandIns(const DSColumnStandIns &) = delete;
    DSColumnStandIns &operator=(const DSColumnStandIns &) = delete;

    // The stand-in at key, of the entity named, made at the first ask (a
    // pivot partition cut in 6 quantiles, as the column would make it).
    DSManagedObject *standInForKey(const QString &key, const QString &entityName);

    // The column a stand-in answers for; null for an object that is none.
    static DSColumn *columnOf(const DSManagedObject *object);
    // Before the first change of a stand-in: the column's context adopts it,
    // the column holds it at its key and a partition names the column, all
    // within the change that follows (one undo step with it). Nothing joins
    // a column that is not live in a context: the change then stays on the
    // stand-in, which nothing saves.
    static void makeReal(DSManagedObject *object);

private:
    struct Made
    {
        QString key;
        DSManagedObject *object;
    };
    // The entry of a stand-in, taken out of this holder; null when none.
    DSManagedObject *takeOut(const DSManagedObject *object, QString *key);

    DSColumn *const m_column;
    std::mutex m_mutex;
    DSObjectPool m_pool;
    std::vector<Made> m_made;
};
