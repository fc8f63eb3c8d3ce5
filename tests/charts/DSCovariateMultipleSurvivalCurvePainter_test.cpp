// Survival curves of groups in the covariate picture: survival::lung split
// by sex and by one selected ph.ecog against the others, against R's
// survfit (fixtures/make_multiple_survival.R), the bands' critical value
// against SciPy (fixtures/make_kstwo.py), the grid, the legend and the
// rows; drawn offscreen with a recording context.
#include "covariate_picture_support.h"
#include "../stats/fixture_lines.h"

#include "charts/DSCovariateCellSurvivalCurvePainter.h"
#include "charts/DSCovariateCellularPainter.h"
#include "charts/DSCovariateMultipleSurvivalCurvePainter.h"
#include "charts/DSCovariateSurvivalCurvePainter.h"
#include "charts/DSTextStyle.h"
#include "model/DSColumnCategory.h"
#include "model/DSColumnSummary.h"
#include "model/DSTimeDataColumn.h"
#include "model/util/ds_text_drawing.h"
#include "platform/predicate/DSComparisonPredicate.h"

#include <algorithm>
#include <map>
#include <set>
#include <typeinfo>

namespace {

using SurvivalPainter = DSCovariateMultipleSurvivalCurvePainter;

// One group's curve as R gives it at every time of its rows.
struct RCurve
{
    // The vectors run in parallel: index i in each describes the same time. Times must ascend,
    // because the level lookups below search them by halving.
    std::vector<double> times, atRisk, events, survival, hazard;
    // R's row at the time; the test fails when there is none.
    size_t at(double time) const
    {
        // The match is exact, so callers pass a time taken from the fixture or rounded to a whole
        // day, not one converted back from plot coordinates.
        const auto found = std::find(times.begin(), times.end(), time);
        EXPECT_NE(found, times.end()) << time;
        return size_t(found - times.begin());
    }
    // R's level at the time (after its events), and just before it.
    double levelAt(double t) const
    {
        // Finds the first time after t and steps back one row, so events at t itself count. With
        // times 5 and 11, t = 11 gives the second level, t = 7 the first, and t = 3 gives 1, as
        // nothing has happened yet.
        const auto after = std::upper_bound(times.begin(), times.end(), t);
        return after == times.begin() ? 1 : survival[size_t(after - times.begin()) - 1];
    }
    double levelBefore(double t) const
    {
        // Finds the first time not before t and steps back one row, so events at t are left out.
        // With times 5 and 11, t = 11 gives the level of 5, and t = 5 gives 1.
        const auto at = std::lower_bound(times.begin(), times.end(), t);
        return at == times.begin() ? 1 : survival[size_t(at - times.begin()) - 1];
    }
    // Counts distinct times with at least one event, not the events themselves: three deaths on
    // one day count once. Times that have censoring alone are left out.
    size_t eventTimes() const { return size_t(std::count_if(events.begin(), events.end(), [](double e) { return e > 0; })); }
    double lastEventTime() const
    {
        // The test compares before it decrements, so the body sees the last index down to 0 and
        // the unsigned counter does no harm on an empty vector. A curve without events gives NAN,
        // which fails a later EXPECT_NEAR instead of passing unnoticed.
        for (size_t i = times.size(); i-- > 0;)
            if (events[i] > 0)
                return times[i];
        return NAN;
    }
};

std::map<std::string, RCurve> rCurves()
{
    std::map<std::string, RCurve> curves;
    // The braces fill RCurve in the order its members are declared, so that order must match the
    // fixture's fields 2 to 6. Field 1 is the group's name, such as "sex = 1", and becomes the
    // key; the line with the raw data is skipped.
    for (const auto &f : ds_fixture_lines("multiple_survival.txt"))
        if (f.at(0) == "curve")
            curves[f.at(1)] = {ds_fixture_list<double>(f.at(2)), ds_fixture_list<double>(f.at(3)),
                               ds_fixture_list<double>(f.at(4)), ds_fixture_list<double>(f.at(5)),
                               ds_fixture_list<double>(f.at(6))};
    return curves;
}

std::vector<DSPoint> pathPoints(const DSPath &path)
{
    std::vector<DSPoint> points;
    // Takes the end points of moves and straight lines and drops other elements, so closing a path
    // adds no point and the counts in the tests hold.
    for (const DSPathElement &e : path.elements())
        if (e.type == DSPathElement::MoveTo || e.type == DSPathElement::LineTo)
            points.push_back(e.points[0]);
    return points;
}

class MultipleSurvivalTest : public CovariatePictureTest
{
protected:
    void SetUp() override
    {
        // The base class sets up first because the document used below is not created here.
        CovariatePictureTest::SetUp();
        const auto lines = ds_fixture_lines("multiple_survival.txt");
        ASSERT_FALSE(lines.empty());
        const auto &f = lines.at(0);
        ASSERT_EQ(f.at(0), "lung");
        time = ds_fixture_list<double>(f.at(1));
        status = ds_fixture_list<double>(f.at(2));
        sexes = ds_fixture_list<double>(f.at(3));
        ecog = ds_fixture_list<double>(f.at(4));
        lung = ds_object_cast<DSDataTable>(addTestTable(*document, QStringLiteral("lung")));
        lung->setNum_records(qint64(time.size()));
        // The censoring condition names its column, which must be there.
        addNumericColumn(lung, QStringLiteral("status"), status);
        days = survivalColumn(QStringLiteral("time"), time);
        // The codes 1 and 2 are numbers, and a plain numeric covariate does not form groups;
        // treating them as categories does.
        sex = addNumericColumn(lung, QStringLiteral("sex"), sexes);
        sex->setTreat_as_categories(true);
        ph_ecog = addNumericColumn(lung, QStringLiteral("ph.ecog"), ecog);
        ph_ecog->setTreat_as_categories(true);
        lungOwner = std::make_unique<CovariateOwner>(document.get(), lung);
        picture = std::make_unique<DSCovariatePictureView>();
        picture->setOwner(lungOwner.get());
        picture->setFrame(ds_rect_make(0, 0, 480, 360));
    }

