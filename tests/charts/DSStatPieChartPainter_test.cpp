// The pie chart of a column treated as categories: the bitmap layers of
// large pies on screen, the labels of the two pies, clicks mapped back to
// categories, the missing category, and pictures of 5, 1 and 150
// categories.
#include "one_variable_picture_support.h"

#include "charts/DSStatPieChartPainter.h"
#include "model/DSColumnSummary.h"
#include "model/DSDataTable.h"
#include "model/DSTextDataColumn.h"
#include "platform/format/DSPlatformNumberFormatter.h"

#include <QFile>

#include <cmath>
#include <numbers>

namespace {

constexpr double kPi = std::numbers::pi;

std::unique_ptr<DSStatPicturePainter> makePie()
{
    // Passed as a factory to writePDF and writePNG, so a picture gets a painter of its own with no
    // state from an earlier drawing.
    return std::make_unique<DSStatPieChartPainter>();
}

std::vector<DSStatPieChartPainter::Slice> equalSlices(int n)
{
    std::vector<DSStatPieChartPainter::Slice> slices(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        // The values are not equal: they run 1, 2, 3, 1, 2 and so on. None is zero, so each slice
        // has a wedge to draw and the fills can be counted against n.
        slices[size_t(i)].value = 1 + i % 3;
        slices[size_t(i)].color = {double(i % 7) / 7, 0.5, 0.5, 1};
    }
    return slices;
}

// Counts of texts containing `part`.
int textsContaining(const DSRecordingContext &context, const QString &part)
{
    int n = 0;
    // The bool adds 0 or 1, so this counts texts, not occurrences: a text that holds the part
    // twice counts once.
    for (const DSRecordedPrimitive &text : texts(context))
        n += text.text.contains(part);
    return n;
}

// Adds to the shared one-variable fixture a way to build a category column from a list of sizes,
// which lets the tests state the expected counts and shares as plain arithmetic.
class PieChartPainterTest : public OneVariablePictureTest
{
protected:
    // A text column of the given category sizes ("A", "B", ...; null texts
    // for the missing rows), treated as categories.
    DSTextDataColumn *categories(const QString &name, const std::vector<int> &sizes, int missing = 0)
    {
        // Starts over with each call and sizes the table to the new column, so a test that calls
        // this more than once goes on with the latest column.
        m_texts.clear();
        // The texts are c000, c001 and so on. The padding to three digits keeps text order equal
        // to the order of the sizes, even for 150 categories, where c2 would otherwise sort after
        // c10.
        for (size_t k = 0; k < sizes.size(); ++k)
            for (int i = 0; i < sizes[k]; ++i)
                m_texts.push_back(QStringLiteral("c%1").arg(k, 3, 10, QLatin1Char('0')).toStdString());
        // An empty string marks a missing row here and becomes a null pointer below.
        for (int i = 0; i < missing; ++i)
            m_texts.push_back(std::string());
        // The pointers are taken in a second pass, once m_texts has its final size. Growing the
        // vector moves the strings and would leave earlier pointers dangling.
        std::vector<const char *> pointers;
        for (const std::string &text : m_texts)
            pointers.push_back(text.empty() ? nullptr : text.c_str());
        // The table gets its record count, missing rows included, before the column is added:
        // sizes of 40 and 35 with 25 missing make 100 records.
        table->setNum_records(qint64(pointers.size()));
        DSTextDataColumn *column = addTextColumn(table, name, pointers);
        column->setTreat_as_categories(true);
        return column;
    }

    // Owns the characters behind the pointers given to addTextColumn. It is a member so that they
    // last beyond the helper, until the next call clears them.
    std::vector<std::string> m_texts;
};

} // namespace

