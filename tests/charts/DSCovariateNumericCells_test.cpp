// The cells of numeric columns: column pairs, the shared range and bins,
// histogram and dot-plot cells against R's hist(), t cells against R's
// t.test() (weighted as the expanded data), box cells and their export
// rows; pictures to the binary folder.
#include "covariate_cell_support.h"

#include "../stats/fixture_lines.h"
#include "charts/DSCovariateCellBoxPlotPainter.h"
#include "charts/DSCovariateCellDotPlotPainter.h"
#include "charts/DSCovariateCellHistogramPainter.h"
#include "charts/DSCovariateCellTTestPainter.h"
#include "charts/DSCovariateCellularPainter.h"
#include "model/DSNumericDataColumn.h"
#include "model/DSTable.h"
#include "model/util/ds_decimal.h"

#include <QRegularExpression>

#include <cmath>

namespace {

// Flattens one cell, a list of bin maps, to its counts in bin order. A bin without a "count" entry
// reads as 0, since an invalid QVariant converts to 0.
std::vector<double> countsOf(const QVariant &cell)
{
    std::vector<double> counts;
    for (const QVariant &bin : cell.toList())
        counts.push_back(bin.toMap().value(QStringLiteral("count")).toDouble());
    return counts;
}

} // namespace

TEST_F(CovariateCellTest, ColumnPairsFollowTheirReference)
{
    DSNumericDataColumn *x = numbers(QStringLiteral("X"), {1, 2});
    DSNumericDataColumn *y = numbers(QStringLiteral("Y"), {3, 5});
    DSNumericDataColumn *z = numbers(QStringLiteral("Z"), {4, 4});
    const DSColumnSelection columns = select({x, y, z});
    struct Case
    {
        qint64 relativeTo;
        QStringList labels;
    };
    // The setting is a mode and not a column index: 0 subtracts the first column from the others,
    // 1 the last, and 2 the column just before. Hence 1 expects X − Z and Y − Z, with Z as the
    // reference.
    const Case cases[] = {
        {0, {"Y − X", "Z − X"}},
        {1, {"X − Z", "Y − Z"}},
        {2, {"Y − X", "Z − Y"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.relativeTo);
        // columnPairsForColumns takes nothing but the selection, so the mode has to be in the
        // table before the call.
        table->setPrimitiveValue(qlonglong(c.relativeTo), QStringLiteral("paired_differences_relative_to"));
        QStringList labels;
        for (const auto &pair : DSCovariateNumericCellPainter::columnPairsForColumns(columns))
            labels << DSCovariateNumericCellPainter::pairLabel(pair);
        EXPECT_EQ(labels, c.labels);
    }
    // One column has nothing to be subtracted from, and the answer is an empty list rather than a
    // pair of the column with itself.
    EXPECT_TRUE(DSCovariateNumericCellPainter::columnPairsForColumns(select({x})).isEmpty());
}

TEST_F(CovariateCellTest, DifferencesShareARangeSymmetricAboutZeroAtTheFinestLevel)
{
    // Y - X runs from -2 to 5: the range is -5 to 5 before the grid.
    DSNumericDataColumn *x = numbers(QStringLiteral("X"), {4, 0, 1, 3});
    DSNumericDataColumn *y = numbers(QStringLiteral("Y"), {2, 5, 2, 3});
    DSNumericDataColumn *z = numbers(QStringLiteral("Z"), {4, 1, 1, 3});
    table->setPrimitiveValue(true, QStringLiteral("show_paired_differences"));
    table->setPrimitiveValue(qlonglong(0), QStringLiteral("paired_differences_relative_to"));
    table->setPrimitiveValue(qlonglong(0), QStringLiteral("covariate_graph_type"));
    // The two levels differ on purpose. The expected grid below is built with 3, the higher one,
    // so a grid built with Y's level 1 would be a different request.
    x->setHistogram_resolution_level(3);
    y->setHistogram_resolution_level(1);

    DSCovariateCellHistogramPainter histogram;
    // Two columns make a single pair, which the cell painter declines while paired differences are
    // on; three make two pairs. The loop below still calls objectArrayForColumns for both
    // selections, so building cells doesn't depend on this answer.
    EXPECT_FALSE(histogram.willDrawColumns(select({x, y})));
    EXPECT_TRUE(histogram.willDrawColumns(select({x, y, z})));

    struct Case
    {
        const char *name;
        std::vector<DSColumn *> columns;
        double min, max; // before the grid
        size_t cells;
    };
    // The largest absolute difference sets both ends. Y - X gives max(2, 5) = 5, and Z - X, being
    // 0, 1, 0 and 0, can't widen that, so adding Z changes the number of cells and not the range.
    const Case cases[] = {
        {"X and Y", {x, y}, -5, 5, 1},
        {"X, Y and Z: Z - X runs from 0 to 1", {x, y, z}, -5, 5, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // With a null index and 0 groups the rows aren't split, which leaves one cell for each
        // pair of columns.
        const QVariantList cells =
            histogram.objectArrayForColumns(select(c.columns), nullptr, 0, style.get(), nullptr, 0, nullptr, 0);
        // ds_nice_resolution takes the ends by pointer and may move them onto its grid, so it
        // works on copies. The painter has to arrive at the same moved ends, width and number of
        // bins.
        double min = c.min, max = c.max;
        ds_decimal_s width{};
        const qint64 bins = ds_nice_resolution(3, 7, 0, &min, &max, &width);
        EXPECT_EQ(histogram.temp_min, min);
        EXPECT_EQ(histogram.temp_max, max);
        EXPECT_EQ(histogram.temp_resolution, width);
        ASSERT_EQ(size_t(cells.size()), c.cells);
        EXPECT_EQ(cells[0].toList().size(), bins);
        // Y - X: -2, 5, 1, 0 in the first cell.
        double total = 0;
        for (double n : countsOf(cells[0]))
            total += n;
        // One count for each of the four rows: a difference dropped at either end of the range
        // would make the sum smaller.
        EXPECT_EQ(total, 4);
    }
}

TEST_F(CovariateCellTest, HistogramCellsCountAsRsHistAndTheDotPlotsAxisSitsLower)
{
    table->setPrimitiveValue(qlonglong(0), QStringLiteral("covariate_graph_type"));
    auto [mpg, cyl, index, labels, count] = splitMtcars("mpg", "cyl");
    ASSERT_EQ(count, 3);
    const DSColumnSelection columns = select({mpg});

    DSCovariateCellHistogramPainter histogram;
    ASSERT_TRUE(histogram.willDrawColumns(columns));
    const QVariantList cells =
        histogram.objectArrayForColumns(columns, index.data(), count, style.get(), nullptr, 0, nullptr, 0);
    ASSERT_EQ(cells.size(), 3);
    const auto expected = fixture("hist");
    ASSERT_EQ(expected.size(), 3u);
    // Fixture lines and cells are matched by position. The label check at the end of the loop is
    // what ties line i to the cylinder count of cell i, and the range and width are compared on
    // each line because all cells share them.
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].at(1));
        EXPECT_EQ(histogram.temp_min, std::stod(expected[i].at(2)));
        EXPECT_EQ(histogram.temp_max, std::stod(expected[i].at(3)));
        EXPECT_EQ(ds_resolution_size(0, histogram.temp_resolution), std::stod(expected[i].at(4)));
        EXPECT_EQ(countsOf(cells[qsizetype(i)]), ds_fixture_list<double>(expected[i].at(5)));
        EXPECT_EQ(labels[qsizetype(i)], QStringLiteral("cyl = %1").arg(QString::fromStdString(expected[i].at(1))));
    }
    // Export rows: each bin's lower end and count.
    EXPECT_EQ(histogram.numberOfInfoRowsForObject(cells[0], mpg), 12);
    // Rows count from 0, so this is the sixth bin. Of the 4-cylinder cars, those with 21.4 and
    // 21.5 miles per gallon fall in it.
    EXPECT_EQ(histogram.infoLabelForObject(cells[0], 5, mpg).toDouble(), 20);
    EXPECT_EQ(histogram.infoValueForObject(cells[0], 5, mpg).toDouble(), 2);
    // Row 12 is one past the last, and gives an invalid variant instead of reading beyond the
    // bins.
    EXPECT_FALSE(histogram.infoLabelForObject(cells[0], 12, mpg).isValid());
    writeCellsPNG(histogram, columns, cells, labels, 500, QStringLiteral("cells_histogram"));

    table->setPrimitiveValue(qlonglong(1), QStringLiteral("covariate_graph_type"));
    DSCovariateCellDotPlotPainter dots;
    ASSERT_TRUE(dots.willDrawColumns(columns));
    const QVariantList dotCells =
        dots.objectArrayForColumns(columns, index.data(), count, style.get(), nullptr, 0, nullptr, 0);
    ASSERT_EQ(dotCells.size(), 3);
    // Dot-plot cells list occupied bins alone, so a single 0 is a failure. Histogram cells differ:
    // they have an entry for empty bins too, which keeps the row number and the bin's position in
    // step.
    for (const QVariant &cell : dotCells)
        for (double n : countsOf(cell))
            EXPECT_GT(n, 0);
    writeCellsPNG(dots, columns, dotCells, labels, 500, QStringLiteral("cells_dot_plot"));

    // The same legend area: the dot plot's axis lies 16 points lower, its
    // leads standing up to labels on the histogram's baselines.
    const DSRect area = ds_rect_make(0, 0, 500, 100);
    DSRecordingContext a, b;
    // No cell objects are passed: the legend has to come from the columns and from what each
    // painter worked out when it built its cells above, so those calls must come first.
    histogram.drawLegendForObjectArray({}, columns, style.get(), area, area, false, &a);
    dots.drawLegendForObjectArray({}, columns, style.get(), area, area, false, &b);
    const auto la = a.primitives(DSRecordedPrimitive::Stroke), lb = b.primitives(DSRecordedPrimitive::Stroke);
    ASSERT_FALSE(la.empty());
    ASSERT_EQ(la.size(), lb.size());
    // y grows upwards. The histogram's first stroke reaches the area's top edge at 100, while the
    // dot plot's goes no lower than 100 - 16 = 84.
    EXPECT_NEAR(la[0].bounds.maxY(), area.maxY(), 1e-9);
    EXPECT_NEAR(lb[0].bounds.minY(), area.maxY() - 16, 1e-9);
    const auto ha = texts(a), hb = texts(b);
    ASSERT_EQ(ha.size(), hb.size());
    EXPECT_EQ(ha[0].text, hb[0].text);
    EXPECT_NEAR(ha[0].textOrigin.y, hb[0].textOrigin.y, 1e-9);

    // The largest values fall in the last bin (R's hist() with right =
    // FALSE keeps the maximum in it too).
    DSNumericDataColumn *edge = numbers(QStringLiteral("edge"), {0, 3, 10, 10});
    const QVariantList edgeCells =
        histogram.objectArrayForColumns(select({edge}), nullptr, 0, style.get(), nullptr, 0, nullptr, 0);
    EXPECT_EQ(countsOf(edgeCells[0]).back(), 2);
}

