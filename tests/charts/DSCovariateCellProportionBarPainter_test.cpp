// Proportion-bar cells: segments with their confidence gaps, mtcars' cyl
// by gear against R's prop.table(), clicks on stripes and legend boxes, the
// legend's entries, thin segments, sorting; pictures to the binary folder.
#include "covariate_cell_support.h"

#include "../stats/fixture_lines.h"
#include "charts/DSCovariateCellProportionBarPainter.h"
#include "model/DSColumnCategory.h"
#include "model/DSColumnSummary.h"
#include "model/DSNumericDataColumn.h"
#include "model/DSTable.h"
#include "model/DSTextDataColumn.h"
#include "platform/sterna/sterna.h"

#include <cmath>

namespace {

using Painter = DSCovariateCellProportionBarPainter;

Painter::BarObject barOf(const QVariant &object)
{
    return object.value<Painter::BarObject>();
}

// A click in the middle of each segment of the bar, in a cell at the
// given place, answers the segment's category; a white gap none.
void expectClicksFindTheSegments(Painter &painter, const QVariant &bar, const DSRect &cell,
                                 const DSColumnSelection &columns)
{
    const DSRect stripe = Painter::stripeForCellBounds(cell);
    // The share of the stripe already passed, gaps included; segment values are fractions of the
    // stripe's width, not points.
    double x0 = 0;
    for (const Painter::Segment &segment : barOf(bar).values) {
        // With 0.25 of the stripe passed, a segment of 0.5 is clicked at 0.25 + 0.25, half the
        // stripe's width.
        const DSPoint middle{stripe.minX() + (x0 + segment.value / 2) * stripe.width(), stripe.midY()};
        const auto hit = painter.mouseDownInCell(bar, cell, middle, columns);
        // A null answer becomes -1, the index that gap segments carry, so one comparison serves
        // categories and gaps alike.
        EXPECT_EQ(hit ? hit->index() : -1, segment.index) << x0;
        x0 += segment.value;
    }
}

} // namespace

