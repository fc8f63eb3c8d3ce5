// The covariate Q-Q plot: the points it keeps from the values handed to it
// or from its own first drawing, their normal quantiles against R's qnorm
// and the reference line against R's mean and sd
// (fixtures/make_qq_plot.R), the uniform plot and the paired differences;
// drawn offscreen with a recording context.
#include "covariate_picture_support.h"
#include "../stats/fixture_lines.h"

#include "charts/DSCovariateQQPlotPainter.h"
#include "charts/DSLineStyle.h"

#include <algorithm>
#include <typeinfo>

namespace {

using QQPainter = DSCovariateQQPlotPainter;

// One "sample" line of qq_plot.txt, its fields 2 to 5 in this order. The quantiles must be
// ascending, since the tests take the first and last as the ends of the x axis. Mean and sd start
// as NAN, so a comparison by EXPECT_NEAR against a sample that was not found fails.
struct RSample
{
    std::vector<double> values, quantiles;
    double mean = NAN, sd = NAN;
};

// Finds the sample by its exact name in field 1. An unknown name records a failure without
// stopping the test, and the caller goes on with an empty sample.
RSample rSample(const char *name)
{
    for (const auto &f : ds_fixture_lines("qq_plot.txt"))
        if (f.at(0) == "sample" && f.at(1) == name)
            return {ds_fixture_list<double>(f.at(2)), ds_fixture_list<double>(f.at(3)), std::stod(f.at(4)),
                    std::stod(f.at(5))};
    ADD_FAILURE() << "fixtures/qq_plot.txt has no sample " << name;
    return {};
}

// The centres of the picture's 8-point dots, in drawing order.
std::vector<DSPoint> dots(const DSRecordingContext &context)
{
    std::vector<DSPoint> out;
    // Size alone tells the dots from the picture's other fills, so a change of the dot's size in
    // the painter must be made here too.
    for (const auto &f : context.primitives(DSRecordedPrimitive::Fill))
        if (std::fabs(f.bounds.width() - 8) < 1e-9 && std::fabs(f.bounds.height() - 8) < 1e-9)
            out.push_back({f.bounds.midX(), f.bounds.midY()});
    return out;
}

class QQPlotTest : public CovariatePictureTest
{
protected:
    // Asks the view for its painter of the current selection instead of building one, so the tests
    // read the points of the painter that draws. The cast gives null when the view picks another
    // kind of painter. The EXPECT does not stop the test, hence the ASSERT_TRUE in the callers
    // before they use the pointer.
    QQPainter *qqPainter()
    {
        auto *painter =
            dynamic_cast<QQPainter *>(view->painterForColumns(*view->columnSelection(), *view->covariateSelection()));
        EXPECT_NE(painter, nullptr);
        return painter;
    }
    // Worked out anew from the view's present bounds at each call, so a box taken before a resize
    // no longer fits the picture.
    DSRect box() const { return QQPainter::boxForBounds(DSCovariatePictureView::usableBounds(view->bounds())); }
    // A fresh column of the sample's values in a table of its own, tested
    // for normality.
    DSNumericDataColumn *sampleColumn(const std::vector<double> &values)
    {
        auto *fresh = ds_object_cast<DSDataTable>(addTestTable(*document, QStringLiteral("sample")));
        fresh->setNum_records(qint64(values.size()));
        sampleOwner = std::make_unique<CovariateOwner>(document.get(), fresh);
        // The view gets a bare pointer; the fixture's sampleOwner holds the object for as long as
        // the test runs.
        view->setOwner(sampleOwner.get());
        DSNumericDataColumn *column = addNumericColumn(fresh, QStringLiteral("x"), values);
        // 1 selects the normal plot; the uniform test sets 0 afterwards on the column returned
        // here.
        column->setContinuous_distribution(1);
        fresh->column_selection()->resetWithColumn(column);
        return column;
    }

    std::unique_ptr<CovariateOwner> sampleOwner;
};

} // namespace

