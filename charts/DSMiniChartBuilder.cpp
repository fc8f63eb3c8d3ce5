#include "charts/DSMiniChartBuilder.h"

#include "charts/DSCovariateCellProportionBarPainter.h"
#include "charts/DSStatHistogramPainter.h"
#include "charts/DSStatSurvivalCurvePainter.h"
#include "charts/DSStatTimelinePainter.h"
#include "charts/DSStyle.h"
#include "model/DSColumnSummary.h"
#include "model/DSIndicatorColumn.h"
#include "model/DSNumericColumn.h"
#include "model/DSStatisticsQueue.h"
#include "model/DSTable.h"
#include "model/DSTextColumn.h"
#include "model/DSTimeColumn.h"
#include "model/ds_time_units.h"
#include "model/util/ds_decimal.h"
#include "platform/format/DSPlatformNumberFormatter.h"
#include "platform/graphics/DSBitmapContext.h"
#include "platform/store/DSManagedObjectContext.h"

#include <QTimer>

#include <algorithm>
#include <optional>
#include <cmath>

namespace {

// The white band every chart is drawn in, in pixels, y up.
const DSRect k_white_band{{0, 1}, {DSMiniChartBuilder::preview_image_width, 32}};
// Where histograms, survival curves and timelines are drawn: the band
// inset by 2 pixels across and 1.5 up and down.
const DSRect k_plot{{2, 2.5}, {DSMiniChartBuilder::preview_image_width - 4, 29}};
// Where the count of distinct texts is centred, and its baseline.
constexpr double k_count_centre_x = 64;
constexpr double k_count_baseline_y = 9;

// Whether a deferred build may still touch the column: its document is
// open and the column is neither deleted nor a fault (a deleted column
// lives on, as its context keeps it for undo, but shows in no list).
bool isLive(const QPointer<DSManagedObjectContext> &context, const DSColumn *column)
{
    return context && !column->isDeleted() && !column->isFault();
}

// The step line (min, 1), (t0, 1), (t0, y0), (t1, y0), ... of the survival
// levels y drawn `width` pixels across [min, max], with the steps that fall
// in one column of pixels merged into one: there they draw one vertical run
// from the first step's level before to the last step's level after, so the
// line draws the same pixels with at most one step a column, however many
// thousand time points it has. The merged line is made step by step,
// without the whole line (two points a time point) in between.
std::vector<DSPoint> stepsByPixelColumn(const double *times, const ds_survival_s *steps, int64_t count, double min,
                                        double max, double width)
{
    const auto level = [steps](int64_t i) { return steps[i].survival; };
    if (count < 1 || !(max > min))
        return DSStatSurvivalCurvePainter::stepPolyline(times, count, min, 1, level);
    const double scale = width / (max - min);
    const auto columnOf = [&](double t) { return std::floor((t - min) * scale); };
    std::vector<DSPoint> merged{{min, 1}};
    for (int64_t k = 0; k < count;) {
        // The times ascend, and so do their columns: the column's last step
        // is found by halving, not by walking its thousands of steps.
        const double column = columnOf(times[k]);
        const int64_t last =
            std::partition_point(times + k, times + count, [&](double t) { return columnOf(t) == column; }) - times - 1;
        merged.push_back({times[k], k == 0 ? 1 : level(k - 1)});
        merged.push_back({times[k], level(last)});
        k = last + 1;
    }
    return merged;
}

} // namespace

namespace {

// A build run as a job of the statistics queue: the inputs it was given,
// and the caches it fills, which the job's completion stores on the window's
// thread (a cell painted meanwhile reads them).
struct JobBuild
{
    DSMiniChartInputs inputs;
    std::shared_ptr<DSColumnSummary> summary;
    std::optional<ds_stats_s> extremes;
};

thread_local JobBuild *t_job = nullptr;

} // namespace

DSMiniChartBuilder::DSMiniChartBuilder(InputsSource inputs, QObject *parent)
    : QObject(parent), m_inputs(std::move(inputs)),
      m_canvas(std::make_unique<DSBitmapContext>(preview_image_width, preview_image_height)),
      m_freedWatch(this, [this](const DSFreedObjectsWatch::Freed &freed) {
          m_pending.removeIf([&freed](const DSColumn *column) { return freed.contains(column); });
      })
{
}

DSMiniChartBuilder::~DSMiniChartBuilder()
{
    DSStatisticsQueue::cancel(this);
}