    // A numeric column of the lung table treated as survival times,
    // censored where status is 1.
    DSNumericDataColumn *survivalColumn(const QString &name, const std::vector<double> &values)
    {
        DSNumericDataColumn *column = addNumericColumn(lung, name, values);
        column->setTreat_as_survival_times(true);
        column->setApply_right_censoring(true);
        // The left side is a constant string that names the status column, compared with 1 in each
        // row. In the lung data 1 means censored and 2 means dead, so rows with 2 are the events.
        column->setRight_censoring_predicate(DSComparisonPredicate::make(
            DSExpression::forConstantValue(DSPredicateValue::fromString(QStringLiteral("status"))),
            DSPredicateOperatorType::EqualTo, DSExpression::forConstantValue(DSPredicateValue::fromNumber(1))));
        return column;
    }

    // Selects the columns and covariates of the lung table and measures the
    // picture as the pane does; the painter chosen.
    DSCovariatePicturePainter *choose(const QList<DSColumn *> &columns, const QList<DSColumn *> &covariates)
    {
        // Both selections are emptied first, so a test can call this repeatedly without columns
        // piling up. A category selected by hand has to be added after this call, not before.
        lung->column_selection()->removeAllColumns();
        for (DSColumn *column : columns)
            lung->column_selection()->addColumn(column);
        lung->covariate_selection()->removeAllColumns();
        for (DSColumn *covariate : covariates)
            lung->covariate_selection()->addColumn(covariate);
        picture->calculateMinimumFrame(style.get());
        return picture->painterForColumns(*lung->column_selection(), *lung->covariate_selection());
    }
    DSRecordingContext drawPicture()
    {
        DSRecordingContext context;
        picture->drawRect(picture->bounds(), style.get(), false, &context);
        return context;
    }
    DSRect plot() const
    {
        // Uses the painter's and the view's own geometry, so expected positions follow a change of
        // the margins instead of repeating their numbers.
        return DSCovariateSurvivalCurvePainter::innerBoundsForBounds(
            DSCovariatePictureView::usableBounds(picture->bounds()));
    }
    // The plot's point back as (time, level).
    DSPoint unplot(DSPoint at) const
    {
        double min = NAN, max = NAN;
        ds_decimal_s resolution{};
        // The range is taken over the whole column selection, not one group, because the groups
        // are drawn on a common time axis.
        DSCovariateCellSurvivalCurvePainter::timeRange(*lung->column_selection(), nullptr, 0, &min, &max, &resolution);
        const DSRect p = plot();
        // Reverses the linear mapping of the drawing. With a plot from x = 40, 400 wide, and times
        // 0 to 1000, x = 140 gives 0 + 100 * 1000 / 400 = 250. Levels run from 0 at minY to 1 at
        // maxY.
        return {min + (at.x - p.minX()) * (max - min) / p.width(), (at.y - p.minY()) / p.height()};
    }
    // The solid curves and dashed extensions of one group's colour.
    std::vector<DSRecordedPrimitive> strokes(const DSRecordingContext &context, qint64 group, bool dashed) const
    {
        std::vector<DSRecordedPrimitive> out;
        // Colour tells the groups apart and the dash pattern tells solid from dashed. Both the
        // tail after the last event and the median marker are dashed, so a caller that wants one
        // of them must narrow the result further.
        for (const auto &s : context.primitives(DSRecordedPrimitive::Stroke))
            if (sameColour(s.color, SurvivalPainter::lineColor(group)) && s.state.lineWidth == 1
                && s.state.dashLengths.empty() != dashed)
                out.push_back(s);
        return out;
    }
    // Checks a drawn curve against R's steps: from (min, 1) a pair of points
    // at every time point the groups share, up to the group's last event:
    // R's level just before the time, then R's level at it.
    void expectCurve(const DSRecordedPrimitive &stroke, const RCurve &r, const char *name) const
    {
        SCOPED_TRACE(name);
        const std::vector<DSPoint> points = pathPoints(stroke.path);
        // The event times give a lower limit, not the exact count, because a curve also has points
        // at times when just the other group has an event. The count is odd: one start point and
        // then pairs.
        ASSERT_GE(points.size(), 2 * r.eventTimes() + 1);
        ASSERT_EQ(points.size() % 2, 1u);
        EXPECT_NEAR(unplot(points[0]).y, 1, 1e-12);
        // Points 1 and 2 are the first pair, 3 and 4 the second. Both points of a pair share one
        // time, which makes the step vertical; where this group has no event the two levels are
        // equal and the pair leaves no step.
        for (size_t k = 1; k < points.size(); k += 2) {
            const DSPoint before = unplot(points[k]), at = unplot(points[k + 1]);
            // The times are whole days, so rounding removes the error of the conversion to and
            // from plot coordinates. Without it, 59.9999999 instead of 60 would look up the level
            // before the step.
            const double t = std::round(at.x);
            EXPECT_NEAR(at.x, t, 1e-9);
            EXPECT_NEAR(before.x, t, 1e-9);
            EXPECT_NEAR(before.y, r.levelBefore(t), 1e-12) << "before " << t;
            EXPECT_NEAR(at.y, r.levelAt(t), 1e-12) << "at " << t;
        }
        // The solid line stops at the last event even when censored rows follow; that remaining
        // stretch belongs to the dashed line.
        EXPECT_NEAR(unplot(points.back()).x, r.lastEventTime(), 1e-9);
    }
    // The texts of a drawing.
    static std::set<QString> textsDrawn(const DSRecordingContext &context)
    {
        std::set<QString> texts;
        // A set merges equal texts, so it answers whether a text was drawn, not how often or
        // where.
        for (const auto &t : context.primitives(DSRecordedPrimitive::Text))
            texts.insert(t.text);
        return texts;
    }
    // One solid curve a group, in the group's colour, on R's steps.
    void expectCurves(const DSRecordingContext &context, const char *const (&names)[2]) const
    {
        const auto r = rCurves();
        for (qint64 g = 0; g < 2; ++g) {
            const auto curves = strokes(context, g, false);
            // The count is checked before curves[0] is read. A failing ASSERT leaves just this
            // helper; the calling test goes on.
            ASSERT_EQ(curves.size(), 1u) << names[g];
            expectCurve(curves[0], r.at(names[g]), names[g]);
        }
    }

