#include "pivot/DSPercentileBrackets.h"

#include "model/util/ds_select.h"
#include "platform/dispatch/ds_parallel_for.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>

namespace {

// Samples below which a group keeps all its values: too few to judge by.
constexpr size_t k_leastSample = 256;
// Kept values beyond which the groups select side by side.
constexpr int64_t k_parallelKept = 65536;

} // namespace

DSPercentileBrackets::Tally::Tally(const DSPercentileBrackets &brackets)
    : m_lo(brackets.m_lo.data()), m_hi(brackets.m_hi.data()), m_counts(size_t(4 * brackets.m_groups) + 2 * k_padding, 0)
{
}

DSPercentileBrackets::DSPercentileBrackets(int64_t groups, int percent)
    : m_groups(groups), m_percent(percent), m_lo(size_t(groups), -std::numeric_limits<double>::infinity()),
      m_hi(size_t(groups), std::numeric_limits<double>::infinity())
{
}

// The sample's value at the wanted fraction stands, give or take its
// standard error, within sqrt(m) / 2 places of the group's; four times
// that on either side leaves a misjudged bracket to values ordered against
// the sample's stride, and keeps some 8 / sqrt(m) of the group's values.
void DSPercentileBrackets::chooseBrackets(std::vector<std::vector<double>> &samples)
{
    for (int64_t g = 0; g < m_groups; ++g) {
        std::vector<double> &sample = samples[size_t(g)];
        const int64_t m = int64_t(sample.size());
        if (sample.size() < k_leastSample)
            continue;
        const int64_t at = m * m_percent / 100, spread = int64_t(std::ceil(4 * std::sqrt(double(m))));
        const int64_t first = at - spread, last = at + spread;
        if (first >= 0) {
            std::nth_element(sample.begin(), sample.begin() + first, sample.end());
            m_lo[size_t(g)] = sample[size_t(first)];
        }
        if (last < m) {
            std::nth_element(sample.begin() + std::max<int64_t>(first, 0), sample.begin() + last, sample.end());
            m_hi[size_t(g)] = sample[size_t(last)];
        }
    }
}

int DSPercentileBrackets::wantedPositions(int64_t n, int64_t *positions) const
{
    if (m_percent == 50 && n % 2 == 0 && n > 1) {
        positions[0] = n / 2 - 1;
        positions[1] = n / 2;
        return 2;
    }
    if (m_percent == 50) {
        positions[0] = n / 2;
        return 1;
    }
    positions[0] = std::min(int64_t(double(n) * (double(m_percent) / 100)), n - 1);
    return 1;
}

bool DSPercentileBrackets::finish(const std::vector<Tally> &tallies, double *results) const
{
    // Every chunk's counts added, then the kept values laid out group by
    // group (prefix sums of their counts).
    std::vector<int64_t> counts(size_t(4 * m_groups), 0), offset(size_t(m_groups) + 1, 0);
    for (const Tally &tally : tallies) {
        for (size_t j = 0; j < counts.size(); ++j)
            counts[j] += tally.counts()[j];
        for (int32_t g : tally.m_keptGroup)
            ++offset[size_t(g) + 1];
    }
    for (int64_t g = 0; g < m_groups; ++g)
        offset[size_t(g) + 1] += offset[size_t(g)];
    std::vector<double> kept(size_t(offset.back()));
    std::vector<int64_t> next(offset.begin(), offset.end() - 1);
    for (const Tally &tally : tallies)
        for (size_t j = 0; j < tally.m_kept.size(); ++j)
            kept[size_t(next[size_t(tally.m_keptGroup[j])]++)] = tally.m_kept[j];

    std::atomic<bool> judged {true};
    const auto selectGroup = [&](uint64_t group) {
        const size_t g = size_t(group);
        const int64_t *count = counts.data() + 4 * g;
        results[g] = NAN;
        int64_t positions[2];
        const int wanted = count[k_all] > 0 ? wantedPositions(count[k_all], positions) : 0;
        double found[2] = {NAN, NAN};
        double *slice = kept.data() + offset[g];
        const int64_t n = offset[g + 1] - offset[g];
        for (int j = 0; j < wanted; ++j) {
            int64_t q = positions[j] - count[k_below];
            if (q >= 0 && q < count[k_atLo])
                found[j] = m_lo[g];
            else if ((q -= count[k_atLo]) >= 0 && q < n)
                found[j] = ds_quickselect_range(q, slice, n);
            else if ((q -= n) >= 0 && q < count[k_atHi])
                found[j] = m_hi[g];
            else
                judged = false;
        }
        if (wanted == 1)
            results[g] = found[0];
        else if (wanted == 2)
            results[g] = found[0] == found[1] ? found[0] : 0.5 * found[0] + 0.5 * found[1];
    };
    if (m_groups > 1 && offset.back() >= k_parallelKept)
        ds_dispatch_apply(uint64_t(m_groups), selectGroup);
    else
        for (int64_t g = 0; g < m_groups; ++g)
            selectGroup(uint64_t(g));
    return judged;
}
