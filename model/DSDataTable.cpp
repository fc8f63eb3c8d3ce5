#include "model/DSDataTable.h"

#include "model/DSColumn.h"
#include "model/DSDataColumn.h"
#include "platform/dispatch/ds_parallel_for.h"
#include "platform/store/DSManagedObjectContext.h"
#include "platform/store/DSPersistentStore.h"

#include <QDebug>
#include <QScopeGuard>

#include <atomic>
#include <exception>
#include <mutex>

bool DSDataTable::checkStoredRows(QList<DSColumn *> *damagedColumns)
{
    m_damagedRows = -1;
    const qint64 stored = storedRowCount();
    const qint64 limit = storedRowLimit();
    qint64 held = 0;
    bool anySound = false;
    const QList<DSColumn *> columns = sortedColumns();
    const size_t n = size_t(columns.size());
    std::vector<const DSDataColumn *> data(n, nullptr);
    std::vector<qint64> rows(n, 0);
    std::vector<char> sound(n, 0);
    // A few columns at a time, each read in from the store (on a connection
    // of its own, so that the reads run side by side too) and checked on
    // the pool: the check lets go of the stored bytes, so the open holds
    // the inflated table and no more than those columns' stored bytes
    // beside it. The first failure (memory running out) stops the columns
    // not begun and is rethrown here.
    DSManagedObjectContext *context = managedObjectContext();
    DSPersistentStore *store = context ? context->persistentStore() : nullptr;
    if (store)
        store->beginConcurrentReads();
    const auto endReads = qScopeGuard([store] {
        if (store)
            store->endConcurrentReads();
    });
    std::atomic<size_t> next{0};
    std::atomic<bool> stop{false};
    std::mutex lock;
    std::exception_ptr failed;
    ds_dispatch_apply(uint64_t(std::min<qint64>(qint64(n), k_columnsReadAhead)), [&](uint64_t) {
        for (size_t i = next++; i < n && !stop; i = next++) {
            try {
                if ((data[i] = dynamic_cast<const DSDataColumn *>(columns[qsizetype(i)]))) {
                    data[i]->fetchStoredArrays();
                    sound[i] = data[i]->checkStoredArrays(limit, &rows[i]);
                }
            } catch (...) {
                const std::lock_guard held(lock);
                if (!failed)
                    failed = std::current_exception();
                stop = true;
            }
        }
    });
    if (failed)
        std::rethrow_exception(failed);
    for (size_t i = 0; i < n; ++i) {
        if (!data[i])
            continue;
        if (!sound[i]) {
            if (damagedColumns)
                damagedColumns->append(columns[qsizetype(i)]);
            continue;
        }
        // A column that stores nothing yet (a new one) tells nothing.
        anySound = anySound || rows[i] > 0;
        held = std::max(held, rows[i]);
    }
    if (stored >= 0 && stored <= k_maxRows && (!anySound || stored <= held))
        return false;
    m_damagedRows = held;
    qWarning("The table “%s” is damaged: it says it holds %lld rows, its columns %lld", qPrintable(name()),
             qlonglong(stored), qlonglong(held));
    return true;
}

bool DSDataTable::takesRowChanges() const
{
    if (!isDamaged())
        return true;
    qWarning("The table “%s” is damaged: its rows cannot be added or removed", qPrintable(name()));
    return false;
}

void DSDataTable::addRows(qint64 n)
{
    if (n <= 0 || !takesRowChanges())
        return;
    DSTable::addRows(n);
    setNum_records(num_records() + n);
}

void DSDataTable::dropRows(const DSIndexSet &rows)
{
    if (!takesRowChanges())
        return;
    const qint64 n = num_records();
    const qint64 dropped = std::distance(rows.lower_bound(0), rows.lower_bound(n));
    DSTable::dropRows(rows);
    setNum_records(n - dropped);
}
