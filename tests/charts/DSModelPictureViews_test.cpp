// The residual picture of the model pane and the response picture of the
// Predict view: their axes, titles and labels through a recording context,
// the kept transforms, the response picture's minimum frame and its drags
// (one undo step each) driven by QTest offscreen, with painters that record
// what the views ask of them.
#include "../ui/window/window_test_support.h"

#include "charts/DSResidualPicturePainter.h"
#include "ui/pictures/DSResidualPictureView.h"
#include "charts/DSResponsePicturePainter.h"
#include "ui/pictures/DSResponsePictureView.h"
#include "charts/DSStyle.h"
#include "charts/DSTextStyle.h"
#include "model/DSColumnCategory.h"
#include "model/DSDataTable.h"
#include "model/DSNumericDataColumn.h"
#include "model/DSStatDocument.h"
#include "model/util/ds_text_drawing.h"
#include "platform/graphics/DSRecordingContext.h"
#include "platform/store/DSManagedObjectContext.h"
#include "platform/store/DSUndoManager.h"
#include "regression/DSExplanatoryColumnVariable.h"
#include "regression/DSOutcomeVariable.h"
#include "regression/DSPrediction.h"
#include "regression/DSPredictionAssumption.h"
#include "regression/DSRegressionModel.h"
#include "ui/document/DSStatDocumentViewDelegate.h"
#include "ui/window/DSStatDocumentWindow.h"

#include <QScrollArea>
#include <QTest>

#include <array>
#include <cmath>
#include <numbers>

namespace {

// A residual painter that draws a cloud of points inside the margin and
// records what the view asks of it.
class RecordingResidualPainter : public DSResidualPicturePainter
{
public:
    // A null outcome is declined whatever the flag says.
    bool wantsToDrawOutcome(DSOutcomeVariable *outcome) override { return outcome && wants; }
    bool shouldDrawAxes() const override { return axes; }
    QString XLabelForOutcome(DSOutcomeVariable *, const std::shared_ptr<DSColumnCategory> &category) override
    {
        // Kept so that a test can check which category the view chose for its labels.
        labelCategory = category;
        return xLabel;
    }
    QString YLabelForOutcome(DSOutcomeVariable *, const std::shared_ptr<DSColumnCategory> &) override
    {
        return yLabel;
    }
    // Returning false tells the view that there are no values to draw; a test switches it to see
    // what remains of the picture.
    bool updateValuesIfNeededForOutcome(DSOutcomeVariable *, const uint8_t *, qint64) override { return values; }
    QString title() const override { return titleText; }
    DSAffineTransform drawOutcome(DSOutcomeVariable *, qint64 coefficientSet, qint64 predictionSet, double margin,
                                  DSStyle *style, const DSRect &bounds, const DSRect &, DSGraphicsContext *context) override
    {
        ++draws;
        sets = {coefficientSet, predictionSet};
        usedMargin = margin;
        // Values -1 to 1 on both axes across the bounds less the margin.
        const DSRect plot = bounds.insetBy(margin, margin);
        // Scales by half the plot and moves the origin to its middle. With bounds of 400 by 300
        // and a margin of 60 the plot is 280 by 180, so (0, 0) lands on (200, 150) and (1, -1) on
        // (340, 60).
        const DSAffineTransform t{plot.width() / 2, 0, 0, plot.height() / 2, plot.midX(), plot.midY()};
        // The state is saved and restored around the marks so that their fill colour doesn't reach
        // what the view draws next.
        context->saveGState();
        context->setFillColor(style->colorForKey(QStringLiteral("ResidualFillColor")).value_or(ds_rgba_s{0, 0, 0, 1}));
        for (int i = 0; i < 60; ++i) {
            // Sines of the index stand in for random numbers, so each run draws the same cloud. x
            // stays within 1 and y within 0.6 of zero, inside the plot.
            const double x = std::sin(i * 1.7), y = 0.6 * std::sin(i * 2.3) * std::cos(i * 0.9);
            const DSPoint p = ds_point_apply({x, y}, t);
            // The ellipse is 8 points wide around the transformed point, so marks keep their size
            // whatever the scale of the axes.
            context->fillEllipseInRect(ds_rect_make(p.x - 4, p.y - 4, 8, 8));
        }
        context->restoreGState();
        return t;
    }
    // The two label margins differ, so a view that mixed them up would put its labels in the wrong
    // places.
    double marginForXLabel() const override { return 12; }
    double marginForYLabel() const override { return 16; }
    void setXNeedsUpdate() override { ++xUpdates; }
    void setYNeedsUpdate() override { ++yUpdates; }
    void setFilterNeedsUpdate() override { ++filterUpdates; }
    QList<QVariantList> residualInfoForOutcome(DSOutcomeVariable *, qint64 coefficientSet, const uint8_t *,
                                               qint64) override
    {
        // A single row whose second entry is the coefficient set; the tests read it back as
        // value(0).value(1).
        return {{QStringLiteral("set"), coefficientSet}};
    }

