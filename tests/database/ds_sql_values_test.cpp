// The conversions of server values into stored values.
#include "database/ds_pgsql_copy.h"
#include "database/ds_sql_values.h"
#include "tests/model/ds_test_time.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

} // namespace

TEST(DSSQLValues, PostgreSQLTexts)
{
    using Fn = double (*)(const char *, size_t);
    struct Case
    {
        Fn fn;
        const char *text;
        double expected; // NaN: missing
    } cases[] = {
        {ds_pgsql_number_value, "12", 12},
        {ds_pgsql_number_value, "-1.5e3", -1500},
        {ds_pgsql_number_value, "0.1", 0.1},
        {ds_pgsql_number_value, "NaN", NAN},
        {ds_pgsql_number_value, "", NAN},
        {ds_pgsql_number_value, "12abc", NAN},
        {ds_pgsql_bool_value, "t", 1},
        {ds_pgsql_bool_value, "f", 0},
        {ds_pgsql_bool_value, "", NAN},
        {ds_pgsql_date_value, "2020-02-29", ds_test_time(2020, 2, 29)},
        {ds_pgsql_date_value, "0044-03-15 BC", ds_test_time(-43, 3, 15)},
        {ds_pgsql_date_value, "2020-13-01", NAN},
        {ds_pgsql_date_value, "infinity", NAN},
        {ds_pgsql_date_value, "2020-02", NAN},
        {ds_pgsql_time_value, "13:45:30.75", 13 * 3600 + 45 * 60 + 30},
        {ds_pgsql_time_value, "00:00:00", 0},
        {ds_pgsql_time_value, "13:45:30+05:30", 13 * 3600 + 45 * 60 + 30},
        {ds_pgsql_time_value, "13:45", NAN},
        {ds_pgsql_timestamp_value, "2020-01-01 12:00:00.999", ds_test_time(2020, 1, 1, 12)},
        {ds_pgsql_timestamp_value, "2020-01-01 12:00:00+01", ds_test_time(2020, 1, 1, 11)},
        {ds_pgsql_timestamp_value, "2020-01-01 12:00:00-03:30", ds_test_time(2020, 1, 1, 15, 30)},
        {ds_pgsql_timestamp_value, "2020-01-01 00:30:00+05:30:15", ds_test_time(2019, 12, 31, 19, 0, -15)},
        {ds_pgsql_timestamp_value, "2020-01-01", NAN},
        {ds_pgsql_timestamp_value, "2020-01-01 12:00:00 junk", NAN},
        {ds_pgsql_abstime_value, "978307200.5", 0},
        {ds_pgsql_abstime_value, "0", -kDSUnixToAbsoluteTime},
        {ds_pgsql_date_value, "32768-01-01", ds_test_time(32768, 1, 1)},
        {ds_pgsql_date_value, "275000-06-30", ds_test_time(275000, 6, 30)},
        {ds_pgsql_date_value, "4714-11-24 BC", ds_test_time(-4713, 11, 24)},
        {ds_pgsql_date_value, "5874897-12-31", ds_test_time(5874897, 12, 31)},
        {ds_pgsql_timestamp_value, "294276-12-31 23:59:59", ds_test_time(294276, 12, 31, 23, 59, 59)},
        {ds_pgsql_timestamp_value, "32768-01-01 00:00:00+01", ds_test_time(32767, 12, 31, 23)},
        // Intervals as the server's epoch of them counts their seconds.
        {ds_pgsql_interval_value, "00:00:00", 0},
        {ds_pgsql_interval_value, "1 year 2 mons 3 days 04:05:06.5", (365.25 + 60 + 3) * 86400 + 14706.5},
        {ds_pgsql_interval_value, "-1 years +2 mons", -(0 * 365.25 + 10 * 30) * 86400},
        {ds_pgsql_interval_value, "-00:00:01.25", -1.25},
        {ds_pgsql_interval_value, "1 day -100:00:00", 86400 - 360000},
        {ds_pgsql_interval_value, "178000000 years", 178000000 * 365.25 * 86400},
        {ds_pgsql_interval_value, "3 weeks", NAN},
        {ds_pgsql_interval_value, "", NAN},
        {ds_pgsql_interval_value, "1 day  2 days", NAN},
    };
    for (const Case &c : cases) {
        const double x = c.fn(c.text, std::strlen(c.text));
        if (std::isnan(c.expected))
            EXPECT_TRUE(std::isnan(x)) << c.text << " gave " << x;
        else
            EXPECT_DOUBLE_EQ(x, c.expected) << c.text;
    }
    // The length bounds the read: no terminating zero is needed.
    EXPECT_DOUBLE_EQ(ds_pgsql_number_value("123456", 3), 123);
    // A numeric of any length reads as its nearest double: 2.5 in
    // numeric(1000,600), and a thousand digits of a third.
    const std::string wide = "2." + std::string(1, '5') + std::string(599, '0');
    EXPECT_EQ(ds_pgsql_number_value(wide.data(), wide.size()), 2.5);
    const std::string third = "0." + std::string(1000, '3');
    EXPECT_EQ(ds_pgsql_number_value(third.data(), third.size()), 1.0 / 3);
    const std::string big = std::string(400, '9');
    EXPECT_EQ(ds_pgsql_number_value(big.data(), big.size()), INFINITY);
}

