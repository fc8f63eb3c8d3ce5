/*
 * Compares survival curves between groups, as a picture and as rows of numbers. One column is
 * split by a covariate through groupIndex, or several columns each give a curve; drawColumns
 * gathers either form into Group records, so bands, curves, medians and legend share one path. The
 * info methods read the same kind of step buffers and list hazards, survival and clamped bounds.
 * minimumSizeForColumns stores the summary that defines the groups and is meant to come first:
 * drawColumns makes one only when none is held, and the row methods make none.
 */
#include "charts/DSCovariateMultipleSurvivalCurvePainter.h"

#include "charts/DSCDFDrawing.h"
#include "charts/DSCovariateCellSurvivalCurvePainter.h"
#include "charts/DSCovariateCellularPainter.h"
#include "charts/DSCovariateSurvivalCurvePainter.h"
#include "charts/DSLineStyle.h"
#include "charts/DSStatPicturePainter.h"
#include "charts/DSStatSurvivalCurvePainter.h"
#include "charts/DSStyle.h"
#include "charts/DSTextStyle.h"
#include "model/DSColumn.h"
#include "model/DSColumnCategory.h"
#include "model/DSColumnSelection.h"
#include "model/DSColumnSummary.h"
#include "model/DSDurationFormatter.h"
#include "model/DSNumericColumn.h"
#include "model/DSTable.h"
#include "model/DSTimeColumn.h"
#include "model/util/ds_text_drawing.h"
#include "platform/graphics/DSGraphicsContext.h"
#include "platform/sterna/sterna.h"

#include <algorithm>
#include <cmath>

namespace {

const QString kStroke = QStringLiteral("SurvivorshipStrokeLine");

// Categories of the summary that can make a group: present and not the
// missing category.
qint64 presentCategories(const std::shared_ptr<DSColumnSummary> &summary)
{
    if (!summary)
        return 0;
    qint64 n = 0;
    // Each test adds 1 or 0, so categories of 5, 0 and 3 rows, the last being the missing one,
    // give 1.
    for (const auto &category : summary->nonempty_categories())
        n += !category->is_missing() && category->count() > 0;
    return n;
}

double significanceOf(DSColumn *column)
{
    return 1 - DSStatPicturePainter::confidenceLevel(column);
}

bool showsBands(DSColumn *column)
{
    DSTable *table = column ? column->table() : nullptr;
    return table && table->integerForKey(QStringLiteral("bar_chart_type")) == 2;
}

bool showsMedians(DSColumn *column)
{
    DSTable *table = column ? column->table() : nullptr;
    return table && table->boolForKey(QStringLiteral("show_survival_medians"));
}

// The group index of one column split by its covariate under `summary`:
// each present category a group when there are at most two, else the
// selected category and "Other". Answers the group count.
qint64 groupIndex(const DSColumnSelection &covariates, const DSColumnSummary &summary, std::vector<int32_t> &index,
                  QStringList &labels)
{
    DSColumn *covariate = covariates.columns().first();
    // The choice is made from the covariate's own temp_summary, the same count willDrawColumns
    // tests, while the index is filled from the `summary` argument. An empty Categories stands for
    // no selection: 2 present categories pass it, 3 pass the selected ones.
    const DSCovariateCellularPainter::Categories categories =
        presentCategories(covariate->temp_summary()) < 3 ? DSCovariateCellularPainter::Categories()
                                                          : covariates.categoriesAtIndex(0);
    return DSCovariateCellularPainter::populateIndexForCategoryCovariate(index, &labels, covariate, categories,
                                                                         summary);
}

// One curve: its steps and times (the column's buffers), its time points
// up to its largest time (R) and up to its last event (S).
struct Group
{
    const ds_survival_s *steps = nullptr;
    const double *times = nullptr;
    // Both counts run over the same arrays: with 7 time points and the last event at the fifth,
    // all is 7 and events is 5, so indices 5 and 6 lie past the last event.
    qint64 all = 0;
    qint64 events = 0;
    QString label;
    DSColumn *column = nullptr;
};

// The group's Kaplan-Meier median, as R's survfit prints it; NaN when its
// curve stays above one half.
double medianOf(const Group &group)
{
    return DSStatSurvivalCurvePainter::medianForSurvivalFunction(group.steps, group.times, group.all);
}

// A dashed line in the style's stroke from the time axis up to the curve at
// the group's median: the curve's level there is that of its last step at
// or before the median, so the line meets the step the median falls on.
void drawMedianLine(const Group &group, double median, double min, double max, DSStyle *style, const DSRect &plot,
                    DSGraphicsContext *context)
{
    qint64 k = 0;
    // With event times 2, 5 and 9 and a median of 7, k stops at 1, so the line rises to the level
    // of the step at 5. The k + 1 test keeps the read inside the event steps; drawColumns has
    // already skipped groups without events.
    while (k + 1 < group.events && group.times[k + 1] <= median)
        ++k;
    const DSPoint line[2] = {{median, 0}, {median, group.steps[k].survival}};
    DSCDFDrawing::strokeCDFLine(line, 2, DSCDFDrawing::levelTransform(plot, min, max), style, context);
}

// The Kolmogorov-Smirnov c of a curve: from the at-risk count of its first
// step.
double criticalValue(const ds_survival_s *steps, double significance)
{
    // Reads step 0, so the curve needs at least one step; callers rule out empty curves first.
    return DSStatSurvivalCurvePainter::bandCriticalValue(steps[0].at_risk, significance);
}

// The bounds of step k of a curve, clamped to [0, 1].
std::pair<double, double> clampedBounds(const ds_survival_s &step, int64_t risk, double c)
{
    // `risk` is the count at the curve's first step, not at this one. With survival 0.8 and b 0.3
    // the bounds are 0.56 and 1.04, and the upper one is cut to 1.
    const double b = DSStatSurvivalCurvePainter::bandWidth(step, risk, c);
    return {std::max(0.0, (1 - b) * step.survival), std::min(1.0, (1 + b) * step.survival)};
}

} // namespace