TEST_F(PieChartPainterTest, OnlyPiesOfMoreThanAHundredSlicesOnScreenAreDrawnInLayers)
{
    struct Case
    {
        int slices;
        bool screen;
        bool layers;
    };
    // 100 and 101 stand on either side of the limit. The exported cases show that the number of
    // slices alone does not bring in bitmaps.
    const Case cases[] = {{101, true, true}, {100, true, false}, {101, false, false}, {1000, true, true},
                          {1000, false, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.slices << (c.screen ? " on screen" : " exported"));
        DSRecordingContext context;
        const double r = DSStatPieChartPainter::drawPieChart(equalSlices(c.slices), 0, nullptr, QString(), 10, 10,
                                                             style.get(), ds_rect_make(0, 0, 220, 220), c.screen,
                                                             &context);
        // The square of 220 points less 10 on either side leaves a diameter of 200.
        EXPECT_EQ(r, 100);
        const auto images = context.primitives(DSRecordedPrimitive::Image);
        // The two ways exclude each other: a layered pie gives four images and no fill, a plain
        // one gives no image and one fill per slice.
        EXPECT_EQ(images.size(), c.layers ? 4u : 0u);
        EXPECT_EQ(context.primitives(DSRecordedPrimitive::Fill).size(), c.layers ? 0u : size_t(c.slices));
        for (const DSRecordedPrimitive &image : images) {
            // The pie's box runs from 10 to 210. The image reaches one point further on every
            // side, which makes 202.
            EXPECT_EQ(image.bounds, ds_rect_make(9, 9, 202, 202));
            // Two pixels per point: 2 x 202 = 404.
            EXPECT_EQ(image.imageSize, QSize(404, 404));
        }
    }
}

TEST_F(PieChartPainterTest, ThePDFOfALargePieHoldsNoBitmap)
{
    if (!haveCommand(QStringLiteral("pdfimages")))
        GTEST_SKIP() << "poppler's pdfimages is not installed";
    // 150 categories are above the hundred at which a pie on screen turns to bitmap layers, so an
    // image would show up in the file if the PDF were drawn that way.
    DSTextDataColumn *column = categories(QStringLiteral("code"), std::vector<int>(150, 2));
    const QString pdf = writePDF(makePie, column, 700, 420, QStringLiteral("pie_150"));
    ASSERT_FALSE(pdf.isEmpty());
    const QString list = runCommand(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf});
    // A header of two lines and no image row.
    EXPECT_EQ(list.trimmed().split(QLatin1Char('\n')).size(), 2) << list.toStdString();
}

TEST_F(PieChartPainterTest, APieOfNothingDrawsNothing)
{
    DSRecordingContext context;
    std::vector<DSRect> labels;
    // The values stay at their defaults. A label, a title and a list for label boxes are supplied
    // all the same, so that a stray text or box would be noticed.
    std::vector<DSStatPieChartPainter::Slice> slices(3);
    slices[0].label = QStringLiteral("a");
    DSStatPieChartPainter::drawPieChart(slices, 0, &labels, QStringLiteral("Observed Sample"), 10, 10, style.get(),
                                        ds_rect_make(0, 0, 200, 200), false, &context);
    EXPECT_TRUE(context.primitives().empty());
    EXPECT_TRUE(labels.empty());
}

TEST_F(PieChartPainterTest, OnlyTheClosingWedgeSaysUncertainAndNoneUnderAHighlight)
{
    DSTextDataColumn *column = categories(QStringLiteral("colour"), {50, 30, 20});
    DSStatPieChartPainter painter;
    const DSRect bounds = ds_rect_make(0, 0, 800, 400);
    DSRecordingContext plain;
    painter.drawColumn(column, nullptr, nullptr, 0, nullptr, 0, style.get(), {}, bounds, false, &plain);
    // Three categories have three uncertain wedges, but the word is drawn for one of them.
    EXPECT_EQ(textsContaining(plain, QStringLiteral("Uncertain")), 1);
    // The closing wedge runs from the last category back to the first,
    // just clockwise of the top: its label starts right of the right pie's
    // centre, above it.
    const double rightCentre = bounds.maxX() - 0.55 * bounds.width() / 2;
    for (const DSRecordedPrimitive &text : texts(plain))
        if (text.text.contains(QStringLiteral("Uncertain"))) {
            // The right pie's box is 0.55 x 800 = 440 wide and ends at 800, so its centre is at
            // 580.
            EXPECT_GT(text.bounds.minX(), rightCentre);
            // The radius is 0.5 x min(440 - 200, 400 - 140) = 120, so the label must start above
            // 200 + 120 = 320; y grows upwards. The radius is read after the drawing it belongs
            // to.
            EXPECT_GT(text.textOrigin.y, bounds.midY() + painter.temp_pie_radius());
        }

    const auto summary = column->temp_summary();
    ASSERT_TRUE(summary);
    // The category passed as the second argument is the highlighted one. Its own label must remain
    // while the word for uncertainty goes.
    for (const auto &category : summary->nonempty_categories()) {
        DSRecordingContext highlighted;
        painter.drawColumn(column, category, nullptr, 0, nullptr, 0, style.get(), {}, bounds, false, &highlighted);
        EXPECT_EQ(textsContaining(highlighted, QStringLiteral("Uncertain")), 0);
        EXPECT_GE(textsContaining(highlighted, category->formattedValue()), 1);
    }
    // Two slices per category: one for the category itself and one for its uncertainty.
    const auto slices = DSStatPieChartPainter::estimatedSlices(*summary, nullptr, style.get());
    ASSERT_EQ(slices.size(), 6u);
    double total = 0, proportions = 0;
    for (const auto &slice : slices)
        total += slice.value;
    for (const auto &category : summary->nonempty_categories())
        proportions += category->proportion_of_nonmissing();
    // The six slices share out the same whole as the plain proportions, 0.5 + 0.3 + 0.2, so the
    // uncertain wedges take their room from the categories and add none.
    EXPECT_NEAR(total, proportions, 1e-12);
}

