// Timeline cells: one axis and unit for columns of different ranges, time
// of day with dates declined, export rows of each bin's start and length;
// pictures to the binary folder.
#include "covariate_cell_support.h"

#include "charts/DSCovariateCellTimelinePainter.h"
#include "model/DSDate.h"
#include "model/DSColumnSummary.h"
#include "model/DSNumericDataColumn.h"
#include "model/DSTextDataColumn.h"
#include "model/DSTimeDataColumn.h"

namespace {

// Seconds in a day, the unit of the time values below.
constexpr double kDay = 86400;

} // namespace

// Two columns that overlap only in part have to end up on identical bins, or their cells could not
// be compared by eye above one axis. The same painter then draws one of them split by a text
// covariate.
TEST_F(CovariateCellTest, TimeColumnsOfDifferentRangesShareOneAxis)
{
    std::vector<double> early, late;
    for (int d = 0; d < 60; ++d) {
        // The early column covers days 0 to 59 and the late one days 40 to 99. The added hours, up
        // to 6 and 4, keep the values from all falling on midnight.
        early.push_back(d * kDay + 3600 * (d % 7));
        late.push_back((40 + d) * kDay + 3600 * (d % 5));
    }
    DSTimeDataColumn *a = times(QStringLiteral("early"), early, 60);
    DSTimeDataColumn *b = times(QStringLiteral("late"), late, 60);
    DSCovariateCellTimelinePainter painter;
    const DSColumnSelection columns = select({a, b});
    ASSERT_TRUE(painter.willDrawColumns(columns));
    painter.extraHeightForColumns(columns, style.get(), nullptr, 0);
    const QVariantList cells = painter.objectArrayForColumns(columns, nullptr, 0, style.get(), nullptr, 0, nullptr, 0);
    ASSERT_EQ(cells.size(), 2);
    const QVariantMap first = cells[0].toMap(), second = cells[1].toMap();
    EXPECT_EQ(first.value(QStringLiteral("time_unit")), second.value(QStringLiteral("time_unit")));
    const QVariantList bins = first.value(QStringLiteral("bins")).toList(),
                       other = second.value(QStringLiteral("bins")).toList();
    ASSERT_FALSE(bins.isEmpty());
    // Equal bin counts with equal first and last edges, checked next, show that neither column was
    // binned over its own range.
    ASSERT_EQ(bins.size(), other.size());
    EXPECT_EQ(bins.first().toMap().value(QStringLiteral("lower")), other.first().toMap().value(QStringLiteral("lower")));
    EXPECT_EQ(bins.last().toMap().value(QStringLiteral("upper")), other.last().toMap().value(QStringLiteral("upper")));
    // The shared axis has to reach from the first early value, exactly 0, to past day 99, where
    // only the late column has values.
    EXPECT_LE(bins.first().toMap().value(QStringLiteral("lower")).toDouble(), 0);
    EXPECT_GE(bins.last().toMap().value(QStringLiteral("upper")).toDouble(), 99 * kDay);
    // Sharing the axis must not mix the rows: each cell counts its own 60, leaving bins outside
    // its range empty.
    EXPECT_EQ(first.value(QStringLiteral("count")).toLongLong(), 60);
    EXPECT_EQ(second.value(QStringLiteral("count")).toLongLong(), 60);

    // Export rows: a date with each bin's start and length, and its count.
    ASSERT_EQ(painter.numberOfInfoRowsForObject(cells[0], a), bins.size());
    for (qsizetype row = 0; row < bins.size(); ++row) {
        const QVariantMap bin = bins[row].toMap();
        const DSDate date = painter.infoLabelForObject(cells[0], row, a).value<DSDate>();
        // Compared exactly, without a tolerance: the date has to carry the bin's own lower edge,
        // and its duration the difference of the two edges.
        EXPECT_EQ(date.timeIntervalSinceReferenceDate(), bin.value(QStringLiteral("lower")).toDouble());
        EXPECT_EQ(date.duration(),
                  bin.value(QStringLiteral("upper")).toDouble() - bin.value(QStringLiteral("lower")).toDouble());
        EXPECT_EQ(painter.infoValueForObject(cells[0], row, a), bin.value(QStringLiteral("count")));
    }
    // Rows count from 0, so this one is just past the last bin and has to give an invalid variant.
    EXPECT_FALSE(painter.infoLabelForObject(cells[0], bins.size(), a).isValid());
    writeCellsPNG(painter, columns, cells, {"early", "late"}, 500, QStringLiteral("cells_timelines"));

    // Split by a covariate: every cell on the same bins, in the unit of
    // the column's summary.
    std::vector<const char *> halves;
    for (int d = 0; d < 60; ++d)
        halves.push_back(d % 3 == 0 ? "third" : "rest");
    DSTextDataColumn *part = addTextColumn(table, QStringLiteral("part"), halves);
    part->setTreat_as_categories(true);
    // The summary is set by hand over all rows, with no mask, since the cells below are checked
    // against its time unit.
    a->setTemp_summary(a->summaryForMask(nullptr, 0, 0.05));
    std::vector<int32_t> index;
    QStringList labels;
    const qint64 count = cellsOf(part, index, labels);
    ASSERT_EQ(count, 2);
    const DSColumnSelection alone = select({a});
    const QVariantList split = painter.objectArrayForColumns(alone, index.data(), count, style.get(), nullptr, 0,
                                                             nullptr, 0);
    ASSERT_EQ(split.size(), 2);
    qint64 total = 0;
    for (const QVariant &cell : split) {
        const QVariantMap map = cell.toMap();
        EXPECT_EQ(map.value(QStringLiteral("time_unit")).toLongLong(), a->temp_summary()->time_unit());
        // Both cells are compared with the first, so a cell with fewer rows still has to carry the
        // full set of bins.
        EXPECT_EQ(map.value(QStringLiteral("bins")).toList().size(),
                  split[0].toMap().value(QStringLiteral("bins")).toList().size());
        total += map.value(QStringLiteral("count")).toLongLong();
    }
    // No row is lost or counted twice by the split: 20 in "third" and 40 in "rest".
    EXPECT_EQ(total, 60);
    // The cell is looked up by its label, so the check does not depend on the order of the cells.
    // Days 0, 3, ... 57 make the 20.
    EXPECT_EQ(split[labels.indexOf(QStringLiteral("third"))].toMap().value(QStringLiteral("count")).toLongLong(), 20);
    writeCellsPNG(painter, alone, split, labels, 500, QStringLiteral("cells_timelines_split"));

    // A legend without objects draws no axis.
    DSRecordingContext context;
    // The bounds are large enough to draw in, so the empty object list is the only reason for
    // nothing to be recorded.
    painter.drawLegendForObjectArray({}, columns, style.get(), ds_rect_make(0, 0, 500, 60), DSRect::infinite(), false,
                                     &context);
    EXPECT_TRUE(context.primitives().empty());
}

