// A row's cell as the records grid shows and types it, answered by each
// column kind: the shown text, the value text, what a typed text stands
// for, and storing it with an undo of that cell. The expected texts are the
// ones the grid showed when it told the kinds apart itself, in the United
// States locale.

#include "ColumnsTestSupport.h"
#include "TestColumns.h"
#include "us_locale.h"

#include "model/DSCellText.h"
#include "platform/store/DSUndoManager.h"

#include <QDate>

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace {

const double kDay = 86400;

// Seconds since 2001-01-01 of a GMT day.
double dayOf(int year, int month, int day)
{
    return double(QDate(2001, 1, 1).daysTo(QDate(year, month, day))) * kDay;
}

std::string print(const QString &text)
{
    return text.isNull() ? "<null>" : '"' + text.toStdString() + '"';
}

class DSColumnCellTextTest : public ::testing::Test, public ColumnsFixture
{
protected:
    void SetUp() override
    {
        QLocale::setDefault(kUS);
        DSObjectFactory::registerClass<TestIndicatorColumn>(QStringLiteral("DSTestIndicatorColumn"));
        table()->setNum_records(4);
        numbers = addColumn({2.5, NAN, 1234.5, 1}, QStringLiteral("x"));
        QCborMap labels;
        labels.insert(1.0, QStringLiteral("One"));
        numbers->setCategory_labels(labels);
        numbers->setTreat_as_categories(true);
        texts = addTextColumn({"Ann", nullptr, "Bo", "Cy"}, QStringLiteral("name"));
        QCborMap textLabels;
        textLabels.insert(QStringLiteral("Bo"), QStringLiteral("Bob"));
        texts->setCategory_labels(textLabels);
        texts->setTreat_as_categories(true);
        days = times(QStringLiteral("day"), {dayOf(2024, 12, 25), NAN, dayOf(2001, 1, 1) + 13 * 3600 + 5 * 60, 0},
                     {kDay, kDay, 60, kDay}, false);
        clock = times(QStringLiteral("clock"), {15 * 3600 + 15 * 60, NAN, 0, 9 * 3600}, {60, 60, 60, 60}, true);
        flags = addColumnOfEntity<TestIndicatorColumn>("DSTestIndicatorColumn", QStringLiteral("flag"));
        flags->bits = {0b0101};
        flags->missing = {0b0100};
        endEvent();
    }

    void TearDown() override { QLocale::setDefault(QLocale::system()); }

    DSTimeDataColumn *times(const QString &name, const std::vector<double> &values,
                            const std::vector<double> &intervals, bool timeOfDay)
    {
        auto *column = addColumnOfEntity<DSTimeDataColumn>("DSTimeDataColumn", name);
        if (timeOfDay)
            column->setRelative_time_unit(1);
        for (size_t i = 0; i < values.size(); ++i)
            column->appendTimeValue(values[i], intervals[i]);
        column->saveAfterImport();
        return column;
    }

    static QString shown(DSColumn *column, qint64 row, bool labels)
    {
        DSCellTextOptions options;
        options.categoryLabels = labels;
        return column->displayText(row, options);
    }

    ProbedDataColumn *numbers = nullptr;
    DSTextDataColumn *texts = nullptr;
    DSTimeDataColumn *days = nullptr;
    DSTimeDataColumn *clock = nullptr;
    TestIndicatorColumn *flags = nullptr;
};

} // namespace

// Every kind's cells as shown (labels off and on) and as their values are
// copied: shown, "" is a missing value and null a row without one; copied,
// a missing number or time is null as well (ds_cell_text.h).
TEST_F(DSColumnCellTextTest, EachKindShowsItsCellsAsTheGridDid)
{
    struct Case
    {
        DSColumn *column;
        qint64 row;
        const char *shown;     // labels off; nullptr: null
        const char *labelled;  // labels on
        const char *value;
    };
    const Case cases[] = {
        {numbers, 0, "2.5", "2.5", "2.5"},
        {numbers, 1, "", "", nullptr},
        {numbers, 2, "1,234.5", "1,234.5", "1234.5"},
        {numbers, 3, "1", "One", "1"},
        {numbers, 4, nullptr, nullptr, nullptr},
        {texts, 0, "Ann", "Ann", "Ann"},
        {texts, 1, nullptr, nullptr, nullptr},
        {texts, 2, "Bo", "Bob", "Bo"},
        {texts, 4, nullptr, nullptr, nullptr},
        {days, 0, "12/25/2024", "12/25/2024", "2024-12-25"},
        {days, 1, "", "", nullptr},
        {days, 2, "1/1/2001, 1:05\u202fPM", "1/1/2001, 1:05\u202fPM", "2001-01-01T13:05:00"},
        {days, 4, "", "", nullptr},
        {clock, 0, "3:15\u202fPM", "3:15\u202fPM", "2001-01-01T15:15:00"},
        {clock, 1, "", "", nullptr},
        {flags, 0, "1", "1", "1"},
        {flags, 1, "0", "0", "0"},
        {flags, 2, "", "", ""},
        {flags, 40, "0", "0", "0"},
    };
    for (const Case &c : cases) {
        const std::string where = c.column->name().toStdString() + " row " + std::to_string(c.row);
        EXPECT_EQ(print(shown(c.column, c.row, false)), print(c.shown ? QString::fromUtf8(c.shown) : QString())) << where;
        EXPECT_EQ(print(shown(c.column, c.row, true)), print(c.labelled ? QString::fromUtf8(c.labelled) : QString()))
            << where;
        EXPECT_EQ(print(c.column->valueText(c.row)), print(c.value ? QString::fromUtf8(c.value) : QString())) << where;
    }
}