ds_rgba_s DSCovariateMultipleSurvivalCurvePainter::bandColor(qint64 group)
{
    // The alpha of 0.2 lets the grid, and the other group's band where the two overlap, show
    // through.
    return group == 0 ? ds_rgba_s{0, 0.377665, 1, 0.2} : ds_rgba_s{1, 0, 0.262316, 0.2};
}

ds_rgba_s DSCovariateMultipleSurvivalCurvePainter::lineColor(qint64 group)
{
    return group == 0 ? ds_rgba_s{0, 0.123413, 0.423575, 1} : ds_rgba_s{0.423575, 0, 0, 1};
}

bool DSCovariateMultipleSurvivalCurvePainter::willDrawColumns(const DSColumnSelection &columns,
                                                              const DSColumnSelection &covariates)
{
    if (columns.count() == 1 && covariates.count() == 1) {
        DSColumn *column = columns.columns().first();
        DSColumn *covariate = covariates.columns().first();
        if (!column->treat_as_survival_times() || !covariate->treat_as_categories())
            return false;
        const qint64 present = presentCategories(covariate->temp_summary());
        // One selected category makes two groups by itself, so a covariate with 5 present
        // categories is accepted when 1 is selected and refused when 0 or 2 are.
        return present == 1 || present == 2 || covariates.numberOfCategoriesAtIndex(0) == 1;
    }
    if (columns.count() != 2 || !columns.allSurvivalTimes())
        return false;
    // Time columns must be all times of day or none, as the curves share one time axis. A numeric
    // column beside a time column fails both sides of the test.
    return (columns.allTime() && (columns.allTimeOfDay() || !columns.anyTimeOfDay())) || columns.allNumeric();
}

bool DSCovariateMultipleSurvivalCurvePainter::confidenceAffectsDrawing() const
{
    // Answered without asking showsBands, so it holds while the bands are hidden too.
    return true;
}

DSSize DSCovariateMultipleSurvivalCurvePainter::minimumSizeForColumns(const DSColumnSelection &,
                                                                      const DSColumnSelection &covariates, DSStyle *,
                                                                      const uint8_t *mask, qint64 length)
{
    if (covariates.count() > 0)
        m_summary = covariates.columns().first()->summaryForMask(mask, length, NAN);
    return {};
}

