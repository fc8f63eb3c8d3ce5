// Pivots on small stored columns: record codes and labels by input kind,
// rows under the mask, ranking and ditto marks, computed aggregations, and
// the export as a new table that survives a save and a reopening in a new
// process.

#include "PivotTestSupport.h"

#include "../model/TimeColumnsTestSupport.h"

#include "model/DSDataRoot.h"
#include "model/DSNumericPartition.h"
#include "model/DSStatDocument.h"
#include "model/DSTimeDataColumn.h"
#include "model/DSTimePartition.h"
#include "model/ds_time_units.h"
#include "pivot/DSAggregationInput.h"
#include "pivot/DSComputeDifferenceAggregation.h"
#include "pivot/DSComputeDivisionAggregation.h"
#include "pivot/DSComputeProductAggregation.h"
#include "pivot/DSComputeSumAggregation.h"
#include "platform/store/DSObjectFactory.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// Builds small in-memory tables and checks what a pivot makes of them. A test adds columns, puts
// them in the slots of the table's first pivot, then calls recomputePivot for the labels and
// recomputeValuesWithMask for the rows and aggregates; results are read only after both. A null
// mask of length 0 takes in all records. Three numberings meet here: a label code, a value index
// under which aggregates are stored, and a display row that ranking can reorder. The last test
// also saves a document and restarts this same program, whose global environment prints the
// reopened table for comparison.
class DSPivotTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        ds_columns_test_setup();
        // Binds the test's column class to the entity name that ds_add_indicator asks for. It runs
        // once, ahead of the suite's tests, so the name is known before any of them inserts an
        // indicator.
        DSObjectFactory::registerClass<TestIndicatorColumn>(QStringLiteral("DSIndicatorLocalColumn"));
    }
};

// The record's display row.
int64_t rowOfRecord(const DSPivot *pivot, int64_t record)
{
    // Goes by way of the value index because ranking moves display rows but leaves value indices
    // alone. The inverse is found by scanning the rows, which is fine at these sizes.
    const int32_t valueIndex = pivot->record2valueIndex()[size_t(record)];
    for (int64_t r = 0; r < pivot->numberOfRows(); ++r)
        if (pivot->convertRowToValueIndex(r) == valueIndex)
            return r;
    // Also the result for a record outside the mask: its value index is -1, which matches no row.
    return -1;
}

TEST_F(DSPivotTest, CodesAreMixedRadixOfTheLabels)
{
    ColumnsFixture tables;
    std::vector<double> a, b;
    // The nested loops write the records in code order, one for each pair of labels, so record
    // number and code coincide: record i * 4 + j holds a = i, b = j.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j) {
            a.push_back(i);
            b.push_back(j);
        }
    DSNumericColumn *first = tables.addColumn(a, QStringLiteral("a"));
    DSNumericColumn *second = tables.addColumn(b, QStringLiteral("b"));
    first->setTreat_as_categories(true);
    second->setTreat_as_categories(true);
    DSPivot *pivot = ds_pivot_on(tables.table(), {first, second});
    pivot->recomputePivot();
    pivot->recomputeValuesWithMask(nullptr, 0);
    // An input's width is the product of the label counts after it, and its stride is the width
    // times its own count: b has width 1, a has width 4 and stride 3 * 4 = 12.
    EXPECT_EQ(pivot->widthForPivot(0), 4);
    EXPECT_EQ(pivot->widthForPivot(1), 1);
    EXPECT_EQ(pivot->strideForPivot(0), 12);
    // Record 9 holds a = 2, b = 1.
    EXPECT_EQ(pivot->record2labelIndex()[9], 9);
    const int64_t r = rowOfRecord(pivot, 9);
    EXPECT_EQ(pivot->convertRowToLabelIndex(r), 9);
    // Decoding code 9 gives back the labels: 9 / 4 = 2 for a, and the remainder 1 for b.
    EXPECT_EQ(pivot->labelPositionForRow(0, r), 2);
    EXPECT_EQ(pivot->labelPositionForRow(1, r), 1);
    EXPECT_EQ(pivot->labelForPivot(0, 2), QStringLiteral("2"));
    EXPECT_EQ(pivot->labelForPivot(1, 1), QStringLiteral("1"));
    EXPECT_EQ(pivot->numberOfRows(), 12);
}

