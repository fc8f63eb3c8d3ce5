// The response painters of the Predict view (category and indicator bars,
// proportions, value curves) driven through the response picture of a real
// document window on fits run by the model, into the recording context,
// against R's nnet and glm (fixtures/make_response_pictures.R); pictures go
// to the binary folder.
#include "axis_label_reading.h"
#include "model_painter_support.h"

#include "charts/DSResponseCategoryBarsPainter.h"
#include "charts/DSResponseIndicatorBarsPainter.h"
#include "ui/pictures/DSResponsePictureView.h"
#include "charts/DSResponseProportionsPainter.h"
#include "charts/DSResponseValueCurvePainter.h"
#include "charts/DSTextStyle.h"
#include "model/DSTimeDataColumn.h"
#include "model/util/ds_labels.h"
#include "model/util/ds_text_drawing.h"
#include "platform/store/DSObjectFactory.h"
#include "regression/DSPrediction.h"
#include "regression/DSPredictionAssumption.h"
#include "tests/model/TestColumns.h"

#include <cmath>
#include <iostream>
#include <string>

namespace {

// The tests go in one order, as far as each needs it: fit (or a model built by hand and refit),
// predict, draw, and then the clicks, which are aimed through view->transform() as the last
// drawing left it. Until predict has run, prediction is null and painter() must not be called.
class ResponsePainterTest : public ModelPainterTest<DSResponsePictureView>
{
protected:
    void SetUp() override
    {
        ModelPainterTest::SetUp();
        // The multinomial test counts on this width: it expects a plot exactly 300 wide inside the
        // frame, which leaves 62 points for the margins.
        view->setFrame(ds_rect_make(0, 0, 362, 300));
        columnsFrom(columnsOf("../../regression/fixtures/regressions.csv"));
    }

    // A prediction of the model's outcome with x2 at -0.2, g at its
    // category 2 and x1 at 0.5, the active one of the model, with the
    // active variable's assumption active.
    DSPredictionAssumption *predict(DSExplanatoryVariable *active)
    {
        // Each call makes another prediction and keeps it in the member, so painter() and the
        // tests follow the latest one; the label test calls this once per outcome.
        prediction = ds_object_cast<DSPrediction>(model->insertNewObjectOfEntity(QStringLiteral("DSPrediction")));
        model->insertPrediction(prediction, 0);
        prediction->setModel(model);
        // The model's active outcome has to be set by now, by fit or, in the time test, by hand.
        prediction->setOutcome_variable(model->active_outcome());
        prediction->setConfidence_level(0.95);
        // The loop below only looks assumptions up, so they have to exist before it; a variable
        // that still has none is passed over.
        prediction->createMissingPredictionAssumptions();
        for (DSExplanatoryVariable *variable : variables) {
            DSPredictionAssumption *assumption = prediction->assumptionForVariable(variable);
            if (!assumption)
                continue;
            const QString name = variable->name();
            // Goes by name: x2 gets -0.2 and everything else 0.5, even a category variable, which
            // also receives category 2 below. In the multinomial and binary tests x1 is swept and
            // the other two values stay fixed, so R's figures have to be taken at those same
            // values.
            const double value = name == QStringLiteral("x2") ? -0.2 : 0.5;
            assumption->setNumeric_value(value);
            // The value and its temp twin start out equal; the click in the multinomial test is
            // expected to move both.
            assumption->setTemp_numeric_value(value);
            if (variable->hasCategories())
                assumption->setCategory_value(2);
        }
        // Decides which variable the picture runs along, since painter() hands the active
        // assumption's variable to the view.
        prediction->setActive_explanatory(active);
        model->setActive_prediction(prediction);
        document->managedObjectContext()->processPendingChanges();
        return prediction->active_assumption();
    }

    DSResponsePicturePainter *painter()
    {
        // Looked up anew on each call from the outcome and the active variable, so the painter
        // fits the model the test made last. Tests tell its kind by dynamic_cast.
        DSPredictionAssumption *assumption = prediction->active_assumption();
        return view->painterForOutcome(prediction->outcome_variable(), assumption->explanatory_variable());
    }

