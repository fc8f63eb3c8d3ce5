#pragma once

#include "model/DSImportScan.h"
#include "model/DSNanMaskScan.h"
#include "model/ds_stored_arrays.h"

#include <array>
#include <cmath>
#include <memory>

// The import scan (DSImportScan) of a column's buffer of doubles: the NaN
// mask of its appended rows, over them and the table's rows past them; of
// numbers also every infinity made NaN first, whether some value is a
// fraction and, where the column may yet become categories, whether it
// holds at most two distinct non-missing values. finish() leaves the
// DSImportFindings in the column's slot.
class DSDoublesImportScan final : public DSImportScan
{
public:
    enum Kind
    {
        Times,
        Numbers,
        NumbersOrCategories,
    };

    // into: the column's slot, emptied now; values: its buffer of
    // `appended` rows, the table having tableRows rows. The slot and the
    // buffer outlive the scan.
    DSDoublesImportScan(std::unique_ptr<DSImportFindings> &into, double *values, qint64 appended, qint64 tableRows,
                        Kind kind);

    qint64 rows() const override { return m_found->imported; }
    void scanChunk(uint64_t chunk, int64_t first, int64_t end) override;
    void finish() override;

private:
    // The distinct non-missing values met, up to a third: a state, an
    // update and a merge, so that chunks merged in any order tell what one
    // pass over their rows would (== is an equivalence on numbers: 0 and -0
    // are one value).
    struct FewValues
    {
        double first = NAN, second = NAN;
        bool third = false;

        void add(double x);
        void merge(const FewValues &other);
    };

    std::unique_ptr<DSImportFindings> &m_into;
    std::unique_ptr<DSImportFindings> m_found;
    const Kind m_kind;
    DSNanMaskScan m_nan;
    std::array<FewValues, ds_row_chunks> m_few;
};
