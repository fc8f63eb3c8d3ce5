// The survival curve of a column of censored times against R's
// survfit(stype = 1, ctype = 1) and SciPy's kstwo (fixtures/make_one_
// variable_pictures.R, fixtures/make_kstwo.py): the curve's and the bands'
// levels, the median sentence against survfit's printed median
// (../model/fixtures/make_survival_medians.R), the grid of tall pictures
// and the dashed extension past the last event.
#include "one_variable_picture_support.h"

#include "../stats/fixture_lines.h"
#include "charts/DSStatSurvivalCurvePainter.h"
#include "model/DSDataTable.h"
#include "model/DSNumericDataColumn.h"
#include "model/util/ds_survival.h"
#include "platform/predicate/DSComparisonPredicate.h"

#include <QRegularExpression>

#include <cmath>
#include <optional>

namespace {

struct SurvivalCase
{
    std::string name;
    std::vector<double> times, censored, points, survival, hazard, variance;
};

std::vector<SurvivalCase> survivalCases()
{
    std::vector<SurvivalCase> cases;
    for (const auto &f : ds_fixture_lines("one_variable_pictures.txt"))
        if (f.at(0) == "survival")
            cases.push_back({f.at(1), ds_fixture_list<double>(f.at(2)), ds_fixture_list<double>(f.at(3)),
                             ds_fixture_list<double>(f.at(4)), ds_fixture_list<double>(f.at(5)),
                             ds_fixture_list<double>(f.at(6)), ds_fixture_list<double>(f.at(7))});
    return cases;
}

void expectLevels(const std::vector<double> &drawn, const std::vector<double> &wanted)
{
    ASSERT_EQ(drawn.size(), wanted.size());
    for (size_t i = 0; i < drawn.size(); ++i)
        EXPECT_NEAR(drawn[i], wanted[i], 1e-12) << "step " << i;
}

std::unique_ptr<DSStatPicturePainter> makeSurvival()
{
    return std::make_unique<DSStatSurvivalCurvePainter>();
}

// The levels of a recorded CDF fill in the bounds: the y of every point of
// the outline from the top-left corner to the last point of the curve.
std::vector<double> fillLevels(const DSRecordedPrimitive &fill, const DSRect &bounds)
{
    std::vector<double> levels;
    const auto &elements = fill.path.elements();
    // Corner, curve points, then the drop to the bottom and back.
    for (size_t i = 1; i + 3 < elements.size(); ++i)
        levels.push_back((elements[i].points[0].y - bounds.minY()) / bounds.height());
    return levels;
}

// The distinct levels in order (the runs of a step curve).
std::vector<double> steps(const std::vector<double> &levels)
{
    std::vector<double> out;
    for (double level : levels)
        if (out.empty() || std::fabs(out.back() - level) > 1e-12)
            out.push_back(level);
    return out;
}

class SurvivalCurvePainterTest : public OneVariablePictureTest
{
protected:
    // Survival times censored where the column "c" is 1.
    DSNumericDataColumn *survivalTimes(const SurvivalCase &c)
    {
        DSNumericDataColumn *times = numbers(QStringLiteral("months"), c.times);
        addNumericColumn(table, QStringLiteral("c"), c.censored);
        times->setTreat_as_survival_times(true);
        times->setApply_right_censoring(true);
        times->setRight_censoring_predicate(DSComparisonPredicate::make(
            DSExpression::forConstantValue(DSPredicateValue::fromString(QStringLiteral("c"))),
            DSPredicateOperatorType::EqualTo, DSExpression::forConstantValue(DSPredicateValue::fromNumber(1))));
        return times;
    }

    // The case's times in a table of their own, drawn by the painter.
    DSNumericDataColumn *drawCase(const SurvivalCase &c, DSStatSurvivalCurvePainter &painter, const DSRect &bounds,
                                  DSRecordingContext &context)
    {
        table = ds_object_cast<DSDataTable>(addTestTable(*document, QString::fromStdString(c.name)));
        DSNumericDataColumn *times = survivalTimes(c);
        painter.drawColumn(times, nullptr, nullptr, 0, nullptr, 0, style.get(), {}, bounds, false, &context);
        return times;
    }