// Codes are exact integers: five inputs of 2,000 labels make codes near
// 3.2e16, past 2^53, where two codes 1 apart are one double; 7,000 labels
// each pass 2^63 - 1, and then there is no row rather than merged ones.
TEST_F(DSPivotTest, CodesStayExactAndNeverOverflow)
{
    for (const int64_t levels : {2000, 7000}) {
        ColumnsFixture tables;
        // The diagonal gives every input all its labels; two more records
        // differ only in the last input, at the largest codes.
        std::vector<std::vector<double>> values(5);
        // Record i holds the value i in all five columns, so each column has exactly `levels`
        // distinct labels.
        for (int64_t i = 0; i < levels; ++i)
            for (auto &column : values)
                column.push_back(double(i));
        // With 2,000 levels these records are (1999, 1999, 1999, 1999, 0) and the same with 1 at
        // the end. Their codes are 3.2e16 - 2000 and 3.2e16 - 1999; doubles are 4 apart at that
        // size, so both would round to one value.
        for (double last : {0.0, 1.0}) {
            for (size_t k = 0; k < 4; ++k)
                values[k].push_back(double(levels - 1));
            values[4].push_back(last);
        }
        QList<DSColumn *> inputs;
        for (size_t k = 0; k < values.size(); ++k) {
            DSNumericColumn *column = tables.addColumn(values[k], QStringLiteral("c%1").arg(k));
            column->setTreat_as_categories(true);
            inputs << column;
        }
        DSPivot *pivot = ds_pivot_on(tables.table(), inputs);
        pivot->recomputePivot();
        pivot->recomputeValuesWithMask(nullptr, 0);
        // 7000^5 is about 1.68e19, beyond the 9.22e18 a signed 64-bit code can hold. The pivot
        // then reports a message and has no rows, so the row checks below don't apply.
        if (levels == 7000) {
            EXPECT_EQ(pivot->numberOfRows(), 0);
            EXPECT_FALSE(pivot->overflowMessage().isEmpty());
            continue;
        }
        // Null, not merely empty, is what says that the codes fitted.
        EXPECT_TRUE(pivot->overflowMessage().isNull());
        // One row a record: 2,000 from the diagonal and the 2 extra ones. Fewer would mean that
        // two codes had been merged.
        ASSERT_EQ(pivot->numberOfRows(), levels + 2);
        // Rows follow code order, so the last three share 1999 in the first four inputs and end in
        // 0, 1 and 1999.
        const int64_t r = pivot->numberOfRows() - 1;
        EXPECT_GT(pivot->convertRowToLabelIndex(r), int64_t(1) << 53);
        EXPECT_EQ(pivot->labelPositionForRow(4, r), levels - 1);  // the diagonal's last record
        EXPECT_EQ(pivot->labelPositionForRow(4, r - 1), 1);
        EXPECT_EQ(pivot->labelPositionForRow(4, r - 2), 0);
        EXPECT_EQ(pivot->labelPositionForRow(3, r - 2), levels - 1);
    }
}

TEST_F(DSPivotTest, LabelsByInputKind)
{
    TimeColumnsFixture tables;
    DSNumericColumn *x = tables.addColumn({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, NAN}, QStringLiteral("x"));
    auto *cuts = ds_object_cast<DSNumericPartition>(x->pivot_partition());
    cuts->setPartition_type(2);
    // Two cutoffs make three bins, and the NaN record adds "Missing", hence the four labels
    // expected below.
    cuts->setCustom_interval_cutoffs({3, 6});
    // Left as a plain numeric column, so this is binning with no spread at all: eleven records,
    // all 4.
    DSNumericColumn *same = tables.addColumn(std::vector<double>(11, 4), QStringLiteral("same"));
    // The null entry at record 4 is the missing text. With a, b and c before it, "Missing" lands
    // at position 3.
    DSTextColumn *text = tables.addTextColumn({"b", "a", "c", "a", nullptr, "b", "c", "a", "b", "c", "a"},
                                              QStringLiteral("s"));
    text->setTreat_as_categories(true);
    DSPivot *pivot = ds_pivot_on(tables.table(), {x, same, text});
    pivot->recomputePivot();
    pivot->recomputeValuesWithMask(nullptr, 0);

    // Numeric bins run from the highest down, then "Missing".
    ASSERT_EQ(pivot->numberOfLabelsForPivot(0), 4);
    EXPECT_EQ(pivot->labelForPivot(0, 3), QStringLiteral("Missing"));
    EXPECT_EQ(pivot->labelPositionForRow(0, rowOfRecord(pivot, 9)), 0);  // x = 10
    // The lowest bin is the last of the three, position 2, just ahead of "Missing" at 3.
    EXPECT_EQ(pivot->labelPositionForRow(0, rowOfRecord(pivot, 0)), 2);  // x = 1
    EXPECT_EQ(pivot->labelPositionForRow(0, rowOfRecord(pivot, 10)), 3);
    EXPECT_EQ(pivot->labelPositionForRow(0, 0), 0);  // code order: highest bin first
    // One distinct value: one label for every record.
    EXPECT_EQ(pivot->numberOfLabelsForPivot(1), 1);
    // Text categories ascending, then "Missing" with the value "".
    EXPECT_EQ(pivot->numberOfLabelsForPivot(2), 4);
    EXPECT_EQ(pivot->labelForPivot(2, 0), QStringLiteral("a"));
    EXPECT_EQ(pivot->labelForPivot(2, 3), QStringLiteral("Missing"));
    // QString compares a null and an empty string as equal, so this holds for either.
    EXPECT_EQ(pivot->stringValueForPivot(2, 3), QString());
}