    // One entry a patient in each vector, in the same order, so an index picks the same row in all
    // four.
    std::vector<double> time, status, sexes, ecog;
    DSDataTable *lung = nullptr;
    DSNumericDataColumn *days = nullptr, *sex = nullptr, *ph_ecog = nullptr;
    // Declared before the picture, which holds a plain pointer to it: members are destroyed in
    // reverse order, so the view goes first.
    std::unique_ptr<CovariateOwner> lungOwner;
    std::unique_ptr<DSCovariatePictureView> picture;
};

} // namespace

TEST_F(MultipleSurvivalTest, LungBySexIsABlueAndARedCurveOnRsSteps)
{
    DSCovariatePicturePainter *painter = choose({days}, {sex});
    ASSERT_TRUE(painter);
    // The comparison wants exactly this class, so a subclass would fail. The null check has to
    // come first, since typeid of a dereferenced null pointer throws.
    ASSERT_EQ(typeid(*painter), typeid(SurvivalPainter));
    // The confidence level shifts the bands inside the plot but not the room the picture needs, so
    // changing it calls for drawing again, not measuring again.
    EXPECT_TRUE(painter->confidenceAffectsDrawing());
    EXPECT_FALSE(painter->confidenceAffectsMinimumSize());
    const DSRecordingContext context = drawPicture();
    const auto r = rCurves();
    const char *names[] = {"sex = 1", "sex = 2"};
    expectCurves(context, names);
    for (qint64 g = 0; g < 2; ++g) {
        // A group whose last time is censored ends in a dashed level line
        // from its last event to that time.
        const RCurve &curve = r.at(names[g]);
        const auto dashed = strokes(context, g, true);
        // The fixture's final row decides the case: an event there ends the solid curve at the
        // last time and leaves nothing to extend.
        if (curve.events.back() > 0) {
            EXPECT_TRUE(dashed.empty()) << names[g];
            continue;
        }
        ASSERT_EQ(dashed.size(), 1u) << names[g];
        const std::vector<DSPoint> ends = pathPoints(dashed[0].path);
        ASSERT_EQ(ends.size(), 2u);
        EXPECT_NEAR(unplot(ends[0]).x, curve.lastEventTime(), 1e-9);
        EXPECT_NEAR(unplot(ends[1]).x, curve.times.back(), 1e-9);
        // Censoring lowers the number at risk but not the survival estimate, so the level of the
        // last event holds to the end of the tail.
        const double level = curve.survival[curve.at(curve.lastEventTime())];
        EXPECT_NEAR(unplot(ends[0]).y, level, 1e-12);
        EXPECT_NEAR(unplot(ends[1]).y, level, 1e-12);
    }
    // The colours: blue for the first group, red for the other.
    EXPECT_GT(SurvivalPainter::lineColor(0).blue, SurvivalPainter::lineColor(0).red);
    EXPECT_GT(SurvivalPainter::lineColor(1).red, SurvivalPainter::lineColor(1).blue);

    // The legend at the top right, an entry a group, 20 points apart.
    const auto text = style->textStyleForKey(QStringLiteral("SurvivorshipLegendTextStyle"));
    // Entries share one left edge, set by the wider text. With a widest text of 40 points and a
    // plot ending at x = 470, both start at 470 - 40 - 4 = 426.
    const double widest = std::max(ds_text_width(QStringLiteral("sex = 1"), text->font()),
                                   ds_text_width(QStringLiteral("sex = 2"), text->font()));
    std::map<QString, DSPoint> legend;
    for (const auto &t : context.primitives(DSRecordedPrimitive::Text))
        legend.emplace(t.text, t.textOrigin);
    const DSRect p = plot();
    EXPECT_EQ(legend.at(QStringLiteral("sex = 1")), (DSPoint{p.maxX() - widest - 4, p.maxY() - 15}));
    EXPECT_EQ(legend.at(QStringLiteral("sex = 2")), (DSPoint{p.maxX() - widest - 4, p.maxY() - 35}));
}

