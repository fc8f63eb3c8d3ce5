#pragma once

#include <QtGlobal>

#include <memory>
#include <vector>

class DSColumn;
class DSColumnSummary;

// The category summaries that a statistics job (DSStatisticsQueue) makes
// while it draws or computes, kept to the job: while a scope of a set is
// open on a thread, DSColumn::setTemp_summary() there writes into the set
// and DSColumn::temp_summary() there reads the set first, then the column.
// The window's thread, which reads the columns' summaries while it paints
// beside the job, never sees a column's cache change under it; the job's
// completion stores the set into the columns (store()).
//
// A set belongs to one job: it is filled on the job's thread and stored on
// the window's thread after the job ended.
class DSJobSummaries
{
public:
    DSJobSummaries() = default;
    DSJobSummaries(const DSJobSummaries &) = delete;
    DSJobSummaries &operator=(const DSJobSummaries &) = delete;

    // Opens the set on the calling thread for the scope's life (scopes
    // nest: the innermost is the one written).
    class Scope
    {
    public:
        explicit Scope(DSJobSummaries *summaries);
        ~Scope();
        Scope(const Scope &) = delete;
        Scope &operator=(const Scope &) = delete;

    private:
        DSJobSummaries *m_previous;
    };

    // The set open on the calling thread, or null.
    static DSJobSummaries *current();

    // The summary kept for the column (possibly a null one: dropped in the
    // job), or null when the set has none for it.
    const std::shared_ptr<DSColumnSummary> *find(const DSColumn *column) const;
    // Keeps the summary for the column, with the column's statistics
    // version of now.
    void keep(DSColumn *column, std::shared_ptr<DSColumnSummary> summary);

    // Stores each kept summary into its column whose cache is still empty
    // and whose statistics did not move since (DSColumn::statisticsVersion);
    // a dropped one changes nothing. Window's thread, once the job ended;
    // the caller knows that the columns still live (the document's store
    // has not changed since the job was asked for).
    void store() const;

private:
    struct Kept
    {
        DSColumn *column;
        quint64 version;
        std::shared_ptr<DSColumnSummary> summary;
    };
    std::vector<Kept> m_kept;
};
