/*
 * Plots a numeric column against a numeric or time covariate, with axes, an optional least-squares
 * line, labels and titles, and exports the plotted rows. readRows collects the columns' arrays,
 * sumRows reduces them to ranges and weighted sums, fit turns the sums into a line and a
 * correlation, and mergePoints joins coinciding rows into weighted points. drawColumns runs these
 * in that order: the zoom mask settles the axis ranges, the include mask the rows that are fitted
 * and plotted. Points become circles blended in layers, or a logarithmic density image once
 * circles would be too small. The passes share one row filter, so a row lacking either value
 * counts in none of them.
 */
#include "charts/DSCovariateScatterplotPainter.h"

#include "charts/DSAxisLabelFormatter.h"
#include "charts/DSLineStyle.h"
#include "charts/DSStyle.h"
#include "charts/DSTextStyle.h"
#include "charts/ds_picture_axes.h"
#include "model/DSColumn.h"
#include "model/DSColumnSelection.h"
#include "model/DSDate.h"
#include "model/DSDurationFormatter.h"
#include "model/DSNumericColumn.h"
#include "model/DSShortNumberFormatter.h"
#include "model/DSTable.h"
#include "model/DSTimeColumn.h"
#include "model/util/ck_hash_table.h"
#include "model/util/ds_row_weight.h"
#include "model/util/ds_text_drawing.h"
#include "platform/dispatch/ds_parallel_for.h"
#include "platform/graphics/DSGraphicsContext.h"
#include "stats/DSStatisticalTestCorrelation.h"

#include <QImage>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace {

constexpr int kPassChunks = 24;
// Each chunk of cloudGrid fills a grid the size of the whole image, so raising this number
// multiplies that memory.
constexpr int kCloudChunks = 16;
// The largest dense grid mergePoints uses, for example 64 by 64 whole numbers; also the starting
// capacity of its hash table.
constexpr qint64 kGridCells = 4096;
constexpr size_t kMergeLimit = 32000;

bool bitSet(const uint8_t *mask, qint64 length, qint64 row)
{
    // Row 10 is bit 2 of byte 1. Without a mask, or past its end, the bit counts as unset, so the
    // row is not missing; a row mask that is absent, in contrast, admits every row.
    const qint64 byte = row >> 3;
    return mask && byte < length && (mask[byte] >> (row & 7)) & 1;
}

// Whether the row has both values (a value that is not a number counts as
// missing too).
bool hasBoth(const DSCovariateScatterplotPainter::Rows &rows, qint64 row)
{
    // The values are indexed without a check: the row must lie below rows.count.
    return !bitSet(rows.xMissing, rows.xMissingLength, row) && !bitSet(rows.yMissing, rows.yMissingLength, row) &&
           !std::isnan(rows.x[row]) && !std::isnan(rows.y[row]);
}

// Calls the body for the admitted rows of [first, end) that have both values, in ascending order
// and on the calling thread. mergePoints depends on that order when it starts over, and the export
// on it for its row order.
template <class Body>
void forPlottedRows(const DSCovariateScatterplotPainter::Rows &rows, const uint8_t *mask, qint64 length, qint64 first,
                    qint64 end, Body body)
{
    for (qint64 row = first; row < end; ++row)
        if (ds_row_admitted(mask, length, row) && hasBoth(rows, row))
            body(row);
}

void addSums(DSCovariateScatterplotPainter::Sums &into, const DSCovariateScatterplotPainter::Sums &part)
{
    // A chunk that met no plotted row has only its starting values, which must not enter the
    // total.
    if (part.rows == 0)
        return;
    into.rows += part.rows;
    into.weight += part.weight;
    into.xmin = std::min(into.xmin, part.xmin);
    into.xmax = std::max(into.xmax, part.xmax);
    into.ymin = std::min(into.ymin, part.ymin);
    into.ymax = std::max(into.ymax, part.ymax);
    into.sx += part.sx;
    into.sy += part.sy;
    into.sxx += part.sxx;
    into.syy += part.syy;
    into.sxy += part.sxy;
    into.fractional = into.fractional || part.fractional;
}

// The layers for that many points: 1 below 100, 2 from 100, 4 from a
// million, at most 16.
int layerCount(qint64 count)
{
    if (count <= 1)
        return 1;
    // The exponent is the logarithm of the count to base 10000, rounded: 5000 points give 0.92, so
    // 1, so 2 layers.
    const double e = std::round(std::fabs(std::log(double(count)) / std::log(10000.0)));
    return int(std::clamp(std::exp2(e), 1.0, 16.0));
}

// The grey (0 black, 1 white) of a colour.
double greyOf(const ds_rgba_s &color)
{
    return 0.299 * color.red + 0.587 * color.green + 0.114 * color.blue;
}