// With the "Medians" box ticked each group's Kaplan-Meier median, R's
// survfit's by sex (../model/fixtures/make_survival_medians.R), is marked
// by a dashed line in its colour from the time axis up to its curve, and
// its legend entry names it.
TEST_F(MultipleSurvivalTest, TickedMediansMarkEachGroupsKaplanMeierMedian)
{
    std::vector<double> medians;
    for (const auto &f : ds_fixture_lines("../../model/fixtures/survival_medians.txt"))
        if (f.at(0) == "lung_by_sex")
            medians = ds_fixture_list<double>(f.at(2));
    ASSERT_EQ(medians.size(), 2u);
    ASSERT_TRUE(choose({days}, {sex}));
    // A censored tail is dashed in the same colour, so the colour and dash test alone would find
    // it too; the pattern of 4 on and 2 off picks out the marker.
    const auto markers = [&](const DSRecordingContext &context, qint64 group) {
        std::vector<DSRecordedPrimitive> out;
        for (const auto &s : strokes(context, group, true))
            if (s.state.dashLengths == std::vector<double>{4, 2})
                out.push_back(s);
        return out;
    };
    EXPECT_TRUE(markers(drawPicture(), 0).empty()) << "no marker while the box is clear";

    // The picture is not chosen or measured again after this, so the drawing itself has to read
    // the setting.
    lung->setPrimitiveValue(qlonglong(1), QStringLiteral("show_survival_medians"));
    const DSRecordingContext context = drawPicture();
    const auto r = rCurves();
    const char *names[] = {"sex = 1", "sex = 2"};
    // The markers are additions: the solid curves must still be the same steps as without them.
    expectCurves(context, names);
    const std::set<QString> legend = textsDrawn(context);
    for (qint64 g = 0; g < 2; ++g) {
        SCOPED_TRACE(names[g]);
        const auto marker = markers(context, g);
        ASSERT_EQ(marker.size(), 1u);
        const std::vector<DSPoint> ends = pathPoints(marker[0].path);
        ASSERT_EQ(ends.size(), 2u);
        EXPECT_NEAR(unplot(ends[0]).x, medians[size_t(g)], 1e-9);
        EXPECT_NEAR(unplot(ends[1]).x, medians[size_t(g)], 1e-9);
        EXPECT_NEAR(unplot(ends[0]).y, 0, 1e-12);
        // Up to the curve: its level from the step at the median on.
        const RCurve &curve = r.at(names[g]);
        // The marker ends at the level after the step, which is at or below one half, not at 0.5
        // itself. If the curve drops from 0.51 to 0.49 at the median, the line reaches 0.49.
        EXPECT_NEAR(unplot(ends[1]).y, curve.levelAt(medians[size_t(g)]), 1e-12);
        EXPECT_TRUE(legend.count(QStringLiteral("%1 (med. = %2)").arg(QString::fromLatin1(names[g])).arg(medians[size_t(g)])))
            << "legend entry naming the median";
    }
    keepPicture(picture.get(), QStringLiteral("covariate_survival_by_sex_medians.png"));

    // A narrower picture: entries naming the medians would reach past the
    // plot over the level labels, so the legend keeps the groups' names;
    // the markers stay.
    picture->setFrame(ds_rect_make(0, 0, 180, 160));
    const DSRecordingContext narrow = drawPicture();
    const std::set<QString> narrowTexts = textsDrawn(narrow);
    for (qint64 g = 0; g < 2; ++g) {
        EXPECT_TRUE(narrowTexts.count(QString::fromLatin1(names[g]))) << names[g];
        EXPECT_EQ(markers(narrow, g).size(), 1u) << names[g];
    }
    // The start of the text less 20 points must still lie right of the plot's left edge, so the
    // entry keeps clear of the level labels with some room before its text.
    for (const auto &t : narrow.primitives(DSRecordedPrimitive::Text))
        if (t.text.startsWith(QStringLiteral("sex = "))) {
            EXPECT_GE(t.textOrigin.x - 20, plot().minX()) << t.text.toStdString();
        }
    keepPicture(picture.get(), QStringLiteral("covariate_survival_by_sex_medians_narrow.png"));
}

