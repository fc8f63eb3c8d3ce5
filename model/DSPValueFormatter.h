#pragma once

#include "model/DSSmallNumberFormatter.h"

// The one way a p-value is written, wherever it shows (outlines, the bottom
// line, legends, copies): at the formatter's digits ("0.027"), and below the
// smallest value those digits can show as a bound ("< 0.001"). A p-value
// that underflowed to 0 is such a value too: it is never written "0.000".
class DSPValueFormatter : public DSSmallNumberFormatter
{
public:
    explicit DSPValueFormatter(const QLocale &locale = QLocale());

    std::unique_ptr<DSPlatformNumberFormatter> clone() const override;
    // "< 0.001" below 10^-k (k the maximum fraction digits), else the
    // decimal text; NaN and infinities as the base formatter writes them.
    QString stringFromNumber(double p) const override;

    // The relation that follows a named p in a sentence or legend: "= 0.027"
    // or "< 0.001". A formatter that is no p-value formatter (or none) is
    // read for its digits only.
    static QString relationText(double p, const DSPlatformNumberFormatter *formatter);
    // The whole statement: "p = 0.027" or "p < 0.001".
    static QString statementText(double p, const DSPlatformNumberFormatter *formatter);
};