    // A panel of the picture: half of it inset by 50 across and 36 down,
    // moved 6 left and 14 up; the curve's upper panel then starts below the
    // view's title at the top left, its "100%" 2 points under the title's
    // lines.
    DSRect panel(const DSRect &b, bool upper) const
    {
        DSRect r = ds_rect_make(b.minX(), upper ? b.minY() + b.height() / 2 : b.minY(), b.width(), b.height() / 2)
                       .insetBy(50, 36);
        r.origin.x -= 6;
        r.origin.y += 14;
        if (upper) {
            const auto title = style->textStyleForKey(QStringLiteral("SummaryTitleTextStyle"));
            const auto level = style->textStyleForKey(QStringLiteral("SurvivorshipLevelTextStyle"));
            const double titleBottom =
                b.maxY() - 8 - (title->font().ascent() + title->font().descent());
            // A level label's baseline sits 4 points under its notch.
            const double top = titleBottom - 2 - (level->font().ascent() - 4);
            r.size.height = std::min(r.height(), top - r.minY());
        }
        return r;
    }
};

} // namespace

TEST_F(SurvivalCurvePainterTest, CurveAndBandLevelsEqualRsSurvfitAndScipysK)
{
    const DSRect bounds = ds_rect_make(0, 0, 640, 480);
    const DSRect upper = panel(bounds, true), lower = panel(bounds, false);
    const ds_rgba_s solid = *style->colorForKey(QStringLiteral("SurvivorshipFillColor"));
    const ds_rgba_s light = *style->colorForKey(QStringLiteral("SurvivorshipUncertainFillColor"));
    for (const SurvivalCase &c : survivalCases()) {
        SCOPED_TRACE(c.name);
        DSStatSurvivalCurvePainter painter;
        DSRecordingContext context;
        drawCase(c, painter, bounds, context);

        // The events: every fixture point but a last one without an event
        // (where the survival stays as it was).
        const size_t n = c.points.size();
        const bool lastCensored = c.survival.back() == (n >= 2 ? c.survival[n - 2] : 1.0);
        const size_t events = n - (lastCensored ? 1 : 0);
        std::vector<double> expected{1};
        for (size_t i = 0; i < events; ++i)
            if (std::fabs(expected.back() - c.survival[i]) > 1e-12)
                expected.push_back(c.survival[i]);

        std::vector<DSRecordedPrimitive> curves, bands;
        for (const DSRecordedPrimitive &fill : context.primitives(DSRecordedPrimitive::Fill)) {
            if (std::fabs(fill.color.alpha - solid.alpha) < 1e-9 && std::fabs(fill.color.red - solid.red) < 1e-9)
                (fill.path.boundingBox().minY() >= upper.minY() - 1e-9 ? curves : bands).push_back(fill);
            else if (std::fabs(fill.color.alpha - light.alpha) < 1e-9)
                bands.push_back(fill);
        }
        ASSERT_EQ(curves.size(), 1u);
        expectLevels(steps(fillLevels(curves[0], upper)), expected);

        // Bands: the light upper one first, then the solid lower one, both
        // clamped to the panel; R is the number at risk at the first step.
        const int64_t risk = std::count_if(c.times.begin(), c.times.end(), [&](double t) { return t >= c.points[0]; });
        const double k = kstwoCriticalValue(risk, 0.95);
        EXPECT_NEAR(DSStatSurvivalCurvePainter::bandCriticalValue(risk, 0.05), k, 1e-9);
        ASSERT_EQ(bands.size(), 2u);
        std::vector<double> upperBand{1}, lowerBand{1 - k};
        for (size_t i = 0; i < events; ++i) {
            const double g = (c.variance[i] * double(risk) + 1) * k;
            upperBand.push_back(std::clamp((1 + g) * c.survival[i], 0.0, 1.0));
            lowerBand.push_back(std::clamp((1 - g) * c.survival[i], 0.0, 1.0));
        }
        expectLevels(steps(fillLevels(bands[0], lower)), steps(upperBand));
        expectLevels(steps(fillLevels(bands[1], lower)), steps(lowerBand));

        // The sentence: the Kaplan-Meier median of the curve, when it has
        // one (its value against R in the next test).
        const ds_survival_s *fn = nullptr;
        const double *at = nullptr;
        qint64 withEvents = 0;
        const qint64 points = table->columns().first()->getSurvivalFunction(&fn, &at, &withEvents, nullptr, 0);
        const ds_survival_median_s range = ds_survival_median(fn, at, points, 0.95);
        const double median = range.median;
        const QString sentence = textStartingWith(context, QStringLiteral("Estimated median = "));
        if (std::isnan(median) && std::isnan(range.lower) && std::isnan(range.upper)) {
            EXPECT_FALSE(textStartingWith(context, QStringLiteral("Confidence bands")).isNull());
        } else if (std::isnan(median)) {
            EXPECT_TRUE(sentence.startsWith(QStringLiteral("Estimated median = not reached (")))
                << sentence.toStdString();
            EXPECT_FALSE(textStartingWith(context, QStringLiteral("Confidence bands")).isNull());
        } else {
            ASSERT_FALSE(sentence.isNull());
            EXPECT_NEAR(numberIn(sentence.section(QLatin1Char(' '), 3, 3)), median, 1e-9) << sentence.toStdString();
        }
    }
}