TEST_F(MultipleSurvivalTest, FourCategoriesNeedOneSelectedWhichIsDrawnAgainstOther)
{
    // ph.ecog has four present categories: the picture of groups declines.
    DSCovariatePicturePainter *painter = choose({days}, {ph_ecog});
    // Declining does not leave the picture empty: another painter takes the same selection.
    ASSERT_TRUE(painter);
    EXPECT_NE(typeid(*painter), typeid(SurvivalPainter));
    EXPECT_EQ(typeid(*painter), typeid(DSCovariateCellularPainter)) << "survival cells, one a category";

    // With ph.ecog = 1 selected: it (blue) against "Other" (red).
    std::shared_ptr<DSColumnCategory> one;
    for (const auto &category : ph_ecog->temp_summary()->nonempty_categories())
        if (category->formattedValue() == QLatin1String("1"))
            one = category;
    ASSERT_TRUE(one);
    // The category is added to the selection as it stands. Calling choose again would empty that
    // selection, so measuring and asking for the painter are repeated by hand.
    lung->covariate_selection()->addCategory(one);
    picture->calculateMinimumFrame(style.get());
    painter = picture->painterForColumns(*lung->column_selection(), *lung->covariate_selection());
    ASSERT_TRUE(painter);
    ASSERT_EQ(typeid(*painter), typeid(SurvivalPainter));
    const DSRecordingContext context = drawPicture();
    // The order fixes the colours: the selected category is group 0, and the remaining ones are
    // pooled as group 1.
    const char *names[] = {"ph.ecog = 1", "Other"};
    expectCurves(context, names);
    const std::set<QString> texts = textsDrawn(context);
    EXPECT_TRUE(texts.count(QStringLiteral("ph.ecog = 1")) && texts.count(QStringLiteral("Other")));

    // Two categories selected: declined again.
    std::shared_ptr<DSColumnCategory> two;
    for (const auto &category : ph_ecog->temp_summary()->nonempty_categories())
        if (category->formattedValue() == QLatin1String("2"))
            two = category;
    // The first category is still selected, so there are now two, and it is no longer clear which
    // single one would stand against the rest.
    lung->covariate_selection()->addCategory(two);
    EXPECT_FALSE(SurvivalPainter().willDrawColumns(*lung->column_selection(), *lung->covariate_selection()));
}