void DSCovariateMultipleSurvivalCurvePainter::drawSurvivalCurve(const ds_survival_s *steps, const double *times,
                                                                qint64 count, double min, double max, DSStyle *style,
                                                                const DSRect &plot, DSGraphicsContext *context)
{
    if (count <= 0)
        return;
    // The points are in data units, time across and survival up; levelTransform maps them into the
    // plot, so min and max must be the ones used for the ticks.
    const std::vector<DSPoint> points = DSStatSurvivalCurvePainter::stepPolyline(
        times, count, min, 1, [steps](int64_t k) { return steps[k].survival; });
    DSCDFDrawing::strokeCDFLine(points.data(), int64_t(points.size()), DSCDFDrawing::levelTransform(plot, min, max),
                                style, context);
}

std::vector<DSPoint> DSCovariateMultipleSurvivalCurvePainter::bandPolygon(const ds_survival_s *steps,
                                                                          const double *times, qint64 count,
                                                                          double min, double significance)
{
    if (count <= 0)
        return {};
    const int64_t n = steps[0].at_risk;
    const double c = criticalValue(steps, significance);
    // Index -1 stands for the stretch before the first step, where the upper edge is flat at 1.
    // Neither edge is clamped here, unlike the bounds in the rows.
    const auto upper = [&](qint64 k) {
        return k < 0 ? 1.0 : (1 + DSStatSurvivalCurvePainter::bandWidth(steps[k], n, c)) * steps[k].survival;
    };
    const auto lower = [&](qint64 k) {
        return (1 - DSStatSurvivalCurvePainter::bandWidth(steps[k], n, c)) * steps[k].survival;
    };
    std::vector<DSPoint> v;
    // One point opens the outline, 2 count trace the upper edge, 1 + 2 (count - 1) the lower edge
    // and 4 close it, which makes 12 for two steps.
    v.reserve(size_t(4 * count + 4));
    v.push_back({min, 1});
    // Each step adds a vertical edge at its time, from the level before it to its own; the flat
    // run to the next time comes from joining the points.
    for (qint64 k = 0; k < count; ++k) {
        v.push_back({times[k], upper(k - 1)});
        v.push_back({times[k], upper(k)});
    }
    v.push_back({times[count - 1], lower(count - 1)});
    // The way back runs right to left so that the two edges enclose an area; at each time it goes
    // from the step's own level to the one before. It stops at k = 1 because lower(-1) would read
    // before the buffer, and the pushes after the loop finish the first step.
    for (qint64 k = count - 1; k >= 1; --k) {
        v.push_back({times[k], lower(k)});
        v.push_back({times[k], lower(k - 1)});
    }
    v.push_back({times[0], lower(0)});
    // Before the first step survival is 1 and the hazard variance 0, so B is just c and the lower
    // edge lies at 1 - c.
    v.push_back({times[0], 1 - c});
    v.push_back({min, 1 - c});
    v.push_back({min, 1});
    return v;
}

void DSCovariateMultipleSurvivalCurvePainter::drawSurvivalBands(const ds_survival_s *steps, const double *times,
                                                                qint64 count, double min, double max,
                                                                double significance, const ds_rgba_s &color,
                                                                const DSRect &plot, DSGraphicsContext *context)
{
    const std::vector<DSPoint> polygon = bandPolygon(steps, times, count, min, significance);
    DSCDFDrawing::fillCDFBands(polygon.data(), int64_t(polygon.size()), DSCDFDrawing::levelTransform(plot, min, max),
                               color, context);
}

