/*
 * Builds small tables in a real document window, asks the summary outline's model for the picture
 * in a row's preview column, and judges that picture by its pixels. The helpers at the top reduce
 * an image to ink extents, runs and colour segments, and the tests compare those with what the
 * column's data implies. The fixture supplies the columns, the row filter and the same chart drawn
 * without its dashed line. Columns must be in place and show() called before a chart is read. The
 * second test follows when charts get drawn on either side of a row limit.
 */
#include "../sheets/shown_document_support.h"
#include "../window/window_test_support.h"


#include "filter/DSTableFilterSet.h"
#include "model/DSDataRoot.h"
#include "model/DSDataTable.h"
#include "model/DSNumericDataColumn.h"
#include "model/DSTextDataColumn.h"
#include "model/DSTimeDataColumn.h"
#include "platform/predicate/DSComparisonPredicate.h"
#include "platform/store/DSManagedObjectContext.h"
#include "charts/DSMiniChartBuilder.h"
#include "charts/DSStyle.h"
#include "ui/panes/DSStatsOutlineDelegate.h"
#include "ui/panes/DSStatsOutlineView.h"
#include "ui/panes/DSSummaryViewDelegate.h"
#include "ui/document/DSSplitter.h"
#include "ui/window/DSStatDocumentWindow.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QMainWindow>
#include <QSignalSpy>
#include <QSplitter>

#include <cmath>
#include <functional>

namespace {

// Two colours within a step of 8-bit rounding.
bool sameColour(const QColor &a, const QColor &b)
{
    // Alpha is not compared; the slack of 2 in each channel absorbs the difference between a
    // colour given in fractions and its stored 8-bit pixel.
    return std::abs(a.red() - b.red()) <= 2 && std::abs(a.green() - b.green()) <= 2 && std::abs(a.blue() - b.blue()) <= 2;
}

// Anything but pure opaque white counts, so a faint antialiased edge is ink and so would be a
// transparent pixel. The checks therefore rely on charts having an opaque white ground.
bool inked(const QImage &image, int x, int y)
{
    return image.pixelColor(x, y) != QColor(Qt::white);
}

// The horizontal extent of the ink in the white band, or {-1, -1}.
std::pair<int, int> inkColumns(const QImage &image)
{
    // The scan skips the top and bottom pixel rows, so a mark found only there is not seen. One
    // inked pixel settles a column: the first such column fixes the left end and later ones move
    // the right end.
    int first = -1, last = -1;
    for (int x = 0; x < image.width(); ++x)
        for (int y = 1; y < image.height() - 1; ++y)
            if (inked(image, x, y)) {
                first = first < 0 ? x : first;
                last = x;
                break;
            }
    return {first, last};
}

// The topmost inked pixel row of the white band, or -1.
int topInkRow(const QImage &image)
{
    for (int y = 1; y < image.height() - 1; ++y)
        for (int x = 0; x < image.width(); ++x)
            if (inked(image, x, y))
                return y;
    return -1;
}

// How many runs of ink the pixel row holds between x0 and x1.
int inkRuns(const QImage &image, int y, int x0, int x1)
{
    int runs = 0;
    bool in = false;
    // Both ends are included, so x1 must stay below the width: 127 for a chart 128 pixels wide.
    for (int x = x0; x <= x1; ++x) {
        const bool now = inked(image, x, y);
        // A run is counted where ink begins, so ink already present at x0 counts as one.
        runs += now && !in;
        in = now;
    }
    return runs;
}

// The colours of a proportion bar's segments along the middle pixel row:
// runs of one colour other than white at least 4 pixels long, in order.
QList<QColor> segments(const QImage &image)
{
    QList<QColor> runs;
    const int y = image.height() / 2;
    int start = 0;
    // The loop goes one step past the last pixel so that a run touching the right edge is closed
    // too; the width test comes first and keeps that step from reading outside the image.
    for (int x = 1; x <= image.width(); ++x) {
        if (x < image.width() && image.pixelColor(x, y) == image.pixelColor(start, y))
            continue;
        const QColor colour = image.pixelColor(start, y);
        // Runs shorter than 4 pixels are dropped, which keeps blended pixels at a segment's border
        // from counting as segments.
        if (x - start >= 4 && colour != QColor(Qt::white))
            runs << colour;
        start = x;
    }
    return runs;
}

// The summary pane of a real window, its outline showing the mini charts.
class MiniChartsInTheOutlineTest : public ShownDocumentTest<>
{
protected:
    void SetUp() override
    {
        // Six slots share the one filter object, so a row added to its set is rejected through
        // whichever slot is used. They are registered before the base SetUp, after which the
        // document is there to use.
        registerTestRowFilters(std::vector<const DSRowFilter *>(6, &rejecting));
        ASSERT_NO_FATAL_FAILURE(ShownDocumentTest::SetUp());
        pane = document->paneOf<DSSummaryViewDelegate>();
        ASSERT_TRUE(pane);
        outline = dynamic_cast<DSStatsOutlineView *>(pane->stats_table());
        model = pane->stats_outline_delegate();
        document->document_window()->resize(1100, 760);
        document->showPane(DSSummaryViewDelegate::paneId, nullptr);
    }