TEST_F(MultipleSurvivalTest, BandsUseTheKolmogorovSmirnovValueAndStayInsideTheLevels)
{
    lung->setValue(qlonglong(2), QStringLiteral("bar_chart_type"));
    ASSERT_TRUE(choose({days}, {sex}));
    const double confidence = lung->confidence_level();
    const DSRecordingContext context = drawPicture();
    const DSRect p = plot();
    const auto r = rCurves();
    const char *names[] = {"sex = 1", "sex = 2"};
    for (qint64 g = 0; g < 2; ++g) {
        SCOPED_TRACE(names[g]);
        const RCurve &curve = r.at(names[g]);
        // The number at risk at the first time is the group's size, and the half-width of the band
        // depends on it. For 138 rows at 95% confidence it is about 0.11, so a band starts with
        // its lower edge near 0.89.
        const double c = kstwoCriticalValue(int64_t(curve.atRisk.front()), confidence);
        std::vector<DSRecordedPrimitive> bands;
        // The legend's swatch is filled in the same colour. Its box has few path elements, while a
        // band has several for each event, so the size limit leaves just the band.
        for (const auto &f : context.primitives(DSRecordedPrimitive::Fill))
            if (sameColour(f.color, SurvivalPainter::bandColor(g)) && f.path.elements().size() > 8)
                bands.push_back(f);
        ASSERT_EQ(bands.size(), 1u);
        const std::vector<DSPoint> points = pathPoints(bands[0].path);
        // It closes along the left edge: ..., (first time, 1 - c), (min, 1 - c), (min, 1).
        ASSERT_GE(points.size(), 4u);
        EXPECT_NEAR(points[points.size() - 2].x, p.minX(), 1e-9);
        EXPECT_NEAR(unplot(points[points.size() - 2]).y, 1 - c, 1e-9);
        EXPECT_NEAR(unplot(points[points.size() - 3]).y, 1 - c, 1e-9);
        for (const DSPoint &at : points) {
            EXPECT_GE(at.y, p.minY() - 1e-9);
            EXPECT_LE(at.y, p.maxY() + 1e-9);
        }
        // Unclamped, the upper bound passes 1 early on.
        const ds_survival_s *steps = nullptr;
        const double *times = nullptr;
        qint64 events = 0;
        // Builds a column holding one sex's times, with NAN in the rows of the other so that they
        // are missing. Group g has the code g + 1 in the data.
        DSNumericDataColumn *one = survivalColumn(QStringLiteral("one sex"), [&] {
            std::vector<double> only(time.size(), NAN);
            for (size_t i = 0; i < time.size(); ++i)
                if (sexes[i] == double(g + 1))
                    only[i] = time[i];
            return only;
        }());
        one->getSurvivalFunction(&steps, &times, &events, nullptr, 0);
        // Takes the error probability, not the confidence: 0.95 becomes 0.05. The polygon has four
        // points an event and four more, so 3 events give 16.
        const auto raw = SurvivalPainter::bandPolygon(steps, times, events, 0, 1 - confidence);
        ASSERT_EQ(raw.size(), size_t(4 * events + 4));
        // Shows that the limits checked above were really put to work: if the raw band never left
        // the range, that check would pass without any clamping.
        EXPECT_GT(std::max_element(raw.begin(), raw.end(), [](DSPoint x, DSPoint y) { return x.y < y.y; })->y, 1);
    }
    // The legend's swatches in the band colours.
    for (qint64 g = 0; g < 2; ++g) {
        const auto swatches = filledBoxes(context, SurvivalPainter::bandColor(g));
        EXPECT_FALSE(swatches.empty()) << g;
    }
}

TEST_F(MultipleSurvivalTest, ATallPlotGetsFourGridLines)
{
    ASSERT_TRUE(choose({days}, {sex}));
    const auto grid = style->lineStyleForKey(QStringLiteral("SurvivorshipGridLine"));
    struct Case
    {
        double plotHeight;
        size_t lines;
    };
    // The two heights sit on either side of the limit: 300 still has two lines, and more than 300
    // has four.
    for (const Case &k : {Case{301, 4}, Case{300, 2}}) {
        // The 42 and 50 points are what the margins take from the frame's height, so a plot of 301
        // needs a frame of 393. The next line checks this, as a changed margin would otherwise
        // test the wrong height.
        picture->setFrame(ds_rect_make(0, 0, 480, k.plotHeight + 42 + 50));
        ASSERT_EQ(plot().height(), k.plotHeight);
        size_t lines = 0;
        // Counts the starts of lines, not the strokes, because one stroke may carry several grid
        // lines in a single path.
        for (const auto &s : drawPicture().primitives(DSRecordedPrimitive::Stroke))
            if (sameColour(s.color, grid->color()))
                for (const DSPathElement &e : s.path.elements())
                    lines += e.type == DSPathElement::MoveTo;
        EXPECT_EQ(lines, k.lines) << k.plotHeight;
    }
}

