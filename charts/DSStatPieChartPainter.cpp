/*
 * Draws a categorical column as two pies side by side: the observed shares on the left, and on the
 * right the lower confidence bounds with white wedges of uncertainty between them. drawColumn
 * takes the column's summary, turns it into two slice lists and hands each to drawPieChart, which
 * draws the title, the wedges and then the labels. Both pies share one list of occupied
 * rectangles, so the right pie's labels also keep clear of the left's. The radius of the left pie
 * is kept in m_radius for mouseDownAtPoint, which therefore needs an earlier drawColumn with the
 * same bounds. Clicks are resolved by categoryAtAngle, which repeats the angle layout of the
 * drawing.
 */
#include "charts/DSStatPieChartPainter.h"

#include "charts/DSStyle.h"
#include "charts/ds_one_variable_drawing.h"
#include "model/DSColumnSummary.h"
#include "model/DSTable.h"
#include "model/util/ds_labels.h"
#include "model/util/ds_text_drawing.h"
#include "platform/dispatch/ds_parallel_for.h"
#include "platform/graphics/DSBitmapContext.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <numbers>

namespace {

constexpr double kPi = std::numbers::pi;
// Doubles as a marker: drawPieChart compares slice labels with it so that only a closing uncertain
// wedge is labelled.
const QString kUncertain = QStringLiteral("Uncertain");
// titlesFit measures these same strings before drawColumn decides whether to draw them.
const QString kObservedTitle = QStringLiteral("Observed Sample");
const QString kEstimatedTitle = QStringLiteral("Estimated Population");

// A label waiting for its place.
struct LabelRecord
{
    QString label;
    QString label2;
    // Not reduced to one turn; placeLabels does that before it picks the alignment.
    double midRadian = 0;
    ds_rgba_s color;
    // Larger values are placed first and so win a contested spot.
    double priority = 0;
    // Lets the label run past the sides of the bounds, but not over another label.
    bool highPriority = false;
};

// Adds the wedge from `start` to `end` around the centre: an arc, or a
// triangle for a wedge narrower than 4 / r radians.
void addWedge(DSGraphicsContext *context, DSPoint centre, double radius, double start, double end)
{
    context->beginPath();
    context->moveToPoint(centre.x, centre.y);
    if (end - start > 4 / radius) {
        context->addArc(centre.x, centre.y, radius, start, end, false);
    } else {
        // On so narrow a wedge the chord leaves the arc by only about 2 / r points: at radius 100
        // the limit is 0.04 radians and the gap 0.02 points.
        context->addLineToPoint(centre.x + radius * std::cos(start), centre.y + radius * std::sin(start));
        context->addLineToPoint(centre.x + radius * std::cos(end), centre.y + radius * std::sin(end));
    }
    context->closePath();
}

bool meetsAny(const DSRect &rect, const std::vector<DSRect> &taken)
{
    return std::any_of(taken.begin(), taken.end(),
                       [&](const DSRect &other) { return !ds_rect_intersection(rect, other).isNull(); });
}

bool withinSides(const DSRect &rect, const DSRect &bounds)
{
    // Only the horizontal extent is tested; a label may pass the top or bottom of the bounds.
    return rect.minX() >= bounds.minX() && rect.maxX() <= bounds.maxX();
}

// Whether a corner of the rectangle lies strictly inside the circle.
bool cornerInsideCircle(const DSRect &rect, DSPoint centre, double radius)
{
    for (const DSPoint corner : {DSPoint{rect.minX(), rect.minY()}, DSPoint{rect.maxX(), rect.minY()},
                                 DSPoint{rect.minX(), rect.maxY()}, DSPoint{rect.maxX(), rect.maxY()}}) {
        const double dx = corner.x - centre.x, dy = corner.y - centre.y;
        if (dx * dx + dy * dy < radius * radius)
            return true;
    }
    return false;
}

// Places labels greedily around the pie: each takes its spot if that is free and is otherwise
// dropped, never moved. `taken` is read and extended, so titles and labels already in it are
// respected, and later callers see the ones added here.
void placeLabels(std::vector<LabelRecord> records, DSPoint centre, double radius, const DSFont &font,
                 const DSRect &bounds, std::vector<DSRect> &taken, DSGraphicsContext *context)
{
    // The stable sort keeps slice order among equal priorities, so the same data gives the same
    // labels at each redraw.
    std::stable_sort(records.begin(), records.end(),
                     [](const LabelRecord &l, const LabelRecord &r) { return l.priority > r.priority; });
    const double around = radius + 5;
    for (const LabelRecord &record : records) {
        double theta = record.midRadian;
        const double x = centre.x + around * std::cos(theta);
        double y = centre.y + around * std::sin(theta);
        // Text rises from its baseline, so below the centre it would grow back into the pie. The
        // baseline drops by 5 points near the sides and by 3 + 5 = 8 at the very bottom.
        if (y < centre.y)
            y -= 3 * std::fabs(std::sin(theta)) + 5;
        // Brings the angle into -pi to pi, where an absolute value above pi / 2 means the left
        // half. For example 3.25 pi becomes 1.25 pi and then -0.75 pi, which aligns right.
        while (std::fabs(theta) > kPi)
            theta -= std::copysign(2 * kPi, theta);
        // Labels grow away from the pie.
        const int alignment = std::fabs(theta) > kPi / 2 ? DSTextAlignRight
            : std::fabs(theta) == kPi / 2                ? DSTextAlignCenter
                                                         : DSTextAlignLeft;
        const DSRect label = ds_text_rect(record.label, font, alignment, x, y);
        if ((!record.highPriority && !withinSides(label, bounds)) || meetsAny(label, taken))
            continue;
        const auto draw = [&](const QString &text, int align, double at, double baseline) {
            ds_draw_text_line(text, align, font, &record.color, context, at, baseline, ds_affine_identity());
        };
        // The second text goes on a line of its own if it is no wider than the first, clear of the
        // pie and clear of other labels. Failing that, both are tried as one line, and failing
        // that too, only the first text is drawn.
        if (!record.label2.isNull()) {
            const double y2 = y - font.size() - 2;
            const DSRect second = ds_text_rect(record.label2, font, DSTextAlignCenter, label.midX(), y2);
            if (second.width() <= label.width() && !cornerInsideCircle(second, centre, around) &&
                !meetsAny(second, taken)) {
                draw(record.label2, DSTextAlignCenter, label.midX(), y2);
                // The first line enters the list only after this test and drawing, so the second
                // line is never rejected for touching its own first line.
                taken.push_back(second);
            } else {
                const QString joined = record.label + QStringLiteral(": ") + record.label2;
                const DSRect oneLine = ds_text_rect(joined, font, alignment, x, y);
                if ((record.highPriority || withinSides(oneLine, bounds)) && !meetsAny(oneLine, taken)) {
                    draw(joined, alignment, x, y);
                    taken.push_back(oneLine);
                    // The joined line already contains the first text, which would otherwise be
                    // drawn a second time below.
                    continue;
                }
            }
        }
        draw(record.label, alignment, x, y);
        taken.push_back(label);
    }
}

// The wedges of slices [first, end) drawn into a layer from `start` on,
// merging wedges narrower than half a point at the rim into the next one
// drawn.
void drawLayer(const std::vector<DSStatPieChartPainter::Slice> &slices, int64_t first, int64_t end, double start,
               double perUnit, double radius, DSGraphicsContext *layer)
{
    // The layer is 2 * radius + 2 points wide, which leaves one point around the rim for outlines.
    const DSPoint centre{radius + 1, radius + 1};
    double angle = start, skipped = 0;
    for (int64_t i = first; i < end; ++i) {
        const DSStatPieChartPainter::Slice &slice = slices[size_t(i)];
        const double wedge = slice.value * perUnit;
        // The angle advances for skipped wedges too, so the later ones keep their true position.
        angle += wedge;
        if (wedge + skipped < 0.5 / radius) {
            skipped += wedge;
            continue;
        }
        layer->setFillColor(slice.color);
        layer->setLineWidth(slice.width);
        // The drawn wedge reaches back over the skipped ones. At radius 100 the limit is 0.005
        // radians: of two wedges of 0.003 the first is skipped, and the second is drawn 0.006 wide
        // in its own colour.
        addWedge(layer, centre, radius, angle - wedge - skipped, angle);
        if (slice.width == 0)
            layer->fillPath();
        else
            layer->fillAndStrokePath();
        skipped = 0;
    }
}

// Splits the slices into four runs, draws each run into its own bitmap and lays the bitmaps over
// each other at the pie's place. The bitmaps start out separate so that no two chunks draw into
// the same context.
void drawInLayers(const std::vector<DSStatPieChartPainter::Slice> &slices, double start, double perUnit,
                  DSPoint centre, double radius, DSGraphicsContext *context)
{
    const double side = 2 * radius + 2;
    // Two pixels a point, matching the scale set on each layer below.
    const int pixels = int(std::ceil(2 * side));
    std::array<std::unique_ptr<DSBitmapContext>, 4> layers;
    for (auto &layer : layers) {
        layer = std::make_unique<DSBitmapContext>(pixels, pixels);
        // If one bitmap cannot be made the wedges are left out altogether, rather than showing a
        // pie with a quarter of its slices gone.
        if (!layer->isValid())
            return;
        layer->scaleCTM(2, 2);
        // A miter limit of 1 bevels the joins; the sharp tips of thin wedges would otherwise grow
        // long spikes.
        layer->setMiterLimit(1);
    }
    const int64_t n = int64_t(slices.size());
    // The run length, rounded up: 10 slices give q = 3 and runs that begin at slices 0, 3, 6 and
    // 9. It has to agree with the split ds_parallel_for makes, because starts[chunk] is the angle
    // of the chunk's first slice.
    const int64_t q = (n + 3) / 4;
    std::array<double, 4> starts{};
    double sum = 0;
    for (int64_t i = 0; i < n; ++i) {
        if (i % q == 0)
            starts[size_t(i / q)] = start + sum * perUnit;
        sum += slices[size_t(i)].value;
    }
    ds_parallel_for(4, uint64_t(n), [&](uint64_t chunk, int64_t first, int64_t end) {
        // With few slices a chunk can be empty: 5 slices give q = 2 and only three runs.
        if (first < end)
            drawLayer(slices, first, end, starts[chunk], perUnit, radius, layers[chunk].get());
    });
    const DSRect target = ds_rect_make(centre.x - radius - 1, centre.y - radius - 1, side, side);
    for (const auto &layer : layers)
        context->drawImage(target, layer->pixels());
}

std::optional<ds_rgba_s> textStyleColor(DSStyle *style, const char *key)
{
    const auto text = style->textStyleForKey(QString::fromLatin1(key));
    return text ? std::optional<ds_rgba_s>(text->color()) : std::nullopt;
}

QString proportionText(DSStyle *style, double value)
{
    return ds_formatted_number(style->numberFormatterForKey(QStringLiteral("PieChartProportionFormatter")), value);
}

// The look of a category's slice: highlighted, dimmed by another's
// highlight, or plain.
struct SliceLook
{
    ds_rgba_s fill;
    ds_rgba_s text;
    bool light = false;
    bool high = false;
};

// Colours fall back step by step: the light text colour to the normal one, and that to black, so a
// style sheet without these entries still gives readable labels.
SliceLook lookOf(const DSColumnCategory &category, const DSColumnCategory *highlighted, DSStyle *style)
{
    const ds_rgba_s normal = textStyleColor(style, "PieChartLabelTextStyle").value_or(ds_rgba_s{0, 0, 0, 1});
    const ds_rgba_s light = textStyleColor(style, "PieChartLabelLightTextStyle").value_or(normal);
    if (!highlighted)
        return {category.color(), normal, false, false};
    // Compared by index and not by address, so a category object from another summary still finds
    // its counterpart.
    if (category.index() == highlighted->index())
        return {category.darkColor(), normal, false, true};
    return {category.lightColor(), light, true, false};
}

// The listed categories of a pie: missing ones only when shown.
std::vector<const DSColumnCategory *> listed(const DSColumnSummary &summary, bool showMissing)
{
    // The pointers are borrowed from the summary, which must outlive the list.
    std::vector<const DSColumnCategory *> categories;
    for (const auto &category : summary.nonempty_categories())
        if (category && (showMissing || !category->is_missing()))
            categories.push_back(category.get());
    return categories;
}

const ds_rgba_s kWhite{1, 1, 1, 1};

} // namespace

