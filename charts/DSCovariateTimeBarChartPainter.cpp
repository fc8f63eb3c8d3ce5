/*
 * Turns the periods of a time column's summary into bars, as raw counts or as counts scaled to a
 * rate with bounds, then hands them to the inherited bar drawing or lists them as table rows.
 * Drawing and listing both go through barsForCategories, so they share scaling and order. That
 * method reads the unit from m_timeUnit, not from its arguments, so the member has to be set from
 * the summary before the call. Static functions turn the unit into wording, a multiplier and a
 * base span, and agree that hours end at unit 8.
 */
#include "charts/DSCovariateTimeBarChartPainter.h"

#include "charts/DSStatPicturePainter.h"
#include "charts/DSStyle.h"
#include "charts/DSTextStyle.h"
#include "charts/ds_one_variable_drawing.h"
#include "model/DSColumn.h"
#include "model/DSColumnSelection.h"
#include "model/DSColumnSummary.h"
#include "model/DSTable.h"
#include "model/DSTimeColumnCategory.h"
#include "model/util/ds_text_drawing.h"

#include <QSet>

#include <algorithm>

namespace {

QString formattedRate(DSStyle *style, double value)
{
    return ds_formatted_number(style->numberFormatterForKey(QStringLiteral("TimeBarChartRateFormatter")), value);
}

} // namespace

QString DSCovariateTimeBarChartPainter::rateAdjective(int64_t unit)
{
    static const char *const kDays[] = {"daily", "7-day", "30-day", "90-day", "180-day"};
    if (unit <= 8)
        return QStringLiteral("hourly");
    // Units 9 to 13 index the table, so 11 gives kDays[2], "30-day"; the two range checks keep
    // other values out of the array.
    if (unit >= 14)
        return QStringLiteral("annual");
    return QString::fromLatin1(kDays[unit - 9]);
}

double DSCovariateTimeBarChartPainter::rateMultiplier(int64_t unit)
{
    static const double kDays[] = {1, 7, 30, 90, 180};
    if (unit <= 8)
        return 1;
    return unit >= 14 ? 365.25 : kDays[unit - 9];
}

double DSCovariateTimeBarChartPainter::rateSpanSeconds(int64_t unit)
{
    return unit <= 8 ? 3600 : 86400;
}

QString DSCovariateTimeBarChartPainter::secondaryTitleForColumns(const DSColumnSelection &columns,
                                                                 const DSColumnSelection &)
{
    DSColumn *column = columns.columnAtIndex(0);
    if (!column || barChartType(column->table()) != 2)
        return {};
    const auto summary = column->temp_summary();
    // Without a cached summary the title uses the unit last stored in the member, which starts at
    // 0 and so reads "hourly".
    const int64_t unit = summary ? summary->time_unit() : m_timeUnit;
    return QStringLiteral("Estimated %1 arrival rate").arg(rateAdjective(unit));
}

bool DSCovariateTimeBarChartPainter::willDrawColumns(const DSColumnSelection &columns,
                                                     const DSColumnSelection &covariates)
{
    return covariates.count() == 0 && columns.count() == 1 && columns.allTime() && !columns.anySurvivalTimes();
}

double DSCovariateTimeBarChartPainter::maximumRangeWidthForColumn(DSColumn *column, DSStyle *style)
{
    const auto summary = column ? column->temp_summary() : nullptr;
    const auto valueStyle = style->textStyleForKey(QStringLiteral("TimeBarChartValueTextStyle"));
    if (!summary || !valueStyle)
        return 0;
    const bool missingShown = showsMissing(column->table());
    QSet<QString> measured;
    double widest = 0;
    for (const auto &category : summary->categories()) {
        const auto *period = dynamic_cast<const DSTimeColumnCategory *>(category.get());
        // Categories of another type, missing periods the table hides and periods without a lower
        // bound take no width; if none is left the result is 0.
        if (!period || (period->is_missing() && !missingShown) || std::isnan(period->count_lower_ci()))
            continue;
        const QString text = QStringLiteral("%1 - %2").arg(formattedRate(style, period->count_lower_ci() * 365.25),
                                                           formattedRate(style, period->count_upper_ci() * 365.25));
        if (!measured.contains(text)) {
            measured.insert(text);
            widest = std::max(widest, ds_text_width(text, valueStyle->font()));
        }
    }
    return widest;
}