DSBitmapContext &DSMiniChartBuilder::canvas() const
{
    if (!t_job)
        return *m_canvas;
    // The queue's thread draws into a bitmap of its own.
    thread_local std::unique_ptr<DSBitmapContext> own;
    if (!own)
        own = std::make_unique<DSBitmapContext>(preview_image_width, preview_image_height);
    return *own;
}

DSMiniChartInputs DSMiniChartBuilder::currentInputs() const
{
    if (t_job)
        return t_job->inputs;
    return m_inputs ? m_inputs() : DSMiniChartInputs{};
}

void DSMiniChartBuilder::keepSummary(DSColumn *column, std::shared_ptr<DSColumnSummary> summary)
{
    if (t_job)
        t_job->summary = std::move(summary);
    else
        column->setTemp_summary(std::move(summary));
}

std::shared_ptr<DSColumnSummary> DSMiniChartBuilder::keptSummary(DSColumn *column)
{
    return t_job && t_job->summary ? t_job->summary : column->temp_summary();
}

void DSMiniChartBuilder::refreshImageForColumn(DSColumn *column, QObject *target, std::function<void()> reload)
{
    if (!column || column->temp_image())
        return;
    if (DSStatisticsQueue::isAsynchronous()) {
        requestImage(column, Request{column, target, std::move(reload)});
        return;
    }
    const DSTable *table = column->table();
    if (!table || table->num_records() <= largest_immediate_table) {
        updateImage({column, nullptr, {}});
        return;
    }
    if (m_pending.contains(column))
        return;
    m_pending.insert(column);
    m_freedWatch.watch(column->managedObjectContext());
    // The timer's context is the builder: a build still waiting when the
    // builder goes is dropped with it. A build whose column was destroyed
    // meanwhile finds it no longer waiting, and reads nothing of it.
    QTimer::singleShot(0, this,
                       [this, column, table, context = QPointer(column->managedObjectContext()),
                        request = Request{column, target, std::move(reload)}] {
                           if (!m_pending.remove(column))
                               return;
                           if (isLive(context, column) && !column->temp_image() && inputsAreFor(table))
                               updateImage(request);
                       });
}

void DSMiniChartBuilder::requestImage(DSColumn *column, Request request)
{
    if (m_pending.contains(column))
        return;
    m_pending.insert(column);
    m_freedWatch.watch(column->managedObjectContext());
    auto job = std::make_shared<JobBuild>();
    job->inputs = currentInputs();
    // The pane's sheet is the pane's own: the job draws with a copy.
    std::shared_ptr<DSStyle> style = job->inputs.style ? job->inputs.style->flattenedCopy() : nullptr;
    job->inputs.style = style.get();
    const quint64 version = column->statisticsVersion();
    const DSTable *table = job->inputs.table;
    DSStatisticsQueue::submit(this, [this, column, job, style, version, table, request = std::move(request)] {
        t_job = job.get();
        Image image;
        try {
            image = buildImage(column);
        } catch (...) {
            t_job = nullptr;
            throw;
        }
        t_job = nullptr;
        return [this, column, job, version, table, request, image = std::move(image)]() mutable {
            // A column destroyed meanwhile is no longer waiting; one purged,
            // or a list moved to another table, asks again when painted.
            if (!m_pending.remove(column) || column->statisticsVersion() != version || column->temp_image()
                || !inputsAreFor(table))
                return;
            if (job->summary && !column->temp_summary())
                column->setTemp_summary(std::move(job->summary));
            if (job->extremes && column->temp_stats_minmax().count < 0)
                column->setTemp_stats_minmax(*job->extremes);
            const bool made = image != nullptr;
            column->setTemp_image(std::move(image));
            if (made && request.target && request.callback)
                request.callback();
        };
    });
}

bool DSMiniChartBuilder::inputsAreFor(const DSTable *table) const
{
    return (m_inputs ? m_inputs().table : nullptr) == table;
}

void DSMiniChartBuilder::updateImage(const Request &request)
{
    Image image = buildImage(request.column);
    const bool made = image != nullptr;
    request.column->setTemp_image(std::move(image));
    if (made && request.target && request.callback)
        request.callback();
}

