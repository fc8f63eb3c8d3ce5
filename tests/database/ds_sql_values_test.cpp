// The conversions of server values into stored values.
#include "database/ds_pgsql_copy.h"
#include "database/ds_sql_values.h"
#include "tests/model/ds_test_time.h"

#include <gtest/gtest.h>

#include <cmath>
#include <climits>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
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
        // A day its month does not have (a server in ALLOW_INVALID_DATES
        // mode keeps one) is no date, never the day it would carry over to.
        {{0, 2024, 2, 29, 0, 0, 0, false}, ds_test_time(2024, 2, 29), 86400},
        {{0, 2023, 2, 29, 0, 0, 0, false}, NAN, 0},
        {{0, 1900, 2, 29, 0, 0, 0, false}, NAN, 0},
        {{1, 2023, 4, 31, 10, 0, 0, false}, NAN, 0},
        {{0, 2023, 2, 0, 0, 0, 0, false}, NAN, 0},
    };
    for (const Case &c : cases) {
        const double x = ds_mysql_time_value(c.fields, &interval);
        if (std::isnan(c.value)) {
            EXPECT_TRUE(std::isnan(x)) << c.fields.year << "-" << c.fields.month << "-" << c.fields.day;
            EXPECT_EQ(interval, 0);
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
    // double precision, text, character(n), date, boolean, interval.
    const std::vector<unsigned> types = {701, 25, 1042, 1082, 16, 1186};
    ds_pgsql_copy_chunk_s chunk;
    chunk.bytes = "1.5\ta\\tb\\\\c\\nd\tab  \t2020-02-29\tt\t01:00:00\n"
                  "\\N\t\\N\t\\N\t\\N\t\\N\t\\N\n"
                  "-3\t\t  \t0044-03-15 BC\tf\t-1 days\textra\n"
                  "7\tcaf\xe9\\101\\x42\n";
    chunk.rows = 4;
    const std::vector<ds_pgsql_copy_column_s> columns = ds_pgsql_copy_convert(chunk, types, ds_pgsql_copy_format::Text);
    ASSERT_EQ(columns.size(), types.size());
    auto text = [&](size_t c, size_t row) {
        const int64_t at = columns[c].offsets.at(row);
        return at < 0 ? std::string("<blank>") : std::string(columns[c].texts.data() + at);
    };
    auto same = [](double a, double b) { return (std::isnan(a) && std::isnan(b)) || a == b; };
    const double numbers[] = {1.5, NAN, -3, 7};
    const char *texts[] = {"a\tb\\c\nd", "<blank>", "<blank>", "caf\u00e9AB"};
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
    const std::vector<ds_pgsql_copy_column_s> padding =
        ds_pgsql_copy_convert(chunk, types, ds_pgsql_copy_format::Text);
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

    // The infinities the notes name: a number read as one (a numeric past
    // a double's range too), an infinite date, timestamp or interval (the
    // last since PostgreSQL 17); a NaN, a text and a time of day are none.
    const std::string beyond = '1' + std::string(400, '0');
    const struct
    {
        ds_pgsql_read read;
        std::string text;
        bool infinite;
    } infinities[] = {
        {R::Number, "Infinity", true},   {R::Number, "-Infinity", true}, {R::Number, beyond, true},
        {R::Number, "NaN", false},       {R::Number, "1e308", false},    {R::Date, "infinity", true},
        {R::Date, "-infinity", true},    {R::Date, "Infinity", false},   {R::Timestamp, "-infinity", true},
        {R::Interval, "infinity", true}, {R::Text, "infinity", false},   {R::TimeOfDay, "infinity", false},
    };
    for (const auto &c : infinities) {
        const double value = ds_pgsql_read_value(c.read, c.text.data(), c.text.size(), &interval);
        EXPECT_EQ(ds_pgsql_read_is_infinite(c.read, c.text.data(), c.text.size(), value), c.infinite) << c.text;
    }
}

namespace {

// Big-endian bytes of a binary COPY field.
std::string bigEndian(uint64_t value, int bytes)
{
    std::string out;
    for (int i = bytes - 1; i >= 0; --i)
        out.push_back(char(value >> (8 * i) & 0xFF));
    return out;
}

std::string numericBytes(int weight, uint16_t sign, int dscale, std::vector<int> digits)
{
    std::string out = bigEndian(digits.size(), 2) + bigEndian(uint16_t(int16_t(weight)), 2) + bigEndian(sign, 2) +
                      bigEndian(uint16_t(dscale), 2);
    for (int digit : digits)
        out += bigEndian(uint16_t(digit), 2);
    return out;
}

std::string doubleBytes(double d)
{
    uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    return bigEndian(bits, 8);
}

std::string floatBytes(float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bigEndian(bits, 4);
}

} // namespace

// A binary field reads as the text the server would have written for it:
// the same decimal reading of numbers (a real's shortest decimal, not its
// binary value), times cut to the second toward the past, infinities and
// impossible lengths missing; an infinity is one in either form, the
// binary one named by the text the server would have written (a NaN is
// none).
TEST(DSSQLValues, PostgreSQLBinaryFieldsReadAsTheirTexts)
{
    const int64_t micro = 1000000;
    const int64_t bcDay = int64_t(ds_test_time(-43, 3, 15) / 86400) + 366; // days since 2000-01-01
    const struct
    {
        unsigned type;
        std::string bytes;
        const char *text; // the server's text of the same value; null: missing
    } cases[] = {
        {16, std::string(1, '\1'), "t"},
        {16, std::string(1, '\0'), "f"},
        {21, bigEndian(uint16_t(-5), 2), "-5"},
        {23, bigEndian(uint32_t(-2147483647 - 1), 4), "-2147483648"},
        {20, bigEndian(9007199254740993ull, 8), "9007199254740993"},
        {700, floatBytes(0.1f), "0.1"},
        {700, floatBytes(3.4028235e38f), "3.4028235e+38"},
        {700, floatBytes(-INFINITY), "-Infinity"},
        {701, doubleBytes(INFINITY), "Infinity"},
        {701, doubleBytes(NAN), "NaN"},
        {701, doubleBytes(1e-300), "1e-300"},
        {701, doubleBytes(-0.0), "-0"},
        {1700, numericBytes(1, 0, 3, {1, 2345, 6780}), "12345.678"},
        {1700, numericBytes(-1, 0x4000, 1, {5000}), "-0.5"},
        {1700, numericBytes(-1, 0, 6, {1}), "0.000100"},
        {1700, numericBytes(-2, 0, 10, {1, 2000}), "0.0000000120"},
        {1700, numericBytes(0, 0, 2, {}), "0.00"},
        {1700, numericBytes(2, 0, 0, {9, 0, 1}), "900000001"},
        {1700, numericBytes(0, 0xC000, 0, {}), "NaN"},
        {1700, numericBytes(0, 0xD000, 0, {}), "Infinity"},
        {1082, bigEndian(uint32_t(7364), 4), "2020-02-29"},
        {1082, bigEndian(uint32_t(int32_t(bcDay)), 4), "0044-03-15 BC"},
        {1082, bigEndian(uint32_t(INT32_MAX), 4), "infinity"},
        {1082, bigEndian(uint32_t(INT32_MIN), 4), "-infinity"},
        {1083, bigEndian(uint64_t(86399 * micro + 999999), 8), "23:59:59.999999"},
        {1114, bigEndian(uint64_t(-1), 8), "1999-12-31 23:59:59.999999"},
        {1114, bigEndian(uint64_t(INT64_MIN), 8), "-infinity"},
        {1184, bigEndian(uint64_t(INT64_MAX), 8), "infinity"},
        {1184, bigEndian(uint64_t(631152000 * micro + 500000), 8), "2020-01-01 00:00:00.5+00"},
        {1082, std::string(3, '\0'), nullptr},
    };
    for (const auto &c : cases) {
        double binaryInterval = -1, textInterval = -1;
        const double binary = ds_pgsql_binary_value(c.type, c.bytes.data(), c.bytes.size(), &binaryInterval);
        const double text = c.text ? ds_pgsql_read_value(ds_pgsql_read_for_type(c.type), c.text,
                                                         std::strlen(c.text), &textInterval)
                                   : NAN;
        SCOPED_TRACE(std::to_string(c.type) + " " + (c.text ? c.text : "(missing)"));
        if (std::isnan(text)) {
            EXPECT_TRUE(std::isnan(binary)) << binary;
        } else {
            EXPECT_EQ(binary, text);
            EXPECT_EQ(std::signbit(binary), std::signbit(text));
        }
        if (ds_pgsql_read_is_time(ds_pgsql_read_for_type(c.type))) {
            EXPECT_EQ(binaryInterval, c.text ? textInterval : 0);
        }
        // A numeric's infinity is read from its text (ds_pgsql_binary_numeric_text).
        const bool infinite = c.text && ds_pgsql_read_is_infinite(ds_pgsql_read_for_type(c.type), c.text,
                                                                  std::strlen(c.text), text);
        if (c.type != 1700)
            EXPECT_EQ(ds_pgsql_binary_infinity(c.type, c.bytes.data(), c.bytes.size()), infinite ? c.text : "");
    }
    EXPECT_EQ(ds_pgsql_binary_numeric_text(numericBytes(-1, 0x4000, 1, {5000}).data(), 10), "-0.5");
}

// Binary tuples: the header taken off the first message, the trailer
// holding no row, NULLs, texts as they are (a character(n)'s padding cut),
// a field count short of the columns filled with missing values.
TEST(DSSQLValues, PostgreSQLBinaryCopyChunks)
{
    bool header = true;
    const std::string file = std::string("PGCOPY\n\377\r\n\0", 11) + bigEndian(0, 4) + bigEndian(2, 4) + "xx";
    auto field = [](const std::string &bytes) { return bigEndian(bytes.size(), 4) + bytes; };
    const std::string first = bigEndian(3, 2) + field(bigEndian(42, 4)) + field("ab  ") + bigEndian(0xFFFFFFFF, 4);
    const std::string message = file + first;
    const std::optional<std::string_view> tuple = ds_pgsql_binary_copy_tuple(message, &header);
    ASSERT_TRUE(tuple);
    EXPECT_FALSE(header);
    EXPECT_EQ(*tuple, first);
    const std::string trailer = bigEndian(0xFFFF, 2);
    EXPECT_EQ(ds_pgsql_binary_copy_tuple(trailer, &header), std::string_view());
    bool again = true;
    EXPECT_FALSE(ds_pgsql_binary_copy_tuple(first, &again)) << "no header where one belongs";

    ds_pgsql_copy_chunk_s chunk;
    chunk.bytes = first + bigEndian(1, 2) + field(bigEndian(uint32_t(-7), 4));
    chunk.rows = 2;
    // integer, character(4), date
    const std::vector<ds_pgsql_copy_column_s> columns =
        ds_pgsql_copy_convert(chunk, {23, 1042, 1082}, ds_pgsql_copy_format::Binary);
    ASSERT_EQ(columns.size(), 3u);
    EXPECT_EQ(columns[0].values, (std::vector<double>{42, -7}));
    ASSERT_EQ(columns[1].offsets.size(), 2u);
    EXPECT_EQ(std::string(columns[1].texts.data() + columns[1].offsets[0]), "ab");
    EXPECT_EQ(columns[1].offsets[1], -1);
    ASSERT_EQ(columns[2].values.size(), 2u);
    EXPECT_TRUE(std::isnan(columns[2].values[0]) && std::isnan(columns[2].values[1]));
    EXPECT_EQ(columns[2].intervals, (std::vector<double>{0, 0}));
}

// Which types the binary form is taken for: exactly those whose binary
// reading the import knows; a query with any other one comes as text.
TEST(DSSQLValues, PostgreSQLBinaryReadableTypes)
{
    for (unsigned type : {16u, 20u, 21u, 23u, 700u, 701u, 1700u, 1082u, 1083u, 1114u, 1184u, 25u, 1043u, 1042u, 19u})
        EXPECT_TRUE(ds_pgsql_binary_readable(type)) << type;
    // bytea, interval, timetz, json, jsonb, uuid, char, abstime, money
    for (unsigned type : {17u, 1186u, 1266u, 114u, 3802u, 2950u, 18u, 702u, 790u})
        EXPECT_FALSE(ds_pgsql_binary_readable(type)) << type;
}