void DSCovariateMultipleSurvivalCurvePainter::drawColumns(const DSColumnSelection &columns,
                                                          const DSColumnSelection &covariates,
                                                          const uint8_t *include, qint64 includeLength,
                                                          const uint8_t *zoom, qint64 zoomLength, DSStyle *style,
                                                          const DSRect &bounds, const DSRect &, bool,
                                                          DSGraphicsContext *context)
{
    // value(0) answers null for an empty selection, so that case ends here along with a missing
    // style.
    DSColumn *first = columns.columns().value(0);
    if (!first || !style)
        return;
    const DSRect plot = DSCovariateSurvivalCurvePainter::innerBoundsForBounds(bounds);
    const double significance = significanceOf(first);
    double min = NAN, max = NAN;
    ds_decimal_s resolution{0, 0, 0};
    DSCovariateCellSurvivalCurvePainter::timeRange(columns, zoom, zoomLength, &min, &max, &resolution);

    if (auto *numbers = ds_object_cast<DSNumericColumn>(first)) {
        // The style receives a bare pointer, so the formatter has to outlive drawNumericTicks; the
        // pop comes before it is destroyed at the end of this block.
        const std::unique_ptr<DSDurationFormatter> formatter = numbers->NSNumberFormatter();
        style->push();
        style->setNumberFormatter(formatter.get(), QStringLiteral("HistogramValueFormatter"));
        style->setBoolValue(true, QStringLiteral("HistogramLeadFromTop"));
        drawNumericTicks(min, max, resolution, numbers->resolutionScheme(), style, plot, context);
        style->pop();
    } else if (auto *times = ds_object_cast<DSTimeColumn>(first)) {
        drawTimeTicks(min, max, 1, times->relativeTimeUnit(), style, plot, context);
    }
    style->push();
    if (plot.height() > 300) {
        style->setIntegerValue(4, QStringLiteral("SurvivorshipGridLineCount"));
        style->setIntegerValue(4, QStringLiteral("SurvivorshipGridLabelCount"));
    }
    DSCDFDrawing::drawGridLines(style, plot, context);
    DSCDFDrawing::drawNotches(style, plot, context);
    style->pop();

    std::vector<Group> groups;
    if (columns.count() == 1 && covariates.count() > 0) {
        // A fallback for when minimumSizeForColumns has not stored a summary; the new one is kept,
        // so later drawing and rows use the same groups.
        if (!m_summary)
            m_summary = covariates.columns().first()->summaryForMask(include, includeLength, NAN);
        std::vector<int32_t> index;
        QStringList labels;
        const qint64 count = groupIndex(covariates, *m_summary, index, labels);
        // A negative count becomes 0 before the cast, which would otherwise ask for a huge vector.
        std::vector<qint64> all(size_t(std::max<qint64>(count, 0))), events(all.size());
        const ds_survival_s *steps = nullptr;
        const double *times = nullptr;
        const qint64 t = count > 0 ? first->getMultipleSurvivalFunctions(&steps, &times, index.data(), count,
                                                                         all.data(), events.data(), include,
                                                                         includeLength)
                                   : 0;
        if (t <= 0)
            return;
        // The steps of the groups lie end to end, t for each, over one shared array of times: with
        // t = 12, group 1 starts at steps + 12, and only its first all[g] entries count as
        // observed.
        for (qint64 g = 0; g < count; ++g)
            groups.push_back({steps + g * t, times, all[size_t(g)], events[size_t(g)], labels.value(g), first});
    } else {
        for (DSColumn *column : columns.columns()) {
            Group group;
            group.all = column->getSurvivalFunction(&group.steps, &group.times, &group.events, include,
                                                    includeLength);
            group.label = column->shortName();
            group.column = column;
            groups.push_back(group);
        }
    }

    const bool bands = showsBands(first);
    const bool medians = showsMedians(first);
    // Bands are filled before any curve is stroked, so that no band covers a line. The colour
    // follows g, not the number of bands drawn, and so stays with its group when an earlier one
    // has no events.
    if (bands)
        for (size_t g = 0; g < groups.size(); ++g)
            if (groups[g].events > 0)
                drawSurvivalBands(groups[g].steps, groups[g].times, groups[g].events, min, max, significance,
                                  bandColor(qint64(g)), plot, context);

    // One push covers the loop: each drawn group sets both line styles again, which also undoes
    // the dashes left by the previous group's median line.
    style->push();
    for (size_t g = 0; g < groups.size(); ++g) {
        const Group &group = groups[g];
        if (group.events <= 0)
            continue;
        const ds_rgba_s color = lineColor(qint64(g));
        style->setLineStyle(std::make_shared<const DSLineStyle>(color, 1), kStroke);
        style->setLineStyle(std::make_shared<const DSLineStyle>(color, 1, std::vector<double>{2, 2}),
                            QStringLiteral("SurvivorshipExtendLine"));
        drawSurvivalCurve(group.steps, group.times, group.events, min, max, style, plot, context);
        // The extension starts at the last event's step itself, so that it joins the curve: with 7
        // points and 5 up to the last event, it gets 3 points from index 4.
        if (group.events < group.all)
            DSStatSurvivalCurvePainter::drawSurvivalExtension(group.steps + group.events - 1,
                                                              group.times + group.events - 1,
                                                              group.all - group.events + 1, min, max, style, plot,
                                                              context);
        // NaN means there is no median to mark. The line comes after the curve because both stroke
        // with kStroke, which turns dashed here.
        if (medians && !std::isnan(medianOf(group))) {
            style->setLineStyle(std::make_shared<const DSLineStyle>(color, 1, std::vector<double>{4, 2}), kStroke);
            drawMedianLine(group, medianOf(group), min, max, style, plot, context);
        }
    }
    style->pop();
    DSCDFDrawing::drawAxes(style, plot, context);

    const auto text = style->textStyleForKey(QStringLiteral("SurvivorshipLegendTextStyle"));
    if (!text)
        return;
    const auto widestOf = [&text](const std::vector<QString> &labels) {
        double widest = 0;
        for (const QString &label : labels)
            widest = std::max(widest, ds_text_width(label, text->font()));
        return widest;
    };
    std::vector<QString> labels;
    for (const Group &group : groups)
        labels.push_back(group.label);
    // With the medians shown each entry names its group's median, unless
    // the longer entries, swatches included, would reach past the plot's
    // left edge over the level labels: a narrow picture keeps the names,
    // its markers showing the medians.
    if (medians) {
        std::vector<QString> named = labels;
        for (size_t g = 0; g < groups.size(); ++g) {
            const QString median = DSStatSurvivalCurvePainter::medianValueStringForColumn(
                groups[g].column, groups[g].steps, groups[g].times, groups[g].all);
            if (!median.isNull())
                named[g] = QStringLiteral("%1 (med. = %2)").arg(labels[g], median);
        }
        // 4 is the right margin and 20 the room for the swatch. In a plot from x 40 to 340 the
        // widest entry may be 276, since 340 - 276 - 24 = 40 still passes.
        if (plot.maxX() - widestOf(named) - 4 - 20 >= plot.minX())
            labels = named;
    }
    const double widest = widestOf(labels);
    // Entries share a left edge set by the widest label, and y falls by 20 for each one drawn, so
    // a group without events leaves no gap.
    DSPoint at{plot.maxX() - widest - 4, plot.maxY() - 15};
    for (size_t g = 0; g < groups.size(); ++g) {
        if (groups[g].events <= 0)
            continue;
        ds_draw_text_line(labels[g], DSTextAlignLeft, text->font(), &text->color(), context, at.x, at.y,
                          ds_affine_identity());
        const DSRect swatch = ds_rect_make(at.x - 20, at.y + 1, 16, 8);
        if (bands) {
            context->setFillColor(bandColor(qint64(g)));
            context->fillRect(swatch);
        }
        DSLineStyle(lineColor(qint64(g)), 1.5).configureContext(context);
        context->strokeLineSegments({{swatch.minX(), swatch.midY()}, {swatch.maxX(), swatch.midY()}});
        at.y -= 20;
    }
}

