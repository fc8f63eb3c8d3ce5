#include "platform/format/DSPlatformNumberFormatter.h"
#include "tests/support/ds_qt_printers.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <optional>
#include <gtest/gtest.h>

namespace {

using F = DSPlatformNumberFormatter;

const QLocale kUS(QLocale::English, QLocale::UnitedStates);

// A test-only window on the decimal notation the subclasses build on.
class Exposed : public F
{
public:
    using F::F;
    using F::decimalString;
};

TEST(PlatformNumberFormatter, StylesWriteAsTheLocaleDoes)
{
    const struct
    {
        int style;
        int minimum, maximum; // -1: the style's default
        double value;
        const char *text;
    } cases[] = {
        {F::DecimalStyle, -1, -1, 1234.5678, "1,234.568"},
        {F::DecimalStyle, 2, 2, 1234.0, "1,234.00"},
        {F::DecimalStyle, -1, -1, -0.5, "-0.5"},
        {F::PercentStyle, -1, -1, 0.125, "12%"},
        {F::PercentStyle, -1, 1, 0.125, "12.5%"},
        {F::ScientificStyle, -1, 3, 1234.5, "1.234E3"},
        {F::ScientificStyle, -1, 3, 0.0002, "2E-4"},
        {F::ScientificStyle, 1, 3, 0.0002, "2.0E-4"},
        {F::CurrencyStyle, -1, -1, 3.5, "$3.50"},
        {F::NoStyle, -1, -1, 1234.56, "1235"},
        {F::DurationStyle, -1, -1, 3930, "3,930"},
        {F::SpellOutStyle, -1, -1, 3, "three"},
    };
    for (const auto &c : cases) {
        F f(c.style, kUS);
        if (c.minimum >= 0)
            f.setMinimumFractionDigits(c.minimum);
        if (c.maximum >= 0)
            f.setMaximumFractionDigits(c.maximum);
        EXPECT_EQ(f.stringFromNumber(c.value), QString::fromUtf8(c.text)) << c.style << " " << c.value;
    }
}

TEST(PlatformNumberFormatter, LocaleDecidesSeparators)
{
    F f(F::DecimalStyle, QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(f.stringFromNumber(1234.5), "1.234,5");
    EXPECT_EQ(f.numberFromString("1.234,5"), 1234.5);
    f.setLocale(kUS);
    EXPECT_EQ(f.stringFromNumber(1234.5), "1,234.5");
}

TEST(PlatformNumberFormatter, ReadsWholeTextsOnly)
{
    F decimal(F::DecimalStyle, kUS), percent(F::PercentStyle, kUS);
    EXPECT_EQ(decimal.numberFromString(" 1,234.5 "), 1234.5);
    EXPECT_EQ(decimal.numberFromString("-2"), -2);
    EXPECT_EQ(percent.numberFromString("12%"), 0.12);
    EXPECT_FALSE(decimal.numberFromString("12abc"));
    EXPECT_FALSE(decimal.numberFromString(""));
    EXPECT_FALSE(decimal.numberFromString("abc"));
}

TEST(PlatformNumberFormatter, FormatsAndMultiplier)
{
    F f(F::DecimalStyle, kUS);
    EXPECT_EQ(f.positiveFormat(), "#,##0.###");
    EXPECT_EQ(f.negativeFormat(), "-#,##0.###");
    f.setMultiplier(0.001);
    EXPECT_EQ(f.stringFromNumber(1234), "1.234");
    EXPECT_EQ(f.numberFromString("1.234"), 1234);
    f.setPositiveFormat("#,##0.###K");
    f.setNegativeFormat("-#,##0.###K");
    EXPECT_EQ(f.stringFromNumber(1234), "1.234K");
    EXPECT_EQ(f.stringFromNumber(-1234), "-1.234K");
    f.setMultiplier(1);
    f.setPositiveFormat("0.0");
    EXPECT_EQ(f.stringFromNumber(12), "12.0");
    EXPECT_EQ(f.minimumFractionDigits(), 1);
    EXPECT_EQ(f.stringFromNumber(1234), "1234.0");
    F percent(F::PercentStyle, kUS);
    percent.setPositiveFormat("#,##0.0%");
    EXPECT_EQ(percent.stringFromNumber(0.125), "12.5%");
    f.setMultiplier(2.5);
    EXPECT_EQ(f.stringFromNumber(2), "5.0");
}

// Integers of up to 16 digits are a double's own digits (identifiers,
// microsecond timestamps) and show whole; from 10^16 as shown, after a
// multiplier, the decimal notation would write noise and takes an exponent.
TEST(PlatformNumberFormatter, SixteenDigitsShowWholeAndLargerNumbersShort)
{
    const struct
    {
        int style;
        double multiplier, value;
        const char *text;
    } cases[] = {
        {F::DecimalStyle, 1, 4111111111111111, "4,111,111,111,111,111"},
        {F::DecimalStyle, 1, -9999999999999998, "-9,999,999,999,999,998"},
        {F::DecimalStyle, 1, 1e15 + 0.5, "1,000,000,000,000,000.5"},
        {F::DecimalStyle, 1, 1e16, "1E16"},
        {F::DecimalStyle, 1, -1e300, "-1E300"},
        {F::DecimalStyle, 1, 1.2345678901234568e16, "1.23456789012346E16"},
        {F::NoStyle, 1, 4111111111111111, "4111111111111111"},
        {F::NoStyle, 1, 1e20, "1E20"},
        {F::DecimalStyle, 1e-3, 2.5e18, "2,500,000,000,000,000"},
        {F::DecimalStyle, 1e3, 2.5e13, "2.5E16"},
        {F::DecimalStyle, 2.5, 8e15, "2E16"},
    };
    for (const auto &c : cases) {
        F f(c.style, kUS);
        f.setMultiplier(c.multiplier);
        EXPECT_EQ(f.stringFromNumber(c.value), QString::fromLatin1(c.text)) << c.value << " x " << c.multiplier;
    }
}

// Zero has no sign: -0, and a negative value the digits write as zero, are
// written as zero is in every style. In the decimal notation a value that
// is not zero, and that the fraction digits would write as zero, is written
// with an exponent, its mantissa to as many digits after the point (up to
// 14), and reads back as the value to the digits it shows; a value the
// digits show keeps their form, and the other styles keep theirs.
TEST(PlatformNumberFormatter, ZeroHasNoSignAndEveryValueThatIsNotZeroShows)
{
    const QLocale kDE(QLocale::German, QLocale::Germany);
    const struct
    {
        int style;
        QLocale locale;
        int minimum, maximum; // -1: the style's default
        double multiplier;
        double value;
        const char *text;
    } cases[] = {
        {F::DecimalStyle, kUS, -1, -1, 1, -0.0, "0"},
        {F::DecimalStyle, kUS, -1, -1, 1, 0.0, "0"},
        {F::DecimalStyle, kUS, -1, -1, 1, 1.5e-10, "1.5E-10"},
        {F::DecimalStyle, kUS, -1, -1, 1, -4.75e-10, "-4.75E-10"},
        {F::DecimalStyle, kUS, -1, -1, 1, 2.4533458333333335e-10, "2.453E-10"},
        {F::DecimalStyle, kUS, -1, -1, 1, 5e-324, "5E-324"},
        {F::DecimalStyle, kUS, -1, -1, 1, -1e-300, "-1E-300"},
        {F::DecimalStyle, kUS, -1, -1, 1, -0.0004, "-4E-4"},
        {F::DecimalStyle, kUS, -1, -1, 1, -0.0006, "-0.001"},
        {F::DecimalStyle, kUS, -1, -1, 1, 0.012, "0.012"},
        {F::DecimalStyle, kUS, 2, 2, 1, -1e-9, "-1E-9"},
        {F::DecimalStyle, kUS, 2, 2, 1, 1.2345e-9, "1.23E-9"},
        {F::DecimalStyle, kUS, -1, 12, 1, 1.5e-10, "0.00000000015"},
        {F::DecimalStyle, kUS, 0, 20, 1, 1.2345678901234567e-25, "1.23456789012346E-25"},
        {F::DecimalStyle, kUS, -1, -1, 1000, 2.5e-13, "2.5E-10"},
        {F::DecimalStyle, kUS, -1, -1, 0.001, 0.4, "4E-4"},
        {F::DecimalStyle, kDE, -1, -1, 1, -4.75e-10, "-4,75E-10"},
        {F::NoStyle, kUS, -1, -1, 1, -0.4, "-4E-1"},
        {F::NoStyle, kUS, -1, -1, 1, 1.5e-10, "2E-10"},
        {F::NoStyle, kUS, -1, -1, 1, 0.6, "1"},
        {F::PercentStyle, kUS, -1, -1, 1, -1e-6, "0%"},
        {F::CurrencyStyle, kUS, -1, -1, 1, -1e-9, "$0.00"},
        {F::ScientificStyle, kUS, -1, 3, 1, -0.0, "0E0"},
        {F::ScientificStyle, kUS, -1, 3, 1, -2e-12, "-2E-12"},
    };
    for (const auto &c : cases) {
        F f(c.style, c.locale);
        if (c.minimum >= 0)
            f.setMinimumFractionDigits(c.minimum);
        if (c.maximum >= 0)
            f.setMaximumFractionDigits(c.maximum);
        f.setMultiplier(c.multiplier);
        const QString text = f.stringFromNumber(c.value);
        EXPECT_EQ(text, QString::fromUtf8(c.text)) << c.style << " " << c.value;
        if (c.value != 0 && c.style != F::ScientificStyle && text.contains(u'E')) {
            const std::optional<double> back = f.numberFromString(text);
            ASSERT_TRUE(back) << text.toStdString();
            const int digits = std::min(f.maximumFractionDigits(), F::kMostMantissaDigits);
            EXPECT_NEAR(*back, c.value, std::fabs(c.value) * 0.5 * std::pow(10.0, -digits) * (1 + 1e-9))
                << text.toStdString();
        }
    }
}

// The exact text of a number reads back as the same double, bit for bit,
// in each style and in locales that write the decimal point and the
// thousands apart differently; the shortest digits that do, in the style's
// own form, with an exponent only for the huge and the tiny.
TEST(PlatformNumberFormatter, ExactTextsReadBackAsTheSameDouble)
{
    const double values[] = {0.1 + 0.2, 4111111111111111, 9007199254740992, -1234567890123456, 123456789012345.6,
                             1.2345678901234568e16, 1e15 - 1, 0.125, -1e300, 1e-300, 5e-324, 1.7976931348623157e308,
                             0.00012, 2.0 / 3, -0.0, 0};
    const QLocale locales[] = {kUS, QLocale(QLocale::German, QLocale::Germany), QLocale(QLocale::French, QLocale::France)};
    const int styles[] = {F::DecimalStyle, F::NoStyle, F::PercentStyle, F::CurrencyStyle, F::ScientificStyle,
                          F::DurationStyle};
    for (const QLocale &locale : locales)
        for (const int style : styles)
            for (const double value : values) {
                F f(style, locale);
                const QString text = f.exactStringFromNumber(value);
                const std::optional<double> back = f.numberFromString(text);
                ASSERT_TRUE(back) << text.toStdString() << " in " << locale.name().toStdString() << ", style " << style;
                EXPECT_EQ(std::bit_cast<uint64_t>(*back), std::bit_cast<uint64_t>(value))
                    << value << " as " << text.toStdString() << " in " << locale.name().toStdString() << ", style " << style
                    << " reads " << *back;
            }

    const struct
    {
        int style;
        double value;
        const char *text;
    } texts[] = {
        {F::DecimalStyle, 0.1 + 0.2, "0.30000000000000004"},
        {F::DecimalStyle, 4111111111111111, "4,111,111,111,111,111"},
        {F::DecimalStyle, 1.2345678901234568e16, "1.2345678901234568E16"},
        {F::DecimalStyle, -1e300, "-1E300"},
        {F::DecimalStyle, 1e-300, "1E-300"},
        {F::DecimalStyle, 0.00012, "0.00012"},
        {F::DecimalStyle, 0.000012, "1.2E-5"},
        {F::NoStyle, 2.0 / 3, "0.6666666666666666"},
        {F::PercentStyle, 0.123456789, "12.3456789%"},
        {F::CurrencyStyle, 1234.5678, "$1,234.5678"},
        {F::ScientificStyle, 0.1 + 0.2, "3.0000000000000004E-1"},
    };
    for (const auto &c : texts)
        EXPECT_EQ(F(c.style, kUS).exactStringFromNumber(c.value), QString::fromLatin1(c.text)) << c.value;
    F two(F::DecimalStyle, kUS);
    two.setMinimumFractionDigits(2);
    EXPECT_EQ(two.exactStringFromNumber(1.5), "1.50") << "the minimum fraction digits kept";
}

TEST(PlatformNumberFormatter, StyleResetsDigitsAndCloneKeepsThem)
{
    F f(F::DecimalStyle, kUS);
    f.setMaximumFractionDigits(1);
    f.setUsesGroupingSeparator(false);
    const auto copy = f.clone();
    EXPECT_EQ(copy->stringFromNumber(1234.56), "1234.6");
    f.setNumberStyle(F::DecimalStyle);
    EXPECT_EQ(f.maximumFractionDigits(), 3);
    EXPECT_TRUE(f.usesGroupingSeparator());
    EXPECT_EQ(F(F::CurrencyStyle, kUS).currencySymbol(), "$");
}

TEST(PlatformNumberFormatter, DecimalNotationPadsIntegerDigits)
{
    Exposed f(F::DurationStyle, kUS);
    f.setMinimumFractionDigits(0);
    f.setMaximumFractionDigits(1);
    EXPECT_EQ(f.decimalString(0.5, 2), "00.5");
    EXPECT_EQ(f.decimalString(5, 2), "05");
    EXPECT_EQ(f.decimalString(30, 2), "30");
    f.setMaximumFractionDigits(2);
    EXPECT_EQ(f.decimalString(0.25, 2), "00.25");
    EXPECT_EQ(f.decimalString(0.25, 1), "0.25");
    Exposed percent(F::PercentStyle, kUS);
    EXPECT_EQ(percent.decimalString(7, 2), "07");
}

} // namespace

namespace {

TEST(PlatformNumberFormatter, AccommodatesExponents)
{
    const struct
    {
        int style, minimum, exponent, expected;
    } cases[] = {
        {F::DecimalStyle, 1, -5, 5},
        {F::DecimalStyle, 1, -1, 1},
        {F::DecimalStyle, 2, 3, 2},
        {F::PercentStyle, 0, -5, 3},
        {F::PercentStyle, 1, -2, 1},
    };
    for (const auto &c : cases) {
        F f(c.style, kUS);
        f.setMinimumFractionDigits(c.minimum);
        f.accommodateExponent(c.exponent);
        EXPECT_EQ(f.minimumFractionDigits(), c.expected) << c.style << " " << c.exponent;
        EXPECT_EQ(f.maximumFractionDigits(), c.expected) << c.style << " " << c.exponent;
    }
    F scientific(F::ScientificStyle, kUS);
    scientific.setMaximumFractionDigits(2);
    scientific.accommodateExponent(-6);
    EXPECT_EQ(scientific.maximumFractionDigits(), 2);
}

} // namespace
