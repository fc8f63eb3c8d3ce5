/*
 * Builds, draws and hit-tests stacked proportion bars, and hands their numbers out for export. The
 * summaries that extraHeightForColumns stores on the columns feed the legend, the clicks, the
 * export rows and the ungrouped bars, so they must be in place before those are used.
 * objectArrayForColumns then makes the BarObjects, either by counting rows per group or from the
 * summaries, and wraps them in QVariants that the drawing, label, click and export methods unwrap
 * again. A Segment keeps its category's index, -1 on white gaps, which leads a click or an export
 * row back to the category.
 */
#include "charts/DSCovariateCellProportionBarPainter.h"

#include "charts/DSLineStyle.h"
#include "charts/DSStatPieChartPainter.h"
#include "charts/DSStyle.h"
#include "charts/DSTextStyle.h"
#include "charts/ds_one_variable_drawing.h"
#include "model/DSColumn.h"
#include "model/DSColumnCategory.h"
#include "model/DSColumnSelection.h"
#include "model/DSColumnSummary.h"
#include "model/DSIndicatorColumn.h"
#include "model/DSTable.h"
#include "model/util/ds_colors.h"
#include "model/util/ds_labels.h"
#include "model/util/ds_row_weight.h"
#include "model/util/ds_text_drawing.h"
#include "platform/graphics/DSGraphicsContext.h"
#include "platform/sterna/sterna.h"

#include <QSet>

#include <algorithm>

namespace {

using BarPainter = DSCovariateCellProportionBarPainter;

constexpr ds_rgba_s kGapWhite{1, 1, 1, 1};
constexpr double kLegendRow = 40;

// The index -1 keeps a gap from answering clicks or matching an export row, and the width 0 leaves
// it without an outline.
BarPainter::Segment whiteGap(double value)
{
    return {kGapWhite, value, -1, 0};
}

// The summary's category with that index, or null.
std::shared_ptr<DSColumnCategory> summaryCategory(DSColumn *column, qint64 index)
{
    if (!column || !column->temp_summary() || index < 0)
        return nullptr;
    return column->temp_summary()->categoryAtIndex(qsizetype(index));
}

// The non-missing categories with rows, in the summary's order: the rows
// of the export.
QList<std::shared_ptr<DSColumnCategory>> exportedCategories(DSColumn *column)
{
    QList<std::shared_ptr<DSColumnCategory>> categories;
    if (!column || !column->temp_summary())
        return categories;
    for (const auto &category : column->temp_summary()->nonempty_categories())
        if (!category->is_missing())
            categories.append(category);
    return categories;
}

} // namespace

DSRect DSCovariateCellProportionBarPainter::stripeForCellBounds(const DSRect &bounds)
{
    // A cell 270 wide with its top at y 100 gets a stripe from x 54 to 254 and from y 48 to 72,
    // which leaves 16 points free on the right. mouseDownInCell calls this too, so clicks follow a
    // change made here.
    return ds_rect_make(54, bounds.maxY() - 52, bounds.width() - 70, 24);
}

DSRect DSCovariateCellProportionBarPainter::boxForCellBounds(const DSRect &bounds)
{
    return ds_rect_make(20, bounds.maxY() - 52, 24, 24);
}

ds_rgba_s DSCovariateCellProportionBarPainter::colorForHue(double hue, qint64 index, qint64 highlight)
{
    ds_rgba_s rgb;
    // Tested first because -1 means no highlight, not a category. A hue can be NaN here, which the
    // callers use for an index without one.
    if (highlight == -1)
        ds_hsl_to_rgb(&rgb, hue, kDSPlainSaturation, kDSPlainLightness);
    else if (index == highlight)
        ds_hsl_to_rgb(&rgb, hue, kDSDarkSaturation, kDSDarkLightness);
    else
        ds_hsl_to_rgb(&rgb, hue, kDSLightSaturation, kDSLightLightness);
    return rgb;
}

