/*
 * Turns doubles into localised text and back through one ICU format object, rebuilt from the style
 * and locale by reset(). The factor to multiply by is handed to ICU where it can hold it exactly,
 * and otherwise applied to the double before formatting and undone after parsing. Ordinary text
 * passes through three layers: one picks decimal or exponent notation, one drops the sign of a
 * rounded zero, and the outermost rewrites small values that would read as zero. Two further
 * formats, for padded and exponent text, are built on demand and kept. Const calls fill and adjust
 * them, so one formatter must not be used from two threads at once.
 */
#include "platform/format/DSPlatformNumberFormatter.h"

#include "platform/format/ds_icu.h"

#include <algorithm>
#include <cmath>
#include <unicode/dcfmtsym.h>
#include <unicode/decimfmt.h>
#include <unicode/numfmt.h>
#include <unicode/rbnf.h>

namespace {

// Splits an ICU pattern at its first ";" outside quotes.
std::pair<QString, QString> splitPattern(const QString &pattern)
{
    // A doubled quote, a literal apostrophe in ICU patterns, flips this twice and so leaves it as
    // it was. In "0.0';';(0.0)" the first semicolon is quoted and skipped, and the split falls at
    // the second.
    bool quoted = false;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == u'\'')
            quoted = !quoted;
        else if (pattern[i] == u';' && !quoted)
            return {pattern.left(i), pattern.mid(i + 1)};
    }
    // The null second part, as opposed to a merely empty one, tells negativeFormat() that the
    // pattern has no negative half.
    return {pattern, QString()};
}

// Builds a fresh format with no multiplier of ours on it; callers add that themselves. Styles
// without a case of their own, NoStyle and DurationStyle among them, start from the locale's
// decimal format.
std::unique_ptr<icu::NumberFormat> makeFormat(int style, const icu::Locale &locale)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::NumberFormat> format;
    switch (style) {
    case DSPlatformNumberFormatter::CurrencyStyle:
        format.reset(icu::NumberFormat::createInstance(locale, UNUM_CURRENCY, status));
        break;
    case DSPlatformNumberFormatter::PercentStyle:
        format.reset(icu::NumberFormat::createInstance(locale, UNUM_PERCENT, status));
        break;
    case DSPlatformNumberFormatter::ScientificStyle:
        format.reset(icu::NumberFormat::createInstance(locale, UNUM_SCIENTIFIC, status));
        break;
    case DSPlatformNumberFormatter::SpellOutStyle:
        format = std::make_unique<icu::RuleBasedNumberFormat>(icu::URBNF_SPELLOUT, locale, status);
        break;
    default:
        format.reset(icu::NumberFormat::createInstance(locale, UNUM_DECIMAL, status));
        break;
    }
    // What ICU cannot provide for this locale is replaced by the root locale's decimal format. The
    // status is cleared first because ICU functions return at once when handed a failed one. The
    // style adjustments below apply to the replacement too.
    if (U_FAILURE(status) || !format) {
        status = U_ZERO_ERROR;
        format.reset(icu::NumberFormat::createInstance(icu::Locale::getRoot(), UNUM_DECIMAL, status));
    }
    if (style == DSPlatformNumberFormatter::NoStyle) {
        format->setMaximumFractionDigits(0);
        format->setGroupingUsed(false);
    } else if (style == DSPlatformNumberFormatter::ScientificStyle) {
        // One integer digit in the mantissa whatever the value, so that the
        // fraction digits count the digits after the point.
        format->setMinimumIntegerDigits(1);
        format->setMaximumIntegerDigits(1);
        // The exponent with its own digits and a sign only when negative
        // ("6.435E-4", "2.5E12") in every locale: some locales' patterns
        // pad it ("E-004") or sign it ("E+12").
        if (auto *decimal = dynamic_cast<icu::DecimalFormat *>(format.get())) {
            decimal->setMinimumExponentDigits(1);
            decimal->setExponentSignAlwaysShown(false);
        }
    }
    return format;
}

} // namespace

DSPlatformNumberFormatter::DSPlatformNumberFormatter(int style, const QLocale &locale)
    : m_style(style), m_locale(locale)
{
    reset();
}

