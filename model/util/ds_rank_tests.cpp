#include "model/util/ds_rank_tests.h"

#include "model/util/ds_row_weight.h"
#include "model/util/ds_sort.h"
#include "platform/dispatch/ds_parallel_for.h"
#include "platform/sterna/sterna.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <vector>

namespace {

constexpr uint64_t chunk_count = 24;
constexpr double not_a_number = std::numeric_limits<double>::quiet_NaN();

// Each sorted entry's weighted mid-rank (ranks from 0), stored at the
// entry's original position order[i] (order NULL: the entries are in their
// own order); returns the total weight.
int64_t weighted_mid_ranks(const double *sorted, const int32_t *order, const int32_t *weights, int64_t count,
                           double *ranks)
{
    const auto at = [order](int64_t i) { return order ? int64_t(order[i]) : i; };
    int64_t passed = 0;
    for (int64_t start = 0; start < count;) {
        int64_t end = start;
        int64_t run = 0;
        // NaN never equals, so a NaN would form a run of its own.
        do
            run += weights ? weights[at(end)] : 1;
        while (++end < count && sorted[end] == sorted[start]);
        const double rank = double(passed) + double(run - 1) / 2;
        for (int64_t i = start; i < end; ++i)
            ranks[at(i)] = rank;
        passed += run;
        start = end;
    }
    return passed;
}

struct GroupSums
{
    std::vector<int64_t> counts;
    std::vector<double> rank_sums;
    double squares = 0;
};

// H of ranked entries (total weight total): the weighted rank sums of the
// groups in 24 chunks, summed in chunk order.
double kruskal_wallis_of_ranks(const std::vector<double> &ranks, const int32_t *groups, const int32_t *weights,
                               int64_t total, int64_t group_count, int64_t *df)
{
    const int64_t count = int64_t(ranks.size());
    const double mean_rank = double(total - 1) / 2;

    std::vector<GroupSums> chunks(chunk_count);
    ds_parallel_for(chunk_count, uint64_t(count), [&](uint64_t c, int64_t first, int64_t end) {
        GroupSums &sums = chunks[c];
        sums.counts.assign(size_t(group_count), 0);
        sums.rank_sums.assign(size_t(group_count), 0);
        for (int64_t i = first; i < end; ++i) {
            const int32_t w = weights ? weights[i] : 1;
            const double rank = ranks[size_t(i)];
            sums.counts[size_t(groups[i])] += w;
            sums.rank_sums[size_t(groups[i])] += w * rank;
            sums.squares += w * (rank - mean_rank) * (rank - mean_rank);
        }
    });
    double between = 0;
    double squares = 0;
    int64_t used = 0;
    for (int64_t g = 0; g < group_count; ++g) {
        int64_t n = 0;
        double r = 0;
        for (const GroupSums &sums : chunks)
            if (!sums.counts.empty()) {
                n += sums.counts[size_t(g)];
                r += sums.rank_sums[size_t(g)];
            }
        if (n == 0)
            continue;
        ++used;
        between += double(n) * (r / double(n) - mean_rank) * (r / double(n) - mean_rank);
    }
    for (const GroupSums &sums : chunks)
        squares += sums.squares;
    if (df)
        *df = used - 1;
    return double(total - 1) * between / squares;
}

}  // namespace

double ds_kruskal_wallis(const double *values, const int32_t *groups, const int32_t *weights, int64_t count,
                         int64_t group_count, int64_t *df)
{
    if (count <= 0 || group_count <= 0)
        return not_a_number;
    std::vector<double> sorted(values, values + count);
    std::vector<int32_t> order(static_cast<size_t>(count));
    std::iota(order.begin(), order.end(), 0);
    ds_sort(sorted.data(), order.data(), count);
    std::vector<double> ranks(static_cast<size_t>(count));
    const int64_t total = weighted_mid_ranks(sorted.data(), order.data(), weights, count, ranks.data());
    sorted = {};
    order = {};
    return kruskal_wallis_of_ranks(ranks, groups, weights, total, group_count, df);
}

