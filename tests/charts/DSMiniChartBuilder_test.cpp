/*
 * Exercises the small chart images that DSMiniChartBuilder leaves on a column as temp_image. The
 * fixture builds one document, table and style, and the builder fetches its inputs (table, row
 * mask, zoom mask, style) through a callback, so a test changes what is drawn by changing fixture
 * members. Calls go through refreshImageForColumn, which draws at once or queues a build that the
 * event loop runs later, or straight to the imageFor functions, which return the picture. The
 * drawn images are then read back pixel by pixel or compared as wholes. A finished chart stays on
 * its column until purgeStats, so a test that wants a new one must purge first.
 */
#include "../ui/window/window_test_support.h"

#include "charts/DSMiniChartBuilder.h"
#include "charts/DSStyle.h"
#include "charts/ds_default_style.h"
#include "model/DSColumnSummary.h"
#include "model/DSDataTable.h"
#include "model/DSNumericDataColumn.h"
#include "model/DSStatDocument.h"
#include "model/DSTextDataColumn.h"
#include "model/DSTimeDataColumn.h"
#include "platform/predicate/DSComparisonPredicate.h"
#include "platform/store/DSManagedObjectContext.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <iostream>
#include <vector>

namespace {

// Runs the event loop until no deferred build waits (each takes one turn).
void runDeferredBuilds(const DSMiniChartBuilder &builder)
{
    // The limit of 100 turns lets a build that never finishes end in a failed expectation instead
    // of a hanging test.
    for (int turn = 0; turn < 100 && builder.pendingCount() > 0; ++turn)
        QCoreApplication::processEvents();
}

// The columns of pixels in [top, bottom) whose colour is not white: the
// ink's horizontal extent, or {-1, -1} when there is none.
std::pair<int, int> inkColumns(const QImage &image, int top, int bottom)
{
    // A transparent pixel differs from white too and would count as ink, so callers pass only the
    // rows of the white band, 1 to 33.
    int first = -1, last = -1;
    for (int x = 0; x < image.width(); ++x)
        for (int y = top; y < bottom; ++y)
            if (image.pixelColor(x, y) != QColor(Qt::white)) {
                // Columns are visited from left to right: first is set once, while last is
                // overwritten by each later inked column.
                first = first < 0 ? x : first;
                last = x;
                // One inked pixel settles the column, so the rows below it need no look.
                break;
            }
    return {first, last};
}

// The lowest pixel row of ink in the columns [left, right], or -1.
int lowestInkRow(const QImage &image, int left, int right)
{
    // The scan runs upwards from the second lowest row and stops above row 0, because the
    // outermost rows are transparent and would pass for ink. In a 34 row image it covers rows 32
    // to 1.
    for (int y = image.height() - 2; y > 0; --y)
        for (int x = left; x <= right; ++x)
            if (image.pixelColor(x, y) != QColor(Qt::white))
                return y;
    return -1;
}

// Holds the document and the inputs that the builder asks for; tests alter table, mask and zoom
// between calls to steer the next build.
class MiniChartTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ensureWindowTestApplication();
        document = std::make_unique<DSStatDocument>();
        ASSERT_TRUE(document->initWithType(DSStatDocument::nativeType));
        context = document->managedObjectContext();
        table = ds_object_cast<DSDataTable>(addTestTable(*document, QStringLiteral("T")));
        style = ds_make_default_style(document.get());
        // The callback reads the members when it is called, not when the builder is made. A
        // deferred build can therefore meet another table or mask than the one in place when it
        // was asked for.
        builder = std::make_unique<DSMiniChartBuilder>([this] {
            DSMiniChartInputs inputs;
            inputs.table = table;
            // An empty vector becomes a null mask, which lets all rows through. Otherwise the
            // bytes are copied and the mask is declared eight rows long for each byte.
            inputs.include_mask = mask.empty() ? nullptr : ds_row_mask_copy(mask.data(), qint64(mask.size()),
                                                                             qint64(mask.size()) * 8);
            inputs.zoom_mask = zoom.empty() ? nullptr : ds_row_mask_copy(zoom.data(), qint64(zoom.size()),
                                                                         qint64(zoom.size()) * 8);
            inputs.style = style.get();
            return inputs;
        });
    }

    DSNumericDataColumn *numbers(const QString &name, qint64 rows)
    {
        std::vector<double> values(static_cast<size_t>(rows));
        // The values cycle through 0 to 96, so a column of at least 97 rows has the extremes 0 and
        // 96. Three rows give 0, 1, 2.
        for (qint64 i = 0; i < rows; ++i)
            values[size_t(i)] = double(i % 97);
        // The table only grows: a shorter column added later leaves the row count of the longer
        // ones alone.
        if (rows > table->num_records())
            table->setNum_records(rows);
        return addNumericColumn(table, name, values);
    }

    // A text column not treated as categories.
    DSTextDataColumn *texts(const QString &name, const std::vector<const char *> &values)
    {
        if (qint64(values.size()) > table->num_records())
            table->setNum_records(qint64(values.size()));
        DSTextDataColumn *column = addTextColumn(table, name, values);
        column->setTreat_as_categories(false);
        return column;
    }

    // Lets every row through but the listed ones.
    void rejectRows(const std::vector<qint64> &rows)
    {
        // One bit for each row, rounded up to whole bytes, so the table must have its final row
        // count before this is called. With 6 rows there is one byte, and rejecting row 4 clears
        // bit 4, turning 0xff into 0xef.
        mask.assign(size_t((table->num_records() + 7) / 8), 0xff);
        for (qint64 row : rows)
            mask[size_t(row / 8)] &= uint8_t(~(1u << (row % 8)));
    }

    // Members are destroyed from the last to the first, so the builder goes before the masks,
    // style and document that its callback reads.
    std::unique_ptr<DSStatDocument> document;
    DSManagedObjectContext *context = nullptr;
    DSDataTable *table = nullptr;
    std::unique_ptr<DSStyle> style;
    std::vector<uint8_t> mask, zoom;
    std::unique_ptr<DSMiniChartBuilder> builder;
};