QList<QVariantList> DSCovariateMultipleSurvivalCurvePainter::infoForMultipleColumns(const DSColumnSelection &columns,
                                                                                    const uint8_t *include,
                                                                                    qint64 includeLength)
{
    std::vector<QList<QVariantList>> blocks;
    for (DSColumn *column : columns.columns()) {
        const ds_survival_s *steps = nullptr;
        const double *times = nullptr;
        qint64 events = 0;
        const qint64 all = column->getSurvivalFunction(&steps, &times, &events, include, includeLength);
        // Such a column is left out altogether, header included; the check also guards the read of
        // steps[0].
        if (all <= 0 || events <= 0)
            continue;
        const int64_t n = steps[0].at_risk;
        const double c = criticalValue(steps, significanceOf(column));
        const QString name = column->name();
        QList<QVariantList> block{{name, QStringLiteral("%1 cumulative hazard").arg(name),
                                   QStringLiteral("%1 survival").arg(name), QStringLiteral("%1 lower bound").arg(name),
                                   QStringLiteral("%1 upper bound").arg(name)}};
        for (qint64 k = 0; k < events; ++k) {
            const auto [lower, upper] = clampedBounds(steps[k], n, c);
            block.append({DSStatSurvivalCurvePainter::infoTime(column, times[k]), steps[k].cumulative_hazard,
                          steps[k].survival, lower, upper});
        }
        blocks.push_back(block);
    }
    qsizetype longest = 0;
    for (const auto &block : blocks)
        longest = std::max(longest, block.size());
    const QVariantList padding(5, QString(""));
    QList<QVariantList> rows;
    for (qsizetype r = 0; r < longest; ++r) {
        QVariantList row;
        // += joins a block's cells to the row. With blocks of 4 and 2 rows, headers counted, rows
        // 2 and 3 take five padding cells for the second, which keeps later blocks in their
        // columns.
        for (const auto &block : blocks)
            row += r < block.size() ? block[r] : padding;
        rows.append(row);
    }
    return rows;
}