// The vertical labels of the column's values from ymin to ymax at `scale`
// points per unit, by its number formatter, at the resolution of at least 7
// bins.
DSCovariateScatterplotPainter::VerticalLabels verticalLabelsOf(DSColumn *column, double ymin, double ymax,
                                                               double scale, DSStyle *style)
{
    // The cast is used unchecked: the column must be numeric, as willDrawColumns demands.
    auto *numbers = ds_object_cast<DSNumericColumn>(column);
    // Copies, because ds_nice_resolution takes the ends by pointer; the labels are laid out for
    // the untouched range.
    double lo = ymin, hi = ymax;
    ds_decimal_s resolution{1, 1, 0};
    ds_nice_resolution(1, 7, unsigned(numbers->resolutionScheme()), &lo, &hi, &resolution);
    const std::unique_ptr<DSDurationFormatter> formatter = numbers->NSNumberFormatter();
    // The style receives a bare pointer to a formatter that dies at the end of this function, so
    // the pop has to come before the return.
    style->push();
    style->setNumberFormatter(formatter.get(), QStringLiteral("ScatterplotYLabelFormatter"));
    auto labels = DSCovariateScatterplotPainter::layoutVerticalLabels(ymin, ymax, scale, style, resolution,
                                                                      numbers->resolutionScheme());
    style->pop();
    return labels;
}

} // namespace

bool DSCovariateScatterplotPainter::willDrawColumns(const DSColumnSelection &columns,
                                                    const DSColumnSelection &covariates)
{
    if (columns.count() != 1 || covariates.count() != 1)
        return false;
    DSColumn *column = columns.columnAtIndex(0);
    DSColumn *covariate = covariates.columnAtIndex(0);
    DSTable *table = column ? column->table() : nullptr;
    // The graph type is a setting of the column's table, so a column without a table is refused.
    // The covariate kinds accepted here are the ones readRows and the tick drawing handle; a new
    // kind has to be added in all of these places.
    return ds_object_cast<DSNumericColumn>(column) && !column->treat_as_categories() &&
           !column->treat_as_survival_times() && table &&
           table->integerForKey(QStringLiteral("covariate_graph_type")) == 1 && covariate &&
           !covariate->treat_as_categories() &&
           (ds_object_cast<DSNumericColumn>(covariate) || ds_object_cast<DSTimeColumn>(covariate));
}

DSCovariateScatterplotPainter::Rows DSCovariateScatterplotPainter::readRows(DSColumn *column, DSColumn *covariate)
{
    // Rows holds the pointers the columns and the table hand out and frees none of them, so it is
    // meant for use within one call.
    Rows rows;
    auto *numbers = ds_object_cast<DSNumericColumn>(column);
    if (!numbers || !covariate)
        return rows;
    const qint64 ny = numbers->getValues(&rows.y);
    qint64 nx = 0;
    if (auto *x = ds_object_cast<DSNumericColumn>(covariate)) {
        nx = x->getValues(&rows.x);
    } else if (auto *t = ds_object_cast<DSTimeColumn>(covariate)) {
        const double *intervals = nullptr;
        nx = t->getTimeValues(&rows.x, &intervals);
    } else {
        return {};
    }
    rows.yMissingLength = column->getMissingMask(&rows.yMissing);
    rows.xMissingLength = covariate->getMissingMask(&rows.xMissing);
    if (DSTable *table = column->table())
        rows.numWeights = table->getFrequencyWeights(&rows.weights);
    // The shorter array sets the count: 100 x values and 90 y values give 90 rows. A null array
    // gives 0, so the loops never index it.
    rows.count = rows.x && rows.y ? std::min(nx, ny) : 0;
    return rows;
}

DSCovariateScatterplotPainter::Sums DSCovariateScatterplotPainter::sumRows(const Rows &rows, const uint8_t *mask,
                                                                           qint64 length, int chunks)
{
    // One slot per chunk and at least one. Each chunk writes only its own slot, so no lock is
    // needed.
    std::vector<Sums> slots(size_t(std::max(chunks, 1)));
    ds_parallel_for(slots.size(), uint64_t(rows.count), [&](uint64_t chunk, int64_t first, int64_t end) {
        // Summed in a local and stored once at the end, which keeps the threads from writing to
        // neighbouring slots for every row.
        Sums s;
        forPlottedRows(rows, mask, length, first, end, [&](qint64 row) {
            const double x = rows.x[row], y = rows.y[row];
            const double w = ds_row_weight(row, rows.weights, rows.numWeights);
            ++s.rows;
            s.weight += qint64(w);
            s.xmin = std::min(s.xmin, x);
            s.xmax = std::max(s.xmax, x);
            s.ymin = std::min(s.ymin, y);
            s.ymax = std::max(s.ymax, y);
            s.sx += w * x;
            s.sy += w * y;
            s.sxx += w * x * x;
            s.syy += w * y * y;
            s.sxy += w * x * y;
            // A single value with a fraction is enough to rule out the dense grid of mergePoints.
            s.fractional = s.fractional || x != std::trunc(x) || y != std::trunc(y);
        });
        slots[chunk] = s;
    });
    // Added in slot order, not in the order the threads finish, so the same chunks give the same
    // rounding at each drawing.
    Sums total;
    for (const Sums &s : slots)
        addSums(total, s);
    return total;
}