    // R's figures of one kind by (x1, category).
    std::map<std::pair<double, int>, double> figures(const char *kind)
    {
        std::map<std::pair<double, int>, double> out;
        // The file is read again on each call and filtered by kind. The keys hold doubles that are
        // compared exactly, which works for the whole numbers -2 to 2 that the tests look up.
        for (const auto &row : vrw_test_read_csv(fixture("response_pictures.csv")))
            if (row.at("kind") == kind)
                out[{std::stod(row.at("x1")), std::stoi(row.at("category"))}] = std::stod(row.at("value"));
        return out;
    }

    DSPrediction *prediction = nullptr;
};

// The multinomial bands are nnet's predicted shares; with intervals each
// band's coloured part is the delta method's lower bound from vcov, never
// below 0.
TEST_F(ResponsePainterTest, MultinomialSharesAndLowerBoundsMatchR)
{
    // Has to come before the fit, so that g enters it as categories and predict can give it
    // category 2.
    columns.at("g")->setTreat_as_categories(true);
    DSOutcomeVariable *outcome = fit("m", {"x1", "x2", "g"}, DSOutcomeModelMultinomialLogit, 0, true);
    ASSERT_EQ(outcome->category_count(), 3);
    DSPredictionAssumption *assumption = predict(variables[0]);
    ASSERT_TRUE(dynamic_cast<DSResponseProportionsPainter *>(painter()));
    // The check above would also pass for a painter of a derived class; this one rules out the
    // value curve.
    ASSERT_FALSE(dynamic_cast<DSResponseValueCurvePainter *>(painter()));

    const auto shares = figures("share"), lower = figures("lower");
    // Five values of x1 times three categories.
    ASSERT_EQ(shares.size(), 15u);
    using P = DSResponseProportionsPainter;
    // Five samples from -2 to 2 stand 1 apart, so sample j is at x1 = j - 2, the key under which
    // R's figure is looked up.
    const P::Blobs values = P::valueBlobsForAssumption(assumption, -2, 2, 5);
    const P::Blobs ranges = P::rangeBlobsForAssumption(assumption, -2, 2, 5);
    ASSERT_EQ(values.size(), 5u);
    for (int j = 0; j < 5; ++j) {
        double sum = 0;
        // The entries of one sample are weights that need not add up to 1, so each is divided by
        // their sum to get a share: 1, 2 and 1 would give 0.25, 0.5 and 0.25.
        for (double e : values[size_t(j)])
            sum += e;
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE("x1 " + std::to_string(j - 2) + " category " + std::to_string(i));
            EXPECT_NEAR(values[size_t(j)][size_t(i)] / sum, shares.at({j - 2, i}), 1e-8);
            // The range blobs hold three numbers per category, a white margin first and the
            // coloured part second, so category 1 has them at 3 and 4. With a share of 0.4 and a
            // lower bound of 0.3, the margin is 0.05 and the coloured part 0.3, and 0.3 + 2 * 0.05
            // gives the share back.
            const double o = ranges[size_t(j)][size_t(3 * i + 1)], t = ranges[size_t(j)][size_t(3 * i)];
            EXPECT_NEAR(o, lower.at({j - 2, i}), 1e-6);
            EXPECT_GE(o, 0);
            EXPECT_NEAR(o + 2 * t, shares.at({j - 2, i}), 1e-8) << "the white margins reach the share";
        }
    }