    // Tests write these to choose what the painter answers; the fields below them record what the
    // view did.
    bool wants = true, axes = true, values = true;
    QString xLabel = QStringLiteral("predicted value"), yLabel = QStringLiteral("residual");
    QString titleText = QStringLiteral("Residuals against predicted values");
    int draws = 0, xUpdates = 0, yUpdates = 0, filterUpdates = 0;
    // No set is negative, so -1 shows that nothing has been drawn yet.
    std::pair<qint64, qint64> sets{-1, -1};
    double usedMargin = 0;
    std::shared_ptr<DSColumnCategory> labelCategory;
};

// The residual picture with the recording painter first in its chain.
class RecordedResidualPicture : public DSResidualPictureView
{
public:
    RecordingResidualPainter *recording()
    {
        // Relies on painterClasses putting this painter first; with another painter at the front
        // the cast gives null.
        return dynamic_cast<RecordingResidualPainter *>(painters().front().get());
    }

protected:
    std::vector<PainterClass> painterClasses() const override
    {
        // The usual painters follow the recording one, so they are still there to be asked when it
        // declines an outcome.
        std::vector<PainterClass> classes{[] { return std::make_unique<RecordingResidualPainter>(); }};
        for (PainterClass &made : DSResidualPictureView::painterClasses())
            classes.push_back(std::move(made));
        return classes;
    }
};

// A response painter whose plot is the bounds less 50 points left and 20
// on the other sides, with the assumption's value from 0 to 10 across it;
// a click sets the value it is handed.
class RecordingResponsePainter : public DSResponsePicturePainter
{
public:
    bool willDrawOutcome(DSOutcomeVariable *outcome, DSExplanatoryVariable *explanatory) override
    {
        // Needs both variables, unlike the residual painter, and has no switch to decline.
        return outcome && explanatory;
    }
    DSRect innerBoundsForBounds(const DSRect &b) const override
    {
        // Bounds of 420 by 300 give a plot of 350 by 240 at (50, 20). Its right edge is at 400 and
        // its top at 260, which leaves 40 points above it, where the title goes.
        return ds_rect_make(b.minX() + 50, b.minY() + 20, b.width() - 70, b.height() - 60);
    }
    DSSize minimumSizeForAssumption(DSPredictionAssumption *, qint64, double, DSStyle *, const DSRect &) override
    {
        return minimum;
    }
    DSAffineTransform drawAssumption(DSPredictionAssumption *assumption, qint64 coefficientSet, double reference,
                                     const uint8_t *, qint64, DSStyle *style, const DSRect &plot,
                                     DSGraphicsContext *context) override
    {
        drawnSet = coefficientSet;
        drawnReference = reference;
        // Maps the value 0 to 10 across the plot and 0 to 1 up it. A plot of 350 by 240 gives 35
        // points for each unit of value.
        const DSAffineTransform t{plot.width() / 10, 0, 0, plot.height(), plot.minX(), plot.minY()};
        // The curve 1 - exp(-v / 3) and the assumed value's marker.
        std::vector<DSPoint> curve;
        // Steps of 0.1 make 101 points, so the polyline looks like a smooth curve.
        for (int i = 0; i <= 100; ++i) {
            const double v = i / 10.0;
            curve.push_back(ds_point_apply({v, 1 - std::exp(-v / 3)}, t));
        }
        context->saveGState();
        // A style without this entry is no error: the frame is then stroked with whatever line the
        // context already has.
        if (const auto line = style->lineStyleForKey(QStringLiteral("SurvivorshipGridLine")))
            line->configureContext(context);
        context->strokeRect(plot);
        context->setStrokeColor({0.2, 0.3, 0.7, 1});
        context->setLineWidth(2);
        context->beginPath();
        context->addLines(curve);
        context->strokePath();
        // The marker follows the temporary value, not the stored one, and sits on the curve
        // because it uses the same formula.
        const double v = assumption->temp_numeric_value();
        const DSPoint at = ds_point_apply({v, 1 - std::exp(-v / 3)}, t);
        context->setFillColor({0.8, 0.1, 0.1, 1});
        context->fillEllipseInRect(ds_rect_make(at.x - 5, at.y - 5, 10, 10));
        context->restoreGState();
        return t;
    }
    QString titleForOutcome(DSOutcomeVariable *, const std::shared_ptr<DSColumnCategory> &,
                            DSExplanatoryVariable *) override
    {
        return title;
    }
    // Stands in for a real painter's reaction to the mouse: it notes the value the view worked out
    // and writes it to the assumption, which is the change that undo has to take back.
    void mouseDownAtValue(DSPoint value, DSPredictionAssumption *assumption, DSPictureOwner *owner) override
    {
        values.push_back(value);
        lastOwner = owner;
        assumption->setNumeric_value(value.x);
        // Both values are set because drawAssumption reads the temporary one; without this the
        // marker would stay where it was.
        assumption->setTemp_numeric_value(value.x);
    }

