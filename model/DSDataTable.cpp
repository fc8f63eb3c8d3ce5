#include "model/DSDataTable.h"

#include "model/DSColumn.h"
#include "model/DSDataColumn.h"
#include "platform/dispatch/ds_parallel_for.h"

#include <QDebug>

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
    // The store is read here, on this thread, a column at a time; each
    // column's arrays are inflated on the pool as soon as they are read,
    // and the check lets go of the stored bytes. At most a few columns wait
    // between the two, so the open holds the inflated table and no more
    // than those columns' stored bytes beside it.
    ds_pipeline(
        n, uint64_t(k_columnsReadAhead),
        [&](uint64_t i) {
            if ((data[i] = dynamic_cast<const DSDataColumn *>(columns[qsizetype(i)])))
                data[i]->fetchStoredArrays();
        },
        [&](uint64_t i) { sound[i] = data[i] && data[i]->checkStoredArrays(limit, &rows[i]); });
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
