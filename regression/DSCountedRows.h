#pragma once

#include "varrow/varrow.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

class DSOutcomeVariable;

// What the frequency weights of one outcome's fit count, read back from the
// fitting library before the fit: the rows of positive weight, the panels
// they fall in (with fixed effects) and the weight of each value of the
// outcome. A fit that cannot be made on these rows says so in these terms,
// before the library turns too few rows into a redundancy, a failed
// iteration or another fault that names a consequence instead of the cause.
class DSCountedRows
{
public:
    // The counts of the run's weights over the matrix's rows; panel sizes
    // (empty without fixed effects) group the rows as the matrix does.
    // None when there are no weights or they cannot be read.
    static std::optional<DSCountedRows> read(VRWContext_s *context, const VRWMatrixBuffer_s *data,
                                             const VRWVectorBuffer_s *weights,
                                             const std::vector<int32_t> &panelSizes, int32_t dependentColumn);

    int64_t rows() const { return m_rows; }
    double weight() const { return m_weight; }
    // Panels with a row counted; 0 without fixed effects.
    int64_t panels() const { return m_panels; }
    // The rows that can tell coefficients apart: with fixed effects each
    // panel's effect takes one of its rows.
    int64_t rowsForCoefficients() const { return m_rows - m_panels; }
    // Whether the rows counted hold two values of the outcome or more (as
    // the matrix holds them: a category's column index, 0 or 1 for an
    // indicator).
    bool outcomeVaries() const { return m_outcomeVaries; }

    // "Not enough observations: 8 of 578 rows are counted, …" for a fit
    // that estimates that many coefficients from the rows (one set's), of a
    // table of that many rows.
    QString tooFewRowsMessage(int64_t coefficients, int64_t tableRows) const;
    // "Every row counted has diabetic = 1: …" for an outcome of categories
    // counted with one value only.
    QString oneOutcomeValueMessage(const DSOutcomeVariable *outcome) const;

    // Whether fixed effects take up all of the matrix column: it keeps one
    // value within each panel among the rows counted, not 0 in all of them
    // (a column of zeros has no estimate, which the fit reports as such);
    // none when it cannot be read.
    std::optional<bool> isTakenUpByFixedEffects(VRWContext_s *context, const VRWMatrixBuffer_s *data,
                                                int32_t column) const;
    // "z does not vary within the panels of the rows counted: …" for the
    // regressor of that name.
    static QString takenUpByFixedEffectsMessage(const QString &name);

private:
    std::vector<double> m_weights;
    std::vector<int32_t> m_panelSizes;
    int64_t m_rows = 0;
    int64_t m_panels = 0;
    double m_weight = 0;
    // The outcome of the first row counted; none when no row is.
    std::optional<double> m_firstOutcome;
    bool m_outcomeVaries = false;
};