// Times of day count from midnight and dates from a reference date, so no single axis fits both.
// Each kind is accepted on its own, and a column that holds no times, or an empty selection, is
// declined.
TEST_F(CovariateCellTest, TimesOfDayAndDatesTogetherAreDeclined)
{
    DSTimeDataColumn *clock = times(QStringLiteral("clock"), {3600, 7200, 9000}, 60);
    // This setting is what makes the column one of times of day; its values are then seconds since
    // midnight, 3600 being one o'clock.
    clock->setRelative_time_unit(1);
    DSTimeDataColumn *dates = times(QStringLiteral("dates"), {0, kDay, 2 * kDay}, kDay);
    DSTimeDataColumn *clock2 = times(QStringLiteral("clock2"), {600, 1200, 1800}, 60);
    clock2->setRelative_time_unit(1);
    DSNumericDataColumn *number = numbers(QStringLiteral("n"), {1, 2, 3});
    DSCovariateCellTimelinePainter painter;
    struct Case
    {
        const char *name;
        std::vector<DSColumn *> columns;
        bool draws;
    };
    // The first two cases differ only in the second column's kind, so the refusal comes from the
    // mixture and not from having two columns.
    const Case cases[] = {
        {"time of day with dates", {clock, dates}, false},
        {"two times of day", {clock, clock2}, true},
        {"dates alone", {dates}, true},
        {"a date and a number", {dates, number}, false},
        {"nothing", {}, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(painter.willDrawColumns(select(c.columns)), c.draws) << c.name;

    // A time-of-day column's rows are times since midnight.
    const DSColumnSelection columns = select({clock});
    const QVariantList cells = painter.objectArrayForColumns(columns, nullptr, 0, style.get(), nullptr, 0, nullptr, 0);
    ASSERT_EQ(cells.size(), 1);
    // The date is built from a bin's edge rather than from a row's value, so the time-of-day kind
    // has to be carried over from the column.
    const DSDate date = painter.infoLabelForObject(cells[0], 0, clock).value<DSDate>();
    EXPECT_TRUE(date.isTimeOfDay());
}
