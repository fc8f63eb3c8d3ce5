#pragma once

#include <cstdint>
#include <vector>

// One percentile of each group of many records, found without copying every
// value. A sample of the records brackets each group's wanted positions
// between two of its values [lo, hi]; one pass over the records counts, per
// group, the values below lo, equal to lo and equal to hi, and keeps only
// the values strictly between; the positions are then selected among those
// few. Equal values at the ends are counted, never kept, so a group of one
// repeated value keeps nothing.
//
// The results are the values ds_quantiles (the median, with its mean of the
// two middle values of an even count) or a selection at floor(n p / 100)
// would give on the group's values, unweighted. A sample can misjudge a
// group (values ordered against its stride): finish() then says so, and the
// caller copies the groups whole instead.
class DSPercentileBrackets
{
public:
    // The records of one chunk of the pass: its own counts and kept values,
    // so chunks side by side touch nothing shared.
    class Tally
    {
    public:
        explicit Tally(const DSPercentileBrackets &brackets);
        // Takes value x (not NaN) of group g. Half the values of a median
        // fall below its narrow bracket, at random: counted without a
        // branch, so only the few inside it take one.
        void add(int32_t g, double x)
        {
            int64_t *count = m_counts.data() + k_padding + 4 * int64_t(g);
            ++count[k_all];
            const double lo = m_lo[g], hi = m_hi[g];
            count[k_below] += x < lo;
            if (x >= lo && x <= hi) {
                if (x == lo) {
                    ++count[k_atLo];
                } else if (x < hi) {
                    m_kept.push_back(x);
                    m_keptGroup.push_back(g);
                } else {
                    ++count[k_atHi];
                }
            }
        }

    private:
        friend class DSPercentileBrackets;
        // Entries left unused on either side of the counts, so no other
        // chunk's data shares their cache lines.
        static constexpr size_t k_padding = 16;
        const int64_t *counts() const { return m_counts.data() + k_padding; }
        const double *m_lo, *m_hi;
        std::vector<int64_t> m_counts;  // below, at lo, at hi, all: group g at 4 g, after the padding
        std::vector<double> m_kept;
        std::vector<int32_t> m_keptGroup;
    };

    // groups groups, percent in 1 .. 99 (50 the median).
    DSPercentileBrackets(int64_t groups, int percent);

    // Sets each group's bracket from its sampled values (reordered here);
    // a group sampled too thinly to judge keeps all its values.
    void chooseBrackets(std::vector<std::vector<double>> &samples);

    // Writes each group's percentile to results (NaN for a group without
    // values) from the tallies of every chunk; false, results unspecified,
    // when a wanted position fell outside its group's bracket.
    bool finish(const std::vector<Tally> &tallies, double *results) const;
    int percent() const { return m_percent; }

private:
    enum { k_below, k_atLo, k_atHi, k_all };

    // The positions wanted of n values, ascending: for the median of an
    // even count the two middle ones.
    int wantedPositions(int64_t n, int64_t *positions) const;

    int64_t m_groups;
    int m_percent;
    std::vector<double> m_lo, m_hi;
};
