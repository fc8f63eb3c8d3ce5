// The covariate painters' chain and shared axis helpers, and the bar charts
// of a categorical and a time column: layout, highlight, scales at two
// confidence levels, negative and stacked bars, arrival rates; pictures to
// the binary folder.
#include "one_variable_picture_support.h"

#include "charts/DSCovariateBarChartPainter.h"
#include "charts/DSCovariateTimeBarChartPainter.h"
#include "charts/DSTextStyle.h"
#include "model/DSColumnSelection.h"
#include "model/DSColumnSummary.h"
#include "model/DSTextDataColumn.h"
#include "model/DSDataTable.h"
#include "model/DSNumericDataColumn.h"
#include "model/DSTimeColumnCategory.h"
#include "model/DSTimeDataColumn.h"
#include "charts/ds_one_variable_drawing.h"
#include "platform/graphics/DSBitmapContext.h"

#include <QDir>

#include <iostream>

namespace {

// Passed wherever a painter takes a second rectangle after the layout one. Being infinite, it
// cannot exclude any part of a drawing, so the counts of recorded boxes and texts depend on the
// layout alone.
const DSRect kEverywhere = DSRect::infinite();

// The table and the style come from the base fixture. Tests usually build a column with
// categories(), wrap it with select(), measure, draw into a recording context and then examine the
// recorded boxes and texts. The cached summary is a snapshot, so any change of the confidence
// level needs another cacheSummary().
class CovariateBarChartTest : public OneVariablePictureTest
{
protected:
    // A text column of the named categories with the given sizes and
    // `missing` empty rows, treated as categories, its summary cached at
    // the table's level.
    DSTextDataColumn *categories(const std::vector<std::pair<const char *, int>> &sizes, int missing = 0)
    {
        // One entry per table row: {{"a", 5}, {"b", 3}} becomes five pointers to "a" followed by
        // three to "b". The pointers are borrowed from the caller's literals.
        std::vector<const char *> rows;
        for (const auto &[name, n] : sizes)
            rows.insert(rows.end(), size_t(n), name);
        // A null pointer stands for a row without a value; these rows come after all the named
        // ones.
        rows.insert(rows.end(), size_t(missing), nullptr);
        // The record count has to match the rows handed over next, missing ones included: 50 + 30
        // + 20 with 10 missing makes 110 records.
        table->setNum_records(qint64(rows.size()));
        DSTextDataColumn *column = addTextColumn(table, QStringLiteral("colour"), rows);
        // Set before the summary is computed, so that the cached summary is one of categories.
        column->setTreat_as_categories(true);
        cacheSummary(column);
        return column;
    }
    void cacheSummary(DSColumn *column)
    {
        // The summary takes the error level, not the confidence level: a table at 0.9 passes 0.1.
        // The null mask of length 0 puts no restriction on the rows.
        column->setTemp_summary(column->summaryForMask(nullptr, 0, 1 - table->confidence_level()));
    }
    DSColumnSelection select(DSColumn *column)
    {
        // The selection starts with the column but no category in it, which is the state in which
        // nothing is highlighted.
        DSColumnSelection selection(table);
        selection.addColumn(column);
        return selection;
    }
    // Renders the painter's picture of the selection at w x h points into
    // <binary dir>/<name>.png at twice the size.
    void writePNG(DSCovariatePicturePainter &painter, const DSColumnSelection &columns, double w, double h,
                  const QString &name)
    {
        // Twice the size in pixels: a picture of 400 x 200 points gets a bitmap of 800 x 400.
        DSBitmapContext bitmap(int(2 * w), int(2 * h), false);
        bitmap.setFillColor({1, 1, 1, 1});
        // The white background is filled before the scaling below, so its rectangle is in pixels.
        // From scaleCTM on, the painter can work in points and still cover the whole bitmap.
        bitmap.fillRect(ds_rect_make(0, 0, 2 * w, 2 * h));
        bitmap.scaleCTM(2, 2);
        // Measuring precedes drawing on the same painter, as in the tests, which read
        // max_label_width() and temp_time_unit() after this call. The returned size is not needed
        // here.
        painter.minimumSizeForColumns(columns, DSColumnSelection(table), style.get(), nullptr, 0);
        // The layout rectangle leaves 10 points free at the low end of y and 40 at the high end:
        // with h = 200 it runs from 10 to 160.
        painter.drawColumns(columns, DSColumnSelection(table), nullptr, 0, nullptr, 0, style.get(),
                            ds_rect_make(0, 10, w, h - 50), kEverywhere, false, &bitmap);
        const QString path = QDir(QStringLiteral(OSTREL_TEST_BINARY_DIR)).filePath(name + QStringLiteral(".png"));
        // The picture is meant for looking at; no expectation reads the file back.
        bitmap.makeImage().save(path);
        std::cout << "picture: " << path.toStdString() << '\n';
    }
    // The looked-up colour is dereferenced at once, so the key must be one the style defines.
    ds_rgba_s color(const char *key) { return *style->colorForKey(QString::fromLatin1(key)); }
};

// A painter that accepts everything and overrides nothing else.
class AcceptingPainter : public DSCovariatePicturePainter
{
public:
    bool willDrawColumns(const DSColumnSelection &, const DSColumnSelection &) override { return true; }
};

} // namespace