BarPainter::Bar DSCovariateCellProportionBarPainter::newProportionBarForSummary(const DSColumnSummary &summary,
                                                                              const DSColumnCategory *focus,
                                                                              bool population)
{
    const bool ci = population && !std::isnan(summary.proportion_lower_ci_total());
    Bar bar;
    double previousMargin = NAN;
    for (const auto &category : summary.nonempty_categories()) {
        if (category->is_missing())
            continue;
        // Each category's margin, the distance from its proportion down to its lower bound, is
        // split into halves on its two sides, and neighbouring halves merge into one gap.
        // Proportions 0.6 and 0.4 with lower bounds 0.5 and 0.3 give gap 0.05, segment 0.5, gap
        // 0.1, segment 0.3 and gap 0.05, which still add up to 1.
        const double margin = category->proportion_of_nonmissing() - category->proportion_lower_ci();
        if (ci)
            bar.push_back(whiteGap(margin / 2 + (std::isnan(previousMargin) ? 0 : previousMargin / 2)));
        Segment segment;
        segment.color = !focus ? category->color()
                               : category->index() == focus->index() ? category->darkColor() : category->lightColor();
        segment.value = ci ? category->proportion_lower_ci() : category->proportion_of_nonmissing();
        segment.index = category->index();
        // An outline also makes drawProportionBar paint a segment that is too narrow to be filled
        // otherwise, so slivers show only in this plain style.
        segment.width = !focus && !ci ? 0.5 : 0;
        bar.push_back(segment);
        previousMargin = margin;
    }
    // Closes the bar with the last category's right half. previousMargin is still NaN if no
    // category was added, and then the bar stays empty.
    if (ci && !std::isnan(previousMargin))
        bar.push_back(whiteGap(previousMargin / 2));
    return bar;
}

// Works in two passes: the first sums row weights per value and cell, the second walks the values
// of each cell in display order and turns the sums into segments, label, anchor and sort key. Both
// values and byIndex are indexed by record number, so they must be at least num_records() long;
// objectArrayForColumns checks this for values. Without a table no row is counted and the bars
// come out empty.
QList<BarPainter::BarObject> DSCovariateCellProportionBarPainter::multipleProportionBars(
    const int32_t *values, qint64 distinct, const int32_t *order, qint64 orderLength, const int32_t *byIndex,
    qint64 count, qint64 highlight, const uint8_t *mask, qint64 length, const uint8_t *missing, qint64 missingLength,
    double significance, const QList<double> &hues, DSTable *table, const DSPlatformNumberFormatter *formatter)
{
    QList<BarObject> bars;
    if (distinct <= 0 || count <= 0)
        return bars;
    std::vector<ds_rgba_s> colors(static_cast<size_t>(distinct));
    for (qint64 v = 0; v < distinct; ++v)
        colors[size_t(v)] = colorForHue(hues.value(qsizetype(v), NAN), v, highlight);

    // counts[v * cells + j]: the weight of value v's rows in cell j.
    std::vector<qint64> counts(size_t(distinct * count), 0), totals(size_t(count), 0);
    const int32_t *weights = nullptr;
    const qint64 numWeights = table ? table->getFrequencyWeights(&weights) : 0;
    const qint64 rows = table ? table->num_records() : 0;
    for (qint64 row = 0; row < rows; ++row) {
        if (!ds_row_admitted(mask, length, row))
            continue;
        // The missing mask holds one bit per row, lowest bit first: row 10 is bit 2 of byte 1.
        // Rows past the end of the mask, and all rows when there is none, count as present.
        if (missing && (row >> 3) < missingLength && (missing[row >> 3] >> (row & 7)) & 1)
            continue;
        const int32_t cell = byIndex[row], v = values[row];
        // Rows outside the known groups or values are dropped before totals is raised, so the
        // proportions in a cell are shares of the rows counted in it.
        if (cell < 0 || cell >= count || v < 0 || v >= distinct)
            continue;
        const qint64 w = ds_row_weight(row, weights, numWeights);
        counts[size_t(v * count + cell)] += w;
        totals[size_t(cell)] += w;
    }

    const bool ci = !std::isnan(significance);
    for (qint64 j = 0; j < count; ++j) {
        BarObject bar;
        bar.index = j;
        double anchor = 0, sortKey = 0, highlightLower = NAN, highlightUpper = NAN, highlightP = NAN;
        double previousMargin = NAN;
        bool beforeHighlight = true;
        const qint64 t = totals[size_t(j)];
        for (qint64 k = 0; k < orderLength; ++k) {
            const qint64 v = order[k];
            if (v < 0 || v >= distinct)
                continue;
            const qint64 n = counts[size_t(v * count + j)];
            const double p = double(n) / double(t);
            double bounds[2] = {p, p};
            if (ci)
                ds_multinomial_confidence_interval(n, t, significance, bounds);
            const double value = bounds[0];
            if (highlight == -1) {
                sortKey += value;
            } else if (v == highlight) {
                sortKey = value;
                highlightLower = value;
                highlightUpper = bounds[1];
                highlightP = p;
                // The anchor is the middle of the highlighted value's share: everything before it
                // plus half of its own. Shares 0.2, 0.5 and 0.3 with the second highlighted give
                // 0.2 + 0.25 = 0.45. Using p instead of the lower bound holds in the confidence
                // style too, because the white halves lie evenly on both sides of a segment.
                anchor += p / 2;
                beforeHighlight = false;
            } else if (beforeHighlight) {
                anchor += p;
            }
            // Comes after the highlight bookkeeping so that a highlighted value without rows in
            // this cell still sets the sort key, the anchor and the label. A cell in which no row
            // was counted has n at 0 for each value, so its bar stays empty and
            // willDrawCellForObject turns it down.
            if (n == 0)
                continue;
            if (ci)
                bar.values.push_back(
                    whiteGap((p - value) / 2 + (std::isnan(previousMargin) ? 0 : previousMargin / 2)));
            bar.values.push_back({colors[size_t(v)], value, v, !ci && highlight == -1 ? 0.5 : 0});
            previousMargin = p - value;
        }
        if (ci && !std::isnan(previousMargin))
            bar.values.push_back(whiteGap(previousMargin / 2));
        if (formatter && highlight != -1)
            bar.label2 = ci ? QStringLiteral("%1 - %2").arg(ds_format_number(formatter, highlightLower),
                                                             ds_format_number(formatter, highlightUpper))
                            : ds_format_number(formatter, highlightP);
        bar.label2_pos = anchor;
        bar.lower_ci = sortKey;
        bars.append(bar);
    }
    return bars;
}

