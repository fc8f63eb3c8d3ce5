/*
 * Checks the text two number formatters produce for given values, mostly through tables of inputs
 * and expected strings. The small-number formatter is driven through its setters, which decide
 * what happens to a value too small for the allowed fraction digits. The short-number formatter
 * picks a pattern by magnitude and locale, scales the value by it and appends the unit. Both are
 * also checked for state: a clone must not follow its source, and formatting must leave the short
 * formatter's own settings as they were.
 */
#include "model/DSShortNumberFormatter.h"
#include "model/DSSmallNumberFormatter.h"
#include "tests/support/ds_qt_printers.h"
#include "us_locale.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

using F = DSPlatformNumberFormatter;

TEST(SmallNumberFormatter, Modes)
{
    // Plain switches both flags off; each of the others switches on exactly one.
    enum Mode { Plain, Scientific, Unrepresentable };
    const struct
    {
        Mode mode;
        // With three fraction digits and a centre of 1, 1.0002 differs by 0.0002, less than 0.001,
        // so the scientific mode writes the difference as 1+2E-4.
        double center;
        double value;
        const char *text;
    } cases[] = {
        {Unrepresentable, 0, 0.0004, "<0.001"},
        {Unrepresentable, 0, -0.0004, ">-0.001"},
        {Unrepresentable, 0, 0, "0"},
        {Unrepresentable, 0, -0.0, "0"},
        {Unrepresentable, 0, 0.25, "0.25"},
        {Unrepresentable, 0, 0.001, "0.001"},
        {Scientific, 0, 0.0004, "4E-4"},
        {Scientific, 0, -0.00012345, "-1.234E-4"},
        {Scientific, 0, 0, "0"},
        {Scientific, 0, 12.5, "12.5"},
        // Odds ratios sit around 1: values too close to it keep their sign.
        {Scientific, 1, 1.0002, "1+2E-4"},
        {Scientific, 1, 0.9997, "1-3E-4"},
        {Scientific, 1, 1, "1"},
        {Scientific, 1, 1.5, "1.5"},
        // Far from the central value, and in the plain mode, a value the
        // digits would write as 0 is written with an exponent all the same.
        {Scientific, 1, 0.0004, "4E-4"},
        {Plain, 0, 0.0004, "4E-4"},
        {Plain, 0, -0.0004, "-4E-4"},
        {Unrepresentable, 1, 1.0002, "1"},
        {Scientific, 0, NAN, "NaN"},
    };
    for (const auto &c : cases) {
        // A new formatter for each row keeps one case's flags and centre out of the next.
        DSSmallNumberFormatter f(F::DecimalStyle, kUS);
        f.setMinimumFractionDigits(0);
        // The limit also governs the mantissa: -0.00012345 gives -1.234E-4.
        f.setMaximumFractionDigits(3);
        f.setCentralValue(c.center);
        f.setUsesScientificFormatter(c.mode == Scientific);
        f.setShowsUnrepresentableNumber(c.mode == Unrepresentable);
        EXPECT_EQ(f.stringFromNumber(c.value), QString::fromUtf8(c.text)) << c.mode << " " << c.center << " " << c.value;
    }
}

TEST(SmallNumberFormatter, DigitsReachTheScientificFormatterAndCopies)
{
    DSSmallNumberFormatter f(F::DecimalStyle, kUS);
    f.setUsesScientificFormatter(true);
    f.setMinimumFractionDigits(2);
    f.setMaximumFractionDigits(2);
    EXPECT_EQ(f.stringFromNumber(0.0004), "4.00E-4");
    const auto copy = f.clone();
    // Five digits can show 0.0004 in full, so the source drops the exponent, while the clone taken
    // earlier keeps two digits and its 4.00E-4.
    f.setMaximumFractionDigits(5);
    EXPECT_EQ(copy->stringFromNumber(0.0004), "4.00E-4");
    EXPECT_EQ(f.stringFromNumber(0.0004), "0.0004");
    DSSmallNumberFormatter percent(F::PercentStyle, kUS);
    percent.setShowsUnrepresentableNumber(true);
    // 0.0001 is 0.01%, yet it is written as a plain zero even with the flag on.
    EXPECT_EQ(percent.stringFromNumber(0.0001), "0%");
}

QVariantMap singleEntry(const char *pattern)
{
    QVariantMap entry{{"type", "1000"}, {"count", "other"}, {"pattern", QString::fromUtf8(pattern)}};
    // The entry sits under "root" alone, so the US locale in the test below reaches it by
    // fallback.
    return QVariantMap{{"root", QVariantList{entry}}};
}

TEST(ShortNumberFormatter, ScalesByThePatternAndRestores)
{
    DSShortNumberFormatter f(singleEntry("0K"), F::DecimalStyle, kUS);
    EXPECT_EQ(f.stringFromNumber(1234), "1.234K");
    // 12 lies below the single entry's 1000, so no pattern applies; the next case shows that the
    // sign doesn't affect the choice.
    EXPECT_EQ(f.stringFromNumber(12), "12");
    EXPECT_EQ(f.stringFromNumber(-1234), "-1.234K");
    f.setMaximumFractionDigits(1);
    // The digit limit applies after scaling: 1.234 becomes 1.2.
    EXPECT_EQ(f.stringFromNumber(1234), "1.2K");
    EXPECT_EQ(f.multiplier(), 1);
    EXPECT_EQ(f.positiveFormat(), "#,##0.#");
}

// Units differ by locale: 250000 is 2.5 units of 100000 in India, and 56000 is 5.6 units of 10000
// in Japan. German leaves 5600 unshortened, its dot being the grouping separator.
TEST(ShortNumberFormatter, ShippedPatterns)
{
    const struct
    {
        QLocale locale;
        double value;
        const char *text;
    } cases[] = {
        {kUS, 1234, "1.234K"},
        {kUS, 5600000, "5.6M"},
        {kUS, 56000000, "56M"},
        {kUS, 999, "999"},
        {kUS, 2.5e9, "2.5B"},
        // Past the largest pattern's unit the count grows, never an exponent
        // of the unscaled number.
        {kUS, 2.5e15, "2,500T"},
        {QLocale(QLocale::English, QLocale::India), 250000, "2.5L"},
        {QLocale(QLocale::German, QLocale::Germany), 5600, "5.600"},
        {QLocale(QLocale::German, QLocale::Germany), 5600000, "5,6\u00a0Mio."},
        {QLocale(QLocale::Japanese, QLocale::Japan), 56000, "5.6万"},
    };
    for (const auto &c : cases) {
        DSShortNumberFormatter f(F::DecimalStyle, c.locale);
        EXPECT_EQ(f.stringFromNumber(c.value), QString::fromUtf8(c.text)) << c.locale.name().toStdString();
    }
    DSShortNumberFormatter f(F::DecimalStyle, kUS);
    // Without this check, the next comparison would also pass on two empty lists.
    EXPECT_FALSE(f.patternsForLocale(QLocale(QLocale::English, QLocale::UnitedStates)).isEmpty());
    EXPECT_EQ(f.patternsForLocale(QLocale(QLocale::English, QLocale::UnitedStates)),
              f.pattern_dict().value("en").toList());
    EXPECT_EQ(f.patternsForLocale(QLocale::c()), f.pattern_dict().value("root").toList());
    DSShortNumberFormatter percent(F::PercentStyle, kUS);
    // Percent style isn't shortened: 12.34 becomes 1,234% although it passes a thousand.
    EXPECT_EQ(percent.stringFromNumber(12.34), "1,234%");
}

} // namespace