// The ICU format is cloned, so changing one formatter leaves the other alone. The padded and
// exponent formats are not copied; the new object builds its own when first asked.
DSPlatformNumberFormatter::DSPlatformNumberFormatter(const DSPlatformNumberFormatter &other)
    : m_style(other.m_style),
      m_locale(other.m_locale),
      m_multiplier(other.m_multiplier),
      m_explicitNegative(other.m_explicitNegative),
      m_scaleByHand(other.m_scaleByHand),
      m_baseMultiplier(other.m_baseMultiplier),
      m_baseScale(other.m_baseScale),
      m_format(other.m_format->clone())
{
}

DSPlatformNumberFormatter &DSPlatformNumberFormatter::operator=(const DSPlatformNumberFormatter &other)
{
    // Without this test, self-assignment would clone m_format from the very object being replaced
    // and drop both cached formats for nothing.
    if (this != &other) {
        m_style = other.m_style;
        m_locale = other.m_locale;
        m_multiplier = other.m_multiplier;
        m_explicitNegative = other.m_explicitNegative;
        m_scaleByHand = other.m_scaleByHand;
        m_baseMultiplier = other.m_baseMultiplier;
        m_baseScale = other.m_baseScale;
        m_format.reset(other.m_format->clone());
        // Both caches were built for the old locale and digits, so they go with the old format.
        m_padded.reset();
        m_exponential.reset();
    }
    return *this;
}

DSPlatformNumberFormatter::~DSPlatformNumberFormatter() = default;

std::unique_ptr<DSPlatformNumberFormatter> DSPlatformNumberFormatter::clone() const
{
    return std::make_unique<DSPlatformNumberFormatter>(*this);
}

// Starts again from the locale's defaults for the style: digits, grouping and patterns set earlier
// are lost, while m_multiplier survives and is put back on the new format.
void DSPlatformNumberFormatter::reset()
{
    m_padded.reset();
    m_exponential.reset();
    m_format = makeFormat(m_style, ds_icu_locale(m_locale));
    m_explicitNegative = false;
    // This must come before applyMultiplier(), which overwrites the very values read here.
    takeBaseScale();
    applyMultiplier();
}

// Null for the spell-out style, whose rule-based format has no pattern, multiplier or symbols;
// callers need a path for that.
icu::DecimalFormat *DSPlatformNumberFormatter::decimal() const
{
    return dynamic_cast<icu::DecimalFormat *>(m_format.get());
}

// Tells whether a number, already multiplied, is too large or too small for decimal notation.
// Passing 0 as below turns the lower test off, since no size is under 0. Percent, currency,
// scientific and spelled-out text is left to its own format.
bool DSPlatformNumberFormatter::writesWithExponent(double shown, double below) const
{
    const bool decimalNotation = m_style == DecimalStyle || m_style == NoStyle || m_style == DurationStyle;
    const double size = std::fabs(shown);
    return decimalNotation && std::isfinite(shown) && (size >= kLargestInDecimalNotation || (size != 0 && size < below));
}

// Expects the value as it is about to be handed to m_format: with m_scaleByHand the caller has
// multiplied it already, otherwise ICU will do so and the factor is added here for the size test
// alone.
double DSPlatformNumberFormatter::shownValue(double value) const
{
    return m_scaleByHand ? value : value * m_multiplier;
}

icu::NumberFormat &DSPlatformNumberFormatter::exponential(int fractionDigits) const
{
    if (!m_exponential)
        m_exponential = makeFormat(ScientificStyle, ds_icu_locale(m_locale));
    // Set on each call because callers sharing this format ask for different precision. The
    // reference stays valid only until the cache is next dropped.
    m_exponential->setMaximumFractionDigits(fractionDigits);
    return *m_exponential;
}

QString DSPlatformNumberFormatter::stringFromNumber(double value) const
{
    const QString text = unsignedStringFromNumber(value);
    if (!hidesValue(value, text))
        return text;
    // The digits that show the decimal fraction show the mantissa: 1.949E-10
    // at three digits, as 1.949 would be.
    icu::UnicodeString out;
    // The exponent format knows nothing of m_multiplier, so the product is passed in whichever way
    // the factor is normally applied.
    exponential(std::clamp(maximumFractionDigits(), 0, kMostMantissaDigits)).format(value * m_multiplier, out);
    return ds_qstring(out);
}

QString DSPlatformNumberFormatter::unsignedStringFromNumber(double value) const
{
    // Rounding keeps the sign: ICU writes -0 and -0.0004 (at three digits)
    // "-0", a sign on what the text says is zero. A value that rounds to
    // zero is smaller than 1 as shown (styles scale up, never down).
    if (std::signbit(value) && !std::isnan(value) && std::fabs(value * m_multiplier) < 1) {
        // The positive counterpart is compared because its text has no sign to get in the way. At
        // no fraction digits, -0.3 becomes "0" since 0.3 does, while -0.7 keeps its sign because
        // 0.7 gives "1".
        const QString zero = signedStringFromNumber(0);
        if (value == 0 || signedStringFromNumber(-value) == zero)
            return zero;
    }
    return signedStringFromNumber(value);
}