    // Drawn 300 points wide: 300 band columns, the levels and the title.
    for (const qint64 type : {qint64(0), qint64(2)}) {
        prediction->setPrediction_type(type);
        const DSRect plot = painter()->innerBoundsForBounds(view->bounds());
        ASSERT_EQ(plot.width(), 300);
        const DSRecordingContext context = draw();
        std::vector<DSRecordedPrimitive> bands;
        // Bands are told from the other fills by their long outlines: a band has hundreds of
        // elements, a plain rectangle only a handful.
        for (const auto &fill : context.primitives(DSRecordedPrimitive::Fill))
            if (fill.path.elements().size() > 100)
                bands.push_back(fill);
        // With intervals each of the three categories is filled in three pieces, margin, coloured
        // part and margin.
        ASSERT_EQ(bands.size(), type == 2 ? 9u : 3u);
        EXPECT_EQ(bands[0].path.elements().size(), 2u * 300 + 1) << "300 columns there and back, closed";
        const std::vector<QString> texts = textsOf(context);
        for (const char *level : {"0%", "50%", "100%"})
            EXPECT_NE(std::find(texts.begin(), texts.end(), QString::fromLatin1(level)), texts.end()) << level;
        EXPECT_EQ(texts.back(), QStringLiteral("predicted m by x1"));
        keep(type == 2 ? QStringLiteral("response_proportions_intervals.png")
                       : QStringLiteral("response_proportions.png"));
    }
    // A click sets the assumed value where the slice goes.
    const DSPoint at = ds_point_apply({1.25, 0.5}, view->transform());
    // The point was given in plot units, x1 = 1.25 at half the height, and carried into the view
    // by the transform of the last drawing, so the draw above has to come first.
    view->mouseDownAtPoint(at);
    view->mouseUp();
    EXPECT_NEAR(assumption->numeric_value(), 1.25, 1e-9);
    EXPECT_NEAR(assumption->temp_numeric_value(), 1.25, 1e-9);
}

// A binary outcome's two bands are p and 1 - p, p the logit's prediction.
TEST_F(ResponsePainterTest, BinaryBandsArePAndOneMinusP)
{
    columns.at("g")->setTreat_as_categories(true);
    fit("b", {"x1", "x2", "g"}, DSOutcomeModelLogit, 0, true);
    DSPredictionAssumption *assumption = predict(variables[0]);
    // Set after predict, because only then is there a prediction to set it on. Category 1 is the
    // one whose probability R's logit figures give.
    prediction->setOutcome_category(1);
    const auto logit = figures("logit");
    const auto blobs = DSResponseProportionsPainter::valueBlobsForAssumption(assumption, -2, 2, 5);
    for (int j = 0; j < 5; ++j) {
        // Unlike the multinomial weights, these two entries are probabilities already and are
        // compared without dividing by a sum.
        EXPECT_NEAR(blobs[size_t(j)][1], logit.at({j - 2, 1}), 1e-8) << j;
        // Compared exactly: the first band has to be the complement of the second, not a
        // probability worked out on its own that could differ in the last digits.
        EXPECT_EQ(blobs[size_t(j)][0], 1 - blobs[size_t(j)][1]) << j;
    }
}

// A numeric outcome's curve: 101 points whatever the width, a vertical
// range that holds 0 though every prediction is positive, and the band of
// the intervals.
TEST_F(ResponsePainterTest, ValueCurveSamples101PointsAndHoldsZero)
{
    std::vector<double> lifted = columnsOf("../../regression/fixtures/regressions.csv").at("y");
    // Raising the outcome by 20 keeps the predictions well above 0, so a vertical range that
    // starts at 0 cannot come from the predictions themselves.
    for (double &y : lifted)
        y += 20;
    columns["y20"] = addNumericColumn(table, QStringLiteral("y20"), lifted);
    fit("y20", {"x1", "x2"}, DSOutcomeModelLinear, 0);
    DSPredictionAssumption *assumption = predict(variables[0]);
    ASSERT_TRUE(dynamic_cast<DSResponseValueCurvePainter *>(painter()));
    const auto range = DSResponseProportionsPainter::rangeForVariable(assumption->explanatory_variable(), nullptr, 0);
    // The vertical range depends on the stretch of x1 that the curve covers, so that stretch is
    // worked out first and passed in.
    const auto [lo, hi] = DSResponseValueCurvePainter::verticalRange(assumption, 0, range);
    EXPECT_EQ(lo, 0) << "0 stays in the range";
    EXPECT_GT(hi, 20);
    for (const qint64 type : {qint64(0), qint64(2)}) {
        prediction->setPrediction_type(type);
        const DSRecordingContext context = draw();
        size_t curves = 0, bands = 0;
        // The comparison adds 1 for a stroke of exactly 101 elements, so axes and ticks do not
        // count as curves.
        for (const auto &stroke : context.primitives(DSRecordedPrimitive::Stroke))
            curves += stroke.path.elements().size() == 101;
        // The band runs along 101 points, back along 101 and is closed, which makes 203 elements.
        for (const auto &fill : context.primitives(DSRecordedPrimitive::Fill))
            bands += fill.path.elements().size() == 2 * 101 + 1;
        EXPECT_EQ(curves, 1u);
        EXPECT_EQ(bands, type == 2 ? 1u : 0u);
        const std::vector<QString> texts = textsOf(context);
        EXPECT_EQ(texts.back(), QStringLiteral("predicted y20 vs. x1"));
    }
    // Keeps the last picture drawn, the one with intervals.
    keep(QStringLiteral("response_value_curve.png"));
}

