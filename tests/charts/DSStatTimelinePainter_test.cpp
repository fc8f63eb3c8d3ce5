// The timeline of a time column against R's poisson.test (fixtures/make_one_
// variable_pictures.R), its bar geometry, and the labels of time axes in
// en_US: period, range and lined labels as the room shrinks.
#include "one_variable_picture_support.h"

#include "../stats/fixture_lines.h"
#include "charts/DSStatTimelinePainter.h"
#include "model/DSColumnSummary.h"
#include "model/DSTimeDataColumn.h"
#include "model/ds_time_units.h"
#include "tests/model/ds_test_time.h"
#include "platform/format/DSPlatformNumberFormatter.h"

#include <QRegularExpression>

#include <cmath>

namespace {

// A bin in the form the painter's static drawing methods are given: a map with the bounds in
// seconds, the count and the bin's position in the list.
QVariantMap bin(double lower, double upper, double count, qint64 index)
{
    return {{QStringLiteral("lower"), lower}, {QStringLiteral("upper"), upper}, {QStringLiteral("count"), count},
            {QStringLiteral("index"), index}};
}

// Consecutive periods of `unit` from `start`, one bin each.
QVariantList periods(int64_t unit, double start, int n)
{
    // The floored time that ds_time_floor returns is dropped and only the length it writes is
    // used, so `start` must itself begin a period; otherwise every bin would be shifted against
    // the calendar. Asking anew for each bin lets the lengths differ: months from January 2013
    // take 31, then 28, then 31 days.
    QVariantList bins;
    double lower = start;
    for (int i = 0; i < n; ++i) {
        double length = 0;
        ds_time_floor(unit, &length, lower);
        // The counts run 1, 2, 3, 1, 2, 3 and so on, so no bin is empty.
        bins.append(bin(lower, lower + length, 1 + i % 3, i));
        lower += length;
    }
    return bins;
}

// Keeps the order in which the texts were drawn, which the tests comparing whole lists depend on.
std::vector<QString> textsOf(const DSRecordingContext &context)
{
    std::vector<QString> out;
    for (const DSRecordedPrimitive &text : texts(context))
        out.push_back(text.text);
    return out;
}

// Passed to writePNG as a function, so the picture written is not tied to the painter whose values
// a test has just checked.
std::unique_ptr<DSStatPicturePainter> makeTimeline()
{
    return std::make_unique<DSStatTimelinePainter>();
}

class TimelinePainterTest : public OneVariablePictureTest
{
protected:
    // The labels drawn under the bins at `scale` points a second.
    DSRecordingContext labels(const QVariantList &bins, double scale, int64_t unit, int64_t relative, bool *answer = nullptr)
    {
        DSRecordingContext context;
        // The first bin is read without a check, so `bins` must not be empty.
        const double first = bins.front().toMap().value(QStringLiteral("lower")).toDouble();
        // The transform maps a time t to t * scale + 10 - first * scale, which puts the first
        // bin's lower bound at x = 10 whatever the date, and the axis at y = 40. Without the
        // shift, times counted in seconds would land far from the origin.
        const bool drawn = DSStatTimelinePainter::layoutAndDrawTimelineLabels(
            bins, {scale, 0, 0, 1, 10 - first * scale, 40}, style.get(), unit, relative, &context);
        if (answer)
            *answer = drawn;
        return context;
    }

    // The time column of the fixture's daily arrivals.
    DSTimeDataColumn *arrivals(const std::vector<double> &days)
    {
        std::vector<double> values;
        // The fixture counts in days, the column in seconds: 1.5 becomes 129600.
        for (double day : days)
            values.push_back(day * 86400);
        return times(QStringLiteral("arrival"), values, 86400);
    }
};

} // namespace