// What a typed text stands for in each kind: a text no rule reads is
// missing (NaN), an indicator takes no typed value at all.
TEST_F(DSColumnCellTextTest, EachKindParsesTypedTextOrRefusesIt)
{
    struct Case
    {
        DSColumn *column;
        const char *typed;
        bool taken;
        double number;  // NaN: missing
        double interval;
        const char *text;
    };
    const Case cases[] = {
        {numbers, "2.5", true, 2.5, 0, ""},
        {numbers, "1,234.5", true, 1234.5, 0, ""},
        {numbers, "12abc", true, 12, 0, ""},
        {numbers, "abc", true, NAN, 0, ""},
        {numbers, "", true, NAN, 0, ""},
        {texts, "Bo", true, NAN, 0, "Bo"},
        {texts, "", true, NAN, 0, ""},
        {texts, "\u00e9t\u00e9", true, NAN, 0, "\u00e9t\u00e9"},
        {days, "12/25/24", true, dayOf(2024, 12, 25), kDay, ""},
        {days, "2024-12-25", true, dayOf(2024, 12, 25), kDay, ""},
        {days, "xyz", true, NAN, 0, ""},
        {clock, "3:15 PM", true, 15 * 3600 + 15 * 60, 60, ""},
        {flags, "1", false, NAN, 0, ""},
    };
    for (const Case &c : cases) {
        const std::string where = c.column->name().toStdString() + " typed \"" + c.typed + '"';
        const std::optional<DSTypedValue> typed = c.column->parseText(QString::fromUtf8(c.typed));
        ASSERT_EQ(typed.has_value(), c.taken) << where;
        if (!typed)
            continue;
        if (std::isnan(c.number)) {
            EXPECT_TRUE(std::isnan(typed->number)) << where << ": " << typed->number;
        } else {
            EXPECT_EQ(typed->number, c.number) << where;
            EXPECT_EQ(typed->interval, c.interval) << where;
        }
        EXPECT_EQ(typed->text, QByteArray(c.text)) << where;
    }
}

// A shown value typed back into its cell stores the same value; a refused
// text stores a missing one; each store is one undo that restores the cell.
TEST_F(DSColumnCellTextTest, ShownTextTypedBackRoundTripsAndUndoesByTheCell)
{
    struct Case
    {
        DSColumn *column;
        qint64 row;
        const char *typed;   // nullptr: the cell's own shown text
        const char *stored;  // the value text after the store
    };
    const Case cases[] = {
        {numbers, 0, nullptr, "2.5"},
        {numbers, 2, nullptr, "1234.5"},
        {numbers, 0, "abc", nullptr},
        {texts, 0, nullptr, "Ann"},
        {texts, 0, "", nullptr},
        {days, 0, nullptr, "2024-12-25"},
        {days, 2, nullptr, "2001-01-01T13:05:00"},
        {days, 0, "xyz", nullptr},
        {clock, 0, nullptr, "2001-01-01T15:15:00"},
    };
    for (const Case &c : cases) {
        const std::string where = c.column->name().toStdString() + " row " + std::to_string(c.row);
        const QString before = c.column->valueText(c.row);
        const QString typedText = c.typed ? QString::fromUtf8(c.typed) : shown(c.column, c.row, false);
        const std::optional<DSTypedValue> typed = c.column->parseText(typedText);
        ASSERT_TRUE(typed) << where;
        ASSERT_TRUE(c.column->replaceTypedValueAtIndex(c.row, *typed)) << where;
        endEvent();
        EXPECT_EQ(print(c.column->valueText(c.row)), print(c.stored ? QString::fromUtf8(c.stored) : QString())) << where;
        context().undoManager()->undo();
        EXPECT_EQ(print(c.column->valueText(c.row)), print(before)) << where << " after the undo";
    }
    const std::optional<DSTypedValue> refused = flags->parseText(QStringLiteral("1"));
    EXPECT_FALSE(refused);
    EXPECT_FALSE(flags->replaceTypedValueAtIndex(0, DSTypedValue())) << "an indicator takes no typed value";
}

// The keys the grid sorts by: values for numbers and times (NaN past them),
// the category position for the other kinds.
TEST_F(DSColumnCellTextTest, SortKeysAreValuesOrCategoryPositions)
{
    double keys[5];
    numbers->getSortKeys(keys, 0, 5);
    EXPECT_EQ(keys[0], 2.5);
    EXPECT_TRUE(std::isnan(keys[1]));
    EXPECT_EQ(keys[2], 1234.5);
    EXPECT_TRUE(std::isnan(keys[4])) << "past the values";
    days->getSortKeys(keys, 0, 5);
    EXPECT_EQ(keys[0], dayOf(2024, 12, 25));
    EXPECT_TRUE(std::isnan(keys[4]));
    texts->getSortKeys(keys, 0, 4);
    const int32_t *positions = nullptr;
    qint64 bins = 0;
    ASSERT_EQ(texts->getIndexedValues(&positions, &bins), 4);
    for (int r = 0; r < 4; ++r)
        EXPECT_EQ(keys[r], double(positions[r])) << "row " << r;
}
