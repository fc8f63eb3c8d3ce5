/*
 * Lays a text out as one line and searches its glyph runs for glyph 0, which works because the
 * layout has applied font fallback by then.
 */
#include "ui/ds_drawable_text.h"

#include <QGlyphRun>
#include <QTextLayout>

bool ds_font_draws_whole(const QFont &font, const QString &text)
{
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    const QList<QGlyphRun> runs = layout.glyphRuns();
    // A character no font has is laid out as glyph 0, the font's box.
    for (const QGlyphRun &run : runs)
        if (run.glyphIndexes().contains(0))
            return false;
    // A text that yields no runs counts as not drawn, unless it is empty and has nothing to draw.
    return !runs.isEmpty() || text.isEmpty();
}

QString ds_first_drawable_text(const QFont &font, const QStringList &texts)
{
    for (const QString &text : texts)
        if (ds_font_draws_whole(font, text))
            return text;
    return texts.isEmpty() ? QString() : texts.last();
}