// Fields of an "arrivals" line: 1 the name, 2 the arrival times in days, 3 their number, 4 and 5
// the lower and upper bound of R's interval for the daily rate.
TEST_F(TimelinePainterTest, TheDailyRateSentenceEqualsRsPoissonInterval)
{
    for (const auto &f : ds_fixture_lines("one_variable_pictures.txt")) {
        if (f.at(0) != "arrivals")
            continue;
        SCOPED_TRACE(f.at(1));
        DSTimeDataColumn *column = arrivals(ds_fixture_list<double>(f.at(2)));
        DSStatTimelinePainter painter;
        DSRecordingContext context;
        painter.drawColumn(column, nullptr, nullptr, 0, nullptr, 0, style.get(), {}, ds_rect_make(0, 0, 640, 480),
                           false, &context);
        // Read after drawColumn, and asserted because the lines below dereference it.
        ASSERT_TRUE(column->temp_summary());
        EXPECT_EQ(column->temp_summary()->time_unit(), ds_time_unit_day);
        EXPECT_EQ(painter.distributionStringForColumn(column), QStringLiteral("Daily distribution of arrival"));
        const QString sentence = textStartingWith(context, QStringLiteral("Estimated daily arrival rate = ["));
        static const QRegularExpression pattern(QStringLiteral("^Estimated daily arrival rate = \\[(\\S+), (\\S+)\\]$"));
        const QRegularExpressionMatch match = pattern.match(sentence);
        ASSERT_TRUE(match.hasMatch()) << sentence.toStdString();
        const DSPlatformNumberFormatter *rates = style->numberFormatterForKey(QStringLiteral("TimelineRateFormatter"));
        // The sentence holds rounded numbers, so a bound may be off by half a unit of its last
        // digit: with 2 fraction digits that is 0.005. The 1e-12 leaves room for floating point
        // error exactly at the half.
        const double tolerance = 0.5 * std::pow(10.0, -rates->maximumFractionDigits()) + 1e-12;
        EXPECT_NEAR(numberIn(match.captured(1)), std::stod(f.at(4)), tolerance);
        EXPECT_NEAR(numberIn(match.captured(2)), std::stod(f.at(5)), tolerance);
        EXPECT_EQ(column->temp_summary()->total_count(), std::stoll(f.at(3)));
        writePNG(makeTimeline, column, 640, 480, QStringLiteral("timeline_daily"));
    }
}

// The factor is the length of the named period over the observed span, so a count times the factor
// is the rate per period. Months, quarters and half years count as 30, 90 and 180 days, which
// keeps rates comparable between calendar periods of unequal length.
TEST_F(TimelinePainterTest, RatesArePerFixedPeriodsWhateverTheCalendarLengths)
{
    const double start = ds_test_time(2013, 1, 1);
    struct Case
    {
        int64_t unit;
        double end;
        const char *word;
        double factor;
    };
    // January and February 2013 give 31 + 28 = 59 days, hence 7 / 59 for a week. The yearly span
    // counts whole calendar years first and only the remaining 10 days as a fraction of 365.25:
    // 3.0274 years, a factor of about 0.3303. Dividing all 1105 days by 365.25 would give 3.0253
    // and fail.
    const Case cases[] = {
        {5, start + 90 * 60, "Hourly", 60.0 / 90},
        {9, ds_test_time(2013, 3, 1), "Daily", 1.0 / 59},
        {10, ds_test_time(2013, 3, 1), "7-day", 7.0 / 59},
        {11, ds_test_time(2013, 3, 1), "30-day", 30.0 / 59},
        {12, ds_test_time(2013, 3, 1), "90-day", 90.0 / 59},
        {13, ds_test_time(2013, 3, 1), "180-day", 180.0 / 59},
        {14, ds_test_time(2016, 1, 11), "Yearly", 1 / (3 + 10 / 365.25)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.unit);
        const auto period = DSStatTimelinePainter::ratePeriod(c.unit, start, c.end);
        EXPECT_EQ(period.word, QString::fromLatin1(c.word));
        // Only a few units in the last place of a double at this size, so the factor has to come
        // from the same arithmetic, not from an approximation.
        EXPECT_NEAR(period.factor, c.factor, 1e-15);
    }
}

