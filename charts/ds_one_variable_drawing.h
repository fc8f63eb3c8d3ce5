#pragma once

#include "platform/graphics/ds_geometry.h"

#include <QString>

class DSGraphicsContext;
class DSPlatformNumberFormatter;
class DSStyle;
class DSTextStyle;

// Small drawing steps the one-variable painters share.

// Strokes the segment (view coordinates) with the style's line under `key`;
// nothing when the style has none. The context's state is as it was.
void ds_stroke_style_segment(DSStyle *style, const QString &key, DSPoint from, DSPoint to,
                             DSGraphicsContext *context);

// One line of text in the text style's font and colour, its baseline at
// (x, y) moved by the alignment (0 left, 1 right, 2 centred).
void ds_draw_styled_text(const QString &text, int alignment, const DSTextStyle &textStyle, double x, double y,
                         DSGraphicsContext *context);

// The formatter's text of the value; the plain number without a formatter.
QString ds_formatted_number(const DSPlatformNumberFormatter *formatter, double value);

// The rectangle inset by dx and dy on each side; when that leaves no width
// (or height), an empty one at the middle, so that a picture narrower than
// its margins draws its parts at no size instead of mirrored.
DSRect ds_inset_or_empty(const DSRect &rect, double dx, double dy);
