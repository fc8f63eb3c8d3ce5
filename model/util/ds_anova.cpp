#include "model/util/ds_anova.h"

#include "model/util/ds_row_weight.h"
#include "platform/dispatch/ds_parallel_for.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

namespace {

constexpr uint64_t chunk_count = 24;
constexpr double not_a_number = std::numeric_limits<double>::quiet_NaN();

struct Cells
{
    std::vector<double> n, s;
};

// Weighted counts and sums of (value - shift) per cell (index = cell of
// entry i), summed over 24 chunks in chunk order. The shift keeps the
// digits of data far from zero in the means and squares made from them.
Cells cell_sums(const double *values, const int32_t *weights, int64_t count, int64_t cells, double shift,
                const auto &cell_of)
{
    std::vector<Cells> chunks(chunk_count);
    ds_parallel_for(chunk_count, uint64_t(count), [&](uint64_t c, int64_t first, int64_t end) {
        Cells &own = chunks[c];
        own.n.assign(static_cast<size_t>(cells), 0);
        own.s.assign(static_cast<size_t>(cells), 0);
        for (int64_t i = first; i < end; ++i) {
            const double w = weights ? weights[i] : 1;
            const size_t cell = size_t(cell_of(i));
            own.n[cell] += w;
            own.s[cell] += w * (values[i] - shift);
        }
    });
    Cells total{std::vector<double>(static_cast<size_t>(cells), 0), std::vector<double>(static_cast<size_t>(cells), 0)};
    for (const Cells &own : chunks)
        for (size_t j = 0; j < own.n.size(); ++j) {
            total.n[j] += own.n[j];
            total.s[j] += own.s[j];
        }
    return total;
}

// Sum of w (y - mean of its cell) squared, in 24 chunks; the cells' sums
// are those of cell_sums with the same shift.
double within_squares(const double *values, const int32_t *weights, int64_t count, const Cells &cells, double shift,
                      const auto &cell_of)
{
    std::vector<double> chunks(chunk_count, 0);
    ds_parallel_for(chunk_count, uint64_t(count), [&](uint64_t c, int64_t first, int64_t end) {
        double sum = 0;
        for (int64_t i = first; i < end; ++i) {
            // A row of weight 0 is no row: its cell may hold no weight at
            // all, and 0 x NaN would spoil the sum.
            const int32_t w = weights ? weights[i] : 1;
            if (w == 0)
                continue;
            const size_t cell = size_t(cell_of(i));
            const double d = (values[i] - shift) - cells.s[cell] / cells.n[cell];
            sum += w * d * d;
        }
        chunks[c] = sum;
    });
    double total = 0;
    for (double sum : chunks)
        total += sum;
    return total;
}

// The value every entry is shifted by: the first one (0 without entries).
double first_value(const double *values, int64_t count) { return count > 0 ? values[0] : 0; }

// The levels of the two factors as one graph: level i of the first is node
// i, level j of the second node a + j, and every occupied cell joins its
// two levels. Its connected parts are the blocks of the design within
// which the row and column effects can be compared.
class LevelGraph
{
public:
    explicit LevelGraph(size_t nodes) : parent_(nodes)
    {
        for (size_t i = 0; i < nodes; ++i)
            parent_[i] = i;
    }
    size_t root(size_t i)
    {
        while (parent_[i] != i)
            i = parent_[i] = parent_[parent_[i]];
        return i;
    }
    void join(size_t i, size_t j) { parent_[root(i)] = root(j); }

private:
    std::vector<size_t> parent_;
};

// Cholesky solution of the symmetric positive definite system m x = r
// (size k, row-major); false when a pivot is not positive (rounding has
// made the system singular), the system then left unsolved.
bool solve_positive_definite(std::vector<double> &m, std::vector<double> &r, size_t k)
{
    for (size_t j = 0; j < k; ++j) {
        double d = m[j * k + j];
        for (size_t l = 0; l < j; ++l)
            d -= m[j * k + l] * m[j * k + l];
        if (!(d > 0))
            return false;
        const double pivot = std::sqrt(d);
        m[j * k + j] = pivot;
        for (size_t i = j + 1; i < k; ++i) {
            double v = m[i * k + j];
            for (size_t l = 0; l < j; ++l)
                v -= m[i * k + l] * m[j * k + l];
            m[i * k + j] = v / pivot;
        }
    }
    for (size_t i = 0; i < k; ++i) {  // L y = r
        for (size_t l = 0; l < i; ++l)
            r[i] -= m[i * k + l] * r[l];
        r[i] /= m[i * k + i];
    }
    for (size_t i = k; i-- > 0;) {  // L' x = y
        for (size_t l = i + 1; l < k; ++l)
            r[i] -= m[l * k + i] * r[l];
        r[i] /= m[i * k + i];
    }
    return true;
}

// One connected block of a two-way design: the levels of the factor whose
// effects are eliminated (`outer`) and of the one solved for (`inner`).
// Cell (o, i) of the block holds n(o, i) weight with mean mean(o, i).
struct Block
{
    std::vector<size_t> outer, inner;
};

// The weighted sum of squares of the cell means about the additive fit
// (row effect + column effect) of one block: the interaction sum of
// squares of the block, that is the additive model's residual sum of
// squares minus the cell-means model's. NaN when rounding leaves the
// block's normal equations singular.
double block_interaction(const Block &block, const auto &n, const auto &mean)
{
    // Eliminating the outer effects leaves normal equations for the inner
    // ones whose matrix has the constant as null vector: the last inner
    // effect is fixed at 0, which changes no fitted value.
    const size_t k = block.inner.empty() ? 0 : block.inner.size() - 1;
    std::vector<double> outer_weight(block.outer.size(), 0), outer_mean(block.outer.size(), 0);
    for (size_t o = 0; o < block.outer.size(); ++o) {
        for (size_t i : block.inner)
            if (n(block.outer[o], i) > 0) {  // an empty cell's mean is 0 / 0
                outer_weight[o] += n(block.outer[o], i);
                outer_mean[o] += n(block.outer[o], i) * mean(block.outer[o], i);
            }
        outer_mean[o] /= outer_weight[o];
    }
    std::vector<double> m(k * k, 0), r(k, 0);
    for (size_t o = 0; o < block.outer.size(); ++o) {
        const size_t row = block.outer[o];
        for (size_t j = 0; j < k; ++j) {
            const double nj = n(row, block.inner[j]);
            if (nj == 0)
                continue;
            m[j * k + j] += nj;
            // Differences of means, not of sums: they keep their digits.
            r[j] += nj * (mean(row, block.inner[j]) - outer_mean[o]);
            for (size_t l = 0; l < k; ++l)
                m[j * k + l] -= nj * n(row, block.inner[l]) / outer_weight[o];
        }
    }
    if (k > 0 && !solve_positive_definite(m, r, k))
        return not_a_number;
    const auto effect = [&](size_t j) { return j < k ? r[j] : 0.0; };
    double squares = 0;
    for (size_t o = 0; o < block.outer.size(); ++o) {
        const size_t row = block.outer[o];
        // The fitted cell mean is outer mean - sum of n(o, l) effect(l) /
        // n(o) + effect(j).
        double averaged = 0;
        for (size_t l = 0; l < block.inner.size(); ++l)
            averaged += n(row, block.inner[l]) * effect(l);
        averaged /= outer_weight[o];
        for (size_t j = 0; j < block.inner.size(); ++j) {
            const double nj = n(row, block.inner[j]);
            if (nj == 0)
                continue;
            const double residual = (mean(row, block.inner[j]) - outer_mean[o]) + averaged - effect(j);
            squares += nj * residual * residual;
        }
    }
    return squares;
}

}  // namespace

