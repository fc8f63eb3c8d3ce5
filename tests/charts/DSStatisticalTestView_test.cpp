// The picture of a test's reference distribution: its span, shaded
// p-value, lines and their labels against R's quantiles
// (fixtures/make_covariate_pictures.R), the empty picture, and the names of
// its exports; pictures to the binary folder.
#include "one_variable_picture_support.h"

#include "../stats/fixture_lines.h"
#include "ui/pictures/DSStatisticalTestView.h"
#include "model/DSColumnSelection.h"
#include "model/DSDataTable.h"
#include "model/DSNumericDataColumn.h"
#include "model/DSTable.h"
#include "stats/DSStatisticalTestChiSquare.h"

#include <QDir>

#include <iostream>

namespace {

// The R quantiles of chi-square with `df` degrees of freedom at 0.99, 0.95.
std::pair<double, double> chiSquareQuantiles(int df)
{
    // Looks for the fixture line whose first field is chisq and whose second is df. The two fields
    // after them are the quantiles, 0.99 before 0.95, so callers unpack the pair as q99, q95.
    for (const auto &f : ds_fixture_lines("covariate_pictures.txt"))
        if (f.at(0) == "chisq" && std::stoi(f.at(1)) == df)
            return {std::stod(f.at(2)), std::stod(f.at(3))};
    // A NaN pair marks a missing fixture line. The tests assert on q99 straight after unpacking,
    // so they stop there and not at a puzzling mismatch of positions.
    return {NAN, NAN};
}

// The owner of the pictures: the default style and the test's table.
class TableOwner : public DSPictureOwner
{
public:
    TableOwner(DSStyle *style, DSTable *table) : m_style(style), m_table(table) {}
    DSStyle *style() override { return m_style; }
    DSTable *pictureActiveTable() const override { return m_table; }
    void closeFilterPopover() override {}

private:
    DSStyle *m_style;
    DSTable *m_table;
};

// Draws the view into a recording context and reads positions, labels and fills back from it. The
// frame set in SetUp and the 320, 140, 20 and 54 used in the helper and the tests belong together:
// another frame size needs those numbers changed too.
class StatisticalTestViewTest : public OneVariablePictureTest
{
protected:
    void SetUp() override
    {
        // The base set-up comes first because the owner made below takes the style and the table
        // from it.
        OneVariablePictureTest::SetUp();
        tableOwner = std::make_unique<TableOwner>(style.get(), table);
        view.setOwner(tableOwner.get());
        view.setFrame(ds_rect_make(0, 0, 320, 140));
    }
    DSRecordingContext draw()
    {
        DSRecordingContext context;
        view.drawRect(view.bounds(), style.get(), false, &context);
        return context;
    }
    // The plot's x of a statistic when the axis spans [0, xmax].
    double plotX(double value, double xmax) const { return 10 + 0.5 + value * (320 - 20) / xmax; }
    // Vertical strokes of the style's line, by x.
    std::vector<double> lineXs(const DSRecordingContext &context, const char *key)
    {
        // The observed and the critical line are both 2 wide in the default sheet, so the alpha
        // tells them apart: 1 against 0.4. If a style change made both width and alpha equal, this
        // helper would return the two lines together.
        const auto line = style->lineStyleForKey(QString::fromLatin1(key));
        std::vector<double> xs;
        for (const DSRecordedPrimitive &stroke : context.primitives(DSRecordedPrimitive::Stroke))
            if (stroke.bounds.width() < 1e-9 && stroke.state.lineWidth == line->width() &&
                std::abs(stroke.color.alpha - line->color().alpha) < 1e-9)
                xs.push_back(stroke.bounds.midX());
        return xs;
    }
    // The returned pointer points into m_texts, which the next call replaces, so finish with one
    // label before asking for another. It is null when no text has that ending.
    const DSRecordedPrimitive *textEndingWith(const DSRecordingContext &context, const QString &end)
    {
        m_texts = texts(context);
        for (const DSRecordedPrimitive &text : m_texts)
            if (text.text.endsWith(end))
                return &text;
        return nullptr;
    }
    void writePNG(const QString &name)
    {
        const QString path = QDir(QStringLiteral(OSTREL_TEST_BINARY_DIR)).filePath(name + QStringLiteral(".png"));
        EXPECT_TRUE(view.writePNGToURL(path, false));
        std::cout << "picture: " << path.toStdString() << '\n';
    }

    // Declared before the view so that it is destroyed after it: the view is given a plain pointer
    // to this owner.
    std::unique_ptr<TableOwner> tableOwner;
    DSStatisticalTestView view;
    std::vector<DSRecordedPrimitive> m_texts;
};

} // namespace

