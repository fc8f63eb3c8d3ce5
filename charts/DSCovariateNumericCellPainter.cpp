/*
 * Computes the statistics and the common value range behind numeric cells, for single columns or
 * for the differences between paired columns. objectArrayForColumns merges the extremes of the
 * zoomed rows, rounds them to a bin width and passes the result with the include mask to
 * objectArrayForNumericColumns, which subclasses fill in. It also leaves the range in the temp_
 * fields, and drawLegendForObjectArray draws its axis from them, so the objects must be collected
 * before the legend is drawn. Both steps take the resolution scheme from the last column, so they
 * need the same selection.
 */
#include "charts/DSCovariateNumericCellPainter.h"

#include "charts/DSCovariatePicturePainter.h"
#include "charts/DSStyle.h"
#include "model/DSColumnSelection.h"
#include "model/DSDurationFormatter.h"
#include "model/DSNumericColumn.h"
#include "model/DSTable.h"
#include "model/util/ds_stats.h"

#include <algorithm>

bool DSCovariateNumericCellPainter::showsPairedDifferences(const DSColumnSelection &columns)
{
    const DSTable *table = columns.table();
    return columns.count() > 1 && table && table->boolForKey(QStringLiteral("show_paired_differences"));
}

bool DSCovariateNumericCellPainter::willDrawColumnsOfGraphType(const DSColumnSelection &columns, qint64 graphType)
{
    const DSTable *table = columns.table();
    // The qualified call bypasses virtual dispatch, so an override of willDrawColumns can call
    // this helper without recursing into itself.
    return DSCovariateNumericCellPainter::willDrawColumns(columns) && table &&
           table->integerForKey(QStringLiteral("covariate_graph_type")) == graphType;
}

int DSCovariateNumericCellPainter::schemeOf(DSColumn *column)
{
    const auto *numeric = ds_object_cast<DSNumericColumn>(column);
    return numeric ? numeric->resolutionScheme() : 0;
}

std::vector<ds_stats_s> DSCovariateNumericCellPainter::statsForCells(const DSColumnSelection &columns,
                                                                     const int32_t *byIndex, qint64 count,
                                                                     const uint8_t *mask, qint64 length,
                                                                     uint64_t options)
{
    std::vector<ds_stats_s> records;
    // An index takes precedence over paired differences, and only column 0 is split by it. If that
    // column is not numeric the result is an empty vector, not a vector of empty records.
    if (byIndex) {
        if (auto *column = ds_object_cast<DSNumericColumn>(columns.columnAtIndex(0))) {
            // A negative count is clamped first, because converting it to size_t would ask for an
            // enormous vector.
            records.resize(size_t(std::max<qint64>(count, 0)));
            column->calculateMultipleStats(records.data(), count, byIndex, mask, length, options);
        }
        return records;
    }
    if (showsPairedDifferences(columns)) {
        for (const ColumnPair &pair : columnPairsForColumns(columns)) {
            auto *first = ds_object_cast<DSNumericColumn>(pair.first);
            auto *second = ds_object_cast<DSNumericColumn>(pair.second);
            // The method is called on the second column with the first as argument, which matches
            // the second minus first order of ColumnPair. A pair with a non-numeric member still
            // adds an empty record, so record i belongs to pair i.
            records.push_back(first && second
                                  ? second->calculateStatsForDifferencesOverColumn(first, mask, length, options)
                                  : ds_stats_empty());
        }
        return records;
    }
    for (DSColumn *c : columns.columns()) {
        auto *column = ds_object_cast<DSNumericColumn>(c);
        records.push_back(column ? column->calculateStatsWithMask(mask, length, options) : ds_stats_empty());
    }
    return records;
}

QList<DSCovariateNumericCellPainter::ColumnPair>
DSCovariateNumericCellPainter::columnPairsForColumns(const DSColumnSelection &columns)
{
    QList<ColumnPair> pairs;
    const qsizetype n = columns.count();
    if (n < 2)
        return pairs;
    const DSTable *table = columns.table();
    // Without a table the value 1 leads to the default branch. Each branch yields n - 1 pairs, but
    // the sign differs: for two columns A and B, cases 2 and 0 give B − A while the default gives
    // A − B.
    switch (table ? table->integerForKey(QStringLiteral("paired_differences_relative_to")) : 1) {
    case 2:
        // Columns A, B, C give (A, B) and (B, C), that is B − A and C − B.
        for (qsizetype i = 1; i < n; ++i)
            pairs.append(ColumnPair(columns.columnAtIndex(i - 1), columns.columnAtIndex(i)));
        break;
    case 0:
        // Columns A, B, C give (A, B) and (A, C), that is B − A and C − A.
        for (qsizetype i = 1; i < n; ++i)
            pairs.append(ColumnPair(columns.columnAtIndex(0), columns.columnAtIndex(i)));
        break;
    default:
        // Columns A, B, C give (C, A) and (C, B), that is A − C and B − C.
        for (qsizetype i = 0; i < n - 1; ++i)
            pairs.append(ColumnPair(columns.columnAtIndex(n - 1), columns.columnAtIndex(i)));
        break;
    }
    return pairs;
}

QString DSCovariateNumericCellPainter::pairLabel(const ColumnPair &pair)
{
    // The two-argument arg() replaces both markers in one pass, so a column name containing "%1"
    // or "%2" is kept literally.
    return QStringLiteral("%1 \u2212 %2").arg(pair.second->name(), pair.first->name());
}