DSMiniChartBuilder::Image DSMiniChartBuilder::buildImage(DSColumn *column)
{
    DSStyle *style = currentInputs().style;
    if (column->treat_as_categories() || ds_object_cast<DSIndicatorColumn>(column)) {
        if (!keptSummary(column)) {
            const DSMiniChartInputs inputs = currentInputs();
            const DSTable *table = column->table();
            const double significance = table ? 1 - table->confidence_level() : NAN;
            keepSummary(column, column->summaryForMask(ds_mask_data(inputs.include_mask),
                                                       ds_mask_length(inputs.include_mask), significance));
        }
        return imageForSummary(keptSummary(column).get(), nullptr, style);
    }
    if (ds_object_cast<DSNumericColumn>(column))
        return imageForNumericColumn(column, style);
    if (ds_object_cast<DSTextColumn>(column))
        return imageForTextColumn(column, style);
    if (ds_object_cast<DSTimeColumn>(column))
        return imageForTimeColumn(column, style);
    return nullptr;
}

void DSMiniChartBuilder::beginCanvas()
{
    canvas().clear();
    canvas().saveGState();
    canvas().setFillColor({1, 1, 1, 1});
    canvas().fillRect(k_white_band);
    canvas().restoreGState();
}

DSMiniChartBuilder::Image DSMiniChartBuilder::finishCanvas() const
{
    auto image = std::make_shared<QImage>(canvas().makeImage());
    image->setDevicePixelRatio(2);
    return image;
}

DSMiniChartBuilder::Image DSMiniChartBuilder::imageForNumericColumn(DSColumn *column, DSStyle *style)
{
    auto *numbers = ds_object_cast<DSNumericColumn>(column);
    if (!numbers)
        return nullptr;
    const DSMiniChartInputs inputs = currentInputs();
    const uint8_t *include = ds_mask_data(inputs.include_mask);
    const qint64 includeLength = ds_mask_length(inputs.include_mask);
    const ds_stats_s range = extremesForColumn(numbers, inputs);
    beginCanvas();
    if (!style)
        return finishCanvas();
    const int scheme = numbers->resolutionScheme();
    if (column->treat_as_survival_times()) {
        double min = range.min, max = range.max;
        ds_decimal_s resolution{1, 1, 0};
        if (ds_nice_resolution(1, 7, unsigned(scheme), &min, &max, &resolution) > 0)
            drawSurvivalSteps(column, include, includeLength, min, max, style, [&](const DSPoint *points, int64_t count) {
                DSStatSurvivalCurvePainter::drawPoints(points, count, min, max, resolution, scheme, style, k_plot,
                                                       &canvas());
            });
        return finishCanvas();
    }
    ds_decimal_s resolution{1, 1, 0};
    const std::optional<QVariantList> bins =
        DSStatHistogramPainter::binsForColumnInRange(numbers, include, includeLength, 1, range.min, range.max, &resolution);
    if (bins) {
        style->push();
        for (const QString &key : {QStringLiteral("HistogramValueTextStyle"), QStringLiteral("HistogramCountTextStyle")})
            style->setTextStyle(nullptr, key);
        DSStatHistogramPainter::drawHistogram(*bins, resolution, scheme, k_white_band.height() - 3.5, style, k_plot,
                                              &canvas());
        style->pop();
    }
    return finishCanvas();
}

ds_stats_s DSMiniChartBuilder::extremesForColumn(DSNumericColumn *column, const DSMiniChartInputs &inputs)
{
    const uint8_t *zoom = ds_mask_data(inputs.zoom_mask);
    const qint64 zoomLength = ds_mask_length(inputs.zoom_mask);
    // The column's cached extremes are those of the list's row mask: they
    // serve (and are filled) only while the zoom mask is that mask.
    if (inputs.zoom_mask != inputs.include_mask)
        return column->calculateStatsWithMask(zoom, zoomLength, ds_stats_extremes);
    if (column->temp_stats_minmax().count >= 0)
        return column->temp_stats_minmax();
    // The pass that read the values found their extremes: the picture needs
    // no other. Not kept as the column's statistics, whose count they lack.
    if (const std::optional<ds_value_range> known = zoom ? std::nullopt : column->knownExtremes()) {
        ds_stats_s range = ds_stats_not_computed();
        range.min = known->low;
        range.max = known->high;
        return range;
    }
    const ds_stats_s extremes = column->calculateStatsWithMask(zoom, zoomLength, ds_stats_extremes);
    if (t_job)
        t_job->extremes = extremes;
    else
        column->setTemp_stats_minmax(extremes);
    return extremes;
}

