#include "ui/windows/DSSplashView.h"

#include <QPainter>

DSSplashView::DSSplashView(QWidget *parent, Qt::WindowFlags flags) : QWidget(parent, flags) {}

void DSSplashView::paintEvent(QPaintEvent *)
{
    // White on a light palette; the colour of fields on any.
    QPainter(this).fillRect(rect(), palette().color(QPalette::Base));
}