std::vector<DSBarChartBar> DSCovariateTimeBarChartPainter::barsForCategories(
    const QList<std::shared_ptr<DSColumnCategory>> &categories, DSTable *table, DSStyle *style)
{
    const int64_t type = barChartType(table);
    std::vector<DSBarChartBar> bars;
    for (const auto &category : categories) {
        const auto *period = dynamic_cast<const DSTimeColumnCategory *>(category.get());
        if (!period)
            continue;
        DSBarChartBar bar;
        bar.label = period->formattedValue();
        // The period's own index is kept because the position in the vector stops matching it once
        // bars are sorted or a category is skipped.
        bar.category_index = period->index();
        if (type == 0) {
            bar.value = double(period->count());
            // infoForColumns passes no style, as its rows carry plain numbers and need no
            // formatted label.
            if (style)
                bar.value_label = ds_formatted_number(
                    style->numberFormatterForKey(QStringLiteral("TimeBarChartCountFormatter")), bar.value);
        } else {
            // The interval in seconds becomes a number of hours or days, over which the multiplier
            // is spread. With unit 11 and a period of 31 days (2678400 seconds) this is 30 / 31,
            // so 62 arrivals become 60 per 30 days; the bounds take the same factor.
            const double perSpan = rateMultiplier(m_timeUnit) / (period->interval() / rateSpanSeconds(m_timeUnit));
            bar.value = double(period->count()) * perSpan;
            bar.min_value = period->count_lower_ci() * perSpan;
            bar.max_value = period->count_upper_ci() * perSpan;
            if (style)
                bar.value_label = QStringLiteral("%1 - %2").arg(formattedRate(style, bar.min_value), formattedRate(style, bar.max_value));
        }
        bars.push_back(std::move(bar));
    }
    // Sorts by the bar's value, largest first, which in rate charts is the rate and not the count;
    // the stable sort leaves equal bars in category order.
    if (table && table->boolForKey(QStringLiteral("sort_by_prevalence")))
        std::stable_sort(bars.begin(), bars.end(), [](const auto &l, const auto &r) { return l.value > r.value; });
    return bars;
}

DSSize DSCovariateTimeBarChartPainter::minimumSizeForColumns(const DSColumnSelection &columns,
                                                             const DSColumnSelection &covariates, DSStyle *style,
                                                             const uint8_t *mask, qint64 length)
{
    DSColumn *column = columns.columnAtIndex(0);
    // Has to precede the base call, so that an override reached from there reads this column's
    // unit; without a summary the earlier unit stays.
    if (column && column->temp_summary())
        m_timeUnit = column->temp_summary()->time_unit();
    return DSCovariateBarChartPainter::minimumSizeForColumns(columns, covariates, style, mask, length);
}

void DSCovariateTimeBarChartPainter::drawColumns(const DSColumnSelection &columns, const DSColumnSelection &,
                                                 const uint8_t *include, qint64 includeLength, const uint8_t *,
                                                 qint64, DSStyle *style, const DSRect &bounds,
                                                 const DSRect &dirtyRect, bool, DSGraphicsContext *context)
{
    DSColumn *column = columns.columnAtIndex(0);
    if (!column)
        return;
    const auto summary = DSStatPicturePainter::summaryForColumn(column, include, includeLength);
    // barsForCategories scales by this member, so it is refreshed from the summary just obtained
    // for the include mask; a unit left from another column would give wrong rates.
    m_timeUnit = summary->time_unit();
    const auto bars = barsForCategories(summary->categories(), column->table(), style);
    // The timeline's colours and value text are put under the bar chart's keys on a pushed level,
    // so the pop after drawing takes the replacements away again.
    style->push();
    style->setColor(style->colorForKey(QStringLiteral("TimelineFillColorKey")), QStringLiteral("BarChartFillColor"));
    style->setColor(style->colorForKey(QStringLiteral("TimelineUncertainColorKey")),
                    QStringLiteral("BarChartUncertainColor"));
    style->setTextStyle(style->textStyleForKey(QStringLiteral("TimeBarChartValueTextStyle")),
                        QStringLiteral("BarChartValueTextStyle"));
    // Only count charts pass the inherited count width; rate labels are ranges, so NAN goes in its
    // place.
    const double valueWidth = barChartType(column->table()) == 0 ? m_maxCountWidth : NAN;
    drawBarChart(bars, style, -1, m_maxLabelWidth, valueWidth, NAN, 0, bounds, dirtyRect, context);
    style->pop();
}

QList<QVariantList> DSCovariateTimeBarChartPainter::infoForColumns(const DSColumnSelection &columns,
                                                                   const DSColumnSelection &, const uint8_t *include,
                                                                   qint64 includeLength, const uint8_t *, qint64)
{
    DSColumn *column = columns.columnAtIndex(0);
    if (!column)
        return {};
    // Decides both the header and the row shape, so the two must change together: four cells for
    // rates, two for counts.
    const bool rates = barChartType(column->table()) != 0;
    QList<QVariantList> rows;
    if (rates)
        rows.append({column->name(), QStringLiteral("rate"), QStringLiteral("lower rate"), QStringLiteral("upper rate")});
    else
        rows.append({column->name(), QStringLiteral("count")});
    const auto summary = DSStatPicturePainter::summaryForColumn(column, include, includeLength);
    m_timeUnit = summary->time_unit();
    for (const DSBarChartBar &bar : barsForCategories(summary->categories(), column->table(), nullptr)) {
        if (rates)
            rows.append({bar.label, bar.value, bar.min_value, bar.max_value});
        else
            rows.append({bar.label, bar.value});
    }
    return rows;
}