TEST_F(PieChartPainterTest, ClicksOnEachWedgeOfBothPiesMapBackToTheirCategories)
{
    DSTextDataColumn *column = categories(QStringLiteral("grade"), {80, 60, 40, 20}, 25);
    // Without this setting the observed pie would have no wedge for the 25 missing rows.
    table->setPrimitiveValue(true, QStringLiteral("show_missing_values"));
    DSStatPieChartPainter painter;
    const DSRect bounds = ds_rect_make(0, 0, 800, 420);
    DSRecordingContext context;
    painter.drawColumn(column, nullptr, nullptr, 0, nullptr, 0, style.get(), {}, bounds, false, &context);
    const auto summary = column->temp_summary();
    ASSERT_TRUE(summary);
    const double r = painter.temp_pie_radius();
    // min(440 - 200, 420 - 140) is 240, so the width sets the limit and the radius is 120.
    EXPECT_NEAR(r, 0.5 * std::min(0.55 * 800 - 200, 420.0 - 140), 1e-12);

    // Aims 72 points from the centre, 0.6 of the radius, well inside the disc and away from the
    // tip where the wedges meet.
    const auto pointAt = [&](const DSRect &pie, double angle) {
        return DSPoint{pie.midX() + 0.6 * r * std::cos(angle), pie.midY() + 0.6 * r * std::sin(angle)};
    };
    // The two boxes are 55% of the width each and overlap from 360 to 440. The discs do not: they
    // span 100 to 340 and 460 to 700.
    const DSRect left = ds_rect_make(0, 0, 440, 420), right = ds_rect_make(360, 0, 440, 420);

    struct Click
    {
        const char *pie;
        DSPoint point;
        QString expected; // formatted value, empty for none
    };
    std::vector<Click> clicks;
    // Left pie: the middle of each count wedge, the missing one included.
    const auto observed = DSStatPieChartPainter::observedSlices(*summary, nullptr, true, style.get());
    double total = 0, sum = 0;
    for (const auto &slice : observed)
        total += slice.value;
    for (const auto &slice : observed) {
        // The angle 2.5 pi points straight up, and growing angles run counterclockwise. The first
        // wedge holds 80 of 225 rows, or 128 degrees, so its middle lies 64 degrees left of the
        // top.
        clicks.push_back({"observed", pointAt(left, 2.5 * kPi + (sum + slice.value / 2) * 2 * kPi / total), slice.label});
        sum += slice.value;
    }
    // Right pie: the middle of each category's drawn wedge.
    const auto estimated = DSStatPieChartPainter::estimatedSlices(*summary, nullptr, style.get());
    // Both sums start again, because the second pie has its own total and begins at the top too.
    total = sum = 0;
    for (const auto &slice : estimated)
        total += slice.value;
    for (const auto &slice : estimated) {
        if (slice.label != QStringLiteral("Uncertain"))
            clicks.push_back(
                {"estimated", pointAt(right, 2.5 * kPi + (sum + slice.value / 2) * 2 * kPi / total), slice.label});
        // Uncertain wedges get no click but still take up their angle. Leaving them out of the sum
        // would turn all later points into the wrong wedges.
        sum += slice.value;
    }
    // Lies in the overlap of the two boxes, yet about 248 points from either centre, so a hit test
    // on the boxes alone would wrongly find a category.
    clicks.push_back({"between the pies, outside both", {400, 380}, QString()});
    clicks.push_back({"a corner", {5, 5}, QString()});

    int missingClicks = 0;
    for (const Click &click : clicks) {
        SCOPED_TRACE(testing::Message() << click.pie << " " << click.expected.toStdString());
        // The painter is asked with the same column and bounds it has just drawn, so the points
        // computed from those bounds fit its layout.
        const auto category = painter.mouseDownAtPoint(click.point, column, bounds);
        if (click.expected.isEmpty()) {
            EXPECT_EQ(category, nullptr);
            continue;
        }
        ASSERT_NE(category, nullptr);
        EXPECT_EQ(category->formattedValue(), click.expected);
        missingClicks += category->is_missing();
    }
    // The missing category is reached once, through the observed pie. The estimated pie has no
    // wedge for it.
    EXPECT_EQ(missingClicks, 1);
    // Five observed wedges, four estimated categories and two points outside. This catches a slice
    // list that came back short, which the loop above would pass over in silence.
    EXPECT_EQ(clicks.size(), 5u + 4u + 2u);
}