    void TearDown() override
    {
        // The base is torn down first, while the filter is still registered; the slots are then
        // emptied because they point at a member of this fixture, which is about to be destroyed.
        ShownDocumentTest::TearDown();
        registerTestRowFilters({});
    }

    // Only ever lengthens the table: a column shorter than the table leaves the row count as it
    // is.
    void grow(DSTable *owner, qint64 rows)
    {
        if (rows > owner->num_records())
            ds_object_cast<DSDataTable>(owner)->setNum_records(rows);
    }

    // A null owner means the fixture's own table. The table is lengthened before the column is
    // added, so the rows exist for its values.
    DSNumericDataColumn *numbers(const QString &name, const std::vector<double> &values, DSTable *owner = nullptr)
    {
        owner = owner ? owner : table;
        grow(owner, qint64(values.size()));
        return addNumericColumn(owner, name, values);
    }

    // Offsets are whole days turned into seconds, so 2 is stored as 172800. Here the column joins
    // the table and takes its values first, and the table grows to their number before the column
    // is saved.
    DSTimeDataColumn *days(const QString &name, const std::vector<double> &offsets)
    {
        auto *column = context->insertNewObject<DSTimeDataColumn>(QStringLiteral("DSTimeDataColumn"));
        column->setName(name);
        table->insertNewColumns({column}, table->columns().size());
        for (double day : offsets)
            column->appendTimeValue(day * 86400, 86400);
        grow(table, qint64(offsets.size()));
        column->saveAfterImport();
        return column;
    }

    void show()
    {
        // Pending changes of the object context go through first, so that the refresh works from
        // the finished columns and settings.
        context->processPendingChanges();
        document->refreshView(nullptr);
    }

    QModelIndex preview(const QModelIndex &item) const
    {
        // The column is looked up by its identifier, so the outline's column order does not
        // matter, and an index from elsewhere in the row will do.
        return item.siblingAtColumn(model->sectionOfIdentifier(QStringLiteral("preview")));
    }
    // The chart the outline shows in the row, as ARGB pixels (null: none).
    QImage chartOf(const QModelIndex &item) const
    {
        // The fixed format matters because QImage's equality takes the pixel format into account;
        // two charts can then be compared directly.
        const QVariant value = model->data(preview(item), Qt::DecorationRole);
        return value.isValid() ? value.value<QImage>().convertToFormat(QImage::Format_ARGB32) : QImage();
    }
    QImage chartOf(DSColumn *column) const { return chartOf(model->itemOfColumn(column)); }
    // The colour under the survival curve, as the bitmap stores it.
    QColor fillColour() const
    {
        const auto fill = pane->previewStyle()->colorForKey(QStringLiteral("SurvivorshipFillColor"));
        return QColor::fromRgbF(float(fill->red), float(fill->green), float(fill->blue));
    }
    // The numeric column's chart drawn with a style that has no dashed
    // extension line.
    QImage withoutExtension(DSColumn *column) const
    {
        // This is the pane's own style, not a copy, so the change is bracketed by push and pop.
        // Without the pop, charts drawn afterwards would lose their dashed line as well.
        DSStyle *style = pane->previewStyle();
        style->push();
        style->setLineStyle(nullptr, QStringLiteral("SurvivorshipExtendLine"));
        const auto image = model->chart_builder()->imageForNumericColumn(column, style);
        style->pop();
        return image ? image->convertToFormat(QImage::Format_ARGB32) : QImage();
    }