TEST(DSSQLValues, MySQLFields)
{
    const unsigned char one[] = {0x01};
    const unsigned char wide[] = {0x01, 0x00, 0xff};
    EXPECT_EQ(ds_mysql_bit_value(one, 1), 1);
    EXPECT_EQ(ds_mysql_bit_value(wide, 3), 65791);
    EXPECT_EQ(ds_mysql_bit_value(one, 0), 0);
    EXPECT_TRUE(std::isnan(ds_mysql_bit_value(wide, 9)));

    double interval = -1;
    EXPECT_DOUBLE_EQ(ds_mysql_year_value(2012, &interval), ds_test_time(2012, 1, 1));
    EXPECT_DOUBLE_EQ(interval, 366 * 86400.0);
    EXPECT_DOUBLE_EQ(ds_mysql_year_value(2013, &interval), ds_test_time(2013, 1, 1));
    EXPECT_DOUBLE_EQ(interval, 365 * 86400.0);
    EXPECT_TRUE(std::isnan(ds_mysql_year_value(0, &interval)));
    // Years the calendar cannot hold are missing before any conversion
    // (2^63 and more have no int64).
    for (double year : {-1.0, 0.5, 9223372036854775808.0, 7.7e17, 1e300, double(kDSGMTYearLimit) + 1, double(INFINITY),
                        -double(INFINITY), double(NAN)}) {
        interval = -1;
        EXPECT_TRUE(std::isnan(ds_mysql_year_value(year, &interval))) << year;
        EXPECT_EQ(interval, 0) << year;
    }
    EXPECT_DOUBLE_EQ(ds_mysql_year_value(double(kDSGMTYearLimit) - 1, &interval), ds_test_time(kDSGMTYearLimit - 1, 1, 1));

    struct Case
    {
        ds_mysql_time_s fields;
        double value, interval;
    } cases[] = {
        {{2, 0, 0, 0, 13, 45, 30, false}, 13 * 3600 + 45 * 60 + 30, 1},
        {{2, 0, 0, 1, 2, 0, 0, true}, -(86400 + 7200), 1},
        // A time is a duration: hours past a day, the sign and the
        // microseconds kept.
        {{2, 0, 0, 0, 838, 59, 59, false, 0}, 3020399, 1},
        {{2, 0, 0, 0, 0, 0, 0, true, 500000}, -0.5, 1},
        {{2, 0, 0, 0, 12, 34, 56, false, 789012}, 45296.789012, 1},
        {{0, 2021, 7, 4, 0, 0, 0, false}, ds_test_time(2021, 7, 4), 86400},
        {{1, 2021, 7, 4, 5, 6, 7, false}, ds_test_time(2021, 7, 4, 5, 6, 7), 1},
        {{1, 0, 0, 0, 0, 0, 0, false}, NAN, 0},
        // The kind comes from the column: a zero time is midnight, a date
        // and time at midnight keeps the interval of a second.
        {{2, 0, 0, 0, 0, 0, 0, false}, 0, 1},
        {{1, 2021, 7, 4, 0, 0, 0, false}, ds_test_time(2021, 7, 4), 1},
        {{1, 9999, 12, 31, 23, 59, 59, false}, ds_test_time(9999, 12, 31, 23, 59, 59), 1},
        {{0, 1, 1, 1, 0, 0, 0, false}, ds_test_time(1, 1, 1), 86400},
    };
    for (const Case &c : cases) {
        const double x = ds_mysql_time_value(c.fields, &interval);
        if (std::isnan(c.value)) {
            EXPECT_TRUE(std::isnan(x));
        } else {
            EXPECT_DOUBLE_EQ(x, c.value);
            EXPECT_DOUBLE_EQ(interval, c.interval);
        }
    }
}