TEST_F(PieChartPainterTest, TheMissingCategoryShowsOnlyInTheObservedPieWithItsShareInParentheses)
{
    DSTextDataColumn *column = categories(QStringLiteral("answer"), {40, 35}, 25);
    // Taken straight from the column with no mask, so the slices are checked without drawing a
    // picture first.
    const auto summary = column->summaryForMask(nullptr, 0, 0.05);
    struct Case
    {
        bool show;
        size_t observed;
    };
    for (const Case c : {Case{true, 3}, Case{false, 2}}) {
        SCOPED_TRACE(c.show);
        const auto observed = DSStatPieChartPainter::observedSlices(*summary, nullptr, c.show, style.get());
        ASSERT_EQ(observed.size(), c.observed);
        const DSPlatformNumberFormatter *shares = style->numberFormatterForKey(QStringLiteral("PieChartProportionFormatter"));
        int parenthesised = 0;
        for (const auto &slice : observed)
            if (slice.label2.startsWith(QLatin1Char('('))) {
                ++parenthesised;
                // The missing share is of all rows, 25 / 100, while the other shares leave the
                // missing rows out, so the parentheses mark a number with a different base.
                EXPECT_EQ(slice.label2, QStringLiteral("(%1)").arg(shares->stringFromNumber(0.25)));
                // Three channels that add up to 3 make the missing wedge white.
                EXPECT_EQ(slice.color.red + slice.color.green + slice.color.blue, 3);
            }
        EXPECT_EQ(parenthesised, c.show ? 1 : 0);
        // Shares of the others are of the non-missing rows.
        EXPECT_EQ(observed[0].label2, shares->stringFromNumber(40.0 / 75));
        // Two categories with two slices each, whether or not the missing rows are shown.
        EXPECT_EQ(DSStatPieChartPainter::estimatedSlices(*summary, nullptr, style.get()).size(), 4u);
    }
    // A painter that has drawn nothing can answer. The three rows are the header and the two
    // categories; the missing one has no row.
    const auto rows = DSStatPieChartPainter().infoForColumn(column, nullptr, nullptr, 0, nullptr, 0);
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0], (QVariantList{QStringLiteral("answer"), QStringLiteral("count"), QStringLiteral("fraction"),
                                     QStringLiteral("lower bound"), QStringLiteral("upper bound")}));
    EXPECT_EQ(rows[1][1].toLongLong(), 40);
    // The fraction has the 75 non-missing rows as its base, like the label in the pie.
    EXPECT_NEAR(rows[1][2].toDouble(), 40.0 / 75, 1e-15);
}

