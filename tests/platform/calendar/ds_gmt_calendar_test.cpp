// The GMT calendar over its whole range: far years land in their own year,
// never a wrapped one, and years outside the range are missing.
#include "../../model/ds_test_time.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

double at(int64_t y, int mo, int d, int h = 0, int mi = 0, double s = 0)
{
    return ds_test_time(y, mo, d, h, mi, s);
}

} // namespace

TEST(ds_gmt_calendar, FarDatesEqualPythonsCalendarBothWays)
{
    QFile file(OSTREL_TEST_SOURCE_DIR "/fixtures/gmt_calendar.csv");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
    file.readLine();
    int rows = 0;
    while (!file.atEnd()) {
        const QList<QByteArray> f = file.readLine().trimmed().split(',');
        ASSERT_EQ(f.size(), 4);
        const int64_t y = f[0].toLongLong();
        const int mo = f[1].toInt(), d = f[2].toInt();
        const double expected = double(f[3].toLongLong());
        const std::string what = f[0].toStdString() + "-" + f[1].toStdString() + "-" + f[2].toStdString();
        EXPECT_EQ(at(y, mo, d), expected) << what;
        EXPECT_EQ(at(y, mo, d, 23, 59, 59), expected + 86399) << what;
        for (double t : {expected, expected + 86399}) {
            const ds_gmt_date_s back = ds_gmt_date(t);
            EXPECT_EQ(back.year, y) << what;
            EXPECT_EQ(back.month, mo) << what;
            EXPECT_EQ(back.day, d) << what;
            EXPECT_EQ(back.hour, t == expected ? 0 : 23) << what;
            EXPECT_EQ(back.second, t == expected ? 0 : 59) << what;
        }
        EXPECT_TRUE(ds_gmt_time_in_range(expected)) << what;
        ++rows;
    }
    EXPECT_GT(rows, 1000);
}

