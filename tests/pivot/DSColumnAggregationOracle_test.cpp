// Every aggregation tag per pivot group of a generated table of 1,000,000
// records (frequency weights 0 to 3, missing values, a row mask, two
// inputs), weighted and not, against R on the weight-expanded rows
// (fixtures/make_aggregations.R, which holds the same formulas), once on
// values around 0 and once on 1e9 + U(0, 1), where sums of squares about
// zero lose every digit.

#include "PivotTestSupport.h"

#include "model/DSNumericPartition.h"
#include "model/ds_row_mask.h"

#include <QFile>
#include <QHash>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The expected values hold for exactly this many rows. The 4 values of a and 3 of b combine into
// 12 groups of some 83,333 rows each.
constexpr int64_t k_oracleRows = 1000000;

// "column,a,b,tag" -> value, from fixtures/NAME.
QHash<QString, double> rValues(const char *name)
{
    // A file that cannot be opened gives an empty hash, which the caller notices from the number
    // of entries.
    QHash<QString, double> values;
    QFile file(QStringLiteral(OSTREL_TEST_SOURCE_DIR "/fixtures/") + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly))
        return values;
    file.readLine();
    while (!file.atEnd()) {
        const QList<QByteArray> fields = file.readLine().trimmed().split(',');
        // Lines without exactly five fields are skipped. The first four fields, joined again by
        // commas, form the key.
        if (fields.size() == 5)
            values.insert(QString::fromLatin1(fields[0] + ',' + fields[1] + ',' + fields[2] + ',' + fields[3]),
                          fields[4] == "NaN" ? NAN : fields[4].toDouble());
    }
    return values;
}