double DSStatPieChartPainter::drawPieChart(const std::vector<Slice> &slices, double offset,
                                           std::vector<DSRect> *labelBounds, const QString &title,
                                           double horizontalMargin, double verticalMargin, DSStyle *style,
                                           const DSRect &bounds, bool screen, DSGraphicsContext *context)
{
    // The margins come off both sides before halving: a pie area of 440 by 400 with margins 100
    // and 70 gives half of min(240, 260), or 120. The value is returned even when nothing is
    // drawn.
    const double r = 0.5 * std::min(bounds.width() - 2 * horizontalMargin, bounds.height() - 2 * verticalMargin);
    const DSPoint c{bounds.midX(), bounds.midY()};
    double total = 0;
    for (const Slice &slice : slices)
        total += slice.value;
    // Angles of a pie of nothing are not numbers: it is not drawn at all.
    if (!(total > 0) || !std::isfinite(total) || !(r > 0))
        return r;

    if (!title.isNull())
        if (const auto titleStyle = style->textStyleForKey(QStringLiteral("PieChartTitleTextStyle"))) {
            const DSFont &font = titleStyle->font();
            // The title sits three font sizes below the rim, but never under the bottom edge of
            // the bounds.
            const double y = std::max(bounds.minY(), c.y - r - 3 * font.size());
            // Recorded before the labels are placed, so they avoid the title. The negative inset
            // adds 3 points of clearance above and below it.
            if (labelBounds)
                labelBounds->push_back(ds_text_rect(title, font, DSTextAlignCenter, c.x, y).insetBy(0, -3));
            ds_draw_text_line(title, DSTextAlignCenter, font, &titleStyle->color(), context, c.x, y,
                              ds_affine_identity());
        }

    // Radians for one unit of slice value; the values need no particular scale, so counts and
    // proportions both work.
    const double perUnit = 2 * kPi / total;
    // 2.5 pi is twelve o'clock plus one full turn, and angles grow counterclockwise. With a total
    // of 40, a first slice of 10 spans 2.5 pi to 3 pi, from twelve to nine o'clock. An offset, in
    // slice units, turns the start clockwise: 10 would move it to three o'clock.
    const double start = 2.5 * kPi - offset * perUnit;
    std::vector<LabelRecord> labels;
    if (labelBounds) {
        double sum = 0;
        for (size_t i = 0; i < slices.size(); ++i) {
            const Slice &slice = slices[i];
            const bool last = i + 1 == slices.size();
            // Wedges of 0.01 radians or less get no label unless highlighted, and the uncertain
            // wedges share a single label, on the last slice.
            if (slice.value > 0 && !slice.label.isEmpty() && (slice.label != kUncertain || last) &&
                (slice.value * perUnit > 0.01 || slice.highPriority))
                labels.push_back({slice.label, slice.label2, start + (sum + slice.value / 2) * perUnit, slice.textColor,
                                  slice.priority, slice.highPriority});
            // Counted for unlabelled slices as well, since the middle angles of those that follow
            // depend on it.
            sum += slice.value;
        }
    }

    // Stroke, colour and width changes stay inside this pair of save and restore, so the caller's
    // context comes back unchanged.
    context->saveGState();
    if (const auto stroke = style->lineStyleForKey(QStringLiteral("PieChartStroke")))
        stroke->configureContext(context);
    if (drawsInLayers(slices.size(), screen)) {
        drawInLayers(slices, start, perUnit, c, r, context);
    } else {
        double sum = 0;
        for (const Slice &slice : slices) {
            // A zero slice has no area, but its outline would still leave a line from the centre
            // to the rim.
            if (slice.value != 0) {
                context->setFillColor(slice.color);
                context->setLineWidth(slice.width);
                addWedge(context, c, r, start + sum * perUnit, start + (sum + slice.value) * perUnit);
                context->fillAndStrokePath();
            }
            sum += slice.value;
        }
    }
    // Labels come after the wedges, so no wedge can cover them.
    if (labelBounds)
        if (const auto labelStyle = style->textStyleForKey(QStringLiteral("PieChartLabelTextStyle")))
            placeLabels(std::move(labels), c, r, labelStyle->font(), bounds, *labelBounds, context);
    context->restoreGState();
    return r;
}

