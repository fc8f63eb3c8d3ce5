#pragma once

#include <QColor>
#include <QPalette>

class QWidget;

// The colour of plain text in a widget of this kind: the application
// palette's, so a label, a field or a cell reads as well on a dark palette
// as on a light one (where a fixed black vanishes). The widget's own palette
// is not asked: the code that greys text out writes into it. Dimmed text (a
// control that is off, a value that counts for less) keeps its fixed grey,
// which reads on both.
QColor ds_text_colour(const QWidget *widget, QPalette::ColorRole role = QPalette::WindowText);