void DSCovariateCellProportionBarPainter::drawProportionBar(const Bar &bar, const DSRect &rect,
                                                            DSGraphicsContext *context)
{
    context->saveGState();
    context->setFillColor(kGapWhite);
    context->fillRect(rect);
    double x = rect.minX();
    for (const Segment &segment : bar) {
        const double w = rect.width() * segment.value;
        if (w > 0.125 || segment.width > 0) {
            const DSRect r = ds_rect_make(x, rect.minY(), w, rect.height());
            context->setFillColor(segment.color);
            context->fillRect(r);
            if (segment.width > 0) {
                context->setLineWidth(segment.width);
                context->strokeRect(r);
            }
        }
        // Runs for skipped segments as well, so the later ones keep the places that
        // mouseDownInCell works out from the same values.
        x += w;
    }
    context->restoreGState();
}

void DSCovariateCellProportionBarPainter::drawProportionBar(const BarObject &bar, DSStyle *style,
                                                            const DSRect &bounds, bool screen,
                                                            DSGraphicsContext *context)
{
    std::vector<DSStatPieChartPainter::Slice> slices;
    // The white gaps become slices as well, so the pie leaves the same share blank as the bar
    // does.
    for (const Segment &segment : bar.values) {
        DSStatPieChartPainter::Slice slice;
        slice.value = segment.value;
        slice.color = segment.color;
        slice.width = segment.width;
        slices.push_back(slice);
    }
    DSStatPieChartPainter::drawPieChart(slices, 0, nullptr, QString(), 0, 0, style, boxForCellBounds(bounds), screen,
                                        context);
    const DSRect stripe = stripeForCellBounds(bounds);
    context->saveGState();
    if (const auto line = style->lineStyleForKey(QStringLiteral("ProportionBarsStrokeWidth")))
        line->configureContext(context);
    // The inset puts the bar's upper and lower edges on the centres of the two lines drawn next,
    // half a point inside the stripe. The lines come last so that the fills do not cover them.
    drawProportionBar(bar.values, stripe.insetBy(0.5, 0.5), context);
    context->strokeLineSegments({{stripe.minX(), stripe.maxY() - 0.5}, {stripe.maxX(), stripe.maxY() - 0.5},
                                 {stripe.minX(), stripe.minY() + 0.5}, {stripe.maxX(), stripe.minY() + 0.5}});
    context->restoreGState();

    const auto text = style->textStyleForKey(QStringLiteral("ProportionBarsPercentageTextStyle"));
    if (bar.label2.isEmpty() || !text)
        return;
    const double w = ds_text_width(bar.label2, text->font());
    const double width = stripe.width(), at = width * bar.label2_pos;
    const double y = stripe.minY() - text->font().size() - 2;
    // The text is centred on the anchor unless it would stick out, and then it is set against the
    // end it would cross. On a stripe 200 wide, text 40 wide anchored at 0.95 would reach 190 + 20
    // = 210, so it is placed at the right end instead.
    if (at + w / 2 > width)
        ds_draw_styled_text(bar.label2, 1, *text, stripe.maxX(), y, context);
    else if (at - w / 2 < 0)
        ds_draw_styled_text(bar.label2, 0, *text, stripe.minX(), y, context);
    else
        ds_draw_styled_text(bar.label2, 2, *text, stripe.minX() + at, y, context);
}

