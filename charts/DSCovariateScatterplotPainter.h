#pragma once

#include "charts/DSCovariatePicturePainter.h"

#include "platform/graphics/ds_rgba.h"

#include <QImage>
#include <QString>

#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

class DSColumn;

// One plotted point in data units.
struct ds_point_s
{
    float x;
    float y;
};

// The scatterplot of a numeric column against one numeric or time
// covariate ("covariate_graph_type" 1): each row a point, rows with the same
// pair of values merged into one weighted point, the weighted least-squares
// line (always, or only when the correlation is significant at the table's
// level), the zero axes, value labels on both axes and the axis titles.
// Axis ranges come from the rows of the zoom mask (all rows without one);
// points, line and data rows from the rows of the include mask.
//
// Up to 64000 rows in range the points are circles rasterised in parallel
// into grey layers folded by multiplication; beyond, a point would be
// smaller than half a point and a density cloud of one cell per point of
// the plot is drawn instead. Keeps no state between drawings.
class DSCovariateScatterplotPainter : public DSCovariatePicturePainter
{
public:
    // The values of the rows, read once per drawing; not owned.
    struct Rows
    {
        const double *x = nullptr;
        const double *y = nullptr;
        const uint8_t *xMissing = nullptr;
        qint64 xMissingLength = 0;
        const uint8_t *yMissing = nullptr;
        qint64 yMissingLength = 0;
        const int32_t *weights = nullptr;
        qint64 numWeights = 0;
        qint64 count = 0;
    };
    // What a pass over the rows of a mask with both values finds.
    struct Sums
    {
        qint64 rows = 0;
        qint64 weight = 0;
        double xmin = std::numeric_limits<double>::infinity(), xmax = -std::numeric_limits<double>::infinity();
        double ymin = std::numeric_limits<double>::infinity(), ymax = -std::numeric_limits<double>::infinity();
        double sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
        bool fractional = false;
    };
    // The weighted least-squares line and correlation; NaN without rows.
    struct Fit
    {
        double alpha = NAN;
        double beta = NAN;
        double r = NAN;
    };
    // Points with their weights (frequency-weighted rows merged into each).
    struct PointList
    {
        std::vector<ds_point_s> points;
        std::vector<float> weights;
    };

    bool willDrawColumns(const DSColumnSelection &columns, const DSColumnSelection &covariates) override;
    bool confidenceAffectsDrawing() const override { return true; }
    void drawColumns(const DSColumnSelection &columns, const DSColumnSelection &covariates, const uint8_t *include,
                     qint64 includeLength, const uint8_t *zoom, qint64 zoomLength, DSStyle *style,
                     const DSRect &bounds, const DSRect &dirtyRect, bool screen,
                     DSGraphicsContext *context) override;
    // Header (covariate, column[, "count"]), then [x, y(, weight)] for every
    // row of the include mask with both values; x a date for a time
    // covariate.
    QList<QVariantList> infoForColumns(const DSColumnSelection &columns, const DSColumnSelection &covariates,
                                       const uint8_t *include, qint64 includeLength, const uint8_t *zoom,
                                       qint64 zoomLength) override;

    // The values of the column (y) and the covariate (x) with their missing
    // masks and the table's frequency weights; count 0 when either is not a
    // numeric or time column.
    static Rows readRows(DSColumn *column, DSColumn *covariate);
    // Sums over the rows of the mask (null: all, length 0: none) with both
    // values, in `chunks` parallel chunks merged in chunk order.
    static Sums sumRows(const Rows &rows, const uint8_t *mask, qint64 length, int chunks = 24);
    static Fit fit(const Sums &sums);
    // The plotted rows merged into weighted points: on a grid of at most
    // 4096 cells for small whole numbers (cell order), else by the pair of
    // values as 32-bit floats (first-seen order), one point per row once
    // 32000 distinct points are met before half of the rows.
    static PointList mergePoints(const Rows &rows, const uint8_t *include, qint64 length, const Sums &sums);
    // The circles' radius for that many rows in range: 4 up to 1000, then
    // 4 sqrt(1000 / n); below 0.5 the cloud is drawn.
    static double pointRadius(qint64 rowsInRange);
    // Usable bounds back to the view's bounds (10 below, 40 above).
    static DSRect viewBounds(const DSRect &bounds);