TEST_F(CovariateCellTest, TCellsBoundsAreRsTTestAndNewLevelsAddCacheKeys)
{
    table->setPrimitiveValue(qlonglong(2), QStringLiteral("covariate_graph_type"));
    auto [mpg, cyl, index, labels, count] = splitMtcars("mpg", "cyl");
    DSNumericDataColumn *carb = mtcars("carb");
    const DSColumnSelection columns = select({mpg});
    DSCovariateCellTTestPainter painter;
    ASSERT_TRUE(painter.willDrawColumns(columns));

    const auto expected = fixture("ttest");
    ASSERT_EQ(expected.size(), 12u);
    for (const auto &line : expected) {
        const bool weighted = line.at(3) == "carb";
        SCOPED_TRACE(line.at(1) + " at " + line.at(2) + " weights " + line.at(3));
        // Weights and level are settings of the table, read when the cells are built, so all three
        // are set before objectArrayForColumns. An unweighted line has to clear both the column
        // and the flag, as the line before it may have set them.
        table->setFrequency_weights_column(weighted ? carb : nullptr);
        table->setApply_frequency_weights(weighted);
        table->setConfidence_level(std::stod(line.at(2)));
        const QVariantList cells =
            painter.objectArrayForColumns(columns, index.data(), count, style.get(), nullptr, 0, nullptr, 0);
        // The cell is found by its label, so the fixture's order of groups doesn't matter. indexOf
        // gives -1 for an unknown label, which the next check stops before it is used as an index.
        const qsizetype cell = labels.indexOf(QStringLiteral("cyl = %1").arg(QString::fromStdString(line.at(1))));
        ASSERT_GE(cell, 0);
        const double lo = std::stod(line.at(4)), hi = std::stod(line.at(5));
        EXPECT_NEAR(painter.infoValueForObject(cells[cell], 1, mpg).toDouble(), lo, 1e-10 * std::fabs(lo));
        EXPECT_NEAR(painter.infoValueForObject(cells[cell], 2, mpg).toDouble(), hi, 1e-10 * std::fabs(hi));
        EXPECT_EQ(painter.infoLabelForObject(cells[cell], 1, mpg).toString(), QStringLiteral("Lower bound"));
        // The drawing's interval, through the cache, is the same.
        double bounds[2];
        // One painter serves all twelve lines, so its cache already holds entries for other counts
        // and levels. A key that mixed them up would show here as the bound of another line.
        painter.intervalForCell(cells[cell].value<DSCovariateCellTTestPainter::Cell>(), std::stod(line.at(2)), true,
                                bounds);
        EXPECT_NEAR(bounds[0], lo, 1e-10 * std::fabs(lo));
    }

    // Unweighted at 0.95, then 0.99: keys count + level, the old ones kept.
    table->setFrequency_weights_column(nullptr);
    table->setApply_frequency_weights(false);
    // A new painter starts with an empty cache; the one above has also cached the weighted counts,
    // which would spoil the list of keys checked at the end.
    DSCovariateCellTTestPainter fresh;
    for (const double level : {0.95, 0.99}) {
        table->setConfidence_level(level);
        const QVariantList cells =
            fresh.objectArrayForColumns(columns, index.data(), count, style.get(), nullptr, 0, nullptr, 0);
        for (const QVariant &cell : cells) {
            const QString text = fresh.secondaryLabelForObject(cell, mpg, style.get());
            EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9.]+ ± [0-9.]+$")).match(text).hasMatch()) << text.toStdString();
        }
        if (level == 0.95)
            writeCellsPNG(fresh, columns, cells, labels, 500, QStringLiteral("cells_t_interval"));
    }
    // mtcars has 11, 7 and 14 cars of 4, 6 and 8 cylinders.
    QList<double> keys = fresh.inverseBetaCache().keys();
    std::sort(keys.begin(), keys.end());
    const QList<double> expectedKeys{7.95, 7.99, 11.95, 11.99, 14.95, 14.99};
    ASSERT_EQ(keys.size(), expectedKeys.size());
    for (qsizetype i = 0; i < keys.size(); ++i)
        EXPECT_NEAR(keys[i], expectedKeys[i], 1e-12);
}