// True when a nonzero value came out as the text of zero. At three digits 0.0004 does, while
// 0.0007 is also below 0.001 but rounds up to "0.001" and is not hidden.
bool DSPlatformNumberFormatter::hidesValue(double value, const QString &text) const
{
    const bool decimalNotation = m_style == DecimalStyle || m_style == NoStyle || m_style == DurationStyle;
    if (!decimalNotation || value == 0 || !std::isfinite(value))
        return false;
    // Only a value below the last place shown can round to zero: the text
    // of zero is made for those few alone.
    const double shown = std::fabs(value * m_multiplier);
    return shown < std::pow(10.0, -maximumFractionDigits()) && text == unsignedStringFromNumber(0);
}

QString DSPlatformNumberFormatter::signedStringFromNumber(double value) const
{
    icu::UnicodeString out;
    if (m_scaleByHand)
        value *= m_multiplier;
    // Past 10^16 a double's integer digits are mostly noise and -1e300
    // would be 301 of them: such a number is written as the scientific
    // style writes it ("-1E300"), to 15 significant digits.
    if (const double shown = shownValue(value); writesWithExponent(shown, 0)) {
        // One integer digit and 14 fraction digits make the 15 significant ones.
        exponential(14).format(shown, out);
        return ds_qstring(out);
    }
    m_format->format(value, out);
    return ds_qstring(out);
}

QString DSPlatformNumberFormatter::exactStringFromNumber(double value) const
{
    if (!std::isfinite(value))
        return stringFromNumber(value);
    icu::UnicodeString out;
    if (m_scaleByHand)
        value *= m_multiplier;
    // ICU writes a double's shortest round-trip digits and cuts them to the
    // maximum fraction digits only: with no cut, every digit is written.
    constexpr int kAllDigits = 340;
    if (const double shown = shownValue(value); writesWithExponent(shown, kSmallestInDecimalNotation)) {
        exponential(kAllDigits).format(shown, out);
        return ds_qstring(out);
    }
    // A clone takes the wider limit, so this const call leaves the formatter's own digits alone
    // while keeping its pattern, grouping and multiplier.
    const std::unique_ptr<icu::NumberFormat> all(m_format->clone());
    all->setMaximumFractionDigits(kAllDigits);
    all->format(value, out);
    return ds_qstring(out);
}

QString DSPlatformNumberFormatter::stringFromNumberWithSignificantDigits(double value, int significantDigits) const
{
    if (numberStyle() != DecimalStyle || value == 0 || !std::isfinite(value) || m_scaleByHand)
        return stringFromNumber(value);
    // The logarithm's floor is the place of the leading digit. For 0.01234 at three significant
    // digits it is -2, so 3 - 1 + 2 = 4 fraction digits are needed, giving "0.0123". For 1234 the
    // result is -1, which the existing maximum already covers.
    const int needed = significantDigits - 1 - int(std::floor(std::log10(std::fabs(value))));
    if (needed <= maximumFractionDigits())
        return stringFromNumber(value);
    std::unique_ptr<DSPlatformNumberFormatter> finer = clone();
    // Precision is only ever raised here, never cut, and on a copy, so later calls see the old
    // maximum.
    finer->setMaximumFractionDigits(std::min(needed, 15));
    return finer->stringFromNumber(value);
}

std::optional<double> DSPlatformNumberFormatter::numberFromString(const QString &text) const
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    const icu::UnicodeString source = ds_unicode(trimmed);
    icu::Formattable result;
    icu::ParsePosition position(0);
    m_format->parse(source, result, position);
    // The whole text must be a number: "12abc" stops the parse at index 2 of 5 and is refused, not
    // read as 12.
    if (position.getIndex() != source.length() || position.getErrorIndex() >= 0)
        return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    double value = result.getDouble(status);
    if (U_FAILURE(status))
        return std::nullopt;
    // ICU undoes the multiplier it holds while parsing; only a factor applied by hand is left to
    // divide out.
    if (m_scaleByHand)
        value /= m_multiplier;
    return value;
}

void DSPlatformNumberFormatter::setNumberStyle(int style)
{
    m_style = style;
    reset();
}