    DSSize minimum;
    QString title = QStringLiteral("predicted y by x");
    qint64 drawnSet = -1;
    // NaN equals nothing, so an expectation on the reference fails if no draw has happened.
    double drawnReference = NAN;
    std::vector<DSPoint> values;
    DSPictureOwner *lastOwner = nullptr;
};

class RecordedResponsePicture : public DSResponsePictureView
{
public:
    RecordingResponsePainter *recording()
    {
        return dynamic_cast<RecordingResponsePainter *>(painters().front().get());
    }

protected:
    std::vector<PainterClass> painterClasses() const override
    {
        // The base class's painters are left out, so no other painter can answer for this view.
        return {[] { return std::make_unique<RecordingResponsePainter>(); }};
    }
};

// Builds a document window with eight rows and one regression model of y on x. The pane delegate
// owns the pictures under test and gives them their style; grade is a spare column with three
// distinct values.
class ModelPictureTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ensureWindowTestApplication();
        // A fixed locale keeps formatted numbers the same on each machine. TearDown puts the
        // system's locale back for the tests that follow.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        document = std::make_unique<DSStatDocumentWindow>(&host);
        ASSERT_TRUE(document->initWithType(DSStatDocument::nativeType));
        table = document->active_table();
        auto *data = ds_object_cast<DSDataTable>(table);
        ASSERT_TRUE(data);
        data->setNum_records(8);
        y = addNumericColumn(table, QStringLiteral("y"), {1, 2, 2, 3, 5, 4, 6, 7});
        x = addNumericColumn(table, QStringLiteral("x"), {0, 1, 2, 3, 4, 5, 6, 7});
        grade = addNumericColumn(table, QStringLiteral("grade"), {1, 2, 3, 1, 2, 3, 1, 2});
        pane.setDocument(document.get());

        model = ds_object_cast<DSRegressionModel>(table->insertNewObjectOfEntity(QStringLiteral("DSRegressionModel")));
        model->setName(QStringLiteral("Growth"));
        table->insertRegressionModel(model, 0);
        // Each relation is set from both ends here: the table gets the model and the model its
        // table, and likewise for the outcome below.
        model->setTable(table);
        variable = model->insertNewExplanatoryVariableWithColumn(x);
        outcome = ds_object_cast<DSOutcomeVariable>(model->insertNewObjectOfEntity(QStringLiteral("DSOutcomeVariable")));
        outcome->setColumn(y);
        model->insertOutcomeVariable(outcome, 0);
        outcome->setModel(model);
        // The pictures find what to draw through the active model and its active outcome, so both
        // must be set before a view draws.
        table->setActive_model(model);
        model->setActive_outcome(outcome);
        document->managedObjectContext()->processPendingChanges();
    }

    void TearDown() override { QLocale::setDefault(QLocale::system()); }

    DSUndoManager *undo() const { return document->managedObjectContext()->undoManager(); }

    // The document is given a pointer to the host, so the host is declared first and destroyed
    // last.
    FakeHost host;
    std::unique_ptr<DSStatDocumentWindow> document;
    DSStatDocumentViewDelegate pane;
    DSTable *table = nullptr;
    DSNumericDataColumn *y = nullptr, *x = nullptr, *grade = nullptr;
    DSRegressionModel *model = nullptr;
    DSExplanatoryColumnVariable *variable = nullptr;
    DSOutcomeVariable *outcome = nullptr;
};

// The segments of a stroked path, as (start, end) pairs.
std::vector<std::pair<DSPoint, DSPoint>> segmentsOf(const DSRecordedPrimitive &stroke)
{
    std::vector<std::pair<DSPoint, DSPoint>> segments;
    // Only a MoveTo changes the start, so this suits paths made of separate strokes, each with its
    // own MoveTo, as the axes are. Curves and closing elements are passed over.
    DSPoint from;
    for (const DSPathElement &e : stroke.path.elements()) {
        if (e.type == DSPathElement::MoveTo)
            from = e.points[0];
        else if (e.type == DSPathElement::LineTo)
            segments.push_back({from, e.points[0]});
    }
    return segments;
}

// The direction counts: a must be the start and b the end. The small tolerance absorbs rounding in
// the tick positions.
bool hasSegment(const std::vector<std::pair<DSPoint, DSPoint>> &segments, DSPoint a, DSPoint b)
{
    for (const auto &[p, q] : segments)
        if (std::hypot(p.x - a.x, p.y - a.y) < 1e-9 && std::hypot(q.x - b.x, q.y - b.y) < 1e-9)
            return true;
    return false;
}