double ds_kruskal_wallis_sorted(const double *sorted, const int32_t *groups, const int32_t *weights, int64_t count,
                                int64_t group_count, int64_t *df)
{
    if (count <= 0 || group_count <= 0)
        return not_a_number;
    std::vector<double> ranks(static_cast<size_t>(count));
    const int64_t total = weighted_mid_ranks(sorted, nullptr, weights, count, ranks.data());
    return kruskal_wallis_of_ranks(ranks, groups, weights, total, group_count, df);
}

double ds_friedman(const double *const *columns, int64_t k, int64_t rows, const uint8_t *mask,
                   int64_t mask_length, const int32_t *weights, int64_t num_weights, int64_t *df1, int64_t *df2)
{
    if (k < 2)
        return not_a_number;
    struct Sums
    {
        std::vector<double> ranks;
        double squares = 0;
        int64_t weight = 0;
    };
    std::vector<Sums> chunks(chunk_count);
    ds_parallel_for(chunk_count, uint64_t(rows), [&](uint64_t c, int64_t first, int64_t end) {
        Sums &sums = chunks[c];
        sums.ranks.assign(size_t(k), 0);
        std::vector<double> row(static_cast<size_t>(k));
        std::vector<int32_t> column(static_cast<size_t>(k));
        for (int64_t r = first; r < end; ++r) {
            if (!ds_row_admitted(mask, mask_length, r))
                continue;
            const int32_t w = ds_row_weight(r, weights, num_weights);
            for (int64_t j = 0; j < k; ++j) {
                row[size_t(j)] = columns[j][r];
                column[size_t(j)] = int32_t(j);
            }
            ds_quicksort_range(row.data(), column.data(), k);
            for (int64_t p = 0; p < k;) {
                int64_t q = p + 1;
                while (q < k && row[size_t(q)] == row[size_t(p)])
                    ++q;
                const double rank = double(p + 1) + double(q - p - 1) / 2;
                for (int64_t i = p; i < q; ++i) {
                    sums.ranks[size_t(column[size_t(i)])] += w * rank;
                    sums.squares += w * rank * rank;
                }
                p = q;
            }
            sums.weight += w;
        }
    });
    double a = 0;
    double n = 0;
    std::vector<double> rank_sums(size_t(k), 0);
    for (const Sums &sums : chunks) {
        a += sums.squares;
        n += double(sums.weight);
        for (int64_t j = 0; j < int64_t(sums.ranks.size()); ++j)
            rank_sums[size_t(j)] += sums.ranks[size_t(j)];
    }
    double b = 0;
    for (double r : rank_sums)
        b += r * r;
    b /= n;
    const double kd = double(k);
    if (df1)
        *df1 = k - 1;
    if (df2)
        *df2 = (k - 1) * (int64_t(n) - 1);
    return (n - 1) * (b - n * kd * (kd + 1) * (kd + 1) / 4) / (a - b);
}

namespace {

// The most groups ds_kolmogorov_smirnov_groups takes (NaN beyond).
constexpr int64_t group_limit = 16;

// The group of every row, one byte each; 0xff for a row that takes no part.
// One byte a row rather than two rows a byte with a byte a row beside it
// saying which take part: the sorted positions then read one byte at a
// random row instead of two.
void code_row_groups(const int32_t *groups, int64_t rows, int64_t group_count, const uint8_t *mask, int64_t mask_length,
                     const uint8_t *missing, int64_t missing_length, std::vector<uint8_t> &row_group)
{
    row_group.resize(size_t(rows));
    ds_parallel_for(chunk_count, uint64_t(rows), [&](uint64_t, int64_t first, int64_t end) {
        for (int64_t r = first; r < end; ++r) {
            const int32_t g = groups[r];
            const bool used = g >= 0 && g < group_count && ds_row_admitted(mask, mask_length, r) &&
                              !(missing && ds_row_admitted(missing, missing_length, r));
            row_group[size_t(r)] = used ? uint8_t(g) : uint8_t(0xff);
        }
    });
}

// ds_kolmogorov_smirnov_k_sample_sum in doubles: sum_j d_j^2 / (N^2 n_j)
// with d_j = c_j N - n_j C exact in integers, rounded once to a double, and
// the factors 1 / (N^2 n_j) found once. Each of the few roundings of a
// positive term and of the sum of positive terms is within 2^-53 of it: the
// estimate is within a relative (groups + 8) 2^-53 of the exact sum.
class KSampleEstimate
{
public:
    KSampleEstimate(const std::vector<int64_t> &group_total, const std::vector<int64_t> &present, int64_t total)
        : m_present(present), m_group_total(group_total), m_total(total)
    {
        const double n = double(total);
        for (int64_t j : present)
            m_factor.push_back(1 / (n * n * double(group_total[size_t(j)])));
    }