DSCovariateScatterplotPainter::Fit DSCovariateScatterplotPainter::fit(const Sums &s)
{
    const double n = double(s.weight);
    Fit f;
    // Without rows or weight the divisions below have no meaning, and the Fit keeps its starting
    // values.
    if (s.rows == 0 || n <= 0)
        return f;
    // Weighted least squares from the sums. The points (0, 1), (1, 3) and (2, 5) give sx 3, sy 9,
    // sxx 5 and sxy 13, so beta = (13 − 9) / (5 − 3) = 2 and alpha = 3 − 2 = 1. With a single
    // distinct x the divisor is 0 and beta is not finite, which drawColumns tests before drawing
    // the line.
    f.beta = (s.sxy - s.sx * s.sy / n) / (s.sxx - s.sx * s.sx / n);
    f.alpha = s.sy / n - f.beta * s.sx / n;
    const double mx = s.sx / n, my = s.sy / n;
    // The covariance over the product of the standard deviations, all divided by n; the example
    // above gives 1.
    f.r = (s.sxy / n - mx * my) / (std::sqrt(s.sxx / n - mx * mx) * std::sqrt(s.syy / n - my * my));
    return f;
}

// The sums must come from the same rows and the same mask: their minima and widths index the cells
// without a bounds check, and their row count decides whether merging is worth it.
DSCovariateScatterplotPainter::PointList DSCovariateScatterplotPainter::mergePoints(const Rows &rows,
                                                                                    const uint8_t *include,
                                                                                    qint64 length, const Sums &sums)
{
    PointList list;
    if (sums.rows == 0)
        return list;
    // Both ends count: values from 3 to 7 need 5 columns.
    const double gridWidth = sums.xmax - sums.xmin + 1, gridHeight = sums.ymax - sums.ymin + 1;
    // Whole numbers in a small range get one cell per possible pair, which needs no hashing. An
    // infinite value has no fraction but makes the product infinite or undefined, so it fails this
    // test.
    if (!sums.fractional && gridWidth * gridHeight <= double(kGridCells)) {
        const qint64 g = qint64(gridWidth);
        std::vector<float> cells(size_t(kGridCells), 0.0f);
        forPlottedRows(rows, include, length, 0, rows.count, [&](qint64 row) {
            // Cells run along x first. With xmin 10, ymin 0 and g 5, the point (12, 3) falls in
            // cell 3 · 5 + 2 = 17; below, 17 % 5 = 2 and 17 / 5 = 3 lead back to it.
            const qint64 cell = qint64(rows.y[row] - sums.ymin) * g + qint64(rows.x[row] - sums.xmin);
            cells[size_t(cell)] += float(ds_row_weight(row, rows.weights, rows.numWeights));
        });
        for (qint64 c = 0; c < kGridCells; ++c) {
            // Cells without weight are dropped. The points come out in cell order, not in row
            // order.
            if (cells[size_t(c)] > 0) {
                list.points.push_back({float(sums.xmin + double(c % g)), float(sums.ymin + double(c / g))});
                list.weights.push_back(cells[size_t(c)]);
            }
        }
        return list;
    }

    list.points.reserve(size_t(kGridCells));
    list.weights.reserve(size_t(kGridCells));
    ck_hash_table_s *table = ck_hash_create(uint64_t(kGridCells), 8);
    qint64 ordinal = 0;
    // If the table could not be created, every row becomes a point of its own.
    bool merging = table != nullptr;
    forPlottedRows(rows, include, length, 0, rows.count, [&](qint64 row) {
        const float weight = float(ds_row_weight(row, rows.weights, rows.numWeights));
        const ds_point_s point{float(rows.x[row]), float(rows.y[row])};
        if (!merging) {
            list.points.push_back(point);
            list.weights.push_back(weight);
            return;
        }
        // The two floats fill the 8 bytes of one double, so a pair can be looked up as a single
        // key. Values that differ only beyond float precision therefore merge.
        const std::array<float, 2> pair{point.y, point.x};
        double key;
        std::memcpy(&key, pair.data(), sizeof key);
        // 0 means not found, so the table stores the index plus 1: the first point is entered as
        // 1, which is the list's size right after the push.
        if (const uint64_t found = ck_hash_lookup_double(key, table)) {
            list.weights[size_t(found - 1)] += weight;
        } else {
            list.points.push_back(point);
            list.weights.push_back(weight);
            ck_hash_insert_double(key, uint64_t(list.points.size()), table);
        }
        // So many distinct points this early means little will merge: the
        // table's upkeep is not worth it, every row becomes its own point.
        if (list.points.size() == kMergeLimit && ordinal < sums.rows / 2) {
            // The lists are rebuilt from the first row up to and including this one, one point per
            // row; later rows take the short branch above. With 100000 plotted rows this happens
            // if the 32000th distinct point turns up within the first 50000 of them.
            merging = false;
            list.points.clear();
            list.weights.clear();
            list.points.reserve(size_t(sums.rows));
            list.weights.reserve(size_t(sums.rows));
            forPlottedRows(rows, include, length, 0, row + 1, [&](qint64 earlier) {
                list.points.push_back({float(rows.x[earlier]), float(rows.y[earlier])});
                list.weights.push_back(float(ds_row_weight(earlier, rows.weights, rows.numWeights)));
            });
        }
        // Counts plotted rows, not row numbers, to be comparable with sums.rows.
        ++ordinal;
    });
    if (table)
        ck_hash_free(table);
    return list;
}

