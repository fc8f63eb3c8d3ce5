/*
 * Divides the first input by the second in one vector call; a separate pass over the divisor then
 * marks the rows where it is zero.
 */
#include "derived/DSComputeDivisionColumn.h"

#include "model/util/ds_vforce.h"

QString DSComputeDivisionColumn::highlightKeyForInput(const DSColumn *column, bool) const
{
    // A column used on both sides gets the divisor's key.
    if (divisor() == column)
        return QStringLiteral("ColumnDivisorHighlightColor");
    return dividend() == column ? QStringLiteral("ColumnDividendHighlightColor") : QString();
}

QString DSComputeDivisionColumn::suggestedName() const
{
    const DSColumn *a = dividend(), *b = divisor();
    if (!a || !b)
        return QString();
    return operandName(a, MultiplicativeName) + QStringLiteral(" / ") + operandName(b, AtomicName);
}

qint64 DSComputeDivisionColumn::computeValues(const double **out, qint64 offset, qint64 count)
{
    const double *b = nullptr, *a = nullptr;
    double *y = reserveForInputs(divisor(), &b, dividend(), &a, offset, count);
    if (y)
        vvdiv(y, a, b, count);
    return handOut(out, y, count);
}

void DSComputeDivisionColumn::markMissingRows(qint64 offset, qint64 count)
{
    const double *b = nullptr;
    // The divisor may deliver fewer rows than asked, so only those present are tested. Index i
    // counts from offset: b[0] belongs to row offset.
    const qint64 nb = std::min(numericValuesOf(divisor(), &b, offset, count), count);
    if (b && nb > 0)
        ds_mark_rows(sharedMissingMask(), offset, nb, [b](int64_t i) { return b[i] == 0; });
}