TEST_F(StatisticalTestViewTest, ChiSquareSpansToOnePointSixTimesItsOnePercentValueWithTheCriticalLineAtTheLevel)
{
    const auto [q99, q95] = chiSquareQuantiles(3);
    ASSERT_FALSE(std::isnan(q99)) << "fixtures/covariate_pictures.txt has no chi-square line";
    // With 3 degrees of freedom q99 is about 11.3449, and 1.6 times that is 18.1518. The 300 wide
    // plot then gives about 16.53 to each unit of the statistic.
    const double xmax = 1.6 * q99;
    EXPECT_NEAR(xmax, 18.1518, 1e-4);
    view.setTest(std::make_shared<DSStatisticalTestChiSquare>(6.0, 3));

    struct Case
    {
        double level;
        double critical;
        const char *label;
    };
    // The span does not depend on the level, so just the critical line moves: at 0.95 it stands at
    // 10.5 + 7.8147 * 300 / 18.1518, about 139.66, and at 0.99 at 10.5 + 300 / 1.6 = 198. The
    // observed line stays at about 109.66 in both cases.
    for (const Case &c : {Case{0.95, q95, "C @ 5%"}, Case{0.99, q99, "C @ 1%"}}) {
        SCOPED_TRACE(c.label);
        // The test is not set again after this, so the drawing has to take the new level from the
        // table.
        table->setConfidence_level(c.level);
        const DSRecordingContext context = draw();
        const auto critical = lineXs(context, "StatisticalTestCriticalValueLine");
        ASSERT_EQ(critical.size(), 1u);
        EXPECT_NEAR(critical[0], plotX(c.critical, xmax), 1e-6);
        const auto observed = lineXs(context, "StatisticalTestObservedValueLine");
        ASSERT_EQ(observed.size(), 1u);
        EXPECT_NEAR(observed[0], plotX(6, xmax), 1e-6);
        const DSRecordedPrimitive *label = textEndingWith(context, QString::fromUtf8(c.label));
        ASSERT_NE(label, nullptr);
        // Right of its line: the statistic lies left of the critical value.
        EXPECT_NEAR(label->textOrigin.x, critical[0] + 5, 1e-6);
        // The density outline reaches the axis at both ends of the span.
        bool outline = false;
        for (const DSRecordedPrimitive &fill : context.primitives(DSRecordedPrimitive::Fill)) {
            // The span runs from x 10.5 to 310.5. A fill of the whole frame, 0 to 320, would not
            // match.
            if (std::abs(fill.path.boundingBox().minX() - plotX(0, xmax)) < 1e-6 &&
                std::abs(fill.path.boundingBox().maxX() - plotX(xmax, xmax)) < 1e-6)
                outline = true;
            }
        EXPECT_TRUE(outline);
    }
    // The loop ends at 0.99; going back to 0.95 puts the 5% critical line in the written picture.
    table->setConfidence_level(0.95);
    writePNG(QStringLiteral("test_picture_chi_square"));
}

TEST_F(StatisticalTestViewTest, AStatisticBeyondTheSpanHasNoLineNoShadeAndPointsRight)
{
    const auto [q99, q95] = chiSquareQuantiles(3);
    ASSERT_FALSE(std::isnan(q99));
    // 25 lies beyond the end of the axis at 18.1518, while the critical value still lies within
    // it.
    auto test = std::make_shared<DSStatisticalTestChiSquare>(25.0, 3);
    view.setTest(test);
    const DSRecordingContext context = draw();
    EXPECT_TRUE(lineXs(context, "StatisticalTestObservedValueLine").empty());
    EXPECT_EQ(lineXs(context, "StatisticalTestCriticalValueLine").size(), 1u);
    const DSRecordedPrimitive *label = textEndingWith(context, QStringLiteral(" →"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text, test->shortStatisticName() + QStringLiteral(" →"));
    // The label is aligned by its right edge, which meets the end of the axis at 310.5.
    EXPECT_NEAR(label->textOrigin.x + label->textWidth, plotX(1.6 * q99, 1.6 * q99), 1e-6);
    // Only the legend's square is in the p-value's colour.
    EXPECT_EQ(filledBoxes(context, *style->colorForKey(QStringLiteral("HypothesisOuterFillColor"))).size(), 1u);
    writePNG(QStringLiteral("test_picture_beyond"));
}

TEST_F(StatisticalTestViewTest, WithoutATestOnlyTheUnitAxesAreDrawn)
{
    view.setTest(nullptr);
    const DSRecordingContext context = draw();
    EXPECT_TRUE(texts(context).empty());
    EXPECT_TRUE(context.primitives(DSRecordedPrimitive::Fill).empty());
    const auto strokes = context.primitives(DSRecordedPrimitive::Stroke);
    ASSERT_EQ(strokes.size(), 2u);
    // The vertical axis is stroked first and the horizontal one second; the checks rely on that
    // order.
    EXPECT_NEAR(strokes[0].bounds.height(), 140 - 54, 1e-9);
    EXPECT_NEAR(strokes[1].bounds.width(), 320 - 20, 1e-9);
}

TEST_F(StatisticalTestViewTest, ExportsAreNamedAfterTheSelectedColumnsAndTheTest)
{
    auto test = std::make_shared<DSStatisticalTestChiSquare>(6.0, 3);
    view.setTest(test);
    DSNumericDataColumn *a = numbers(QStringLiteral("height"), {1, 2, 3});
    DSNumericDataColumn *b = numbers(QStringLiteral("weight"), {1, 2, 3});
    DSNumericDataColumn *c = numbers(QStringLiteral("age"), {1, 2, 3});
    DSColumnSelection *selection = table->column_selection();
    ASSERT_NE(selection, nullptr);
    struct Case
    {
        std::vector<DSColumn *> columns;
        QString name;
    };
    // One selected column gives its own name, while three or none give a count. The trailing space
    // separates this part from the test's short name.
    const Case cases[] = {{{a}, QStringLiteral("height ")}, {{a, b, c}, QStringLiteral("3 column ")},
                          {{}, QStringLiteral("0 column ")}};
    for (const Case &k : cases) {
        // The cases share the table's one selection, so each must start by emptying it.
        selection->removeAllColumns();
        for (DSColumn *column : k.columns)
            selection->addColumn(column);
        EXPECT_EQ(view.suggestedFileName(), k.name + test->shortName());
    }
    // An exported copy draws the same test.
    DSStatisticalTestView copy;
    copy.transferAttributesFromView(&view);
    // Compares shared pointers, so the copy must hold the very same test object and not an equal
    // one.
    EXPECT_EQ(copy.test(), test);
}