BarPainter::LegendBoxes DSCovariateCellProportionBarPainter::drawLegend(const QList<LegendEntry> &entries,
                                                                     const DSRect &bounds, qint64 highlight,
                                                                     DSStyle *style, const DSRect &dirtyRect,
                                                                     DSGraphicsContext *context)
{
    LegendBoxes boxes;
    const auto normal = style->textStyleForKey(QStringLiteral("ProportionBarsLegendTextStyle"));
    const auto light = style->textStyleForKey(QStringLiteral("ProportionBarsLegendLightTextStyle"));
    context->saveGState();
    if (const auto line = style->lineStyleForKey(QStringLiteral("ProportionBarsLegendStrokeColor")))
        line->configureContext(context);
    double y = bounds.maxY();
    for (const LegendEntry &entry : entries) {
        y -= kLegendRow;
        const DSRect box = ds_rect_make(bounds.minX() + 54.5, y + 4, 20, 20);
        // Recorded before the dirty test, so that after a partial redraw mouseDownInLegend still
        // works for entries that were not repainted. With the area's top at y 100 the first row
        // spans 60 to 100 and its box 64 to 84.
        boxes.append({box, entry.index});
        if (ds_rect_intersection(ds_rect_make(0, y, bounds.width(), kLegendRow), dirtyRect).isNull())
            continue;
        const bool faded = highlight != -1 && entry.index != highlight;
        if (const auto &textStyle = faded ? light : normal)
            ds_draw_styled_text(entry.label, 0, *textStyle, 84, y + 10, context);
        context->setFillColor(colorForHue(entry.hue, entry.index, highlight));
        context->fillRect(box);
        if (highlight == -1)
            context->strokeRect(box);
    }
    context->restoreGState();
    return boxes;
}

QList<BarPainter::LegendEntry> DSCovariateCellProportionBarPainter::legendEntriesForColumns(
    const DSColumnSelection &columns)
{
    QList<LegendEntry> entries;
    QSet<QString> labels, values;
    for (DSColumn *column : columns.columns()) {
        if (!column || !column->temp_summary())
            continue;
        const QList<double> hues = column->hueIndex();
        for (const auto &category : column->temp_summary()->nonempty_categories()) {
            if (category->is_missing())
                continue;
            const QString &label = category->label();
            // An empty label cannot tell two categories apart, so unlabelled ones are compared by
            // long value, in a set of their own so that a value is not taken for a label with the
            // same text.
            const bool fresh = label.isEmpty() ? !values.contains(category->longValue()) : !labels.contains(label);
            if (!fresh)
                continue;
            if (label.isEmpty())
                values.insert(category->longValue());
            else
                labels.insert(label);
            // When columns share a label, the first column's hue and index stand for all of them.
            // Such an index would be ambiguous for clicks, but mouseDownInLegend answers only for
            // a single column.
            entries.append({hues.value(qsizetype(category->index()), NAN), category->index(),
                            category->formattedValue()});
        }
    }
    return entries;
}