// COPY's text rows, converted a chunk at a time: fields split at bare tabs,
// escapes undone, "\N" NULL, a character(n)'s padding cut, text that is
// not UTF-8 read as Windows-1252, a short row filled with missing values
// and a surplus field ignored.
TEST(DSSQLValues, PostgreSQLCopyChunks)
{
    using R = ds_pgsql_read;
    const std::vector<ds_pgsql_read> reads = {R::Number, R::Text, R::PaddedText, R::Date, R::Bool, R::Interval};
    ds_pgsql_copy_chunk_s chunk;
    chunk.bytes = "1.5\ta\\tb\\\\c\\nd\tab  \t2020-02-29\tt\t01:00:00\n"
                  "\\N\t\\N\t\\N\t\\N\t\\N\t\\N\n"
                  "-3\t\t  \t0044-03-15 BC\tf\t-1 days\textra\n"
                  "7\tcaf\xe9\\101\\x42\n";
    chunk.rows = 4;
    const std::vector<ds_pgsql_copy_column_s> columns = ds_pgsql_copy_convert(chunk, reads);
    ASSERT_EQ(columns.size(), reads.size());
    auto text = [&](size_t c, size_t row) {
        const int64_t at = columns[c].offsets.at(row);
        return at < 0 ? std::string("<blank>") : std::string(columns[c].texts.data() + at);
    };
    auto same = [](double a, double b) { return (std::isnan(a) && std::isnan(b)) || a == b; };
    const double numbers[] = {1.5, NAN, -3, 7};
    const char *texts[] = {"a\tb\\c\nd", "<blank>", "<blank>", "caf\xc3\xa9" "AB"};
    const char *padded[] = {"ab", "<blank>", "<blank>", "<blank>"};
    const double dates[] = {ds_test_time(2020, 2, 29), NAN, ds_test_time(-43, 3, 15), NAN};
    const double dateIntervals[] = {86400, 0, 86400, 0};
    const double flags[] = {1, NAN, 0, NAN};
    const double seconds[] = {3600, NAN, -86400, NAN};
    for (size_t row = 0; row < 4; ++row) {
        SCOPED_TRACE(row);
        EXPECT_TRUE(same(columns[0].values.at(row), numbers[row]));
        EXPECT_EQ(text(1, row), texts[row]);
        EXPECT_EQ(text(2, row), padded[row]);
        EXPECT_TRUE(same(columns[3].values.at(row), dates[row]));
        EXPECT_EQ(columns[3].intervals.at(row), dateIntervals[row]);
        EXPECT_TRUE(same(columns[4].values.at(row), flags[row]));
        EXPECT_TRUE(same(columns[5].values.at(row), seconds[row]));
    }
    // A chunk that holds fewer rows than it counts still answers each.
    chunk.rows = 6;
    const std::vector<ds_pgsql_copy_column_s> padding = ds_pgsql_copy_convert(chunk, reads);
    EXPECT_EQ(padding[0].values.size(), 6u);
    EXPECT_EQ(padding[1].offsets.size(), 6u);
    EXPECT_TRUE(std::isnan(padding[3].values[5]));
    EXPECT_EQ(padding[3].intervals[5], 0);
}

// One dispatch from the server's type to the read: the same types the
// import's columns are made for.
TEST(DSSQLValues, PostgreSQLReadOfEachType)
{
    using R = ds_pgsql_read;
    const struct
    {
        unsigned type;
        ds_pgsql_read read;
    } cases[] = {{16, R::Bool},        {20, R::Number},    {21, R::Number},   {23, R::Number},
                 {700, R::Number},     {701, R::Number},   {1700, R::Number}, {1186, R::Interval},
                 {1082, R::Date},      {1083, R::TimeOfDay}, {1266, R::TimeOfDay}, {1114, R::Timestamp},
                 {1184, R::Timestamp}, {702, R::AbsTime},  {1042, R::PaddedText}, {25, R::Text},
                 {1043, R::Text},      {3802, R::Text}};
    for (const auto &c : cases)
        EXPECT_EQ(int(ds_pgsql_read_for_type(c.type)), int(c.read)) << c.type;
    double interval = -1;
    EXPECT_TRUE(std::isnan(ds_pgsql_read_value(R::Timestamp, "nonsense", 8, &interval)));
    EXPECT_EQ(interval, 0);
    EXPECT_EQ(ds_pgsql_read_value(R::TimeOfDay, "01:02:03", 8, &interval), 3723);
    EXPECT_EQ(interval, 1);
}