// The two cases stand on either side of the limit, so a change from "more than" to "at least"
// would show.
TEST_F(MiniChartTest, TablesUpTo100000RowsDrawAtOnceLargerOnesDeferAndReloadTheRow)
{
    struct Case
    {
        qint64 rows;
        bool deferred;
    };
    for (const Case &c : {Case{100000, false}, Case{100001, true}}) {
        SCOPED_TRACE(c.rows);
        table->setNum_records(c.rows);
        DSColumn *column = numbers(QStringLiteral("x"), c.rows);
        QObject outline;
        int reloads = 0;
        const auto reload = [&reloads] { ++reloads; };
        builder->refreshImageForColumn(column, &outline, reload);
        // Looked at before the event loop has run: an image here can only have been drawn inside
        // the call itself.
        EXPECT_EQ(column->temp_image() == nullptr, c.deferred);
        EXPECT_EQ(builder->isPending(column), c.deferred);
        // Each redraw of the row asks again while the build waits.
        builder->refreshImageForColumn(column, &outline, reload);
        EXPECT_EQ(builder->pendingCount(), c.deferred ? 1 : 0) << "one build waits per column";
        EXPECT_EQ(reloads, 0);

        // Makes no turn at all for the small table, since nothing is pending.
        runDeferredBuilds(*builder);
        ASSERT_TRUE(column->temp_image());
        EXPECT_EQ(reloads, c.deferred ? 1 : 0) << "only a deferred chart reloads its row";
        EXPECT_EQ(column->temp_image()->deviceIndependentSize(), QSizeF(64, 17));
        // The bitmap has twice the logical size each way, a device pixel ratio of 2.
        EXPECT_EQ(column->temp_image()->size(), QSize(128, 34));

        // A chart stays until its column is purged, then shows as last_image.
        const auto chart = column->temp_image();
        // Asking again with a chart present must keep the very same image; the pointers are
        // compared, not the pixels.
        builder->refreshImageForColumn(column, &outline, reload);
        EXPECT_EQ(column->temp_image(), chart);
        column->purgeStats();
        EXPECT_EQ(column->last_image(), chart);
        EXPECT_EQ(column->temp_image(), nullptr);
    }
}

// The column b is asked for first although a was created first, so an order by creation or by name
// would fail.
TEST_F(MiniChartTest, DeferredBuildsRunOneAtATimeInTheOrderAsked)
{
    DSColumn *a = numbers(QStringLiteral("a"), 100001);
    DSColumn *b = numbers(QStringLiteral("b"), 100001);
    QObject outline;
    QStringList order;
    // Each build ends with its row's reload before the next one starts.
    builder->refreshImageForColumn(b, &outline, [&] {
        order << QStringLiteral("b");
        // Runs inside b's reload: at that moment a must be neither drawn nor dropped from the
        // queue.
        EXPECT_EQ(a->temp_image(), nullptr);
        EXPECT_TRUE(builder->isPending(a));
    });
    builder->refreshImageForColumn(a, &outline, [&] { order << QStringLiteral("a"); });
    runDeferredBuilds(*builder);
    EXPECT_EQ(order, (QStringList{QStringLiteral("b"), QStringLiteral("a")}));
}