TEST_F(CovariateCellTest, BoxCellsExportTheirStatisticsAndEqualValuesCollapse)
{
    table->setPrimitiveValue(qlonglong(3), QStringLiteral("covariate_graph_type"));
    auto [mpg, cyl, index, labels, count] = splitMtcars("mpg", "cyl");
    const DSColumnSelection columns = select({mpg});
    DSCovariateCellBoxPlotPainter painter;
    ASSERT_TRUE(painter.willDrawColumns(columns));
    const QVariantList cells =
        painter.objectArrayForColumns(columns, index.data(), count, style.get(), nullptr, 0, nullptr, 0);
    ASSERT_EQ(cells.size(), 3);
    const QStringList rowLabels{"Minimum", "Lower quartile", "Median", "Upper quartile", "Maximum"};
    ASSERT_EQ(painter.numberOfInfoRowsForObject(cells[0], mpg), 5);
    for (qint64 cell = 0; cell < 3; ++cell) {
        // The cell's own rows as a mask: the column's statistics of them.
        std::vector<uint8_t> mask((index.size() + 7) / 8, 0);
        // Row r is bit r % 8 of byte r / 8, the lowest bit first: row 10 sets bit 2 of byte 1. The
        // size above is rounded up, so 32 rows take (32 + 7) / 8 = 4 bytes.
        for (size_t row = 0; row < index.size(); ++row)
            if (index[row] == cell)
                mask[row / 8] |= uint8_t(1 << (row % 8));
        const ds_stats_s s = mpg->calculateStatsWithMask(mask.data(), qint64(mask.size()), ds_stats_extremes | 0x10);
        // The order has to be that of rowLabels, since both are indexed by the export row. The
        // values are compared exactly, so the painter must hand on the column's own statistics
        // unrounded.
        const double expected[] = {s.min, s.q1, s.med, s.q3, s.max};
        for (qint64 row = 0; row < 5; ++row) {
            EXPECT_EQ(painter.infoLabelForObject(cells[cell], row, mpg).toString(), rowLabels[row]);
            EXPECT_EQ(painter.infoValueForObject(cells[cell], row, mpg).toDouble(), expected[row]) << cell << row;
        }
    }
    writeCellsPNG(painter, columns, cells, labels, 500, QStringLiteral("cells_box_plot"));

    // All values equal: ends, whiskers and box at one x, the median's text
    // centred there.
    DSCovariateCellBoxPlotPainter::Cell same{5, 5, 5, 5, 5, 4, 0, 10};
    DSRecordingContext context;
    // On an axis from 0 to 10 across 200 points the value 5 lies at 200 * 5 / 10 = 100, which
    // every x below is compared with.
    DSCovariateCellBoxPlotPainter::drawBoxPlot(same, 0, 10, style.get(), ds_rect_make(0, 0, 200, 30), &context);
    for (const DSRecordedPrimitive &stroke : context.primitives(DSRecordedPrimitive::Stroke)) {
        EXPECT_NEAR(stroke.bounds.minX(), 100, 1e-9);
        EXPECT_NEAR(stroke.bounds.maxX(), 100, 1e-9);
    }
    const auto text = texts(context);
    // Five equal statistics must not print five numbers on top of each other: a single text is
    // left.
    ASSERT_EQ(text.size(), 1u);
    EXPECT_NEAR(text[0].textOrigin.x + text[0].textWidth / 2, 100, 1e-6);
}