void DSMiniChartBuilder::drawSurvivalSteps(DSColumn *column, const uint8_t *include, qint64 includeLength, double min,
                                           double max, DSStyle *style,
                                           const std::function<void(const DSPoint *, int64_t)> &drawCurve)
{
    const ds_survival_s *steps = nullptr;
    const double *times = nullptr;
    qint64 events = 0;
    const qint64 points = column->getSurvivalFunction(&steps, &times, &events, include, includeLength);
    if (points <= 0 || events <= 0 || steps[0].at_risk <= 0)
        return;
    const std::vector<DSPoint> line = stepsByPixelColumn(times, steps, events, min, max, k_plot.width());
    style->push();
    for (const QString &key : {QStringLiteral("HistogramValueTextStyle"), QStringLiteral("SurvivorshipLevelTextStyle")})
        style->setTextStyle(nullptr, key);
    drawCurve(line.data(), int64_t(line.size()));
    // Censored times after the last event continue the curve, dashed.
    if (events < points)
        DSStatSurvivalCurvePainter::drawSurvivalExtension(steps + events - 1, times + events - 1, points - events + 1, min,
                                                          max, style, k_plot, &canvas());
    style->pop();
}

DSMiniChartBuilder::Image DSMiniChartBuilder::imageForTextColumn(DSColumn *column, DSStyle *style)
{
    auto *texts = ds_object_cast<DSTextColumn>(column);
    if (!texts)
        return nullptr;
    const DSMiniChartInputs inputs = currentInputs();
    const qint64 distinct = texts->distinctCountForMask(ds_mask_data(inputs.include_mask), ds_mask_length(inputs.include_mask));

    beginCanvas();
    const DSPlatformNumberFormatter *formatter = style ? style->numberFormatterForKey(QStringLiteral("ValueCountFormatter")) : nullptr;
    const std::shared_ptr<const DSTextStyle> textStyle = style ? style->textStyleForKey(QStringLiteral("ValueCountTextStyle")) : nullptr;
    if (textStyle) {
        const QString number = formatter ? formatter->stringFromNumber(double(distinct)) : QString::number(distinct);
        const DSTextLine line = DSTextLine::make(QStringLiteral("(%1)").arg(number),
                                                 textStyle->font(), textStyle->color());
        canvas().setTextPosition(k_count_centre_x - line.width / 2, k_count_baseline_y);
        canvas().drawTextLine(line);
    }
    return finishCanvas();
}

DSMiniChartBuilder::Image DSMiniChartBuilder::imageForTimeColumn(DSColumn *column, DSStyle *style)
{
    auto *times = ds_object_cast<DSTimeColumn>(column);
    if (!times)
        return nullptr;
    const DSMiniChartInputs inputs = currentInputs();
    const uint8_t *include = ds_mask_data(inputs.include_mask);
    const qint64 includeLength = ds_mask_length(inputs.include_mask);
    const bool survival = column->treat_as_survival_times();
    const ds_time_stats_s stats = survival ? times->calculateStatsForMask(ds_mask_data(inputs.zoom_mask), ds_mask_length(inputs.zoom_mask), 1)
                                           : times->calculateStatsForMask(include, includeLength, 1);
    if (std::isnan(stats.min_start))
        return nullptr;
    beginCanvas();
    if (!style)
        return finishCanvas();
    if (survival) {
        const double from = stats.min_start, to = stats.max_end;
        drawSurvivalSteps(column, include, includeLength, from, to, style, [&](const DSPoint *points, int64_t count) {
            DSStatSurvivalCurvePainter::drawPoints(points, count, from, to, style, k_plot, &canvas());
        });
        return finishCanvas();
    }
    const int64_t unit = ds_time_unit_for_thumbnail(stats);
    if (const std::optional<QVariantList> bins = times->binsForMask(include, includeLength, stats, unit)) {
        style->push();
        for (const QString &key : {QStringLiteral("TimelineValueTextStyle"), QStringLiteral("TimelineCountTextStyle")})
            style->setTextStyle(nullptr, key);
        // Plain counts: no significance, no average.
        DSStatTimelinePainter::drawTimeline(*bins, unit, times->relativeTimeUnit(), NAN, QString(), style, k_plot,
                                            &canvas());
        style->pop();
    }
    return finishCanvas();
}

DSMiniChartBuilder::Image DSMiniChartBuilder::imageForSummary(const DSColumnSummary *summary,
                                                              const DSColumnCategory *focus, DSStyle *)
{
    beginCanvas();
    // No bar (no summary, no category with rows): plain white.
    if (summary) {
        const DSCovariateCellProportionBarPainter::Bar bar =
            DSCovariateCellProportionBarPainter::newProportionBarForSummary(*summary, focus, true);
        if (!bar.empty())
            DSCovariateCellProportionBarPainter::drawProportionBar(bar, k_white_band, &canvas());
    }
    return finishCanvas();
}