void DSPlatformNumberFormatter::setLocale(const QLocale &locale)
{
    // Read before reset() replaces the format that holds them. Minimum integer digits and patterns
    // are not carried over and come from the new locale.
    const int minimum = minimumFractionDigits(), maximum = maximumFractionDigits();
    const bool grouping = usesGroupingSeparator();
    m_locale = locale;
    reset();
    m_format->setMinimumFractionDigits(minimum);
    m_format->setMaximumFractionDigits(maximum);
    m_format->setGroupingUsed(grouping);
}

int DSPlatformNumberFormatter::minimumFractionDigits() const { return m_format->getMinimumFractionDigits(); }
int DSPlatformNumberFormatter::maximumFractionDigits() const { return m_format->getMaximumFractionDigits(); }
int DSPlatformNumberFormatter::minimumIntegerDigits() const { return m_format->getMinimumIntegerDigits(); }
bool DSPlatformNumberFormatter::usesGroupingSeparator() const { return m_format->isGroupingUsed(); }

void DSPlatformNumberFormatter::setMinimumFractionDigits(int digits)
{
    // decimalString() keeps a snapshot of these settings in m_padded, so each setter drops it.
    // m_exponential can stay, as its fraction digits are set at every use.
    m_padded.reset();
    m_format->setMinimumFractionDigits(digits);
}

void DSPlatformNumberFormatter::setMaximumFractionDigits(int digits)
{
    m_padded.reset();
    m_format->setMaximumFractionDigits(digits);
}

void DSPlatformNumberFormatter::setMinimumIntegerDigits(int digits)
{
    m_padded.reset();
    m_format->setMinimumIntegerDigits(digits);
}

void DSPlatformNumberFormatter::setUsesGroupingSeparator(bool uses)
{
    m_padded.reset();
    m_format->setGroupingUsed(uses);
}

QString DSPlatformNumberFormatter::positiveFormat() const
{
    const icu::DecimalFormat *format = decimal();
    if (!format)
        return QString();
    icu::UnicodeString pattern;
    format->toPattern(pattern);
    return splitPattern(ds_qstring(pattern)).first;
}

QString DSPlatformNumberFormatter::negativeFormat() const
{
    const icu::DecimalFormat *format = decimal();
    if (!format)
        return QString();
    icu::UnicodeString pattern;
    format->toPattern(pattern);
    const auto [positive, negative] = splitPattern(ds_qstring(pattern));
    // With no negative half, ICU puts a minus before the positive pattern, and the same is spelled
    // out here.
    return negative.isNull() ? QLatin1Char('-') + positive : negative;
}

void DSPlatformNumberFormatter::setPositiveFormat(const QString &pattern)
{
    // A negative pattern set by the caller is kept; otherwise null is passed, so that negatives
    // follow the new positive pattern.
    applyPatterns(pattern, m_explicitNegative ? negativeFormat() : QString());
}

void DSPlatformNumberFormatter::setNegativeFormat(const QString &pattern)
{
    m_explicitNegative = true;
    applyPatterns(positiveFormat(), pattern);
}

void DSPlatformNumberFormatter::applyPatterns(const QString &positive, const QString &negative)
{
    m_padded.reset();
    icu::DecimalFormat *format = decimal();
    if (!format)
        return;
    // A negative half that only adds a minus is left out, since ICU derives it from the positive
    // one.
    const QString pattern = negative.isNull() || negative == QLatin1Char('-') + positive
                                ? positive
                                : positive + QLatin1Char(';') + negative;
    UErrorCode status = U_ZERO_ERROR;
    // Cleared so that takeBaseScale() sees only what the new pattern brings. With a multiplier of
    // 1000 still in place, its scale of 3 would be read as the pattern's own and then added a
    // second time.
    format->setMultiplier(1);
    format->setMultiplierScale(0);
    format->applyPattern(ds_unicode(pattern), status);
    takeBaseScale();
    applyMultiplier();
}

void DSPlatformNumberFormatter::setMultiplier(double multiplier)
{
    m_padded.reset();
    m_multiplier = multiplier;
    applyMultiplier();
}

