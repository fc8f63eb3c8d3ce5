#pragma once

#include "charts/DSStatPicturePainter.h"

#include "platform/graphics/ds_rgba.h"

#include <QString>

#include <cmath>
#include <vector>

class DSColumnSummary;

// The picture of a column treated as categories: two pies side by side.
// The left, "Observed Sample", cuts the circle by the category counts of
// the rows under the row mask (the missing category too, in white, while
// the table shows missing values). The right, "Estimated Population", gives
// each category only the lower bound of its proportion's confidence
// interval and lays the uncertain rest as white wedges between neighbours;
// only the closing one is labelled "Uncertain". Labels give each category's
// name and share (or half its interval); a clicked category is highlighted
// in both pies and its label wins every placement conflict.
//
// The pie itself is a class operation fed with slices, which other pictures
// use too. On screen a pie of more than 100 slices is rasterised in four
// bitmap layers by four parallel chunks; exports draw every wedge as a path.
// Angles are radians counter-clockwise from the x axis (y up); the first
// slice starts straight up. Keeps the left pie's radius for hit testing.
class DSStatPieChartPainter : public DSStatPicturePainter
{
public:
    struct Slice
    {
        // The slice's size; 0 takes no room and draws nothing.
        double value = 0;
        ds_rgba_s color{1, 1, 1, 1};
        // Stroke width of the wedge.
        double width = 0;
        // Label texts; none (null) for a slice without a label.
        QString label;
        QString label2;
        ds_rgba_s textColor{0, 0, 0, 1};
        // Labels are placed in descending priority.
        double priority = 0;
        // May reach past the bounds, and is offered even for a tiny slice.
        bool highPriority = false;
    };

    // Draws the slices as a pie centred in the bounds, its radius half the
    // smaller of the width and the height less their margins, rotated back
    // by `offset` slice units, with its title (none for a null string) under
    // it and the labels around it. `labelBounds` holds the rectangles text
    // already covers: labels avoid them and add theirs, so one list shared
    // by two pies keeps their texts apart; null draws no labels and no
    // title rectangle. Returns the radius. A pie whose slices add up to
    // nothing (0, or not a number) draws nothing.
    static double drawPieChart(const std::vector<Slice> &slices, double offset, std::vector<DSRect> *labelBounds,
                               const QString &title, double horizontalMargin, double verticalMargin, DSStyle *style,
                               const DSRect &bounds, bool screen, DSGraphicsContext *context);
    // Whether a pie of that many slices is drawn in bitmap layers.
    static bool drawsInLayers(size_t slices, bool screen) { return screen && slices > 100; }

    // The category whose count-sized slice holds the angle (in (0, 2π]),
    // missing categories counted when showMissing; null when none.
    static std::shared_ptr<DSColumnCategory> categoryAtAngle(double angle, const DSColumnSummary *summary,
                                                             bool showMissing);
    // The slices of the two pies for the summary (the highlighted category
    // may be null), as drawColumn draws them.
    static std::vector<Slice> observedSlices(const DSColumnSummary &summary, const DSColumnCategory *highlighted,
                                             bool showMissing, DSStyle *style);
    static std::vector<Slice> estimatedSlices(const DSColumnSummary &summary, const DSColumnCategory *highlighted,
                                              DSStyle *style);

    bool willDrawColumn(DSColumn *column) override;
    int maximumNumberOfTitleLines() const override { return 2; }
    void drawColumn(DSColumn *column, const std::shared_ptr<DSColumnCategory> &category, const uint8_t *include,
                    qint64 includeLength, const uint8_t *zoom, qint64 zoomLength, DSStyle *style, const DSRect &rect,
                    const DSRect &bounds, bool screen, DSGraphicsContext *context) override;
    // The category under the point in either pie, as the last drawing laid
    // them out; null outside both circles.
    std::shared_ptr<DSColumnCategory> mouseDownAtPoint(DSPoint point, DSColumn *column, const DSRect &bounds) override;
    // Header (name, "count", "fraction", "lower bound", "upper bound"), then
    // one row per non-missing, non-empty category.
    QList<QVariantList> infoForColumn(DSColumn *column, const std::shared_ptr<DSColumnCategory> &category,
                                      const uint8_t *include, qint64 includeLength, const uint8_t *zoom,
                                      qint64 zoomLength) override;

    double temp_pie_radius() const { return m_radius; }

private:
    double m_radius = NAN;
};