    // Every slot's filter rejects the rows of its set.
    RejectingRowsFilter rejecting;
    DSSummaryViewDelegate *pane = nullptr;
    DSStatsOutlineView *outline = nullptr;
    DSStatsOutlineDelegate *model = nullptr;
};

DSPredicatePtr valueEquals(const char *column, double value)
{
    // The column is given as a constant holding its name, which has to be Latin-1 text.
    return DSComparisonPredicate::make(DSExpression::forConstantValue(DSPredicateValue::fromString(QString::fromLatin1(column))),
                                       DSPredicateOperatorType::EqualTo,
                                       DSExpression::forConstantValue(DSPredicateValue::fromNumber(value)));
}

// Every kind of column's chart, drawn by the painters of the pictures into
// the outline of a real window; the outline goes to a picture.
TEST_F(MiniChartsInTheOutlineTest, EachKindOfColumnShowsItsChart)
{
    const int n = 24;
    std::vector<double> x, t, status, codes, tail;
    for (int i = 0; i < n; ++i) {
        // Twelve of the 24 values are 10 and the rest run from 22 to 33, which leaves an empty
        // stretch after the tall bar.
        x.push_back(i < 12 ? 10 : 10 + i);  // a tall first bar
        // The times 1 to 12 occur twice each, so status 1 marks the four rows at times 11 and 12,
        // and the last event falls at time 10.
        t.push_back(1 + i % 12);
        // The two longest times censored: the curve ends in a dashed line.
        status.push_back(1 + i % 12 >= 11 ? 1 : 0);
        // Codes repeat as 1, 2, 3, missing: three categories with rows, plus the missing one.
        codes.push_back(i % 4 == 3 ? NAN : 1 + i % 4);
    }
    DSColumn *weights = numbers(QStringLiteral("weight"), x);
    DSColumn *times = numbers(QStringLiteral("time"), t);
    DSColumn *events = numbers(QStringLiteral("time, every one an event"), t);
    numbers(QStringLiteral("status"), status);
    DSColumn *when = days(QStringLiteral("when"), [&] {
        std::vector<double> d;
        for (int i = 0; i < n; ++i)
            d.push_back(i * i);
        // Squares from 0 to 529 days give unevenly spaced dates.
        return d;
    }());
    const char *const three[] = {"red", "green", "blue"};
    std::vector<const char *> colours;
    // Row 5 alone is "violet", so the column has four distinct values unfiltered and three once
    // that row is rejected.
    for (int i = 0; i < n; ++i)
        colours.push_back(i == 5 ? "violet" : three[i % 3]);
    DSColumn *colour = addTextColumn(table, QStringLiteral("colour"), colours);
    colour->setTreat_as_categories(false);
    DSColumn *group = numbers(QStringLiteral("group"), codes);
    group->setTreat_as_categories(true);
    for (DSColumn *survival : {times, events}) {
        survival->setTreat_as_survival_times(true);
        survival->setApply_right_censoring(true);
    }
    times->setRight_censoring_predicate(valueEquals("status", 1));
    // Status is only ever 0 or 1, so this predicate matches no row and every time counts as an
    // event, although censoring is switched on just as for the other column.
    events->setRight_censoring_predicate(valueEquals("status", 2));

    // The filter takes out row 5, the only "violet".
    rejecting.rejected.insert(5);
    table->show_filters = true;
    table->setActive_filter_set(ds_object_cast<DSTableFilterSet>(table->filterSetAtIndex(0)));
    document->createFilter(nullptr);
    show();
    // Guards the text chart's check below: without a live filter the column would still have four
    // values.
    ASSERT_GT(ds_mask_length(document->getMask()), 0) << "the filter narrows the rows";
    outline->expand(model->itemOfColumn(group));
    outline->scrollToTop();
    // The list wide enough to show its pictures whole.
    if (auto *split = pane->outlets().summarySplitter)
        split->setSizes({560, split->width() - 560});
    QCoreApplication::processEvents();
    keepPicture(outline, QStringLiteral("mini_charts_outline.png"));

    // The name labels failures, and check receives the chart after its size has been compared.
    struct Case
    {
        const char *name;
        DSColumn *column;
        std::function<void(const QImage &)> check;
    };
    const Case cases[] = {
        {"numeric: a histogram whose tallest bar is 28.5 px high", weights,
         [](const QImage &chart) {
             const auto [left, right] = inkColumns(chart);
             EXPECT_LE(left, 3);
             EXPECT_GE(right, 124);
             // The bar and the gap below it take 28.5 + 2.5 = 31 of the 34 pixels, so the top ink
             // is expected at row 3, give or take one.
             EXPECT_NEAR(topInkRow(chart), 34 - 31, 1) << "2.5 px up, then 28.5 px of bar";
             EXPECT_GE(inkRuns(chart, 30, 0, 127), 3) << "bars with gaps between them, just above the axis";
         }},
        {"numeric survival times: a step curve dashed after the last event", times,
         [&](const QImage &chart) {
             EXPECT_NEAR(topInkRow(chart), 34 - 31, 2) << "the curve starts at survival 1";
             // The extension alone: where the chart differs from one drawn
             // without the dashed line's style.
             const QImage undashed = withoutExtension(times);
             // Starting values lie outside the chart on the wrong sides, so if no pixel differs,
             // left stays 128 and right stays -1 and the checks below fail.
             int left = 128, right = -1, dashes = 0;
             for (int y = 0; y < chart.height(); ++y) {
                 int runs = 0;
                 bool in = false;
                 for (int x = 0; x < chart.width(); ++x) {
                     const bool differs = chart.pixel(x, y) != undashed.pixel(x, y);
                     if (differs) {
                         left = std::min(left, x);
                         right = std::max(right, x);
                     }
                     runs += differs && !in;
                     in = differs;
                 }
                 // Keeps the largest number of separate runs found in one pixel row; a solid
                 // horizontal line would give only 1.
                 dashes = std::max(dashes, runs);
             }
             // The curve's fill ends at the last event (time 10 of 1 to 12).
             int fillEnd = -1;
             for (int y = 2; y < 32; ++y)
                 for (int x = 0; x < undashed.width(); ++x)
                     if (sameColour(undashed.pixelColor(x, y), fillColour()))
                         fillEnd = std::max(fillEnd, x);
             // Stops the check if no fill was found, or if it ends in the left half, where time 10
             // of 1 to 12 cannot lie.
             ASSERT_GT(fillEnd, 64);
             EXPECT_NEAR(left, fillEnd, 2) << "the extension starts at the last event";
             EXPECT_GT(right, left + 10);
             EXPECT_LE(right, 126);
             EXPECT_GE(dashes, 3) << "a dashed line";
             // The control case: with no censored time, removing the dashed style must leave the
             // picture identical pixel for pixel.
             EXPECT_EQ(withoutExtension(events), chartOf(events)) << "no extension after a last event";
         }},
        {"time: a timeline", when,
         [](const QImage &chart) {
             const auto [left, right] = inkColumns(chart);
             EXPECT_LE(left, 4);
             EXPECT_GE(right, 120);
         }},
        {"text with three values under the filter: (3) centred", colour,
         [](const QImage &chart) {
             const auto [left, right] = inkColumns(chart);
             // The added 1 counts the last inked pixel in full: ink from 53 to 74 has its centre
             // at 64, the middle of 128.
             EXPECT_NEAR((left + right + 1) / 2.0, 64, 1.5);
             // The expected width is 21.6 pixels, so extents from 12 to 31 pass.
             EXPECT_NEAR(right - left, 3 * 18 * 0.4, 10) << "three glyphs";
         }},
        {"categorical: a proportion bar of its three categories", group,
         [](const QImage &chart) {
             EXPECT_EQ(segments(chart).size(), 3) << "one segment per category with rows, the missing one left out";
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QImage chart = chartOf(c.column);
        ASSERT_FALSE(chart.isNull());
        EXPECT_EQ(chart.size(), QSize(128, 34));
        // Twice as many pixels as logical units each way: the picture has a device pixel ratio of
        // 2, and the positions used in the checks are in pixels.
        EXPECT_EQ(model->data(preview(model->itemOfColumn(c.column)), Qt::DecorationRole).value<QImage>().deviceIndependentSize(),
                  QSizeF(64, 17));
        c.check(chart);
        // Saved after the check, and a fatal assertion inside the check leaves only that function,
        // so a chart that fails there is still written out for inspection.
        chart.save(QDir(QStringLiteral(OSTREL_TEST_BINARY_DIR)).filePath(QStringLiteral("mini_chart_%1.png").arg(c.column->name().section(',', 0, 0))));
    }

    // Each category row shows the bar with its own segment dark; the
    // missing category row has no chart.
    const QImage whole = chartOf(group);
    QList<QColor> darkest;
    for (qint64 place = 0; place < 4; ++place) {
        SCOPED_TRACE(place);
        const QModelIndex row = model->itemOfCategory(group, place);
        ASSERT_TRUE(row.isValid());
        const QImage chart = chartOf(row);
        if (place == 3) {
            EXPECT_TRUE(chart.isNull()) << "the missing category";
            continue;
        }
        ASSERT_FALSE(chart.isNull());
        const QList<QColor> runs = segments(chart);
        // Must hold before runs is indexed by place below.
        ASSERT_EQ(runs.size(), 3);
        EXPECT_NE(chart, whole);
        // The focus segment is the darkest of the bar.
        const auto value = [](const QColor &c) { return c.lightnessF(); };
        // Relies on the bar's segments running left to right in the order of the category places.
        const QColor focus = runs[place];
        for (const QColor &other : runs)
            EXPECT_GE(value(other), value(focus));
    }
}

// Tables up to 100,000 rows draw their charts while the row is drawn;
// larger ones draw them later, one by one, each reloading its row.
TEST_F(MiniChartsInTheOutlineTest, LargeTablesFillTheirChartsInAfterTheList)
{
    struct Case
    {
        qint64 rows;
        bool deferred;
    };
    // The two sizes sit on either side of the limit: 100000 rows still draw at once, one row more
    // defers.
    for (const Case &c : {Case{100000, false}, Case{100001, true}}) {
        SCOPED_TRACE(c.rows);
        DSTable *big = addTestTable(*document, QStringLiteral("big %1").arg(c.rows));
        std::vector<double> values(size_t(c.rows));
        for (qint64 i = 0; i < c.rows; ++i)
            values[size_t(i)] = double(i % 1000);
        DSColumn *a = numbers(QStringLiteral("a"), values, big);
        DSColumn *b = numbers(QStringLiteral("b"), values, big);
        document->data_root()->setActive_table(big);
        show();
        document->showPane(DSSummaryViewDelegate::paneId, nullptr);
        ASSERT_EQ(document->active_table(), big);
        ASSERT_GE(model->rowOfColumn(a), 0) << "the outline lists the big table";
        // The spy starts after the pane is shown, so only reloads that follow the chart requests
        // below are counted.
        QSignalSpy reloads(model, &QAbstractItemModel::dataChanged);
        // Asking the model for the picture is what sets the drawing off; a deferred chart answers
        // with nothing the first time. Both columns are asked before events run, so both are
        // waiting together.
        const bool firstDrawn = !chartOf(a).isNull();
        const bool secondDrawn = !chartOf(b).isNull();
        EXPECT_EQ(firstDrawn, !c.deferred);
        EXPECT_EQ(secondDrawn, !c.deferred);
        // Lets deferred drawing proceed for at most ten turns of the event loop, ending as soon as
        // both columns hold their picture, so a chart that never arrives fails the assertion
        // instead of hanging the test.
        for (int turn = 0; turn < 10 && !(a->temp_image() && b->temp_image()); ++turn)
            QCoreApplication::processEvents();
        ASSERT_TRUE(a->temp_image() && b->temp_image());
        // A set, so repeated signals for one row count once; the comparison below also fails if
        // some other row reloads.
        QSet<int> reloadedRows;
        for (const QList<QVariant> &signal : reloads)
            reloadedRows.insert(signal.at(0).toModelIndex().row());
        if (c.deferred)
            EXPECT_EQ(reloadedRows, (QSet<int>{model->rowOfColumn(a), model->rowOfColumn(b)})) << "each row reloads";
        else
            EXPECT_TRUE(reloadedRows.isEmpty());
        // Asked again once drawing is done, the model must now hand out the picture it withheld
        // from the larger table.
        EXPECT_FALSE(chartOf(a).isNull());
    }
}

} // namespace
