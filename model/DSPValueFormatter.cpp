#include "model/DSPValueFormatter.h"

#include <cmath>

namespace {

// The smallest p the formatter's digits can show.
double boundOf(const DSPlatformNumberFormatter &formatter)
{
    return std::pow(10.0, -formatter.maximumFractionDigits());
}

} // namespace

DSPValueFormatter::DSPValueFormatter(const QLocale &locale) : DSSmallNumberFormatter(DecimalStyle, locale)
{
    setShowsUnrepresentableNumber(true);
}

std::unique_ptr<DSPlatformNumberFormatter> DSPValueFormatter::clone() const
{
    return std::make_unique<DSPValueFormatter>(*this);
}

QString DSPValueFormatter::stringFromNumber(double p) const
{
    const double bound = boundOf(*this);
    if (numberStyle() != DecimalStyle || !std::isfinite(p) || p >= bound)
        return DSPlatformNumberFormatter::stringFromNumber(p == 0 ? 0 : p);
    return QStringLiteral("< ") + DSPlatformNumberFormatter::stringFromNumber(bound);
}

QString DSPValueFormatter::relationText(double p, const DSPlatformNumberFormatter *formatter)
{
    QString text;
    if (const auto *given = dynamic_cast<const DSPValueFormatter *>(formatter)) {
        text = given->stringFromNumber(p);
    } else {
        DSPValueFormatter own(formatter ? formatter->locale() : QLocale());
        own.setMinimumFractionDigits(formatter ? formatter->minimumFractionDigits() : 3);
        own.setMaximumFractionDigits(formatter ? formatter->maximumFractionDigits() : 3);
        text = own.stringFromNumber(p);
    }
    return text.startsWith(QLatin1Char('<')) ? text : QStringLiteral("= ") + text;
}

QString DSPValueFormatter::statementText(double p, const DSPlatformNumberFormatter *formatter)
{
    return QStringLiteral("p ") + relationText(p, formatter);
}
