/*
 * Pins down how a count of seconds becomes duration text and how such text reads back, with the US
 * locale in each formatter. The writing cases sit in one table, and a fresh formatter per row
 * keeps a setting of one case out of the next. The remaining tests cover input that gives no text,
 * a number style that leaves durations aside, parsing, and unit labels with ready-made components.
 */
#include "model/DSDurationFormatter.h"
#include "tests/support/ds_qt_printers.h"
#include "us_locale.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

using D = DSDurationFormatter;

constexpr uint64_t kHMS = D::HourUnit | D::MinuteUnit | D::SecondUnit;

TEST(DurationFormatter, WritesDurations)
{
    const struct
    {
        double seconds;
        int unitsStyle;
        // A bit mask of the units the text may use. A zero duration shows in the smallest one
        // allowed, so hours with days give "0h"; an empty mask gives a single space, not a null
        // text.
        uint64_t units;
        // Sets the precision the seconds round to before they are split: 59.96 at one digit
        // becomes 60.0 and carries to "0:01:00", while 30599.4 at none becomes 30599, "8:29:59".
        int maximumFractionDigits;
        const char *text;
    } cases[] = {
        {3930, D::PositionalStyle, D::kAllUnits, 0, "1:05:30"},
        {3930, D::AbbreviatedStyle, D::kAllUnits, 0, "1h 5m 30s"},
        {3930, D::ShortStyle, D::kAllUnits, 0, "1hr 5min 30sec"},
        {3600, D::AbbreviatedStyle, D::kAllUnits, 0, "1h"},
        {90061, D::AbbreviatedStyle, D::kAllUnits, 0, "1d 1h 1m 1s"},
        {604800 + 300, D::AbbreviatedStyle, D::kAllUnits, 0, "1w 0d 0h 5m"},
        {0, D::AbbreviatedStyle, D::kAllUnits, 0, "0s"},
        {0, D::AbbreviatedStyle, D::HourUnit | D::DayUnit, 0, "0h"},
        {0, D::AbbreviatedStyle, 0, 0, " "},
        {45, D::PositionalStyle, D::MinuteUnit | D::SecondUnit, 0, "0:45"},
        {0.5, D::PositionalStyle, kHMS, 1, "0:00:00.5"},
        {3600, D::PositionalStyle, kHMS, 0, "1:00:00"},
        // A negative duration keeps its sign (a server's TIME of
        // -01:05:30), unless what shows is zero.
        {-3930, D::PositionalStyle, kHMS, 0, "-1:05:30"},
        {-3930, D::AbbreviatedStyle, D::kAllUnits, 0, "-1h 5m 30s"},
        {-0.2, D::PositionalStyle, kHMS, 0, "0:00:00"},
        {1.25, D::AbbreviatedStyle, D::kAllUnits, 2, "1.25s"},
        {7260, D::AbbreviatedStyle, D::HourUnit, 0, "2h"},
        // The positional fields carry the weeks and days they cannot show.
        {90061, D::PositionalStyle, D::kAllUnits, 0, "25:01:01"},
        {2 * 604800.0, D::PositionalStyle, D::kAllUnits, 0, "336:00:00"},
        {3930, D::PositionalStyle, D::MinuteUnit | D::SecondUnit, 0, "65:30"},
        // A day fraction read from a workbook falls a hair short of its
        // second: it rounds before the split, never to a 60th second.
        {0.35416666666666 * 86400, D::PositionalStyle, kHMS, 0, "8:30:00"},
        {30599.9999, D::PositionalStyle, kHMS, 0, "8:30:00"},
        {3599.996, D::PositionalStyle, kHMS, 2, "1:00:00"},
        {59.96, D::PositionalStyle, kHMS, 1, "0:01:00"},
        {119.9999, D::AbbreviatedStyle, D::kAllUnits, 0, "2m"},
        {30599.4, D::PositionalStyle, kHMS, 0, "8:29:59"},
    };
    for (const auto &c : cases) {
        D f(D::DurationStyle, kUS);
        f.setUnitsStyle(c.unitsStyle);
        f.setAllowedUnits(c.units);
        // With no digits required, trailing zeros drop: 3599.996 at two digits rounds to 3600.00
        // and shows as "1:00:00".
        f.setMinimumFractionDigits(0);
        f.setMaximumFractionDigits(c.maximumFractionDigits);
        EXPECT_EQ(f.stringFromNumber(c.seconds), QString::fromUtf8(c.text))
            << c.seconds << " style " << c.unitsStyle << " units " << c.units;
    }
}

TEST(DurationFormatter, NoTextForWhatIsNoDuration)
{
    D f(D::DurationStyle, kUS);
    EXPECT_TRUE(f.stringFromNumber(NAN).isNull());
    EXPECT_TRUE(f.stringFromNumber(INFINITY).isNull());
    // Finite, yet still without a text.
    EXPECT_TRUE(f.stringFromNumber(1e300).isNull());
    // 60 seconds is an ordinary duration, so the null text below comes from the units style alone.
    f.setUnitsStyle(7);
    EXPECT_TRUE(f.stringFromNumber(60).isNull());
}

TEST(DurationFormatter, OtherStylesFormatAsNumbers)
{
    D f(D::DecimalStyle, kUS);
    EXPECT_EQ(f.stringFromNumber(3930.5), "3,930.5");
    EXPECT_EQ(f.numberFromString("3,930.5"), 3930.5);
}

TEST(DurationFormatter, ReadsDurations)
{
    D f(D::DurationStyle, kUS);
    EXPECT_EQ(f.numberFromString("1h 5m 30s"), 3930);
    EXPECT_EQ(f.numberFromString("1:05:30"), 3930);
    // The sign covers the whole text: -(3600 + 300 + 30), not -3600 + 330.
    EXPECT_EQ(f.numberFromString("-1:05:30"), -3930);
    // A bare number with neither unit nor colon is no duration, nor is a sign without digits.
    EXPECT_FALSE(f.numberFromString("1.5"));
    EXPECT_FALSE(f.numberFromString("-"));
}

TEST(DurationFormatter, LabelsAndComponents)
{
    const struct
    {
        uint64_t unit;
        const char *abbreviated, *shortLabel;
    } labels[] = {{D::DayUnit, "d", "dy"}, {D::HourUnit, "h", "hr"}, {D::MinuteUnit, "m", "min"},
                  {D::SecondUnit, "s", "sec"}, {D::WeekUnit, "w", "wk"}};
    for (const auto &l : labels) {
        EXPECT_EQ(D::componentLabelForUnit(l.unit, 1), l.abbreviated);
        // The second argument picks the label's form as formatComponents() does below: 1
        // abbreviated, 2 short, and 0 none.
        EXPECT_EQ(D::componentLabelForUnit(l.unit, 2), l.shortLabel);
        EXPECT_TRUE(D::componentLabelForUnit(l.unit, 0).isNull());
    }
    EXPECT_TRUE(D::abbreviatedComponentLabelForUnit(8).isNull());
    D f(D::DurationStyle, kUS);
    f.setMaximumFractionDigits(1);
    // Only the given components are written: no zero hours or minutes fill the gap between days
    // and seconds.
    EXPECT_EQ(f.formatComponents({{D::DayUnit, 2}, {D::SecondUnit, 1.5}}, 2), "2dy 1.5sec");
}

} // namespace