double ds_anova_one_way(const double *values, const int32_t *groups, const int32_t *weights, int64_t count,
                        int64_t group_count, int64_t *df1, int64_t *df2)
{
    const auto group_of = [groups](int64_t i) { return groups[i]; };
    const double shift = first_value(values, count);
    const Cells g = cell_sums(values, weights, count, group_count, shift, group_of);
    double n = 0, s = 0;
    int64_t used = 0;
    for (int64_t h = 0; h < group_count; ++h) {
        n += g.n[size_t(h)];
        s += g.s[size_t(h)];
        used += g.n[size_t(h)] > 0;
    }
    double between = 0;
    for (int64_t h = 0; h < group_count; ++h)
        if (g.n[size_t(h)] > 0) {
            const double d = g.s[size_t(h)] / g.n[size_t(h)] - s / n;
            between += g.n[size_t(h)] * d * d;
        }
    const double within = within_squares(values, weights, count, g, shift, group_of);
    if (df1)
        *df1 = used - 1;
    if (df2)
        *df2 = int64_t(n) - used;
    return (between / double(used - 1)) / (within / (n - double(used)));
}

double ds_anova_two_way(const double *values, const int32_t *groups_a, const int32_t *groups_b,
                        const int32_t *weights, int64_t count, int64_t a, int64_t b, int64_t *df1, int64_t *df2)
{
    const auto cell_of = [=](int64_t i) { return int64_t(groups_a[i]) + int64_t(groups_b[i]) * a; };
    const double shift = first_value(values, count);
    const Cells c = cell_sums(values, weights, count, a * b, shift, cell_of);
    const auto n = [&](size_t i, size_t j) { return c.n[i + j * size_t(a)]; };
    const auto mean = [&](size_t i, size_t j) { return c.s[i + j * size_t(a)] / c.n[i + j * size_t(a)]; };

    // The occupied cells join their levels into blocks.
    LevelGraph graph(size_t(a + b));
    std::vector<bool> used(size_t(a + b), false);
    double total = 0;
    int64_t cells = 0;
    for (size_t j = 0; j < size_t(b); ++j)
        for (size_t i = 0; i < size_t(a); ++i)
            if (n(i, j) > 0) {
                total += n(i, j);
                ++cells;
                used[i] = used[size_t(a) + j] = true;
                graph.join(i, size_t(a) + j);
            }
    std::vector<Block> blocks;
    std::vector<size_t> block_of(size_t(a + b), SIZE_MAX);
    int64_t levels = 0;
    for (size_t v = 0; v < size_t(a + b); ++v) {
        if (!used[v])
            continue;
        ++levels;
        size_t &index = block_of[graph.root(v)];
        if (index == SIZE_MAX) {
            index = blocks.size();
            blocks.emplace_back();
        }
        (v < size_t(a) ? blocks[index].outer : blocks[index].inner).push_back(v < size_t(a) ? v : v - size_t(a));
    }

    // The interaction's degrees of freedom are the rank the cell means add
    // to the additive model: occupied cells - (levels - blocks). A design
    // with every cell filled has (a - 1)(b - 1).
    double interaction = 0;
    for (Block &block : blocks) {
        // The smaller factor is solved for; the other is eliminated.
        if (block.inner.size() <= block.outer.size()) {
            interaction += block_interaction(block, n, mean);
        } else {
            std::swap(block.inner, block.outer);
            interaction += block_interaction(
                block, [&](size_t j, size_t i) { return n(i, j); }, [&](size_t j, size_t i) { return mean(i, j); });
        }
    }
    const double within = within_squares(values, weights, count, c, shift, cell_of);
    const int64_t d1 = cells - (levels - int64_t(blocks.size()));
    const int64_t d2 = int64_t(total) - cells;
    if (df1)
        *df1 = d1;
    if (df2)
        *df2 = d2;
    // No estimable interaction (every level of one factor meets one level
    // of the other): nothing to test.
    if (d1 <= 0)
        return not_a_number;
    return (interaction / double(d1)) / (within / double(d2));
}

