/*
 * Subtracts the second input from the first and supplies the column's name and highlight keys.
 */
#include "derived/DSComputeDifferenceColumn.h"

QString DSComputeDifferenceColumn::highlightKeyForInput(const DSColumn *column, bool) const
{
    // Tested first, so a column used on both sides gets the minuend's key.
    if (minuend() == column)
        return QStringLiteral("ColumnMinuendHighlightColor");
    return subtrahend() == column ? QStringLiteral("ColumnSubtrahendHighlightColor") : QString();
}

QString DSComputeDifferenceColumn::suggestedName() const
{
    const DSColumn *a = minuend(), *b = subtrahend();
    if (!a || !b)
        return QString();
    return operandName(a, AdditiveName) + QStringLiteral(" \u2212 ") + operandName(b, MultiplicativeName);
}

qint64 DSComputeDifferenceColumn::computeValues(const double **out, qint64 offset, qint64 count)
{
    const double *a = nullptr, *b = nullptr;
    // A null y skips the loop and goes on to handOut; otherwise a[i] and b[i] belong to the same
    // row.
    double *y = reserveForInputs(minuend(), &a, subtrahend(), &b, offset, count);
    if (y)
        for (qint64 i = 0; i < count; ++i)
            y[i] = a[i] - b[i];
    return handOut(out, y, count);
}
