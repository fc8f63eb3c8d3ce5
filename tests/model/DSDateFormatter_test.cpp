#include "model/DSDateFormatter.h"
#include "model/DSRange.h"
#include "model/util/ds_labels.h"
#include "tests/model/ds_test_time.h"
#include "tests/support/ds_qt_printers.h"
#include "us_locale.h"

#include <QDateTime>
#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>

namespace {


// ctest runs this program also under TZ=Asia/Tokyo and
// TZ=America/Los_Angeles: neither the patterns nor the texts may move.
TEST(DateFormatter, BestPatternsOfTemplates)
{
    DSDateFormatter f(kUS);
    EXPECT_EQ(f.formatForTemplate("yMd"), "M/d/y");
    EXPECT_EQ(f.formatForTemplate("jmm"), QString::fromUtf8("h:mm\u202Fa"));
    EXPECT_EQ(f.formatForTemplate("Jmm"), "hh:mm");
    EXPECT_EQ(f.formatForTemplate("MMMd"), "MMM d");
    EXPECT_EQ(f.formatForTemplate("y"), "y");
    EXPECT_TRUE(f.supportsJ());
    DSDateFormatter german(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(german.formatForTemplate("yMd"), "d.M.y");
    EXPECT_EQ(german.formatForTemplate("jmm"), "HH:mm");
}

TEST(DateFormatter, WritesInGmt)
{
    if (getenv("TZ")) { // the zone really is not GMT, so the test can fail
        EXPECT_NE(QDateTime(QDate(2001, 1, 1), QTime(0, 0)).offsetFromUtc(), 0);
    }
    DSDateFormatter f(kUS);
    const struct
    {
        double time;
        const char *tmpl;
        const char *text;
    } cases[] = {
        {0, "yMd", "1/1/2001"},
        {-1, "yMd", "12/31/2000"},
        {-1, "yMMMdjmm", "Dec 31, 2000, 11:59\u202FPM"},
        {12 * 3600 + 34 * 60, "jmm", "12:34\u202FPM"},
        {63158400, "MMMd", "Jan 2"},
        {-3155673600.0, "y", "1901"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(f.formattedStringForTimeTemplate(c.time, c.tmpl), QString::fromUtf8(c.text)) << c.tmpl;
    EXPECT_EQ(f.formattedStringForTimeFormat(0, "y's'"), "2001s");
    EXPECT_TRUE(f.formattedStringForTimeFormat(NAN, "y").isNull());
    EXPECT_EQ(ds_format_time(&f.dateFormatter(), 86400), "2001");
    DSPlatformDateFormatter days(kUS);
    days.setDateFormat("M/d/y");
    EXPECT_EQ(ds_format_time(&days, 86400), "1/2/2001");
    EXPECT_TRUE(ds_format_time(nullptr, 0).isNull());
}

TEST(DateFormatter, GregorianWhateverTheLocalesCalendar)
{
    DSDateFormatter thai(QLocale(QLocale::Thai, QLocale::Thailand));
    EXPECT_TRUE(thai.formattedStringForTimeFormat(0, "y").endsWith("2001"));
}

TEST(DateFormatter, PlainDateFormatterStartsLong)
{
    DSPlatformDateFormatter f(kUS);
    EXPECT_EQ(f.stringFromTime(0), "January 1, 2001 at 12:00:00\u202FAM GMT");
    DSPlatformDateFormatter copy = f;
    f.setDateFormat("y");
    EXPECT_EQ(copy.stringFromTime(0).left(7), "January");
    EXPECT_EQ(f.dateFormat(), "y");
}

// Every date shows the day it is in the proleptic Gregorian calendar the
// times are counted in (no Julian dates before 1582), a year at or before
// 0 with its era, and a date past ICU's calendar (about 5,800,000 years)
// in ISO form instead of the nearest date ICU has.
TEST(DateFormatter, TheWholeCalendarShowsGregorian)
{
    const struct
    {
        int64_t year;
        int month, day;
        const char *date, *dateTime, *yearText;
    } cases[] = {
        {-4713, 11, 24, "11/24/4714 BC", "11/24/4714 BC, 1:45\u202FPM", "4714 BC"},
        {-43, 3, 15, "3/15/44 BC", "3/15/44 BC, 1:45\u202FPM", "44 BC"},
        {0, 12, 31, "12/31/1 BC", "12/31/1 BC, 1:45\u202FPM", "1 BC"},
        {1, 1, 1, "1/1/1", "1/1/1, 1:45\u202FPM", "1"},
        {1581, 3, 1, "3/1/1581", "3/1/1581, 1:45\u202FPM", "1581"},
        {1582, 10, 10, "10/10/1582", "10/10/1582, 1:45\u202FPM", "1582"},
        {1969, 12, 31, "12/31/1969", "12/31/1969, 1:45\u202FPM", "1969"},
        {9999, 12, 31, "12/31/9999", "12/31/9999, 1:45\u202FPM", "9999"},
        {275760, 9, 13, "9/13/275760", "9/13/275760, 1:45\u202FPM", "275760"},
        {5874897, 12, 31, "5874897-12-31", "5874897-12-31 13:45", "5874897"},
        {-6000000, 1, 1, "-6000000-01-01", "-6000000-01-01 13:45", "-6000000"},
    };
    DSDateFormatter f(kUS);
    for (const auto &c : cases) {
        const double day = ds_test_time(c.year, c.month, c.day), time = day + 13 * 3600 + 45 * 60;
        EXPECT_EQ(f.formattedStringForTimeTemplate(day, "yMd"), QString::fromUtf8(c.date)) << c.year;
        EXPECT_EQ(f.formattedStringForTimeTemplate(time, "yMdjmm"), QString::fromUtf8(c.dateTime)) << c.year;
        EXPECT_EQ(f.formattedStringForTimeTemplate(day, "y"), QString::fromUtf8(c.yearText)) << c.year;
        // What the formatter writes reads back as the same day, era and all.
        DSPlatformDateFormatter days(kUS);
        days.setDateFormat("M/d/y");
        if (std::abs(c.year) < 5000000) {
            EXPECT_EQ(days.timeFromString(days.stringFromTime(day)), day) << c.year << " " << days.stringFromTime(day).toStdString();
        }
    }
    // Another language's own place and word for the era.
    DSDateFormatter german(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(german.formattedStringForTimeTemplate(ds_test_time(-43, 3, 15), "yMd"),
              QString::fromUtf8("15.03.44 v. Chr."));
    // A pattern that already names the era keeps it as it is.
    DSPlatformDateFormatter era(kUS);
    era.setDateFormat("y G");
    EXPECT_EQ(era.stringFromTime(ds_test_time(-43, 3, 15)), "44 BC");
    EXPECT_EQ(era.stringFromTime(ds_test_time(2001, 1, 1)), "2001 AD");
}

// A text that names a day its month does not have, or an hour past the
// clock's, reads as no time under the pattern it is written in, never as
// the time its fields would carry over to (as the records grid reads a
// typed text in the column's formats); 29 February of a leap year reads
// as its day.
TEST(DateFormatter, ATextOfADayThatDoesNotExistReadsAsNoTime)
{
    const struct
    {
        const char *pattern, *text;
        double time;
    } cases[] = {
        {"yyyy-MM-dd", "2024-02-29", ds_test_time(2024, 2, 29)},
        {"yyyy-MM-dd", "2023-02-29", NAN},
        {"M/d/yy", "2/30/24", NAN},
        {"M/d/y", "4/31/2024", NAN},
        {"MMMM d, y", "February 29, 2000", ds_test_time(2000, 2, 29)},
        {"MMMM d, y", "February 29, 2100", NAN},
        {"MMMM d, y 'at' h:mm a", "February 29, 2024 at 1:00 PM", ds_test_time(2024, 2, 29, 13)},
        {"MMMM d, y 'at' h:mm a", "February 29, 2023 at 1:00 PM", NAN},
        {"M/d/y HH:mm", "3/1/2024 23:59", ds_test_time(2024, 3, 1, 23, 59)},
        {"M/d/y HH:mm", "2/29/2024 24:00", NAN},
    };
    for (const auto &c : cases) {
        DSPlatformDateFormatter f(kUS);
        f.setDateFormat(QString::fromUtf8(c.pattern));
        const std::optional<double> read = f.timeFromString(QString::fromUtf8(c.text));
        if (std::isnan(c.time))
            EXPECT_FALSE(read) << c.text << " read as " << f.stringFromTime(read.value_or(NAN)).toStdString();
        else
            EXPECT_EQ(read, c.time) << c.text;
    }
}

TEST(Range, KeepsItsTwoValues)
{
    const DSRange r = DSRange::rangeFromValue(1.5, QStringLiteral("b"));
    EXPECT_EQ(r.firstValue().toDouble(), 1.5);
    EXPECT_EQ(r.lastValue().toString(), "b");
    const QVariant boxed = QVariant::fromValue(r);
    EXPECT_EQ(boxed.value<DSRange>(), r);
}

} // namespace
