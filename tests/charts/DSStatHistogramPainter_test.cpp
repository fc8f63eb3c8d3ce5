// The histogram of a numeric column against R (fixtures/make_one_variable_
// pictures.R): bar heights from hist() on the picture's breaks, the mean's
// t interval from t.test(); the label steps, the dot sizes, the t strip and
// a picture narrower than its margins.
#include "one_variable_picture_support.h"

#include "../stats/fixture_lines.h"
#include "charts/DSStatHistogramPainter.h"
#include "model/DSNumericDataColumn.h"
#include "platform/format/DSPlatformNumberFormatter.h"
#include "tests/support/ds_recorded_marks.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace {

// One row of the fixture: the column's values, then what R computed from them. A row with n counts
// has n + 1 breaks, since each bar lies between two neighbouring breaks.
struct HistogramCase
{
    std::string name;
    std::vector<double> values, breaks, counts;
    double mean, halfWidth;
};

// Rows keep the order of the fixture file. Two tests below take front(), so putting another
// histogram row first changes the column they draw.
std::vector<HistogramCase> histogramCases()
{
    std::vector<HistogramCase> cases;
    // The fixture file is tagged by the first field of each row, and rows with another tag are
    // skipped. Fields 1 to 6 fill the struct in the order its members are declared, so reordering
    // either side mixes them up. std::stod throws on a field that does not start with a number, so
    // a damaged row cannot pass as zero.
    for (const auto &f : ds_fixture_lines("one_variable_pictures.txt"))
        if (f.at(0) == "histogram")
            cases.push_back({f.at(1), ds_fixture_list<double>(f.at(2)), ds_fixture_list<double>(f.at(3)),
                             ds_fixture_list<double>(f.at(4)), std::stod(f.at(5)), std::stod(f.at(6))});
    return cases;
}

// writePDF and writePNG take this function itself rather than a painter, which is why it returns
// the base type.
std::unique_ptr<DSStatPicturePainter> makeHistogram()
{
    return std::make_unique<DSStatHistogramPainter>();
}

// The two numbers of "Estimated mean = m ± h".
std::pair<double, double> meanSentence(const QString &text)
{
    // The pattern is anchored at both ends, so a sentence with extra words after the half width
    // does not match. Trimming comes first because text extracted from a PDF may carry blanks
    // around the line.
    static const QRegularExpression pattern(QStringLiteral("^Estimated mean = (\\S+) ± (\\S+)$"));
    const QRegularExpressionMatch match = pattern.match(text.trimmed());
    // NaN compares false with everything, so a sentence that is missing or worded differently
    // fails the EXPECT_NEAR checks of the callers instead of passing as 0.
    if (!match.hasMatch())
        return {NAN, NAN};
    return {numberIn(match.captured(1)), numberIn(match.captured(2))};
}

// Half a unit in the last place a formatter with that many fraction digits
// writes.
double halfLastPlace(const DSPlatformNumberFormatter *formatter)
{
    // With two fraction digits this gives 0.005, and without a formatter three digits are assumed,
    // giving 0.0005. The added 1e-12 keeps a value that was rounded from exactly half a unit from
    // failing on floating-point error.
    return 0.5 * std::pow(10.0, -(formatter ? formatter->maximumFractionDigits() : 3)) + 1e-12;
}

class HistogramPainterTest : public OneVariablePictureTest
{
protected:
    // The value labels drawn between 0 and 100 at `scale` points a unit.
    std::vector<double> valueLabels(double scale, ds_decimal_s resolution)
    {
        DSRecordingContext context;
        const DSPlatformNumberFormatter plain;
        // The formatter is a local object handed over by address, so it is set only between push
        // and pop and the style is restored before the object goes out of scope.
        style->push();
        style->setNumberFormatter(&plain, QStringLiteral("HistogramValueFormatter"));
        // The transform maps a value v to x = scale * v + 10, so the axis is 100 * scale points
        // long.
        DSStatHistogramPainter::layoutAndDrawHistogramLabels(0, 100, {scale, 0, 0, 1, 10, 10}, style.get(),
                                                             resolution, 0, &context);
        style->pop();
        std::vector<double> labels;
        for (const DSRecordedPrimitive &text : texts(context))
            labels.push_back(numberIn(text.text));
        return labels;
    }
};

} // namespace