// Covers how a painter is chosen, what the base class answers when nothing is overridden, and how
// a click that hits nothing changes the selection. The 5 + 3 text rows match the eight numbers of
// x, so both columns fill the same table.
TEST_F(CovariateBarChartTest, ASelectionNoPainterTakesHasNoPictureAndAClickWithoutAnswerClearsTheCategories)
{
    DSTextDataColumn *column = categories({{"a", 5}, {"b", 3}});
    DSNumericDataColumn *x = numbers(QStringLiteral("x"), {1, 2, 3, 4, 5, 6, 7, 8});
    DSCovariateTimeBarChartPainter timeBars;
    DSCovariateBarChartPainter bars;
    // The chain holds plain pointers to the two local painters, which therefore have to outlive
    // its use.
    const std::vector<DSCovariatePicturePainter *> chain{&timeBars, &bars};

    DSColumnSelection covariates(table);
    covariates.addColumn(x);
    DSColumnSelection columns = select(column);
    // The same column gets no painter once a covariate is present, but gets the bar painter with
    // an empty covariate selection. Two columns at once are again refused by both.
    EXPECT_EQ(DSCovariatePicturePainter::painterForColumns(chain, columns, covariates), nullptr);
    EXPECT_EQ(DSCovariatePicturePainter::painterForColumns(chain, columns, DSColumnSelection(table)), &bars);
    DSColumnSelection two = select(column);
    two.addColumn(x);
    EXPECT_EQ(DSCovariatePicturePainter::painterForColumns(chain, two, DSColumnSelection(table)), nullptr);

    // The base draws nothing and measures nothing.
    AcceptingPainter base;
    DSRecordingContext context;
    base.drawColumns(two, covariates, nullptr, 0, nullptr, 0, style.get(), ds_rect_make(0, 0, 300, 200), kEverywhere,
                     true, &context);
    EXPECT_TRUE(context.primitives().empty());
    EXPECT_EQ(base.minimumSizeForColumns(two, covariates, style.get(), nullptr, 0), DSSize());
    EXPECT_TRUE(base.infoForColumns(two, covariates, nullptr, 0, nullptr, 0).isEmpty());
    // The export answer of the base depends on the selection holding a column: two columns give
    // true, an empty selection false.
    EXPECT_TRUE(base.willExportDataForColumns(two));
    EXPECT_FALSE(base.willExportDataForColumns(DSColumnSelection(table)));

    const auto first = column->temp_summary()->nonempty_categories().first();
    // A category is selected beforehand so that the clearing can be seen; the count goes from 1 to
    // 0 while the column itself stays selected.
    columns.addCategory(first);
    ASSERT_EQ(columns.numberOfCategoriesAtIndex(0), 1);
    // The base painter's answer to the click is passed straight on. It names no category, and
    // selectClickedCategory() takes that as a request to drop the selected ones.
    DSCovariatePicturePainter::selectClickedCategory(
        columns, base.mouseDownAtPoint({50, 50}, ds_rect_make(0, 0, 300, 200), columns));
    EXPECT_EQ(columns.numberOfCategoriesAtIndex(0), 0);
    EXPECT_EQ(columns.count(), 1);
}

