/*
 * Draws a small survival curve in each cell, or survival bands when the table's bar_chart_type is
 * 2, with one common time axis as the legend. objectArrayForColumns comes first: it stores the
 * shared time range and resolution in temp_min, temp_max and temp_resolution, which the cell and
 * legend drawing read later, and packs copies of each cell's steps and times into a QVariantMap.
 * readCell unpacks that map for the median label and the drawing. Cells come from groups of the
 * first column when byIndex is given, otherwise from the columns themselves.
 */
#include "charts/DSCovariateCellSurvivalCurvePainter.h"

#include "charts/DSStatHistogramPainter.h"
#include "charts/DSStatPicturePainter.h"
#include "charts/DSStatSurvivalCurvePainter.h"
#include "charts/DSStatTimelinePainter.h"
#include "charts/DSStyle.h"
#include "model/DSColumnSelection.h"
#include "model/DSDurationFormatter.h"
#include "model/DSNumericColumn.h"
#include "model/DSTable.h"
#include "model/DSTimeColumn.h"

#include <QVariantMap>

#include <vector>

namespace {

// A cell object's arrays, read back.
struct CellSurvival
{
    // Owns the bytes that timeData() and steps() point into, so those pointers hold only as long
    // as this object lives.
    QByteArray times, values;
    qint64 events = 0;
    // The number of steps in use, read from the key censored_count. Steps 0 to events - 1 form the
    // curve, and those from events to count - 1 the extension after it.
    qint64 count = 0;
    const double *timeData() const { return reinterpret_cast<const double *>(times.constData()); }
    const ds_survival_s *steps() const { return reinterpret_cast<const ds_survival_s *>(values.constData()); }
};

CellSurvival readCell(const QVariant &object)
{
    const QVariantMap map = object.toMap();
    return {map.value(QStringLiteral("times")).toByteArray(), map.value(QStringLiteral("values")).toByteArray(),
            map.value(QStringLiteral("uncensored_count")).toLongLong(),
            map.value(QStringLiteral("censored_count")).toLongLong()};
}

qint64 barChartType(DSColumn *column)
{
    DSTable *table = column ? column->table() : nullptr;
    return table ? table->integerForKey(QStringLiteral("bar_chart_type")) : 0;
}

} // namespace

// count is the length of both arrays and is also stored as censored_count; the grouped path in
// objectArrayForColumns then replaces that entry with the group's own number.
QVariant DSCovariateCellSurvivalCurvePainter::cellObject(const ds_survival_s *steps, const double *times,
                                                         qint64 count, qint64 events)
{
    // Copies: the column's survival buffers are overwritten by its next
    // survival request, while the cells are kept until the next drawing.
    return QVariantMap{
        {QStringLiteral("times"), QByteArray(reinterpret_cast<const char *>(times), count * qint64(sizeof(double)))},
        {QStringLiteral("values"),
         QByteArray(reinterpret_cast<const char *>(steps), count * qint64(sizeof(ds_survival_s)))},
        {QStringLiteral("uncensored_count"), events},
        {QStringLiteral("censored_count"), count}};
}

bool DSCovariateCellSurvivalCurvePainter::willDrawColumns(const DSColumnSelection &columns)
{
    const QList<DSColumn *> list = columns.columns();
    if (list.isEmpty())
        return false;
    // Each flag starts true and is cleared by the first column that does not fit. A time-of-day
    // column next to a time column of the other kind clears both timeOfDay and notTimeOfDay, so
    // such a mixed selection is turned down.
    bool numeric = true, time = true, timeOfDay = true, notTimeOfDay = true;
    for (DSColumn *column : list) {
        if (!column->treat_as_survival_times())
            return false;
        auto *times = ds_object_cast<DSTimeColumn>(column);
        numeric = numeric && ds_object_cast<DSNumericColumn>(column);
        time = time && times;
        timeOfDay = timeOfDay && times && times->isTimeOfDay();
        notTimeOfDay = notTimeOfDay && times && !times->isTimeOfDay();
    }
    return numeric || (time && (timeOfDay || notTimeOfDay));
}