TEST_F(ModelPictureTest, ResidualAxesRunFromSixtyPointsInWithTenTicksASide)
{
    struct Case
    {
        double w, h;
    };
    // Even and odd sizes are mixed because the centre is rounded down before the half point is
    // added.
    const Case cases[] = {{400, 300}, {401, 250}, {640, 481}};
    for (const Case &c : cases) {
        DSRecordingContext context;
        DSResidualPictureView::drawAxes(pane.style(), ds_rect_make(0, 0, c.w, c.h), &context);
        const auto strokes = context.primitives(DSRecordedPrimitive::Stroke);
        // Axes and ticks must share one stroke, or segmentsOf would see only a part of them.
        ASSERT_EQ(strokes.size(), 1u);
        const ds_rgba_s axis = strokes[0].color;
        EXPECT_EQ((std::array<double, 4>{axis.red, axis.green, axis.blue, axis.alpha}), (std::array<double, 4>{0, 0, 0, 0.2}))
            << "ResidualAxisColor";
        const auto segments = segmentsOf(strokes[0]);
        EXPECT_EQ(segments.size(), 2u + 4 * 10) << "two axes, ten ticks on each side of each";
        // The half point puts the middle of a line one unit wide on the middle of a pixel row.
        // Widths 400 and 401 both give 200.5.
        const double cx = std::floor(c.w / 2) + 0.5, cy = std::floor(c.h / 2) + 0.5;
        EXPECT_TRUE(hasSegment(segments, {60, cy}, {c.w - 60, cy})) << c.w;
        EXPECT_TRUE(hasSegment(segments, {cx, 60}, {cx, c.h - 60})) << c.h;
        for (int k = 1; k <= 10; ++k) {
            // The tenth tick, at the end of the axis, is the major one and reaches twice as far as
            // the others.
            const double half = k == 10 ? 6 : 3;
            // Ten steps cover half of the axis, each a twentieth of its length. At width 400 the
            // axis is 280 long, so a step is 14 and the tenth tick stands 140 from the centre.
            const double ox = k * 0.05 * (c.w - 120), oy = k * 0.05 * (c.h - 120);
            // The tick on the other side is mirrored across the view, not around the centre line.
            // At width 400 the tenth pair lies at 340.5 and 59.5, where mirroring around 200.5
            // would give 60.5.
            for (const double tx : {cx + ox, c.w - (cx + ox)})
                EXPECT_TRUE(hasSegment(segments, {tx, cy - half}, {tx, cy + half})) << c.w << " tick " << k;
            for (const double ty : {cy + oy, c.h - (cy + oy)})
                EXPECT_TRUE(hasSegment(segments, {cx - half, ty}, {cx + half, ty})) << c.h << " tick " << k;
        }
    }
    // At width 400 the horizontal axis runs from 60 to 340 and its right
    // major tick stands 140 points from the centre.
    DSRecordingContext context;
    // Repeats one size with plain numbers, so a mistake shared by the formulas above and the
    // drawing code would still show.
    DSResidualPictureView::drawAxes(pane.style(), ds_rect_make(0, 0, 400, 300), &context);
    const auto segments = segmentsOf(context.primitives(DSRecordedPrimitive::Stroke)[0]);
    EXPECT_TRUE(hasSegment(segments, {60, 150.5}, {340, 150.5}));
    EXPECT_TRUE(hasSegment(segments, {200.5 + 140, 150.5 - 6}, {200.5 + 140, 150.5 + 6}));
}

TEST_F(ModelPictureTest, ResidualAxisLabelsSitAtTheirMargins)
{
    const auto text = pane.style()->textStyleForKey(QStringLiteral("ResidualAxisTextStyle"));
    ASSERT_TRUE(text);
    const DSFont &font = text->font();
    struct Case
    {
        QString xLabel;
        double w;
        bool centred;
    };
    const QString longLabel = QStringLiteral("predicted value of the outcome for every row of the model");
    // The last two widths lie one point to either side of the limit, where the label just fits
    // between two margins of 16. The y margin counts here, not the label's own margin of 12.
    const Case cases[] = {
        {QStringLiteral("fitted"), 400, true},
        {longLabel, 2 * 16 + ds_text_width(longLabel, font) + 1, true},
        {longLabel, 2 * 16 + ds_text_width(longLabel, font) - 1, false},
    };
    for (const Case &c : cases) {
        DSRecordingContext context;
        const DSRect b = ds_rect_make(0, 0, c.w, 300);
        DSResidualPictureView::drawAxisLabels(c.xLabel, 12, QStringLiteral("residual"), 16, *text, b, &context);
        const auto texts = context.primitives(DSRecordedPrimitive::Text);
        ASSERT_EQ(texts.size(), 2u);
        const DSRecordedPrimitive &xText = texts[0];
        EXPECT_EQ(xText.text, c.xLabel);
        EXPECT_NEAR(xText.textOrigin.y, 12 + font.descent(), 1e-9) << "baseline: margin and descent";
        const double width = ds_text_width(c.xLabel, font);
        // The label is centred on the same half point as the vertical axis, 200.5 at width 400.
        if (c.centred)
            EXPECT_NEAR(xText.textOrigin.x, std::floor(c.w / 2) + 0.5 - width / 2, 1e-9) << c.w;
        else
            EXPECT_NEAR(xText.textOrigin.x, 16, 1e-9) << "a label wider than the room starts at the y margin";

        // The y label turned a quarter counter-clockwise: its glyphs reach
        // from 16 to 16 + ascent from the left edge, centred on the middle.
        const DSRecordedPrimitive &yText = texts[1];
        EXPECT_EQ(yText.text, QStringLiteral("residual"));
        const DSAffineTransform ctm = yText.state.ctm;
        // With a at 0 and b at 1 the text's own x direction points straight up.
        EXPECT_NEAR(ctm.a, 0, 1e-12);
        EXPECT_NEAR(ctm.b, 1, 1e-12) << "the text runs upwards";
        const DSRect box = yText.bounds;
        // Turned, the text's height becomes its width: ascent plus descent, measured from the
        // margin on the left.
        EXPECT_NEAR(box.minX(), 16, 1e-9);
        EXPECT_NEAR(box.maxX(), 16 + font.ascent() + font.descent(), 1e-9);
        EXPECT_NEAR(box.midY(), 150.5, 1e-9);
    }
}

