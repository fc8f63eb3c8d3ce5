/*
 * Holds a per-thread pointer to the set in force and a list with one entry per column. Scopes swap
 * the pointer in and restore the one before; find() and keep() search the list by column address.
 * store() finally hands the entries to the columns.
 */
#include "model/DSJobSummaries.h"

#include "model/DSColumn.h"

#include <algorithm>

namespace {

thread_local DSJobSummaries *t_current = nullptr;

} // namespace

DSJobSummaries::Scope::Scope(DSJobSummaries *summaries) : m_previous(t_current)
{
    t_current = summaries;
}

DSJobSummaries::Scope::~Scope()
{
    t_current = m_previous;
}

DSJobSummaries *DSJobSummaries::current()
{
    return t_current;
}

const std::shared_ptr<DSColumnSummary> *DSJobSummaries::find(const DSColumn *column) const
{
    const auto found = std::find_if(m_kept.begin(), m_kept.end(), [column](const Kept &kept) { return kept.column == column; });
    // Points into m_kept, so a later keep() that adds a column may leave it dangling.
    return found == m_kept.end() ? nullptr : &found->summary;
}

void DSJobSummaries::keep(DSColumn *column, std::shared_ptr<DSColumnSummary> summary)
{
    const auto found = std::find_if(m_kept.begin(), m_kept.end(), [column](const Kept &kept) { return kept.column == column; });
    if (found != m_kept.end())
        found->summary = std::move(summary);
    else
        m_kept.push_back({column, column->statisticsVersion(), std::move(summary)});
}

void DSJobSummaries::store() const
{
    // With a set open here, the column calls below would reach that set instead.
    Q_ASSERT(!current());
    for (const Kept &kept : m_kept)
        if (kept.summary && !kept.column->temp_summary() && kept.column->statisticsVersion() == kept.version)
            kept.column->setTemp_summary(kept.summary);
}
