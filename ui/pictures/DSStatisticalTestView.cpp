/*
 * Draws a test statistic's density under the null hypothesis with the lines and labels of the
 * observed and critical values. All drawing is in the static drawTest(), which gets what it needs
 * as arguments and so works without an instance; drawRect() only supplies the held test and the
 * significance. drawTest() derives a span from the test's critical values and a transform from
 * statistic and density units to view points, then fills, strokes and labels in that order.
 * labelSides() settles where the two labels go before drawLabel() places them.
 */
#include "ui/pictures/DSStatisticalTestView.h"

#include "charts/DSLineStyle.h"
#include "charts/DSStyle.h"
#include "charts/DSTextStyle.h"
#include "charts/ds_picture_axes.h"
#include "model/DSColumn.h"
#include "model/DSColumnSelection.h"
#include "model/DSTable.h"
#include "model/util/ds_text_drawing.h"
#include "platform/graphics/DSGraphicsContext.h"
#include "stats/DSStatisticalTest.h"

#include <cmath>

namespace {

// Where the statistic's and the critical value's labels go: left of their
// line (right-aligned 5 points before it), right of it, or at an end of
// the axis.
enum class Side { Left, Right, AxisStart, AxisEnd };

struct LabelSides
{
    Side statistic;
    Side critical;
};

// Chooses the sides so that the two labels stay apart and inside the axis.
// sx is the points per unit of the statistic.
LabelSides labelSides(double s, double c, double xmin, double xmax, double sx, double wS, double wC)
{
    // A statistic left of the axis gets no line, so its label goes to the axis start.
    if (s < xmin)
        return {Side::AxisStart, Side::Right};
    // The extra 10 is the 5-point gap to the line plus 5 to spare. At 35 points per unit with s =
    // 1 and c = 2, the lines are 35 points apart: a 20-point label needs 30 and fits right of its
    // line, a 30-point one needs 40 and moves left.
    if (c > s)
        return {wS + 10 > (c - s) * sx ? Side::Left : Side::Right, Side::Right};
    if (s < xmax) {
        // Too close to the axis end, the statistic's label turns left towards the critical line,
        // so the critical label turns left as well to keep clear of it.
        if (wS + 10 > (xmax - s) * sx)
            return {Side::Left, Side::Left};
        // With the statistic's label on the right, only the critical label has to fit between the
        // two lines.
        return {Side::Right, wC + 10 > (s - c) * sx ? Side::Left : Side::Right};
    }
    // Both labels share the room from c to the axis end, hence the sum of the widths and twice the
    // 10. A statistic that is not a number also lands here, because the comparisons with it above
    // are false.
    return {Side::AxisEnd, wC + wS + 20 > (xmax - c) * sx ? Side::Left : Side::Right};
}

void drawLabel(const QString &text, Side side, double lineX, double axisStart, double axisEnd, double y,
               const DSTextStyle &textStyle, DSGraphicsContext *context)
{
    switch (side) {
    case Side::Left:
        ds_draw_text_line(text, DSTextAlignRight, textStyle.font(), &textStyle.color(), context, lineX - 5, y,
                          ds_affine_identity());
        break;
    case Side::Right:
        ds_draw_text_line(text, DSTextAlignLeft, textStyle.font(), &textStyle.color(), context, lineX + 5, y,
                          ds_affine_identity());
        break;
    case Side::AxisStart:
        ds_draw_text_line(text, DSTextAlignLeft, textStyle.font(), &textStyle.color(), context, axisStart, y,
                          ds_affine_identity());
        break;
    case Side::AxisEnd:
        ds_draw_text_line(text, DSTextAlignRight, textStyle.font(), &textStyle.color(), context, axisEnd, y,
                          ds_affine_identity());
        break;
    }
}

} // namespace

DSStatisticalTestView::DSStatisticalTestView(QWidget *parent) : DSStatDocumentSubview(parent) {}

void DSStatisticalTestView::setTest(std::shared_ptr<const DSStatisticalTest> test)
{
    m_test = std::move(test);
    update();
}

void DSStatisticalTestView::transferAttributesFromView(const DSStatDocumentSubview *other)
{
    // Another kind of view leaves the present test in place.
    if (const auto *view = qobject_cast<const DSStatisticalTestView *>(other))
        m_test = view->m_test;
    DSStatDocumentSubview::transferAttributesFromView(other);
}