// In a picture 600 points wide, a lone bin gets a slot of 100 points and a bar of 99, eight bins
// get 75 and 74, and 150 bins get 4 and 3.2. The usual inset is half a point a side; below 5
// points it becomes a tenth of the slot, here 0.4.
TEST_F(TimelinePainterTest, OneLongPeriodTakesASixthOfTheWidthAndNarrowBarsLoseATenthASide)
{
    const ds_rgba_s fill = *style->colorForKey(QStringLiteral("TimelineFillColorKey"));
    struct Case
    {
        const char *what;
        QVariantList bins;
        double slot;  // points a bin takes
        double inset; // points lost on each side
    };
    const double day = 86400;
    QVariantList eight, narrow;
    for (int i = 0; i < 8; ++i)
        eight.append(bin(i * day, (i + 1) * day, 3, i));
    for (int i = 0; i < 150; ++i)
        narrow.append(bin(i * day, (i + 1) * day, 3, i));
    const Case cases[] = {
        {"a single period", {bin(0, day, 5, 0)}, 600.0 / 6, 0.5},
        {"eight periods share the width", eight, 75, 0.5},
        {"bars under 5 points", narrow, 4, 0.4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        DSRecordingContext context;
        DSStatTimelinePainter::drawTimeline(c.bins, ds_time_unit_day, 0, NAN, QString(), style.get(),
                                            ds_rect_make(0, 0, 600, 200), &context);
        // Bars are told from other drawing by their fill colour alone. The count is asserted next,
        // since the loop pairs bar i with slot i.
        const std::vector<DSRect> bars = filledBoxes(context, fill);
        ASSERT_EQ(bars.size(), size_t(c.bins.size()));
        for (size_t i = 0; i < bars.size(); ++i) {
            EXPECT_NEAR(bars[i].width(), c.slot - 2 * c.inset, 1e-9);
            EXPECT_NEAR(bars[i].minX(), double(i) * c.slot + c.inset, 1e-9);
        }
    }
}

TEST_F(TimelinePainterTest, MonthlyLabelsShortenThenTurnIntoLinedLabels)
{
    const QVariantList months = periods(ds_time_unit_month, ds_test_time(2013, 1, 1), 12);
    // Turns points a day into the points a second that labels() expects.
    const double perDay = 1.0 / 86400;
    enum Look { FullMonthOverYear, MonthOverYear, MonthOverShortYear, Lined, Other };
    // Names the look of one drawing. Strokes are tested first because only the lined labels draw
    // leads, whatever their texts say. The texts are compared whole, so "Sep" does not match
    // "September", and that month is a good probe because its short and full names differ.
    const auto lookOf = [&](const DSRecordingContext &context) {
        const std::vector<QString> drawn = textsOf(context);
        const auto has = [&](const char *text) {
            return std::find(drawn.begin(), drawn.end(), QString::fromUtf8(text)) != drawn.end();
        };
        const bool leads = !context.primitives(DSRecordedPrimitive::Stroke).empty();
        if (leads)
            return Lined;
        if (has("September") && has("2013"))
            return FullMonthOverYear;
        if (has("Sep") && has("2013"))
            return MonthOverYear;
        if (has("Sep") && has("13"))
            return MonthOverShortYear;
        return Other;
    };
    std::vector<Look> seen;
    // Shrinks the scale by 5% a step, 41 steps in all, so a 30-day month goes from 120 points down
    // to about 15.
    for (double pointsPerDay = 4; pointsPerDay > 0.5; pointsPerDay *= 0.95) {
        const Look look = lookOf(labels(months, pointsPerDay * perDay, ds_time_unit_month, 0));
        // Only changes of look are kept. A look that came back after another, or a width that gave
        // Other, would add an entry and fail the comparison below.
        if (seen.empty() || seen.back() != look)
            seen.push_back(look);
    }
    EXPECT_EQ(seen, (std::vector<Look>{FullMonthOverYear, MonthOverYear, MonthOverShortYear, Lined}));
}

TEST_F(TimelinePainterTest, PeriodAndRangeLabelsReadAsTheLocaleWritesThem)
{
    // Only the end of the range may carry AM or PM. U+202F, the narrow no-break space that some
    // locale data puts before it, is listed separately because \s matches only ASCII spaces by
    // default.
    const QRegularExpression clockRange(QStringLiteral("^\\d{1,2}:\\d\\d - \\d{1,2}:\\d\\d[\\s\\x{202F}][AP]M$"));
    struct Case
    {
        const char *what;
        QVariantList bins;
        double scale;
        int64_t unit, relative;
        std::vector<QString> first; // the first texts drawn
    };
    // The scales set the room a bin has: a week gets 200 points in one case and 50 in the other,
    // which breaks its range after the dash. A range names its last day, not the bin's upper
    // bound: the week from June 3 ends at June 10 but reads "Jun 9".
    const Case cases[] = {
        {"decades", periods(ds_time_unit_decade, ds_test_time(1990), 3), 1e-6, ds_time_unit_decade, 0,
         {QStringLiteral("1990s"), QStringLiteral("2000s"), QStringLiteral("2010s")}},
        {"years", periods(ds_time_unit_year, ds_test_time(1998), 2), 1e-5, ds_time_unit_year, 0,
         {QStringLiteral("1998"), QStringLiteral("1999")}},
        {"weeks on one line", periods(ds_time_unit_week, ds_test_time(2013, 6, 3), 2), 200.0 / 604800, ds_time_unit_week, 0,
         {QStringLiteral("Jun 3 - Jun 9"), QStringLiteral("Jun 10 - Jun 16")}},
        {"weeks on two lines", periods(ds_time_unit_week, ds_test_time(2013, 6, 3), 2), 50.0 / 604800, ds_time_unit_week, 0,
         {QStringLiteral("Jun 3 -"), QStringLiteral("Jun 9"), QStringLiteral("Jun 10 -"), QStringLiteral("Jun 16")}},
        {"days", periods(ds_time_unit_day, ds_test_time(2013, 6, 3), 2), 200.0 / 86400, ds_time_unit_day, 0,
         {QStringLiteral("June 3"), QStringLiteral("June 4")}},
        {"quarters", periods(ds_time_unit_quarter, ds_test_time(2013, 1, 1), 2), 200.0 / 86400 / 90, ds_time_unit_quarter, 0,
         {QStringLiteral("1st quarter"), QStringLiteral("2013"), QStringLiteral("2nd quarter"), QStringLiteral("2013")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        bool answer = false;
        const std::vector<QString> drawn = textsOf(labels(c.bins, c.scale, c.unit, c.relative, &answer));
        EXPECT_TRUE(answer);
        // The whole list is compared, so an additional text or another order fails too.
        EXPECT_EQ(drawn, c.first);
    }

    // Hours of a time-of-day column: the start without its day period.
    const QVariantList hours = periods(ds_time_unit_hour, 3600, 3);
    // Three bins of 150 points each, starting 3600 seconds into the day, at 1:00.
    const std::vector<QString> drawn = textsOf(labels(hours, 150.0 / 3600, ds_time_unit_hour, 1));
    ASSERT_EQ(drawn.size(), 3u);
    for (const QString &text : drawn)
        EXPECT_TRUE(clockRange.match(text).hasMatch()) << text.toStdString();
    // The range ends a minute before the bin's upper bound of 2:00. The pattern has no end anchor
    // because the loop above has already matched the day period.
    static const QRegularExpression firstHour(QStringLiteral("^0?1:00 - 1:59"));
    EXPECT_TRUE(firstHour.match(drawn[0]).hasMatch()) << drawn[0].toStdString();
}

TEST_F(TimelinePainterTest, LinedLabelsAddARowOfDaysOnlyWhenItFits)
{
    // Two days from minutes up: lined clock times with the days under them,
    // or, where no clock row fits, the days alone in the first row.
    const double from = ds_test_time(2013, 6, 3, 0), to = ds_test_time(2013, 6, 5, 0);
    // At 60 points an hour there is ample room for clock times. At 6, twelve hours still take 72
    // points; at 3 they take only 36, and the clock row is given up.
    struct Case
    {
        const char *what;
        double pointsPerHour;
        bool days;
    };
    const Case cases[] = {{"hours over days", 60, true}, {"twelve hours over days", 6, true}, {"days alone", 3, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        DSRecordingContext context;
        const double scale = c.pointsPerHour / 3600;
        EXPECT_TRUE(DSStatTimelinePainter::layoutAndDrawTimelineLabelsWithLines(
            from, to, {scale, 0, 0, 1, 10 - from * scale, 40}, ds_time_unit_minute, 0, style.get(), &context));
        bool secondRow = false, clocks = false;
        for (const DSRecordedPrimitive &text : texts(context)) {
            // The second row stands 24 points under the first, whose baseline is at 40. Days that
            // moved up into the first row therefore don't count here, which is what sets "days
            // alone" apart.
            secondRow = secondRow || (text.textOrigin.y == 40 - 24 && text.text.startsWith(QStringLiteral("Jun")));
            clocks = clocks || text.text.contains(QLatin1Char(':'));
        }
        EXPECT_EQ(secondRow, c.days);
        // The same flag serves both checks: a second row of days is expected exactly when the
        // first row holds clock times.
        EXPECT_EQ(clocks, c.days);
    }
}

TEST_F(TimelinePainterTest, ARangeThatFitsNoUnitDrawsNothingAndAnswersNo)
{
    // 1500 years are about 4.7e10 seconds, so at this scale the whole range is less than a
    // twentieth of a point wide and no label can fit.
    const double from = ds_test_time(1000), to = ds_test_time(2500);
    const double scale = 1e-12;
    DSRecordingContext lined;
    EXPECT_FALSE(DSStatTimelinePainter::layoutAndDrawTimelineLabelsWithLines(
        from, to, {scale, 0, 0, 1, 10 - from * scale, 40}, ds_time_unit_minute, 0, style.get(), &lined));
    // Nothing may be left behind by an attempt that is given up, neither leads nor texts.
    EXPECT_TRUE(lined.primitives().empty());

    // Starts as true so that the false expected below must come from the call.
    bool answer = true;
    const DSRecordingContext chosen =
        labels({bin(from, ds_test_time(2000), 4, 0), bin(ds_test_time(2000), to, 2, 1)}, scale, 21, 0, &answer);
    EXPECT_FALSE(answer);
    EXPECT_TRUE(chosen.primitives().empty());
}

TEST_F(TimelinePainterTest, AMonthlyTimelineIsDrawnForALook)
{
    std::vector<double> values;
    // Month m gets (m * 7) % 11 + 1 arrivals, 1 for the first, 8 for the second, 4 for the third,
    // so none of the 30 months is empty. The day, 1 + (k * 5) % 27, stays at 27 or less and so
    // exists in February too.
    for (int m = 0; m < 30; ++m)
        for (int k = 0; k <= (m * 7) % 11; ++k)
            values.push_back(ds_test_time(2011 + m / 12, 1 + m % 12, 1 + (k * 5) % 27, 9));
    DSTimeDataColumn *column = times(QStringLiteral("order date"), values, 86400);
    DSStatTimelinePainter painter;
    DSRecordingContext context;
    painter.drawColumn(column, nullptr, nullptr, 0, nullptr, 0, style.get(), {}, ds_rect_make(0, 0, 640, 480), false,
                       &context);
    EXPECT_EQ(column->temp_summary()->time_unit(), ds_time_unit_month);
    EXPECT_FALSE(textStartingWith(context, QStringLiteral("Estimated 30-day arrival rate = [")).isNull());
    const auto rows = painter.infoForColumn(column, nullptr, nullptr, 0, nullptr, 0);
    // A header row and one row for each of the 30 months.
    ASSERT_EQ(rows.size(), 31);
    EXPECT_EQ(rows[0], (QVariantList{QStringLiteral("order date"), QStringLiteral("count"), QStringLiteral("lower rate"),
                                     QStringLiteral("upper rate")}));
    double total = 0;
    // Starts at 1 to skip the header. The sum shows that no arrival was lost or counted twice at a
    // month's border; whole numbers this small add up exactly in a double.
    for (qsizetype i = 1; i < rows.size(); ++i)
        total += rows[i][1].toDouble();
    EXPECT_EQ(total, double(values.size()));
    writePNG(makeTimeline, column, 640, 480, QStringLiteral("timeline_monthly"));
}