// Takes the union of the columns' ranges, so that all cells share one scale: ranges 2 to 10 and 0
// to 7 give 0 to 10. The rows are those of the zoom mask, not of the include mask that the curves
// are computed from. Both ends stay NaN if no column yields a range.
void DSCovariateCellSurvivalCurvePainter::timeRange(const DSColumnSelection &columns, const uint8_t *zoom,
                                                    qint64 zoomLength, double *min, double *max,
                                                    ds_decimal_s *resolution)
{
    *min = *max = NAN;
    *resolution = {0, 0, 0};
    const QList<DSColumn *> list = columns.columns();
    for (DSColumn *column : list) {
        double low = NAN, high = NAN;
        if (auto *numbers = ds_object_cast<DSNumericColumn>(column)) {
            const ds_stats_s range = numbers->calculateStatsWithMask(zoom, zoomLength, ds_stats_extremes);
            low = range.min;
            high = range.max;
        } else if (auto *times = ds_object_cast<DSTimeColumn>(column)) {
            const ds_time_stats_s range = times->calculateStatsForMask(zoom, zoomLength, ds_stats_extremes);
            low = range.min_start;
            high = range.max_end;
        } else {
            continue;
        }
        if (std::isnan(low))
            continue;
        if (std::isnan(*min) || low < *min)
            *min = low;
        if (std::isnan(*max) || high > *max)
            *max = high;
    }
    // Only a numeric first column gets a resolution; for time columns it stays zero, and
    // drawLegendForObjectArray does not pass it to the timeline.
    if (auto *numbers = ds_object_cast<DSNumericColumn>(list.value(0)); numbers && !std::isnan(*min))
        ds_nice_resolution(5, 7, unsigned(numbers->resolutionScheme()), min, max, resolution);
}

QVariantList DSCovariateCellSurvivalCurvePainter::objectArrayForColumns(const DSColumnSelection &columns,
                                                                        const int32_t *byIndex, qint64 count,
                                                                        DSStyle *, const uint8_t *include,
                                                                        qint64 includeLength, const uint8_t *zoom,
                                                                        qint64 zoomLength)
{
    timeRange(columns, zoom, zoomLength, &temp_min, &temp_max, &temp_resolution);
    const QList<DSColumn *> list = columns.columns();
    DSColumn *first = list.value(0);

    QVariantList objects;
    if (!first)
        return objects;
    if (byIndex) {
        const ds_survival_s *steps = nullptr;
        const double *times = nullptr;
        std::vector<qint64> censored(size_t(std::max<qint64>(count, 0))), uncensored(censored.size());
        const qint64 m = first->getMultipleSurvivalFunctions(&steps, &times, byIndex, count, censored.data(),
                                                             uncensored.data(), include, includeLength);
        if (m <= 0)
            return objects;
        for (qint64 g = 0; g < count; ++g) {
            // The groups share one times array of m entries, while their steps lie one after
            // another in blocks of m: with m = 10, group 2 has steps 20 to 29. Each cell copies
            // all m entries, and its two counts say how many of them are drawn.
            QVariantMap cell = cellObject(steps + g * m, times, m, uncensored[size_t(g)]).toMap();
            cell[QStringLiteral("censored_count")] = censored[size_t(g)];
            objects.append(cell);
        }
        return objects;
    }
    for (DSColumn *column : list) {
        const ds_survival_s *steps = nullptr;
        const double *times = nullptr;
        qint64 events = 0;
        const qint64 n = column->getSurvivalFunction(&steps, &times, &events, include, includeLength);
        if (n > 0 && events > 0)
            objects.append(cellObject(steps, times, n, events));
    }
    return objects;
}

bool DSCovariateCellSurvivalCurvePainter::willDrawCellForObject(const QVariant &object)
{
    return object.toMap().value(QStringLiteral("uncensored_count")).toLongLong() > 0;
}

DSRect DSCovariateCellSurvivalCurvePainter::innerBoundsForCellBounds(const DSRect &bounds)
{
    // drawLegendForObjectArray repeats these 25-point margins for its axis, so a change here needs
    // the same change there.
    return ds_rect_make(bounds.minX() + 25, bounds.minY(), bounds.width() - 50, 30);
}