// The labels of a numeric outcome's values beside its curve, for outcomes
// of every size (near 1e-10 and 1e-15, in the millions, past 1e16) in
// pictures of several sizes: each whole inside the picture and the value
// of its tick; the curve ends where the labels' room begins, narrowed
// where they need more than the picture's margin, and a drag past its end
// keeps the end's value.
TEST_F(ResponsePainterTest, ValueLabelsStandWholeInThePicture)
{
    const struct
    {
        // The factor y is multiplied by before the fit; the negative one turns the values over.
        double scale;
        double width, height;
    } cases[] = {
        {1, 362, 300}, {1e-10, 362, 300}, {1e-10, 900, 600}, {-1.25e-10, 640, 760}, {1e-15, 900, 600},
        {3e6, 362, 300}, {4e16, 900, 600},
    };
    const std::vector<double> y = columnsOf("../../regression/fixtures/regressions.csv").at("y");
    int k = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "y times " << c.scale << " in " << c.width << " x " << c.height);
        // Every case adds its own column, y0, y1 and so on, to the same table, so the names must
        // differ.
        const std::string name = "y" + std::to_string(k++);
        std::vector<double> scaled;
        for (double v : y)
            scaled.push_back(c.scale * v);
        columns[name] = addNumericColumn(table, QString::fromStdString(name), scaled);
        fit(name.c_str(), {"x1", "x2"}, DSOutcomeModelLinear, 0);
        DSPredictionAssumption *assumption = predict(variables[0]);
        ASSERT_TRUE(dynamic_cast<DSResponseValueCurvePainter *>(painter()));
        // The size has to be set before the drawing, which fixes the curve's end and the transform
        // the checks below use.
        view->setFrame(ds_rect_make(0, 0, c.width, c.height));
        const DSRecordingContext context = draw();
        double curveEnd = -INFINITY;
        // Only the curve has 101 elements. Had none been found, curveEnd would stay at minus
        // infinity and every number in the picture would pass as a value label, hence the check
        // that it is finite.
        for (const auto &stroke : context.primitives(DSRecordedPrimitive::Stroke))
            if (stroke.path.elements().size() == 101)
                curveEnd = stroke.bounds.maxX();
        ASSERT_TRUE(std::isfinite(curveEnd)) << "a curve";
        const DSAffineTransform T = view->transform();
        QStringList read;
        for (const DSRecordedPrimitive &text : context.primitives(DSRecordedPrimitive::Text)) {
            const LabelReading label = readLabel(text.text);
            // Passes over the texts that do not read as numbers, such as the title, and those that
            // start left of the curve's end, such as the numbers under the plot.
            if (!label.readable || text.textOrigin.x < curveEnd)
                continue;
            // The label's tick is then found by undoing the transform: with T.d = 10 and T.ty =
            // 50, a text at y = 84 belongs to the tick (84 - 4 - 50) / 10 = 3.
            read << text.text;
            // A label stands 4 points above its tick.
            const double tick = (text.textOrigin.y - 4 - T.ty) / T.d;
            SCOPED_TRACE(QStringLiteral("\"%1\" at the tick %2").arg(text.text).arg(tick, 0, 'g', 17).toStdString());
            EXPECT_TRUE(isWholeInside(text.bounds, view->bounds()))
                << "runs past the picture's edge: x " << text.bounds.minX() << " to " << text.bounds.maxX() << " of "
                << view->bounds().maxX();
            EXPECT_GE(text.textOrigin.x, curveEnd + 6 - 1e-9) << "beside the curve's end, not over it";
            // A label is rounded, so it may differ from its tick by the reading's halfLastPlace;
            // the small extra terms, in proportion to the sizes, allow for floating-point error at
            // 1e-15 as well as at 4e16.
            EXPECT_LE(std::abs(label.value - tick), label.halfLastPlace * (1 + 1e-9) + std::abs(tick) * 1e-9);
        }
        std::cout << read.join(QLatin1Char(' ')).toStdString() << "\n";
        // Without a least number of labels, a picture that drew none would pass every check in the
        // loop.
        EXPECT_GE(read.size(), 3);

        // A drag from the curve to the picture's right edge ends at the
        // variable's greatest value, where the curve ends.
        const auto range =
            DSResponseProportionsPainter::rangeForVariable(assumption->explanatory_variable(), nullptr, 0);
        view->mouseDownAtPoint(ds_point_apply({range.min, 0}, T));
        // A second press without a release between stands for the drag. The point is 1 short of
        // the right edge, in the labels' room beyond the curve, so the value has to stop at
        // range.max.
        view->mouseDownAtPoint({view->bounds().maxX() - 1, view->bounds().midY()});
        view->mouseUp();
        EXPECT_NEAR(assumption->numeric_value(), range.max, 1e-12 * (range.max - range.min));
        // Comparing doubles for equality works here because both sides are the same literal, not a
        // computed number.
        if (c.scale == -1.25e-10)
            keep(QStringLiteral("response_value_curve_tiny.png"));
    }
}