// Finds the category whose wedge holds the angle, in radians counterclockwise from three o'clock.
// It uses the same order, missing-value rule and starting angle as an observed pie with offset 0;
// a change to one must be made in the other.
std::shared_ptr<DSColumnCategory> DSStatPieChartPainter::categoryAtAngle(double angle, const DSColumnSummary *summary,
                                                                         bool showMissing)
{
    if (!summary)
        return nullptr;
    std::vector<std::shared_ptr<DSColumnCategory>> categories;
    double total = 0;
    for (const auto &category : summary->nonempty_categories())
        if (category && (showMissing || !category->is_missing())) {
            categories.push_back(category);
            total += double(category->count());
        }
    if (categories.empty() || !(total > 0))
        return nullptr;
    double sum = 0;
    for (const auto &category : categories) {
        const double start = 2.5 * kPi + sum * 2 * kPi / total;
        sum += double(category->count());
        const double end = 2.5 * kPi + sum * 2 * kPi / total;
        // Wedges lie between 2.5 pi and 4.5 pi while the angle comes in from 0 to 2 pi, so whole
        // turns are added to meet them. 0.75 pi matches as 2.75 pi, and 0.25 pi as 4.25 pi. The
        // start is excluded and the end included, so exactly twelve o'clock belongs to the last
        // wedge.
        for (const double turn : {0.0, 2 * kPi, 4 * kPi})
            if (angle + turn > start && angle + turn <= end)
                return category;
    }
    return nullptr;
}

