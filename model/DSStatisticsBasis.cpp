#include "model/DSStatisticsBasis.h"

#include "model/DSTable.h"
#include "model/ds_filter_exclude_flags.h"
#include "platform/store/DSManagedObjectContext.h"

#include <cstring>
#include <utility>

QList<DSColumn *> DSStatisticsBasis::columnsToPurge(DSTable *table)
{
    const DSManagedObjectContext *context = table->managedObjectContext();
    const QList<DSColumn *> columns = table->columns();
    // The mask is asked for last: only when all else says nothing changed.
    const bool unchanged = m_known && m_table == table && context && context->changeCount() == m_changeCount
                           && !table->isFrequencyWeighted() && !columns.isEmpty()
                           && keepSameRows(table->row_masks().tableMask(), m_mask);
    m_table = table;
    m_armed = context != nullptr;
    m_known = false;
    return unchanged ? QList<DSColumn *>() : columns;
}

void DSStatisticsBasis::settle()
{
    if (!std::exchange(m_armed, false) || !m_table)
        return;
    const DSManagedObjectContext *context = m_table->managedObjectContext();
    DSTableRowMasks &masks = m_table->row_masks();
    // Every row needs no mask; other rows were not read in this refresh
    // when the mask still waits for its build.
    const bool everyRow = masks.isEveryRowExcluding(-1, ds_filter_exclude_everything);
    if (!context || (!everyRow && masks.needsUpdate()))
        return;
    m_mask = everyRow ? nullptr : masks.tableMask();
    m_changeCount = context->changeCount();
    m_known = true;
}

bool DSStatisticsBasis::keepSameRows(const DSRowMaskRef &a, const DSRowMaskRef &b)
{
    if (a == b)
        return true;
    if (!a || !b || a->rows() != b->rows())
        return false;
    return std::memcmp(a->bytes(), b->bytes(), size_t(a->length())) == 0;
}