double DSCovariateScatterplotPainter::pointRadius(qint64 rowsInRange)
{
    // Beyond 1000 rows the circles' total area stays constant: 4000 rows give a radius of 2 and
    // 64000 give 0.5, the smallest drawColumns still draws as circles.
    return rowsInRange <= 1000 ? 4 : 4 * std::sqrt(1000.0 / double(rowsInRange));
}

DSRect DSCovariateScatterplotPainter::viewBounds(const DSRect &bounds)
{
    // Reaches 10 points below and 40 above the bounds, so that circles near the edges are not cut
    // off there.
    return ds_rect_make(bounds.minX(), bounds.minY() - 10, bounds.width(), bounds.height() + 50);
}

std::vector<QImage> DSCovariateScatterplotPainter::circleLayers(const ds_point_s *points, const float *weights,
                                                                qint64 count, const ds_rgba_s &fill, double radius,
                                                                const DSAffineTransform &transform,
                                                                const DSRect &bounds, int layers)
{
    // Zero or less asks for the number that suits the count.
    if (layers <= 0)
        layers = layerCount(count);
    // Two pixels to the point in each direction.
    const int width = int(std::lround(2 * bounds.width())), height = int(std::lround(2 * bounds.height()));
    std::vector<QImage> images;
    for (int i = 0; i < layers; ++i) {
        QImage image(width, height, QImage::Format_Grayscale8);
        // An empty size or a failed allocation gives no layers at all, and drawCircularPoints then
        // draws nothing.
        if (image.isNull())
            return {};
        // White is neutral when layers are multiplied, so untouched pixels change nothing.
        image.fill(255);
        images.push_back(std::move(image));
    }
    // Only positive weights count. If there are none, the loop below skips every point and these
    // starting values are not used for a radius.
    float wmin = std::numeric_limits<float>::infinity(), wmax = 0;
    for (qint64 i = 0; i < count; ++i) {
        if (weights[i] > 0) {
            wmin = std::min(wmin, weights[i]);
            wmax = std::max(wmax, weights[i]);
        }
    }
    // The layers are grey images, so only the brightness and the opacity of the fill colour
    // survive.
    const double alpha = fill.alpha, ink = 255 * greyOf(fill);
    const bool wide = double(wmax) / double(wmin) >= 16;
    // Each chunk draws its share of the points into its own layer, so the threads never touch the
    // same pixels.
    ds_parallel_for(uint64_t(layers), uint64_t(count), [&](uint64_t layer, int64_t first, int64_t end) {
        QImage &image = images[layer];
        for (int64_t i = first; i < end; ++i) {
            const double w = weights[i];
            if (!(w > 0))
                continue;
            const DSPoint p = ds_point_apply({points[i].x, points[i].y}, transform);
            if (!std::isfinite(p.x) || !std::isfinite(p.y))
                continue;
            // A circle's area follows its weight. For close weights the geometric mean gets the
            // given radius: with radius 4, weights 1 and 4 give 2.83 and 5.66. From a ratio of 16
            // the heaviest gets twice the radius instead. Both formulas agree at 16, where the
            // heaviest circle has radius 8, so sizes do not jump when the formula changes.
            double r = wide ? radius * 2 * std::sqrt(w / double(wmax)) : radius * std::sqrt(w / std::sqrt(double(wmax) * double(wmin)));
            r = std::max(r, 0.5);
            // Dropping circles wholly outside the bounds also keeps the conversions to int below
            // within range.
            if (p.x + r < bounds.minX() || p.x - r > bounds.maxX() || p.y + r < bounds.minY() || p.y - r > bounds.maxY())
                continue;
            // Pixel space: twice the points, row 0 at the top.
            const double cx = 2 * (p.x - bounds.minX()), cy = 2 * (bounds.maxY() - p.y), pr = 2 * r;
            const int x0 = std::max(0, int(std::floor(cx - pr))), x1 = std::min(width - 1, int(std::ceil(cx + pr)));
            const int y0 = std::max(0, int(std::floor(cy - pr))), y1 = std::min(height - 1, int(std::ceil(cy + pr)));
            for (int py = y0; py <= y1; ++py) {
                uchar *line = image.scanLine(py);
                for (int px = x0; px <= x1; ++px) {
                    double cover;
                    if (r == 0.5) {
                        // The smallest points are squares of one point.
                        const double ox = std::min(px + 1.0, cx + pr) - std::max(double(px), cx - pr);
                        const double oy = std::min(py + 1.0, cy + pr) - std::max(double(py), cy - pr);
                        cover = std::max(ox, 0.0) * std::max(oy, 0.0);
                    } else {
                        // The edge is smoothed over one pixel: a pixel whose centre lies exactly
                        // on the circle is half covered.
                        const double d = std::hypot(px + 0.5 - cx, py + 0.5 - cy);
                        cover = std::clamp(pr + 0.5 - d, 0.0, 1.0);
                    }
                    if (cover <= 0)
                        continue;
                    // Ordinary blending over what is there: black at opacity 0.4 turns white 255
                    // into 153, and a second circle on top turns that into 92.
                    const double a = alpha * cover;
                    line[px] = uchar(std::lround(line[px] * (1 - a) + ink * a));
                }
            }
        }
    });
    return images;
}