// An indicator has no partition: it takes the category route, its labels
// FALSE, TRUE and "Missing" whether or not it is treated as categories.
TEST_F(DSPivotTest, AnIndicatorInputTakesTheCategoryRoute)
{
    for (const bool categories : {true, false}) {
        ColumnsFixture tables;
        // Records 0, 2 and 5 are true, 1 and 4 false, 3 missing: three labels, and each of them
        // gets a row.
        TestIndicatorColumn *flag = ds_add_indicator(tables, {1, 0, 1, NAN, 0, 1});
        flag->setTreat_as_categories(categories);
        EXPECT_FALSE(flag->pivot_partition());
        DSPivot *pivot = ds_pivot_on(tables.table(), {flag});
        pivot->recomputePivot();
        pivot->recomputeValuesWithMask(nullptr, 0);
        ASSERT_EQ(pivot->numberOfLabelsForPivot(0), 3);
        EXPECT_EQ(pivot->labelForPivot(0, 0), QStringLiteral("FALSE"));
        EXPECT_EQ(pivot->labelForPivot(0, 1), QStringLiteral("TRUE"));
        EXPECT_EQ(pivot->labelForPivot(0, 2), QStringLiteral("Missing"));
        EXPECT_EQ(pivot->stringValueForPivot(0, 2), QString());
        EXPECT_EQ(pivot->numberOfRows(), 3);
        EXPECT_EQ(pivot->labelPositionForRow(0, rowOfRecord(pivot, 5)), 1);
        EXPECT_EQ(pivot->labelPositionForRow(0, rowOfRecord(pivot, 3)), 2);
        auto *count = ds_object_cast<DSAggregation>(tables.table()->aggregationAtIndex(0));
        // Unranked, row 1 is the TRUE label, with records 0, 2 and 5. The aggregate is stored by
        // value index, so the row is converted first.
        EXPECT_EQ(count->doubleValueAtIndex(pivot->convertRowToValueIndex(1)), 3);
    }
}

TEST_F(DSPivotTest, RowsUnderTheMask)
{
    ColumnsFixture tables;
    DSNumericColumn *c = tables.addColumn({1, 1, 2, 3, 3, 3}, QStringLiteral("c"));
    c->setTreat_as_categories(true);
    DSTable *table = tables.table();
    // The table's own default: no input, a count of rows.
    auto *pivot = ds_object_cast<DSPivot>(table->pivotAtIndex(0));
    auto *count = ds_object_cast<DSAggregation>(table->aggregationAtIndex(0));
    ASSERT_TRUE(pivot && count);
    // With no input there is nothing to split by, so all six records fall into a single row.
    pivot->recomputePivot();
    pivot->recomputeValuesWithMask(nullptr, 0);
    EXPECT_EQ(pivot->numberOfRows(), 1);
    EXPECT_EQ(count->doubleValueAtIndex(0), 6);
    // A non-null mask of length 0 is not the same as a null one: it takes in no record, so even
    // the single row of the pivot without inputs goes away.
    const uint8_t none = 0;
    pivot->recomputeValuesWithMask(&none, 0);
    EXPECT_EQ(pivot->numberOfRows(), 0);

    // Records outside the mask make no row, but their labels stay.
    pivot->addInput(0, c);
    // Bits 0 to 2, lowest bit first: records 0, 1 and 2, with the values 1, 1 and 2. That leaves a
    // row of two records and a row of one.
    const uint8_t firstThree = 0x07;
    pivot->recomputePivot();
    pivot->recomputeValuesWithMask(&firstThree, 1);
    // Labels come from recomputePivot, which is given no mask, so the value 3 keeps its label
    // though none of its records is taken.
    EXPECT_EQ(pivot->numberOfLabelsForPivot(0), 3);
    EXPECT_EQ(pivot->numberOfRows(), 2);
    EXPECT_EQ(count->doubleValueAtIndex(0), 2);
    EXPECT_EQ(count->doubleValueAtIndex(1), 1);
}