TEST_F(CovariateBarChartTest, TicksOfAnEmptyRangeWidenByOneAndANaNEndDrawsNone)
{
    // The changed setting lives between this push and the pop at the end, so it does not remain in
    // the style afterwards.
    style->push();
    style->setBoolValue(true, QStringLiteral("HistogramLeadFromTop"));
    const DSRect rect = ds_rect_make(20, 30, 400, 100);
    DSRecordingContext widened;
    // Both ends are 5, a range of zero width that could not be scaled. Widened to [4, 6] over 400
    // points it gives 200 points per unit, so 4 lies at x = 20 and 5 at x = 220, with their labels
    // at 24 and 224.
    DSCovariatePicturePainter::drawNumericTicks(5, 5, ds_decimal_s{1, 1, 0}, 0, style.get(), rect, &widened);
    std::vector<double> values, xs;
    for (const DSRecordedPrimitive &text : texts(widened)) {
        values.push_back(numberIn(text.text));
        xs.push_back(text.textOrigin.x);
    }
    ASSERT_GE(values.size(), 2u);
    EXPECT_EQ(values.front(), 4);
    // 4 at the rectangle's left edge and 5 at its middle, labels 4 points
    // right of their leads: the axis spans [4, 6].
    EXPECT_NEAR(xs.front(), rect.minX() + 4, 1e-9);
    // The tick is searched by value because the number of ticks between 4 and 5 is left open. The
    // position found then serves as the index into xs, which was filled in step with values.
    const auto five = std::find(values.begin(), values.end(), 5.0);
    ASSERT_NE(five, values.end());
    EXPECT_NEAR(xs[size_t(five - values.begin())], rect.midX() + 4, 1e-9);

    // Each end is NaN in turn, since a check of only one end would let the other through.
    for (const auto &[from, to] : {std::pair<double, double>{NAN, 5.0}, std::pair<double, double>{5.0, NAN}}) {
        DSRecordingContext none;
        DSCovariatePicturePainter::drawNumericTicks(from, to, ds_decimal_s{1, 1, 0}, 0, style.get(), rect, &none);
        // Time ticks take seconds, hence the 86400 per day; NaN multiplied by it remains NaN. Both
        // kinds of tick share one context, so a single stray primitive from either fails the case.
        DSCovariatePicturePainter::drawTimeTicks(from * 86400, to * 86400, 1, 0, style.get(), rect, &none);
        EXPECT_TRUE(none.primitives().empty());
    }
    DSRecordingContext times;
    // The counterpart with finite ends: a range of 30 days does produce labels, so the empty
    // result above is due to the NaN and not to the other arguments.
    DSCovariatePicturePainter::drawTimeTicks(0, 30 * 86400, 1, 0, style.get(), rect, &times);
    EXPECT_FALSE(texts(times).empty());
    style->pop();
}

// Checks the cutting of a title by the pieces of text recorded: the shortened title and its
// ellipsis arrive as two separate texts, followed by the y title.
TEST_F(CovariateBarChartTest, AxisTitlesLongerThanTheirBandEndInAnEllipsisOnOneLine)
{
    const DSTextStyle textStyle(QStringLiteral("LucidaGrande-Regular"), 12);
    // 28 characters six times over make 168, far more than fits at 12 points into the 280 points
    // between the margins of a rectangle 300 wide.
    const QString longTitle = QStringLiteral("A very long covariate title ").repeated(6);
    DSRecordingContext context;
    DSCovariatePicturePainter::drawXLabel(longTitle, 10, QStringLiteral("y"), 10, textStyle,
                                          ds_rect_make(0, 0, 300, 200), &context);
    const auto drawn = texts(context);
    // The x title is cut: its part and the "…" on one baseline at the
    // margin, within its band; the y title is the last text, upright.
    ASSERT_EQ(drawn.size(), 3u);
    EXPECT_EQ(drawn[1].text, QStringLiteral("…"));
    EXPECT_TRUE(longTitle.startsWith(drawn[0].text.trimmed()));
    EXPECT_LT(drawn[0].text.size(), longTitle.size());
    for (size_t i = 0; i < 2; ++i)
        EXPECT_NEAR(drawn[i].textOrigin.y, 10, 1e-6);
    // The right end of the ellipsis must respect the margin too: 300 - 10 = 290.
    EXPECT_LE(drawn[1].textOrigin.x + drawn[1].textWidth, 290 + 1e-6);
    EXPECT_EQ(drawn[2].text, QStringLiteral("y"));
    // The b component of a rotation is its sine, so 1 means a quarter turn: the y title runs along
    // the vertical axis.
    EXPECT_NEAR(drawn[2].state.ctm.b, 1, 1e-12);
}