// The sentence between the panels gives the Kaplan-Meier median and its
// interval at the table's level as R's survfit prints them
// (../model/fixtures/make_survival_medians.R, the samples of one curve):
// "Estimated median = m (95% CI lo — hi)", a median or bound that its curve
// never reaches "not reached", one value when the bounds meet, and
// "Confidence bands" when neither the median nor a bound is reached.
TEST_F(SurvivalCurvePainterTest, TheSentenceGivesSurvfitsMedianAndInterval)
{
    static const QRegularExpression pattern(QStringLiteral(
        "^Estimated median = (\\S+(?: reached)?)(?: \\((\\S+)% CI (\\S+(?: reached)?)(?: — (\\S+(?: reached)?))?\\))?$"));
    const auto bound = [](const QString &text) { return text == QStringLiteral("not reached") ? NAN : numberIn(text); };
    int checked = 0;
    for (const auto &f : ds_fixture_lines("../../model/fixtures/survival_medians.txt")) {
        if (f.size() > 8 && !f.at(8).empty())
            continue;  // split by groups: the covariate pictures'
        SCOPED_TRACE(f.at(0));
        ++checked;
        table = ds_object_cast<DSDataTable>(addTestTable(*document, QString::fromStdString(f.at(0))));
        const SurvivalCase c{f.at(0), ds_fixture_list<double>(f.at(5)), ds_fixture_list<double>(f.at(6)), {}, {}, {}, {}};
        DSNumericDataColumn *times = survivalTimes(c);
        table->setFrequency_weights_column(addNumericColumn(table, QStringLiteral("w"), ds_fixture_list<double>(f.at(7))));
        table->setApply_frequency_weights(true);
        const double level = std::stod(f.at(1));
        table->setConfidence_level(level);
        const double median = std::stod(f.at(2)), lower = std::stod(f.at(3)), upper = std::stod(f.at(4));

        const ds_survival_s *fn = nullptr;
        const double *at = nullptr;
        qint64 events = 0;
        const qint64 n = times->getSurvivalFunction(&fn, &at, &events, nullptr, 0);
        const QString title = DSStatSurvivalCurvePainter::secondaryTitleForColumn(times, fn, at, events, fn[0].at_risk);
        if (std::isnan(median) && std::isnan(lower) && std::isnan(upper)) {
            EXPECT_EQ(title, QStringLiteral("Confidence bands"));
            continue;
        }
        const QRegularExpressionMatch match = pattern.match(title);
        ASSERT_TRUE(match.hasMatch()) << title.toStdString();
        if (std::isnan(median))
            EXPECT_EQ(match.captured(1), QStringLiteral("not reached")) << title.toStdString();
        else
            EXPECT_NEAR(numberIn(match.captured(1)), median, 1e-8 * median) << title.toStdString();
        EXPECT_EQ(match.captured(2), QString::number(level * 100)) << title.toStdString();
        const double lo = bound(match.captured(3));
        const double hi = match.captured(4).isEmpty() ? lo : bound(match.captured(4));
        for (const auto &[ours, r] : {std::pair{lo, lower}, std::pair{hi, upper}}) {
            if (std::isnan(r))
                EXPECT_TRUE(std::isnan(ours)) << title.toStdString();
            else
                EXPECT_NEAR(ours, r, 1e-8 * r) << title.toStdString();
        }
        // The painter's median operations give the same numbers over all
        // time points as over those up to the last event.
        const double overAll = DSStatSurvivalCurvePainter::medianForSurvivalFunction(fn, at, n);
        const double upToLastEvent = DSStatSurvivalCurvePainter::medianForSurvivalFunction(fn, at, events);
        EXPECT_TRUE(overAll == upToLastEvent || (std::isnan(overAll) && std::isnan(upToLastEvent)));
        // (Drawing asks for the function again: the steps are not read after.)
        if (f.at(0) == "lung" || f.at(0) == "ovarian" || f.at(0) == "above_half")  // both bounds; one; the median not
            writePNG(makeSurvival, times, 640, 480, QStringLiteral("survival_median_%1").arg(QString::fromStdString(f.at(0))));
    }
    EXPECT_EQ(checked, 12);
}