// Many records and few codes: the rows are numbered by counting each
// code's records, and the table's count of rows reads those counts. A mask
// that leaves one code without records renumbers the rest; every row's
// count must still be its records' under the mask, counted here one by one.
TEST_F(DSPivotTest, RowsOfManyRecordsCountTheirRecordsUnderTheMask)
{
    // Not a multiple of 8 (25,000 * 8 + 3), so the last byte of the mask is only partly used.
    constexpr int64_t n = 200003;
    std::vector<double> a(n), b(n);
    std::vector<uint8_t> mask(size_t(ds_mask_bytes(n)), 0);
    for (int64_t i = 0; i < n; ++i) {
        a[size_t(i)] = double(i % 3);
        b[size_t(i)] = double(ds_hashed_levels(i, 2654435761, 2));
        // Leaves out every record of a = 1, b = 0 and a tenth of the rest.
        if (!(a[size_t(i)] == 1 && b[size_t(i)] == 0) && ds_hashed(i, 7919, 10) != 0)
            ds_mask_set(mask.data(), i);
    }
    ColumnsFixture tables;
    DSNumericColumn *first = tables.addColumn(a, QStringLiteral("a"));
    DSNumericColumn *second = tables.addColumn(b, QStringLiteral("b"));
    first->setTreat_as_categories(true);
    second->setTreat_as_categories(true);
    DSTable *table = tables.table();
    auto *count = ds_object_cast<DSAggregation>(table->aggregationAtIndex(0));
    DSPivot *pivot = ds_pivot_on(table, {first, second});
    pivot->recomputePivot();
    pivot->recomputeValuesWithMask(mask.data(), qint64(mask.size()));
    // Three labels by two make six codes; the mask empties code 1 * 2 + 0 = 2, which leaves five
    // rows.
    ASSERT_EQ(pivot->numberOfRows(), 5);
    std::vector<int64_t> expected(6, 0);
    const std::vector<int32_t> &rows = pivot->record2valueIndex();
    for (int64_t i = 0; i < n; ++i) {
        // The same mixed radix as the pivot's, worked out from the raw values: b has two labels,
        // so a has width 2.
        const int64_t code = int64_t(a[size_t(i)]) * 2 + int64_t(b[size_t(i)]);
        const bool taken = ds_mask_test(mask.data(), i);
        expected[size_t(code)] += taken;
        // Value indices close the gap left by code 2: codes 0 and 1 keep their number, codes 3, 4
        // and 5 become 2, 3 and 4. A record outside the mask has -1.
        ASSERT_EQ(rows[size_t(i)], !taken ? -1 : code < 2 ? code : code - 1) << i;
    }
    for (int64_t r = 0; r < 5; ++r) {
        // The way back, from value index to code: 0 and 1 stay, 2, 3 and 4 give 3, 4 and 5. Here r
        // is a value index, so the count is read without converting a display row.
        const int64_t code = pivot->valueIndex2labelIndex()[size_t(r)];
        EXPECT_EQ(code, r < 2 ? r : r + 1);
        EXPECT_EQ(count->doubleValueAtIndex(r), double(expected[size_t(code)])) << r;
    }
}