TEST_F(ModelPictureTest, ResidualPictureDrawsAxesUnderAndOverTheMarksWhenThePainterAsks)
{
    RecordedResidualPicture view;
    view.setOwner(&pane);
    view.setFrame(ds_rect_make(0, 0, 400, 300));
    RecordingResidualPainter *painter = view.recording();
    ASSERT_TRUE(painter);
    // Neighbouring primitives of one kind are merged, so the 60 marks appear as a single Fill and
    // the list shows only the order of the layers.
    const auto kinds = [&](const DSRecordingContext &context) {
        std::vector<DSRecordedPrimitive::Kind> order;
        for (const auto &p : context.primitives())
            if (order.empty() || order.back() != p.kind)
                order.push_back(p.kind);
        return order;
    };
    using K = DSRecordedPrimitive::Kind;
    struct Case
    {
        const char *name;
        bool axes;
        std::vector<K> order; // runs of primitive kinds
    };
    const Case cases[] = {
        {"with axes", true, {K::Stroke, K::Text, K::Fill, K::Stroke, K::Text}},
        {"without axes", false, {K::Text, K::Fill, K::Text}},
    };
    for (const Case &c : cases) {
        // The same view is drawn again with the switch changed, so the painter's answer must be
        // asked for at each draw.
        painter->axes = c.axes;
        DSRecordingContext context;
        view.drawRect(view.bounds(), pane.style(), false, &context);
        EXPECT_EQ(kinds(context), c.order) << c.name;
        const auto texts = context.primitives(K::Text);
        ASSERT_EQ(texts.size(), 3u) << c.name;
        EXPECT_EQ(texts[0].text, painter->titleText);
        const auto title = pane.style()->textStyleForKey(QStringLiteral("ResidualPictureTitleTextStyle"));
        // The baseline lies below the top edge by the margin of 10 and the font size.
        EXPECT_EQ(texts[0].textOrigin, (DSPoint{10, 300 - 10 - title->font().size()})) << "title at the margin 10";
        EXPECT_EQ(texts[1].text, painter->xLabel);
        EXPECT_NEAR(texts[1].textOrigin.y, 12 + pane.style()->textStyleForKey(QStringLiteral("ResidualAxisTextStyle"))->font().descent(), 1e-9);
        EXPECT_EQ(texts[2].text, painter->yLabel);
        // The margin handed to the painter is the 60 points at which the axes begin, so the marks
        // and the axes share one scale.
        EXPECT_EQ(painter->usedMargin, 60);
    }
    // The kept transform maps values to the view.
    const DSPoint centre = view.transformPoint({0, 0});
    EXPECT_EQ(centre, (DSPoint{200, 150}));
    EXPECT_EQ(view.transformPoint({1, -1}), (DSPoint{340, 60}));

    // No labels without both; nothing but the axes without values.
    painter->yLabel = QString();
    DSRecordingContext oneLabel;
    view.drawRect(view.bounds(), pane.style(), false, &oneLabel);
    EXPECT_EQ(oneLabel.primitives(K::Text).size(), 1u) << "the title only";
    painter->values = false;
    painter->axes = true;
    DSRecordingContext noValues;
    view.drawRect(view.bounds(), pane.style(), false, &noValues);
    EXPECT_EQ(kinds(noValues), (std::vector<K>{K::Stroke})) << "both axis drawings, no title, no marks";
    // In the list of kinds two strokes in a row merge into one entry, so they are counted here.
    EXPECT_EQ(noValues.primitives(K::Stroke).size(), 2u);
}

TEST_F(ModelPictureTest, ResidualPictureWithoutAPainterOrModelShowsAxesOrNothing)
{
    RecordedResidualPicture view;
    view.setOwner(&pane);
    view.setFrame(ds_rect_make(0, 0, 400, 300));
    view.recording()->wants = false;
    // A plot type no residual painter draws.
    model->setResidual_scatterplot_type(5);
    DSRecordingContext axesOnly;
    view.drawRect(view.bounds(), pane.style(), false, &axesOnly);
    // Without a painter the axes are drawn once, not both under and over the marks.
    EXPECT_EQ(axesOnly.primitives().size(), 1u);
    EXPECT_EQ(axesOnly.primitives(DSRecordedPrimitive::Stroke).size(), 1u);
    EXPECT_TRUE(view.residualInfo().isEmpty());

    // The picture of the window draws only axes while its residual
    // painters decline the outcome.
    DSResidualPictureView plain;
    plain.setOwner(&pane);
    plain.setFrame(ds_rect_make(0, 0, 400, 300));
    DSRecordingContext plainAxes;
    plain.drawRect(plain.bounds(), pane.style(), false, &plainAxes);
    EXPECT_EQ(plainAxes.primitives().size(), 1u);
    EXPECT_EQ(plain.suggestedFileName(), QStringLiteral("Growth residuals"));

    // With no active model there is neither an outcome nor a name, so even the axes are left out
    // and the file name is null.
    table->setActive_model(nullptr);
    DSRecordingContext nothing;
    view.drawRect(view.bounds(), pane.style(), false, &nothing);
    EXPECT_TRUE(nothing.primitives().empty());
    EXPECT_TRUE(view.suggestedFileName().isNull());
}

