#include "regression/DSFitRows.h"

#include "regression/ds_panel_rows.h"

#include <algorithm>
#include <cmath>
#include <limits>

std::optional<DSFitRows> DSFitRows::read(VRWContext_s *context, const VRWMatrixBuffer_s *data,
                                         const VRWVectorBuffer_s *weights, const std::vector<int32_t> &panelSizes,
                                         int32_t dependentColumn)
{
    if (!context || !data || !weights)
        return std::nullopt;
    DSFitRows rows;
    rows.m_context = context;
    rows.m_data = data;
    rows.m_panelSizes = panelSizes;
    const size_t n = size_t(std::max<int32_t>(data->observations, 0));
    rows.m_weights.resize(n);
    rows.m_outcomes.resize(n);
    if (n > 0
        && (vrw_read_data_buffer(context, data, weights->data, 0, rows.m_weights.data()) != 0
            || vrw_read_data_buffer(context, data, data->data, dependentColumn, rows.m_outcomes.data()) != 0))
        return std::nullopt;
    return rows;
}

std::optional<std::vector<double>> DSFitRows::column(int32_t matrixColumn) const
{
    std::vector<double> values(m_weights.size());
    if (!values.empty() && vrw_read_data_buffer(m_context, m_data, m_data->data, matrixColumn, values.data()) != 0)
        return std::nullopt;
    return values;
}

std::optional<std::vector<double>> DSFitRows::sumOf(const std::vector<int32_t> &matrixColumns,
                                                   const std::vector<double> &factors) const
{
    std::vector<double> sum(m_weights.size(), 0.0);
    for (size_t j = 0; j < matrixColumns.size() && j < factors.size(); ++j) {
        const std::optional<std::vector<double>> x = column(matrixColumns[j]);
        if (!x)
            return std::nullopt;
        for (size_t i = 0; i < sum.size(); ++i)
            sum[i] += factors[j] * (*x)[i];
    }
    return sum;
}

std::pair<double, double> DSFitRows::rangeOf(const std::vector<double> &x) const
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    std::pair<double, double> range{inf, -inf};
    for (size_t i = 0; i < m_weights.size(); ++i)
        if (isCounted(i)) {
            range.first = std::min(range.first, x[i]);
            range.second = std::max(range.second, x[i]);
        }
    return range;
}

bool DSFitRows::separates(const std::vector<double> &x, const std::function<bool(double)> &inClass, bool onePoint,
                          std::optional<double> origin, double tolerance) const
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    bool above = true, below = true, varies = false, both = false, possible = true;
    ds_for_each_panel(m_weights.size(), m_panelSizes, [&](size_t first, size_t end) {
        if (!possible)
            return;
        // The least and greatest value of the other rows [0] and of the
        // class's [1].
        double low[2] = {inf, inf}, high[2] = {-inf, -inf};
        for (size_t i = first; i < end; ++i)
            if (isCounted(i)) {
                const int k = inClass(m_outcomes[i]) ? 1 : 0;
                low[k] = std::min(low[k], x[i]);
                high[k] = std::max(high[k], x[i]);
            }
        const bool hasClass = low[1] <= high[1], hasOthers = low[0] <= high[0];
        if (onePoint && hasClass
            && (high[1] - low[1] > tolerance || (origin && std::fabs(low[1] - *origin) > tolerance))) {
            possible = false;
            return;
        }
        if (!hasClass || !hasOthers)
            return;
        both = true;
        varies = varies || std::max(high[0], high[1]) - std::min(low[0], low[1]) > tolerance;
        // Without an effect to move it, the split falls at the origin: both
        // kinds reach it.
        if (origin)
            for (int k = 0; k < 2; ++k) {
                low[k] = std::min(low[k], *origin);
                high[k] = std::max(high[k], *origin);
            }
        above = above && high[0] <= low[1] + tolerance;
        below = below && high[1] <= low[0] + tolerance;
    });
    return possible && both && varies && (above || below);
}