// Every day of years 1 to 9999, counted one by one from 0001-01-01 (day
// -730,485 of absolute time, as Python's date.toordinal() tells), is the
// day count ds_gmt_days_from_epoch gives and the time ds_gmt_absolute_time
// gives, to the bit; days past a month's end carry over alike, and are the
// days that ds_gmt_day_exists says are none.
TEST(ds_gmt_calendar, DayCountsWalkTheCalendarDayByDay)
{
    int64_t day = -730485;
    int wrong = 0;
    for (int64_t y = 1; y <= 9999; ++y) {
        const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
        const int lengths[] = {31, leap ? 29 : 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        for (int m = 1; m <= 12; ++m) {
            for (int d = 1; d <= 31; ++d, ++day) {
                ds_gmt_date_s date;
                date.year = y;
                date.month = m;
                date.day = d;
                const double seconds = double(day) * 86400;
                const double absolute = ds_gmt_absolute_time(date);
                if (ds_gmt_days_from_epoch(y, m, d) != day ||
                    std::memcmp(&absolute, &seconds, sizeof seconds) != 0 ||
                    ds_gmt_day_exists(y, m, d) != (d <= lengths[m - 1]) ||
                    ds_gmt_days_in_month(y, m) != lengths[m - 1]) {
                    ADD_FAILURE() << y << "-" << m << "-" << d << ": " << ds_gmt_days_from_epoch(y, m, d) << ", "
                                  << absolute << ", counted " << day;
                    if (++wrong == 10)
                        return;
                }
            }
            // Past the month's end the count ran on into the next month.
            day -= 31 - lengths[m - 1];
        }
    }
    EXPECT_EQ(day, 2921574) << "the walk's end, 10000-01-01";
}

// Before year 1 the leap years go on every fourth year, the centuries but
// every fourth left out (year 0, 1 BC, is one); no month 0 or 13, no day 0.
TEST(ds_gmt_calendar, DaysThatExistBeforeYearOneAndBeyondTheMonths)
{
    const struct
    {
        int64_t year, month, day;
        bool exists;
    } cases[] = {
        {0, 2, 29, true},       {-1, 2, 29, false},    {-4, 2, 29, true},
        {-100, 2, 29, false},   {-400, 2, 29, true},   {-401, 2, 28, true},
        {2024, 0, 10, false},   {2024, 13, 1, false},  {2024, 1, 0, false},
        {2024, 12, 31, true},   {2024, 4, 31, false},  {200000000, 2, 29, true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ds_gmt_day_exists(c.year, c.month, c.day), c.exists) << c.year << "-" << c.month << "-" << c.day;
}

TEST(ds_gmt_calendar, OutsideTheRangeIsMissing)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        double year;
        bool inRange;
    } cases[] = {
        {double(kDSGMTYearLimit), true},  {-double(kDSGMTYearLimit), true}, {kDSGMTYearLimit + 1.0, false},
        {-kDSGMTYearLimit - 1.0, false},  {7.7e17, false},                   {9.3e18, false},
        {-9.3e18, false},                 {1e300, false},                    {nan, false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(ds_gmt_year_in_range(c.year), c.inRange) << c.year;
        if (std::isnan(c.year) || std::fabs(c.year) > 9e18)
            continue;
        EXPECT_EQ(std::isnan(at(int64_t(c.year), 1, 1)), !c.inRange) << c.year;
    }
    EXPECT_TRUE(std::isnan(at(std::numeric_limits<int64_t>::max(), 12, 31, 23, 59, 59)));
    EXPECT_TRUE(std::isnan(at(std::numeric_limits<int64_t>::min(), 1, 1)));
    // Months carry over the years' limit only within the range.
    EXPECT_EQ(at(kDSGMTYearLimit - 1, 13, 1), at(kDSGMTYearLimit, 1, 1));
    const double first = at(-kDSGMTYearLimit, 1, 1), end = at(kDSGMTYearLimit, 12, 31, 23, 59, 59) + 1;
    EXPECT_TRUE(ds_gmt_time_in_range(first));
    EXPECT_FALSE(ds_gmt_time_in_range(first - 1));
    EXPECT_TRUE(ds_gmt_time_in_range(end - 1));
    EXPECT_FALSE(ds_gmt_time_in_range(end));
    EXPECT_FALSE(ds_gmt_time_in_range(nan));
    // A time beyond the range gives the fields of its nearest end, never
    // those of a wrapped year; weeks and weekdays stay defined.
    EXPECT_EQ(ds_gmt_date(1e300).year, kDSGMTYearLimit);
    EXPECT_EQ(ds_gmt_date(-1e300).year, -kDSGMTYearLimit);
    int64_t weekYear = 0;
    int week = 0;
    ds_gmt_iso_week(1e300, &weekYear, &week);
    EXPECT_GE(week, 1);
    EXPECT_GE(ds_gmt_day_of_week(-1e300), 1);
}

// The hour alone is the hour of the date, for times on either side of the
// epoch, a bit before and after an hour or a midnight, beyond the range and
// NaN.
TEST(ds_gmt_calendar, HourIsTheDatesHour)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::vector<double> times = {nan, 1e300, -1e300, 0, -0.0, 3599.999, 3600};
    for (const double edge : {at(2005, 1, 1), at(1969, 12, 31, 23), at(1600, 2, 29, 12), at(2400, 3, 1)})
        for (const double time : {edge, std::nextafter(edge, -1e300), std::nextafter(edge, 1e300), edge - 0.5})
            times.push_back(time);
    for (const double time : times)
        EXPECT_EQ(ds_gmt_hour(time), ds_gmt_date(time).hour) << time;
    EXPECT_EQ(ds_gmt_hour(at(1969, 12, 31, 23, 59, 59.5)), 23);
    EXPECT_EQ(ds_gmt_hour(at(2005, 1, 1, 7)), 7);
}

TEST(ds_gmt_calendar, IsoWeeksAndWeekdaysOfFarYears)
{
    // 32768-01-01 is a Monday, so it opens week 1 of 32768; 275000-06-30 is
    // a Monday too (checked with Python's datetime moved by whole 400-year
    // cycles: 2368-01-01 and 2200-06-30).
    int64_t weekYear = 0;
    int week = 0;
    ds_gmt_iso_week(at(32768, 1, 1), &weekYear, &week);
    EXPECT_EQ(weekYear, 32768);
    EXPECT_EQ(week, 1);
    EXPECT_EQ(ds_gmt_day_of_week(at(32768, 1, 1)), 1);
    EXPECT_EQ(ds_gmt_day_of_week(at(275000, 6, 30)), 1);
    ds_gmt_iso_week(at(-4713, 11, 24), &weekYear, &week);
    EXPECT_EQ(weekYear, -4713);
    EXPECT_EQ(week, 48);
}
