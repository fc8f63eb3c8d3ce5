#include "regression/DSCountedRows.h"

#include "model/DSColumnCategory.h"
#include "regression/DSOutcomeVariable.h"
#include "regression/ds_panel_rows.h"

#include <algorithm>

namespace {

// "1 row", "8 rows".
QString counted(int64_t n, const char *one, const char *many)
{
    return QStringLiteral("%1 %2").arg(n).arg(QLatin1String(n == 1 ? one : many));
}

// The text of an outcome's value as the matrix holds it: its category's,
// or the number (an indicator's 0 or 1).
QString textOfOutcomeValue(const DSOutcomeVariable *outcome, double value)
{
    const std::vector<double> &lookup = outcome->category_lookup();
    for (qint64 i = 0; i < outcome->category_count() && size_t(i) < lookup.size(); ++i)
        if (lookup[size_t(i)] == value)
            if (const auto category = outcome->categoryAtIndex(i))
                return category->formattedValue();
    return QString::number(value);
}

} // namespace

std::optional<DSCountedRows> DSCountedRows::read(VRWContext_s *context, const VRWMatrixBuffer_s *data,
                                                 const VRWVectorBuffer_s *weights,
                                                 const std::vector<int32_t> &panelSizes, int32_t dependentColumn)
{
    if (!context || !data || !weights)
        return std::nullopt;
    DSCountedRows counts;
    const size_t rows = size_t(std::max<int32_t>(data->observations, 0));
    counts.m_weights.resize(rows);
    std::vector<double> outcomes(rows);
    if (rows > 0
        && (vrw_read_data_buffer(context, data, weights->data, 0, counts.m_weights.data()) != 0
            || vrw_read_data_buffer(context, data, data->data, dependentColumn, outcomes.data()) != 0))
        return std::nullopt;
    counts.m_panelSizes = panelSizes;
    ds_for_each_panel(rows, panelSizes, [&](size_t first, size_t end) {
        bool counted = false;
        for (size_t i = first; i < end; ++i)
            if (counts.m_weights[i] > 0) {
                counted = true;
                ++counts.m_rows;
                counts.m_weight += counts.m_weights[i];
                // Two values are all a fit of categories asks for; a
                // table of every value would cost a million-row fit of a
                // measured outcome a second.
                if (!counts.m_firstOutcome)
                    counts.m_firstOutcome = outcomes[i];
                else
                    counts.m_outcomeVaries = counts.m_outcomeVaries || *counts.m_firstOutcome != outcomes[i];
            }
        counts.m_panels += !panelSizes.empty() && counted;
    });
    return counts;
}

QString DSCountedRows::tooFewRowsMessage(int64_t coefficients, int64_t tableRows) const
{
    const QString rows = tableRows > m_rows ? QStringLiteral("%1 of %2 %3")
                                                  .arg(m_rows)
                                                  .arg(tableRows)
                                                  .arg(QLatin1String(m_rows == 1 ? "row is" : "rows are"))
                                            : counted(m_rows, "row is", "rows are");
    const QString those = counted(coefficients, "coefficient", "coefficients");
    if (m_panels == 0)
        return QStringLiteral("Not enough observations: %1 counted for %2.").arg(rows, those);
    if (m_panels == m_rows)
        return QStringLiteral("Not enough observations: %1 counted, each alone in its panel, so the fixed effects "
                              "leave none to estimate %2 from.")
            .arg(rows, those);
    return QStringLiteral("Not enough observations: %1 counted, in %2, so the fixed effects leave %3 to estimate %4 "
                          "from.")
        .arg(rows, counted(m_panels, "panel", "panels"))
        .arg(rowsForCoefficients())
        .arg(those);
}

QString DSCountedRows::oneOutcomeValueMessage(const DSOutcomeVariable *outcome) const
{
    const QString name = outcome->name();
    const QString value = m_firstOutcome ? textOfOutcomeValue(outcome, *m_firstOutcome) : QString();
    const QString needed = outcome->is_binary_response() ? QStringLiteral("both values of %1").arg(name)
                                                         : QStringLiteral("at least two values of %1").arg(name);
    return QStringLiteral("Every row counted has %1 = %2: the fit needs rows of %3.").arg(name, value, needed);
}

std::optional<bool> DSCountedRows::isTakenUpByFixedEffects(VRWContext_s *context, const VRWMatrixBuffer_s *data,
                                                            int32_t column) const
{
    std::vector<double> values(m_weights.size());
    if (m_panelSizes.empty() || vrw_read_data_buffer(context, data, data->data, column, values.data()) != 0)
        return std::nullopt;
    bool constant = true, zero = true;
    ds_for_each_panel(m_weights.size(), m_panelSizes, [&](size_t first, size_t end) {
        std::optional<double> seen;
        for (size_t i = first; i < end && constant; ++i)
            if (m_weights[i] > 0) {
                constant = !seen || *seen == values[i];
                zero = zero && values[i] == 0;
                seen = values[i];
            }
    });
    return constant && !zero;
}

QString DSCountedRows::takenUpByFixedEffectsMessage(const QString &name)
{
    return QStringLiteral("%1 does not vary within the panels of the rows counted: the fixed effects take all of "
                          "it. Leave it out, or fit without fixed effects.")
        .arg(name);
}
