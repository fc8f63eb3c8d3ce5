/*
 * Reads the Active colour group, so an inactive window or a disabled widget gets the same colour.
 */
#include "ui/ds_text_colour.h"

#include <QApplication>
#include <QWidget>

QColor ds_text_colour(const QWidget *widget, QPalette::ColorRole role)
{
    const QPalette palette = widget ? QApplication::palette(widget) : QApplication::palette();
    return palette.color(QPalette::Active, role);
}