// Four categories, one of them only in rows the fit leaves out: three
// bars, the lowest reached by a click at y in [0, 1) is category 2; with
// intervals the rows are 37.5 apart.
TEST_F(ResponsePainterTest, CategoryBarsOfTheEstimatedCategories)
{
    std::vector<double> g4 = columnsOf("../../regression/fixtures/regressions.csv").at("g");
    std::vector<double> y4 = columnsOf("../../regression/fixtures/regressions.csv").at("y");
    // Category 3 occurs only in these two rows, and their outcome is NAN, so the fit has no row to
    // estimate it from.
    for (size_t r : {size_t(3), size_t(17)}) {
        g4[r] = 3;
        y4[r] = NAN;
    }
    columns["g4"] = addNumericColumn(table, QStringLiteral("g4"), g4);
    columns["y4"] = addNumericColumn(table, QStringLiteral("y4"), y4);
    columns.at("g4")->setTreat_as_categories(true);
    fit("y4", {"x1", "g4"}, DSOutcomeModelLinear, 0);
    DSPredictionAssumption *assumption = predict(variables[1]);
    ASSERT_TRUE(variables[1]->hasCategories());
    ASSERT_EQ(variables[1]->number_of_estimates(), 4);
    // The view keeps the painter; this pointer is used again after the switch to intervals.
    auto *bars = dynamic_cast<DSResponseCategoryBarsPainter *>(painter());
    ASSERT_TRUE(bars);
    const auto values = bars->valueBarsForAssumption(assumption, 0, 0, pane.style());
    // The variable still counts four categories, but the one without usable rows gets no bar.
    ASSERT_EQ(values.size(), 3u);
    EXPECT_EQ(values[0].label, QStringLiteral("0"));
    EXPECT_EQ(values[2].label, QStringLiteral("2"));
    // The bars are the predictions with each category put in.
    for (qint64 k = 0; k < 3; ++k) {
        // The override puts category k in place of the assumed one for this reckoning only; its
        // numeric member is NAN, as a category variable has no number to put in.
        const DSPredictionOverride change{k, NAN, variables[1]};
        EXPECT_EQ(values[size_t(k)].value,
                  prediction->predictedValueForFittedValue(prediction->fittedValueForCoefficientSet(0, change), change));
    }

    const DSRecordingContext context = draw();
    const DSAffineTransform t = view->transform();
    EXPECT_EQ(t.d, 15) << "rows 15 apart without intervals";
    // predict left the category at 2, the very value the first click should set, so it is moved
    // away first; otherwise a click without effect would pass.
    assumption->setCategory_value(0);
    // Half the bar's value lies inside the bar. Rows count up from the bottom while bars are
    // listed from the top, so 0.5 hits the last of the three, category 2, and 2.5 the first,
    // category 0.
    view->mouseDownAtPoint(ds_point_apply({values[0].value / 2, 0.5}, t));
    view->mouseUp();
    EXPECT_EQ(assumption->category_value(), 2) << "the lowest bar";
    view->mouseDownAtPoint(ds_point_apply({values[0].value / 2, 2.5}, t));
    view->mouseUp();
    EXPECT_EQ(assumption->category_value(), 0) << "the top bar";
    keep(QStringLiteral("response_category_bars.png"));

    prediction->setPrediction_type(2);
    // The transform changes only with a drawing, so the picture is drawn again before the row
    // height is read.
    draw();
    EXPECT_EQ(view->transform().d, 37.5) << "rows 37.5 apart with intervals";
    // Three rows of 37.5 and 50 points for everything else make 162.5.
    const DSSize minimum = bars->minimumSizeForAssumption(assumption, 0, 0, pane.style(), view->bounds());
    EXPECT_EQ(minimum.height, 3 * 37.5 + 50);
    keep(QStringLiteral("response_category_intervals.png"));
}