// Four groups of rows, of which the ten empty ones are to stay out of the picture and out of the
// exported rows. The highlight is then tried without a selection, with the middle bar and with the
// last one.
TEST_F(CovariateBarChartTest, HiddenMissingValuesLeaveThreeBarsAndTheHighlightFollowsTheShownBars)
{
    DSTextDataColumn *column = categories({{"a", 50}, {"b", 30}, {"c", 20}}, 10);
    table->setPrimitiveValue(false, QStringLiteral("show_missing_values"));
    table->setPrimitiveValue(true, QStringLiteral("sort_by_prevalence"));
    // Type 0 charts counts, as the "count" heading and the value 50 in the exported rows confirm.
    table->setPrimitiveValue(qlonglong(0), QStringLiteral("bar_chart_type"));
    DSCovariateBarChartPainter painter;
    DSColumnSelection columns = select(column);
    const DSSize size = painter.minimumSizeForColumns(columns, DSColumnSelection(table), style.get(), nullptr, 0);
    EXPECT_EQ(size.height, 180);
    EXPECT_EQ(painter.max_label_width(), 60);

    struct Case
    {
        const char *selected; // null: none
        int fullBars;
    };
    // Without a selected category all three bars have the full colour; with one selected, only its
    // bar does and the other two take the missing colour.
    for (const Case &c : {Case{nullptr, 3}, Case{"b", 1}, Case{"c", 1}}) {
        SCOPED_TRACE(c.selected ? c.selected : "none");
        DSColumnSelection selection = select(column);
        if (c.selected)
            for (const auto &category : column->temp_summary()->nonempty_categories()) {
                // The category objects are taken from the cached summary, matched by their
                // formatted text, because the selection needs the object and not its name.
                if (category->formattedValue() == QLatin1String(c.selected))
                    selection.addCategory(category);
            }
        DSRecordingContext context;
        painter.drawColumns(selection, DSColumnSelection(table), nullptr, 0, nullptr, 0, style.get(),
                            ds_rect_make(0, 10, 400, 300), kEverywhere, true, &context);
        const auto full = filledBoxes(context, color("BarChartFillColor"));
        EXPECT_EQ(full.size(), size_t(c.fullBars));
        // Full and dimmed bars always add up to three: highlighting recolours bars without
        // removing them, and the hidden missing row adds none.
        EXPECT_EQ(full.size() + filledBoxes(context, color("BarChartMissingColor")).size(), 3u);
        if (c.selected) {
            // The full bar is the selected category's row, its label black.
            for (const DSRecordedPrimitive &text : texts(context)) {
                // A row's label has its baseline 2 points above the lower edge of its bar and
                // starts left of it. The x condition keeps out the value label, which may share
                // that baseline.
                if (std::abs(text.textOrigin.y - (full[0].minY() + 2)) < 1e-9 && text.textOrigin.x < full[0].minX()) {
                    EXPECT_EQ(text.text, QLatin1String(c.selected));
                }
            }
        }
    }
    // Sorted by count, a (50) first; the axis line as long as three rows.
    DSRecordingContext context;
    painter.drawColumns(columns, DSColumnSelection(table), nullptr, 0, nullptr, 0, style.get(),
                        ds_rect_make(0, 10, 400, 300), kEverywhere, true, &context);
    const auto full = filledBoxes(context, color("BarChartFillColor"));
    ASSERT_EQ(full.size(), 3u);
    EXPECT_GT(full[0].width(), full[1].width());
    // Lengths are proportional to the counts, 50 / 20 = 2.5, which also requires the bars to start
    // from zero.
    EXPECT_NEAR(full[0].width() / full[2].width(), 50.0 / 20, 1e-9);
    const auto strokes = context.primitives(DSRecordedPrimitive::Stroke);
    ASSERT_EQ(strokes.size(), 1u);
    // The only stroke is the axis line: three rows of 15 points make 45.
    EXPECT_NEAR(strokes[0].bounds.height(), 45, 1e-9);

    const auto rows = painter.infoForColumns(columns, DSColumnSelection(table), nullptr, 0, nullptr, 0);
    // One heading row and three bars; the missing values are not exported while they are hidden.
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[0], (QVariantList{QStringLiteral("colour"), QStringLiteral("count")}));
    EXPECT_EQ(rows[1], (QVariantList{QStringLiteral("a"), 50.0}));
    writePNG(painter, columns, 400, 200, QStringLiteral("covariate_bars"));
}