QString DSStatisticalTestView::suggestedFileName() const
{
    return fileNameForTest(active_table(), m_test.get());
}

QString DSStatisticalTestView::fileNameForTest(DSTable *table, const DSStatisticalTest *test)
{
    const DSColumnSelection *selection = table ? table->column_selection() : nullptr;
    const qsizetype count = selection ? selection->count() : 0;
    // One column "Age" and a test named "t" give "Age t"; three columns give "3 column t". Without
    // a table the count is 0.
    const QString columns = count == 1 ? selection->columnAtIndex(0)->name() : QStringLiteral("%1 column").arg(count);
    return QStringLiteral("%1 %2").arg(columns, test ? test->shortName() : QString());
}

bool DSStatisticalTestView::hasDrawing()
{
    return m_test && DSStatDocumentSubview::hasDrawing();
}

void DSStatisticalTestView::addTestDistribution(const DSStatisticalTest &test, DSGraphicsContext *context,
                                                double minimum, double maximum)
{
    context->moveToPoint(minimum, 0);
    // On a span of 0 to 201 the samples lie at 0.5, 1.5 and so on up to 199.5, and the outline
    // then drops to (201, 0). The ends are not sampled, which matters for a density that is
    // unbounded at 0, such as chi-squared with one degree of freedom.
    const double step = (maximum - minimum) / 201;
    for (int k = 0; k < 200; ++k) {
        const double x = minimum + (k + 0.5) * step;
        context->addLineToPoint(x, test.pdfAtValue(x));
    }
    context->addLineToPoint(maximum, 0);
    context->closePath();
}

void DSStatisticalTestView::drawRect(const DSRect &, DSStyle *style, bool, DSGraphicsContext *context)
{
    DSTable *table = active_table();
    // Without a table the confidence level is taken as 0.95, which puts the critical line at level
    // 0.05.
    drawTest(m_test.get(), 1 - (table ? table->confidence_level() : 0.95), bounds(), style, context);
}