bool DSCovariateNumericCellPainter::willDrawColumns(const DSColumnSelection &columns)
{
    if (columns.count() == 0)
        return false;
    const DSTable *table = columns.table();
    // Only a count of exactly two is refused here. Three or more columns go on to the checks below
    // even while paired differences are shown.
    if (columns.count() == 2 && table && table->boolForKey(QStringLiteral("show_paired_differences")))
        return false;
    for (DSColumn *column : columns.columns())
        if (!ds_object_cast<DSNumericColumn>(column) || column->treat_as_categories() ||
            column->treat_as_survival_times())
            return false;
    return true;
}

QVariantList DSCovariateNumericCellPainter::objectArrayForColumns(const DSColumnSelection &columns,
                                                                  const int32_t *byIndex, qint64 count,
                                                                  DSStyle *style, const uint8_t *include,
                                                                  qint64 includeLength, const uint8_t *zoom,
                                                                  qint64 zoomLength)
{
    // The highest level among the numeric columns applies to all cells, and never less than 1:
    // levels 0, 3 and 2 give 3.
    qint64 level = 1;
    for (DSColumn *column : columns.columns())
        if (auto *numeric = ds_object_cast<DSNumericColumn>(column))
            level = std::max(level, numeric->histogram_resolution_level());
    const int scheme = columns.count() > 0 ? schemeOf(columns.columnAtIndex(columns.count() - 1)) : 0;

    double min = NAN, max = NAN;
    // NaN never wins a comparison, so the first pair or column sets them.
    const auto widen = [&](double low, double high) {
        // The explicit test is needed because std::min(NaN, low) returns its first argument, so a
        // NaN start would never be replaced.
        min = std::isnan(min) ? low : std::min(min, low);
        max = std::isnan(max) ? high : std::max(max, high);
    };
    if (showsPairedDifferences(columns)) {
        for (const ColumnPair &pair : columnPairsForColumns(columns)) {
            auto *first = ds_object_cast<DSNumericColumn>(pair.first);
            auto *second = ds_object_cast<DSNumericColumn>(pair.second);
            if (!first || !second)
                continue;
            // Extremes of −2 and 5 widen the range to −5 through 5, since min(−2, −5) is −5 and
            // max(5, 2) is 5.
            const ds_stats_s s = second->calculateStatsForDifferencesOverColumn(first, zoom, zoomLength,
                                                                                ds_stats_extremes);
            if (std::isnan(s.min) || std::isnan(s.max))
                continue;
            // Differences are shown on a range symmetric about 0.
            widen(std::min(s.min, -s.max), std::max(s.max, -s.min));
        }
    } else {
        for (DSColumn *column : columns.columns()) {
            auto *numeric = ds_object_cast<DSNumericColumn>(column);
            if (!numeric)
                continue;
            const ds_stats_s s = numeric->calculateStatsWithMask(zoom, zoomLength, ds_stats_extremes);
            // A column without extremes leaves the range to the others. If none has any, min and
            // max are still NaN when they reach ds_nice_resolution.
            if (std::isnan(s.min) || std::isnan(s.max))
                continue;
            widen(s.min, s.max);
        }
    }
    SharedRange range;
    // The range and temp_resolution go in by address, so the copies into the temp_ fields and into
    // SharedRange, and the bin size, must be taken after this call.
    range.bins = ds_nice_resolution(int(level), 7, unsigned(scheme), &min, &max, &temp_resolution);
    temp_min = min;
    temp_max = max;
    range.resolution = ds_resolution_size(unsigned(scheme), temp_resolution);
    range.min = min;
    range.max = max;
    // The range was measured on the zoomed rows, so an included row outside the zoom mask can have
    // a value beyond range.min or range.max.
    return objectArrayForNumericColumns(columns, range, byIndex, count, style, include, includeLength);
}

QVariantList DSCovariateNumericCellPainter::objectArrayForNumericColumns(const DSColumnSelection &,
                                                                         const SharedRange &, const int32_t *,
                                                                         qint64, DSStyle *, const uint8_t *, qint64)
{
    return {};
}

QVariant DSCovariateNumericCellPainter::drawLegendForObjectArray(const QVariantList &,
                                                                 const DSColumnSelection &columns, DSStyle *style,
                                                                 const DSRect &bounds, const DSRect &, bool,
                                                                 DSGraphicsContext *context)
{
    if (columns.count() == 0)
        return {};
    DSColumn *last = columns.columnAtIndex(columns.count() - 1);
    const DSRect inner = innerBoundsForCellBounds(bounds);
    const bool dangle = tickMarksShouldDangleFromTop();
    const double y = dangle ? bounds.maxY() : bounds.maxY() - 16;
    // The style receives only a raw pointer, so this owner must stay alive until the pop below has
    // dropped the setting.
    const std::unique_ptr<DSDurationFormatter> formatter = last->NSNumberFormatter();
    style->push();
    style->setNumberFormatter(formatter.get(), QStringLiteral("HistogramValueFormatter"));
    style->setBoolValue(dangle, QStringLiteral("HistogramLeadFromTop"));
    // The rectangle has no height because tickTransform uses just its left edge, width and bottom.
    DSCovariatePicturePainter::drawNumericTicks(temp_min, temp_max, temp_resolution, schemeOf(last), style,
                                                ds_rect_make(inner.minX(), y, inner.width(), 0), context);
    style->pop();
    return {};
}

bool DSCovariateNumericCellPainter::tickMarksShouldDangleFromTop() const
{
    return true;
}

DSRect DSCovariateNumericCellPainter::innerBoundsForCellBounds(const DSRect &bounds)
{
    // A cell from x 0 to 300 gives an inner span from 25 to 275. The legend takes its left edge
    // and width from here too, which keeps the ticks aligned with the cell contents.
    return ds_rect_make(bounds.minX() + 25, bounds.minY(), bounds.width() - 50, 30);
}