void DSCovariateScatterplotPainter::drawCircularPoints(const ds_point_s *points, const float *weights, qint64 count,
                                                       DSStyle *style, const DSAffineTransform &transform,
                                                       const DSRect &bounds, DSGraphicsContext *context)
{
    const ds_rgba_s fill = style->colorForKey(QStringLiteral("ScatterplotFillColor")).value_or(ds_rgba_s{0, 0, 0, 0.4});
    const double radius = style->doubleValueForKey(QStringLiteral("ScatterplotDefaultRadius"));
    // A radius that is not a number falls back to 4; drawColumns sets its own before it calls
    // this.
    std::vector<QImage> layers = circleLayers(points, weights, count, fill, std::isnan(radius) ? 4 : radius,
                                              transform, bounds);
    if (layers.empty())
        return;
    // The points multiply what lies under them, and so do the labels and
    // titles drawn after them.
    context->setBlendMode(DSBlendMode::Multiply);
    context->drawImage(bounds, foldLayers(std::move(layers)));
}

QImage DSCovariateScatterplotPainter::foldLayers(std::vector<QImage> layers)
{
    if (layers.empty())
        return {};
    // An odd count leaves its middle layer for the next step.
    for (size_t n = layers.size(); n > 1; n = (n + 1) / 2) {
        // Layer i takes in layer i + half. Five layers become 3, then 2, then 1: first 0 takes 3
        // and 1 takes 4, then 0 takes 2, then 0 takes 1. The layers written lie below half and
        // those read from half on, so the steps of a round can run side by side.
        const size_t half = (n + 1) / 2;
        ds_dispatch_apply(n - half, [&](uint64_t i) {
            QImage &into = layers[i];
            const QImage &from = layers[i + half];
            for (int y = 0; y < into.height(); ++y) {
                uchar *a = into.scanLine(y);
                const uchar *b = from.constScanLine(y);
                // Adding 127 rounds to the nearest: 153 times 153 gives 92, the same as two black
                // circles drawn over each other in one layer.
                for (int x = 0; x < into.width(); ++x)
                    a[x] = uchar((unsigned(a[x]) * b[x] + 127) / 255);
            }
        });
    }
    return layers[0];
}

std::vector<float> DSCovariateScatterplotPainter::cloudGrid(const ds_point_s *points, const float *weights,
                                                            qint64 count, const DSAffineTransform &transform,
                                                            const DSRect &gridRect)
{
    // One cell per point of the rectangle, fractions cut off.
    const qint64 w = qint64(gridRect.width()), h = qint64(gridRect.height());
    if (w <= 0 || h <= 0)
        return {};
    // The table holds exp(−d²) for squared distances below 6.25: the index is d² · 160, so d² = 1
    // reads entry 160, about 0.37.
    static const std::array<float, 1000> kernel = [] {
        std::array<float, 1000> table{};
        for (size_t i = 0; i < table.size(); ++i)
            table[i] = float(std::exp(-6.25 * double(i) / 1000));
        return table;
    }();
    const DSPoint origin = ds_point_apply(gridRect.origin, ds_affine_invert(transform));
    // The scale leaves a border for the spots: the rectangle's left edge falls on cell 2 and its
    // right edge on cell w − 3, for example 2 and 297 of 300.
    const double gx = double(w - 5) * transform.a / gridRect.width();
    const double gy = double(h - 5) * transform.d / gridRect.height();
    const size_t cells = size_t(w * h);
    // Each chunk adds into a grid of its own, so no cell is shared between threads; the grids are
    // summed afterwards.
    std::vector<std::vector<float>> grids(kCloudChunks);
    ds_parallel_for(kCloudChunks, uint64_t(count), [&](uint64_t chunk, int64_t first, int64_t end) {
        std::vector<float> &grid = grids[chunk];
        grid.assign(cells, 0.0f);
        for (int64_t i = first; i < end; ++i) {
            const double u = (points[i].x - origin.x) * gx + 2, v = (points[i].y - origin.y) * gy + 2;
            // A point with no place (a range of no width) adds nowhere.
            if (!std::isfinite(u) || !std::isfinite(v) || u < -2 || v < -2 || u > double(w) + 2 || v > double(h) + 2)
                continue;
            // The nearest cell; the spot covers it and its neighbours as far as they lie inside
            // the grid.
            const qint64 cu = qint64(u + 0.5), cv = qint64(v + 0.5);
            for (qint64 row = std::max<qint64>(cv - 1, 0); row <= std::min(cv + 1, h - 1); ++row) {
                for (qint64 column = std::max<qint64>(cu - 1, 0); column <= std::min(cu + 1, w - 1); ++column) {
                    const double d2 = (u - double(column)) * (u - double(column)) + (v - double(row)) * (v - double(row));
                    // The limit keeps the index inside the table's 1000 entries. Rows are stored
                    // from the top, as in an image, while v grows upwards.
                    if (d2 < 6.25)
                        grid[size_t((h - 1 - row) * w + column)] += kernel[size_t(d2 * 160)] * weights[i];
                }
            }
        }
    });
    // Starting from 1 makes the logarithm of an empty cell 0, which drawCloudPoints turns into
    // white.
    std::vector<float> base(cells, 1.0f);
    for (const std::vector<float> &grid : grids)
        for (size_t c = 0; c < grid.size(); ++c)
            base[c] += grid[c];
    return base;
}