TEST_F(DSPivotTest, RankingAndDittoMarks)
{
    ColumnsFixture tables;
    // Groups 0..3 of g with x means 3, NaN, 1, 2; h splits each in two.
    DSNumericColumn *g = tables.addColumn({0, 0, 1, 1, 2, 2, 3, 3}, QStringLiteral("g"));
    DSNumericColumn *h = tables.addColumn({0, 1, 0, 1, 0, 1, 0, 1}, QStringLiteral("h"));
    // Group 2 averages 1 and 5 to 3 and so ties with group 0. Descending order is therefore 3, 3,
    // 2, NaN, and ascending order NaN, 2, 3, 3.
    DSNumericColumn *x = tables.addColumn({3, 3, NAN, NAN, 1, 5, 2, 2}, QStringLiteral("x"));
    g->setTreat_as_categories(true);
    h->setTreat_as_categories(true);
    DSTable *table = tables.table();
    DSColumnAggregation *mean = ds_add_aggregation(table, x, 0);
    DSPivot *pivot = ds_pivot_on(table, {g});
    // Recomputes and lists the means from the top row down. Each call is needed after a change of
    // sorting or inputs, and the means are fetched through the value index because ranking only
    // changes which row shows it.
    const auto order = [&]() {
        pivot->recomputePivot();
        pivot->recomputeValuesWithMask(nullptr, 0);
        std::vector<double> means;
        for (int64_t r = 0; r < pivot->numberOfRows(); ++r)
            means.push_back(mean->doubleValueAtIndex(pivot->convertRowToValueIndex(r)));
        return means;
    };
    EXPECT_TRUE(pivot->wantsDittoMarksForPivot(0));
    pivot->setSort_by_aggregation(mean);
    std::vector<double> means = order();
    ASSERT_EQ(means.size(), 4u);
    EXPECT_EQ(means[0], 3);
    EXPECT_EQ(means[2], 2);
    EXPECT_TRUE(std::isnan(means[3])) << "NaN last descending";
    // Ranking by a value can separate rows with equal labels, and with no fixed input the marks
    // are off.
    EXPECT_FALSE(pivot->wantsDittoMarksForPivot(0));
    pivot->setSort_aggregation_ascending(true);
    means = order();
    EXPECT_TRUE(std::isnan(means[0])) << "NaN first ascending";
    EXPECT_EQ(means[1], 2);

    // Within the groups of g: its labels stay together, in label order,
    // ranked inside by h's means.
    pivot->addInput(1, h);
    // ds_pivot_on set the count to 1 for the single column g; the second slot needs it at 2.
    table->setPrimitiveValue(2, QStringLiteral("pivot_input_count"));
    // The first input is held in label order, and the ranking works only among the rows that share
    // its label.
    pivot->setFixed_input_count(1);
    pivot->setSort_aggregation_ascending(false);
    means = order();
    ASSERT_EQ(means.size(), 8u);
    // Pairs by g: 3 and 3, two NaN, then 5 before 1, then 2 and 2. The NaN group stays second
    // although NaN ranks last, because g itself is not ranked.
    const double expected[] = {3, 3, NAN, NAN, 5, 1, 2, 2};
    for (int64_t r = 0; r < 8; ++r) {
        EXPECT_EQ(pivot->labelPositionForRow(0, r), r / 2) << r;
        // NaN equals nothing, itself included, so those two rows are checked by label position
        // only.
        if (!std::isnan(expected[r])) {
            EXPECT_EQ(means[size_t(r)], expected[r]) << r;
        }
    }
    EXPECT_EQ(pivot->labelPositionForRow(1, 4), 1);  // 5 before 1 in g = 2
    // g is fixed, so its equal labels stay together and keep their marks; h is ranked within them
    // and has none until the ranking is removed.
    EXPECT_TRUE(pivot->wantsDittoMarksForPivot(0));
    EXPECT_FALSE(pivot->wantsDittoMarksForPivot(1));
    pivot->setSort_by_aggregation(nullptr);
    EXPECT_TRUE(pivot->wantsDittoMarksForPivot(1));
}

// Adds an enabled computed aggregation at the end of the table's list. The entity name must be
// that of T, since the cast result is used unchecked. The order of sources is the order of
// operands: it decides what is subtracted or divided by what, and which input inputAtIndex
// returns.
template <class T>
T *addComputed(DSTable *table, const char *entity, const QList<DSAggregation *> &sources)
{
    auto *computed = ds_object_cast<T>(table->insertNewObjectOfEntity(QString::fromLatin1(entity)));
    computed->setIs_enabled(true);
    computed->setValue(QVariant::fromValue<DSManagedObject *>(table), QStringLiteral("table"));
    // The table is set first and the list is read afterwards, the same sequence as in
    // ds_add_aggregation.
    table->insertAggregation(computed, table->sortedAggregations().size() - 1);
    for (DSAggregation *source : sources)
        computed->addInputAggregation(source);
    return computed;
}

