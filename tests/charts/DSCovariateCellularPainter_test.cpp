// How a covariate splits the rows into cells: numeric intervals from the
// top, categories in their order with the selected ones and "Other",
// missing values in no cell.
#include "covariate_cell_support.h"

#include "charts/DSCovariateCellularPainter.h"
#include "model/DSColumnCategory.h"
#include "model/DSColumnSummary.h"
#include "model/DSNumericDataColumn.h"
#include "model/DSNumericPartition.h"
#include "model/DSTextDataColumn.h"

#include <cmath>

namespace {

using Cellular = DSCovariateCellularPainter;

} // namespace

TEST_F(CovariateCellTest, NumericCutoffsMakeCellsFromTheLargestValuesDown)
{
    DSNumericDataColumn *x = numbers(QStringLiteral("x"), {5, 10, 15, 20, 25, NAN, 9.99, 19.5});
    x->makeDependencies();
    auto *partition = ds_object_cast<DSNumericPartition>(x->covariate_partition());
    ASSERT_NE(partition, nullptr);
    partition->setPartition_type(2);
    partition->setCustom_interval_cutoffs({10, 20});

    std::vector<int32_t> index;
    QStringList labels;
    ASSERT_EQ(cellsOf(x, index, labels), 3);
    // At or above 20 the top cell; the missing row in none.
    EXPECT_EQ(index, (std::vector<int32_t>{2, 1, 1, 0, 0, 3, 2, 1}));
    EXPECT_EQ(labels, (QStringList{QStringLiteral("20 ≤ x ≤ 25"), QStringLiteral("10 ≤ x < 20"),
                                   QStringLiteral("5 ≤ x < 10")}));

    // Rows outside the mask are in no cell either.
    const uint8_t firstFour[] = {0x0f};
    const auto helper = Cellular::helperForCovariate(x, {}, nullptr, 0, nullptr);
    Cellular::populateIndex(index, nullptr, x, {}, helper, firstFour, 1);
    EXPECT_EQ(index, (std::vector<int32_t>{2, 1, 1, 0, 3, 3, 3, 3}));
}

TEST_F(CovariateCellTest, SelectedCategoriesGetCellsAndTheRestShareOther)
{
    DSTextDataColumn *colour = addTextColumn(table, QStringLiteral("colour"), {"a", "b", "c", "d", nullptr, "b", "d"});
    table->setNum_records(7);
    colour->setTreat_as_categories(true);
    const auto summary = colour->summaryForMask(nullptr, 0, NAN);
    QList<std::shared_ptr<DSColumnCategory>> bd;
    for (const auto &category : summary->nonempty_categories())
        if (category->formattedValue() == QLatin1String("b") || category->formattedValue() == QLatin1String("d"))
            bd.append(category);
    ASSERT_EQ(bd.size(), 2);

    struct Case
    {
        const char *name;
        QList<std::shared_ptr<DSColumnCategory>> selected;
        QStringList labels;
        std::vector<int32_t> cells;
    };
    const Case cases[] = {
        {"b and d selected", bd, {"b", "d", "Other"}, {2, 0, 2, 1, 3, 0, 1}},
        {"none selected", {}, {"a", "b", "c", "d"}, {0, 1, 2, 3, 4, 1, 3}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int32_t> index;
        QStringList labels;
        const qint64 cells = cellsOf(colour, index, labels, c.selected);
        EXPECT_EQ(cells, c.labels.size());
        EXPECT_EQ(labels, c.labels);
        EXPECT_EQ(index, c.cells);
        // The missing row (row 4) is past the last cell.
        EXPECT_GE(index[4], cells);
    }
}

TEST_F(CovariateCellTest, NumbersTreatedAsCategoriesAreLabelledWithTheColumnsName)
{
    DSNumericDataColumn *gear = mtcars("gear");
    gear->setTreat_as_categories(true);
    std::vector<int32_t> index;
    QStringList labels;
    ASSERT_EQ(cellsOf(gear, index, labels), 3);
    EXPECT_EQ(labels, (QStringList{QStringLiteral("gear = 3"), QStringLiteral("gear = 4"), QStringLiteral("gear = 5")}));
    const double *values = nullptr;
    gear->getValues(&values);
    for (size_t row = 0; row < index.size(); ++row)
        EXPECT_EQ(index[row], int32_t(values[row]) - 3) << row;
}