TEST_F(QQPlotTest, StoredPointsRepeatWeightedValuesOrTakeOneHundredQuantiles)
{
    QQPainter painter;
    const RSample seven = rSample("seven"), many = rSample("hundred and one");
    std::vector<double> sortedSeven = seven.values, sortedMany = many.values;
    std::sort(sortedSeven.begin(), sortedSeven.end());
    std::sort(sortedMany.begin(), sortedMany.end());
    const double three[] = {1, 2, 3};
    // The weights add up to 7, so the quantiles must be those of seven plain values: 1 stands
    // twice, 2 drops out and 3 stands five times.
    const int32_t weights[] = {2, 0, 5};
    struct Case
    {
        const char *name;
        const double *values;
        const int32_t *weights;
        qint64 count;
        // A reference to the quantiles of one of the two samples above, which outlive the loop; a
        // temporary must not be bound here.
        const std::vector<double> &x;
        std::vector<double> y; // empty: not checked
    };
    const Case cases[] = {
        {"7 values", sortedSeven.data(), nullptr, 7, seven.quantiles, sortedSeven},
        {"weights 2, 0, 5: the second value left out", three, weights, 3, seven.quantiles, {1, 1, 3, 3, 3, 3, 3}},
        {"101 values", sortedMany.data(), nullptr, 101, many.quantiles, {}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        // One painter serves all the cases, so each call must replace the points of the case
        // before, not add to them.
        painter.setQQPlotQuantiles(k.values, k.weights, k.count);
        // Stops the test on a wrong count, before the loop indexes past the points.
        ASSERT_EQ(size_t(painter.qq_plot_points_count()), k.x.size());
        for (size_t i = 0; i < k.x.size(); ++i) {
            EXPECT_NEAR(painter.qq_plot_points()[i].x, k.x[i], 1e-12) << i;
            if (!k.y.empty()) {
                // Exact, because the heights are the given values themselves, while the normal
                // quantiles beside them are computed and need a tolerance.
                EXPECT_EQ(painter.qq_plot_points()[i].y, k.y[i]) << i;
            }
        }
    }
    // No values at all clears the points; the other tests use this call to make the next drawing
    // compute them from the column.
    painter.setQQPlotQuantiles(nullptr, nullptr, 0);
    EXPECT_EQ(painter.qq_plot_points_count(), 0);
}

TEST_F(QQPlotTest, AColumnIsPlottedAgainstNormalQuantilesWithItsLine)
{
    for (const char *name : {"seven", "hundred and one"}) {
        SCOPED_TRACE(name);
        const RSample r = rSample(name);
        sampleColumn(r.values);
        view->setQQPlotQuantiles(nullptr, nullptr, 0);
        QQPainter *painter = qqPainter();
        ASSERT_TRUE(painter);
        EXPECT_EQ(view->titles().subtitle, QStringLiteral("Q-Q plot"));
        const DSRecordingContext context = draw();
        // The first drawing computes and keeps the points.
        ASSERT_EQ(size_t(painter->qq_plot_points_count()), r.quantiles.size());
        const std::vector<DSPoint> drawn = dots(context);
        ASSERT_EQ(drawn.size(), r.quantiles.size());
        const DSRect b = box();
        const double lo = *std::min_element(r.values.begin(), r.values.end());
        const double hi = *std::max_element(r.values.begin(), r.values.end());
        const double x0 = r.quantiles.front(), x1 = r.quantiles.back();
        // Turns a place in the picture back into data: the box's left and right edges are the
        // first and last quantile, its minY and maxY the column's least and greatest value. A dot
        // at midX, for instance, gives (x0 + x1) / 2.
        const auto unmap = [&](DSPoint at) {
            return DSPoint{x0 + (at.x - b.minX()) * (x1 - x0) / b.width(), lo + (at.y - b.minY()) * (hi - lo) / b.height()};
        };
        for (size_t i = 0; i < drawn.size(); ++i) {
            EXPECT_NEAR(unmap(drawn[i]).x, r.quantiles[i], 1e-9) << i;
            // Compared with the kept points and not with the sample, whose 101 values are more
            // than the points drawn.
            EXPECT_NEAR(unmap(drawn[i]).y, painter->qq_plot_points()[i].y, 1e-9) << i;
        }

        // The reference line y = mean + sd z, clipped to the box.
        const auto line = style->lineStyleForKey(QStringLiteral("QQPlotLine"));
        std::vector<DSRecordedPrimitive> strokes;
        for (const auto &s : context.primitives(DSRecordedPrimitive::Stroke))
            if (sameColour(s.color, line->color()) && s.state.lineWidth == line->width())
                strokes.push_back(s);
        ASSERT_EQ(strokes.size(), 1u);
        const auto &elements = strokes[0].path.elements();
        ASSERT_EQ(elements.size(), 2u);
        for (const DSPathElement &e : elements) {
            const DSPoint at = unmap(e.points[0]);
            EXPECT_NEAR(at.y, r.mean + r.sd * at.x, 1e-9);
        }
        // The line runs the full width of the box for both samples, from the first quantile to the
        // last.
        EXPECT_NEAR(unmap(elements[0].points[0]).x, x0, 1e-9);
        EXPECT_NEAR(unmap(elements[1].points[0]).x, x1, 1e-9);

        // Its rows: the titles, then the points.
        const auto rows = painter->infoForColumns(*view->columnSelection(), *view->covariateSelection(), nullptr, 0,
                                                  nullptr, 0);
        ASSERT_EQ(size_t(rows.size()), r.quantiles.size() + 1);
        EXPECT_EQ(rows[0], (QVariantList{QStringLiteral("normal quantiles"), QStringLiteral("x quantiles")}));
        EXPECT_NEAR(rows[1][0].toDouble(), x0, 1e-12);
    }
}

TEST_F(QQPlotTest, AUniformPlotOfOnePointSitsAtTheCentre)
{
    DSNumericDataColumn *column = sampleColumn({1, 4, 7});
    column->setContinuous_distribution(0);
    QQPainter *painter = qqPainter();
    ASSERT_TRUE(painter);

    // Three values: the dots at 0, 1/2 and 1 across the box, the line from
    // (0, min - range / 6) to (1, max + range / 6).
    const DSRecordingContext three = draw();
    const std::vector<DSPoint> at = dots(three);
    ASSERT_EQ(at.size(), 3u);
    EXPECT_NEAR(at[0].x, box().minX(), 1e-9);
    EXPECT_NEAR(at[1].x, box().midX(), 1e-9);
    EXPECT_NEAR(at[2].x, box().maxX(), 1e-9);
    const auto line = style->lineStyleForKey(QStringLiteral("QQPlotLine"));
    int lines = 0;
    for (const auto &s : three.primitives(DSRecordedPrimitive::Stroke))
        if (sameColour(s.color, line->color()) && s.path.elements().size() == 2) {
            ++lines;
            const DSPoint from = s.path.elements()[0].points[0], to = s.path.elements()[1].points[0];
            EXPECT_NEAR(from.x, box().minX(), 1e-9);
            EXPECT_NEAR(to.x, box().maxX(), 1e-9);
            // The range is 7 - 1 = 6, so the line runs from 1 - 1 = 0 to 7 + 1 = 8, a sixth of the
            // box's height beyond it at either end.
            EXPECT_NEAR(from.y, box().minY() - box().height() / 6, 1e-9);
            EXPECT_NEAR(to.y, box().maxY() + box().height() / 6, 1e-9);
        }
    EXPECT_EQ(lines, 1);
    bool titled = false;
    for (const auto &t : three.primitives(DSRecordedPrimitive::Text))
        titled = titled || t.text == QStringLiteral("uniform quantiles");
    EXPECT_TRUE(titled);

    // One stored point: its x is 0 / 0, so it stands at the box's
    // horizontal centre, at its own height.
    const double one[] = {4};
    view->setQQPlotQuantiles(one, nullptr, 1);
    const std::vector<DSPoint> single = dots(draw());
    ASSERT_EQ(single.size(), 1u);
    EXPECT_EQ(single[0].x, box().midX());
    // 4 lies halfway between the column's 1 and 7: (4 - 1) / 6 = 1/2.
    EXPECT_NEAR(single[0].y, box().midY(), 1e-9);
    const auto rows = painter->infoForColumns(*view->columnSelection(), *view->covariateSelection(), nullptr, 0,
                                              nullptr, 0);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0][0], QVariant(QStringLiteral("uniform quantiles")));
    // Only the drawing moves the point to the centre; the rows still report the quantile as not a
    // number.
    EXPECT_TRUE(std::isnan(rows[1][0].toDouble()));
    EXPECT_EQ(rows[1][1].toDouble(), 4);
}

