#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

// The first of the texts that the font draws whole: every character has a
// glyph in the font or in a font Qt falls back on for it. A sign that no
// installed font has (a CJK ditto mark on a desktop without CJK fonts)
// would draw as an empty box; a view shows the next text of the list in its
// place. Answers the last text when none draws whole.
QString ds_first_drawable_text(const QFont &font, const QStringList &texts);

// Whether the font, with its fallbacks, has a glyph for every character of
// the text.
bool ds_font_draws_whole(const QFont &font, const QString &text);
