// The Extract Date Component and Extract Time Component submenus of the
// Column menu of a real document window offscreen: which components each
// column offers, and the columns they make checked against Python's
// datetime on every day of 1900-2100 and on clock times before and after
// 2001.
#include "time_column_test_support.h"

#include "derived/DSComputeTimeComponentColumn.h"
#include "derived/DSTimeOfDayColumn.h"
#include "model/DSColumnSelection.h"
#include "model/DSDataTable.h"
#include "model/DSTable.h"
#include "model/DSNumericDataColumn.h"
#include "model/DSTextDataColumn.h"
#include "model/DSTimeDataColumn.h"

#include "../../support/ds_oracles.h"

#include <QAction>
#include <QMenu>

#include <cmath>

namespace {

// A component the oracle's fields of a row give.
using Field = std::function<double(const std::vector<double> &)>;

// Two helpers carry the tests. extract goes through the menu as a user would and checks where the
// new column lands, its name, its input and the selection; expectRows then checks its numbers row
// by row.
class TimeComponentMenusTest : public TimeColumnWindowTest
{
protected:
    // Chooses the submenu's item with the input selected alone; the new
    // column, which must stand right after the input, named so, selected
    // alone.
    DSColumn *extract(DSColumn *input, const char *submenu, const char *title, const char *name)
    {
        // The selection comes first because openSubmenu announces the menus as about to show, and
        // what they offer depends on the columns selected at that moment.
        select({input});
        QAction *choice = item(openSubmenu(QString::fromLatin1(submenu)), QString::fromLatin1(title));
        EXPECT_TRUE(choice && choice->isEnabled());
        // EXPECT_TRUE records a failure but carries on, and ASSERT_TRUE cannot be used in a
        // function that returns a value. The explicit return keeps the null pointer from being
        // used; callers assert on the result.
        if (!choice)
            return nullptr;
        choice->trigger();
        // The new column goes straight after its input, ahead of columns extracted earlier.
        // Calling this repeatedly with the same input therefore works without removing the
        // previous results: each one is pushed a place to the right.
        DSColumn *made = table->columnAtIndex(input->index() + 1);
        EXPECT_TRUE(made);
        if (!made)
            return nullptr;
        EXPECT_EQ(made->name(), QString::fromLatin1(name));
        EXPECT_EQ(made->input(), input);
        EXPECT_EQ(table->column_selection()->columns(), QList<DSColumn *>{made});
        return made;
    }
    // Each row's value against the field of the oracle's row, within the
    // relative tolerance; the first three differences are reported.
    static void expectRows(const std::vector<double> &got, const std::vector<std::vector<double>> &oracle,
                           const Field &field, double tolerance)
    {
        // A length mismatch ends this function before the loop indexes oracle, but the calling
        // test goes on to its next case.
        ASSERT_EQ(got.size(), oracle.size());
        size_t wrong = 0;
        for (size_t i = 0; i < got.size(); ++i) {
            const double want = field(oracle[i]);
            // The tolerance is relative for values above 1 and absolute below: at 1e-9, a wanted
            // 86399 allows about 0.000086, while a wanted 0.5 allows 0.000000001. The count rises
            // just for rows outside it, so wrong ends as the full number of differences although
            // three are printed.
            if (std::fabs(got[i] - want) > tolerance * std::max(1.0, std::fabs(want)) && ++wrong <= 3)
                ADD_FAILURE() << "row " << i << ": " << got[i] << " where Python has " << want;
        }
        EXPECT_EQ(wrong, 0u);
    }
};

// The order matters, since the lists are compared as whole QStringLists against the enabled items.
const QStringList k_allDateItems{"Year",         "ISO Week-Numbering Year", "Quarter", "Month",
                                 "Day of Month", "Day of Year",             "Week",    "Day of Week"};
const QStringList k_allClockItems{"Hour of Day",    "Hour of Day with Fraction",    "Hour of Week",
                                  "Minute of Hour", "Minute of Hour with Fraction", "Minute of Day",
                                  "Time of Day"};

TEST_F(TimeComponentMenusTest, EachColumnOffersTheComponentsItsPrecisionHolds)
{
    // Each column's second row lies one precision step after the first. The last number is the
    // precision in seconds: 604800 is 7 days, 2678400 is 31 days and 31536000 is 365 days.
    const double t0 = since2001(2020, 3, 14, 15, 9, 26);
    DSColumn *minutes = addTimeColumn(table, QStringLiteral("minutes"), {t0, t0 + 60}, 60);
    DSColumn *hours = addTimeColumn(table, QStringLiteral("hours"), {t0, t0 + 3600}, 3600);
    DSColumn *days = addTimeColumn(table, QStringLiteral("days"), {t0, t0 + 86400}, 86400);
    DSColumn *weeks = addTimeColumn(table, QStringLiteral("weeks"), {t0, t0 + 604800}, 604800);
    DSColumn *months = addTimeColumn(table, QStringLiteral("months"), {t0, t0 + 2678400}, 2678400);
    DSColumn *years = addTimeColumn(table, QStringLiteral("years"), {t0, t0 + 31536000}, 31536000);
    // The final true makes this a time of day rather than a date, which the two "time of day"
    // cases below depend on.
    DSColumn *clock = addTimeColumn(table, QStringLiteral("clock"), {3600, 7200}, 60, true);
    DSColumn *text = addTextColumn(table, QStringLiteral("text"), {"a", "b"});
    DSColumn *number = addNumericColumn(table, QStringLiteral("number"), {1, 2});
    table->setNum_records(2);

    // The item lists and the menu flags are checked separately because a submenu can be enabled
    // while none of its items are, as with the time of day column.
    struct Case
    {
        const char *what;
        QList<DSColumn *> selected;
        QStringList dateItems, clockItems;
        // Whether the Column menu enables the two submenus and Subtract.
        bool dateMenu, clockMenu, subtract;
    };
    // Coarser precision removes items step by step. Hours lose the minute items, and days keep
    // just Time of Day among the clock items. Weeks lose the three day items, months also lose
    // Week and the ISO year, and years keep Year alone. In these cases Subtract is enabled for a
    // single date or number, and for neither a time of day, a text column nor a selection of two.
    const Case cases[] = {
        {"minutes", {minutes}, k_allDateItems, k_allClockItems, true, true, true},
        {"hours",
         {hours},
         k_allDateItems,
         {"Hour of Day", "Hour of Day with Fraction", "Hour of Week", "Time of Day"},
         true,
         true,
         true},
        {"days", {days}, k_allDateItems, {"Time of Day"}, true, true, true},
        {"weeks", {weeks}, {"Year", "ISO Week-Numbering Year", "Quarter", "Month", "Week"}, {"Time of Day"},
         true, true, true},
        {"months", {months}, {"Year", "Quarter", "Month"}, {"Time of Day"}, true, true, true},
        {"years", {years}, {"Year"}, {"Time of Day"}, true, true, true},
        // The coarsest column rules.
        {"minutes and months", {minutes, months}, {"Year", "Quarter", "Month"}, {"Time of Day"}, true, true, false},
        // A time of day has no date and offers no clock component either.
        {"time of day", {clock}, {}, {}, false, true, false},
        {"days and time of day", {days, clock}, {}, {}, false, true, false},
        {"text", {text}, {}, {}, false, false, false},
        {"number", {number}, {}, {}, false, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        select(c.selected);
        EXPECT_EQ(enabledItems(QStringLiteral("extract_date_component_menu")), c.dateItems);
        EXPECT_EQ(enabledItems(QStringLiteral("extract_time_component_menu")), c.clockItems);
        QMenu *columnMenu = menuBarMenu(QStringLiteral("&Column"));
        // The Column menu is announced again after the submenus were read, so the three flags
        // below are taken from a menu refreshed for the current selection.
        open(columnMenu);
        EXPECT_EQ(item(columnMenu, QStringLiteral("Extract Date Component"))->isEnabled(), c.dateMenu);
        EXPECT_EQ(item(columnMenu, QStringLiteral("Extract Time Component"))->isEnabled(), c.clockMenu);
        EXPECT_EQ(item(columnMenu, QStringLiteral("Subtract"))->isEnabled(), c.subtract);
    }
}

TEST_F(TimeComponentMenusTest, DateComponentsEqualPythonOnEveryDayFrom1900To2100)
{
    DS_SKIP_ORACLE_UNDER_THREAD_SANITIZER();
    DS_FIND_ORACLE(python, "/usr/bin/python3");
    QString error;
    const auto output = runOracle(python, {oracleScript("calendar_fields.py"), "days", "1900", "2100"}, {}, &error);
    if (!output)
        DS_ORACLE_FAILED("Python's datetime failed: " << error.toStdString());
    const std::vector<std::vector<double>> expected = numberLines(*output);
    // 201 years of 365 days make 73365, and the leap years from 1904 to 2096 add 49 days, giving
    // 73414. 2000 is a leap year, while 1900 and 2100 are not.
    ASSERT_EQ(expected.size(), 73414u);

    std::vector<double> times;
    // Row k is 1 January 1900 plus k days. expectRows pairs rows by position, so this order has to
    // match the oracle's lines.
    for (qint64 k = 0; k < qint64(expected.size()); ++k)
        times.push_back(since2001(1900, 1, 1) + 86400.0 * double(k));
    DSColumn *day = addTimeColumn(table, QStringLiteral("day"), times, 86400);
    table->setNum_records(qint64(times.size()));

    // Python's fields by component: year, month, day, day of year, ISO
    // year, ISO week, ISO weekday (1 Monday); a quarter from the month.
    struct Case
    {
        const char *item;
        const char *name;
        Field field;
    };
    // The quarter is worked out here: month 4 gives floor(3 / 3) + 1 = 2, and month 12 gives
    // floor(11 / 3) + 1 = 4. Year and ISO year use different fields because they part around New
    // Year: 2021-01-01 has year 2021 but ISO year 2020.
    const Case cases[] = {
        {"Year", "year(day)", [](const auto &f) { return f[0]; }},
        {"ISO Week-Numbering Year", "isoyear(day)", [](const auto &f) { return f[4]; }},
        {"Quarter", "quarter(day)", [](const auto &f) { return std::floor((f[1] - 1) / 3) + 1; }},
        {"Month", "month(day)", [](const auto &f) { return f[1]; }},
        {"Day of Month", "day(day)", [](const auto &f) { return f[2]; }},
        {"Day of Year", "doy(day)", [](const auto &f) { return f[3]; }},
        {"Week", "week(day)", [](const auto &f) { return f[5]; }},
        {"Day of Week", "dow(day)", [](const auto &f) { return f[6]; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.item);
        DSColumn *made = extract(day, "extract_date_component_menu", c.item, c.name);
        ASSERT_TRUE(made);
        // A tolerance of 0 demands equality, which is possible because these components are small
        // whole numbers that a double holds exactly.
        expectRows(values(made), expected, c.field, 0);
    }
}

TEST_F(TimeComponentMenusTest, ClockComponentsEqualPythonBeforeAndAfter2001)
{
    DS_SKIP_ORACLE_UNDER_THREAD_SANITIZER();
    DS_FIND_ORACLE(python, "/usr/bin/python3");
    // Uneven steps through both sides of 2001-01-01, to a millisecond.
    std::vector<double> times;
    QByteArray input;
    for (int k = 0; k < 3000; ++k) {
        // The step is 3 days, 5 hours, 9 minutes and 37.125 seconds, so weekday, hour, minute and
        // second all keep changing. The times run from -400000000 to 433053597.875, roughly 1988
        // to 2014. Each is a multiple of 0.125, which a double holds exactly.
        const double t = -400000000.0 + 277777.125 * k;
        times.push_back(t);
        // Three decimals write a multiple of 0.125 without rounding, so Python works on the same
        // instants as the column.
        input += QByteArray::number(t, 'f', 3) + '\n';
    }
    QString error;
    const auto output = runOracle(python, {oracleScript("calendar_fields.py"), "clock"}, input, &error);
    if (!output)
        DS_ORACLE_FAILED("Python's datetime failed: " << error.toStdString());
    const std::vector<std::vector<double>> expected = numberLines(*output);
    ASSERT_EQ(expected.size(), times.size());
    DSColumn *when = addTimeColumn(table, QStringLiteral("when"), times, 0.001);
    table->setNum_records(qint64(times.size()));

    // Python's fields: hour, minute, second, hour of week, seconds since
    // midnight. Whole components are exact; fractions agree to 1e-9.
    struct Case
    {
        const char *item;
        const char *name;
        Field field;
    };
    // For 15:09:26 the hour with fraction is 15 + (9 * 60 + 26) / 3600, about 15.157, the minute
    // with fraction is 9 + 26 / 60, about 9.433, and the minute of day is 15 * 60 + 9 = 909. The
    // items with and without a fraction produce the same column name, so the name check cannot
    // tell them apart.
    const Case cases[] = {
        {"Hour of Day", "hour(when)", [](const auto &f) { return f[0]; }},
        {"Hour of Day with Fraction", "hour(when)", [](const auto &f) { return f[0] + (f[1] * 60 + f[2]) / 3600; }},
        {"Hour of Week", "weekhour(when)", [](const auto &f) { return f[3]; }},
        {"Minute of Hour", "minute(when)", [](const auto &f) { return f[1]; }},
        {"Minute of Hour with Fraction", "minute(when)", [](const auto &f) { return f[1] + f[2] / 60; }},
        {"Minute of Day", "dayminute(when)", [](const auto &f) { return f[0] * 60 + f[1]; }},
        {"Time of Day", "time(when)", [](const auto &f) { return f[4]; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.item);
        DSColumn *made = extract(when, "extract_time_component_menu", c.item, c.name);
        ASSERT_TRUE(made);
        // Time of Day makes another class of column than the other items, so it gets its own type
        // check and its values are read with timeValues.
        const bool timeOfDay = QString::fromLatin1(c.item) == QLatin1String("Time of Day");
        if (timeOfDay) {
            auto *clock = dynamic_cast<DSTimeOfDayColumn *>(made);
            ASSERT_TRUE(clock);
            EXPECT_TRUE(clock->isTimeOfDay());
        } else {
            auto *component = dynamic_cast<DSComputeTimeComponentColumn *>(made);
            ASSERT_TRUE(component);
            // This separates the two hour items and the two minute items, which share their names;
            // the flag has to be set exactly when the title ends in "Fraction".
            EXPECT_EQ(component->include_fraction(), QString::fromLatin1(c.item).endsWith(QLatin1String("Fraction")));
        }
        // Even the largest seconds since midnight, just under 86400, may differ by less than
        // 0.0001 here, well below the column's millisecond.
        expectRows(timeOfDay ? timeValues(made) : values(made), expected, c.field, 1e-9);
    }
}

TEST_F(TimeComponentMenusTest, ChoosingAComponentForSeveralColumnsPutsOneAfterEach)
{
    const double t = since2001(2021, 1, 1);
    DSColumn *a = addTimeColumn(table, QStringLiteral("a"), {t, t + 86400}, 86400);
    // The number column stands between the two dates so that the order checked below shows each
    // result following its own input rather than the end of the selection.
    DSColumn *x = addNumericColumn(table, QStringLiteral("x"), {1, 2});
    DSColumn *b = addTimeColumn(table, QStringLiteral("b"), {since2001(2024, 12, 30), since2001(2026, 12, 31)}, 86400);
    table->setNum_records(2);
    // A number among the selection closes both submenus.
    select({a, x, b});
    EXPECT_TRUE(enabledItems(QStringLiteral("extract_date_component_menu")).isEmpty());
    EXPECT_TRUE(enabledItems(QStringLiteral("extract_time_component_menu")).isEmpty());
    select({a, b});
    item(openSubmenu(QStringLiteral("extract_date_component_menu")), QStringLiteral("Week"))->trigger();
    EXPECT_EQ(columnNames(), (QStringList{"a", "week(a)", "x", "b", "week(b)"}));
    EXPECT_EQ(table->column_selection()->columns(), (QList<DSColumn *>{columnNamed("week(a)"), columnNamed("week(b)")}));
    // 2021-01-01 is in week 53, 2024-12-30 in week 1, 2026-12-31 in week 53.
    EXPECT_EQ(values(columnNamed("week(a)")), (std::vector<double>{53, 53}));
    EXPECT_EQ(values(columnNamed("week(b)")), (std::vector<double>{1, 53}));
    // Choosing Week left the two new columns selected, so the inputs have to be selected again
    // before the next extraction.
    select({a, b});
    item(openSubmenu(QStringLiteral("extract_time_component_menu")), QStringLiteral("Time of Day"))->trigger();
    // time(a) comes before week(a) because the newest column takes the place directly after its
    // input.
    EXPECT_EQ(columnNames(), (QStringList{"a", "time(a)", "week(a)", "x", "b", "time(b)", "week(b)"}));
    // A day-precision value has no time of day.
    for (double v : timeValues(columnNamed("time(a)")))
        EXPECT_TRUE(std::isnan(v));
}

} // namespace