TEST_F(MiniChartTest, APendingBuildOfAGoneColumnDocumentOrTargetDoesNothing)
{
    DSColumn *deleted = numbers(QStringLiteral("deleted"), 100001);
    DSColumn *orphaned = numbers(QStringLiteral("orphaned"), 100001);
    int reloads = 0;
    {
        // The target lives only in this block, so it is destroyed with both builds still waiting.
        auto outline = std::make_unique<QObject>();
        builder->refreshImageForColumn(deleted, outline.get(), [&] { ++reloads; });
        builder->refreshImageForColumn(orphaned, outline.get(), [&] { ++reloads; });
        // One column goes while its build waits; the other loses only its target. The two are told
        // apart by whether an image appears.
        context->deleteObject(deleted);
        context->processPendingChanges();
    }
    runDeferredBuilds(*builder);
    EXPECT_EQ(deleted->temp_image(), nullptr) << "a deleted column is not drawn";
    EXPECT_TRUE(orphaned->temp_image()) << "the chart is kept though nobody waits for it";
    EXPECT_EQ(reloads, 0) << "the outline that asked is gone";

    // The document closes (its columns freed) while a build waits.
    DSColumn *closing = numbers(QStringLiteral("closing"), 100001);
    QObject outline;
    builder->refreshImageForColumn(closing, &outline, [&] { ++reloads; });
    // The columns die with the document, so the closing column must not be touched afterwards;
    // only the reload counter and the queue length are checked.
    document.reset();
    runDeferredBuilds(*builder);
    EXPECT_EQ(reloads, 0);
    EXPECT_EQ(builder->pendingCount(), 0);
}

TEST_F(MiniChartTest, APendingBuildIsDroppedOnceTheInputsAreAnotherTables)
{
    DSColumn *codes = numbers(QStringLiteral("codes"), 100001);
    // As categories the column also gets a summary, which gives a second trace of a build that ran
    // under the wrong mask.
    codes->setTreat_as_categories(true);
    DSDataTable *first = table;
    QObject outline;
    int reloads = 0;
    builder->refreshImageForColumn(codes, &outline, [&] { ++reloads; });
    ASSERT_TRUE(builder->isPending(codes));

    // Another table becomes the active one, its mask the outline's, before
    // the build runs.
    table = ds_object_cast<DSDataTable>(addTestTable(*document, QStringLiteral("U")));
    table->setNum_records(3);
    // The mask now fits three rows, a single byte of 0xfe, while the waiting column has 100001
    // rows.
    rejectRows({0});
    runDeferredBuilds(*builder);
    EXPECT_EQ(codes->temp_image(), nullptr) << "not drawn under the other table's mask";
    EXPECT_EQ(codes->temp_summary(), nullptr) << "nor its categories counted under it";
    EXPECT_EQ(reloads, 0);

    // Back on the first table, the row asks again and gets its chart.
    table = first;
    mask.clear();
    builder->refreshImageForColumn(codes, &outline, [&] { ++reloads; });
    runDeferredBuilds(*builder);
    EXPECT_TRUE(codes->temp_image());
    ASSERT_TRUE(codes->temp_summary());
    // The full count shows that the categories were counted without any mask, not with a leftover
    // of the other table's.
    EXPECT_EQ(codes->temp_summary()->nonmissing_count(), 100001);
    EXPECT_EQ(reloads, 1);
}

TEST_F(MiniChartTest, ABuilderDestroyedWithABuildWaitingDropsIt)
{
    DSColumn *column = numbers(QStringLiteral("x"), 100001);
    QObject outline;
    int reloads = 0;
    builder->refreshImageForColumn(column, &outline, [&] { ++reloads; });
    builder.reset();
    // The builder is gone and can't be asked for its pending count, so a fixed number of turns
    // gives a leftover event its chance to run.
    for (int turn = 0; turn < 3; ++turn)
        QCoreApplication::processEvents();
    EXPECT_EQ(column->temp_image(), nullptr);
    EXPECT_EQ(reloads, 0);
}