qint64 DSCovariateCellProportionBarPainter::highlightForColumns(const DSColumnSelection &columns)
{
    if (columns.count() != 1)
        return -1;
    const auto categories = columns.categoriesAtIndex(0);
    return categories.size() == 1 && categories.first() ? categories.first()->index() : -1;
}

bool DSCovariateCellProportionBarPainter::willDrawColumns(const DSColumnSelection &columns)
{
    if (columns.count() == 0)
        return false;
    for (DSColumn *column : columns.columns())
        if (!column || !(column->treat_as_categories() || ds_object_cast<DSIndicatorColumn>(column)))
            return false;
    return true;
}

double DSCovariateCellProportionBarPainter::extraHeightForColumns(const DSColumnSelection &columns, DSStyle *,
                                                                  const uint8_t *include, qint64 includeLength)
{
    const DSTable *table = columns.table();
    const double significance = 1 - (table ? table->confidence_level() : 0.95);
    // A summary already on a column is kept whatever include holds, so a changed mask takes effect
    // only once the old summary has been removed.
    for (DSColumn *column : columns.columns())
        if (column && !column->temp_summary())
            column->setTemp_summary(column->summaryForMask(include, includeLength, significance));
    return kLegendRow * double(legendEntriesForColumns(columns).size());
}

QVariantList DSCovariateCellProportionBarPainter::objectArrayForColumns(const DSColumnSelection &columns,
                                                                        const int32_t *byIndex, qint64 count,
                                                                        DSStyle *style, const uint8_t *include,
                                                                        qint64 includeLength, const uint8_t *,
                                                                        qint64)
{
    QVariantList objects;
    DSTable *table = columns.table();
    if (!table || columns.count() == 0)
        return objects;
    const bool confidence = table->integerForKey(QStringLiteral("proportion_bar_type")) != 0;
    const double significance = confidence ? 1 - table->confidence_level() : NAN;
    // With byIndex the first column is split into count groups, one bar each; without it each
    // column gives one bar.
    if (byIndex) {
        DSColumn *column = columns.columnAtIndex(0);
        const int32_t *values = nullptr;
        qint64 distinct = 0;
        const qint64 rows = column->getIndexedValues(&values, &distinct);
        // multipleProportionBars indexes values by record number, so a shorter array would be read
        // past its end.
        if (distinct == 0 || rows < table->num_records())
            return objects;
        const uint8_t *missing = nullptr;
        const qint64 missingLength = column->getMissingMask(&missing);
        const int32_t *order = nullptr;
        const qint64 orderLength = column->getIndexedValueOrder(&order);
        const qint64 highlight = highlightForColumns(columns);
        QList<BarObject> bars = multipleProportionBars(
            values, distinct, order, orderLength, byIndex, count, highlight, include, includeLength, missing,
            missingLength, significance, column->hueIndex(), table,
            style ? style->numberFormatterForKey(QStringLiteral("ProportionBarsPercentageFormatter")) : nullptr);
        // Sorting puts the highest lower bound first and keeps ties in group order. Each bar's
        // index still names its original group, which is how labelForObject finds the right label
        // after the sort.
        if (table->boolForKey(QStringLiteral("sort_by_lower_ci")) && confidence && highlight != -1)
            std::stable_sort(bars.begin(), bars.end(),
                             [](const BarObject &a, const BarObject &b) { return a.lower_ci > b.lower_ci; });
        for (const BarObject &bar : bars)
            objects.append(QVariant::fromValue(bar));
        return objects;
    }
    for (qsizetype i = 0; i < columns.count(); ++i) {
        DSColumn *column = columns.columnAtIndex(i);
        BarObject bar;
        bar.index = i;
        // The include mask is not used on this path: the rows counted are those the stored summary
        // was made from. A column without a summary still adds an empty bar, which keeps the
        // objects in step with the columns.
        if (column && column->temp_summary())
            bar.values = newProportionBarForSummary(*column->temp_summary(), nullptr, confidence);
        objects.append(QVariant::fromValue(bar));
    }
    return objects;
}