// Draws the same counts at confidence levels 0.9 and 0.99. A higher level widens the intervals and
// so shortens the solid bars, but a unit of proportion must keep its length, or charts at
// different levels could not be compared.
TEST_F(CovariateBarChartTest, IntervalsMoveWithTheConfidenceLevelAndTheScaleDoesNot)
{
    DSTextDataColumn *column = categories({{"a", 50}, {"b", 30}, {"c", 20}});
    table->setPrimitiveValue(qlonglong(2), QStringLiteral("bar_chart_type"));
    DSCovariateBarChartPainter painter;
    const DSColumnSelection columns = select(column);
    std::vector<std::vector<DSRect>> bars;
    std::vector<double> scales;
    for (double level : {0.9, 0.99}) {
        table->setConfidence_level(level);
        // The interval bounds are stored in the summary, so it has to be recomputed after the
        // level changes; otherwise both rounds would draw the same bounds.
        cacheSummary(column);
        painter.minimumSizeForColumns(columns, DSColumnSelection(table), style.get(), nullptr, 0);
        DSRecordingContext context;
        painter.drawColumns(columns, DSColumnSelection(table), nullptr, 0, nullptr, 0, style.get(),
                            ds_rect_make(0, 10, 500, 300), kEverywhere, true, &context);
        bars.push_back(filledBoxes(context, color("BarChartFillColor")));
        ASSERT_EQ(bars.back().size(), 3u);
        const auto first = column->temp_summary()->nonempty_categories().first();
        // Points per unit of proportion: the bar is the lower bound long.
        scales.push_back(bars.back()[0].width() / first->proportion_lower_ci());
        // The value label reads "lower - upper", and its lower part must go through the style's
        // own proportion formatter to match.
        EXPECT_TRUE(textStartingWith(context, QStringLiteral("%1 - ").arg(
                        ds_formatted_number(style->numberFormatterForKey(QStringLiteral("BarChartValueProportionFormatter")),
                                            first->proportion_lower_ci()))).size() > 0);
    }
    EXPECT_NEAR(scales[0], scales[1], 1e-9);
    // Guards the scale check against passing trivially: the bar must really have become shorter,
    // by more than a point.
    EXPECT_GT(bars[0][0].width(), bars[1][0].width() + 1);
}