TEST_F(PieChartPainterTest, PiesOfFiveOneAndAHundredFiftyCategoriesAreDrawnForALook)
{
    struct Case
    {
        const char *name;
        std::vector<int> sizes;
        int missing;
    };
    // The first case has 100 rows with a value and 6 without. The last is over the limit for
    // layers on screen.
    const Case cases[] = {
        {"pie_5", {42, 31, 18, 7, 2}, 6},
        {"pie_1", {12}, 0},
        {"pie_150", std::vector<int>(150, 3), 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DSTextDataColumn *column = categories(QString::fromLatin1(c.name), c.sizes, c.missing);
        // The setting stays on the shared table from one turn to the next, so it is written each
        // time and turned off again after the first case.
        table->setPrimitiveValue(c.missing > 0, QStringLiteral("show_missing_values"));
        const QImage image = writePNG(makePie, column, 700, 420, QString::fromLatin1(c.name));
        ASSERT_FALSE(image.isNull());
    }
    // One category: a full disc on the left; on the right its lower bound
    // and one closing uncertain wedge.
    DSTextDataColumn *one = categories(QStringLiteral("one"), {12});
    const auto slices = DSStatPieChartPainter::estimatedSlices(*one->summaryForMask(nullptr, 0, 0.05), nullptr,
                                                               style.get());
    // With nothing but one category, its lower bound and the uncertain rest make up the whole pie.
    ASSERT_EQ(slices.size(), 2u);
    EXPECT_NEAR(slices[0].value + slices[1].value, 1, 1e-12);
    EXPECT_EQ(slices[1].label, QStringLiteral("Uncertain"));
}

// The summary picture of a smallest window is 240 x 110 points: both pies
// still draw, smaller, inside the picture, and no text covers another (the
// titles are left out where they do not fit side by side), while a roomy
// picture keeps the full margins and both titles.
TEST_F(PieChartPainterTest, ASmallPictureStillDrawsBothPiesSmaller)
{
    DSTextDataColumn *column = categories(QStringLiteral("colour"), {50, 30, 20});
    struct Case
    {
        double w, h;
        double radius;
        bool titled;
    };
    // Fixed margins of 200 and 140 would leave a small picture nothing: 0.55 x 240 - 200 is
    // negative. There the pie takes half of its box instead, so 240 x 110 gives 0.5 x min(66, 55)
    // = 27.5 and 40 x 20 gives 5.
    const Case cases[] = {
        {240, 110, 0.5 * std::min(0.55 * 240 / 2, 110.0 / 2), false},
        {300, 140, 0.5 * std::min(0.55 * 300 / 2, 140.0 / 2), false},
        {40, 20, 0.5 * std::min(0.55 * 40 / 2, 20.0 / 2), false},
        {800, 420, 0.5 * std::min(0.55 * 800 - 200, 420.0 - 140), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
        // A new painter for each size, so the radius cannot be left over from the size before.
        DSStatPieChartPainter painter;
        const DSRect bounds = ds_rect_make(0, 0, c.w, c.h);
        DSRecordingContext context;
        painter.drawColumn(column, nullptr, nullptr, 0, nullptr, 0, style.get(), {}, bounds, false, &context);
        EXPECT_NEAR(painter.temp_pie_radius(), c.radius, 1e-12);
        const auto wedges = context.primitives(DSRecordedPrimitive::Fill);
        // Three observed wedges; three estimated ones and their three
        // uncertain ones.
        ASSERT_EQ(wedges.size(), 9u);
        for (const DSRecordedPrimitive &wedge : wedges) {
            EXPECT_GT(wedge.bounds.width(), 0);
            EXPECT_GT(wedge.bounds.height(), 0);
            // No wedge can be larger than the whole disc. The small tolerance here and below
            // allows for rounding in the arc's points.
            EXPECT_LE(std::max(wedge.bounds.width(), wedge.bounds.height()), 2 * c.radius + 1e-9);
            EXPECT_FALSE(ds_rect_intersection(wedge.bounds, bounds).isNull());
            EXPECT_GE(wedge.bounds.minX(), bounds.minX() - 1e-9);
            EXPECT_LE(wedge.bounds.maxX(), bounds.maxX() + 1e-9);
            EXPECT_GE(wedge.bounds.minY(), bounds.minY() - 1e-9);
            EXPECT_LE(wedge.bounds.maxY(), bounds.maxY() + 1e-9);
        }
        const std::vector<DSRecordedPrimitive> lines = texts(context);
        // Starting j after i compares each pair once and never a text with itself.
        for (size_t i = 0; i < lines.size(); ++i)
            for (size_t j = i + 1; j < lines.size(); ++j)
                EXPECT_TRUE(ds_rect_intersection(lines[i].bounds, lines[j].bounds).isEmpty())
                    << lines[i].text.toStdString() << " covers " << lines[j].text.toStdString();
        // The titles come as a pair: both are drawn or both are left out.
        EXPECT_EQ(textsContaining(context, QStringLiteral("Observed Sample")), c.titled ? 1 : 0);
        EXPECT_EQ(textsContaining(context, QStringLiteral("Estimated Population")), c.titled ? 1 : 0);
    }
    ASSERT_FALSE(writePNG(makePie, column, 240, 110, QStringLiteral("pie_smallest_window")).isNull());
}