TEST_F(HistogramPainterTest, BarsStandInProportionToRCountsOnThePicturesBreaks)
{
    const ds_rgba_s fill = *style->colorForKey(QStringLiteral("HistogramFillColor"));
    for (const HistogramCase &c : histogramCases()) {
        SCOPED_TRACE(c.name);
        DSNumericDataColumn *x = numbers(QString::fromStdString(c.name), c.values);
        // Filled by binsForColumn as an output; the bins themselves come back as the return value,
        // which is tested before it is dereferenced.
        ds_decimal_s resolution{};
        const auto bins = DSStatHistogramPainter::binsForColumn(x, nullptr, 0, nullptr, 0, &resolution);
        ASSERT_TRUE(bins);
        const auto records = DSStatHistogramPainter::binRecords(*bins);
        // This has to be an ASSERT: the loop below indexes breaks and counts by the record's
        // number, and would run past their ends if R had fewer bars.
        ASSERT_EQ(records.size() + 1, c.breaks.size()) << records.front().lower << " to " << records.back().upper;
        for (size_t i = 0; i < records.size(); ++i) {
            EXPECT_NEAR(records[i].lower, c.breaks[i], 1e-9);
            // A tolerance of 0 asks for the exact count, while the edges may differ by rounding.
            EXPECT_NEAR(records[i].count, c.counts[i], 0);
        }

        DSStatHistogramPainter painter;
        DSRecordingContext context;
        painter.drawColumn(x, nullptr, nullptr, 0, nullptr, 0, style.get(), {}, ds_rect_make(0, 0, 640, 480), false,
                           &context);
        // Bars are recognised by their fill colour alone, in the order they were drawn.
        const std::vector<DSRect> bars = filledBoxes(context, fill);
        // An empty bin draws no bar, so the zeros are dropped to keep bars[i] and nonzero[i] in
        // step: counts of 3, 0, 2 would give two bars, matched with 3 and 2.
        std::vector<double> nonzero;
        for (double count : c.counts)
            if (count > 0)
                nonzero.push_back(count);
        ASSERT_EQ(bars.size(), nonzero.size());
        // Needs at least one bin with a count, as max_element of an empty list must not be
        // dereferenced.
        const double maxCount = *std::max_element(nonzero.begin(), nonzero.end());
        double tallest = 0;
        for (const DSRect &bar : bars)
            tallest = std::max(tallest, bar.height());
        // In a picture 480 points high this is 174. The bars stand on y = 260, checked below, so
        // the tallest one ends at 434, inside the upper half, since y grows upwards here.
        EXPECT_NEAR(tallest, 480.0 / 2 + 4 - 70, 1e-9);
        for (size_t i = 0; i < bars.size(); ++i) {
            // Dividing by the tallest bar removes the vertical scale, so the check holds for any
            // number of rows: a bin with half the largest count must be half as high.
            EXPECT_NEAR(bars[i].height() / tallest, nonzero[i] / maxCount, 1e-12);
            EXPECT_NEAR(bars[i].minY(), 480.0 / 2 + 20, 1e-9);
        }

        // The sentence and the interval's lines from R's t.test.
        const auto [mean, half] = meanSentence(textStartingWith(context, QStringLiteral("Estimated mean")));
        EXPECT_NEAR(mean, c.mean, halfLastPlace(style->numberFormatterForKey(QStringLiteral("TTestMeanFormatter"))));
        EXPECT_NEAR(half, c.halfWidth,
                    halfLastPlace(style->numberFormatterForKey(QStringLiteral("TTestPlusMinusFormatter"))));
        // The t strip lies in the lower half, 240 points high, of which four fifths are used:
        // trunc(192) = 192. Insetting by 30 leaves x from 30 to 610, a width of 580. Only the
        // horizontal extent matters below.
        const DSRect strip = ds_rect_make(0, 0, 640, std::trunc(240 * 0.8)).insetBy(30, 30);
        // Points per unit over the full range of the bins, not of the values. For bins from 0 to
        // 100 it would be 5.8, placing the value 50 at 30 + 290 = 320.
        const double a = strip.width() / (records.back().upper - records.front().lower);
        const auto lineAt = [&](double value) { return strip.minX() + (value - records.front().lower) * a; };
        // The interval's two bounds are the picture's only dashed strokes, which tells them from
        // the other lines. A bound is vertical, so the left side of its box is its position, and
        // the lower bound is expected first.
        std::vector<double> xs;
        for (const DSRecordedPrimitive &stroke : context.primitives(DSRecordedPrimitive::Stroke))
            if (!stroke.state.dashLengths.empty())
                xs.push_back(stroke.path.boundingBox().minX());
        ASSERT_EQ(xs.size(), 2u);
        EXPECT_NEAR(xs[0], lineAt(c.mean - c.halfWidth), 1e-6);
        EXPECT_NEAR(xs[1], lineAt(c.mean + c.halfWidth), 1e-6);
    }
}