TEST(DSColumnAggregationOracle, EveryTagPerGroupEqualsR)
{
    ds_columns_test_setup();
    const QHash<QString, double> expected = rValues("aggregations.csv");
    const QHash<QString, double> unweighted = rValues("aggregations_unweighted.csv");
    // 2 value columns x 12 groups x 111 tags = 2664. The 111 are the 110 tags listed below and tag
    // 22, which is checked on its own.
    ASSERT_EQ(expected.size(), 2664);
    ASSERT_EQ(unweighted.size(), 2664);

    ColumnsFixture tables;
    std::vector<double> a(k_oracleRows), w(k_oracleRows), y(k_oracleRows), x(k_oracleRows), big(k_oracleRows);
    std::vector<const char *> b(k_oracleRows);
    static const char *const regions[] = {"east", "north", "south"};
    // All bits start at 0, which leaves a row out; the loop sets the bits of the rows that take
    // part.
    std::vector<uint8_t> mask(size_t(ds_mask_bytes(k_oracleRows)), 0);
    for (int64_t i = 0; i < k_oracleRows; ++i) {
        a[size_t(i)] = double(i % 4);
        b[size_t(i)] = regions[i % 3];
        // Each value depends only on the row number, so the table is the same on every run and R
        // can build it from the same formulas.
        w[size_t(i)] = double(ds_hashed_levels(i, 2246822519, 4));
        y[size_t(i)] = double(ds_hashed_levels(i, 3266489917, 6));
        // Every 37th value of x and every 41st of big is missing. Neither number shares a factor
        // with 12, so the gaps spread over all groups.
        x[size_t(i)] = i % 37 == 0 ? NAN : double(ds_hashed(i, 7919, 2001) - 1000) / 10;
        big[size_t(i)] = i % 41 == 0 ? NAN : 1e9 + double(ds_hashed(i, 2654435761, 4294967296)) / 4294967296.0;
        if (ds_hashed(i, 7, 10) != 0)
            ds_mask_set(mask.data(), i);
    }
    DSNumericColumn *first = tables.addColumn(a, QStringLiteral("a"));
    first->setTreat_as_categories(true);
    DSTextColumn *second = tables.addTextColumn(b, QStringLiteral("b"));
    second->setTreat_as_categories(true);
    DSNumericColumn *weights = tables.addColumn(w, QStringLiteral("w"));
    DSNumericColumn *categories = tables.addColumn(y, QStringLiteral("y"));
    categories->setTreat_as_categories(true);
    DSNumericColumn *values[] = {tables.addColumn(x, QStringLiteral("x")), tables.addColumn(big, QStringLiteral("big"))};
    DSDataTable *table = tables.table();
    table->setFrequency_weights_column(weights);
    table->setApply_frequency_weights(true);

    // Tag 22 is left out because it reads y rather than the value columns. With 101 to 199 added
    // there are 11 + 99 = 110 tags.
    std::vector<int64_t> tags = {0, 1, 10, 11, 20, 21, 23, 24, 25, 30, 31};
    for (int64_t p = 101; p <= 199; ++p)
        tags.push_back(p);
    struct Check
    {
        DSColumnAggregation *aggregation;
        QString column;
        int64_t tag;
    };
    // The aggregations are made once, before the pivot, and kept with their column name and tag.
    // The weighted and the unweighted comparison then read the same objects after each
    // recomputation.
    std::vector<Check> checks;
    for (DSNumericColumn *column : values) {
        for (int64_t tag : tags)
            checks.push_back({ds_add_aggregation(table, column, tag), column->name(), tag});
    }
    DSPivot *pivot = ds_pivot_on(table, {first, second});
    pivot->recomputePivot();

    // Tag 22 reads y's categories among the rows where the value is not
    // missing: the mask the test hands in leaves those rows out.
    for (DSNumericColumn *column : values) {
        const uint8_t *missing = nullptr;
        const qint64 bytes = column->getMissingMask(&missing);
        // A fresh copy for each column, since the missing rows of x must not be left out for big
        // as well.
        std::vector<uint8_t> present = mask;
        // A set bit in the missing mask clears the row: 0xFF with missing 0x02 becomes 0xFD. Where
        // the missing mask is shorter, or has no bytes, the remaining rows stay as the row mask
        // has them.
        for (qint64 j = 0; j < bytes && j < qint64(present.size()); ++j)
            present[size_t(j)] &= uint8_t(~missing[j]);
        DSColumnAggregation *distinct = ds_add_aggregation(table, categories, 22);
        pivot->recomputeValuesWithMask(present.data(), qint64(present.size()));
        for (int64_t r = 0; r < pivot->numberOfRows(); ++r) {
            const QString key = column->name() + u',' + pivot->labelForPivot(0, pivot->labelPositionForRow(0, r)) +
                                u',' + pivot->labelForPivot(1, pivot->labelPositionForRow(1, r)) + QStringLiteral(",22");
            ASSERT_TRUE(expected.contains(key)) << key.toStdString();
            EXPECT_EQ(distinct->doubleValueAtIndex(pivot->convertRowToValueIndex(r)), expected.value(key)) << key.toStdString();
        }
        // Removed before the next column adds its own, so that it takes no part in later
        // recomputations.
        distinct->managedObjectContext()->deleteObject(distinct);
    }

    // Every check of every group against want, after a recomputation.
    const auto compareEveryGroup = [&](const QHash<QString, double> &want, const char *weighting) {
        pivot->recomputeValuesWithMask(mask.data(), qint64(mask.size()));
        ASSERT_EQ(pivot->numberOfRows(), 12);
        int compared = 0;
        for (int64_t r = 0; r < pivot->numberOfRows(); ++r) {
            // A pivot row's position is not its index into the aggregated values, so it is
            // converted before any value is read.
            const int64_t g = pivot->convertRowToValueIndex(r);
            const QString group = pivot->labelForPivot(0, pivot->labelPositionForRow(0, r)) + u',' +
                                  pivot->labelForPivot(1, pivot->labelPositionForRow(1, r));
            for (const Check &check : checks) {
                const QString key = check.column + u',' + group + u',' + QString::number(check.tag);
                ASSERT_TRUE(want.contains(key)) << key.toStdString();
                const double value = want.value(key), got = check.aggregation->doubleValueAtIndex(g);
                // NaN fails every comparison, so an expected NaN needs its own test. In the other
                // branch a NaN result fails by itself, because NaN <= tolerance is false.
                if (std::isnan(value))
                    EXPECT_TRUE(std::isnan(got)) << weighting << ' ' << key.toStdString();
                else
                    EXPECT_LE(std::fabs(got - value), 1e-10 * std::max(1.0, std::fabs(value)))
                        << weighting << ' ' << key.toStdString() << ": " << got << " against " << value;
                ++compared;
            }
        }
        // 12 groups x 2 columns x 110 tags = 2640 comparisons; the other 24 entries of the fixture
        // belong to tag 22.
        EXPECT_EQ(compared, 12 * 2 * int(tags.size()));
    };
    compareEveryGroup(expected, "weighted");
    // Unweighted, each group's some 75,000 records find their percentiles
    // from a sample's brackets rather than from a copy of every value.
    table->setApply_frequency_weights(false);
    compareEveryGroup(unweighted, "unweighted");
    // The weights are switched back on before the row counts are checked.
    table->setApply_frequency_weights(true);

    // Rows: the distinct keys among the records in the mask, for several
    // input sets (x cut at -50, 0 and 50, with its missing values).
    auto *cuts = ds_object_cast<DSNumericPartition>(values[0]->pivot_partition());
    // Only the partition of x is changed, and this has to come before the pivots below are
    // computed from it.
    cuts->setPartition_type(2);
    cuts->setCustom_interval_cutoffs({-50, 0, 50});
    const QHash<QString, DSColumn *> byName = {
        {QStringLiteral("a"), first}, {QStringLiteral("b"), second}, {QStringLiteral("y"), categories},
        {QStringLiteral("x"), values[0]}};
    QFile file(QStringLiteral(OSTREL_TEST_SOURCE_DIR "/fixtures/pivot_rows.csv"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    file.readLine();
    int sets = 0;
    while (!file.atEnd()) {
        // A line holds the column names separated by commas, then a semicolon and the expected
        // number of rows.
        const QList<QByteArray> fields = file.readLine().trimmed().split(';');
        ASSERT_EQ(fields.size(), 2);
        const QStringList names = QString::fromLatin1(fields[0]).split(u',');
        // The same pivot serves every set. A slot that already has an input gets its new column,
        // or null when the set is shorter, and an input is added only where a slot has none. With
        // names a and b, slots 0 and 1 are filled and the others emptied.
        for (qsizetype k = 0; k < DSPivot::k_slots; ++k)
            if (DSPivotInput *input = pivot->inputAtIndex(k))
                input->setColumn(k < names.size() ? byName.value(names[k]) : nullptr);
            else if (k < names.size())
                pivot->addInput(k, byName.value(names[k]));
        // The table's input count has to agree with the slots just filled before the pivot is
        // computed again.
        table->setPrimitiveValue(qlonglong(names.size()), QStringLiteral("pivot_input_count"));
        pivot->recomputePivot();
        // This comes after recomputePivot, so the count compared below covers only keys that occur
        // among the records in the mask.
        pivot->recomputeNonEmptyRowsWithMask(mask.data(), qint64(mask.size()));
        EXPECT_EQ(pivot->numberOfRows(), fields[1].toLongLong()) << fields[0].toStdString();
        ++sets;
    }
    // Guards against a shortened fixture, with which the loop would end early and still pass.
    EXPECT_EQ(sets, 5);
}

} // namespace
