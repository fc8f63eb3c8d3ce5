/*
 * Draws the survival picture for a lone column and supplies its title and data rows. Drawing gets
 * the steps and times from the column for the included rows and the axis range from the zoomed
 * rows, then hands both to the static routines of DSStatSurvivalCurvePainter. Layers go down from
 * back to front: bands, curve, extension past the last event, and the constant-hazard line
 * computed here. All of them share one plot rectangle and one min to max range, which keeps them
 * aligned.
 */
#include "charts/DSCovariateSurvivalCurvePainter.h"

#include "charts/DSLineStyle.h"
#include "charts/DSStatSurvivalCurvePainter.h"
#include "charts/DSStyle.h"
#include "model/DSColumn.h"
#include "model/DSColumnSelection.h"
#include "model/DSNumericColumn.h"
#include "model/DSTable.h"
#include "platform/graphics/DSGraphicsContext.h"

#include <cmath>

// Bounds of 400 by 300 at the origin give a plot from (44, 22) to (380, 280).
DSRect DSCovariateSurvivalCurvePainter::innerBoundsForBounds(const DSRect &bounds)
{
    return ds_rect_make(bounds.minX() + 44, bounds.minY() + 22, bounds.width() - 64, bounds.height() - 42);
}

std::vector<DSPoint> DSCovariateSurvivalCurvePainter::constantHazardPoints(const ds_survival_s *steps,
                                                                           const double *times, qint64 events,
                                                                           bool fromZero, double min, double max,
                                                                           const DSRect &plot)
{
    // The average rate needs a time span between two events; with a single one, both differences
    // below would be 0.
    if (events < 2)
        return {};
    const qint64 last = events - 1;
    // Hazard rising from 0.1 at time 2 to 0.9 at time 10 gives 0.8 / 8 = 0.1 per unit; counted
    // from zero it is 0.9 / 10 = 0.09.
    double rate = (steps[last].cumulative_hazard - steps[0].cumulative_hazard) / (times[last] - times[0]);
    double origin = times[0];
    if (fromZero) {
        rate = steps[last].cumulative_hazard / times[last];
        origin = 0;
    }
    const double scale = plot.width() / (max - min);
    std::vector<DSPoint> points;
    points.reserve(101);
    // Both ends are included, hence 101 points for 100 intervals. Survival 1 maps to the plot's
    // top and 0 to its bottom, so the curve passes through the top edge at origin.
    for (int k = 0; k <= 100; ++k) {
        const double v = min + k * (max - min) / 100;
        points.push_back({plot.minX() + (v - min) * scale, plot.minY() + plot.height() * std::exp(-rate * (v - origin))});
    }
    return points;
}

bool DSCovariateSurvivalCurvePainter::willDrawColumns(const DSColumnSelection &columns,
                                                      const DSColumnSelection &covariates)
{
    // The count is tested first because first() must not be called on an empty list.
    return columns.count() == 1 && columns.columns().first()->treat_as_survival_times() && covariates.count() == 0;
}

QString DSCovariateSurvivalCurvePainter::secondaryTitleForColumns(const DSColumnSelection &, const DSColumnSelection &)
{
    return QStringLiteral("Survival curve");
}

bool DSCovariateSurvivalCurvePainter::confidenceAffectsDrawing() const
{
    // The band's significance is derived from the confidence level in drawColumns.
    return true;
}

void DSCovariateSurvivalCurvePainter::drawColumns(const DSColumnSelection &columns, const DSColumnSelection &,
                                                  const uint8_t *include, qint64 includeLength, const uint8_t *zoom,
                                                  qint64 zoomLength, DSStyle *style, const DSRect &bounds,
                                                  const DSRect &, bool, DSGraphicsContext *context)
{
    DSColumn *column = columns.columns().value(0);
    if (!column || !style)
        return;
    // A confidence level of 0.95 becomes a significance of 0.05.
    const double significance = 1 - DSStatPicturePainter::confidenceLevel(column);
    const DSRect plot = innerBoundsForBounds(bounds);
    const ds_survival_s *steps = nullptr;
    const double *times = nullptr;
    qint64 events = 0;
    const qint64 n = column->getSurvivalFunction(&steps, &times, &events, include, includeLength);
    if (n <= 0 || events <= 0)
        return;
    double min = NAN, max = NAN;
    ds_decimal_s resolution{0, 0, 0};
    DSStatSurvivalCurvePainter::axisRange(column, zoom, zoomLength, &min, &max, &resolution);

    // The null text styles and white fill apply to the band pass only; the matching pop ends them
    // before the curve is drawn.
    style->push();
    for (const char *key : {"HistogramValueTextStyle", "TimelineValueTextStyle", "SurvivorshipLevelTextStyle"})
        style->setTextStyle(nullptr, QString::fromLatin1(key));
    style->setColor(ds_rgba_s{1, 1, 1, 1}, QStringLiteral("SurvivorshipFillColor"));
    DSStatSurvivalCurvePainter::drawSurvivalBands(steps, times, events, min, max, resolution, significance, column,
                                                  style, plot, context);
    style->pop();

    style->push();
    style->setColor(std::nullopt, QStringLiteral("SurvivorshipFillColor"));
    if (plot.height() > 300) {
        style->setIntegerValue(4, QStringLiteral("SurvivorshipGridLineCount"));
        style->setIntegerValue(4, QStringLiteral("SurvivorshipGridLabelCount"));
    }
    DSStatSurvivalCurvePainter::drawSurvivalCurve(steps, times, events, min, max, resolution, column, style, plot,
                                                  context);
    style->pop();

    // Entries after the first events ones extend the curve. The run starts at the last event
    // itself so that it joins the curve: with n = 10 and events = 7 it covers indexes 6 to 9, four
    // entries.
    if (events < n)
        DSStatSurvivalCurvePainter::drawSurvivalExtension(steps + events - 1, times + events - 1, n - events + 1, min,
                                                          max, style, plot, context);

    DSTable *table = column->table();
    if (!table || !table->show_constant_hazard_line)
        return;
    // Only a numeric column can count its rate from zero, and only when its first time lies above
    // it; otherwise the first event is the origin.
    const bool fromZero = ds_object_cast<DSNumericColumn>(column) && times[0] > 0;
    const std::vector<DSPoint> curve = constantHazardPoints(steps, times, events, fromZero, min, max, plot);
    const auto line = style->lineStyleForKey(QStringLiteral("SurvivorshipConstantHazardLine"));
    if (curve.empty() || !line)
        return;
    context->saveGState();
    line->configureContext(context);
    context->beginPath();
    context->addLines(curve);
    context->strokePath();
    context->restoreGState();
}

QList<QVariantList> DSCovariateSurvivalCurvePainter::infoForColumns(const DSColumnSelection &columns,
                                                                    const DSColumnSelection &, const uint8_t *include,
                                                                    qint64 includeLength, const uint8_t *, qint64)
{
    DSColumn *column = columns.columns().value(0);
    // The rows depend on the include mask alone, so zooming leaves them unchanged.
    return column ? DSStatSurvivalCurvePainter::infoForColumn(column, include, includeLength) : QList<QVariantList>{};
}