QString DSCovariateCellSurvivalCurvePainter::secondaryLabelForObject(const QVariant &object, DSColumn *column,
                                                                     DSStyle *)
{
    DSTable *table = column ? column->table() : nullptr;
    if (!table || !table->boolForKey(QStringLiteral("show_survival_medians")))
        return {};
    const CellSurvival cell = readCell(object);
    if (cell.count <= 0)
        return {};
    if (barChartType(column) == 2)
        return DSStatSurvivalCurvePainter::medianRangeStringForColumn(column, cell.steps(), cell.timeData(),
                                                                      cell.events, cell.steps()[0].at_risk);
    const QString median =
        DSStatSurvivalCurvePainter::medianValueStringForColumn(column, cell.steps(), cell.timeData(), cell.count);
    return median.isNull() ? QString() : QStringLiteral("med. = %1").arg(median);
}

void DSCovariateCellSurvivalCurvePainter::drawCellForObject(const QVariant &object, DSColumn *column, DSStyle *style,
                                                            const DSRect &bounds, bool, DSGraphicsContext *context)
{
    const CellSurvival cell = readCell(object);
    if (!style || cell.events <= 0)
        return;
    // The three text styles are taken away for this cell only, and the pop at the end brings them
    // back, so a return added between the two would leave the style changed.
    style->push();
    for (const char *key : {"HistogramValueTextStyle", "TimelineValueTextStyle", "SurvivorshipLevelTextStyle"})
        style->setTextStyle(nullptr, QString::fromLatin1(key));
    if (barChartType(column) == 2) {
        DSStatSurvivalCurvePainter::drawSurvivalBands(cell.steps(), cell.timeData(), cell.events, temp_min, temp_max,
                                                      temp_resolution,
                                                      1 - DSStatPicturePainter::confidenceLevel(column), column,
                                                      style, bounds, context);
    } else {
        DSStatSurvivalCurvePainter::drawSurvivalCurve(cell.steps(), cell.timeData(), cell.events, temp_min, temp_max,
                                                      temp_resolution, column, style, bounds, context);
        // The extension starts at the last step of the curve so that the two parts join: with
        // events 5 and count 8 it begins at step 4 and covers 4 steps, 4 to 7.
        if (cell.events < cell.count)
            DSStatSurvivalCurvePainter::drawSurvivalExtension(cell.steps() + cell.events - 1,
                                                              cell.timeData() + cell.events - 1,
                                                              cell.count - cell.events + 1, temp_min, temp_max,
                                                              style, bounds, context);
    }
    style->pop();
}

QVariant DSCovariateCellSurvivalCurvePainter::drawLegendForObjectArray(const QVariantList &,
                                                                       const DSColumnSelection &columns,
                                                                       DSStyle *style, const DSRect &bounds,
                                                                       const DSRect &, bool,
                                                                       DSGraphicsContext *context)
{
    DSColumn *first = columns.columns().value(0);
    // Written as a negation so that NaN ends, left when no column had a range, are turned down
    // along with a range of zero length, which would divide by zero below.
    if (!style || !first || !(temp_max > temp_min))
        return {};
    const double scale = (bounds.width() - 50) / (temp_max - temp_min);
    // Maps temp_min to 25 points from the left edge and temp_max to 25 from the right. For a range
    // of 10 to 50 in bounds 450 wide starting at x 0, scale is 400 / 40 = 10 and the offset 25 -
    // 100 = -75, so 10 lands at 25 and 50 at 425.
    const DSAffineTransform axis{scale, 0, 0, 1, bounds.minX() + 25 - temp_min * scale, bounds.maxY()};
    if (auto *numbers = ds_object_cast<DSNumericColumn>(first)) {
        const std::unique_ptr<DSDurationFormatter> formatter = numbers->NSNumberFormatter();
        style->push();
        // The style gets a bare pointer while formatter is owned by this block, so the pop has to
        // come before the block ends.
        style->setNumberFormatter(formatter.get(), QStringLiteral("HistogramValueFormatter"));
        style->setBoolValue(true, QStringLiteral("HistogramLeadFromTop"));
        DSStatHistogramPainter::layoutAndDrawHistogramLabels(temp_min, temp_max, axis, style, temp_resolution,
                                                             numbers->resolutionScheme(), context);
        style->pop();
    } else if (auto *times = ds_object_cast<DSTimeColumn>(first)) {
        DSStatTimelinePainter::layoutAndDrawTimelineLabelsWithLines(temp_min, temp_max, axis, 1,
                                                                    times->relativeTimeUnit(), style, context);
    }
    return {};
}