TEST_F(MultipleSurvivalTest, TwoColumnsListSideBySideAndAGroupWithoutEventsLeavesNoGap)
{
    // The sexes as two columns of times: 138 and 90 rows.
    std::vector<double> male(time.size(), NAN), female(time.size(), NAN), censored(time.size(), NAN);
    // Each patient's time goes to one of the two columns and stays NAN in the other. The third
    // column keeps just the censored times, which leaves it without events.
    for (size_t i = 0; i < time.size(); ++i) {
        (sexes[i] == 1 ? male : female)[i] = time[i];
        if (status[i] == 1)
            censored[i] = time[i];
    }
    DSNumericDataColumn *men = survivalColumn(QStringLiteral("men"), male);
    DSNumericDataColumn *women = survivalColumn(QStringLiteral("women"), female);
    DSCovariatePicturePainter *painter = choose({men, women}, {});
    ASSERT_TRUE(painter);
    ASSERT_EQ(typeid(*painter), typeid(SurvivalPainter));
    const auto rows = painter->infoForColumns(*lung->column_selection(), *lung->covariate_selection(), nullptr, 0,
                                              nullptr, 0);
    const auto r = rCurves();
    const RCurve &m = r.at("sex = 1"), &w = r.at("sex = 2");
    // A heading row comes first, then as many rows as the column with more event times needs. Row
    // i holds the i-th event time of each column, so the two times in a row are usually unrelated.
    ASSERT_EQ(size_t(rows.size()), 1 + std::max(m.eventTimes(), w.eventTimes()));
    EXPECT_EQ(rows[0], (QVariantList{"men", "men cumulative hazard", "men survival", "men lower bound",
                                     "men upper bound", "women", "women cumulative hazard", "women survival",
                                     "women lower bound", "women upper bound"}));
    // Makes sure the rows run past the women's last event, so that the branch for padded cells is
    // reached.
    ASSERT_GT(m.eventTimes(), w.eventTimes());
    for (qsizetype i = 1; i < rows.size(); ++i) {
        const QVariantList &row = rows[i];
        ASSERT_EQ(row.size(), 10);
        // The fixture also lists times with censoring alone, so the row number cannot serve as its
        // index; the row is found by its time.
        const size_t at = m.at(row[0].toDouble());
        EXPECT_NEAR(row[1].toDouble(), m.hazard[at], 1e-12);
        EXPECT_NEAR(row[2].toDouble(), m.survival[at], 1e-12);
        EXPECT_GE(row[3].toDouble(), 0);
        EXPECT_LE(row[4].toDouble(), 1);
        // Past the shorter column's events its five cells are empty strings, not zeros or NAN.
        // With 3 event times, rows 1 to 3 are filled and row 4 on is padded.
        if (size_t(i) > w.eventTimes()) {
            for (int j = 5; j < 10; ++j)
                EXPECT_EQ(row[j], QVariant(QString(""))) << i << ", " << j;
        } else {
            EXPECT_NEAR(row[7].toDouble(), w.survival[w.at(row[5].toDouble())], 1e-12);
        }
    }

    // A column whose every time is censored has no curve and no entry: the
    // other's entry stands at the top.
    DSNumericDataColumn *none = survivalColumn(QStringLiteral("none"), censored);
    ASSERT_TRUE(choose({none, women}, {}));
    const DSRecordingContext context = drawPicture();
    // The colour follows the position in the selection and the legend does not: the women stay
    // group 1, in red, although their entry takes the first place.
    EXPECT_TRUE(strokes(context, 0, false).empty());
    ASSERT_EQ(strokes(context, 1, false).size(), 1u);
    const auto text = style->textStyleForKey(QStringLiteral("SurvivorshipLegendTextStyle"));
    // The undrawn name still counts towards the width of the legend, so the remaining entry starts
    // where it would if both were shown.
    const double widest = std::max(ds_text_width(QStringLiteral("none"), text->font()),
                                   ds_text_width(QStringLiteral("women"), text->font()));
    // Without this flag the loop would also pass if the entry were never drawn.
    bool found = false;
    for (const auto &t : context.primitives(DSRecordedPrimitive::Text)) {
        EXPECT_NE(t.text, QStringLiteral("none"));
        if (t.text == QStringLiteral("women")) {
            found = true;
            EXPECT_EQ(t.textOrigin, (DSPoint{plot().maxX() - widest - 4, plot().maxY() - 15}));
        }
    }
    EXPECT_TRUE(found);
}