// A time outcome's bars run from its reference date (the first day of the
// fit's times) and read as dates.
TEST_F(ResponsePainterTest, TimeOutcomeBarsStartAtTheReferenceDate)
{
    const std::vector<double> y = columnsOf("../../regression/fixtures/regressions.csv").at("y");
    auto *when = ds_object_cast<DSTimeDataColumn>(table->insertNewObjectOfEntity(QStringLiteral("DSTimeDataColumn")));
    ASSERT_TRUE(when);
    when->setName(QStringLiteral("when"));
    table->insertNewColumns({when}, table->sortedColumns().size());
    // 2024-03-01 and about a day a unit of y, at noon.
    const double start = 730944000;
    // Times count in seconds: start is 8460 days after the beginning of 2001, and 8640 is a tenth
    // of a day. A sum of 2.34 is rounded to 23 tenths and becomes 198720 seconds, 2.3 days, before
    // the half day is added.
    for (double v : y)
        when->appendTimeValue(start + std::round(10 * (y.front() + 4 + v)) * 8640 + 43200, 86400);
    when->saveAfterImport();
    columns.at("g")->setTreat_as_categories(true);
    // This test builds its model by hand around the time column, so the fixture's model and
    // variable list are emptied and filled again; predict and refit work on them.
    model = nullptr;
    variables.clear();
    auto *made = ds_object_cast<DSRegressionModel>(table->insertNewObjectOfEntity(QStringLiteral("DSRegressionModel")));
    made->setName(QStringLiteral("Dates"));
    table->insertRegressionModel(made, table->sortedRegressionModels().size());
    made->setTable(table);
    model = made;
    variables.push_back(model->insertNewExplanatoryVariableWithColumn(columns.at("g")));
    ds_object_cast<DSExplanatoryColumnVariable>(variables[0])->setTreat_as_categories(true);
    auto *outcome = ds_object_cast<DSOutcomeVariable>(model->insertNewObjectOfEntity(QStringLiteral("DSOutcomeVariable")));
    outcome->setColumn(when);
    model->insertOutcomeVariable(outcome, 0);
    outcome->setModel(model);
    table->setActive_model(model);
    // predict takes its outcome from here, so this has to be set before it runs.
    model->setActive_outcome(outcome);
    document->managedObjectContext()->processPendingChanges();
    refit();
    DSPredictionAssumption *assumption = predict(variables[0]);
    const double reference = DSResponsePictureView::referenceValueForOutcome(outcome);
    ASSERT_EQ(reference, outcome->temp_reference_date());
    ASSERT_GT(reference, 0) << "days since 2001";
    const DSRecordingContext context = draw();
    auto *bars = dynamic_cast<DSResponseCategoryBarsPainter *>(painter());
    ASSERT_TRUE(bars);
    const auto formatter = when->dateFormatter();
    // The date formatter is set between push and pop so that it serves this one call and the
    // pane's style is afterwards as before. The labels compared below come from it.
    pane.style()->push();
    pane.style()->setDateFormatter(formatter, QStringLiteral("BarChartValueDateFormatter"));
    const auto values = bars->valueBarsForAssumption(assumption, outcome->coefficient_offset(), reference, pane.style());
    pane.style()->pop();
    ASSERT_EQ(values.size(), 3u);
    const std::vector<QString> texts = textsOf(context);
    for (qint64 k = 0; k < 3; ++k) {
        const DSPredictionOverride change{k, NAN, variables[0]};
        // The prediction counts from 2001, the bar from the reference: a prediction of 8464.5 with
        // a reference of 8460 gives a bar of 4.5.
        const double predicted = prediction->predictedValueForFittedValue(
            prediction->fittedValueForCoefficientSet(outcome->coefficient_offset(), change), change);
        EXPECT_NEAR(values[size_t(k)].value, predicted - reference, 1e-9) << k;
        EXPECT_GT(values[size_t(k)].value, 0) << "a few days after the reference";
        EXPECT_LT(values[size_t(k)].value, 30);
        // The label shows the full date, not the bar's length, so the prediction is multiplied
        // back into the unit the formatter reads.
        const QString date = ds_format_time(formatter.get(), predicted * outcome->temp_time_divisor());
        EXPECT_EQ(values[size_t(k)].value_label, date);
        // The date must also stand in the recorded picture, which shows that the drawing sets up
        // the same formatter by itself.
        EXPECT_NE(std::find(texts.begin(), texts.end(), date), texts.end()) << date.toStdString();
    }
    keep(QStringLiteral("response_time_bars.png"));
}