TEST_F(ModelPictureTest, ResidualSetsFollowTheOutcomeKind)
{
    RecordedResidualPicture view;
    view.setOwner(&pane);
    view.setFrame(ds_rect_make(0, 0, 400, 300));
    RecordingResidualPainter *painter = view.recording();

    // A binary response draws its non-base category with both sets 0.
    DSNumericDataColumn *sick = addNumericColumn(table, QStringLiteral("sick"), {0, 1, 1, 0, 1, 0, 0, 1});
    sick->setTreat_as_categories(true);
    outcome->setColumn(sick);
    outcome->setTreat_as_categories(true);
    // The categories must be worked out again after the column changes, or the outcome would still
    // describe the old one. The column holds only 0 and 1, so the response is binary.
    outcome->updateCategories();
    ASSERT_TRUE(outcome->is_binary_response());
    DSRecordingContext binary;
    view.drawRect(view.bounds(), pane.style(), false, &binary);
    EXPECT_EQ(painter->sets, (std::pair<qint64, qint64>{0, 0}));
    ASSERT_TRUE(painter->labelCategory);
    // The view must pass the category although no test code made one active: for a binary response
    // it picks the one that isn't the base.
    EXPECT_EQ(painter->labelCategory, outcome->nonBaseCategory());

    grade->setTreat_as_categories(true);
    outcome->setColumn(grade);
    outcome->updateCategories();
    // The grades 1, 2 and 3 are what makes the model types below differ from the binary case.
    ASSERT_EQ(outcome->category_count(), 3);
    struct Case
    {
        const char *name;
        qint64 model;
        qint64 active; // active category index, -1 for none
        std::pair<qint64, qint64> sets;
        qint64 info; // the description's set, -1 for no rows
    };
    const Case cases[] = {
        {"multinomial, category 2", DSOutcomeModelMultinomialLogit, 2, {2, 2}, 2},
        {"multinomial, no category", DSOutcomeModelMultinomialLogit, -1, {0, 0}, -1},
        {"ordered, category 1", DSOutcomeModelOrderedLogit, 1, {0, 1}, 0},
    };
    for (const Case &c : cases) {
        outcome->setCategory_model(c.model);
        // A null category stands for none chosen. The view then still draws, with set 0, but has
        // no rows to describe.
        outcome->setActive_category(c.active < 0 ? nullptr : outcome->categoryAtIndex(c.active));
        DSRecordingContext context;
        view.drawRect(view.bounds(), pane.style(), false, &context);
        EXPECT_EQ(painter->sets, c.sets) << c.name;
        EXPECT_EQ(painter->labelCategory, outcome->active_category()) << c.name;
        const auto info = view.residualInfo();
        if (c.info < 0)
            EXPECT_TRUE(info.isEmpty()) << c.name;
        else
            EXPECT_EQ(info.value(0).value(1).toLongLong(), c.info) << c.name;
    }

    // Picture updates reach every painter.
    view.setNeedsUpdate();
    view.setXNeedsUpdate();
    EXPECT_EQ(painter->xUpdates, 2);
    EXPECT_EQ(painter->yUpdates, 1);
    EXPECT_EQ(painter->filterUpdates, 1);
}

TEST_F(ModelPictureTest, ResidualPictureForALook)
{
    RecordedResidualPicture view;
    view.setOwner(&pane);
    view.setFrame(ds_rect_make(0, 0, 480, 360));
    view.resize(480, 360);
    keepPicture(&view, QStringLiteral("residual_picture.png"));
    const QImage image = view.grab().toImage();
    // The centre of a view of 480 by 360. The axes are pale, black with an alpha of 0.2, so any
    // grey below pure white is accepted.
    EXPECT_LT(qGray(image.pixel(240 + 0, 180 + 0)), 255) << "the centre lies on the axes";
}

// Adds a prediction whose active assumption starts at 3, then draws the view once so that mouse
// positions can be turned into values.
class ResponsePictureTest : public ModelPictureTest
{
protected:
    void SetUp() override
    {
        ModelPictureTest::SetUp();
        prediction = ds_object_cast<DSPrediction>(model->insertNewObjectOfEntity(QStringLiteral("DSPrediction")));
        model->insertPrediction(prediction, 0);
        prediction->setModel(model);
        prediction->setOutcome_variable(outcome);
        // The outcome and model are set before this call, which makes the assumption for the
        // explanatory variable x.
        prediction->createMissingPredictionAssumptions();
        // Choosing the explanatory variable is what makes active_assumption return its assumption.
        prediction->setActive_explanatory(variable);
        assumption = prediction->active_assumption();
        ASSERT_TRUE(assumption);
        assumption->setNumeric_value(3);
        assumption->setTemp_numeric_value(3);
        model->setActive_prediction(prediction);
        document->managedObjectContext()->processPendingChanges();
        // Clears the steps recorded while the fixture was built. Pending changes are processed
        // first, so that none of them turns up later as a step of its own.
        undo()->removeAllActions();
        view.setOwner(&pane);
        view.setFrame(ds_rect_make(0, 0, 420, 300));
        DSRecordingContext layout;
        // Only drawing sets the kept transform. Without this at() would have nothing to map with.
        view.drawRect(view.bounds(), pane.style(), false, &layout);
    }