// Makes one slice a category with its count as the value; drawPieChart turns the counts into
// angles.
std::vector<DSStatPieChartPainter::Slice> DSStatPieChartPainter::observedSlices(const DSColumnSummary &summary,
                                                                                const DSColumnCategory *highlighted,
                                                                                bool showMissing, DSStyle *style)
{
    const std::vector<const DSColumnCategory *> categories = listed(summary, showMissing);
    double total = 0;
    for (const DSColumnCategory *category : categories)
        total += double(category->count());
    const auto stroke = style->lineStyleForKey(QStringLiteral("PieChartStroke"));
    // With a highlight the outlines go and the colours alone separate the slices.
    const double width = highlighted || !stroke ? 0 : stroke->width();
    std::vector<Slice> slices;
    for (const DSColumnCategory *category : categories) {
        const SliceLook look = lookOf(*category, highlighted, style);
        Slice slice;
        slice.label = category->formattedValue();
        slice.value = double(category->count());
        slice.color = category->is_missing() ? kWhite : look.fill;
        slice.width = width;
        slice.textColor = look.text;
        slice.highPriority = look.high;
        // Dimmed labels yield to every other.
        slice.priority = slice.value - (look.light ? total : 0);
        // Sets whether a second text is worth showing, using the share the wedge really has. The
        // number shown for a nonmissing category is still its proportion among nonmissing values,
        // so with missing values in the pie it can be larger than its wedge suggests; the missing
        // wedge shows its own share in parentheses.
        const double share = showMissing ? category->proportion() : category->proportion_of_nonmissing();
        if (2 * kPi * share > 0.01)
            slice.label2 = category->is_missing()
                ? QStringLiteral("(") + proportionText(style, share) + QStringLiteral(")")
                : proportionText(style, category->proportion_of_nonmissing());
        slices.push_back(slice);
    }
    return slices;
}