// Rows whose weights are not whole numbers (2.5, -1, a blank) count 0: the
// curve is that of the same rows weighted 0, and the sentence says so.
TEST_F(SurvivalCurvePainterTest, TheSentenceSaysWhenWeightsAreNotWholeNumbers)
{
    const SurvivalCase c = survivalCases().front();
    DSNumericDataColumn *times = survivalTimes(c);
    std::vector<double> fractional(c.times.size(), 1), zeros(c.times.size(), 1);
    fractional[0] = 2.5;
    fractional[1] = -1;
    fractional[2] = NAN;
    zeros[0] = zeros[1] = zeros[2] = 0;
    auto titleWith = [&](const char *name, const std::vector<double> &weights) {
        table->setFrequency_weights_column(addNumericColumn(table, QString::fromLatin1(name), weights));
        table->setApply_frequency_weights(true);
        const ds_survival_s *fn = nullptr;
        const double *at = nullptr;
        qint64 events = 0;
        times->recursivePurge();
        times->getSurvivalFunction(&fn, &at, &events, nullptr, 0);
        return DSStatSurvivalCurvePainter::secondaryTitleForColumn(times, fn, at, events, fn[0].at_risk);
    };
    const QString counted = titleWith("zeros", zeros);
    const QString noted = titleWith("fractional", fractional);
    EXPECT_FALSE(counted.contains(QStringLiteral("whole"))) << counted.toStdString();
    EXPECT_EQ(noted, counted + QStringLiteral(". 3 rows have weights that are not whole numbers; they count as 0"));
}

TEST_F(SurvivalCurvePainterTest, TallPicturesGetFourGridLinesForThisDrawingOnly)
{
    const SurvivalCase c = survivalCases().front();
    DSNumericDataColumn *times = survivalTimes(c);
    const auto line = style->lineStyleForKey(QStringLiteral("SurvivorshipGridLine"));
    ASSERT_TRUE(line);
    struct Case
    {
        double upperHeight;
        size_t lines;
    };
    // (Just under 120: the title's room is no whole number of points.)
    for (const Case &k : {Case{121, 4}, Case{119.99, 2}}) {
        SCOPED_TRACE(k.upperHeight);
        // The upper panel is half the picture less 72 points and the room
        // of the title over it.
        const double titleRoom = ds_rect_make(0, 0, 640, 1000).height() / 2 - 72 -
                                 panel(ds_rect_make(0, 0, 640, 1000), true).height();
        const DSRect bounds = ds_rect_make(0, 0, 640, 2 * (k.upperHeight + 72 + titleRoom));
        ASSERT_NEAR(panel(bounds, true).height(), k.upperHeight, 1e-9);
        DSStatSurvivalCurvePainter painter;
        DSRecordingContext context;
        painter.drawColumn(times, nullptr, nullptr, 0, nullptr, 0, style.get(), {}, bounds, false, &context);
        size_t upperLines = 0;
        for (const DSRecordedPrimitive &stroke : context.primitives(DSRecordedPrimitive::Stroke))
            if (std::fabs(stroke.color.red - line->color().red) < 1e-9 &&
                stroke.path.boundingBox().minY() >= panel(bounds, true).minY())
                upperLines += stroke.path.polygons().size();
        // The curve's grid only (the band below keeps the style's 2).
        EXPECT_EQ(upperLines, k.lines);
        EXPECT_EQ(style->integerValueForKey(QStringLiteral("SurvivorshipGridLineCount")), 2);
        EXPECT_EQ(style->depth(), 1u);
    }
}