    // Widget coordinates (y down) of a value of the recording painter's plot
    // (0 to 10 across, 0 to 1 up).
    QPoint at(double value, double level = 0.5) const
    {
        const DSPoint p = ds_point_apply({value, level}, view.transform());
        // Rounds to whole pixels, so a value can be off by half a pixel, and turns y over. The
        // value 5 at level 0.5 is the point (225, 140) and, in a view 300 high, the pixel (225,
        // 160).
        return QPoint(int(std::lround(p.x)), int(std::lround(view.bounds().height() - p.y)));
    }

    DSPrediction *prediction = nullptr;
    DSPredictionAssumption *assumption = nullptr;
    RecordedResponsePicture view;
};

TEST_F(ResponsePictureTest, ADragIsOneUndoStepThatRestoresTheAssumption)
{
    RecordingResponsePainter *painter = view.recording();
    QTest::mousePress(&view, Qt::LeftButton, {}, at(5));
    EXPECT_TRUE(view.is_dragging());
    // The group stays open across the moves, which is what joins all their changes into one step.
    EXPECT_EQ(undo()->groupingLevel(), 1) << "the press opens the drag's group";
    QTest::mouseMove(&view, at(6));
    QTest::mouseMove(&view, at(7.5));
    QTest::mouseRelease(&view, Qt::LeftButton, {}, at(7.5));
    EXPECT_FALSE(view.is_dragging());
    EXPECT_EQ(undo()->groupingLevel(), 0);
    // The press and the two moves each hand over a value; the release at the last point adds none.
    ASSERT_EQ(painter->values.size(), 3u);
    // The plot shows 10 units over 350 points, so the tolerance is one pixel.
    EXPECT_NEAR(painter->values.back().x, 7.5, 10.0 / 350);
    EXPECT_EQ(painter->lastOwner, static_cast<DSPictureOwner *>(&pane));
    EXPECT_NEAR(assumption->numeric_value(), 7.5, 10.0 / 350);

    ASSERT_TRUE(undo()->canUndo());
    undo()->undo();
    document->managedObjectContext()->processPendingChanges();
    // An exact comparison, since undo puts the old number back instead of computing it.
    EXPECT_EQ(assumption->numeric_value(), 3) << "one undo restores the value before the drag";
    EXPECT_FALSE(undo()->canUndo()) << "the whole drag was one step";
}

// Each move goes outside the plot and must give the value at the nearer edge, not one beyond the
// range or none at all.
TEST_F(ResponsePictureTest, ADragLeavingThePlotOnTheRightKeepsTheRightEdgesValue)
{
    RecordingResponsePainter *painter = view.recording();
    const DSRect plot = painter->innerBoundsForBounds(view.bounds());
    struct Case
    {
        const char *name;
        QPoint point;
        double value;
    };
    const QPoint right(int(plot.maxX()) + 40, at(5).y());
    // Five pixels below the top of the view, while the plot begins 40 down, so the point is
    // outside in both directions.
    const QPoint farRight(view.width() - 1, 5);
    const QPoint left(int(plot.minX()) - 30, at(5).y());
    const Case cases[] = {
        {"beside the plot on the right", right, 10},
        {"above and right of the plot", farRight, 10},
        {"beside the plot on the left", left, 0},
    };
    // The drag has to begin inside the plot; the points outside are reached only by moving.
    QTest::mousePress(&view, Qt::LeftButton, {}, at(8));
    for (const Case &c : cases) {
        QTest::mouseMove(&view, c.point);
        ASSERT_FALSE(painter->values.empty());
        // The tolerance is tiny because the value comes from the plot's edge, not from a rounded
        // pixel.
        EXPECT_NEAR(painter->values.back().x, c.value, 1e-9) << c.name;
        EXPECT_EQ(assumption->numeric_value(), painter->values.back().x) << c.name;
    }
    // Outside the view altogether the drag still sets the edge's value and
    // the release closes its group.
    QTest::mouseMove(&view, QPoint(view.width() + 60, -40));
    // The point lies beyond the view's own edge as well, and the value is still that of the plot's
    // right edge, 10.
    EXPECT_NEAR(painter->values.back().x, 10, 1e-9);
    QTest::mouseRelease(&view, Qt::LeftButton, {}, QPoint(view.width() + 60, -40));
    EXPECT_EQ(undo()->groupingLevel(), 0);
    // A single undo also takes back the moves made outside the plot and the view.
    undo()->undo();
    document->managedObjectContext()->processPendingChanges();
    EXPECT_EQ(assumption->numeric_value(), 3);
}

