#include "charts/ds_one_variable_drawing.h"

#include "charts/DSStyle.h"
#include "charts/ds_picture_axes.h"
#include "model/util/ds_labels.h"
#include "model/util/ds_text_drawing.h"

void ds_stroke_style_segment(DSStyle *style, const QString &key, DSPoint from, DSPoint to,
                             DSGraphicsContext *context)
{
    const auto line = style->lineStyleForKey(key);
    if (!line)
        return;
    context->saveGState();
    ds_stroke_transformed_segment(from, to, *line, context, ds_affine_identity());
    context->restoreGState();
}

void ds_draw_styled_text(const QString &text, int alignment, const DSTextStyle &textStyle, double x, double y,
                         DSGraphicsContext *context)
{
    ds_draw_text_line(text, alignment, textStyle.font(), &textStyle.color(), context, x, y, ds_affine_identity());
}

QString ds_formatted_number(const DSPlatformNumberFormatter *formatter, double value)
{
    const QString text = ds_format_number(formatter, value);
    return text.isNull() ? QString::number(value) : text;
}

DSRect ds_inset_or_empty(const DSRect &rect, double dx, double dy)
{
    DSRect inset = rect.insetBy(dx, dy);
    if (inset.size.width < 0) {
        inset.origin.x = rect.midX();
        inset.size.width = 0;
    }
    if (inset.size.height < 0) {
        inset.origin.y = rect.midY();
        inset.size.height = 0;
    }
    return inset;
}