TEST_F(SurvivalCurvePainterTest, CensoredTimesAfterTheLastEventDrawTheDashedExtension)
{
    const auto dash = style->lineStyleForKey(QStringLiteral("SurvivorshipExtendLine"))->pattern();
    for (const SurvivalCase &c : survivalCases()) {
        SCOPED_TRACE(c.name);
        DSStatSurvivalCurvePainter painter;
        DSRecordingContext context;
        const DSRect bounds = ds_rect_make(0, 0, 640, 480);
        DSNumericDataColumn *times = drawCase(c, painter, bounds, context);
        std::vector<DSRecordedPrimitive> dashed;
        for (const DSRecordedPrimitive &stroke : context.primitives(DSRecordedPrimitive::Stroke))
            if (stroke.state.dashLengths == dash)
                dashed.push_back(stroke);
        const bool extended = c.name == "censored_tail";
        ASSERT_EQ(dashed.size(), extended ? 1u : 0u);
        if (extended) {
            // From the last event to the last time, at the last level.
            const DSRect upper = panel(bounds, true);
            const double a = upper.width() / (painter.temp_max() - painter.temp_min());
            const DSRect box = dashed[0].path.boundingBox();
            EXPECT_NEAR(box.height(), 0, 1e-9);
            EXPECT_NEAR(box.maxX(), upper.minX() + (c.points.back() - painter.temp_min()) * a, 1e-9);
            EXPECT_NEAR(box.minX(), upper.minX() + (c.points[c.points.size() - 2] - painter.temp_min()) * a, 1e-9);
            EXPECT_NEAR((box.minY() - upper.minY()) / upper.height(), c.survival.back(), 1e-12);
            writePNG(makeSurvival, times, 640, 480, QStringLiteral("survival_censored"));
        }
    }
}

// The sentence over the bands' panel starts at the picture's left edge,
// where the panel's "100%" stands: whatever the picture's size, its line
// (descenders included) clears that label, and stays below the time labels
// of the curve's panel above it.
TEST_F(SurvivalCurvePainterTest, TheSentenceClearsTheBandsHundredPercentLabel)
{
    const SurvivalCase c = survivalCases().front();
    for (const auto &[w, h] : {std::pair{640.0, 480.0}, std::pair{400.0, 300.0}, std::pair{900.0, 700.0}}) {
        SCOPED_TRACE(testing::Message() << w << " x " << h);
        DSStatSurvivalCurvePainter painter;
        DSRecordingContext context;
        const DSRect bounds = ds_rect_make(0, 0, w, h);
        DSNumericDataColumn *times = drawCase(c, painter, bounds, context);
        const DSRect lower = panel(bounds, false), upper = panel(bounds, true);
        std::optional<DSRect> sentence, hundred;
        double upperLabelsBottom = upper.minY();
        for (const DSRecordedPrimitive &text : context.primitives(DSRecordedPrimitive::Text)) {
            if (text.text.startsWith(QStringLiteral("Estimated median")))
                sentence = text.bounds;
            else if (text.text == QStringLiteral("100%") && text.bounds.midY() < bounds.midY())
                hundred = text.bounds;
            else if (text.bounds.midY() > bounds.midY())
                upperLabelsBottom = std::min(upperLabelsBottom, text.bounds.minY());
        }
        ASSERT_TRUE(sentence && hundred);
        EXPECT_NEAR(hundred->midY(), lower.maxY(), hundred->height()) << "the label of the bands' top";
        EXPECT_TRUE(ds_rect_intersection(*sentence, *hundred).isNull())
            << "sentence from " << sentence->minY() << ", 100% up to " << hundred->maxY();
        EXPECT_LE(sentence->maxY(), upperLabelsBottom);
        if (w == 640)
            writePNG(makeSurvival, times, w, h, QStringLiteral("survival_sentence_and_levels"));
    }
}