void DSStatisticalTestView::drawTest(const DSStatisticalTest *test, double significance, const DSRect &b,
                                     DSStyle *style, DSGraphicsContext *context)
{
    if (!style)
        return;
    // Bounds of 300 by 200 give a plot of 280 by 146 starting at (10, 24): 24 points stay free
    // below for the line labels and 30 above for the title and legend.
    const DSRect plot = ds_rect_make(b.minX() + 10, b.minY() + 24, b.width() - 20, b.height() - 54);
    const double titleY = b.height() - 18;

    double xmin = 0, xmax = 1, ymax = 1;
    if (test) {
        ymax = test->pdfAtMaximum();
        // A critical value of 2.5 at level 0.01 ends the axis at 4. If the critical value at level
        // 0.8 is negative, the distribution reaches below zero and the axis becomes symmetric,
        // here -4 to 4; otherwise it starts at 0.
        xmax = 1.6 * test->criticalValueAtLevel(0.01);
        xmin = test->criticalValueAtLevel(0.8) < 0 ? -xmax : 0;
        if (const auto title = style->textStyleForKey(QStringLiteral("HypothesisTitleTextStyle")))
            ds_draw_text_line(QStringLiteral("Distribution of %1 under the null").arg(test->shortStatisticName()),
                              DSTextAlignLeft, title->font(), &title->color(), context, 10, titleY,
                              ds_affine_identity());
    }
    const double sx = plot.width() / (xmax - xmin);
    // With 280 points for -4 to 4, sx is 35 and the x offset is 10.5 + 140, so -4 maps to 10.5 and
    // 0 to 150.5.
    const DSAffineTransform t{sx, 0, 0, plot.height() / ymax, plot.minX() + 0.5 - xmin * sx, plot.minY() + 0.5};
    // Keeps the fills, the value lines and their labels from using a scale that is not finite or
    // an axis without length.
    const bool finiteRange = std::isfinite(xmin) && std::isfinite(xmax) && std::isfinite(ymax) && xmax > xmin &&
                             ymax > 0;

    if (test && finiteRange) {
        const double s = test->statisticValue();
        context->saveGState();
        context->concatCTM(t);
        // This inner state holds just the first clip. Restoring it drops that clip but keeps the
        // transform, so the second fill sets its own clip in the same units.
        context->saveGState();
        context->clipToRect(ds_rect_make(xmin, 0, xmax - xmin, ymax));
        context->beginPath();
        addTestDistribution(*test, context, xmin, xmax);
        context->setFillColor(style->colorForKey(QStringLiteral("HypothesisFillColor")).value_or(ds_rgba_s{}));
        context->fillPath();
        context->restoreGState();
        if (std::isfinite(s) && s < xmax) {
            // The area right of the observed statistic is the p-value; a
            // statistic beyond the span leaves none to shade (and one that
            // is not a number none to place).
            context->clipToRect(ds_rect_make(s, 0, xmax - xmin, ymax));
            context->beginPath();
            addTestDistribution(*test, context, xmin, xmax);
            context->setFillColor(style->colorForKey(QStringLiteral("HypothesisOuterFillColor")).value_or(ds_rgba_s{}));
            context->fillPath();
        }
        context->restoreGState();
    }

    // Stroked after the fills so that the axes lie over them. The transform is passed along rather
    // than concatenated, so the context itself stays in view points.
    if (const auto axis = style->lineStyleForKey(QStringLiteral("HypothesisAxisLine"))) {
        context->saveGState();
        ds_stroke_transformed_segment({0, 0}, {0, ymax}, *axis, context, t);
        ds_stroke_transformed_segment({xmin, 0}, {xmax, 0}, *axis, context, t);
        context->restoreGState();
    }
    if (!test || !finiteRange)
        return;

    // The swatch has the colour of the shaded area, which ties the "p" beside it to that area.
    context->saveGState();
    context->setFillColor(style->colorForKey(QStringLiteral("HypothesisOuterFillColor")).value_or(ds_rgba_s{}));
    context->fillRect(ds_rect_make(b.width() - 38, b.height() - 20, 10, 10));
    context->restoreGState();
    if (const auto legend = style->textStyleForKey(QStringLiteral("HypothesisLegendLHSTextStyle")))
        ds_draw_text_line(QStringLiteral("p"), DSTextAlignLeft, legend->font(), &legend->color(), context,
                          b.width() - 20, titleY, ds_affine_identity());

    const double c = test->criticalValueAtLevel(significance);
    const double s = test->statisticValue();
    context->saveGState();
    // The lines are given down to -ymax, far below the axis; this clip ends them 18 points under
    // the plot, just past the baseline of their labels.
    context->clipToRect(ds_rect_make(plot.minX(), plot.minY() - 18, plot.width(), plot.height() + 36));
    if (const auto observed = style->lineStyleForKey(QStringLiteral("StatisticalTestObservedValueLine"));
        observed && xmin <= s && s < xmax)
        ds_stroke_transformed_segment({s, ymax}, {s, -ymax}, *observed, context, t);
    if (const auto critical = style->lineStyleForKey(QStringLiteral("StatisticalTestCriticalValueLine")))
        ds_stroke_transformed_segment({c, ymax}, {c, -ymax}, *critical, context, t);
    context->restoreGState();

    const auto textStyle = style->textStyleForKey(QStringLiteral("StatisticalTestLineLabelTextStyle"));
    if (!textStyle)
        return;
    QString statisticLabel = test->shortStatisticName();
    // The arrow is added before the widths are measured, so labelSides() reserves room for it. It
    // marks a statistic that is off the axis and has no line.
    if (s < xmin)
        statisticLabel = QStringLiteral("← %1").arg(statisticLabel);
    else if (s >= xmax)
        statisticLabel = QStringLiteral("%1 →").arg(statisticLabel);
    // Rounded because 1 - 0.95 is not exactly 0.05 in floating point; the label reads "C @ 5%".
    const QString criticalLabel = QStringLiteral("C @ %1%").arg(std::lround(significance * 100));
    const double wS = ds_text_width(statisticLabel, textStyle->font());
    const double wC = ds_text_width(criticalLabel, textStyle->font());
    const LabelSides sides = labelSides(s, c, xmin, xmax, sx, wS, wC);
    // t.ty is the height of the axis, so the baseline of both labels runs 16 points below it.
    const double y = t.ty - 16;
    const double axisStart = ds_point_apply({xmin, 0}, t).x, axisEnd = ds_point_apply({xmax, 0}, t).x;
    drawLabel(statisticLabel, sides.statistic, ds_point_apply({s, 0}, t).x, axisStart, axisEnd, y, *textStyle,
              context);
    drawLabel(criticalLabel, sides.critical, ds_point_apply({c, 0}, t).x, axisStart, axisEnd, y, *textStyle,
              context);
}
