/*
 * Supplies the neutral defaults of a covariate picture and the drawing helpers that concrete
 * pictures share. painterForColumns asks the candidates in turn, and since willDrawColumns refuses
 * by default, a subclass must override it to be chosen. The tick helpers turn a value range and a
 * rectangle into one transform, then leave the label layout to the histogram or timeline painter.
 */
#include "charts/DSCovariatePicturePainter.h"

#include "charts/DSStatHistogramPainter.h"
#include "charts/DSStatTimelinePainter.h"
#include "charts/DSTextStyle.h"
#include "model/DSColumnSelection.h"
#include "model/util/ds_text_drawing.h"
#include "platform/graphics/DSGraphicsContext.h"

#include <cmath>
#include <numbers>

DSCovariatePicturePainter *DSCovariatePicturePainter::painterForColumns(
    const std::vector<DSCovariatePicturePainter *> &painters, const DSColumnSelection &columns,
    const DSColumnSelection &covariates)
{
    // The order of the list is the priority: the first painter that accepts wins, even if a later
    // one would accept too.
    for (DSCovariatePicturePainter *painter : painters) {
        if (painter->willDrawColumns(columns, covariates))
            return painter;
    }
    // Callers must be ready for null, which means that no painter accepted the selection.
    return nullptr;
}

void DSCovariatePicturePainter::selectClickedCategory(DSColumnSelection &columns,
                                                      const std::shared_ptr<DSColumnCategory> &category)
{
    // Clearing first leaves at most one category selected. A null category, which mouseDownAtPoint
    // answers by default, therefore just clears the selection.
    columns.removeAllCategories();
    if (category)
        columns.addCategory(category);
}

QString DSCovariatePicturePainter::secondaryTitleForColumns(const DSColumnSelection &, const DSColumnSelection &)
{
    return {};
}

bool DSCovariatePicturePainter::willDrawColumns(const DSColumnSelection &, const DSColumnSelection &)
{
    return false;
}

void DSCovariatePicturePainter::drawColumns(const DSColumnSelection &, const DSColumnSelection &, const uint8_t *,
                                            qint64, const uint8_t *, qint64, DSStyle *, const DSRect &,
                                            const DSRect &, bool, DSGraphicsContext *)
{
}

bool DSCovariatePicturePainter::willExportDataForColumns(const DSColumnSelection &columns)
{
    // This looks only at the column count, so infoForColumns can still answer no rows after a true
    // here.
    return columns.count() > 0;
}

QList<QVariantList> DSCovariatePicturePainter::infoForColumns(const DSColumnSelection &, const DSColumnSelection &,
                                                              const uint8_t *, qint64, const uint8_t *, qint64)
{
    return {};
}

DSSize DSCovariatePicturePainter::minimumSizeForColumns(const DSColumnSelection &, const DSColumnSelection &,
                                                        DSStyle *, const uint8_t *, qint64)
{
    return {};
}

std::shared_ptr<DSColumnCategory> DSCovariatePicturePainter::mouseDownAtPoint(DSPoint, const DSRect &,
                                                                              const DSColumnSelection &)
{
    return nullptr;
}

bool DSCovariatePicturePainter::confidenceAffectsMinimumSize() const
{
    return false;
}

bool DSCovariatePicturePainter::confidenceAffectsDrawing() const
{
    return false;
}

void DSCovariatePicturePainter::drawXLabel(const QString &xLabel, double xMargin, const QString &yLabel,
                                           double yMargin, const DSTextStyle &textStyle, const DSRect &bounds,
                                           DSGraphicsContext *context)
{
    // A band 100 points tall whose top line sits at the margin: the title's
    // first (only) line starts at the top, so its baseline lies at the
    // margin above the origin once the ascent is added.
    const DSFont &font = textStyle.font();
    const double ascent = font.ascent();
    context->saveGState();
    context->setTextMatrix(ds_affine_identity());
    // With a margin of 10 and an ascent of 12 the band runs from −78 to 22, which puts the
    // baseline at 10. Only the size of the bounds is used, so the context's origin must already be
    // their lower left corner.
    ds_draw_text_in_rect(xLabel, 1, DSTextAlignCenter, font, &textStyle.color(), context,
                         ds_rect_make(xMargin, ascent + xMargin - 100, bounds.width() - 2 * yMargin, 100));
    // After this quarter turn x runs up the page and y runs to the left, so the band's top at
    // −yMargin lies yMargin in from the left edge. With an xMargin of 10, an ascent of 12 and a
    // height of 200, the title's span starts at 32, clear of the x title, and ends at 190.
    context->rotateCTM(std::numbers::pi / 2);
    ds_draw_text_in_rect(yLabel, 1, DSTextAlignCenter, font, &textStyle.color(), context,
                         ds_rect_make(2 * xMargin + ascent, -100 - yMargin,
                                      bounds.height() - 3 * xMargin - ascent, 100));
    context->restoreGState();
}

DSAffineTransform DSCovariatePicturePainter::tickTransform(double from, double to, const DSRect &rect)
{
    // The two ends must differ, or this divides by zero. For values 10 to 20 on a rectangle
    // starting at 25 and 250 wide, the scale is 25 and the offset −225, so 10 lands on 25 and 20
    // on 275. Vertical distances are not scaled, only shifted to the bottom of the rectangle.
    const double scale = rect.width() / (to - from);
    return {scale, 0, 0, 1, rect.minX() - from * scale, rect.minY()};
}

void DSCovariatePicturePainter::drawNumericTicks(double from, double to, ds_decimal_s resolution, int scheme,
                                                 DSStyle *style, const DSRect &rect, DSGraphicsContext *context)
{
    // A NaN end means there is no range to show, as when no column had extremes, so no axis is
    // drawn.
    if (std::isnan(from) || std::isnan(to))
        return;
    // A single value gets room on both sides: 5 to 5 becomes 4 to 6, with 5 in the middle and a
    // finite scale. The parameters are copies, so the caller's stored range is unchanged.
    if (from == to) {
        from -= 1;
        to += 1;
    }
    DSStatHistogramPainter::layoutAndDrawHistogramLabels(from, to, tickTransform(from, to, rect), style, resolution,
                                                         scheme, context);
}

void DSCovariatePicturePainter::drawTimeTicks(double from, double to, int64_t unit, int64_t relativeTo,
                                              DSStyle *style, const DSRect &rect, DSGraphicsContext *context)
{
    if (std::isnan(from) || std::isnan(to))
        return;
    // The ends are mapped by the same transform as numeric ticks, so a time axis lines up with a
    // numeric one on the same rectangle.
    DSStatTimelinePainter::layoutAndDrawTimelineLabelsWithLines(from, to, tickTransform(from, to, rect), unit,
                                                                relativeTo, style, context);
}