// The summary is filled by hand, so the expected segments follow from three proportions and their
// lower bounds alone. The same summary has to give seven segments with the gaps and three without.
TEST_F(CovariateCellTest, ConfidenceBarsSplitEachMarginAroundTheLowerBound)
{
    DSColumnSummary summary;
    DSColumnSummary::Categories categories;
    const double proportions[] = {0.5, 0.3, 0.2}, lower[] = {0.4, 0.2, 0.1};
    for (int i = 0; i < 3; ++i) {
        auto category = std::make_shared<DSColumnCategory>();
        category->setIndex(i);
        category->setNonempty_index(i);
        // Equal counts would make thirds of the bar; the expected values need the proportions set
        // below to be used instead.
        category->setCount(10);
        category->setProportion_of_nonmissing(proportions[i]);
        category->setProportion_lower_ci(lower[i]);
        categories.append(category);
    }
    summary.setCategories(categories);
    summary.setNonempty_categories(categories);
    // The sum of the three lower bounds, 0.4 + 0.2 + 0.1; the gaps share the other 0.3 of the bar.
    summary.setProportion_lower_ci_total(0.7);

    struct Case
    {
        const char *name;
        bool population;
        std::vector<double> values;
        std::vector<qint64> indexes;
    };
    // In the confidence bar a category's own segment is its lower bound, and the rest is halved to
    // either side: 0.5 - 0.4 leaves 0.05 a side, as do 0.3 - 0.2 and 0.2 - 0.1. Halves that meet
    // between two categories join into one gap of 0.1, while the two ends keep 0.05.
    const Case cases[] = {
        {"confidence", true, {0.05, 0.4, 0.1, 0.2, 0.1, 0.1, 0.05}, {-1, 0, -1, 1, -1, 2, -1}},
        {"plain", false, {0.5, 0.3, 0.2}, {0, 1, 2}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Painter::Bar bar = Painter::newProportionBarForSummary(summary, nullptr, c.population);
        // Stops here on a mismatch, because the loop below indexes the expected lists by the bar's
        // size.
        ASSERT_EQ(bar.size(), c.values.size());
        double total = 0;
        for (size_t i = 0; i < bar.size(); ++i) {
            EXPECT_NEAR(bar[i].value, c.values[i], 1e-12) << i;
            EXPECT_EQ(bar[i].index, c.indexes[i]) << i;
            // Outlines only on plain bars without a focus.
            EXPECT_EQ(bar[i].width, c.population ? 0 : 0.5);
            total += bar[i].value;
        }
        EXPECT_NEAR(total, 1, 1e-12);
    }
}

// One set of cells is read through the export rows, then drawn, then clicked, so all three have to
// agree on the category of a segment.
TEST_F(CovariateCellTest, CylindersByGearAreRsPropTableAndClicksFindTheirCategory)
{
    auto [cyl, gear, index, labels, count] = splitMtcars("cyl", "gear");
    cyl->setTreat_as_categories(true);
    ASSERT_EQ(count, 3);
    const DSColumnSelection columns = select({cyl});
    Painter painter;
    ASSERT_TRUE(painter.willDrawColumns(columns));
    // The legend takes 40 points for each of the three cylinder categories, the same step its
    // boxes are checked for below.
    EXPECT_EQ(painter.extraHeightForColumns(columns, style.get(), nullptr, 0), 3 * 40);
    const QVariantList cells =
        painter.objectArrayForColumns(columns, index.data(), count, style.get(), nullptr, 0, nullptr, 0);
    ASSERT_EQ(cells.size(), 3);
    const auto &categories = cyl->temp_summary()->nonempty_categories();
    const auto expected = fixture("prop");
    ASSERT_EQ(expected.size(), 3u);
    // j is the gear's cell and k the cylinder category; a fixture row holds the gear in field 1
    // and its proportions in field 2.
    for (size_t j = 0; j < 3; ++j) {
        SCOPED_TRACE(expected[j].at(1));
        EXPECT_EQ(labels[qsizetype(j)], QStringLiteral("gear = %1").arg(QString::fromStdString(expected[j].at(1))));
        const auto p = ds_fixture_list<double>(expected[j].at(2));
        for (size_t k = 0; k < 3; ++k) {
            // The export rows: cylinders 4, 6, 8, each its proportion (0
            // without a segment).
            EXPECT_EQ(painter.infoLabelForObject(cells[qsizetype(j)], qint64(k), cyl).toString(),
                      categories[qsizetype(k)]->longValue());
            EXPECT_NEAR(painter.infoValueForObject(cells[qsizetype(j)], qint64(k), cyl).toDouble(), p[k], 1e-12);
        }
    }
    // The legend's boxes come from drawing it, so the picture has to be written before legend
    // clicks can be tested.
    const QVariant legend = writeCellsPNG(painter, columns, cells, labels, 500, QStringLiteral("cells_proportions"));

    // Clicks on the segments of the first cell answer their categories;
    // beside the stripe, none.
    const DSRect cell = ds_rect_make(0, 200, 500, 60);
    // The cell begins at y = 200, so a hit test that left out the cell's origin would miss the
    // stripe.
    const DSRect stripe = Painter::stripeForCellBounds(cell);
    expectClicksFindTheSegments(painter, cells[0], cell, columns);
    EXPECT_EQ(painter.mouseDownInCell(cells[0], cell, {stripe.minX() - 5, stripe.midY()}, columns), nullptr);

    // The legend's boxes answer their categories; between them, none.
    const auto boxes = legend.value<Painter::LegendBoxes>();
    ASSERT_EQ(boxes.size(), 3);
    for (qsizetype k = 0; k < 3; ++k) {
        const DSPoint centre{boxes[k].box.midX(), boxes[k].box.midY()};
        const auto hit = painter.mouseDownInLegend(legend, centre, columns);
        ASSERT_NE(hit, nullptr);
        EXPECT_EQ(hit->index(), categories[k]->index());
        // Boxes go down the page by 40 points, with y growing upwards. The last box has none below
        // it, so it is compared with its own place less 40 to keep the index inside the list.
        EXPECT_NEAR(boxes[k].box.minY() - (k + 1 < 3 ? boxes[k + 1].box.minY() : boxes[k].box.minY() - 40), 40, 1e-9);
    }
    EXPECT_EQ(painter.mouseDownInLegend(legend, {boxes[0].box.midX(), boxes[0].box.minY() - 8}, columns), nullptr);
}

// Sorting moves the bars away from the order of the labels, so each bar has to remember the cell
// it came from. The test follows that index through the labels and the sorted order.
TEST_F(CovariateCellTest, AWhiteGapAnswersNoCategoryAndSortedBarsKeepTheirLabels)
{
    table->setPrimitiveValue(qlonglong(1), QStringLiteral("proportion_bar_type"));
    table->setPrimitiveValue(true, QStringLiteral("sort_by_lower_ci"));
    auto [cyl, gear, index, labels, count] = splitMtcars("cyl", "gear");
    cyl->setTreat_as_categories(true);
    Painter painter;
    DSColumnSelection plain = select({cyl});
    painter.extraHeightForColumns(plain, style.get(), nullptr, 0);
    // Eight cylinders highlighted: the bars sorted by its lower bound.
    const auto eight = cyl->temp_summary()->nonempty_categories().last();
    // Unlike the plain selection, this one names a category of the column, and the bars are
    // ordered by that category's lower bound.
    DSColumnSelection columns(table);
    columns.addColumn(cyl, {eight});
    const QVariantList cells =
        painter.objectArrayForColumns(columns, index.data(), count, style.get(), nullptr, 0, nullptr, 0);
    ASSERT_EQ(cells.size(), 3);
    // gear 3 has 12 of 15 cars with 8 cylinders, gear 5 two of 5, gear 4 none.
    std::vector<qint64> order;
    for (qsizetype i = 0; i < cells.size(); ++i) {
        // i is the place after sorting, index the cell before it: the second bar has index 2 and
        // must be labelled "gear = 5", not "gear = 4".
        order.push_back(barOf(cells[i]).index);
        EXPECT_EQ(painter.labelForObject(cells[i], i, labels), labels[barOf(cells[i]).index]);
        if (i > 0) {
            EXPECT_GE(barOf(cells[i - 1]).lower_ci, barOf(cells[i]).lower_ci);
        }
    }
    EXPECT_EQ(order, (std::vector<qint64>{0, 2, 1}));
    // The lower bound is Wilson's at 95 %: 12 of 15.
    double bounds[2];
    // The arguments are the count, the total and one minus the confidence level. The lower bound
    // comes to about 0.55, well under the plain proportion of 0.8.
    ds_multinomial_confidence_interval(12, 15, 0.05, bounds);
    EXPECT_NEAR(barOf(cells[0]).lower_ci, bounds[0], 1e-12);
    EXPECT_FALSE(barOf(cells[0]).label2.isEmpty());
    writeCellsPNG(painter, columns, cells, labels, 500, QStringLiteral("cells_proportions_confidence"));

    // The white gaps answer no category.
    expectClicksFindTheSegments(painter, cells[0], ds_rect_make(0, 200, 500, 60), columns);
}

// The two columns share "a" and "b" in a different order, and the second has a missing value,
// which adds no legend entry. The last part paints a bar built by hand to check positions in
// points.
TEST_F(CovariateCellTest, LegendsListSharedLabelsOnceAndThinSegmentsOnlyMoveTheNext)
{
    DSTextDataColumn *first = addTextColumn(table, QStringLiteral("first"), {"a", "b", "c", "a"});
    DSTextDataColumn *second = addTextColumn(table, QStringLiteral("second"), {"b", "a", "d", nullptr});
    table->setNum_records(4);
    first->setTreat_as_categories(true);
    second->setTreat_as_categories(true);
    Painter painter;
    const DSColumnSelection columns = select({first, second});
    EXPECT_EQ(painter.extraHeightForColumns(columns, style.get(), nullptr, 0), 4 * 40);
    QStringList entries;
    for (const auto &entry : Painter::legendEntriesForColumns(columns))
        entries << entry.label;
    EXPECT_EQ(entries, (QStringList{"a", "b", "c", "d"}));
    // One bar per column without an index; no legend answer for two.
    const QVariantList cells = painter.objectArrayForColumns(columns, nullptr, 0, style.get(), nullptr, 0, nullptr, 0);
    ASSERT_EQ(cells.size(), 2);
    const QVariant legend = writeCellsPNG(painter, columns, cells, {"first", "second"}, 400,
                                          QStringLiteral("cells_proportions_columns"));
    // A box for "a" would stand for a category in both columns, so there is no single category for
    // a click to answer.
    EXPECT_FALSE(legend.isValid());

    // A segment of 0.1 points is not painted; the next starts past it.
    const Painter::Bar bar{{{1, 0, 0, 1}, 0.001, 0, 0}, {{0, 0, 1, 1}, 0.5, 1, 0}};
    DSRecordingContext context;
    // On a stripe 100 points wide the red segment is 0.001 * 100 = 0.1 points and the blue one 50.
    // Blue must start at 10 + 0.1, so the unpainted segment still takes its room.
    Painter::drawProportionBar(bar, ds_rect_make(10, 0, 100, 20), &context);
    EXPECT_TRUE(filledBoxes(context, {1, 0, 0, 1}).empty());
    const auto blue = filledBoxes(context, {0, 0, 1, 1});
    ASSERT_EQ(blue.size(), 1u);
    EXPECT_NEAR(blue[0].minX(), 10.1, 1e-9);
    EXPECT_NEAR(blue[0].width(), 50, 1e-9);
}