    double operator()(const int64_t *below, int64_t below_total) const
    {
        double sum = 0;
        for (size_t k = 0; k < m_present.size(); ++k) {
            const int64_t j = m_present[k];
            const __int128 difference =
                (__int128)below[j] * m_total - (__int128)m_group_total[size_t(j)] * below_total;
            const double d = ds_float_from_int128<double>(difference);
            sum += d * d * m_factor[k];
        }
        return sum;
    }

private:
    std::vector<int64_t> m_present, m_group_total;
    std::vector<double> m_factor;
    int64_t m_total;
};

// The group of every sorted position, one byte each; 0xff for a position
// whose row takes no part.
void ds_unpack_groups_chunk(const int32_t *rows, int64_t first, int64_t end, int64_t num_group_rows,
                            const std::vector<uint8_t> &row_group, uint8_t *out)
{
    for (int64_t i = first; i < end; ++i) {
        const int32_t r = rows[i];
        out[i] = r >= 0 && r < num_group_rows ? row_group[size_t(r)] : uint8_t(0xff);
    }
}

}  // namespace

double ds_kolmogorov_smirnov_groups(const double *sorted, const int32_t *rows, int64_t count,
                                    const int32_t *groups, int64_t num_group_rows, int64_t group_count,
                                    const uint8_t *mask, int64_t mask_length, const uint8_t *missing,
                                    int64_t missing_length, const int32_t *weights, int64_t num_weights,
                                    int64_t *df)
{
    if (group_count < 2 || group_count > group_limit || count <= 0 || num_group_rows <= 0)
        return not_a_number;
    std::vector<uint8_t> row_group;
    code_row_groups(groups, num_group_rows, group_count, mask, mask_length, missing, missing_length, row_group);
    std::vector<uint8_t> position_group(static_cast<size_t>(count));
    ds_parallel_for_aligned(chunk_count, uint64_t(count), 64, [&](uint64_t, int64_t first, int64_t end) {
        ds_unpack_groups_chunk(rows, first, end, num_group_rows, row_group, position_group.data());
    });
    row_group = {};

    // The sorted positions are walked in chunks twice: first each chunk's
    // weight per group, then, from the weights below its first position,
    // the statistic's sum wherever a run of tied values ends (all ties of a
    // value are in), each chunk keeping its largest. A row without weight
    // (none below 0) takes no part.
    const auto weight_at = [&](int64_t i) {
        return std::max<int64_t>(ds_row_weight(rows[i], weights, num_weights), 0);
    };
    const size_t groups_size = size_t(group_count);
    std::vector<int64_t> chunk_weights(chunk_count * groups_size, 0);
    std::vector<uint8_t> chunk_has_nan(chunk_count, 0);
    ds_parallel_for(chunk_count, uint64_t(count), [&](uint64_t c, int64_t first, int64_t end) {
        // Counted in the chunk's own variables: the chunks' slots share
        // cache lines, which writes at every position would pass from
        // core to core.
        std::vector<int64_t> weight(groups_size, 0);
        bool has_nan = false;
        for (int64_t i = first; i < end; ++i) {
            const uint8_t g = position_group[size_t(i)];
            if (g == 0xff)
                continue;
            weight[g] += weight_at(i);
            has_nan |= std::isnan(sorted[i]);
        }
        std::copy(weight.begin(), weight.end(), chunk_weights.begin() + std::ptrdiff_t(c * groups_size));
        chunk_has_nan[c] = has_nan;
    });
    if (std::find(chunk_has_nan.begin(), chunk_has_nan.end(), 1) != chunk_has_nan.end())
        return not_a_number;
    // chunk_weights becomes the weight of each group below each chunk.
    std::vector<int64_t> group_total(groups_size, 0);
    for (size_t c = 0; c < chunk_count; ++c)
        for (size_t g = 0; g < groups_size; ++g) {
            int64_t &weight = chunk_weights[c * groups_size + g];
            const int64_t in_chunk = weight;
            weight = group_total[g];
            group_total[g] += in_chunk;
        }
    std::vector<int64_t> present;
    for (int64_t g = 0; g < group_count; ++g)
        if (group_total[size_t(g)] > 0)
            present.push_back(g);
    if (present.size() < 2)
        return not_a_number;
    const int64_t total = std::accumulate(group_total.begin(), group_total.end(), int64_t(0));
    // Calls point(below, below_total) at each position of chunk c where a
    // run of tied values ends (all ties of a value are in).
    const auto walk = [&](uint64_t c, int64_t first, int64_t end, const auto &point) {
        std::vector<int64_t> below(chunk_weights.begin() + std::ptrdiff_t(c * groups_size),
                                   chunk_weights.begin() + std::ptrdiff_t((c + 1) * groups_size));
        int64_t below_total = std::accumulate(below.begin(), below.end(), int64_t(0));
        for (int64_t i = first; i < end; ++i) {
            if (const uint8_t g = position_group[size_t(i)]; g != 0xff) {
                const int64_t weight = weight_at(i);
                below[g] += weight;
                below_total += weight;
            }
            // Ascending values: a run ends where the next position differs.
            if (i + 1 == count || sorted[i + 1] != sorted[i])
                point(below.data(), below_total);
        }
    };
    // The exact sum (long double, from 128-bit differences) costs two
    // divisions a group at every point; the largest is all the statistic
    // needs. Each point's sum is first estimated in doubles to within a
    // relative 1e-13, and only points whose estimate comes within 1e-8 of
    // the largest estimate can hold the largest exact sum: those alone are
    // summed exactly. The statistic is the same to the bit.
    const KSampleEstimate estimate(group_total, present, total);
    std::vector<double> chunk_estimate(chunk_count, 0);
    ds_parallel_for(chunk_count, uint64_t(count), [&](uint64_t c, int64_t first, int64_t end) {
        double largest = 0;
        walk(c, first, end,
             [&](const int64_t *below, int64_t below_total) { largest = std::max(largest, estimate(below, below_total)); });
        chunk_estimate[c] = largest;
    });
    const double cut = *std::max_element(chunk_estimate.begin(), chunk_estimate.end()) * (1 - 1e-8);
    std::vector<long double> chunk_largest(chunk_count, 0);
    ds_parallel_for(chunk_count, uint64_t(count), [&](uint64_t c, int64_t first, int64_t end) {
        if (chunk_estimate[c] < cut)
            return;
        long double largest = 0;
        walk(c, first, end, [&](const int64_t *below, int64_t below_total) {
            if (estimate(below, below_total) >= cut)
                largest = std::max(largest,
                                   ds_kolmogorov_smirnov_k_sample_sum(below, group_total.data(), present.data(),
                                                                      int64_t(present.size()), below_total, total));
        });
        chunk_largest[c] = largest;
    });
    // The statistic's distribution has one degree of freedom fewer than the
    // groups that take part: a group without rows adds nothing to T.
    if (df)
        *df = int64_t(present.size()) - 1;
    return double(*std::max_element(chunk_largest.begin(), chunk_largest.end()));
}