// Powers of ten travel as ICU's exact decimal scale, other whole numbers as
// its multiplier, both on top of what the style's pattern holds (percent's
// x100); any other factor is applied to the double itself.
void DSPlatformNumberFormatter::applyMultiplier()
{
    icu::DecimalFormat *format = decimal();
    // Recomputed on each call, so a factor ICU can hold clears the flag left by an earlier one it
    // could not. A spell-out format holds none, so anything but 1 is applied by hand.
    m_scaleByHand = !format && m_multiplier != 1;
    if (!format)
        return;
    // The nearest whole exponent is only a candidate, and raising 10 to it checks it: 1000 gives 3
    // and passes, 12 gives 1 and fails because 10 is not 12.
    const double exponent = std::round(std::log10(std::fabs(m_multiplier)));
    if (m_multiplier > 0 && std::pow(10.0, exponent) == m_multiplier) {
        format->setMultiplier(m_baseMultiplier);
        format->setMultiplierScale(m_baseScale + int32_t(exponent));
    } else if (m_multiplier == std::round(m_multiplier) && std::fabs(m_multiplier * m_baseMultiplier) < 2e9) {
        // Both ICU settings are written in every branch, or a scale from an earlier power of ten
        // would linger. A multiplier of 12 on the percent style becomes 100 x 12 = 1200; the 2e9
        // bound keeps such products within 32 bits.
        format->setMultiplierScale(m_baseScale);
        format->setMultiplier(m_baseMultiplier * int32_t(m_multiplier));
    } else {
        format->setMultiplierScale(m_baseScale);
        format->setMultiplier(m_baseMultiplier);
        m_scaleByHand = true;
    }
}

// The scale the current pattern brings, before any multiplier of ours.
void DSPlatformNumberFormatter::takeBaseScale()
{
    if (const icu::DecimalFormat *format = decimal()) {
        m_baseMultiplier = format->getMultiplier();
        m_baseScale = format->getMultiplierScale();
    }
}

QString DSPlatformNumberFormatter::currencySymbol() const
{
    if (const icu::DecimalFormat *format = decimal())
        return ds_qstring(format->getDecimalFormatSymbols()->getSymbol(icu::DecimalFormatSymbols::kCurrencySymbol));
    // A spell-out format carries no symbols, so they are loaded afresh for the locale.
    UErrorCode status = U_ZERO_ERROR;
    icu::DecimalFormatSymbols symbols(ds_icu_locale(m_locale), status);
    return ds_qstring(symbols.getSymbol(icu::DecimalFormatSymbols::kCurrencySymbol));
}

void DSPlatformNumberFormatter::accommodateExponent(int exponent)
{
    // Finds the fraction digits that show a step of 10^exponent. Percent text is already shifted
    // two places, so -4 needs 2 digits there and 4 elsewhere. Positive exponents give a negative
    // count, which the next line lifts to the current minimum.
    int needed = m_style == PercentStyle ? (exponent < -2 ? -exponent - 2 : 0) : -exponent;
    needed = std::max(needed, minimumFractionDigits());
    if (m_style == ScientificStyle)
        return;
    // Minimum and maximum become equal, so trailing zeros are written. As the current minimum is a
    // floor, a later call with a coarser exponent does not take digits away.
    setMinimumFractionDigits(needed);
    setMaximumFractionDigits(needed);
}

// Writes the number without m_multiplier and without a percent or currency sign, padded with
// leading zeros: 7 at two integer digits gives "07". The format is kept for the next call with the
// same width.
QString DSPlatformNumberFormatter::decimalString(double value, int minimumIntegerDigits) const
{
    if (!m_padded || m_paddedIntegerDigits != minimumIntegerDigits) {
        if (decimal() && m_style != ScientificStyle && m_style != PercentStyle && m_style != CurrencyStyle) {
            auto *copy = static_cast<icu::DecimalFormat *>(m_format->clone());
            // The clone brings our multiplier along; going back to the base values leaves only the
            // pattern's own scaling.
            copy->setMultiplier(m_baseMultiplier);
            copy->setMultiplierScale(m_baseScale);
            m_padded.reset(copy);
        } else {
            // These styles' own formats would add signs, exponents or words, so a plain decimal
            // one takes over just their fraction digits and grouping.
            m_padded = makeFormat(DecimalStyle, ds_icu_locale(m_locale));
            m_padded->setMinimumFractionDigits(minimumFractionDigits());
            m_padded->setMaximumFractionDigits(maximumFractionDigits());
            m_padded->setGroupingUsed(usesGroupingSeparator());
        }
        m_padded->setMinimumIntegerDigits(minimumIntegerDigits);
        m_paddedIntegerDigits = minimumIntegerDigits;
    }
    icu::UnicodeString out;
    m_padded->format(value, out);
    return ds_qstring(out);
}