// Each category gets a wedge as wide as its lower bound, and the rest of its proportion is split
// evenly between the white wedges on its two sides, so the total stays the sum of the proportions.
// For proportions 0.6 and 0.4 with lower bounds 0.5 and 0.3 the slices are 0.5, 0.1, 0.3 and 0.1.
std::vector<DSStatPieChartPainter::Slice> DSStatPieChartPainter::estimatedSlices(const DSColumnSummary &summary,
                                                                                 const DSColumnCategory *highlighted,
                                                                                 DSStyle *style)
{
    const std::vector<const DSColumnCategory *> categories = listed(summary, false);
    const ds_rgba_s normal = textStyleColor(style, "PieChartLabelTextStyle").value_or(ds_rgba_s{0, 0, 0, 1});
    const auto halfUncertainty = [](const DSColumnCategory *c) {
        return (c->proportion_of_nonmissing() - c->proportion_lower_ci()) / 2;
    };
    const auto uncertain = [&](const DSColumnCategory *previous, const DSColumnCategory *next) {
        Slice slice;
        slice.value = halfUncertainty(previous) + halfUncertainty(next);
        slice.label = highlighted ? QStringLiteral("") : kUncertain;
        slice.color = kWhite;
        slice.textColor = normal;
        slice.priority = slice.value;
        return slice;
    };
    std::vector<Slice> slices;
    for (size_t i = 0; i < categories.size(); ++i) {
        const DSColumnCategory *category = categories[i];
        if (i > 0)
            slices.push_back(uncertain(categories[i - 1], category));
        const SliceLook look = lookOf(*category, highlighted, style);
        Slice slice;
        slice.value = category->proportion_lower_ci();
        slice.label = category->formattedValue();
        // The second text is half the width of the interval: bounds of 0.5 and 0.7 show as plus or
        // minus 0.1.
        if (2 * kPi * category->proportion() > 0.01)
            slice.label2 = QStringLiteral("± ") +
                proportionText(style, (category->proportion_upper_ci() - category->proportion_lower_ci()) / 2);
        // Values here are proportions, so taking off 1 puts a dimmed label at or below zero,
        // behind the highlighted one; the observed pie takes off the total count for the same
        // effect.
        slice.priority = slice.value - (look.light ? 1 : 0);
        slice.highPriority = look.high;
        slice.color = look.fill;
        slice.textColor = look.text;
        slice.width = highlighted ? 0 : 0.5;
        slices.push_back(slice);
    }
    // Closes the circle between the last category and the first. With a single category both
    // neighbours are that category, and the wedge holds its whole uncertainty. It has to stay
    // last, because drawPieChart labels the uncertain wedge only there.
    if (!categories.empty())
        slices.push_back(uncertain(categories.back(), categories.front()));
    return slices;
}