void DSCovariateScatterplotPainter::drawCloudPoints(const ds_point_s *points, const float *weights, qint64 count,
                                                    const DSAffineTransform &transform, const DSRect &gridRect,
                                                    const DSRect &imageRect, DSGraphicsContext *context)
{
    const std::vector<float> grid = cloudGrid(points, weights, count, transform, gridRect);
    if (grid.empty())
        return;
    const float top = *std::max_element(grid.begin(), grid.end());
    // Without weight every cell is 1: the scale would be 0 / 0.
    if (!(top > 1))
        return;
    const int w = int(gridRect.width()), h = int(gridRect.height());
    QImage image(w, h, QImage::Format_Grayscale8);
    if (image.isNull())
        return;
    // The fullest cell becomes black and an empty one white, with logarithmic steps between: if
    // the fullest holds 100, a cell of 10 comes out about half grey.
    const double scale = 255 / std::log(double(top));
    for (int row = 0; row < h; ++row) {
        uchar *line = image.scanLine(row);
        for (int c = 0; c < w; ++c)
            line[c] = uchar(255 - std::lround(std::log(double(grid[size_t(row * w + c)])) * scale));
    }
    context->drawImage(imageRect, image);
}

DSCovariateScatterplotPainter::VerticalLabels DSCovariateScatterplotPainter::layoutVerticalLabels(
    double from, double to, double scale, DSStyle *style, ds_decimal_s resolution, int scheme)
{
    VerticalLabels labels;
    // An empty or undefined range, or a resolution the scheme does not have, gives no labels.
    if (from == to || std::isnan(from) || std::isnan(to) || !ds_resolution_allowed(unsigned(scheme), resolution))
        return labels;
    const double gap = style->doubleValueForKey(QStringLiteral("ScatterplotYLabelMinimumGap"));
    double step = ds_resolution_size(unsigned(scheme), resolution);
    // Coarsens the step until neighbouring labels are more than the gap apart: at 2 points per
    // unit and a gap of 15, a step of 5 gives 10 and is too close, while 10 gives 20 and will do.
    // The guard ends the loop when no step is ever wide enough.
    for (int guard = 0; step * scale <= gap && guard < 2200; ++guard) {
        resolution = ds_resolution_coarser(unsigned(scheme), resolution);
        step = ds_resolution_size(unsigned(scheme), resolution);
    }
    const auto text = style->textStyleForKey(QStringLiteral("ScatterplotYLabelTextStyle"));
    // Written as a negation so that a scale that is not a number also ends here.
    if (!(step * scale > gap) || !text)
        return labels;
    const DSPlatformNumberFormatter *source = style->numberFormatterForKey(QStringLiteral("ScatterplotYLabelFormatter"));
    // The digits are set on a formatter made here, which leaves the style's own as it was; only
    // its number style and locale carry over.
    std::unique_ptr<DSPlatformNumberFormatter> formatter;
    if (source && source->numberStyle() == 500) {
        auto duration = std::make_unique<DSDurationFormatter>();
        duration->setUnitsStyle(1);
        formatter = std::move(duration);
    } else {
        formatter = std::make_unique<DSShortNumberFormatter>();
    }
    if (source) {
        formatter->setNumberStyle(source->numberStyle());
        formatter->setLocale(source->locale());
    }
    // Steps below 1 need as many decimals as the resolution's exponent asks for; larger steps show
    // decimals only where a value has them, at most 3.
    if (step < 1) {
        formatter->accommodateExponent(int(resolution.exponent));
    } else {
        formatter->setMinimumFractionDigits(0);
        formatter->setMaximumFractionDigits(3);
    }
    const DSAxisLabelFormatter axis(*formatter, from, to, step);
    // Ticks are multiples of the step, computed from k rather than by repeated adding, so rounding
    // errors do not pile up: from 3 to 27 with step 5 gives 5, 10, 15, 20 and 25.
    for (double k = std::ceil(from / step); k <= std::floor(to / step); ++k) {
        // Turns a negative zero, as ceil gives for −0.3, into plain 0, so that it does not carry a
        // minus sign.
        const double v = k * step == 0 ? 0 : k * step;
        const QString label = axis.stringFromTick(v);
        // No label reaches past the top of the range.
        const DSRect box = ds_text_rect(label, text->font(), DSTextAlignLeft, 0, 0);
        // The room above a tick shrinks as v rises, so the first label that does not fit ends the
        // loop. At 2 points per unit and a top of 27, the tick at 25 has 4 points left, too few
        // for a label 12 high.
        if (box.height() > scale * (to - v))
            break;
        labels.ticks.emplace_back(v, label);
        labels.width = std::max(labels.width, box.width());
    }
    return labels;
}

void DSCovariateScatterplotPainter::drawVerticalLabels(const VerticalLabels &labels, double position,
                                                       const DSAffineTransform &transform, DSStyle *style,
                                                       DSGraphicsContext *context)
{
    const auto line = style->lineStyleForKey(QStringLiteral("ScatterplotAxisLine"));
    const auto text = style->textStyleForKey(QStringLiteral("ScatterplotYLabelTextStyle"));
    if (!line || !text)
        return;
    context->saveGState();
    for (const auto &[value, label] : labels.ticks) {
        // Only the vertical part of the transform is used; the horizontal place is given in
        // points. The lead line and the text are therefore drawn with the identity.
        const double y = transform.d * value + transform.ty;
        ds_stroke_transformed_segment({position, y}, {position + 20, y}, *line, context, ds_affine_identity());
        ds_draw_text_line(label, DSTextAlignLeft, text->font(), &text->color(), context, position, y + 4,
                          ds_affine_identity());
    }
    context->restoreGState();
}