TEST_F(DSPivotTest, ComputedAggregations)
{
    ColumnsFixture tables;
    // Group 0: x present, y missing; group 1: both missing.
    DSNumericColumn *g = tables.addColumn({0, 0, 1}, QStringLiteral("g"));
    DSNumericColumn *x = tables.addColumn({1, 2, NAN}, QStringLiteral("x"));
    DSNumericColumn *y = tables.addColumn({NAN, NAN, NAN}, QStringLiteral("y"));
    DSNumericColumn *c = tables.addColumn({7, 8, 8}, QStringLiteral("c"));
    g->setTreat_as_categories(true);
    c->setTreat_as_categories(true);
    DSTable *table = tables.table();
    // The count of rows that the table has from the start; the aggregations added below come after
    // it.
    auto *rows = ds_object_cast<DSAggregation>(table->aggregationAtIndex(0));
    // Counts the values that are present, not the records: count(x) is 2 in group 0 and 0 in group
    // 1, and count(y) is 0 in both.
    DSColumnAggregation *countX = ds_add_aggregation(table, x, 21);
    DSColumnAggregation *countY = ds_add_aggregation(table, y, 21);
    DSColumnAggregation *byC = ds_add_aggregation(table, c, 21);
    auto *sum = addComputed<DSComputeSumAggregation>(table, "DSComputeSumAggregation", {rows, countX, countY});
    auto *difference =
        addComputed<DSComputeDifferenceAggregation>(table, "DSComputeDifferenceAggregation", {rows, countX});
    auto *product = addComputed<DSComputeProductAggregation>(table, "DSComputeProductAggregation", {rows, countX});
    auto *quotient = addComputed<DSComputeDivisionAggregation>(table, "DSComputeDivisionAggregation", {countX, countY});
    // A computed aggregation reads another; a category input reads its count.
    auto *nested = addComputed<DSComputeSumAggregation>(table, "DSComputeSumAggregation", {sum, byC, byC});
    // c is 7, 8, 8, so group 0 has one record with 8. No record of c holds 99, which stands for a
    // category that has gone: its input has a null name and the value NaN.
    nested->inputAtIndex(1)->setCategory_value(QCborValue(8.0));
    nested->inputAtIndex(2)->setCategory_value(QCborValue(99.0));
    DSPivot *pivot = ds_pivot_on(table, {g});
    pivot->recomputePivot();
    pivot->recomputeValuesWithMask(nullptr, 0);

    EXPECT_EQ(sum->name(), QStringLiteral("count + count(x) + count(y)"));
    // The minus and multiplication signs are not ASCII, hence fromUtf8 here and on the next line.
    EXPECT_EQ(difference->name(), QString::fromUtf8("count \u2212 count(x)"));
    EXPECT_EQ(product->name(), QString::fromUtf8("count \u00D7 count(x)"));
    EXPECT_EQ(quotient->name(), QStringLiteral("count(x) / count(y)"));
    EXPECT_EQ(quotient->functionName(), QStringLiteral("Aggregate Quotient"));
    EXPECT_TRUE(quotient->canServeAsInput());
    EXPECT_EQ(nested->inputAtIndex(1)->name(), QStringLiteral("count(8)"));
    EXPECT_TRUE(nested->inputAtIndex(2)->name().isNull());

    // Group 0 has 2 records, count(x) 2 and count(y) 0.
    EXPECT_EQ(sum->doubleValueAtIndex(0), 2 + 2 + 0);
    EXPECT_EQ(difference->doubleValueAtIndex(1), 1 - 0);
    EXPECT_EQ(product->doubleValueAtIndex(0), 2 * 2);
    // Division follows floating-point rules instead of being trapped: 2 / 0 is infinite in group
    // 0, 0 / 0 is NaN in group 1.
    EXPECT_TRUE(std::isinf(quotient->doubleValueAtIndex(0))) << "count / 0";
    EXPECT_TRUE(std::isnan(quotient->doubleValueAtIndex(1))) << "0 / 0";
    // The gone category reads NaN, never the source's plain count.
    EXPECT_EQ(nested->inputAtIndex(1)->doubleValueAtIndex(0), 1);
    EXPECT_TRUE(std::isnan(nested->inputAtIndex(2)->doubleValueAtIndex(0)));
    // One NaN input makes the whole sum NaN.
    EXPECT_TRUE(std::isnan(nested->doubleValueAtIndex(0)));
    // An empty category value turns the input back into the plain count of c, 2 in group 0, so the
    // sum becomes 4 + 1 + 2 = 7. Only the values are recomputed, as the labels of g have not
    // changed.
    nested->inputAtIndex(2)->setCategory_value(QCborValue());
    pivot->recomputeValuesWithMask(nullptr, 0);
    EXPECT_EQ(nested->doubleValueAtIndex(0), 4 + 1 + 2);
}

// One line a column of the table: name, kind and the values as text.
QString describeTable(DSTable *table)
{
    // Two processes compare tables by this text, so it has to show any difference in names, kinds,
    // order or values.
    QStringList lines;
    lines << table->name() + QStringLiteral(" rows=") + QString::number(table->num_records());
    for (DSColumn *column : table->sortedColumns()) {
        QStringList cells;
        if (auto *numeric = ds_object_cast<DSNumericColumn>(column)) {
            const double *values = nullptr;
            const qint64 n = numeric->getValues(&values);
            // Seventeen significant digits tell any two different doubles apart, so equal text
            // means equal numbers.
            for (qint64 i = 0; i < n; ++i)
                cells << QString::number(values[i], 'g', 17);
            cells.prepend(QStringLiteral("numeric"));
        } else if (auto *text = ds_object_cast<DSTextColumn>(column)) {
            const char *const *values = nullptr;
            const qint64 n = text->getTextValues(&values);
            for (qint64 i = 0; i < n; ++i)
                cells << QString::fromUtf8(values[i] ? values[i] : "<none>");
            cells.prepend(QStringLiteral("text"));
        } else if (auto *time = ds_object_cast<DSTimeColumn>(column)) {
            const double *values = nullptr, *intervals = nullptr;
            const qint64 n = time->getTimeValues(&values, &intervals);
            for (qint64 i = 0; i < n; ++i)
                cells << QString::number(values[i], 'g', 17) + u'/' + QString::number(intervals[i], 'g', 17);
            cells.prepend(QStringLiteral("time"));
        }
        lines << column->name() + u':' + cells.join(u' ');
    }
    return lines.join(u'\n');
}