TEST_F(ResponsePictureTest, WithoutAnActiveAssumptionNothingHappens)
{
    // Without an active explanatory variable there is no active assumption, so a press has nothing
    // to change.
    prediction->setActive_explanatory(nullptr);
    // The position comes from the transform kept by the fixture's draw, so the press lands where
    // the plot was.
    QTest::mousePress(&view, Qt::LeftButton, {}, at(5));
    EXPECT_FALSE(view.is_dragging());
    EXPECT_EQ(undo()->groupingLevel(), 0) << "no undo group opens";
    QTest::mouseRelease(&view, Qt::LeftButton, {}, at(5));
    EXPECT_FALSE(undo()->canUndo());
    DSRecordingContext context;
    view.drawRect(view.bounds(), pane.style(), false, &context);
    // Drawing stops as well: the view leaves out even the title.
    EXPECT_TRUE(context.primitives().empty());
}

TEST_F(ResponsePictureTest, TheTitleAndTheKeptTransform)
{
    RecordingResponsePainter *painter = view.recording();
    const auto title = pane.style()->textStyleForKey(QStringLiteral("PredictionValueCurveTitleTextStyle"));
    ASSERT_TRUE(title);
    const DSRect plot = painter->innerBoundsForBounds(view.bounds());
    struct Case
    {
        QString title;
        bool centred;
    };
    QString wide = QStringLiteral("predicted y");
    // Lengthens the title until it and two margins of 10 no longer fit into the width of 420, so
    // it ends only just too wide.
    while (ds_text_width(wide, title->font()) + 20 <= 420)
        wide += QStringLiteral(" by x");
    const Case cases[] = {{QStringLiteral("predicted y by x"), true}, {wide, false}};
    for (const Case &c : cases) {
        painter->title = c.title;
        DSRecordingContext context;
        view.drawRect(view.bounds(), pane.style(), false, &context);
        const auto texts = context.primitives(DSRecordedPrimitive::Text);
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0].textOrigin.y, 300 - 20);
        const double width = ds_text_width(c.title, title->font());
        // A title that fits is centred over the plot, at 225, not over the view, whose middle is
        // 210. One that doesn't fit starts at the margin of 10.
        EXPECT_NEAR(texts[0].textOrigin.x, c.centred ? plot.midX() - width / 2 : 10, 1e-9) << c.title.toStdString();
    }
    // The plot of 350 by 240 at (50, 20) divided by the ranges 10 and 1: 35 across, 240 up.
    EXPECT_EQ(view.transform(), (DSAffineTransform{35, 0, 0, 240, 50, 20}));
    EXPECT_EQ(painter->drawnSet, outcome->coefficient_offset());
    // The field starts as NaN, so 0 can only have come from the draw.
    EXPECT_EQ(painter->drawnReference, 0) << "a numeric outcome has no reference date";
    EXPECT_EQ(view.suggestedFileName(), QStringLiteral("predicted y"));
}

TEST_F(ResponsePictureTest, TheMinimumFramePinsThePictureToTheTopOfItsScrollArea)
{
    // The enclosing view: what a scroll area's viewport is to its picture.
    QWidget enclosing;
    enclosing.resize(500, 340);
    auto *picture = new RecordedResponsePicture;
    // The parent takes ownership and deletes the picture, which is why a bare pointer is enough.
    picture->setParent(&enclosing);
    picture->setOwner(&pane);
    QWidget *viewport = &enclosing;
    struct Case
    {
        DSSize minimum;
        DSRect requested;
        double height; // the frame's
    };
    const Case cases[] = {
        {{0, 0}, ds_rect_make(0, 0, 300, 100), double(viewport->height())},
        {{0, 600}, ds_rect_make(5, 40, 300, 100), 600},
        {{900, 200}, ds_rect_make(0, 0, 320, 50), double(viewport->height())},
    };
    for (const Case &c : cases) {
        picture->recording()->minimum = c.minimum;
        picture->setFrame(c.requested);
        picture->calculateMinimumFrame(pane.style());
        EXPECT_EQ(picture->min_size(), c.minimum);
        const DSRect frame = picture->frame();
        EXPECT_EQ(frame.minX(), c.requested.minX()) << "x is kept";
        EXPECT_EQ(frame.width(), c.requested.width()) << "the width is kept";
        EXPECT_EQ(frame.height(), c.height);
        // Checked on the widget's geometry, where y runs down from the top of the parent.
        EXPECT_EQ(picture->geometry().top(), 0) << "pinned to the top";
    }
    // The last case left a minimum of 900 by 200, so the zero below shows that it is reset and not
    // just left as it was.
    prediction->setActive_explanatory(nullptr);
    picture->calculateMinimumFrame(pane.style());
    EXPECT_EQ(picture->min_size(), (DSSize{0, 0})) << "no assumption, no minimum";
}

TEST_F(ResponsePictureTest, ResponsePictureForALook)
{
    view.resize(420, 300);
    // A press and a release without a move between them are enough to set the value.
    QTest::mouseClick(&view, Qt::LeftButton, {}, at(6.5));
    keepPicture(&view, QStringLiteral("response_picture.png"));
    // The value 6.5 falls on x = 277.5, between two pixels, so the result can't be exact and one
    // pixel of tolerance is allowed.
    EXPECT_NEAR(assumption->numeric_value(), 6.5, 10.0 / 350);
}

} // namespace
