/*
 * Applies a stored colour, width and dash pattern to a graphics context, either leaving them set
 * for the caller's own strokes or just for one polyline.
 */
#include "charts/DSLineStyle.h"

#include "platform/graphics/DSGraphicsContext.h"

DSLineStyle::DSLineStyle(const ds_rgba_s &color, double width, std::vector<double> pattern)
    : m_color(color), m_width(width), m_pattern(std::move(pattern))
{
}

void DSLineStyle::configureContext(DSGraphicsContext *context) const
{
    context->setStrokeColor(m_color);
    context->setLineWidth(m_width);
    context->setLineDash(0, m_pattern);
}

void DSLineStyle::strokeLines(const DSLineStyle *style, const std::vector<DSPoint> &points, DSGraphicsContext *context)
{
    context->saveGState();
    if (style)
        style->configureContext(context);
    // Starting a new path keeps segments already collected in the context out of this stroke.
    context->beginPath();
    context->addLines(points);
    context->strokePath();
    context->restoreGState();
}