// Midnight of 2013-09-03.
constexpr double k_firstDay = 399945600;

// A document whose table "t" holds a category column, a day column and a
// value column, with a ranked pivot on the first two.
struct PivotDocument
{
    DSStatDocument document;
    DSDataTable *table = nullptr;

    PivotDocument()
    {
        document.initWithType(DSStatDocument::nativeType);
        table = ds_object_cast<DSDataTable>(document.active_table());
        table->setName(QStringLiteral("t"));
        DSManagedObjectContext *context = document.managedObjectContext();
        auto *c = context->insertNewObject<DSNumericDataColumn>(QStringLiteral("DSNumericDataColumn"));
        auto *d = context->insertNewObject<DSTimeDataColumn>(QStringLiteral("DSTimeDataColumn"));
        auto *x = context->insertNewObject<DSNumericDataColumn>(QStringLiteral("DSNumericDataColumn"));
        c->setName(QStringLiteral("c"));
        d->setName(QStringLiteral("d"));
        x->setName(QStringLiteral("x"));
        table->insertNewColumns({c, d, x}, 0);
        // Record i has c = 1 or 2 in turn, day i / 2 and x = i + 1. Each pair of c and day occurs
        // once, so the pivot has six rows and each mean is just the x of its record.
        const double cs[] = {1, 2, 1, 2, 1, 2}, xs[] = {1, 2, 3, 4, 5, 6};
        for (int i = 0; i < 6; ++i) {
            c->appendValue(cs[i]);
            d->appendTimeValue(k_firstDay + 86400 * (i / 2), 86400);
            x->appendValue(xs[i]);
        }
        // The values were appended to the columns directly, so the table is told its record count
        // here.
        table->setNum_records(6);
        DSDataColumn::saveAfterImport({c, d, x});
        c->setTreat_as_categories(true);
        // Periods of a day: finer than the partition's own choice.
        auto *periods = ds_object_cast<DSTimePartition>(d->pivot_partition());
        // The resolution level is a distance from the unit the partition picks for these
        // statistics. Subtracting the day unit gives the steps that lead from that choice to days.
        const qint64 unit = periods->timeUnitForStats(d->calculateStatsForMask(nullptr, 0, 1));
        periods->setTime_resolution_level(unit - ds_time_unit_day);
        DSColumnAggregation *mean = ds_add_aggregation(table, x, 0);
        // c is treated as categories, so on export this count becomes one column for each
        // category, "c = 1" and "c = 2".
        ds_add_aggregation(table, c, 21);
        ds_add_aggregation(table, d, 10);
        DSPivot *pivot = ds_pivot_on(table, {c, d});
        pivot->setSort_by_aggregation(mean);
        context->processPendingChanges();
        // Labels and rows are ready when the constructor ends, so a test can export at once.
        pivot->recomputePivot();
        pivot->recomputeValuesWithMask(nullptr, 0);
    }
    DSPivot *pivot() const { return ds_object_cast<DSPivot>(table->pivotAtIndex(0)); }
};