TEST_F(MiniChartTest, ATextColumnShowsItsDistinctValuesUnderTheFilterCentredAt64Pixels)
{
    DSColumn *column = texts(QStringLiteral("colour"), {"red", "green", "blue", "red", "violet", "green"});
    // Row 4 holds the only "violet", so rejecting it takes a distinct value away: four become
    // three. Rejecting a "red" would leave the count unchanged.
    rejectRows({4});
    // Six rows are drawn within the call, so neither a target nor a reload function is needed.
    builder->refreshImageForColumn(column, nullptr, {});
    ASSERT_TRUE(column->temp_image());
    const QImage image = column->temp_image()->convertToFormat(QImage::Format_ARGB32);
    image.save(QDir(QStringLiteral(OSTREL_TEST_BINARY_DIR)).filePath(QStringLiteral("mini_chart_text.png")));
    std::cout << "chart picture: " << OSTREL_TEST_BINARY_DIR << "/mini_chart_text.png" << std::endl;

    // The canvas: a white band of rows 1 to 32, transparent above and below.
    EXPECT_EQ(qAlpha(image.pixel(5, 0)), 0);
    EXPECT_EQ(qAlpha(image.pixel(5, 33)), 0);
    EXPECT_EQ(image.pixelColor(5, 1), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(5, 32), QColor(Qt::white));

    // "(3)" (four distinct texts, one of them filtered out), centred on x =
    // 64 px; its baseline 9 px above the bitmap's bottom, so the foot of the
    // "3" sits on pixel row 34 - 9 - 1.
    const auto [left, right] = inkColumns(image, 1, 33);
    ASSERT_GE(left, 0);
    // Adding 1 turns the last inked column into the right edge of the ink, so the mean is the true
    // middle.
    EXPECT_NEAR((left + right + 1) / 2.0, 64.0, 1.5) << left << ".." << right;
    EXPECT_NEAR(right - left, 3 * 18 * 0.4, 10) << "three glyphs of an 18 px font";
    // Only columns 60 to 67 are searched, around the digit, because the parentheses reach below
    // the baseline and would give a lower row.
    EXPECT_NEAR(lowestInkRow(image, 60, 67), 24, 1) << "the 3 stands on the baseline";

    // Without the filter the fourth text counts: a wider label, still centred.
    mask.clear();
    // A changed mask alone doesn't replace the chart; without the purge the old "(3)" would be
    // kept.
    column->purgeStats();
    builder->refreshImageForColumn(column, nullptr, {});
    const QImage four = column->temp_image()->convertToFormat(QImage::Format_ARGB32);
    const auto [left4, right4] = inkColumns(four, 1, 33);
    EXPECT_NEAR((left4 + right4 + 1) / 2.0, 64.0, 1.5);
    EXPECT_NE(four, image) << "(4) is drawn, not (3)";
}

TEST_F(MiniChartTest, ATimeColumnWithoutValuesHasNoChartAndChartsWithNothingToDrawAreWhite)
{
    auto *empty = context->insertNewObject<DSTimeDataColumn>(QStringLiteral("DSTimeDataColumn"));
    auto *days = context->insertNewObject<DSTimeDataColumn>(QStringLiteral("DSTimeDataColumn"));
    table->setNum_records(3);
    for (DSTimeDataColumn *column : {empty, days}) {
        table->insertNewColumns({column}, table->columns().size());
        // One column gets the days 0, 1 and 2 in seconds, the other three missing values.
        for (int i = 0; i < 3; ++i)
            column->appendTimeValue(column == days ? i * 86400.0 : NAN, 86400);
        column->saveAfterImport();
    }
    DSColumn *categories = texts(QStringLiteral("sex"), {"f", "m", "f"});
    categories->setTreat_as_categories(true);
    DSColumn *numeric = numbers(QStringLiteral("x"), 3);
    // Survival times all censored: no event, so no curve.
    DSColumn *censored = numbers(QStringLiteral("t"), 3);
    censored->setTreat_as_survival_times(true);
    censored->setApply_right_censoring(true);
    // The values are 0, 1 and 2, so "t >= 0" holds in each row and censors all of them.
    censored->setRight_censoring_predicate(DSComparisonPredicate::make(
        DSExpression::forConstantValue(DSPredicateValue::fromString(QStringLiteral("t"))),
        DSPredicateOperatorType::GreaterThanOrEqualTo, DSExpression::forConstantValue(DSPredicateValue::fromNumber(0))));

    struct Case
    {
        DSColumn *column;
        bool made;
        bool inked;
    };
    for (const Case &c : {Case{empty, false, false}, Case{days, true, true}, Case{categories, true, true},
                          Case{numeric, true, true}, Case{censored, true, false}}) {
        SCOPED_TRACE(c.column->name().toStdString());
        builder->refreshImageForColumn(c.column, nullptr, {});
        ASSERT_EQ(c.column->temp_image() != nullptr, c.made);
        if (!c.made)
            continue;
        const QImage image = c.column->temp_image()->convertToFormat(QImage::Format_ARGB32);
        // The censored column tells the two flags apart: it has an image, but its white band stays
        // empty.
        EXPECT_EQ(inkColumns(image, 1, 33) != std::make_pair(-1, -1), c.inked);
    }
    EXPECT_TRUE(categories->temp_summary()) << "the summary is made for the chart and kept";
}

