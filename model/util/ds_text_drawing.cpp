/*
 * Measures, shortens and draws text, on single lines or wrapped into a rectangle. A null text ends
 * the measuring and drawing functions early, whereas an empty one still goes through the font. The
 * horizontal shift for an alignment comes from one helper, shared by the measured rectangle and
 * the drawn line, so both move a text the same way. Wrapped drawing places its lines itself and
 * calls the one-line function only for the ellipsis after a cut.
 */
#include "model/util/ds_text_drawing.h"

#include <algorithm>

namespace {

const ds_rgba_s kBlack{0, 0, 0, 1};

// Codes other than centre and right, unknown ones included, count as left. For x 100 and width 40
// the text starts at 80 centred, at 60 right-aligned and at 100 otherwise.
double alignedX(double x, double width, int alignment)
{
    if (alignment == DSTextAlignCenter)
        return x - 0.5 * width;
    if (alignment == DSTextAlignRight)
        return x - width;
    return x;
}

} // namespace

DSFont ds_create_font(const QString &name, double size)
{
    return DSFont(name, size);
}

DSTextLine ds_create_text_line(const QString &text, const DSFont &font, const ds_rgba_s &color)
{
    return DSTextLine::make(text, font, color);
}

double ds_text_width(const QString &text, const DSFont &font)
{
    return text.isNull() ? 0 : font.width(text);
}

QString ds_text_elided_in_middle(const QString &text, const DSFont &font, double width, qsizetype mostOfStart)
{
    if (text.isNull() || font.width(text) <= width)
        return text;
    // Whole characters: a surrogate pair is never split.
    const auto startOf = [&text](qsizetype count) {
        // A high surrogate as the last unit kept has lost its partner, so it is dropped too and
        // the start comes out one unit shorter than count.
        return text.left(count > 0 && text.at(count - 1).isHighSurrogate() ? count - 1 : count);
    };
    const auto endOf = [&text](qsizetype count) {
        return text.right(count > 0 && text.at(text.size() - count).isLowSurrogate() ? count - 1 : count);
    };
    const QString ellipsis = QStringLiteral("…");
    // Goes from the longest candidate down, one UTF-16 unit a round, so the first that fits keeps
    // the most text.
    for (qsizetype kept = text.size() - 1; kept > 0; --kept) {
        // With 7 units kept the start takes 4 and the end 3; a mostOfStart of 2 makes that 2 and
        // 5.
        const qsizetype start = mostOfStart < 0 ? (kept + 1) / 2 : std::min((kept + 1) / 2, mostOfStart);
        const QString shown = startOf(start) + ellipsis + endOf(kept - start);
        if (font.width(shown) <= width)
            return shown;
    }
    return ellipsis;
}

DSRect ds_text_rect(const QString &text, const DSFont &font, int alignment, double x, double y)
{
    if (text.isNull())
        return DSRect::null();
    const double width = font.width(text);
    return ds_rect_make(alignedX(x, width, alignment), y, width, font.ascent() + font.descent());
}

double ds_draw_text_line(const QString &text, int alignment, const DSFont &font, const ds_rgba_s *color,
                         DSGraphicsContext *context, double x, double y, const DSAffineTransform &transform)
{
    if (text.isNull())
        return 0;
    const DSTextLine line = ds_create_text_line(text, font, color ? *color : kBlack);
    context->saveGState();
    context->setTextDrawingMode(DSTextDrawingMode::Fill);
    context->setTextMatrix(ds_affine_identity());
    // The shift for the alignment comes before the inverse mapping, so the width is measured in
    // the space of x and y.
    const DSPoint at = ds_point_apply({alignedX(x, line.width, alignment), y}, ds_affine_invert(transform));
    context->setTextPosition(at.x, at.y);
    context->drawTextLine(line);
    context->restoreGState();
    return line.width;
}

void ds_draw_text_in_rect(const QString &text, int maxLines, int alignment, const DSFont &font,
                          const ds_rgba_s *color, DSGraphicsContext *context, const DSRect &rect)
{
    if (text.isNull())
        return;
    const ds_rgba_s ink = color ? *color : kBlack;
    const DSRect frame = rect.standardized();
    const double ascent = font.ascent(), descent = font.descent();
    const double lineHeight = ascent + descent + font.leading();

    // The frame holds the lines that fit in its height, from its top.
    const auto breaks = font.lineBreaks(text, frame.width());
    int count = 0;
    // Leading counts only between lines: with ascent 8, descent 2 and leading 2, a height of 22
    // holds two lines (12 + 10). The tolerance keeps rounding from losing a line that fits
    // exactly.
    while (count < int(breaks.size()) && (count * lineHeight + ascent + descent) <= frame.height() + 1e-9)
        ++count;
    // Without a maximum the limit equals the count, which also rules out the ellipsis below: text
    // cut by the frame's height alone gets none.
    const int limit = maxLines == 0 ? count : maxLines;
    const int drawn = std::min(count, limit);
    const bool centred = alignment == DSTextAlignCenter && !(limit == 1 && count > 1);

    context->setTextMatrix(ds_affine_identity());
    for (int i = 0; i < drawn; ++i) {
        const DSTextLine line = ds_create_text_line(text.mid(breaks[i].first, breaks[i].second), font, ink);
        const double x = frame.minX() + (centred ? (frame.width() - line.width) * 0.5 : 0);
        // Here y grows upward: the first baseline lies one ascent below the frame's top edge, and
        // later ones step down.
        const double y = frame.minY() + frame.height() - ascent - i * lineHeight;
        context->setTextPosition(x, y);
        context->drawTextLine(line);
        if (i == limit - 1 && limit < count)
            ds_draw_text_line(QStringLiteral("\u2026"), DSTextAlignLeft, font, &ink, context, x + line.width, y,
                              ds_affine_identity());
    }
}