// An indicator variable gives the bars "false" and "true", in that order.
TEST_F(ResponsePainterTest, IndicatorBarsReadFalseAndTrue)
{
    // Has to come before the insertion below, which finds the class by this entity name.
    DSObjectFactory::registerClass<TestIndicatorColumn>(QStringLiteral("DSIndicatorLocalColumn"));
    auto *flag = ds_object_cast<TestIndicatorColumn>(table->insertNewObjectOfEntity(QStringLiteral("DSIndicatorLocalColumn")));
    ASSERT_TRUE(flag);
    flag->setName(QStringLiteral("flag"));
    table->insertNewColumns({flag}, table->sortedColumns().size());
    const std::vector<double> x2 = columnsOf("../../regression/fixtures/regressions.csv").at("x2");
    // One bit per row, rounded up to whole bytes: 10 rows take (10 + 7) / 8 = 2 bytes. Row 10 is
    // then bit 2 of byte 1, the mask 4.
    flag->bits.assign((x2.size() + 7) / 8, 0);
    for (size_t r = 0; r < x2.size(); ++r)
        if (x2[r] > 0)
            flag->bits[r / 8] |= uint8_t(1u << (r % 8));
    // Fits with x1 alone to get a model; the flag is added to it by hand and needs the second fit
    // to have a coefficient.
    fit("y", {"x1"}, DSOutcomeModelLinear, 0);
    DSExplanatoryColumnVariable *variable = model->insertNewExplanatoryVariableWithColumn(flag);
    // predict goes through this list, so the flag has to be in it to get its assumed value.
    variables.push_back(variable);
    refit();
    DSPredictionAssumption *assumption = predict(variable);
    ASSERT_TRUE(dynamic_cast<DSResponseIndicatorBarsPainter *>(painter()));
    const DSRecordingContext context = draw();
    std::vector<QString> labels;
    // The filter keeps the order of drawing, so the comparison checks the order of the bars as
    // well as their names.
    for (const QString &text : textsOf(context))
        if (text == QStringLiteral("false") || text == QStringLiteral("true"))
            labels.push_back(text);
    EXPECT_EQ(labels, (std::vector<QString>{QStringLiteral("false"), QStringLiteral("true")}));
    const auto bars = dynamic_cast<DSResponseIndicatorBarsPainter *>(painter())
                          ->valueBarsForAssumption(assumption, 0, 0, pane.style());
    ASSERT_EQ(bars.size(), 2u);
    // Here the value goes into the numeric member, 1 for true, where the category tests put k in
    // the first member and NAN in this one.
    const DSPredictionOverride on{0, 1, variable};
    EXPECT_EQ(bars[1].value,
              prediction->predictedValueForFittedValue(prediction->fittedValueForCoefficientSet(0, on), on));
    // A click on the lower bar ("true") sets the value 1.
    view->mouseDownAtPoint(ds_point_apply({bars[1].value / 2, 0.5}, view->transform()));
    view->mouseUp();
    EXPECT_EQ(assumption->category_value(), 1);
    keep(QStringLiteral("response_indicator_bars.png"));
}

} // namespace