DSRect DSCovariateScatterplotPainter::plotBesideVerticalLabels(const DSRect &plot, double margin,
                                                              const VerticalLabels &labels)
{
    // Labels 60 wide beside a margin of 50 take 10 points and the gap from the plot. Only the
    // width changes, so the vertical scale the labels were laid out for still holds.
    const double over = std::max(0.0, k_verticalLabelGap + labels.width - margin);
    return ds_rect_make(plot.minX(), plot.minY(), std::max(0.0, plot.width() - over), plot.height());
}

void DSCovariateScatterplotPainter::drawBestFitLine(double from, double to, double alpha, double beta, DSStyle *style,
                                                    const DSAffineTransform &transform, const DSRect &clip,
                                                    DSGraphicsContext *context)
{
    const auto line = style->lineStyleForKey(QStringLiteral("ScatterplotBestFitLine"));
    if (!line)
        return;
    context->saveGState();
    // The line may leave the box at the top or bottom when the fitted values pass the y range.
    context->clipToRect(clip);
    ds_stroke_transformed_segment({from, alpha + beta * from}, {to, alpha + beta * to}, *line, context, transform);
    context->restoreGState();
}

void DSCovariateScatterplotPainter::drawXAxis(double from, double to, DSStyle *style,
                                              const DSAffineTransform &transform, DSGraphicsContext *context)
{
    const auto line = style->lineStyleForKey(QStringLiteral("ScatterplotAxisLine"));
    if (!line)
        return;
    context->saveGState();
    // The ends are transformed first because the extra 6 points at the right are a length on the
    // page, not in data units.
    const DSPoint start = ds_point_apply({from, 0}, transform), end = ds_point_apply({to, 0}, transform);
    ds_stroke_transformed_segment(start, {end.x + 6, end.y}, *line, context, ds_affine_identity());
    context->restoreGState();
}

void DSCovariateScatterplotPainter::drawYAxis(double from, double to, DSStyle *style,
                                              const DSAffineTransform &transform, DSGraphicsContext *context)
{
    const auto line = style->lineStyleForKey(QStringLiteral("ScatterplotAxisLine"));
    if (!line)
        return;
    context->saveGState();
    // As in drawXAxis, the extension of 4 points below the lower end is added after the transform.
    const DSPoint start = ds_point_apply({0, from}, transform), end = ds_point_apply({0, to}, transform);
    ds_stroke_transformed_segment({start.x, start.y - 4}, end, *line, context, ds_affine_identity());
    context->restoreGState();
}