TEST_F(HistogramPainterTest, TheExportedPDFStatesRsMeanAndHalfWidth)
{
    if (!haveCommand(QStringLiteral("pdftotext")))
        GTEST_SKIP() << "poppler's pdftotext is not installed";
    const HistogramCase c = histogramCases().front();
    DSNumericDataColumn *x = numbers(QStringLiteral("length"), c.values);
    const QString pdf = writePDF(makeHistogram, x, 640, 480, QStringLiteral("histogram_skewed"));
    ASSERT_FALSE(pdf.isEmpty());
    // The dash makes pdftotext write to its standard output, which runCommand returns.
    const QString text = runCommand(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    QString sentence;
    for (const QString &line : text.split(QLatin1Char('\n')))
        if (line.contains(QLatin1String("Estimated mean")))
            sentence = line;
    // If no line held the sentence it is still empty, both numbers are NaN and both checks fail.
    const auto [mean, half] = meanSentence(sentence);
    EXPECT_NEAR(mean, c.mean, halfLastPlace(style->numberFormatterForKey(QStringLiteral("TTestMeanFormatter"))))
        << sentence.toStdString();
    EXPECT_NEAR(half, c.halfWidth, halfLastPlace(style->numberFormatterForKey(QStringLiteral("TTestPlusMinusFormatter"))));
}

// The axis range stays 0 to 100 while the scale shrinks, so the labels have ever less room and the
// step has to climb its ladder. Which ladder it climbs depends on the step it starts from.
TEST_F(HistogramPainterTest, LabelStepsCoarsenOnTheBinsGridAsTheViewNarrows)
{
    struct Case
    {
        const char *what;
        // The last two numbers give the step as digit times a power of ten: {1, 2, 0} is 2 and {1,
        // 5, -1}, used further down, is 0.5.
        ds_decimal_s start;
        std::vector<double> steps; // in order, as the scale shrinks
    };
    const Case cases[] = {
        {"from 2: the grid of the bins", {1, 2, 0}, {2, 4, 10, 20, 50, 100}},
        {"from 1: the plain ladder", {1, 1, 0}, {1, 2, 5, 10, 20, 50, 100}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The steps met so far, one entry for each change. The scale falls by only 3 percent a
        // turn, from 40 to about 0.25, so that no step of the ladder is jumped over.
        std::vector<double> seen;
        // Down to a scale at which only "0" still fits before the end.
        for (double scale = 40; scale > 0.25; scale *= 0.97) {
            const std::vector<double> labels = valueLabels(scale, c.start);
            ASSERT_FALSE(labels.empty()) << scale;
            // The end of the range gets no label of its own, so a step of 50 still shows 0 and 50,
            // but a step of 100 shows only 0. A lone label therefore counts as 100.
            const double step = labels.size() > 1 ? labels[1] - labels[0] : 100;
            for (size_t i = 1; i < labels.size(); ++i)
                EXPECT_NEAR(labels[i] - labels[i - 1], step, 1e-9);
            // Comparing with the last entry alone means that a return to a finer step is recorded
            // again and breaks the equality below. The exact comparison works because the labels
            // are whole numbers.
            if (seen.empty() || seen.back() != step)
                seen.push_back(step);
        }
        EXPECT_EQ(seen, c.steps);
    }
}

TEST_F(HistogramPainterTest, AViewNarrowerThanItsMarginsReturnsAtOnceWithoutValueLabels)
{
    DSNumericDataColumn *x = numbers(QStringLiteral("x"), {1, 2, 2, 3, 7, 11});
    // With 30 points of margin on each side these widths leave 0, -10 and -50 points for the axis,
    // covering the exact limit as well as negative room.
    for (const double width : {60.0, 50.0, 10.0}) {
        SCOPED_TRACE(width);
        DSStatHistogramPainter painter;
        DSRecordingContext context;
        painter.drawColumn(x, nullptr, nullptr, 0, nullptr, 0, style.get(), {}, ds_rect_make(0, 0, width, 300), false,
                           &context);
        // Value labels would hang 12 points under the axis (at 300 / 2 + 20).
        for (const DSRecordedPrimitive &text : texts(context))
            EXPECT_NE(text.textOrigin.y, 300.0 / 2 + 20 - 12) << text.text.toStdString();
    }
    // At a scale of zero or less a coarser step gains no room, and comparisons with NaN are false,
    // so searching for a step that fits could go on forever. The call has to return true with
    // nothing written.
    for (const double scale : {0.0, -3.0, double(NAN)}) {
        DSRecordingContext context;
        EXPECT_TRUE(DSStatHistogramPainter::layoutAndDrawHistogramLabels(0, 10, {scale, 0, 0, 1, 0, 0}, style.get(),
                                                                         {1, 1, 0}, 0, &context));
        EXPECT_TRUE(texts(context).empty());
    }
    // The scale is good here but the digit 3 is not on the ladder of 1, 2 and 5. This is reported
    // as false, unlike the case above, and nothing of any kind may be drawn.
    DSRecordingContext context;
    EXPECT_FALSE(DSStatHistogramPainter::layoutAndDrawHistogramLabels(0, 10, {5, 0, 0, 1, 0, 0}, style.get(),
                                                                      {1, 3, 0}, 0, &context));
    EXPECT_TRUE(context.primitives().empty());
}

// A dot's area follows its count, so its radius follows the square root. The ratio of the largest
// to the smallest nonzero count decides what the default radius stands for.
TEST_F(HistogramPainterTest, DotsAreSizedByTheRatioSixteenRule)
{
    const double r0 = style->doubleValueForKey(QStringLiteral("PointsDefaultRadius"));
    // Builds a bin one unit wide in the map form drawPoints reads. The index is 0 for all of them,
    // so the dots' places must come from the edges.
    const auto bin = [](double lower, double count) {
        return QVariantMap{{QStringLiteral("lower"), lower}, {QStringLiteral("upper"), lower + 1},
                           {QStringLiteral("count"), count}, {QStringLiteral("index"), 0}};
    };
    struct Case
    {
        const char *what;
        std::vector<double> counts;
        std::vector<double> radii;
        std::vector<bool> squares;
    };
    // For counts 1 and 15 the geometric mean is sqrt(15) = 3.87, and the larger radius is r0 *
    // sqrt(15 / 3.87) = 1.97 * r0, which is r0 times the fourth root of 15. At a ratio of 16 both
    // rules give r0 / 2 and 2 * r0, so the sizes do not jump there. The count of 0 has no radius
    // listed because it gets no dot.
    const Case cases[] = {
        {"ratio 15: around the geometric mean", {1, 15, 0}, {r0 / std::pow(15, 0.25), r0 * std::pow(15, 0.25)}, {false, false}},
        {"ratio 16: the heaviest twice the default", {1, 16}, {2 * r0 / 4, 2 * r0}, {false, false}},
        {"a dot of radius 0.5 or less is a square", {1, 1000}, {2 * r0 / std::sqrt(1000), 2 * r0}, {true, false}},
    };
    const ds_rgba_s color = *style->colorForKey(QStringLiteral("PointsColor"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QVariantList bins;
        for (size_t i = 0; i < c.counts.size(); ++i)
            bins.append(bin(double(i), c.counts[i]));
        DSRecordingContext context;
        DSStatHistogramPainter::drawPoints(bins, 0, double(c.counts.size()), style.get(), ds_rect_make(0, 0, 300, 20),
                                           &context);
        const auto fills = context.primitives(DSRecordedPrimitive::Fill);
        ASSERT_EQ(fills.size(), c.radii.size());
        for (size_t i = 0; i < fills.size(); ++i) {
            EXPECT_NEAR(fills[i].color.alpha, color.alpha, 1e-9);
            EXPECT_NEAR(fills[i].path.boundingBox().width(), 2 * c.radii[i], 1e-9);
            // The range is as many units long as there are bins, so each gets an equal share of
            // the 300 points: with three bins the centres are at 50, 150 and 250. Fill i matches
            // bin i because the only empty bin comes last.
            EXPECT_NEAR(fills[i].path.boundingBox().midX(), 300.0 / double(c.counts.size()) * (double(i) + 0.5), 1e-9);
            // A disc is built from curves and a square from straight lines, so a path without any
            // CurveTo element is a square.
            bool curved = false;
            for (const DSPathElement &e : fills[i].path.elements())
                curved = curved || e.type == DSPathElement::CurveTo;
            EXPECT_EQ(!curved, c.squares[i]);
        }
    }
}

TEST_F(HistogramPainterTest, EqualValuesGiveOneDot)
{
    // An empty range: one 16-point disc at the strip's right end.
    DSRecordingContext strip;
    DSStatHistogramPainter::drawPoints({}, 4, 4, style.get(), ds_rect_make(10, 0, 200, 20), &strip);
    const auto disc = strip.primitives(DSRecordedPrimitive::Fill);
    ASSERT_EQ(disc.size(), 1u);
    // The strip runs from x = 10 to 210 and its middle is at y = 10, so the disc is centred on
    // (210, 10) and reaches 8 points beyond the strip.
    EXPECT_EQ(disc[0].path.boundingBox(), ds_rect_make(202, 2, 16, 16));

    // A column of equal values: the range is widened around them and the
    // strip holds one dot of the default size.
    DSNumericDataColumn *x = numbers(QStringLiteral("x"), {4, 4, 4, 4});
    DSStatHistogramPainter painter;
    DSRecordingContext context;
    painter.drawColumn(x, nullptr, nullptr, 0, nullptr, 0, style.get(), {}, ds_rect_make(0, 0, 400, 300), false,
                       &context);
    const auto dots = filledBoxes(context, *style->colorForKey(QStringLiteral("PointsColor")));
    ASSERT_EQ(dots.size(), 1u);
    // With one occupied bin the geometric mean is that bin's own count, so the radius is exactly
    // the default one.
    EXPECT_NEAR(dots[0].width(), 2 * style->doubleValueForKey(QStringLiteral("PointsDefaultRadius")), 1e-9);
}

TEST_F(HistogramPainterTest, TheLargestCountIsLabelledFirstAndCollidingLabelsAreLeftOut)
{
    // Narrow bins: the tall middle bar's label wins, its neighbours' labels
    // (reaching into it) are left out; the far bars keep theirs.
    QVariantList bins;
    const double counts[] = {3, 40, 41, 39, 2};
    for (int i = 0; i < 5; ++i)
        bins.append(QVariantMap{{QStringLiteral("lower"), double(i)}, {QStringLiteral("upper"), double(i + 1)},
                                {QStringLiteral("count"), counts[i]}, {QStringLiteral("index"), i}});
    DSRecordingContext context;
    // The transform makes each bar 12 points wide and 2 points high per count. The three middle
    // bars end at 80, 82 and 78, so their labels are almost level and crowd each other, while the
    // outer bars end at 6 and 4, far below.
    DSStatHistogramPainter::drawHistogramTopLabels(bins, {12, 0, 0, 2, 0, 0}, style.get(), &context);
    std::vector<QString> drawn;
    for (const DSRecordedPrimitive &text : texts(context))
        drawn.push_back(text.text);
    // The order is part of the check: labels are placed from the largest count down, so 41 comes
    // first, 40 and 39 are dropped, and 3 precedes 2.
    EXPECT_EQ(drawn, (std::vector<QString>{QStringLiteral("41"), QStringLiteral("3"), QStringLiteral("2")}));
}

TEST_F(HistogramPainterTest, TheSkewedPictureIsDrawnInTheHistogramsRed)
{
    const HistogramCase c = histogramCases().front();
    DSNumericDataColumn *x = numbers(QStringLiteral("length"), c.values);
    const QImage image = writePNG(makeHistogram, x, 640, 480, QStringLiteral("histogram_skewed"));
    // The image has two pixels to a point, which is where the factor 2 in the pixel positions
    // below comes from.
    ASSERT_EQ(image.size(), QSize(1280, 960));
    // The same column is drawn again at the same size into a recording, only to learn where the
    // bars are; the colours are then read from the image.
    DSStatHistogramPainter painter;
    DSRecordingContext context;
    painter.drawColumn(x, nullptr, nullptr, 0, nullptr, 0, style.get(), {}, ds_rect_make(0, 0, 640, 480), false,
                       &context);
    const auto bars = filledBoxes(context, *style->colorForKey(QStringLiteral("HistogramFillColor")));
    // Without this the loop would check nothing, and pass, if no bar had the fill colour.
    ASSERT_FALSE(bars.empty());
    for (const DSRect &bar : bars) {
        // The middle of the bar in image pixels (y down).
        const QColor pixel = image.pixelColor(int(2 * bar.midX()), int(960 - 2 * bar.midY()));
        EXPECT_NEAR(pixel.red(), 115, 2);
        EXPECT_NEAR(pixel.green(), 23, 2);
        EXPECT_NEAR(pixel.blue(), 27, 2);
    }
}

TEST_F(HistogramPainterTest, DataRowsGiveEachBinsLowerEdgeAndCount)
{
    DSNumericDataColumn *x = numbers(QStringLiteral("x"), {1, 2, 4, 8, 16, 32, 64, 128, 256, 512});
    DSStatHistogramPainter painter;
    const auto rows = painter.infoForColumn(x, nullptr, nullptr, 0, nullptr, 0);
    ASSERT_GE(rows.size(), 2);
    EXPECT_EQ(rows[0], (QVariantList{QStringLiteral("x"), QStringLiteral("count")}));
    // Sums the counts to show that each of the ten values landed in exactly one bin, including 512
    // at the far end.
    double total = 0;
    // Row 0 is the heading, so the data starts at 1, and the spacing can be checked only from row
    // 2, which has a data row before it.
    for (qsizetype i = 1; i < rows.size(); ++i) {
        total += rows[i][1].toDouble();
        if (i > 1) {
            EXPECT_NEAR(rows[i][0].toDouble() - rows[i - 1][0].toDouble(), 50, 1e-9);
        }
    }
    EXPECT_EQ(total, 10);
    EXPECT_EQ(rows[1][0].toDouble(), 0);
}

// Axis labels write the decimals their step needs and no more, whatever
// digits the column's own format shows (a standardized column's six, say):
// "0.5", "1.0", not "0.500000"; whole steps without a point.
TEST_F(HistogramPainterTest, AxisLabelsWriteOnlyTheDecimalsTheirStepNeeds)
{
    // Six digits are set as the minimum too, so using this format unchanged would write the
    // trailing zeros.
    DSPlatformNumberFormatter columnFormat;
    columnFormat.setMinimumFractionDigits(6);
    columnFormat.setMaximumFractionDigits(6);
    struct Case
    {
        // The scales leave at least 120 points between labels, for example 0.5 * 300 = 150 and 20
        // * 6 = 120, so the given step is kept and only the writing of the numbers is tested.
        double from, to, scale;
        ds_decimal_s resolution;
        const char *labels;
    } const cases[] = {
        {0, 2, 300, {1, 5, -1}, "0.0 0.5 1.0 1.5"},
        {-1, 1, 600, {1, 2, -1}, "-1.0 -0.8 -0.6 -0.4 -0.2 0.0 0.2 0.4 0.6 0.8"},
        {0.88, 0.9, 30000, {1, 5, -3}, "0.880 0.885 0.890 0.895"},
        {0, 100, 6, {1, 2, 1}, "0 20 40 60 80"},
        {0, 5000, 0.2, {1, 1, 3}, "0 1,000 2,000 3,000 4,000"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.labels);
        DSRecordingContext context;
        style->push();
        style->setNumberFormatter(&columnFormat, QStringLiteral("HistogramValueFormatter"));
        // The shift of -from * scale puts the start of the range at x = 0. For 0.88 at a scale of
        // 30000 it is -26400, and 0.885 then lands at 150.
        DSStatHistogramPainter::layoutAndDrawHistogramLabels(c.from, c.to, {c.scale, 0, 0, 1, -c.from * c.scale, 10},
                                                             style.get(), c.resolution, 0, &context);
        style->pop();
        QStringList labels;
        for (const DSRecordedPrimitive &text : texts(context))
            labels << text.text;
        // Comparing the text catches what a numeric check would miss, such as "-0.0" where steps
        // of 0.2 from -1 reach zero.
        EXPECT_EQ(labels.join(QLatin1Char(' ')), QString::fromLatin1(c.labels));
    }
}

// The mean of a million values is known to a sliver of their range: its
// interval is still drawn a quarter of the picture wide, its two bound
// labels apart, each on its side of the interval.
TEST_F(HistogramPainterTest, ALargeSamplesIntervalIsDrawnWideEnoughToRead)
{
    const struct
    {
        int64_t count;
        bool zoomed;
    } cases[] = {{30, false}, {1'000'000, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.count);
        DSRecordingContext context;
        const DSRect bounds = ds_rect_make(30, 30, 600, 100);
        // The first argument holds the range's two ends, the variance, the row count and the mean.
        // The returned transform is the one the interval was drawn with, so it can be used to
        // measure it.
        const DSAffineTransform t =
            DSStatHistogramPainter::drawStats({0, 100, 100, c.count, 50}, 0.95, NAN, 1,
                                              DSStatHistogramPainter::StatsAxis::OwnScale, bounds, style.get(), &context);
        const double se = 10 / std::sqrt(double(c.count));
        // The 0.975 quantile of the t distribution with count - 1 degrees of freedom, for the two
        // counts used here.
        const double quantile = c.count > 100 ? 1.959966 : 2.045230;
        const double lo = 50 - quantile * se, hi = 50 + quantile * se;
        // Subtracting two mapped points cancels the shift and leaves the drawn width. For 30 rows
        // it is about 7.47 units * 6 = 44.8 points; for a million it would be only 0.24 points at
        // that scale, and is widened to 150.
        const double width = ds_point_apply({hi, 0}, t).x - ds_point_apply({lo, 0}, t).x;
        if (c.zoomed)
            EXPECT_NEAR(width, bounds.width() / 4, 0.01);
        else
            EXPECT_NEAR(width, (hi - lo) * 6, 0.01) << "the data's scale";
        std::vector<DSRecordedPrimitive> labels = texts(context);
        ASSERT_EQ(labels.size(), 2u);
        // Sorted by position so that the checks do not depend on which bound is written first.
        std::sort(labels.begin(), labels.end(),
                  [](const auto &a, const auto &b) { return a.textOrigin.x < b.textOrigin.x; });
        EXPECT_NEAR(numberIn(labels[0].text), lo, 0.0005 + 1e-9);
        EXPECT_NEAR(numberIn(labels[1].text), hi, 0.0005 + 1e-9);
        EXPECT_GE(labels[1].textOrigin.x - labels[0].textOrigin.x, 24) << "the labels stand apart";
    }
}

// On an axis the cells of a covariate picture share, each mean's curve
// peaks at the mean's place on that axis however narrow its interval, and
// the interval is shaded where it lies, at least 2 points wide: a group
// of a thousand rows and one of a million still show where their means
// are (on a scale of its own the million rows' interval was zoomed to a
// quarter of the width, its curve in the middle whatever its mean).
TEST_F(HistogramPainterTest, OnASharedAxisEachMeanStandsAtItsValueAndShowsItsInterval)
{
    const ds_rgba_s shade = *style->colorForKey(QStringLiteral("TTestCIColor"));
    const ds_rgba_s outer = *style->colorForKey(QStringLiteral("TTestCIOuterColor"));
    // R's qt(0.975, count - 1) for each.
    const struct
    {
        // The last case has no spread: its interval has zero width and there is no peak to look
        // for, but the mean must still be shaded.
        double mean, sd;
        int64_t count;
        double quantile;
    } cases[] = {{9.97, 1, 50, 2.009575}, {13.65, 12.5, 50, 2.009575}, {4.55, 5.9, 4000, 1.960545},
                 {90, 10, 1'000'000, 1.959966}, {50, 0, 30, 2.045230}};
    const DSRect bounds = ds_rect_make(30, 30, 600, 30);
    // The range 0 to 100 covers 600 points, 6 to a unit, so a mean of 9.97 belongs at x = 89.82.
    const auto xOf = [&](double value) { return bounds.minX() + value * bounds.width() / 100; };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "mean " << c.mean << ", " << c.count << " rows");
        DSRecordingContext context;
        const DSAffineTransform t =
            DSStatHistogramPainter::drawStats({0, 100, c.sd * c.sd, c.count, c.mean}, 0.95, NAN, 1,
                                              DSStatHistogramPainter::StatsAxis::Shared, bounds, style.get(), &context);
        EXPECT_NEAR(ds_point_apply({c.mean, 0}, t).x, xOf(c.mean), 1e-9) << "the shared axis";
        const std::vector<DSRecordedPrimitive> curves = ds_fills_of_colour(context.primitives(), outer);
        ASSERT_FALSE(curves.empty());
        if (c.sd > 0) {
            EXPECT_NEAR(ds_peak_x(curves.front().path), xOf(c.mean), 1e-6) << "the curve's peak";
        }
        // The shaded interval: the interval itself where it is 2 points
        // wide or more, else 2 points around the mean.
        const double half = std::max(c.quantile * c.sd / std::sqrt(double(c.count)) * bounds.width() / 100, 1.0);
        // The shading may consist of several fills, so their boxes are joined. The start is a null
        // rectangle because an ordinary one at the origin would pull the left end to 0.
        DSRect shaded = DSRect::null();
        for (const DSRecordedPrimitive &fill : ds_fills_of_colour(context.primitives(), shade))
            shaded = ds_rect_union(shaded, ds_visible_box(fill));
        EXPECT_NEAR(shaded.minX(), xOf(c.mean) - half, 1e-3) << "its left end";
        EXPECT_NEAR(shaded.maxX(), xOf(c.mean) + half, 1e-3) << "its right end";
        EXPECT_GE(shaded.height(), bounds.height() / 2) << "shaded up the curve";
    }
}
