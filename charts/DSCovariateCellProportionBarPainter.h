#pragma once

#include "charts/DSCovariateCellPainter.h"

#include "platform/graphics/ds_rgba.h"

#include <QList>
#include <QMetaType>

#include <cmath>
#include <vector>

class DSColumnSummary;
class DSPlatformNumberFormatter;
class DSTable;

// The cells of columns treated as categories and of indicator columns: in
// each cell a horizontal bar of coloured segments, one per category in
// display order, with a small pie of the same segments to its left. In the
// confidence style ("proportion_bar_type" non-zero) each segment shows the
// lower bound of its proportion and white gaps take up the uncertainty.
// With one category of the column selected, it is highlighted in every
// bar, its proportion (or interval) is written under the bar, and the bars
// can be sorted by it ("sort_by_lower_ci"). The legend under the cells
// lists the categories and answers clicks.
//
// Geometry in a cell (x from the view's origin, y up): the stripe at x 54,
// 52 below the cell's top, the cell's width - 70 wide and 24 high; the pie's
// box at x 20, 24 by 24.
class DSCovariateCellProportionBarPainter : public DSCovariateCellPainter
{
public:
    // One segment of a bar: its fill, its width as a fraction of the bar,
    // the category's index (-1 on a white gap) and the width of its outline
    // (0: none).
    struct Segment
    {
        ds_rgba_s color{1, 1, 1, 1};
        double value = 0;
        qint64 index = -1;
        double width = 0;
    };
    using Bar = std::vector<Segment>;
    // A cell: its bar, the text under it and where along the bar that text
    // is anchored (a fraction), the key bars are sorted by, and the cell's
    // number before sorting (its label's position).
    struct BarObject
    {
        Bar values;
        QString label2;
        double label2_pos = 0;
        double lower_ci = NAN;
        qint64 index = 0;
    };
    // A legend entry and the box a drawn entry answers clicks in.
    struct LegendEntry
    {
        double hue = NAN;
        qint64 index = 0;
        QString label;
    };
    struct LegendBox
    {
        DSRect box;
        qint64 index = 0;
    };
    using LegendBoxes = QList<LegendBox>;

    static DSRect stripeForCellBounds(const DSRect &bounds);
    static DSRect boxForCellBounds(const DSRect &bounds);
    // The colour of a hue with no category highlighted (h = -1), for the
    // highlighted category, or for the others while one is.
    static ds_rgba_s colorForHue(double hue, qint64 index, qint64 highlight);

    // The bar of a summary's non-empty categories (the missing one left
    // out): with `focus` it is dark and the others light; with `population`
    // and a summary made with a significance, lower bounds with half of
    // each category's margin as white on either side.
    static Bar newProportionBarForSummary(const DSColumnSummary &summary, const DSColumnCategory *focus,
                                          bool population);
    // One bar per cell of `byIndex` (cells below `count`) from the rows of
    // the mask that are not missing, weighted by the table's frequency
    // weights: `values` the rows' value indexes (`distinct` of them), walked
    // in `order`; `significance` NaN for plain proportions; `highlight` the
    // highlighted value index or -1; `hues` one per value index; the
    // formatter (or null) writes the text under the bar.
    static QList<BarObject> multipleProportionBars(const int32_t *values, qint64 distinct, const int32_t *order,
                                                   qint64 orderLength, const int32_t *byIndex, qint64 count,
                                                   qint64 highlight, const uint8_t *mask, qint64 length,
                                                   const uint8_t *missing, qint64 missingLength, double significance,
                                                   const QList<double> &hues, DSTable *table,
                                                   const DSPlatformNumberFormatter *formatter);
    // The bar and the pie in the cell, the highlighted text under the bar.
    static void drawProportionBar(const BarObject &bar, DSStyle *style, const DSRect &bounds, bool screen,
                                  DSGraphicsContext *context);
    // The segments left to right across `rect` on white: each filled when
    // wider than 0.125 points or outlined, outlined when it has a width;
    // every segment moves the next by its width.
    static void drawProportionBar(const Bar &bar, const DSRect &rect, DSGraphicsContext *context);
    // Entries 40 points high from the area's top: box, label; faded while
    // another is highlighted; outlined only without a highlight. Answers the
    // box of every entry, drawn or not.
    static LegendBoxes drawLegend(const QList<LegendEntry> &entries, const DSRect &bounds, qint64 highlight,
                                  DSStyle *style, const DSRect &dirtyRect, DSGraphicsContext *context);
    // The categories of the columns' summaries, each label (or value
    // without a label) once, the missing category left out.
    static QList<LegendEntry> legendEntriesForColumns(const DSColumnSelection &columns);
    // The one selected category's index of a single selected column; -1
    // otherwise.
    static qint64 highlightForColumns(const DSColumnSelection &columns);

    // Every column treated as categories or an indicator column.
    bool willDrawColumns(const DSColumnSelection &columns) override;
    // 40 points per legend entry; summarises columns without a summary.
    double extraHeightForColumns(const DSColumnSelection &columns, DSStyle *style, const uint8_t *include,
                                 qint64 includeLength) override;
    QVariantList objectArrayForColumns(const DSColumnSelection &columns, const int32_t *byIndex, qint64 count,
                                       DSStyle *style, const uint8_t *include, qint64 includeLength,
                                       const uint8_t *zoom, qint64 zoomLength) override;
    // A bar with at least one segment.
    bool willDrawCellForObject(const QVariant &object) override;
    // The label of the cell's own number, so labels follow sorted bars.
    QString labelForObject(const QVariant &object, qint64 index, const QStringList &labels) override;
    void drawCellForObject(const QVariant &object, DSColumn *column, DSStyle *style, const DSRect &bounds, bool screen,
                           DSGraphicsContext *context) override;
    // The legend; its boxes when one column is selected, else none.
    QVariant drawLegendForObjectArray(const QVariantList &objects, const DSColumnSelection &columns, DSStyle *style,
                                      const DSRect &bounds, const DSRect &dirtyRect, bool screen,
                                      DSGraphicsContext *context) override;
    // The category of the segment under the point in the stripe (a white
    // gap: none); of the legend box under the point.
    std::shared_ptr<DSColumnCategory> mouseDownInCell(const QVariant &object, const DSRect &bounds, DSPoint point,
                                                      const DSColumnSelection &columns) override;
    std::shared_ptr<DSColumnCategory> mouseDownInLegend(const QVariant &legend, DSPoint point,
                                                        const DSColumnSelection &columns) override;
    // One row per non-missing, non-empty category of the column's summary:
    // its long value and its segment's value (0 without a segment).
    qint64 numberOfInfoRowsForObject(const QVariant &object, DSColumn *column) override;
    QVariant infoLabelForObject(const QVariant &object, qint64 row, DSColumn *column) override;
    QVariant infoValueForObject(const QVariant &object, qint64 row, DSColumn *column) override;
};
Q_DECLARE_METATYPE(DSCovariateCellProportionBarPainter::BarObject)
Q_DECLARE_METATYPE(DSCovariateCellProportionBarPainter::LegendBoxes)