double ds_anova_repeated_measures(const double *const *columns, int64_t k, int64_t rows, const uint8_t *mask,
                                  int64_t mask_length, const int32_t *weights, int64_t num_weights,
                                  int64_t *df1, int64_t *df2)
{
    if (k < 2)
        return not_a_number;
    struct Sums
    {
        double n = 0, subjects = 0;
        std::vector<double> s, squares;
    };
    // Two passes: column sums first, then squared deviations from the
    // column and subject means.
    std::vector<Sums> chunks(chunk_count);
    ds_parallel_for(chunk_count, uint64_t(rows), [&](uint64_t c, int64_t first, int64_t end) {
        Sums &own = chunks[c];
        own.s.assign(static_cast<size_t>(k), 0);
        for (int64_t r = first; r < end; ++r) {
            if (!ds_row_admitted(mask, mask_length, r))
                continue;
            const double w = ds_row_weight(r, weights, num_weights);
            own.n += w;
            for (int64_t j = 0; j < k; ++j)
                own.s[size_t(j)] += w * columns[j][r];
        }
    });
    double n = 0;
    std::vector<double> s(static_cast<size_t>(k), 0);
    for (const Sums &own : chunks) {
        n += own.n;
        for (size_t j = 0; j < own.s.size(); ++j)
            s[j] += own.s[j];
    }
    if (n == 0)
        return not_a_number;
    double grand = 0;
    for (double x : s)
        grand += x;
    grand /= n * double(k);
    ds_parallel_for(chunk_count, uint64_t(rows), [&](uint64_t c, int64_t first, int64_t end) {
        Sums &own = chunks[c];
        own.squares.assign(1, 0);
        own.subjects = 0;
        for (int64_t r = first; r < end; ++r) {
            if (!ds_row_admitted(mask, mask_length, r))
                continue;
            const double w = ds_row_weight(r, weights, num_weights);
            double total = 0;
            for (int64_t j = 0; j < k; ++j) {
                const double d = columns[j][r] - s[size_t(j)] / n;
                own.squares[0] += w * d * d;
                total += columns[j][r];
            }
            const double d = total / double(k) - grand;
            own.subjects += double(k) * w * d * d;
        }
    });
    double within = 0, subjects = 0, treatments = 0;
    for (const Sums &own : chunks) {
        within += own.squares[0];
        subjects += own.subjects;
    }
    for (int64_t j = 0; j < k; ++j) {
        const double d = s[size_t(j)] / n - grand;
        treatments += n * d * d / double(k - 1);
    }
    const int64_t d2 = (int64_t(n) - 1) * (k - 1);
    if (df1)
        *df1 = k - 1;
    if (df2)
        *df2 = d2;
    return treatments / ((within - subjects) / double(d2));
}
