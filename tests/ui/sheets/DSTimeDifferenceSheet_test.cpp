// The time-difference sheet of a real document window offscreen, opened
// from the Table menu, the Column menu's Subtract submenu and Edit
// Definition: the columns it makes in every unit checked against
// dateutil's relativedelta, how it shows a saved column again, and that
// Cancel leaves the column as it was.
#include "time_column_test_support.h"

#include "derived/DSComputeTimeDifferenceColumn.h"
#include "model/DSColumnSelection.h"
#include "model/DSDataTable.h"
#include "model/DSNumericDataColumn.h"
#include "model/DSTable.h"
#include "model/DSTimeDataColumn.h"
#include "platform/store/DSManagedObjectContext.h"
#include "ui/window/DSStatDocumentWindow.h"
#include "ui/sheets/DSComputeTimeDifferenceColumnSheetDelegate.h"
#include "ui/sheets/ds_column_popups.h"

#include "../../support/ds_oracles.h"

#include <QAction>
#include <QComboBox>
#include <QMenu>

#include <cmath>

namespace {

using TimeDifferenceSheetTest = TimeColumnWindowTest;

// Start and end (GMT), each to the second.
struct Span
{
    const char *start, *end;
};
const Span k_spans[] = {
    {"2020-01-15T00:00:00", "2021-01-14T23:59:00"}, // not a whole year
    {"2020-01-15T00:00:00", "2021-01-15T00:00:00"}, // one year
    {"2020-01-15T00:00:00", "2020-08-15T00:00:00"}, // seven months: two quarters
    {"2020-03-01T00:00:00", "2020-03-02T12:00:00"}, // 36 hours: one day
    {"2020-03-02T12:00:00", "2020-03-01T00:00:00"}, // minus one day
    {"2020-03-01T00:00:00", "2020-03-14T00:00:00"}, // 13 days: one week
    {"2020-01-31T00:00:00", "2020-02-29T00:00:00"}, // to the end of a shorter month
    {"2021-05-31T00:00:00", "2021-04-30T12:00:00"}, // back not quite a month
    {"2021-03-31T00:00:00", "2021-02-28T00:00:00"}, // back one month
    {"2024-02-29T00:00:00", "2025-02-28T00:00:00"}, // a leap day's year
    {"1999-12-31T23:59:59", "2000-01-01T00:00:00"}, // one second
    {"1950-06-15T08:30:17", "2031-11-02T17:45:03"}, // across 2001
    {"2031-11-02T17:45:03", "1950-06-15T08:30:17"}, // and back
};
constexpr size_t k_spanCount = std::size(k_spans);

double parseGmt(const char *text)
{
    const QDateTime at = QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate);
    const QDateTime gmt(at.date(), at.time(), Qt::UTC);
    return double(QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC).secsTo(gmt));
}

class TimeDifferenceTable : public TimeDifferenceSheetTest
{
protected:
    void SetUp() override
    {
        TimeDifferenceSheetTest::SetUp();
        std::vector<double> starts, ends;
        for (const Span &s : k_spans) {
            starts.push_back(parseGmt(s.start));
            ends.push_back(parseGmt(s.end));
        }
        // A last row without a start.
        starts.push_back(NAN);
        ends.push_back(parseGmt("2020-01-01T00:00:00"));
        start = addTimeColumn(table, QStringLiteral("start"), starts, 1);
        x = addNumericColumn(table, QStringLiteral("x"), std::vector<double>(starts.size(), 1.0));
        end = addTimeColumn(table, QStringLiteral("end"), ends, 1);
        table->setNum_records(qint64(starts.size()));
    }
    DSColumn *start = nullptr, *x = nullptr, *end = nullptr;
};