bool DSStatPieChartPainter::willDrawColumn(DSColumn *column)
{
    return linkAcceptsColumn(Link::PieChart, column);
}

namespace {

bool showsMissing(DSColumn *column)
{
    // A column without a table counts as not showing missing values.
    DSTable *table = column->table();
    return table && table->boolForKey(QStringLiteral("show_missing_values"));
}

DSRect leftPie(const DSRect &b)
{
    // Each pie gets 55 percent of the width, so the two areas overlap in the middle, where margins
    // leave room for labels. At width 800 they run from 0 to 440 and from 360 to 800, with centres
    // at 220 and 580.
    return ds_rect_make(b.minX(), b.minY(), 0.55 * b.width(), b.height());
}

DSRect rightPie(const DSRect &b)
{
    return ds_rect_make(b.minX() + b.width() - 0.55 * b.width(), b.minY(), 0.55 * b.width(), b.height());
}

// The room around each pie for its labels and title: 100 points at the
// sides and 70 above and below, but never more than a quarter of the pie's
// share of the picture, so that a small picture still shows a smaller pie.
DSSize pieMargins(const DSRect &pie)
{
    // A pie area of 440 by 400 gets the full 100 and 70, while one of 200 by 120 gets 50 and 30
    // and keeps a radius of 30.
    return {std::min(100.0, pie.width() / 4), std::min(70.0, pie.height() / 4)};
}

// Whether the two titles, centred under their pies, fit side by side in
// the picture: a picture too narrow for them shows the pies untitled
// rather than one title over the other.
bool titlesFit(const DSRect &bounds, DSStyle *style)
{
    const auto text = style->textStyleForKey(QStringLiteral("PieChartTitleTextStyle"));
    // Without the title style drawPieChart draws no titles, so there is nothing to collide.
    if (!text)
        return true;
    // Only the horizontal extents are compared, so the baseline can be 0.
    const DSRect left = ds_text_rect(kObservedTitle, text->font(), DSTextAlignCenter, leftPie(bounds).midX(), 0);
    const DSRect right = ds_text_rect(kEstimatedTitle, text->font(), DSTextAlignCenter, rightPie(bounds).midX(), 0);
    return left.minX() >= bounds.minX() && left.maxX() < right.minX() && right.maxX() <= bounds.maxX();
}

} // namespace