QList<QVariantList> DSCovariateMultipleSurvivalCurvePainter::infoForIndex(const int32_t *index,
                                                                          const QStringList &labels, qint64 count,
                                                                          DSColumn *column, const uint8_t *include,
                                                                          qint64 includeLength)
{
    QVariantList header{column->name()};
    // The time heading serves all groups, and each label adds four more in the order the cells are
    // appended below.
    for (const QString &label : labels)
        header << QStringLiteral("%1 cumulative hazard").arg(label) << QStringLiteral("%1 survival").arg(label)
               << QStringLiteral("%1 lower bound").arg(label) << QStringLiteral("%1 upper bound").arg(label);
    QList<QVariantList> rows{header};
    if (count <= 0)
        return rows;
    const size_t groups = size_t(count);
    std::vector<qint64> all(groups), events(groups);
    const ds_survival_s *steps = nullptr;
    const double *times = nullptr;
    const qint64 t = column->getMultipleSurvivalFunctions(&steps, &times, index, count, all.data(), events.data(),
                                                          include, includeLength);
    if (t <= 0)
        return rows;
    const double significance = significanceOf(column);
    std::vector<double> c(groups);
    // The critical value depends only on the significance and a group's first at-risk count, so it
    // is worked out once per group.
    for (qint64 g = 0; g < count; ++g)
        c[size_t(g)] = criticalValue(steps + g * t, significance);
    for (qint64 i = 0; i < t; ++i) {
        QVariantList row{DSStatSurvivalCurvePainter::infoTime(column, times[i])};
        for (qint64 g = 0; g < count; ++g) {
            const ds_survival_s &step = steps[g * t + i];
            // For a group with all 5 and events 3 where t is 6, rows 0 to 2 are full, rows 3 and 4
            // have NaN bounds, and row 5 has NaN in all four cells.
            const bool observed = i < all[size_t(g)], event = i < events[size_t(g)];
            row << (observed ? step.cumulative_hazard : NAN) << (observed ? step.survival : NAN);
            const auto [lower, upper] = clampedBounds(step, steps[g * t].at_risk, c[size_t(g)]);
            row << (event ? lower : NAN) << (event ? upper : NAN);
        }
        rows.append(row);
    }
    return rows;
}

QList<QVariantList> DSCovariateMultipleSurvivalCurvePainter::infoForColumns(
    const DSColumnSelection &columns, const DSColumnSelection &covariates,
    const std::shared_ptr<DSColumnSummary> &summary, const uint8_t *include, qint64 includeLength)
{
    // Any other selection, or a missing summary, is listed column by column, so `summary` can be
    // dereferenced below.
    if (columns.count() != 1 || covariates.count() == 0 || !summary)
        return infoForMultipleColumns(columns, include, includeLength);
    std::vector<int32_t> index;
    QStringList labels;
    const qint64 count = groupIndex(covariates, *summary, index, labels);
    return infoForIndex(index.data(), labels, count, columns.columns().first(), include, includeLength);
}

QList<QVariantList> DSCovariateMultipleSurvivalCurvePainter::infoForColumns(const DSColumnSelection &columns,
                                                                            const DSColumnSelection &covariates,
                                                                            const uint8_t *include,
                                                                            qint64 includeLength, const uint8_t *,
                                                                            qint64)
{
    // Takes the stored summary as it stands: when there is none, a split column is listed as a
    // single block.
    return infoForColumns(columns, covariates, m_summary, include, includeLength);
}