bool DSCovariateCellProportionBarPainter::willDrawCellForObject(const QVariant &object)
{
    return !object.value<BarObject>().values.empty();
}

QString DSCovariateCellProportionBarPainter::labelForObject(const QVariant &object, qint64,
                                                            const QStringList &labels)
{
    return labels.value(qsizetype(object.value<BarObject>().index));
}

void DSCovariateCellProportionBarPainter::drawCellForObject(const QVariant &object, DSColumn *, DSStyle *style,
                                                            const DSRect &bounds, bool screen,
                                                            DSGraphicsContext *context)
{
    drawProportionBar(object.value<BarObject>(), style, bounds, screen, context);
}

QVariant DSCovariateCellProportionBarPainter::drawLegendForObjectArray(const QVariantList &,
                                                                       const DSColumnSelection &columns,
                                                                       DSStyle *style, const DSRect &bounds,
                                                                       const DSRect &dirtyRect, bool,
                                                                       DSGraphicsContext *context)
{
    const LegendBoxes boxes = drawLegend(legendEntriesForColumns(columns), bounds, highlightForColumns(columns),
                                         style, dirtyRect, context);
    return columns.count() == 1 ? QVariant::fromValue(boxes) : QVariant();
}

std::shared_ptr<DSColumnCategory> DSCovariateCellProportionBarPainter::mouseDownInCell(
    const QVariant &object, const DSRect &bounds, DSPoint point, const DSColumnSelection &columns)
{
    const DSRect stripe = stripeForCellBounds(bounds);
    if (columns.count() != 1 || !stripe.contains(point))
        return nullptr;
    const double f = (point.x - stripe.minX()) / stripe.width();
    double x0 = 0;
    for (const Segment &segment : object.value<BarObject>().values) {
        // Walks the segments by the same running sum as the drawing. The left end is excluded and
        // the right one included, so with values 0.3 and 0.7 a click at 0.3 falls in the first
        // segment, and one at exactly 0 in none.
        if (x0 < f && f <= x0 + segment.value)
            return segment.index < 0 ? nullptr : summaryCategory(columns.columnAtIndex(0), segment.index);
        x0 += segment.value;
    }
    return nullptr;
}

std::shared_ptr<DSColumnCategory> DSCovariateCellProportionBarPainter::mouseDownInLegend(
    const QVariant &legend, DSPoint point, const DSColumnSelection &columns)
{
    if (columns.count() != 1)
        return nullptr;
    for (const LegendBox &box : legend.value<LegendBoxes>())
        if (box.box.contains(point))
            if (auto category = summaryCategory(columns.columnAtIndex(0), box.index))
                return category;
    return nullptr;
}

// Counts the same list that the two methods below index by row, so row numbers agree among all
// three.
qint64 DSCovariateCellProportionBarPainter::numberOfInfoRowsForObject(const QVariant &, DSColumn *column)
{
    return exportedCategories(column).size();
}

QVariant DSCovariateCellProportionBarPainter::infoLabelForObject(const QVariant &, qint64 row, DSColumn *column)
{
    const auto categories = exportedCategories(column);
    return row >= 0 && row < categories.size() ? QVariant(categories[row]->longValue()) : QVariant();
}

QVariant DSCovariateCellProportionBarPainter::infoValueForObject(const QVariant &object, qint64 row, DSColumn *column)
{
    const auto categories = exportedCategories(column);
    if (row < 0 || row >= categories.size())
        return {};
    // In the confidence style this value is the lower bound, not the proportion. The rows come
    // from the column's whole summary, so a group may lack a category listed there; its row then
    // reports 0.
    for (const Segment &segment : object.value<BarObject>().values)
        if (segment.index == categories[row]->index())
            return segment.value;
    return 0.0;
}