void DSStatPieChartPainter::drawColumn(DSColumn *column, const std::shared_ptr<DSColumnCategory> &category,
                                       const uint8_t *include, qint64 includeLength, const uint8_t *, qint64,
                                       DSStyle *style, const DSRect &, const DSRect &bounds, bool screen,
                                       DSGraphicsContext *context)
{
    if (!column || !style)
        return;
    const std::shared_ptr<DSColumnSummary> summary = summaryForColumn(column, include, includeLength);
    if (!summary)
        return;
    // The listed category with the passed one's index is highlighted and
    // every other dimmed (all of them when none has that index).
    const DSColumnCategory *look = category.get();
    // Shared by both calls below: the left pie goes first and claims its places, and the right
    // pie's labels yield to them.
    std::vector<DSRect> labelBounds;
    const DSSize margins = pieMargins(leftPie(bounds));
    const bool titled = titlesFit(bounds, style);
    // One radius serves both pies, because their areas have the same size and get the same
    // margins.
    m_radius = drawPieChart(observedSlices(*summary, look, showsMissing(column), style), 0, &labelBounds,
                            titled ? kObservedTitle : QString(), margins.width, margins.height, style,
                            leftPie(bounds), screen, context);
    drawPieChart(estimatedSlices(*summary, look, style), 0, &labelBounds, titled ? kEstimatedTitle : QString(),
                 margins.width, margins.height, style, rightPie(bounds), screen, context);
}

std::shared_ptr<DSColumnCategory> DSStatPieChartPainter::mouseDownAtPoint(DSPoint point, DSColumn *column,
                                                                          const DSRect &bounds)
{
    if (!column)
        return nullptr;
    const double r = m_radius;
    // Three outcomes: no value means the point is outside this pie and the search goes on, while a
    // value, even a null category, means it is inside and ends the search.
    const auto hit = [&](const DSRect &pie, bool showMissing) -> std::optional<std::shared_ptr<DSColumnCategory>> {
        const DSPoint c{pie.midX(), pie.midY()};
        const double dx = point.x - c.x, dy = point.y - c.y;
        if (!(dx * dx + dy * dy <= r * r))
            return std::nullopt;
        // Measuring from the point to the centre and adding pi gives an angle from 0 to 2 pi,
        // where a plain atan2 would turn negative below the centre. A point straight above gives
        // -pi / 2 + pi = pi / 2.
        const double angle = std::atan2(c.y - point.y, c.x - point.x) + kPi;
        // Reads the cached summary and never builds one; if the column has dropped it, the answer
        // is null.
        return categoryAtAngle(angle, column->temp_summary().get(), showMissing);
    };
    if (auto found = hit(leftPie(bounds), showsMissing(column)))
        return *found;
    // The right pie is resolved by counts without the missing ones, not by its lower bounds, so a
    // point in a white wedge also answers with a category.
    if (auto found = hit(rightPie(bounds), false))
        return *found;
    return nullptr;
}

QList<QVariantList> DSStatPieChartPainter::infoForColumn(DSColumn *column, const std::shared_ptr<DSColumnCategory> &,
                                                         const uint8_t *include, qint64 includeLength, const uint8_t *,
                                                         qint64)
{
    if (!column)
        return {};
    const std::shared_ptr<DSColumnSummary> summary = summaryForColumn(column, include, includeLength);
    QList<QVariantList> rows{{column->name(), QStringLiteral("count"), QStringLiteral("fraction"),
                              QStringLiteral("lower bound"), QStringLiteral("upper bound")}};
    // Missing values are left out whatever the table's setting, so the fractions and bounds refer
    // to nonmissing values, as in the right pie.
    for (const DSColumnCategory *category : listed(*summary, false))
        rows.append({category->longValue(), category->count(), category->proportion_of_nonmissing(),
                     category->proportion_lower_ci(), category->proportion_upper_ci()});
    return rows;
}
