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
#include "model/DSTimeDataColumn.h"
#include "model/DSTimePartition.h"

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

TEST_F(CovariateCellTest, TimeAndTextCovariatesPutEachRowInTheCellThatHoldsIt)
{
    // Times over 40 days, one missing: each row in the span of its cell,
    // the missing row in none.
    std::vector<double> values;
    for (int d = 0; d < 40; ++d)
        values.push_back(d * 86400.0 + 3600);
    values.push_back(NAN);
    DSTimeDataColumn *when = times(QStringLiteral("when"), values, 60);
    when->makeDependencies();
    const ds_time_stats_s stats = when->calculateStatsForMask(nullptr, 0, 1);
    const QList<double> cuts =
        ds_object_cast<DSTimePartition>(when->covariate_partition())->cutoffsForStats(stats, nullptr);
    ASSERT_GE(cuts.size(), 3);
    std::vector<int32_t> index;
    QStringList labels;
    const qint64 count = cellsOf(when, index, labels);
    EXPECT_EQ(count, cuts.size() - 1);
    EXPECT_EQ(labels.size(), count);
    for (size_t row = 0; row < values.size(); ++row) {
        if (std::isnan(values[row])) {
            EXPECT_GE(index[row], count);
            continue;
        }
        ASSERT_LT(index[row], count) << row;
        EXPECT_GE(values[row], cuts[index[row]]);
        EXPECT_LT(values[row], cuts[index[row] + 1]);
    }

    // Texts in groups by their partition: one cell a range, labelled by
    // it; a blank row in none.
    std::vector<const char *> words{"apple", "banana", "cherry", "damson", "elder", "fig", "grape", "hazel",
                                    "iris", "juniper", "kiwi", nullptr, "lemon", "mango", "nectarine", "olive",
                                    "peach", "quince", "rowan", "sloe", "tamarind", "ugli", "vanilla", "walnut",
                                    "xigua", "yam", "zucchini", "apricot", "bilberry", "carob", "date", "endive",
                                    "feijoa", "guava", "huckleberry", "imbe", "jujube", "kumquat", "lime", "lychee",
                                    "medlar"};
    DSTextDataColumn *word = addTextColumn(table, QStringLiteral("word"), words);
    word->makeDependencies();
    labels.clear();
    const qint64 groups = cellsOf(word, index, labels);
    ASSERT_GT(groups, 1);
    EXPECT_EQ(labels.size(), groups);
    for (size_t row = 0; row < words.size(); ++row) {
        if (!words[row]) {
            EXPECT_GE(index[row], groups);
        } else {
            EXPECT_LT(index[row], groups) << words[row];
        }
    }
    // The cells follow the text order: a word never sorts before a word of
    // an earlier cell.
    for (size_t a = 0; a < words.size(); ++a)
        for (size_t b = 0; b < words.size(); ++b)
            if (words[a] && words[b] && index[a] < index[b]) {
                EXPECT_LT(QString::fromLatin1(words[a]), QString::fromLatin1(words[b]));
            }
}