TEST_F(MultipleSurvivalTest, TheRowsOfGroupsShareTheirTimePoints)
{
    DSCovariatePicturePainter *painter = choose({days}, {sex});
    ASSERT_TRUE(painter);
    const auto rows = painter->infoForColumns(*lung->column_selection(), *lung->covariate_selection(), nullptr, 0,
                                              nullptr, 0);
    ASSERT_GT(rows.size(), 1);
    // One shared time and four values a group: cumulative hazard, survival, lower and upper bound.
    EXPECT_EQ(rows[0].size(), 9);
    EXPECT_EQ(rows[0][0], QVariant("time"));
    EXPECT_EQ(rows[0][2], QVariant("sex = 1 survival"));
    const auto r = rCurves();
    const RCurve *curves[] = {&r.at("sex = 1"), &r.at("sex = 2")};
    int compared = 0;
    for (qsizetype i = 1; i < rows.size(); ++i) {
        const double t = rows[i][0].toDouble();
        for (int g = 0; g < 2; ++g) {
            const RCurve &curve = *curves[g];
            // Survival is the second of a group's four cells: column 2 for the first group and 1 +
            // 4 + 1 = 6 for the second, with its bounds in 7 and 8.
            const double s = rows[i][1 + 4 * g + 1].toDouble();
            // A group says nothing after its own last time, so its survival is NAN there while the
            // other group's rows go on.
            if (t > curve.times.back()) {
                EXPECT_TRUE(std::isnan(s)) << "past the group's last time";
                continue;
            }
            EXPECT_NEAR(s, curve.levelAt(t), 1e-12) << t;
            ++compared;
            const double lower = rows[i][1 + 4 * g + 2].toDouble(), upper = rows[i][1 + 4 * g + 3].toDouble();
            // The bounds end at the last event, but survival continues to the last time. With a
            // last event at 700 and a last time of 900, the row at 800 has a survival value and
            // NAN for both bounds.
            if (t <= curve.lastEventTime()) {
                EXPECT_GE(lower, 0);
                EXPECT_LE(upper, 1);
                EXPECT_LE(lower, s);
            } else {
                EXPECT_TRUE(std::isnan(lower) && std::isnan(upper));
            }
        }
    }
    // Guards against a loop that skipped nearly all rows and so compared next to nothing.
    EXPECT_GT(compared, 100);
}

TEST_F(MultipleSurvivalTest, OnlyTwoColumnsOfOneKindOfTimeAreAccepted)
{
    // Columns of the eight-row table, all treated as survival times.
    const std::vector<double> days8{0, 1, 2, 3, 4, 5, 6, 7};
    DSTimeDataColumn *when = times(QStringLiteral("when"), days8, 86400);
    DSTimeDataColumn *then = times(QStringLiteral("then"), days8, 86400);
    DSTimeDataColumn *clock = times(QStringLiteral("clock"), days8, 60);
    clock->setRelative_time_unit(1);
    // All six columns are marked as survival times, so a refusal below comes from their number or
    // kind, not from a missing setting.
    for (DSColumn *column : QList<DSColumn *>{when, then, clock, a, b, c})
        column->setTreat_as_survival_times(true);
    struct Case
    {
        const char *name;
        QList<DSColumn *> columns, covariates;
        bool accepted;
    };
    // The accepted cases have two columns of one kind, with or without a covariate. A single
    // column needs one covariate that splits it in two, which a numeric one or a pair of
    // covariates does not do here.
    const Case cases[] = {
        {"two numeric", {a, b}, {}, true},
        {"two calendar times", {when, then}, {}, true},
        {"two numeric with a covariate", {a, b}, {u}, true},
        {"numeric and time", {a, when}, {}, false},
        {"time of day and calendar time", {clock, when}, {}, false},
        {"one column alone", {a}, {}, false},
        {"one column by two covariates", {a}, {u, v}, false},
        {"three columns", {a, b, c}, {}, false},
        {"one column by a numeric covariate", {a}, {b}, false},
    };
    for (const Case &k : cases) {
        selectColumns(k.columns);
        selectCovariates(k.covariates);
        // A new painter is asked each time, so no answer can depend on an earlier case.
        EXPECT_EQ(SurvivalPainter().willDrawColumns(*table->column_selection(), *table->covariate_selection()), k.accepted)
            << k.name;
    }
}

TEST_F(MultipleSurvivalTest, SurvivalCurvesOfGroupsForALook)
{
    // Checks just that some painter takes the selection; the two pictures, without and with bands,
    // are for the eye.
    ASSERT_TRUE(choose({days}, {sex}));
    picture->resize(480, 360);
    keepPicture(picture.get(), QStringLiteral("covariate_survival_by_sex.png"));
    lung->setValue(qlonglong(2), QStringLiteral("bar_chart_type"));
    keepPicture(picture.get(), QStringLiteral("covariate_survival_by_sex_bands.png"));
}