    // The points as circles of "ScatterplotDefaultRadius" (scaled by weight)
    // in "ScatterplotFillColor", drawn at twice the resolution into up to
    // 16 grey layers in parallel and multiplied onto the context in
    // `bounds`, whose blend mode stays multiply. Points of weight 0 or less,
    // not finite under the transform, or outside the bounds are skipped.
    static void drawCircularPoints(const ds_point_s *points, const float *weights, qint64 count, DSStyle *style,
                                   const DSAffineTransform &transform, const DSRect &bounds,
                                   DSGraphicsContext *context);
    // The layer images drawCircularPoints composes, before folding: one
    // per parallel chunk, `layers` of them (0: as many as the count of
    // points asks for); empty when a layer cannot be made.
    static std::vector<QImage> circleLayers(const ds_point_s *points, const float *weights, qint64 count,
                                            const ds_rgba_s &fill, double radius, const DSAffineTransform &transform,
                                            const DSRect &bounds, int layers = 0);
    // The layers multiplied into one, halving their number in parallel
    // steps; answers the first layer, a null image for none.
    static QImage foldLayers(std::vector<QImage> layers);
    // The density cloud: every point spreads its weight over the cells of
    // a grid of one cell per point of `gridRect` by a Gaussian kernel; the
    // grid is drawn in `imageRect` as greys on a logarithmic scale. A cloud
    // without weight draws nothing.
    static void drawCloudPoints(const ds_point_s *points, const float *weights, qint64 count,
                                const DSAffineTransform &transform, const DSRect &gridRect, const DSRect &imageRect,
                                DSGraphicsContext *context);
    // The cloud's grid (top row first), W x H of gridRect's whole size.
    static std::vector<float> cloudGrid(const ds_point_s *points, const float *weights, qint64 count,
                                        const DSAffineTransform &transform, const DSRect &gridRect);
    // The value labels of a vertical axis: each tick's value and text,
    // bottom up, and the widest text's width in points.
    struct VerticalLabels
    {
        std::vector<std::pair<double, QString>> ticks;
        double width = 0;
    };
    // The labels from `from` to `to` at `scale` points per unit, at the
    // resolution or coarser, at least "ScatterplotYLabelMinimumGap" apart,
    // none whose text would reach past `to`, in the axis's one form
    // (DSAxisLabelFormatter, by "ScatterplotYLabelFormatter"); none for an
    // empty or NaN range or a resolution not of the scheme.
    static VerticalLabels layoutVerticalLabels(double from, double to, double scale, DSStyle *style,
                                               ds_decimal_s resolution, int scheme);
    // Draws the labels left-aligned at `position`, 4 points above their
    // ticks, each tick 20 points long from there ("ScatterplotAxisLine",
    // "ScatterplotYLabelTextStyle").
    static void drawVerticalLabels(const VerticalLabels &labels, double position, const DSAffineTransform &transform,
                                   DSStyle *style, DSGraphicsContext *context);
    // The plot narrowed on its right, as far as its labels need, so that
    // labels drawn k_verticalLabelGap right of it end within `margin` of its
    // right edge: whole inside the picture whose edge is there.
    static DSRect plotBesideVerticalLabels(const DSRect &plot, double margin, const VerticalLabels &labels);
    // The room between a plot and its vertical labels.
    static constexpr double k_verticalLabelGap = 6;
    static void drawBestFitLine(double from, double to, double alpha, double beta, DSStyle *style,
                                const DSAffineTransform &transform, const DSRect &clip, DSGraphicsContext *context);
    static void drawXAxis(double from, double to, DSStyle *style, const DSAffineTransform &transform,
                          DSGraphicsContext *context);
    static void drawYAxis(double from, double to, DSStyle *style, const DSAffineTransform &transform,
                          DSGraphicsContext *context);
};