TEST_F(DSPivotTest, ExportedTableSurvivesASaveAndAReopening)
{
    PivotDocument source;
    DSPivot *pivot = source.pivot();
    ASSERT_EQ(pivot->numberOfRows(), 6);
    DSDataTable *exported = pivot->insertDataTableInManagedObjectContext(source.document.managedObjectContext());
    ASSERT_TRUE(exported);
    EXPECT_EQ(exported->name(), QStringLiteral("t Pivot"));
    EXPECT_EQ(exported->num_records(), 6);
    // Second in the document, after "t". The child process relies on this when it asks for the
    // table at index 1.
    EXPECT_EQ(exported->index(), 1);
    EXPECT_TRUE(exported->showRecords());
    const QList<DSColumn *> columns = exported->sortedColumns();
    QStringList names;
    for (DSColumn *column : columns)
        names << column->name();
    // Inputs come first in slot order, then the aggregations in table order: 2 + 1 + 1 + 2 + 1 = 7
    // columns.
    EXPECT_EQ(names, QStringList({QStringLiteral("c"), QStringLiteral("d"), QStringLiteral("count"),
                                  QStringLiteral("mean(x)"), QStringLiteral("c = 1"), QStringLiteral("c = 2"),
                                  QStringLiteral("min(d)")}));
    // An assertion that stops the test, because the lines below index up to columns[6].
    ASSERT_EQ(columns.size(), 7);
    EXPECT_TRUE(ds_object_cast<DSNumericColumn>(columns[0]));
    EXPECT_TRUE(ds_object_cast<DSTimeColumn>(columns[1]));
    // The smallest of a time column is itself a time, so its export keeps the time kind.
    EXPECT_TRUE(ds_object_cast<DSTimeColumn>(columns[6]));
    // Ranked by mean(x), highest first: c = 2 on the last day first.
    const double *means = nullptr;
    ASSERT_EQ(ds_object_cast<DSNumericColumn>(columns[3])->getValues(&means), 6);
    // The top row is record 5, with x = 6, c = 2 and day 5 / 2 = 2; the bottom row is record 0,
    // with x = 1.
    EXPECT_EQ(means[0], 6);
    EXPECT_EQ(means[5], 1);
    const double *categories = nullptr;
    ds_object_cast<DSNumericColumn>(columns[0])->getValues(&categories);
    EXPECT_EQ(categories[0], 2);
    const double *days = nullptr;
    ds_object_cast<DSTimeColumn>(columns[1])->getTimeValues(&days, nullptr);
    EXPECT_EQ(days[0], k_firstDay + 2 * 86400);

    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("pivot.ostrel"));
    DSError error;
    ASSERT_TRUE(source.document.writeSafelyToURL(QUrl::fromLocalFile(path), DSStatDocument::nativeType,
                                                 DSSaveOperation::SaveAs, &error))
        << error.localizedDescription.toStdString();
    const QString described = describeTable(exported);

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // This variable alone makes the new process a child: ChildEnvironment finds it, prints the
    // table and exits before any test starts.
    env.insert(QStringLiteral("OSTREL_PIVOT_CHILD_OPEN"), path);
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // On Linux this path is the running executable itself, so parent and child share the same code
    // and the same describeTable.
    child.start(QStringLiteral("/proc/self/exe"), QStringList());
    ASSERT_TRUE(child.waitForFinished(60000));
    EXPECT_EQ(child.exitCode(), 0);
    const QString out = QString::fromUtf8(child.readAllStandardOutput());
    // The child's standard output can also hold the test framework's own lines, so the table is
    // cut out between two markers.
    const qsizetype begin = out.indexOf(QStringLiteral("BEGIN-OUTPUT\n")), end = out.indexOf(QStringLiteral("\nEND-OUTPUT"));
    ASSERT_TRUE(begin >= 0 && end > begin) << out.toStdString();
    // 13 is the length of "BEGIN-OUTPUT" and its line break, and the end marker starts with the
    // break that precedes it, so exactly the described text remains.
    EXPECT_EQ(out.mid(begin + 13, end - begin - 13), described);
}

// The child of the test above: prints the reopened package's second table.
class ChildEnvironment : public ::testing::Environment
{
public:
    // The framework calls this before the first test suite. In the child it ends the process,
    // without which the export test would run again there and start a child of its own.
    void SetUp() override
    {
        const QString path = qEnvironmentVariable("OSTREL_PIVOT_CHILD_OPEN");
        // An ordinary run has no such variable and goes on to the tests.
        if (path.isEmpty())
            return;
        // SetUpTestSuite has not run at this point, so the child does the common setup itself
        // before it opens a document.
        ds_columns_test_setup();
        DSStatDocument document;
        DSError error;
        if (!document.readFromURL(QUrl::fromLocalFile(path), DSStatDocument::nativeType, &error)) {
            std::fprintf(stderr, "child: open failed: %s\n", qPrintable(error.localizedDescription));
            // Exit codes separate the failures: 1 for a package that can't be opened, 2 for one
            // without a second table. The parent expects 0.
            std::exit(1);
        }
        DSDataRoot *root = DSDataRoot::fetchDataRootFromContext(*document.managedObjectContext());
        DSTable *table = root ? root->tableAtIndex(1) : nullptr;
        if (!table)
            std::exit(2);
        std::fputs("BEGIN-OUTPUT\n", stdout);
        std::fputs(describeTable(table).toUtf8().constData(), stdout);
        std::fputs("\nEND-OUTPUT\n", stdout);
        std::fflush(stdout);
        std::exit(0);
    }
};

// The initializer registers the environment before main runs the tests. The framework takes
// ownership of the object and deletes it; the variable exists only for that side effect.
[[maybe_unused]] const auto *s_environment = ::testing::AddGlobalTestEnvironment(new ChildEnvironment);

} // namespace