TEST_F(QQPlotTest, PairedDifferencesAreSecondMinusFirstWhicheverWasSelectedFirst)
{
    showPairedDifferences(8);
    struct Case
    {
        const char *name;
        QList<DSColumn *> order;
        qint64 relativeTo;
        DSColumn *first, *second;
    };
    // The column named by the setting is subtracted from the other. With a then b, relative to the
    // last, b is subtracted and the plot shows a - b. With two columns, "the one before" is the
    // first selected, so 2 gives the same as 0.
    const Case cases[] = {
        {"a then b, relative to the first", {a, b}, 0, a, b},
        {"b then a, relative to the first", {b, a}, 0, b, a},
        {"a then b, relative to the last", {a, b}, 1, b, a},
        {"b then a, relative to the one before", {b, a}, 2, b, a},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        table->setValue(qlonglong(k.relativeTo), QStringLiteral("paired_differences_relative_to"));
        selectColumns(k.order);
        selectCovariates({});
        // Drops the points kept from the case before, which the drawing would otherwise show again
        // for the new order.
        view->setQQPlotQuantiles(nullptr, nullptr, 0);
        QQPainter *painter = qqPainter();
        ASSERT_TRUE(painter);
        const DSRecordingContext context = draw();
        // The differences, by hand from the two columns.
        const double *x = nullptr, *y = nullptr;
        ds_object_cast<DSNumericColumn>(k.first)->getValues(&x);
        ds_object_cast<DSNumericColumn>(k.second)->getValues(&y);
        std::vector<double> differences;
        for (int i = 0; i < 8; ++i)
            differences.push_back(y[i] - x[i]);
        // The painter keeps its points in ascending order, not in row order.
        std::sort(differences.begin(), differences.end());
        ASSERT_EQ(painter->qq_plot_points_count(), 8);
        // Exact equality holds because both sides are the same subtraction of the same doubles;
        // the reverse order would change the signs.
        for (size_t i = 0; i < 8; ++i)
            EXPECT_EQ(painter->qq_plot_points()[i].y, differences[i]) << i;
        // The two-argument arg() fills both places in one pass, so a column name containing "%2"
        // would stay as it is.
        const QString title = QStringLiteral("%1 − %2 quantiles").arg(k.second->name(), k.first->name());
        bool titled = false;
        for (const auto &t : context.primitives(DSRecordedPrimitive::Text))
            titled = titled || t.text == title;
        EXPECT_TRUE(titled) << title.toStdString();
        const auto rows = painter->infoForColumns(*table->column_selection(), *table->covariate_selection(), nullptr,
                                                  0, nullptr, 0);
        // value() gives an empty entry when a row or column is absent, so a missing title fails
        // the comparison instead of reading out of range.
        EXPECT_EQ(rows.value(0).value(1).toString(), title);
    }
    // Other graph types of two columns are other pictures'.
    showPairedDifferences(2);
    EXPECT_FALSE(QQPainter().willDrawColumns(*table->column_selection(), *table->covariate_selection()));
}

TEST_F(QQPlotTest, ValuesTheBottomLineTestedAreKeptUntilItTestsAgain)
{
    const RSample seven = rSample("seven");
    sampleColumn(seven.values);
    QQPainter *painter = qqPainter();
    ASSERT_TRUE(painter);
    const double handed[] = {1, 2, 3};
    // Three points against the column's seven values, so the number of dots shows which source the
    // drawing used.
    view->setQQPlotQuantiles(handed, nullptr, 3);
    EXPECT_EQ(dots(draw()).size(), 3u) << "the handed points, not the column's seven";
    EXPECT_EQ(painter->qq_plot_points()[2].y, 3);
}

TEST_F(QQPlotTest, AQQPlotForALook)
{
    // Checks nothing about the picture itself; it is kept to be looked at, with the points
    // computed from the column by the drawing.
    sampleColumn(rSample("hundred and one").values);
    view->setQQPlotQuantiles(nullptr, nullptr, 0);
    view->resize(480, 360);
    keepPicture(view.get(), QStringLiteral("covariate_qq_plot.png"));
}