void DSCovariateScatterplotPainter::drawColumns(const DSColumnSelection &columns, const DSColumnSelection &covariates,
                                                const uint8_t *include, qint64 includeLength, const uint8_t *zoom,
                                                qint64 zoomLength, DSStyle *style, const DSRect &bounds,
                                                const DSRect &, bool, DSGraphicsContext *context)
{
    DSColumn *column = columns.columnAtIndex(0);
    DSColumn *covariate = covariates.columnAtIndex(0);
    if (!column || !covariate)
        return;
    DSTable *table = column->table();
    const Rows rows = readRows(column, covariate);
    // Without a zoom mask the range covers every row that has both values, so filtering rows
    // leaves the axes where they are.
    const Sums range = sumRows(rows, zoom, zoom ? zoomLength : 0);
    const Sums plotted = sumRows(rows, include, includeLength);
    const Fit line = fit(plotted);
    const PointList merged = mergePoints(rows, include, includeLength, plotted);

    const double xmin = range.xmin, xmax = range.xmax, ymin = range.ymin, ymax = range.ymax;
    const DSRect room =
        ds_rect_make(bounds.minX() + 50, bounds.minY() + 40, bounds.width() - 100, bounds.height() - 50);
    // The labels come first, since their width decides how wide the plot can be; their scale needs
    // only the height, which the narrowing leaves alone.
    const VerticalLabels labels = verticalLabelsOf(column, ymin, ymax, room.height() / (ymax - ymin), style);
    // The labels stand in the 50 points right of the plot, which narrows
    // where they need more.
    const DSRect box = plotBesideVerticalLabels(room, 50, labels);
    const double sx = box.width() / (xmax - xmin), sy = box.height() / (ymax - ymin);
    const DSAffineTransform t{sx, 0, 0, sy, box.minX() - xmin * sx, box.minY() - ymin * sy};

    const qint64 mode = table ? table->integerForKey(QStringLiteral("show_best_fit_line_mode")) : 0;
    const double level = table ? table->confidence_level() : 0.95;
    // Mode 1 draws the line whenever it exists; mode 2 only when the correlation's p value is
    // below 1 − level, so below 0.05 at a level of 0.95. The sample size is the total weight, not
    // the number of rows.
    const DSStatisticalTestCorrelation test(line.r, plotted.weight);
    if (std::isfinite(line.beta) && (mode == 1 || (mode == 2 && test.p_value() < 1 - level)))
        drawBestFitLine(xmin, xmax, line.alpha, line.beta, style, t, box, context);
    // Each axis line marks the value 0 of the other variable and is drawn only where that value
    // lies in range.
    if (ymin <= 0 && 0 <= ymax)
        drawXAxis(xmin, xmax, style, t, context);
    if (xmin <= 0 && 0 <= xmax)
        drawYAxis(ymin, ymax, style, t, context);

    // Taken from the rows of the axis range, before merging, so the circle size does not change
    // when a filter without zoom hides rows.
    const double radius = pointRadius(range.rows);
    const qint64 count = qint64(merged.points.size());
    if (radius < 0.5) {
        drawCloudPoints(merged.points.data(), merged.weights.data(), count, t, box,
                        ds_rect_make(bounds.minX() + 50, bounds.minY() + 36, bounds.width() - 100, bounds.height() - 36),
                        context);
    } else if (count > 0) {
        style->push();
        // The radius reaches drawCircularPoints through the style sheet; the push and pop confine
        // it to this drawing.
        style->setDoubleValue(radius, QStringLiteral("ScatterplotDefaultRadius"));
        drawCircularPoints(merged.points.data(), merged.weights.data(), count, style, t, viewBounds(bounds), context);
        style->pop();
    }

    // The rectangle grows by 12 points on each side and the range below by 12 / sx units, the same
    // distance: at 3 points per unit that is 4 units. The ticks thus stay aligned with the plot
    // while labels near the ends gain room.
    const DSRect tickRect = ds_rect_make(box.minX() - 12, box.minY() - 4, box.width() + 24, box.height());
    if (auto *numeric = ds_object_cast<DSNumericColumn>(covariate)) {
        double lo = xmin, hi = xmax;
        ds_decimal_s resolution{1, 1, 0};
        ds_nice_resolution(1, 7, unsigned(numeric->resolutionScheme()), &lo, &hi, &resolution);
        const std::unique_ptr<DSDurationFormatter> formatter = numeric->NSNumberFormatter();
        // As with the vertical labels, the style must let go of the formatter before the end of
        // this block destroys it.
        style->push();
        style->setNumberFormatter(formatter.get(), QStringLiteral("HistogramValueFormatter"));
        style->setBoolValue(true, QStringLiteral("HistogramLeadFromTop"));
        drawNumericTicks(xmin - 12 / sx, xmax + 12 / sx, resolution, numeric->resolutionScheme(), style, tickRect,
                         context);
        style->pop();
    } else if (auto *times = ds_object_cast<DSTimeColumn>(covariate)) {
        drawTimeTicks(xmin - 12 / sx, xmax + 12 / sx, 1, times->relativeTimeUnit(), style, tickRect, context);
    }

    drawVerticalLabels(labels, box.maxX() + k_verticalLabelGap, t, style, context);

    if (const auto titles = style->textStyleForKey(QStringLiteral("ScatterplotAxisLabelTextStyle")))
        drawXLabel(covariate->longName(), 10, column->longName(), 10, *titles, bounds, context);
}

QList<QVariantList> DSCovariateScatterplotPainter::infoForColumns(const DSColumnSelection &columns,
                                                                  const DSColumnSelection &covariates,
                                                                  const uint8_t *include, qint64 includeLength,
                                                                  const uint8_t *, qint64)
{
    DSColumn *column = columns.columnAtIndex(0);
    DSColumn *covariate = covariates.columnAtIndex(0);
    if (!column || !covariate)
        return {};
    // The export lists each plotted row by itself in table order, without the merging used for
    // drawing; the zoom mask plays no part.
    const Rows rows = readRows(column, covariate);
    // The count column appears only when the table has frequency weights; header and rows test the
    // same flag so that they keep the same length.
    const bool weighted = rows.weights != nullptr;
    QList<QVariantList> out;
    QVariantList header{covariate->name(), column->name()};
    if (weighted)
        header << QStringLiteral("count");
    out.append(header);
    auto *times = ds_object_cast<DSTimeColumn>(covariate);
    // readRows drops the durations of a time covariate, so they are fetched again here.
    const double *intervals = nullptr;
    if (times) {
        const double *values = nullptr;
        times->getTimeValues(&values, &intervals);
    }
    forPlottedRows(rows, include, includeLength, 0, rows.count, [&](qint64 row) {
        QVariantList values;
        if (times) {
            // Without stored durations each time is exported with a duration of 0.
            const double duration = intervals ? intervals[row] : 0;
            // Times of day count from midnight, other times from the reference date; the wrong
            // choice would shift every exported value.
            values << QVariant::fromValue(times->isTimeOfDay()
                                              ? DSDate::dateWithTimeIntervalSinceMidnight(rows.x[row], duration)
                                              : DSDate::dateWithTimeIntervalSinceReferenceDate(rows.x[row], duration));
        } else {
            values << rows.x[row];
        }
        values << rows.y[row];
        if (weighted)
            values << qlonglong(ds_row_weight(row, rows.weights, rows.numWeights));
        out.append(values);
    });
    return out;
}