// Calls drawBarChart() directly with hand-made bars, so no column or summary is involved. The
// transform it returns gives the position of zero in tx and the row pitch in d.
TEST_F(CovariateBarChartTest, NegativeBarsRunLeftAndNarrowChartsStack)
{
    std::vector<DSBarChartBar> bars(2);
    bars[0].label = QStringLiteral("gain");
    bars[0].value = 6;
    bars[0].value_label = QStringLiteral("6");
    bars[1].label = QStringLiteral("loss");
    bars[1].value = -3;
    bars[1].value_label = QStringLiteral("-3");
    DSRecordingContext context;
    const DSAffineTransform t = DSCovariateBarChartPainter::drawBarChart(
        bars, style.get(), -1, NAN, NAN, NAN, 0, ds_rect_make(0, 0, 400, 200), kEverywhere, &context);
    const auto boxes = filledBoxes(context, color("BarChartFillColor"));
    ASSERT_EQ(boxes.size(), 2u);
    // Both bars meet at zero: the positive one begins there and the negative one ends there, and
    // their lengths are as 6 to 3.
    const double zero = t.tx;
    EXPECT_NEAR(boxes[0].minX(), zero, 1e-9);
    EXPECT_NEAR(boxes[1].maxX(), zero, 1e-9);
    EXPECT_NEAR(boxes[0].width() / boxes[1].width(), 2, 1e-9);
    for (const DSRecordedPrimitive &text : texts(context)) {
        if (text.text == QLatin1String("-3")) { // right-aligned 5 points left of the bar
            EXPECT_NEAR(text.textOrigin.x + text.textWidth, boxes[1].minX() - 5, 1e-6);
        } else if (text.text == QLatin1String("loss")) { // left-aligned right of zero
            EXPECT_NEAR(text.textOrigin.x, zero + 10, 1e-6);
        } else if (text.text == QLatin1String("gain")) {
            // A name stands on the side of zero opposite to its bar, 10 points away: "gain" ends
            // left of zero, and "loss" mirrors it on the right.
            EXPECT_NEAR(text.textOrigin.x + text.textWidth, zero - 10, 1e-6);
        }
    }
    // Without bars there is no scale to report, and the transform comes back with all components
    // zero. A caller cannot invert it.
    EXPECT_EQ(DSCovariateBarChartPainter::drawBarChart({}, style.get(), -1, NAN, NAN, NAN, 0,
                                                       ds_rect_make(0, 0, 400, 200), kEverywhere, &context),
              (DSAffineTransform{0, 0, 0, 0, 0, 0}));

    // Overflow bit 1: side by side while there is room, stacked 37.5 apart
    // once the bars would get 10 points or less.
    struct Case
    {
        double width;
        double pitch;
    };
    // The same two bars at two widths: 400 points leave room for names beside the bars at a pitch
    // of 15, while 60 points do not and the pitch grows to 37.5.
    for (const Case &c : {Case{400, 15}, Case{60, 37.5}}) {
        SCOPED_TRACE(c.width);
        DSRecordingContext narrow;
        const DSAffineTransform s = DSCovariateBarChartPainter::drawBarChart(
            bars, style.get(), -1, NAN, NAN, NAN, DSCovariateBarChartPainter::OverflowStackWhenNarrow,
            ds_rect_make(0, 0, c.width, 200), kEverywhere, &narrow);
        EXPECT_EQ(s.d, c.pitch);
        std::vector<double> labelYs;
        for (const DSRecordedPrimitive &text : texts(narrow))
            if (text.text == QLatin1String("gain") || text.text == QLatin1String("loss"))
                labelYs.push_back(text.textOrigin.y);
        ASSERT_EQ(labelYs.size(), 2u);
        // The first bar has the higher y, so the difference is positive and equals one pitch.
        EXPECT_NEAR(labelYs[0] - labelYs[1], c.pitch, 1e-9);
        // The axis line is stroked in the side-by-side layout only; the stacked one records no
        // stroke.
        EXPECT_EQ(narrow.primitives(DSRecordedPrimitive::Stroke).size(), c.pitch == 15 ? 1u : 0u);
    }
}

// The second value decides where the axis begins: with 2 everything lies right of zero, with -3
// zero moves inward. Bar and interval must use the same scale in both cases.
TEST_F(CovariateBarChartTest, IntervalsKeepTheChartsScaleBesideANegativeBar)
{
    // A bar with its interval [4, 8], alone and beside a bar of -3: the
    // bar up to its lower bound and the interval beyond it are as long as
    // the returned transform makes those values, whatever the minimum.
    struct Case
    {
        const char *name;
        double other;
    };
    for (const Case &c : {Case{"all positive", 2}, Case{"a negative bar", -3}}) {
        SCOPED_TRACE(c.name);
        std::vector<DSBarChartBar> bars(2);
        bars[0].label = QStringLiteral("ranged");
        bars[0].value = 6;
        bars[0].min_value = 4;
        bars[0].max_value = 8;
        bars[0].value_label = QStringLiteral("4 - 8");
        bars[1].label = QStringLiteral("other");
        bars[1].value = c.other;
        DSRecordingContext context;
        const DSAffineTransform t = DSCovariateBarChartPainter::drawBarChart(
            bars, style.get(), -1, NAN, NAN, NAN, 0, ds_rect_make(0, 0, 400, 200), kEverywhere, &context);
        const auto filled = filledBoxes(context, color("BarChartFillColor"));
        const auto uncertain = filledBoxes(context, color("BarChartUncertainColor"));
        ASSERT_EQ(filled.size(), 2u);
        ASSERT_EQ(uncertain.size(), 1u);
        // The solid part ends at the lower bound 4, not at the value 6. The second bar has no
        // interval and is drawn to its full value.
        EXPECT_NEAR(filled[0].width(), 4 * t.a, 1e-9);
        EXPECT_NEAR(filled[1].width(), std::fabs(c.other) * t.a, 1e-9);
        // The uncertain box starts where the solid one ends and covers 8 - 4 = 4 units, so here
        // both parts are equally long.
        EXPECT_NEAR(uncertain[0].minX(), t.tx + 4 * t.a, 1e-9);
        EXPECT_NEAR(uncertain[0].width(), 4 * t.a, 1e-9);
    }
}