TEST_F(TimeDifferenceTable, EveryUnitCountsAsRelativedeltaDoes)
{
    DS_SKIP_ORACLE_UNDER_THREAD_SANITIZER();
    DS_FIND_ORACLE(python, "/usr/bin/python3");
    QByteArray input;
    for (const Span &s : k_spans)
        input += QByteArray(s.start) + ' ' + s.end + '\n';
    QString error;
    const auto output = runOracle(python, {oracleScript("time_differences.py")}, input, &error);
    if (!output)
        DS_ORACLE_FAILED("dateutil failed: " << error.toStdString());
    const std::vector<std::vector<double>> expected = numberLines(*output);
    ASSERT_EQ(expected.size(), k_spanCount);

    // The unit item, the column's name, the oracle's field, and the unit
    // item's tag when the column is shown again.
    struct Case
    {
        const char *item;
        const char *name;
        int field;
        qint64 tag;
    };
    const Case cases[] = {
        {"Years", "years(start, end)", 0, 14},     {"Quarters", "quarters(start, end)", 1, 12},
        {"Months", "months(start, end)", 2, 11},   {"Weeks", "weeks(start, end)", 3, 10},
        {"Days", "days(start, end)", 4, 9},        {"Hours", "hours(start, end)", 5, 5},
        {"Minutes", "minutes(start, end)", 6, 1},  {"Seconds", "seconds(start, end)", 7, 0},
        {"Duration", "duration(start, end)", 7, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.item);
        select({});
        chooseTableCommand(QStringLiteral("Date Calculation..."));
        ASSERT_TRUE(sheetUp());
        EXPECT_EQ(sheetUp()->nibName(), QStringLiteral("ComputeTimeDifferenceColumnSheet"));
        // A new column runs from Today to Today as a duration.
        EXPECT_EQ(popup("start_time_button")->currentText(), QStringLiteral("Today"));
        EXPECT_EQ(popup("end_time_button")->currentText(), QStringLiteral("Today"));
        EXPECT_EQ(popup("time_units_button")->currentText(), QStringLiteral("Duration"));
        // Only the dates are offered, after Today and a separator.
        EXPECT_EQ(popup("start_time_button")->count(), 4);
        choose("start_time_button", QStringLiteral("start"));
        choose("end_time_button", QStringLiteral("end"));
        choose("time_units_button", QString::fromLatin1(c.item));
        if (c.tag == 10)
            keepPicture(sheetUp()->sheet(), QStringLiteral("time_difference_sheet.png"));
        clickButton("save_button");
        ASSERT_FALSE(sheetUp());
        // Right after the end column, selected.
        auto *made = dynamic_cast<DSComputeTimeDifferenceColumn *>(table->columnAtIndex(end->index() + 1));
        ASSERT_TRUE(made);
        EXPECT_EQ(made->name(), QString::fromLatin1(c.name));
        EXPECT_EQ(made->isDuration(), c.tag == -1);
        EXPECT_EQ(table->column_selection()->columns(), QList<DSColumn *>{made});
        const std::vector<double> got = values(made);
        ASSERT_EQ(got.size(), k_spanCount + 1);
        for (size_t i = 0; i < k_spanCount; ++i)
            EXPECT_EQ(got[i], expected[i][size_t(c.field)]) << k_spans[i].start << " to " << k_spans[i].end;
        EXPECT_TRUE(std::isnan(got[k_spanCount])) << "a row without a start is missing";

        // Shown again from Edit Definition, the sheet names the same sides
        // and unit; Cancel leaves the column alone.
        chooseColumnCommand(QStringLiteral("Edit Variable Definition..."));
        ASSERT_TRUE(sheetUp());
        EXPECT_EQ(popup("start_time_button")->currentText(), QStringLiteral("start"));
        EXPECT_EQ(popup("end_time_button")->currentText(), QStringLiteral("end"));
        EXPECT_EQ(ds_selected_tag(popup("time_units_button")), c.tag);
        EXPECT_EQ(DSComputeTimeDifferenceColumnSheetDelegate::unitTagOfColumn(made), c.tag);
        choose("time_units_button", QStringLiteral("Seconds"));
        clickButton("cancel_button");
        EXPECT_EQ(made->name(), QString::fromLatin1(c.name));
        const std::vector<double> kept = values(made);
        EXPECT_TRUE(std::equal(kept.begin(), kept.end() - 1, got.begin()));
        document->managedObjectContext()->deleteObject(table->removeColumnFromIndex(made->index()));
    }
}

TEST_F(TimeDifferenceTable, SubtractingADateOpensTheSheetFromTheChosenDateToTheSelectedOne)
{
    // One date selected: Subtract lists the dates, not the numbers.
    select({end});
    QMenu *subtract = openSubmenu(QStringLiteral("subtract_menu"));
    ASSERT_TRUE(subtract);
    EXPECT_EQ(titles(subtract), (QStringList{"start", "end"}));
    item(subtract, QStringLiteral("start"))->trigger();
    ASSERT_TRUE(sheetUp());
    EXPECT_EQ(popup("start_time_button")->currentText(), QStringLiteral("start"));
    EXPECT_EQ(popup("end_time_button")->currentText(), QStringLiteral("end"));
    EXPECT_EQ(popup("time_units_button")->currentText(), QStringLiteral("Duration"));
    clickButton("save_button");
    EXPECT_EQ(columnNames(), (QStringList{"start", "x", "end", "duration(start, end)"}));
    auto *made = dynamic_cast<DSComputeTimeDifferenceColumn *>(columnNamed("duration(start, end)"));
    ASSERT_TRUE(made);
    EXPECT_TRUE(made->isDuration());
    const std::vector<double> got = values(made);
    for (size_t i = 0; i < k_spanCount; ++i)
        EXPECT_EQ(got[i], parseGmt(k_spans[i].end) - parseGmt(k_spans[i].start));

    // Two dates selected, or a number with a date: nothing to subtract.
    select({start, end});
    EXPECT_TRUE(titles(openSubmenu(QStringLiteral("subtract_menu"))).isEmpty());
    // The selected numbers list the numbers only.
    select({x});
    EXPECT_EQ(titles(openSubmenu(QStringLiteral("subtract_menu"))), (QStringList{"x", "duration(start, end)"}));

    // With the new column active the Table menu's command edits it: counted
    // in weeks now, under its new name, one undo step.
    select({made});
    ASSERT_EQ(table->active_column(), made);
    chooseTableCommand(QStringLiteral("Date Calculation..."));
    ASSERT_TRUE(sheetUp());
    EXPECT_EQ(popup("start_time_button")->currentText(), QStringLiteral("start"));
    choose("time_units_button", QStringLiteral("Weeks"));
    clickButton("save_button");
    EXPECT_EQ(made->name(), QStringLiteral("weeks(start, end)"));
    EXPECT_EQ(made->gregorian_unit_count(), 7);
    EXPECT_FALSE(made->isDuration()) << "weeks are counts, not a duration in seconds";
    EXPECT_EQ(values(made)[5], 1) << "13 days make one week";
    EXPECT_EQ(table->columns().size(), 4);
}

TEST_F(TimeDifferenceTable, TodayToTodayIsZeroInEveryRow)
{
    select({});
    chooseTableCommand(QStringLiteral("Date Calculation..."));
    choose("time_units_button", QStringLiteral("Days"));
    clickButton("save_button");
    // Without an end column it goes last.
    EXPECT_EQ(columnNames(), (QStringList{"start", "x", "end", "days(TODAY, TODAY)"}));
    for (double v : values(columnNamed("days(TODAY, TODAY)")))
        EXPECT_EQ(v, 0);
}

} // namespace
