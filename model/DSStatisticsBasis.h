#pragma once

#include "model/DSRowMask.h"

#include <QList>

class DSColumn;
class DSTable;

// What the cached statistics of one table's columns were last refreshed
// under: the table, its row mask (by the rows it keeps, not by snapshot)
// and the change count of the table's context. A data-side refresh asks it
// which columns must drop their statistics, so that the summary pane
// recomputes only those:
//
//   none, when nothing was stored since the last refresh of the same
//   unweighted table and its row mask keeps the same rows: cell edits are
//   then all that may have happened, and each purged its own column and,
//   recursively, everything derived from it;
//   every column of the table otherwise: a stored change (a setting, a
//   formatter, a label, the undo of one) or other rows may reach them all,
//   and so may an edit of the weights column.
//
// The row mask stays lazy: it is built here only when nothing else decides
// (a pane showing the columns builds it in the same refresh anyway), and a
// refresh in which nothing read it leaves the next one to purge every
// column.
//
// Main thread only, like the refresh that owns it.
class DSStatisticsBasis
{
public:
    // The columns of table whose statistics the refresh must purge. Arms
    // settle().
    QList<DSColumn *> columnsToPurge(DSTable *table);
    // Called when the refresh is over, so that what the refresh stored
    // itself is not a change for the next one. Does nothing unless
    // columnsToPurge() ran in this refresh.
    void settle();

private:
    static bool keepSameRows(const DSRowMaskRef &a, const DSRowMaskRef &b);

    DSTable *m_table = nullptr;
    DSRowMaskRef m_mask;
    quint64 m_changeCount = 0;
    bool m_armed = false;
    // Whether m_table, m_mask and m_changeCount describe a refresh that
    // ran to its end.
    bool m_known = false;
};