// Follows a time column from its fixed unit through the titles and exported rates to the drawn
// boxes. Rates are recomputed here from each period's own count and length, so the check holds for
// periods of unequal length too.
TEST_F(CovariateBarChartTest, WeeklyPeriodsGiveSevenDayRatesWithTheirPoissonBounds)
{
    std::vector<double> days;
    // Day d gets 1 + d % 5 arrivals, all one hour into the day. The pattern 1, 2, 3, 4, 5 repeats
    // 14 times over 70 days, giving 210 arrivals, on average 21 per week.
    for (int d = 0; d < 70; ++d)
        for (int k = 0; k < 1 + d % 5; ++k)
            days.push_back(d * 86400.0 + 3600);
    DSTimeDataColumn *column = times(QStringLiteral("arrival"), days, 1);
    // Fixing the unit makes the periods predictable; the painter must then report the same unit
    // 10, which it words as "7-day".
    column->setDo_fix_time_unit(true);
    column->setFixed_time_unit(10);
    table->setPrimitiveValue(qlonglong(2), QStringLiteral("bar_chart_type"));
    cacheSummary(column);
    DSCovariateTimeBarChartPainter painter;
    const DSColumnSelection columns = select(column);
    EXPECT_TRUE(painter.willDrawColumns(columns, DSColumnSelection(table)));
    painter.minimumSizeForColumns(columns, DSColumnSelection(table), style.get(), nullptr, 0);
    EXPECT_EQ(painter.temp_time_unit(), 10);
    EXPECT_EQ(painter.secondaryTitleForColumns(columns, DSColumnSelection(table)),
              QStringLiteral("Estimated 7-day arrival rate"));

    struct Unit
    {
        int64_t unit;
        const char *adjective;
    };
    // Several units share a wording at both ends of the list: 0 and 8 are both "hourly", 14 and 23
    // both "annual".
    for (const Unit &u : {Unit{0, "hourly"}, Unit{8, "hourly"}, Unit{9, "daily"}, Unit{11, "30-day"},
                          Unit{12, "90-day"}, Unit{13, "180-day"}, Unit{14, "annual"}, Unit{23, "annual"}})
        EXPECT_EQ(DSCovariateTimeBarChartPainter::rateAdjective(u.unit), QLatin1String(u.adjective));

    const auto rows = painter.infoForColumns(columns, DSColumnSelection(table), nullptr, 0, nullptr, 0);
    ASSERT_GE(rows.size(), 10);
    EXPECT_EQ(rows[0][1], QStringLiteral("rate"));
    const auto periods = column->temp_summary()->categories();
    ASSERT_EQ(rows.size(), periods.size() + 1);
    for (qsizetype i = 0; i < periods.size(); ++i) {
        const auto *period = dynamic_cast<const DSTimeColumnCategory *>(periods[i].get());
        // The length of the period in weeks: 21 arrivals in 7 days give a rate of 21, and 10
        // arrivals in 3.5 days would give 20. The upper bound of the count is divided in the same
        // way.
        const double weeks = period->interval() / (7 * 86400.0);
        // Row 0 holds the headings, so period i is in row i + 1, with the rate in column 1 and the
        // upper bound in column 3.
        EXPECT_NEAR(rows[i + 1][1].toDouble(), double(period->count()) / weeks, 1e-9);
        EXPECT_NEAR(rows[i + 1][3].toDouble(), period->count_upper_ci() / weeks, 1e-9);
    }
    DSRecordingContext context;
    painter.drawColumns(columns, DSColumnSelection(table), nullptr, 0, nullptr, 0, style.get(),
                        ds_rect_make(0, 10, 600, 300), kEverywhere, true, &context);
    // Every period contributes exactly one solid box; the intervals are counted separately by
    // their own colour.
    EXPECT_EQ(filledBoxes(context, color("TimelineFillColorKey")).size(), size_t(periods.size()));
    EXPECT_FALSE(filledBoxes(context, color("TimelineUncertainColorKey")).empty());
    writePNG(painter, columns, 600, 280, QStringLiteral("covariate_time_bars"));
}