// The value range of a histogram, while the zoom mask is the row mask:
// the extremes the scan of the stored values found, without a pass and
// without filling the column's cached extremes, a picture equal to the one
// drawn from them; after an edit, the cached extremes, filled then. Another
// zoom mask leaves the cache to the row mask's extremes.
TEST_F(MiniChartTest, TheHistogramRangeFillsTheExtremesCacheOnlyUnderTheRowMask)
{
    DSNumericDataColumn *column = numbers(QStringLiteral("x"), 200);
    // A negative count marks the cache as not filled.
    ASSERT_LT(column->temp_stats_minmax().count, 0);
    const QImage scanned = builder->imageForNumericColumn(column, style.get())->convertToFormat(QImage::Format_ARGB32);
    EXPECT_LT(column->temp_stats_minmax().count, 0) << "the scan's extremes, no statistics";
    // Filled by hand with the extremes of all rows, so the second picture must take its range from
    // the cache.
    column->setTemp_stats_minmax(column->calculateStatsWithMask(nullptr, 0, ds_stats_extremes));
    const QImage computed = builder->imageForNumericColumn(column, style.get())->convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(scanned, computed);

    // Row 150 held 53, and 96 still stands in rows 96 and 193, so the true extremes stay 0 and 96.
    // Only the knowledge of them is lost.
    ASSERT_TRUE(column->replaceNumericValueAtIndex(150, 60));
    ASSERT_FALSE(column->knownExtremes()) << "an edit leaves the extremes to a pass";
    // Drops the extremes cached by hand above, so the count of 200 below must come from the new
    // pass.
    column->purgeStats();
    builder->refreshImageForColumn(column, nullptr, {});
    EXPECT_EQ(column->temp_stats_minmax().count, 200);
    EXPECT_EQ(column->temp_stats_minmax().max, 96);

    column->purgeStats();
    zoom.assign(size_t((table->num_records() + 7) / 8), 0);
    zoom[0] = 0xff;  // rows 0 to 7
    // Drawn while the zoom mask is set, so its axis comes from rows 0 to 7 with the values 0 to 7.
    // The picture after the clear takes its axis from the whole column, 0 to 96.
    const QImage whole = builder->imageForNumericColumn(column, style.get())->convertToFormat(QImage::Format_ARGB32);
    EXPECT_LT(column->temp_stats_minmax().count, 0) << "not filled with the zoom mask's extremes";
    zoom.clear();
    const QImage zoomed = builder->imageForNumericColumn(column, style.get())->convertToFormat(QImage::Format_ARGB32);
    EXPECT_NE(whole, zoomed) << "the zoom mask sets the axis";
}

TEST_F(MiniChartTest, AStyleLevelWithoutTheCountStyleDrawsNoCount)
{
    DSColumn *column = texts(QStringLiteral("t"), {"a", "b"});
    style->push();
    // A null style on the pushed level hides the one below it, which is still there after the pop.
    style->setTextStyle(nullptr, QStringLiteral("ValueCountTextStyle"));
    EXPECT_FALSE(style->textStyleForKey(QStringLiteral("ValueCountTextStyle")));
    const QImage bare = builder->imageForTextColumn(column, style.get())->convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(inkColumns(bare, 1, 33), std::make_pair(-1, -1));
    style->pop();
    // The first pop removes the level pushed above. This one finds only the sheet's level, which
    // must survive it.
    style->pop();
    ASSERT_TRUE(style->textStyleForKey(QStringLiteral("ValueCountTextStyle"))) << "the sheet's own level stays";
    const QImage counted = builder->imageForTextColumn(column, style.get())->convertToFormat(QImage::Format_ARGB32);
    EXPECT_NE(inkColumns(counted, 1, 33), std::make_pair(-1, -1));
}

} // namespace
